#pragma once

// The GI kit's output texture interfaces, which the host implements: a texture, the updater that
// says where in CPU memory the solver writes it, and the allocator of the update manager.
#include <cstdint>

namespace GIKit
{
namespace Enlighten
{

// The kind of each output of a system: output i is of type i.
enum OutputTextureType : int32_t
{
    kOutputIrradiance = 0,
    kOutputDirectional = 1,
    kOutputBounce = 2,
    kOutputAmbientOcclusion = 3,
    kOutputDebug = 4,
};

// Where the solver writes one output: rows of 4-byte texels at a pitch. Released by its holder
// through Release.
class IGpuTextureUpdater
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTextureUpdater() = default;
    // The first texel; null when the output has nowhere to go (nothing is written then).
    virtual void* GetTextureData() = 0;
    virtual int32_t GetRowPitch() = 0;
    virtual void* GetNativeTexture() = 0;
    virtual bool IsCpuTexture() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool HasTextureType(int32_t type) = 0;
    // The colour space the output is read in: 0 gamma, anything else linear (the default). The
    // solver encodes its values so that the reader's decode gives them in that space.
    virtual int32_t GetColorSpace() const { return 1; }
};

// One output texture of a system; owns its updater.
class IGpuTexture
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTexture() = default;
    virtual IGpuTextureUpdater* GetTextureUpdater() = 0;
};

// The host's maker of textures the kit asks for; the kit copes with null from any of them.
class IGpuTextureAllocator
{
public:
    virtual ~IGpuTextureAllocator() = default;
    virtual IGpuTexture* CreateTexture(int32_t width, int32_t height, int32_t type) = 0;
    virtual IGpuTexture* CreateVolumeTexture(int32_t width, int32_t height, int32_t depth, int32_t type) = 0;
    virtual IGpuTexture* AllocateCubeMapTexture(int32_t faceSize) = 0;
    virtual IGpuTexture* CreateTextureArray(int32_t width, int32_t height, int32_t layers, int32_t type) = 0;
};

} // namespace Enlighten
} // namespace GIKit
