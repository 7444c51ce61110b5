// The stored form of "Mesh": one field routine for every transfer kind, with the compression
// gate, the colour-order hand-off, the byte-swap fix-ups, the old per-channel arrays and the
// baked collision data.
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Modules/IPhysics.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Serialize/TransferKinds.h"

#include <algorithm>
#include <cstring>

namespace
{
// Every top-level field of the record.
constexpr uint32_t kMeshFieldFlags = 1;
// Every stored Vector3f.
constexpr uint32_t kVector3fNodeFlag = 0x200000;

using StoredVector = StoredVector3f<kVector3fNodeFlag>;

// Adapts a box to the transfer calls by holding its address, so a read lands in the caller's AABB
// and nothing has to be copied back. The adapter owns nothing and must not outlive the box it
// points to.
struct StoredAABB
{
    AABB* value;
    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        StoredVector center{&value->m_Center};
        StoredVector extent{&value->m_Extent};
        transfer.Transfer(center, "m_Center");
        transfer.Transfer(extent, "m_Extent");
    }
};

// A bind pose as stored: row by row, "e00" to "e33"; in memory column-major.
struct StoredMatrix
{
    // Keeps the element order of Matrix4x4f, because Mesh::Transfer casts whole arrays between the
    // two types; another data member here would break both casts.
    float m[16];
    static const char* GetTypeString() { return "Matrix4x4f"; }
    // Sixteen elements of four bytes each, matching what the loops in Transfer store.
    static constexpr uint64_t kMinimumStoredSize = 64;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int r = 0; r < 4; ++r)
        {
            // The name follows the row-major position and the element the column-major one: r = 0,
            // c = 1 pairs "e01" with m[4], and r = 1, c = 0 pairs "e10" with m[1].
            for (int c = 0; c < 4; ++c)
                transfer.Transfer(m[r + 4 * c], kNames[r * 4 + c]);
        }
    }
};

// The elements of the per-channel arrays of records written before vertex data was kept.
struct OldVector2
{
    // TransferGeometry hands arrays of these element types to WriteChannel as untyped memory, so
    // they must stay tightly packed floats: 8 bytes here, 12 and 16 for the two structs below.
    float x, y;
    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(x);
        TRANSFER(y);
    }
};
struct OldVector3
{
    float x, y, z;
    static const char* GetTypeString() { return "Vector3f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(x);
        TRANSFER(y);
        TRANSFER(z);
    }
};
struct OldVector4
{
    float x, y, z, w;
    static const char* GetTypeString() { return "Vector4f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(x);
        TRANSFER(y);
        TRANSFER(z);
        TRANSFER(w);
    }
};

// True when the data being read is in the other byte order. The branch is taken at compile time,
// so transfer kinds that do not read need no ConvertEndianess and get a constant false.
template <class TransferFunction>
bool ReadsSwapped(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
        return transfer.ConvertEndianess();
    else
        return false;
}
} // namespace

template <class TransferFunction>
void SubMesh::Transfer(TransferFunction& transfer)
{
    // Version 1 stored a strip flag instead of a topology; the converting branch below tells the
    // two apart by this number.
    transfer.SetVersion(2);
    TRANSFER(firstByte);
    TRANSFER(indexCount);
    TRANSFER(topology);
    if constexpr (TransferFunction::IsConvertingRead())
    {
        // Comes after the topology field, so the value derived from the old flag is the one that
        // stays: a flag of 1 gives kPrimitiveTriangleStrip, 0 gives kPrimitiveTriangles.
        if (transfer.IsVersion(1))
        {
            uint32_t isTriStrip = 0;
            transfer.Transfer(isTriStrip, "isTriStrip");
            topology = isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
        }
    }
    TRANSFER(firstVertex);
    TRANSFER(vertexCount);
    StoredAABB bounds{&localAABB};
    transfer.Transfer(bounds, "localAABB");
}
MIREL_INSTANTIATE_TRANSFERS(SubMesh)

