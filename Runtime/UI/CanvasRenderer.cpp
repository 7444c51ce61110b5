/*
 * Holds one UI element's drawing state and carries its changes into the canvas entries. Setters
 * store a value and go through MarkDirty, which gathers flag bits and queues the renderer;
 * SyncToCanvas later turns the bits into copies in the main and pop entries. Changes of structure,
 * such as a new parent or the pop instruction, ask the canvas data for a list rebuild instead, and
 * AttachToCanvas gives the renderer a fresh entry with its bits raised again. Mesh data is
 * reference counted, with one reference held here and one by each synced entry.
 */
#include "Runtime/UI/CanvasRenderer.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace UI
{
namespace
{
// Every bit from 0x001 to 0x800 except kDirtyCleared: 0xfff - 0x400 = 0xbff. A fresh entry needs
// all its fields filled, but must not gain the bit that lets an inactive renderer sync.
constexpr uint16_t kAllButCleared = 0xbff;
constexpr uint16_t kMovedFlags = CanvasRenderer::kDirtyCanvasBounds | CanvasRenderer::kDirtyMatrix |
                                 CanvasRenderer::kDirtyLocalBounds | CanvasRenderer::kDirtyCleared;
// Matrix, canvas bounds and clip: what a transform change asks the sync for.
constexpr uint16_t kPlacementFlags =
    CanvasRenderer::kDirtyMatrix | CanvasRenderer::kDirtyCanvasBounds | CanvasRenderer::kDirtyClip;
// Woken with its whole scene: the canvases rebuild their lists then anyway.
constexpr uint32_t kLoadModeSkipCanvasSearch = 1;
// An element within this distance of the canvas plane is flat and may be reordered on the grid.
constexpr float kFlatTolerance = 0.001f;

// Written as a negated test so that a NaN bound counts as empty. Equal ends do not: a UI mesh with
// z from 0 to 0 is a real box of no thickness.
bool IsEmpty(const BoundsMinMax& box)
{
    return !(box.m_Min.x <= box.m_Max.x && box.m_Min.y <= box.m_Max.y && box.m_Min.z <= box.m_Max.z);
}

// Nulls the caller's pointer too, so a second call does not give the same reference back twice.
void ReleaseReference(SharedMeshData*& data)
{
    if (data != nullptr)
        data->Release();
    data = nullptr;
}
} // namespace

CanvasRenderer::CanvasRenderer(MemoryLabel label) : Component(label)
{
    m_MainBinding.renderer = this;
    m_PopBinding.renderer = this;
}

CanvasRenderer::~CanvasRenderer()
{
    ReleaseMeshData();
}

void CanvasRenderer::InitializeClass()
{
    if (GetMessageHandler() == nullptr)
        return;
    RegisterClassMessageHandler(kClassID, kOnTransformChanged, &CanvasRenderer::OnTransformChanged, kMessageParamInt);
    RegisterClassMessageHandler(kClassID, kOnCanvasGroupChanged, &CanvasRenderer::OnCanvasGroupChanged, 0);
    RegisterClassMessageHandler(kClassID, kOnCanvasHierarchyChanged, &CanvasRenderer::OnCanvasHierarchyChanged, 0);
}

bool CanvasRenderer::IsGameObjectActive() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

Canvas* CanvasRenderer::FindNearestCanvas() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<Canvas*>(GetComponentInParent(*gameObject, Canvas::kClassID));
}

// Only the link changes here. The binding may still point at the old canvas's data until it is
// detached, so code that needs the data holding the entry goes by the binding, not by m_Canvas.
void CanvasRenderer::SetCanvas(Canvas* canvas)
{
    if (canvas == m_Canvas)
        return;
    if (m_Canvas != nullptr)
    {
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->UnmarkRenderer(m_Canvas, this);
    }
    m_Canvas = canvas;
}

// Marks before testing, so the canvas that ends the walk is marked as well. With an empty canvas
// inside a filled one inside a third, the first two are marked and the third is left alone.
void CanvasRenderer::MarkCanvasChainForRebuild(Canvas* canvas)
{
    for (Canvas* c = canvas; c != nullptr; c = c->GetParentCanvas())
    {
        CanvasData& data = c->GetCanvasData();
        const bool hadEntries = !data.entries.empty();
        data.MarkListRebuild();
        if (hadEntries)
            break;
    }
}

