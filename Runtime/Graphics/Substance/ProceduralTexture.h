#pragma once

// One output of a procedural material: a 2D texture whose pixels come from the texture kit or
// from the baked data stored with it. It carries the output's description, shows a placeholder
// until the first result, uploads each result (in place when nothing about its shape changed),
// keeps a pixel copy for readable materials and serves pixel reads.
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Textures/Texture.h"

#include <cstdint>
#include <vector>

class ProceduralMaterial;
struct SubstanceOutputResult;

// A texture's size, mip count and format as baked or generated.
struct TextureParameters
{
    MIREL_DECLARE_SERIALIZE(TextureParameters)

    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 62;
};

template <class TransferFunction>
void TextureParameters::Transfer(TransferFunction& transfer)
{
    TRANSFER(width);
    TRANSFER(height);
    TRANSFER(mipLevels);
    TRANSFER(textureFormat);
}

// An output as the material and its texture both describe it.
struct SubstanceOutputDesc
{
    // Run-time flags.
    static constexpr uint32_t kUploaded = 0x2;
    static constexpr uint32_t kBindAtNextUpload = 0x4;
    // Upload states.
    static constexpr int32_t kNothing = 0;
    static constexpr int32_t kPlaceholder = 1;
    static constexpr int32_t kBaked = 3;
    static constexpr int32_t kGenerated = 4;
    // The Format choice that generates uncompressed texels readable by scripts.
    static constexpr int32_t kFormatRAW = 1;

    int32_t textureInstanceID = 0;
    int32_t Type = 0;
    uint32_t runtimeFlags = 0;
    int32_t AlphaSource = 0;
    uint32_t preFormatUid = 0;
    int32_t generationFormat = 4;
    int32_t Format = 0;
    bool AlphaSourceIsGrayscale = true;
    bool m_AlphaSourceIsInverted = false;
    int32_t m_Mipmaps = 0;
    // Low 32 bits the linked UID, high 32 the graph UID.
    uint64_t m_SubstanceTextureUID = 0;
    uint64_t m_AlphaSourceUID = 0;
    int32_t uploadState = kNothing;
    bool generated = false;
    int32_t usageMode = 0;

    uint32_t GetGraphUid() const { return uint32_t(m_SubstanceTextureUID >> 32); }
    uint32_t GetLinkedUid() const { return uint32_t(m_SubstanceTextureUID); }
};

// The engine texture format a kit format code is uploaded as; an unknown code logs its error and
// gives RGBA32.
int32_t TextureFormatFromKitFormat(int32_t kitFormat);
// Whether a described output (from data or from the kit) may be allocated and uploaded: a size of
// at least 1 and at most the device's limit an edge, and no more mip levels than the size has.
bool IsSubstanceOutputSizeAllowed(int32_t width, int32_t height, int32_t mipCount);

// Owned by the object system; main thread.
class ProceduralTexture : public Texture
{
    MIREL_DECLARE_OBJECT_CLASS(ProceduralTexture, Texture, 186)

public:
    explicit ProceduralTexture(MemoryLabel label);
    ~ProceduralTexture() override;

    // Releases the device texture, then Texture's clean-up.
    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    // The format and usage fix: the generation format from Format, usage 3 generated as 4.
    void PrepareAfterLoadThreaded() override;

    int32_t GetDimension() const override { return 2; }
    int32_t GetWidth() const override { return m_Generated.width; }
    int32_t GetHeight() const override { return m_Generated.height; }
    bool HasMipMaps() const override { return m_Generated.mipLevels != 1; }
    int32_t GetMipCount() const override { return m_Generated.mipLevels; }
    void UnloadFromGfx(bool) override { ReleaseDeviceTexture(); }
    // The generated size forgotten, so that the next result uploads anew.
    void ForgetGeneratedSize()
    {
        m_Generated.width = 0;
        m_Generated.height = 0;
    }
    void UploadToGfx() override;
    bool ExtractImage(ImageBuffer&, int32_t, bool, int32_t) const override { return false; }

    // A 1 x 1 opaque red image until the first result.
    void UploadPlaceholder();
    void UploadBakedData();
    // materialName and readable describe its material (null name: none).
    void UploadSubstanceResult(const SubstanceOutputResult& result, const char* materialName, bool readable);
    // Four-channel 8-bit texels of the baked width and height into destination; false (with the
    // reason logged) when the texture keeps none.
    bool ReadPixels(std::vector<uint8_t>& destination, const char* materialName, bool readable) const;

    // A new texture of the material with this one's description under its own id, bound into the
    // material's properties at its first upload in place of this one.
    ProceduralTexture* CreateCloneFor(InstanceID material) const;

    SubstanceOutputDesc& GetOutputDesc() { return m_Desc; }
    const SubstanceOutputDesc& GetOutputDesc() const { return m_Desc; }
    const TextureParameters& GetGenerated() const { return m_Generated; }
    std::vector<uint8_t>& GetBakedData() { return m_BakedData; }
    TextureParameters& GetBakedParameters() { return m_BakedParameters; }
    InstanceID GetSubstanceMaterialID() const { return m_SubstanceMaterial; }
    void SetSubstanceMaterialID(InstanceID material) { m_SubstanceMaterial = material; }

private:
    void ReleaseDeviceTexture();
    void RegisterAndApply(bool mips);

    InstanceID m_SubstanceMaterial = 0;
    TextureParameters m_Generated;
    std::vector<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;
    TextureId m_SourceTextureID;
    SubstanceOutputDesc m_Desc;
};
