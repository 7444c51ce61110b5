/*
 * Pins down the exact text the string helpers produce: escapes, quotes, prefixes, scene paths and
 * descriptions. Managed strings are built with Text and compared as UTF-8 through UTF8, except
 * where the identity of the string object itself matters. Describe is called with plain
 * System::Object references, so what it prints depends on the runtime type of the value. The scene
 * tests need the Gripper script class, which is why the suite opens a second assembly.
 */
#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Framework/RoutineTestScripts.h"

#include <gtest/gtest.h>

namespace string_helper_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Mirel::ScriptRuntime::Ref;
using routine_test::RaisedClass;
using Tarnwell::StringHelpers;

Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}

// A null string becomes a visible marker, so an unexpected null gives a readable mismatch and not
// a null dereference inside the test.
std::string UTF8(const Ref<System::String>& text)
{
    return text.IsNull() ? "<null>" : text->ToUTF8();
}

class StringHelpersTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite()
    {
        OpenAssemblies();
        routine_test::OpenRoutineTestAssembly();
    }
};

// Decoded are backslash-n, backslash-t and the doubled backslash; before other characters, or at
// the end of the text, the backslash stays. The text is read left to right and a decoded backslash
// is not looked at again: two backslashes and an n give one backslash and the letter n, not a line
// break.
TEST_F(StringHelpersTest, UnescapeDecodesOnlyTheThreeEscapes)
{
    struct Case
    {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"a\\nb", "a\nb"},  {"\\t", "\t"},       {"\\\\n", "\\n"},     {"\\r", "\\r"},
        {"end\\", "end\\"}, {"\\x\\n", "\\x\n"}, {"\\\\\\\\", "\\\\"}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UTF8(StringHelpers::Unescape(Text(c.input))), c.expected) << c.input;

    // Nothing decoded: the same text comes back, no copy.
    for (const char* unchanged : {"plain", "keeps \\r and \\x", "trailing\\"})
    {
        Ref<System::String> text = Text(unchanged);
        // Compares the object pointers, because equal contents would not show that the copy was
        // avoided.
        EXPECT_EQ(StringHelpers::Unescape(text).GetObject(), text.GetObject()) << unchanged;
    }
    EXPECT_TRUE(StringHelpers::Unescape(nullptr).IsNull());
}

TEST_F(StringHelpersTest, QuotesAndOrdinalPrefixes)
{
    EXPECT_EQ(UTF8(StringHelpers::Quote(Text("abc"))), "\"abc\"");
    // Empty and null text give the same pair of quotes, so the result cannot tell them apart.
    EXPECT_EQ(UTF8(StringHelpers::Quote(Text(""))), "\"\"");
    EXPECT_EQ(UTF8(StringHelpers::Quote(nullptr)), "\"\"");
    EXPECT_EQ(UTF8(StringHelpers::TypeName(Ref<System::Object>(SR::TypeOf<routine_test::Gripper>().Get()))),
              "\"RoutineTests.Gripper\"");

    struct Case
    {
        const char* text;
        const char* prefix;
        bool expected;
    };
    // The comparison is case-sensitive, a prefix longer than the text is simply no match, and the
    // empty prefix matches.
    const Case cases[] = {{"ab", "abc", false}, {"abc", "", true}, {"Abc", "a", false}, {"abc", "ab", true}};
    for (const Case& c : cases)
        EXPECT_EQ(StringHelpers::StartsWith(Text(c.text), Text(c.prefix)), c.expected) << c.text << " / " << c.prefix;

    EXPECT_EQ(RaisedClass([] { StringHelpers::StartsWith(nullptr, Text("a")); }), "NullReferenceException");
    EXPECT_EQ(RaisedClass([] { StringHelpers::TypeName(nullptr); }), "NullReferenceException");
}

// The scene is Root/Arm/Hand with the gripper on Arm. A component is described by the path of its
// object, a dot and its class name; a game object by its path alone.
TEST_F(StringHelpersTest, PathsAndDescriptionsOfSceneObjects)
{
    Ref<MirelEngine::GameObject> root = MakeGameObject("Root");
    Ref<MirelEngine::GameObject> arm = MakeGameObject("Arm", root);
    Ref<MirelEngine::GameObject> hand = MakeGameObject("Hand", arm);
    Ref<routine_test::Gripper> gripper = AddScript<routine_test::Gripper>(arm);

    EXPECT_EQ(UTF8(StringHelpers::HierarchyPath(root->get_transform())), "Root");
    EXPECT_EQ(UTF8(StringHelpers::HierarchyPath(hand->get_transform())), "Root/Arm/Hand");
    EXPECT_EQ(UTF8(StringHelpers::GameObjectPath(arm)), "Root/Arm");
    EXPECT_EQ(UTF8(StringHelpers::DescribeObject(gripper)), "Root/Arm.Gripper");
    EXPECT_EQ(UTF8(StringHelpers::Describe(Ref<System::Object>(gripper.Get()))), "Root/Arm.Gripper");
    EXPECT_EQ(UTF8(StringHelpers::Describe(Ref<System::Object>(hand.Get()))), "Root/Arm/Hand");
    EXPECT_EQ(RaisedClass([] { StringHelpers::HierarchyPath(nullptr); }), "NullReferenceException");
}

TEST_F(StringHelpersTest, DescribeAndJoinOtherValues)
{
    using Texts = System::Collections::Generic::List<Ref<System::String>>;
    Ref<Texts> texts = Texts::New();
    texts->Add(Text("a"));
    texts->Add(Text("b"));
    Ref<System::Object> list(texts.Get());
    // Describe quotes each item and JoinLines does not, but both end every line with a break, the
    // last one included. An empty list therefore gives an empty text and no lone line break.
    EXPECT_EQ(UTF8(StringHelpers::Describe(list)), "\"a\"\n\"b\"\n");
    EXPECT_EQ(UTF8(StringHelpers::JoinLines(list)), "a\nb\n");
    EXPECT_EQ(UTF8(StringHelpers::JoinLines(Ref<System::Object>(Texts::New()))), "");

    auto* array = SR::ManagedArray<Ref<System::String>>::New(1);
    (*array)[0] = Text("x");
    // An array goes the same way as a list.
    EXPECT_EQ(UTF8(StringHelpers::Describe(Ref<System::Object>(array))), "\"x\"\n");

    // A single text is no sequence of texts.
    EXPECT_EQ(UTF8(StringHelpers::Describe(Ref<System::Object>(Text("plain").Get()))), "\"plain\"");
    EXPECT_EQ(UTF8(StringHelpers::Describe(nullptr)), StringHelpers::kMissingObjectText);
}
} // namespace
} // namespace string_helper_tests
