// The GI runtime's engine textures for the solver's outputs: atlas records, their textures and
// the realtime lightmaps handed to the lightmap settings; the dynamic cube maps.
#include "Runtime/GI/Enlighten/AtlasTextures.h"

#include "Platform/GIKit/PrecomputedData.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GI/Enlighten/AtlasedSystem.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cstring>

namespace
{
// Made from code (the awake mode of objects made at run time).
constexpr int kFromCode = 4;
constexpr uint32_t kGITextureHideFlags = 61;
constexpr int32_t kFilterPoint = 0;
constexpr int32_t kFilterTrilinear = 2;
// The lightmap format ("m_LightmapFormat") of GI textures.
constexpr int32_t kGIUsageMode = 2;
// Both the solver's row stride and the texel offsets are derived from this, so it must agree with
// the RGBA32 format the textures are created with.
constexpr int32_t kAtlasTexelBytes = 4;

const char* const kOutputTextureName = "Mirel GI SystemTex RGBM";
const char* const kDirectionalityTextureName = "Mirel GI SystemTex Directionality";

// Records keep instance ids, not pointers, so each use looks the object up again. An id of 0 is an
// empty slot, and an object of another type gives null as well.
Texture2D* FindTexture(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return dynamic_cast<Texture2D*>(FindObjectInInstanceIDMap(instanceID));
}

// Null for a missing texture, missing data or empty data, so callers need only this one check
// before they write.
uint8_t* TexturePixels(Texture2D* texture)
{
    SharedTextureData* data = texture ? texture->GetSharedData() : nullptr;
    return data && data->GetDataSize() > 0 ? data->GetData() : nullptr;
}

// The texture of the slot, made when absent (and marked dirty then); null when it cannot be made.
Texture2D* EnsureAtlasTexture(AtlasTextures& record, int32_t slot, int32_t atlasSize, int32_t kind, const char* name)
{
    // An id that no longer finds its texture counts as absent, and the slot is filled again.
    if (Texture2D* existing = FindTexture(record.textures[slot]))
        return existing;
    Texture2D* texture = CreateGIOutputTexture(atlasSize, atlasSize, kind, name);
    if (!texture)
        return nullptr;
    record.textures[slot] = texture->GetInstanceID();
    record.dirty[slot] = true;
    return texture;
}

// The stored directionality image of the system at its offset, cut to what lies inside the atlas.
void CopyDirectionality(EnlightenRuntimeManager& manager, const EnlightenSystemInformation& system, int32_t atlasSize,
                        Texture2D& texture)
{
    // Without stored data, texels or destination pixels the atlas is left as it is; the texture
    // was zeroed when it was made.
    RadiosityData* data = manager.GetDataStore().FindSystemData(system.radiositySystemHash);
    const GIKit::Geo::GeoRGBXTexture* image = data ? data->directionalityTexture : nullptr;
    uint8_t* pixels = TexturePixels(&texture);
    if (!image || !image->GetTexels() || !pixels)
        return;
    // An image 64 wide at offset 480 of a 512 atlas is cut to 32 columns. An offset at or past the
    // edge leaves nothing to copy.
    const int32_t width = std::min(image->GetWidth(), atlasSize - system.atlasOffsetX);
    const int32_t height = std::min(image->GetHeight(), atlasSize - system.atlasOffsetY);
    if (width <= 0 || height <= 0)
        return;
    const size_t rowBytes = size_t(atlasSize) * kAtlasTexelBytes;
    // Source rows advance by the full image width even when fewer columns are copied, and
    // destination rows by the atlas width. Using the cut width for either would shear the image.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(pixels + size_t(system.atlasOffsetY + y) * rowBytes +
                        size_t(system.atlasOffsetX) * kAtlasTexelBytes,
                    image->GetTexels() + size_t(y) * size_t(image->GetWidth()), size_t(width) * kAtlasTexelBytes);
}

