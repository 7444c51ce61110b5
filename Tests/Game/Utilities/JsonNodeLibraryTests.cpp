/*
 * Pins down how a JSON tree behaves by building it from text, from tagged bytes or by hand, then
 * comparing what comes back with literal strings and byte arrays. Small helpers turn UTF-8 into
 * managed strings and back, wrap bytes in memory streams, and flatten a raised managed exception
 * into one line of text. Most tests loop over a table of cases, so a new case is usually one new
 * row. The fixture opens the assemblies once before its first test, and each test builds its own
 * nodes and streams.
 */
#include "Game/Utilities/Codecs/JsonNodeLibrary.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/System/ManagedIO.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace json_node_tests
{
namespace SR = Mirel::ScriptRuntime;
using Game::JsonArrayNode;
using Game::JsonBinaryReader;
using Game::JsonNode;
using Game::JsonObjectNode;
using Game::JsonValueNode;
using SR::Ref;
using Bytes = std::vector<uint8_t>;

Ref<System::String> S(const char* utf8)
{
    return System::String::New(utf8);
}

// A null string comes back as a visible word, so a failed comparison can tell null from an empty
// text.
std::string U(const Ref<System::String>& text)
{
    return text.IsNull() ? "<null>" : text->ToUTF8();
}

// The class and message of what the call raised, or "" when it raised nothing.
template <class F>
std::string Failure(F&& call)
{
    try
    {
        call();
    }
    catch (const SR::ManagedException& failure)
    {
        // The class name comes first, so callers can compare a fixed-length prefix or cut at the
        // first colon. Other C++ exceptions are not caught here and reach the test framework.
        return std::string(failure.GetException()->GetRuntimeClass()->name) + ": " +
               U(failure.GetException()->get_Message());
    }
    return "";
}

// Copies the bytes into a managed array and opens a stream over it, positioned at its start. The
// copy is skipped for an empty vector, whose data pointer may be null.
Ref<System::IO::MemoryStream> StreamOf(const Bytes& bytes)
{
    Ref<SR::ManagedArray<uint8_t>> array = SR::ManagedArray<uint8_t>::New(static_cast<int32_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(array->Data(), bytes.data(), bytes.size());
    return SR::New<System::IO::MemoryStream>(array);
}

// Writes into a fresh growing stream and takes the whole content, so the result holds exactly what
// the node wrote.
Bytes BinaryOf(const Ref<JsonNode>& node)
{
    Ref<System::IO::MemoryStream> stream = SR::New<System::IO::MemoryStream>();
    node->WriteBinary(stream);
    Ref<SR::ManagedArray<uint8_t>> array = stream->ToArray();
    return Bytes(array->begin(), array->end());
}

class JsonNodeTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

// Parsed trees in their compact text, which quotes every scalar: what the scan keeps, drops and
// trims.
TEST_F(JsonNodeTest, ParsesTolerantlyIntoTextScalars)
{
    struct Case
    {
        const char* json;
        const char* compact;
    };
    // A repeated name keeps the later value, and empty texts vanish from arrays, as does a member
    // with an empty name. Blanks between unquoted characters are dropped, so 1 2 becomes 12, and a
    // raw line break inside quotes is dropped too. An unknown escape such as \q yields its letter.
    const Case cases[] = {
        {"{\"a\": 1, \"b\": \"x\", \"c\": [true, null, \"\"]}", R"({"a":"1","b":"x","c":["true","null"]})"},
        {"{\"a\":1,\"a\":2}", R"({"a":"2"})"},
        {"[1,[2,3]]", R"(["1",["2","3"]])"},
        {"[1 2, x]", R"(["12","x"])"},
        {"{a: b}", R"({"a":"b"})"},
        // The comma path keeps the name's blanks; the closing brace and a nested container trim it.
        {"{\" k \": 1, \"m\": 2}", R"({" k ":"1","m":"2"})"},
        {"{\" k \": 1}", R"({"k":"1"})"},
        {"{\" k \": [1]}", R"({"k":["1"]})"},
        {"[\"\\u0041\\q\", \"a\nb\", \"\\/\"]", R"(["Aq","ab","/"])"},
        {"[\"\\\"\\t\"]", "[\"\\\"\\t\"]"},
        // Unquoted backslashes skip themselves and the next character; text after the end is scanned.
        {"[a\\xb]", R"(["ab"])"},
        {"[1] [2]", R"(["2"])"},
        {"{\"\": 1, \"a\": 2}", R"({"a":"2"})"},
    };
    for (const Case& c : cases)
    {
        const Ref<JsonNode> root = JsonNode::Parse(S(c.json));
        // Stops the test here, because the next line calls through the node.
        ASSERT_FALSE(root.IsNull()) << c.json;
        EXPECT_EQ(U(root->ToText()), c.compact) << c.json;
    }
    // Neither an empty text nor a bare scalar opens a container, and without one there is no root
    // to return.
    EXPECT_TRUE(JsonNode::Parse(S("")).IsNull());
    EXPECT_TRUE(JsonNode::Parse(S("42")).IsNull());
    const Ref<JsonNode> nested = JsonNode::Parse(S("[1,[2,3]]"));
    EXPECT_FALSE(nested->get_ItemAt(1)->get_AsArrayNode().IsNull());
    EXPECT_EQ(nested->get_ItemAt(1)->get_Count(), 2);
}

TEST_F(JsonNodeTest, MalformedTextRaisesItsFailure)
{
    struct Case
    {
        const char* json;
        const char* failureClass;
    };
    // In order: one close too many, a quote left open, a text ending right after a backslash, too
    // few hex digits, digits that are not hex, and a comma that would store a member with no
    // container open.
    const Case cases[] = {
        {"[1]]", "Exception"},
        {"[\"open]", "Exception"},
        {"[\"tail\\", "IndexOutOfRangeException"},
        {"[\"\\u00", "ArgumentOutOfRangeException"},
        {"[\"\\u00zz\"]", "FormatException"},
        {"a:1,", "NullReferenceException"},
    };
    for (const Case& c : cases)
    {
        const std::string failure = Failure([&] { JsonNode::Parse(S(c.json)); });
        // Keeps what stands before the colon, which is the class. When nothing was raised the text
        // is empty and matches no row.
        EXPECT_EQ(failure.substr(0, failure.find(':')), c.failureClass) << c.json;
    }
}

// The scan keeps its containers on a stack, but every text form and the binary writer recurse:
// a tree deeper than the limit is refused while it is read.
TEST_F(JsonNodeTest, NestingPastTheLimitIsRefused)
{
    const int limit = JsonNode::kMaxDepth;
    const Ref<JsonNode> deepest = JsonNode::Parse(S((std::string(limit, '[') + std::string(limit, ']')).c_str()));
    ASSERT_FALSE(deepest.IsNull());
    // Empty arrays add no other characters, so the text is one opening and one closing bracket for
    // each level.
    EXPECT_EQ(U(deepest->ToText()).size(), size_t(2 * limit));
    // The first and third texts are never closed, yet the nesting message is expected, so the
    // depth check must come while containers open and not after the scan.
    for (const std::string& json : {std::string(limit + 1, '['), std::string(10000, '[') + std::string(10000, ']'),
                                    std::string(5000, '{') + "a:"})
        EXPECT_NE(Failure([&] { JsonNode::Parse(S(json.c_str())); }).find("Exception: JSON: containers nested"),
                  std::string::npos);

    // The same in binary form: arrays of one element inside each other.
    Bytes nested;
    // Each level is five bytes: the array tag 1 and a four-byte count of 1, low byte first. The
    // integer 7 after the loop is the innermost element.
    for (int i = 0; i < 10000; ++i)
        nested.insert(nested.end(), {1, 1, 0, 0, 0});
    nested.insert(nested.end(), {4, 7, 0, 0, 0});
    EXPECT_NE(Failure([&] { JsonNode::ReadBinary(StreamOf(nested)); }).find("nested deeper"), std::string::npos);
    Bytes allowed;
    for (int i = 0; i < limit; ++i)
        allowed.insert(allowed.end(), {1, 1, 0, 0, 0});
    allowed.insert(allowed.end(), {4, 7, 0, 0, 0});
    // A scalar inside the deepest allowed array is still accepted, so only containers count
    // towards the limit.
    EXPECT_EQ(U(JsonNode::ReadBinary(StreamOf(allowed))->ToText()),
              std::string(limit, '[') + "\"7\"" + std::string(limit, ']'));
}

TEST_F(JsonNodeTest, ValuesTakeTheNarrowestBinaryTag)
{
    struct Case
    {
        const char* text;
        Bytes bytes;
        const char* readBack;
    };
    // The first byte is the tag: 4 a 32-bit integer, 7 a float, 5 a double, 6 a boolean, 3 a
    // length-prefixed text. A number tag is used where the number reads back as the same text: 007
    // would return as 7, so it stays text, and 0.123456789 needs the double while 0.1 fits the
    // float.
    const Case cases[] = {
        {"5", {4, 5, 0, 0, 0}, "5"},
        {"0.5", {7, 0, 0, 0, 0x3F}, "0.5"},
        {"true", {6, 1}, "true"},
        {"007", {3, 3, '0', '0', '7'}, "007"},
        {"yes", {3, 3, 'y', 'e', 's'}, "yes"},
        {"-2147483648", {4, 0, 0, 0, 0x80}, "-2147483648"},
        {"0.1", {7, 0xCD, 0xCC, 0xCC, 0x3D}, "0.1"},
        {"0.123456789", {5, 0x5F, 0x63, 0x39, 0x37, 0xDD, 0x9A, 0xBF, 0x3F}, "0.123456789"},
        {"", {3, 0}, ""},
    };
    for (const Case& c : cases)
    {
        // Fixes the written bytes and then reads those same bytes back, so writer and reader
        // cannot drift apart together unnoticed.
        const Bytes bytes = BinaryOf(SR::New<JsonValueNode>(S(c.text)));
        EXPECT_EQ(bytes, c.bytes) << c.text;
        EXPECT_EQ(U(JsonNode::ReadBinary(StreamOf(bytes))->get_Text()), c.readBack) << c.text;
    }
    // Containers: counts, then members by key with 7-bit length prefixes.
    const Ref<JsonNode> tree = JsonNode::Parse(S("{\"a\": [1, \"x\"]}"));
    // Read it as object tag 2, count 1, key length 1 and the letter a, then array tag 1, count 2,
    // integer tag 4 with 1, text tag 3, length 1 and the letter x.
    const Bytes tagged = {2, 1, 0, 0, 0, 1, 'a', 1, 2, 0, 0, 0, 4, 1, 0, 0, 0, 3, 1, 'x'};
    EXPECT_EQ(BinaryOf(tree), tagged);
    EXPECT_EQ(U(JsonNode::ReadBinary(StreamOf(tagged))->ToText()), R"({"a":["1","x"]})");
    // The base64 of the same bytes.
    EXPECT_EQ(U(JsonNode::ReadBinaryBase64(S("AgEAAAABYQECAAAABAEAAAADAXg="))->ToText()), R"({"a":["1","x"]})");
    // A length of two 7-bit groups, and a text longer than the writer's scratch array.
    const std::string long300(300, 'z');
    const Bytes longText = BinaryOf(SR::New<JsonValueNode>(S(long300.c_str())));
    // 300 is 2 * 128 + 44. The low seven bits go first with the continuation bit set, 44 + 128 =
    // 0xAC, and then the 2. Together with the tag that makes 3 + 300 = 303 bytes.
    EXPECT_EQ(Bytes(longText.begin(), longText.begin() + 3), (Bytes{3, 0xAC, 0x02}));
    EXPECT_EQ(longText.size(), size_t(303));
    EXPECT_EQ(U(JsonNode::ReadBinary(StreamOf(longText))->get_Text()), long300);
}

TEST_F(JsonNodeTest, BrokenBinaryFormsRaise)
{
    struct Case
    {
        Bytes bytes;
        const char* failure;
    };
    // The long run of 0x80 bytes is a 7-bit length that goes on past the five groups a 32-bit
    // value can take, hence a format failure and not an end of stream. In the last row the first
    // boolean uses up both bytes, so the second element meets the end.
    const Case cases[] = {
        {{9}, "Exception: JSON binary: unrecognised tag 9"},
        {{0}, "Exception: JSON binary: unrecognised tag 0"},
        {{}, "EndOfStreamException"},
        {{4, 1, 2}, "EndOfStreamException"},
        {{3, 5, 'a'}, "EndOfStreamException"},
        {{3, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, "FormatException"},
        {{1, 2, 0, 0, 0, 6, 1}, "EndOfStreamException"},
    };
    for (const Case& c : cases)
    {
        Ref<System::IO::MemoryStream> stream = StreamOf(c.bytes);
        const std::string failure = Failure([&] { JsonNode::ReadBinary(stream); });
        // Compares only as many characters as the row gives, so a row may name just the class or
        // the full message.
        EXPECT_EQ(failure.substr(0, std::strlen(c.failure)), c.failure);
        // The stream is closed also when reading fails.
        EXPECT_FALSE(stream->get_CanRead());
    }
    // Padding in the middle of the text here, and a length that is no multiple of four on the next
    // line.
    EXPECT_EQ(Failure([] { JsonNode::ReadBinaryBase64(S("A=B=")); }).substr(0, 15), "FormatException");
    EXPECT_EQ(Failure([] { JsonNode::ReadBinaryBase64(S("AgE")); }).substr(0, 15), "FormatException");
}

// A stored count or length is checked against the bytes left before anything is read or made
// from it, so a few bytes cannot ask for gigabytes or a billion elements.
TEST_F(JsonNodeTest, StoredCountsAreBoundByTheBytesLeft)
{
    struct Case
    {
        Bytes bytes;
        int64_t positionAtFailure;
    };
    // The expected position is where the count or length ends: tag plus five length bytes is 6,
    // tag plus four count bytes is 5. In the last row three members need at least 3 * 2 = 6 bytes
    // and five are left.
    const Case cases[] = {
        // A text of 2^31-1 bytes, then three.
        {{3, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'a', 'b', 'c'}, 6},
        // A billion elements, then three booleans.
        {{1, 0x00, 0xCA, 0x9A, 0x3B, 6, 1, 6, 1, 6, 1}, 5},
        // Members take two bytes each at least: three of them do not fit in five bytes.
        {{2, 3, 0, 0, 0, 0, 6, 1, 0, 6}, 5},
    };
    for (const Case& c : cases)
    {
        Ref<System::IO::MemoryStream> stream = StreamOf(c.bytes);
        // Uses the reader directly, because ReadBinary closes its stream and the position is
        // needed after the failure.
        JsonBinaryReader reader(stream);
        EXPECT_EQ(Failure([&] { JsonNode::Deserialize(reader); }).substr(0, 20), "EndOfStreamException");
        EXPECT_EQ(stream->get_Position(), c.positionAtFailure);
    }
    // Counts that fit are read: two members under empty keys, stored under generated ones.
    EXPECT_EQ(JsonNode::ReadBinary(StreamOf({2, 2, 0, 0, 0, 0, 6, 1, 0, 6, 0}))->get_Count(), 2);
}

TEST_F(JsonNodeTest, MissingMembersAttachWhenWrittenOrTypedRead)
{
    Ref<JsonNode> object = SR::New<JsonObjectNode>();
    // Looking up an absent key gives a placeholder node, not a null reference. It compares equal
    // to null and remembers where it would belong, and the lookup alone adds nothing to the
    // object.
    const Ref<JsonNode> missing = object->get_ItemByKey(S("missing"));
    EXPECT_TRUE(JsonNode::op_Equality(missing, nullptr));
    EXPECT_TRUE(JsonNode::op_Implicit(missing).IsNull());
    EXPECT_EQ(object->get_Count(), 0);
    // Reading a number through the placeholder stores that number, so this getter changes the
    // tree: the object now has the member with the text 0.
    EXPECT_EQ(missing->GetInt(), 0);
    EXPECT_EQ(U(object->ToText()), R"({"missing":"0"})");
    // Attached once: a second write through the same pending node goes nowhere.
    missing->SetInt(9);
    EXPECT_EQ(U(object->ToText()), R"({"missing":"0"})");

    // One write at the end of the chain attaches both levels: b makes its parent an object, and
    // that object is stored under a.
    object->get_ItemByKey(S("a"))->get_ItemByKey(S("b"))->SetInt(5);
    EXPECT_EQ(U(object->get_ItemByKey(S("a"))->get_ItemByKey(S("b"))->get_Text()), "5");
    EXPECT_EQ(U(object->ToText()), R"({"missing":"0","a":{"b":"5"}})");

    Ref<JsonNode> array = SR::New<JsonArrayNode>();
    // An index outside the array, above or below, appends when written. Index 3 of an empty array
    // therefore lands at 0, and the inner lookup by index makes the new element an array.
    array->get_ItemAt(3)->get_ItemAt(0)->SetBool(true);
    array->get_ItemByKey(S("ignored"))->SetFloat(0.25f);
    array->get_ItemAt(-1)->get_AsObjectNode()->Add(S("k"), JsonNode::op_Implicit(S("v")));
    EXPECT_EQ(U(array->ToText()), R"([["true"],"0.25",{"k":"v"}])");
    // 0.25 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(array->get_ItemAt(1)->GetDouble(), 0.25);
    EXPECT_TRUE(JsonNode::op_Inequality(array->get_ItemAt(0), nullptr));
}

TEST_F(JsonNodeTest, ObjectsAndArraysEditByIndexKeyAndNode)
{
    Ref<JsonNode> object = JsonNode::Parse(S("{a:1, b:2, c:3}"));
    const Ref<JsonNode> b = object->get_ItemAt(1);
    EXPECT_EQ(U(b->get_Text()), "2");
    // An object answers an index past its end with null, where an array hands out a placeholder.
    EXPECT_TRUE(object->get_ItemAt(3).IsNull());
    EXPECT_TRUE(object->Remove(9).IsNull());
    // Compares object identity: the removal returns the very node that was held, and a second
    // removal of it finds nothing.
    EXPECT_EQ(object->Remove(b).GetObject(), b.GetObject());
    EXPECT_TRUE(object->Remove(b).IsNull());
    EXPECT_EQ(U(object->Remove(S("a"))->get_Text()), "1");
    // Members added after removals take the freed places, the last freed first.
    object->set_ItemByKey(S("d"), JsonNode::op_Implicit(S("4")));
    object->Add(S("e"), JsonNode::op_Implicit(S("5")));
    // b freed place 1 and then a freed place 0, so d takes 0, e takes 1 and c stays at 2. Code
    // that walks members by index must not expect insertion order after a removal.
    EXPECT_EQ(U(object->ToText()), R"({"d":"4","e":"5","c":"3"})");
    object->set_ItemAt(1, JsonNode::op_Implicit(S("x")));
    EXPECT_EQ(U(object->Remove(1)->get_Text()), "x");
    // Nodes added without a key are stored under distinct 36-character identifiers.
    object->Add(JsonNode::op_Implicit(S("g1")));
    object->Add(S(""), JsonNode::op_Implicit(S("g2")));
    ASSERT_EQ(object->get_Count(), 4);
    const Ref<JsonObjectNode> members = object->get_AsObjectNode();
    EXPECT_EQ(U(members->KeyAt(2)), "c");
    // Removing x freed place 1, which the first keyless node takes; the second finds no free place
    // and goes to the end at 3.
    EXPECT_EQ(members->KeyAt(1)->GetLength(), 36);
    EXPECT_EQ(members->KeyAt(3)->GetLength(), 36);
    EXPECT_NE(U(members->KeyAt(1)), U(members->KeyAt(3)));
    EXPECT_TRUE(members->KeyAt(4).IsNull());

    Ref<JsonNode> array = JsonNode::Parse(S("[1,2,3]"));
    const Ref<JsonNode> one = array->get_ItemAt(0);
    EXPECT_EQ(array->Remove(one).GetObject(), one.GetObject());
    // An index past the end appends: [2,3] becomes [2,3,1]. Index 0 then replaces the 2, and the
    // key given to Add is ignored by an array.
    array->set_ItemAt(7, one);
    array->set_ItemAt(0, JsonNode::op_Implicit(S("z")));
    array->Add(S("key"), JsonNode::op_Implicit(S("k")));
    EXPECT_TRUE(array->Remove(4).IsNull());
    EXPECT_EQ(U(array->ToText()), R"(["z","3","1","k"])");
    EXPECT_EQ(array->get_Children()->Count(), 4);
    EXPECT_EQ(JsonNode::Parse(S("[]"))->get_Children()->Count(), 0);
}

TEST_F(JsonNodeTest, TypedAccessorsReadTheTextLeniently)
{
    struct Case
    {
        const char* text;
        int32_t integer;
        double number;
        bool flag;
    };
    // The integer reader gives 0 for a separator, a fraction, an exponent or an overflow, while
    // the double reader takes them. As a flag, false is recognised with blanks around it, an empty
    // text is false, and other texts such as 0 count as true.
    const Case cases[] = {
        {"12", 12, 12, true},       {" -3 ", -3, -3, true},    {"1,000.5", 0, 1000.5, true},
        {"1e3", 0, 1000, true},     {"TRUE", 0, 0, true},      {" false ", 0, 0, false},
        {"0", 0, 0, true},          {"", 0, 0, false},         {"99999999999", 0, 99999999999.0, true},
    };
    for (const Case& c : cases)
    {
        const Ref<JsonNode> node = SR::New<JsonValueNode>(S(c.text));
        EXPECT_EQ(node->GetInt(), c.integer) << c.text;
        EXPECT_EQ(node->GetDouble(), c.number) << c.text;
        EXPECT_EQ(node->GetBool(), c.flag) << c.text;
    }
    EXPECT_EQ(U(SR::New<JsonValueNode>(1.0e20)->get_Text()), "1E+20");
    EXPECT_EQ(U(SR::New<JsonValueNode>(false)->get_Text()), "false");
    EXPECT_EQ(U(SR::New<JsonNode>()->get_Text()), "");
    EXPECT_EQ(SR::New<JsonNode>()->get_Count(), 0);
}

TEST_F(JsonNodeTest, TextFormsEscapeAndIndent)
{
    // Slashes, the control character 1 and non-ASCII letters pass through unescaped; quotes,
    // backslashes and the five short control escapes are rewritten.
    EXPECT_EQ(U(JsonNode::EscapeText(S("a\"b\\c\n\r\t\b\f/\x01\xC3\xA9"))), "a\\\"b\\\\c\\n\\r\\t\\b\\f/\x01\xC3\xA9");
    const Ref<JsonNode> tree = JsonNode::Parse(S("{\"a\": [1, {}], \"q\\\"\": []}"));
    EXPECT_EQ(U(tree->ToText()), R"({"a":["1",{}],"q\"":[]})");
    // Empty containers still break the line between their brackets, unlike in the compact form.
    EXPECT_EQ(U(tree->ToIndentedText(S(""))), "{\n"
                                               "  \"a\": [\n"
                                               "    \"1\",\n"
                                               "    {\n"
                                               "    }\n"
                                               "  ],\n"
                                               "  \"q\\\"\": [\n"
                                               "  ]\n"
                                               "}");
    // A placeholder that was never attached writes nothing at all.
    EXPECT_EQ(U(SR::New<JsonObjectNode>()->get_ItemByKey(S("x"))->ToText()), "");
}

TEST_F(JsonNodeTest, CompressedFormsRefuseWithoutTouchingTheStream)
{
    Ref<System::IO::MemoryStream> stream = StreamOf({4, 1, 0, 0, 0});
    const Ref<JsonNode> node = JsonNode::op_Implicit(S("1"));
    const std::string refusal = Failure([&] { node->WriteCompressed(stream); });
    // The first refusal's full text becomes the reference that the other three entry points must
    // repeat exactly.
    EXPECT_EQ(refusal.substr(0, 10), "Exception:");
    EXPECT_EQ(Failure([&] { JsonNode::ReadCompressed(stream); }), refusal);
    EXPECT_EQ(Failure([&] { JsonNode::ReadCompressedBase64(S("BAEAAAA=")); }), refusal);
    EXPECT_EQ(Failure([&] { node->WriteCompressedBase64(); }), refusal);
    // Position and length are unchanged, so the refusal comes before a byte is read or written,
    // and the stream is still open to be asked.
    EXPECT_EQ(stream->get_Position(), 0);
    EXPECT_EQ(stream->get_Length(), 5);
}
} // namespace json_node_tests
