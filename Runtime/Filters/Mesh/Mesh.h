#pragma once

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/RefCountedName.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Filters/Mesh/MeshPhysicsShapes.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/IntermediateUsers.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <vector>

// The geometry asset and its parts. A mesh keeps its bulk data in a reference-counted
// SharedMeshData that render-side code and jobs may hold while the main thread edits: every edit
// first makes the data private (copy on write). Components that use a mesh join its user list and
// are told when it changes or goes. Main thread, except PrepareAfterLoadThreaded (loading thread,
// before the mesh is handed over) and holders of a SharedMeshData reference, which only read.

// A sub-mesh's topology is the device's primitive type (kPrimitiveTriangles ... kPrimitivePoints).
using MeshTopology = GfxPrimitiveType;

// One range of the index buffer. The first seven fields are the draw range a device draws.
struct SubMesh
{
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t reserved = 0;
    // Where a triangle-list copy of a strip or quad range lies in the device's index buffer.
    uint32_t triangleListFirstByte = 0;
    uint32_t triangleListIndexCount = 0;
    AABB localAABB;

    static const char* GetTypeString() { return "SubMesh"; }
    static constexpr uint64_t kMinimumStoredSize = 44;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The draw range of a sub-mesh.
struct SubMeshDrawRange
{
    int32_t topology;
    uint32_t firstByte;
    uint32_t indexCount;
    uint32_t baseVertex;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t reserved;
};

// The draw range of a sub-mesh record; a strip (with tessellation active) or a quad list
// (without) is replaced by its triangle-list version with topology 0.
SubMeshDrawRange GetSubMeshRange(const SubMesh& subMesh, bool tessellationActive);

// Up to four bones per vertex, as stored: weights, then bone indices.
struct BoneInfluence
{
    float weight[4] = {};
    int32_t boneIndex[4] = {};

    static const char* GetTypeString() { return "BoneInfluence"; }
    static constexpr uint64_t kMinimumStoredSize = 32;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BoneInfluenceTwo
{
    float weight[2];
    int32_t boneIndex[2];
};

struct BoneBounds
{
    Vector3f min;
    Vector3f max;
};

struct BlendShapeVertex
{
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    uint32_t index = 0;

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    static constexpr uint64_t kMinimumStoredSize = 40;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One frame: a range of the blend-shape vertices.
struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    static constexpr uint64_t kMinimumStoredSize = 12;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A named blend shape: its frames in the shape list. The hash is stored, never recomputed.
struct MeshBlendShapeChannel
{
    RefCountedName name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    static constexpr uint64_t kMinimumStoredSize = 16;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices{kMemVertexData};
    dynamic_array<MeshBlendShape> shapes{kMemVertexData};
    std::vector<MeshBlendShapeChannel> channels;
    dynamic_array<float> fullWeights{kMemVertexData};

    void Clear();

    static const char* GetTypeString() { return "BlendShapeData"; }
    static constexpr uint64_t kMinimumStoredSize = 16;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The bulk data of a mesh, shared by reference.
class SharedMeshData : public ThreadSharedObject
{
public:
    explicit SharedMeshData(MemoryLabel label);
    SharedMeshData(const SharedMeshData& other);

    VertexData vertexData;
    // Every sub-mesh's 16-bit indices back to back, little-endian.
    dynamic_array<uint8_t> indexBuffer;
    dynamic_array<SubMesh> subMeshes;
    dynamic_array<Matrix4x4f> bindPoses;
    dynamic_array<BoneInfluence> boneWeights;
    // Caches derived from the bone weights.
    dynamic_array<BoneInfluenceTwo> twoInfluenceWeights;
    dynamic_array<int32_t> oneInfluenceBones;

