/*
 * Checks JSON decoding and encoding by turning every outcome into a short string that a table row
 * can hold. Show flattens a decoded object graph into text, and Decode runs the reader, shows the
 * value and adds a failure mark, or gives the class name of a raised exception. The reader keeps
 * its last text and error index in static state, so a check on that state must follow the decode
 * it concerns with no other decode in between. The encoding tests compare exact text, except for a
 * hashtable with two keys, which may come out in either order.
 */
#include "Game/Utilities/Codecs/CharJsonReader.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace char_json_tests
{
namespace SR = Mirel::ScriptRuntime;
using Game::CharJsonFacade;
using Game::CharJsonReader;
using SR::Ref;
using System::Collections::ArrayList;
using System::Collections::Hashtable;

Ref<System::String> S(const char* utf8)
{
    return System::String::New(utf8);
}

std::string U(const Ref<System::String>& text)
{
    // Null gets a marker of its own, so that a null string and an empty one compare as different.
    return text.IsNull() ? "<null>" : text->ToUTF8();
}

// A decoded value in a short form: tables with their keys sorted, [..], "text", numbers as the
// shortest text of the double, true, false, null.
std::string Show(const Ref<System::Object>& value)
{
    System::Object* object = value.GetObject();
    if (object == nullptr)
        return "null";
    // The text goes between quotes without escaping, so a decoded quote or control character
    // appears raw in the expected strings.
    if (Ref<System::String> text = SR::RefCast<System::String>(value); !text.IsNull())
        return "\"" + text->ToUTF8() + "\"";
    // Unboxing by pointer is valid only for the exact class, hence the class comparison first. A
    // number boxed as any other type ends up as "?" and fails its row.
    if (object->GetRuntimeClass() == SR::ManagedTypeTraits<double>::Class())
    {
        const double number = *static_cast<const double*>(SR::RuntimeApiObjectUnbox(object));
        // to_string writes six decimals: -300 becomes "-300.000000", loses its zeros down to the
        // point, then the point itself. Digits past the sixth decimal are lost, so expected
        // numbers must fit in six.
        std::string digits = std::to_string(number);
        digits.erase(digits.find_last_not_of('0') + 1);
        if (digits.back() == '.')
            digits.pop_back();
        return digits;
    }
    if (object->GetRuntimeClass() == SR::ManagedTypeTraits<bool>::Class())
        return *static_cast<const bool*>(SR::RuntimeApiObjectUnbox(object)) ? "true" : "false";
    if (Ref<ArrayList> list = SR::RefCast<ArrayList>(value); !list.IsNull())
    {
        std::string out = "[";
        for (int32_t i = 0; i < list->get_Count(); ++i)
            out += (i ? "," : "") + Show(list->get_Item(i));
        return out + "]";
    }
    if (Ref<Hashtable> table = SR::RefCast<Hashtable>(value); !table.IsNull())
    {
        // The ordered map makes the text independent of the order in which the table keeps its
        // slots.
        std::map<std::string, std::string> members;
        for (int32_t slot = 0; slot < table->SlotCount(); ++slot)
        {
            Ref<System::Object> key;
            Ref<System::Object> member;
            if (table->SlotEntry(slot, key, member))
                members[U(key->ToString())] = Show(member);
        }
        std::string out = "{";
        // A length above 1 means something already follows the opening brace, so the first member
        // gets no comma.
        for (const auto& [key, member] : members)
            out += (out.size() > 1 ? "," : "") + key + ":" + member;
        return out + "}";
    }
    return "?";
}

// The decoded value's short form and whether the decode succeeded, or the class of the failure.
std::string Decode(const std::string& json)
{
    try
    {
        // The value is built before the flag is read, because the flag describes the latest
        // decode. The suffix is what separates a legal null from a failed decode, as both show
        // "null".
        const std::string shown = Show(CharJsonReader::Decode(S(json.c_str())));
        return shown + (CharJsonReader::LastDecodeSucceeded() ? "" : " failed");
    }
    catch (const SR::ManagedException& failure)
    {
        return std::string("raises ") + failure.GetException()->GetRuntimeClass()->name;
    }
}

class CharJsonTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

TEST_F(CharJsonTest, DecodesByRecursiveDescent)
{
    struct Case
    {
        const char* json;
        const char* expected;
    };
    // Stray commas are skipped and text after the first complete value is ignored. A broken inner
    // table becomes null while its parent carries on, as in {a:null}. Text that ends inside a
    // string or list gives null without the failure mark, whereas a text with no value at its
    // start is marked as failed. An unknown escape drops the backslash and the letter after it.
    // "1-2" is taken as one number and refused as a whole.
    const Case cases[] = {
        {"[1, 2.5, -3e2]", "[1,2.5,-300]"},
        {"{\"a\": {\"b\" 1}}", "{a:null}"},
        {"{\"a\":1,\"a\":2}", "{a:2}"},
        {"{\"a\": ]}", "null"},
        {"[,1,,2,]", "[1,2]"},
        {"truex", "true"},
        {"  null", "null"},
        {"[true,false,null,\"s\"]", "[true,false,null,\"s\"]"},
        {"{\"n\":[1,{\"m\":\"x\"}]} tail", "{n:[1,{m:\"x\"}]}"},
        {"\"a\\u00e9b\"", "\"a\xC3\xA9" "b\""},
        {"\"a\\xb\"", "\"ab\""},
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\"\\/\b\f\n\r\t\""},
        {"[\"open", "null"},
        {"[\"\\u0", "null"},
        {"\"tail\\", "null"},
        {"[1", "null"},
        {"x", "null failed"},
        {"", "null failed"},
        {"   ", "null failed"},
        {"]", "null failed"},
        {"1-2", "raises FormatException"},
        {"-", "raises FormatException"},
        {"\"\\ud800\"", "raises ArgumentOutOfRangeException"},
        {"\"\\u00zz\"", "raises FormatException"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.json), c.expected) << c.json;
}

