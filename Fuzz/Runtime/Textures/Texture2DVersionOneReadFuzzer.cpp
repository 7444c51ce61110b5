// Reads the input as the stored data of a 2D texture of the old layout (a mip-map bool in place of
// the mip count) through that layout's tree, as the converting read takes old files. The mip
// count comes from the device sizes; the pixels are held only as the header describes them, and
// the texture uploads, rebuilds its mips and copies its top level without leaving them.
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/Runtime/Textures/Texture2DOldLayout.h"
#include "Fuzz/Runtime/Textures/TextureFuzzSupport.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"

#include <cstdint>

namespace
{
TypeTree* s_OldTree = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    fuzz::StartTextureDevice();
    s_OldTree = new TypeTree();
    Texture2DVersionOne old(kMemDefault);
    TypeTreeBuildTransfer build(*s_OldTree, kNoTransferOptions, &old, sizeof(old));
    old.TransferGenerateTypeTree(build);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    Object* object = ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    fuzz::Require(object != nullptr);
    Texture2D* texture = static_cast<Texture2D*>(object);
    fuzz::ReadStored(*texture, input, fuzz::kConvertingRead, *s_OldTree);
    fuzz::ExerciseTexture2D(*texture);
    DestroySingleObject(texture);
    return 0;
}
