// Reads the input as the stored data of a cube map; the first byte picks the read (0 native, 1
// byte-swapped, 2 the converting read through the current layout). The source-texture list holds
// no more entries than the input can store, the faces upload only as six, and the cube map writes
// and reads again to the same bytes.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/Runtime/Textures/TextureFuzzSupport.h"
#include "Runtime/Textures/Cubemap.h"

#include <cstdint>

namespace
{
fuzz::StoredObjectReader<Cubemap>* s_Reader = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    fuzz::StartTextureDevice();
    s_Reader = new fuzz::StoredObjectReader<Cubemap>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Cubemap* cube = s_Reader->Read(data, size);
    if (cube == nullptr)
        return 0;
    // A reference is a 4-byte file id and an 8-byte path id.
    fuzz::RequireFits(cube->GetSourceTextures().size(), 12, s_Reader->GetInput().size());
    s_Reader->RequireRewritesSame();
    fuzz::ExerciseTexture2D(*cube);
    return 0;
}
