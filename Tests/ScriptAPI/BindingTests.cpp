#include "Platform/ScriptRuntime/InternalCalls.h"
#include "ScriptAPI/Core/BoundMember.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using script_api_test::Raised;

// Every bound member of the script API finds a native of exactly its own function type: a
// parameter spelled differently on the two sides shows up here, not at a game's first call.
TEST(ScriptBinding, EveryBoundMemberResolves)
{
    std::string missing;
    for (const MirelEngine::BoundMemberRecord& member : MirelEngine::GetBoundMembers())
    {
        if (!MirelEngine::IsBoundMemberResolvable(member))
            missing += std::string(member.signature) + "\n";
    }
    EXPECT_FALSE(MirelEngine::GetBoundMembers().empty());
    EXPECT_EQ(missing, "");
}

int32_t Twice(int32_t value)
{
    return value * 2;
}

float Half(float value)
{
    return value * 0.5f;
}

TEST(ScriptBinding, MissingUntilRegisteredThenResolvedOnce)
{
    static Mirel::ScriptRuntime::InternalCallSite<int32_t(int32_t)> site("MirelEngine.BindingProbe::Twice(System.Int32)");
    const std::pair<std::string, std::string> missing{"MissingMethodException",
                                                       "MirelEngine.BindingProbe::Twice(System.Int32)"};
    // Every call raises while the name is missing; nothing is kept.
    EXPECT_EQ(Raised([] { site(4); }), missing);
    EXPECT_EQ(Raised([] { site(5); }), missing);

    Mirel::ScriptRuntime::RegisterInternalCall("MirelEngine.BindingProbe::Twice", &Twice);
    EXPECT_EQ(site(21), 42);
    // Kept from the first resolution on: a later entry under the name does not reach the site.
    Mirel::ScriptRuntime::RegisterInternalCall("MirelEngine.BindingProbe::Twice", +[](int32_t) { return -1; });
    EXPECT_EQ(site(3), 6);
}

// The fallback from the full signature to the bare name only hands back a native of the call
// site's own type: a native of another signature under that name stays unreachable.
TEST(ScriptBinding, BareNameOfAnotherTypeDoesNotResolve)
{
    Mirel::ScriptRuntime::RegisterInternalCall("MirelEngine.BindingProbe::Scale", &Half);
    static Mirel::ScriptRuntime::InternalCallSite<int32_t(int32_t)> wrong("MirelEngine.BindingProbe::Scale(System.Int32)");
    static Mirel::ScriptRuntime::InternalCallSite<float(float)> right("MirelEngine.BindingProbe::Scale(System.Single)");
    EXPECT_EQ(Raised([] { wrong(8); }).first, "MissingMethodException");
    EXPECT_EQ(right(8.0f), 4.0f);
}
} // namespace
