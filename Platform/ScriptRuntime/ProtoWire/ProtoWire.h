#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <bit>
#include <cstdint>
#include <cstring>

// The protocol-buffer wire for script code: one writer and one reader over managed byte arrays,
// with libprotobuf-lite's coded streams doing the varints, zigzag, fixed and length-delimited
// fields and the skipping by wire type. Every failure raises Mirel.ProtoWire.ProtoException.
//
// The writer appends to a managed byte array it grows by doubling, so a writer that has grown once
// writes the next message of that size without allocating; a nested message is written behind one
// reserved length byte that is widened in place when the message outgrows it. The reader walks a
// managed byte array through a flat-array CodedInputStream: every length it reads becomes the
// stream's limit after being checked against the bytes that remain, and every nested message and
// object reference counts against the stream's recursion limit (kRecursionLimit).
//
// Both keep the object-reference numbers of one length-prefixed message (ResetReferences starts a
// new numbering). Writers and readers serve one thread at a time.
namespace Mirel::ProtoWire
{
using ScriptRuntime::Ref;
using ByteArray = ScriptRuntime::ManagedArray<uint8_t>;

enum class WireType : uint32_t
{
    Varint = 0,
    Fixed64 = 1,
    LengthDelimited = 2,
    StartGroup = 3,
    EndGroup = 4,
    Fixed32 = 5,
};
MIREL_ENUM(WireType, "Mirel.ProtoWire", "WireType")
MIREL_ENUM_VALUES(WireType, {"Varint", WireType::Varint}, {"Fixed64", WireType::Fixed64},
                  {"LengthDelimited", WireType::LengthDelimited}, {"StartGroup", WireType::StartGroup},
                  {"EndGroup", WireType::EndGroup}, {"Fixed32", WireType::Fixed32})

// The nesting the reader accepts, the library's default; the writer refuses to write deeper.
constexpr int kRecursionLimit = 100;

MIREL_EXCEPTION_CLASS_DEFAULT_MESSAGE(ProtoException, System::SystemException, "Mirel.ProtoWire", "ProtoException",
                                      "Invalid protocol-buffer data.")

// Raises ProtoException with a printf-style message.
[[noreturn]] __attribute__((format(printf, 1, 2))) void Fail(const char* format, ...);

inline constexpr uint32_t MakeTag(uint32_t field, WireType type)
{
    return (field << 3) | static_cast<uint32_t>(type);
}
inline constexpr uint32_t TagField(uint32_t tag)
{
    return tag >> 3;
}
inline constexpr WireType TagWireType(uint32_t tag)
{
    return static_cast<WireType>(tag & 7u);
}

using ReferenceKeys = ScriptRuntime::ManagedArray<Ref<System::Object>>;
using ReferenceNumbers = ScriptRuntime::ManagedArray<int32_t>;
using ReferenceObjects = System::Collections::Generic::List<Ref<System::Object>>;

class ProtoWriter final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ProtoWriter, System::Object, "Mirel.ProtoWire", "ProtoWriter")
    using Out = google::protobuf::io::CodedOutputStream;

    ProtoWriter();
    explicit ProtoWriter(int32_t capacity);

    MIREL_FIELD_F(Ref<ByteArray>, m_Buffer, ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, m_Length, ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, m_Depth, ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, m_ReferenceCount, ScriptRuntime::kFieldPrivate) = 0;
    // Object identity to reference number, open addressing over a power-of-two table that keeps
    // its size from one message to the next, so that a steady write allocates nothing.
    MIREL_FIELD_F(Ref<ReferenceKeys>, m_ReferenceKeys, ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReferenceNumbers>, m_ReferenceNumbers, ScriptRuntime::kFieldPrivate);

    int32_t get_Length() const { return m_Length; }
    // A new array of the bytes written so far.
    Ref<ByteArray> ToArray();
    // Forgets the bytes and the references; keeps the buffer.
    void Clear();
    MIREL_METHOD(get_Length)
    MIREL_METHOD(ToArray)
    MIREL_METHOD(Clear)

    const uint8_t* Data() const { return m_Buffer.IsNull() ? nullptr : m_Buffer->Data(); }

    // Tags of fields 1 to 15 and small values are one byte, the common case of every message: it
    // is stored directly, the field numbers being constants at nearly every call.
    void WriteTag(uint32_t field, WireType type) { WriteVarint32(MakeTag(field, type)); }
    void WriteVarint32(uint32_t value)
    {
        if (value < 0x80u)
            WriteByte(static_cast<uint8_t>(value));
        else
            WriteLongVarint(value);
    }
    void WriteVarint64(uint64_t value)
    {
        if (value < 0x80u)
            WriteByte(static_cast<uint8_t>(value));
        else
            WriteLongVarint(value);
    }
    // int32 and enumerations: sign-extended, so a negative value takes ten bytes.
    void WriteInt32(int32_t value) { WriteVarint64(static_cast<uint64_t>(static_cast<int64_t>(value))); }
    void WriteInt64(int64_t value) { WriteVarint64(static_cast<uint64_t>(value)); }
    void WriteSInt64(int64_t value) { WriteVarint64(google::protobuf::internal::WireFormatLite::ZigZagEncode64(value)); }
    void WriteBool(bool value) { WriteVarint32(value ? 1u : 0u); }
    void WriteFixed32(uint32_t value)
    {
        uint8_t* at = Reserve(4);
        Out::WriteLittleEndian32ToArray(value, at);
        m_Length += 4;
    }
    void WriteFloat(float value) { WriteFixed32(std::bit_cast<uint32_t>(value)); }
    // The string's UTF-8 bytes behind their length; unpaired surrogates become U+FFFD.
    void WriteString(const System::String* value);

    // A nested message: BeginMessage reserves its length and counts the nesting, EndMessage
    // stores the length. Deeper than kRecursionLimit fails, as the reader would.
    int32_t BeginMessage()
    {
        if (++m_Depth > kRecursionLimit)
            Fail("The message nests more than %d levels deep.", kRecursionLimit);
        Reserve(1);
        return m_Length++;
    }
    void EndMessage(int32_t start)
    {
        --m_Depth;
        const uint32_t length = static_cast<uint32_t>(m_Length - start - 1);
        if (length < 0x80u)
            m_Buffer->Data()[start] = static_cast<uint8_t>(length);
        else
            WidenLength(start, length);
    }
    // A root message behind a 4-byte little-endian length; its nesting starts from 0, whatever a
    // failed write before it left.
    int32_t BeginFixed32Length()
    {
        m_Depth = 0;
        Reserve(4);
        const int32_t start = m_Length;
        m_Length += 4;
        return start;
    }
    void EndFixed32Length(int32_t start)
    {
        Out::WriteLittleEndian32ToArray(static_cast<uint32_t>(m_Length - start - 4), m_Buffer->Data() + start);
    }

    // Where the writer stands, so that a failed write can be taken back whole (RewindTo): the
    // length, the nesting and the references numbered so far. A mark that starts a new numbering
    // sets aside the references it finds, which a rewind gives back.
    struct Mark
    {
        int32_t length;
        int32_t depth;
        int32_t referenceCount;
        Ref<ReferenceKeys> keys;
        Ref<ReferenceNumbers> numbers;
    };
    Mark GetMark(bool newNumbering);
    // Forgets the bytes, the nesting and the references since the mark.
    void RewindTo(const Mark& mark);

    // The object's reference number, 0 when it has none yet.
    int32_t FindReference(System::Object* object);
    // Gives the object the next number and returns it.
    int32_t AddReference(System::Object* object);
    void ResetReferences();

