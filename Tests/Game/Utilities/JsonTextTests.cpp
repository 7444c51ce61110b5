// The service bridge's compact JSON codec: what the forgiving reader makes of valid and broken
// texts, the two failures it raises, the documents it refuses whole, and the writer's text forms.

#include "Game/Utilities/Service/JsonText.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::JsonText;
using SR::Ref;

template <class T>
const T* Unboxed(System::Object* value)
{
    if (value == nullptr || value->GetRuntimeClass() != SR::ManagedTypeTraits<T>::Class())
        return nullptr;
    return static_cast<const T*>(SR::RuntimeApiObjectUnbox(value));
}

// A decoded value in a short form: {k:v,...} in the map's order, [..], "text", i12 (a 64-bit
// integer), d2.5 (a double), true, false, null.
std::string Show(const Ref<System::Object>& value)
{
    System::Object* object = value.GetObject();
    if (object == nullptr)
        return "null";
    if (Ref<System::String> text = SR::RefCast<System::String>(value); !text.IsNull())
        return "\"" + text->ToUTF8() + "\"";
    if (const int64_t* number = Unboxed<int64_t>(object))
        return "i" + std::to_string(*number);
    if (const double* number = Unboxed<double>(object))
    {
        std::string digits = std::to_string(*number);
        digits.erase(digits.find_last_not_of('0') + 1);
        return "d" + digits;
    }
    if (const bool* flag = Unboxed<bool>(object))
        return *flag ? "true" : "false";
    if (Ref<JsonText::ValueList> list = SR::RefCast<JsonText::ValueList>(value); !list.IsNull())
    {
        std::string out = "[";
        for (int32_t i = 0; i < list->Count(); ++i)
            out += (i ? "," : "") + Show((*list)[i]);
        return out + "]";
    }
    if (Ref<JsonText::Map> map = SR::RefCast<JsonText::Map>(value); !map.IsNull())
    {
        std::string out = "{";
        bool first = true;
        map->ForEach([&](const Ref<System::String>& key, const Ref<System::Object>& member) {
            out += (first ? "" : ",") + key->ToUTF8() + ":" + Show(member);
            first = false;
        });
        return out + "}";
    }
    return "?";
}

// The decoded value's short form, or the class of the failure it raised.
std::string Decode(const std::string& utf8)
{
    try
    {
        return Show(JsonText::Deserialize(System::String::New(utf8.c_str(), utf8.size())));
    }
    catch (const SR::ManagedException& failure)
    {
        return std::string("raises ") + failure.GetException()->GetRuntimeClass()->name;
    }
}

std::string Encode(const Ref<System::Object>& value)
{
    return JsonText::Serialize(value)->ToUTF8();
}

template <class T>
Ref<System::Object> Box(T value)
{
    return Ref<System::Object>(SR::BoxResult(value));
}

Ref<System::Object> Text(const char* utf8)
{
    return Ref<System::Object>(System::String::New(utf8));
}

class JsonTextTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

TEST_F(JsonTextTest, ReadsValuesForgivingly)
{
    struct Case
    {
        const char* json;
        const char* expected;
    };
    const Case cases[] = {
        {"{\"a\": [1, 2.5, \"x\", true, false, null]}", "{a:[i1,d2.5,\"x\",true,false,null]}"},
        {"{\"a\":1,\"a\":2}", "{a:i2}"},
        {"{,\"a\":1 \"b\":false,,}", "{a:i1,b:false}"},
        // Empty elements are skipped; a stray object close stands for null.
        {"[1,,2]", "[i1,i2]"},
        {"[1,}]", "[i1,null]"},
        // Only a word with a full stop is a double; a word that does not read is 0.
        {"1e3", "i0"},
        {"1.5e3", "d1500."},
        {"-0", "i0"},
        {"007", "i7"},
        {"-", "i0"},
        {"99999999999999999999", "i0"},
        {"-9223372036854775808", "i-9223372036854775808"},
        {"1.2.3", "d0."},
        {"truex", "null"},
        {"true  and more", "true"},
        {"[1,2]tail", "[i1,i2]"},
        {"\"ab\\xcd\"", "\"abcd\""},
        {"\"\\u00e9\\u00C9\"", "\"\xC3\xA9\xC3\x89\""},
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\"\\/\b\f\n\r\t\""},
        {"\"open", "\"open\""},
        {"\"tail\\", "\"tail\""},
        // A member name's opening quote is whatever character comes first.
        {"{1\":2}", "{:i2}"},
        {"{\"a\" 1}", "null"},
        // A misspelt literal: a member holds null, an array fails, the top level is null.
        {"{\"a\":nul,\"b\":1}", "{a:null,b:i1}"},
        {"[nul]", "null"},
        {"nope", "null"},
        {"   ", "null"},
        {"[1,2 ", "null"},
        {"[1\xC2\xA0"
         "2]",
         "[i1,i2]"},
        // The end of the text where a character must be read.
        {"", "raises OverflowException"},
        {"[1,2", "raises OverflowException"},
        {"[1, 2.5]  ", "[i1,d2.5]"},
        {"\"\\u00", "raises OverflowException"},
        {"\"\\u00zz\"", "raises FormatException"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.json), c.expected) << c.json;
    EXPECT_EQ(Show(JsonText::Deserialize(nullptr)), "null");
}

// A colon where an element belongs is consumed and fails the document, where reading the same
// token again would never end.
TEST_F(JsonTextTest, AColonInsideAnArrayFailsTheDocument)
{
    const char* cases[] = {"[1,:]", "[:", "[[1:2],3]", "{\"a\":[1:2],\"b\":3}"};
    for (const char* json : cases)
        EXPECT_EQ(Decode(json), "null") << json;
}

