/*
 * Generates random 16-byte identifiers and converts them to words or text. NewGUID is the common
 * source, so a replacement installed for tests also determines what CreateRandomGUID returns. The
 * replacement's bytes are passed on as they are, without the version and variant bits being set.
 */
#include "Runtime/Utilities/GUID.h"

#include "Runtime/Utilities/StringUtility.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/random.h>

namespace
{
GUIDSource g_TestSource = nullptr;
}

void SetGUIDSourceForTesting(GUIDSource source)
{
    g_TestSource = source;
}

GUIDBytes NewGUID()
{
    if (g_TestSource != nullptr)
        return g_TestSource();
    GUIDBytes guid{};
    size_t filled = 0;
    while (filled < sizeof(guid.bytes))
    {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so each pass
        // asks only for the bytes still unfilled.
        const ssize_t got = getrandom(guid.bytes + filled, sizeof(guid.bytes) - filled, 0);
        if (got > 0)
            filled += size_t(got);
        else if (got < 0 && errno != EINTR)
            break;
    }
    // The version and variant bits of a random UUID, as the platform generators set them.
    guid.bytes[6] = uint8_t((guid.bytes[6] & 0x0F) | 0x40);
    // Keeps the low six bits and forces the top two to 10, so 0x00 becomes 0x80 and 0xFF becomes
    // 0xBF.
    guid.bytes[8] = uint8_t((guid.bytes[8] & 0x3F) | 0x80);
    return guid;
}

GUID CreateRandomGUID()
{
    const GUIDBytes bytes = NewGUID();
    GUID guid;
    // Taking the highest byte first makes bytes 78 56 34 12 the word 0x12345678, whatever the
    // host's byte order.
    for (int word = 0; word < 4; ++word)
        for (int byte = 3; byte >= 0; --byte)
            guid.data[word] = (guid.data[word] << 8) | bytes.bytes[word * 4 + byte];
    return guid;
}

core::string GUIDToHexWords(const GUIDBytes& guid)
{
    char text[33];
    for (int word = 0; word < 4; ++word)
    {
        uint32_t value;
        std::memcpy(&value, guid.bytes + 4 * word, sizeof(value));
        // The size of 9 includes a terminator, which the next word overwrites; the last one lands
        // in text[32].
        std::snprintf(text + 8 * word, 9, "%08x", value);
    }
    return core::string(text, 32);
}

// Unlike GUIDToHexWords, bytes are not regrouped: 78 56 34 12 starts "78563412" here and
// "12345678" there.
core::string BytesToHex16(const uint8_t bytes[16])
{
    return BytesToHexString(bytes, 16);
}
