// Reads the input as a material's stored data; the first byte picks the read (0 native, 1
// byte-swapped, 2 the converting read through the current layout). However damaged the data, the
// saved properties and tag overrides hold no more entries than the input can store, the material
// sets itself up and answers every saved property without a fault, and it writes and reads again
// to the same bytes.
#include "Fuzz/FuzzStoredRead.h"
#include "Runtime/Materials/Material.h"

#include <cstdint>

namespace
{
fuzz::StoredObjectReader<Mirel::Material>* s_Reader = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Reader = new fuzz::StoredObjectReader<Mirel::Material>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Mirel::Material* material = s_Reader->Read(data, size);
    if (material == nullptr)
        return 0;
    const size_t inputSize = s_Reader->GetInput().size();
    const MirelPropertySheet& saved = material->GetSavedProperties();
    // Each entry stores its name's length at least, and its value.
    fuzz::RequireFits(saved.m_TexEnvs.size(), 4 + 28, inputSize);
    fuzz::RequireFits(saved.m_Floats.size(), 4 + 4, inputSize);
    fuzz::RequireFits(saved.m_Colors.size(), 4 + 16, inputSize);
    fuzz::RequireFits(material->GetTagMap().size(), 8, inputSize);

    s_Reader->RequireRewritesSame();
    material->InitializeAfterLoad(0);
    for (const auto& entry : saved.m_Floats)
        (void)material->GetFloat(entry.first);
    for (const auto& entry : saved.m_Colors)
        (void)material->GetColor(entry.first);
    for (const auto& entry : saved.m_TexEnvs)
        (void)material->GetTextureScaleAndOffset(entry.first);
    (void)material->ComputeCRC();
    return 0;
}
