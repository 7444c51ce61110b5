#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/UI/Layout/CanvasScaler.h"

// Canvas interface tied to the cameras: a canvas scaler that measures the screen through the main
// camera's pixel rectangle rather than the whole window (so a camera that draws into part of the
// window scales its interface to that part), and two followers that put an object, typically an
// element under an interface camera, over a point or an object that another camera sees. Main
// thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class CanvasScaleFromCamera : public MirelEngine::UI::CanvasScaler
{
    MIREL_CLASS(CanvasScaleFromCamera, MirelEngine::UI::CanvasScaler, "Game", "CanvasScaleFromCamera")

    // The scale with the screen size, from the main camera's pixel rectangle. Without a live main
    // camera the factor last written stays.
    void ApplyScreenSizeScale() override;
    // The factor for a screen of the size against the scaler's reference resolution and match.
    float ScaleForScreen(float width, float height);
    MIREL_METHOD(ScaleForScreen)
};

// The screen-to-screen step of both followers: the point as the world camera sees it, put where
// the interface camera shows that screen position at depth 0 (its own plane). Returns the screen
// position with z = 0.
MirelEngine::Vector3 FollowOnScreen(const Ref<MirelEngine::Transform>& follower,
                                    const Ref<MirelEngine::Camera>& uiCamera,
                                    const Ref<MirelEngine::Camera>& worldCamera,
                                    const MirelEngine::Vector3& worldPoint);

// Follows a world point that a script sets.
class WorldPointFollower : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(WorldPointFollower, MirelEngine::MonoBehaviour, "Game", "WorldPointFollower")

    MIREL_FIELD(Ref<MirelEngine::Camera>, uiCamera);
    MIREL_FIELD(Ref<MirelEngine::Camera>, worldCamera);
    MIREL_FIELD(MirelEngine::Vector3, worldPoint){0.0f, 0.0f, 0.0f};
    // The screen position last computed, z = 0.
    MIREL_FIELD(MirelEngine::Vector3, screenPoint){0.0f, 0.0f, 0.0f};

    void Setup(Ref<MirelEngine::Camera> ui, Ref<MirelEngine::Camera> world);
    void SetWorldPoint(float x, float y, float z) { worldPoint = MirelEngine::Vector3{x, y, z}; }
    MIREL_METHOD(Setup)
    MIREL_METHOD(SetWorldPoint)

    // Nothing moves unless both cameras are alive.
    void Update();
};

// Follows a target object of the scene; once the target is gone the follower keeps its place.
class TargetFollower : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(TargetFollower, MirelEngine::MonoBehaviour, "Game", "TargetFollower")

    MIREL_FIELD(Ref<MirelEngine::Transform>, target);
    MIREL_FIELD(Ref<MirelEngine::Camera>, uiCamera);
    MIREL_FIELD(Ref<MirelEngine::Camera>, worldCamera);
    MIREL_FIELD(MirelEngine::Vector3, screenPoint){0.0f, 0.0f, 0.0f};

    void Setup(Ref<MirelEngine::Camera> ui, Ref<MirelEngine::Camera> world);
    MIREL_METHOD(Setup)

    void Update();
};

} // namespace Game
