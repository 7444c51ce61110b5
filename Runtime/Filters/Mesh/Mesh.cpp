#include "Runtime/Filters/Mesh/Mesh.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectCopy.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/RuntimeStatic.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Utilities/HandleAllocator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <emmintrin.h>
#include <limits>
#include <string>

namespace
{
constexpr uint32_t kPositionMask = 1u << kShaderChannelVertex;

// The process-wide mesh sort ids, from the initialize pass to the clean-up pass; main thread.
struct MeshSortIdAllocator : HandleAllocator
{
    MeshSortIdAllocator() : HandleAllocator(kMemResource) {}
};
RuntimeStatic<MeshSortIdAllocator> s_MeshSortIdAllocator(kMemResource, "Mesh", "MeshSortIdAllocator",
                                                         kRuntimeStaticCreateOnInitialize, 16);

void LogMeshError(const char* message, const Object& mesh)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogError, mesh.GetInstanceID(), 0, 0);
}

const char* const kUVNames[4] = {"uv", "uv2", "uv3", "uv4"};

void Widen(Vector3f& minimum, Vector3f& maximum, const Vector3f& p)
{
    minimum = {std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z)};
    maximum = {std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z)};
}

// Eight indices a step: a mesh read is mostly a copy and this scan. SSE2 has only the signed
// 16-bit maximum, so the indices are compared with their top bit flipped.
uint32_t LargestIndex(const uint16_t* indices, uint32_t count)
{
    const __m128i flip = _mm_set1_epi16(int16_t(0x8000));
    __m128i largest = flip;
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
        largest = _mm_max_epi16(largest, _mm_xor_si128(v, flip));
    }
    alignas(16) uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_xor_si128(largest, flip));
    uint32_t result = 0;
    for (uint16_t lane : lanes)
        result = std::max<uint32_t>(result, lane);
    for (; i < count; ++i)
        result = std::max<uint32_t>(result, indices[i]);
    return result;
}

AABB FromMinMax(const Vector3f& minimum, const Vector3f& maximum)
{
    return AABB((maximum + minimum) * 0.5f, (maximum - minimum) * 0.5f);
}
} // namespace

void BlendShapeData::Clear()
{
    vertices.clear();
    shapes.clear();
    channels.clear();
    fullWeights.clear();
}

SharedMeshData::SharedMeshData(MemoryLabel label)
    : ThreadSharedObject(kMemVertexData), indexBuffer(label), subMeshes(label), bindPoses(label), boneWeights(label),
      twoInfluenceWeights(label), oneInfluenceBones(label)
{
}

SharedMeshData::SharedMeshData(const SharedMeshData& other)
    : ThreadSharedObject(kMemVertexData), vertexData(other.vertexData), indexBuffer(other.indexBuffer),
      subMeshes(other.subMeshes), bindPoses(other.bindPoses), boneWeights(other.boneWeights),
      twoInfluenceWeights(other.twoInfluenceWeights), oneInfluenceBones(other.oneInfluenceBones)
{
}