    uint32_t GetIndexCount() const { return uint32_t(indexBuffer.size() / 2); }
    const uint16_t* GetIndices() const { return reinterpret_cast<const uint16_t*>(indexBuffer.data()); }
};

class GfxDevice;

// What a draw of a mesh binds: its index buffer, its vertex streams (the mesh's, then those of an
// additional-streams mesh) and the device's vertex declaration for the channels asked for.
struct MeshDrawRecord
{
    GfxBuffer* indexBuffer = nullptr;
    int32_t streamCount = 0;
    VertexStreamSource streams[kMaxVertexStreams] = {};
    VertexDeclaration* declaration = nullptr;
    // The channels the declaration reads from the streams, and where they are.
    uint32_t channels = 0;
    VertexChannelsLayout layout = {};
};

// The device copy of a mesh; filled by the upload, which needs a graphics device. It holds one
// device buffer per vertex stream and one index buffer with the triangle-list copies of strip and
// quad sub-meshes after the mesh's own indices; the last reference deletes them on the device
// that made them, when that is still the resource device.
class SharedMeshRenderingData : public ThreadSharedObject
{
public:
    explicit SharedMeshRenderingData(MemoryLabel label) : ThreadSharedObject(label) {}

    GfxBuffer* indexBuffer = nullptr;
    struct Stream
    {
        GfxBuffer* buffer = nullptr;
        uint32_t stride = 0;
    } streams[kMaxVertexStreams];
    const void* vertexFormat = nullptr;
    // The layout and channels of the uploaded vertices, and the device that holds the buffers.
    ChannelInfoArray channels = {};
    uint32_t channelMask = 0;
    uint32_t vertexCount = 0;
    GfxDevice* device = nullptr;

    // The draw record for the channels of mask the upload holds; with append, the streams go
    // after those already in the record (an additional-streams mesh). False when nothing was
    // uploaded or none of the channels is present.
    bool PrepareDrawBuffers(uint32_t channelMask, MeshDrawRecord& out, bool append) const;
    // Deletes the device buffers (on their device) and forgets the upload.
    void ReleaseDeviceBuffers();

protected:
    ~SharedMeshRenderingData() override { ReleaseDeviceBuffers(); }

private:
    // The declaration last asked for: a batch prepares the same mesh for the same pass many times.
    mutable VertexChannelsLayout m_LastLayout = {};
    mutable VertexDeclaration* m_LastDeclaration = nullptr;
};

// A component's place in a mesh's user list; owned by the component, which it names.
struct MeshUserListNode
{
    MeshUserListNode* previous = nullptr;
    MeshUserListNode* next = nullptr;
    Object* owner = nullptr;

    explicit MeshUserListNode(Object* ownerObject = nullptr) : owner(ownerObject) {}
    ~MeshUserListNode() { Unlink(); }
    MeshUserListNode(const MeshUserListNode&) = delete;
    MeshUserListNode& operator=(const MeshUserListNode&) = delete;
    bool IsInList() const { return previous != nullptr; }
    void Unlink();
};

// What the drawing side copies of the vertex data.
struct VertexDataInfo
{
    ChannelInfoArray channels;
    StreamInfoArray streams;
    const uint8_t* data;
    uint32_t dataSize;
    uint32_t vertexCount;
};

// A strided view of one channel's elements.
struct StrideIterator
{
    uint8_t* pointer = nullptr;
    uint32_t stride = 0;
    explicit operator bool() const { return pointer != nullptr; }
};

class Mesh : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(Mesh, NamedObject, 43)

public:
    enum StateFlags : uint8_t
    {
        kVerticesChanged = 1 << 0,
        kIndicesChanged = 1 << 1,
        kDynamic = 1 << 2,
        kStreamed = 1 << 3,
        kColorsInDeviceOrder = 1 << 4,
    };
    // SetTriangles modes.
    enum TriangleFlags : uint32_t
    {
        kSource16Bit = 1,
        kMarkCollisionStale = 4,
        kSizeOnly = 8,
        kWholeMesh = 0x10,
        kKeepBounds = 0x20,
    };
    enum MeshUsageFlags : int32_t
    {
        kBakeConvexMesh = 2,
        kBakeTriangleMesh = 4,
    };
    static constexpr uint32_t kMaxVertexCount = 65535;

    explicit Mesh(MemoryLabel label);
    ~Mesh() override;

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    void PrepareAfterLoadThreaded() override;
    bool TypeFlagQuery() const override { return true; }

