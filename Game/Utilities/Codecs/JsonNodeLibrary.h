#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>
#include <string>

// An editable tree of JSON nodes for scripts: JsonNode.Parse reads a text into arrays, objects and
// value nodes, typed accessors and index operations never fail on missing members (a missing member
// reads as a pending node that attaches itself once written), and trees write back as JSON text or
// in a tagged little-endian binary form, to a stream or from base64. Every scalar is held as its
// text and written back quoted. The parser is one forward scan, tolerant rather than validating.
// Input nested deeper than kMaxDepth is refused with a general Exception, in text and in binary
// form, and stored counts and lengths are checked against the bytes left in the stream before
// anything is made from them. Main thread; a tree is used by one thread at a time.
namespace System::IO
{
class Stream;
}

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class JsonArrayNode;
class JsonObjectNode;
class JsonBinaryReader;
class JsonBinaryWriter;

// The tag byte before each node of the binary form.
enum class JsonBinaryTag : uint8_t
{
    Array = 1,
    Object = 2,
    Text = 3,
    Integer = 4,
    Double = 5,
    Boolean = 6,
    Float = 7,
};

// Every operation has a neutral default; the four kinds below override what applies to them.
class JsonNode : public System::Object
{
    MIREL_CLASS(JsonNode, System::Object, "Game", "JsonNode")
    using NodeList = System::Collections::Generic::List<Ref<JsonNode>>;

    // Containers nested deeper than this are refused by the readers.
    static constexpr int32_t kMaxDepth = 256;

    virtual void Add(Ref<System::String> key, Ref<JsonNode> node);
    virtual Ref<JsonNode> get_ItemAt(int32_t index);
    virtual void set_ItemAt(int32_t index, Ref<JsonNode> node);
    virtual Ref<JsonNode> get_ItemByKey(Ref<System::String> key);
    virtual void set_ItemByKey(Ref<System::String> key, Ref<JsonNode> node);
    virtual Ref<System::String> get_Text();
    virtual void set_Text(Ref<System::String> text);
    virtual int32_t get_Count();
    virtual void Add(Ref<JsonNode> node);
    virtual Ref<JsonNode> Remove(Ref<System::String> key);
    virtual Ref<JsonNode> Remove(int32_t index);
    virtual Ref<JsonNode> Remove(Ref<JsonNode> node);
    // A new list of the children, in order.
    virtual Ref<NodeList> get_Children();
    virtual Ref<System::String> ToIndentedText(Ref<System::String> prefix);
    virtual int32_t GetInt();
    virtual void SetInt(int32_t value);
    virtual float GetFloat();
    virtual void SetFloat(float value);
    virtual double GetDouble();
    virtual void SetDouble(double value);
    virtual bool GetBool();
    virtual void SetBool(bool value);
    virtual Ref<JsonArrayNode> get_AsArrayNode();
    virtual Ref<JsonObjectNode> get_AsObjectNode();
    // The node's binary form, tag first.
    virtual void Serialize(JsonBinaryWriter& writer);
    // The compact JSON text.
    virtual Ref<System::String> ToText();
    Ref<System::String> ToString() override { return ToText(); }
    bool Equals(System::Object* other) override { return other == this; }

