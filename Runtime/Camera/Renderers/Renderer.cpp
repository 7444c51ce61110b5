/*
 * Keeps renderers in step with the renderer scene, and holds their shared state: materials,
 * sub-sets, lightmap placement, sorting and transform info. A change of state rarely touches the
 * scene at once: joining goes through an update list that UpdateAllSceneMemberships flushes, while
 * leaving takes effect immediately. The flush calls UpdateSceneMembership, which adds or removes
 * the renderer and refreshes its scene node. Transform and material changes mark bounds dirty
 * instead. The lists are shared by all renderers and link them by raw pointer, so a renderer must
 * leave its list before it dies.
 */
#include "Runtime/Camera/Renderers/Renderer.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/DeferredDestruction.h"
#include "Runtime/BaseClasses/Messages/EventManager.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/Camera/Renderers/RendererAnimationBinding.h"
#include "Runtime/Camera/Renderers/RendererBounds.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Graphics/LODGroup.h"
#include "Runtime/Graphics/LocalBounds.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using Mirel::Material;

namespace
{
// The stored "Vector4f" of a scale-offset: four floats in one run.
struct StoredScaleOffset
{
    static const char* GetTypeString() { return "Vector4f"; }
    // Points at the renderer's own array, so a read through the wrapper lands directly in the
    // member.
    float* value;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value[0], "x");
        transfer.Transfer(value[1], "y");
        transfer.Transfer(value[2], "z");
        transfer.Transfer(value[3], "w");
        if constexpr (TransferFunction::IsBuildingTypeTree())
            transfer.AddMetaFlag(kStoredFloatRunMetaFlag);
    }
};

constexpr uint32_t kLightmapMetaFlags = 0x800001;
// Bit 4 of a game object's supported messages: a script implements "OnWillRenderObject".
constexpr uint32_t kWillRenderMessageBit = 1u << 4;
constexpr uint32_t kIdentityTransformHideFlags = 61;
constexpr uint32_t kSortingLayerModes = 0xD;

// The two update lists and, during a flush, the renderers still to visit.
struct RendererList
{
    // Both are null when the list is empty. The links live in the renderers themselves, so a
    // renderer can be on one list at a time.
    Renderer* head = nullptr;
    Renderer* tail = nullptr;
};

// Gives null for a null reference, for an id that no longer finds an object, and for an object of
// an unrelated class, so the cast at the end is valid.
template <class T>
T* Resolve(PPtr<T> reference)
{
    if (reference.IsNull())
        return nullptr;
    Object* object = DereferenceInstanceID(reference.GetInstanceID());
    if (object == nullptr || (object->GetClassID() != T::kClassID && !IsDerivedFrom(*object, T::kClassID)))
        return nullptr;
    return static_cast<T*>(object);
}

// A cached pointer, to be used only after s_IdentityGameObject has been found to resolve still.
Transform* s_IdentityTransform = nullptr;
// Kept by id: whoever destroys every object may take the hidden one too.
InstanceID s_IdentityGameObject = 0;

// A loaded scene's renderers join at once rather than a frame later.
void FlushAfterSceneLoad(int32_t, InitializeAfterLoadQueue&, int32_t)
{
    // The argument true brings the deferred renderers into this flush as well.
    Renderer::UpdateAllSceneMemberships(true);
}

// Leaves bounds untouched when the object has no renderer bounds to give.
bool RendererLocalBounds(const GameObject& gameObject, LocalBounds& bounds)
{
    AABB local;
    if (!GetRendererBoundsInObjectSpace(gameObject, local))
        return false;
    bounds.center = local.m_Center;
    bounds.extent = local.m_Extent;
    return true;
}
} // namespace

namespace
{
// Indexed by list state; entry 0 is unused.
RendererList s_Lists[4];
} // namespace

Renderer::Renderer(MemoryLabel label, uint8_t rendererType)
    : Component(label), BaseRenderer(rendererType), m_Materials(label), m_SubsetIndices(label)
{
    m_LightProbeUsage = 1;
    m_ReflectionProbeUsage = 1;
}

Renderer::~Renderer()
{
    // The lists hold plain pointers; a neighbour would otherwise keep a link to freed memory.
    LeaveLists();
}

