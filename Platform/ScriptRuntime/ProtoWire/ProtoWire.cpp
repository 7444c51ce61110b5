#include "Platform/ScriptRuntime/ProtoWire/ProtoWire.h"

#include "Platform/ScriptRuntime/ProtoWire/ProtoWireClasses.h"

#include <cstdarg>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Mirel::ProtoWire
{
using ScriptRuntime::New;

void Fail(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    System::Exception* exception = ScriptRuntime::NewExceptionFormatV(ProtoException::StaticClass(), format, arguments);
    va_end(arguments);
    ScriptRuntime::RuntimeApiRaiseException(exception);
}

// --- Writer ---------------------------------------------------------------------------------------

ProtoWriter::ProtoWriter() = default;

ProtoWriter::ProtoWriter(int32_t capacity)
{
    if (capacity < 0)
        ScriptRuntime::ThrowArgumentOutOfRange("capacity");
    if (capacity > 0)
        m_Buffer = ByteArray::New(capacity);
}

Ref<ByteArray> ProtoWriter::ToArray()
{
    Ref<ByteArray> bytes = ByteArray::New(m_Length);
    if (m_Length > 0)
        std::memcpy(bytes->Data(), m_Buffer->Data(), static_cast<size_t>(m_Length));
    return bytes;
}

void ProtoWriter::Clear()
{
    m_Length = 0;
    m_Depth = 0;
    ResetReferences();
}

void ProtoWriter::Grow(size_t bytes)
{
    const int64_t needed = int64_t{m_Length} + static_cast<int64_t>(bytes);
    if (needed > ScriptRuntime::kMaxArrayLength)
        Fail("The written data passes %lld bytes.", static_cast<long long>(ScriptRuntime::kMaxArrayLength));
    int64_t capacity = m_Buffer.IsNull() ? 256 : int64_t{m_Buffer->GetLength()} * 2;
    if (capacity < needed)
        capacity = needed;
    if (capacity > ScriptRuntime::kMaxArrayLength)
        capacity = ScriptRuntime::kMaxArrayLength;
    Ref<ByteArray> grown = ByteArray::New(static_cast<int32_t>(capacity));
    if (m_Length > 0)
        std::memcpy(grown->Data(), m_Buffer->Data(), static_cast<size_t>(m_Length));
    m_Buffer = grown;
}

void ProtoWriter::WriteLongVarint(uint64_t value)
{
    uint8_t* at = Reserve(10);
    m_Length += static_cast<int32_t>(Out::WriteVarint64ToArray(value, at) - at);
}

void ProtoWriter::WidenLength(int32_t start, uint32_t length)
{
    const int32_t extra = static_cast<int32_t>(Out::VarintSize32(length)) - 1;
    Reserve(static_cast<size_t>(extra));
    uint8_t* data = m_Buffer->Data();
    std::memmove(data + start + 1 + extra, data + start + 1, length);
    Out::WriteVarint32ToArray(length, data + start);
    m_Length += extra;
}

namespace
{
// The leading ASCII units narrowed to bytes; returns how many were copied. Sixteen units a step
// while a whole block is ASCII, the rest one by one up to the first unit that is not.
size_t CopyLeadingAscii(const char16_t* units, size_t count, uint8_t* out)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; i + 16 <= count; i += 16)
    {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
        const __m128i above = _mm_and_si128(_mm_or_si128(first, second), high);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128())) != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(first, second));
    }
#endif
    for (; i < count && units[i] < 0x80; ++i)
        out[i] = static_cast<uint8_t>(units[i]);
    return i;
}
} // namespace

void ProtoWriter::WriteString(const System::String* value)
{
    const size_t units = static_cast<size_t>(value->GetLength());
    // Up to three bytes per unit; a surrogate pair is four bytes for two units.
    Reserve(units * 3 + 5);
    const int32_t start = m_Length;
    uint8_t* out = m_Buffer->Data() + start + 1;
    // Save-file texts are ids and names, nearly always ASCII: those go through without decoding;
    // the converter takes the rest from the first unit that is not.
    const char16_t* chars = value->GetChars();
    size_t bytes = CopyLeadingAscii(chars, units, out);
    if (bytes < units)
        bytes += ScriptRuntime::ConvertUTF16ToUTF8(chars + bytes, units - bytes, reinterpret_cast<char*>(out + bytes));
    m_Length += 1 + static_cast<int32_t>(bytes);
    if (bytes < 0x80u)
        m_Buffer->Data()[start] = static_cast<uint8_t>(bytes);
    else
        WidenLength(start, static_cast<uint32_t>(bytes));
}