void CanvasRenderer::MarkDirty(uint16_t flags)
{
    m_DirtyFlags |= flags;
    if (m_Canvas == nullptr)
        return;
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->MarkRendererDirty(m_Canvas, this);
}

// --- Setters ---

void CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    MarkDirty(kDirtyBatchRebuild | kDirtyColor);
}

void CanvasRenderer::ReleaseMeshData()
{
    ReleaseReference(m_MeshData);
}

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    ReleaseMeshData();
    m_SubMeshes.clear();
    if (mesh != nullptr)
    {
        m_MeshData = mesh->AcquireSharedData();
        const AABB& bounds = mesh->GetBounds();
        m_LocalBounds = BoundsMinMax(bounds.m_Center - bounds.m_Extent, bounds.m_Center + bounds.m_Extent);
        const uint32_t count = mesh->GetSubMeshCount();
        for (uint32_t i = 0; i < count; ++i)
            m_SubMeshes.push_back(mesh->GetSubMesh(i));
        if (count > uint32_t(kCanvasMaxSubMeshes))
        {
            char text[96];
            std::snprintf(text, sizeof(text), "Mesh has more than the %d submeshes. Extra submeshes will be ignored.",
                          kCanvasMaxSubMeshes);
            LogMessage(text, 0, "", 0, kLogScriptingWarning, 0, 0, 0);
        }
    }
    else
    {
        m_LocalBounds = kEmptyCanvasBounds;
    }
    // Raised for a null mesh too, so that the next sync makes the entries give up their reference
    // to the old one.
    MarkDirty(kDirtyBatchRebuild | kDirtyMesh | kDirtyLocalBounds | kDirtyCanvasBounds);
}

void CanvasRenderer::SetMaterialCount(int32_t count)
{
    count = std::max(count, 0);
    if (count == int32_t(m_Materials.size()))
        return;
    m_Materials.resize(size_t(count), 0);
    MarkDirty(kDirtyBatchRebuild | kDirtyMaterials);
}

void CanvasRenderer::SetPopMaterialCount(int32_t count)
{
    count = std::max(count, 0);
    if (count == int32_t(m_PopMaterials.size()))
        return;
    m_PopMaterials.resize(size_t(count), 0);
    MarkDirty(kDirtyBatchRebuild | kDirtyMaterials);
}

namespace
{
// Returns true only when the slot's id changed, so setting the same material again costs no batch
// rebuild. A null material is stored as 0. A bad index is logged and leaves the list alone, so the
// count has to be set before the materials.
bool StoreMaterial(dynamic_array<InstanceID>& list, Mirel::Material* material, int32_t index)
{
    if (index < 0 || size_t(index) >= list.size())
    {
        LogMessage("Failed setting material. Index is out of bounds.", 0, "", 0, kLogError, 0, 0, 0);
        return false;
    }
    const InstanceID id = material != nullptr ? material->GetInstanceID() : 0;
    if (list[size_t(index)] == id)
        return false;
    list[size_t(index)] = id;
    return true;
}
} // namespace

void CanvasRenderer::SetMaterial(Mirel::Material* material, int32_t index)
{
    if (StoreMaterial(m_Materials, material, index))
        MarkDirty(kDirtyBatchRebuild | kDirtyMaterials);
}

void CanvasRenderer::SetPopMaterial(Mirel::Material* material, int32_t index)
{
    if (StoreMaterial(m_PopMaterials, material, index))
        MarkDirty(kDirtyBatchRebuild | kDirtyMaterials);
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    const TextureId id = texture != nullptr ? texture->GetTextureID() : 0;
    uint8_t alphaOnly = 0;
    if (texture != nullptr && texture->GetClassID() == Texture2D::kClassID &&
        static_cast<Texture2D*>(texture)->GetFormat() == kTexFormatAlpha8)
        alphaOnly = 1;
    const bool changed = id != m_TextureID || alphaOnly != m_AlphaTexture;
    m_TextureID = id;
    m_AlphaTexture = alphaOnly;
    m_TexelWidth = texture != nullptr ? texture->GetTexelSizeX() : 0.0f;
    m_TexelHeight = texture != nullptr ? texture->GetTexelSizeY() : 0.0f;
    m_TextureWidth = texture != nullptr ? float(texture->GetWidth()) : 0.0f;
    m_TextureHeight = texture != nullptr ? float(texture->GetHeight()) : 0.0f;
    if (changed)
        MarkDirty(kDirtyBatchRebuild | kDirtyMaterials);
}

