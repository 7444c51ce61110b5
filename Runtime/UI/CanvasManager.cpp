/*
 * Takes the root canvases through a frame: places them, brings their entries up to date, schedules
 * the batch jobs and later draws or emits the finished batches. UpdateCanvas goes down the canvas
 * tree and hands the group alpha from parent to child. DrawCanvas and EmitCanvas wait for a
 * canvas's jobs before they read its batches, and step into a child canvas where a nested-canvas
 * batch marks its place, which keeps the drawing order across canvases. Overlays go straight to
 * the graphics device, while world-space and camera canvases become intermediate renderers of a
 * camera. The free hook functions forward to the one manager and do nothing while there is none.
 */
#include "Runtime/UI/CanvasManager.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Renderers/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"

#include <algorithm>
#include <cmath>

namespace UI
{
namespace
{
CanvasManager* s_Manager = nullptr;
WillRenderCanvasesFunction s_WillRenderCanvases = nullptr;

// The GUI z-test values of UI shaders: less-or-equal for canvases drawn among a camera's objects,
// always for overlays.
constexpr float kZTestLessEqual = 4.0f;
constexpr float kZTestAlways = 8.0f;
constexpr float kOverlayNear = -1000.0f;
constexpr float kOverlayFar = 1000.0f;
constexpr float kDefaultBucketFactor = 0.1f;
constexpr int32_t kCellSizeWithoutRect = 120;

// The default UI material lives for the program; a destroyed one is made again.
InstanceID s_DefaultMaterialID = 0;
// Compared with what the id map holds before use, since the object may have been destroyed.
Mirel::Material* s_DefaultMaterial = nullptr;

void SetGUIZTestMode(float value)
{
    static const int32_t id = GetPropertyID("mirel_GUIZTestMode");
    GetGlobalShaderPassContext().properties.SetFloat(id, false, value);
}
} // namespace

void SetWillRenderCanvasesFunction(WillRenderCanvasesFunction function)
{
    s_WillRenderCanvases = function;
}

CanvasManager* GetCanvasManagerPtr()
{
    return s_Manager;
}

void CreateCanvasManager()
{
    if (s_Manager == nullptr)
        s_Manager = new CanvasManager();
}

void DestroyCanvasManager()
{
    delete s_Manager;
    s_Manager = nullptr;
}

// --- Lists ---

void CanvasManager::MarkRendererDirty(Canvas* canvas, CanvasRenderer* renderer)
{
    // A renderer below a detached or inactive canvas is dropped silently, not kept for later.
    if (canvas == nullptr || renderer == nullptr || !canvas->IsAttached() ||
        !canvas->GetGameObject().IsActiveInHierarchy())
        return;
    // A set, so a renderer marked several times between two updates is synced once.
    m_DirtyRenderers[canvas].insert(renderer);
}

// The set holds plain pointers that UpdateCanvas follows, so a renderer has to be taken out before
// it is destroyed.
void CanvasManager::UnmarkRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    auto found = m_DirtyRenderers.find(canvas);
    if (found != m_DirtyRenderers.end())
        found->second.erase(renderer);
}

// Adding a listed canvas again changes nothing. A new overlay goes before the first canvas with a
// higher sorting order and after those with an equal one: 5 added to 0, 5, 9 lands between 5 and
// 9. Canvases of the other modes go to the end.
void CanvasManager::AddRootCanvas(Canvas* canvas)
{
    if (std::find(m_RootCanvases.begin(), m_RootCanvases.end(), canvas) != m_RootCanvases.end())
        return;
    if (canvas->GetRenderMode() != Canvas::kScreenSpaceOverlay)
    {
        m_RootCanvases.push_back(canvas);
        return;
    }
    const int32_t order = canvas->GetSortingOrder();
    size_t place = m_RootCanvases.size();
    for (size_t i = 0; i < m_RootCanvases.size(); ++i)
    {
        if (m_RootCanvases[i]->GetSortingOrder() > order)
        {
            place = i;
            break;
        }
    }
    m_RootCanvases.push_back(canvas);
    // Moves the canvas just appended to its place and shifts the rest up by one: D put at 1 in A,
    // B, C gives A, D, B, C. The place is kept as an index because push_back may move the array
    // and invalidate iterators. If no higher order was found, nothing moves.
    std::rotate(m_RootCanvases.begin() + place, m_RootCanvases.end() - 1, m_RootCanvases.end());
}

