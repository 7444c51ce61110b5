#pragma once

#include "Runtime/Serialize/TypeTrees/TypeTree.h"

#include <cstdint>

// The option word every transfer object carries first, copied from whoever starts the transfer.
// Bits not listed here are carried through unchanged.
enum TransferOptions : uint32_t
{
    kNoTransferOptions = 0,
    // Object references are stored as file id plus path id and mapped to instance ids; set for
    // every object read from or written to a file.
    kReadWriteFromSerializedFile = 0x1,
    // Type-tree build: nodes whose meta flags carry kOmitFromIndexMetaFlag get no running index.
    kOmitFlaggedNodesFromIndex = 0x20,
    // Every opened serialized file; carried into all its reads.
    kSerializedFileTransfer = 0x100,
    // Reads of a big-endian file: the data is byte-swapped.
    kSwapEndianess = 0x200,
    // The layout comparison of a loaded file; carried into the generated tree's build.
    kLayoutComparison = 0x2000,
    // Object copies and memory round trips; the remap pass of components skips their game object.
    kMemoryRoundTrip = 0x4000,
    // Object reads on the load path.
    kLoadPathRead = 0x800000,
    // Files opened as built-in resources.
    kBuiltinResourceFile = 0x1000000,
};

// The meta flags given with each field. The alignment bits (kAlignBytesFlag 0x4000 and
// kAnyChildUsesAlignBytesFlag 0x8000) live with the type tree; every other bit is carried into
// built trees unchanged.
enum TransferMetaFlags : uint32_t
{
    kNoTransferFlags = 0,
    // The converting read accepts the stored field whatever its type name (class roots, the
    // inner "Array" of strings, some array elements, streaming infos).
    kAcceptAnyTypeNameMetaFlag = 0x1,
    // The reference collector follows this object reference.
    kFollowReferenceMetaFlag = 0x40,
    // With kOmitFlaggedNodesFromIndex, the built node is left out of the running index.
    kOmitFromIndexMetaFlag = 0x1000,
};
