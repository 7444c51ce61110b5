#pragma once

#include "Game/Framework/Utilities/Scene/InputStateProviderBase.h"
#include "Game/Framework/Values/ComputedValue.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/System/ManagedInterlocked.h"

// A value written from outside, a value converted from one injected service whose injection waits
// for that service, and the empty base of input-state components.
namespace Tarnwell
{

// Writers push a value in; the deferred refresh takes the last one written in the pass.
template <class T>
class SettableValue : public ComputedValue<T>
{
    MIREL_GENERIC_CLASS(SettableValue, ComputedValue<T>, "Tarnwell", "SettableValue", T)

    MIREL_FIELD(T, assigned) = T();

    T Compute() override { return assigned; }
    MIREL_METHOD(Compute)

    void Set(T value)
    {
        assigned = value;
        this->ScheduleRefresh();
    }
    void SetNow(T value)
    {
        assigned = value;
        this->Refresh();
    }
    MIREL_METHOD(Set)
    MIREL_METHOD(SetNow)
};

template <class TService, class T>
class ServiceValue;

// The declaration of a service value: yields once the base's set combined with the service's
// injection, so the injection waits for the service. Its own enumerator on first use.
template <class TService, class T>
class ServiceValueDeclaration final : public System::Object,
                                      public System::Collections::IEnumerable,
                                      public System::Collections::IEnumerator,
                                      public System::IDisposable
{
    MIREL_GENERIC_CLASS(ServiceValueDeclaration, System::Object, "Tarnwell", "ServiceValueDeclaration", TService, T)
    MIREL_IMPLEMENTS(System::Collections::IEnumerable)
    MIREL_IMPLEMENTS(System::Collections::IEnumerator)
    MIREL_IMPLEMENTS(System::IDisposable)
    using Owner = ServiceValue<TService, T>;
    static constexpr int32_t kNotEnumerated = -2;
    static constexpr int32_t kStart = 0;
    static constexpr int32_t kYielded = 1;
    static constexpr int32_t kFinished = -1;

    MIREL_FIELD(int32_t, state) = kNotEnumerated;
    MIREL_FIELD(Ref<DependencySet>, current);
    MIREL_FIELD(Ref<Owner>, owner);

    static Ref<ServiceValueDeclaration> Make(Ref<Owner> forOwner)
    {
        Ref<ServiceValueDeclaration> made(Mirel::ScriptRuntime::New<ServiceValueDeclaration>());
        made->owner = forOwner;
        return made;
    }

    Ref<System::Collections::IEnumerator> GetEnumerator() override
    {
        if (System::Threading::Interlocked::CompareExchange(state, kStart, kNotEnumerated) == kNotEnumerated)
            return Ref<System::Collections::IEnumerator>::FromObject(this);
        return Ref<System::Collections::IEnumerator>::FromObject(Make(owner).Get());
    }
    bool MoveNext() override
    {
        if (state == kStart)
        {
            current = InjectableBehaviour::Combine2(owner->DeclareBaseDependencies(), owner->InjectService());
            state = kYielded;
            return true;
        }
        if (state == kYielded)
            state = kFinished;
        return false;
    }
    Ref<System::Object> get_Current() override { return current; }
    void Reset() override { Mirel::ScriptRuntime::Raise<System::NotSupportedException>(); }
    void Dispose() override { state = kFinished; }
    MIREL_METHOD(GetEnumerator)
    MIREL_METHOD(MoveNext)
    MIREL_METHOD(get_Current)
    MIREL_METHOD(Reset)
    MIREL_METHOD(Dispose)
};

// T converted from one injected service; enabled only once the service is.
template <class TService, class T>
class ServiceValue : public ComputedValue<T>
{
    MIREL_GENERIC_CLASS(ServiceValue, ComputedValue<T>, "Tarnwell", "ServiceValue", TService, T)
    using Base = ComputedValue<T>;

    MIREL_FIELD(Ref<System::String>, serviceName);
    MIREL_FIELD(Ref<TService>, service);

    virtual T Convert(Ref<TService> /*from*/) { ComputedValueDetail::ThrowNotImplemented(); }
    MIREL_METHOD(Convert)

    T Compute() override { return Convert(service); }
    Ref<DependencySet> DeclareDependencies() override
    {
        return ServiceValueDeclaration<TService, T>::Make(Ref<ServiceValue>(this));
    }
    MIREL_METHOD(Compute)
    MIREL_METHOD(DeclareDependencies)

    Ref<DependencySet> DeclareBaseDependencies() { return Base::DeclareDependencies(); }
    Ref<DependencySet> InjectService()
    {
        return InjectableBehaviour::Inject<TService>(Ref<InjectableBehaviour>(this), service, serviceName, false, true);
    }
};

// The base of input-state components; no state or behaviour of its own.
template <class T>
class InputStateProvider : public InputStateProviderBase
{
    MIREL_GENERIC_CLASS(InputStateProvider, InputStateProviderBase, "Tarnwell", "InputStateProvider", T)
};

} // namespace Tarnwell