void Renderer::InitializeClass()
{
    SetLocalBoundsQuery(&RendererLocalBounds);
    GetGlobalCallbacks().sceneAwakened.Register(&FlushAfterSceneLoad);
    RegisterRendererAnimationBindings();
    // Without a message handler the transform and layer messages are not registered, but the
    // bounds query, scene callback and animation bindings above still are.
    if (GetMessageHandler() == nullptr)
        return;
    RegisterClassMessageHandler(kClassID, kOnTransformChanged, &Renderer::OnTransformChangedMessage, kMessageParamInt);
    RegisterClassMessageHandler(kClassID, kOnLayersChanged, &Renderer::OnLayersChangedMessage, 0);
}

void Renderer::CleanupClass()
{
    UnregisterRendererAnimationBindings();
    SetLocalBoundsQuery(nullptr);
    GetGlobalCallbacks().sceneAwakened.Unregister(&FlushAfterSceneLoad);
    // Forgets the hidden object without destroying it; the next GetIdentityTransform creates
    // another.
    s_IdentityTransform = nullptr;
    s_IdentityGameObject = 0;
}

Transform* Renderer::GetIdentityTransform()
{
    // The id is checked as well as the pointer, because the object may have been destroyed since
    // and the pointer alone would not show it.
    if (s_IdentityTransform == nullptr || DereferenceInstanceID(s_IdentityGameObject) == nullptr)
    {
        GameObject& gameObject = CreateGameObjectWithHideFlags("RendererIdentityTransform", true,
                                                              kIdentityTransformHideFlags, "Transform", nullptr);
        s_IdentityGameObject = gameObject.GetInstanceID();
        s_IdentityTransform = gameObject.GetTransformPtr();
    }
    return s_IdentityTransform;
}

