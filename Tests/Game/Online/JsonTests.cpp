/*
 * Runs the general and the plugin JSON codec over largely the same tables of cases, reading and
 * writing. Show turns a decoded value into a short text and Decode does the same for a raised
 * exception, so a table can hold results and failures alike as plain strings. The writing tests
 * build lists, maps and boxed numbers and compare the text that comes out. The tests that count
 * warnings empty the log with TakeLog first, because it also holds what earlier steps reported.
 */
#include "Game/Online/Json.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <locale>
#include <string>

namespace json_test
{
using Mirel::ScriptRuntime::Ref;

// A value whose text is itself JSON written while the outer text is being written, or, when told
// so, whose text conversion raises.
class JsonInItsText final : public System::Object
{
    MIREL_CLASS(JsonInItsText, System::Object, "JsonTests", "JsonInItsText")
    MIREL_FIELD_F(bool, raises, Mirel::ScriptRuntime::kFieldPublic) = false;
    Ref<System::String> ToString() override
    {
        if (raises)
            Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("asked for its text");
        Ref<System::Collections::Generic::List<Ref<System::Object>>> inner =
            System::Collections::Generic::List<Ref<System::Object>>::New();
        // The quote in this string is escaped here and once more by the outer writer, so a mix-up
        // of the two texts would show.
        inner->Add(Ref<System::Object>(System::String::New("x\"")));
        return Game::Online::Json::Serialize(Ref<System::Object>(inner.GetObject()));
    }
    MIREL_METHOD(ToString)
};

void RegisterClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<JsonInItsText>(image);
}
} // namespace json_test

namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::Online::Json;
using Game::Online::JsonParser;
using Game::Online::PluginJsonCodec;
using SR::Ref;

template <class T>
const T* Unboxed(System::Object* value)
{
    // The class has to match exactly: a boxed 32-bit integer asked for as int64_t gives null
    // instead of being read at the wrong width.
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
        // std::to_string writes six decimals, so 2.5 becomes 2.500000 and cutting the trailing
        // zeros leaves 2.5. The point itself is kept, so a double of 3 would show as "d3." with
        // nothing after it.
        std::string digits = std::to_string(*number);
        digits.erase(digits.find_last_not_of('0') + 1);
        return "d" + digits;
    }
    if (const bool* flag = Unboxed<bool>(object))
        return *flag ? "true" : "false";
    if (Ref<JsonParser::ValueList> list = SR::RefCast<JsonParser::ValueList>(value); !list.IsNull())
    {
        std::string out = "[";
        for (int32_t i = 0; i < list->Count(); ++i)
            out += (i ? "," : "") + Show((*list)[i]);
        return out + "]";
    }
    if (Ref<JsonParser::Map> map = SR::RefCast<JsonParser::Map>(value); !map.IsNull())
    {
        std::string out = "{";
        bool first = true;
        map->ForEach([&](const Ref<System::String>& key, const Ref<System::Object>& member) {
            out += (first ? "" : ",") + key->ToUTF8() + ":" + Show(member);
            first = false;
        });
        return out + "}";
    }
    // A class that no branch above knows, such as a boxed 32-bit integer, ends here. No expected
    // text contains a question mark, so such a value fails its case.
    return "?";
}

// The decoded value's short form, or the class of the failure it raised.
std::string Decode(const char* utf8, bool plugin = false)
{
    try
    {
        Ref<System::String> text = System::String::New(utf8);
        return Show(plugin ? PluginJsonCodec::Decode(text) : Json::Deserialize(text));
    }
    catch (const SR::ManagedException& failure)
    {
        // Only the class name is kept, so the cases fix the kind of failure and not its message.
        return std::string("raises ") + failure.GetException()->GetRuntimeClass()->name;
    }
}

class JsonTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("JsonTests.dll", &json_test::RegisterClasses); }
};