void RemoveCanvasFromList(dynamic_array<Canvas*>& list, const Canvas* canvas)
{
    // Runs from the back so that an erase shifts only slots already visited. The test comes before
    // the decrement, which keeps the unsigned index from wrapping on an empty list.
    for (size_t i = list.size(); i-- > 0;)
    {
        if (list[i] == canvas)
            list.erase(list.begin() + i);
    }
}

void CanvasManager::RemoveRootCanvas(Canvas* canvas)
{
    RemoveCanvasFromList(m_RootCanvases, canvas);
    // The map is keyed by the canvas pointer, so the marks must not outlive the canvas's time in
    // the list.
    m_DirtyRenderers.erase(canvas);
}

void CanvasManager::SortRootCanvases()
{
    // Only canvases of one mode are ordered against each other; a stable insertion keeps the rest
    // where they are listed.
    std::stable_sort(m_RootCanvases.begin(), m_RootCanvases.end(), [](Canvas* a, Canvas* b) {
        const int32_t ma = a->GetRenderMode();
        const int32_t mb = b->GetRenderMode();
        if (ma != mb)
            return false;
        if (ma == Canvas::kScreenSpaceOverlay)
            return a->GetSortingOrder() < b->GetSortingOrder();
        // Between two camera canvases the farther plane goes first: a distance of 100 before one
        // of 10.
        if (ma == Canvas::kScreenSpaceCamera)
            return a->GetPlaneDistance() > b->GetPlaneDistance();
        return false;
    });
}

// The position in the root list. A canvas that is not in it gets the list's size, one past the
// last real position.
int32_t CanvasManager::GetRenderOrder(const Canvas* canvas) const
{
    const auto found = std::find(m_RootCanvases.begin(), m_RootCanvases.end(), canvas);
    return int32_t(found - m_RootCanvases.begin());
}

namespace
{
// Child canvases hold entry lists of their own, so marking the root's data alone would leave
// theirs as they are.
void MarkListRebuildRecursively(Canvas& canvas)
{
    canvas.GetCanvasData().MarkListRebuild();
    for (Canvas* child : canvas.GetChildCanvases())
        MarkListRebuildRecursively(*child);
}
} // namespace

void CanvasManager::MarkAllForListRebuild()
{
    for (Canvas* canvas : m_RootCanvases)
        MarkListRebuildRecursively(*canvas);
}

// --- The frame ---

void CanvasManager::PlaceRootCanvases()
{
    // Walks the list itself and not a copy, so Place must not add or remove root canvases.
    for (Canvas* canvas : m_RootCanvases)
        canvas->Place(false);
}

void CanvasManager::PlaceCameraCanvases()
{
    for (Canvas* canvas : m_RootCanvases)
    {
        if (canvas->GetRenderMode() == Canvas::kScreenSpaceCamera)
            canvas->Place(true);
    }
}

void CanvasManager::UpdateCanvases()
{
    // Runs before anything is synced, so renderers that the callback marks dirty are still picked
    // up by this update.
    if (s_WillRenderCanvases != nullptr)
        s_WillRenderCanvases();
    // A canvas may leave the list while the managed side runs; walk a copy.
    dynamic_array<Canvas*> roots(m_RootCanvases);
    for (Canvas* canvas : roots)
        UpdateCanvas(*canvas, false, 1.0f);
}

