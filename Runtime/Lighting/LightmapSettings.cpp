/*
 * Keeps the lightmap list, probe reference and realtime-GI layout of the active scene consistent
 * while scenes load, unload and change places. Three static callbacks drive this: a load merges
 * into the active manager or adopts the scene, an unload cuts the scene's block out, and an
 * active-scene change copies the lists to the next manager. Renderers refer to lightmaps by index,
 * so merges and cuts also produce the offsets by which those indices move. Texture ids are derived
 * from the lightmap list and rebuilt after it changes. The rest serializes the settings with
 * upgrades for older layouts, and answers probe and decode-value queries.
 */
#include "Runtime/Lighting/LightmapSettings.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/InitializeAfterLoadQueue.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Modules/IEnlighten.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cstring>

namespace
{
// The load modes whose scene joins the others instead of replacing them.
constexpr int32_t kLoadModeAdditive = 1;
constexpr int32_t kLoadModeAdditiveOther = 5;
// The queue bucket of managers.
constexpr int kManagerBucket = 0;

// Accepts any object derived from Texture, although the reference is typed Texture2D. Null
// references, objects that can't be found and objects of another class all give null, which
// callers turn into the black texture or default decode values.
Texture* ResolveTexture(PPtr<Texture2D> reference)
{
    if (reference.IsNull())
        return nullptr;
    Object* object = DereferenceInstanceID(reference.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, Texture::kClassID) ? static_cast<Texture*>(object) : nullptr;
}

// Looks in the given scene's own manager slot, unlike GetLightmapSettings, which returns the
// current global manager. An active-scene change needs both scenes' managers at once.
LightmapSettings* SceneLightmapSettings(SceneRecord* scene)
{
    ISceneRootLists* scenes = GetSceneRootLists();
    if (scene == nullptr || scenes == nullptr)
        return nullptr;
    Object* manager = scenes->GetSceneManager(*scene, kManagerLightmapSettings);
    return manager != nullptr && IsDerivedFrom(*manager, LightmapSettings::kClassID)
               ? static_cast<LightmapSettings*>(manager)
               : nullptr;
}

void InitializeCallbacks(void*)
{
    InitializeLightmapSettingsCallbacks();
}

void CleanupCallbacks(void*)
{
    CleanupLightmapSettingsCallbacks();
}
} // namespace

// Field order is the stored layout, so new fields need a version step and a branch in the
// converting read.
template <class TransferFunction>
void GISettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_BounceScale, "m_BounceScale");
    transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
    transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
    transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
    transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
    transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
    transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
    // The two flags leave the stream off a word boundary, so padding follows them before the next
    // field of the enclosing object.
    transfer.Align();
    if constexpr (TransferFunction::IsConvertingRead())
    {
        // The first layout said whether the environment was dynamic as a flag.
        if (transfer.IsVersionAtMost(1))
        {
            // Starting from true makes a missing field count as dynamic. Only a field that was
            // read and is false gives mode 1; a stored true or an absent field gives mode 0.
            bool dynamicEnvironment = true;
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            m_EnvironmentLightingMode = transfer.DidReadLastField() && !dynamicEnvironment ? 1u : 0u;
        }
    }
}

LightmapSettings::LightmapSettings(MemoryLabel label)
    : LevelGameManager(label), m_Lightmaps(label), m_LightmapTextureIds(label), m_DynamicLightmapTextureIds(label),
      m_LightmapSceneRanges(label)
{
}

LightmapSettings::~LightmapSettings() = default;

void LightmapSettings::InitializeAfterLoad(int)
{
    // The ids are not part of the serialized fields, so they are built here from the lightmap
    // references that were read.
    UpdateLightmapTextureIds();
}

void LightmapSettings::ResetToDefaults()
{
    m_LightmapsMode = 1;
    m_RuntimeCPUUsage = 25;
    m_GISettings = GISettings();
}

