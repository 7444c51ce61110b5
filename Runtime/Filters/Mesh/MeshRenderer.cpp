#include "Runtime/Filters/Mesh/MeshRenderer.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Materials/ShaderPropertySheet.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>

namespace
{
constexpr uint32_t kTexCoordChannels = 0x78;
// Default streams hold one 8-byte element a vertex, read as four bytes.
constexpr int32_t kDefaultStreamStride = 8;
constexpr uint8_t kDefaultStreamFormat = 2;
constexpr uint8_t kDefaultStreamDimension = 4;

constexpr AABB kZeroBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

const MeshRendererDrawing* s_Drawing = nullptr;
std::atomic<bool> s_StreamOverflowLogged {false};

Mesh* ResolveMesh(PPtr<Mesh> reference)
{
    if (reference.IsNull())
        return nullptr;
    Object* object = DereferenceInstanceID(reference.GetInstanceID());
    if (object == nullptr || !IsDerivedFrom(*object, Mesh::kClassID))
        return nullptr;
    return static_cast<Mesh*>(object);
}

// A record holds four streams; what would go past them is dropped, and said once per run.
bool RoomForStream(const MeshBuffers& out)
{
    if (out.streamCount < kMaxVertexStreams)
        return true;
    if (!s_StreamOverflowLogged.exchange(true))
        MIREL_LOG_ERROR("A mesh draw needs more than %d vertex streams; the streams past them were left out.",
                        kMaxVertexStreams);
    return false;
}

int32_t DefaultStreamKind(int channel)
{
    return channel == kShaderChannelNormal || channel == kShaderChannelTangent ? 1 : 0;
}

// As AddDefaultVertexStreams, and where each kind went (-1 when it was not appended).
void AppendDefaultStreams(GfxDevice& device, MeshBuffers& out, uint32_t vertexCount, uint32_t requested,
                          uint32_t available, int32_t slotOfKind[2])
{
    slotOfKind[0] = slotOfKind[1] = -1;
    const uint32_t missing = requested & ~available & uint32_t(GetGraphicsCaps().defaultChannelMask);
    bool taken[2] = {false, false};
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= missing; ++c)
    {
        if ((missing & (1u << c)) == 0)
            continue;
        const int32_t kind = DefaultStreamKind(c);
        if (taken[kind])
            continue;
        taken[kind] = true;
        if (!RoomForStream(out))
            continue;
        const VertexStreamSource source = device.GetDefaultVertexStream(kind, int32_t(vertexCount));
        slotOfKind[kind] = out.streamCount;
        out.streams[out.streamCount++] = {source.buffer, kDefaultStreamStride};
    }
}

// Appends a device copy's streams in order up to the first empty one; returns how many went in.
int32_t AppendStreams(const SharedMeshRenderingData& data, MeshBuffers& out)
{
    int32_t appended = 0;
    for (const SharedMeshRenderingData::Stream& stream : data.streams)
    {
        if (stream.buffer == nullptr || !RoomForStream(out))
            break;
        out.streams[out.streamCount++] = {stream.buffer, int32_t(stream.stride)};
        ++appended;
    }
    return appended;
}

