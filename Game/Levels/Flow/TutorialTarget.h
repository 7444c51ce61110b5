#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "ScriptAPI/Math/Vector2.h"

// The tutorial's targets: things on screen the tutorial points the player at, each registered
// under a name with the level's registry while it is enabled. What stands here so far is what the
// highlight targets build on: the registry's name lookup, which the tutorial points its hint
// through, and the target base with its registration, its empty screen area and its arrow.
// Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class TutorialTarget;

// The live targets by name. A name is held by the first target registered under it until that
// target unregisters it.
class TutorialRegistry : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TutorialRegistry, Tarnwell::InjectableBehaviour, "Game", "TutorialRegistry")
    TutorialRegistry();

    using TargetMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<TutorialTarget>>;

    MIREL_FIELD_F(Ref<TargetMap>, targets, Mirel::ScriptRuntime::kFieldPrivate);

    // A name already held is left with its target.
    void Register(Ref<System::String> name, Ref<TutorialTarget> target);
    // Only the target that holds the name gives it up.
    void Unregister(Ref<System::String> name, Ref<TutorialTarget> target);
    // The target under the name, or null.
    Ref<TutorialTarget> Find(Ref<System::String> name);
    MIREL_METHOD(Register)
    MIREL_METHOD(Unregister)
    MIREL_METHOD(Find)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// The base of the highlight targets: registered under its name while enabled (an empty name is
// not registered); a rename moves the registration. Its screen area is empty until a subclass
// says where it is.
class TutorialTarget : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TutorialTarget, Tarnwell::InjectableBehaviour, "Game", "TutorialTarget")
    TutorialTarget() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<System::String>, registeredName, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TutorialRegistry>, registry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, registered, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // The area's size is in screen pixels already; otherwise the hint view scales it.
    MIREL_FIELD(bool, sizeInPixels) = false;

    Ref<System::String> get_RegisteredName() { return registeredName; }
    bool get_IsRegistered() { return registered; }
    MIREL_METHOD(get_RegisteredName)
    MIREL_METHOD(get_IsRegistered)

    // Unregisters the old name and registers the new one (while enabled, and unless it is empty).
    void Rename(Ref<System::String> name);
    MIREL_METHOD(Rename)

    // Where the highlight goes, how large it is and where its pointer points, in screen pixels.
    virtual void GetScreenArea(MirelEngine::Vector2& position, MirelEngine::Vector2& size,
                               MirelEngine::Vector2& pointer);
    MIREL_METHOD(GetScreenArea)
    // Which arrow of the hint points at it (0: the side away from the screen's middle).
    virtual int32_t GetArrowKind() { return 0; }
    MIREL_METHOD(GetArrowKind)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)

private:
    void RegisterName();
    void UnregisterName();
};

} // namespace Game