// Null without lightmap settings. The mapping belongs to the settings object, so the pointer is
// fetched for each use and not kept.
const EnlightenSceneMapping* GetSceneMapping()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings ? &settings->GetEnlightenSceneMapping() : nullptr;
}
} // namespace

Texture2D* CreateGIOutputTexture(int32_t width, int32_t height, int32_t kind, const char* name)
{
    if (width < 1 || height < 1)
        return nullptr;
    Texture2D* texture = CreateTexture2D(kFromCode, kMemTexture);
    if (!texture)
        return nullptr;
    texture->SetHideFlags(kGITextureHideFlags);
    // On failure the new object is destroyed here, since nothing else knows of it yet.
    if (!texture->Resize(width, height, kTexFormatRGBA32, 0, 1, 1, nullptr))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetName(name);
    // Emission and irradiance get the GI usage mode and stored colour space 0; the other kinds get
    // usage mode 0 and colour space 1.
    const bool linear = kind == kGITextureEmission || kind == kGITextureIrradiance;
    texture->SetUsageMode(linear ? kGIUsageMode : 0);
    texture->SetStoredColorSpaceNoDirty(linear ? 0 : 1);
    // Done before the pixel pointer is taken, so that the zeros below go into this texture's own
    // data.
    texture->UnshareData();
    if (uint8_t* pixels = TexturePixels(texture))
        std::memset(pixels, 0, texture->GetSharedData()->GetDataSize());
    // Uploads the zeros, so the texture has defined contents before the solver's first output
    // arrives.
    texture->UploadNow();
    // The kinds not listed keep the filter mode the texture was created with.
    if (kind == 0 || kind == kGITextureAlbedo || kind == kGITextureEmission || kind == kGITextureInputLighting)
        texture->SetFilterMode(kFilterPoint);
    return texture;
}

Cubemap* CreateGICubemap(int32_t size, bool mipMapped)
{
    if (size < 1)
        return nullptr;
    Cubemap* cube = CreateCubemap(kFromCode, kMemTexture);
    if (!cube)
        return nullptr;
    cube->SetHideFlags(kGITextureHideFlags);
    // Cleaned up as in the 2D case: a cube that cannot be sized is destroyed and the caller gets
    // null.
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
    // Clears the whole data block in one go, so every face and any mip levels in it start at zero.
    if (SharedTextureData* data = cube->GetSharedData())
        std::memset(data->GetData(), 0, data->GetDataSize());
    cube->UploadNow();
    return cube;
}