// The order of the calls, the names and the Align steps make up the stored layout, so moving one
// changes what existing data reads as.
template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Align();
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Align();
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kLightmapMetaFlags);
    transfer.Transfer(m_DynamicLightmapIndex, "m_LightmapIndexDynamic", kLightmapMetaFlags);
    // The wrapper refers to m_LightmapST itself, so nothing has to be copied back after a read.
    StoredScaleOffset baked {m_LightmapST};
    transfer.Transfer(baked, "m_LightmapTilingOffset", kLightmapMetaFlags);
    StoredScaleOffset dynamic {m_DynamicLightmapST};
    transfer.Transfer(dynamic, "m_LightmapTilingOffsetDynamic", kLightmapMetaFlags);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", 1);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", 1);
    // Stored as a flag whatever the mode; a read leaves the mode 0 or 1.
    bool useLightProbes = m_LightProbeUsage == 1;
    transfer.Transfer(useLightProbes, "m_UseLightProbes");
    m_LightProbeUsage = useLightProbes ? 1 : 0;
    transfer.Align();
    transfer.Transfer(m_ReflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.Align();
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(Renderer)

// --- Update lists ---

void Renderer::LinkFront(ListState list)
{
    // The renderer must be on no list here, since its old neighbours are not relinked. On an empty
    // list it becomes both head and tail; on A, B, adding C gives C, A, B.
    RendererList& target = s_Lists[list];
    m_ListPrevious = nullptr;
    m_ListNext = target.head;
    (target.head != nullptr ? target.head->m_ListPrevious : target.tail) = this;
    target.head = this;
    m_ListState = list;
}

void Renderer::LinkBack(ListState list)
{
    // The mirror of LinkFront, with the same precondition: on A, B, adding C gives A, B, C.
    RendererList& target = s_Lists[list];
    m_ListNext = nullptr;
    m_ListPrevious = target.tail;
    (target.tail != nullptr ? target.tail->m_ListNext : target.head) = this;
    target.tail = this;
    m_ListState = list;
}

void Renderer::LeaveLists()
{
    if (m_ListState == kOnNoList)
        return;
    // The list is chosen by m_ListState, so that state must name the list that really holds the
    // renderer; otherwise the wrong head or tail would be rewritten when it stands at an end.
    RendererList& list = s_Lists[m_ListState];
    (m_ListPrevious != nullptr ? m_ListPrevious->m_ListNext : list.head) = m_ListNext;
    (m_ListNext != nullptr ? m_ListNext->m_ListPrevious : list.tail) = m_ListPrevious;
    m_ListPrevious = nullptr;
    m_ListNext = nullptr;
    m_ListState = kOnNoList;
}

// Returns null on an empty list. The renderer is unlinked before it is handed out, so the caller
// may link it elsewhere, and whatever it runs may queue it again.
Renderer* Renderer::PopFront(ListState list)
{
    Renderer* renderer = s_Lists[list].head;
    if (renderer != nullptr)
        renderer->LeaveLists();
    return renderer;
}

// Queues a renderer that is on no list; one already waiting, deferred ones included, keeps its
// place. With false it only leaves the lists and stays in the scene if it was there.
void Renderer::SetInScene(bool queue)
{
    if (!queue)
        LeaveLists();
    else if (m_ListState == kOnNoList)
        LinkFront(kOnUpdateList);
}

void Renderer::UpdateAllSceneMemberships(bool includeDeferred)
{
    if (includeDeferred)
    {
        // Taking from the front and adding at the back keeps the order: update list U and deferred
        // D1, D2 become U, D1, D2.
        while (Renderer* renderer = PopFront(kOnDeferredList))
            renderer->LinkBack(kOnUpdateList);
    }
    // The walk takes the whole list: what is queued while it runs lands on the emptied update list
    // and waits there for a flush that includes the deferred renderers.
    RendererList& walk = s_Lists[kOnWalkList];
    // Copying head and tail moves the whole chain, as the links between the renderers stay valid.
    // The update list must then be emptied, or both lists would own the same renderers.
    walk = s_Lists[kOnUpdateList];
    s_Lists[kOnUpdateList] = RendererList {};
    // Each state has to follow the move, so that a renderer leaving during the walk repairs the
    // walk list's ends and not those of the update list.
    for (Renderer* r = walk.head; r != nullptr; r = r->m_ListNext)
        r->m_ListState = kOnWalkList;
    // Takes the head afresh each time instead of following a saved next pointer, because an update
    // may take other renderers off the list.
    while (Renderer* renderer = PopFront(kOnWalkList))
        renderer->UpdateSceneMembership();
    // Renderers queued during the walk are set aside rather than visited, so one that queues
    // itself again cannot keep the flush running forever.
    while (Renderer* renderer = PopFront(kOnUpdateList))
        renderer->LinkBack(kOnDeferredList);
}

// --- Scene membership ---

bool Renderer::ShouldBeInScene() const
{
    GameObject* gameObject = GetGameObjectPtr();
    // The component's own switch, the wish passed to SetRenderable, and an active game object must
    // all agree; a renderer without a game object stays out.
    return m_Enabled && m_WantsToBeInScene && gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

void Renderer::SetRenderable(bool wish)
{
    m_WantsToBeInScene = wish;
    const bool should = ShouldBeInScene();
    // A renderer still waiting on a list counts as outside the scene. If the wish is withdrawn
    // before the flush, it stays queued, and UpdateSceneMembership finds that it should not join.
    if (should == IsInScene())
        return;
    if (!should)
    {
        // Removal happens now, and leaving the lists keeps a pending update from visiting the
        // renderer.
        RemoveFromScene();
        LeaveLists();
        InvokeEvent(*this, 1);
    }
    else if (m_ListState == kOnNoList)
    {
        LinkFront(kOnUpdateList);
    }
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // Passes the unchanged wish back in, only to have membership worked out again with the new
    // switch.
    SetRenderable(m_WantsToBeInScene);
}

void Renderer::UpdateSceneMembership()
{
    // Asked again here because the answer may have changed between queueing and the flush.
    if (!ShouldBeInScene())
    {
        RemoveFromScene();
        return;
    }
    // A renderer already in the scene keeps its handle, so for it this is purely a refresh of the
    // node.
    AddToScene();
    RefreshSceneNode();
}

void Renderer::AddToScene()
{
    // A handle of -1 means not in the scene; the test keeps a renderer from being added twice.
    if (m_SceneHandle == -1)
        m_SceneHandle = GetRendererScene().AddRenderer(this);
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle == -1)
        return;
    // Has to be read while the renderer still has its handle. The handle is cleared before
    // BecameInvisible, so code run by its message or event already finds the renderer out of the
    // scene.
    const bool wasVisible = IsVisibleInScene();
    GetRendererScene().RemoveRenderer(m_SceneHandle);
    m_SceneHandle = -1;
    if (wasVisible)
        BecameInvisible();
}

void Renderer::RefreshSceneNode()
{
    if (m_SceneHandle == -1)
        return;
    RendererScene& scene = GetRendererScene();
    AABB world;
    GetWorldAABB(world);
    SceneNode& node = scene.GetNodeForUpdate(m_SceneHandle);
    scene.SetBounds(m_SceneHandle, world);
    // The box has just been written, so the scene need not ask for it again.
    node.boundsDirty = 0;
    const GameObject* gameObject = GetGameObjectPtr();
    // Cached in the node; OnGameObjectChanged keeps it current between refreshes. Supported
    // messages of 0x30, for example, give 0x30 & 0x10 = 0x10, so the flag is set.
    node.needsWillRenderMessage = gameObject != nullptr && (gameObject->GetSupportedMessages() & kWillRenderMessageBit) != 0;
    node.layer = GetLayer();
    // Without a LOD group service no group lists the renderer.
    node.lodIndexA = 0;
    node.lodIndexB = 0;
    node.lodMask = 0;
}

// Also called when materials or sub-sets change: it makes the bounds stale but leaves the
// transform's dirty flag alone. Outside the scene there is no node to mark, and joining computes
// the box anyway.
void Renderer::TransformChanged()
{
    SetBoundsDirty();
    if (m_SceneHandle != -1)
        GetRendererScene().SetDirty(m_SceneHandle);
}

void Renderer::MarkTransformDirty()
{
    // Makes the world matrix stale too, so that the next UpdateWorldMatrix fetches it again.
    SetTransformDirty();
    TransformChanged();
}

void Renderer::OnTransformChangedMessage(Object& receiver, int32_t, MessagePayload&)
{
    // The cast holds because the handler is registered for the renderer class.
    static_cast<Renderer&>(receiver).MarkTransformDirty();
}

void Renderer::OnLayersChangedMessage(Object& receiver, int32_t, MessagePayload&)
{
    Renderer& renderer = static_cast<Renderer&>(receiver);
    // Writes the layer straight into the node without a full refresh. Outside the scene nothing is
    // lost, since RefreshSceneNode reads the layer on joining.
    if (renderer.m_SceneHandle != -1)
        GetRendererScene().GetNodeForUpdate(renderer.m_SceneHandle).layer = renderer.GetLayer();
}

void Renderer::OnGameObjectChanged(uint32_t supportedMessages)
{
    if (m_SceneHandle != -1)
        GetRendererScene().GetNodeForUpdate(m_SceneHandle).needsWillRenderMessage =
            (supportedMessages & kWillRenderMessageBit) != 0;
}

// --- Life cycle ---

bool Renderer::GetBounds(const GameObject& gameObject, AABB& box)
{
    // The caller gets a zero box whenever the result is false.
    box = AABB::Zero;
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    if (renderer == nullptr)
        return false;
    AABB world;
    renderer->GetWorldAABB(world);
    // Only a box with no size on all three axes counts as having no bounds; a flat one with extent
    // (1, 0, 1) is accepted.
    if (world.m_Extent.x == 0.0f && world.m_Extent.y == 0.0f && world.m_Extent.z == 0.0f)
        return false;
    box = world;
    return true;
}

void Renderer::CleanupBeforeDestroy()
{
    LeaveLists();
    // The group refers to this renderer, so it is told while the renderer is still whole, and the
    // pointer is then dropped.
    if (m_LODGroup != nullptr)
        RemoveRendererFromGroup(*m_LODGroup, this);
    m_LODGroup = nullptr;
    Super::CleanupBeforeDestroy();
}

void Renderer::DeactivateComponent(uint32_t deactivationMode)
{
    Super::DeactivateComponent(deactivationMode);
    RemoveFromScene();
    // Without this a renderer waiting on a list would still be visited by the next flush.
    LeaveLists();
}

void Renderer::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    if ((awakeMode & 1) == 0)
        SetRenderable(m_WantsToBeInScene);
    // The mask 0xD is bits 0, 2 and 3: mode 4 looks the layer up again, while mode 2 gives 2 & 13
    // = 0 and keeps the value already held.
    if ((uint32_t(awakeMode) & kSortingLayerModes) != 0)
    {
        const TagManager* tags = GetTagManager();
        m_SortingLayerValue = tags != nullptr ? int16_t(tags->SortingValueOfLayerId(uint32_t(m_SortingLayerID))) : 0;
    }
    GameObject* gameObject = GetGameObjectPtr();
    // Queues even a renderer that is already in the scene, which SetRenderable would pass over, so
    // that the flush refreshes its node with the loaded state.
    SetInScene(gameObject != nullptr && gameObject->IsActiveInHierarchy());
    // Must follow the lookup above, as the key is built from the layer's sorting value and not
    // from its id.
    SetSortingKey(m_SortingLayerValue, m_SortingOrder);
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Loaded data may hold sub-set and material lists of different lengths.
    AlignSubsetIndices();
    // A stored mode outside 0-1 cannot arrive: the flag is a bool.
}

