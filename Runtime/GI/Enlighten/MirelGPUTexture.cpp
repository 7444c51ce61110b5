// The engine's side of the GI kit's output textures.
#include "Runtime/GI/Enlighten/MirelGPUTexture.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/Textures/Cubemap.h"

// Gives the GI kit a view of one output's place in an atlas's pixels, as an updater wrapped by a
// texture. The updater is made first and passes to the texture, whose Release frees both, so a
// caller must not release an updater it has handed over. Cube maps go another way: the allocator
// creates them as engine objects and keeps just their instance ids until its destructor.
MirelGPUTextureUpdater::MirelGPUTextureUpdater(int32_t kind, int32_t rowBytes, void* pixels, int32_t width,
                                               int32_t height, int32_t colorSpace, int32_t format, int32_t outputIndex)
    : m_Kind(kind), m_RowBytes(rowBytes), m_Width(width), m_Height(height), m_Pixels(pixels), m_ColorSpace(colorSpace),
      m_Format(format), m_OutputIndex(outputIndex)
{
}

void MirelGPUTextureUpdater::Release()
{
    // The object must come from GeoNew to match this delete.
    GIKit::Geo::GeoDelete(this);
}

void MirelGPUTexture::Release()
{
    if (m_Updater)
        m_Updater->Release();
    m_Updater = nullptr;
    GIKit::Geo::GeoDelete(this);
}

MirelGPUTextureUpdater* CreateMirelGPUTextureUpdater(int32_t kind, int32_t rowBytes, void* pixels, int32_t width,
                                                     int32_t height, int32_t colorSpace, int32_t format,
                                                     int32_t outputIndex)
{
    return GIKit::Geo::GeoNew<MirelGPUTextureUpdater>(kind, rowBytes, pixels, width, height, colorSpace, format,
                                                      outputIndex);
}

MirelGPUTexture* CreateMirelGPUTexture(MirelGPUTextureUpdater* updater)
{
    if (!updater)
        return nullptr;
    MirelGPUTexture* texture = GIKit::Geo::GeoNew<MirelGPUTexture>(updater);
    // The updater is consumed even on failure, so after a null return the caller must not touch
    // it.
    if (!texture)
        updater->Release();
    return texture;
}

MirelGPUTextureAllocator::~MirelGPUTextureAllocator()
{
    // Ids are turned into objects only here, so no pointer is held that could go stale meanwhile.
    for (int32_t id : m_Cubemaps)
        DestroySingleObject(InstanceIDToObject(id, 0));
}

GIKit::Enlighten::IGpuTexture* MirelGPUTextureAllocator::AllocateCubeMapTexture(int32_t faceSize)
{
    if (Cubemap* cube = CreateGICubemap(faceSize, true))
        m_Cubemaps.push_back(cube->GetInstanceID());
    else
        LogFormatted(kLogError, __FILE__, __LINE__, "Error allocating texture for dynamic cubemap.");
    return nullptr;
}