// The order of the steps matters: wait for the jobs, place, compute the alpha, rebuild the entry
// list, sync the dirty renderers, schedule the new build, then go on to the children with this
// canvas's alpha.
void CanvasManager::UpdateCanvas(Canvas& canvas, bool force, float parentAlpha)
{
    CanvasBatchData& batchData = canvas.GetBatchData();
    // The previous build may still be reading the entries that the steps below rewrite.
    WaitCanvasBatchJobs(batchData);
    if (force || canvas.IsPlacementPending())
    {
        canvas.Place(true);
        canvas.SetPlacementPending(false);
        // Handed on to the children as well, so one pending placement places the whole subtree
        // below it again.
        force = true;
    }
    const float groupAlpha = canvas.ComputeGroupAlpha(parentAlpha);
    CanvasData& data = canvas.GetCanvasData();
    // Comes before the syncing because renderers write into the entries, which must be in their
    // final places by then.
    if ((data.flags & CanvasData::kRebuildEntries) != 0)
        canvas.RebuildEntryList();
    auto dirty = m_DirtyRenderers.find(&canvas);
    if (dirty != m_DirtyRenderers.end())
    {
        // Syncing may mark renderers again; those wait for the next update.
        std::set<CanvasRenderer*> renderers;
        renderers.swap(dirty->second);
        for (CanvasRenderer* renderer : renderers)
            renderer->SyncToCanvas();
    }
    // Read only now, so that a rebuild asked for by the steps above is part of this update.
    if ((data.flags & CanvasData::kRebuildBatches) != 0)
    {
        CanvasBatchSettings settings;
        // World-space canvases are built without culling.
        settings.cull = canvas.GetRenderMode() != Canvas::kWorldSpace ? 1 : 0;
        const float bucket = canvas.GetRootCanvas().GetSortingBucketNormalizedSize();
        // A size of 0 stands for the default factor of 0.1.
        settings.bucketFactor = bucket == 0.0f ? kDefaultBucketFactor : bucket;
        if (const RectTransform* rect = canvas.GetRectTransform())
        {
            const Vector2f size = rect->GetSizeDelta();
            // The longer side times the factor, cut to a whole number: 800 x 600 at 0.1 gives
            // cells of 80. A side of 5 would give 0, so the floor of 1 keeps the size valid for
            // the depth grid, which needs cells of at least 1.
            settings.minimumCellSize = std::max(1, int32_t(std::max(size.x, size.y) * settings.bucketFactor));
        }
        else
        {
            settings.minimumCellSize = kCellSizeWithoutRect;
        }
        // A fully faded canvas is still scheduled, but with no entries, so its vertices are not
        // built.
        const int32_t entryCount = groupAlpha > 0.0f ? int32_t(data.entries.size()) : 0;
        // Counts the builds that have geometry to write; empty ones are scheduled without being
        // counted.
        if (entryCount > 0 && data.vertexTotal > 0 && data.indexTotal > 0)
            ++m_ScheduledBuilds;
        ScheduleCanvasBatchJobs(batchData, entryCount, data.entries.data(), int32_t(data.vertexTotal),
                                int32_t(data.indexTotal), settings, groupAlpha);
        // Clears the batch bit and leaves the others: 6 becomes 4. The cast is needed because the
        // operators work in int.
        data.flags = uint16_t(data.flags & ~CanvasData::kRebuildBatches);
        canvas.MarkBoundsDirtyUpwards();
    }
    // A copy keeps the loop valid if the child list changes while a child updates.
    dynamic_array<Canvas*> children(canvas.GetChildCanvases());
    for (Canvas* child : children)
        UpdateCanvas(*child, force, groupAlpha);
}

// Draws the overlays of one display in the order of the root list, so later canvases cover earlier
// ones.
void CanvasManager::DrawOverlayCanvases(int32_t display)
{
    GfxDevice* device = GetGfxDevicePtr();
    const ScreenManager* screen = GetScreenManager();
    if (device == nullptr || screen == nullptr)
        return;
    const float width = float(screen->GetWidth());
    const float height = float(screen->GetHeight());
    SetViewportRounded(*device, Rectf{0.0f, 0.0f, width, height});
    static const int32_t screenParams = FindVectorParam("_ScreenParams");
    // A size of 0 would divide by zero below; the parameter then keeps its earlier value. At 1920
    // x 1080 the last two components are about 1.00052 and 1.00093.
    if (screenParams >= 0 && width > 0.0f && height > 0.0f)
    {
        BuiltinShaderParamValues::Vector4& v = device->GetBuiltinParamValues().Vector(screenParams);
        v = {width, height, 1.0f + 1.0f / width, 1.0f + 1.0f / height};
    }
    // This is a global property and stays set after the overlays; the emit methods set their own
    // value before they start.
    SetGUIZTestMode(kZTestAlways);
    for (Canvas* canvas : m_RootCanvases)
    {
        if (canvas->GetTargetDisplay() == display && canvas->GetRenderMode() == Canvas::kScreenSpaceOverlay)
            DrawCanvas(*canvas);
    }
}

