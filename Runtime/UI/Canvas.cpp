/*
 * Links each canvas to the nearest active canvas above it and turns the hierarchy below it into
 * the entry list that batches are built from. Messages and setters re-find the parent, refresh the
 * copied root matrix and mark lists for rebuild; RebuildEntryList then walks the transforms, sorts
 * nested canvases and numbers depths. Place fits a screen-space root to the screen or its camera.
 * A nested canvas that overrides sorting keeps its m_ParentCanvas link but is listed with the
 * manager's roots instead of in the parent's m_ChildCanvases, and linking, sorting and cleanup all
 * depend on that split.
 */
#include "Runtime/UI/Canvas.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

#include <algorithm>
#include <cmath>

namespace UI
{
namespace
{
constexpr ClassID kCameraClassID = 20;
// Load-mode bits: woken with its scene (1), activated (4), instantiated (8), a changed stored form
// (16).
constexpr int kLoadModeWoken = 1;
constexpr int kLoadModeActivated = 4;
constexpr int kLoadModeInstantiated = 8;
constexpr int kLoadModeChanged = 16;
constexpr uint32_t kCameraMetaFlags = 0x800;
constexpr uint32_t kSortingMetaFlags = 1;
constexpr float kConsistentMinimumScaleFactor = 0.001f;

// The camera reference is stored under the camera's class name.
struct CameraClassName
{
    static const char* GetClassStringStatic() { return "Camera"; }
};

// The canvas of the game object when it is active and enabled.
Canvas* ActiveCanvasOf(const GameObject* gameObject)
{
    // Inactive and disabled canvases count as absent, so the search for a parent canvas climbs
    // past them to the next one.
    if (gameObject == nullptr || !const_cast<GameObject*>(gameObject)->IsActiveInHierarchy())
        return nullptr;
    auto* canvas = static_cast<Canvas*>(gameObject->QueryComponentByClassId(Canvas::kClassID));
    return canvas != nullptr && canvas->GetEnabled() ? canvas : nullptr;
}
} // namespace

int64_t ComputeCanvasSortingKey(int32_t sortingLayerValue, int32_t sortingOrder)
{
    // One layer step outweighs the whole range of a 16-bit order: layer 0 with order 32767 gives
    // -2147418113, and layer 1 with order -32768 gives -2147418112, one higher. The sum is done in
    // 64 bits, so a large layer value cannot overflow it.
    return int64_t(sortingLayerValue) * 65536 + int64_t(sortingOrder) - 2147450880;
}

void Canvas::InitializeClass()
{
    if (GetMessageHandler() != nullptr)
    {
        RegisterClassMessageHandler(kClassID, kOnTransformChanged, &Canvas::OnTransformChanged, kMessageParamInt);
        RegisterClassMessageHandler(kClassID, kOnCanvasHierarchyChanged, &Canvas::OnCanvasHierarchyChanged, 0);
    }
    // The manager exists before the callbacks that work on canvases are registered, and
    // CleanupClass goes the opposite way, so no callback is left registered when the manager goes.
    CreateCanvasManager();
    GetGlobalCallbacks().cameraRenderedFromScript.Register(&EmitCanvasesForCamera);
    GetGfxDeviceCallbacks().canvasAndCameras.Register(&ResetAllCanvasBatches);
}

void Canvas::CleanupClass()
{
    GetGfxDeviceCallbacks().canvasAndCameras.Unregister(&ResetAllCanvasBatches);
    GetGlobalCallbacks().cameraRenderedFromScript.Unregister(&EmitCanvasesForCamera);
    DestroyCanvasManager();
}

Canvas::Canvas(MemoryLabel label) : Behaviour(label)
{
    m_Data.canvas = this;
}

Canvas::~Canvas() = default;

// --- The chain ---

Canvas& Canvas::GetRootCanvas()
{
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return *canvas;
}

const Canvas& Canvas::GetRootCanvas() const
{
    return const_cast<Canvas*>(this)->GetRootCanvas();
}

// Starts with this canvas and stops at the first that overrides sorting. For root R, A below it
// with an override and B below A, the sorting canvas of B is A while its root canvas is R.
Canvas& Canvas::GetSortingCanvas()
{
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverrideSorting)
        canvas = canvas->m_ParentCanvas;
    return *canvas;
}

const Canvas& Canvas::GetSortingCanvas() const
{
    return const_cast<Canvas*>(this)->GetSortingCanvas();
}

