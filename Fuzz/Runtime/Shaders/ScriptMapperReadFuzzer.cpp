// Reads the input as the stored data of the shader name map; the first byte picks the read (0
// native, 1 byte-swapped, 2 the converting read through the current layout). However damaged the
// data, the map holds no more entries than the input can store, every name lookup of a stored
// name answers without a fault, and the map writes and reads again to the same bytes.
#include "Fuzz/FuzzStoredRead.h"
#include "Runtime/Shaders/ScriptMapper.h"

#include <cstdint>

namespace
{
fuzz::StoredObjectReader<ScriptMapper>* s_Reader = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Reader = new fuzz::StoredObjectReader<ScriptMapper>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptMapper* mapper = s_Reader->Read(data, size);
    if (mapper == nullptr)
        return 0;
    // A reference and the length of its name at least.
    fuzz::RequireFits(mapper->GetObjectToName().size(), 16, s_Reader->GetInput().size());
    for (const auto& [reference, name] : mapper->GetObjectToName())
        (void)mapper->FindShader(name.c_str());
    s_Reader->RequireRewritesSame();
    return 0;
}
