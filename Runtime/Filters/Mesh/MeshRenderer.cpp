/*
 * Draws a game object's mesh and, when queued, packs what drawing needs into a record that holds
 * references. SetSharedMesh stores an ID, and UpdateCachedMesh resolves it to m_CachedMesh, which
 * bounds, sort keys and drawing read, and links m_MeshNode into that mesh's user list so that
 * change and delete messages come back here. AddToRenderNodeQueue uploads pending mesh changes,
 * then FillMeshRenderData takes references that last until MeshRenderData::Release.
 * PrepareDrawBuffers turns such a record into an index buffer and vertex streams without going
 * back to the component.
 */
#include "Runtime/Filters/Mesh/MeshRenderer.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Camera/Drawing/MeshRenderNodeDrawing.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/MeshBatch/MeshBatch.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>

namespace
{
constexpr AABB kZeroBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

// Atomic because draw records may be prepared on several threads; the exchange lets just one of
// them log.
std::atomic<bool> s_StreamOverflowLogged{false};

Mesh* ResolveMesh(PPtr<Mesh> reference)
{
    if (reference.IsNull())
        return nullptr;
    Object* object = DereferenceInstanceID(reference.GetInstanceID());
    if (object == nullptr || !IsDerivedFrom(*object, Mesh::kClassID))
        return nullptr;
    return static_cast<Mesh*>(object);
}

// A record holds four streams; what would go past them was dropped: said once per run.
void ReportDroppedStreams(const MeshBuffers& out)
{
    if (out.streamsDropped && !s_StreamOverflowLogged.exchange(true))
        MIREL_LOG_ERROR("A mesh draw needs more than %d vertex streams; the streams past them were left out.",
                        kMaxVertexStreams);
}
} // namespace

// --- Render data ---

void FillMeshRenderData(MeshRenderData& record, Mesh& mesh, Mesh* additional, InstanceID instanceID,
                        GfxBuffer* replacementBuffer)
{
    // Overwrites without releasing, so a record that still holds references must be released
    // first.
    record = MeshRenderData();
    if (mesh.GetSharedRenderingData() == nullptr)
        return;
    record.mesh = mesh.AcquireSharedData();
    record.rendering = mesh.AcquireSharedRenderingData();
    // Both additional pointers are set together or stay null; a mesh without rendering data
    // contributes neither.
    if (additional != nullptr && additional->GetSharedRenderingData() != nullptr)
    {
        record.additionalMesh = additional->AcquireSharedData();
        record.additionalStreams = additional->AcquireSharedRenderingData();
    }
    record.instanceID = instanceID;
    record.replacementBuffer = replacementBuffer;
}

void MeshRenderData::Release()
{
    // The field is const for readers, but dropping a reference changes the shared record, hence
    // the cast.
    if (mesh != nullptr)
        const_cast<SharedMeshData*>(mesh)->Release();
    if (rendering != nullptr)
        rendering->Release();
    if (additionalMesh != nullptr)
        const_cast<SharedMeshData*>(additionalMesh)->Release();
    if (additionalStreams != nullptr)
        additionalStreams->Release();
    *this = MeshRenderData();
}

