// The process-wide GI texture viewer: candidates, stepping, the texture's rebuilds and its drawing
// after each camera.
#include "Runtime/GI/Enlighten/GITextureViewer.h"

#include "Platform/Host/TimeSinceStartup.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDebugTextures.h"
#include "Runtime/GI/Enlighten/MetaPassRendering.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>

namespace
{
constexpr int32_t kTerrainClassID = 218;
// The layout and scale the viewer draws with: the realtime lightmap layout, over the whole screen.
constexpr int32_t kViewerLayoutMode = 1;
constexpr float kViewerScale = 1.0f;

GITextureViewer* s_Viewer = nullptr;

// Id 0 means no object and skips the lookup.
Object* ResolveObject(int32_t instanceID)
{
    return instanceID != 0 ? DereferenceInstanceID(instanceID) : nullptr;
}

// The camera is ignored: one shared viewer draws after each camera's render, and its timer runs on
// the clock, so more cameras do not make it step faster.
void DrawAfterCamera(Camera&)
{
    if (s_Viewer != nullptr)
        DrawGITextureViewer(*s_Viewer);
}

// Clearing the pointer makes a repeated call do nothing and keeps a destroyed texture from being
// drawn.
void DestroyTexture(GITextureViewer& viewer)
{
    if (viewer.texture != nullptr)
        DestroySingleObject(viewer.texture);
    viewer.texture = nullptr;
}
} // namespace

void BuildGITextureViewerCandidates(std::vector<GITextureViewerCandidate>& candidates)
{
    // Clearing first means that missing lightmap settings give an empty list, not the previous
    // one.
    candidates.clear();
    const LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const auto& renderers = mapping.GetRenderers();
    const auto& systems = mapping.GetSystems();
    for (size_t index = 0; index < renderers.size(); ++index)
    {
        const EnlightenRendererInformation& entry = renderers[index];
        // An entry without a valid system has no hash to show. This test also guards the index
        // into systems at the end of the loop.
        if (entry.systemId < 0 || size_t(entry.systemId) >= systems.size())
            continue;
        const int32_t instanceID = entry.renderer.GetInstanceID();
        // An id that does not resolve is still listed, because only terrains are filtered below;
        // the step function checks again before it selects.
        const Object* object = ResolveObject(instanceID);
        int32_t firstSystemId = 0;
        // Every chunk system of a terrain names the terrain: only its first system's first entry
        // stands for it.
        if (object != nullptr && object->GetClassID() == kTerrainClassID &&
            mapping.FindTerrainChunks(instanceID, firstSystemId))
        {
            // If the first chunk system names renderer entry 10, entry 10 is kept and the
            // terrain's entries 11 and 12 are skipped.
            if (firstSystemId < 0 || size_t(firstSystemId) >= systems.size() ||
                systems[size_t(firstSystemId)].rendererIndex != index)
                continue;
        }
        candidates.push_back(GITextureViewerCandidate{instanceID, systems[size_t(entry.systemId)].inputSystemHash});
    }
}

bool HasGITextureViewer()
{
    return s_Viewer != nullptr;
}

GITextureViewer* GetGITextureViewer()
{
    return s_Viewer;
}

void StepGITextureViewer(GITextureViewer& viewer, int32_t step)
{
    // The list is rebuilt for each step, so currentIndex is a position in the present mapping and
    // can name another renderer once the mapping changes.
    std::vector<GITextureViewerCandidate> candidates;
    BuildGITextureViewerCandidates(candidates);
    const int32_t count = int32_t(candidates.size());
    // An empty list keeps the current selection and avoids a remainder by zero.
    if (count <= 0)
        return;
    // The remainder keeps the sign of the step, so one wrap in either direction brings it back.
    int32_t index = step % count + viewer.currentIndex;
    // With 5 candidates, step 7 from index 4 gives 2 + 4 = 6, wrapped to 1; step -7 from index 1
    // gives -2 + 1 = -1, wrapped to 4.
    if (index >= count)
        index -= count;
    if (index < 0)
        index += count;
    // The clamp matters when the list has shrunk: index 9 with 3 candidates left and step 1 gives
    // 10, wraps once to 7 and is clamped to 2.
    index = std::clamp(index, 0, count - 1);
    viewer.currentIndex = index;
    const GITextureViewerCandidate& candidate = candidates[size_t(index)];
    // The index has already moved, so an unresolved candidate leaves the old renderer on show and
    // the next step goes on past it.
    if (ResolveObject(candidate.rendererId) != nullptr)
    {
        viewer.rendererId = candidate.rendererId;
        viewer.systemGuid = candidate.systemGuid;
    }
}

