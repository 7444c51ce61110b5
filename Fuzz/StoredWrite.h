#pragma once

// The write the read targets check a clean read against: what was read, written again and read
// back, must write the same bytes.
//
//   fuzz::RequireRewritesSame(first, "Gradient", [](const dynamic_array<uint8_t>& written, Gradient& again) {
//       fuzz::Require(Read<false>(written, again));
//   });
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

#include <cstdint>

namespace fuzz
{
// The object's stored bytes in native order, written as a root of the type name; a write that does
// not finish is a finding.
template <class T>
dynamic_array<uint8_t> WriteStored(T& object, const char* typeName)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer transfer;
    transfer.Begin(sink);
    transfer.TransferRoot(object, typeName);
    Require(transfer.Finish());
    return data;
}

// Writes the object, reads those bytes into a new one with readBack(written, again), which checks
// that read, and requires the new one to write the same bytes. Bytes are compared rather than
// fields: a stored NaN never equals itself.
template <class T, class ReadBack>
void RequireRewritesSame(T& object, const char* typeName, ReadBack readBack)
{
    const dynamic_array<uint8_t> written = WriteStored(object, typeName);
    T again;
    readBack(written, again);
    RequireSameBytes(written, WriteStored(again, typeName));
}
} // namespace fuzz
