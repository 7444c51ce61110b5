// Splits the input into positions (12 bytes each, as many as the first byte says) and 16-bit
// indices, converts the indices as a strip and welds the positions. Strips give exactly the
// counted triangles, none degenerate; a weld changes nothing when it fails, and otherwise keeps
// every index pointing at an equal position.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t vertexCount = 0;
    if (!fuzz::TakeLeading(data, size, vertexCount))
        return 0;
    const size_t positionBytes = std::min(size, size_t(vertexCount) * 12) / 12 * 12;
    dynamic_array<Vector3f> positions;
    positions.resize(positionBytes / 12);
    // An empty array holds no storage: its data is null, which memcpy may not take even for 0 bytes.
    if (!positions.empty())
        std::memcpy(positions.data(), data, positionBytes);
    dynamic_array<uint16_t> indices;
    indices.resize((size - positionBytes) / 2);
    if (!indices.empty())
        std::memcpy(indices.data(), data + positionBytes, indices.size() * 2);

    const int triangles = CountStripTriangles(indices.data(), uint32_t(indices.size()));
    dynamic_array<uint32_t> list;
    AppendStripAsTriangles32(indices.data(), uint32_t(indices.size()), list);
    fuzz::Require(list.size() == size_t(triangles) * 3);
    for (size_t t = 0; t < list.size(); t += 3)
        fuzz::Require(list[t] != list[t + 1] && list[t] != list[t + 2] && list[t + 1] != list[t + 2]);
    std::vector<uint16_t> narrow(list.size() + 1, 0xABCD);
    StripToTriangles16(indices.data(), uint32_t(indices.size()), narrow.data());
    fuzz::Require(narrow.back() == 0xABCD);

    const dynamic_array<Vector3f> before = positions;
    const dynamic_array<uint16_t> indicesBefore = indices;
    dynamic_array<int> remap;
    if (!WeldVertices(positions, indices, remap))
    {
        fuzz::Require(positions.size() == before.size() &&
                      (indices.empty() || std::memcmp(indices.data(), indicesBefore.data(), indices.size() * 2) == 0));
        return 0;
    }
    fuzz::Require(positions.size() < before.size());
    for (size_t i = 0; i < indices.size(); ++i)
    {
        fuzz::Require(indices[i] < positions.size());
        const Vector3f& a = before[indicesBefore[i]];
        const Vector3f& b = positions[indices[i]];
        fuzz::Require(std::memcmp(&a, &b, sizeof(a)) == 0 || (a.x == b.x && a.y == b.y && a.z == b.z));
    }
    return 0;
}