void CanvasManager::DrawCanvas(Canvas& canvas)
{
    CanvasBatchData& data = canvas.GetBatchData();
    WaitCanvasBatchJobs(data);
    const dynamic_array<Canvas*>& children = canvas.GetChildCanvases();
    // Without batches there are no nested-canvas marks to place the children by, so they are drawn
    // in list order.
    if (data.batchCount == 0)
    {
        for (Canvas* child : children)
            DrawCanvas(*child);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    const ScreenManager* screen = GetScreenManager();
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, float(screen->GetWidth()), 0.0f, float(screen->GetHeight()), kOverlayNear, kOverlayFar);
    Canvas& root = canvas.GetRootCanvas();
    // The root's matrix is folded into the projection, which maps screen pixels to clip space.
    // View and world are therefore set to identity below; setting the matrix there too would apply
    // it twice.
    if (root.IsAttached() && root.GetGameObject().GetTransformPtr() != nullptr)
        projection = projection * root.GetGameObject().GetTransform().GetLocalToWorldMatrix();
    size_t nextChild = 0;
    for (int32_t b = 0; b < data.batchCount; ++b)
    {
        const CanvasBatch& batch = data.batches[size_t(b)];
        // The marks carry no canvas here: the first one stands for the first child, the second for
        // the second. The child list must therefore keep the order in which the build met the
        // nested canvases. The size test covers a build with more marks than there are children
        // now.
        if (batch.kind == CanvasBatch::kNestedCanvas)
        {
            if (nextChild < children.size())
                DrawCanvas(*children[nextChild++]);
            continue;
        }
        Mirel::Material* found = GetCanvasBatchMaterial(batch);
        // Skips this batch alone; later batches and nested canvases are still drawn.
        if (found == nullptr || data.vertexBuffer == nullptr || data.indexBuffer == nullptr)
            continue;
        Mirel::Material& material = *found;
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(CanvasIdentityMatrix());
        device.SetWorldMatrix(CanvasIdentityMatrix());
        Shader* shader = GetCanvasBatchShader(material);
        const int32_t subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
        const int32_t passes = material.GetPassCount();
        VertexStreamSource stream;
        stream.buffer = data.vertexBuffer;
        stream.stride = int32_t(data.vertexStride);
        // All draw calls of a pass go out before the next pass starts: two passes over three calls
        // make six draws, with one pass setup for each group of three.
        for (int32_t pass = 0; pass < passes; ++pass)
        {
            if (material.SetPass(pass, GetGlobalShaderPassContext(), subShader) == nullptr)
                continue;
            for (int32_t c = 0; c < batch.drawCallCount; ++c)
            {
                const CanvasDrawCall& call = data.drawCalls[size_t(batch.firstDrawCall + c)];
                if (call.properties != nullptr)
                    device.SetShaderProperties(*call.properties);
                const DrawBuffersRange range = call.GetRange();
                device.DrawBuffers(data.indexBuffer, &stream, 1, &range, 1, data.vertexDeclaration,
                                   kCanvasVertexChannelMask);
            }
        }
    }
}

// --- Canvases drawn by cameras ---

namespace
{
bool IsActiveAndEnabled(Camera& camera)
{
    return camera.GetEnabled() && camera.IsAttached() && camera.GetGameObject().IsActiveInHierarchy();
}

// Written as a negated test so that NaN in a bound counts as empty. Bounds of zero thickness, such
// as a flat canvas with equal z values, do not.
bool IsEmpty(const BoundsMinMax& bounds)
{
    return !(bounds.m_Min.x <= bounds.m_Max.x && bounds.m_Min.y <= bounds.m_Max.y && bounds.m_Min.z <= bounds.m_Max.z);
}
} // namespace

void CanvasManager::EmitWorldSpaceCanvases()
{
    SetGUIZTestMode(kZTestLessEqual);
    // Numbering starts again with each round of emitting, so the numbers give the order within
    // that round.
    m_EmitCounter = 0;
    CameraManager* cameras = GetCameraManagerPtr();
    if (cameras == nullptr)
        return;
    // No camera renders in stereo on this platform, so none is skipped for it. The lists are copied:
    // a camera may leave them while canvases are emitted.
    std::vector<InstanceID> ids(cameras->GetOffScreenCameras());
    // Off-screen cameras come first, then the on-screen ones.
    ids.insert(ids.end(), cameras->GetOnScreenCameras().begin(), cameras->GetOnScreenCameras().end());
    dynamic_array<Canvas*> roots(m_RootCanvases);
    for (Canvas* canvas : roots)
    {
        if (canvas->GetRenderMode() != Canvas::kWorldSpace)
            continue;
        for (InstanceID id : ids)
        {
            // Cameras are kept as ids and looked up again for each canvas, so one destroyed in the
            // meantime is found missing instead of being reached through a stale pointer.
            Object* object = FindObjectInInstanceIDMap(id);
            if (object != nullptr && IsDerivedFrom(*object, Camera::kClassID))
                EmitCanvas(*canvas, *static_cast<Camera*>(object), false);
        }
    }
}

