#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

// A 2D texture whose pixels are six square faces with the same mip chain (images 0-5): power-of-two
// faces only, uploaded with one device call for all faces, clamped, and never scaled or padded.
// The source textures of the faces are kept and stored, not used at run time. Main thread.
class Cubemap : public Texture2D
{
    MIREL_DECLARE_OBJECT_CLASS(Cubemap, Texture2D, 89)

public:
    static constexpr int32_t kFaceCount = 6;

    explicit Cubemap(MemoryLabel label);
    ~Cubemap() override;

    int32_t GetDimension() const override { return kTexDimCube; }
    // Always six faces, whatever imageCount asks.
    bool Resize(int32_t width, int32_t height, int32_t format, uint32_t flags, int32_t imageCount, int32_t mipCount,
                void* nativeTexture) override;
    void UploadTexture(bool force) override;
    // All six faces in one read and one device call, clamped, never scaled.
    void FillUploadDesc(AsyncUploadRequest& request) override;
    void UpdateMips() override;

    const dynamic_array<PPtr<Texture2D>>& GetSourceTextures() const { return m_SourceTextures; }
    dynamic_array<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

private:
    dynamic_array<PPtr<Texture2D>> m_SourceTextures;
};
