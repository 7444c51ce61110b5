#pragma once

#include "Game/Framework/Utilities/Scene/ApplicationBehaviour.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Rect.h"

// Makes every camera draw into the screen rectangle the player calibrated (normalised viewport
// units, (0, 0, 1, 1) the full screen), for displays that cut off the screen's edges. The
// rectangle lives in four player preferences that the calibration screen writes. One per scene,
// reached through Instance. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class CameraRectSetter : public Tarnwell::SingletonBehaviour<CameraRectSetter>
{
    MIREL_CLASS(CameraRectSetter, Tarnwell::SingletonBehaviour<CameraRectSetter>, "Game", "CameraRectSetter")

    using GameObjectList = System::Collections::Generic::List<Ref<MirelEngine::GameObject>>;

    // Shared with the calibration screen; absent keys read as the full screen.
    static constexpr const char* kRectXKey = "CameraRectX";
    static constexpr const char* kRectYKey = "CameraRectY";
    static constexpr const char* kRectWidthKey = "CameraRectWidth";
    static constexpr const char* kRectHeightKey = "CameraRectHeight";
    // The one camera that keeps its own rectangle: it draws across the whole screen whatever the
    // calibration says.
    static constexpr const char* kExcludedCameraName = "FullScreenCamera";
    static constexpr const char* kUnusableRect =
        "The saved screen rectangle has no area or is not a number; the cameras draw to the full screen.";

    // The smallest rectangle the calibration allows; a saved rectangle is never smaller.
    static constexpr float kMinWidth = 0.8f;
    static constexpr float kMinHeight = 0.8f;

    // The rectangle as LoadRect last read it.
    MIREL_FIELD(float, x) = 0.0f;
    MIREL_FIELD(float, y) = 0.0f;
    MIREL_FIELD(float, width) = 1.0f;
    MIREL_FIELD(float, height) = 1.0f;

    // Reads the four preferences (0, 0, 1, 1 when absent), keeps and returns them; a rectangle
    // without an area or with a value that is not a number is one warning and the full screen.
    // The rest is kept inside the screen: the size within [kMin, 1], the position within
    // [0, 1 - size].
    MirelEngine::Rect LoadRect();
    MIREL_METHOD(LoadRect)
    // Every camera whose object is not the excluded one gets the rectangle.
    static void ApplyToAllCameras(float x, float y, float width, float height);
    // The camera component of each object that exists gets the rectangle.
    static void ApplyToGameObjects(Ref<GameObjectList> objects, MirelEngine::Rect rect);
    static void ApplyToGameObject(Ref<MirelEngine::GameObject> object, MirelEngine::Rect rect);
    static void ApplyToCamera(Ref<MirelEngine::Camera> camera, MirelEngine::Rect rect);
    MIREL_METHOD(ApplyToAllCameras)
    MIREL_METHOD(ApplyToGameObjects)
    MIREL_METHOD(ApplyToGameObject)
    MIREL_METHOD(ApplyToCamera)
    // LoadRect, then every camera; at set-up and after each scene load.
    void ReloadAndApply();
    // Every camera gets the kept rectangle without reading the preferences; when the application
    // regains focus (a display may come back with its cameras reset).
    void ApplyStored();
    MIREL_METHOD(ReloadAndApply)
    MIREL_METHOD(ApplyStored)

    void OnLevelWasLoaded(int32_t level);
    void OnApplicationFocus(bool focused);
    MIREL_METHOD(OnLevelWasLoaded)
    MIREL_METHOD(OnApplicationFocus)

    // Declares nothing; once injected, ReloadAndApply.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