void CanvasRenderer::SetCull(bool cull)
{
    if (cull == (m_Cull != 0))
        return;
    m_Cull = cull ? 1 : 0;
    MarkDirty(kDirtyBatchRebuild | kDirtyCull);
}

void CanvasRenderer::EnableRectClipping(const Rectf& rect)
{
    // The rect counts only while clipping is on: DisableRectClipping leaves the old one stored, so
    // enabling again with an equal rect must still go through.
    if (m_ClipEnabled != 0 && m_ClipRect == rect)
        return;
    m_ClipRect = rect;
    m_ClipEnabled = 1;
    MarkDirty(kDirtyBatchRebuild | kDirtyClip);
}

void CanvasRenderer::DisableRectClipping()
{
    if (m_ClipEnabled == 0)
        return;
    m_ClipEnabled = 0;
    MarkDirty(kDirtyBatchRebuild | kDirtyClip);
}

void CanvasRenderer::SetHasPopInstruction(bool hasPop)
{
    if (hasPop == (m_HasPopInstruction != 0))
        return;
    m_HasPopInstruction = hasPop ? 1 : 0;
    // The pop instruction is a further entry in the list, so dirty bits cannot add or remove it.
    // The data holding the main entry comes first, as m_Canvas may already name another canvas.
    if (m_MainBinding.IsBound())
        m_MainBinding.canvasData->MarkListRebuild();
    else if (m_Canvas != nullptr)
        m_Canvas->GetCanvasData().MarkListRebuild();
}

void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    SetMaterialCount(0);
    SetTexture(nullptr);
    // 0x800 + 0x400 + 0x040 + 0x020 + 0x008 + 0x004 + 0x001: batch rebuild, cleared, colour, mesh,
    // materials, local bounds and canvas bounds. Culling, clipping and the pop state are not
    // touched and keep their values.
    MarkDirty(0xc6d);
}

int32_t CanvasRenderer::GetAbsoluteDepth() const
{
    return m_MainBinding.IsBound() ? m_MainBinding.absoluteDepth : -1;
}

bool CanvasRenderer::GetHasMoved() const
{
    return (m_DirtyFlags & kMovedFlags) != 0;
}

// --- Canvas side ---

void CanvasRenderer::AttachToCanvas(Canvas& canvas, bool pop)
{
    SetCanvas(&canvas);
    CanvasData& data = canvas.GetCanvasData();
    CanvasRendererBinding& binding = pop ? m_PopBinding : m_MainBinding;
    binding.canvasData = &data;
    binding.entryIndex = int32_t(data.entries.size());
    binding.bindingIndex = int32_t(data.bindings.size());
    binding.absoluteDepth = -1;
    data.entries.push_back(CanvasEntry{});
    data.bindings.push_back(&binding);
    // Any earlier share belonged to another attachment; starting from zero makes the next sync add
    // the full counts to this canvas's totals.
    m_VertexContribution = 0;
    m_IndexContribution = 0;
    MarkDirty(kAllButCleared);
}

// The binding's slot is set to null, not erased, so that the indices kept by the other bindings
// stay valid until the list is rebuilt. An unbound binding returns early, so a second call does
// nothing.
void CanvasRenderer::DetachBinding(CanvasRendererBinding& binding)
{
    CanvasData* data = binding.canvasData;
    if (data == nullptr)
        return;
    if (binding.entryIndex >= 0 && size_t(binding.entryIndex) < data->entries.size())
        ReleaseReference(data->entries[size_t(binding.entryIndex)].meshData);
    if (binding.bindingIndex >= 0 && size_t(binding.bindingIndex) < data->bindings.size() &&
        data->bindings[size_t(binding.bindingIndex)] == &binding)
        data->bindings[size_t(binding.bindingIndex)] = nullptr;
    binding.canvasData = nullptr;
    binding.entryIndex = -1;
    binding.bindingIndex = -1;
    data->MarkListRebuild();
}