// The layout a draw reads: a channel of the additional streams replaces the mesh's; a missing
// texture coordinate reads the nearest lower present one; other missing channels read their
// default stream. Channels whose stream was left out stay absent.
void BuildLayout(const SharedMeshRenderingData& data, int32_t meshFirst, int32_t meshStreams,
                 const SharedMeshRenderingData* second, int32_t secondFirst, int32_t secondStreams,
                 const int32_t slotOfKind[2], uint32_t requested, MeshBuffers& out)
{
    VertexChannelsLayout layout = {};
    uint32_t channels = 0;
    bool haveTexCoord = false;
    VertexChannelsLayout::Channel lastTexCoord = {};
    const uint32_t defaults = uint32_t(GetGraphicsCaps().defaultChannelMask);
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const uint32_t bit = 1u << c;
        VertexChannelsLayout::Channel entry = {};
        bool present = false;
        if ((data.channelMask & bit) != 0 && data.channels[c].stream < meshStreams)
        {
            const ChannelInfo& info = data.channels[c];
            entry = {uint8_t(meshFirst + info.stream), info.offset, info.format, info.dimension};
            present = info.dimension != 0;
        }
        if (second != nullptr && (second->channelMask & bit) != 0 && second->channels[c].stream < secondStreams)
        {
            const ChannelInfo& info = second->channels[c];
            entry = {uint8_t(secondFirst + info.stream), info.offset, info.format, info.dimension};
            present = info.dimension != 0;
        }
        const bool texCoord = (kTexCoordChannels & bit) != 0;
        if (texCoord && present)
        {
            lastTexCoord = entry;
            haveTexCoord = true;
        }
        if ((requested & bit) == 0)
            continue;
        if (!present && texCoord && haveTexCoord)
        {
            entry = lastTexCoord;
            present = true;
        }
        if (!present && (defaults & bit) != 0 && slotOfKind[DefaultStreamKind(c)] >= 0)
        {
            const uint8_t offset = c == kShaderChannelNormal || c == kShaderChannelColor ? 0 : 4;
            entry = {uint8_t(slotOfKind[DefaultStreamKind(c)]), offset, kDefaultStreamFormat, kDefaultStreamDimension};
            present = true;
        }
        if (!present)
            continue;
        layout.channels[c] = entry;
        channels |= bit;
    }
    out.layout = layout;
    out.channels = channels;
    out.declaration = channels != 0 && data.device != nullptr ? data.device->GetVertexDeclaration(layout) : nullptr;
}
} // namespace

// --- Render data ---

void FillMeshRenderData(MeshRenderData& record, Mesh& mesh, Mesh* additional, InstanceID instanceID,
                        GfxBuffer* replacementBuffer)
{
    record.mesh = mesh.AcquireSharedData();
    record.rendering = mesh.AcquireSharedRenderingData();
    record.additionalMesh = nullptr;
    record.additionalStreams = nullptr;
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
    if (mesh == nullptr || rendering == nullptr || rendering->device == nullptr || rendering->vertexCount == 0 ||
        mesh->vertexData.GetVertexCount() == 0)
    {
        out = MeshBuffers();
        return false;
    }
    uint32_t available = rendering->channelMask;
    if (flags == 0)
    {
        out.indexBuffer = rendering->indexBuffer;
        out.streamCount = 0;
    }
    const int32_t meshFirst = out.streamCount;
    const int32_t meshStreams = AppendStreams(*rendering, out);
    if (replacementBuffer != nullptr)
    {
        out.streams[0].buffer = replacementBuffer;
        out.streamCount = std::max(out.streamCount, 1);
    }
    const SharedMeshRenderingData* second = nullptr;
    const int32_t secondFirst = out.streamCount;
    int32_t secondStreams = 0;
    if (additionalStreams != nullptr && additionalStreams->device != nullptr)
    {
        secondStreams = AppendStreams(*additionalStreams, out);
        if (secondStreams > 0)
        {
            available |= additionalStreams->channelMask;
            second = additionalStreams;
        }
    }
    if ((flags & kMeshBuffersStreamsOnly) == 0)
    {
        int32_t slotOfKind[2];
        AppendDefaultStreams(*rendering->device, out, rendering->vertexCount, requested, available, slotOfKind);
        BuildLayout(*rendering, meshFirst, meshStreams, second, secondFirst, secondStreams, slotOfKind, requested,
                    out);
    }
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

void AddDefaultVertexStreams(GfxDevice& device, MeshBuffers& out, uint32_t vertexCount, uint32_t requested,
                             uint32_t available)
{
    int32_t slotOfKind[2];
    AppendDefaultStreams(device, out, vertexCount, requested, available, slotOfKind);
}

void AddDefaultVertexStreamsForRange(GfxDevice& device, MeshBuffers& out, const SubMeshDrawRange& range,
                                     uint32_t requested, uint32_t available)
{
    const uint64_t count = uint64_t(range.baseVertex) + range.firstVertex + range.vertexCount;
    AddDefaultVertexStreams(device, out, uint32_t(std::min<uint64_t>(count, std::numeric_limits<int32_t>::max())),
                            requested, available);
}

void SetMeshRendererDrawing(const MeshRendererDrawing* drawing)
{
    s_Drawing = drawing;
}

const MeshRendererDrawing* GetMeshRendererDrawing()
{
    return s_Drawing;
}

// --- The component ---

MeshRenderer::MeshRenderer(MemoryLabel label) : Renderer(label, kRendererMesh) {}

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
    if (mesh == m_CachedMesh)
        return;
    // The sub-set indices named sub-meshes of the combined mesh that was here.
    if (m_CachedMesh != nullptr)
        ClearSubsetIndices();
    m_CachedMesh = mesh;
    MarkTransformDirty();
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
    m_AdditionalVertexStreams.SetInstanceID(mesh != nullptr ? mesh->GetInstanceID() : 0);
}

