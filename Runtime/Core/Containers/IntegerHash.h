#pragma once

#include <cstdint>

// The integer mix of the engine's id-keyed hash tables (objects by instance id, textures by
// texture id): six shift-add-xor steps in unsigned 32-bit arithmetic, spreading neighbouring ids
// over the table.
constexpr uint32_t MixInteger32(uint32_t h)
{
    h = (h + 0x7ED55D16u) + (h << 12);
    h = (h ^ 0xC761C23Cu) ^ (h >> 19);
    h = (h + 0x165667B1u) + (h << 5);
    h = (h + 0xD3A2646Cu) ^ (h << 9);
    h = (h + 0xFD7046C5u) + (h << 3);
    h = (h ^ 0xB55A4F09u) ^ (h >> 16);
    return h;
}
