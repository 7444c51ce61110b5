#pragma once

// The write the read targets check a clean read against: what was read, written again and read
// back, must write the same bytes.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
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
} // namespace fuzz