    // The root of the text's tree, or null when the text holds no bracket or brace. A closing
    // bracket with nothing open, a text that ends inside quotes and nesting past kMaxDepth raise
    // Exception; broken escapes raise the index, range and format errors of their reading.
    static Ref<JsonNode> Parse(Ref<System::String> text);
    // The text with backslash, double quote and the five control characters of JSON escaped.
    static Ref<System::String> EscapeText(Ref<System::String> text);
    // One node in binary form. An unknown tag and nesting past kMaxDepth raise Exception, data
    // that ends early or whose counts outrun the bytes left EndOfStreamException.
    static Ref<JsonNode> Deserialize(JsonBinaryReader& reader);
    // One node from the stream, which is closed afterwards, also when reading fails.
    static Ref<JsonNode> ReadBinary(Ref<System::IO::Stream> stream);
    // One node from the base64 text of its binary form; malformed base64 raises FormatException.
    static Ref<JsonNode> ReadBinaryBase64(Ref<System::String> text);
    // The binary form into the stream, which stays open.
    void WriteBinary(Ref<System::IO::Stream> stream);
    // The compressed binary forms are not built: each of these raises Exception and touches nothing.
    void WriteCompressed(Ref<System::IO::Stream> stream);
    void WriteCompressedFile(Ref<System::String> path);
    Ref<System::String> WriteCompressedBase64();
    static Ref<JsonNode> ReadCompressed(Ref<System::IO::Stream> stream);
    static Ref<JsonNode> ReadCompressedFile(Ref<System::String> path);
    static Ref<JsonNode> ReadCompressedBase64(Ref<System::String> text);

    // The conversions of scripts: a value node of a text, and a node's text (null for null and
    // for a pending node).
    static Ref<JsonNode> op_Implicit(Ref<System::String> text);
    static Ref<System::String> op_Implicit(Ref<JsonNode> node);
    // A pending node equals null; otherwise nodes compare by identity.
    static bool op_Equality(Ref<JsonNode> a, Ref<System::Object> b);
    static bool op_Inequality(Ref<JsonNode> a, Ref<System::Object> b) { return !op_Equality(a, b); }

    MIREL_METHOD_SIG(Add, void (JsonNode::*)(Ref<System::String>, Ref<JsonNode>))
    MIREL_METHOD_SIG(Add, void (JsonNode::*)(Ref<JsonNode>))
    MIREL_METHOD(get_ItemAt)
    MIREL_METHOD(set_ItemAt)
    MIREL_METHOD(get_ItemByKey)
    MIREL_METHOD(set_ItemByKey)
    MIREL_METHOD(get_Text)
    MIREL_METHOD(set_Text)
    MIREL_METHOD(get_Count)
    MIREL_METHOD_SIG(Remove, Ref<JsonNode> (JsonNode::*)(Ref<System::String>))
    MIREL_METHOD_SIG(Remove, Ref<JsonNode> (JsonNode::*)(int32_t))
    MIREL_METHOD_SIG(Remove, Ref<JsonNode> (JsonNode::*)(Ref<JsonNode>))
    MIREL_METHOD(get_Children)
    MIREL_METHOD(ToIndentedText)
    MIREL_METHOD(GetInt)
    MIREL_METHOD(SetInt)
    MIREL_METHOD(GetFloat)
    MIREL_METHOD(SetFloat)
    MIREL_METHOD(GetDouble)
    MIREL_METHOD(SetDouble)
    MIREL_METHOD(GetBool)
    MIREL_METHOD(SetBool)
    MIREL_METHOD(get_AsArrayNode)
    MIREL_METHOD(get_AsObjectNode)
    MIREL_METHOD(ToText)
    MIREL_METHOD(Parse)
    MIREL_METHOD(EscapeText)
    MIREL_METHOD(ReadBinary)
    MIREL_METHOD(ReadBinaryBase64)
    MIREL_METHOD(WriteBinary)
    MIREL_METHOD(WriteCompressed)
    MIREL_METHOD(WriteCompressedFile)
    MIREL_METHOD(WriteCompressedBase64)
    MIREL_METHOD(ReadCompressed)
    MIREL_METHOD(ReadCompressedFile)
    MIREL_METHOD(ReadCompressedBase64)
    MIREL_METHOD_SIG(op_Implicit, Ref<JsonNode> (*)(Ref<System::String>))
    MIREL_METHOD_SIG(op_Implicit, Ref<System::String> (*)(Ref<JsonNode>))
    MIREL_METHOD(op_Equality)
    MIREL_METHOD(op_Inequality)

protected:
    static Ref<JsonNode> Deserialize(JsonBinaryReader& reader, int32_t depth);
};