    // --- Shared data ---
    void UnshareMeshData();
    SharedMeshData* AcquireSharedData();
    SharedMeshRenderingData* AcquireSharedRenderingData();
    const SharedMeshData& GetSharedData() const { return *m_SharedData; }
    // Made private first; for code that rebuilds the arrays wholesale (the compressed form).
    SharedMeshData& GetWritableSharedData()
    {
        UnshareMeshData();
        return *m_SharedData;
    }
    const VertexData& GetVertexData() const { return m_SharedData->vertexData; }
    void GetVertexDataInfo(VertexDataInfo& out) const;
    uint32_t GetVertexCount() const { return m_SharedData->vertexData.GetVertexCount(); }
    uint32_t GetAvailableChannels() const { return m_SharedData->vertexData.GetChannelMask(); }

    // --- Vertex channels ---
    void SetVertices(const Vector3f* positions, uint32_t count);
    void SetNormals(const Vector3f* normals, uint32_t count);
    void SetTangents(const float* tangents, uint32_t count);
    void SetUV(int index, const float* uv, uint32_t count);
    void SetVertexChannelChecked(int index, const float* values, int components, uint32_t count);
    void SetColors32(const ColorRGBA32* colors, uint32_t count);
    void SetColors(const ColorRGBAf* colors, uint32_t count);
    // Readers convert from the channel's format; nothing is written for an absent channel.
    void GetVertices(Vector3f* out) const;
    void GetNormals(Vector3f* out) const;
    // Four floats per vertex.
    void GetTangents(float* out) const;
    void GetUV(int index, float* out, int components) const;
    void GetColors32(ColorRGBA32* out) const;
    void GetColors(ColorRGBAf* out) const;

    void ResizeVertices(uint32_t count, uint32_t wanted, uint32_t forced, const ChannelFormats& formats,
                        const StreamMasks& streams);
    void ResizeVerticesDefault(uint32_t count, uint32_t wanted);
    void ResizeVerticesWithFormats(uint32_t count, uint32_t wanted, uint32_t forced, const ChannelFormats& formats);
    void SetChannelFormat(int channel, int format, int dimension);
    void RemoveChannel(int channel);
    void GetStreamSplit(StreamMasks& out) const;
    // Vertex 0's element and the stream stride, only when the channel has exactly that format and
    // at least that dimension.
    StrideIterator GetChannelView(int channel, int format, int minimumDimension);

    // --- Indices and sub-meshes ---
    uint32_t GetSubMeshCount() const { return uint32_t(m_SharedData->subMeshes.size()); }
    const SubMesh& GetSubMesh(uint32_t index) const { return m_SharedData->subMeshes[index]; }
    void SetSubMeshCount(uint32_t count, bool recalculateBounds = true);
    bool SetTriangles(const void* indices, uint32_t count, uint32_t subMesh, int topology, uint32_t flags);
    bool SetTrianglesFromScript(const int32_t* indices, uint32_t count, uint32_t subMesh)
    {
        return SetTriangles(indices, count, subMesh, kPrimitiveTriangles, kMarkCollisionStale);
    }
    void GetTriangles(dynamic_array<uint32_t>& out) const;
    void GetSubMeshTriangles(dynamic_array<uint32_t>& out, uint32_t subMesh) const;
    void GetIndices(dynamic_array<uint32_t>& out, uint32_t subMesh) const;
    bool GetTriangle(uint32_t triangle, uint32_t* out) const;
    // The sub-mesh's first index; null when the buffer is empty or the range lies outside it.
    const uint16_t* GetSubMeshIndices(uint32_t subMesh) const;
    SubMeshDrawRange GetSubMeshDrawRange(uint32_t subMesh, bool stripsAsLists) const;
    uint32_t GetPrimitiveCount() const;
    void SwapIndexBytes();

    // --- Skinning ---
    bool SetBoneWeights(const BoneInfluence* weights, uint32_t count);
    void SetBindposes(const Matrix4x4f* matrices, uint32_t count);
    const dynamic_array<BoneInfluence>& GetBoneWeights() const { return m_SharedData->boneWeights; }
    const dynamic_array<Matrix4x4f>& GetBindposes() const { return m_SharedData->bindPoses; }
    const dynamic_array<BoneBounds>& GetBoneBounds();
    const void* GetBoneWeightsForInfluences(int influences);
    void ClearSkinCache();
    dynamic_array<uint32_t>& GetBoneNameHashes() { return m_BoneNameHashes; }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    // Replaces the blend shapes; frames naming vertices past the mesh are refused.
    bool SetBlendShapeData(const BlendShapeData& shapes);

