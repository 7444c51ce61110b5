#pragma once

// All six transfer kinds, for the source files that define field routines and instantiate them.

#include "Runtime/Serialize/InstanceIdRemapTransfer.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"

// Instantiates a structure's field routine for the six kinds, in the source file that defines it,
// so that other files can store the structure (in lists, say) without seeing the routine.
#define MIREL_INSTANTIATE_TRANSFERS(Type)                                                              \
    template void Type::Transfer(BinaryWriteTransfer&);                                               \
    template void Type::Transfer(BinaryReadTransfer&);                                                \
    template void Type::Transfer(SwappedBinaryReadTransfer&);                                         \
    template void Type::Transfer(InstanceIdRemapTransfer&);                                           \
    template void Type::Transfer(TypeTreeBuildTransfer&);                                             \
    template void Type::Transfer(TypeTreeConvertingRead&);
