#pragma once

#include "Runtime/Utilities/Hash128.h"

#include <cstddef>
#include <cstdint>

// Bob Jenkins' SpookyHash V2, the 128-bit form. Raw bytes, no allocation, any thread.
namespace SpookyHash
{
// hash1 and hash2 carry the seeds in and the two halves of the result out.
void Hash128(const void* data, size_t length, uint64_t* hash1, uint64_t* hash2);
}

// Chains one more field into a content hash: the previous result is the seed of the next call,
// so a hash built from seeds 0 and 0 field by field depends on every field and on their order.
inline void HashInto(::Hash128& hash, const void* data, size_t length)
{
    SpookyHash::Hash128(data, length, &hash.u64[0], &hash.u64[1]);
}