void MeshUserListNode::Unlink()
{
    if (previous == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = nullptr;
    next = nullptr;
}

Mesh::Mesh(MemoryLabel label) : NamedObject(label)
{
    m_SharedData = MIREL_NEW(SharedMeshData, kMemVertexData, label);
    m_SharedData->subMeshes.push_back(SubMesh());
    m_RenderingData = MIREL_NEW(SharedMeshRenderingData, kMemVertexData, kMemVertexData);
    m_Users.previous = &m_Users;
    m_Users.next = &m_Users;
    m_CollisionShapes.Reset();
}

Mesh::~Mesh()
{
    ReleaseResources();
}

void Mesh::ReleaseResources()
{
    m_CollisionShapes.Release();
    if (m_SharedData != nullptr)
        m_SharedData->Release();
    DeleteSkinBuffers();
    // Holders that still reference the record see no buffers from now on.
    if (m_RenderingData != nullptr)
    {
        m_RenderingData->ReleaseBuffers();
        m_RenderingData->Release();
    }
    m_SharedData = nullptr;
    m_RenderingData = nullptr;
    // Ids outlive no allocator: a mesh still alive after the clean-up pass has nothing to give back.
    if (m_SortHandle != 0 && s_MeshSortIdAllocator.IsCreated())
        s_MeshSortIdAllocator->Free(m_SortHandle);
    m_SortHandle = 0;
    m_SortID = 0;
}

void Mesh::CleanupBeforeDestroy()
{
    NotifyUsers(kOnDidModifyMeshDelete);
    while (m_Users.next != &m_Users)
        m_Users.next->Unlink();
    NotifyIntermediateUsers(m_IntermediateUsers, kIntermediateResourceDestroyed);
    MarkVerticesChanged();
    m_StateFlags |= kIndicesChanged;
    ReleaseResources();
    NamedObject::CleanupBeforeDestroy();
}

void Mesh::InitializeAfterLoad(int awakeMode)
{
    NamedObject::InitializeAfterLoad(awakeMode);
    ApplyLoadPolicy();
    // Before the initialize pass there are no ids to give: the mesh sorts as 0.
    if (m_SortID == 0 && s_MeshSortIdAllocator.IsCreated())
    {
        m_SortHandle = s_MeshSortIdAllocator->Allocate();
        m_SortID = HandleAllocator::GetIndex(m_SortHandle);
    }
}

void RegisterMeshSortIdAllocatorModule(RuntimeCallbackRegistry& registry)
{
    s_MeshSortIdAllocator.Register(registry, 0);
}

void Mesh::PrepareAfterLoadThreaded()
{
    m_CollisionShapes.Prebuild(*this, m_MeshUsageFlags);
}

// --- Shared data ---

void Mesh::UnshareMeshData()
{
    if (m_SharedData->GetRefCount() == 1)
        return;
    SharedMeshData* copy = MIREL_NEW(SharedMeshData, kMemVertexData, *m_SharedData);
    m_SharedData->Release();
    m_SharedData = copy;
}

SharedMeshData* Mesh::AcquireSharedData()
{
    m_SharedData->AddRef();
    return m_SharedData;
}

SharedMeshRenderingData* Mesh::AcquireSharedRenderingData()
{
    m_RenderingData->AddRef();
    return m_RenderingData;
}

void Mesh::GetVertexDataInfo(VertexDataInfo& out) const
{
    const VertexData& data = m_SharedData->vertexData;
    std::memcpy(out.channels, data.GetChannels(), sizeof(out.channels));
    std::memcpy(out.streams, data.GetStreams(), sizeof(out.streams));
    out.data = data.GetDataPtr();
    out.dataSize = data.GetDataSize();
    out.vertexCount = data.GetVertexCount();
}

// --- Layout ---

void Mesh::GetStreamSplit(StreamMasks& out) const
{
    if (!m_SharedData->boneWeights.empty() || !m_Shapes.channels.empty())
    {
        std::memcpy(out, kSkinningStreamSplit, sizeof(StreamMasks));
        return;
    }
    GetStreamChannelMasks(m_SharedData->vertexData, out);
    out[0] = 0xFF & ~(out[1] | out[2] | out[3]);
}

void Mesh::ResizeVertices(uint32_t count, uint32_t wanted, uint32_t forced, const ChannelFormats& formats,
                          const StreamMasks& streams)
{
    const uint32_t current = GetAvailableChannels();
    const uint32_t add = forced | (wanted & ~current);
    const uint32_t remove = current & ~wanted;
    if (count == GetVertexCount() && add == 0 && remove == 0)
        return;
    UnshareMeshData();
    if ((add & kShaderChannelColorMask) && (current & kShaderChannelColorMask) &&
        formats[kShaderChannelColor].format != kChannelFormatColor)
        RestoreColorOrder(true);
    m_SharedData->vertexData.Resize(count, add, remove, streams, formats);
    if (!m_SharedData->boneWeights.empty())
        m_SharedData->boneWeights.resize(count, BoneInfluence());
    MarkVerticesChanged();
}

void Mesh::ResizeVerticesDefault(uint32_t count, uint32_t wanted)
{
    StreamMasks streams;
    GetStreamSplit(streams);
    ResizeVertices(count, wanted, 0, kDefaultChannelFormats, streams);
}

void Mesh::ResizeVerticesWithFormats(uint32_t count, uint32_t wanted, uint32_t forced, const ChannelFormats& formats)
{
    StreamMasks streams;
    GetStreamSplit(streams);
    ResizeVertices(count, wanted, forced, formats, streams);
}

void Mesh::SetChannelFormat(int channel, int format, int dimension)
{
    UnshareMeshData();
    ChannelFormats formats = {};
    formats[channel] = {uint8_t(format), uint8_t(dimension)};
    StreamMasks streams;
    GetStreamSplit(streams);
    m_SharedData->vertexData.Resize(GetVertexCount(), 1u << channel, 0, streams, formats);
    MarkVerticesChanged();
}

void Mesh::RemoveChannel(int channel)
{
    UnshareMeshData();
    StreamMasks streams;
    GetStreamSplit(streams);
    m_SharedData->vertexData.Resize(GetVertexCount(), 0, 1u << channel, streams, kDefaultChannelFormats);
    MarkVerticesChanged();
}

StrideIterator Mesh::GetChannelView(int channel, int format, int minimumDimension)
{
    VertexData& data = m_SharedData->vertexData;
    const ChannelInfo& info = data.GetChannel(channel);
    if (!data.HasChannel(channel) || info.format != format || info.dimension < minimumDimension)
        return {};
    StrideIterator view;
    view.pointer = data.GetChannelPointer(channel);
    view.stride = view.pointer != nullptr ? data.GetChannelStride(channel) : 0;
    return view;
}

// --- Vertex channels ---

void Mesh::SetVertices(const Vector3f* positions, uint32_t count)
{
    if (count > kMaxVertexCount)
    {
        LogMeshError("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", *this);
        return;
    }
    const uint32_t oldCount = GetVertexCount();
    if (count < oldCount)
    {
        const uint16_t* indices = m_SharedData->GetIndices();
        for (uint32_t i = 0, n = m_SharedData->GetIndexCount(); i < n; ++i)
        {
            if (indices[i] >= count)
            {
                LogMeshError("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                             "referenced by the triangles array.",
                             *this);
                return;
            }
        }
    }
    UnshareMeshData();
    if (count != oldCount)
    {
        const uint32_t current = GetAvailableChannels();
        StreamMasks streams;
        GetStreamSplit(streams);
        ResizeVertices(count, current | kPositionMask, 0, kDefaultChannelFormats, streams);
        const uint32_t others = current & ~kPositionMask;
        if (count > oldCount && oldCount > 0 && others != 0)
            m_SharedData->vertexData.SetDefaultChannelValues(oldCount, count - oldCount, others);
    }
    WriteChannel(kShaderChannelVertex, kDefaultChannelFormats[kShaderChannelVertex], positions, count);
    MarkDataDirty(kPositionMask, false);
    if (count != oldCount)
        RecalculateBounds();
}

bool Mesh::PrepareChannelWrite(int channel, const void* values, uint32_t count, const char* name)
{
    UnshareMeshData();
    const bool isTexCoord = channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord3;
    if (values == nullptr || count == 0)
    {
        RemoveChannel(channel);
        if (channel == kShaderChannelColor)
            m_StateFlags &= uint8_t(~kColorsInDeviceOrder);
        if (isTexCoord)
            MarkDataDirty(1u << channel, false);
        else
        {
            MarkVerticesChanged(1u << channel);
            NotifyUsers(kOnDidModifyMesh);
        }
        return false;
    }
    if (count != GetVertexCount())
    {
        LogFormatted(kLogError, __FILE__, __LINE__,
                     "Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                     name);
        return false;
    }
    return true;
}

void Mesh::WriteChannel(int channel, ChannelFormat format, const void* values, uint32_t count)
{
    VertexData& data = m_SharedData->vertexData;
    const ChannelInfo& info = data.GetChannel(channel);
    if (!data.HasChannel(channel) || info.format != format.format || info.dimension != format.dimension)
        SetChannelFormat(channel, format.format, format.dimension);
    if (count == 0 || data.GetDataPtr() == nullptr)
        return;
    VertexData wrapped = VertexData::WrapArray(const_cast<void*>(values), count, channel, format);
    VertexData::CopyChannelsTo(std::min(count, data.GetVertexCount()), 1u << channel, wrapped, data);
    wrapped.ReleaseWrapped();
}

void Mesh::ReadChannel(int channel, ChannelFormat format, void* out) const
{
    const VertexData& data = m_SharedData->vertexData;
    if (!data.HasChannel(channel) || data.GetDataPtr() == nullptr)
        return;
    VertexData wrapped = VertexData::WrapArray(out, data.GetVertexCount(), channel, format);
    VertexData::CopyChannelsTo(data.GetVertexCount(), 1u << channel, data, wrapped);
    wrapped.ReleaseWrapped();
}

void Mesh::SetNormals(const Vector3f* normals, uint32_t count)
{
    if (!PrepareChannelWrite(kShaderChannelNormal, normals, count, "normals"))
        return;
    WriteChannel(kShaderChannelNormal, kDefaultChannelFormats[kShaderChannelNormal], normals, count);
    MarkVerticesChanged(kShaderChannelNormalMask);
    NotifyUsers(kOnDidModifyMesh);
}

void Mesh::SetTangents(const float* tangents, uint32_t count)
{
    if (!PrepareChannelWrite(kShaderChannelTangent, tangents, count, "tangents"))
        return;
    WriteChannel(kShaderChannelTangent, kDefaultChannelFormats[kShaderChannelTangent], tangents, count);
    MarkVerticesChanged(kShaderChannelTangentMask);
    NotifyUsers(kOnDidModifyMesh);
}

void Mesh::SetUV(int index, const float* uv, uint32_t count)
{
    SetVertexChannelChecked(index, uv, 2, count);
}

void Mesh::SetVertexChannelChecked(int index, const float* values, int components, uint32_t count)
{
    if (index < 0 || index > 3 || components < 1 || components > 4)
        return;
    const int channel = kShaderChannelTexCoord0 + index;
    if (!PrepareChannelWrite(channel, values, count, kUVNames[index]))
        return;
    WriteChannel(channel, {kChannelFormatFloat, uint8_t(components)}, values, count);
    MarkDataDirty(1u << channel, false);
}

void Mesh::SetColors32(const ColorRGBA32* colors, uint32_t count)
{
    if (!PrepareChannelWrite(kShaderChannelColor, colors, count, "colors"))
        return;
    WriteChannel(kShaderChannelColor, kDefaultChannelFormats[kShaderChannelColor], colors, count);
    if (GetGraphicsCaps().usesDeviceColorOrder)
        m_StateFlags |= kColorsInDeviceOrder;
    else
        m_StateFlags &= uint8_t(~kColorsInDeviceOrder);
    MarkVerticesChanged(kShaderChannelColorMask);
    NotifyUsers(kOnDidModifyMesh);
}

void Mesh::SetColors(const ColorRGBAf* colors, uint32_t count)
{
    if (!PrepareChannelWrite(kShaderChannelColor, colors, count, "colors"))
        return;
    WriteChannel(kShaderChannelColor, {kChannelFormatFloat, 4}, colors, count);
    m_StateFlags &= uint8_t(~kColorsInDeviceOrder);
    MarkVerticesChanged(kShaderChannelColorMask);
    NotifyUsers(kOnDidModifyMesh);
}

void Mesh::GetVertices(Vector3f* out) const
{
    ReadChannel(kShaderChannelVertex, {kChannelFormatFloat, 3}, out);
}

void Mesh::GetNormals(Vector3f* out) const
{
    ReadChannel(kShaderChannelNormal, {kChannelFormatFloat, 3}, out);
}

void Mesh::GetTangents(float* out) const
{
    ReadChannel(kShaderChannelTangent, {kChannelFormatFloat, 4}, out);
}

void Mesh::GetUV(int index, float* out, int components) const
{
    if (index >= 0 && index <= 3 && components >= 1 && components <= 4)
        ReadChannel(kShaderChannelTexCoord0 + index, {kChannelFormatFloat, uint8_t(components)}, out);
}

void Mesh::GetColors32(ColorRGBA32* out) const
{
    ReadChannel(kShaderChannelColor, {kChannelFormatColor, 4}, out);
}

void Mesh::GetColors(ColorRGBAf* out) const
{
    ReadChannel(kShaderChannelColor, {kChannelFormatFloat, 4}, out);
}

// --- Indices ---

void Mesh::SetSubMeshCount(uint32_t count, bool recalculateBounds)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    if (count == 0)
    {
        data.indexBuffer.clear();
        data.subMeshes.clear();
        return;
    }
    const size_t current = data.subMeshes.size();
    if (count < current)
    {
        data.indexBuffer.resize(std::min<size_t>(data.subMeshes[count].firstByte, data.indexBuffer.size()));
        data.subMeshes.resize(count);
        return;
    }
    if (count == current)
        return;
    SubMesh appended;
    appended.firstByte = uint32_t(data.indexBuffer.size());
    data.subMeshes.resize(count, appended);
    if (recalculateBounds)
        RecalculateBounds();
}

bool Mesh::SetTriangles(const void* indices, uint32_t count, uint32_t subMesh, int topology, uint32_t flags)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    if (indices == nullptr && count > 0 && (flags & kSizeOnly) == 0)
    {
        LogMeshError("failed setting triangles. triangles is NULL", *this);
        return false;
    }
    if (subMesh >= data.subMeshes.size())
    {
        LogMeshError("Failed setting triangles. Submesh index is out of bounds.", *this);
        return false;
    }
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        LogMeshError("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
                     *this);
        return false;
    }
    const uint32_t vertexCount = GetVertexCount();
    auto indexAt = [&](uint32_t i) -> uint32_t {
        return (flags & kSource16Bit) ? static_cast<const uint16_t*>(indices)[i]
                                      : uint32_t(static_cast<const int32_t*>(indices)[i]);
    };
    if ((flags & kSizeOnly) == 0)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            if (indexAt(i) >= vertexCount)
            {
                char message[160];
                std::snprintf(message, sizeof(message),
                              "Failed setting triangles. Some indices are referencing out of bounds vertices. "
                              "IndexCount: %d, VertexCount: %d",
                              int(count), int(vertexCount));
                LogMeshError(message, *this);
                return false;
            }
        }
    }

    // The sub-mesh's range becomes 2 x count bytes: growing adds zeros at its end, shrinking drops
    // bytes from its start.
    SubMesh& target = data.subMeshes[subMesh];
    const size_t bufferSize = data.indexBuffer.size();
    const size_t begin = std::min<size_t>(target.firstByte, bufferSize);
    const size_t oldBytes = std::min<size_t>(size_t(target.indexCount) * 2, bufferSize - begin);
    const size_t newBytes = size_t(count) * 2;
    dynamic_array<uint8_t> rebuilt(data.indexBuffer.get_memory_label());
    rebuilt.resize(bufferSize - oldBytes + newBytes, 0);
    // Empty ranges skip the copy: either side may be an array without storage.
    auto copy = [](uint8_t* to, const uint8_t* from, size_t bytes) {
        if (bytes != 0)
            std::memcpy(to, from, bytes);
    };
    copy(rebuilt.data(), data.indexBuffer.data(), begin);
    if (newBytes >= oldBytes)
        copy(rebuilt.data() + begin, data.indexBuffer.data() + begin, oldBytes);
    else
        copy(rebuilt.data() + begin, data.indexBuffer.data() + begin + (oldBytes - newBytes), newBytes);
    copy(rebuilt.data() + begin + newBytes, data.indexBuffer.data() + begin + oldBytes, bufferSize - begin - oldBytes);
    data.indexBuffer = std::move(rebuilt);
    target.firstByte = uint32_t(begin);
    target.indexCount = count;
    target.topology = topology;
    for (size_t j = size_t(subMesh) + 1; j < data.subMeshes.size(); ++j)
        data.subMeshes[j].firstByte = data.subMeshes[j - 1].firstByte + 2 * data.subMeshes[j - 1].indexCount;
    if ((flags & kSizeOnly) == 0)
    {
        uint16_t* out = reinterpret_cast<uint16_t*>(data.indexBuffer.data() + begin);
        for (uint32_t i = 0; i < count; ++i)
            out[i] = uint16_t(indexAt(i));
    }

    if (flags & kWholeMesh)
    {
        SubMesh& first = data.subMeshes[0];
        first.firstVertex = 0;
        first.vertexCount = vertexCount;
        first.localAABB = m_LocalAABB;
    }
    else
    {
        const uint16_t* range = GetSubMeshIndices(subMesh);
        uint32_t lowest = UINT32_MAX;
        uint32_t highest = 0;
        for (uint32_t i = 0; range != nullptr && i < count; ++i)
        {
            lowest = std::min<uint32_t>(lowest, range[i]);
            highest = std::max<uint32_t>(highest, range[i]);
        }
        target.firstVertex = count > 0 ? lowest : 0;
        target.vertexCount = count > 0 ? highest - lowest + 1 : 0;
        if ((flags & kKeepBounds) == 0)
        {
            RecalculateSubMeshBounds(target);
            NotifyBoundsChanged();
        }
    }
    if (flags & kMarkCollisionStale)
        m_CollisionShapes.MarkChanged();
    MarkDataDirty(0, true);
    return true;
}