TEST_F(JsonTest, DecodesPlainValuesLeniently)
{
    struct Case
    {
        const char* json;
        const char* expected;
    };
    // Some results are easy to misread. In "1,5.25" the value ends at the comma and the rest is
    // ignored like any tail, while in "[1,000.5]" the comma separates two values, 1 and 0.5. A
    // number with an exponent, or one too large for 64 bits, reads as the integer 0. A repeated
    // key keeps its last value, and stray commas between members are skipped.
    const Case cases[] = {
        {"{\"a\": [1, 2.5, \"x\", true, null]}", "{a:[i1,d2.5,\"x\",true,null]}"},
        {"   ", "null"},
        {"[1,2]tail", "[i1,i2]"},
        {"{\"a\" 1}", "null"},
        {"{\"a\":1,\"a\":2}", "{a:i2}"},
        {"{,\"a\":1 \"b\":false,,}", "{a:i1,b:false}"},
        {"[1,:]", "null"},
        {"[}]", "[null]"},
        {"\"ab\\qcd\"", "\"abcd\""},
        {"\"open", "\"open\""},
        {"\"\\u00e9\"", "\"\xC3\xA9\""},
        {"\"\\\"\\\\\\/\\n\"", "\"\"\\/\n\""},
        {"1e5", "i0"},
        {"-12", "i-12"},
        {"+1", "null"},
        {"99999999999999999999", "i0"},
        {"1,5.25", "i1"},
        {"[1,000.5]", "[i1,d0.5]"},
        {"nope", "null"},
        // Any white space separates tokens, the no-break space included.
        {"[1\xC2\xA0" "2]", "[i1,i2]"},
        {"[1, 2.5]  ", "[i1,d2.5]"},
        // The end of the text inside an unfinished value.
        {"", "raises OverflowException"},
        {"[1,2", "raises OverflowException"},
        {"[1,2 ", "null"},
        {"\"\\u00", "raises OverflowException"},
        {"\"\\u00zz\"", "raises FormatException"},
        {"\"tail\\", "\"tail\""},
    };
    // Both codecs read these alike.
    for (const bool plugin : {false, true})
    {
        for (const Case& c : cases)
        {
            // The codecs differ on the no-break space, so the plugin's reading of it has its own
            // test below.
            if (plugin && std::string(c.json).find("\xC2\xA0") != std::string::npos)
                continue;
            EXPECT_EQ(Decode(c.json, plugin), c.expected) << c.json << (plugin ? " (plugin)" : "");
        }
    }
    EXPECT_EQ(Show(Json::Deserialize(nullptr)), "null");
    EXPECT_EQ(Show(PluginJsonCodec::Decode(nullptr)), "null");
}

// The plugin codec separates tokens by JSON's own white space only: other spaces are part of a
// word.
TEST_F(JsonTest, PluginSyntaxSeparatesOnlyByJsonWhiteSpace)
{
    // Here 1, the no-break space and 2 form a single word that is no valid number, so the list
    // holds one 0 instead of 1 and 2.
    EXPECT_EQ(Decode("[1\xC2\xA0" "2]", true), "[i0]");
    EXPECT_EQ(Decode("\xC2\xA0true", true), "null");
    EXPECT_EQ(Decode("\xC2\xA0true", false), "true");
    EXPECT_EQ(Decode(" \t\r\n[true]", true), "[true]");
}

// Nesting past the limit reads as null with one warning, rather than running the stack out.
TEST_F(JsonTest, DeepNestingReadsAsNull)
{
    // This many open brackets is the deepest nesting that still decodes. The list and the map put
    // around it further down add two levels and take it past the limit.
    const std::string inside(JsonParser::kMaxDepth, '[');
    std::string members;
    // These maps are never closed, so the reader has to give up at the limit and not at the end of
    // the text.
    for (int i = 0; i < 100000; ++i)
        members += "{\"a\":";
    for (const bool plugin : {false, true})
    {
        SCOPED_TRACE(plugin);
        // Empties the log so that the count below covers just the next two decodes. A warning for
        // the text exactly at the limit would show up as a second one and fail the test.
        TakeLog();
        EXPECT_EQ(Decode((inside + std::string(JsonParser::kMaxDepth, ']')).c_str(), plugin).substr(0, 3), "[[[");
        // The whole result is null, not just the part that lies too deep: the leading 1 is lost as
        // well.
        EXPECT_EQ(Decode(("[1,{\"k\":" + inside + "]}]").c_str(), plugin), "null");
        const std::string log = TakeLog();
        const size_t warning = log.find("nested deeper than 256 levels");
        EXPECT_NE(warning, std::string::npos);
        // Searching on from just after the first hit shows that the warning isn't repeated for
        // each level on the way out.
        EXPECT_EQ(log.find("nested deeper", warning + 1), std::string::npos);
        EXPECT_EQ(Decode(members.c_str(), plugin), "null");
    }
}

// The box takes the argument's own type, so callers spell out the width, as in int64_t{3}, to
// choose which number class the codec gets.
Ref<System::Object> Boxed(auto value)
{
    return Ref<System::Object>(SR::BoxResult(value));
}

