// The GI runtime's engine textures for the solver's outputs.
#include "Runtime/GI/Enlighten/AtlasTextures.h"

#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/SharedTextureData.h"

#include <cstring>

namespace
{
// Made from code (the awake mode of objects made at run time).
constexpr int kFromCode = 4;
constexpr uint32_t kGITextureHideFlags = 61;
constexpr int32_t kFilterTrilinear = 2;
// The lightmap format ("m_LightmapFormat") of GI textures.
constexpr int32_t kGIUsageMode = 2;
} // namespace

Cubemap* CreateGICubemap(int32_t size, bool mipMapped)
{
    if (size < 1)
        return nullptr;
    Cubemap* cube = CreateCubemap(kFromCode, kMemTexture);
    if (!cube)
        return nullptr;
    cube->SetHideFlags(kGITextureHideFlags);
    if (!cube->Resize(size, size, kTexFormatRGBA32, mipMapped ? uint32_t(kTextureCreateMipMaps) : 0u,
                      Cubemap::kFaceCount, mipMapped ? -1 : 1, nullptr))
    {
        DestroySingleObject(cube);
        return nullptr;
    }
    cube->SetName("Mirel GI cubemap");
    cube->SetFilterMode(kFilterTrilinear);
    cube->SetUsageMode(kGIUsageMode);
    cube->SetStoredColorSpaceNoDirty(0);
    if (SharedTextureData* data = cube->GetSharedData())
        std::memset(data->GetData(), 0, data->GetDataSize());
    cube->UploadNow();
    return cube;
}
