/*
 * Keeps the scene's renderers in parallel arrays of nodes, bounds and visibility, in which a
 * renderer's handle is its index. Removal fills the gap with the last node, so handles can change
 * and the moved renderer is told its new one. While culling is in progress no node may move:
 * additions are refused and removals wait for EndCameraRender. Culling results set visibility
 * bits, which OnSceneNodesCulled and NotifyBecameInvisible turn into messages to the renderers.
 */
#include "Runtime/Camera/Renderers/RendererScene.h"

#include "Runtime/BaseClasses/DeferredDestruction.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Log.h"

#include <algorithm>
#include <memory>

namespace
{
std::unique_ptr<RendererScene> s_RendererScene;
// The registered callback is a plain function without a scene argument, so it finds the scene
// here. The scene constructed last holds the pointer, and a destructor clears it only when it is
// its own.
RendererScene* s_CallbackTarget = nullptr;

void SceneNodesCulled(const VisibleIndexList* visible, const SceneNodeList* lists)
{
    if (s_CallbackTarget != nullptr)
        s_CallbackTarget->OnSceneNodesCulled(visible, lists);
}
}

RendererScene::RendererScene()
{
    s_CallbackTarget = this;
    GetGlobalCallbacks().sceneNodesCulled.Register(&SceneNodesCulled);
}

RendererScene::~RendererScene()
{
    m_IntermediateRenderers.Clear(0);
    GetGlobalCallbacks().sceneNodesCulled.Unregister(&SceneNodesCulled);
    if (s_CallbackTarget == this)
        s_CallbackTarget = nullptr;
}

int32_t RendererScene::AddRenderer(BaseRenderer* renderer)
{
    if (m_CullingInProgress != 0 || renderer == nullptr)
        return -1;
    SceneNode node;
    node.renderer = renderer;
    node.layer = renderer->GetLayer();
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    m_Nodes.push_back(node);
    m_Bounds.push_back(bounds);
    m_Visibility.push_back(0);
    return int32_t(m_Nodes.size() - 1);
}

BaseRenderer* RendererScene::RemoveRenderer(int32_t handle)
{
    if (handle < 0 || size_t(handle) >= m_Nodes.size())
    {
        MIREL_LOG_ERROR("Invalid SceneHandle");
        return nullptr;
    }
    SceneNode& node = m_Nodes[size_t(handle)];
    BaseRenderer* renderer = node.renderer;
    if (m_CullingInProgress != 0)
    {
        // A second removal of the same handle before EndCameraRender must not queue it twice,
        // or the later removal would take whichever node moved into its place.
        if (!node.disabled)
            m_PendingRemovals.push_back(handle);
        // The flag keeps the message walks away from the renderer, which may be gone before its
        // node is.
        node.disabled = 1;
        return renderer;
    }
    RemoveNow(handle);
    return renderer;
}