bool MeshRenderData::PrepareDrawBuffers(uint32_t requested, MeshBuffers& out, uint32_t flags) const
{
    if (mesh == nullptr || rendering == nullptr || rendering->vertexFormat == nullptr || rendering->vertexCount == 0 ||
        mesh->vertexData.GetVertexCount() == 0)
    {
        out = MeshBuffers();
        return false;
    }
    const bool fresh = flags == 0;
    // Appending keeps every stream the record already binds.
    if (!fresh)
        out.meshStreamCount = out.streamCount;
    // Slot where this mesh's streams begin: with two streams already in the record they start at
    // index 2, and the replacement buffer below must go there rather than into slot 0.
    const int32_t meshFirst = fresh ? 0 : out.streamCount;
    const int32_t appended = rendering->AppendStreams(out, fresh);
    // The skinned vertices stand in for the mesh's first stream.
    if (replacementBuffer != nullptr && appended > 0)
        out.streams[meshFirst].buffer = replacementBuffer;
    // A renderer whose additional mesh is its own mesh would otherwise bind the same streams
    // twice.
    if (additionalStreams != nullptr && additionalStreams != rendering)
        additionalStreams->AppendStreams(out, false);
    if ((flags & kMeshBuffersStreamsOnly) == 0)
        FinishMeshDrawRecord(out, requested);
    ReportDroppedStreams(out);
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

// --- The component ---

MeshRenderer::MeshRenderer(MemoryLabel label) : Renderer(label, kRendererMesh)
{
}

MeshRenderer::~MeshRenderer() = default;

void MeshRenderer::InitializeClass()
{
    if (GetMessageHandler() == nullptr)
        return;
    RegisterClassMessageHandler(kClassID, kOnDidModifyMeshBounds, &MeshRenderer::OnMeshChanged, 0);
    RegisterClassMessageHandler(kClassID, kOnDidModifyMesh, &MeshRenderer::OnMeshChanged, 0);
    RegisterClassMessageHandler(kClassID, kOnDidModifyMeshDelete, &MeshRenderer::OnMeshDeleted, 0);
}

template <class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The drawn mesh is not transferred here; it arrives through SetSharedMesh.
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", 1);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(MeshRenderer)

void MeshRenderer::CleanupBeforeDestroy()
{
    // Before the renderer's own clean-up, so that the mesh never tells a dying renderer.
    m_MeshNode.Unlink();
    Super::CleanupBeforeDestroy();
}

void MeshRenderer::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // An ID set before its mesh could be resolved gets another lookup here.
    UpdateCachedMesh();
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = ResolveMesh(m_Mesh);
    // Compares resolved objects, so a new ID that also resolves to null changes nothing while no
    // mesh is cached.
    if (mesh == m_CachedMesh)
        return;
    // The sub-set indices named sub-meshes of the combined mesh that was here.
    if (m_CachedMesh != nullptr)
        ClearSubsetIndices();
    m_CachedMesh = mesh;
    MarkTransformDirty();
    // The node must leave the old mesh's list before joining another; with a null mesh it stays
    // unlinked while m_Mesh keeps its ID.
    m_MeshNode.Unlink();
    if (mesh != nullptr)
        mesh->AddUser(m_MeshNode);
}

Mesh* MeshRenderer::GetAdditionalVertexStreams() const
{
    return ResolveMesh(m_AdditionalVertexStreams);
}

void MeshRenderer::SetAdditionalVertexStreams(Mesh* mesh)
{
    // The ID is resolved again at each draw or queueing, so no pointer is kept that could go
    // stale.
    m_AdditionalVertexStreams.SetInstanceID(mesh != nullptr ? mesh->GetInstanceID() : 0);
}

void MeshRenderer::MeshChanged()
{
    // The local box in m_TransformInfo is derived from the mesh and goes out of date with it.
    MarkTransformDirty();
}

void MeshRenderer::OnMeshChanged(Object& receiver, int32_t, MessagePayload&)
{
    static_cast<MeshRenderer&>(receiver).MeshChanged();
}

void MeshRenderer::OnMeshDeleted(Object& receiver, int32_t, MessagePayload&)
{
    // The node stays: the mesh empties its user list as it goes.
    static_cast<MeshRenderer&>(receiver).m_CachedMesh = nullptr;
}

// --- Bounds ---

void MeshRenderer::CalculateLocalAABB(AABB& out, const Renderer& renderer, const Mesh& mesh)
{
    if (renderer.GetSubsetIndices().empty())
    {
        out = mesh.GetBounds();
        return;
    }
    const uint32_t subMeshes = mesh.GetSubMeshCount();
    if (renderer.GetMaterialCount() == 1)
    {
        // The unsigned cast lets one comparison reject negative indices too: -1 becomes 4294967295
        // and yields the zero box.
        const uint32_t index = uint32_t(renderer.GetSubsetIndex(0));
        out = index < subMeshes ? mesh.GetSubMesh(index).localAABB : kZeroBounds;
        return;
    }
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Starting with inverted corners makes the first valid box replace both of them on each axis.
    Vector3f minimum(kInfinity, kInfinity, kInfinity);
    Vector3f maximum(-kInfinity, -kInfinity, -kInfinity);
    bool any = false;
    for (int32_t i = 0; i < renderer.GetMaterialCount(); ++i)
    {
        // Stored indices come from files: one past the mesh names no sub-mesh and adds nothing.
        const uint32_t index = uint32_t(renderer.GetSubsetIndex(i));
        if (index >= subMeshes)
            continue;
        const AABB& box = mesh.GetSubMesh(index).localAABB;
        const Vector3f low = box.GetMin(), high = box.GetMax();
        for (int axis = 0; axis < 3; ++axis)
        {
            if (low[axis] < minimum[axis])
                minimum[axis] = low[axis];
            if (high[axis] > maximum[axis])
                maximum[axis] = high[axis];
        }
        any = true;
    }
    // Centre and half-size: x ranges 0 to 2 and 4 to 6 join to 0 to 6, so centre 3 and extent 3.
    // With no valid sub-mesh the leftover infinities would give a NaN centre, so the zero box is
    // used.
    out = any ? AABB((maximum + minimum) * 0.5f, (maximum - minimum) * 0.5f) : kZeroBounds;
}

