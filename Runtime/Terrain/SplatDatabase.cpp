/*
 * Bakes a terrain's texture layers, weighted by its alpha textures, into a base colour map and a
 * smaller metallic map. Setters only mark the maps dirty; RecalculateBaseMap does the blending,
 * reached through UpdateBaseMapIfDirty, GetBaseMap or InitializeAfterLoad. It can also run on the
 * loading thread, where the new maps carry instance id 0 until the main thread adopts and uploads
 * them. Map pointers are checked against their recorded ids before use, because the objects can be
 * destroyed elsewhere.
 */
#include "Runtime/Terrain/SplatDatabase.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Serialize/TransferKinds.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Vegetation/KeptObject.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace
{
constexpr uint32_t kHiddenRuntimeObject = 61;
constexpr int32_t kClampWrap = 1;

// Layer textures are sampled without filtering, wrapping, in 16.16 fixed point.
struct LayerSampler
{
    // The defaults describe a single pixel: with masks and steps of zero the position stays at 0,
    // so a layer without a texture needs just one entry here.
    dynamic_array<ColorRGBA32> pixels{kMemTempAlloc};
    int32_t width = 1;
    // Width * 65536 - 1, so that an and wraps the position for power-of-two sizes: a width of 16
    // gives 0xFFFFF, and 16.0 becomes 0. The result of the and cannot exceed the mask, which keeps
    // At() inside the pixels.
    uint32_t xMask = 0;
    uint32_t zMask = 0;
    uint32_t xStep = 0;
    uint32_t zStep = 0;
    // Kept because x starts again on each row of the base map, while z runs through the image once
    // and has its offset in its start value.
    uint32_t xOffset = 0;
    uint32_t x = 0;
    uint32_t z = 0;

    const ColorRGBA32& At() const { return pixels[size_t(z >> 16) * size_t(width) + (x >> 16)]; }
};

// Rounds to nearest and clamps: 0.5 gives 127.5 + 0.5 = 128, and 2.0 gives 255.
uint8_t ToByte(float value)
{
    return uint8_t(std::clamp(value * 255.0f + 0.5f, 0.0f, 255.0f));
}
} // namespace

SplatDatabase::SplatDatabase(TerrainData* owner) : m_Owner(owner)
{
    m_Splats.set_memory_label(kMemTerrain);
    m_AlphaTextures.set_memory_label(kMemTerrain);
}

template <class TransferFunction>
void SplatPrototype::Transfer(TransferFunction& transfer)
{
    TRANSFER(texture);
    TRANSFER(normalMap);
    StoredVector2f<kStoredFloatRunMetaFlag> size{&tileSize};
    transfer.Transfer(size, "tileSize");
    StoredVector2f<kStoredFloatRunMetaFlag> offset{&tileOffset};
    transfer.Transfer(offset, "tileOffset");
    StoredVector4f<kStoredFloatRunMetaFlag> surface{&specularMetallic};
    transfer.Transfer(surface, "specularMetallic");
    TRANSFER(smoothness);
}
MIREL_INSTANTIATE_TRANSFERS(SplatPrototype)

template <class TransferFunction>
void SplatDatabase::Transfer(TransferFunction& transfer)
{
    // The maps, their ids and the dirty flag are not transferred: they are produced at run time
    // from the layers and alpha textures.
    TRANSFER(m_Splats);
    TRANSFER(m_AlphaTextures);
    TRANSFER(m_AlphamapResolution);
    TRANSFER(m_BaseMapResolution);
    TRANSFER(m_ColorSpace);
    TRANSFER(m_MaterialRequiresMetallic);
    TRANSFER(m_MaterialRequiresSmoothness);
    transfer.Align();
}
MIREL_INSTANTIATE_TRANSFERS(SplatDatabase)

SplatDatabase::~SplatDatabase()
{
    Cleanup();
}