Camera* Canvas::GetCamera() const
{
    // The root's camera serves the whole chain; one set on a nested canvas has no effect while it
    // is nested. Holding an ID instead of a pointer means that a camera no longer in the map reads
    // as null, and the class test guards the cast.
    const InstanceID id = GetRootCanvas().m_Camera;
    if (id == 0)
        return nullptr;
    Object* object = FindObjectInInstanceIDMap(id);
    return object != nullptr && IsDerivedFrom(*object, kCameraClassID) ? static_cast<Camera*>(object) : nullptr;
}

int32_t Canvas::GetRenderMode() const
{
    const Canvas& root = GetRootCanvas();
    // Camera mode without a usable camera behaves as overlay, so the answer can differ from
    // m_RenderMode and can change when the camera goes.
    if (root.m_RenderMode == kScreenSpaceCamera && root.GetCamera() == nullptr)
        return kScreenSpaceOverlay;
    return root.m_RenderMode;
}

void Canvas::SetRenderMode(int32_t mode)
{
    if (mode == m_RenderMode)
        return;
    // Placement is flagged here and not carried out, so the rect transform keeps its old values
    // until a later Place.
    m_RenderMode = mode;
    m_Data.MarkListRebuild();
    m_PlacementPending = true;
}

void Canvas::SetCameraID(InstanceID camera)
{
    m_Camera = camera;
    m_PlacementPending = true;
}

bool Canvas::GetPixelPerfect() const
{
    const Canvas* canvas = this;
    // Climbs like GetSortingCanvas but stops at the pixel-perfect override, so one canvas may take
    // the two settings from different ancestors.
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverridePixelPerfect)
        canvas = canvas->m_ParentCanvas;
    return canvas->m_PixelPerfect;
}

RectTransform* Canvas::GetRectTransform() const
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<RectTransform*>(gameObject->QueryComponentByClassId(RectTransform::kClassID));
}

void Canvas::SendToHierarchy(const MessageDescriptor& message)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    MessagePayload none;
    if (Transform* transform = gameObject->GetTransformPtr())
        transform->SendMessageToHierarchy(message, none);
}

void Canvas::CopyRootMatrix()
{
    // Nested canvases use the root's space, not their own, and CollectEntries multiplies by this
    // copy. It therefore has to be refreshed whenever the parent link or a transform changes.
    // Without a root transform the previous matrix stays.
    Canvas& root = GetRootCanvas();
    if (root.IsAttached() && root.GetGameObject().GetTransformPtr() != nullptr)
        m_Data.rootWorldToLocal = root.GetGameObject().GetTransform().GetWorldToLocalMatrix();
}

void Canvas::MarkBoundsDirtyUpwards()
{
    // Bounds flow from children to parents, so a change here makes the union stale in each canvas
    // above.
    for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
        canvas->m_BoundsDirty = true;
}

const BoundsMinMax& Canvas::GetBounds()
{
    if (!m_BoundsDirty)
        return m_Bounds;
    // Unites this canvas's own batch bounds with those of the listed children. Canvases that
    // override sorting are not in that list and do not count. The recursion also refreshes dirty
    // children, and the result is kept until MarkBoundsDirtyUpwards reaches this canvas.
    BoundsMinMax bounds = m_BatchData.bounds;
    for (Canvas* child : m_ChildCanvases)
    {
        const BoundsMinMax& b = child->GetBounds();
        bounds.m_Min = Vector3f(std::min(bounds.m_Min.x, b.m_Min.x), std::min(bounds.m_Min.y, b.m_Min.y),
                                std::min(bounds.m_Min.z, b.m_Min.z));
        bounds.m_Max = Vector3f(std::max(bounds.m_Max.x, b.m_Max.x), std::max(bounds.m_Max.y, b.m_Max.y),
                                std::max(bounds.m_Max.z, b.m_Max.z));
    }
    m_Bounds = bounds;
    m_BoundsDirty = false;
    return m_Bounds;
}

// --- Scripted properties ---

void Canvas::SetScaleFactor(float factor)
{
    Canvas& root = GetRootCanvas();
    // A NaN is not less than the minimum, so it slips past this clamp and is turned away by the
    // next test.
    if (factor < kMinimumScaleFactor)
        factor = kMinimumScaleFactor;
    if (std::isnan(factor) || factor == root.m_ScaleFactor)
        return;
    root.m_ScaleFactor = factor;
    // The root gets its new size and scale before the message goes out, so receivers that measure
    // it see the new values.
    root.Place(true);
    root.SendToHierarchy(kOnRectTransformDimensionsChange);
}

void Canvas::SetReferencePixelsPerUnit(float pixels)
{
    Canvas& root = GetRootCanvas();
    if (pixels < kMinimumScaleFactor)
        pixels = kMinimumScaleFactor;
    if (std::isnan(pixels) || pixels == root.m_ReferencePixelsPerUnit)
        return;
    // Place does not use this value, so telling the hierarchy is enough.
    root.m_ReferencePixelsPerUnit = pixels;
    root.SendToHierarchy(kOnRectTransformDimensionsChange);
}