class JsonArrayNode final : public JsonNode
{
    MIREL_CLASS(JsonArrayNode, JsonNode, "Game", "JsonArrayNode")
    using JsonNode::Add;
    using JsonNode::Remove;

    MIREL_FIELD_F(Ref<NodeList>, items, Mirel::ScriptRuntime::kFieldPrivate) = NodeList::New();

    // Out of range: a pending node that appends to this array.
    Ref<JsonNode> get_ItemAt(int32_t index) override;
    // Out of range: appends.
    void set_ItemAt(int32_t index, Ref<JsonNode> node) override;
    // Keys are ignored: a pending node that appends.
    Ref<JsonNode> get_ItemByKey(Ref<System::String> key) override;
    void set_ItemByKey(Ref<System::String> key, Ref<JsonNode> node) override;
    void Add(Ref<System::String> key, Ref<JsonNode> node) override;
    int32_t get_Count() override { return items->Count(); }
    Ref<JsonNode> Remove(int32_t index) override;
    Ref<JsonNode> Remove(Ref<JsonNode> node) override;
    Ref<NodeList> get_Children() override;
    Ref<System::String> ToIndentedText(Ref<System::String> prefix) override;
    void Serialize(JsonBinaryWriter& writer) override;
    Ref<System::String> ToText() override;
};

class JsonObjectNode final : public JsonNode
{
    MIREL_CLASS(JsonObjectNode, JsonNode, "Game", "JsonObjectNode")
    using JsonNode::Add;
    using JsonNode::Remove;
    using Members = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<JsonNode>>;

    // Enumerated in the dictionary's slot order, which also gives positions.
    MIREL_FIELD_F(Ref<Members>, members, Mirel::ScriptRuntime::kFieldPrivate) = Members::New();

    // A missing key: a pending node that adds the member once written.
    Ref<JsonNode> get_ItemByKey(Ref<System::String> key) override;
    void set_ItemByKey(Ref<System::String> key, Ref<JsonNode> node) override;
    // A null or empty key stores the node under a fresh random identifier.
    void Add(Ref<System::String> key, Ref<JsonNode> node) override;
    // The value of the index-th member; null out of range.
    Ref<JsonNode> get_ItemAt(int32_t index) override;
    void set_ItemAt(int32_t index, Ref<JsonNode> node) override;
    int32_t get_Count() override { return members->Count(); }
    Ref<JsonNode> Remove(Ref<System::String> key) override;
    Ref<JsonNode> Remove(int32_t index) override;
    Ref<JsonNode> Remove(Ref<JsonNode> node) override;
    Ref<NodeList> get_Children() override;
    Ref<System::String> ToIndentedText(Ref<System::String> prefix) override;
    void Serialize(JsonBinaryWriter& writer) override;
    Ref<System::String> ToText() override;

    // The key of the index-th member; null out of range.
    Ref<System::String> KeyAt(int32_t index);
    MIREL_METHOD(KeyAt)

private:
    // The slot of the index-th member, -1 out of range.
    int32_t SlotOf(int32_t index);
};

class JsonValueNode final : public JsonNode
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(JsonValueNode, JsonNode, "Game", "JsonValueNode")

    JsonValueNode() = default;
    explicit JsonValueNode(Ref<System::String> value) : text(value) {}
    explicit JsonValueNode(int32_t value) { SetInt(value); }
    explicit JsonValueNode(float value) { SetFloat(value); }
    explicit JsonValueNode(double value) { SetDouble(value); }
    explicit JsonValueNode(bool value) { SetBool(value); }

    MIREL_FIELD_F(Ref<System::String>, text, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<System::String> get_Text() override { return text; }
    void set_Text(Ref<System::String> value) override { text = value; }
    Ref<System::String> ToIndentedText(Ref<System::String> prefix) override;
    // The narrowest tag whose value reads back as the same text: integer, float, double,
    // boolean, else the text itself.
    void Serialize(JsonBinaryWriter& writer) override;
    Ref<System::String> ToText() override;
};