// The slot of the object, or of the empty slot where it would go.
int32_t ProtoWriter::ReferenceSlot(System::Object* object) const
{
    const uint32_t mask = static_cast<uint32_t>(m_ReferenceKeys->GetLength()) - 1;
    uint32_t slot = static_cast<uint32_t>((reinterpret_cast<uintptr_t>(object) >> 4) * 0x9E3779B97F4A7C15ull >> 32) & mask;
    const Ref<System::Object>* keys = m_ReferenceKeys->Data();
    while (!keys[slot].IsNull() && keys[slot].GetObject() != object)
        slot = (slot + 1) & mask;
    return static_cast<int32_t>(slot);
}

int32_t ProtoWriter::FindReference(System::Object* object)
{
    if (m_ReferenceCount == 0)
        return 0;
    return m_ReferenceNumbers->Data()[ReferenceSlot(object)];
}

int32_t ProtoWriter::AddReference(System::Object* object)
{
    if (m_ReferenceKeys.IsNull() || (m_ReferenceCount + 1) * 2 > m_ReferenceKeys->GetLength())
        GrowReferences();
    const int32_t slot = ReferenceSlot(object);
    m_ReferenceKeys->Data()[slot] = Ref<System::Object>(object);
    m_ReferenceNumbers->Data()[slot] = ++m_ReferenceCount;
    return m_ReferenceCount;
}

void ProtoWriter::GrowReferences()
{
    const int32_t capacity = m_ReferenceKeys.IsNull() ? 64 : m_ReferenceKeys->GetLength() * 2;
    if (capacity <= 0 || capacity > (1 << 30))
        Fail("Too many object references.");
    RehashReferences(capacity, INT32_MAX);
}

void ProtoWriter::RehashReferences(int32_t capacity, int32_t keepThrough)
{
    Ref<ReferenceKeys> oldKeys = m_ReferenceKeys;
    Ref<ReferenceNumbers> oldNumbers = m_ReferenceNumbers;
    m_ReferenceKeys = ReferenceKeys::New(capacity);
    m_ReferenceNumbers = ReferenceNumbers::New(capacity);
    if (oldKeys.IsNull())
        return;
    for (int32_t i = 0; i < oldKeys->GetLength(); ++i)
    {
        if (oldKeys->Data()[i].IsNull() || oldNumbers->Data()[i] > keepThrough)
            continue;
        const int32_t slot = ReferenceSlot(oldKeys->Data()[i].GetObject());
        m_ReferenceKeys->Data()[slot] = oldKeys->Data()[i];
        m_ReferenceNumbers->Data()[slot] = oldNumbers->Data()[i];
    }
}

ProtoWriter::Mark ProtoWriter::GetMark(bool newNumbering)
{
    Mark mark{m_Length, m_Depth, m_ReferenceCount, nullptr, nullptr};
    if (newNumbering && m_ReferenceCount > 0)
    {
        // Only a root written after a bare message finds references: their tables go aside whole,
        // and the root numbers from 1 in tables of its own.
        mark.keys = m_ReferenceKeys;
        mark.numbers = m_ReferenceNumbers;
        m_ReferenceKeys = nullptr;
        m_ReferenceNumbers = nullptr;
        m_ReferenceCount = 0;
    }
    return mark;
}

void ProtoWriter::RewindTo(const Mark& mark)
{
    m_Length = mark.length;
    m_Depth = mark.depth;
    if (!mark.keys.IsNull())
    {
        m_ReferenceKeys = mark.keys;
        m_ReferenceNumbers = mark.numbers;
        m_ReferenceCount = mark.referenceCount;
        return;
    }
    if (m_ReferenceCount <= mark.referenceCount)
        return;
    if (mark.referenceCount == 0)
        ResetReferences();
    else
    {
        // Open addressing cannot drop entries in place without breaking the probe runs of the rest.
        RehashReferences(m_ReferenceKeys->GetLength(), mark.referenceCount);
        m_ReferenceCount = mark.referenceCount;
    }
}

void ProtoWriter::ResetReferences()
{
    if (m_ReferenceCount > 0)
    {
        for (int32_t i = 0; i < m_ReferenceKeys->GetLength(); ++i)
        {
            m_ReferenceKeys->Data()[i] = nullptr;
            m_ReferenceNumbers->Data()[i] = 0;
        }
    }
    m_ReferenceCount = 0;
}

// --- Reader ---------------------------------------------------------------------------------------

ProtoReader::ProtoReader(Ref<ByteArray> data)
{
    if (data.IsNull())
        ScriptRuntime::ThrowArgumentNullParameter("data");
    m_Data = data;
    Start(0, data->GetLength());
}

ProtoReader::ProtoReader(Ref<ByteArray> data, int32_t offset, int32_t count)
{
    if (data.IsNull())
        ScriptRuntime::ThrowArgumentNullParameter("data");
    if (offset < 0 || count < 0 || offset > data->GetLength() - count)
        ScriptRuntime::Raise<System::ArgumentException>("The range lies outside the array.");
    m_Data = data;
    Start(offset, count);
}

