/*
 * Turns colour text into a ColorRGBA32, either by name lookup or by decoding hexadecimal digits.
 * The first character decides: anything not starting with "#" is compared with the constant name
 * table, the rest goes through the digit decoder. Both paths write the result only on success, so
 * a failed parse leaves the white set at the start.
 */
#include "Runtime/Math/ColorUtility.h"

#include <cstddef>

namespace
{
// Names must be lower case, because the comparison folds only the caller's text.
struct NamedColor
{
    const char* name;
    ColorRGBA32 color;
};

// Searched in this order; the first match wins.
constexpr NamedColor kNamedColors[] = {
    {"red", {255, 0, 0, 255}},         {"cyan", {0, 255, 255, 255}},      {"blue", {0, 0, 255, 255}},
    {"darkblue", {0, 0, 160, 255}},    {"lightblue", {173, 216, 230, 255}}, {"purple", {128, 0, 128, 255}},
    {"yellow", {255, 255, 0, 255}},    {"lime", {0, 255, 0, 255}},        {"fuchsia", {255, 0, 255, 255}},
    {"white", {255, 255, 255, 255}},   {"silver", {192, 192, 192, 255}},  {"grey", {128, 128, 128, 255}},
    {"black", {0, 0, 0, 255}},         {"orange", {255, 165, 0, 255}},    {"brown", {165, 42, 42, 255}},
    {"maroon", {128, 0, 0, 255}},      {"green", {0, 128, 0, 255}},       {"olive", {128, 128, 0, 255}},
    {"navy", {0, 0, 128, 255}},        {"teal", {0, 128, 128, 255}},      {"aqua", {0, 255, 255, 255}},
    {"magenta", {255, 0, 255, 255}},
};

char ToLowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// ASCII letters only: colour names are plain English words, and the locale must not matter.
bool EqualsIgnoringCase(std::string_view text, const char* name)
{
    size_t i = 0;
    for (; name[i] != '\0'; ++i)
    {
        if (i >= text.size() || ToLowerAscii(text[i]) != name[i])
            return false;
    }
    // Rejects text that goes on after the name: "redd" leaves the loop with i = 3 but has size 4.
    return i == text.size();
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

bool ParseHtmlColor(std::string_view text, ColorRGBA32* out)
{
    *out = ColorRGBA32(255, 255, 255, 255);
    // Empty text takes the name path, which keeps text[0] valid, and matches nothing.
    if (text.empty() || text[0] != '#')
    {
        for (const NamedColor& named : kNamedColors)
        {
            if (EqualsIgnoringCase(text, named.name))
            {
                *out = named.color;
                return true;
            }
        }
        return false;
    }

    // "#" plus eight digits is the longest form; this bound also keeps the digits array from
    // overflowing.
    if (text.size() > 9)
        return false;
    int digits[8];
    const size_t digitCount = text.size() - 1;
    for (size_t i = 0; i < digitCount; ++i)
    {
        digits[i] = HexDigitValue(text[i + 1]);
        if (digits[i] < 0)
            return false;
    }

    uint8_t channels[4] = {255, 255, 255, 255};
    if (digitCount == 3 || digitCount == 4)
    {
        // Multiplying by 17 repeats the digit: "8" gives 136, the same as "88". Without a fourth
        // digit alpha stays 255.
        for (size_t i = 0; i < digitCount; ++i)
            channels[i] = uint8_t(digits[i] * 17);
    }
    else if (digitCount == 6 || digitCount == 8)
    {
        for (size_t i = 0; i < digitCount / 2; ++i)
            channels[i] = uint8_t(digits[2 * i] * 16 + digits[2 * i + 1]);
    }
    else
    {
        return false;
    }
    *out = ColorRGBA32(channels[0], channels[1], channels[2], channels[3]);
    return true;
}