void RendererScene::RemoveNow(int32_t handle)
{
    const size_t index = size_t(handle);
    if (index < m_StaticCount)
    {
        // Static nodes are emptied in place, so m_StaticCount and the handles of the other static
        // nodes stay valid.
        SceneNode& placeholder = m_Nodes[index];
        placeholder.renderer = nullptr;
        placeholder.boundsDirty = 0;
        placeholder.disabled = 0;
        m_Visibility[index] = 0;
        return;
    }
    const size_t last = m_Nodes.size() - 1;
    if (index != last)
    {
        // With five nodes and no static ones, removing 1 copies node 4 into place 1, gives its
        // renderer the handle 1 and shortens each array to four.
        m_Nodes[index] = m_Nodes[last];
        m_Bounds[index] = m_Bounds[last];
        m_Visibility[index] = m_Visibility[last];
        // The dirty list still names the moved node by its old handle; without a new entry its
        // bounds would stay out of date.
        if (m_Nodes[index].boundsDirty)
            m_DirtyNodes.push_back(handle);
        if (m_Nodes[index].renderer != nullptr)
            m_Nodes[index].renderer->SetSceneHandle(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
}

void RendererScene::SetDirty(int32_t handle)
{
    if (handle < 0 || size_t(handle) >= m_Nodes.size())
        return;
    SceneNode& node = m_Nodes[size_t(handle)];
    if (node.boundsDirty)
        return;
    node.boundsDirty = 1;
    m_DirtyNodes.push_back(handle);
}

void RendererScene::UpdateDirtyBounds()
{
    // After removals the list can hold a handle past the end or the same one twice, so the range
    // and the node's flag are both checked.
    for (const int32_t handle : m_DirtyNodes)
    {
        if (size_t(handle) >= m_Nodes.size())
            continue;
        SceneNode& node = m_Nodes[size_t(handle)];
        if (!node.boundsDirty)
            continue;
        if (node.renderer != nullptr)
            node.renderer->GetWorldAABB(m_Bounds[size_t(handle)]);
        node.boundsDirty = 0;
    }
    m_DirtyNodes.clear();
}

void RendererScene::BeginCameraRender()
{
    // The static part follows the occlusion data, which this platform's scenes do not carry; a
    // rebuild request only refreshes the bounds.
    if (m_StaticSceneDirty)
    {
        m_StaticSceneDirty = false;
        UpdateDirtyBounds();
    }
}

void RendererScene::EndCameraRender()
{
    // Removing from the highest handle down ensures that the last node, which fills the gap, is
    // not itself waiting. With 1 and 4 pending among five nodes, going upwards would move node 4
    // into place 1 and then find no node 4, leaving it in the scene.
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
    for (auto it = m_PendingRemovals.rbegin(); it != m_PendingRemovals.rend(); ++it)
    {
        if (size_t(*it) < m_Nodes.size())
            RemoveNow(*it);
    }
    m_PendingRemovals.clear();
    m_PendingRemovals.shrink_to_fit();
}

void RendererScene::SetCullingInProgress(bool inProgress)
{
    // A count and not a flag, so the message walks can nest inside a camera's culling; each true
    // needs a matching false.
    m_CullingInProgress += inProgress ? 1 : -1;
}

void RendererScene::OnSceneNodesCulled(const VisibleIndexList* visible, const SceneNodeList* /*lists*/)
{
    const uint32_t nodeCount = uint32_t(m_Nodes.size());
    for (int32_t list = 0; list < 2; ++list)
    {
        // Indices of the second list count from the end of the static part: with m_StaticCount 10,
        // index 3 marks node 13.
        const uint32_t base = list == 0 ? 0 : m_StaticCount;
        const uint32_t limit = list == 0 ? m_StaticCount : nodeCount;
        for (int32_t i = 0; i < visible[list].count; ++i)
        {
            const int32_t local = visible[list].indices[i];
            if (local >= 0 && uint64_t(base) + uint64_t(local) < limit)
                m_Visibility[base + uint32_t(local)] |= kVisibleThisFrame;
        }
    }
    // Handlers may destroy renderers (DeferredDestruction.h) or take them out of the scene: both wait.
    DestructionDeferralScope deferral;
    SetCullingInProgress(true);
    // The visibility test is for equality: a node also visible last time has a further bit set and
    // gets no message, and kBecameVisibleSent stops a second one when another camera sees the
    // node.
    for (uint32_t i = 0; i < m_Nodes.size(); ++i)
    {
        const SceneNode& node = m_Nodes[i];
        // A node whose removal waits for EndCameraRender may name a renderer that is gone.
        if (m_Visibility[i] != kVisibleThisFrame || node.renderer == nullptr || node.disabled ||
            (IsAnyDestructionDeferred() && node.renderer->IsDestructionPending()))
            continue;
        m_Nodes[i].renderer->BecameVisible();
        m_Visibility[i] |= kBecameVisibleSent;
    }
    SetCullingInProgress(false);
}

void RendererScene::NotifyBecameInvisible()
{
    // Handlers may destroy renderers (DeferredDestruction.h) or take them out of the scene: the
    // removals wait for the walk's end, so no node moves under it.
    DestructionDeferralScope deferral;
    SetCullingInProgress(true);
    // A value of exactly kVisibleLastFrame means the node was seen in the previous round and no
    // culling has marked it since.
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        const SceneNode& node = m_Nodes[i];
        if (m_Visibility[i] != kVisibleLastFrame || node.renderer == nullptr || node.disabled ||
            (IsAnyDestructionDeferred() && node.renderer->IsDestructionPending()))
            continue;
        m_Nodes[i].renderer->BecameInvisible();
    }
    SetCullingInProgress(false);
    // Starts the next round: seen nodes keep only kVisibleLastFrame, which drops
    // kBecameVisibleSent, and the others go to 0.
    for (uint8_t& visibility : m_Visibility)
        visibility = (visibility & kVisibleThisFrame) ? kVisibleLastFrame : 0;
    // Outside a camera's turn nothing else applies them.
    if (m_CullingInProgress == 0)
        EndCameraRender();
}

RendererScene& GetRendererScene()
{
    // Made on first use, so a call after DestroyRendererScene makes a new, empty scene.
    if (s_RendererScene == nullptr)
        s_RendererScene = std::make_unique<RendererScene>();
    return *s_RendererScene;
}

void CreateRendererScene()
{
    GetRendererScene();
}

void DestroyRendererScene()
{
    s_RendererScene.reset();
}
