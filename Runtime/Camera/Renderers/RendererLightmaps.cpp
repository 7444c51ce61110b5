/*
 * Computes and moves the lightmap placement of renderers. Indices are compared and shifted in
 * their 16-bit stored form, where slot 0 is the baked lightmap and slot 1 the realtime one, and
 * are converted back on writing. One function shifts the renderers of a load queue, another the
 * live ones not loaded from a file; both move baked and realtime indices by separate amounts.
 */
#include "Runtime/Camera/Renderers/RendererLightmaps.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/InitializeAfterLoadQueue.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Lighting/LightmapSettings.h"

namespace
{
// The queue bucket of game objects with their components.
constexpr int kComponentBucket = 7;
// Lightmap indices from here on are markers that never move.
constexpr uint16_t kFirstMarkerIndex = 0xFFFE;

// The stored 16-bit index of a renderer (GetLightmapIndex gives 0xFFFF as -1).
uint16_t StoredLightmapIndex(const BaseRenderer& renderer, int32_t which)
{
    const int32_t index = renderer.GetLightmapIndex(which);
    return index < 0 ? uint16_t(0xFFFF) : uint16_t(index);
}

void SetStoredLightmapIndex(BaseRenderer& renderer, int32_t which, uint16_t index)
{
    // Reverses StoredLightmapIndex: 0xFFFF goes back as -1, while the marker 0xFFFE passes through
    // as 65534.
    renderer.SetLightmapIndexChecked(index == 0xFFFF ? -1 : int32_t(index), which);
}

// A renderer of a load: its object, if it still exists and derives from Renderer.
Renderer* LiveRenderer(const InitializeAfterLoadQueue::Item& item)
{
    if (!IsDerivedFrom(item.classID, Renderer::kClassID))
        return nullptr;
    // The item holds only ids, so the object may be gone by now; its class is checked again on the
    // object itself before the cast.
    Object* object = FindObjectInInstanceIDMap(item.instanceID);
    return object != nullptr && IsDerivedFrom(*object, Renderer::kClassID) ? static_cast<Renderer*>(object) : nullptr;
}
} // namespace

GIScaleOffset GetDynamicLightmapScaleOffset(const BaseRenderer* renderer,
                                            const EnlightenRendererInformation& rendererInformation)
{
    const GIScaleOffset& st = rendererInformation.dynamicLightmapSTInSystem;
    if (renderer == nullptr || renderer->GetStaticBatchKey() == 0)
        return st;
    const float* own = renderer->GetLightmapScaleOffset(1);
    const float sx = own[0], sy = own[1], ox = own[2], oy = own[3];
    // Undoes the renderer's own scale-offset, so the result can be applied to coordinates that
    // already went through it. With scale 0.5 and offset 0.25 in the entry, and 0.25 and 0.5 in
    // the renderer, the scale becomes 2 and the offset 0.25 - 1 = -0.75. Coordinate 1 is first
    // placed at 0.75 and then lands on 0.75, just as 0.5 * 1 + 0.25 does.
    return GIScaleOffset{st.x / sx, st.y / sy, st.z - st.x * ox / sx, st.w - st.y * oy / sy};
}

void OffsetLoadedRendererLightmapIndices(InitializeAfterLoadQueue& loaded, uint32_t lightmapOffset,
                                         uint32_t atlasOffset)
{
    for (const InitializeAfterLoadQueue::Item& item : loaded.GetBucket(kComponentBucket))
    {
        Renderer* renderer = LiveRenderer(item);
        if (renderer == nullptr)
            continue;
        const uint16_t baked = StoredLightmapIndex(*renderer, 0);
        // With a lightmapOffset of 5, index 2 becomes 7, while 0xFFFE and 0xFFFF stay as they are.
        if (baked < kFirstMarkerIndex)
            SetStoredLightmapIndex(*renderer, 0, uint16_t(baked + lightmapOffset));
        const uint16_t realtime = StoredLightmapIndex(*renderer, 1);
        if (realtime < kFirstMarkerIndex)
            SetStoredLightmapIndex(*renderer, 1, uint16_t(realtime + atlasOffset));
    }
}

void ShiftRendererLightmapIndices(const LightmapIndexShift& lightmaps, const LightmapIndexShift& atlases)
{
    dynamic_array<Object*> renderers(kMemTempAlloc);
    Object::FindObjectsOfType(Renderer::kClassID, renderers, false);
    for (Object* object : renderers)
    {
        if (object->IsPersistent())
            continue;
        Renderer& renderer = *static_cast<Renderer*>(object);
        const uint16_t baked = StoredLightmapIndex(renderer, 0);
        const uint16_t movedBaked = lightmaps.Apply(baked);
        // Apply returns an unaffected index unchanged, and such an index is not written back.
        if (movedBaked != baked)
            SetStoredLightmapIndex(renderer, 0, movedBaked);
        const uint16_t realtime = StoredLightmapIndex(renderer, 1);
        const uint16_t movedRealtime = atlases.Apply(realtime);
        if (movedRealtime != realtime)
            SetStoredLightmapIndex(renderer, 1, movedRealtime);
    }
}