int32_t Canvas::GetRenderOrder() const
{
    const CanvasManager* manager = GetCanvasManagerPtr();
    return manager != nullptr ? manager->GetRenderOrder(this) : 0;
}

void Canvas::SetOverrideSorting(bool overrideSorting)
{
    // A root has no parent to take its sorting from, so the request is dropped without being
    // remembered.
    if (m_ParentCanvas == nullptr || overrideSorting == m_OverrideSorting)
        return;
    m_OverrideSorting = overrideSorting;
    ApplyOverrideChange(overrideSorting);
}

// Moves a nested canvas between the parent's child list and the manager's root list, so that it is
// in one of them and not both. The value is noted in m_LastOverrideSorting even for a root, which
// lets the load code tell a changed flag from one already applied.
void Canvas::ApplyOverrideChange(bool overrideSorting)
{
    m_LastOverrideSorting = overrideSorting;
    if (m_ParentCanvas == nullptr)
        return;
    CanvasManager* manager = GetCanvasManagerPtr();
    if (overrideSorting)
    {
        auto& siblings = m_ParentCanvas->m_ChildCanvases;
        RemoveCanvasFromList(siblings, this);
        m_ParentCanvas->m_Data.MarkListRebuild();
        if (manager != nullptr)
            manager->AddRootCanvas(this);
    }
    else
    {
        if (manager != nullptr)
            manager->RemoveRootCanvas(this);
        auto& siblings = m_ParentCanvas->m_ChildCanvases;
        // A second entry for the same canvas would have its depths numbered twice by NumberDepths.
        if (std::find(siblings.begin(), siblings.end(), this) == siblings.end())
            siblings.push_back(this);
        m_ParentCanvas->m_Data.MarkListRebuild();
    }
    // The canvases and renderers below may have a different sorting canvas now, so they are told
    // once the lists are settled.
    SendToHierarchy(kOnCanvasHierarchyChanged);
    CopyRootMatrix();
    m_Data.MarkListRebuild();
}

void Canvas::SetSortingOrder(int32_t order)
{
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
    // Keeps the low 16 bits, so the order stays in the range the sorting key relies on; 40000
    // becomes -25536.
    m_SortingOrder = int16_t(order);
    if (GetRenderMode() == kScreenSpaceOverlay)
    {
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->SortRootCanvases();
    }
}

void Canvas::SetSortingLayerID(int32_t id)
{
    // Overlay canvases are not sorted by layer, and a nested canvas without an override follows
    // its sorting canvas, so in both cases the ID is left alone.
    if (GetRenderMode() == kScreenSpaceOverlay || (m_ParentCanvas != nullptr && !m_OverrideSorting))
        return;
    const TagManager* tags = GetTagManager();
    if (tags == nullptr || !tags->IsKnownSortingLayerId(uint32_t(id)))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    RefreshSortingLayerValue();
}

void Canvas::RefreshSortingLayerValue()
{
    const TagManager* tags = GetTagManager();
    // The ID says which layer is meant; this value says where the layer ranks and is what the sort
    // compares. It must be looked up again after each change of the ID.
    m_SortingLayerValue = tags != nullptr ? tags->SortingValueOfLayerId(uint32_t(m_SortingLayerID)) : 0;
}

// --- Hierarchy ---

void Canvas::UpdateParentCanvas(const Canvas* leaving)
{
    Canvas* parent = nullptr;
    if (IsAttached())
    {
        const Transform* transform = GetGameObject().GetTransformPtr();
        for (const Transform* t = transform != nullptr ? transform->GetParent() : nullptr; t != nullptr && parent == nullptr;
             t = t->GetParent())
        {
            parent = ActiveCanvasOf(t->GetGameObjectPtr());
            if (parent == leaving)
                parent = nullptr;
        }
    }
    if (parent == m_ParentCanvas)
        return;
    // The old chain is marked while m_ParentCanvas still leads to it, then the new one: the first
    // loses these bounds and the second gains them.
    MarkBoundsDirtyUpwards();
    if (parent != nullptr)
        parent->MarkBoundsDirtyUpwards();
    CanvasManager* manager = GetCanvasManagerPtr();
    // m_ParentCanvas still holds the old parent here, and together with the override flag it tells
    // which list the canvas has to leave.
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->RemoveRootCanvas(this);
    }
    else
    {
        auto& siblings = m_ParentCanvas->m_ChildCanvases;
        RemoveCanvasFromList(siblings, this);
        m_ParentCanvas->m_Data.MarkListRebuild();
    }
    if (parent == nullptr || m_OverrideSorting)
    {
        // Listed with the new parent already, so that an overlay canvas finds its sorting canvas.
        m_ParentCanvas = parent;
        if (manager != nullptr)
            manager->AddRootCanvas(this);
    }
    else
    {
        auto& siblings = parent->m_ChildCanvases;
        if (std::find(siblings.begin(), siblings.end(), this) == siblings.end())
            siblings.push_back(this);
        parent->m_Data.MarkListRebuild();
    }
    m_ParentCanvas = parent;
    // Needs the new link, because the root above may be another canvas now.
    CopyRootMatrix();
    m_Data.MarkListRebuild();
}

