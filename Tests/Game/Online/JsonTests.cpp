#include "Game/Online/Json.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::Online::Json;
using Game::Online::JsonParser;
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
    return "?";
}

// The decoded value's short form, or the class of the failure it raised.
std::string Decode(const char* utf8)
{
    try
    {
        return Show(Json::Deserialize(System::String::New(utf8)));
    }
    catch (const SR::ManagedException& failure)
    {
        return std::string("raises ") + failure.GetException()->GetRuntimeClass()->name;
    }
}

class JsonTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

TEST_F(JsonTest, DecodesPlainValuesLeniently)
{
    struct Case
    {
        const char* json;
        const char* expected;
    };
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
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.json), c.expected) << c.json;
    EXPECT_EQ(Show(Json::Deserialize(nullptr)), "null");
}

// Nesting is refused past the limit with a failure, rather than running the stack out.
TEST_F(JsonTest, DeepNestingIsRefused)
{
    const std::string inside(JsonParser::kMaxDepth, '[');
    EXPECT_EQ(Decode((inside + std::string(JsonParser::kMaxDepth, ']')).c_str()).substr(0, 3), "[[[");
    EXPECT_EQ(Decode((inside + "[").c_str()), "raises FormatException");
    std::string members;
    for (int i = 0; i < 100000; ++i)
        members += "{\"a\":";
    EXPECT_EQ(Decode(members.c_str()), "raises FormatException");
}
} // namespace