TEST_F(CharJsonTest, KeepsWhereTheLastDecodeFailed)
{
    EXPECT_EQ(Decode("x"), "null failed");
    EXPECT_EQ(CharJsonReader::GetLastErrorIndex(), 0);
    EXPECT_EQ(U(CharJsonReader::GetLastErrorSnippet()), "x");

    // A failure at index 50 of 100 characters shows 45 to 65.
    std::string text;
    // The cycling alphabet makes neighbouring windows differ, so a snippet shifted by one
    // character would not match.
    for (int i = 0; i < 100; ++i)
        text += static_cast<char>('A' + i % 26);
    Ref<System::String> decoded = S(text.c_str());
    // This decode is needed for its side effect: the reader keeps the text, from which the
    // snippets below are cut once the index is set by hand.
    CharJsonReader::Decode(decoded);
    CharJsonReader::lastErrorIndex = 50;
    // The window runs from five characters before the index to fifteen after it: 45 to 65
    // inclusive is 21 characters.
    EXPECT_EQ(U(CharJsonReader::GetLastErrorSnippet()), text.substr(45, 21));
    CharJsonReader::lastErrorIndex = 98;
    // From 93 the window would end at 113, but the text ends at 99, which leaves seven characters.
    EXPECT_EQ(U(CharJsonReader::GetLastErrorSnippet()), text.substr(93, 7));

    // A null text leaves the index but the text is gone; a success clears both.
    CharJsonReader::Decode(nullptr);
    EXPECT_FALSE(CharJsonReader::LastDecodeSucceeded());
    // The snippet is an empty string here and not null, which U would show as "<null>".
    EXPECT_EQ(U(CharJsonReader::GetLastErrorSnippet()), "");
    EXPECT_EQ(Decode("[1]"), "[1]");
    // An index of -1 stands for no error.
    EXPECT_EQ(CharJsonReader::GetLastErrorIndex(), -1);
    EXPECT_EQ(U(CharJsonReader::GetLastErrorSnippet()), "");
}

// Each container level is one level of the parser's recursion: past the limit the decode fails at
// the opener that goes too deep, instead of running the stack out.
TEST_F(CharJsonTest, NestingPastTheLimitFailsTheDecode)
{
    const int limit = CharJsonReader::kMaxDepth;
    const std::string deepest = std::string(limit, '[') + std::string(limit, ']');
    // Exactly limit openers are still accepted. The first three characters suffice to show that a
    // nested list came back.
    EXPECT_EQ(Decode(deepest).substr(0, 3), "[[[");
    EXPECT_TRUE(CharJsonReader::LastDecodeSucceeded());

    struct Case
    {
        std::string json;
        int32_t errorIndex;
    };
    // Indexes count from 0, so the opener at index limit is the first one too deep. A leading
    // space moves it by one. Each {"a": takes six characters, which puts the offending brace at 6
    // * limit.
    const Case cases[] = {
        {std::string(10000, '[') + std::string(10000, ']'), limit},
        {" " + std::string(limit + 1, '['), limit + 1},
        {[] {
             std::string members;
             for (int i = 0; i < 10000; ++i)
                 members += "{\"a\": ";
             return members;
         }(),
         6 * limit},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Decode(c.json), "null failed");
        EXPECT_EQ(CharJsonReader::GetLastErrorIndex(), c.errorIndex);
    }
}