void Renderer::Reset()
{
    Super::Reset();
    SetMaterialCount(1);
}

// --- Visibility ---

void Renderer::BecameVisible()
{
    BaseRenderer::BecameVisible();
    // The base state changes first, then the event and the message go out; BecameInvisible sends
    // its message before its event.
    InvokeEvent(*this, 0);
    SendMessageToGameObject(kOnBecameVisible);
}

void Renderer::BecameInvisible()
{
    BaseRenderer::BecameInvisible();
    SendMessageToGameObject(kOnBecameInvisible);
    InvokeEvent(*this, 1);
}

void Renderer::SendWillRenderObject()
{
    SendMessageToGameObject(kOnWillRenderObject);
}

bool Renderer::IsDestructionPending() const
{
    return IsDestructionDeferred(*this);
}

int32_t Renderer::GetLayer() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    // Layer 0 stands in when there is no game object.
    return gameObject != nullptr ? int32_t(gameObject->GetLayer()) : 0;
}

// --- Transform info ---

Transform* Renderer::GetRenderingTransform() const
{
    // Having sub-set indices is what marks a renderer as part of a static batch. It is then placed
    // by the batch root, or by the identity transform when the root is unset or gone, and its own
    // transform is not used.
    if (!m_SubsetIndices.empty())
    {
        Transform* root = Resolve(m_StaticBatchRoot);
        return root != nullptr ? root : GetIdentityTransform();
    }
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
}