template <class TransferFunction>
void BoneInfluence::Transfer(TransferFunction& transfer)
{
    // The two arrays are stored as eight separately named fields, weights first. The brackets are
    // part of the stored names, so changing one loses the match with existing records.
    transfer.Transfer(weight[0], "weight[0]");
    transfer.Transfer(weight[1], "weight[1]");
    transfer.Transfer(weight[2], "weight[2]");
    transfer.Transfer(weight[3], "weight[3]");
    transfer.Transfer(boneIndex[0], "boneIndex[0]");
    transfer.Transfer(boneIndex[1], "boneIndex[1]");
    transfer.Transfer(boneIndex[2], "boneIndex[2]");
    transfer.Transfer(boneIndex[3], "boneIndex[3]");
}
MIREL_INSTANTIATE_TRANSFERS(BoneInfluence)

template <class TransferFunction>
void BlendShapeVertex::Transfer(TransferFunction& transfer)
{
    StoredVector storedVertex{&vertex};
    StoredVector storedNormal{&normal};
    StoredVector storedTangent{&tangent};
    transfer.Transfer(storedVertex, "vertex");
    transfer.Transfer(storedNormal, "normal");
    transfer.Transfer(storedTangent, "tangent");
    TRANSFER(index);
}

template <class TransferFunction>
void MeshBlendShape::Transfer(TransferFunction& transfer)
{
    TRANSFER(firstVertex);
    TRANSFER(vertexCount);
    TRANSFER(hasNormals);
    TRANSFER(hasTangents);
    // Pads after the two flags, so the next shape in the array starts aligned.
    transfer.Align();
}

template <class TransferFunction>
void MeshBlendShapeChannel::Transfer(TransferFunction& transfer)
{
    // The name passes through a temporary string: a null c_str() is stored as empty text, and a
    // read copies the result back into name under the kMemVertexData label.
    core::string text(name.c_str() != nullptr ? name.c_str() : "");
    transfer.Transfer(text, "name");
    if constexpr (TransferFunction::IsReading())
        name.Assign(text.c_str(), kMemVertexData);
    TRANSFER(nameHash);
    TRANSFER(frameIndex);
    TRANSFER(frameCount);
}

template <class TransferFunction>
void BlendShapeData::Transfer(TransferFunction& transfer)
{
    // The arrays depend on each other: a channel's frameIndex and frameCount select a run in both
    // shapes and fullWeights, and a shape's firstVertex and vertexCount select a run in vertices.
    TRANSFER(vertices);
    TRANSFER(shapes);
    TRANSFER(channels);
    TRANSFER(fullWeights);
}
MIREL_INSTANTIATE_TRANSFERS(BlendShapeData)