// The canvas totals are kept by difference: with a total of 100 and an old share of 40, a new
// share of 60 gives 100 - 40 + 60 = 120. A culled renderer counts as 0, and the pop instruction
// doubles the share because its entry holds the same sub-meshes again.
void CanvasRenderer::UpdateContributions()
{
    uint32_t vertices = 0;
    uint32_t indices = 0;
    if (m_Cull == 0)
    {
        const size_t count = std::min(m_SubMeshes.size(), size_t(kCanvasMaxSubMeshes));
        for (size_t i = 0; i < count; ++i)
        {
            vertices += m_SubMeshes[i].vertexCount;
            indices += m_SubMeshes[i].indexCount;
        }
        if (m_HasPopInstruction != 0)
        {
            vertices *= 2;
            indices *= 2;
        }
    }
    if (CanvasData* data = m_MainBinding.canvasData)
    {
        data->vertexTotal = data->vertexTotal - m_VertexContribution + vertices;
        data->indexTotal = data->indexTotal - m_IndexContribution + indices;
    }
    m_VertexContribution = vertices;
    m_IndexContribution = indices;
}

// The order of the steps matters: the canvas bounds are computed from the entry's own matrix and
// local bounds, so both must be copied first.
void CanvasRenderer::SyncEntry(CanvasRendererBinding& binding, bool pop, uint16_t flags, const Matrix4x4f& matrix,
                               float inheritedAlpha)
{
    CanvasData& data = *binding.canvasData;
    CanvasEntry& entry = data.entries[size_t(binding.entryIndex)];
    // A placement change without the batch bit updates the entry but asks for no batch rebuild;
    // OnTransformChanged uses this for some moves by an ancestor. Bits gather, so another change
    // before the sync that carries the batch bit brings the rebuild back.
    const bool rebuildOnPlacement = (flags & kDirtyBatchRebuild) != 0;
    const dynamic_array<InstanceID>& materials = pop ? m_PopMaterials : m_Materials;
    // An instruction needs both a sub-mesh and a material: 3 sub-meshes with 2 materials give 2.
    // Either list may change alone, so the mesh step and the materials step both recount.
    const auto instructionCount = [&] {
        return int32_t(std::min({materials.size(), m_SubMeshes.size(), size_t(kCanvasMaxSubMeshes)}));
    };
    entry.rendererId = GetInstanceID();
    if (flags & kDirtyEntryStart)
    {
        entry.entryIndex = binding.entryIndex;
        data.MarkBatchRebuild();
    }
    if (flags & kDirtyMatrix)
    {
        entry.localToCanvas = matrix;
        if (rebuildOnPlacement)
            data.MarkBatchRebuild();
    }
    if (flags & kDirtyCull)
    {
        entry.cull = m_Cull;
        data.MarkBatchRebuild();
    }
    if (flags & kDirtyMesh)
    {
        // The entry takes its own reference, apart from the component's, so the old data outlives
        // a SetMesh call until the entry is synced or detached.
        if (m_MeshData != nullptr)
            m_MeshData->AddRef();
        ReleaseReference(entry.meshData);
        entry.meshData = m_MeshData;
        const size_t count = std::min(m_SubMeshes.size(), size_t(kCanvasMaxSubMeshes));
        for (size_t i = 0; i < size_t(kCanvasMaxSubMeshes); ++i)
            entry.subMeshes[i] = i < count ? m_SubMeshes[i] : SubMesh{};
        entry.instructionCount = instructionCount();
        data.MarkBatchRebuild();
    }
    if (flags & kDirtyLocalBounds)
    {
        entry.localBounds = m_LocalBounds;
        data.MarkBatchRebuild();
    }
    if (flags & kDirtyCanvasBounds)
    {
        UpdateEntryCanvasBounds(entry);
        if (rebuildOnPlacement)
            data.MarkBatchRebuild();
    }
    if (flags & kDirtyClip)
    {
        entry.clip = m_ClipEnabled;
        entry.clipRect = m_ClipRect;
        if (rebuildOnPlacement)
            data.MarkBatchRebuild();
    }
    if (flags & kDirtyColor)
    {
        entry.color = m_Color;
        data.MarkBatchRebuild();
    }
    if (flags & kDirtyInheritedAlpha)
    {
        entry.inheritedAlpha = inheritedAlpha;
        data.MarkBatchRebuild();
    }
    if (flags & kDirtyMaterials)
    {
        for (size_t i = 0; i < size_t(kCanvasMaxSubMeshes); ++i)
            entry.materialIds[i] = i < materials.size() ? materials[i] : 0;
        entry.instructionCount = instructionCount();
        entry.textureId = m_TextureID;
        entry.texelWidth = m_TexelWidth;
        entry.texelHeight = m_TexelHeight;
        entry.textureWidth = m_TextureWidth;
        entry.textureHeight = m_TextureHeight;
        entry.alphaTexture = m_AlphaTexture;
        data.MarkBatchRebuild();
    }
}

