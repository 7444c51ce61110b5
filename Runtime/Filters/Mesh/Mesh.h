#pragma once

#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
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
class VertexFormat;
struct MeshDeviceBuffer;

// What a draw of a mesh binds: its index buffer, its vertex streams (the mesh's, then those of an
// additional-streams mesh, then the device's default streams for requested channels both lack),
// at most four, and the device's vertex declaration for the channels asked for.
struct MeshDrawRecord
{
    GfxBuffer* indexBuffer = nullptr;
    int32_t streamCount = 0;
    VertexStreamSource streams[kMaxVertexStreams] = {};
    VertexDeclaration* declaration = nullptr;
    // The channels the declaration reads from the streams, and where they are.
    uint32_t channels = 0;
    VertexChannelsLayout layout = {};
    // How the record was assembled: the mesh's format and the additional mesh's (the second
    // layout), the channels asked for so far, the channels they hold together, the streams before
    // the default ones, the vertex count the default streams cover, and whether some stream found
    // no room.
    VertexFormat* format = nullptr;
    VertexFormat* secondFormat = nullptr;
    uint32_t requestedChannels = 0;
    uint32_t availableChannels = 0;
    int32_t meshStreamCount = 0;
    uint32_t vertexCount = 0;
    bool streamsDropped = false;
};

// Appends the device's default streams (8 bytes a vertex: kind 0 white colour then zeros, kind 1 a
// unit normal then a unit tangent) for the requested channels that neither the record's layouts
// hold nor a lower texture coordinate serves, one stream per kind, in the order the vertex format's
// declaration numbers them. Channels outside the device's default-channel mask get none.
void AddDefaultVertexStreams(GfxDevice& device, MeshDrawRecord& out, uint32_t vertexCount, uint32_t requested,
                             uint32_t available);

// The device copy of a mesh, filled by the upload, which needs a graphics device: one device
// buffer per vertex stream, one index buffer with the triangle-list copies of strip and quad
// sub-meshes after the mesh's own indices, and the format of the uploaded layout. Render nodes
// hold it by reference while the main thread edits the mesh; an upload while it is held first
// gives the mesh a copy (Mesh::UnshareRenderingData). The copy shares the device buffers, which
// carry their own count: a record that lets a buffer go only drops its reference, and the last
// holder deletes it on the device that made it, when that is still the resource device. Main
// thread, except that holders read it and drop their reference on the render side.
class SharedMeshRenderingData : public ThreadSharedObject
{
public:
    explicit SharedMeshRenderingData(MemoryLabel label) : ThreadSharedObject(label) {}
    // The same buffers (one more reference each), streams, format and layout; under the label
    // "VertexData", as every rendering record.
    SharedMeshRenderingData(const SharedMeshRenderingData& other);
    SharedMeshRenderingData& operator=(const SharedMeshRenderingData&) = delete;

    GfxBuffer* indexBuffer = nullptr;
    struct Stream
    {
        GfxBuffer* buffer = nullptr;
        uint32_t stride = 0;
    } streams[kMaxVertexStreams];
    // The cached format of the uploaded layout; null until the first vertex upload.
    VertexFormat* vertexFormat = nullptr;
    // The layout and channels of the uploaded vertices, and the device that holds the buffers.
    ChannelInfoArray channels = {};
    uint32_t channelMask = 0;
    uint32_t vertexCount = 0;
    GfxDevice* device = nullptr;

    // The draw record for the requested channels; with append, this copy's streams go after
    // those already in the record (an additional-streams mesh, whose channels take precedence)
    // and the declaration is made again for both, for the channels of both requests. False when
    // nothing was uploaded.
    bool PrepareDrawBuffers(uint32_t requested, MeshDrawRecord& out, bool append) const;
    // Appends this copy's streams to the record: fresh, the record starts over with its index
    // buffer; else after the streams already there, before any default ones. The number appended.
    int32_t AppendStreams(MeshDrawRecord& out, bool fresh) const;

