/*
 * Writes and reads the preferences file by hand in the protobuf wire encoding. A file is two
 * frames, each a four-byte little-endian length and a message: first a header with the format
 * version, then the model, whose fields 1 to 4 hold the bool, string, int and float entries. Each
 * entry has its key in field 1 and its value in field 2. Writing builds messages from the inside
 * out, as a length must be known before its bytes; reading goes through Reader, which checks
 * bounds before it advances. Field numbers and wire types must match on both sides.
 */
#include "Game/Persistence/KeyValue/XboxPrefsWire.h"

#include <cstring>
#include <type_traits>

namespace Game::Persistence
{
namespace
{
constexpr uint32_t kVarint = 0;
constexpr uint32_t kFixed64 = 1;
constexpr uint32_t kLengthDelimited = 2;
constexpr uint32_t kFixed32 = 5;

// Seven bits a byte, lowest first, with the high bit set on all but the last. 300 becomes AC 02:
// the low seven bits are 2C, marked with 80, and 300 >> 7 leaves 2.
void PutVarint(std::vector<uint8_t>& out, uint64_t value)
{
    while (value >= 0x80)
    {
        out.push_back(uint8_t(value | 0x80));
        value >>= 7;
    }
    out.push_back(uint8_t(value));
}

void PutKey(std::vector<uint8_t>& out, uint32_t field, uint32_t wire)
{
    // The wire type takes the low three bits: field 2 as fixed32 is 2 << 3 | 5, the byte 15 in
    // hex.
    PutVarint(out, (uint64_t(field) << 3) | wire);
}

void PutBytes(std::vector<uint8_t>& out, uint32_t field, const void* data, size_t size)
{
    PutKey(out, field, kLengthDelimited);
    PutVarint(out, size);
    const auto* begin = static_cast<const uint8_t*>(data);
    out.insert(out.end(), begin, begin + size);
}

void PutFrame(std::vector<uint8_t>& out, const std::vector<uint8_t>& message)
{
    const uint32_t size = uint32_t(message.size());
    // Written byte by byte so the order does not depend on the machine: a message of 7 bytes
    // starts with 07 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(size >> shift));
    out.insert(out.end(), message.begin(), message.end());
}

template <class T>
void PutEntryKey(std::vector<uint8_t>& entry, const PrefsPair<T>& pair)
{
    // A null key is written by leaving the field out, while an empty key is written with length 0.
    // ReadEntry relies on this difference to restore hasKey.
    if (pair.hasKey)
        PutBytes(entry, 1, pair.key.data(), pair.key.size());
}

// The value is written even when false. Key "a" with true gives 0A 01 61 10 01.
std::vector<uint8_t> Entry(const PrefsPair<bool>& pair)
{
    std::vector<uint8_t> entry;
    PutEntryKey(entry, pair);
    PutKey(entry, 2, kVarint);
    PutVarint(entry, pair.value ? 1 : 0);
    return entry;
}

std::vector<uint8_t> Entry(const PrefsPair<std::string>& pair)
{
    std::vector<uint8_t> entry;
    PutEntryKey(entry, pair);
    // A null string is left out just as a null key is, so it does not come back as an empty one.
    if (pair.hasValue)
        PutBytes(entry, 2, pair.value.data(), pair.value.size());
    return entry;
}

std::vector<uint8_t> Entry(const PrefsPair<int32_t>& pair)
{
    std::vector<uint8_t> entry;
    PutEntryKey(entry, pair);
    PutKey(entry, 2, kVarint);
    // Two's complement: a negative value takes ten bytes, as the wire's int32 does.
    PutVarint(entry, uint64_t(int64_t(pair.value)));
    return entry;
}

std::vector<uint8_t> Entry(const PrefsPair<float>& pair)
{
    std::vector<uint8_t> entry;
    PutEntryKey(entry, pair);
    PutKey(entry, 2, kFixed32);
    uint32_t bits = 0;
    // Copies the bit pattern, so the float returns exactly as it was: 1.0 is 3F800000 and is
    // stored as 00 00 80 3F.
    std::memcpy(&bits, &pair.value, sizeof(bits));
    for (int shift = 0; shift < 32; shift += 8)
        entry.push_back(uint8_t(bits >> shift));
    return entry;
}

template <class T>
void PutList(std::vector<uint8_t>& model, uint32_t field, const std::vector<PrefsPair<T>>& pairs)
{
    for (const PrefsPair<T>& pair : pairs)
    {
        // Each pair becomes its own length-delimited field under the same number, so the order in
        // the file is the order of the list.
        const std::vector<uint8_t> entry = Entry(pair);
        PutBytes(model, field, entry.data(), entry.size());
    }
}

// One message's fields, bounds-checked.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_At(data), m_End(data + size) {}
    bool AtEnd() const { return m_At == m_End; }
    bool Varint(uint64_t& value)
    {
        value = 0;
        for (int shift = 0; shift < 70; shift += 7)
        {
            if (m_At == m_End)
                return false;
            const uint8_t byte = *m_At++;
            // The tenth byte has room for bit 63 alone. Anything above 1 would overflow 64 bits or
            // carry on to an eleventh byte, so it is refused.
            if (shift == 63 && byte > 1)
                return false;
            value |= uint64_t(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0)
                return true;
        }
        return false;
    }
    bool Key(uint32_t& field, uint32_t& wire)
    {
        uint64_t key = 0;
        // Field number 0 and numbers above 29 bits are not valid in this encoding and are taken as
        // damage.
        if (!Varint(key) || (key >> 3) == 0 || (key >> 3) > 0x1fffffff)
            return false;
        field = uint32_t(key >> 3);
        wire = uint32_t(key & 7);
        return true;
    }
    bool Bytes(const uint8_t*& data, size_t& size)
    {
        uint64_t length = 0;
        // The length is compared with what remains before the pointer moves. Adding it first could
        // overflow on a huge length from a damaged file.
        if (!Varint(length) || length > uint64_t(m_End - m_At))
            return false;
        data = m_At;
        size = size_t(length);
        m_At += size;
        return true;
    }
    bool Fixed32(uint32_t& value)
    {
        if (m_End - m_At < 4)
            return false;
        value = uint32_t(m_At[0]) | uint32_t(m_At[1]) << 8 | uint32_t(m_At[2]) << 16 | uint32_t(m_At[3]) << 24;
        m_At += 4;
        return true;
    }
    // Steps over a field by its wire type alone, which lets readers pass fields they do not know.
    // Other wire types have no length that could be worked out here, so they fail the read.
    bool Skip(uint32_t wire)
    {
        uint64_t varint = 0;
        const uint8_t* data = nullptr;
        size_t size = 0;
        uint32_t fixed = 0;
        switch (wire)
        {
        case kVarint:
            return Varint(varint);
        case kFixed64:
            return Fixed32(fixed) && Fixed32(fixed);
        case kLengthDelimited:
            return Bytes(data, size);
        case kFixed32:
            return Fixed32(fixed);
        default:
            return false;
        }
    }

private:
    const uint8_t* m_At;
    const uint8_t* m_End;
};

// Declared without a general body, so a new kind does not build until it has its own
// specialization. In each of them an unexpected wire type is skipped and the pair's value left
// unchanged; false means damaged bytes.
template <class T>
bool ReadValue(Reader& reader, uint32_t wire, PrefsPair<T>& pair);

template <>
bool ReadValue(Reader& reader, uint32_t wire, PrefsPair<bool>& pair)
{
    uint64_t value = 0;
    if (wire != kVarint)
        return reader.Skip(wire);
    if (!reader.Varint(value))
        return false;
    pair.value = value != 0;
    return true;
}

template <>
bool ReadValue(Reader& reader, uint32_t wire, PrefsPair<int32_t>& pair)
{
    uint64_t value = 0;
    if (wire != kVarint)
        return reader.Skip(wire);
    if (!reader.Varint(value))
        return false;
    // Keeps the low 32 bits, which undoes the sign extension of the writer: -1 is stored as 64 set
    // bits and comes back as -1.
    pair.value = int32_t(uint32_t(value));
    return true;
}

template <>
bool ReadValue(Reader& reader, uint32_t wire, PrefsPair<float>& pair)
{
    uint32_t bits = 0;
    if (wire != kFixed32)
        return reader.Skip(wire);
    if (!reader.Fixed32(bits))
        return false;
    std::memcpy(&pair.value, &bits, sizeof(bits));
    return true;
}

template <>
bool ReadValue(Reader& reader, uint32_t wire, PrefsPair<std::string>& pair)
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (wire != kLengthDelimited)
        return reader.Skip(wire);
    if (!reader.Bytes(data, size))
        return false;
    pair.hasValue = true;
    pair.value.assign(reinterpret_cast<const char*>(data), size);
    return true;
}