void Canvas::DetachAllBindings()
{
    // Batch jobs may still be using the entries and their meshes, so they have to finish before
    // anything is released.
    WaitCanvasBatchJobs(m_BatchData);
    for (CanvasRendererBinding* binding : m_Data.bindings)
    {
        // A binding that already names another canvas's data has moved on, and detaching it here
        // would break its new link.
        if (binding != nullptr && binding->canvasData == &m_Data)
            CanvasRenderer::DetachBinding(*binding);
    }
    for (CanvasEntry& entry : m_Data.entries)
    {
        // Each entry holds a reference to its mesh data. Clearing the pointer after the release
        // keeps it from being given back twice.
        if (entry.meshData != nullptr)
            entry.meshData->Release();
        entry.meshData = nullptr;
    }
    m_Data.bindings.clear();
    m_Data.entries.clear();
    m_Data.vertexTotal = 0;
    m_Data.indexTotal = 0;
}

// Starts from an empty list, so no binding or mesh reference of the previous one lives on. The
// order of the steps matters: collecting assigns m_NestedOrder, sorting uses it to break ties, and
// numbering goes through the sorted children.
void Canvas::RebuildEntryList()
{
    DetachAllBindings();
    for (Canvas* child : m_ChildCanvases)
        child->m_NestedOrder = -1.0f;
    int32_t counter = 0;
    if (IsAttached() && GetGameObject().GetTransformPtr() != nullptr)
        CollectEntries(GetGameObject().GetTransform(), counter);
    SortChildCanvases();
    NumberAbsoluteDepths();
    // Clears the request that has just been met and raises the one for batches, since the old
    // batches describe the old entries.
    m_Data.flags = uint16_t((m_Data.flags & ~CanvasData::kRebuildEntries) | CanvasData::kRebuildBatches);
}

void Canvas::CollectEntries(Transform& node, int32_t& counter)
{
    GameObject* gameObject = node.GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    auto* renderer = static_cast<CanvasRenderer*>(gameObject->QueryComponentByClassId(CanvasRenderer::kClassID));
    if (renderer == nullptr)
    {
        for (int i = 0; i < node.GetChildrenCount(); ++i)
            CollectEntries(node.GetChild(i), counter);
        return;
    }
    Canvas* nearest = renderer->FindNearestCanvas();
    if (nearest == this)
    {
        renderer->AttachToCanvas(*this, false);
        for (int i = 0; i < node.GetChildrenCount(); ++i)
            CollectEntries(node.GetChild(i), counter);
        // The second attachment follows the whole subtree, so the renderer's two entries enclose
        // those of its children, as in parent, child, child, parent.
        if (renderer->GetHasPopInstruction() && gameObject->IsActiveInHierarchy())
            renderer->AttachToCanvas(*this, true);
        return;
    }
    // The nearest canvas may lie several levels down, so this climbs to the one directly below
    // this canvas. With B nested here and C nested in B, a renderer of C leads to B. It ends at
    // null when the chain does not pass through this canvas.
    Canvas* child = nearest;
    while (child != nullptr && child->m_ParentCanvas != this)
        child = child->m_ParentCanvas;
    // A child that already has its place must not get a second entry, and one that overrides
    // sorting is drawn from the manager's root list.
    if (child == nullptr || child->m_NestedOrder >= 0.0f || child->m_OverrideSorting)
        return;
    CanvasEntry entry;
    entry.entryIndex = int32_t(m_Data.entries.size());
    entry.nestedCanvas = 1;
    if (child->IsAttached() && child->GetGameObject().GetTransformPtr() != nullptr)
        entry.localToCanvas = m_Data.rootWorldToLocal * child->GetGameObject().GetTransform().GetLocalToWorldMatrix();
    Rectf rect;
    if (RectTransform* rectTransform = child->GetRectTransform())
        rect = rectTransform->GetRect();
    // A rect may have a negative size: x = 10 with width -4 gives the ends 10 and 6, and min and
    // max put them in order as 6 to 10.
    const float x0 = rect.x;
    const float x1 = rect.x + rect.width;
    const float y0 = rect.y;
    const float y1 = rect.y + rect.height;
    entry.localBounds = BoundsMinMax(Vector3f(std::min(x0, x1), std::min(y0, y1), 0.0f),
                                     Vector3f(std::max(x0, x1), std::max(y0, y1), 0.0f));
    CanvasRenderer::UpdateEntryCanvasBounds(entry);
    m_Data.entries.push_back(entry);
    // The null binding keeps bindings and entries in step, since NumberDepths reads both with the
    // same index.
    m_Data.bindings.push_back(nullptr);
    // The counter is shared by the whole walk, so nested canvases get 0, 1, 2 in the order they
    // are met.
    child->m_NestedOrder = float(counter++);
}

