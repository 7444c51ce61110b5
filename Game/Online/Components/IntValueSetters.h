#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Values/ValueBehaviour.h"
#include "Game/Framework/Values/ValueVisibilityView.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// Scene components that push a configured integer into an integer value behaviour, so a scene can
// switch an integer-driven state without code: on enable (InitialIntValue, itself the value
// behaviour), on an explicit Apply, when a toggle turns on, or on its button's click. The setters
// find their target by type and, when targetName is set, by name; without a target they do
// nothing. StateOneView shows only for state 1. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;
using IntValueBehaviour = Tarnwell::ValueBehaviour<int32_t>;

class InitialIntValue final : public IntValueBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(InitialIntValue, IntValueBehaviour, "Game.Online", "InitialIntValue")
    InitialIntValue() : IntValueBehaviour() {}

    MIREL_FIELD(int32_t, initialValue) = 0;

    void OnEnableEx() override;
    MIREL_METHOD(OnEnableEx)
};

class IntValueSetter final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IntValueSetter, Tarnwell::InjectableBehaviour, "Game.Online", "IntValueSetter")
    IntValueSetter() : InjectableBehaviour() {}

    MIREL_FIELD(int32_t, value) = 0;
    MIREL_FIELD(Ref<System::String>, targetName) = System::String::New("");
    MIREL_FIELD(Ref<IntValueBehaviour>, target);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void Apply();
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(Apply)
};

class IntValueToggleSetter final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IntValueToggleSetter, Tarnwell::InjectableBehaviour, "Game.Online",
                                    "IntValueToggleSetter")
    IntValueToggleSetter() : InjectableBehaviour() {}

    MIREL_FIELD(int32_t, value) = 0;
    MIREL_FIELD(Ref<System::String>, targetName) = System::String::New("");
    MIREL_FIELD(Ref<IntValueBehaviour>, target);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    // Sets the value each time the toggle turns on, the same value again included.
    void OnToggle(bool on);
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnToggle)
};

// Applies on its button's click.
class CachedIntValueSetter final : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CachedIntValueSetter, Tarnwell::CachedComponentBehaviour, "Game.Online",
                                    "CachedIntValueSetter")
    CachedIntValueSetter() : CachedComponentBehaviour() {}

    MIREL_FIELD(int32_t, value) = 0;
    MIREL_FIELD(Ref<System::String>, targetName) = System::String::New("");
    MIREL_FIELD(Ref<IntValueBehaviour>, target);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void Apply();
    void OnClick() override { Apply(); }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(Apply)
    MIREL_METHOD(OnClick)
};

class StateOneView final : public Tarnwell::ValueVisibilityView<int32_t>
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(StateOneView, Tarnwell::ValueVisibilityView<int32_t>, "Game.Online",
                                    "StateOneView")
    StateOneView() {}

    bool IsVisibleFor(int32_t state) override { return state == 1; }
    MIREL_METHOD(IsVisibleFor)
};

} // namespace Game::Online
