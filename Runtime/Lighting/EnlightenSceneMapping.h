#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Utilities/Hash128.h"

#include <cstdint>

// The realtime-GI layout of the loaded scenes: renderers and terrain chunks by GI system and atlas.

class Object;

// A change of lightmap indices: every index at or above the threshold and below 65534 gets the
// delta added. Packed in 64 bits, threshold in the low half, delta in the high half; the record
// "none" has every threshold bit set and delta 0, so it moves nothing.
struct LightmapIndexShift
{
    uint32_t threshold = 0xFFFFFFFFu;
    int32_t delta = 0;

    static LightmapIndexShift None() { return LightmapIndexShift{}; }
    bool IsNone() const { return threshold == 0xFFFFFFFFu && delta == 0; }
    uint64_t Packed() const { return uint64_t(threshold) | (uint64_t(uint32_t(delta)) << 32); }
    // The index the record moves this one to; 65534 and 65535 never move.
    uint16_t Apply(uint16_t index) const
    {
        if (index >= 0xFFFEu || index < threshold)
            return index;
        return uint16_t(int32_t(index) + delta);
    }
    friend bool operator==(const LightmapIndexShift&, const LightmapIndexShift&) = default;
};

// The stored "Vector4f": a scale (x, y) and an offset (z, w).
struct GIScaleOffset
{
    static const char* GetTypeString() { return "Vector4f"; }
    static constexpr uint64_t kMinimumStoredSize = 16;
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
    friend bool operator==(const GIScaleOffset&, const GIScaleOffset&) = default;
};

// One mapped renderer or terrain: its area in its system's output and its identity there.
struct EnlightenRendererInformation
{
    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    static constexpr uint64_t kMinimumStoredSize = 48;
    PPtr<Object> renderer;
    GIScaleOffset dynamicLightmapSTInSystem;
    int32_t systemId = -1;
    Hash128 instanceHash;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One GI system: its run of renderer entries and its place in an output atlas.
struct EnlightenSystemInformation
{
    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    static constexpr uint64_t kMinimumStoredSize = 52;
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    int32_t atlasIndex = 0;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One output atlas: its size, the key of its textures and the first system drawn into it.
struct EnlightenSystemAtlasInformation
{
    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    static constexpr uint64_t kMinimumStoredSize = 24;
    int32_t atlasSize = 0;
    Hash128 atlasHash;
    int32_t firstSystemId = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A terrain split into numChunksInX x numChunksInY systems, consecutive from firstSystemId, row
// by row.
struct EnlightenTerrainChunksInformation
{
    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    static constexpr uint64_t kMinimumStoredSize = 12;
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 1;
    int32_t numChunksInY = 1;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The realtime-GI layout of the loaded scenes, stored inside the lightmap settings: which renderers
// and terrain chunks belong to which GI system, where each sits in its system's output, which atlas
// each system is drawn into, and the scene's probe sets. The lightmap settings grow it on additive
// loads and cut scenes out of it on unloads; the GI runtime asks it by renderer instance id and by
// system hash.
//
// Every index it stores is checked after each read and each removal: a mapping that names an entry
// outside its arrays is emptied with one error, so no lookup ever leaves the arrays. Main thread.
class EnlightenSceneMapping
{
public:
    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    static constexpr uint64_t kMinimumStoredSize = 20;

    // Which block of systems came from which loaded scene.
    struct SceneRange
    {
        int32_t sceneHandle;
        int32_t firstSystem;
        int32_t systemCount;
        friend bool operator==(const SceneRange&, const SceneRange&) = default;
    };
    struct RendererLookupEntry
    {
        int32_t instanceID;
        int32_t index;
    };

    EnlightenSceneMapping();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // --- Lookups; a miss gives null, -1, false or the zero hash ---