// Old data is upgraded after all fields are read, so the forced values replace whatever the stream
// delivered. Version 1 data gets mode 1 with baked lightmaps on and realtime ones off; version 3
// data gets mode 1 but keeps its own GI flags.
template <class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(m_GISettings, "m_GISettings");
    transfer.Transfer(m_RuntimeCPUUsage, "m_RuntimeCPUUsage");
    if constexpr (TransferFunction::IsConvertingRead())
    {
        if (transfer.IsVersionAtMost(3))
            m_LightmapsMode = 1;
        if (transfer.IsVersionAtMost(1))
        {
            m_GISettings.m_EnableBakedLightmaps = true;
            m_GISettings.m_EnableRealtimeLightmaps = false;
        }
    }
    // The lookup is keyed by the renderers' instance ids, which reads and remaps both change.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        m_EnlightenSceneMapping.RebuildRendererLookup();
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(LightmapSettings)

// --- Probes ---

LightProbes* LightmapSettings::GetLightProbes() const
{
    // The asset is looked up by instance id on each call and not cached, so a changed reference
    // takes effect at once. An object of another class counts as no asset.
    if (m_LightProbes.IsNull())
        return nullptr;
    Object* object = DereferenceInstanceID(m_LightProbes.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, LightProbes::kClassID) ? static_cast<LightProbes*>(object)
                                                                              : nullptr;
}

bool LightmapSettings::HasLightProbes() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetData().GetProbeCount() > 0;
}

bool LightmapSettings::HasLightProbeTetrahedra() const
{
    const LightProbes* probes = GetLightProbes();
    // Tests the cells, not the probes: an asset can hold probe positions and still have no
    // tetrahedra, in which case HasLightProbes is true and this is false.
    return probes != nullptr && !probes->GetData().m_Tetrahedralization.m_Tetrahedra.empty();
}

void LightmapSettings::InterpolateLightProbes(const Vector3f& position, int& hint,
                                              SphericalHarmonicsL2& coefficients) const
{
    const LightProbes* probes = GetLightProbes();
    if (probes == nullptr)
    {
        coefficients = SphericalHarmonicsL2();
        // Resets the caller's hint too, so a cell index from an earlier asset isn't carried into
        // the next search.
        hint = -1;
        return;
    }
    // The weights are needed by the call but dropped here; callers receive just the coefficients
    // and the updated hint.
    LightProbeWeights weights;
    probes->InterpolateProbes(position, hint, weights, coefficients, m_GISettings.m_IndirectOutputScale);
}

bool LightmapSettings::GetLightProbeCoefficients(unsigned int probeIndex, SphericalHarmonicsL2& coefficients) const
{
    // A missing asset gives zeroed coefficients and still counts as success, so the result can't
    // be used to detect whether probes exist.
    if (const LightProbes* probes = GetLightProbes())
        probes->GetProbeCoefficients(probeIndex, coefficients, m_GISettings.m_IndirectOutputScale);
    else
        coefficients = SphericalHarmonicsL2();
    return true;
}

// --- Lightmaps and their texture ids ---

TextureId GetTextureIdOrBlack(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureID() : GetBlackTextureId();
}

void LightmapSettings::UpdateLightmapTextureIds()
{
    // The result runs parallel to m_Lightmaps: entry i holds the ids of lightmap i. A texture that
    // can't be resolved gets the black id instead of being skipped, because a gap would shift the
    // entries after it away from the renderers' indices.
    m_LightmapTextureIds.clear();
    m_LightmapTextureIds.reserve(m_Lightmaps.size());
    for (const LightmapData& lightmap : m_Lightmaps)
    {
        m_LightmapTextureIds.push_back(
            LightmapTextureIds{GetTextureIdOrBlack(ResolveTexture(lightmap.m_Lightmap)),
                               GetTextureIdOrBlack(ResolveTexture(lightmap.m_IndirectLightmap))});
    }
}

void LightmapSettings::SetLightmaps(const dynamic_array<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    UpdateLightmapTextureIds();
}

void LightmapSettings::SetDynamicLightmapTextures(const DynamicLightmapTextureIds* triples, size_t count)
{
    m_DynamicLightmapTextureIds.clear();
    // With a count of 0 the pointer isn't used, so it may be null.
    if (count != 0)
        m_DynamicLightmapTextureIds.assign(triples, triples + count);
}