void CanvasManager::EmitCameraCanvases()
{
    SetGUIZTestMode(kZTestLessEqual);
    m_EmitCounter = 0;
    dynamic_array<Canvas*> roots(m_RootCanvases);
    for (Canvas* canvas : roots)
    {
        if (canvas->GetRenderMode() != Canvas::kScreenSpaceCamera)
            continue;
        // A camera-mode canvas without a camera is not emitted here.
        if (Camera* camera = canvas->GetCamera())
            EmitCanvas(*canvas, *camera, false);
    }
}

void CanvasManager::EmitCanvasesForCamera(Camera& camera)
{
    SetGUIZTestMode(kZTestLessEqual);
    m_EmitCounter = 0;
    dynamic_array<Canvas*> roots(m_RootCanvases);
    for (Canvas* canvas : roots)
    {
        const int32_t mode = canvas->GetRenderMode();
        // World-space canvases are shown to whichever camera is passed, camera-mode ones just to
        // their own. Passing true lets a disabled or inactive camera through.
        if (mode == Canvas::kWorldSpace || (mode == Canvas::kScreenSpaceCamera && canvas->GetCamera() == &camera))
            EmitCanvas(*canvas, camera, true);
    }
}

// Makes one intermediate renderer for each drawable batch and steps into the children at the
// nested-canvas batches, in the same way as DrawCanvas.
void CanvasManager::EmitCanvas(Canvas& canvas, Camera& camera, bool forOneCamera)
{
    CanvasBatchData& data = canvas.GetBatchData();
    WaitCanvasBatchJobs(data);
    // A camera asked for by name of the call is taken as it is; in the rounds over many cameras it
    // has to be enabled and active.
    if (!forOneCamera && !IsActiveAndEnabled(camera))
        return;
    const dynamic_array<Canvas*>& children = canvas.GetChildCanvases();
    if (data.batchCount == 0)
    {
        for (Canvas* child : children)
            EmitCanvas(*child, camera, forOneCamera);
        return;
    }
    const BoundsMinMax& bounds = canvas.GetBounds();
    // Empty bounds end the work for the canvases nested in this one too, whereas a batch count of
    // 0 still visits them.
    if (IsEmpty(bounds))
        return;
    // Centre and half size: from 0 to 10 on an axis gives 5 and 5. The box is local and is passed
    // along with the root's matrix.
    const AABB localBounds((bounds.m_Min + bounds.m_Max) * 0.5f, (bounds.m_Max - bounds.m_Min) * 0.5f);
    Canvas& root = canvas.GetRootCanvas();
    Matrix4x4f matrix = CanvasIdentityMatrix();
    if (root.IsAttached() && root.GetGameObject().GetTransformPtr() != nullptr)
        matrix = root.GetGameObject().GetTransform().GetLocalToWorldMatrix();
    const int32_t layer = canvas.IsAttached() ? int32_t(canvas.GetGameObject().GetLayer()) : 0;
    // Layer and order come from the sorting canvas, which need not be this one, so they are not
    // read from the canvas itself.
    const Canvas& sorting = canvas.GetSortingCanvas();
    const uint32_t sortingKey =
        ComputeCanvasRendererSortingKey(sorting.GetSortingLayerValue(), sorting.GetSortingOrder());
    size_t nextChild = 0;
    for (int32_t b = 0; b < data.batchCount; ++b)
    {
        const CanvasBatch& batch = data.batches[size_t(b)];
        if (batch.kind == CanvasBatch::kNestedCanvas)
        {
            if (nextChild < children.size())
                EmitCanvas(*children[nextChild++], camera, forOneCamera);
            continue;
        }
        Mirel::Material* material = GetCanvasBatchMaterial(batch);
        if (material == nullptr || data.vertexBuffer == nullptr || data.indexBuffer == nullptr)
            continue;
        // A member and not a local, so the numbering runs on through nested canvases and each new
        // renderer gets a higher number than those before it.
        ++m_EmitCounter;
        CanvasBatchIntermediateRenderer* renderer =
            CreateCanvasBatchIntermediateRenderer(&data.batchRenderers, data.vertexBuffer, data.vertexDeclaration,
                                                  int32_t(data.vertexStride), data.indexBuffer, matrix, m_EmitCounter,
                                                  localBounds, PPtr<Mirel::Material>(material->GetInstanceID()), layer,
                                                  kShadowCastingOff, false, &camera);
        if (renderer == nullptr)
            return;
        // Splits the key into two 16-bit halves and takes the offset of 0x8000 off each:
        // 0x80018003 gives 1 and 3. Both results lie between -32768 and 32767.
        renderer->SetSortingKey(int32_t(sortingKey >> 16) - 0x8000, int32_t(sortingKey & 0xFFFFu) - 0x8000);
        for (int32_t c = 0; c < batch.drawCallCount; ++c)
        {
            const CanvasDrawCall& call = data.drawCalls[size_t(batch.firstDrawCall + c)];
            renderer->AddSubBatch(call.GetRange(), call.properties);
        }
    }
}

