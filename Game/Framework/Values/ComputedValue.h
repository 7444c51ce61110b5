#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Game/Framework/Values/EqualityStrategies.h"
#include "Game/Framework/Values/ObservableSource.h"
#include "Game/Framework/Values/OptionalValue.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedException.h"

// A reactive value: recomputed when its dependencies change, changed at most once per update pass
// (one generation of the deferred call queue), and committed at the pass's end, so readers under a
// release hook's read filter see the value the pass started with. Main thread only.
namespace Tarnwell
{

template <class T>
class IValue
{
    MIREL_GENERIC_INTERFACE(IValue, "Tarnwell", "IValue", T)
    virtual T get_Value() = 0;
    MIREL_METHOD(get_Value)

protected:
    ~IValue() = default;
};

namespace ComputedValueDetail
{
template <class T>
bool IsNull(const T& value)
{
    if constexpr (IsManagedReference<T>::value)
        return value.IsNull();
    else
        return false;
}
template <class T>
Ref<IObservableSource> AsObservable(const T& value)
{
    if constexpr (IsManagedReference<T>::value)
        return Mirel::ScriptRuntime::RefCast<IObservableSource>(Ref<System::Object>(value.GetObject()));
    else
        return nullptr;
}
// Logs what a computation raised as a warning, with the behaviour as context.
void WarnComputeFailed(const Mirel::ScriptRuntime::ManagedException& raised, InjectableBehaviour* behaviour);
[[noreturn]] void ThrowNotImplemented();
} // namespace ComputedValueDetail

template <class T>
class ComputedValue : public InjectableBehaviour, public IOptionalValue, public IValue<T>
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(ComputedValue, InjectableBehaviour, "Tarnwell", "ComputedValue", T)
    MIREL_IMPLEMENTS(IOptionalValue)
    MIREL_IMPLEMENTS(IValue<T>)

    using HeldValueListener = SourceChangedHandler;
    static constexpr int32_t kCommitOrder = DeferredCallQueue::kLast;

    ComputedValue()
        : current()
        , previous()
    {
        Ref<ComputedValue> self(this);
        refreshCallback = DeferredCall::template Bind<&ComputedValue::OnRefreshDue>(self);
        commitCallback = DeferredCall::template Bind<&ComputedValue::CommitPass>(self);
        heldValueListener = HeldValueListener::template Bind<&ComputedValue::OnHeldValueChanged>(self);
    }