TEST_F(JsonTextTest, NestingPastTheLimitFailsTheDocumentWithoutRunningTheStackOut)
{
    const std::string open(JsonText::kMaxDepth, '[');
    const std::string close(JsonText::kMaxDepth, ']');
    EXPECT_EQ(Decode(open + close).substr(0, 4), "[[[[");
    EXPECT_EQ(Decode("[" + open + close + "]"), "null");
    EXPECT_EQ(Decode("[1,[" + open + close + "],2]"), "null");
    EXPECT_EQ(Decode(std::string(10000, '[') + std::string(10000, ']')), "null");
    std::string members;
    for (int i = 0; i < 10000; ++i)
        members += "{\"a\":";
    EXPECT_EQ(Decode(members), "null");
}

TEST_F(JsonTextTest, WritesEachKindWithoutSpaces)
{
    Ref<JsonText::Map> map = JsonText::Map::New();
    map->Add(System::String::New("n"), nullptr);
    map->Add(System::String::New("t"), Box(true));
    Ref<JsonText::ValueList> list = JsonText::ValueList::New();
    list->Add(Box(int64_t(1)));
    list->Add(Text("x"));
    map->Add(System::String::New("l"), Ref<System::Object>(list.GetObject()));
    EXPECT_EQ(Encode(Ref<System::Object>(map.GetObject())), "{\"n\":null,\"t\":true,\"l\":[1,\"x\"]}");

    struct Case
    {
        Ref<System::Object> value;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "null"},
        {Box(false), "false"},
        {Text("\"/\xC3\xA9"), "\"\\\"/\\u00e9\""},
        {Text("\b\f\n\r\t\v\\~\x7F"), "\"\\b\\f\\n\\r\\t\\u000b\\\\~\\u007f\""},
        // A character outside the first plane goes out as its two surrogate halves.
        {Text("\xF0\x9F\x98\x80"), "\"\\ud83d\\ude00\""},
        {Box(char16_t(u'q')), "\"q\""},
        {Box(0.1f), "0.1"},
        {Box(16777217.0f), "16777216"},
        {Box(0.1), "0.1"},
        {Box(1e20), "1E+20"},
        {Box(0.1 + 0.2), "0.30000000000000004"},
        {Box(-2.5), "-2.5"},
        {Box(1e-5), "1E-05"},
        {Box(0.0001f), "0.0001"},
        {Box(std::numeric_limits<double>::quiet_NaN()), "null"},
        {Box(std::numeric_limits<float>::infinity()), "null"},
        {Box(int8_t(-8)), "-8"},
        {Box(uint16_t(65535)), "65535"},
        {Box(int32_t(-7)), "-7"},
        {Box(uint64_t(18446744073709551615ull)), "18446744073709551615"},
        {Box(int64_t(-9223372036854775807 - 1)), "-9223372036854775808"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encode(c.value), c.expected) << c.expected;
    // 1E+20 has no full stop: this reader takes it back as the integer 0.
    EXPECT_EQ(Decode(Encode(Box(1e20))), "i0");
}

TEST_F(JsonTextTest, WritesEveryListAndDictionaryKindByItsElements)
{
    Ref<SR::ManagedArray<int32_t>> numbers = SR::ManagedArray<int32_t>::New(3);
    (*numbers)[0] = 4;
    (*numbers)[1] = -5;
    (*numbers)[2] = 6;
    EXPECT_EQ(Encode(Ref<System::Object>(numbers.GetObject())), "[4,-5,6]");

    using Texts = System::Collections::Generic::List<Ref<System::String>>;
    Ref<Texts> texts = Texts::New();
    texts->Add(System::String::New("a"));
    texts->Add(nullptr);
    EXPECT_EQ(Encode(Ref<System::Object>(texts.GetObject())), "[\"a\",null]");
    EXPECT_EQ(Encode(Ref<System::Object>(Texts::New())), "[]");

    Ref<System::Collections::ArrayList> arrayList = System::Collections::ArrayList::New();
    arrayList->Add(Box(2.5));
    arrayList->Add(Text("b"));
    EXPECT_EQ(Encode(Ref<System::Object>(arrayList.GetObject())), "[2.5,\"b\"]");

    // Keys are written by their text form; a removed entry leaves no member behind.
    using Counts = System::Collections::Generic::Dictionary<int32_t, int64_t>;
    Ref<Counts> counts = Counts::New();
    counts->Add(3, 30);
    counts->Add(1, 10);
    counts->Add(2, 20);
    counts->Remove(1);
    EXPECT_EQ(Encode(Ref<System::Object>(counts.GetObject())), "{\"3\":30,\"2\":20}");

    // Anything else is the JSON string of its text form.
    EXPECT_EQ(Encode(Ref<System::Object>(SR::New<Game::JsonTextWriter>())), "\"Game.JsonTextWriter\"");
}

TEST_F(JsonTextTest, WrittenDocumentsReadBackAsTheSameValues)
{
    const char* documents[] = {
        "{\"a\":[1,-2,2.5,\"x\\ny\"],\"b\":{\"c\":null,\"d\":false},\"e\":\"\\u00e9\"}",
        "[[],{},[[\"\\\"\"]]]",
    };
    for (const char* json : documents)
    {
        Ref<System::Object> value = JsonText::Deserialize(System::String::New(json));
        const std::string written = Encode(value);
        EXPECT_EQ(written, json);
        EXPECT_EQ(Show(JsonText::Deserialize(System::String::New(written.c_str()))), Show(value));
    }
}
} // namespace
