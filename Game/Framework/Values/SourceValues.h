#pragma once

#include "Game/Framework/Values/ComputedValue.h"

// Computed values of common shapes: converted from one source, combined from two or three, and
// recomputed only when an intermediate key changes. Sources are other values found by type and
// optional name; each is observed, so its changes refresh the derived value, but the derived
// value's injection never waits for them: until every source has a value it is the default.
namespace Tarnwell
{

namespace SourceValueDetail
{
// A source's two interfaces, found once per bound object rather than at every computation (an
// interface reference casts at each use). Valid while the bound object and its class are the
// source field's: the field keeps the object alive, and the class fixes the interfaces' places.
template <class V>
struct SourceView
{
    System::Object* object = nullptr;
    Mirel::ScriptRuntime::RuntimeClass* klass = nullptr;
    IValue<V>* value = nullptr;
    IOptionalValue* optional = nullptr;

    // A source that was never bound raises.
    SourceView& Bind(const Ref<IValue<V>>& source)
    {
        System::Object* bound = source.GetObject();
        if (bound == nullptr)
            Mirel::ScriptRuntime::ThrowNullReference();
        if (bound != object || bound->GetRuntimeClass() != klass)
        {
            value = source.Get();
            optional = dynamic_cast<IOptionalValue*>(bound);
            klass = bound->GetRuntimeClass();
            object = bound;
        }
        return *this;
    }
    bool HasValue() const { return optional == nullptr || optional->get_HasValue(); }
    V Value() const { return value->get_Value(); }
};
} // namespace SourceValueDetail

template <class T, class TSource>
class SourceValue : public ComputedValue<T>
{
    MIREL_GENERIC_CLASS(SourceValue, ComputedValue<T>, "Tarnwell", "SourceValue", T, TSource)
    using Base = ComputedValue<T>;
    using Source = IValue<TSource>;

    MIREL_FIELD(Ref<System::String>, sourceName);
    MIREL_FIELD(Ref<Source>, source);

    virtual T Convert(TSource /*value*/) { ComputedValueDetail::ThrowNotImplemented(); }
    MIREL_METHOD(Convert)

    Ref<DependencySet> DeclareDependencies() override
    {
        InjectableBehaviour::Inject<Source>(Ref<InjectableBehaviour>(this), source, sourceName, false, true);
        return Base::DeclareDependencies();
    }
    T Compute() override
    {
        auto& view = m_Source.Bind(source);
        if (!view.HasValue())
            return T();
        return Convert(view.Value());
    }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(Compute)

private:
    SourceValueDetail::SourceView<TSource> m_Source;
};

template <class T, class TA, class TB>
class CombinedValue : public ComputedValue<T>
{
    MIREL_GENERIC_CLASS(CombinedValue, ComputedValue<T>, "Tarnwell", "CombinedValue", T, TA, TB)
    using Base = ComputedValue<T>;

    MIREL_FIELD(Ref<System::String>, sourceNameA);
    MIREL_FIELD(Ref<IValue<TA>>, sourceA);
    MIREL_FIELD(Ref<System::String>, sourceNameB);
    MIREL_FIELD(Ref<IValue<TB>>, sourceB);

    virtual T Combine(TA /*a*/, TB /*b*/) { ComputedValueDetail::ThrowNotImplemented(); }
    MIREL_METHOD(Combine)

    Ref<DependencySet> DeclareDependencies() override
    {
        Ref<InjectableBehaviour> self(this);
        InjectableBehaviour::Inject<IValue<TA>>(self, sourceA, sourceNameA, false, true);
        InjectableBehaviour::Inject<IValue<TB>>(self, sourceB, sourceNameB, false, true);
        return Base::DeclareDependencies();
    }
    T Compute() override
    {
        auto& a = m_SourceA.Bind(sourceA);
        if (!a.HasValue())
            return T();
        auto& b = m_SourceB.Bind(sourceB);
        if (!b.HasValue())
            return T();
        return Combine(a.Value(), b.Value());
    }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(Compute)

private:
    SourceValueDetail::SourceView<TA> m_SourceA;
    SourceValueDetail::SourceView<TB> m_SourceB;
};

// The three-source form: its own definition under the same script name.
template <class T, class TA, class TB, class TC>
class CombinedValue3 : public ComputedValue<T>
{
    MIREL_GENERIC_CLASS(CombinedValue3, ComputedValue<T>, "Tarnwell", "CombinedValue", T, TA, TB, TC)
    using Base = ComputedValue<T>;

