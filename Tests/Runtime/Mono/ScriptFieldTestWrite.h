#pragma once

// The binary write of a script object's fields into memory, for the script field tests.
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

#include <cstdint>
#include <vector>

// The bytes written, or nothing when the sink refused them.
inline std::vector<uint8_t> WriteScriptFields(ManagedObject* object)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer transfer;
    transfer.Begin(sink);
    TransferScriptFields(transfer, object, ScriptingObjectGetClass(object), nullptr);
    if (!transfer.Finish())
        return {};
    return std::vector<uint8_t>(data.begin(), data.end());
}
