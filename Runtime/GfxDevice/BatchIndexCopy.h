#pragma once

#include <cstddef>
#include <cstdint>

// The index copy of a dynamic batch: one mesh's 16-bit indices appended to the batch's, rebased
// from the mesh's vertex numbering to the batch's. Plain function over caller-owned memory; any
// thread.
//
// d = baseVertex - firstVertex is added to every index (16-bit arithmetic). For a strip that
// follows another (baseVertex not 0) the previous index and the first new one are written first,
// so that two degenerate triangles join the strips; an odd strip gets its last index once more,
// which keeps the winding of the next one. destination[-1] must exist when joining. Returns the
// number of indices written: count, plus 2 for a join, plus 1 for an odd strip.
int32_t CopyBatchIndices(uint16_t* destination, const void* source, size_t byteOffset, int32_t count,
                         int32_t firstVertex, int32_t baseVertex, bool strip);

// The most indices CopyBatchIndices writes for count source indices.
inline int32_t BatchIndicesWritten(int32_t count, int32_t baseVertex, bool strip)
{
    if (!strip || count <= 0)
        return count > 0 ? count : 0;
    return count + (baseVertex != 0 ? 2 : 0) + (count & 1);
}
