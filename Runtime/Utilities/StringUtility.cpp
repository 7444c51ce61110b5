/*
 * Compares, converts, formats, joins and cuts text without keeping state between calls. Letter
 * case is handled for ASCII alone through LowerAscii, so the locale plays no part in it. Functions
 * that take a length can handle zero bytes inside the text, while those that take only a pointer
 * stop at the first one. The string-returning forms mostly wrap a raw worker: BytesToHexString,
 * VFormatString and ConcatBytes do the work for their overloads and callers.
 */
#include "Runtime/Utilities/StringUtility.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Bytes outside 'A' to 'Z' pass unchanged, including the parts of multi-byte UTF-8 characters.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

constexpr char kHexDigits[] = "0123456789abcdef";

uint8_t HexNibble(char c)
{
    if (c >= '0' && c <= '9')
        return uint8_t(c - '0');
    if (c >= 'A' && c <= 'Z')
        return uint8_t(c - 'A' + 10);
    if (c >= 'a' && c <= 'z')
        return uint8_t(c - 'a' + 10);
    return 0;
}
}

bool BeginsWith(const char* text, const char* prefix)
{
    // An empty prefix matches any text.
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    // The length test comes first because the subtraction would wrap for a suffix longer than the
    // text.
    return suffixLength <= textLength && std::memcmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

bool EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    if (suffixLength > textLength)
        return false;
    const char* tail = text + textLength - suffixLength;
    for (size_t i = 0; i < suffixLength; ++i)
    {
        if (LowerAscii(tail[i]) != LowerAscii(suffix[i]))
            return false;
    }
    return true;
}

int StrCmp(const char* a, const char* b)
{
    // Compared as unsigned bytes, so that values from 128 up sort after ASCII whether or not char
    // is signed.
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x != 0 && *x == *y)
    {
        ++x;
        ++y;
    }
    return int(*x) - int(*y);
}

int CompareCaseInsensitive(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const unsigned char x = static_cast<unsigned char>(LowerAscii(*a));
        const unsigned char y = static_cast<unsigned char>(LowerAscii(*b));
        // The zero test is reached only when both bytes are equal, so it means both texts ended
        // together and gives 0.
        if (x != y || x == 0)
            return int(x) - int(y);
    }
}

int64_t StringToInt(const char* text)
{
    // Leading white space is skipped and reading stops at the first character that is not a digit;
    // text without a number gives 0.
    return std::atol(text);
}

core::string IntToString(int value)
{
    char buffer[255];
    std::snprintf(buffer, sizeof(buffer), "%i", value);
    return core::string(buffer);
}

// Reads a sign, digits and a '.' fraction; there is no exponent, and leading white space is not
// skipped. '-1.5x' builds 1, then 1 + 5 * 0.1 = 1.5, and returns -1.5 with consumed 4. Text
// without a number gives 0.
float SimpleStringToFloat(const char* text, int* consumed)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    // Summed as double and narrowed once at the end, which keeps rounding errors small.
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10.0 + double(*p - '0');
        ++p;
    }
    if (*p == '.')
    {
        ++p;
        double weight = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += double(*p - '0') * weight;
            weight *= 0.1;
            ++p;
        }
    }
    if (consumed != nullptr)
        *consumed = int(p - text);
    return float(negative ? -value : value);
}

void HexStringToBytes(const char* text, size_t count, void* bytes)
{
    uint8_t* out = static_cast<uint8_t*>(bytes);
    // The text must hold 2 * count characters, high digit first: '1f' gives 1 * 16 + 15 = 31.
    for (size_t i = 0; i < count; ++i)
        out[i] = uint8_t((HexNibble(text[2 * i]) << 4) | HexNibble(text[2 * i + 1]));
}

// Writes exactly 2 * count characters and no terminator; out must have room for them.
void BytesToHexString(const void* bytes, size_t count, char* out)
{
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
    {
        out[2 * i] = kHexDigits[in[i] >> 4];
        out[2 * i + 1] = kHexDigits[in[i] & 15];
    }
}

core::string BytesToHexString(const void* bytes, size_t count)
{
    core::string result;
    // Sized first, because the call below writes straight into the string's own storage.
    result.resize(2 * count);
    BytesToHexString(bytes, count, result.data());
    return result;
}

core::string VFormatString(const char* format, va_list args)
{
    char buffer[kFormatStringMaxLength + 1];
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (written < 0)
        return core::string();
    // vsnprintf returns the length the full text needs, not what it wrote, so a longer text is cut
    // to kFormatStringMaxLength here.
    return core::string(buffer, size_t(written) < sizeof(buffer) ? size_t(written) : kFormatStringMaxLength);
}

core::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    core::string result = VFormatString(format, args);
    va_end(args);
    return result;
}

core::string Join(const core::string& a, const char* separator, const core::string& b)
{
    core::string result(a);
    // The separator goes only between two non-empty texts, so joining onto an empty one leaves no
    // stray separator.
    if (!a.empty() && !b.empty())
        result.append(separator);
    result.append(b);
    return result;
}

namespace
{
core::string ConcatBytes(const char* a, size_t aLength, const char* b, size_t bLength)
{
    core::string result;
    result.resize(aLength + bLength);
    char* d = result.data();
    if (aLength != 0)
        std::memcpy(d, a, aLength);
    if (bLength != 0)
        std::memcpy(d + aLength, b, bLength);
    return result;
}
}

core::string Concat(const char* a, const char* b)
{
    return ConcatBytes(a, std::strlen(a), b, std::strlen(b));
}

core::string Concat(const core::string& a, const char* b)
{
    return ConcatBytes(a.data(), a.size(), b, std::strlen(b));
}

core::string Trim(const core::string& text, const char* characters)
{
    const char* p = text.data();
    size_t begin = 0;
    size_t end = text.size();
    // strchr also finds the terminator of characters, so without the test for 0 a zero byte in the
    // text would be trimmed.
    while (begin < end && std::strchr(characters, p[begin]) != nullptr && p[begin] != 0)
        ++begin;
    while (end > begin && std::strchr(characters, p[end - 1]) != nullptr && p[end - 1] != 0)
        --end;
    return core::string(p + begin, end - begin);
}

// Adds to pieces without clearing it, and leaves out empty pieces. A maxPieces of 0 or less sets
// no limit.
void Split(const core::string& text, char separator, std::vector<core::string>& pieces, int maxPieces)
{
    if (maxPieces == 1)
    {
        // The one piece is the whole text, added even when it is empty.
        pieces.push_back(text);
        return;
    }
    const char* p = text.data();
    const size_t length = text.size();
    int added = 0;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        if (i != length && p[i] != separator)
            continue;
        if (i > start)
        {
            pieces.emplace_back(p + start, i - start);
            ++added;
        }
        start = i + 1;
        // One piece is kept back for the unsplit rest: 'a,b,c' with a limit of 2 gives 'a' and
        // 'b,c'. The rest may itself begin with separators.
        if (maxPieces >= 2 && added == maxPieces - 1)
        {
            if (start < length)
                pieces.emplace_back(p + start, length - start);
            return;
        }
    }
}
