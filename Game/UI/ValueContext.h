#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// One value of any kind that a screen element stands for, given by whoever makes the element; none
// until then. Every set tells the dependants. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ValueContext : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ValueContext, Tarnwell::InjectableBehaviour, "Game", "ValueContext")
    ValueContext() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<System::Object>, value);

    Ref<System::Object> get_Value() { return value; }
    void set_Value(Ref<System::Object> newValue)
    {
        value = newValue;
        NotifyChanged();
    }
    MIREL_METHOD(get_Value)
    MIREL_METHOD(set_Value)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
