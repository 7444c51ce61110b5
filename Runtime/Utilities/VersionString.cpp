#include "Runtime/Utilities/VersionString.h"

namespace
{
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

uint32_t DigitValue(char c)
{
    return IsDigit(c) ? uint32_t(c - '0') : 0;
}

uint32_t ReleaseTypeCode(char c)
{
    switch (c)
    {
    case 'd':
    case 'D':
        return 2;
    case 'a':
    case 'A':
        return 4;
    case 'b':
    case 'B':
        return 6;
    case 'f':
    case 'F':
    case 'r':
    case 'R':
        return 8;
    case 'p':
    case 'P':
        return 10;
    default:
        return 0;
    }
}

constexpr uint32_t kFinalRelease = 8;

uint32_t Pack(uint32_t major, uint32_t minor, uint32_t revision, uint32_t type, uint32_t build)
{
    major %= 100;
    build %= 1000;
    return (major / 10) << 28 | (major % 10) << 24 | (minor % 10) << 20 | (revision % 10) << 16 | (type & 15) << 12 |
           (build / 100) << 8 | (build / 10 % 10) << 4 | (build % 10);
}
}

uint32_t VersionStringToNumber(const char* text)
{
    if (text == nullptr || text[0] == 0)
        return 0;

    const char* p = text;
    uint32_t major = DigitValue(*p++);
    // A second digit from 0 to 8 joins the major version; a 9 there is not read as a digit.
    if (*p >= '0' && *p <= '8')
        major = major * 10 + DigitValue(*p++);

    uint32_t minor = 0;
    uint32_t revision = 0;
    // Each field reads "separator, digit"; the end of the text anywhere means a final release.
    if (*p == 0 || *++p == 0)
        return Pack(major, minor, revision, kFinalRelease, 0);
    minor = DigitValue(*p++);
    if (*p == 0 || *++p == 0)
        return Pack(major, minor, revision, kFinalRelease, 0);
    revision = DigitValue(*p++);
    if (*p == 0)
        return Pack(major, minor, revision, kFinalRelease, 0);

    const uint32_t type = ReleaseTypeCode(*p++);
    uint32_t build = 0;
    for (int digits = 0; digits < 3 && IsDigit(*p); ++digits)
        build = build * 10 + DigitValue(*p++);
    return Pack(major, minor, revision, type, build);
}