TEST_F(JsonTest, EncodesPlainValues)
{
    Ref<JsonParser::Map> map = JsonParser::Map::New();
    map->set_Item(System::String::New("k"), Ref<System::Object>(System::String::New("a\"b/")));
    Ref<JsonParser::ValueList> list = JsonParser::ValueList::New();
    list->Add(nullptr);
    list->Add(Boxed(true));
    list->Add(Boxed(int64_t{3}));
    Ref<JsonParser::Map> nested = JsonParser::Map::New();
    nested->set_Item(System::String::New("l"), Ref<System::Object>(list.GetObject()));
    nested->set_Item(System::String::New("n"), Boxed(int8_t{-7}));
    struct Case
    {
        Ref<System::Object> value;
        const char* json;
    };
    // The smallest signed values are written as a sum because the minus sign isn't part of a
    // literal: 9223372036854775808 alone wouldn't fit the signed type. In texts the slash and the
    // tilde stay as they are, while the delete character 0x7F and anything beyond ASCII become
    // four-digit escapes.
    const Case cases[] = {
        {Ref<System::Object>(map.GetObject()), "{\"k\":\"a\\\"b/\"}"},
        {Ref<System::Object>(list.GetObject()), "[null,true,3]"},
        {Ref<System::Object>(nested.GetObject()), "{\"l\":[null,true,3],\"n\":-7}"},
        {Ref<System::Object>(System::String::New("\xC3\xA9\t\x01")), "\"\\u00e9\\t\\u0001\""},
        {Boxed(char16_t{u'\u00e9'}), "\"\\u00e9\""},
        {Boxed(uint64_t{18446744073709551615u}), "18446744073709551615"},
        {Boxed(int64_t{-9223372036854775807 - 1}), "-9223372036854775808"},
        {Boxed(int32_t{-2147483647 - 1}), "-2147483648"},
        {Boxed(uint32_t{4294967295u}), "4294967295"},
        {Boxed(int16_t{-300}), "-300"},
        {Boxed(uint16_t{65535}), "65535"},
        {Boxed(uint8_t{255}), "255"},
        // Every unit that needs an escape, at the ends of the text and between plain runs.
        {Ref<System::Object>(System::String::New("\"a\\b\b\f\n\r\t\x1F~\x7F")),
         "\"\\\"a\\\\b\\b\\f\\n\\r\\t\\u001f~\\u007f\""},
        {Ref<System::Object>(System::String::New("")), "\"\""},
        {Boxed(false), "false"},
        {nullptr, "null"},
    };
    for (const bool plugin : {false, true})
        for (const Case& c : cases)
        {
            const std::string json = (plugin ? PluginJsonCodec::Encode(c.value) : Json::Serialize(c.value))->ToUTF8();
            EXPECT_EQ(json, c.json) << (plugin ? "plugin" : "general");
        }
}

// A writer object appends each value's text to what it wrote before.
TEST_F(JsonTest, AWriterAppendsEachValue)
{
    Ref<Game::Online::JsonWriter> writer = SR::New<Game::Online::JsonWriter>(false);
    writer->WriteValue(Boxed(2.5));
    // Nothing is put between the values, so the three calls give 2.5, the quoted text and null run
    // together.
    writer->WriteString(System::String::New("q\""));
    writer->WriteValue(nullptr);
    EXPECT_EQ(writer->GetText()->ToUTF8(), "2.5\"q\\\"\"null");
}

// A value whose text is JSON written meanwhile on the same thread lands whole inside the outer
// text; a text conversion that raises leaves the next text as it should be.
TEST_F(JsonTest, ATextWrittenWhileAnotherIsLandsWholeInIt)
{
    Ref<json_test::JsonInItsText> nested = SR::New<json_test::JsonInItsText>();
    Ref<JsonParser::ValueList> list = JsonParser::ValueList::New();
    list->Add(Boxed(int64_t{1}));
    list->Add(Ref<System::Object>(nested.GetObject()));
    list->Add(Boxed(int64_t{2}));
    const Ref<System::Object> value(list.GetObject());
    // The inner text is ["x\""]. Written as a string in the outer list, each of its quotes and its
    // backslash is escaped again, which gives the three backslashes before the middle quote.
    EXPECT_EQ(Json::Serialize(value)->ToUTF8(), "[1,\"[\\\"x\\\\\\\"\\\"]\",2]");
    nested->raises = true;
    // The failure comes in the middle of the list. A writer that kept its half-written text would
    // carry it into the next result, which is why the same value is written again below.
    EXPECT_THROW(Json::Serialize(value), SR::ManagedException);
    nested->raises = false;
    EXPECT_EQ(Json::Serialize(value)->ToUTF8(), "[1,\"[\\\"x\\\\\\\"\\\"]\",2]");
    // The plugin codec is asked as well, to show that it doesn't start from anything the earlier
    // writes left behind.
    EXPECT_EQ(PluginJsonCodec::Encode(Boxed(int64_t{5}))->ToUTF8(), "5");
}

