#include "Runtime/Serialize/StreamedBinaryRead.h"

namespace serialize_detail
{
bool StoredCountFits(BlockCacheReader& reader, int64_t count, uint64_t minimumSize, uint64_t readableEnd)
{
    if (reader.IsOutOfBounds())
        return false;
    uint64_t needed = UINT64_MAX;
    if (count >= 0 && __builtin_mul_overflow(uint64_t(count), minimumSize, &needed))
        needed = UINT64_MAX;
    if (needed == 0)
        return true;
    const uint64_t position = reader.GetPosition();
    if (readableEnd != UINT64_MAX)
    {
        if (position <= readableEnd && needed <= readableEnd - position)
            return true;
        // The reader's own range tests refuse the last position there is, and report it.
        reader.SetPosition(UINT64_MAX);
        return false;
    }
    // Without a known end, moving to the end of the values runs the reader's range tests (and its
    // report) without reading anything; the cursor comes straight back when they pass.
    uint64_t end;
    if (__builtin_add_overflow(position, needed, &end))
        end = UINT64_MAX;
    reader.SetPosition(end);
    if (reader.IsOutOfBounds())
        return false;
    reader.SetPosition(position);
    return !reader.IsOutOfBounds();
}
}