TextureDecodeValues LightmapSettings::GetLightmapDecodeValues() const
{
    // The first lightmap speaks for the whole list, so lightmaps with another usage mode are not
    // told apart here.
    const Texture* texture = m_Lightmaps.empty() ? nullptr : ResolveTexture(m_Lightmaps[0].m_Lightmap);
    if (texture == nullptr)
        return GetTextureDecodeValues(0, false);
    // Both conditions are needed: the active colour space must be 1 and the texture's stored
    // colour space must not be 0.
    const bool linear = GetActiveColorSpace() == 1 && texture->GetStoredColorSpace() != 0;
    return GetTextureDecodeValues(texture->GetUsageMode(), linear);
}

TextureDecodeValues LightmapSettings::GetDynamicLightmapDecodeValues()
{
    // Depends on the active colour space alone; no texture or instance state is consulted.
    return TextureDecodeValues{5.0f, GetActiveColorSpace() != 0 ? 1.0f : 0.45454547f, 0.0f, 0.0f};
}

void LightmapSettings::AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps)
{
    const size_t count = lightmaps.size();
    if (count < 1)
        return;
    // The append is all or nothing. With 65530 lightmaps held, 3 more reach 65533 and fit, while 4
    // more are refused and leave the list and the ranges unchanged.
    if (count + m_Lightmaps.size() > size_t(kMaxLightmaps))
    {
        LogFormatted(kLogError, __FILE__, __LINE__,
                     "Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ", int(count),
                     int(kMaxLightmaps));
        return;
    }
    // Taken before the append, while the size is still the index the first new lightmap will get.
    const int32_t first = int32_t(m_Lightmaps.size());
    // Appending a list to itself would read from storage that the growth may move, so the elements
    // are copied first.
    if (&lightmaps == &m_Lightmaps)
    {
        const dynamic_array<LightmapData> copy(lightmaps);
        m_Lightmaps.append(copy.data(), copy.size());
    }
    else
    {
        m_Lightmaps.append(lightmaps.data(), count);
    }
    // Ranges are pushed in the order their lightmaps are appended, so they stay sorted by
    // firstLightmap. RemoveSceneLightmaps relies on this when it moves the later ones.
    m_LightmapSceneRanges.push_back(SceneRange{sceneHandle, first, int32_t(count)});
    UpdateLightmapTextureIds();
}

// Removes the first range with this handle and closes the gap. With ranges of 3, 2 and 4
// lightmaps, removing the middle one cuts indices 3 and 4, moves the last range's start from 5 to
// 3 and returns the shift {5, -2}: a renderer at index 6 must move to 4.
LightmapIndexShift LightmapSettings::RemoveSceneLightmaps(int32_t sceneHandle)
{
    size_t found = m_LightmapSceneRanges.size();
    for (size_t i = 0; i < m_LightmapSceneRanges.size(); ++i)
    {
        if (m_LightmapSceneRanges[i].sceneHandle == sceneHandle)
        {
            found = i;
            break;
        }
    }
    if (found == m_LightmapSceneRanges.size())
        return LightmapIndexShift::None();
    const SceneRange range = m_LightmapSceneRanges[found];
    // Has to be worked out before the erase below, which changes the number of ranges.
    const bool wasLast = found + 1 == m_LightmapSceneRanges.size();

    // A range is made by this class, but the cut never reaches past the lightmaps.
    const size_t size = m_Lightmaps.size();
    // The start is clamped first, then the count to what remains behind it, so size - start -
    // count can't wrap below zero.
    const size_t start = std::min(size_t(std::max(range.firstLightmap, 0)), size);
    const size_t count = std::min(size_t(std::max(range.lightmapCount, 0)), size - start);
    // Source and destination can overlap when the tail is longer than the gap, which memmove
    // allows and memcpy does not. The resize that follows drops the leftover entries at the end.
    std::memmove(static_cast<void*>(m_Lightmaps.data() + start), m_Lightmaps.data() + start + count,
                 (size - start - count) * sizeof(LightmapData));
    m_Lightmaps.resize_uninitialized(size - count);
    m_LightmapSceneRanges.erase(m_LightmapSceneRanges.begin() + found);
    // After the erase, index found is the range that followed the removed one; it and those behind
    // it begin count lightmaps earlier.
    for (size_t i = found; i < m_LightmapSceneRanges.size(); ++i)
        m_LightmapSceneRanges[i].firstLightmap -= int32_t(count);
    UpdateLightmapTextureIds();
    // Nothing lies behind the last block, so no remaining index has to move, even though lightmaps
    // were removed.
    if (wasLast)
        return LightmapIndexShift::None();
    return LightmapIndexShift{uint32_t(start + count), -int32_t(count)};
}

