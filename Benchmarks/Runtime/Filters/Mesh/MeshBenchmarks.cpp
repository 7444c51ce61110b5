// The mesh's hot CPU paths against the plainest way to do the same work, in the same run:
// reading a 65,000-vertex mesh of five channels against a memcpy of its stored bytes; decoding
// that mesh's level-2 compressed record against unpacking the same bit vectors one bit at a time;
// welding 200,000 positions against a weld through std::unordered_map. "ratio" = ours / reference.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{
// 65,000 stays under 65,536, so each vertex number fits the 16-bit indices built below, and it is
// an exact multiple of the grid width of 250, giving 260 full rows.
constexpr uint32_t kMeshVertices = 65000;
constexpr uint32_t kWeldVertices = 200000;

// A grid of kMeshVertices vertices with position, normal, colour, texture coordinate and tangent.
Mesh* MakeFiveChannelMesh()
{
    // The caller owns the returned mesh and must release it with MIREL_DELETE under the same
    // kMemBaseObject label.
    Mesh* mesh = MIREL_NEW(Mesh, kMemBaseObject, kMemBaseObject);
    const uint32_t width = 250;
    std::vector<Vector3f> positions(kMeshVertices), normals(kMeshVertices);
    std::vector<ColorRGBA32> colors(kMeshVertices);
    std::vector<float> uv(2 * kMeshVertices), tangents(4 * kMeshVertices);
    for (uint32_t i = 0; i < kMeshVertices; ++i)
    {
        // The column becomes x (0 to 249) and the row becomes z (0 to 259): vertex 251 lies at x =
        // 1, z = 1.
        const float x = float(i % width), z = float(i / width);
        positions[i] = Vector3f(x, std::sin(x * 0.1f) * std::cos(z * 0.1f), z);
        normals[i] = Normalize(Vector3f(std::sin(x), 1.0f, std::cos(z)));
        // The low and high bytes of the vertex number go into the first two components, so vertex
        // 300 gets (44, 1, 128, 255) and no two vertices share a colour.
        colors[i] = ColorRGBA32(uint8_t(i), uint8_t(i >> 8), 128, 255);
        uv[2 * i] = x / float(width);
        // The row is divided by the width, not by the row count, so this coordinate runs slightly
        // past 1: the last row gives 259 / 250 = 1.036.
        uv[2 * i + 1] = z / float(width);
        tangents[4 * i] = 1.0f;
        // Only the first and fourth components are written; the two between keep the zeros the
        // vector was created with. The sign alternates, so both signs occur throughout the mesh.
        tangents[4 * i + 3] = (i & 1) ? 1.0f : -1.0f;
    }
    std::vector<uint16_t> indices;
    // Stopping one row and one column short keeps c and d inside the grid: 259 * 249 = 64,491
    // cells, two triangles each, 386,946 indices in all.
    for (uint32_t row = 0; row + 1 < kMeshVertices / width; ++row)
    {
        for (uint32_t column = 0; column + 1 < width; ++column)
        {
            // The first cell gives a = 0, b = 1, c = 250, d = 251, hence triangles (0, 250, 1) and
            // (1, 250, 251). The largest d is 64,999, so the casts lose nothing.
            const uint16_t a = uint16_t(row * width + column), b = uint16_t(a + 1), c = uint16_t(a + width),
                           d = uint16_t(c + 1);
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    }
    mesh->SetVertices(positions.data(), kMeshVertices);
    mesh->SetNormals(normals.data(), kMeshVertices);
    mesh->SetColors32(colors.data(), kMeshVertices);
    mesh->SetUV(0, uv.data(), kMeshVertices);
    mesh->SetTangents(tangents.data(), kMeshVertices);
    mesh->SetTriangles(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, Mesh::kSource16Bit);
    return mesh;
}

// Serialises the mesh into memory. Its transfer options must match those in Read, which parses
// these same bytes.
dynamic_array<uint8_t> Write(Mesh& mesh)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(kNoTransferOptions);
    write.Begin(sink);
    mesh.TransferWrite(write);
    write.Finish();
    return bytes;
}

// Loads into an existing mesh, so a caller can repeat the read on one target without creating a
// new object each round.
void Read(Mesh& mesh, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(kNoTransferOptions, kMemBaseObject);
    read.Init(source, 0, bytes.size());
    mesh.TransferRead(read);
}

