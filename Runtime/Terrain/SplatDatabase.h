#pragma once

// A terrain's splat layers: as stored (the layers with their textures, tiling and surface values,
// the alpha textures that blend them, the alpha and base map resolutions), and at run time the
// base map and metallic map blended from all layers for patches far from the camera.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>

class TerrainData;
class Texture2D;

// One splat layer: its textures, how it tiles across the terrain, its specular colour with the
// metallic value in w, and its smoothness.
struct SplatPrototype
{
    MIREL_DECLARE_SERIALIZE(SplatPrototype)
    // Two references, two Vector2f, a Vector4f and a float.
    static constexpr uint64_t kMinimumStoredSize = 60;

    PPtr<Texture2D> texture;
    PPtr<Texture2D> normalMap;
    Vector2f tileSize = Vector2f(15.0f, 15.0f);
    Vector2f tileOffset = Vector2f(0.0f, 0.0f);
    Vector4f specularMetallic = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    float smoothness = 0.0f;
};

// Owned by its terrain data. The base map (RGBA32, smoothness in alpha) and the metallic map are
// made here, hidden, and destroyed by Cleanup; they are regenerated at the next
// UpdateBaseMapIfDirty after a change and whenever the active colour space differs from the one
// they were built for. Main thread, except PrepareAfterLoadThreaded (the loading thread, on an
// asset no other thread sees yet): the maps it blends stay without instance ids and unuploaded
// until InitializeAfterLoad.
class SplatDatabase
{
public:
    explicit SplatDatabase(TerrainData* owner);
    ~SplatDatabase();
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;

    MIREL_DECLARE_SERIALIZE(SplatDatabase)

    TerrainData* GetOwner() const { return m_Owner; }
    dynamic_array<SplatPrototype>& GetSplatPrototypes() { return m_Splats; }
    const dynamic_array<SplatPrototype>& GetSplatPrototypes() const { return m_Splats; }
    dynamic_array<PPtr<Texture2D>>& GetAlphaTextures() { return m_AlphaTextures; }
    const dynamic_array<PPtr<Texture2D>>& GetAlphaTextures() const { return m_AlphaTextures; }
    int32_t GetAlphaTextureCount() const { return int32_t(m_AlphaTextures.size()); }
    Texture2D* GetAlphaTexture(int32_t index) const;

    int32_t GetAlphamapResolution() const { return m_AlphamapResolution; }
    void SetAlphamapResolution(int32_t resolution) { m_AlphamapResolution = resolution; }
    int32_t GetBaseMapResolution() const { return m_BaseMapResolution; }
    void SetBaseMapResolution(int32_t resolution);

    // Loading thread: the maps are blended when every layer and alpha texture is already loaded;
    // otherwise nothing changes and the work stays for InitializeAfterLoad (the maps stay dirty).
    void PrepareAfterLoadThreaded() { RecalculateBaseMap(true); }
    // After load: missing alpha textures are made, then the base maps are blended, or (blended on
    // the loading thread) given their ids and uploaded.
    void InitializeAfterLoad();
    void Cleanup();
    void UpdateBaseMapIfDirty();
    // Regenerated first when the active colour space changed.
    Texture2D* GetBaseMap();
    Texture2D* GetMetallicMap() const;
    bool IsBaseMapDirty() const { return m_BaseMapDirty; }
    void SetBaseMapDirty() { m_BaseMapDirty = true; }

    int32_t GetColorSpace() const { return m_ColorSpace; }
    bool GetMaterialRequiresMetallic() const { return m_MaterialRequiresMetallic; }
    bool GetMaterialRequiresSmoothness() const { return m_MaterialRequiresSmoothness; }
    void SetMaterialRequiresMetallic(bool required);
    void SetMaterialRequiresSmoothness(bool required);

    // ceil(layers / 4) alpha textures, the first all weight on layer 0, the others none.
    void CreateMissingAlphaTextures();
    // r * r * layers bytes: byte[t * layers + l] is layer l's weight at texel t. On the loading
    // thread the textures are looked up without loading anything.
    void ReadAlphamaps(dynamic_array<uint8_t>& weights, bool loadingThread = false);
    // On the loading thread: nothing unless every texture resolves, and neither ids nor uploads.
    void RecalculateBaseMap(bool loadingThread = false);
    // Gives maps blended on the loading thread their ids, then uploads both.
    void UploadBaseMaps();

private:
    Texture2D* CreateAlphaTexture(const uint8_t rgba[4]);
    bool PrepareMap(Texture2D*& map, int32_t& mapID, int32_t side, bool loadingThread);
    // The texture the id names: the main thread's dereference, or on the loading thread the
    // lookup that finds only objects alive or already read (never loads).
    static Texture2D* FindTexture(InstanceID instanceID, bool loadingThread);
    // Maps made on the loading thread enter the id map, hidden.
    void AdoptLoadedMaps();
    // The maps are objects of their own, which the engine's final clean-up may destroy before their
    // owner: one that is gone is forgotten (and made again when next needed), never touched.
    // Whether one was.
    bool ForgetDestroyedMaps();

    TerrainData* m_Owner;
    dynamic_array<SplatPrototype> m_Splats;
    dynamic_array<PPtr<Texture2D>> m_AlphaTextures;
    int32_t m_AlphamapResolution = 512;
    int32_t m_BaseMapResolution = 512;
    Texture2D* m_BaseMap = nullptr;
    Texture2D* m_MetallicMap = nullptr;
    // 0 while a map made on the loading thread waits for AdoptLoadedMaps.
    int32_t m_BaseMapID = 0;
    int32_t m_MetallicMapID = 0;
    int32_t m_ColorSpace = -1;
    bool m_MaterialRequiresMetallic = true;
    bool m_MaterialRequiresSmoothness = true;
    bool m_BaseMapDirty = true;
};
