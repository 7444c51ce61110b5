#pragma once

// Builds the bytes of a binary-stored object field by field, aligned as the binary write aligns
// them, for fixtures that would be unreadable as hex. Little-endian, as stored, or big-endian as a
// file of the other byte order stores them.
#include "Runtime/Core/Containers/DynamicArray.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class StoredBytes
{
public:
    explicit StoredBytes(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    template <class T>
    StoredBytes& Value(T value)
    {
        const size_t at = m_Bytes.size();
        m_Bytes.resize(at + sizeof(T));
        std::memcpy(m_Bytes.data() + at, &value, sizeof(T));
        if (m_BigEndian)
            std::reverse(m_Bytes.data() + at, m_Bytes.data() + at + sizeof(T));
        return *this;
    }
    // Four bytes in memory order in either byte order, as colours of 4 bytes are stored.
    StoredBytes& Rgba(uint32_t word)
    {
        for (int shift = 0; shift < 32; shift += 8)
            Value(uint8_t(word >> shift));
        return *this;
    }
    StoredBytes& I32(int32_t value) { return Value(value); }
    StoredBytes& F32(float value) { return Value(value); }
    // A value narrower than 4 bytes, then the alignment.
    template <class T>
    StoredBytes& Small(T value)
    {
        Value(value);
        return Align();
    }
    StoredBytes& Floats(std::initializer_list<float> values)
    {
        for (float value : values)
            F32(value);
        return *this;
    }
    StoredBytes& String(std::string_view text)
    {
        I32(int32_t(text.size()));
        for (char c : text)
            Value(c);
        return Align();
    }
    // A reference: file id, then path id.
    StoredBytes& Reference(int32_t fileID, int64_t pathID = 0)
    {
        I32(fileID);
        return Value(pathID);
    }
    StoredBytes& Align()
    {
        while (m_Bytes.size() % 4 != 0)
            Value(uint8_t(0));
        return *this;
    }
    // Text of hex digits; other characters are skipped.
    StoredBytes& Hex(std::string_view text)
    {
        int high = -1;
        for (char c : text)
        {
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0)
                continue;
            if (high < 0)
                high = digit;
            else
            {
                Value(uint8_t(high * 16 + digit));
                high = -1;
            }
        }
        return *this;
    }

    const dynamic_array<uint8_t>& Bytes() const { return m_Bytes; }
    size_t Size() const { return m_Bytes.size(); }

private:
    dynamic_array<uint8_t> m_Bytes;
    bool m_BigEndian = false;
};
