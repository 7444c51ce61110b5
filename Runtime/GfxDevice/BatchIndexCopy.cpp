/*
 * Appends one mesh's indices to a batch, shifting each to the batch's vertex numbering and
 * repeating indices where strips must join.
 */
#include "Runtime/GfxDevice/BatchIndexCopy.h"

#include <cstring>

int32_t CopyBatchIndices(uint16_t* destination, const void* source, size_t byteOffset, int32_t count,
                         int32_t firstVertex, int32_t baseVertex, bool strip)
{
    if (count <= 0 || destination == nullptr || source == nullptr)
        return 0;
    const uint8_t* from = static_cast<const uint8_t*>(source) + byteOffset;
    // A negative difference wraps and still works: with firstVertex 100 and baseVertex 40, d is
    // 65476 and index 105 becomes 45.
    const uint16_t d = uint16_t(baseVertex - firstVertex);
    uint16_t* out = destination;
    // Source indices may sit at any byte offset of the mesh's index bytes.
    auto sourceIndex = [from](int32_t i) {
        uint16_t value;
        std::memcpy(&value, from + size_t(i) * 2, 2);
        return value;
    };
    if (strip && baseVertex != 0)
    {
        const uint16_t previous = destination[-1];
        *out++ = previous;
        *out++ = uint16_t(sourceIndex(0) + d);
    }
    for (int32_t i = 0; i < count; ++i)
        *out++ = uint16_t(sourceIndex(i) + d);
    if (strip && (count & 1) != 0)
    {
        // Five strip indices after a join give 2 + 5 + 1 = 8, keeping the total even.
        const uint16_t last = out[-1];
        *out++ = last;
    }
    return int32_t(out - destination);
}