const uint16_t* Mesh::GetSubMeshIndices(uint32_t subMesh) const
{
    const SharedMeshData& data = *m_SharedData;
    if (subMesh >= data.subMeshes.size() || data.indexBuffer.empty())
        return nullptr;
    const SubMesh& range = data.subMeshes[subMesh];
    // The whole range, not only its start, must lie inside the buffer.
    if (uint64_t(range.firstByte) + uint64_t(range.indexCount) * 2 > data.indexBuffer.size() ||
        range.firstByte >= data.indexBuffer.size() || (range.firstByte & 1) != 0)
        return nullptr;
    return reinterpret_cast<const uint16_t*>(data.indexBuffer.data() + range.firstByte);
}

void Mesh::GetSubMeshTriangles(dynamic_array<uint32_t>& out, uint32_t subMesh) const
{
    out.clear();
    if (subMesh >= GetSubMeshCount())
    {
        LogMeshError("Failed getting triangles. Submesh index is out of bounds.", *this);
        return;
    }
    const SubMesh& range = GetSubMesh(subMesh);
    const uint16_t* indices = GetSubMeshIndices(subMesh);
    if (range.topology == kPrimitiveLines || range.topology == kPrimitiveLineStrip ||
        range.topology == kPrimitivePoints)
    {
        LogMeshError("Failed getting triangles. Submesh topology is lines or points.", *this);
        return;
    }
    if (indices == nullptr)
        return;
    if (range.topology == kPrimitiveTriangles)
    {
        out.resize(range.indexCount);
        for (uint32_t i = 0; i < range.indexCount; ++i)
            out[i] = indices[i];
    }
    else if (range.topology == kPrimitiveQuads)
    {
        for (uint32_t q = 0; q + 4 <= range.indexCount; q += 4)
        {
            const uint32_t quad[6] = {indices[q], indices[q + 1], indices[q + 2],
                                      indices[q], indices[q + 2], indices[q + 3]};
            for (uint32_t index : quad)
                out.push_back(index);
        }
    }
    else if (range.topology == kPrimitiveTriangleStrip)
        AppendStripAsTriangles32(indices, range.indexCount, out);
}

