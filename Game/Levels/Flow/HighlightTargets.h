#pragma once

#include "Game/Levels/Flow/TutorialTarget.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Vector2.h"

// The tutorial's highlight targets: an element of a canvas or an object of the scene that the
// tutorial points at by name. Each registers under its target name (left at the default marker,
// its game object's name) and answers where on the screen it is, how large the highlight must be
// and where the pointer goes, in screen pixels. Main thread.
namespace Game
{

// Shared by both targets: no name was set.
inline constexpr const char* kHighlightTargetUnnamed = "<object name>";

// A canvas element. Its size, left at (0, 0), is the element's rectangle on the screen the first
// time it is asked for, and kept: a later resize of the element does not change the highlight.
class UiHighlightTarget : public TutorialTarget
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(UiHighlightTarget, TutorialTarget, "Game", "UiHighlightTarget")
    UiHighlightTarget();

    MIREL_FIELD_F(Ref<MirelEngine::Camera>, camera, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<System::String>, targetName);
    MIREL_FIELD(MirelEngine::Vector2, offset) = MirelEngine::Vector2{0.0f, 0.0f};
    MIREL_FIELD(MirelEngine::Vector2, size) = MirelEngine::Vector2{0.0f, 0.0f};
    MIREL_FIELD_F(bool, ready, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD(int32_t, shape) = 0;

    int32_t get_Shape() { return shape; }
    bool get_Ready() { return ready; }
    // The shape is the hint's arrow.
    int32_t GetArrowKind() override { return shape; }
    MIREL_METHOD(GetArrowKind)
    MIREL_METHOD(get_Shape)
    MIREL_METHOD(get_Ready)

    // Yields the base's set with the camera; once they are in, names the target and is ready.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    // The element's world position through the camera plus offset; the size; no pointer offset.
    void GetScreenArea(MirelEngine::Vector2& position, MirelEngine::Vector2& areaSize,
                       MirelEngine::Vector2& pointer) override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(GetScreenArea)

    // The step the declaration runs once its dependencies are in.
    void FinishDeclaration();
};

// An object of the scene, seen through the main camera. The offset is taken once, at declaration.
// An object behind the camera has no place on the screen: its position is kOffScreen, left of
// and below every screen, so the tutorial neither shows the highlight on a mirrored point nor
// points at one.
class WorldHighlightTarget : public TutorialTarget
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WorldHighlightTarget, TutorialTarget, "Game", "WorldHighlightTarget")
    WorldHighlightTarget();

    static constexpr float kOffScreen = -100000.0f;

    MIREL_FIELD_F(Ref<MirelEngine::Camera>, camera, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<System::String>, targetName);
    MIREL_FIELD(MirelEngine::Vector2, offset) = MirelEngine::Vector2{0.0f, 0.0f};
    MIREL_FIELD(MirelEngine::Vector2, size) = MirelEngine::Vector2{0.0f, 0.0f};
    MIREL_FIELD(MirelEngine::Vector2, pointerOffset) = MirelEngine::Vector2{0.0f, 0.0f};
    MIREL_FIELD(int32_t, shape) = 0;
    MIREL_FIELD_F(MirelEngine::Vector2, offsetAtStart, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f};

    int32_t get_Shape() { return shape; }
    MIREL_METHOD(get_Shape)
    int32_t GetArrowKind() override { return shape; }
    MIREL_METHOD(GetArrowKind)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    // The pointer is pointerOffset, or the size while pointerOffset is (0, 0).
    void GetScreenArea(MirelEngine::Vector2& position, MirelEngine::Vector2& areaSize,
                       MirelEngine::Vector2& pointer) override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(GetScreenArea)
};

} // namespace Game
