/*
 * Appends object references and streaming infos to the write cache as fixed sequences of values,
 * which a reader must take in the same order.
 */
#include "Runtime/Serialize/StreamedBinaryWrite.h"

void BinaryWriteTransfer::TransferPPtr(InstanceID& instanceID)
{
    int32_t fileID = instanceID;
    int64_t pathID = 0;
    IFileKeyRemapper* remapper = NeedsInstanceIDRemapping() ? GetFileKeyRemapper() : nullptr;
    if (remapper != nullptr)
    {
        fileID = 0;
        if (instanceID != 0)
            remapper->InstanceIDToFileKey(instanceID, fileID, pathID);
    }
    // Either way 4 bytes and then 8 are written, 12 for each reference.
    TransferBasicData(fileID);
    TransferBasicData(pathID);
}

void BinaryWriteTransfer::TransferStreamingInfo(const char*, StreamingInfo& info, uint32_t)
{
    TransferBasicData(info.offset);
    TransferBasicData(info.size);
    SerializeTraits<core::string>::Transfer(info.path, *this);
    Align();
}
