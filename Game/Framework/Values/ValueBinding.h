#pragma once

#include "Game/Framework/Values/ComputedValue.h"
#include "Game/Framework/Values/SourceValues.h"
#include "Platform/ScriptRuntime/GenericClasses.h"

// Binds an injected value to an injected target: whenever the value changes it is converted and
// set on the target, and the target is cleared while the value has none and when the binding is
// disabled. Derived classes supply the setting and the clearing. Main thread only.
namespace Tarnwell
{

template <class TValue, class TTarget>
class ValueBinding : public InjectableBehaviour
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(ValueBinding, InjectableBehaviour, "Tarnwell", "ValueBinding", TValue,
                                            TTarget)
    using Source = IValue<TValue>;
    ValueBinding() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<System::String>, sourceName);
    MIREL_FIELD_F(Ref<Source>, source, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TTarget>, target, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Source> get_Source() { return source; }
    Ref<TTarget> get_Target() { return target; }
    MIREL_METHOD(get_Source)
    MIREL_METHOD(get_Target)

    // Converts the value and sets it on the target.
    virtual void SetOnTarget(TValue /*value*/) { ComputedValueDetail::ThrowNotImplemented(); }
    virtual void ClearTarget() { ComputedValueDetail::ThrowNotImplemented(); }
    MIREL_METHOD(SetOnTarget)
    MIREL_METHOD(ClearTarget)

    Ref<DependencySet> DeclareDependencies() override
    {
        Ref<InjectableBehaviour> self(this);
        return Combine3(Empty(), Inject<Source>(self, source, sourceName, false, true),
                        Inject<TTarget>(self, target, nullptr, false, true));
    }
    // A source without a value never counts as changed, so it is asked for directly: a value that
    // went away clears the target instead of leaving the last one shown.
    void OnDependenciesChanged() override
    {
        InjectableBehaviour::OnDependenciesChanged();
        if (DidChange(source) || !SourceHasValue())
            Apply();
    }
    void OnDisableEx() override
    {
        if (target != nullptr)
            ClearTarget();
        InjectableBehaviour::OnDisableEx();
    }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    MIREL_METHOD(OnDisableEx)

    virtual void Apply()
    {
        auto& view = m_Source.Bind(source);
        if (view.HasValue())
            SetOnTarget(view.Value());
        else
            ClearTarget();
    }
    MIREL_METHOD(Apply)

    // A source that was never bound raises.
    bool SourceHasValue() { return m_Source.Bind(source).HasValue(); }

private:
    SourceValueDetail::SourceView<TValue> m_Source;
};

} // namespace Tarnwell
