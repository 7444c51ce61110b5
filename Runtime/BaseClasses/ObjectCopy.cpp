#include "Runtime/BaseClasses/ObjectCopy.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"

namespace
{
// The mode InitializeAfterLoad receives after its stored state was copied in.
constexpr int kAwakeFromCopy = 4;

constexpr const char* kTypesDoNotMatch = "Source and Destination Types do not match";

void LogObjectCopyError(const char* message)
{
    LogMessage(message, 0, "", 0, kLogError, 0, 0, 0);
}

// Through the virtual slot: the layout is the dynamic class's, not Object's. Offsets are not
// recorded; the comparison does not look at them.
void BuildObjectTypeTree(Object& object, TypeTree& tree)
{
    tree.Reset();
    TypeTreeBuildTransfer transfer(tree, kMemoryRoundTrip);
    object.TransferGenerateTypeTree(transfer);
}
}

bool WriteObjectToBytes(Object& object, dynamic_array<uint8_t>& bytes, uint32_t options)
{
    if (bytes.owns_data())
        bytes = dynamic_array<uint8_t>(bytes.get_memory_label());
    else
        bytes.clear();

    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(options, BinaryWriteTransfer::kCurrentTargetPlatform);
    transfer.Begin(sink);
    object.TransferWrite(transfer);
    const uint64_t written = transfer.GetCachedWriter().GetPosition();
    if (!transfer.Finish() || bytes.size() != written)
    {
        LogObjectCopyError("Error while writing serialized data.");
        return false;
    }
    return true;
}

bool ReadObjectFromBytes(Object& object, const dynamic_array<uint8_t>& bytes, uint32_t options)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(options, object.GetMemoryLabel(), nullptr);
    transfer.Init(source, 0, bytes.size());
    object.TransferRead(transfer);
    const uint64_t end = transfer.GetCachedReader().End();
    // A read refused at the end of the array leaves the position where it was, so the flag
    // reports a short array as surely as the position does.
    if (end > bytes.size() || transfer.IsCorrupted())
    {
        LogObjectCopyError("Error while reading serialized data.");
        return false;
    }
    return true;
}

bool CopyObjectData(Object& source, Object& destination)
{
    if (source.GetClassID() != destination.GetClassID())
    {
        LogObjectCopyError(kTypesDoNotMatch);
        return false;
    }
    if (source.HasPerObjectTypeTree())
    {
        TypeTree sourceTree(kMemTempAlloc);
        TypeTree destinationTree(kMemTempAlloc);
        BuildObjectTypeTree(source, sourceTree);
        BuildObjectTypeTree(destination, destinationTree);
        if (!TypeTree::Equals(sourceTree.Root(), destinationTree.Root()))
        {
            LogObjectCopyError(kTypesDoNotMatch);
            return false;
        }
    }

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    const bool written = WriteObjectToBytes(source, bytes, kMemoryRoundTrip);
    const bool read = ReadObjectFromBytes(destination, bytes, kMemoryRoundTrip);
    destination.InitializeAfterLoad(kAwakeFromCopy);
    return written && read;
}
