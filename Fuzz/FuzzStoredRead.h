#pragma once

// What the fuzz targets of stored objects share: a quiet log, a check that aborts, and the three
// reads an object's stored bytes go through when files load.
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>

namespace fuzz
{
// A log print hook that drops every line.
inline int DropPrint(int, const char*, va_list)
{
    return 0;
}

// A violated invariant is a finding: abort so the fuzzer keeps the input.
inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

enum StoredReadKind
{
    kBinaryRead = 0,
    kSwappedRead = 1,
    kConvertingRead = 2, // through `tree`, from the class's defaults
};

// Reads the object from the whole input in the given kind.
template <class T>
void ReadStored(T& object, const dynamic_array<uint8_t>& input, int kind, const TypeTree& tree)
{
    MemoryCacheReader source(input);
    if (kind == kBinaryRead)
    {
        BinaryReadTransfer transfer(kNoTransferOptions, kMemDefault);
        transfer.Init(source, 0, input.size());
        static_cast<Object&>(object).TransferRead(transfer);
    }
    else if (kind == kSwappedRead)
    {
        SwappedBinaryReadTransfer transfer(kNoTransferOptions, kMemDefault);
        transfer.Init(source, 0, input.size());
        static_cast<Object&>(object).TransferReadSwapped(transfer);
    }
    else
    {
        object.ResetToDefaults();
        TypeTreeConvertingRead transfer(kNoTransferOptions, kMemDefault);
        transfer.Init(source, 0, input.size(), tree.Root());
        static_cast<Object&>(object).TransferSafeRead(transfer);
    }
}
} // namespace fuzz