void CanvasRenderer::UpdateEntryCanvasBounds(CanvasEntry& entry)
{
    // An empty box has no corners to transform, so it stays the empty constant whatever the
    // matrix.
    entry.canvasBounds =
        IsEmpty(entry.localBounds) ? kEmptyCanvasBounds : TransformBoundsMinMax(entry.localBounds, entry.localToCanvas);
    const BoundsMinMax& b = entry.canvasBounds;
    // With the opposite ends negated, one four-part "less or equal" of a's rectLow against b's
    // rectHigh tells whether two boxes overlap or touch. For x 0 to 2 and y 0 to 1, rectLow is (0,
    // 0, -2, -1) and rectHigh is (2, 1, 0, 0).
    entry.rectLow[0] = b.m_Min.x;
    entry.rectLow[1] = b.m_Min.y;
    entry.rectLow[2] = -b.m_Max.x;
    entry.rectLow[3] = -b.m_Max.y;
    entry.rectHigh[0] = b.m_Max.x;
    entry.rectHigh[1] = b.m_Max.y;
    entry.rectHigh[2] = -b.m_Min.x;
    entry.rectHigh[3] = -b.m_Min.y;
    entry.flat = std::fabs(b.m_Min.z) <= kFlatTolerance && std::fabs(b.m_Max.z) <= kFlatTolerance ? 1 : 0;
}

void CanvasRenderer::SyncToCanvas()
{
    if (!m_MainBinding.IsBound() || m_DirtyFlags == 0)
        return;
    // Returning here keeps the bits, so the changes wait until the element is active. A cleared
    // renderer passes even when inactive, as otherwise its old mesh would stay in the entry.
    if (!IsGameObjectActive() && (m_DirtyFlags & kDirtyCleared) == 0)
        return;
    const uint16_t flags = m_DirtyFlags;
    m_DirtyFlags = 0;
    Transform* transform = GetGameObject().GetTransformPtr();
    Matrix4x4f matrix = CanvasIdentityMatrix();
    // Read from the right: element space to world, then world to the root's local space. When the
    // matrix bit is off, the identity is passed on but SyncEntry does not copy it.
    if ((flags & kDirtyMatrix) != 0 && transform != nullptr)
        matrix = m_MainBinding.canvasData->rootWorldToLocal * transform->GetLocalToWorldMatrix();
    float inheritedAlpha = 1.0f;
    if ((flags & kDirtyInheritedAlpha) != 0 && transform != nullptr)
    {
        const Transform* stop = nullptr;
        if (m_Canvas != nullptr && m_Canvas->IsAttached())
            stop = m_Canvas->GetGameObject().GetTransformPtr();
        inheritedAlpha = ComputeInheritedGroupAlpha(*transform, stop);
    }
    if ((flags & (kDirtyCull | kDirtyMesh)) != 0)
        UpdateContributions();
    SyncEntry(m_MainBinding, false, flags, matrix, inheritedAlpha);
    if (m_PopBinding.IsBound())
        SyncEntry(m_PopBinding, true, flags, matrix, inheritedAlpha);
}

// --- Life cycle ---

void CanvasRenderer::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    if ((uint32_t(awakeMode) & kLoadModeSkipCanvasSearch) != 0 || m_MainBinding.IsBound() || !IsGameObjectActive())
        return;
    Canvas* canvas = FindNearestCanvas();
    SetCanvas(canvas);
    MarkCanvasChainForRebuild(canvas);
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_MainBinding.IsBound())
        m_MainBinding.canvasData->MarkListRebuild();
}