// Compares the recorded id's current object with the kept pointer and never reads through the
// pointer, which may already dangle. A map that is gone is dropped without being deleted and marks
// the maps dirty. Returns whether one was dropped.
bool SplatDatabase::ForgetDestroyedMaps()
{
    // A map still without an id was made on the loading thread; only this database holds it.
    bool forgot = false;
    if (m_BaseMap != nullptr && m_BaseMapID != 0 && DereferenceInstanceID(m_BaseMapID) != m_BaseMap)
    {
        m_BaseMap = nullptr;
        forgot = true;
    }
    if (m_MetallicMap != nullptr && m_MetallicMapID != 0 && DereferenceInstanceID(m_MetallicMapID) != m_MetallicMap)
    {
        m_MetallicMap = nullptr;
        forgot = true;
    }
    m_BaseMapDirty = m_BaseMapDirty || forgot;
    return forgot;
}

void SplatDatabase::Cleanup()
{
    // Has to come first: the loop below calls into the maps, so pointers to destroyed objects must
    // be cleared by then.
    ForgetDestroyedMaps();
    for (Texture2D* map : {m_BaseMap, m_MetallicMap})
    {
        if (map == nullptr)
            continue;
        // A map with id 0 was never entered in the id map, so only its memory is released; a
        // registered one goes through the regular destruction.
        if (map->GetInstanceID() == 0)
            DeleteObjectMemory(map);
        else
            DestroySingleObject(map);
    }
    m_BaseMap = nullptr;
    m_MetallicMap = nullptr;
    m_BaseMapID = 0;
    m_MetallicMapID = 0;
}

// Only records the change, and the next UpdateBaseMapIfDirty blends at the new size. Values below
// 1 are stored as they are and raised to 1 when blending.
void SplatDatabase::SetBaseMapResolution(int32_t resolution)
{
    if (resolution != m_BaseMapResolution)
        m_BaseMapDirty = true;
    m_BaseMapResolution = resolution;
}

// The loading thread has to use the thread-safe lookup. The class check precedes the cast, so an
// id that belongs to some other kind of object gives null.
Texture2D* SplatDatabase::FindTexture(InstanceID instanceID, bool loadingThread)
{
    Object* object = loadingThread ? InstanceIDToObject(instanceID, kInstanceIDToObjectThreadSafe)
                                   : DereferenceInstanceID(instanceID);
    return object != nullptr && IsDerivedFrom(*object, Texture2D::kClassID) ? static_cast<Texture2D*>(object) : nullptr;
}

Texture2D* SplatDatabase::GetAlphaTexture(int32_t index) const
{
    if (index < 0 || index >= int32_t(m_AlphaTextures.size()))
        return nullptr;
    return FindTexture(m_AlphaTextures[size_t(index)].GetInstanceID(), false);
}

void SplatDatabase::InitializeAfterLoad()
{
    // Runs before the decision below because blending needs the weights, and because a texture
    // made here sets the dirty flag that is tested next.
    CreateMissingAlphaTextures();
    // Maps blended on the loading thread are kept unless something has changed them since (an
    // alpha texture made just now marks them dirty): then they are blended again.
    if (m_BaseMap == nullptr || m_BaseMapID != 0 || m_BaseMapDirty)
        RecalculateBaseMap();
    else
        UploadBaseMaps();
}

// Gives the maps made on the loading thread an id and the hide flags PrepareMap left out there.
// Maps that have an id are skipped, so calling it again changes nothing. From here on
// ForgetDestroyedMaps can track them.
void SplatDatabase::AdoptLoadedMaps()
{
    for (auto [map, id] : {std::pair<Texture2D*, int32_t*>{m_BaseMap, &m_BaseMapID}, {m_MetallicMap, &m_MetallicMapID}})
    {
        if (map == nullptr || *id != 0)
            continue;
        Object::AssignNewInstanceId(*map);
        *id = map->GetInstanceID();
        map->SetHideFlags(kHiddenRuntimeObject);
    }
}

// Main-thread completion of maps blended while loading: their pixels are kept, and only
// registration, wrap mode and the texture's own initialization are made up for.
void SplatDatabase::UploadBaseMaps()
{
    AdoptLoadedMaps();
    for (Texture2D* map : {m_BaseMap, m_MetallicMap})
    {
        if (map == nullptr)
            continue;
        map->SetWrapMode(kClampWrap);
        map->InitializeAfterLoad(0);
    }
}

