#pragma once

// The engine's side of the GI kit's output textures: the updater that says where in an atlas
// texture's pixels one output of one system goes, the texture handle that owns it, and the
// texture allocator of the update manager.
#include "Platform/GIKit/GeoCore.h"
#include "Platform/GIKit/GpuTexture.h"

#include <cstdint>
#include <vector>

// One output of one system. From the kit's allocator; released through Release. The pixels are
// the atlas texture's, not owned.
class MirelGPUTextureUpdater : public GIKit::Enlighten::IGpuTextureUpdater
{
public:
    MirelGPUTextureUpdater(int32_t kind, int32_t rowBytes, void* pixels, int32_t width, int32_t height,
                           int32_t colorSpace, int32_t format, int32_t outputIndex);

    void Release() override;
    ~MirelGPUTextureUpdater() override = default;
    void* GetTextureData() override { return m_Pixels; }
    int32_t GetRowPitch() override { return m_RowBytes; }
    void* GetNativeTexture() override { return nullptr; }
    bool IsCpuTexture() override { return true; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Lock() override {}
    void Unlock() override {}
    bool HasTextureType(int32_t kind) override { return kind == m_Kind; }

    int32_t GetKind() const { return m_Kind; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetColorSpace() const override { return m_ColorSpace; }
    int32_t GetFormat() const { return m_Format; }
    int32_t GetOutputIndex() const { return m_OutputIndex; }

private:
    int32_t m_Kind;
    int32_t m_RowBytes;
    int32_t m_Width;
    int32_t m_Height;
    void* m_Pixels;
    int32_t m_ColorSpace;
    int32_t m_Format;
    int32_t m_OutputIndex;
};

// The kit's handle of one output texture; owns its updater. From the kit's allocator.
class MirelGPUTexture : public GIKit::Enlighten::IGpuTexture
{
public:
    explicit MirelGPUTexture(MirelGPUTextureUpdater* updater) : m_Updater(updater) {}

    // Releases the updater, then the texture itself.
    void Release() override;
    ~MirelGPUTexture() override = default;
    GIKit::Enlighten::IGpuTextureUpdater* GetTextureUpdater() override { return m_Updater; }

private:
    MirelGPUTextureUpdater* m_Updater;
};

// Null when the allocation fails.
MirelGPUTextureUpdater* CreateMirelGPUTextureUpdater(int32_t kind, int32_t rowBytes, void* pixels, int32_t width,
                                                     int32_t height, int32_t colorSpace, int32_t format,
                                                     int32_t outputIndex);
// Null for a null updater (or when the allocation fails, the updater then released).
MirelGPUTexture* CreateMirelGPUTexture(MirelGPUTextureUpdater* updater);

// The texture allocator handed to the update manager: it makes the cube maps the kit asks for and
// keeps them until it is destroyed itself; every other request is answered with null, as is the
// cube-map request (the solver gets no texture handle). Main thread.
class MirelGPUTextureAllocator : public GIKit::Enlighten::IGpuTextureAllocator
{
public:
    MirelGPUTextureAllocator() = default;
    ~MirelGPUTextureAllocator() override;
    MirelGPUTextureAllocator(const MirelGPUTextureAllocator&) = delete;
    MirelGPUTextureAllocator& operator=(const MirelGPUTextureAllocator&) = delete;

    GIKit::Enlighten::IGpuTexture* CreateTexture(int32_t, int32_t, int32_t) override { return nullptr; }
    GIKit::Enlighten::IGpuTexture* CreateVolumeTexture(int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
    GIKit::Enlighten::IGpuTexture* AllocateCubeMapTexture(int32_t faceSize) override;
    GIKit::Enlighten::IGpuTexture* CreateTextureArray(int32_t, int32_t, int32_t, int32_t) override { return nullptr; }

    // Instance ids of the cube maps made so far.
    const std::vector<int32_t>& GetCubemaps() const { return m_Cubemaps; }

private:
    std::vector<int32_t> m_Cubemaps;
};