void MeshReadAgainstMemcpy(benchmark::State& state)
{
    Mesh* source = MakeFiveChannelMesh();
    const dynamic_array<uint8_t> bytes = Write(*source);
    Mesh* target = MIREL_NEW(Mesh, kMemBaseObject, kMemBaseObject);
    // Sized before timing, so the reference side pays for the copy alone and not for an
    // allocation.
    std::vector<uint8_t> copy(bytes.size());
    CompareWithReference(
        state, {.ours = "read", .reference = "memcpy", .unitsPerRound = double(bytes.size()),
                .unit = BenchmarkUnit::kGigabytesPerSecond},
        [&] {
            Read(*target, bytes);
            benchmark::DoNotOptimize(target->GetVertexData().GetDataPtr());
        },
        [&] {
            std::memcpy(copy.data(), bytes.data(), bytes.size());
            benchmark::DoNotOptimize(copy.data());
            // Makes the compiler assume memory is observed here, so it cannot drop the copy as a
            // store nobody reads.
            benchmark::ClobberMemory();
        });
    MIREL_DELETE(target, kMemBaseObject);
    MIREL_DELETE(source, kMemBaseObject);
}
BENCHMARK(MeshReadAgainstMemcpy)->Unit(benchmark::kMicrosecond);

// The reference decoder: every item assembled one bit at a time.
uint32_t ReadBitByBit(const PackedBitVector& vector, uint64_t item)
{
    // Bits are stored lowest first and items may straddle bytes. With 5-bit items, item 3 starts
    // at bit 15: its lowest bit is bit 7 of byte 1 and the other four come from byte 2. A bit size
    // of 0 reads no data and yields 0; sizes above 32 would shift past the width of the result.
    uint32_t value = 0;
    // The item number is 64-bit, so this product does not wrap for long vectors.
    const uint64_t first = item * vector.m_BitSize;
    for (int bit = 0; bit < vector.m_BitSize; ++bit)
    {
        const uint64_t position = first + uint64_t(bit);
        value |= uint32_t((vector.m_Data[size_t(position >> 3)] >> (position & 7)) & 1u) << bit;
    }
    return value;
}

void UnpackFloatsBitByBit(const PackedBitVector& vector, std::vector<float>& out)
{
    out.resize(vector.m_NumItems);
    // Maps the largest code to m_Start + m_Range: with 8 bits, start -1 and range 2, code 0 gives
    // -1 and code 255 gives 1. With 0 bits the divisor would be 0, so the scale is set to 0 and
    // each item becomes m_Start.
    const double scale = vector.m_BitSize != 0 ? double(vector.m_Range) / double((uint64_t(1) << vector.m_BitSize) - 1) : 0.0;
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        out[i] = float(scale * double(ReadBitByBit(vector, i)) + double(vector.m_Start));
}

void UnpackIntsBitByBit(const PackedBitVector& vector, std::vector<uint32_t>& out)
{
    // Integers are taken as raw codes, without applying m_Start or m_Range.
    out.resize(vector.m_NumItems);
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        out[i] = ReadBitByBit(vector, i);
}

void CompressedDecodeAgainstBitByBit(benchmark::State& state)
{
    Mesh* source = MakeFiveChannelMesh();
    CompressedMesh record;
    // Compression happens once, outside both timed sides; each round only decodes the finished
    // record.
    record.Compress(*source, GetMeshCompressionSettings(2));
    Mesh* target = MIREL_NEW(Mesh, kMemBaseObject, kMemBaseObject);
    // Kept across rounds, so the resize in the unpackers allocates only the first time.
    std::vector<float> floats[5];
    std::vector<uint32_t> ints[3];
    CompareWithReference(
        state, {.ours = "decode", .reference = "bit_by_bit", .unitsPerRound = double(kMeshVertices)},
        [&] {
            record.Decompress(*target);
            benchmark::DoNotOptimize(target->GetVertexData().GetDataPtr());
        },
        [&] {
            // This side stops at loose arrays and builds no mesh from them, whereas Decompress has
            // to fill the target.
            UnpackFloatsBitByBit(record.m_Vertices, floats[0]);
            UnpackFloatsBitByBit(record.m_UV, floats[1]);
            UnpackFloatsBitByBit(record.m_Normals, floats[2]);
            UnpackFloatsBitByBit(record.m_Tangents, floats[3]);
            UnpackFloatsBitByBit(record.m_FloatColors, floats[4]);
            UnpackIntsBitByBit(record.m_NormalSigns, ints[0]);
            UnpackIntsBitByBit(record.m_TangentSigns, ints[1]);
            UnpackIntsBitByBit(record.m_Triangles, ints[2]);
            benchmark::DoNotOptimize(floats[0].data());
            benchmark::ClobberMemory();
        });
    MIREL_DELETE(target, kMemBaseObject);
    MIREL_DELETE(source, kMemBaseObject);
}
BENCHMARK(CompressedDecodeAgainstBitByBit)->Unit(benchmark::kMicrosecond);

