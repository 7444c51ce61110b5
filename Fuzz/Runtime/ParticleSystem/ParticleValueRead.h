#pragma once

// The shared frame of the particle value readers: the input read as the value's stored form in
// native or byte-swapped order, exercised whatever was read, and, when the read was not flagged,
// required to stay within the input and to write bytes that read back to the same bytes.
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/StoredWrite.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"

#include <cstdint>

namespace fuzz
{
template <bool kSwap, class T>
bool ReadParticleValue(const dynamic_array<uint8_t>& data, T& value, uint64_t& consumed)
{
    MemoryCacheReader source(data);
    StreamedBinaryRead<kSwap> transfer;
    transfer.Init(source, 0, data.size());
    transfer.TransferRoot(value, T::GetTypeString());
    consumed = transfer.GetCachedReader().End();
    return !transfer.IsCorrupted();
}

template <bool kSwap, class T, class Exercise>
void CheckParticleValueRead(const dynamic_array<uint8_t>& input, Exercise exercise)
{
    T value;
    uint64_t consumed = 0;
    const bool read = ReadParticleValue<kSwap>(input, value, consumed);
    exercise(value);
    if (!read)
        return;
    Require(consumed <= input.size());
    RequireRewritesSame(value, T::GetTypeString(), [](const dynamic_array<uint8_t>& written, T& second) {
        uint64_t again = 0;
        Require(ReadParticleValue<false>(written, second, again) && again == written.size());
    });
}
} // namespace fuzz