void SplatDatabase::UpdateBaseMapIfDirty()
{
    // A destroyed map sets the dirty flag, so this has to precede the test.
    ForgetDestroyedMaps();
    if (m_BaseMapDirty)
        RecalculateBaseMap();
}

// Blends again when a map was destroyed or the active colour space is no longer the one last
// blended for. Other pending changes wait for UpdateBaseMapIfDirty, so the result may predate a
// setter call. A map not yet adopted has id 0 and is not handed out.
Texture2D* SplatDatabase::GetBaseMap()
{
    if (ForgetDestroyedMaps() || m_ColorSpace != GetActiveColorSpace())
        RecalculateBaseMap();
    return m_BaseMapID != 0 ? m_BaseMap : nullptr;
}

// Does not rebuild: a destroyed map gives null until the next blend makes a new one.
Texture2D* SplatDatabase::GetMetallicMap() const
{
    return m_MetallicMap != nullptr && DereferenceInstanceID(m_MetallicMapID) == m_MetallicMap ? m_MetallicMap : nullptr;
}

// The flag selects which part of specularMetallic the metallic map receives: w in all three colour
// channels when set, otherwise x, y and z.
void SplatDatabase::SetMaterialRequiresMetallic(bool required)
{
    if (required != m_MaterialRequiresMetallic)
        m_BaseMapDirty = true;
    m_MaterialRequiresMetallic = required;
}

// When set, layers whose texture format has no alpha contribute their smoothness value to the base
// map's alpha.
void SplatDatabase::SetMaterialRequiresSmoothness(bool required)
{
    if (required != m_MaterialRequiresSmoothness)
        m_BaseMapDirty = true;
    m_MaterialRequiresSmoothness = required;
}