template <class TransferFunction>
void Mesh::TransferGeometry(TransferFunction& transfer)
{
    // Relies on Mesh::Transfer having unshared the data first, because a read writes straight into
    // it.
    SharedMeshData& data = *m_SharedData;
    transfer.Transfer(data.indexBuffer, "m_IndexBuffer", kMeshFieldFlags);
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // The buffer is stored as plain bytes, so its indices still need swapping after a read
        // from the other byte order. If the field was absent, the buffer keeps its earlier
        // contents, and swapping those would scramble indices that were already right.
        if (ReadsSwapped(transfer) && transfer.DidReadLastField())
            SwapIndexBytes();
    }
    transfer.Transfer(data.boneWeights, "m_Skin", kMeshFieldFlags);

    if constexpr (TransferFunction::IsConvertingRead())
    {
        if (transfer.IsVersionAtMost(5))
        {
            dynamic_array<OldVector3> positions(kMemTempAlloc), normals(kMemTempAlloc);
            dynamic_array<OldVector2> uv0(kMemTempAlloc), uv1(kMemTempAlloc);
            dynamic_array<OldVector4> tangents(kMemTempAlloc);
            dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
            transfer.Transfer(positions, "m_Vertices");
            transfer.Transfer(uv0, "m_UV");
            transfer.Transfer(uv1, "m_UV1");
            transfer.Transfer(tangents, "m_Tangents");
            transfer.Transfer(normals, "m_Normals");
            transfer.Transfer(colors, "m_Colors");
            // 16-bit indices address no more vertices than this.
            const uint32_t n = uint32_t(std::min<size_t>(positions.size(), kMaxVertexCount));
            struct OldChannel
            {
                int channel;
                const void* values;
                size_t count;
            };
            // Pairs each old array with the channel it fills. The position entry carries the
            // clamped n, while the others keep their full length until the write below cuts them.
            const OldChannel old[] = {
                {kShaderChannelVertex, positions.data(), n},
                {kShaderChannelTexCoord0, uv0.data(), uv0.size()},
                {kShaderChannelTexCoord1, uv1.data(), uv1.size()},
                {kShaderChannelTangent, tangents.data(), tangents.size()},
                {kShaderChannelNormal, normals.data(), normals.size()},
                {kShaderChannelColor, colors.data(), colors.size()},
            };
            // One bit per channel that has values, so a record with just positions and normals
            // asks for exactly those two channels. Without positions there are no vertices to
            // attach anything to, and the mask is cleared.
            uint32_t wanted = 0;
            for (const OldChannel& channel : old)
            {
                if (channel.count > 0)
                    wanted |= 1u << channel.channel;
            }
            if (n == 0)
                wanted = 0;
            // Must come before the writes below, which need room for n vertices in each wanted
            // channel. It is skipped when the count and the channel set already match.
            if (!(GetVertexCount() == n && GetAvailableChannels() == wanted))
                ResizeVerticesDefault(n, wanted);
            for (const OldChannel& channel : old)
            {
                if (channel.count == 0 || n == 0)
                    continue;
                // Kept channels of another format take the default one: the arrays are in it.
                const ChannelFormat format = kDefaultChannelFormats[channel.channel];
                // Bounded by both lengths: with n = 100, an array of 120 values supplies 100 and
                // an array of 80 supplies 80, so nothing is read past the array or written past
                // the last vertex.
                WriteChannel(channel.channel, format, channel.values, uint32_t(std::min<size_t>(n, channel.count)));
            }
            // Leaves before m_VertexData and its byte swap, so neither touches the channels just
            // filled.
            return;
        }
    }
    transfer.Transfer(data.vertexData, "m_VertexData", kMeshFieldFlags);
    if constexpr (TransferFunction::IsReading())
    {
        if (ReadsSwapped(transfer))
            data.vertexData.SwapEndianness();
    }
}

