#pragma once

#include "Platform/Net/BitStream.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The transport's string form: a Huffman code over all 256 byte values from a fixed frequency table
// (text-like bytes get the short codes), written as the code's bit count (32-bit) and then its bits.
// Strings longer than the limit are cut to it when written; a read fails when the stated bit count
// exceeds the bits that remain, the code ends inside a symbol, or it holds more than the limit.
// Stateless after construction; any thread.

namespace Mirel::Net
{
class StringCompressor
{
public:
    static constexpr size_t kDefaultLimit = 4096;

    // The one shared table-built coder.
    static const StringCompressor& Instance();

    void EncodeString(const std::string& text, size_t limit, BitStream& out) const;
    bool DecodeString(std::string& text, size_t limit, BitStream& in) const;

private:
    StringCompressor();

    struct Code
    {
        uint32_t bits = 0;
        uint8_t length = 0;
    };
    struct Node
    {
        int child[2] = {-1, -1};
        int symbol = -1;
    };

    Code m_Codes[256];
    Node m_Nodes[511];
    int m_Root = 0;
};
} // namespace Mirel::Net