    MIREL_FIELD_F(Ref<DeferredCall>, refreshCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<DeferredCall>, commitCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<HeldValueListener>, heldValueListener, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(SortedQueueHandle, pendingRefresh, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(T, current, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, changedThisPass, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(T, previous, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, compareBeforeSet, Mirel::ScriptRuntime::kFieldPrivate) = false;

    // --- Properties ---
    bool get_HasChanged() override { return changedThisPass; }
    T get_Previous() { return previous; }
    void set_Previous(T value) { previous = value; }
    T get_Current() { return current; }
    // Stores the value and moves the held-value subscription with it; an equal value keeps the
    // stored object.
    void set_Current(T next)
    {
        if (AreEqual(next, current))
            return;
        if (Ref<IObservableSource> held = ComputedValueDetail::AsObservable(current); !held.IsNull())
            held->Unsubscribe(heldValueListener);
        current = next;
        if (Ref<IObservableSource> held = ComputedValueDetail::AsObservable(current); !held.IsNull())
            held->Subscribe(heldValueListener);
    }
    // The latest value, or the pass's starting value for a reader the read filter holds back.
    T get_Value() override
    {
        if (DependencyReadFilter::get_Current().IsNull()) [[likely]]
            return current;
        return FilteredValue();
    }
    // A value type always has a value: no read needed.
    bool get_HasValue() override
    {
        if constexpr (IsManagedReference<T>::value)
            return !ComputedValueDetail::IsNull(get_Value());
        else
            return true;
    }
    bool get_CompareBeforeSet() { return compareBeforeSet; }
    void set_CompareBeforeSet(bool value) { compareBeforeSet = value; }
    MIREL_METHOD(get_HasValue)
    MIREL_METHOD(get_HasChanged)
    MIREL_METHOD(get_Value)
    MIREL_METHOD(get_Previous)
    MIREL_METHOD(set_Previous)
    MIREL_METHOD(get_Current)
    MIREL_METHOD(set_Current)
    MIREL_METHOD(get_CompareBeforeSet)
    MIREL_METHOD(set_CompareBeforeSet)

    // --- Operations of derived classes ---
    virtual void OnUnavailable() {}
    virtual T Compute() { ComputedValueDetail::ThrowNotImplemented(); }
    virtual void Refresh()
    {
        if (!pendingRefresh.Node.IsNull())
        {
            DeferredCallQueue::Cancel(pendingRefresh);
            pendingRefresh = SortedQueueHandle();
        }
        T result;
        try
        {
            result = ComputeGuarded();
        }
        catch (const Mirel::ScriptRuntime::ManagedException& raised)
        {
            ComputedValueDetail::WarnComputeFailed(raised, this);
            return;
        }
        SetValue(result);
    }
    virtual void OnValueChanging(T /*old*/, T /*next*/) {}
    virtual bool AreEqual(T a, T b) { return EqualityStrategies::AreEqual<T>(a, b); }
    MIREL_METHOD(OnUnavailable)
    MIREL_METHOD(Compute)
    MIREL_METHOD(Refresh)
    MIREL_METHOD(OnValueChanging)
    MIREL_METHOD(AreEqual)

    // Null when the value is null, else the selector's answer.
    template <class TResult>
    TResult Map(const Ref<Mirel::ScriptRuntime::Delegate<TResult(T)>>& selector)
    {
        if (selector.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        if (ComputedValueDetail::IsNull(get_Value()))
            return TResult();
        return selector->Invoke(get_Value());
    }

    // The change protocol: at most one accepted change per pass; a later one defers to a refresh
    // in the next pass, which recomputes the value there.
    void SetValue(T next)
    {
        if (ComputedValueDetail::IsNull(next) && ComputedValueDetail::IsNull(current))
            return;
        if (compareBeforeSet && AreEqual(current, next))
            return;
        if (changedThisPass)
        {
            ScheduleRefresh();
            return;
        }
        previous = current;
        DeferredCallQueue::ScheduleAtPassEnd(commitCallback);
        changedThisPass = true;
        OnValueChanging(current, next);
        set_Current(next);
        NotifyChanged();
    }

    void ScheduleRefresh()
    {
        if (!pendingRefresh.Node.IsNull())
            return;
        pendingRefresh = DeferredCallQueue::Schedule(refreshCallback, changedThisPass ? 1 : 0, GetDepth(), GetVersion());
    }
    MIREL_METHOD(SetValue)
    MIREL_METHOD(ScheduleRefresh)

    // --- Injection hooks ---
    Ref<DependencySet> DeclareDependencies() override
    {
        compareBeforeSet = !kIsEnumerableType<T>;
        return Empty();
    }
    void OnEnableEx() override
    {
        InjectableBehaviour::OnEnableEx();
        ScheduleRefresh();
    }
    void OnDependenciesChanged() override
    {
        InjectableBehaviour::OnDependenciesChanged();
        Refresh();
    }
    void OnDisableEx() override
    {
        // Out of the pending pass: a refresh still queued would compute for a disabled value. With
        // a change already made in this pass the reset itself waits for the next pass.
        if (!pendingRefresh.Node.IsNull())
        {
            DeferredCallQueue::Cancel(pendingRefresh);
            pendingRefresh = SortedQueueHandle();
        }
        SetValue(T());
        OnUnavailable();
        InjectableBehaviour::OnDisableEx();
    }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDependenciesChanged)
    MIREL_METHOD(OnDisableEx)

    // --- Queued callbacks ---
    void CommitPass()
    {
        previous = current;
        changedThisPass = false;
    }
    // Disabled or destroyed since it was queued, the refresh is the deferred reset: it computes
    // nothing until the value is enabled again.
    void OnRefreshDue()
    {
        pendingRefresh = SortedQueueHandle();
        if (!this->IsEnableStepDone())
        {
            SetValue(T());
            return;
        }
        Refresh();
    }
    void OnHeldValueChanged(Ref<IObservableSource> /*source*/) { NotifyChanged(); }
    MIREL_METHOD(CommitPass)
    MIREL_METHOD(OnRefreshDue)
    MIREL_METHOD(OnHeldValueChanged)

protected:
    // A read while a filter is installed, kept out of get_Value's path without one.
    [[gnu::noinline]] T FilteredValue()
    {
        if (!DependencyReadFilter::ReadsCurrent(Ref<System::Object>(static_cast<System::Object*>(this))))
            return previous;
        return current;
    }

    // The computation with every read seeing latest values; the default of T while an observed
    // optional dependency has no value.
    T ComputeGuarded()
    {
        struct FilterRestore
        {
            Ref<ReadFilterPredicate> saved = DependencyReadFilter::get_Current();
            ~FilterRestore() { DependencyReadFilter::set_Current(saved); }
        } restore;
        DependencyReadFilter::set_Current(nullptr);
        if (IsObservedValuesPresent())
            return Compute();
        OnUnavailable();
        return T();
    }
};

// Reads of a value source that may have no value.
class OptionalValueExtensions final : public System::Object
{
    MIREL_CLASS(OptionalValueExtensions, System::Object, "Tarnwell", "OptionalValueExtensions")

    template <class Source, class T, class TResult>
    static TResult Select(const Ref<Source>& source, const Ref<Mirel::ScriptRuntime::Delegate<TResult(T)>>& selector,
                          TResult fallback = TResult())
    {
        if (source.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        if (!source->get_HasValue())
            return fallback;
        if (selector.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        return selector->Invoke(source->get_Value());
    }
};

} // namespace Tarnwell