template <class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A mesh holds no object references.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        // TransferGeometry's version test works against this number: records up to 5 take the
        // per-channel arrays, later ones m_VertexData.
        transfer.SetVersion(8);
        // Has to happen before data is bound below, so that the reference names the block this
        // mesh holds after unsharing and a read writes there.
        UnshareMeshData();
        // Decided once, so the restore here and the conversion after the geometry stay paired even
        // when a read replaces the colours in between. The record itself holds the colours in
        // restored order.
        const bool colorsInDeviceOrder = (m_StateFlags & kColorsInDeviceOrder) != 0;
        if (colorsInDeviceOrder)
            RestoreColorOrder(true);
        SharedMeshData& data = *m_SharedData;

        transfer.Transfer(data.subMeshes, "m_SubMeshes", kMeshFieldFlags);
        transfer.Transfer(m_Shapes, "m_Shapes", kMeshFieldFlags);
        dynamic_array<StoredMatrix> poses(kMemTempAlloc);
        // Kinds that do not read fill the temporary from the mesh first; a read starts with it
        // empty and copies back afterwards.
        if constexpr (!TransferFunction::IsReading())
            poses.assign(reinterpret_cast<const StoredMatrix*>(data.bindPoses.data()),
                         reinterpret_cast<const StoredMatrix*>(data.bindPoses.data() + data.bindPoses.size()));
        transfer.Transfer(poses, "m_BindPose", kMeshFieldFlags);
        if constexpr (TransferFunction::IsReading())
        {
            // A record without this field leaves the bind poses as they were; an unconditional
            // assign would replace them with an empty array.
            if (transfer.DidReadLastField())
                data.bindPoses.assign(reinterpret_cast<const Matrix4x4f*>(poses.data()),
                                      reinterpret_cast<const Matrix4x4f*>(poses.data() + poses.size()));
        }
        transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kMeshFieldFlags);
        transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kMeshFieldFlags);
        // Must be transferred before fullGeometry is worked out: on a read, the level just loaded
        // decides where the geometry comes from.
        transfer.Transfer(m_MeshCompression, "m_MeshCompression", kMeshFieldFlags);
        transfer.Transfer(m_IsReadable, "m_IsReadable", kMeshFieldFlags);
        transfer.Transfer(m_KeepVertices, "m_KeepVertices", kMeshFieldFlags);
        transfer.Transfer(m_KeepIndices, "m_KeepIndices", kMeshFieldFlags);
        transfer.Align();

        // Copies in memory keep full precision; files of compressed meshes carry the geometry in
        // the compressed record only.
        const bool fullGeometry = m_MeshCompression == 0 || transfer.HasOption(kMemoryRoundTrip);
        if (fullGeometry)
            TransferGeometry(transfer);
        else
        {
            // Locals take the place of the mesh's own arrays, so the record has the same fields in
            // the same order as in TransferGeometry. A write stores them empty; a read drops what
            // they receive and leaves the geometry to Decompress.
            dynamic_array<uint8_t> indices(kMemTempAlloc);
            dynamic_array<BoneInfluence> skin(kMemTempAlloc);
            VertexData vertices;
            transfer.Transfer(indices, "m_IndexBuffer", kMeshFieldFlags);
            transfer.Align();
            transfer.Transfer(skin, "m_Skin", kMeshFieldFlags);
            transfer.Transfer(vertices, "m_VertexData", kMeshFieldFlags);
        }
        transfer.Align();

        CompressedMesh compressed;
        // Filled when the geometry fields above were written empty; otherwise the record carries a
        // default-constructed CompressedMesh. A level of 7 uses the settings of level 3.
        if constexpr (TransferFunction::IsWriting())
        {
            // Levels past the table compress as the strongest one rather than to nothing.
            if (!fullGeometry)
                compressed.Compress(*this, GetMeshCompressionSettings(std::min<int>(m_MeshCompression, 3)));
        }
        transfer.Transfer(compressed, "m_CompressedMesh", kMeshFieldFlags);
        if constexpr (TransferFunction::IsReading())
        {
            // With full geometry the mesh already has its vertices, and without the field there is
            // nothing to unpack; in both cases Decompress must not run over the mesh.
            if (!fullGeometry && transfer.DidReadLastField())
                compressed.Decompress(*this);
        }
        // Waits until the geometry, stored or decompressed, is in place, so that freshly read
        // colours are converted too.
        if (colorsInDeviceOrder)
            ConvertColorsToDeviceOrder(true);

        // Transferred after Decompress, so a stored box replaces whatever bounds the mesh had by
        // then.
        StoredAABB bounds{&m_LocalAABB};
        transfer.Transfer(bounds, "m_LocalAABB", kMeshFieldFlags);
        transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kMeshFieldFlags);

        // Baked shapes are handed to the physics module; a written mesh never carries any.
        dynamic_array<uint8_t> convex(kMemTempAlloc);
        dynamic_array<uint8_t> triangles(kMemTempAlloc);
        transfer.Transfer(convex, "m_BakedConvexCollisionMesh", kMeshFieldFlags);
        transfer.Align();
        transfer.Transfer(triangles, "m_BakedTriangleCollisionMesh", kMeshFieldFlags);
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
        {
            // Without a physics module the baked bytes are read and dropped. An empty array means
            // the record has no shape of that kind, so nothing is adopted for it; the first
            // argument of the call selects convex (true) or triangle (false).
            if (IPhysics* physics = GetPhysicsModule())
            {
                if (!convex.empty())
                    m_CollisionShapes.AdoptBaked(MeshPhysicsShapes::kConvexMesh,
                                                 physics->CreateMeshFromCookedData(true, convex.data(), convex.size()));
                if (!triangles.empty())
                    m_CollisionShapes.AdoptBaked(
                        MeshPhysicsShapes::kTriangleMesh,
                        physics->CreateMeshFromCookedData(false, triangles.data(), triangles.size()));
            }
            // Runs once all fields are loaded, so validation sees the complete mesh. Vertices and
            // indices are then both marked changed, because a read may have replaced either.
            ValidateAfterRead();
            MarkVerticesChanged();
            m_StateFlags |= kIndicesChanged;
        }
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Mesh)
