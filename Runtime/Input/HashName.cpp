#include "Runtime/Input/HashName.h"

uint32_t HashName(const char* text)
{
    uint32_t hash = 2166136261u;
    for (const char* p = text; *p != 0; ++p)
    {
        // Signed whatever the platform's char is, so that names above 127 hash alike everywhere.
        hash ^= uint32_t(int32_t(int8_t(*p)));
        hash *= 16777619u;
    }
    hash += hash << 13;
    hash ^= hash >> 7;
    hash += hash << 3;
    hash ^= hash >> 17;
    hash += hash << 5;
    return hash;
}
