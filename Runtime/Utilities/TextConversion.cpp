#include "Runtime/Utilities/TextConversion.h"

#include <cstring>

namespace
{
constexpr uint16_t kReplacementCharacter = 0xFFFD;

// Trailing bytes announced by a lead byte, continuation bytes included (they are rejected later).
int TrailingByteCount(uint8_t lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// The well-formedness rules of UTF-8 for one sequence of trailing + 1 bytes: no continuation or
// overlong lead, no surrogates, nothing above U+10FFFF.
bool IsLegalSequence(const uint8_t* s, int trailing)
{
    if (trailing > 3)
        return false;
    for (int i = trailing; i >= 2; --i)
    {
        if (s[i] < 0x80 || s[i] > 0xBF)
            return false;
    }
    if (trailing >= 1)
    {
        const uint8_t second = s[1];
        if (second > 0xBF)
            return false;
        switch (s[0])
        {
        case 0xE0:
            if (second < 0xA0)
                return false;
            break;
        case 0xED:
            if (second > 0x9F)
                return false;
            break;
        case 0xF0:
            if (second < 0x90)
                return false;
            break;
        case 0xF4:
            if (second > 0x8F)
                return false;
            break;
        default:
            if (second < 0x80)
                return false;
        }
    }
    const uint8_t lead = s[0];
    if (lead >= 0x80 && lead < 0xC2)
        return false;
    return lead <= 0xF4;
}

constexpr uint32_t kLeadMarkOffsets[4] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u};
}

bool ConvertUTF8ToUTF16(const char* bytes, size_t byteCount, uint16_t* out, size_t* outCount)
{
    const uint8_t* s = reinterpret_cast<const uint8_t*>(bytes);
    size_t i = 0;
    size_t written = 0;
    while (i < byteCount)
    {
        // Runs of ASCII, the bulk of most game text, eight bytes at a time.
        while (byteCount - i >= 8)
        {
            uint64_t word;
            std::memcpy(&word, s + i, sizeof(word));
            if ((word & 0x8080808080808080ull) != 0)
                break;
            for (int k = 0; k < 8; ++k)
                out[written + size_t(k)] = s[i + size_t(k)];
            i += 8;
            written += 8;
        }
        if (i == byteCount)
            break;
        const uint8_t lead = s[i];
        if (lead < 0x80)
        {
            out[written++] = lead;
            ++i;
            continue;
        }
        // The common two- and three-byte forms, decoded straight; everything else takes the
        // general path below with its full checks.
        const size_t left = byteCount - i;
        if (lead >= 0xC2 && lead <= 0xDF && left > 1 && (s[i + 1] & 0xC0) == 0x80)
        {
            out[written++] = uint16_t((lead & 0x1F) << 6 | (s[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && left > 2 && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80)
        {
            out[written++] = uint16_t((lead & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F));
            i += 3;
            continue;
        }
        const int trailing = TrailingByteCount(lead);
        if (size_t(trailing) >= byteCount - i)
            break;
        if (!IsLegalSequence(s + i, trailing))
        {
            *outCount = 0;
            return false;
        }
        uint32_t codePoint = 0;
        for (int k = 0; k <= trailing; ++k)
            codePoint = (codePoint << 6) + s[i + size_t(k)];
        codePoint -= kLeadMarkOffsets[trailing];
        i += size_t(trailing) + 1;

        if (codePoint > 0xFFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            out[written++] = kReplacementCharacter;
        else
            out[written++] = uint16_t(codePoint);
    }
    *outCount = written;
    return true;
}

bool ConvertUTF16ToUTF8(const uint16_t* units, size_t unitCount, char* out, size_t* outCount)
{
    uint8_t* d = reinterpret_cast<uint8_t*>(out);
    size_t written = 0;
    for (size_t i = 0; i < unitCount; ++i)
    {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < unitCount && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            c = ((c - 0xD800) << 10) + (uint32_t(units[i + 1]) - 0xDC00) + 0x10000;
            ++i;
        }
        if (c < 0x80)
        {
            d[written++] = uint8_t(c);
        }
        else if (c < 0x800)
        {
            d[written++] = uint8_t(0xC0 | (c >> 6));
            d[written++] = uint8_t(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            d[written++] = uint8_t(0xE0 | (c >> 12));
            d[written++] = uint8_t(0x80 | ((c >> 6) & 0x3F));
            d[written++] = uint8_t(0x80 | (c & 0x3F));
        }
        else
        {
            d[written++] = uint8_t(0xF0 | (c >> 18));
            d[written++] = uint8_t(0x80 | ((c >> 12) & 0x3F));
            d[written++] = uint8_t(0x80 | ((c >> 6) & 0x3F));
            d[written++] = uint8_t(0x80 | (c & 0x3F));
        }
    }
    *outCount = written;
    return true;
}
