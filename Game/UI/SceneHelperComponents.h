#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"

// Small components that screens and scene objects combine: the keeper of one instance that
// survives scene loads, the spawners of two particle effects and of one child prefab, a named list
// of GUI styles, a source of alternating texts, a one-off local offset and the marker and settings
// components with no logic of their own. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The first instance to start in a run survives every later scene load; every later one destroys
// its own object when it starts. The flag is never cleared.
class PersistentSingleInstance : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(PersistentSingleInstance, MirelEngine::MonoBehaviour, "Game", "PersistentSingleInstance")

    MIREL_STATIC_FIELD_F(bool, instanceKept, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, enabledSetting, Mirel::ScriptRuntime::kFieldPrivate) = false;

    bool get_Enabled() const { return enabledSetting; }
    void set_Enabled(bool value)
    {
        if (value != enabledSetting)
            enabledSetting = value;
    }
    MIREL_METHOD(get_Enabled)
    MIREL_METHOD(set_Enabled)

    static bool IsInstanceKept() { return instanceKept; }

    void Start();
};

// Spawns two particle effects as children at its own pose, and removes them once they are done or
// on request.
class ParticleEffectSpawner : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ParticleEffectSpawner, MirelEngine::MonoBehaviour, "Game", "ParticleEffectSpawner")

    MIREL_FIELD(Ref<MirelEngine::GameObject>, firstPrefab);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, secondPrefab);
    MIREL_FIELD_F(Ref<MirelEngine::GameObject>, firstInstance, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::GameObject>, secondInstance, Mirel::ScriptRuntime::kFieldPrivate);

    // A missing prefab raises the engine's instantiate error; a clone that is not a game object
    // InvalidCastException.
    void Spawn();
    // Destroys each live instance whose particle system, children included, has nothing left
    // alive. An instance without a particle system of its own has nothing alive, so it goes too.
    void RemoveFinished();
    void RemoveAll();
    MIREL_METHOD(Spawn)
    MIREL_METHOD(RemoveFinished)
    MIREL_METHOD(RemoveAll)
};

// Makes one child from a prefab when enabled, and removes it when destroyed.
class PrefabChildInstance : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(PrefabChildInstance, Tarnwell::InjectableBehaviour, "Game", "PrefabChildInstance")

    MIREL_FIELD(Ref<MirelEngine::GameObject>, prefab);
    MIREL_FIELD_F(Ref<MirelEngine::GameObject>, instance, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<MirelEngine::GameObject> get_Instance() { return instance; }

    // Each enable makes a new child; one from an earlier enable is not looked at.
    void OnEnableEx() override;
    void OnDestroyEx() override;

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// GUI styles by name.
class GuiStyleSet : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(GuiStyleSet, MirelEngine::MonoBehaviour, "Game", "GuiStyleSet")
    using StyleList = System::Collections::Generic::List<Ref<MirelEngine::GUIStyle>>;

    MIREL_FIELD(Ref<StyleList>, styles);

    // The first style whose name equals the name, compared ordinally; false, with null, when none
    // does (also without a list or a name).
    bool TryGetStyle(Ref<System::String> name, Ref<MirelEngine::GUIStyle>& style);
    MIREL_METHOD(TryGetStyle)
};

// Two texts picked in turn from a list of two and a list of three, so that the pairs repeat every
// six picks. The level flow copies both picks into its own fields.
class AlternatingTexts : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AlternatingTexts, Tarnwell::InjectableBehaviour, "Game", "AlternatingTexts")
    using TextArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;

    static constexpr const char* kFirstTexts[] = {"Build", "Test"};
    static constexpr const char* kSecondTexts[] = {"Plan the span", "Mind the load", "Cross the gap"};

    AlternatingTexts();

    MIREL_FIELD(Ref<System::String>, secondText);
    MIREL_FIELD(Ref<System::String>, firstText);
    MIREL_FIELD_F(Ref<System::String>, unusedText, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<TextArray>, firstTexts);
    MIREL_FIELD(Ref<TextArray>, secondTexts);
    MIREL_FIELD(Ref<System::String>, defaultText);
    MIREL_FIELD(int32_t, firstIndex) = -1;
    MIREL_FIELD(int32_t, secondIndex) = -1;

    void Next();
    MIREL_METHOD(Next)

    // Starts the picks over: both indices -1, the three texts empty; no dependencies.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

// Moves its object once, by offset along its own up axis, when it starts.
class LocalOffsetMover : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(LocalOffsetMover, MirelEngine::MonoBehaviour, "Game", "LocalOffsetMover")

    MIREL_FIELD(float, offset) = -0.35f;

    void Start();
};

// Markers and plain settings that scenes carry and other components look for.
// A marker whose value is 1 from construction.
class ValueMarker : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ValueMarker, MirelEngine::MonoBehaviour, "Game", "ValueMarker")
    ValueMarker() { value = 1; }

    MIREL_FIELD(int32_t, value) = 0;
};

// Markers whose handlers a scene's listeners call, and which do nothing.
class ActionMarker : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ActionMarker, MirelEngine::MonoBehaviour, "Game", "ActionMarker")

    void OnAction() {}
    MIREL_METHOD(OnAction)
};

class ActionPairMarker : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ActionPairMarker, MirelEngine::MonoBehaviour, "Game", "ActionPairMarker")

    void OnFirstAction() {}
    void OnSecondAction() {}
    MIREL_METHOD(OnFirstAction)
    MIREL_METHOD(OnSecondAction)
};

// A screen-state setting of 0 to 3 that the screen-state logic reads.
class ScreenStateSetting : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(ScreenStateSetting, Tarnwell::InjectableBehaviour, "Game", "ScreenStateSetting")

    static constexpr int32_t kHighestSetting = 3;

    MIREL_FIELD(int32_t, setting) = 0;

    int32_t get_Setting() const { return setting; }
    MIREL_METHOD(get_Setting)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
