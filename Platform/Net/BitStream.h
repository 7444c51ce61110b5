#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The transport's bit stream: values packed bit by bit with no alignment, each byte filled from its
// most significant bit, multi-byte values big-endian, system addresses with their IPv4 bytes
// inverted. A stream either owns the bytes it writes or reads a copy of received bytes. Reads never
// run past the written bits: a read that would fails, leaves its output alone and keeps the read
// position. One thread at a time.

namespace Mirel::Net
{
// An IPv4 address (network byte order, as sockets hold it) and a port (host order).
struct SystemAddress
{
    uint32_t binaryAddress = 0;
    uint16_t port = 0;

    bool IsUnassigned() const { return binaryAddress == 0 && port == 0; }
    // "a.b.c.d:port"; the address alone when withPort is false.
    std::string ToString(bool withPort = true) const;
    // Parses "a.b.c.d" or "a.b.c.d:port"; false (and nothing changed) on anything else.
    bool FromString(const std::string& text);
    friend bool operator==(const SystemAddress& a, const SystemAddress& b)
    {
        return a.binaryAddress == b.binaryAddress && a.port == b.port;
    }
    friend bool operator!=(const SystemAddress& a, const SystemAddress& b) { return !(a == b); }
    friend bool operator<(const SystemAddress& a, const SystemAddress& b)
    {
        return a.binaryAddress != b.binaryAddress ? a.binaryAddress < b.binaryAddress : a.port < b.port;
    }
};

class BitStream
{
public:
    BitStream() = default;
    // A stream to read: the bytes are copied, and exactly bitCount of them may be read.
    BitStream(const uint8_t* data, size_t byteCount);
    BitStream(const uint8_t* data, size_t byteCount, size_t bitCount);

    // Writes bitCount bits of data. Right-aligned, the bits of a partial last byte are its low ones
    // (the layout of a value's little-endian bytes); otherwise its high ones.
    void WriteBits(const uint8_t* data, size_t bitCount, bool rightAligned = true);
    bool ReadBits(uint8_t* out, size_t bitCount, bool rightAligned = true);

    void Write(bool value);
    void WriteUInt8(uint8_t value);
    void WriteUInt16(uint16_t value);
    void WriteUInt32(uint32_t value);
    void WriteUInt64(uint64_t value);
    void WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
    void WriteInt64(int64_t value) { WriteUInt64(static_cast<uint64_t>(value)); }
    void WriteFloat(float value);
    void WriteAddress(const SystemAddress& address);
    void WriteBytes(const uint8_t* data, size_t count) { WriteBits(data, count * 8, true); }

    bool Read(bool& value);
    bool ReadUInt8(uint8_t& value);
    bool ReadUInt16(uint16_t& value);
    bool ReadUInt32(uint32_t& value);
    bool ReadUInt64(uint64_t& value);
    bool ReadInt32(int32_t& value);
    bool ReadInt64(int64_t& value);
    bool ReadFloat(float& value);
    bool ReadAddress(SystemAddress& address);
    bool ReadBytes(uint8_t* out, size_t count) { return ReadBits(out, count * 8, true); }

    // Appends the unread bits of another stream (the remaining arguments of a relayed call).
    void WriteUnreadBitsOf(BitStream& other);

    size_t GetNumberOfBitsUsed() const { return m_BitsWritten; }
    size_t GetNumberOfBytesUsed() const { return (m_BitsWritten + 7) / 8; }
    size_t GetNumberOfUnreadBits() const { return m_BitsWritten - m_ReadOffset; }
    size_t GetReadOffset() const { return m_ReadOffset; }
    // Moves the read position; false past the written bits.
    bool SetReadOffset(size_t bitOffset);
    void ResetReadPointer() { m_ReadOffset = 0; }
    void Reset();
    const uint8_t* GetData() const { return m_Data.data(); }

private:
    void WriteBit(bool bit);
    bool ReadBit();

    std::vector<uint8_t> m_Data;
    size_t m_BitsWritten = 0;
    size_t m_ReadOffset = 0;
};
} // namespace Mirel::Net