void Mesh::GetTriangles(dynamic_array<uint32_t>& out) const
{
    out.clear();
    dynamic_array<uint32_t> part(kMemTempAlloc);
    for (uint32_t s = 0; s < GetSubMeshCount(); ++s)
    {
        GetSubMeshTriangles(part, s);
        for (uint32_t index : part)
            out.push_back(index);
    }
}

void Mesh::GetIndices(dynamic_array<uint32_t>& out, uint32_t subMesh) const
{
    out.clear();
    if (subMesh >= GetSubMeshCount())
    {
        LogMeshError("Failed getting indices. Submesh index is out of bounds.", *this);
        return;
    }
    const uint16_t* indices = GetSubMeshIndices(subMesh);
    if (indices == nullptr)
        return;
    out.resize(GetSubMesh(subMesh).indexCount);
    for (uint32_t i = 0; i < out.size(); ++i)
        out[i] = indices[i];
}

bool Mesh::GetTriangle(uint32_t triangle, uint32_t* out) const
{
    dynamic_array<uint32_t> all(kMemTempAlloc);
    GetTriangles(all);
    if (uint64_t(triangle) * 3 + 2 >= all.size())
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = all[size_t(triangle) * 3 + size_t(i)];
    return true;
}

SubMeshDrawRange GetSubMeshRange(const SubMesh& s, bool tessellationActive)
{
    SubMeshDrawRange range = {s.topology, s.firstByte, s.indexCount, s.baseVertex, s.firstVertex, s.vertexCount,
                              s.reserved};
    if ((tessellationActive && s.topology == kPrimitiveTriangleStrip) ||
        (!tessellationActive && s.topology == kPrimitiveQuads))
    {
        range.topology = kPrimitiveTriangles;
        range.firstByte = s.triangleListFirstByte;
        range.indexCount = s.triangleListIndexCount;
    }
    return range;
}