uint32_t ComputeCanvasRendererSortingKey(int32_t sortingLayerValue, int32_t sortingOrder)
{
    // The canvas key moved up by 2^32: the same order, without the signed overflow of working it
    // out in 32 bits.
    const int64_t key = ComputeCanvasSortingKey(sortingLayerValue, sortingOrder) + (int64_t(1) << 32);
    // Keys outside the 32-bit range stick to its ends instead of wrapping round: a canvas key of
    // -1 gives UINT32_MAX, and so does any higher one, while -2^32 and below give 0.
    return uint32_t(std::clamp<int64_t>(key, 0, int64_t(UINT32_MAX)));
}

// --- Hooks ---

void PlaceRootCanvases()
{
    if (s_Manager != nullptr)
        s_Manager->PlaceRootCanvases();
}

void PlaceCameraCanvases()
{
    if (s_Manager != nullptr)
        s_Manager->PlaceCameraCanvases();
}

void UpdateCanvases()
{
    if (s_Manager != nullptr)
        s_Manager->UpdateCanvases();
}

void DrawOverlayCanvases(int32_t display)
{
    if (s_Manager != nullptr)
        s_Manager->DrawOverlayCanvases(display);
}

void EmitWorldSpaceCanvases()
{
    if (s_Manager != nullptr)
        s_Manager->EmitWorldSpaceCanvases();
}

void EmitCameraCanvases()
{
    if (s_Manager != nullptr)
        s_Manager->EmitCameraCanvases();
}

void EmitCanvasesForCamera(Camera& camera)
{
    if (s_Manager != nullptr)
        s_Manager->EmitCanvasesForCamera(camera);
}

// Makes the material at the first call and caches it with its id. A later call makes a new one if
// the cached object is gone.
Mirel::Material* GetDefaultCanvasMaterial()
{
    // The cached pointer is only compared, never followed, until the id map confirms that the
    // object still exists under its id.
    if (s_DefaultMaterial != nullptr && FindObjectInInstanceIDMap(s_DefaultMaterialID) == s_DefaultMaterial)
        return s_DefaultMaterial;
    Shader* shader = ScriptMapper::FindShaderInGlobalMap("UI/Default");
    // The error shader stands in when the UI shader is not found; if that is missing too, the
    // material is made without being given a shader.
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    Mirel::Material* material = nullptr;
    if (shader != nullptr)
    {
        material = Mirel::Material::CreateMaterial(*shader, Mirel::Material::kDefaultMaterialHideFlags);
    }
    else
    {
        material = Mirel::Material::Create();
        material->SetHideFlags(Mirel::Material::kDefaultMaterialHideFlags);
    }
    material->SetName("Default UI Material");
    s_DefaultMaterial = material;
    s_DefaultMaterialID = material->GetInstanceID();
    return material;
}

// Searches for the canvas objects themselves instead of walking the root list, so it works without
// a manager and does not depend on a canvas being listed.
void ResetAllCanvasBatches()
{
    dynamic_array<Object*> canvases(kMemTempAlloc);
    Object::FindObjectsOfType(Canvas::kClassID, canvases, false);
    for (Object* object : canvases)
        static_cast<Canvas*>(object)->ClearBatchDataAndMarkForRebuild();
}
} // namespace UI