Matrix4x4f Renderer::GetWorldToLocalMatrix() const
{
    const Transform* transform = GetRenderingTransform();
    return transform != nullptr ? transform->GetWorldToLocalMatrix() : Matrix4x4f::Identity();
}

void Renderer::UpdateWorldMatrix()
{
    // A clean matrix is kept as it is. With no transform to ask, the renderer is placed at the
    // identity with type 0.
    if (m_TransformDirty)
    {
        const Transform* transform = GetRenderingTransform();
        if (transform != nullptr)
            m_TransformInfo.transformType = int32_t(transform->GetCachedWorldMatrix(m_TransformInfo.worldMatrix));
        else
        {
            m_TransformInfo.worldMatrix = Matrix4x4f::Identity();
            m_TransformInfo.transformType = 0;
        }
    }
}

void Renderer::UpdateTransformInfo()
{
    // The order matters: the world box is made from both the matrix and the local box, so each
    // must be current first. A local box centred on the origin with extent 1, moved by (5, 0, 0),
    // gives centre (5, 0, 0) and extent 1.
    UpdateWorldMatrix();
    if (m_BoundsDirty)
        UpdateLocalBounds();
    m_TransformInfo.worldAABB = TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix);
}

// --- Materials and sub-sets ---

int32_t Renderer::GetSubsetIndex(int32_t index) const
{
    // An empty list means material i draws sub-set i. Otherwise the index must lie within the
    // list, as it is not checked here.
    return m_SubsetIndices.empty() ? index : int32_t(m_SubsetIndices[size_t(index)]);
}

void Renderer::AlignSubsetIndices()
{
    // Keeps a non-empty list as long as the materials. Indices {4, 5} with three materials become
    // {4, 5, 2}; with one material they become {4}. An empty list stays empty.
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t old = m_SubsetIndices.size();
    m_SubsetIndices.resize(m_Materials.size());
    for (size_t i = old; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = uint32_t(i);
    TransformChanged();
}

void Renderer::SetMaterialCount(int32_t count)
{
    // A negative count is ignored, and an unchanged one does not disturb the bounds.
    if (count < 0 || size_t(count) == m_Materials.size())
        return;
    m_Materials.resize(size_t(count));
    AlignSubsetIndices();
    TransformChanged();
}

void Renderer::SetSubsetIndex(int32_t index, int32_t subset)
{
    // The first override has to spell out the default mapping for the other materials. With three
    // materials, setting index 1 to 7 gives {0, 7, 2}.
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = uint32_t(i);
    }
    // An index outside the list stores nothing.
    if (index >= 0 && size_t(index) < m_SubsetIndices.size())
        m_SubsetIndices[size_t(index)] = uint32_t(subset);
    TransformChanged();
}