void Canvas::SortChildCanvases()
{
    const bool overlay = GetRenderMode() == kScreenSpaceOverlay;
    // Compares layer (left out for overlay), then sorting order, then place in the hierarchy. Two
    // unplaced children both compare as infinity, so neither is less and the stable sort leaves
    // them in their present order.
    std::stable_sort(m_ChildCanvases.begin(), m_ChildCanvases.end(), [overlay](Canvas* a, Canvas* b) {
        if (!overlay)
        {
            const int16_t la = int16_t(a->m_SortingLayerValue);
            const int16_t lb = int16_t(b->m_SortingLayerValue);
            if (la != lb)
                return la < lb;
        }
        const int32_t oa = a->GetSortingOrder();
        const int32_t ob = b->GetSortingOrder();
        if (oa != ob)
            return oa < ob;
        // Unplaced children (-1) go after the placed ones.
        const float na = a->m_NestedOrder < 0.0f ? INFINITY : a->m_NestedOrder;
        const float nb = b->m_NestedOrder < 0.0f ? INFINITY : b->m_NestedOrder;
        return na < nb;
    });
}

void Canvas::NumberAbsoluteDepths()
{
    // Numbering starts at the sorting canvas and not at this one, because depths run through the
    // whole group: one more renderer here shifts the numbers of what is drawn after it.
    GetSortingCanvas().NumberDepths(0);
}

// Numbers the renderers in drawing order and returns the next free number. A renderer, a nested
// canvas with two renderers and another renderer get 0, then 1 and 2, then 3.
int32_t Canvas::NumberDepths(int32_t counter)
{
    size_t nextChild = 0;
    for (size_t i = 0; i < m_Data.entries.size(); ++i)
    {
        if (m_Data.entries[i].nestedCanvas != 0)
        {
            if (nextChild < m_ChildCanvases.size())
                counter = m_ChildCanvases[nextChild++]->NumberDepths(counter);
            continue;
        }
        if (i < m_Data.bindings.size() && m_Data.bindings[i] != nullptr)
            m_Data.bindings[i]->absoluteDepth = counter++;
    }
    // Children without an entry of their own are numbered last, so that their renderers get a
    // depth as well.
    for (; nextChild < m_ChildCanvases.size(); ++nextChild)
        counter = m_ChildCanvases[nextChild]->NumberDepths(counter);
    return counter;
}

float Canvas::ComputeGroupAlpha(float parentAlpha) const
{
    if (!IsAttached() || GetGameObject().GetTransformPtr() == nullptr)
        return parentAlpha;
    // The groups are gathered only up to the parent canvas, because parentAlpha already covers
    // everything from there on.
    const Transform* stop = nullptr;
    if (m_ParentCanvas != nullptr && m_ParentCanvas->IsAttached())
        stop = m_ParentCanvas->GetGameObject().GetTransformPtr();
    bool ignoredParents = false;
    float alpha = ComputeInheritedGroupAlpha(GetGameObject().GetTransform(), stop, &ignoredParents);
    // Groups of 0.5 under a parent alpha of 0.5 give 0.25. If a group on the way ignores its
    // parents the result stays 0.5, and a root does not use parentAlpha at all.
    if (!ignoredParents && m_ParentCanvas != nullptr)
        alpha *= parentAlpha;
    return alpha;
}

// --- Placement ---

