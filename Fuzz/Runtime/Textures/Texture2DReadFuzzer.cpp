// Reads the input as the stored data of a 2D texture; the first byte picks the read (0 native, 1
// byte-swapped, 2 the converting read through the current layout). However damaged the header,
// pixels are held only as the header describes them, the texture uploads, rebuilds its mips and
// copies its top level without leaving them, and it writes and reads again to the same bytes.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/Runtime/Textures/TextureFuzzSupport.h"

#include <cstdint>

namespace
{
fuzz::StoredObjectReader<Texture2D>* s_Reader = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    fuzz::StartTextureDevice();
    s_Reader = new fuzz::StoredObjectReader<Texture2D>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Texture2D* texture = s_Reader->Read(data, size);
    if (texture == nullptr)
        return 0;
    fuzz::RequirePixelsHeld(*texture);
    s_Reader->RequireRewritesSame();
    fuzz::ExerciseTexture2D(*texture);
    return 0;
}
