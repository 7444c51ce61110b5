#pragma once

#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Image/PixelAccess.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

// The lightmap settings: how a scene is lit by lightmaps, light probes and realtime GI.

class InitializeAfterLoadQueue;
class LightProbes;
class RuntimeCallbackRegistry;
class Texture;
class Texture2D;
struct SceneRecord;
struct SphericalHarmonicsL2;
struct Vector3f;

// One lightmap: the texture a renderer's lightmap index names, and the second one bound beside it.
struct LightmapData
{
    static const char* GetTypeString() { return "LightmapData"; }
    static constexpr uint64_t kMinimumStoredSize = 24;
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

// The realtime-GI settings of a scene.
struct GISettings
{
    static const char* GetTypeString() { return "GISettings"; }
    static constexpr uint64_t kMinimumStoredSize = 24;
    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    // 0: the environment lighting is fed to the realtime solver; 1: it is not.
    uint32_t m_EnvironmentLightingMode = 0;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;

    // The GI runtime computes and sends the environment lighting only then.
    bool NeedsRealtimeEnvironment() const
    {
        return m_EnableRealtimeLightmaps && (m_EnvironmentLightingMode == 0 || !m_EnableBakedLightmaps);
    }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The device ids a lightmap binds: {lightmap, indirect lightmap}.
struct LightmapTextureIds
{
    TextureId lightmap;
    TextureId indirectLightmap;
};
// The ids of one system atlas' outputs: {dynamic lightmap, directionality, normal}.
struct DynamicLightmapTextureIds
{
    TextureId lightmap;
    TextureId directionality;
    TextureId normal;
};

// The renderers' stored lightmap indices follow the lightmaps they name: the renderers of an
// additive load (its component bucket) move past the lightmaps and realtime atlases already there,
// markers (0xFFFE and up) staying; a scene's unload shifts every non-persistent renderer's by the
// removed ranges. Defined with the renderers (Runtime/Camera/Renderers/RendererLightmaps.cpp), so
// that the lighting names no renderer type. Main thread.
void OffsetLoadedRendererLightmapIndices(InitializeAfterLoadQueue& loaded, uint32_t lightmapOffset,
                                         uint32_t atlasOffset);
void ShiftRendererLightmapIndices(const LightmapIndexShift& lightmaps, const LightmapIndexShift& atlases);

// How a scene is lit by precomputed light (class 157, slot 25 of the manager table): its lightmap
// textures, its light-probe asset, the lightmaps mode, the realtime-GI settings and layout, and the
// processor share of the realtime-GI workers. Renderer lightmap indices are global: they index the
// active scene's lists, which an additive load extends and an unload cuts, moving the loaded or
// remaining renderers' indices along; an active-scene change carries the lists over. All of that
// happens in the three scene callbacks below. Main thread.
class LightmapSettings : public LevelGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager, 157)

public:
    // At most this many lightmaps are held; 65534 and 65535 stay free as markers.
    static constexpr int32_t kMaxLightmaps = 65533;

    // Which block of "m_Lightmaps" came from which loaded scene.
    struct SceneRange
    {
        int32_t sceneHandle;
        int32_t firstLightmap;
        int32_t lightmapCount;
        friend bool operator==(const SceneRange&, const SceneRange&) = default;
    };

    explicit LightmapSettings(MemoryLabel label);
    ~LightmapSettings() override;

    void InitializeAfterLoad(int awakeMode) override;
    void CheckConsistency() override {}
    // Mode 1, processor share 25 and the default GI settings; lists and the probe reference stay.
    void ResetToDefaults() override;

    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    const EnlightenSceneMapping& GetEnlightenSceneMapping() const { return m_EnlightenSceneMapping; }