template <class T>
bool ReadEntry(const uint8_t* data, size_t size, std::vector<PrefsPair<T>>& list)
{
    PrefsPair<T> pair;
    // Only a string can lack a value, so the other kinds count as having one from the start; a
    // string gets it when field 2 is read.
    pair.hasValue = !std::is_same_v<T, std::string>;
    Reader reader(data, size);
    while (!reader.AtEnd())
    {
        uint32_t field = 0;
        uint32_t wire = 0;
        if (!reader.Key(field, wire))
            return false;
        if (field == 1 && wire == kLengthDelimited)
        {
            const uint8_t* key = nullptr;
            size_t length = 0;
            if (!reader.Bytes(key, length))
                return false;
            pair.hasKey = true;
            pair.key.assign(reinterpret_cast<const char*>(key), length);
        }
        else if (field == 2)
        {
            if (!ReadValue(reader, wire, pair))
                return false;
        }
        else if (!reader.Skip(wire))
            return false;
    }
    // Added only after the entry has been read to its end. Fields may come in any order, and a
    // repeated one overwrites the earlier.
    list.push_back(std::move(pair));
    return true;
}

bool ReadFrame(const uint8_t*& at, const uint8_t* end, const uint8_t*& message, size_t& size)
{
    if (end - at < 4)
        return false;
    const uint32_t length = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
    at += 4;
    // Checked after the four length bytes are passed, so a frame may end exactly at the end of the
    // file but not beyond it.
    if (length > uint64_t(end - at))
        return false;
    message = at;
    size = length;
    at += length;
    return true;
}
} // namespace

