/*
 * Builds one Huffman tree from fixed byte weights, then encodes strings with the per-symbol codes
 * and decodes them by walking the tree. Writer and reader must hold the same tree, so any change
 * to the weights or the tie-breaking changes the encoded form.
 */
#include "Platform/Net/StringCompressor.h"

#include <cstdint>
#include <queue>
#include <utility>
#include <vector>

namespace Mirel::Net
{
namespace
{
// Relative weights: lowercase letters and the space most, then digits, capitals and punctuation;
// every other byte the least, so that any byte string still encodes.
unsigned SymbolWeight(int symbol)
{
    static const char kCommonLetters[] = "etaoinshrdlcumwfgypbvkjxqz";
    if (symbol == ' ')
        return 2000;
    for (int i = 0; kCommonLetters[i] != '\0'; ++i)
    {
        // The position in the list sets the weight: 'e' gets 1200, 't' 1160, and 'z' at index 25
        // gets 200, still above the digits.
        if (kCommonLetters[i] == symbol)
            return 1200 - static_cast<unsigned>(i) * 40;
    }
    if (symbol >= '0' && symbol <= '9')
        return 150;
    if (symbol >= 'A' && symbol <= 'Z')
        return 100;
    if (symbol > ' ' && symbol < 127)
        return 40;
    return 1;
}
} // namespace

const StringCompressor& StringCompressor::Instance()
{
    static const StringCompressor compressor;
    return compressor;
}

StringCompressor::StringCompressor()
{
    // Ties broken by node index, so every build makes the same code.
    using Entry = std::pair<uint64_t, int>;
    // std::greater turns the queue into a min-heap, so the two lightest nodes come out first.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    for (int symbol = 0; symbol < 256; ++symbol)
    {
        m_Nodes[symbol].symbol = symbol;
        queue.push({SymbolWeight(symbol), symbol});
    }
    // Leaves take 0 to 255; the 255 merges take 256 to 510, which exactly fills m_Nodes. Merged
    // nodes keep symbol -1, which is how both walks tell them from leaves.
    int next = 256;
    while (queue.size() > 1)
    {
        const Entry a = queue.top();
        queue.pop();
        const Entry b = queue.top();
        queue.pop();
        m_Nodes[next].child[0] = a.second;
        m_Nodes[next].child[1] = b.second;
        queue.push({a.first + b.first, next});
        ++next;
    }
    m_Root = queue.top().second;
    // Codes by walking the tree; depth stays far below 32 with these weights.
    std::vector<std::pair<int, Code>> stack = {{m_Root, Code{}}};
    while (!stack.empty())
    {
        const auto [node, code] = stack.back();
        stack.pop_back();
        if (m_Nodes[node].symbol >= 0)
        {
            m_Codes[m_Nodes[node].symbol] = code;
            continue;
        }
        for (uint32_t bit = 0; bit < 2; ++bit)
            stack.push_back({m_Nodes[node].child[bit], Code{(code.bits << 1) | bit, static_cast<uint8_t>(code.length + 1)}});
    }
}

void StringCompressor::EncodeString(const std::string& text, size_t limit, BitStream& out) const
{
    const size_t count = text.size() < limit ? text.size() : limit;
    // Collected apart because the bit count has to precede the bits.
    BitStream code;
    for (size_t i = 0; i < count; ++i)
    {
        const Code& symbolCode = m_Codes[static_cast<uint8_t>(text[i])];
        // Highest bit first: it holds the choice made at the root, where the decoder starts.
        for (int bit = symbolCode.length - 1; bit >= 0; --bit)
            code.Write(((symbolCode.bits >> bit) & 1u) != 0);
    }
    out.WriteUInt32(static_cast<uint32_t>(code.GetNumberOfBitsUsed()));
    out.WriteUnreadBitsOf(code);
}

bool StringCompressor::DecodeString(std::string& text, size_t limit, BitStream& in) const
{
    // Every failure rewinds to here and leaves text untouched.
    const size_t start = in.GetReadOffset();
    uint32_t bitCount = 0;
    if (!in.ReadUInt32(bitCount) || bitCount > in.GetNumberOfUnreadBits())
    {
        in.SetReadOffset(start);
        return false;
    }
    std::string decoded;
    int node = m_Root;
    for (uint32_t i = 0; i < bitCount; ++i)
    {
        bool bit = false;
        in.Read(bit);
        node = m_Nodes[node].child[bit ? 1 : 0];
        if (m_Nodes[node].symbol >= 0)
        {
            // Tested before the append, so exactly limit symbols pass and one more fails.
            if (decoded.size() == limit)
            {
                in.SetReadOffset(start);
                return false;
            }
            decoded.push_back(static_cast<char>(m_Nodes[node].symbol));
            node = m_Root;
        }
    }
    // Bits ran out between the root and a leaf.
    if (node != m_Root)
    {
        in.SetReadOffset(start);
        return false;
    }
    text = std::move(decoded);
    return true;
}
} // namespace Mirel::Net