    // --- Whole mesh ---
    void Clear(bool keepVertexLayout);
    void RecalculateBounds();
    void SetBounds(const AABB& bounds);
    const AABB& GetBounds() const { return m_LocalAABB; }
    void RecalculateNormals();
    void MarkDataDirty(uint32_t changedChannels, bool indicesChanged);
    void NotifyUsers(const MessageDescriptor& message);
    void AddUser(MeshUserListNode& node);
    size_t GetUserCount() const;
    // Intermediate renderers drawing this mesh this frame; told when it goes or its bounds change.
    IntermediateUserList& GetIntermediateUsers() { return m_IntermediateUsers; }
    void MarkDynamic() { m_StateFlags |= kDynamic; }
    uint8_t GetStateFlags() const { return m_StateFlags; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetKeepVertices() const { return m_KeepVertices; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    int32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int32_t flags) { m_MeshUsageFlags = flags; }
    uint32_t GetSortID() const { return m_SortID; }
    void ConvertColorsToDeviceOrder(bool convert);
    void RestoreColorOrder(bool convert);
    void ConvertUnsupportedVertexFormats();
    // This mesh becomes the source with its positions, normals and tangents transformed (normals
    // by the inverse transpose, both normalised); bounds are copied, not transformed.
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    // The owner's own mesh: the mesh when the owner already owns it, else a copy of it named
    // "<name> Instance" (or, for a mesh without vertices or none, an empty one named after the
    // owner). Logs outside play mode, where such copies leak.
    static Mesh* GetInstanceForOwner(Mesh* mesh, Object& owner);
    InstanceID GetOwnerID() const { return m_OwnerID; }

    // --- Device copy ---
    // The seam of the device upload: without a device nothing is uploaded and the change bits
    // stay set.
    void UploadToDevice();
    // After load: the device copy, then the CPU copies a non-readable, unskinned mesh gives up.
    void ApplyLoadPolicy();
    // Uploads pending changes, then fills the draw record for the channels of mask (and, when
    // given, the additional mesh's streams after this mesh's). False when the mesh has no vertex
    // data, no device copy or none of the channels.
    bool PrepareDrawBuffers(MeshDrawRecord& out, uint32_t channelMask, Mesh* additionalStreams, bool append = false);
    // The device copy, for holders that draw without the mesh (render nodes).
    SharedMeshRenderingData* GetSharedRenderingData() const { return m_RenderingData; }

    // --- Collision shapes ---
    void* GetConvexCollisionMesh() { return m_CollisionShapes.GetConvexMesh(*this); }
    void* GetTriangleCollisionMesh() { return m_CollisionShapes.GetTriangleMesh(*this); }
    MeshPhysicsShapes& GetCollisionShapes() { return m_CollisionShapes; }

private:
    // A channel setter's shared steps: the removal for a null or empty array, the size check.
    bool PrepareChannelWrite(int channel, const void* values, uint32_t count, const char* name);
    void WriteChannel(int channel, ChannelFormat format, const void* values, uint32_t count);
    void ReadChannel(int channel, ChannelFormat format, void* out) const;
    void RecalculateSubMeshBounds(SubMesh& subMesh) const;
    void NotifyBoundsChanged();
    void ReleaseResources();
    // After a read: sub-meshes, skins and blend shapes that do not fit the data are dropped.
    void ValidateAfterRead();
    template <class TransferFunction>
    void TransferGeometry(TransferFunction& transfer);

    SharedMeshData* m_SharedData;
    SharedMeshRenderingData* m_RenderingData;
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint8_t m_StateFlags = kVerticesChanged | kIndicesChanged;
    AABB m_LocalAABB;
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes{kMemVertexData};
    dynamic_array<BoneBounds> m_BoneBounds{kMemVertexData};
    uint32_t m_RootBoneNameHash = 0;
    int32_t m_MaxBoneIndex = -1;
    MeshPhysicsShapes m_CollisionShapes;
    int32_t m_MeshUsageFlags = 0;
    uint32_t m_SortID = 0;
    uint32_t m_SortHandle = 0;
    // Sentinel of the circular user list.
    MeshUserListNode m_Users;
    IntermediateUserList m_IntermediateUsers;
    InstanceID m_OwnerID = 0;
};