void Canvas::Place(bool withCameraPose)
{
    RectTransform* rectTransform = GetRectTransform();
    if (m_RenderMode != kWorldSpace && m_ParentCanvas == nullptr && rectTransform != nullptr)
    {
        rectTransform->SetAnchorMin(Vector2f(0.0f, 0.0f));
        rectTransform->SetAnchorMax(Vector2f(0.0f, 0.0f));
        rectTransform->SetPivot(Vector2f(0.5f, 0.5f));
        const int32_t mode = GetRenderMode();
        Camera* camera = mode == kScreenSpaceCamera ? GetCamera() : nullptr;
        float width = 0.0f;
        float height = 0.0f;
        float c = m_ScaleFactor;
        // Covers overlay mode and camera mode without a camera alike, as GetRenderMode reports
        // both as overlay. Without a screen manager the size is 0 by 0.
        if (camera == nullptr)
        {
            if (const ScreenManager* screen = GetScreenManager())
            {
                width = float(screen->GetWidth());
                height = float(screen->GetHeight());
            }
        }
        else
        {
            const Vector2f size = camera->GetTargetSize();
            width = size.x;
            height = size.y;
            c = 1.0f;
            // A target without height would divide by zero; c then stays at 1 before the scale
            // factor is applied.
            if (height != 0.0f)
            {
                // The height the camera sees at the plane distance, in world units; divided by the
                // target height it is the world size of one pixel. With a distance of 100 and a 60
                // degree field of view, 2 * 100 * tan(30°) is about 115.47, and over 1080 pixels c
                // is about 0.107.
                const float extent = camera->GetOrthographic()
                                         ? 2.0f * camera->GetOrthographicSize()
                                         : 2.0f * m_PlaneDistance * std::tan(camera->GetFieldOfView() * 0.5f * 3.14159265358979f / 180.0f);
                c = extent / height;
            }
            c *= m_ScaleFactor;
        }
        // Size and scale cancel out: at 1920 by 1080 with a scale factor of 2 the rect is 960 by
        // 540 units, and the local scale of 2 stretches it over the full screen again.
        const Vector2f sizeDelta(width / m_ScaleFactor, height / m_ScaleFactor);
        if (sizeDelta != rectTransform->GetSizeDelta())
            rectTransform->SetSizeDelta(sizeDelta);
        uint32_t changes = 0;
        const Vector3f scale = camera == nullptr ? Vector3f(c, c, 1.0f) : Vector3f(c, c, c);
        if (scale != rectTransform->GetLocalScale())
        {
            // Set silently and noted in changes, so that scale, rotation and position reach the
            // components in one message at the end.
            rectTransform->SetLocalScaleSilently(scale);
            changes |= kScaleChanged;
        }
        if (camera == nullptr)
        {
            // The anchors sit in the corner and the pivot in the middle, so half the size centres
            // the rect: (960, 540) on a 1920 by 1080 screen.
            const Vector2f centre(width * 0.5f, height * 0.5f);
            if (centre != rectTransform->GetAnchoredPosition())
                rectTransform->SetAnchoredPosition(centre);
            if (rectTransform->GetLocalRotation() != Quaternionf::identity())
            {
                rectTransform->SetLocalRotationSilently(Quaternionf::identity());
                changes |= kRotationChanged;
            }
        }
        else if (withCameraPose && camera->IsAttached())
        {
            Transform& cameraTransform = camera->GetGameObject().GetTransform();
            // If the camera hangs below the canvas, moving the canvas would carry the camera
            // along, and each placement would push both further away.
            if (!cameraTransform.IsChildOf(*rectTransform))
            {
                const Vector3f position =
                    cameraTransform.GetPosition() + cameraTransform.TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) * m_PlaneDistance;
                const Quaternionf rotation = cameraTransform.GetRotation();
                if (position != rectTransform->GetPosition())
                {
                    rectTransform->SetPositionNoNotify(position);
                    changes |= kPositionChanged;
                }
                if (rotation != rectTransform->GetRotation())
                {
                    rectTransform->SetRotationNoNotify(rotation);
                    changes |= kRotationChanged;
                }
            }
        }
        if (changes != 0)
            rectTransform->SendTransformChanged(changes);
    }
    for (Canvas* child : m_ChildCanvases)
        child->Place(true);
}

void Canvas::MarkRenderersForPixelRefresh()
{
    if (!IsAttached())
        return;
    dynamic_array<Component*> renderers(kMemTempAlloc);
    GetComponentsInChildren(GetGameObject(), false, CanvasRenderer::kClassID, renderers);
    for (Component* component : renderers)
    {
        auto* renderer = static_cast<CanvasRenderer*>(component);
        // The search also returns renderers below nested canvases; those belong to another canvas
        // and are left out.
        if (renderer->GetCanvas() == this)
            renderer->SetPixelRefreshPending();
    }
}

// --- Life cycle ---

void Canvas::RegisterWithManager()
{
    // Enters as a root first. The message then reaches this canvas's own handler as well, which
    // looks for a parent canvas and refiles it there, so m_ParentCanvas is read only afterwards.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->AddRootCanvas(this);
    SendToHierarchy(kOnCanvasHierarchyChanged);
    CopyRootMatrix();
    m_Data.MarkListRebuild();
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->m_Data.MarkListRebuild();
}