SubMeshDrawRange Mesh::GetSubMeshDrawRange(uint32_t subMesh, bool stripsAsLists) const
{
    return GetSubMeshRange(GetSubMesh(subMesh), stripsAsLists);
}

uint32_t Mesh::GetPrimitiveCount() const
{
    uint32_t total = 0;
    for (const SubMesh& s : m_SharedData->subMeshes)
    {
        const uint32_t n = s.indexCount;
        switch (s.topology)
        {
        case kPrimitiveTriangles: total += n / 3; break;
        case kPrimitiveTriangleStrip: total += n >= 2 ? n - 2 : 0; break;
        case kPrimitiveQuads: total += (n / 4) * 2; break;
        case kPrimitiveLines: total += n / 2; break;
        case kPrimitiveLineStrip: total += n >= 1 ? n - 1 : 0; break;
        case kPrimitivePoints: total += n; break;
        default: break;
        }
    }
    return total;
}

void Mesh::SwapIndexBytes()
{
    UnshareMeshData();
    dynamic_array<uint8_t>& bytes = m_SharedData->indexBuffer;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

// --- Skinning ---

bool Mesh::SetBoneWeights(const BoneInfluence* weights, uint32_t count)
{
    UnshareMeshData();
    ClearSkinCache();
    if (count == 0 || weights == nullptr)
        m_SharedData->boneWeights.clear();
    else if (count != GetVertexCount())
    {
        LogMeshError("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                     "Mesh.vertices array.",
                     *this);
        return false;
    }
    else
    {
        m_SharedData->boneWeights.assign(weights, weights + count);
        NotifyUsers(kOnDidModifyMesh);
    }
    ConvertUnsupportedVertexFormats();
    return true;
}

void Mesh::SetBindposes(const Matrix4x4f* matrices, uint32_t count)
{
    UnshareMeshData();
    m_SharedData->bindPoses.assign(matrices, matrices + count);
}

void Mesh::ClearSkinCache()
{
    m_BoneBounds.clear();
    m_SharedData->twoInfluenceWeights.clear();
    m_SharedData->oneInfluenceBones.clear();
    m_MaxBoneIndex = -1;
}

const void* Mesh::GetBoneWeightsForInfluences(int influences)
{
    SharedMeshData& data = *m_SharedData;
    if (data.boneWeights.empty())
        return nullptr;
    if (influences == 4)
        return data.boneWeights.data();
    if (influences == 2)
    {
        if (data.twoInfluenceWeights.size() != data.boneWeights.size())
        {
            data.twoInfluenceWeights.resize(data.boneWeights.size());
            for (size_t i = 0; i < data.boneWeights.size(); ++i)
            {
                const BoneInfluence& b = data.boneWeights[i];
                const float sum = b.weight[0] + b.weight[1];
                BoneInfluenceTwo& out = data.twoInfluenceWeights[i];
                // Both weights zero would divide 0 by 0: the vertex follows its first bone alone.
                out.weight[0] = sum > 0.0f ? b.weight[0] / sum : 1.0f;
                out.weight[1] = sum > 0.0f ? b.weight[1] / sum : 0.0f;
                out.boneIndex[0] = b.boneIndex[0];
                out.boneIndex[1] = b.boneIndex[1];
            }
        }
        return data.twoInfluenceWeights.data();
    }
    if (influences == 1)
    {
        if (data.oneInfluenceBones.size() != data.boneWeights.size())
        {
            data.oneInfluenceBones.resize(data.boneWeights.size());
            for (size_t i = 0; i < data.boneWeights.size(); ++i)
                data.oneInfluenceBones[i] = data.boneWeights[i].boneIndex[0];
        }
        return data.oneInfluenceBones.data();
    }
    return nullptr;
}

const dynamic_array<BoneBounds>& Mesh::GetBoneBounds()
{
    const SharedMeshData& data = *m_SharedData;
    const size_t boneCount = data.bindPoses.size();
    if (m_BoneBounds.size() == boneCount)
        return m_BoneBounds;
    if (m_MaxBoneIndex == -1)
    {
        int32_t largest = 0;
        for (const BoneInfluence& b : data.boneWeights)
        {
            for (int32_t index : b.boneIndex)
            {
                if (index < 0)
                {
                    largest = -2;
                    break;
                }
                largest = std::max(largest, index);
            }
            if (largest == -2)
                break;
        }
        m_MaxBoneIndex = largest;
    }
    if (m_MaxBoneIndex < 0 && !data.boneWeights.empty())
    {
        LogMeshError("Bone influences index is not within the number of bones.", *this);
        m_BoneBounds.clear();
        return m_BoneBounds;
    }
    if (!data.boneWeights.empty() && size_t(m_MaxBoneIndex) >= boneCount)
    {
        LogMeshError("Bone influences index is not within the number of bones.", *this);
        m_BoneBounds.clear();
        return m_BoneBounds;
    }
    const float inf = std::numeric_limits<float>::infinity();
    m_BoneBounds.resize(boneCount, BoneBounds{{inf, inf, inf}, {-inf, -inf, -inf}});
    const uint32_t vertexCount = GetVertexCount();
    if (data.boneWeights.size() != vertexCount || vertexCount == 0)
        return m_BoneBounds;
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    positions.resize(vertexCount);
    GetVertices(positions.data());
    dynamic_array<Vector3f> lows(kMemTempAlloc);
    dynamic_array<Vector3f> highs(kMemTempAlloc);
    lows.assign(positions.data(), positions.data() + vertexCount);
    highs.assign(positions.data(), positions.data() + vertexCount);
    for (const BlendShapeVertex& v : m_Shapes.vertices)
    {
        if (v.index < vertexCount)
            Widen(lows[v.index], highs[v.index], positions[v.index] + v.vertex);
    }
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const BoneInfluence& b = data.boneWeights[i];
        for (int k = 0; k < 4; ++k)
        {
            if (!(b.weight[k] > 0.0f))
                continue;
            const Matrix4x4f& pose = data.bindPoses[size_t(b.boneIndex[k])];
            BoneBounds& box = m_BoneBounds[size_t(b.boneIndex[k])];
            Widen(box.min, box.max, pose.MultiplyPoint3(lows[i]));
            Widen(box.min, box.max, pose.MultiplyPoint3(highs[i]));
        }
    }
    return m_BoneBounds;
}

