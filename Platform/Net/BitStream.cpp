/*
 * Packs values into a byte vector bit by bit and takes them out again through a separate read
 * position, so one stream can be written and read in turn. Integers, floats and addresses pass
 * through WriteBits, which copies whole bytes when it can and otherwise goes bit by bit, and come
 * back through ReadBits, which checks the length before taking anything. No types or field names
 * are stored, so a reader must ask for the same values in the same order as they were written.
 */
#include "Platform/Net/BitStream.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>

namespace Mirel::Net
{
std::string SystemAddress::ToString(bool withPort) const
{
    const uint32_t host = ntohl(binaryAddress);
    char text[32];
    if (withPort)
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", host >> 24, (host >> 16) & 0xFF, (host >> 8) & 0xFF,
                      host & 0xFF, static_cast<unsigned>(port));
    else
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u", host >> 24, (host >> 16) & 0xFF, (host >> 8) & 0xFF,
                      host & 0xFF);
    return text;
}

bool SystemAddress::FromString(const std::string& text)
{
    const size_t colon = text.find(':');
    const std::string host = text.substr(0, colon);
    in_addr parsed{};
    if (inet_pton(AF_INET, host.c_str(), &parsed) != 1)
        return false;
    // Text without a colon keeps the current port. Both fields are assigned at the very end, so a
    // failure on the way changes neither.
    uint16_t parsedPort = port;
    if (colon != std::string::npos)
    {
        const std::string digits = text.substr(colon + 1);
        // Digits alone, five at most, keep std::stoul from throwing. "70000" passes here and is
        // refused by the range check below.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const unsigned long value = std::stoul(digits);
        if (value > 0xFFFF)
            return false;
        parsedPort = static_cast<uint16_t>(value);
    }
    binaryAddress = parsed.s_addr;
    port = parsedPort;
    return true;
}

BitStream::BitStream(const uint8_t* data, size_t byteCount) : BitStream(data, byteCount, byteCount * 8) {}

// The bit count is capped at what the bytes hold: for two bytes, 13 stays 13 and 20 becomes 16.
BitStream::BitStream(const uint8_t* data, size_t byteCount, size_t bitCount)
    : m_Data(data, data + byteCount), m_BitsWritten(bitCount < byteCount * 8 ? bitCount : byteCount * 8)
{
}

// The read position is cleared along with the size, because the unread count is their unsigned
// difference and would wrap if the position stayed ahead.
void BitStream::Reset()
{
    m_Data.clear();
    m_BitsWritten = 0;
    m_ReadOffset = 0;
}

void BitStream::WriteBit(bool bit)
{
    // A new byte starts as zero, so a false bit needs no store. The tenth bit (m_BitsWritten is 9)
    // lands in byte 1 under mask 0x40.
    if (m_BitsWritten % 8 == 0)
        m_Data.push_back(0);
    if (bit)
        m_Data[m_BitsWritten / 8] |= static_cast<uint8_t>(0x80u >> (m_BitsWritten % 8));
    ++m_BitsWritten;
}

// Has no bounds check of its own: callers must first make sure that an unread bit exists.
bool BitStream::ReadBit()
{
    const bool bit = (m_Data[m_ReadOffset / 8] & (0x80u >> (m_ReadOffset % 8))) != 0;
    ++m_ReadOffset;
    return bit;
}

void BitStream::WriteBits(const uint8_t* data, size_t bitCount, bool rightAligned)
{
    // On a byte boundary, whole bytes have the same layout in both alignments, so they can be
    // copied at once.
    if (m_BitsWritten % 8 == 0 && bitCount % 8 == 0)
    {
        m_Data.insert(m_Data.end(), data, data + bitCount / 8);
        m_BitsWritten += bitCount;
        return;
    }
    // Twelve bits take all of data[0], then four bits of data[1]: right-aligned from bit 3 down,
    // so 0x0C gives 1100, otherwise from bit 7 down, so 0xC0 gives the same.
    for (size_t byte = 0; bitCount > 0; ++byte)
    {
        const size_t take = bitCount < 8 ? bitCount : 8;
        const unsigned value = data[byte];
        // The bits of this byte, most significant of those taken first.
        const unsigned first = rightAligned ? take - 1 : 7;
        for (size_t i = 0; i < take; ++i)
            WriteBit(((value >> (first - i)) & 1u) != 0);
        bitCount -= take;
    }
}