void CanvasRenderer::WillDestroyComponent()
{
    SetCanvas(nullptr);
}

void CanvasRenderer::CleanupBeforeDestroy()
{
    // Batch jobs may still be using the entries, whose mesh data the detach calls release, so they
    // have to finish first.
    if (m_MainBinding.IsBound() && m_MainBinding.canvasData->canvas != nullptr)
        WaitCanvasBatchJobs(m_MainBinding.canvasData->canvas->GetBatchData());
    DetachBinding(m_MainBinding);
    DetachBinding(m_PopBinding);
    Clear();
    // Comes after Clear, not before: Clear marks the renderer dirty and can put it back into the
    // set, which would then keep a pointer to a destroyed object.
    if (m_Canvas != nullptr)
    {
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->UnmarkRenderer(m_Canvas, this);
    }
    m_Canvas = nullptr;
    Super::CleanupBeforeDestroy();
}

void CanvasRenderer::OnCanvasGroupChanged(Object& receiver, int32_t, MessagePayload&)
{
    static_cast<CanvasRenderer&>(receiver).MarkDirty(kDirtyBatchRebuild | kDirtyInheritedAlpha);
}

void CanvasRenderer::OnCanvasHierarchyChanged(Object& receiver, int32_t, MessagePayload&)
{
    auto& self = static_cast<CanvasRenderer&>(receiver);
    // The old canvas has to be marked before the link to it is dropped.
    MarkCanvasChainForRebuild(self.m_Canvas);
    self.SetCanvas(nullptr);
}

void CanvasRenderer::OnTransformChanged(Object& receiver, int32_t, MessagePayload& data)
{
    auto& self = static_cast<CanvasRenderer&>(receiver);
    const uint32_t changes = uint32_t(data.value.intValue);
    // The pending mark lasts for one transform message. When an ancestor moved the element, the
    // placement bits go out without the batch bit, so the entry is refreshed without asking for
    // new batches. A pixel-perfect canvas outside world space takes the full path below instead.
    if (self.m_PixelRefreshPending != 0)
    {
        self.m_PixelRefreshPending = 0;
        const bool pixelPerfect = self.m_Canvas != nullptr && self.m_Canvas->GetPixelPerfect() &&
                                  self.m_Canvas->GetRenderMode() != Canvas::kWorldSpace;
        if ((changes & kChangedByAncestor) != 0 && !pixelPerfect)
        {
            self.MarkDirty(kPlacementFlags);
            return;
        }
    }
    // True once an entry list is due for a rebuild. The placement bits are then left out, because
    // AttachToCanvas raises them itself for a fresh entry.
    bool marked = false;
    if ((changes & kParentChanged) != 0)
    {
        Canvas* canvas = self.FindNearestCanvas();
        self.SetCanvas(canvas);
        if (canvas != nullptr)
        {
            MarkCanvasChainForRebuild(canvas);
            // Moving between canvases changes two lists: the new chain gains the element, and the
            // data it is still bound to must lose it.
            if (self.m_MainBinding.IsBound() && self.m_MainBinding.canvasData != &canvas->GetCanvasData())
                self.m_MainBinding.canvasData->MarkListRebuild();
            marked = true;
        }
        else if (self.m_MainBinding.IsBound())
        {
            self.m_MainBinding.canvasData->MarkListRebuild();
            marked = true;
        }
    }
    if ((changes & kSiblingOrderChanged) != 0 && self.m_MainBinding.IsBound())
    {
        self.m_MainBinding.canvasData->MarkListRebuild();
        marked = true;
    }
    // On a pixel-perfect canvas even a plain move is reported as a dimension change, so components
    // that listen for that message hear of it too.
    if ((changes & kTRSChanged) != 0 && self.m_Canvas != nullptr && self.m_Canvas->GetPixelPerfect() &&
        self.m_Canvas->GetRenderMode() != Canvas::kWorldSpace)
        self.SendMessageToGameObject(kOnRectTransformDimensionsChange);
    if (!marked)
        self.MarkDirty(kDirtyBatchRebuild | kPlacementFlags);
}

// A canvas renderer stores nothing of its own.
template <class TransferFunction>
void CanvasRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(CanvasRenderer)
} // namespace UI
