/*
 * Gives the computed-value test scripts their longer bodies and registers their classes. Tests
 * steer the scripts through static fields and read the outcome from counters and the shared Heard
 * list.
 */
#include "Tests/Game/Framework/ValueTestScripts.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace value_test
{
namespace SR = Mirel::ScriptRuntime;

std::vector<std::string>& Heard()
{
    // Built on first use and kept until the program ends, so entries outlast a test unless it
    // clears them.
    static std::vector<std::string> heard;
    return heard;
}

Ref<System::String> Label::Compute()
{
    if (s_Throw)
        SR::Raise<System::InvalidOperationException>("label broke");
    return s_Next;
}

Ref<DependencySet> Link::DeclareDependencies()
{
    // Keeps the base's dependencies and adds upstream. The name is read here, so s_Upstream must
    // be set before the link declares.
    return Combine2(Number::DeclareDependencies(), Inject<Number>(this, upstream, s_Upstream));
}

int32_t Link::Compute()
{
    ++computes;
    // An upstream value of 4 gives 5.
    return upstream->get_Value() + 1;
}

void Link::OnDependenciesReleasing()
{
    // Needs upstream still set and readable at this point.
    Heard().push_back(std::string(get_gameObject()->get_name()->ToUTF8()) + " releasing reads " +
                      std::to_string(upstream->get_Value()));
}

void RegisterValueTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<Flag>(image);
    SR::RegisterClass<Label>(image);
    SR::RegisterClass<Root>(image);
    SR::RegisterClass<Link>(image);
    SR::RegisterClass<Sum>(image);
    SR::RegisterClass<Tally>(image);
    SR::RegisterClass<TextLength>(image);
    SR::RegisterClass<Not>(image);
    SR::RegisterClass<Setting>(image);
    SR::RegisterClass<Gate>(image);
    SR::RegisterClass<GateCode>(image);
    SR::RegisterClass<Worker>(image);
    SR::RegisterClass<Attempt>(image);
    SR::RegisterClass<HolderValue>(image);
}

} // namespace value_test