    // The probe asset, loaded when needed; null when the reference names none.
    LightProbes* GetLightProbes() const;
    void SetLightProbes(PPtr<LightProbes> probes) { m_LightProbes = probes; }
    PPtr<LightProbes> GetLightProbesReference() const { return m_LightProbes; }
    // A probe asset with at least one probe position.
    bool HasLightProbes() const;
    // A probe asset with at least one cell.
    bool HasLightProbeTetrahedra() const;
    // The blended probe coefficients at the position, the realtime ones weighted by the indirect
    // output scale; hint is the cell to start from and receives the cell found. Zeros without an
    // asset.
    void InterpolateLightProbes(const Vector3f& position, int& hint, SphericalHarmonicsL2& coefficients) const;
    // One probe's coefficients, weighted alike; always true.
    bool GetLightProbeCoefficients(unsigned int probeIndex, SphericalHarmonicsL2& coefficients) const;

    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    // Replaces the lightmaps and rebuilds their texture ids; for loading tools and tests.
    void SetLightmaps(const dynamic_array<LightmapData>& lightmaps);
    int32_t GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int32_t mode) { m_LightmapsMode = mode; }
    const GISettings& GetGISettings() const { return m_GISettings; }
    GISettings& GetGISettings() { return m_GISettings; }
    int32_t GetRuntimeCPUUsage() const { return m_RuntimeCPUUsage; }
    void SetRuntimeCPUUsage(int32_t usage) { m_RuntimeCPUUsage = usage; }

    const dynamic_array<LightmapTextureIds>& GetLightmapTextureIds() const { return m_LightmapTextureIds; }
    const dynamic_array<DynamicLightmapTextureIds>& GetDynamicLightmapTextureIds() const
    {
        return m_DynamicLightmapTextureIds;
    }
    const dynamic_array<SceneRange>& GetLightmapSceneRanges() const { return m_LightmapSceneRanges; }

    // The four floats of "mirel_Lightmap_HDR": the decode values of the first lightmap's texture,
    // or those of format 0 without one.
    TextureDecodeValues GetLightmapDecodeValues() const;
    // The four floats of "mirel_DynamicLightmap_HDR".
    static TextureDecodeValues GetDynamicLightmapDecodeValues();

    // Appends the scene's lightmaps with a range for them, unless the total would pass the limit.
    void AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps);
    // Cuts the scene's lightmaps out; the shift for the remaining renderers' lightmap indices, none
    // when the scene has none or its range was the last one.
    LightmapIndexShift RemoveSceneLightmaps(int32_t sceneHandle);
    // The ranges become the single range of the scene that is now the active one.
    void AdoptLoadedScene(int32_t sceneHandle);
    // Replaces the dynamic texture triples by a copy of the given ones (count 0 empties them).
    void SetDynamicLightmapTextures(const DynamicLightmapTextureIds* triples, size_t count);
    void UpdateLightmapTextureIds();

    // The scene callbacks, on the global callbacks' arrays.
    static void OnSceneLoaded(int32_t sceneHandle, InitializeAfterLoadQueue& loadedObjects, int32_t loadMode);
    static void OnSceneUnloaded(int32_t sceneHandle);
    static void OnActiveSceneChanged(SceneRecord* previousScene, SceneRecord* newScene);

private:
    EnlightenSceneMapping m_EnlightenSceneMapping;
    PPtr<LightProbes> m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps;
    int32_t m_LightmapsMode = 1;
    GISettings m_GISettings;
    int32_t m_RuntimeCPUUsage = 25;

    dynamic_array<LightmapTextureIds> m_LightmapTextureIds;
    dynamic_array<DynamicLightmapTextureIds> m_DynamicLightmapTextureIds;
    dynamic_array<SceneRange> m_LightmapSceneRanges;
};

// The active scene's lightmap settings (slot 25), or null.
LightmapSettings* GetLightmapSettings();

// The texture's id, or the built-in black texture's for null.
TextureId GetTextureIdOrBlack(const Texture* texture);

// The loaded scene's lightmaps and GI systems joined to the active manager's, its renderers' indices
// moved past the existing ones; its probe asset replaces the active one when it has probes.
void MergeLoadedScene(int32_t sceneHandle, InitializeAfterLoadQueue& loadedObjects);

// Registers and removes the three scene callbacks; run at start-up by the runtime callback table.
void InitializeLightmapSettingsCallbacks();
void CleanupLightmapSettingsCallbacks();
void RegisterLightmapSettingsModule(RuntimeCallbackRegistry& registry);