namespace
{
// The message is cut to 255 characters and is logged against the owner's instance id, or 0 without
// an owner.
void LogFor(const TerrainData* owner, uint32_t mode, const char* format, ...)
{
    char message[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    LogMessage(message, 0, __FILE__, __LINE__, mode, owner != nullptr ? owner->GetInstanceID() : 0, 0, 0);
}
} // namespace

// Returns null only when no object could be produced. If the resize fails, the error is logged and
// the texture is still returned without its fill, so the caller records its id all the same.
Texture2D* SplatDatabase::CreateAlphaTexture(const uint8_t rgba[4])
{
    auto* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    const int32_t side = std::max(m_AlphamapResolution, 1);
    texture->ResetToDefaults();
    char name[32];
    std::snprintf(name, sizeof(name), "SplatAlpha %u", unsigned(m_AlphaTextures.size()));
    texture->SetName(name);
    if (!texture->ResizeChecked(side, side, kTexFormatARGB32, true))
    {
        LogFor(m_Owner, kLogError, "Unable to retrieve image reference");
        return texture;
    }
    texture->SetWrapMode(kClampWrap);
    dynamic_array<ColorRGBA32> texels(kMemTempAlloc);
    texels.resize(size_t(side) * size_t(side), ColorRGBA32(rgba[0], rgba[1], rgba[2], rgba[3]));
    texture->SetPixels32(0, texels.data(), int32_t(texels.size()));
    texture->ApplyWithOptions(true, false);
    return texture;
}

// Each texture holds the weights of four layers, so 5 layers need (5 + 3) / 4 = 2. References that
// no longer resolve are replaced as well, and textures beyond the needed count are left alone.
void SplatDatabase::CreateMissingAlphaTextures()
{
    const size_t needed = (m_Splats.size() + 3) / 4;
    // A stored list shorter than the layers need grows, so every layer has weights to read.
    if (m_AlphaTextures.size() < needed)
        m_AlphaTextures.resize(needed, PPtr<Texture2D>());
    for (size_t i = 0; i < needed; ++i)
    {
        if (GetAlphaTexture(int32_t(i)) != nullptr)
            continue;
        // Red is layer 0's weight: a new first texture shows layer 0 at full weight everywhere,
        // and later ones add nothing until they are painted.
        const uint8_t first[4] = {255, 0, 0, 0};
        const uint8_t none[4] = {0, 0, 0, 0};
        Texture2D* texture = CreateAlphaTexture(i == 0 ? first : none);
        m_AlphaTextures[i] = PPtr<Texture2D>(texture != nullptr ? texture->GetInstanceID() : 0);
        m_BaseMapDirty = true;
    }
}

// Works in two passes: the first settles the resolution and reports mismatches, the second copies
// the weights. A texture that is missing, of the wrong size or unreadable is logged and leaves its
// layers at weight 0.
void SplatDatabase::ReadAlphamaps(dynamic_array<uint8_t>& weights, bool loadingThread)
{
    for (int32_t i = 0; i < int32_t(m_AlphaTextures.size()); ++i)
    {
        const Texture2D* texture = FindTexture(m_AlphaTextures[size_t(i)].GetInstanceID(), loadingThread);
        if (texture == nullptr)
        {
            LogFor(m_Owner, kLogError, "splatdatabase alphamap %d is null", i);
            continue;
        }
        if (texture->GetWidth() == m_AlphamapResolution)
            continue;
        if (i == 0)
        {
            LogFor(m_Owner, kLogScriptingWarning,
                   "splatdatabase alphamap %d texture size doesn't match alphamap resolution setting: please resave "
                   "the terrain asset.",
                   i);
            // The first texture decides: its real width replaces the stored resolution, and the
            // later textures are compared with that.
            m_AlphamapResolution = texture->GetWidth();
        }
        else
            LogFor(m_Owner, kLogError, "splatdatabase alphamap %d texture size doesn't match to other alphamap textures.",
                   i);
    }
    const size_t r = size_t(std::max(m_AlphamapResolution, 0));
    const size_t n = m_Splats.size();
    weights.clear();
    // Weights are interleaved by layer: the weight of layer l at texel t is weights[t * n + l].
    // With 6 layers, the green channel of the second texture belongs to layer 4 + 1 = 5.
    weights.resize(r * r * n, 0);
    dynamic_array<ColorRGBA32> texels(kMemTempAlloc);
    for (size_t i = 0; i < m_AlphaTextures.size(); ++i)
    {
        const Texture2D* texture = FindTexture(m_AlphaTextures[i].GetInstanceID(), loadingThread);
        const bool valid = texture != nullptr && size_t(texture->GetWidth()) == r && size_t(texture->GetHeight()) == r;
        texels.resize(r * r, ColorRGBA32());
        if (!valid || !texture->GetPixels32(0, texels.data(), int32_t(texels.size())))
        {
            LogFor(m_Owner, kLogError, "splatdatabase alphamap %d is invalid", int32_t(i));
            continue;
        }
        // The last texture may be partly used: with 6 layers the textures supply 4, 2 and then 0
        // channels. The comparison comes first because n - 4 * i is unsigned and would wrap.
        const size_t channels = n > 4 * i ? std::min<size_t>(4, n - 4 * i) : 0;
        for (size_t t = 0; t < r * r; ++t)
        {
            const uint8_t bytes[4] = {texels[t].r, texels[t].g, texels[t].b, texels[t].a};
            for (size_t c = 0; c < channels; ++c)
                weights[t * n + 4 * i + c] = bytes[c];
        }
    }
}

// Makes the map a square RGBA32 texture of the given side, reusing one that already fits. Returns
// false when no object could be made or the resize failed; in the latter case the map stays in its
// member.
bool SplatDatabase::PrepareMap(Texture2D*& map, int32_t& mapID, int32_t side, bool loadingThread)
{
    // A 1 x 1 texture has a single mip level, so having mips is expected only for larger sides.
    if (map != nullptr && map->GetWidth() == side && map->GetHeight() == side && map->GetFormat() == kTexFormatRGBA32 &&
        (map->GetMipmapCount() > 1) == (side > 1))
        return true;
    if (map == nullptr)
    {
        // The loading thread's map has no id until the main thread adopts it (AdoptLoadedMaps).
        map = loadingThread
                  ? MakeObjectOutsideIdMap<Texture2D>(kMemBaseObject)
                  : static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (map == nullptr)
            return false;
        map->ResetToDefaults();
        if (!loadingThread)
            map->SetHideFlags(kHiddenRuntimeObject);
        // Recorded together with the pointer, because ForgetDestroyedMaps needs the pair to tell a
        // live map from a destroyed one.
        mapID = map->GetInstanceID();
    }
    if (!map->ResizeChecked(side, side, kTexFormatRGBA32, true))
        return false;
    // Wrap settings reach the device; the loading thread's maps get theirs when uploaded.
    if (!loadingThread)
        map->SetWrapMode(kClampWrap);
    return true;
}

// Blends both maps from the layers and weights. An early return leaves the dirty flag as it was,
// so the work can be done later.
void SplatDatabase::RecalculateBaseMap(bool loadingThread)
{
    if (loadingThread)
    {
        // Only what is alive or already read is used: a texture still to be read leaves the maps
        // dirty for the main thread.
        for (const SplatPrototype& layer : m_Splats)
            if (FindTexture(layer.texture.GetInstanceID(), true) == nullptr)
                return;
        for (const PPtr<Texture2D>& alpha : m_AlphaTextures)
            if (FindTexture(alpha.GetInstanceID(), true) == nullptr)
                return;
    }
    const int32_t u = std::max(m_BaseMapResolution, 1);
    const int32_t r = std::max(m_AlphamapResolution, 1);
    // The metallic map has a quarter of the base map's side, but no more than the weights resolve:
    // a base of 1024 gives 256 with alphamaps of 512, and 128 with alphamaps of 128.
    const int32_t m = std::max(std::min(r, u / 4), 1);
    if (!loadingThread)
    {
        // Dead pointers go first, so that neither the adoption nor PrepareMap touches a destroyed
        // map. Adopting then ensures that a reused map has an id, without which GetBaseMap would
        // not return it.
        ForgetDestroyedMaps();
        AdoptLoadedMaps();
    }
    if (!PrepareMap(m_BaseMap, m_BaseMapID, u, loadingThread) ||
        !PrepareMap(m_MetallicMap, m_MetallicMapID, m, loadingThread))
    {
        LogFor(m_Owner, kLogError, "Unable to create base map");
        return;
    }
    const size_t n = m_Splats.size();
    const Vector3f size = m_Owner != nullptr ? m_Owner->GetHeightmap().GetSize() : Vector3f(1.0f, 1.0f, 1.0f);

    std::vector<LayerSampler> samplers(n);
    bool anyLinearTexture = false;
    for (size_t i = 0; i < n; ++i)
    {
        const SplatPrototype& layer = m_Splats[i];
        LayerSampler& sampler = samplers[i];
        const Texture2D* texture = FindTexture(layer.texture.GetInstanceID(), loadingThread);
        if (texture == nullptr)
        {
            LogFor(m_Owner, kLogError, "TerrainData is missing splat texture %d.", int32_t(i));
            // The layer still takes part with its weight, as plain white.
            sampler.pixels.resize(1, ColorRGBA32(255, 255, 255, 255));
            continue;
        }
        anyLinearTexture = anyLinearTexture || texture->GetStoredColorSpace() != 0;
        // How often the layer repeats across the terrain: a 1000 unit side with a tile size of 10
        // gives 100.
        const float rx = size.x / layer.tileSize.x;
        const float rz = size.z / layer.tileSize.y;
        // The number of base map texels one tile covers, at least 1 per axis. A base map of 1024
        // with 100 repeats gives 10 a side, so q = 100.
        const int64_t q = std::max<int64_t>(1, int64_t(float(u) / rx)) * std::max<int64_t>(1, int64_t(float(u) / rz));
        const int64_t area = int64_t(texture->GetWidth()) * texture->GetHeight();
        // Picks the mip whose texels come close to the base map's, since sampling is unfiltered
        // and a finer level would alias. A 1024 x 1024 texture with q = 100 gives 10485, half its
        // log2 is 6.67, so level 6 with 16 x 16 texels. A texture with fewer texels than q stays
        // at level 0, which also keeps zero out of the logarithm.
        int32_t level = area / q > 0 ? int32_t(std::log2(double(area / q)) * 0.5) : 0;
        level = std::clamp(level, 0, std::max(texture->GetMipmapCount() - 1, 0));
        const int32_t block = std::max(GetTextureFormatMinBlockSize(texture->GetFormat()), 1);
        const int32_t w = std::max(texture->GetWidth() >> level, block);
        const int32_t h = std::max(texture->GetHeight() >> level, block);
        sampler.pixels.resize(size_t(w) * size_t(h), ColorRGBA32());
        if (!texture->GetPixels32(level, sampler.pixels.data(), int32_t(sampler.pixels.size())))
        {
            // Refilled so that whatever a failed read left in the buffer is not blended.
            std::fill(sampler.pixels.begin(), sampler.pixels.end(), ColorRGBA32());
            LogFor(m_Owner, kLogError, "Failed to get pixels of splat texture");
        }
        if (m_MaterialRequiresSmoothness && !HasAlphaTextureFormat(texture->GetFormat()))
        {
            // Truncates rather than rounds: a smoothness of 0.5 gives 127.
            const uint8_t alpha = uint8_t(layer.smoothness * 255.0f);
            for (ColorRGBA32& pixel : sampler.pixels)
                pixel.a = alpha;
        }
        sampler.width = w;
        sampler.xMask = uint32_t(w) * 65536u - 1u;
        sampler.zMask = uint32_t(h) * 65536u - 1u;
        // Level texels per base map texel, in 16.16: 100 repeats of 16 texels over 1024 give
        // 1.5625, stored as 102400.
        sampler.xStep = uint32_t(int64_t(rx * float(w) / float(u) * 65536.0f));
        sampler.zStep = uint32_t(int64_t(rz * float(h) / float(u) * 65536.0f));
        // Going through int64_t keeps negative offsets defined: -4 texels become 0xFFFC0000, and
        // the mask of a 16 texel width turns that into 12.0, the same place in the tile.
        sampler.xOffset = uint32_t(int64_t(layer.tileOffset.x / layer.tileSize.x * float(w) * 65536.0f));
        // Half a step is added so that the samples fall in the middle of the base map's texels.
        sampler.z = (uint32_t(int64_t(layer.tileOffset.y / layer.tileSize.y * float(h) * 65536.0f)) + sampler.zStep / 2) &
                    sampler.zMask;
    }
    // One layer with a nonzero stored colour space is enough to set it for the whole base map. The
    // loading thread uses the variant that does not mark the object dirty.
    if (loadingThread)
        m_BaseMap->SetStoredColorSpaceNoDirty(anyLinearTexture ? 1 : 0);
    else
        m_BaseMap->SetStoredColorSpace(anyLinearTexture ? 1 : 0);
    const bool linear = anyLinearTexture && GetActiveColorSpace() == 1;

    dynamic_array<uint8_t> weights(kMemTempAlloc);
    // Must precede alphaSide, because reading may replace m_AlphamapResolution with the first
    // texture's width.
    ReadAlphamaps(weights, loadingThread);
    const size_t alphaSide = size_t(std::max(m_AlphamapResolution, 1));

    dynamic_array<ColorRGBA32> base(kMemTempAlloc);
    // Without layers the loop is skipped and the base map stays white.
    base.resize(size_t(u) * size_t(u), ColorRGBA32(255, 255, 255, 255));
    if (n > 0)
    {
        // Weight texels per base map texel in 16.16: 512 over 1024 gives 32768, so each weight is
        // used for two texels along each axis.
        const uint32_t d = uint32_t(int64_t(alphaSide) * 65536 / u);
        uint32_t az = 0;
        for (int32_t z = 0; z < u; ++z, az += d)
        {
            for (LayerSampler& s : samplers)
                s.x = (s.xOffset + s.xStep / 2) & s.xMask;
            uint32_t ax = 0;
            for (int32_t x = 0; x < u; ++x, ax += d)
            {
                const size_t texel = std::min<size_t>(az >> 16, alphaSide - 1) * alphaSide + std::min<size_t>(ax >> 16, alphaSide - 1);
                uint8_t out[4] = {0, 0, 0, 0};
                float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                for (size_t l = 0; l < n; ++l)
                {
                    // The weights are empty when the alphamap resolution is zero or less, although
                    // alphaSide is then still 1.
                    const uint32_t weight = weights.empty() ? 0 : weights[texel * n + l];
                    const ColorRGBA32& c = samplers[l].At();
                    const uint8_t channels[4] = {c.r, c.g, c.b, c.a};
                    for (int k = 0; k < 4; ++k)
                    {
                        if (linear)
                        {
                            const float value = float(channels[k]) / 255.0f;
                            // Squaring here and taking the root below approximates blending in
                            // linear light. Weights 128 and 127 on channel values 255 and 0 give
                            // 180 this way, against 127 for the plain sum.
                            sums[k] += value * value * (float(weight) / 255.0f);
                        }
                        else
                            out[k] = uint8_t(out[k] + ((uint32_t(channels[k]) * weight) >> 8));
                    }
                }
                if (linear)
                {
                    for (int k = 0; k < 4; ++k)
                        out[k] = sums[k] > 0.0f ? uint8_t(std::min(std::sqrt(sums[k]) * 255.0f, 255.0f)) : 0;
                }
                base[size_t(z) * size_t(u) + size_t(x)] = ColorRGBA32(out[0], out[1], out[2], out[3]);
                for (LayerSampler& s : samplers)
                    s.x = (s.x + s.xStep) & s.xMask;
            }
            for (LayerSampler& s : samplers)
                s.z = (s.z + s.zStep) & s.zMask;
        }
    }
    m_BaseMap->SetPixels32(0, base.data(), int32_t(base.size()));

    dynamic_array<ColorRGBA32> metallic(kMemTempAlloc);
    // Without layers the metallic map stays zero in all channels.
    metallic.resize(size_t(m) * size_t(m), ColorRGBA32(0, 0, 0, 0));
    if (n > 0)
    {
        std::vector<ColorRGBA32> colours(n);
        for (size_t l = 0; l < n; ++l)
        {
            const Vector4f& sm = m_Splats[l].specularMetallic;
            // One colour per layer, as no texture is read for this map. The alpha of 255 is
            // weighted like the other channels.
            colours[l] = m_MaterialRequiresMetallic ? ColorRGBA32(ToByte(sm.w), ToByte(sm.w), ToByte(sm.w), 255)
                                                    : ColorRGBA32(ToByte(sm.x), ToByte(sm.y), ToByte(sm.z), 255);
        }
        const uint32_t d = uint32_t(int64_t(alphaSide) * 65536 / m);
        for (int32_t z = 0; z < m; ++z)
            for (int32_t x = 0; x < m; ++x)
            {
                const size_t texel = std::min<size_t>((uint32_t(z) * d) >> 16, alphaSide - 1) * alphaSide +
                                     std::min<size_t>((uint32_t(x) * d) >> 16, alphaSide - 1);
                uint8_t out[4] = {0, 0, 0, 0};
                for (size_t l = 0; l < n; ++l)
                {
                    const uint32_t weight = weights.empty() ? 0 : weights[texel * n + l];
                    const uint8_t channels[4] = {colours[l].r, colours[l].g, colours[l].b, colours[l].a};
                    for (int k = 0; k < 4; ++k)
                        out[k] = uint8_t(out[k] + ((uint32_t(channels[k]) * weight) >> 8));
                }
                metallic[size_t(z) * size_t(m) + size_t(x)] = ColorRGBA32(out[0], out[1], out[2], out[3]);
            }
    }
    m_MetallicMap->SetPixels32(0, metallic.data(), int32_t(metallic.size()));
    if (loadingThread)
    {
        // The loading thread only computes the mips; UploadBaseMaps finishes these maps later on
        // the main thread.
        m_BaseMap->UpdateMips();
        m_MetallicMap->UpdateMips();
    }
    else
    {
        m_BaseMap->ApplyWithOptions(true, false);
        m_MetallicMap->ApplyWithOptions(true, false);
    }
    // Recorded for the comparison in GetBaseMap. The dirty flag is cleared only here, after both
    // maps have been filled.
    m_ColorSpace = GetActiveColorSpace();
    m_BaseMapDirty = false;
}