void Canvas::UnregisterFromManager()
{
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->RemoveRootCanvas(this);
    }
    if (m_ParentCanvas != nullptr)
    {
        auto& siblings = m_ParentCanvas->m_ChildCanvases;
        RemoveCanvasFromList(siblings, this);
        // Applies to an overriding canvas too: it is not in the child list, but the parent's
        // entries were collected while it was active.
        m_ParentCanvas->m_Data.MarkListRebuild();
    }
    SendToHierarchy(kOnCanvasHierarchyChanged);
    m_ParentCanvas = nullptr;
    DetachAllBindings();
}

void Canvas::ClearBatchDataAndMarkForRebuild()
{
    ClearCanvasBatchData(m_BatchData);
    m_Data.MarkListRebuild();
}

void Canvas::CleanupBeforeDestroy()
{
    // Nothing may keep pointing here: the renderers that name this canvas, the manager's list and
    // dirty set, the parent's and the children's links.
    for (CanvasRendererBinding* binding : m_Data.bindings)
    {
        if (binding != nullptr && binding->renderer != nullptr && binding->renderer->GetCanvas() == this)
            binding->renderer->SetCanvas(nullptr);
    }
    // A hierarchy destroyed as a whole deletes the objects below first, possibly in an earlier
    // batch: their renderers are gone or going, and there is nothing below to walk.
    if (IsAttached() && !GetGameObject().IsDestroying())
    {
        // The bindings cover only renderers in the current entry list. Others, such as those on
        // inactive objects, may still name this canvas, so the walk includes inactive objects.
        dynamic_array<Component*> renderers(kMemTempAlloc);
        GetComponentsInChildren(GetGameObject(), true, CanvasRenderer::kClassID, renderers);
        for (Component* component : renderers)
        {
            auto* renderer = static_cast<CanvasRenderer*>(component);
            if (renderer->GetCanvas() == this)
                renderer->SetCanvas(nullptr);
        }
    }
    DetachAllBindings();
    ClearCanvasBatchData(m_BatchData);
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->RemoveRootCanvas(this);
    if (m_ParentCanvas != nullptr)
        RemoveCanvasFromList(m_ParentCanvas->m_ChildCanvases, this);
    m_ParentCanvas = nullptr;
    // The canvases nested here outlive this one (a canvas component destroyed on its own, not with
    // its game object): each takes the next canvas above as its parent, or becomes a root, so that
    // it stays listed and drawn. Those that override sorting sit in the root list, not among the
    // children. One that is not active and enabled finds its parent when it registers again.
    dynamic_array<Canvas*> nested(kMemTempAlloc);
    // Works on a copy, because UpdateParentCanvas takes each child out of m_ChildCanvases or the
    // manager's root list while the loop runs.
    nested.assign(m_ChildCanvases.begin(), m_ChildCanvases.end());
    if (CanvasManager* manager = GetCanvasManagerPtr())
    {
        for (Canvas* root : manager->GetRootCanvases())
            if (root->m_ParentCanvas == this && std::find(nested.begin(), nested.end(), root) == nested.end())
                nested.push_back(root);
    }
    for (Canvas* child : nested)
    {
        if (child->m_ParentCanvas != this)
            continue;
        // This canvas may still look active and enabled, so it is passed as the one to skip;
        // otherwise the child would find it again as its nearest parent.
        if (child->IsAddedToManager())
            child->UpdateParentCanvas(this);
        // Not listed anywhere, or the search found nothing new: nothing may point here.
        if (child->m_ParentCanvas == this)
        {
            RemoveCanvasFromList(m_ChildCanvases, child);
            child->m_ParentCanvas = nullptr;
        }
    }
    m_ChildCanvases.clear();
    Super::CleanupBeforeDestroy();
}