void MeshRenderer::MeshChanged()
{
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
        const uint32_t index = uint32_t(renderer.GetSubsetIndex(0));
        out = index < subMeshes ? mesh.GetSubMesh(index).localAABB : kZeroBounds;
        return;
    }
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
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

int32_t MeshRenderer::AddToRenderNodeQueue(RenderNodeQueue& queue, int32_t listIndex, int32_t sceneIndex,
                                           int32_t tagID)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || s_Drawing == nullptr || mesh->GetSharedRenderingData() == nullptr)
        return -1;
    if ((mesh->GetStateFlags() & (Mesh::kVerticesChanged | Mesh::kIndicesChanged)) != 0)
        mesh->UploadToDevice();
    const int32_t index = Renderer::AddToRenderNodeQueue(queue, listIndex, sceneIndex, tagID);
    if (index < 0)
        return index;
    // The extra data may move as it grows: the node is looked up again after the allocation.
    const uint32_t offset = queue.AllocateExtraData(uint32_t(sizeof(MeshRenderData)));
    RenderNode& node = queue.nodes[index];
    node.nodeType = kRenderNodeMeshRenderer;
    node.meshSortID = int32_t(mesh->GetSortID());
    node.staticBatchKey = GetSubsetIndices().empty() ? 0 : mesh->GetInstanceID();
    node.customDataOffset = int32_t(offset);
    MeshRenderData* data = new (queue.GetExtra<MeshRenderData>(offset)) MeshRenderData();
    Mesh* additional = GetAdditionalVertexStreams();
    if (additional != nullptr && (additional->GetStateFlags() & (Mesh::kVerticesChanged | Mesh::kIndicesChanged)) != 0)
        additional->UploadToDevice();
    FillMeshRenderData(*data, *mesh, additional, GetInstanceID(), nullptr);
    node.renderCallback = s_Drawing->drawNode;
    node.renderBatchCallback = s_Drawing->drawNodeBatch;
    node.cleanupCallback = s_Drawing->cleanupNode;
    return index;
}

void MeshRenderer::Render(int32_t subsetIndex, const ShaderChannelBindings& bindings)
{
    if (m_CachedMesh == nullptr || s_Drawing == nullptr || s_Drawing->drawSubset == nullptr)
        return;
    if (GetCustomProperties() != nullptr)
        GetGfxDevice().SetShaderProperties(*GetCustomProperties());
    s_Drawing->drawSubset(bindings, *m_CachedMesh, subsetIndex, GetAdditionalVertexStreams());
}

void MeshRenderer::RenderMultiple(const BatchList& list, const ShaderChannelBindings& bindings)
{
    if (s_Drawing != nullptr && s_Drawing->drawList != nullptr)
        s_Drawing->drawList(list, bindings);
}