// Compares bit patterns, not float values: 0.0 and -0.0 are different keys, while two NaNs with
// identical bits are equal.
struct PositionKey
{
    uint32_t bits[3];
    bool operator==(const PositionKey& other) const { return std::memcmp(bits, other.bits, 12) == 0; }
};
struct PositionKeyHash
{
    size_t operator()(const PositionKey& key) const
    {
        // A different multiplier for each component makes the order of coordinates matter.
        // Collisions cost only time, since operator== decides whether keys match.
        return size_t(key.bits[0]) * 73856093u ^ size_t(key.bits[1]) * 19349663u ^ size_t(key.bits[2]) * 83492791u;
    }
};

// The same weld through a standard hash map from exact positions to kept vertices.
bool WeldWithUnorderedMap(std::vector<Vector3f>& positions, std::vector<uint16_t>& indices, std::vector<int>& remap)
{
    // Compacts the positions in place, the first occurrence winning. Positions A, B, A, C become
    // A, B, C with remap 0, 1, 0, 2. Since next never exceeds i, a write cannot destroy a position
    // still to be read.
    std::unordered_map<PositionKey, int, PositionKeyHash> kept;
    remap.resize(positions.size());
    size_t next = 0;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        PositionKey key;
        std::memcpy(key.bits, &positions[i], 12);
        // If the key exists, emplace leaves the stored number alone and returns that entry, so a
        // duplicate picks up the number of the vertex kept earlier.
        const auto [entry, added] = kept.emplace(key, int(next));
        remap[i] = entry->second;
        if (added)
            positions[next++] = positions[i];
    }
    // Without duplicates each position was written onto itself, so positions and indices are
    // unchanged and remap is the identity. Empty input also ends here.
    if (next == positions.size())
        return false;
    positions.resize(next);
    // Indices must be below the original vertex count, which remap still covers after positions
    // has shrunk. A kept number is never larger than the old one, so the result still fits 16
    // bits.
    for (uint16_t& index : indices)
        index = uint16_t(remap[index]);
    return true;
}

void WeldAgainstUnorderedMap(benchmark::State& state)
{
    // Every position appears three times, scattered.
    std::mt19937 random(7);
    // 66,667 candidates for 200,000 draws. The draws are independent, so three is the average
    // number of appearances, and the fixed seed repeats the same input on each run.
    std::vector<Vector3f> unique(kWeldVertices / 3 + 1);
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    for (Vector3f& v : unique)
        v = Vector3f(coordinate(random), coordinate(random), coordinate(random));
    std::vector<Vector3f> input(kWeldVertices);
    for (Vector3f& v : input)
        v = unique[random() % unique.size()];
    std::vector<uint16_t> indexInput(kWeldVertices);
    // Sixteen bits reach only the first 65,536 vertices, so the index pattern starts again at 0
    // from entry 65,536.
    for (size_t i = 0; i < indexInput.size(); ++i)
        indexInput[i] = uint16_t(i % 65536);

    dynamic_array<Vector3f> positions;
    dynamic_array<uint16_t> indices;
    dynamic_array<int> remap;
    std::vector<Vector3f> referencePositions;
    std::vector<uint16_t> referenceIndices;
    std::vector<int> referenceRemap;
    BenchmarkComparison comparison(state, {.ours = "weld", .reference = "unordered_map",
                                           .unitsPerRound = double(kWeldVertices)});
    for (auto _ : state)
    {
        // Both welds change their arrays in place, so each iteration restores the inputs first,
        // outside the timed lambdas; otherwise later iterations would weld data that has no
        // duplicates left.
        positions.assign(input.data(), input.data() + input.size());
        indices.assign(indexInput.data(), indexInput.data() + indexInput.size());
        referencePositions = input;
        referenceIndices = indexInput;
        comparison.TimeOurs([&] { benchmark::DoNotOptimize(WeldVertices(positions, indices, remap)); });
        comparison.TimeReference(
            [&] { benchmark::DoNotOptimize(WeldWithUnorderedMap(referencePositions, referenceIndices, referenceRemap)); });
        // Only the number of kept positions is compared, not their order or the remap tables.
        if (positions.size() != referencePositions.size())
        {
            state.SkipWithError("the two welds disagree");
            // SkipWithError does not leave the loop by itself, so the break is needed.
            break;
        }
    }
    comparison.Report();
}
BENCHMARK(WeldAgainstUnorderedMap)->Unit(benchmark::kMicrosecond);
} // namespace