bool Mesh::SetBlendShapeData(const BlendShapeData& shapes)
{
    m_Shapes.vertices = shapes.vertices;
    m_Shapes.shapes = shapes.shapes;
    m_Shapes.channels = shapes.channels;
    m_Shapes.fullWeights = shapes.fullWeights;
    ValidateAfterRead();
    const bool kept = m_Shapes.channels.size() == shapes.channels.size();
    RecalculateBounds();
    return kept;
}

// --- Whole mesh ---

void Mesh::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    const uint32_t channels = GetAvailableChannels();
    data.subMeshes.clear();
    data.subMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    data.indexBuffer.clear();
    if (GetVertexCount() > 0)
    {
        if (keepVertexLayout)
        {
            StreamMasks streams;
            GetStreamChannelMasks(data.vertexData, streams);
            data.vertexData.Resize(0, 0, 0, streams, kDefaultChannelFormats);
        }
        else
        {
            VertexData empty;
            data.vertexData.Swap(empty);
            MarkVerticesChanged();
        }
    }
    data.boneWeights.clear();
    m_StateFlags &= uint8_t(~kColorsInDeviceOrder);
    ClearSkinCache();
    MarkDataDirty(channels, true);
}

void Mesh::RecalculateSubMeshBounds(SubMesh& subMesh) const
{
    const uint32_t vertexCount = GetVertexCount();
    const size_t index = size_t(&subMesh - m_SharedData->subMeshes.data());
    const uint16_t* indices = GetSubMeshIndices(uint32_t(index));
    const uint8_t* positions = GetVertexData().GetChannelPointer(kShaderChannelVertex);
    const ChannelInfo& info = GetVertexData().GetChannel(kShaderChannelVertex);
    if (indices == nullptr || subMesh.indexCount == 0 || positions == nullptr || info.format != kChannelFormatFloat ||
        info.dimension < 3)
    {
        subMesh.localAABB = AABB::Zero;
        return;
    }
    const uint32_t stride = GetVertexData().GetChannelStride(kShaderChannelVertex);
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f minimum(inf, inf, inf);
    Vector3f maximum(-inf, -inf, -inf);
    bool any = false;
    for (uint32_t i = 0; i < subMesh.indexCount; ++i)
    {
        if (indices[i] >= vertexCount)
            continue;
        Vector3f p;
        std::memcpy(&p, positions + size_t(indices[i]) * stride, sizeof(p));
        Widen(minimum, maximum, p);
        any = true;
    }
    subMesh.localAABB = any ? FromMinMax(minimum, maximum) : AABB::Zero;
}

void Mesh::NotifyBoundsChanged()
{
    NotifyUsers(kOnDidModifyMeshBounds);
    NotifyIntermediateUsers(m_IntermediateUsers, kIntermediateResourceBoundsChanged);
}

void Mesh::RecalculateBounds()
{
    UnshareMeshData();
    const uint32_t vertexCount = GetVertexCount();
    // Without positions the count is backed by no bytes (a damaged layout keeps its count).
    if (vertexCount == 0 || GetVertexData().GetChannelPointer(kShaderChannelVertex) == nullptr)
        m_LocalAABB = AABB::Zero;
    else
    {
        dynamic_array<Vector3f> positions(kMemTempAlloc);
        positions.resize(vertexCount);
        GetVertices(positions.data());
        const float inf = std::numeric_limits<float>::infinity();
        Vector3f minimum(inf, inf, inf);
        Vector3f maximum(-inf, -inf, -inf);
        for (const Vector3f& p : positions)
            Widen(minimum, maximum, p);
        for (const BlendShapeVertex& v : m_Shapes.vertices)
        {
            if (v.index < vertexCount)
                Widen(minimum, maximum, positions[v.index] + v.vertex);
        }
        m_LocalAABB = FromMinMax(minimum, maximum);
    }
    for (SubMesh& s : m_SharedData->subMeshes)
        RecalculateSubMeshBounds(s);
    NotifyBoundsChanged();
}