// The writer keeps the reader's limit: a list or map nested past it, or one that holds itself, is
// written as null with one warning, rather than running the stack out; what it writes reads back.
TEST_F(JsonTest, DeepNestingWritesAsNull)
{
    const int32_t limit = JsonParser::kMaxDepth;
    // Builds the given number of lists, each inside the one before, with the innermost empty. The
    // loop starts at 1 because the outer list already counts as a level, so nestedLists(2) is
    // written as [[]].
    const auto nestedLists = [](int32_t levels) {
        Ref<JsonParser::ValueList> outer = JsonParser::ValueList::New();
        Ref<JsonParser::ValueList> inner = outer;
        for (int32_t i = 1; i < levels; ++i)
        {
            Ref<JsonParser::ValueList> next = JsonParser::ValueList::New();
            inner->Add(Ref<System::Object>(next.GetObject()));
            inner = next;
        }
        return Ref<System::Object>(outer.GetObject());
    };
    Ref<JsonParser::ValueList> selfList = JsonParser::ValueList::New();
    // The list is now its own only element, so following it never reaches an innermost level and
    // only the depth limit ends the writing.
    selfList->Add(Ref<System::Object>(selfList.GetObject()));
    Ref<JsonParser::Map> selfMap = JsonParser::Map::New();
    selfMap->set_Item(System::String::New("k"), Ref<System::Object>(selfMap.GetObject()));
    std::string mapText;
    // The expected text opens the map as often as the limit allows, puts null where the next level
    // would start, and closes every level again.
    for (int32_t i = 0; i < limit; ++i)
        mapText += "{\"k\":";
    mapText += "null" + std::string(size_t(limit), '}');
    struct Case
    {
        const char* name;
        Ref<System::Object> value;
        std::string json;
        bool warns;
    };
    // With a limit of 256, 256 nested lists are written in full, and a 257th turns into null
    // inside the 256 pairs of brackets. A list in itself is cut at the same place, so it gives the
    // same text as the case one past the limit.
    const Case cases[] = {
        {"at the limit", nestedLists(limit), std::string(size_t(limit), '[') + std::string(size_t(limit), ']'), false},
        {"one past it", nestedLists(limit + 1),
         std::string(size_t(limit), '[') + "null" + std::string(size_t(limit), ']'), true},
        {"a list in itself", Ref<System::Object>(selfList.GetObject()),
         std::string(size_t(limit), '[') + "null" + std::string(size_t(limit), ']'), true},
        {"a map in itself", Ref<System::Object>(selfMap.GetObject()), mapText, true},
    };
    for (const bool plugin : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (plugin ? " plugin" : " general"));
            TakeLog();
            const std::string json = (plugin ? PluginJsonCodec::Encode(c.value) : Json::Serialize(c.value))->ToUTF8();
            EXPECT_EQ(json, c.json);
            // Taken before the text is decoded again below, so that only warnings from writing are
            // counted.
            const std::string log = TakeLog();
            const size_t warning = log.find("nested deeper than 256 levels is written");
            EXPECT_EQ(warning != std::string::npos, c.warns);
            if (warning != std::string::npos)
            {
                EXPECT_EQ(log.find("nested deeper", warning + 1), std::string::npos);
            }
            // The cut text is nested exactly as deep as the reader allows. If the writer let one
            // more level through, the reader would give null here.
            EXPECT_NE(Decode(json.c_str(), plugin), "null");
        }
}

// A comma-decimal locale on the device changes no number either way.
TEST_F(JsonTest, NumbersIgnoreTheLocale)
{
    struct CommaDecimal : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
    };
    // The locale owns the facet and deletes it with its last copy, so there is no delete here. The
    // global locale belongs to the whole process, so the results are collected first and compared
    // only after the previous one is back.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const std::string general[] = {Json::Serialize(Boxed(0.1f))->ToUTF8(), Json::Serialize(Boxed(0.1))->ToUTF8(),
                                   Json::Serialize(Boxed(2.5))->ToUTF8(),
                                   Json::Serialize(Boxed(1.0f / 3.0f))->ToUTF8()};
    const std::string plugin = PluginJsonCodec::Encode(Boxed(2.5f))->ToUTF8();
    const std::string decoded = Decode("2.5");
    std::locale::global(previous);
    EXPECT_EQ(general[0], "0.1");
    EXPECT_EQ(general[1], "0.1");
    EXPECT_EQ(general[2], "2.5");
    // A float is written with the digits it needs itself: eight for a third, and just 0.1 for
    // 0.1f, not the longer 0.10000000149 that shows once it is widened to a double.
    EXPECT_EQ(general[3], "0.33333334");
    EXPECT_EQ(plugin, "2.5");
    EXPECT_EQ(decoded, "d2.5");
}
} // namespace
