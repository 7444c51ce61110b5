// Reads the input as the stored data of a mesh and checks what the mesh holds afterwards. The
// first byte picks the read: 0 native, 1 byte-swapped, 2 the converting read through the current
// layout, 3 the converting read through the layout of version 5 (one array per channel); the rest
// is the object's data. However damaged the data, the vertex block holds its layout, every
// sub-mesh range lies in the index buffer and names existing vertices, a skin has one entry per
// vertex, blend shapes name existing vertices and frames, and the mesh writes and reads again.
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/Runtime/Filters/MeshOldLayout.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

#include <algorithm>
#include <cstdint>

namespace
{
TypeTree s_CurrentTree;
TypeTree s_VersionFiveTree;
Mesh* s_Mesh = nullptr;

void BuildTree(Object& object, size_t size, TypeTree& tree)
{
    tree.Reset();
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &object, size);
    object.TransferGenerateTypeTree(transfer);
}

void CheckMesh(Mesh& mesh, size_t inputSize)
{
    const VertexData& vertices = mesh.GetVertexData();
    const uint32_t count = vertices.GetVertexCount();
    if (vertices.GetDataPtr() != nullptr)
    {
        // Plain vertex bytes come from the input; a compressed record of zero-bit items may describe
        // up to the largest mesh from a few bytes.
        const uint64_t largestMesh = uint64_t(Mesh::kMaxVertexCount) * 8 * 16 + kMaxVertexStreams * 16;
        fuzz::Require(vertices.GetDataSize() <= std::max<uint64_t>(inputSize, largestMesh));
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const StreamInfo& stream = vertices.GetStream(s);
            if (stream.channelMask != 0)
                fuzz::Require(uint64_t(stream.offset) + uint64_t(stream.stride) * count <= vertices.GetDataSize());
        }
    }
    const SharedMeshData& data = mesh.GetSharedData();
    for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& range = mesh.GetSubMesh(s);
        if (range.indexCount == 0)
            continue;
        const uint16_t* indices = mesh.GetSubMeshIndices(s);
        fuzz::Require(indices != nullptr);
        for (uint32_t i = 0; i < range.indexCount; ++i)
            fuzz::Require(indices[i] < count);
    }
    fuzz::Require(data.boneWeights.empty() || data.boneWeights.size() == count);
    const BlendShapeData& shapes = mesh.GetBlendShapeData();
    for (const BlendShapeVertex& v : shapes.vertices)
        fuzz::Require(v.index < count);
    for (const MeshBlendShapeChannel& channel : shapes.channels)
        fuzz::Require(channel.frameIndex >= 0 && uint64_t(channel.frameIndex) + uint64_t(channel.frameCount) <= shapes.shapes.size());

    dynamic_array<uint32_t> triangles;
    mesh.GetTriangles(triangles);
    for (uint32_t index : triangles)
        fuzz::Require(index < count);
    mesh.RecalculateBounds();
    (void)mesh.GetBoneBounds();
    (void)mesh.GetBoneWeightsForInfluences(2);
    mesh.ConvertUnsupportedVertexFormats();

    dynamic_array<uint8_t> written;
    MemoryCacheWriter sink(written);
    BinaryWriteTransfer write(kNoTransferOptions);
    write.Begin(sink);
    mesh.TransferWrite(write);
    fuzz::Require(write.Finish());
    MemoryCacheReader source(written);
    BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
    read.Init(source, 0, written.size());
    mesh.TransferRead(read);
    fuzz::Require(!read.IsCorrupted());
    fuzz::Require(mesh.GetVertexCount() == count);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    fuzz::Require(s_Mesh != nullptr);
    BuildTree(*s_Mesh, sizeof(Mesh), s_CurrentTree);
    MeshVersionFive old(kMemDefault);
    BuildTree(old, sizeof(old), s_VersionFiveTree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    const int kind = selector & 3;
    s_Mesh->Clear(false);
    if (kind == 3)
        fuzz::ReadStored(*s_Mesh, input, fuzz::kConvertingRead, s_VersionFiveTree);
    else
        fuzz::ReadStored(*s_Mesh, input, kind, s_CurrentTree);
    CheckMesh(*s_Mesh, input.size());
    return 0;
}
