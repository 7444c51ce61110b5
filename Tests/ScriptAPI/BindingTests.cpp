#include "Platform/ScriptRuntime/InternalCalls.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Mathf.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>

namespace binding_tests
{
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

// Every bound member names its native in the one form: the class with its namespace, "::", the
// member, and the parameter types by their full names in parentheses, without blanks (arrays of
// any rank, "[]" or "[,]"); the by-reference property forms take exactly the one by-reference
// value, and no value type wider than a scalar crosses by value.
TEST(ScriptBinding, EveryBoundMemberIsNamedInTheInternalCallForm)
{
    const std::regex form(R"(([A-Za-z_][A-Za-z0-9_]*\.)*[A-Za-z_][A-Za-z0-9_]*(/[A-Za-z_][A-Za-z0-9_]*)*::)"
                          R"(\.?[A-Za-z_][A-Za-z0-9_]*\((.*)\))");
    const std::regex parameter(R"([A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_`]*)+(/[A-Za-z_][A-Za-z0-9_]*)*(\[,*\])*&?)");
    const std::regex byReferenceProperty(R"(.*::INTERNAL_[gs]et_[A-Za-z0-9_]+\([^,]*&\))");
    const std::regex propertyForm(R"(.*::INTERNAL_[gs]et_.*)");
    const std::regex byValue(R"(MirelEngine\.(Vector[234]|Quaternion|Color|Color32|Rect|Ray|Bounds|Matrix4x4))");
    std::string malformed;
    for (const MirelEngine::BoundMemberRecord& member : MirelEngine::GetBoundMembers())
    {
        const std::string signature = member.signature;
        std::smatch match;
        bool good = std::regex_match(signature, match, form);
        if (good && match[3].length() != 0)
        {
            const std::string list = match[3].str();
            size_t start = 0;
            while (good)
            {
                // The next comma outside brackets: "[,]" belongs to its type.
                size_t comma = start;
                for (int depth = 0; comma < list.size() && (depth > 0 || list[comma] != ','); ++comma)
                    depth += list[comma] == '[' ? 1 : (list[comma] == ']' ? -1 : 0);
                if (comma >= list.size())
                    comma = std::string::npos;
                const std::string type = list.substr(start, comma - start);
                good = std::regex_match(type, parameter) && !std::regex_match(type, byValue);
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        }
        if (good && std::regex_match(signature, propertyForm))
            good = std::regex_match(signature, byReferenceProperty);
        if (!good)
            malformed += signature + "\n";
    }
    EXPECT_EQ(malformed, "");
}

// A missing native raises MissingMethodException naming the whole internal-call name on every
// call, while the class's registered bindings go on working.
TEST(ScriptBinding, AMissingBindingRaisesOnEveryCallWhileItsClassWorks)
{
    static Mirel::ScriptRuntime::InternalCallSite<int32_t(int32_t)> missing("MirelEngine.Mathf::NoSuchCall(System.Int32)");
    for (int call = 0; call < 3; ++call)
    {
        EXPECT_EQ(Raised([&] { missing(call); }),
                  std::make_pair(std::string("MissingMethodException"),
                                 std::string("MirelEngine.Mathf::NoSuchCall(System.Int32)")));
        EXPECT_EQ(MirelEngine::Mathf::NextPowerOfTwo(5 + call), 8);
    }
}

int32_t PickFull(int32_t)
{
    return 1;
}
int32_t PickBare(int32_t)
{
    return 2;
}

// The table is asked for the whole text first, then for the text before the first "(": the
// registered keys carry no parameter list, so the second try finds them.
TEST(ScriptBinding, ResolvesTheWholeTextFirstThenTheTextBeforeItsParameters)
{
    using Mirel::ScriptRuntime::InternalCallTagOf;
    using Mirel::ScriptRuntime::RuntimeApiResolveInternalCall;
    using FieldOfView = float(System::Object*);
    const void* bare = RuntimeApiResolveInternalCall("MirelEngine.Camera::get_fieldOfView", InternalCallTagOf<FieldOfView>());
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(RuntimeApiResolveInternalCall("MirelEngine.Camera::get_fieldOfView()", InternalCallTagOf<FieldOfView>()), bare);
    EXPECT_EQ(reinterpret_cast<const void*>(MirelEngine::Camera::s_GetFieldOfView.Resolve()), bare);

    Mirel::ScriptRuntime::RegisterInternalCall("MirelEngine.BindingProbe::Pick(System.Int32)", &PickFull);
    Mirel::ScriptRuntime::RegisterInternalCall("MirelEngine.BindingProbe::Pick", &PickBare);
    struct Case
    {
        const char* name;
        const void* found;
    };
    const Case cases[] = {
        {"MirelEngine.BindingProbe::Pick(System.Int32)", reinterpret_cast<const void*>(&PickFull)},
        {"MirelEngine.BindingProbe::Pick(System.Single)", reinterpret_cast<const void*>(&PickBare)},
        {"MirelEngine.BindingProbe::Pick()", reinterpret_cast<const void*>(&PickBare)},
        {"MirelEngine.BindingProbe::Pick", reinterpret_cast<const void*>(&PickBare)},
        {"MirelEngine.BindingProbe::Pick(", reinterpret_cast<const void*>(&PickBare)},
        {"MirelEngine.BindingProbe::Pick ()", nullptr},
        {"MirelEngine.BindingProbe::Pic(System.Int32)", nullptr},
        {"MirelEngine.BindingProbe::Pick2", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RuntimeApiResolveInternalCall(c.name, InternalCallTagOf<int32_t(int32_t)>()), c.found) << c.name;
}

int32_t One(int32_t)
{
    return 1;
}
int32_t Two(int32_t)
{
    return 2;
}

// Two bindings of one name keep a slot each: the one that resolved before the name was registered
// again keeps the function it found, the other finds the later one.
TEST(ScriptBinding, BindingsOfOneNameResolveSeparately)
{
    static Mirel::ScriptRuntime::InternalCallSite<int32_t(int32_t)> early("MirelEngine.BindingProbe::Which(System.Int32)");
    static Mirel::ScriptRuntime::InternalCallSite<int32_t(int32_t)> late("MirelEngine.BindingProbe::Which(System.Int32)");
    Mirel::ScriptRuntime::RegisterInternalCall("MirelEngine.BindingProbe::Which", &One);
    EXPECT_EQ(early(0), 1);
    Mirel::ScriptRuntime::RegisterInternalCall("MirelEngine.BindingProbe::Which", &Two);
    EXPECT_EQ(late(0), 2);
    EXPECT_EQ(early(0), 1);
}

// A native's exception passes through its binding unchanged; two threads racing on a binding's
// first call both resolve it and get the native's answer.
TEST(ScriptBinding, PassesExceptionsThroughAndResolvesOnRacingFirstCalls)
{
    Mirel::ScriptRuntime::RegisterInternalCall("MirelEngine.BindingProbe::Fail", +[](int32_t code) -> int32_t {
        Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("native failed with %d", code);
    });
    static Mirel::ScriptRuntime::InternalCallSite<int32_t(int32_t)> failing("MirelEngine.BindingProbe::Fail(System.Int32)");
    EXPECT_EQ(Raised([] { failing(7); }),
              std::make_pair(std::string("InvalidOperationException"), std::string("native failed with 7")));

    Mirel::ScriptRuntime::RegisterInternalCall("MirelEngine.BindingProbe::Race", &Twice);
    static Mirel::ScriptRuntime::InternalCallSite<int32_t(int32_t)> raced("MirelEngine.BindingProbe::Race(System.Int32)");
    std::atomic<int> ready{0};
    int32_t answers[2] = {};
    auto call = [&](int index) {
        ready.fetch_add(1);
        while (ready.load() < 2)
        {
        }
        answers[index] = raced(10 + index);
    };
    std::thread first(call, 0);
    std::thread second(call, 1);
    first.join();
    second.join();
    EXPECT_EQ(answers[0], 20);
    EXPECT_EQ(answers[1], 22);
}
} // namespace
} // namespace binding_tests