void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

void Mesh::RecalculateNormals()
{
    UnshareMeshData();
    const uint32_t vertexCount = GetVertexCount();
    if (vertexCount > 0 && GetVertexData().GetChannelPointer(kShaderChannelVertex) != nullptr)
    {
        const VertexData& data = GetVertexData();
        if (data.GetChannel(kShaderChannelVertex).format != kChannelFormatFloat ||
            data.GetChannel(kShaderChannelVertex).dimension != 3)
            SetChannelFormat(kShaderChannelVertex, kChannelFormatFloat, 3);
        if (!data.HasChannel(kShaderChannelNormal) || data.GetChannel(kShaderChannelNormal).format != kChannelFormatFloat ||
            data.GetChannel(kShaderChannelNormal).dimension != 3)
            SetChannelFormat(kShaderChannelNormal, kChannelFormatFloat, 3);
        dynamic_array<Vector3f> positions(kMemTempAlloc);
        positions.resize(vertexCount);
        GetVertices(positions.data());
        dynamic_array<Vector3f> normals(kMemTempAlloc);
        normals.resize(vertexCount, Vector3f());
        dynamic_array<uint32_t> triangles(kMemTempAlloc);
        GetTriangles(triangles);
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
            if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
                continue;
            const Vector3f n = Cross(positions[b] - positions[a], positions[c] - positions[a]);
            normals[a] = normals[a] + n;
            normals[b] = normals[b] + n;
            normals[c] = normals[c] + n;
        }
        for (Vector3f& n : normals)
        {
            const float length = Magnitude(n);
            if (length > 0.0f)
                n = n / length;
        }
        WriteChannel(kShaderChannelNormal, {kChannelFormatFloat, 3}, normals.data(), vertexCount);
    }
    MarkVerticesChanged(kShaderChannelNormalMask);
    NotifyUsers(kOnDidModifyMesh);
}

void Mesh::MarkVerticesChanged(uint32_t channels)
{
    m_StateFlags |= kVerticesChanged;
    m_ChangedChannels |= channels;
}

void Mesh::MarkDataDirty(uint32_t changedChannels, bool indicesChanged)
{
    if (changedChannels != 0)
        MarkVerticesChanged(changedChannels);
    if (indicesChanged)
        m_StateFlags |= kIndicesChanged;
    if ((changedChannels & kPositionMask) || indicesChanged)
    {
        m_CollisionShapes.MarkChanged();
        m_BoneBounds.clear();
    }
    NotifyUsers(kOnDidModifyMesh);
}

void Mesh::NotifyUsers(const MessageDescriptor& message)
{
    MessagePayload payload;
    payload.parameterClassId = kClassID;
    payload.value.pointer = this;
    // The successor is read first: a receiver may unlink its own node.
    for (MeshUserListNode* node = m_Users.next; node != &m_Users && node != nullptr;)
    {
        MeshUserListNode* next = node->next;
        if (node->owner != nullptr)
            SendMessageToComponent(*node->owner, message, payload);
        node = next;
    }
}

void Mesh::AddUser(MeshUserListNode& node)
{
    node.Unlink();
    node.previous = m_Users.previous;
    node.next = &m_Users;
    m_Users.previous->next = &node;
    m_Users.previous = &node;
}

size_t Mesh::GetUserCount() const
{
    size_t count = 0;
    for (const MeshUserListNode* node = m_Users.next; node != &m_Users; node = node->next)
        ++count;
    return count;
}

void Mesh::ConvertColorsToDeviceOrder(bool)
{
    // Both orders are the same bytes on this platform: only the flag moves.
    if (GetVertexData().GetChannel(kShaderChannelColor).format != kChannelFormatColor ||
        !GetVertexData().HasChannel(kShaderChannelColor))
    {
        m_StateFlags &= uint8_t(~kColorsInDeviceOrder);
        return;
    }
    if (GetGraphicsCaps().usesDeviceColorOrder)
        m_StateFlags |= kColorsInDeviceOrder;
    else
        m_StateFlags &= uint8_t(~kColorsInDeviceOrder);
}

void Mesh::RestoreColorOrder(bool)
{
    m_StateFlags &= uint8_t(~kColorsInDeviceOrder);
}