void LightmapSettings::AdoptLoadedScene(int32_t sceneHandle)
{
    m_EnlightenSceneMapping.AdoptScene(sceneHandle);
    // An empty list adds no range, in line with AppendLightmaps, which records none for zero
    // lightmaps either.
    if (!m_Lightmaps.empty())
    {
        m_LightmapSceneRanges.clear();
        m_LightmapSceneRanges.push_back(SceneRange{sceneHandle, 0, int32_t(m_Lightmaps.size())});
    }
}

// --- Scene callbacks ---

void MergeLoadedScene(int32_t sceneHandle, InitializeAfterLoadQueue& loadedObjects)
{
    LightmapSettings* loaded = nullptr;
    // The freshly loaded manager isn't the global one, so it is found through the load queue. The
    // queued class id filters items before the map lookup, and the object's own class is checked
    // again before the cast. The first match wins.
    for (const InitializeAfterLoadQueue::Item& item : loadedObjects.GetBucket(kManagerBucket))
    {
        if (!IsDerivedFrom(item.classID, LightmapSettings::kClassID))
            continue;
        Object* object = FindObjectInInstanceIDMap(item.instanceID);
        if (object != nullptr && IsDerivedFrom(*object, LightmapSettings::kClassID))
        {
            loaded = static_cast<LightmapSettings*>(object);
            break;
        }
    }
    // A scene whose own manager is already the current one (nothing else was active) has nothing
    // to join: merging it into itself would list its lightmaps twice.
    LightmapSettings* active = GetLightmapSettings();
    if (loaded == nullptr || active == nullptr || loaded == active)
        return;

    const EnlightenSceneMapping& loadedMapping = loaded->GetEnlightenSceneMapping();
    // A scene with neither lightmaps nor GI systems skips the index work, but its probes are still
    // considered at the end.
    if (!loaded->GetLightmaps().empty() || !loadedMapping.GetSystems().empty())
    {
        // A mode mismatch is only reported; the lightmaps are joined anyway and the active
        // manager's mode stays.
        if (loaded->GetLightmapsMode() != active->GetLightmapsMode())
        {
            LogFormatted(kLogScriptingWarning, __FILE__, __LINE__,
                         "The loaded level has a different lightmaps mode than the current one. Current: %d. "
                         "Loaded: %d. Will use: %d.",
                         int(active->GetLightmapsMode()), int(loaded->GetLightmapsMode()),
                         int(active->GetLightmapsMode()));
        }
        // Both offsets must be read before anything is appended, since the appends below grow
        // these lists. With 4 lightmaps and 2 atlases active, a loaded renderer's lightmap index 1
        // becomes 5 and its atlas index 0 becomes 2.
        const uint32_t lightmapOffset = uint32_t(active->GetLightmaps().size());
        const uint32_t atlasOffset = uint32_t(active->GetEnlightenSceneMapping().GetSystemAtlases().size());
        if (lightmapOffset != 0 || atlasOffset != 0)
        {
            OffsetLoadedRendererLightmapIndices(loadedObjects, lightmapOffset, atlasOffset);
            // Loaded terrains take the same offsets through the terrain module; this player has
            // none, so its slot (GetTerrainManager) stays null and no terrain is loaded.
        }
        // The offsets above stand even when the limit refuses these lightmaps.
        active->AppendLightmaps(sceneHandle, loaded->GetLightmaps());
        if (!loadedMapping.GetSystems().empty())
            active->GetEnlightenSceneMapping().AppendScene(sceneHandle, loadedMapping);
    }
    // The probe asset is replaced, never merged.
    if (loaded->HasLightProbes())
        active->SetLightProbes(loaded->GetLightProbesReference());
}

