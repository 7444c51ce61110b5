// Reads the input as a stored compressed-mesh record (the first byte: 0 native, 1 byte-swapped)
// and decodes it into a mesh. A record that does not describe a whole mesh leaves the mesh as it
// was; one that decodes gives at most 65535 vertices, a skin of one entry per vertex, and an index
// buffer of the record's item count.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"

#include <cstdint>

namespace
{
Mesh* s_Mesh = nullptr;

template <bool kSwap>
void Read(CompressedMesh& record, const dynamic_array<uint8_t>& input)
{
    MemoryCacheReader source(input);
    StreamedBinaryRead<kSwap> transfer(kNoTransferOptions, kMemDefault);
    transfer.Init(source, 0, input.size());
    record.Transfer(transfer);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    fuzz::Require(s_Mesh != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    CompressedMesh record;
    if (selector & 1)
        Read<true>(record, input);
    else
        Read<false>(record, input);

    s_Mesh->Clear(false);
    const Vector3f marker[2] = {{1, 2, 3}, {4, 5, 6}};
    s_Mesh->SetVertices(marker, 2);
    record.Decompress(*s_Mesh);
    const uint32_t count = s_Mesh->GetVertexCount();
    fuzz::Require(count <= Mesh::kMaxVertexCount);
    const SharedMeshData& decoded = s_Mesh->GetSharedData();
    fuzz::Require(decoded.boneWeights.empty() || decoded.boneWeights.size() == count);
    if (!record.IsConsistent())
        fuzz::Require(count == 2 && decoded.indexBuffer.empty());
    else if (count != 2 || !decoded.indexBuffer.empty())
        fuzz::Require(decoded.indexBuffer.size() == size_t(record.m_Triangles.m_NumItems) * 2);
    dynamic_array<Vector3f> positions;
    positions.resize(count);
    s_Mesh->GetVertices(positions.data());
    return 0;
}