void ProtoReader::Start(int32_t offset, int32_t count)
{
    In* input = new (m_Input) In(m_Data->Data() + offset, count);
    input->SetRecursionLimit(kRecursionLimit);
    // The whole range is the outermost limit, so that every length is checked against it.
    input->PushLimit(count);
}

void ProtoReader::FailTruncated()
{
    Fail("The data ends inside a field.");
}

void ProtoReader::FailWireType(uint32_t tag)
{
    Fail("Field %u cannot be read from wire type %u.", TagField(tag), tag & 7u);
}

void ProtoReader::FailTag(uint32_t tag)
{
    if (tag == 0 || TagField(tag) == 0)
        Fail("Invalid field number 0 (or a tag that is no varint).");
    if (TagWireType(tag) == WireType::EndGroup)
        Fail("An end-group key for field %u outside a group.", TagField(tag));
    Fail("Invalid wire type %u for field %u.", tag & 7u, TagField(tag));
}

void ProtoReader::SkipField(uint32_t tag)
{
    if (!google::protobuf::internal::WireFormatLite::SkipField(&Input(), tag))
        Fail("Field %u of wire type %u cannot be skipped: the data ends or a group is malformed.", TagField(tag),
             tag & 7u);
}

int64_t ProtoReader::ReadIntegerSlow(uint32_t tag, int64_t minimum, int64_t maximum)
{
    int64_t value;
    switch (TagWireType(tag))
    {
    case WireType::Fixed32:
    {
        const uint32_t raw = ReadFixed32();
        value = minimum < 0 ? int64_t{static_cast<int32_t>(raw)} : int64_t{raw};
        break;
    }
    case WireType::Fixed64:
    {
        const uint64_t raw = ReadFixed64();
        if (minimum >= 0 && raw > static_cast<uint64_t>(maximum))
            Fail("Field %u holds %llu, more than %lld.", TagField(tag), static_cast<unsigned long long>(raw),
                 static_cast<long long>(maximum));
        value = static_cast<int64_t>(raw);
        break;
    }
    default:
        FailWireType(tag);
    }
    if (value < minimum || value > maximum)
        Fail("Field %u holds %lld, outside %lld to %lld.", TagField(tag), static_cast<long long>(value),
             static_cast<long long>(minimum), static_cast<long long>(maximum));
    return value;
}

bool ProtoReader::ReadBool(uint32_t tag)
{
    const uint64_t value = TagWireType(tag) == WireType::Varint ? ReadVarint64()
                                                                 : static_cast<uint64_t>(ReadIntegerSlow(tag, 0, INT64_MAX));
    if (value > 1)
        Fail("Field %u holds %llu, which is no bool.", TagField(tag), static_cast<unsigned long long>(value));
    return value == 1;
}

Ref<System::String> ProtoReader::ReadString(uint32_t tag)
{
    RequireWireType(tag, WireType::LengthDelimited);
    const int32_t length = ReadLength();
    const void* data = nullptr;
    int size = 0;
    Input().GetDirectBufferPointerInline(&data, &size);
    // ReadLength checked the length against the limit, which lies within the array.
    Ref<System::String> text = System::String::New(static_cast<const char*>(data), static_cast<size_t>(length));
    Input().Skip(length);
    return text;
}

bool ProtoReader::BeginFixed32Length(In::Limit& limit)
{
    if (Input().BytesUntilLimit() == 0)
        return false;
    const uint32_t length = ReadFixed32();
    if (length > static_cast<uint32_t>(Input().BytesUntilLimit()))
        Fail("A length prefix of %u passes the %d bytes that remain.", length, Input().BytesUntilLimit());
    limit = Input().PushLimit(static_cast<int>(length));
    return true;
}

void ProtoReader::RegisterReference(int32_t number, System::Object* object)
{
    if (m_References.IsNull())
        m_References = ReferenceObjects::New();
    if (number != m_References->Count() + 1)
        Fail("Reference number %d is given out of order (the next is %d).", number, m_References->Count() + 1);
    m_References->Add(Ref<System::Object>(object));
}

System::Object* ProtoReader::FindReference(int32_t number)
{
    if (number < 1 || number > get_ReferenceCount())
        Fail("Reference number %d was never introduced (%d were).", number, get_ReferenceCount());
    return (*m_References)[number - 1].GetObject();
}

void ProtoReader::ResetReferences()
{
    if (!m_References.IsNull())
        m_References->Clear();
}

void RegisterProtoWireClasses(ScriptRuntime::AssemblyImage* image)
{
    ScriptRuntime::RegisterEnum<WireType>(image);
    ScriptRuntime::RegisterClass<ProtoException>(image);
    ScriptRuntime::RegisterClass<ProtoWriter>(image);
    ScriptRuntime::RegisterClass<ProtoReader>(image);
}
} // namespace Mirel::ProtoWire