void MeshRenderer::UpdateLocalBounds()
{
    if (m_CachedMesh == nullptr)
        m_TransformInfo.localAABB = kZeroBounds;
    else
        CalculateLocalAABB(m_TransformInfo.localAABB, *this, *m_CachedMesh);
}

// --- Drawing ---

int32_t MeshRenderer::GetStaticBatchKey() const
{
    return m_CachedMesh != nullptr && !GetSubsetIndices().empty() ? m_CachedMesh->GetInstanceID() : 0;
}

int32_t MeshRenderer::GetMeshSortID() const
{
    return m_CachedMesh != nullptr ? int32_t(m_CachedMesh->GetSortID()) : 0;
}

int32_t MeshRenderer::AddToRenderNodeQueue(RenderNodeQueue& queue, int32_t listIndex, int32_t sceneIndex, int32_t tagID)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSharedRenderingData() == nullptr)
        return -1;
    // Must precede filling the node: drawing works from the shared records and does not return to
    // the mesh to upload it.
    if ((mesh->GetStateFlags() & (Mesh::kVerticesChanged | Mesh::kIndicesChanged)) != 0)
        mesh->UploadToDevice();
    const int32_t index = Renderer::AddToRenderNodeQueue(queue, listIndex, sceneIndex, tagID);
    // Stops before extra data is allocated or references are taken, so a refused node leaves
    // nothing to give back.
    if (index < 0)
        return index;
    // The extra data may move as it grows: the node is looked up again after the allocation.
    const uint32_t offset = queue.AllocateExtraData(uint32_t(sizeof(MeshRenderData)));
    RenderNode& node = queue.nodes[index];
    node.nodeType = kRenderNodeMeshRenderer;
    node.meshSortID = int32_t(mesh->GetSortID());
    // Has to agree with GetStaticBatchKey, which applies the same rule.
    node.staticBatchKey = GetSubsetIndices().empty() ? 0 : mesh->GetInstanceID();
    node.customDataOffset = int32_t(offset);
    // Placement new gives the record its null defaults inside the queue's storage. The type has no
    // destructor that drops references, so giving them back is left to the cleanup callback set
    // below.
    MeshRenderData* data = new (queue.GetExtra<MeshRenderData>(offset)) MeshRenderData();
    Mesh* additional = GetAdditionalVertexStreams();
    if (additional != nullptr && (additional->GetStateFlags() & (Mesh::kVerticesChanged | Mesh::kIndicesChanged)) != 0)
        additional->UploadToDevice();
    // No replacement buffer is passed, so the mesh's own first stream is drawn.
    FillMeshRenderData(*data, *mesh, additional, GetInstanceID(), nullptr);
    node.renderCallback = &DrawMeshRenderNode;
    node.renderBatchCallback = &DrawMeshNodeBatch;
    node.cleanupCallback = &CleanupMeshRenderNode;
    return index;
}

void MeshRenderer::Render(int32_t subsetIndex, const ShaderChannelBindings& bindings)
{
    if (m_CachedMesh == nullptr)
        return;
    // Custom properties go to the device before the draw that is meant to use them.
    if (GetCustomProperties() != nullptr)
        GetGfxDevice().SetShaderProperties(*GetCustomProperties());
    DrawMeshSubset(bindings, *m_CachedMesh, subsetIndex, GetAdditionalVertexStreams());
}

void MeshRenderer::RenderMultiple(const BatchList& list, const ShaderChannelBindings& bindings)
{
    DrawMeshBatch(list, bindings, false);
}
