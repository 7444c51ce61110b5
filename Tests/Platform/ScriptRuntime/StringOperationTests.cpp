/*
 * Checks the managed String and StringBuilder operations through their C++ methods and, in one
 * test, through lookup by name in the runtime API. The tests build managed text from C++ literals
 * with Text, run an operation, and turn the result back with Utf8 or Segments so that expectations
 * stay plain C++ strings. Error cases go through RaisedClass, which reduces a raised managed
 * exception to its class name. The fixture initialises the runtime and opens the test assembly
 * before a test body makes its first managed object.
 */
#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/Text/ManagedStringBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace string_operation_tests
{
using namespace Mirel::ScriptRuntime;
using System::String;
using System::StringComparison;

namespace
{
Ref<String> Text(const char* text)
{
    return String::New(text);
}

// A null reference becomes "<null>", so an expectation can tell it from an empty text.
std::string Utf8(const Ref<String>& text)
{
    return text.IsNull() ? "<null>" : text->ToUTF8();
}

// The class of the exception the call raises, or "" when it raises none.
template <class F>
std::string RaisedClass(F&& call)
{
    // Only managed exceptions are turned into a name. A native C++ exception passes through and is
    // reported by GoogleTest as a failure of the test.
    try
    {
        call();
    }
    catch (const ManagedException& e)
    {
        return e.GetException()->GetRuntimeClass()->name;
    }
    return "";
}

// Copies the managed array into a standard vector, so one EXPECT_EQ compares the number of
// segments, their order and their contents together.
std::vector<std::string> Segments(const Ref<String::TextArray>& array)
{
    std::vector<std::string> out;
    for (const Ref<String>& segment : *array)
        out.push_back(Utf8(segment));
    return out;
}

// Copies UTF-16 units one by one without decoding them, so u";," gives an array of two separators.
Ref<String::CharArray> Chars(std::u16string units)
{
    Ref<String::CharArray> array = String::CharArray::New(int32_t(units.size()));
    for (size_t i = 0; i < units.size(); ++i)
        array->Data()[i] = units[i];
    return array;
}

class ScriptRuntimeStrings : public testing::Test
{
protected:
    // Runs before each test, so several tests in one process call OpenTestAssembly repeatedly.
    void SetUp() override { TestGame::OpenTestAssembly(); }
};
} // namespace

// Prefix and suffix tests compare unit by unit, with no culture or case rules unless asked.
TEST_F(ScriptRuntimeStrings, PrefixSuffixAndEqualityAreOrdinal)
{
    // One row drives both StartsWith and EndsWith with the same affix: "Wheel(Clone)" with
    // "(Clone)" must give false for the first and true for the second.
    struct Case
    {
        const char* text;
        const char* affix;
        StringComparison comparison;
        bool starts;
        bool ends;
    };
    const Case cases[] = {
        {"ab", "abc", StringComparison::Ordinal, false, false},
        {"abc", "", StringComparison::Ordinal, true, true},
        {"Abc", "a", StringComparison::Ordinal, false, false},
        {"Abc", "a", StringComparison::OrdinalIgnoreCase, true, false},
        {"Wheel(Clone)", "(Clone)", StringComparison::Ordinal, false, true},
        {"ÉCLAIR", "éc", StringComparison::OrdinalIgnoreCase, true, false},
        // The culture kinds compare as ordinal: there is no collation.
        {"Abc", "a", StringComparison::InvariantCulture, false, false},
    };
    for (const Case& c : cases)
    {
        // The expectations share their source lines across all rows, so the trace is what names
        // the failing row.
        SCOPED_TRACE(std::string(c.text) + " / " + c.affix);
        EXPECT_EQ(Text(c.text)->StartsWith(Text(c.affix), c.comparison), c.starts);
        EXPECT_EQ(Text(c.text)->EndsWith(Text(c.affix), c.comparison), c.ends);
    }
    // A null affix raises, while the empty affix in the table matches at both ends.
    EXPECT_EQ(RaisedClass([] { Text("abc")->StartsWith(nullptr); }), "ArgumentNullException");

    // The static Equals takes null on either side: two nulls are equal, but null and the empty
    // text are not.
    EXPECT_TRUE(String::Equals(nullptr, nullptr));
    EXPECT_FALSE(String::Equals(Text(""), nullptr));
    EXPECT_TRUE(String::Equals(Text("Hello"), Text("hELLO"), StringComparison::OrdinalIgnoreCase));
    EXPECT_FALSE(String::Equals(Text("Hello"), Text("hELLO"), StringComparison::Ordinal));
    EXPECT_TRUE(Text("Hello")->Equals(Text("Hello")));
    EXPECT_FALSE(Text("Hello")->Equals(Ref<String>()));
    // The simple case mapping keeps ß as it is, so it never equals SS.
    EXPECT_FALSE(String::Equals(Text("straße"), Text("STRASSE"), StringComparison::OrdinalIgnoreCase));
    // The two texts are equal, so this also requires the comparison kind to be checked before
    // equal contents can settle the answer.
    EXPECT_EQ(RaisedClass([] { String::Equals(Text("a"), Text("a"), static_cast<StringComparison>(9)); }),
              "ArgumentException");
    EXPECT_LT(String::CompareOrdinal(Text("a"), Text("b")), 0);
    // A text sorts after its own prefix, and null sorts before even the empty text.
    EXPECT_GT(String::CompareOrdinal(Text("ab"), Text("a")), 0);
    EXPECT_LT(String::CompareOrdinal(nullptr, Text("")), 0);
    EXPECT_EQ(String::Compare(Text("ABC"), Text("abc"), StringComparison::OrdinalIgnoreCase), 0);
    EXPECT_TRUE(String::IsNullOrEmpty(nullptr));
    EXPECT_TRUE(String::IsNullOrEmpty(Text("")));
    EXPECT_FALSE(String::IsNullOrEmpty(Text(" ")));
}

TEST_F(ScriptRuntimeStrings, SearchAndSlice)
{
    Ref<String> text = Text("a\\nb\\\\n\\");
    EXPECT_EQ(text->IndexOf(u'\\'), 1);
    EXPECT_EQ(text->IndexOf(u'\\', 2), 4);
    EXPECT_EQ(text->IndexOf(u'\\', text->get_Length()), -1); // the end itself is a valid start
    EXPECT_EQ(text->LastIndexOf(u'\\'), 7);
    EXPECT_EQ(Text("abcabc")->IndexOf(Text("ca")), 2);
    // Starting at 1 skips the match at 0 and finds the next at 3, counted from the start of the
    // text and not from the start index.
    EXPECT_EQ(Text("abcabc")->IndexOf(Text("abc"), 1), 3);
    EXPECT_EQ(Text("abcabc")->IndexOf(Text("")), 0);
    EXPECT_EQ(Text("abcabc")->IndexOf(Text("BC"), StringComparison::OrdinalIgnoreCase), 1);
    EXPECT_EQ(Text("abcabc")->LastIndexOf(Text("abc")), 3);
    EXPECT_EQ(Text("abc")->IndexOfAny(Chars(u"xc")), 2);
    EXPECT_TRUE(Text("bridge deck")->Contains(Text("e d")));
    EXPECT_FALSE(Text("bridge deck")->Contains(Text("E")));

    EXPECT_EQ(Utf8(Text("Wheel(Clone)")->Substring(0, 5)), "Wheel");
    // A start equal to the length is allowed and gives the empty text; only a start beyond it
    // raises, as checked below.
    EXPECT_EQ(Utf8(Text("abc")->Substring(3)), "");
    Ref<String> whole = Text("abc");
    EXPECT_EQ(whole->Substring(0).Get(), whole.Get()); // the whole text is the text itself
    EXPECT_EQ(whole->get_Chars(2), u'c');
    EXPECT_EQ(Utf8(Text("abc")->Insert(1, Text("XY"))), "aXYbc");
    EXPECT_EQ(Utf8(Text("abcdef")->Remove(2, 3)), "abf");
    EXPECT_EQ(Utf8(Text("abcdef")->Remove(4)), "abcd");

    // With a length of 3, start 4 lies past the end, and start 1 with count 3 would end at 4.
    EXPECT_EQ(RaisedClass([&] { whole->Substring(4); }), "ArgumentOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { whole->Substring(1, 3); }), "ArgumentOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { whole->Substring(-1, 1); }), "ArgumentOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { whole->IndexOf(u'a', 4); }), "ArgumentOutOfRangeException");
    // Reading a unit is stricter than slicing: index 3 equals the length and already raises, with
    // a different exception class.
    EXPECT_EQ(RaisedClass([&] { whole->get_Chars(3); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { whole->IndexOf(Ref<String>()); }), "ArgumentNullException");
}

TEST_F(ScriptRuntimeStrings, ReplaceSplitTrimJoin)
{
    EXPECT_EQ(Utf8(Text("aaa")->Replace(Text("aa"), Text("b"))), "ba"); // left to right, no overlaps
    // A null replacement deletes the matches, whereas a null or empty search text raises.
    EXPECT_EQ(Utf8(Text("a-b-c")->Replace(Text("-"), nullptr)), "abc");
    EXPECT_EQ(Utf8(Text("a-b-c")->Replace(u'-', u'+')), "a+b+c");
    Ref<String> unchanged = Text("abc");
    // Comparing the pointers shows that a replacement without a match returns the same object, not
    // an equal copy.
    EXPECT_EQ(unchanged->Replace(Text("x"), Text("y")).Get(), unchanged.Get());
    EXPECT_EQ(RaisedClass([&] { unchanged->Replace(Text(""), Text("y")); }), "ArgumentException");
    EXPECT_EQ(RaisedClass([&] { unchanged->Replace(nullptr, Text("y")); }), "ArgumentNullException");

    EXPECT_EQ(Segments(Text("a,,b")->Split(u',')), (std::vector<std::string>{"a", "", "b"}));
    // Splitting the empty text gives one empty segment, not an empty array.
    EXPECT_EQ(Segments(Text("")->Split(u',')), (std::vector<std::string>{""}));
    EXPECT_EQ(Segments(Text("a;b,c")->Split(Chars(u";,"))), (std::vector<std::string>{"a", "b", "c"}));
    // Null separators mean splitting at white space, here a space and a tab.
    EXPECT_EQ(Segments(Text("a b\tc")->Split(nullptr)), (std::vector<std::string>{"a", "b", "c"}));

    // U+3000 and U+00A0 are white space to the class library too.
    EXPECT_EQ(Utf8(Text(" \t\u3000deck\u00a0\n")->Trim()), "deck");
    EXPECT_EQ(Utf8(Text("  deck  ")->TrimStart()), "deck  ");
    EXPECT_EQ(Utf8(Text("  deck  ")->TrimEnd()), "  deck");
    EXPECT_EQ(Utf8(Text("xxdeckx")->Trim(Chars(u"x"))), "deck");
    EXPECT_EQ(Utf8(Text("   ")->Trim()), "");
    EXPECT_EQ(unchanged->Trim().Get(), unchanged.Get());

    // Slot 1 is left null on purpose. It joins as an empty text but keeps its separators, hence
    // the two slashes in "Root//Hand".
    Ref<String::TextArray> names = String::TextArray::New(3);
    (*names)[0] = Text("Root");
    (*names)[2] = Text("Hand");
    EXPECT_EQ(Utf8(String::Join(Text("/"), names)), "Root//Hand");
    using TextList = System::Collections::Generic::List<Ref<String>>;
    Ref<TextList> list = TextList::New();
    EXPECT_EQ(Utf8(String::Join(Text(", "), list)), "");
    list->Add(Text("a"));
    list->Add(Text("b"));
    EXPECT_EQ(Utf8(String::Join(Text(", "), list)), "a, b");
    // A null part counts as empty, so only the two quotes remain.
    EXPECT_EQ(Utf8(String::Concat(Text("\""), nullptr, Text("\""))), "\"\"");
    EXPECT_EQ(Utf8(String::Concat(Text("a"), Text("b"), Text("c"), Text("d"))), "abcd");
    // Format takes objects, so the integer is boxed first, while the text is passed as it is.
    int32_t count = 3;
    EXPECT_EQ(Utf8(String::Format(Text("{0} of {1}"), Text("two"), Ref<System::Object>(RuntimeApiObjectBox(
                                                                        GetCoreClasses().int32, &count)))),
              "two of 3");
}

// The invariant mappings are Unicode's simple ones, code point by code point: lengths stay, ß and
// the dotted capital I map to one letter each, and letters outside the BMP map too.
TEST_F(ScriptRuntimeStrings, InvariantCaseMappings)
{
    // The upper and lower forms are both computed from the text column, not from each other.
    struct Case
    {
        const char* text;
        const char* upper;
        const char* lower;
    };
    const Case cases[] = {
        {"Bridge 42!", "BRIDGE 42!", "bridge 42!"},
        {"ÀÉîõ", "ÀÉÎÕ", "àéîõ"},
        {"straße", "STRAßE", "straße"},
        {"İı", "İI", "iı"},
        {"\U00010400\U00010428", "\U00010400\U00010400", "\U00010428\U00010428"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Utf8(Text(c.text)->ToUpperInvariant()), c.upper);
        EXPECT_EQ(Utf8(Text(c.text)->ToLowerInvariant()), c.lower);
    }
    // An unpaired surrogate passes through.
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    // The length is passed explicitly because the array has no terminator.
    Ref<String> mapped = String::NewUTF16(lone, 3)->ToUpperInvariant();
    // A fatal assertion, because the unit reads below need indices 1 and 2 to exist.
    ASSERT_EQ(mapped->get_Length(), 3);
    EXPECT_EQ(mapped->get_Chars(1), char16_t(0xD800));
    EXPECT_EQ(mapped->get_Chars(2), u'B');
}

TEST_F(ScriptRuntimeStrings, OperationsAreCalledByName)
{
    RuntimeClass* string = String::StaticClass();
    System::Object* exception = nullptr;
    Ref<String> text = Text("deck");
    // The lookup takes a name and a parameter count. The text itself is the instance, and the
    // argument array may be null because the method takes none.
    System::Object* upper = RuntimeApiInvokeMethod(RuntimeApiClassGetMethodFromName(string, "ToUpperInvariant", 0),
                                                   text.Get(), nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(Utf8(Ref<String>(static_cast<String*>(upper))), "DECK");
    Ref<String> prefix = Text("de");
    // A reference argument is passed as the object pointer itself, not as a pointer to a variable
    // holding it.
    void* arguments[] = {prefix.Get()};
    System::Object* starts =
        RuntimeApiInvokeMethod(RuntimeApiClassGetMethodFromName(string, "StartsWith", 1), text.Get(), arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    // The bool result comes back as a boxed object and has to be unboxed before it is tested.
    EXPECT_TRUE(Unbox<bool>(starts));
    EXPECT_NE(RuntimeApiFindClass(GetCoreClasses().coreImage, "System", "StringComparison"), nullptr);
}

TEST_F(ScriptRuntimeStrings, StringBuilderEditsOneGrowingText)
{
    using System::Text::StringBuilder;
    Ref<StringBuilder> builder = New<StringBuilder>();
    // A hundred rounds of three units give 300. Collections at rounds 0, 25, 50 and 75 check that
    // the text survives while it is still growing.
    for (int i = 0; i < 100; ++i)
    {
        builder->Append(Text("ab"))->Append(u'c');
        if (i % 25 == 0)
            RuntimeApiCollect();
    }
    EXPECT_EQ(builder->get_Length(), 300);
    EXPECT_GE(builder->get_Capacity(), 300);
    EXPECT_EQ(Utf8(builder->ToString(297, 3)), "abc");

    // Append(text, 1, 3) takes three units from index 1, so "xArmx" contributes "Arm".
    builder->Clear()->Append(Text("Root"))->Append(u'/', 2)->Append(Text("xArmx"), 1, 3)->AppendLine();
    EXPECT_EQ(Utf8(builder->ToString()), "Root//Arm\n");
    // After the quote is inserted, index 5 is the first of the two slashes, so Remove(5, 1) leaves
    // one.
    builder->Insert(0, Text("\""))->Remove(5, 1)->Replace(Text("Arm"), Text("Hand"))->Replace(u'\n', u'"');
    EXPECT_EQ(Utf8(builder->ToString()), "\"Root/Hand\"");
    int32_t value = 7;
    builder->AppendObject(Ref<System::Object>(RuntimeApiObjectBox(GetCoreClasses().int32, &value)))->AppendObject(nullptr);
    EXPECT_EQ(Utf8(builder->ToString()), "\"Root/Hand\"7");
    // Shortening cuts the text; lengthening it from 3 to 4 fills the new place with a zero unit.
    builder->set_Length(3);
    EXPECT_EQ(Utf8(builder->ToString()), "\"Ro");
    builder->set_Length(4);
    EXPECT_EQ(builder->get_Chars(3), u'\0');
    EXPECT_EQ(Utf8(New<StringBuilder>(Text("seed"))->Append(Ref<String>())->ToString()), "seed");

    // The builder now has four units. Insert at 5 is past the end, Remove(2, 3) would end at 5,
    // and unit 4 does not exist.
    EXPECT_EQ(RaisedClass([&] { builder->Append(Text("abc"), 2, 2); }), "ArgumentOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { builder->Insert(5, Text("x")); }), "ArgumentOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { builder->Remove(2, 3); }), "ArgumentOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { builder->get_Chars(4); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { builder->Replace(Text(""), Text("x")); }), "ArgumentException");
    EXPECT_EQ(RaisedClass([] { New<StringBuilder>(-1); }), "ArgumentOutOfRangeException");
    // The explicit size 4 is needed because the text ends in a zero unit, at which a plain C
    // string would stop.
    EXPECT_EQ(Utf8(builder->ToString()), std::string("\"Ro\0", 4)); // a failed edit changes nothing
}
} // namespace string_operation_tests
