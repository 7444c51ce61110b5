#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Utilities/Hash128.h"

#include <cstdint>
#include <vector>

// A generated image as the procedural-texture engine describes it: 8 bytes, stored as they are
// in the texture cache's files.
struct ProceduralImageDesc
{
    uint16_t width = 0;
    uint16_t height = 0;
    // Codes of the procedural-texture engine.
    uint8_t pixelFormat = 0;
    uint8_t channelOrder = 0;
    // 0: the full chain for the size.
    uint8_t mipCount = 0;
    uint8_t padding = 0;
};
static_assert(sizeof(ProceduralImageDesc) == 8);

// One output texture of a procedural material, as the texture cache sees it.
struct ProceduralTextureSlot
{
    // The 32-bit unique id that names its cache file.
    uint32_t uid = 0;
    // The generated output it receives.
    uint32_t outputID = 0;
    // Output kinds 3 and 4 keep an existing cache file.
    int32_t outputKind = 0;
    // The engine texture format its image data has (ImageSize.h).
    int32_t textureFormat = 0;
    // False while the material has no texture object for the output.
    bool hasTexture = false;
};

// One image the cache read back: its description and the uncompressed chain (label Substance,
// 16-byte aligned).
struct ProceduralCachedImage
{
    uint32_t uid = 0;
    ProceduralImageDesc desc;
    dynamic_array<uint8_t> data{kMemSubstance};
};

// One generated output handed to the cache to be saved.
struct ProceduralGeneratedOutput
{
    uint32_t outputID = 0;
    ProceduralImageDesc desc;
    const uint8_t* data = nullptr;
};

// What the procedural-material system's materials offer the on-disk texture cache: their loading
// behaviour, flags, package hash and output textures, and the receipt of images read from the
// cache. Main thread.
class ProceduralMaterial
{
public:
    // Loading behaviours that keep generated textures in the cache.
    static constexpr int32_t kBehaviorCache = 4;
    static constexpr int32_t kBehaviorDoNothingAndCache = 5;
    // Flag bits: the cache is not used at all / the textures were saved.
    static constexpr uint32_t kFlagDisableCache = 0x20000;
    static constexpr uint32_t kFlagTexturesCached = 0x10000;

    virtual ~ProceduralMaterial() = default;

    virtual int32_t GetLoadingBehavior() const = 0;
    virtual uint32_t GetFlags() const = 0;
    virtual void SetFlags(uint32_t flags) = 0;
    virtual Hash128 GetHash() const = 0;
    virtual const dynamic_array<ProceduralTextureSlot>& GetTextureSlots() const = 0;
    // Takes the images read from the cache (the procedural-material system uploads them).
    virtual void ApplyCachedImages(std::vector<ProceduralCachedImage>& images) = 0;
};
