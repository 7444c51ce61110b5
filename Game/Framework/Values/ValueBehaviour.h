#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/GenericClasses.h"

// A behaviour holding one value that scenes and setters push in: SetValue stores the value and then
// runs the behaviour's apply step, which a concrete behaviour fills. Its enable step runs the
// framework's enable hook and then the value behaviour's own. It declares no dependencies of its
// own. Main thread only.
namespace Tarnwell
{

template <class T>
class ValueBehaviour : public InjectableBehaviour
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(ValueBehaviour, InjectableBehaviour, "Tarnwell", "ValueBehaviour", T)
    ValueBehaviour() : InjectableBehaviour() {}

    MIREL_FIELD(T, value) = T();

    T get_Value() { return value; }
    virtual void SetValue(T newValue)
    {
        value = newValue;
        ApplyValue();
    }
    MIREL_METHOD(get_Value)
    MIREL_METHOD(SetValue)

    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    void OnEnableEx() override
    {
        InjectableBehaviour::OnEnableEx();
        OnValueEnabled();
    }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)

protected:
    // The value's effect; nothing in the base.
    virtual void ApplyValue() {}
    // After the framework's enable hook; nothing in the base.
    virtual void OnValueEnabled() {}
    MIREL_METHOD(ApplyValue)
    MIREL_METHOD(OnValueEnabled)
};

} // namespace Tarnwell
