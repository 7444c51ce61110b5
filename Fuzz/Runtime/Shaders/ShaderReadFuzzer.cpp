// Reads the input as the stored data of a shader asset, the compiled programs decompressed as a
// load does; the first byte picks the read (0 native, 1 byte-swapped, 2 the converting read through
// the current layout). However damaged the data, the programs are either all there (no more than
// the stored bytes can hold) or none, every entry the blob's index answers lies inside it, the
// shader parses without a fault, and it writes and reads again to the same bytes.
#include "Fuzz/FuzzStoredRead.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <cstdint>

namespace
{
fuzz::StoredObjectReader<Shader>* s_Reader = nullptr;
// The parse builds device state objects.
RecordingGfxDevice* s_Device = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Device = new RecordingGfxDevice();
    SetGfxDevice(s_Device);
    s_Reader = new fuzz::StoredObjectReader<Shader>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Shader* shader = s_Reader->Read(data, size);
    if (shader == nullptr)
        return 0;
    const std::vector<uint8_t>& blob = shader->GetSubProgramBlob();
    fuzz::Require(uint64_t(blob.size()) <= uint64_t(s_Reader->GetInput().size()) * 255);
    for (uint32_t i = 0; i < 64; ++i)
    {
        const uint8_t* entry = nullptr;
        uint32_t length = 0;
        if (!shader->GetSubProgramData(i, entry, length))
            continue;
        fuzz::Require(entry >= blob.data() && uint64_t(entry - blob.data()) + length <= blob.size());
    }
    shader->ParseIfNeeded();
    s_Device->ClearCalls();
    fuzz::Require(shader->GetSubProgramBlob().empty());
    s_Reader->RequireRewritesSame();
    return 0;
}
