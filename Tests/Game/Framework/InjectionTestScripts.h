#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Values/OptionalValue.h"
#include "Tests/Game/Framework/RoutineTestScripts.h"

#include <string>
#include <vector>

// Scripts of the injection suites, in their own "InjectionTests.dll". Each records what it heard
// in one shared list of lines.
namespace injection_test
{
using Mirel::ScriptRuntime::Ref;
using Tarnwell::DependencySet;
using Tarnwell::InjectableBehaviour;

std::vector<std::string>& Heard();
void Hear(const InjectableBehaviour* who, const std::string& what);

// A service with nothing to wait for.
class Service : public InjectableBehaviour
{
    MIREL_CLASS(Service, InjectableBehaviour, "InjectionTests", "Service")
    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    void OnEnableEx() override { Hear(this, "enable"); }
    void OnDisableEx() override { Hear(this, "disable"); }
    void OnDestroyEx() override { Hear(this, "destroy"); }
};

class DerivedService final : public Service
{
    MIREL_CLASS(DerivedService, Service, "InjectionTests", "DerivedService")
};

class OtherService final : public InjectableBehaviour
{
    MIREL_CLASS(OtherService, InjectableBehaviour, "InjectionTests", "OtherService")
    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
};

// Waits for the operation the test hands it, and for nothing else; can be made to throw.
class Waiter final : public InjectableBehaviour
{
    MIREL_CLASS(Waiter, InjectableBehaviour, "InjectionTests", "Waiter")
    Ref<DependencySet> DeclareDependencies() override;
    void OnEnableEx() override { Hear(this, "enable"); }

    MIREL_STATIC_FIELD(Ref<Tarnwell::IOperation>, s_Next);
    MIREL_STATIC_FIELD(bool, s_Throw);
};

// Waits for the Waiter it finds up its hierarchy.
class Dependant final : public InjectableBehaviour
{
    MIREL_CLASS(Dependant, InjectableBehaviour, "InjectionTests", "Dependant")
    Ref<DependencySet> DeclareDependencies() override { return Combine2(Empty(), Inject<Waiter>(this, waiter)); }

    MIREL_FIELD(Ref<Waiter>, waiter);
};

// Waits for the Waiter it finds up its hierarchy, declared as that one lookup's result alone; the
// Waiter is optional.
class LoneDependant final : public InjectableBehaviour
{
    MIREL_CLASS(LoneDependant, InjectableBehaviour, "InjectionTests", "LoneDependant")
    Ref<DependencySet> DeclareDependencies() override { return Inject<Waiter>(this, waiter, nullptr, false, false); }
    void OnEnableEx() override { Hear(this, "enable"); }

    MIREL_FIELD(Ref<Waiter>, waiter);
};

// Injects a Service and an OtherService, and reports which changed at each refresh.
class Client final : public InjectableBehaviour
{
    MIREL_CLASS(Client, InjectableBehaviour, "InjectionTests", "Client")
    Ref<DependencySet> DeclareDependencies() override;
    void OnEnableEx() override { Hear(this, "enable"); }
    void OnDependenciesReleasing() override;
    void OnDependenciesChanged() override;

    MIREL_FIELD(Ref<Service>, service);
    MIREL_FIELD(Ref<OtherService>, other);
    MIREL_STATIC_FIELD(Ref<System::String>, s_Name);
    MIREL_STATIC_FIELD(bool, s_FromParent);
};

// Observes three named services: "a", "b" and "c".
class Observer final : public InjectableBehaviour
{
    MIREL_CLASS(Observer, InjectableBehaviour, "InjectionTests", "Observer")
    Ref<DependencySet> DeclareDependencies() override;
    void OnDependenciesReleasing() override { Report("releasing"); }
    void OnDependenciesChanged() override { Report("changed"); }
    void Report(const char* hook);

    MIREL_FIELD(Ref<Service>, a);
    MIREL_FIELD(Ref<Service>, b);
    MIREL_FIELD(Ref<Service>, c);
};

// Observes six services, more than the change tracking keeps by place; reports which of them
// changed.
class WideObserver final : public InjectableBehaviour
{
    MIREL_CLASS(WideObserver, InjectableBehaviour, "InjectionTests", "WideObserver")
    Ref<DependencySet> DeclareDependencies() override;
    void OnDependenciesReleasing() override { Report("releasing"); }
    void OnDependenciesChanged() override { Report("changed"); }
    void Report(const char* hook);

    MIREL_FIELD(Ref<Service>, s0);
    MIREL_FIELD(Ref<Service>, s1);
    MIREL_FIELD(Ref<Service>, s2);
    MIREL_FIELD(Ref<Service>, s3);
    MIREL_FIELD(Ref<Service>, s4);
    MIREL_FIELD(Ref<Service>, s5);
};

// A service that may be missing its value; the test sets both answers.
class OptionalService final : public InjectableBehaviour, public Tarnwell::IOptionalValue
{
    MIREL_CLASS(OptionalService, InjectableBehaviour, "InjectionTests", "OptionalService")
    MIREL_IMPLEMENTS(Tarnwell::IOptionalValue)
    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    bool get_HasValue() override { return hasValue; }
    bool get_HasChanged() override { return hasChanged; }
    MIREL_METHOD(get_HasValue)
    MIREL_METHOD(get_HasChanged)

    MIREL_FIELD(bool, hasValue) = false;
    MIREL_FIELD(bool, hasChanged) = false;
};

// Reports whether its optional value changed, at each refresh.
class OptionalClient final : public InjectableBehaviour
{
    MIREL_CLASS(OptionalClient, InjectableBehaviour, "InjectionTests", "OptionalClient")
    Ref<DependencySet> DeclareDependencies() override
    {
        return Combine2(Empty(), Inject<OptionalService>(this, value));
    }
    void OnDependenciesChanged() override { Hear(this, DidChange(value) ? "changed" : "unchanged"); }

    MIREL_FIELD(Ref<OptionalService>, value);
};

} // namespace injection_test