std::vector<uint8_t> XboxPrefsWire::WriteFile(const PrefsData& data)
{
    std::vector<uint8_t> header;
    PutKey(header, 1, kVarint);
    PutVarint(header, kFormatVersion);
    std::vector<uint8_t> model;
    PutList(model, 1, data.bools);
    PutList(model, 2, data.strings);
    PutList(model, 3, data.ints);
    PutList(model, 4, data.floats);
    std::vector<uint8_t> file;
    // ReadFile expects the header frame first, as it checks the version before it looks at the
    // model.
    PutFrame(file, header);
    PutFrame(file, model);
    return file;
}

std::string XboxPrefsWire::ReadFile(const uint8_t* bytes, size_t size, PrefsData& data)
{
    // Clears whatever the caller passed in. After an error data can hold the entries read so far,
    // so it is to be used only when the returned text is empty.
    data = PrefsData();
    const uint8_t* at = bytes;
    const uint8_t* end = bytes + size;
    const uint8_t* message = nullptr;
    size_t length = 0;
    if (!ReadFrame(at, end, message, length))
        return "The header's length runs past the end of the file.";
    Reader header(message, length);
    uint64_t version = 0;
    while (!header.AtEnd())
    {
        uint32_t field = 0;
        uint32_t wire = 0;
        if (!header.Key(field, wire))
            return "The header is damaged.";
        if (field == 1 && wire == kVarint)
        {
            if (!header.Varint(version))
                return "The header is damaged.";
        }
        else if (!header.Skip(wire))
            return "The header is damaged.";
    }
    // Compared after the whole header is read; a header without a version field is compared as 0.
    if (version != uint64_t(kFormatVersion))
        return "The header carries an unknown format version.";
    if (!ReadFrame(at, end, message, length))
        return "The model's length runs past the end of the file.";
    Reader model(message, length);
    while (!model.AtEnd())
    {
        uint32_t field = 0;
        uint32_t wire = 0;
        if (!model.Key(field, wire))
            return "The model is damaged.";
        const uint8_t* entry = nullptr;
        size_t entrySize = 0;
        if (field >= 1 && field <= 4 && wire == kLengthDelimited)
        {
            if (!model.Bytes(entry, entrySize))
                return "The model is damaged.";
            // The numbers must match the PutList calls in WriteFile, since the field number alone
            // decides which list an entry joins. One damaged entry fails the whole file rather
            // than being dropped, so Load can turn to the previous copy.
            const bool read = field == 1   ? ReadEntry(entry, entrySize, data.bools)
                              : field == 2 ? ReadEntry(entry, entrySize, data.strings)
                              : field == 3 ? ReadEntry(entry, entrySize, data.ints)
                                           : ReadEntry(entry, entrySize, data.floats);
            if (!read)
                return "An entry of the model is damaged.";
        }
        else if (!model.Skip(wire))
            return "The model is damaged.";
    }
    return std::string();
}

} // namespace Game::Persistence
