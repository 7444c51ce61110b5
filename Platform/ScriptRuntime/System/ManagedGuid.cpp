#include "Platform/ScriptRuntime/System/ManagedGuid.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <sys/random.h>

namespace System
{

Guid Guid::NewGuid()
{
    uint8_t bytes[16];
    size_t filled = 0;
    while (filled < sizeof(bytes))
    {
        const ssize_t got = ::getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "Guid.NewGuid: the random source failed (errno %d)\n", errno);
            std::abort();
        }
        filled += static_cast<size_t>(got);
    }
    Guid guid;
    guid._a = static_cast<int32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (uint32_t(bytes[3]) << 24));
    guid._b = static_cast<int16_t>(bytes[4] | (bytes[5] << 8));
    // The version nibble sits in the top of the third group, the variant bits in the fourth.
    guid._c = static_cast<int16_t>(((bytes[6] | (bytes[7] << 8)) & 0x0FFF) | 0x4000);
    guid._d = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    guid._e = bytes[9];
    guid._f = bytes[10];
    guid._g = bytes[11];
    guid._h = bytes[12];
    guid._i = bytes[13];
    guid._j = bytes[14];
    guid._k = bytes[15];
    return guid;
}

Ref<String> Guid::ToString() const
{
    char text[37];
    std::snprintf(text, sizeof(text), "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", static_cast<uint32_t>(_a),
                  static_cast<uint16_t>(_b), static_cast<uint16_t>(_c), _d, _e, _f, _g, _h, _i, _j, _k);
    return Ref<String>(String::New(text));
}

bool Guid::Equals(const Guid& other) const
{
    return _a == other._a && _b == other._b && _c == other._c && _d == other._d && _e == other._e &&
           _f == other._f && _g == other._g && _h == other._h && _i == other._i && _j == other._j && _k == other._k;
}

} // namespace System
