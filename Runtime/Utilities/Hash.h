#pragma once

#include <cstddef>
#include <cstdint>

// General hash functions over raw bytes: no allocation, no state, any thread.

// The standard reflected CRC-32 (polynomial 0xEDB88320, as IEEE 802.3 and zip use it). Init,
// Update over the data in any number of pieces, then Finish gives the usual CRC-32 value.
inline uint32_t CRC32Init()
{
    return 0xFFFFFFFFu;
}
uint32_t CRC32Update(uint32_t crc, const void* bytes, size_t count);
inline uint32_t CRC32Finish(uint32_t crc)
{
    return ~crc;
}

// The engine's 32-bit string hash (input axis names): FNV-1a over the bytes taken as signed
// characters, then a final avalanche.
uint32_t HashString32(const char* text);

// Austin Appleby's MurmurHash2 family: the 64-bit MurmurHash64A and the incremental 32-bit
// MurmurHash2A.
uint64_t MurmurHash64A(const void* data, size_t length, uint64_t seed);
uint32_t MurmurHash2A(const void* data, size_t length, uint32_t seed);