void Canvas::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    m_Data.MarkListRebuild();
    const bool activeAndEnabled = GetEnabled() && IsAttached() && GetGameObject().IsActiveInHierarchy();
    if ((awakeMode & (kLoadModeWoken | kLoadModeActivated)) != 0 && activeAndEnabled)
    {
        m_PlacementPending = true;
        SendToHierarchy(kOnRectTransformDimensionsChange);
    }
    // The layer's rank is not part of the stored form, only its ID, so it is looked up whenever an
    // object is woken, activated or instantiated.
    if ((awakeMode & (kLoadModeWoken | kLoadModeActivated | kLoadModeInstantiated)) != 0)
        RefreshSortingLayerValue();
    if ((awakeMode & kLoadModeChanged) != 0)
    {
        // Loading writes the fields directly and goes past the setters. Comparing with the m_Last
        // copies shows which values really changed, and only their effects are repeated here.
        if (m_PlaneDistance != m_LastPlaneDistance)
        {
            m_LastPlaneDistance = m_PlaneDistance;
            if (m_ParentCanvas == nullptr)
            {
                if (CanvasManager* manager = GetCanvasManagerPtr())
                    manager->SortRootCanvases();
                m_Data.MarkListRebuild();
            }
        }
        if (m_PixelPerfect != m_LastPixelPerfect)
        {
            m_LastPixelPerfect = m_PixelPerfect;
            SendToHierarchy(kOnRectTransformDimensionsChange);
        }
        if (m_OverrideSorting != m_LastOverrideSorting)
            ApplyOverrideChange(m_OverrideSorting);
        m_SortingBucketNormalizedSize = std::clamp(m_SortingBucketNormalizedSize, 0.0f, 1.0f);
        if (m_SortingBucketNormalizedSize != m_LastBucketSize)
        {
            m_LastBucketSize = m_SortingBucketNormalizedSize;
            m_Data.MarkListRebuild();
        }
    }
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a negated comparison so that NaN, which fails every comparison, is replaced by
    // the minimum as well.
    if (!(m_ScaleFactor >= kConsistentMinimumScaleFactor))
        m_ScaleFactor = kConsistentMinimumScaleFactor;
    if (!(m_ReferencePixelsPerUnit >= kConsistentMinimumScaleFactor))
        m_ReferencePixelsPerUnit = kConsistentMinimumScaleFactor;
    // NaN needs its own case, since std::clamp would hand it back unchanged.
    if (!(m_SortingBucketNormalizedSize >= 0.0f && m_SortingBucketNormalizedSize <= 1.0f))
        m_SortingBucketNormalizedSize = std::isnan(m_SortingBucketNormalizedSize) ? 0.0f : std::clamp(m_SortingBucketNormalizedSize, 0.0f, 1.0f);
    if (m_RenderMode < kScreenSpaceOverlay || m_RenderMode > kWorldSpace)
        m_RenderMode = kWorldSpace;
    if (m_ParentCanvas != nullptr && m_OverrideSorting != m_LastOverrideSorting)
        ApplyOverrideChange(m_OverrideSorting);
    if (GetRenderMode() == kScreenSpaceOverlay)
    {
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->SortRootCanvases();
    }
    // A rect transform takes the plain transform's place.
    if (IsAttached() && GetRectTransform() == nullptr)
        AddComponent(GetGameObject(), RectTransform::kClassID);
    SendToHierarchy(kOnCanvasHierarchyChanged);
    m_Data.MarkListRebuild();
}

// --- Messages ---

void Canvas::OnTransformChanged(Object& receiver, int32_t, MessagePayload& data)
{
    // The message value holds TransformChangeMask bits. A canvas that is not with the manager
    // ignores them, as it looks for its parent when it registers.
    auto& self = static_cast<Canvas&>(receiver);
    if (!self.IsAddedToManager())
        return;
    const uint32_t changes = uint32_t(data.value.intValue);
    // The parent is brought up to date first, because CopyRootMatrix below follows the parent link
    // to the root.
    if ((changes & kParentChanged) != 0)
        self.UpdateParentCanvas();
    // The order of siblings decides the order of entries in the parent canvas, so its list has to
    // be rebuilt along with this one.
    if ((changes & kSiblingOrderChanged) != 0 && self.m_ParentCanvas != nullptr)
        self.m_ParentCanvas->m_Data.MarkListRebuild();
    self.MarkRenderersForPixelRefresh();
    self.CopyRootMatrix();
    self.m_Data.MarkListRebuild();
}

void Canvas::OnCanvasHierarchyChanged(Object& receiver, int32_t, MessagePayload&)
{
    auto& self = static_cast<Canvas&>(receiver);
    // All lists are marked even when this canvas is not registered, since a change in the chain
    // can move renderers from one canvas to another.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->MarkAllForListRebuild();
    if (self.IsAddedToManager())
        self.UpdateParentCanvas();
}

// --- Stored form ---

template <class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    // The camera passes through a typed reference, so that it is stored as an object reference and
    // not as a bare number. Copying the ID back is what takes over a value that was read; when
    // writing, it changes nothing.
    PPtr<CameraClassName> camera;
    camera.SetInstanceID(m_Camera);
    transfer.Transfer(camera, "m_Camera", kCameraMetaFlags);
    m_Camera = camera.GetInstanceID();
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kSortingMetaFlags);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kSortingMetaFlags);
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", kSortingMetaFlags);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Canvas)
} // namespace UI