void LightmapSettings::OnSceneLoaded(int32_t sceneHandle, InitializeAfterLoadQueue& loadedObjects, int32_t loadMode)
{
    // The two additive modes join the scene to the active manager. In any other mode the current
    // manager's existing contents are labelled with the new scene's handle, so that a later unload
    // can find them.
    if (loadMode == kLoadModeAdditive || loadMode == kLoadModeAdditiveOther)
        MergeLoadedScene(sceneHandle, loadedObjects);
    else if (LightmapSettings* settings = GetLightmapSettings())
        settings->AdoptLoadedScene(sceneHandle);
    // Comes after the merge or adoption, so the scene mapping is already up to date when the GI
    // module is called.
    if (IEnlighten* gi = GetEnlightenModule())
        gi->LoadSceneGIData(sceneHandle);
}

void LightmapSettings::OnSceneUnloaded(int32_t sceneHandle)
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return;
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    LightmapIndexShift atlasShift = LightmapIndexShift::None();
    const int32_t range = mapping.FindSceneRange(sceneHandle);
    if (range >= 0)
    {
        // The mapping is cut before the GI module is told to load, so the module is not called
        // while the unloaded scene's range is still listed. Scenes without a range skip both
        // steps.
        atlasShift = mapping.RemoveScene(range);
        if (IEnlighten* gi = GetEnlightenModule())
            gi->LoadGIData(core::string());
    }
    const LightmapIndexShift lightmapShift = settings->RemoveSceneLightmaps(sceneHandle);
    // When neither list needs a shift, the pass over the renderers is skipped.
    if (atlasShift.IsNone() && lightmapShift.IsNone())
        return;

    ShiftRendererLightmapIndices(lightmapShift, atlasShift);
    // Terrains take both shifts through the terrain module; this player has none (its slot,
    // GetTerrainManager, stays null).
}

// Both scenes need a lightmap manager of their own; if either lacks one, nothing is carried over.
// The previous manager keeps its lists, since they are copied and not moved.
void LightmapSettings::OnActiveSceneChanged(SceneRecord* previousScene, SceneRecord* newScene)
{
    LightmapSettings* previous = SceneLightmapSettings(previousScene);
    LightmapSettings* next = SceneLightmapSettings(newScene);
    if (previous == nullptr || next == nullptr)
        return;
    next->m_LightProbes = previous->m_LightProbes;
    // When both scenes resolve to the same manager, the lists are already in place and copying
    // them onto themselves is skipped.
    if (previous != next)
    {
        // The new scene keeps its own mode, GI settings and processor share.
        next->m_Lightmaps = previous->m_Lightmaps;
        next->m_LightmapSceneRanges = previous->m_LightmapSceneRanges;
        next->m_EnlightenSceneMapping = previous->m_EnlightenSceneMapping;
    }
    // Lightmap ids are rebuilt from the list just copied. The dynamic ids have no such source in
    // this class, so they are copied from the previous manager.
    next->UpdateLightmapTextureIds();
    next->m_DynamicLightmapTextureIds = previous->m_DynamicLightmapTextureIds;
}

// Callers must handle null: an empty slot and a manager of another class both give it.
LightmapSettings* GetLightmapSettings()
{
    Object* manager = GetGlobalManager(kManagerLightmapSettings);
    return manager != nullptr && IsDerivedFrom(*manager, LightmapSettings::kClassID)
               ? static_cast<LightmapSettings*>(manager)
               : nullptr;
}

// Each callback registered here needs its counterpart in CleanupLightmapSettingsCallbacks with the
// same function pointer, or it would stay registered after clean-up.
void InitializeLightmapSettingsCallbacks()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneObjectsLoaded.Register(&LightmapSettings::OnSceneLoaded);
    callbacks.sceneUnloading.Register(&LightmapSettings::OnSceneUnloaded);
    callbacks.activeSceneChanged.Register(&LightmapSettings::OnActiveSceneChanged);
}

void CleanupLightmapSettingsCallbacks()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneObjectsLoaded.Unregister(&LightmapSettings::OnSceneLoaded);
    callbacks.sceneUnloading.Unregister(&LightmapSettings::OnSceneUnloaded);
    callbacks.activeSceneChanged.Unregister(&LightmapSettings::OnActiveSceneChanged);
}

void RegisterLightmapSettingsModule(RuntimeCallbackRegistry& registry)
{
    // The two wrappers exist to fit the registry's callback signature; their pointer argument is
    // ignored, hence the null passed here.
    registry.Register(&InitializeCallbacks, &CleanupCallbacks, 0, nullptr);
}
