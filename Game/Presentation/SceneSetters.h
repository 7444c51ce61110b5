#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Animation/Animator.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Material.h"

// Small components that adjust a scene's presentation once: the quality level on small screens,
// the allowed screen rotations, materials' render queues and a child camera's lens, and the
// shader preloader the start-up runs with its progress. Main thread only.
namespace Game::Presentation
{
using Mirel::ScriptRuntime::Ref;

// Drops to the lowest quality level on narrow screens of the second tier.
class QualityLevelSetter : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(QualityLevelSetter, MirelEngine::MonoBehaviour, "Game.Presentation", "QualityLevelSetter")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"Scripts/SetQualityLevel">)

    // The widest screen, in pixels, that is switched down.
    static constexpr int32_t kMaxNarrowWidth = 512;
    static constexpr const char* kApplyLine = "Checking the quality level for the screen width.";

    // Nothing in the editor. Otherwise, at tier 1 with the lowest level named as the project's
    // first and a screen at most kMaxNarrowWidth wide: quality level 0, without expensive changes.
    void Apply();
    void Start() { Apply(); }
    MIREL_METHOD(Apply)
    MIREL_METHOD(Start)
};

// Which orientations the screen may turn to: 1 landscape only, 2 portrait only, 3 all four; the
// screen then rotates automatically. Other modes change nothing.
class ScreenOrientationSetter : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ScreenOrientationSetter, MirelEngine::MonoBehaviour, "Game.Presentation", "ScreenOrientationSetter")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"Tarnwell/SetScreenAutoOrientation">)

    MIREL_FIELD(bool, skip) = false;
    MIREL_FIELD(int32_t, orientationMode) = 1;

    void Apply();
    void Start() { Apply(); }
    MIREL_METHOD(Apply)
    MIREL_METHOD(Start)
};

// One render queue and the materials that get it.
class RenderQueueEntry final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RenderQueueEntry, System::Object, "Game.Presentation", "RenderQueueEntry")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    RenderQueueEntry() = default;

    MIREL_FIELD(int32_t, renderQueue) = 0;
    MIREL_FIELD(Ref<MirelEngine::Material::MaterialArray>, materials);
};

// Gives every live material of each entry the entry's render queue at start, then removes itself.
class RenderQueueSetter : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(RenderQueueSetter, MirelEngine::MonoBehaviour, "Game.Presentation", "RenderQueueSetter")
    using EntryArray = Mirel::ScriptRuntime::ManagedArray<Ref<RenderQueueEntry>>;

    MIREL_FIELD(Ref<EntryArray>, entries);

    void Start();
    MIREL_METHOD(Start)
};

// Copies the parent's camera lens (near and far clip planes, field of view) to the camera of its
// own object, once: the first update after injection marks it done whatever it found.
class ParentCameraLensCopier : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(ParentCameraLensCopier, Tarnwell::InjectableBehaviour, "Game.Presentation", "ParentCameraLensCopier")

    MIREL_FIELD_F(Ref<MirelEngine::Camera>, camera, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, done, Mirel::ScriptRuntime::kFieldPrivate) = false;

    bool get_Done() const { return done; }
    MIREL_METHOD(get_Done)

    // Declares nothing; once injected, takes the camera of its own object.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void Update();
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(Update)
};

// Plays an interface element's entry state each time it is enabled: at Awake it takes its own rect
// transform and animator, and when enabled it asks the animator for kStateName on the engine's
// default layer and time, on an object that is an interface element (one with a rect transform).
class AnimatorStatePlayer : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(AnimatorStatePlayer, MirelEngine::MonoBehaviour, "Game.Presentation", "AnimatorStatePlayer")

    static constexpr const char* kStateName = "Show";

    MIREL_FIELD_F(Ref<MirelEngine::RectTransform>, requiredComponent, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::Animator>, animator, Mirel::ScriptRuntime::kFieldPrivate);

    void Awake();
    void OnEnable() { PlayState(); }
    // Nothing without the rect transform.
    void PlayState();
    MIREL_METHOD(Awake)
    MIREL_METHOD(OnEnable)
    MIREL_METHOD(PlayState)
};

// Loads shaders by name during start-up, one per resumption, keeping a material of each so that
// they stay loaded, and tells the progress from 0 to 1.
class ShaderPreloader : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(ShaderPreloader, Tarnwell::InjectableBehaviour, "Game.Presentation", "ShaderPreloader")
    using NameList = System::Collections::Generic::List<Ref<System::String>>;
    using ProgressHandler = Mirel::ScriptRuntime::Delegate<void(float)>;

    MIREL_FIELD(Ref<NameList>, shaderNames);
    // Made by Preload; a slot stays empty for a shader that was not found.
    MIREL_FIELD_F(Ref<MirelEngine::Material::MaterialArray>, materials, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(float)>, progressChanged, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<MirelEngine::Material::MaterialArray> get_Materials() const { return materials; }
    void add_progressChanged(Ref<ProgressHandler> handler) { progressChanged += handler.Get(); }
    void remove_progressChanged(Ref<ProgressHandler> handler) { progressChanged -= handler.Get(); }
    MIREL_METHOD(get_Materials)
    MIREL_METHOD(add_progressChanged)
    MIREL_METHOD(remove_progressChanged)

    // Progress 0, then per name: the shader, its material, progress (i + 1) ÷ count and one
    // yield. An empty or absent list tells only 0.
    Ref<System::Collections::IEnumerator> Preload();
    MIREL_METHOD(Preload)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game::Presentation