    const EnlightenRendererInformation* FindRendererInformation(int32_t instanceID) const;
    Hash128 GetRendererInputSystemHash(int32_t instanceID) const;
    // A terrain's instance hash is that of its first chunk system's first renderer entry.
    Hash128 GetInstanceHash(int32_t instanceID) const;
    const EnlightenRendererInformation* GetSystemFirstRenderer(int32_t systemIndex) const;
    uint32_t GetSystemRendererCount(int32_t systemIndex) const;
    int32_t FindSystemIndexByInputHash(const Hash128& hash) const;
    const EnlightenSystemInformation* FindSystemByInputHash(const Hash128& hash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlasByInputHash(const Hash128& hash) const;
    // The first terrain entry whose first system's first renderer entry names the object; the
    // counts are written only when asked for.
    bool FindTerrainChunks(int32_t terrainInstanceID, int32_t& firstSystemId, int32_t* numChunksInX = nullptr,
                           int32_t* numChunksInY = nullptr) const;
    // The first terrain entry whose first system has the hash.
    bool GetTerrainChunkCounts(const Hash128& inputSystemHash, int32_t& numChunksInX, int32_t& numChunksInY) const;
    // The scale-offset of the terrain's chunk whose system has the hash.
    bool GetTerrainChunkScaleOffset(int32_t terrainInstanceID, const Hash128& inputSystemHash,
                                    GIScaleOffset& scaleOffset) const;
    void GetRadiositySystemHashes(dynamic_array<Hash128>& hashes) const;
    void GetProbesetHashes(dynamic_array<Hash128>& hashes) const;
    int32_t FindSceneRange(int32_t sceneHandle) const;

    // --- Changes ---

    // The ranges become the single range {scene, 0, system count}, or none without systems.
    void AdoptScene(int32_t sceneHandle);
    // Appends another scene's renderers, systems, atlases and terrain chunks, re-based past the
    // current ones, with a range for them; probe sets are not merged. Other may be this mapping.
    void AppendScene(int32_t sceneHandle, const EnlightenSceneMapping& other);
    // Cuts the range's systems with their renderers and atlases out and moves later entries down.
    // The shift for dynamic lightmap indices; none when the range was the last one (or is not a
    // range).
    LightmapIndexShift RemoveScene(int32_t rangeIndex);
    void RebuildRendererLookup();
    // Every array, range and lookup entry gone.
    void Clear();

    const dynamic_array<EnlightenRendererInformation>& GetRenderers() const { return m_Renderers; }
    const dynamic_array<EnlightenSystemInformation>& GetSystems() const { return m_Systems; }
    const dynamic_array<Hash128>& GetProbesets() const { return m_Probesets; }
    const dynamic_array<EnlightenSystemAtlasInformation>& GetSystemAtlases() const { return m_SystemAtlases; }
    const dynamic_array<EnlightenTerrainChunksInformation>& GetTerrainChunks() const { return m_TerrainChunks; }
    const dynamic_array<SceneRange>& GetSceneRanges() const { return m_SceneRanges; }
    const dynamic_array<RendererLookupEntry>& GetRendererLookup() const { return m_RendererLookup; }

    // Direct access for tools and tests; callers end with ValidateAndRebuild.
    dynamic_array<EnlightenRendererInformation>& GetRenderersForWriting() { return m_Renderers; }
    dynamic_array<EnlightenSystemInformation>& GetSystemsForWriting() { return m_Systems; }
    dynamic_array<Hash128>& GetProbesetsForWriting() { return m_Probesets; }
    dynamic_array<EnlightenSystemAtlasInformation>& GetSystemAtlasesForWriting() { return m_SystemAtlases; }
    dynamic_array<EnlightenTerrainChunksInformation>& GetTerrainChunksForWriting() { return m_TerrainChunks; }

    // True when every stored index names an entry of its array.
    bool IsValid() const;
    // Empties the mapping with one error when it is not valid, then rebuilds the renderer lookup.
    // False when it was emptied.
    bool ValidateAndRebuild();

private:
    dynamic_array<EnlightenRendererInformation> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<Hash128> m_Probesets;
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;
    dynamic_array<SceneRange> m_SceneRanges;
    dynamic_array<RendererLookupEntry> m_RendererLookup;
};

template <class TransferFunction>
void EnlightenRendererInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderer, "renderer");
    transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
    transfer.Transfer(systemId, "systemId");
    transfer.Transfer(instanceHash, "instanceHash");
}

template <class TransferFunction>
void EnlightenSystemInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(rendererIndex, "rendererIndex");
    transfer.Transfer(rendererSize, "rendererSize");
    transfer.Transfer(atlasIndex, "atlasIndex");
    transfer.Transfer(atlasOffsetX, "atlasOffsetX");
    transfer.Transfer(atlasOffsetY, "atlasOffsetY");
    transfer.Transfer(inputSystemHash, "inputSystemHash");
    transfer.Transfer(radiositySystemHash, "radiositySystemHash");
}

template <class TransferFunction>
void EnlightenSystemAtlasInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(atlasSize, "atlasSize");
    transfer.Transfer(atlasHash, "atlasHash");
    transfer.Transfer(firstSystemId, "firstSystemId");
}

template <class TransferFunction>
void EnlightenTerrainChunksInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstSystemId, "firstSystemId");
    transfer.Transfer(numChunksInX, "numChunksInX");
    transfer.Transfer(numChunksInY, "numChunksInY");
}

template <class TransferFunction>
void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Renderers, "m_Renderers");
    transfer.Transfer(m_Systems, "m_Systems");
    transfer.Transfer(m_Probesets, "m_Probesets");
    transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
    transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
    if constexpr (TransferFunction::IsReading())
        ValidateAndRebuild();
}