    MIREL_FIELD(Ref<System::String>, sourceNameA);
    MIREL_FIELD(Ref<IValue<TA>>, sourceA);
    MIREL_FIELD(Ref<System::String>, sourceNameB);
    MIREL_FIELD(Ref<IValue<TB>>, sourceB);
    MIREL_FIELD(Ref<System::String>, sourceNameC);
    MIREL_FIELD(Ref<IValue<TC>>, sourceC);

    virtual T Combine(TA /*a*/, TB /*b*/, TC /*c*/) { ComputedValueDetail::ThrowNotImplemented(); }
    MIREL_METHOD(Combine)

    Ref<DependencySet> DeclareDependencies() override
    {
        Ref<InjectableBehaviour> self(this);
        InjectableBehaviour::Inject<IValue<TA>>(self, sourceA, sourceNameA, false, true);
        InjectableBehaviour::Inject<IValue<TB>>(self, sourceB, sourceNameB, false, true);
        InjectableBehaviour::Inject<IValue<TC>>(self, sourceC, sourceNameC, false, true);
        return Base::DeclareDependencies();
    }
    T Compute() override
    {
        auto& a = m_SourceA.Bind(sourceA);
        if (!a.HasValue())
            return T();
        auto& b = m_SourceB.Bind(sourceB);
        if (!b.HasValue())
            return T();
        auto& c = m_SourceC.Bind(sourceC);
        if (!c.HasValue())
            return T();
        return Combine(a.Value(), b.Value(), c.Value());
    }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(Compute)

private:
    SourceValueDetail::SourceView<TA> m_SourceA;
    SourceValueDetail::SourceView<TB> m_SourceB;
    SourceValueDetail::SourceView<TC> m_SourceC;
};

// Converts only when the key changes; disabling forgets the key.
template <class T, class TKey>
class KeyedValue : public ComputedValue<T>
{
    MIREL_GENERIC_CLASS(KeyedValue, ComputedValue<T>, "Tarnwell", "KeyedValue", T, TKey)
    using Base = ComputedValue<T>;

    MIREL_FIELD(bool, hasKey) = false;
    MIREL_FIELD(TKey, key) = TKey();

    virtual TKey ComputeKey() { ComputedValueDetail::ThrowNotImplemented(); }
    virtual T ComputeFromKey(TKey /*key*/) { ComputedValueDetail::ThrowNotImplemented(); }
    MIREL_METHOD(ComputeKey)
    MIREL_METHOD(ComputeFromKey)

    T Compute() override
    {
        TKey next = ComputeKey();
        if (hasKey && EqualityStrategies::AreEqual<TKey>(next, key))
            return this->get_Current();
        hasKey = true;
        key = next;
        if (ComputedValueDetail::IsNull(next))
            return T();
        return ComputeFromKey(next);
    }
    void OnDisableEx() override
    {
        key = TKey();
        hasKey = false;
        Base::OnDisableEx();
    }
    MIREL_METHOD(Compute)
    MIREL_METHOD(OnDisableEx)
};

template <class T, class TKey, class TSource>
class SourceKeyedValue : public KeyedValue<T, TKey>
{
    using KeyedBase = KeyedValue<T, TKey>;
    MIREL_GENERIC_CLASS(SourceKeyedValue, KeyedBase, "Tarnwell", "SourceKeyedValue", T, TKey, TSource)
    using Base = KeyedBase;
    using Source = IValue<TSource>;

    MIREL_FIELD(Ref<System::String>, sourceName);
    MIREL_FIELD(Ref<Source>, source);

    virtual TKey KeyFromSource(TSource /*value*/) { ComputedValueDetail::ThrowNotImplemented(); }
    MIREL_METHOD(KeyFromSource)

    Ref<DependencySet> DeclareDependencies() override
    {
        InjectableBehaviour::Inject<Source>(Ref<InjectableBehaviour>(this), source, sourceName, false, true);
        return Base::DeclareDependencies();
    }
    TKey ComputeKey() override
    {
        auto& view = m_Source.Bind(source);
        if (!view.HasValue())
            return TKey();
        return KeyFromSource(view.Value());
    }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(ComputeKey)

private:
    SourceValueDetail::SourceView<TSource> m_Source;
};

} // namespace Tarnwell