private:
    void WriteByte(uint8_t value)
    {
        *Reserve(1) = value;
        ++m_Length;
    }
    // Two bytes or more.
    void WriteLongVarint(uint64_t value);
    uint8_t* Reserve(size_t bytes)
    {
        if (m_Buffer.IsNull() || static_cast<size_t>(m_Buffer->GetLength() - m_Length) < bytes)
            Grow(bytes);
        return m_Buffer->Data() + m_Length;
    }
    void Grow(size_t bytes);
    void WidenLength(int32_t start, uint32_t length);
    int32_t ReferenceSlot(System::Object* object) const;
    void GrowReferences();
    // The table anew at the given size with the references numbered up to keepThrough.
    void RehashReferences(int32_t capacity, int32_t keepThrough);
};

class ProtoReader final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ProtoReader, System::Object, "Mirel.ProtoWire", "ProtoReader")
    using In = google::protobuf::io::CodedInputStream;

    // Reads the whole array, or count bytes from offset; ArgumentException for a range outside it.
    explicit ProtoReader(Ref<ByteArray> data);
    ProtoReader(Ref<ByteArray> data, int32_t offset, int32_t count);

    MIREL_FIELD_F(Ref<ByteArray>, m_Data, ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReferenceObjects>, m_References, ScriptRuntime::kFieldPrivate);

    // Bytes before the end of the current message (or of the data).
    int32_t get_Remaining() { return Input().BytesUntilLimit(); }
    int32_t get_Position() { return Input().CurrentPosition(); }
    MIREL_METHOD(get_Remaining)
    MIREL_METHOD(get_Position)

    // The next field's tag, or 0 at the end of the current message. A field number 0, a tag that
    // is no varint, an end-group key outside a group and wire types 6 and 7 fail.
    uint32_t ReadTag()
    {
        if (Input().BytesUntilLimit() <= 0)
            return 0;
        const uint32_t tag = Input().ReadTagNoLastTag();
        if (TagField(tag) == 0 || (tag & 7u) > 5u || TagWireType(tag) == WireType::EndGroup)
            FailTag(tag);
        return tag;
    }
    // Skips an unknown field by its wire type.
    void SkipField(uint32_t tag);

    uint64_t ReadVarint64()
    {
        uint64_t value;
        if (!Input().ReadVarint64(&value))
            FailTruncated();
        return value;
    }
    uint32_t ReadFixed32()
    {
        uint32_t value;
        if (!Input().ReadLittleEndian32(&value))
            FailTruncated();
        return value;
    }
    uint64_t ReadFixed64()
    {
        uint64_t value;
        if (!Input().ReadLittleEndian64(&value))
            FailTruncated();
        return value;
    }

    // The typed reads take the field's tag and accept the wire types the field's type converts
    // from; a number that does not fit the type fails.
    int32_t ReadInt32(uint32_t tag)
    {
        if (TagWireType(tag) == WireType::Varint)
            return static_cast<int32_t>(ReadVarint64());
        return static_cast<int32_t>(ReadIntegerSlow(tag, INT32_MIN, INT32_MAX));
    }
    int64_t ReadInt64(uint32_t tag)
    {
        if (TagWireType(tag) == WireType::Varint)
            return static_cast<int64_t>(ReadVarint64());
        return ReadIntegerSlow(tag, INT64_MIN, INT64_MAX);
    }
    uint32_t ReadUInt32(uint32_t tag)
    {
        if (TagWireType(tag) == WireType::Varint)
            return static_cast<uint32_t>(ReadVarint64());
        return static_cast<uint32_t>(ReadIntegerSlow(tag, 0, UINT32_MAX));
    }
    // A varint for a narrow field (uint16, int16 written as int32, byte): it must fit.
    int64_t ReadNarrow(uint32_t tag, int64_t minimum, int64_t maximum)
    {
        const int64_t value = TagWireType(tag) == WireType::Varint ? NarrowVarint(minimum) : ReadIntegerSlow(tag, minimum, maximum);
        if (value < minimum || value > maximum)
            Fail("Field %u holds %lld, outside %lld to %lld.", TagField(tag), static_cast<long long>(value),
                 static_cast<long long>(minimum), static_cast<long long>(maximum));
        return value;
    }
    int64_t ReadSInt64(uint32_t tag)
    {
        RequireWireType(tag, WireType::Varint);
        return google::protobuf::internal::WireFormatLite::ZigZagDecode64(ReadVarint64());
    }
    // 0 or 1.
    bool ReadBool(uint32_t tag);
    float ReadFloat(uint32_t tag)
    {
        if (TagWireType(tag) == WireType::Fixed32)
            return std::bit_cast<float>(ReadFixed32());
        if (TagWireType(tag) == WireType::Fixed64)
            return static_cast<float>(std::bit_cast<double>(ReadFixed64()));
        FailWireType(tag);
    }
    Ref<System::String> ReadString(uint32_t tag);

    // A nested message: checks its length against the bytes that remain, counts it against the
    // recursion limit and makes it the stream's limit until EndMessage.
    In::Limit BeginMessage(uint32_t tag)
    {
        RequireWireType(tag, WireType::LengthDelimited);
        const int32_t length = ReadLength();
        if (!Input().IncrementRecursionDepth())
            Fail("The message nests more than %d levels deep.", kRecursionLimit);
        return Input().PushLimit(length);
    }
    void EndMessage(In::Limit limit)
    {
        Input().PopLimit(limit);
        Input().DecrementRecursionDepth();
    }
    // A root message behind a 4-byte little-endian length; false, reading nothing, at the end of
    // the data. A length the data cannot hold fails.
    bool BeginFixed32Length(In::Limit& limit);
    void EndFixed32Length(In::Limit limit) { Input().PopLimit(limit); }

    void RequireWireType(uint32_t tag, WireType type)
    {
        if (TagWireType(tag) != type)
            FailWireType(tag);
    }

    // Object references of the current length-prefixed message, numbered from 1. Registering takes
    // the next number only.
    void RegisterReference(int32_t number, System::Object* object);
    System::Object* FindReference(int32_t number);
    int32_t get_ReferenceCount() { return m_References.IsNull() ? 0 : m_References->Count(); }
    void ResetReferences();
    // Counts an object reference against the recursion limit.
    void EnterReference()
    {
        if (!Input().IncrementRecursionDepth())
            Fail("The message nests more than %d levels deep.", kRecursionLimit);
    }
    void LeaveReference() { Input().DecrementRecursionDepth(); }

    In& Input() { return *std::launder(reinterpret_cast<In*>(m_Input)); }

    [[noreturn]] static void FailTruncated();
    [[noreturn]] static void FailWireType(uint32_t tag);
    [[noreturn]] static void FailTag(uint32_t tag);

private:
    int32_t ReadLength()
    {
        uint32_t length;
        if (!Input().ReadVarint32(&length))
            FailTruncated();
        if (length > static_cast<uint32_t>(Input().BytesUntilLimit()))
            Fail("A length of %u passes the %d bytes that remain.", length, Input().BytesUntilLimit());
        return static_cast<int32_t>(length);
    }
    int64_t NarrowVarint(int64_t minimum)
    {
        const uint64_t raw = ReadVarint64();
        // Signed narrow values arrive sign-extended to 64 bits; unsigned ones as they are.
        return minimum < 0 ? static_cast<int64_t>(raw) : (raw > INT64_MAX ? -1 : static_cast<int64_t>(raw));
    }
    int64_t ReadIntegerSlow(uint32_t tag, int64_t minimum, int64_t maximum);
    void Start(int32_t offset, int32_t count);

    // Never destroyed: a flat-array stream owns nothing, and the array it reads is m_Data.
    alignas(In) unsigned char m_Input[sizeof(In)];
};
} // namespace Mirel::ProtoWire