void Mesh::ConvertUnsupportedVertexFormats()
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const VertexData& data = GetVertexData();
    ChannelFormats formats;
    GetChannelFormats(data.GetChannels(), formats);
    uint32_t converted = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!data.HasChannel(c))
            continue;
        const int format = data.GetChannel(c).format;
        if ((format == kChannelFormatFloat16 && !caps.supportsHalfVertexFormat) ||
            (format == kChannelFormatByte && !caps.supportsByteVertexFormat))
        {
            converted |= 1u << c;
            formats[c].format = kChannelFormatFloat;
            if (c == kShaderChannelNormal)
                formats[c].dimension = 3;
        }
    }
    UnshareMeshData();
    StreamMasks streams;
    GetStreamSplit(streams);
    m_SharedData->vertexData.Resize(GetVertexCount(), converted, 0, streams, formats);
    ConvertColorsToDeviceOrder(true);
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    const uint32_t channels = source.GetAvailableChannels();
    if (&source != this)
    {
        data.vertexData = source.GetVertexData();
        data.indexBuffer = source.GetSharedData().indexBuffer;
        data.subMeshes = source.GetSharedData().subMeshes;
        data.boneWeights = source.GetSharedData().boneWeights;
    }
    const uint32_t count = GetVertexCount();
    // Positions, normals and tangents are rewritten in floats whatever they were stored in.
    dynamic_array<Vector3f> vectors(kMemTempAlloc);
    vectors.resize(count);
    if (GetVertexData().HasChannel(kShaderChannelVertex))
    {
        source.GetVertices(vectors.data());
        for (Vector3f& p : vectors)
            p = matrix.MultiplyPoint3(p);
        WriteChannel(kShaderChannelVertex, kDefaultChannelFormats[kShaderChannelVertex], vectors.data(), count);
    }
    auto normalised = [](const Vector3f& v) {
        const float length = Magnitude(v);
        return length > 0.00001f ? v / length : Vector3f();
    };
    Matrix4x4f inverse;
    if (GetVertexData().HasChannel(kShaderChannelNormal))
    {
        source.GetNormals(vectors.data());
        const bool invertible = Matrix4x4f::Invert(matrix, inverse);
        for (Vector3f& n : vectors)
        {
            // The inverse transpose of the 3x3 part: a direction through the inverse's rows.
            const Vector3f t = invertible ? Vector3f(inverse.Get(0, 0) * n.x + inverse.Get(1, 0) * n.y + inverse.Get(2, 0) * n.z,
                                                     inverse.Get(0, 1) * n.x + inverse.Get(1, 1) * n.y + inverse.Get(2, 1) * n.z,
                                                     inverse.Get(0, 2) * n.x + inverse.Get(1, 2) * n.y + inverse.Get(2, 2) * n.z)
                                          : matrix.MultiplyVector3(n);
            n = normalised(t);
        }
        WriteChannel(kShaderChannelNormal, kDefaultChannelFormats[kShaderChannelNormal], vectors.data(), count);
    }
    if (GetVertexData().HasChannel(kShaderChannelTangent))
    {
        dynamic_array<float> tangents(kMemTempAlloc);
        tangents.resize(size_t(count) * 4);
        source.GetTangents(tangents.data());
        for (size_t i = 0; i < count; ++i)
        {
            const Vector3f t = normalised(matrix.MultiplyVector3(Vector3f(tangents[i * 4], tangents[i * 4 + 1], tangents[i * 4 + 2])));
            tangents[i * 4] = t.x;
            tangents[i * 4 + 1] = t.y;
            tangents[i * 4 + 2] = t.z;
        }
        WriteChannel(kShaderChannelTangent, kDefaultChannelFormats[kShaderChannelTangent], tangents.data(), count);
    }
    m_StateFlags = uint8_t((m_StateFlags & ~kColorsInDeviceOrder) | (source.m_StateFlags & kColorsInDeviceOrder));
    m_LocalAABB = source.m_LocalAABB;
    m_CollisionShapes.MarkChanged();
    MarkDataDirty(channels, true);
    ClearSkinCache();
}

Mesh* Mesh::GetInstanceForOwner(Mesh* mesh, Object& owner)
{
    const InstanceID ownerID = owner.GetInstanceID();
    if (mesh != nullptr && mesh->m_OwnerID == ownerID)
        return mesh;
    if (!IsPlayModeActive())
        LogMessage("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. Please "
                   "use MeshFilter.sharedMesh instead.",
                   0, __FILE__, __LINE__, kLogError, ownerID, 0, 0);
    if (mesh != nullptr && mesh->GetVertexCount() > 0)
    {
        auto* copy = static_cast<Mesh*>(ProduceObject(kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        CopyObjectData(*mesh, *copy);
        const std::string name = std::string(mesh->GetName()) + " Instance";
        copy->SetName(name.c_str());
        copy->m_OwnerID = ownerID;
        return copy;
    }
    Mesh* result = mesh != nullptr ? mesh : static_cast<Mesh*>(ProduceObject(kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    result->ResetToDefaults();
    result->SetName(owner.GetName());
    result->m_OwnerID = ownerID;
    result->InitializeAfterLoad(4);
    return result;
}

// --- After a read ---

void Mesh::ValidateAfterRead()
{
    SharedMeshData& data = *m_SharedData;
    const uint32_t vertexCount = GetVertexCount();
    bool emptied = false;
    for (uint32_t s = 0; s < data.subMeshes.size(); ++s)
    {
        SubMesh& range = data.subMeshes[s];
        if (range.indexCount == 0)
            continue;
        const uint16_t* indices = GetSubMeshIndices(s);
        if (indices != nullptr && LargestIndex(indices, range.indexCount) < vertexCount)
            continue;
        range.firstByte = std::min<uint32_t>(range.firstByte, uint32_t(data.indexBuffer.size()) & ~1u);
        range.indexCount = 0;
        range.firstVertex = 0;
        range.vertexCount = 0;
        emptied = true;
    }
    if (emptied)
        LogMeshError("Mesh sub-mesh ranges lie outside the index buffer or name missing vertices; they were emptied.",
                     *this);
    if (!data.boneWeights.empty() && data.boneWeights.size() != vertexCount)
    {
        LogMeshError("Mesh bone weights do not match the vertex count; they were dropped.", *this);
        data.boneWeights.clear();
    }
    bool shapesBad = !m_Shapes.fullWeights.empty() && m_Shapes.fullWeights.size() != m_Shapes.shapes.size();
    for (const MeshBlendShape& shape : m_Shapes.shapes)
        shapesBad = shapesBad || uint64_t(shape.firstVertex) + shape.vertexCount > m_Shapes.vertices.size();
    for (const BlendShapeVertex& v : m_Shapes.vertices)
        shapesBad = shapesBad || v.index >= vertexCount;
    for (const MeshBlendShapeChannel& channel : m_Shapes.channels)
        shapesBad = shapesBad || channel.frameIndex < 0 || channel.frameCount < 0 ||
                    int64_t(channel.frameIndex) + channel.frameCount > int64_t(m_Shapes.shapes.size());
    if (shapesBad)
    {
        LogMeshError("Mesh blend shapes do not match the mesh; they were dropped.", *this);
        m_Shapes.Clear();
    }
}
