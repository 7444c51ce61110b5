#pragma once

#include "Game/Framework/Values/ComputedValue.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <string>
#include <vector>

// Scripts of the computed-value suites, in their own "ValueTests.dll".
namespace value_test
{
using Mirel::ScriptRuntime::Ref;
using Tarnwell::ComputedValue;
using Tarnwell::DependencySet;

std::vector<std::string>& Heard();

// A flag computed from a static the test sets.
class Flag final : public ComputedValue<bool>
{
    MIREL_CLASS(Flag, ComputedValue<bool>, "ValueTests", "Flag")
    bool Compute() override
    {
        ++computes;
        return s_Next;
    }
    MIREL_FIELD(int32_t, computes) = 0;
    MIREL_STATIC_FIELD(bool, s_Next);
};

// A text value; its computation can be made to throw.
class Label final : public ComputedValue<Ref<System::String>>
{
    MIREL_CLASS(Label, ComputedValue<Ref<System::String>>, "ValueTests", "Label")
    Ref<System::String> Compute() override;
    void OnUnavailable() override { Heard().push_back("unavailable"); }
    MIREL_STATIC_FIELD(Ref<System::String>, s_Next);
    MIREL_STATIC_FIELD(bool, s_Throw);
};

using Number = ComputedValue<int32_t>;

// The top of a chain: its value is the static the test sets.
class Root final : public Number
{
    MIREL_CLASS(Root, Number, "ValueTests", "Root")
    int32_t Compute() override { return s_Next; }
    MIREL_STATIC_FIELD(int32_t, s_Next);
};

// One more than the value it depends on (found by the name s_Upstream held when it was made).
class Link final : public Number
{
    MIREL_CLASS(Link, Number, "ValueTests", "Link")
    Ref<DependencySet> DeclareDependencies() override;
    int32_t Compute() override;
    void OnDependenciesReleasing() override;
    MIREL_FIELD(Ref<Number>, upstream);
    MIREL_FIELD(int32_t, computes) = 0;
    MIREL_STATIC_FIELD(Ref<System::String>, s_Upstream);
};

void RegisterValueTestClasses(Mirel::ScriptRuntime::AssemblyImage* image);

} // namespace value_test

#include "Game/Framework/Values/SmallValues.h"

namespace value_test
{
// The sum of two numbers; counts its combinations.
class Sum final : public Tarnwell::CombinedValue<int32_t, int32_t, int32_t>
{
    using CombinedBase = Tarnwell::CombinedValue<int32_t, int32_t, int32_t>;
    MIREL_CLASS(Sum, CombinedBase, "ValueTests", "Sum")
    int32_t Combine(int32_t a, int32_t b) override
    {
        ++combines;
        return a + b;
    }
    MIREL_FIELD(int32_t, combines) = 0;
};

// The sum of a number, a flag and a text's length.
class Tally final : public Tarnwell::CombinedValue3<int32_t, int32_t, bool, Ref<System::String>>
{
    using CombinedBase = Tarnwell::CombinedValue3<int32_t, int32_t, bool, Ref<System::String>>;
    MIREL_CLASS(Tally, CombinedBase, "ValueTests", "Tally")
    int32_t Combine(int32_t a, bool b, Ref<System::String> c) override { return a + (b ? 100 : 0) + c->get_Length(); }
};

// The length of a label's text, converted only when the text changes.
class TextLength final : public Tarnwell::SourceKeyedValue<int32_t, Ref<System::String>, Ref<System::String>>
{
    using KeyedBase = Tarnwell::SourceKeyedValue<int32_t, Ref<System::String>, Ref<System::String>>;
    MIREL_CLASS(TextLength, KeyedBase, "ValueTests", "TextLength")
    Ref<System::String> KeyFromSource(Ref<System::String> text) override { return text; }
    int32_t ComputeFromKey(Ref<System::String> key) override
    {
        ++converts;
        return key->get_Length();
    }
    MIREL_FIELD(int32_t, converts) = 0;
};

// A flag's negation, over one source.
class Not final : public Tarnwell::SourceValue<bool, bool>
{
    using SourceBase = Tarnwell::SourceValue<bool, bool>;
    MIREL_CLASS(Not, SourceBase, "ValueTests", "Not")
    bool Convert(bool value) override { return !value; }
};
} // namespace value_test

#include "Game/Framework/Routines/OperationCombinators.h"
#include "Game/Framework/Values/SettableValues.h"

namespace value_test
{
class Setting final : public Tarnwell::SettableValue<int32_t>
{
    MIREL_CLASS(Setting, Tarnwell::SettableValue<int32_t>, "ValueTests", "Setting")
};

// A service whose injection waits for the operation in s_Wait.
class Gate final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(Gate, Tarnwell::InjectableBehaviour, "ValueTests", "Gate")
    Ref<DependencySet> DeclareDependencies() override
    {
        return s_Wait.IsNull() ? Empty() : Combine1(AsDependency(Ref<Tarnwell::IOperation>(s_Wait.Get())));
    }
    MIREL_FIELD(int32_t, code) = 7;
    MIREL_STATIC_FIELD(Ref<Tarnwell::ManualOperation>, s_Wait);
};

// The gate's code, as a value; a missing gate raises in the conversion.
class GateCode final : public Tarnwell::ServiceValue<Gate, int32_t>
{
    using ServiceBase = Tarnwell::ServiceValue<Gate, int32_t>;
    MIREL_CLASS(GateCode, ServiceBase, "ValueTests", "GateCode")
    int32_t Convert(Ref<Gate> gate) override { return gate->code; }
};
} // namespace value_test

#include "Game/Framework/Routines/DependencyWaits.h"

namespace value_test
{
// A stateful object to wait for; its state is set by the test.
class Worker final : public MirelEngine::MonoBehaviour, public Tarnwell::IHasState
{
    MIREL_CLASS(Worker, MirelEngine::MonoBehaviour, "ValueTests", "Worker")
    MIREL_IMPLEMENTS(Tarnwell::IHasState)
    Tarnwell::OperationState get_State() override { return state; }
    MIREL_METHOD(get_State)
    MIREL_FIELD(Tarnwell::OperationState, state) = Tarnwell::OperationState::Running;
};

// An attempt that ends as the test says.
class Attempt final : public System::Object, public Tarnwell::IResultOperation
{
    MIREL_CLASS(Attempt, System::Object, "ValueTests", "Attempt")
    MIREL_IMPLEMENTS(Tarnwell::IResultOperation)
    bool get_IsDone() override { return done; }
    bool get_Succeeded() override { return succeeded; }
    Ref<System::Object> get_Error() override { return nullptr; }
    MIREL_METHOD(get_IsDone)
    MIREL_METHOD(get_Succeeded)
    MIREL_METHOD(get_Error)
    MIREL_FIELD(bool, done) = true;
    MIREL_FIELD(bool, succeeded) = false;
};
} // namespace value_test

namespace value_test
{
// A holder of a reference setting, as a settable source.
class HolderValue final : public Tarnwell::SettableValue<Ref<Tarnwell::ReferenceHolder>>
{
    using SettableBase = Tarnwell::SettableValue<Ref<Tarnwell::ReferenceHolder>>;
    MIREL_CLASS(HolderValue, SettableBase, "ValueTests", "HolderValue")
};
} // namespace value_test