// Returns the renderer to the default mapping, and so to its own transform instead of the batch
// root.
void Renderer::ClearSubsetIndices()
{
    // The storage goes with it.
    m_SubsetIndices = dynamic_array<uint32_t>(GetMemoryLabel());
    TransformChanged();
}

Material* Renderer::GetMaterialInstance(int32_t index, bool allowOutsidePlayMode)
{
    if (index < 0)
        return nullptr;
    Material* result;
    if (index < GetMaterialCount())
    {
        Material* material = Resolve(m_Materials[size_t(index)]);
        result = Material::CreateInstanceCopy(material, GetInstanceID(), allowOutsidePlayMode);
        // The copy call handed back the same material, so the slot already refers to it.
        if (result == material)
            return result;
    }
    else
    {
        result = Material::CreateInstanceCopy(nullptr, GetInstanceID(), allowOutsidePlayMode);
    }
    // An index past the end grows the list to reach it: index 3 with one material makes four
    // slots.
    if (GetMaterialCount() < index + 1)
        SetMaterialCount(index + 1);
    // The slot stores an instance id, not a pointer; 0 is the null reference.
    m_Materials[size_t(index)] = PPtr<Material>(result != nullptr ? result->GetInstanceID() : 0);
    return result;
}

// --- Lightmaps and the property sheet ---

void Renderer::SetLightmapScaleOffset(const float scaleOffset[4], int32_t which)
{
    const float* stored = GetLightmapScaleOffset(which);
    // Setting the values already held returns before the warning, so repeated calls do not fill
    // the log.
    if (stored[0] == scaleOffset[0] && stored[1] == scaleOffset[1] && stored[2] == scaleOffset[2] &&
        stored[3] == scaleOffset[3])
        return;
    if (!m_SubsetIndices.empty())
    {
        char message[1024];
        // A very long name cuts the message short rather than overrunning the buffer.
        std::snprintf(message, sizeof(message),
                      "The renderer %s is a part of a static batch. Setting the lightmap scale and offset will not "
                      "affect the rendering. The scale and offset is already burnt into the lightmapping UVs in the "
                      "static batch.",
                      GetName());
        LogMessage(message, 0, __FILE__, __LINE__, kLogScriptingWarning, GetInstanceID(), 0, 0);
    }
    // The values are stored even after the warning.
    BaseRenderer::SetLightmapScaleOffset(which, scaleOffset);
}

ShaderPropertySheet* Renderer::GetWritablePropertySheet()
{
    ShaderPropertySheet* sheet = GetCustomProperties();
    // A sheet held by this renderer alone can be written in place. A higher count means another
    // holder, such as a render node, which must keep seeing the old values, so the renderer moves
    // to a copy.
    if (sheet != nullptr && sheet->GetRefCount() == 1)
        return sheet;
    ShaderPropertySheet* fresh = sheet != nullptr ? MIREL_NEW(ShaderPropertySheet, GetMemoryLabel(), GetMemoryLabel(), *sheet)
                                                  : MIREL_NEW(ShaderPropertySheet, GetMemoryLabel(), GetMemoryLabel());
    SetCustomProperties(fresh);
    // SetCustomProperties took its own reference.
    fresh->Release();
    return fresh;
}

// True when none of the six numbers is infinite or NaN.
bool IsFiniteAABB(const AABB& box)
{
    const float values[6] = {box.m_Center.x, box.m_Center.y, box.m_Center.z,
                             box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};
    for (const float value : values)
    {
        uint32_t bits;
        // Copying the bytes is the well-defined way to read a float's bits.
        std::memcpy(&bits, &value, sizeof(bits));
        // Infinity and NaN have all eight exponent bits set. 1.0f is 0x3F800000 and passes;
        // infinity is 0x7F800000 and fails.
        if ((bits & 0x7F800000u) == 0x7F800000u)
            return false;
    }
    return true;
}
