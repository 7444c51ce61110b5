// Reads the input as the stored data of a volume texture; the first byte picks the read (0 native,
// 1 byte-swapped, 2 the converting read through the current layout). A block is held only when it
// covers every level the header describes, the texture uploads and rebuilds its mips inside it,
// and it writes and reads again to the same bytes.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/Runtime/Textures/TextureFuzzSupport.h"
#include "Runtime/Textures/Texture3D.h"

#include <cstdint>

namespace
{
fuzz::StoredObjectReader<Texture3D>* s_Reader = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    fuzz::StartTextureDevice();
    s_Reader = new fuzz::StoredObjectReader<Texture3D>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Texture3D* texture = s_Reader->Read(data, size);
    if (texture == nullptr)
        return 0;
    fuzz::Require(texture->GetData() != nullptr || texture->GetDataSize() == 0);
    fuzz::Require(texture->GetDataSize() <= s_Reader->GetInput().size());
    s_Reader->RequireRewritesSame();
    texture->UpdateMips();
    texture->UploadTexture(true);
    texture->UnloadFromGfx(false);
    return 0;
}