// Stands for a member or element that does not exist yet. The first write or typed read through
// it builds the real node and adds it to the parent (itself perhaps pending); later ones build
// nothing and give the neutral values.
class JsonPendingNode final : public JsonNode
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(JsonPendingNode, JsonNode, "Game", "JsonPendingNode")
    using JsonNode::Add;

    JsonPendingNode() = default;
    JsonPendingNode(Ref<JsonNode> owner, Ref<System::String> memberKey) : parent(owner), key(memberKey) {}

    MIREL_FIELD_F(Ref<JsonNode>, parent, Mirel::ScriptRuntime::kFieldPrivate);
    // Null: append to an array.
    MIREL_FIELD_F(Ref<System::String>, key, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<JsonNode> get_ItemAt(int32_t index) override;
    void set_ItemAt(int32_t index, Ref<JsonNode> node) override;
    Ref<JsonNode> get_ItemByKey(Ref<System::String> memberKey) override;
    void set_ItemByKey(Ref<System::String> memberKey, Ref<JsonNode> node) override;
    void Add(Ref<System::String> memberKey, Ref<JsonNode> node) override;
    void Add(Ref<JsonNode> node) override;
    int32_t GetInt() override;
    void SetInt(int32_t value) override;
    float GetFloat() override;
    void SetFloat(float value) override;
    double GetDouble() override;
    void SetDouble(double value) override;
    bool GetBool() override;
    void SetBool(bool value) override;
    Ref<JsonArrayNode> get_AsArrayNode() override;
    Ref<JsonObjectNode> get_AsObjectNode() override;
    Ref<System::String> ToIndentedText(Ref<System::String> prefix) override;
    Ref<System::String> ToText() override;
    // Equal to null, otherwise by identity.
    bool Equals(System::Object* other) override { return other == nullptr || other == this; }

private:
    void Attach(Ref<JsonNode> node);
};

// A separate entry to the parser, for scripts that name the library.
class JsonNodeLibrary final : public System::Object
{
    MIREL_CLASS(JsonNodeLibrary, System::Object, "Game", "JsonNodeLibrary")

    static Ref<JsonNode> Parse(Ref<System::String> text) { return JsonNode::Parse(text); }
    MIREL_METHOD(Parse)
};

// Writes the binary form into a stream: little-endian numbers, strings as a 7-bit-grouped UTF-8
// byte count and the bytes. Native helper of Serialize; lives on the caller's stack.
class JsonBinaryWriter
{
public:
    explicit JsonBinaryWriter(Ref<System::IO::Stream> stream);

    void WriteTag(JsonBinaryTag tag) { WriteBytes(reinterpret_cast<const uint8_t*>(&tag), 1); }
    void WriteInt32(int32_t value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    void WriteBool(bool value);
    void WriteString(const Ref<System::String>& text);

private:
    void WriteBytes(const uint8_t* data, int32_t count);

    Ref<System::IO::Stream> m_Stream;
    Ref<Mirel::ScriptRuntime::ManagedArray<uint8_t>> m_Buffer;
};

// Reads the binary form from a stream. Every read that finds the stream short raises
// EndOfStreamException, and so does a count that more bytes than are left could not hold.
class JsonBinaryReader
{
public:
    explicit JsonBinaryReader(Ref<System::IO::Stream> stream);

    uint8_t ReadByte();
    int32_t ReadInt32();
    float ReadFloat();
    double ReadDouble();
    bool ReadBool() { return ReadByte() != 0; }
    Ref<System::String> ReadString();
    // Raises EndOfStreamException unless count items of at least itemBytes bytes each can follow.
    void CheckCount(int32_t count, int32_t itemBytes);

private:
    void ReadBytes(uint8_t* data, int32_t count);
    int64_t BytesLeft();

    Ref<System::IO::Stream> m_Stream;
    Ref<Mirel::ScriptRuntime::ManagedArray<uint8_t>> m_Buffer;
};

} // namespace Game