bool BitStream::ReadBits(uint8_t* out, size_t bitCount, bool rightAligned)
{
    // Checked for the whole request up front, so a failure consumes nothing and writes nothing to
    // out.
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    for (size_t byte = 0; bitCount > 0; ++byte)
    {
        const size_t take = bitCount < 8 ? bitCount : 8;
        unsigned value = 0;
        for (size_t i = 0; i < take; ++i)
            value = (value << 1) | (ReadBit() ? 1u : 0u);
        // The bits were gathered at the low end. For a partial byte of four bits, 1100 is 0x0C and
        // moves up to 0xC0; a full byte shifts by zero.
        if (!rightAligned)
            value <<= (8 - take);
        out[byte] = static_cast<uint8_t>(value);
        bitCount -= take;
    }
    return true;
}

void BitStream::Write(bool value)
{
    WriteBit(value);
}

void BitStream::WriteUInt8(uint8_t value)
{
    WriteBits(&value, 8);
}

void BitStream::WriteUInt16(uint16_t value)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    WriteBits(bytes, 16);
}

void BitStream::WriteUInt32(uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                              static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    WriteBits(bytes, 32);
}

void BitStream::WriteUInt64(uint64_t value)
{
    WriteUInt32(static_cast<uint32_t>(value >> 32));
    WriteUInt32(static_cast<uint32_t>(value));
}

void BitStream::WriteFloat(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    WriteUInt32(bits);
}

void BitStream::WriteAddress(const SystemAddress& address)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &address.binaryAddress, 4);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(~byte);
    WriteBits(bytes, 32);
    WriteUInt16(address.port);
}

bool BitStream::Read(bool& value)
{
    if (GetNumberOfUnreadBits() < 1)
        return false;
    value = ReadBit();
    return true;
}

bool BitStream::ReadUInt8(uint8_t& value)
{
    return ReadBits(&value, 8);
}

bool BitStream::ReadUInt16(uint16_t& value)
{
    uint8_t bytes[2];
    if (!ReadBits(bytes, 16))
        return false;
    value = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
    return true;
}

bool BitStream::ReadUInt32(uint32_t& value)
{
    uint8_t bytes[4];
    if (!ReadBits(bytes, 32))
        return false;
    value = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    return true;
}

bool BitStream::ReadUInt64(uint64_t& value)
{
    // Both halves are checked together. Otherwise a stream with 40 bits left would lose its high
    // half before the low one failed.
    if (GetNumberOfUnreadBits() < 64)
        return false;
    uint32_t high = 0;
    uint32_t low = 0;
    ReadUInt32(high);
    ReadUInt32(low);
    value = (uint64_t{high} << 32) | low;
    return true;
}

bool BitStream::ReadInt32(int32_t& value)
{
    uint32_t bits = 0;
    if (!ReadUInt32(bits))
        return false;
    value = static_cast<int32_t>(bits);
    return true;
}

bool BitStream::ReadInt64(int64_t& value)
{
    uint64_t bits = 0;
    if (!ReadUInt64(bits))
        return false;
    value = static_cast<int64_t>(bits);
    return true;
}

bool BitStream::ReadFloat(float& value)
{
    uint32_t bits = 0;
    if (!ReadUInt32(bits))
        return false;
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

bool BitStream::ReadAddress(SystemAddress& address)
{
    // The 32 address bits and 16 port bits are checked together, which is why the results of the
    // two reads below can be ignored.
    if (GetNumberOfUnreadBits() < 48)
        return false;
    uint8_t bytes[4];
    ReadBits(bytes, 32);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(~byte);
    std::memcpy(&address.binaryAddress, bytes, 4);
    ReadUInt16(address.port);
    return true;
}

// Moves the other stream's read position to its end. The other stream must not be this one, since
// each bit written would add another to read.
void BitStream::WriteUnreadBitsOf(BitStream& other)
{
    while (other.GetNumberOfUnreadBits() > 0)
        WriteBit(other.ReadBit());
}

bool BitStream::SetReadOffset(size_t bitOffset)
{
    // An offset equal to the written bits is allowed and means that nothing is left to read.
    if (bitOffset > m_BitsWritten)
        return false;
    m_ReadOffset = bitOffset;
    return true;
}
} // namespace Mirel::Net