    // The buffer of the index or a vertex stream, made on the resource device when there is none.
    GfxBuffer* CreateIndexBuffer();
    GfxBuffer* CreateVertexBuffer(int stream);
    // Drops this record's reference on the buffer and forgets it (the stride too).
    void ReleaseIndexBuffer();
    void ReleaseVertexBuffer(int stream);
    // Every buffer, and the vertex format.
    void ReleaseBuffers();
    // ReleaseBuffers, and the layout of the upload.
    void ReleaseDeviceBuffers();
    // Whether the buffer is held by another record too.
    bool IsIndexBufferShared() const;
    bool IsVertexBufferShared(int stream) const;

protected:
    ~SharedMeshRenderingData() override { ReleaseDeviceBuffers(); }

private:
    MeshDeviceBuffer* m_IndexOwner = nullptr;
    MeshDeviceBuffer* m_StreamOwners[kMaxVertexStreams] = {};
};

// Declares and fills the record's declaration for the requested channels: the default streams
// unless the record already holds them, then the declaration of its formats. Channels whose
// stream found no room in the record read nothing.
void FinishMeshDrawRecord(MeshDrawRecord& out, uint32_t requested);

// Appends the triangle-list copies of the strip and quad sub-meshes to indices, which holds the
// mesh's own indices, and records in each sub-mesh where its copy lies. A strip's triangles with
// two equal indices are left out and every odd one has its first two swapped, so all keep the
// strip's winding; a quad (a, b, c, d) becomes (a, b, c, a, c, d). Ranges outside the mesh's
// own indices give an empty copy.
void AppendTriangleListIndices(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint16_t>& indices);

class RuntimeCallbackRegistry;
// The sort ids meshes take after load (a handle's low 24 bits), made in the initialize pass.
void RegisterMeshSortIdAllocatorModule(RuntimeCallbackRegistry& registry);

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
    // Makes the device copy current for what changed since the last upload: the vertex streams
    // holding changed channels (all of them after a layout change), the index buffer after an
    // index edit. Without a device nothing is uploaded and the change bits stay set.
    void UploadToDevice();
    // When the rendering data is held elsewhere (a render node), the mesh takes a copy of it that
    // shares its device buffers; the holder keeps the old record.
    void UnshareRenderingData();
    // After load: the device copy, then the CPU copies a non-readable, unskinned mesh gives up.
    void ApplyLoadPolicy();
    // Uploads pending changes (when the mesh still has its CPU data to upload from), then fills
    // the draw record for the requested channels, with an additional mesh's streams after this
    // mesh's. Flags 0 fill the record afresh; other flags append to it, and bit 0 leaves out the
    // default streams and the declaration. False when the mesh has no vertices or no device copy.
    bool PrepareDrawBuffers(MeshDrawRecord& out, uint32_t channelMask, Mesh* additionalStreams, uint32_t flags = 0);
    // The device copy, for holders that draw without the mesh (render nodes).
    SharedMeshRenderingData* GetSharedRenderingData() const { return m_RenderingData; }
    // The bone weights of 4, 2 or 1 influences per vertex as a device vertex buffer (32, 16 or 4
    // bytes a vertex), made on first use and kept until the vertices change; null without bone
    // weights or without an index buffer on the device.
    GfxBuffer* GetSkinBuffer(int influences);
    void DeleteSkinBuffers();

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
    // The vertex change bit, for channels whose bytes or layout changed.
    void MarkVerticesChanged(uint32_t channels = kShaderChannelsAll);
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
    // The channels whose bytes changed since the last upload (all of them after a layout change).
    uint32_t m_ChangedChannels = kShaderChannelsAll;
    // The bone weights on the device, 4, 2 and 1 influences, and the device that made them.
    GfxBuffer* m_SkinBuffers[3] = {};
    GfxDevice* m_SkinBufferDevice = nullptr;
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
