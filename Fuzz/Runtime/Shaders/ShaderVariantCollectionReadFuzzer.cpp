// Reads the input as the stored data of a shader variant collection; the first byte picks the read
// (0 native, 1 byte-swapped, 2 the converting read through the current layout). However damaged
// the data, the collection holds no more shaders and variants than the input can store, warming it
// up without a device draws nothing and marks it warmed, and it writes and reads again to the same
// bytes.
#include "Fuzz/FuzzStoredRead.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"

#include <cstdint>

namespace
{
fuzz::StoredObjectReader<ShaderVariantCollection>* s_Reader = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Reader = new fuzz::StoredObjectReader<ShaderVariantCollection>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ShaderVariantCollection* collection = s_Reader->Read(data, size);
    if (collection == nullptr)
        return 0;
    const size_t inputSize = s_Reader->GetInput().size();
    // A reference and a variant count; a keyword text's length and a pass type.
    fuzz::RequireFits(collection->GetShaders().size(), 16, inputSize);
    size_t variants = 0;
    for (const auto& [reference, info] : collection->GetShaders())
        variants += info.variants.size();
    fuzz::RequireFits(variants, 8, inputSize);
    s_Reader->RequireRewritesSame();
    collection->WarmUp();
    fuzz::Require(collection->IsWarmedUp());
    return 0;
}
