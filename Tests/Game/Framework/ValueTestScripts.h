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