// Finds the system's atlas in the scene mapping, checks that the output fits, then finds or makes
// the shared record and its textures. The result points at the system's first texel inside the
// atlas, not at the start of a separate image, so the solver must step rows by GetAtlasRowBytes.
// Each success on an existing record adds one use.
uint8_t* AcquireAtlasOutputPointer(EnlightenRuntimeManager& manager, const Hash128& systemGuid, AtlasTextures*& record,
                                   int32_t outputIndex, int32_t outputWidth, int32_t outputHeight)
{
    const EnlightenSceneMapping* mapping = GetSceneMapping();
    const EnlightenSystemInformation* system = mapping ? mapping->FindSystemByInputHash(systemGuid) : nullptr;
    const EnlightenSystemAtlasInformation* atlas = system ? mapping->GetSystemAtlas(system) : nullptr;
    if (!system || !atlas)
    {
        record = nullptr;
        return nullptr;
    }
    // The solver writes outputWidth x outputHeight texels from the offset on: all of them must lie
    // inside the atlas.
    const int64_t size = atlas->atlasSize;
    // The sums are made in 64 bits so that large values cannot wrap and pass. In a 512 atlas at
    // offset 480 a width of 32 just fits, while 64 reaches 544 and is refused.
    if (size < 1 || size > kMaxTexture2DSize || system->atlasOffsetX < 0 || system->atlasOffsetY < 0 ||
        outputWidth < 0 || outputHeight < 0 || int64_t(system->atlasOffsetX) + outputWidth > size ||
        int64_t(system->atlasOffsetY) + outputHeight > size)
    {
        MIREL_LOG_ERROR("GI output %d of system %s (%d x %d at %d, %d) does not fit inside its %d x %d atlas; "
                        "it is not written.",
                        outputIndex, Hash128ToString(systemGuid).c_str(), outputWidth, outputHeight,
                        system->atlasOffsetX, system->atlasOffsetY, atlas->atlasSize, atlas->atlasSize);
        return nullptr;
    }

    // Keyed by atlas, so systems placed in the same atlas share one record and write to separate
    // parts of its textures.
    std::map<Hash128, AtlasTextures*, Hash128Order>& records = manager.GetAtlasTextures();
    auto found = records.find(atlas->atlasHash);
    const bool created = found == records.end();
    // A new record stays out of the map until its pixels are known to exist, so other code never
    // finds a half-made one.
    AtlasTextures* atlasRecord = created ? MIREL_NEW(AtlasTextures, kMemGI) : found->second;

    // Output 1 has its own slot and every other index goes to slot 0. Slot 2 is not a solver
    // output: it holds the directionality images copied in below.
    const int32_t slot = outputIndex == 1 ? 1 : 0;
    Texture2D* texture =
        EnsureAtlasTexture(*atlasRecord, slot, atlas->atlasSize, kGITextureIrradiance, kOutputTextureName);
    if (texture && outputIndex == 1)
    {
        // Repeated for every system that acquires output 1, as each one brings its own part of the
        // atlas. The slot is marked dirty even when the texture already existed. Failing to make
        // this texture does not fail the call.
        if (Texture2D* directionality = EnsureAtlasTexture(*atlasRecord, 2, atlas->atlasSize, kGITextureDirectionality,
                                                           kDirectionalityTextureName))
        {
            CopyDirectionality(manager, *system, atlas->atlasSize, *directionality);
            atlasRecord->dirty[2] = true;
        }
    }
    uint8_t* pixels = TexturePixels(texture);
    if (!pixels)
    {
        // Only a record made by this call is undone. One that was found belongs to other systems
        // too, so it stays with its textures.
        if (created)
        {
            for (int32_t id : atlasRecord->textures)
                if (Texture2D* made = FindTexture(id))
                    DestroySingleObject(made);
            MIREL_DELETE(atlasRecord, kMemGI);
        }
        return nullptr;
    }
    // A new record enters the map with the count it was constructed with; only a found one is
    // incremented.
    if (created)
        records.emplace(atlas->atlasHash, atlasRecord);
    else
        atlasRecord->useCount.fetch_add(1);
    record = atlasRecord;
    // In a 512 atlas a row is 2048 bytes, so offset (16, 2) lies 2 * 2048 + 16 * 4 = 4160 bytes
    // in.
    const size_t rowBytes = size_t(atlas->atlasSize) * kAtlasTexelBytes;
    return pixels + size_t(system->atlasOffsetY) * rowBytes + size_t(system->atlasOffsetX) * kAtlasTexelBytes;
}

// The stride that belongs to the pointer from AcquireAtlasOutputPointer: the whole atlas row, 2048
// bytes for a size of 512, whatever the system's own width. It is 0 when the system has no atlas.
int32_t GetAtlasRowBytes(const Hash128& systemGuid)
{
    const EnlightenSceneMapping* mapping = GetSceneMapping();
    const EnlightenSystemAtlasInformation* atlas = mapping ? mapping->GetSystemAtlasByInputHash(systemGuid) : nullptr;
    return atlas ? atlas->atlasSize * kAtlasTexelBytes : 0;
}