TEST_F(CharJsonTest, EncodesValuesTablesListsAndArrays)
{
    Ref<Hashtable> table = Hashtable::New();
    table->set_Item(S("name"), S("ab"));
    table->set_Item(S("n"), Ref<System::Object>(SR::Box(int32_t(3))));
    const std::string encoded = U(CharJsonReader::Encode(table));
    // The table promises no order for its keys, so both orders pass.
    EXPECT_TRUE(encoded == "{\"name\":\"ab\",\"n\":3}" || encoded == "{\"n\":3,\"name\":\"ab\"}") << encoded;

    struct Case
    {
        Ref<System::Object> value;
        const char* expected;
    };
    Ref<SR::ManagedArray<int32_t>> numbers = SR::ManagedArray<int32_t>::New(2);
    (*numbers)[0] = 1;
    (*numbers)[1] = 2;
    // The two cells not set here stay 0. The grid is written row by row as one flat list:
    // [0,1.5,-2,0].
    Ref<SR::ManagedArray2D<double>> grid = SR::ManagedArray2D<double>::New(2, 2);
    grid->operator()(0, 1) = 1.5;
    grid->operator()(1, 0) = -2;
    // The second element stays null and is written as null, unlike a null value in a string map.
    Ref<SR::ManagedArray<Ref<System::String>>> texts = SR::ManagedArray<Ref<System::String>>::New(2);
    (*texts)[0] = S("t");
    using DoubleMap = System::Collections::Generic::Dictionary<Ref<System::String>, double>;
    // Values of this map type are written as quoted text, so 0.5 comes out as "0.5".
    Ref<DoubleMap> doubles = DoubleMap::New();
    doubles->Set(S("x"), 0.5);
    using StringMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>;
    Ref<StringMap> strings = StringMap::New();
    strings->Set(S("k"), S("v"));
    strings->Set(S("q"), S("\""));
    Ref<ArrayList> mixed = ArrayList::New();
    mixed->Add(nullptr);
    mixed->Add(Ref<System::Object>(SR::Box(true)));
    mixed->Add(Ref<System::Object>(SR::Box(char16_t(u'c'))));
    mixed->Add(Ref<System::Object>(SR::Box(uint8_t(200))));
    mixed->Add(Ref<System::Object>(SR::Box(int64_t(-5))));
    mixed->Add(Ref<System::Object>(SR::Box(0.25f)));
    mixed->Add(Ref<System::Object>(SR::Box(1.0e20)));
    const Case cases[] = {
        {S("caf\xC3\xA9"), "\"caf\\u00e9\""},
        {S("a\tb/\x7F\x01"), "\"a\\tb/\\u007f\\u0001\""},
        {S("\xF0\x9F\x98\x80"), "\"\\ud83d\\ude00\""},
        {doubles, "{\"x\":\"0.5\"}"},
        {strings, "{\"k\":\"v\",\"q\":\"\\\"\"}"},
        {numbers, "[1,2]"},
        {grid, "[0,1.5,-2,0]"},
        {texts, "[\"t\",null]"},
        {mixed, "[null,true,\"c\",200,-5,0.25,1E+20]"},
        {nullptr, "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U(CharJsonReader::Encode(c.value)), c.expected) << c.expected;

    // Anything outside the listed kinds, anywhere in the graph, makes the whole encode null.
    Ref<ArrayList> foreign = ArrayList::New();
    // The valid first element shows that output already produced is dropped once the foreign
    // object is met.
    foreign->Add(Ref<System::Object>(SR::Box(int32_t(1))));
    foreign->Add(Ref<System::Object>(SR::New<System::Object>()));
    EXPECT_TRUE(CharJsonReader::Encode(foreign).IsNull());
    Ref<Hashtable> nested = Hashtable::New();
    nested->set_Item(S("list"), foreign);
    EXPECT_TRUE(CharJsonFacade::EncodeText(nested).IsNull());
    // A null value in a string map has no text to write.
    strings->Set(S("none"), nullptr);
    // The null goes in after the table of cases has run, because a row there refers to this same
    // dictionary.
    EXPECT_THROW(CharJsonReader::Encode(strings), SR::ManagedException);
}

TEST_F(CharJsonTest, FacadeDecodesByKind)
{
    EXPECT_EQ(Show(CharJsonFacade::DecodeList(S("[1,\"a\"]"))), "[1,\"a\"]");
    // Valid JSON of the other kind gives null instead of an exception, so callers of the facade
    // need one null check.
    EXPECT_TRUE(CharJsonFacade::DecodeList(S("{\"a\":1}")).IsNull());
    EXPECT_EQ(Show(CharJsonFacade::DecodeTable(S("{\"a\":[]}"))), "{a:[]}");
    EXPECT_TRUE(CharJsonFacade::DecodeTable(S("[1]")).IsNull());
    EXPECT_TRUE(CharJsonFacade::DecodeTable(nullptr).IsNull());
    Ref<ArrayList> list = CharJsonFacade::DecodeList(S("[1.5,{\"k\":\"\\u0041\"},[true]]"));
    EXPECT_EQ(U(CharJsonFacade::EncodeText(list)), "[1.5,{\"k\":\"A\"},[true]]");
}
} // namespace char_json_tests