void RefreshGITextureViewerTexture(GITextureViewer& viewer)
{
    // Without a manager, the texture and its hash stay as they are.
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    if (manager == nullptr)
        return;
    const Hash128 hash = ComputeGIDebugTextureHash(*manager, viewer.systemGuid, viewer.textureKind);
    if (hash == viewer.textureHash)
        return;
    // The old hash is dropped before its texture, so the two never disagree during the rebuild.
    // The new hash is stored even when the build returns null, so a failed build is not tried
    // again until the hash changes.
    viewer.textureHash = Hash128();
    DestroyTexture(viewer);
    viewer.texture = BuildGIDebugTexture(*manager, viewer.systemGuid, viewer.textureKind);
    viewer.textureHash = hash;
}

void DrawGITextureViewer(GITextureViewer& viewer)
{
    if (!IsPlayModeActive() || !HasEnlightenRuntime())
        return;
    if (viewer.cycleEnabled && !viewer.cyclePaused)
    {
        const double now = Mirel::Host::GetTimeSinceStartup();
        // nextStepTime starts at 0, so the first draw after the timer is enabled steps at once.
        if (now > viewer.nextStepTime)
        {
            // Counting from now, not from the missed deadline, gives one step after a long stall
            // instead of a burst: at 10.5 s with an interval of 2, the next step is due after 12.5
            // s.
            viewer.nextStepTime = now + double(viewer.cycleInterval);
            StepGITextureViewer(viewer, 1);
        }
    }
    // Resolved after the timer, because a step may have changed rendererId.
    Object* renderer = ResolveObject(viewer.rendererId);
    if (renderer == nullptr)
        return;
    RefreshGITextureViewerTexture(viewer);
    Texture2D* texture = viewer.texture;
    if (texture == nullptr)
        return;
    const int32_t savedFilterMode = texture->GetFilterMode();
    // The mode is set for this draw only, so a changed filterMode shows at once without a rebuild.
    texture->SetFilterMode(viewer.filterMode);
    if (MeshRenderer* meshRenderer = FindMeshRendererByInstanceID(viewer.rendererId))
    {
        AABB bounds;
        meshRenderer->GetWorldAABB(bounds);
        DrawGIDebugBounds(bounds);
    }
    else if (Object* terrain = FindTerrainByInstanceID(viewer.rendererId))
    {
        // Without a terrain manager the outline is left out, but the texture is still drawn.
        if (const ITerrainManager* terrains = GetTerrainManager())
        {
            AABB bounds;
            terrains->GetTerrainWorldBounds(*terrain, bounds);
            DrawGIDebugBounds(bounds);
        }
    }
    DrawGIDebugTextureView(texture, kViewerLayoutMode, renderer, viewer.textureKind, kViewerScale);
    texture->SetFilterMode(savedFilterMode);
}

void InitializeGITextureViewer(void*)
{
    // A second call keeps the existing viewer and does not register the callback twice.
    if (s_Viewer != nullptr)
        return;
    s_Viewer = MIREL_NEW(GITextureViewer, kMemGI);
    GetGlobalCallbacks().afterCameraRender.Register(&DrawAfterCamera);
}

void CleanupGITextureViewer(void*)
{
    if (s_Viewer == nullptr)
        return;
    // The callback goes first, so that no camera render can reach a freed viewer; the texture goes
    // before the viewer that holds its pointer.
    GetGlobalCallbacks().afterCameraRender.Unregister(&DrawAfterCamera);
    DestroyTexture(*s_Viewer);
    MIREL_DELETE(s_Viewer, kMemGI);
    s_Viewer = nullptr;
}

void RegisterGITextureViewerModule(RuntimeCallbackRegistry& registry)
{
    registry.Register(&InitializeGITextureViewer, &CleanupGITextureViewer, 0, nullptr);
}
