#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/Texture.h"

#include <cstdint>

// A volume texture: width x height x depth texels of one uncompressed format (0-9), optionally with
// a mip chain that halves all three edges. It owns its pixels in one plain block (levels one after
// another, plus one pixel of slack), keeps them after upload, and uploads with one device call
// where the device has volume textures. Made by engine code and loaded from asset files. Main
// thread.
class Texture3D : public Texture
{
    MIREL_DECLARE_OBJECT_CLASS(Texture3D, Texture, 117)

public:
    // The largest edge Create accepts.
    static constexpr int32_t kMaxSize = 2048;

    explicit Texture3D(MemoryLabel label);
    ~Texture3D() override;

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override;
    int64_t GetAllocatedBytes() const override { return int64_t(m_DataSize); }

    int32_t GetDimension() const override { return kTexDim3D; }
    int32_t GetWidth() const override { return m_Width; }
    int32_t GetHeight() const override { return m_Height; }
    bool IsReloadable() const override;
    // Deletes the device texture whatever the force flag says: the pixels stay to upload again.
    void UnloadFromGfx(bool) override { DestroyGfxTexture(); }
    void UploadToGfx() override { UploadTexture(true); }
    // Slice 0 of level 0.
    bool ExtractImage(ImageBuffer& destination, int32_t blitMode, bool matchMip, int32_t imageIndex) const override;

    // Power-of-two edges up to 2048 in format 1-9; every byte of the new block is 0xCD.
    bool Create(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipMapped);
    void UploadTexture(bool force);
    // Rebuilds levels 1 and up from level 0, in three dimensions.
    void UpdateMips();
    void Apply(bool updateMipmaps);
    void DestroyGfxTexture();

    int32_t GetDepth() const { return m_Depth; }
    int32_t GetFormat() const { return m_Format; }
    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetDataSize() const { return m_DataSize; }
    bool IsUploaded() const { return m_Uploaded; }

private:
    void FreeData();
    // The byte count of the levels the size, format and mip count describe (64-bit).
    uint64_t LevelsByteCount() const;

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    int32_t m_Format = 5;
    uint8_t* m_Data = nullptr;
    uint32_t m_DataSize = 0;
    bool m_Uploaded = false;
};