Texture2D* GetSystemOutputTexture(EnlightenRuntimeManager& manager, const Hash128& radiosityHash, int32_t index)
{
    if (index < 0 || index > 2)
        return nullptr;
    // Goes from the radiosity hash to the live entry, whose value is the key of the system map,
    // then to the system, its record and the texture id. A gap at any step gives null.
    const KeyedHashEntry<Hash128>* live = manager.GetLiveSystems().Find(radiosityHash);
    if (!live)
        return nullptr;
    auto found = manager.GetSystemsByGuid().find(live->value);
    if (found == manager.GetSystemsByGuid().end())
        return nullptr;
    // Systems of another class have no atlas record and give null.
    const AtlasedSystem* system = dynamic_cast<const AtlasedSystem*>(found->second);
    const AtlasTextures* record = system ? system->GetAtlasTextures() : nullptr;
    return record ? FindTexture(record->textures[index]) : nullptr;
}

void PublishRealtimeLightmaps(EnlightenRuntimeManager& manager)
{
    LightmapSettings* settings = GetLightmapSettings();
    if (!settings)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    dynamic_array<DynamicLightmapTextureIds> triples(kMemGI);
    triples.reserve(mapping.GetSystemAtlases().size());
    // Pushes one triple per atlas, even when its textures are missing, so that a triple's index
    // equals the atlas index in the mapping.
    for (const EnlightenSystemAtlasInformation& atlas : mapping.GetSystemAtlases())
    {
        Texture2D* textures[3] = {nullptr, nullptr, nullptr};
        // Only the atlas's first system is asked, which is enough because systems of one atlas
        // share the record. An id outside the system list leaves all three textures null, without
        // a warning.
        if (atlas.firstSystemId >= 0 && size_t(atlas.firstSystemId) < mapping.GetSystems().size())
        {
            const EnlightenSystemInformation& system = mapping.GetSystems()[size_t(atlas.firstSystemId)];
            for (int32_t i = 0; i < 3; ++i)
                textures[i] = GetSystemOutputTexture(manager, system.radiositySystemHash, i);
            // Only the main output is reported. The other two may be absent, for instance when
            // output 1 was never acquired, and then fall back to black like any missing texture.
            if (!textures[0])
                MIREL_LOG_WARNING("GI output for inputsystem: %s (%s) is missing.",
                                  Hash128ToString(system.inputSystemHash).c_str(),
                                  Hash128ToString(system.radiositySystemHash).c_str());
        }
        triples.push_back(DynamicLightmapTextureIds{GetTextureIdOrBlack(textures[0]), GetTextureIdOrBlack(textures[1]),
                                                    GetTextureIdOrBlack(textures[2])});
    }
    settings->SetDynamicLightmapTextures(triples.data(), triples.size());
}

bool DestroyAtlasTextures(AtlasTextures& record)
{
    // A record in use is left untouched, ids included, and false tells the caller not to free it.
    if (record.useCount.load() > 0)
    {
        MIREL_LOG_ERROR("Attempting to release atlas texture that is in use. Cannot release texture.");
        return false;
    }
    for (int32_t& id : record.textures)
    {
        if (Texture2D* texture = FindTexture(id))
            DestroySingleObject(texture);
        // Cleared even when the texture had already gone, so the record holds no stale id.
        id = 0;
    }
    return true;
}

void ReleaseAtlasTextures(EnlightenRuntimeManager& manager)
{
    std::map<Hash128, AtlasTextures*, Hash128Order>& records = manager.GetAtlasTextures();
    // The iterator is advanced in the body: by hand past a record that stays, and through erase
    // for one that goes, since erasing invalidates the current position.
    for (auto it = records.begin(); it != records.end();)
    {
        // A record still in use stays: its systems hold it and give their uses back later.
        if (!DestroyAtlasTextures(*it->second))
        {
            ++it;
            continue;
        }
        // The map holds plain pointers and erase would not free the record, so it is deleted
        // first.
        MIREL_DELETE(it->second, kMemGI);
        it = records.erase(it);
    }
}
