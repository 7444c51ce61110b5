/*
 * Tests the canvas batch build at two levels. Plain tests hand instructions straight to the
 * ordering code and compare depths and order with tables or with a slow reference walk. The
 * fixture tests fill a list of canvas entries, schedule a build, wait for it, and then read
 * batches and draw calls from the batch data and the vertex and index bytes from a recording
 * graphics device. Those tests run twice, inline and with three workers, against the same
 * expectations. The device is installed before a build and removed after the build data has been
 * cleared.
 */
#include "Runtime/UI/CanvasBatch.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/CanvasBatchBuilder.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Materials/MaterialTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using Mirel::Material;

namespace
{
// The variable exists for its initialiser, which registers the environment before main runs.
// GoogleTest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new MaterialTesting::MaterialEnvironment);

// A mesh of quadCount unit quads (corners (0, 0) to (1, 1), z 0), each with 4 vertices and 6
// indices; vertex colours when given.
SharedMeshData* MakeQuadMesh(uint32_t quadCount, const ColorRGBA32* color = nullptr)
{
    // The caller gets the mesh with one reference and has to release it. The tests pass it to
    // Keep, and TearDown gives the reference back.
    auto* mesh = MIREL_NEW(SharedMeshData, kMemVertexData, kMemVertexData);
    uint32_t channels = kShaderChannelVertexMask | kShaderChannelTexCoord0Mask;
    if (color != nullptr)
        channels |= kShaderChannelColorMask;
    const uint32_t vertexCount = quadCount * 4;
    mesh->vertexData.Resize(vertexCount, channels, 0, kDefaultStreamSplit, kDefaultChannelFormats);
    uint8_t* positions = mesh->vertexData.GetChannelPointer(kShaderChannelVertex);
    uint8_t* uvs = mesh->vertexData.GetChannelPointer(kShaderChannelTexCoord0);
    // Without the colour channel the pointer is expected to be null, which the loop below checks
    // before it writes colours.
    uint8_t* colors = mesh->vertexData.GetChannelPointer(kShaderChannelColor);
    // The position stride also steps through texture coordinates and colours, so the loop relies
    // on all three channels being interleaved in one stream.
    const uint32_t stride = mesh->vertexData.GetChannelStride(kShaderChannelVertex);
    // Corner 2 is (1, 1), the far corner of the rect an element is placed on. That is why many
    // tests read vertex 2 of a quad: its x is the rect's x plus its width.
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const float p[3] = {corners[v % 4][0], corners[v % 4][1], 0.0f};
        std::memcpy(positions + v * stride, p, sizeof(p));
        // Copies the first two floats of the position, so a vertex's texture coordinate equals its
        // corner: vertex 2 has (1, 1).
        std::memcpy(uvs + v * stride, p, 8);
        if (colors != nullptr)
            std::memcpy(colors + v * stride, color, 4);
    }
    // The size is in bytes: 6 indices of 2 bytes make 12 for a quad.
    mesh->indexBuffer.resize_uninitialized(size_t(quadCount) * 12);
    for (uint32_t q = 0; q < quadCount; ++q)
    {
        // Indices are 16 bits wide, so they hold up to quad 16383, whose last vertex is 65535. In
        // a larger mesh they wrap to 0, which suits a test that looks at the vertex count alone.
        const uint16_t base = uint16_t(q * 4);
        const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                  uint16_t(base + 2), uint16_t(base + 3), base};
        std::memcpy(mesh->indexBuffer.data() + q * 12, quad, sizeof(quad));
    }
    return mesh;
}

// Stores the maximum negated beside the minimum, so that an overlap test is four comparisons in
// one direction, high of one rect against low of the other. For x ranges 0 to 50 and 50 to 100 the
// third one asks whether -50 is greater than -50, so touching edges do not overlap. Call it again
// after a change to canvasBounds, or the two disagree.
void SetRects(CanvasEntry& entry)
{
    const BoundsMinMax& b = entry.canvasBounds;
    const float low[4] = {b.m_Min.x, b.m_Min.y, -b.m_Max.x, -b.m_Max.y};
    const float high[4] = {b.m_Max.x, b.m_Max.y, -b.m_Min.x, -b.m_Min.y};
    std::memcpy(entry.rectLow, low, sizeof(low));
    std::memcpy(entry.rectHigh, high, sizeof(high));
}

// An element drawing the whole mesh, scaled and moved onto the rect.
CanvasEntry Element(SharedMeshData* mesh, InstanceID material, const Rectf& rect, TextureId texture = 7)
{
    CanvasEntry entry;
    entry.materialIds[0] = material;
    entry.instructionCount = 1;
    // Index ranges start at a byte offset, vertex ranges at a vertex number. The second quad of a
    // mesh thus starts at byte 12 and vertex 4.
    entry.subMeshes[0].firstByte = 0;
    entry.subMeshes[0].indexCount = mesh->GetIndexCount();
    entry.subMeshes[0].firstVertex = 0;
    entry.subMeshes[0].vertexCount = mesh->vertexData.GetVertexCount();
    entry.textureId = texture;
    entry.textureWidth = 64;
    entry.textureHeight = 32;
    entry.texelWidth = 1.0f / 64;
    entry.texelHeight = 1.0f / 32;
    entry.meshData = mesh;
    // The translation is set first and the scale applied to it, so a vertex is scaled and then
    // moved. With the rect (10, 20, 30, 40), corner (1, 1) lands on (40, 60).
    entry.localToCanvas.SetTranslate(Vector3f(rect.x, rect.y, 0.0f));
    entry.localToCanvas.Scale(Vector3f(rect.width, rect.height, 1.0f));
    entry.localBounds = BoundsMinMax(Vector3f(0, 0, 0), Vector3f(1, 1, 0));
    // Worked out from the rect rather than from the matrix, so rect and matrix must be changed
    // together to keep the bounds true to the drawn vertices.
    entry.canvasBounds =
        BoundsMinMax(Vector3f(rect.x, rect.y, 0), Vector3f(rect.x + rect.width, rect.y + rect.height, 0));
    SetRects(entry);
    return entry;
}

// With and without worker threads: the build must come out the same.
class CanvasBatchTest : public testing::TestWithParam<bool>
{
protected:
    // The device goes in before the meshes and materials are made, and TearDown takes it out after
    // they are gone.
    void SetUp() override
    {
        // TearDown tests the same parameter, so the job system is destroyed exactly when it was
        // created here.
        if (GetParam())
        {
            CreateJobSystemWithWorkerCount(3, "Mirel Job System", "Worker Thread");
            // Small canvases through the jobs too, which larger ones take.
            m_MinEntriesForJobs = SetCanvasMinEntriesForJobsForTesting(1);
        }
        SetGfxDevice(&device);
        quad = Keep(MakeQuadMesh(1));
        materialA = NewMaterial("A");
        materialB = NewMaterial("B");
    }
    // Undoes SetUp from the inside out: build data first, while the device is still installed,
    // then meshes and materials, then the device, and the job system last.
    void TearDown() override
    {
        ClearCanvasBatchData(data);
        for (SharedMeshData* mesh : m_Meshes)
            mesh->Release();
        // Destroy leaves a null in the list for a material a test has already destroyed.
        for (Material* material : m_Materials)
            if (material != nullptr)
                DestroySingleObject(material);
        SetGfxDevice(nullptr);
        if (GetParam())
        {
            // The threshold outlives the fixture, so the old value has to return or later tests
            // would run with 1.
            SetCanvasMinEntriesForJobsForTesting(m_MinEntriesForJobs);
            DestroyJobSystem();
        }
    }

    Material* NewMaterial(const char* name)
    {
        Material* material = Material::Create();
        material->SetName(name);
        m_Materials.push_back(material);
        return material;
    }
    // Clears the list's pointer before the object goes, so that TearDown does not destroy it a
    // second time. The caller's own pointer is nulled too, so an id needed later must be read
    // beforehand.
    void Destroy(Material*& material)
    {
        for (Material*& kept : m_Materials)
            if (kept == material)
                kept = nullptr;
        DestroySingleObject(material);
        material = nullptr;
    }
    SharedMeshData* Keep(SharedMeshData* mesh)
    {
        m_Meshes.push_back(mesh);
        return mesh;
    }

    // Returns after the wait, so a test may read counts, calls and buffers at once. Tests that
    // look at the state between scheduling and waiting call Schedule themselves.
    void Build(const CanvasBatchSettings& settings = CanvasBatchSettings(), float groupAlpha = 1.0f)
    {
        Schedule(settings, groupAlpha);
        WaitCanvasBatchJobs(data);
    }
    // Derives the vertex and index totals from the entries, counting unseen elements as well. The
    // totals can therefore exceed what is drawn, and tests that need other totals call
    // ScheduleCanvasBatchJobs directly.
    void Schedule(const CanvasBatchSettings& settings = CanvasBatchSettings(), float groupAlpha = 1.0f)
    {
        int32_t vertices = 0;
        int32_t indices = 0;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            // Written anew on each call, so a test can replace or reorder entries between builds
            // without keeping the indices up to date.
            entries[i].entryIndex = int32_t(i);
            // Slots at or above instructionCount are not counted, whatever they hold.
            for (int32_t k = 0; k < entries[i].instructionCount; ++k)
            {
                vertices += int32_t(entries[i].subMeshes[k].vertexCount);
                indices += int32_t(entries[i].subMeshes[k].indexCount);
            }
        }
        // Passes a pointer into the vector, so a test must not add or remove entries until it has
        // waited for the build.
        ScheduleCanvasBatchJobs(data, int32_t(entries.size()), entries.data(), vertices, indices, settings,
                                groupAlpha);
    }

    // Copies the first drawCallCount elements; that count, and not the size of the vector, says
    // how many calls the build made.
    std::vector<CanvasDrawCall> Calls() const
    {
        return std::vector<CanvasDrawCall>(data.drawCalls.begin(), data.drawCalls.begin() + data.drawCallCount);
    }
    // The vertex the buffer holds at index v.
    struct Written
    {
        // The fields must follow the byte order of a written vertex: position at 0, normal at 12,
        // colour at 24, the two texture coordinates at 28 and 36, tangent at 44, 60 bytes in all.
        // Every field is 4-byte aligned, so there is no padding.
        float position[3];
        float normal[3];
        uint8_t color[4];
        float uv0[2];
        float uv1[2];
        float tangent[4];
    };
    // Takes a position in the whole buffer, so for a vertex of a certain call add its baseVertex.
    // There is no range check; ask for vertices that the build wrote.
    Written VertexAt(uint32_t v)
    {
        Written out;
        std::memcpy(&out, device.BufferBytes(data.vertexBuffer)->data() + size_t(v) * kCanvasVertexStride,
                    sizeof(out));
        return out;
    }
    // Takes a position in the whole buffer, which for a call starts at firstIndexByte / 2. The
    // value returned is relative to that call's baseVertex.
    uint16_t IndexAt(uint32_t i)
    {
        uint16_t index;
        std::memcpy(&index, device.BufferBytes(data.indexBuffer)->data() + size_t(i) * 2, sizeof(index));
        return index;
    }

    // Declared before data, so it is destroyed after it.
    RecordingGfxDevice device;
    CanvasBatchData data;
    std::vector<CanvasEntry> entries;
    // One mesh shared by many elements. The fixture holds one reference, so a count of 1 after a
    // build shows that the build kept none.
    SharedMeshData* quad = nullptr;
    Material* materialA = nullptr;
    Material* materialB = nullptr;

private:
    std::vector<SharedMeshData*> m_Meshes;
    std::vector<Material*> m_Materials;
    // Holds the threshold that SetUp replaced, for TearDown to put back. The inline variant
    // neither sets nor reads it.
    int32_t m_MinEntriesForJobs = kCanvasMinEntriesForJobs;
};

// The lambda names the variants, so a failure shows whether it happened with or without workers.
INSTANTIATE_TEST_SUITE_P(Workers, CanvasBatchTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Threaded" : "Inline"; });

// An instruction for the depth walk: a rect, material, texture and the flags that matter there.
CanvasInstruction Instruction(const Rectf& r, InstanceID material, TextureId texture, uint8_t flat = 1,
                              uint8_t nested = 0, uint8_t clip = 0, const Rectf& clipRect = Rectf())
{
    // Starts zeroed and leaves instructionIndex at 0. Callers number the instructions themselves,
    // because the index is the last sort key and leads from a sorted instruction back to its
    // depth.
    CanvasInstruction n = {};
    n.materialId = material;
    n.textureId = texture;
    // The same layout as SetRects gives an entry: minimum and negated maximum in low, maximum and
    // negated minimum in high.
    const float low[4] = {r.x, r.y, -(r.x + r.width), -(r.y + r.height)};
    const float high[4] = {r.x + r.width, r.y + r.height, -r.x, -r.y};
    std::memcpy(n.rectLow, low, sizeof(low));
    std::memcpy(n.rectHigh, high, sizeof(high));
    n.flat = flat;
    n.nestedCanvas = nested;
    n.clip = clip;
    n.clipRect = clipRect;
    n.rendered = 1;
    return n;
}
} // namespace

TEST(CanvasEntry, StartsEmptyWithIdentityWhiteAndFlat)
{
    const CanvasEntry entry;
    EXPECT_EQ(alignof(CanvasEntry), 16u);
    for (InstanceID id : entry.materialIds)
        EXPECT_EQ(id, 0);
    EXPECT_EQ(entry.instructionCount, 0);
    EXPECT_EQ(entry.meshData, nullptr);
    // In a 4 by 4 matrix the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(entry.localToCanvas[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Empty bounds are inside out, with the minimum at plus infinity and the maximum at minus
        // infinity, so that the first point added sets both.
        EXPECT_TRUE(std::isinf(entry.localBounds.m_Min[axis]) && entry.localBounds.m_Min[axis] > 0);
        EXPECT_TRUE(std::isinf(entry.canvasBounds.m_Max[axis]) && entry.canvasBounds.m_Max[axis] < 0);
    }
    EXPECT_EQ(entry.color.r, 1.0f);
    EXPECT_EQ(entry.color.a, 1.0f);
    EXPECT_EQ(entry.inheritedAlpha, 1.0f);
    EXPECT_EQ(entry.flat, 1);
    EXPECT_EQ(entry.clip + entry.cull + entry.nestedCanvas + entry.alphaTexture, 0);
}

// Depths on the grid (cell 100): what may move past what.
TEST(CanvasBatchBuilder, DepthsFollowOverlapAndBatchability)
{
    // With cells of 100, left, overLeft and touching all lie in cell 0 and right lies in cell 2.
    // The first two share the area from 25 to 50, while touching begins exactly where left ends.
    const Rectf left(0, 0, 50, 50), right(200, 0, 50, 50), overLeft(25, 25, 50, 50), touching(50, 0, 50, 50);
    const Rectf clip(0, 0, 100, 100), clipNear(0, 0, 100, 100.0000005f), clipFar(0, 0, 100, 100.01f);
    // One row of the table: depths holds the expected depth of each instruction in hierarchy
    // order, not in sorted order.
    struct Case
    {
        const char* name;
        std::vector<CanvasInstruction> instructions;
        std::vector<int32_t> depths;
    };
    // In the first row left gets 0, overLeft covers it with another material and gets 1, and right
    // finds its cell empty and gets 0, so it can join left. In the row on the highest depth, the
    // third rect meets material 1 at depth 0 and its own material at depth 1; it batches with the
    // higher one and stays at 1.
    const Case cases[] = {
        {"apart, another material between",
         {Instruction(left, 1, 7), Instruction(overLeft, 2, 7), Instruction(right, 1, 7)},
         {0, 1, 0}},
        {"overlapping, different textures", {Instruction(left, 1, 8), Instruction(overLeft, 1, 7)}, {0, 1}},
        {"overlapping, same state", {Instruction(left, 1, 7), Instruction(overLeft, 1, 7)}, {0, 0}},
        {"edges touching only", {Instruction(left, 1, 8), Instruction(touching, 1, 7)}, {0, 0}},
        {"overlapping, alpha textures differ",
         {Instruction(left, 1, 7), [&] {
              // The helper has no parameter for the alpha texture flag, so it is set on a copy.
              CanvasInstruction n = Instruction(overLeft, 1, 7);
              n.alphaTexture = 1;
              return n;
          }()},
         {0, 1}},
        {"clip rects within 1e-6",
         {Instruction(left, 1, 7, 1, 0, 1, clip), Instruction(overLeft, 1, 7, 1, 0, 1, clipNear)},
         {0, 0}},
        {"clip rects further apart",
         {Instruction(left, 1, 7, 1, 0, 1, clip), Instruction(overLeft, 1, 7, 1, 0, 1, clipFar)},
         {0, 1}},
        {"clipped and unclipped", {Instruction(left, 1, 7, 1, 0, 1, clip), Instruction(overLeft, 1, 7)}, {0, 1}},
        {"highest overlapping depth decides",
         {Instruction(left, 1, 7), Instruction(overLeft, 2, 7), Instruction(left, 2, 7)},
         {0, 1, 1}},
        {"a nested canvas splits the walk",
         {Instruction(left, 1, 7), Instruction(right, 2, 7, 1, 1), Instruction(right, 1, 7)},
         {0, 1, 2}},
        {"elements out of the plane run in order",
         {Instruction(left, 1, 7), Instruction(right, 1, 7, 0), Instruction(left, 1, 7, 0), Instruction(right, 1, 7)},
         {0, 1, 2, 3}},
        {"rects beyond any cell range or not numbers cover no cell",
         {Instruction(left, 1, 7), Instruction(Rectf(-1e30f, 0, 2e30f, 10), 2, 7),
          Instruction(Rectf(std::nanf(""), 0, 10, 10), 2, 7)},
         {0, 0, 0}},
        {"a point on a cell corner covers no cell",
         {Instruction(Rectf(50, 50, 100, 100), 1, 7), Instruction(Rectf(100, 100, 0, 0), 2, 7)},
         {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<CanvasInstruction> instructions = c.instructions;
        // The position in the hierarchy has to be set before the call, as it settles ties and is
        // used below to look up depths.
        for (size_t i = 0; i < instructions.size(); ++i)
            instructions[i].instructionIndex = int32_t(i);
        std::vector<CanvasInstruction> sorted(instructions.size());
        std::vector<int32_t> depths(instructions.size());
        CanvasBatchBuilder(instructions.data(), uint32_t(instructions.size()), sorted.data(), 100, depths.data());
        EXPECT_EQ(depths, c.depths);
        // Sorted by depth, then material, texture and hierarchy position.
        for (size_t i = 1; i < sorted.size(); ++i)
        {
            const CanvasInstruction& a = sorted[i - 1];
            const CanvasInstruction& b = sorted[i];
            const auto key = [&](const CanvasInstruction& n) {
                // Depths stay in hierarchy order while the instructions are sorted, hence the
                // lookup by index. Texture ids are compared unsigned, material ids signed.
                return std::make_tuple(depths[size_t(n.instructionIndex)], n.materialId, uint32_t(n.textureId),
                                       n.instructionIndex);
            };
            // The index makes each key unique, so strictly rising keys also show that no
            // instruction appears twice.
            EXPECT_LT(key(a), key(b));
        }
    }
}

namespace
{
// The depth walk as the rules state it, cell by cell on an ordered map of square cells: the oracle
// of the builder's own walk.
std::vector<int32_t> ReferenceDepths(const std::vector<CanvasInstruction>& instructions, float cell)
{
    // Maps a cell's column and row to the instructions seen there, each with its depth counted
    // from base.
    std::map<std::pair<int64_t, int64_t>, std::vector<std::pair<size_t, int32_t>>> grid;
    std::vector<int32_t> depths;
    // A lastSpecial of -1 means that the previous instruction was an ordinary one. Otherwise it
    // holds the depth of the nested canvas or out-of-plane element just passed.
    int32_t base = 0, highestDepth = 0, lastSpecial = -1;
    for (size_t i = 0; i < instructions.size(); ++i)
    {
        const CanvasInstruction& n = instructions[i];
        if (n.flat == 0 || n.nestedCanvas != 0)
        {
            // The first special element goes above everything so far, the next ones each one
            // higher. Depths of an ordinary element, two out-of-plane ones and another ordinary
            // one come out as 0, 1, 2, 3. With no element before it, a special one gets 1, as
            // highestDepth starts at 0.
            depths.push_back(lastSpecial >= 0 ? lastSpecial + 1 : highestDepth + 1);
            lastSpecial = depths.back();
            continue;
        }
        // The first ordinary element after a special one starts a new stretch. An emptied grid and
        // a higher base keep it from sinking below the special element, even where nothing
        // overlaps.
        if (lastSpecial >= 0)
        {
            grid.clear();
            base = lastSpecial + 1;
            lastSpecial = -1;
        }
        // The last cell is the ceiling less 1, so a rect that ends on a border stays out of the
        // next cell: 50 to 100 with cells of 100 covers cell 0 alone. A point at 100 gives first
        // cell 1 and last cell 0, so it covers none. A NaN fails the comparison below in the same
        // way.
        const double x0 = std::floor(double(n.rectLow[0]) / cell), x1 = std::ceil(double(-n.rectLow[2]) / cell) - 1;
        const double y0 = std::floor(double(n.rectLow[1]) / cell), y1 = std::ceil(double(-n.rectLow[3]) / cell) - 1;
        int32_t d = 0;
        if (x0 <= x1 && y0 <= y1)
        {
            // Visits every covered cell one by one, so it suits rects of a modest number of cells,
            // like those in the random scenes.
            for (double y = y0; y <= y1; ++y)
                for (double x = x0; x <= x1; ++x)
                {
                    int32_t highest = -1;
                    bool blocked = false;
                    for (const auto& [j, depth] : grid[{int64_t(x), int64_t(y)}])
                    {
                        const CanvasInstruction& s = instructions[j];
                        bool overlap = true;
                        // Strictly greater, so rects that share just an edge do not overlap.
                        for (int k = 0; k < 4; ++k)
                            overlap = overlap && n.rectHigh[k] > s.rectLow[k];
                        if (!overlap)
                            continue;
                        const bool batches = CanvasInstructionsBatch(s, n);
                        // A higher depth discards what was found below it; at an equal depth one
                        // instruction that does not batch is enough to block. Meeting one that
                        // batches and one that does not, both at depth 1, therefore gives 2,
                        // whichever comes first.
                        if (depth > highest)
                        {
                            highest = depth;
                            blocked = !batches;
                        }
                        else if (depth == highest && !batches)
                            blocked = true;
                    }
                    // The result is the largest demand of any cell. A cell without an overlapping
                    // instruction asks for nothing.
                    if (highest >= 0)
                        d = std::max(d, blocked ? highest + 1 : highest);
                }
            // A second pass, because the depth is final only after all cells have been looked at,
            // and each cell must record that final value.
            for (double y = y0; y <= y1; ++y)
                for (double x = x0; x <= x1; ++x)
                    grid[{int64_t(x), int64_t(y)}].push_back({i, d});
        }
        // The grid stores depths without the base, and the base is added for the result.
        depths.push_back(base + d);
        highestDepth = std::max(highestDepth, base + d);
    }
    return depths;
}
} // namespace

// Random screens of overlapping, touching, empty and out-of-plane elements: the same depths as the
// walk the rules state.
TEST(CanvasBatchBuilder, DepthsMatchTheCellByCellWalk)
{
    // A fixed seed repeats the same scenes on every run. The raw generator output is taken modulo
    // a range because the standard fixes that output, but not the results of its distributions.
    std::mt19937 random(107);
    for (int scene = 0; scene < 40; ++scene)
    {
        SCOPED_TRACE(scene);
        // Cells of 50 line up with the 5-unit lattice, cells of 7 do so only every 35 units, so
        // edges fall both on cell borders and inside cells.
        const float cell = scene % 2 == 0 ? 50.0f : 7.0f;
        std::vector<CanvasInstruction> instructions;
        const int count = 50 + int(random() % 400);
        for (int i = 0; i < count; ++i)
        {
            // Corners on a 5-unit lattice, so that edges touch and sit on cell borders often.
            const float x = float(random() % 60) * 5.0f, y = float(random() % 40) * 5.0f;
            // Sizes run from 0 to 60, so some rects are empty.
            const float w = float(random() % 13) * 5.0f, h = float(random() % 13) * 5.0f;
            uint8_t flat = 1, nested = 0;
            if (random() % 40 == 0)
            {
                if (random() % 2 == 0)
                    flat = 0;
                else
                    nested = 1;
            }
            const uint8_t clip = random() % 5 == 0 ? 1 : 0;
            // The two clip rects differ by one unit in height, enough to stop batching. The rect
            // is filled in even when clip is 0.
            const Rectf clipRect = random() % 2 == 0 ? Rectf(0, 0, 100, 100) : Rectf(0, 0, 100, 101);
            const InstanceID material = 1 + int32_t(random() % 3);
            const TextureId texture = 1 + int32_t(random() % 3);
            CanvasInstruction n = Instruction(Rectf(x, y, w, h), material, texture, flat, nested, clip, clipRect);
            n.instructionIndex = i;
            instructions.push_back(n);
        }
        std::vector<CanvasInstruction> sorted(instructions.size());
        std::vector<int32_t> depths(instructions.size());
        CanvasBatchBuilder(instructions.data(), uint32_t(instructions.size()), sorted.data(), int32_t(cell),
                           depths.data());
        EXPECT_EQ(depths, ReferenceDepths(instructions, cell));
    }
}

// Canvases large enough for the radix sort, with material ids on both sides of 0 and texture ids
// with the top bit set, and one where every key agrees but the depth: the order is the key order,
// ties in hierarchy order, each instruction once.
TEST(CanvasBatchBuilder, LargeCanvasesComeOutInKeyOrder)
{
    // oneState gives all instructions the same material and texture, which leaves depth and
    // hierarchy position to decide the order.
    struct Case
    {
        const char* name;
        int count;
        bool oneState;
    };
    const Case cases[] = {{"just above the comparison sort", 600, false},
                          {"thousands, mixed ids", 6000, false},
                          {"one material and texture", 3000, true}};
    std::mt19937 random(31);
    const InstanceID materials[] = {-70000, -2, 3, 1 << 20, std::numeric_limits<InstanceID>::min()};
    // Two of these ids would be negative if read as signed numbers and would then sort before 1.
    // The expected order is unsigned and puts them last.
    const TextureId textures[] = {TextureId(1), TextureId(0x80000000u), TextureId(0xFFFFFFFFu), TextureId(256)};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<CanvasInstruction> instructions;
        for (int i = 0; i < c.count; ++i)
        {
            const float x = float(random() % 200) * 5.0f, y = float(random() % 100) * 5.0f;
            const InstanceID material = c.oneState ? 3 : materials[random() % std::size(materials)];
            const TextureId texture = c.oneState ? TextureId(1) : textures[random() % std::size(textures)];
            // About one in 300 lies out of the plane, which splits a large canvas into several
            // stretches of depth.
            CanvasInstruction n = Instruction(Rectf(x, y, 20, 20), material, texture, random() % 300 == 0 ? 0 : 1);
            n.instructionIndex = i;
            instructions.push_back(n);
        }
        const uint32_t count = uint32_t(instructions.size());
        // CanvasBatchOrder returns positions in the input and copies no instructions, unlike
        // CanvasBatchBuilder, which is checked against the same order below.
        std::vector<uint32_t> order(count);
        std::vector<int32_t> depths(count);
        CanvasBatchOrder(instructions.data(), count, order.data(), 50, depths.data());
        EXPECT_EQ(depths, ReferenceDepths(instructions, 50.0f));
        // Ends with the position, so no two keys are equal and std::sort gives one possible result
        // although it is not stable.
        const auto key = [&](uint32_t i) {
            return std::make_tuple(depths[i], instructions[i].materialId, uint32_t(instructions[i].textureId), i);
        };
        std::vector<uint32_t> expected(count);
        std::iota(expected.begin(), expected.end(), 0u);
        std::sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
        EXPECT_EQ(order, expected);
        std::vector<CanvasInstruction> sorted(count);
        // Called without the depth output, which is optional; the order must not depend on asking
        // for it.
        CanvasBatchBuilder(instructions.data(), count, sorted.data(), 50);
        // Gathers the comparison in one flag, so a wrong order gives one failure and not
        // thousands.
        bool same = true;
        for (uint32_t i = 0; i < count; ++i)
            same = same && sorted[i].instructionIndex == int32_t(expected[i]);
        EXPECT_TRUE(same);
    }
}

TEST_P(CanvasBatchTest, ApartElementsOfOneMaterialShareACallAcrossAnotherMaterial)
{
    entries = {Element(quad, materialA->GetInstanceID(), Rectf(0, 0, 50, 50)),
               Element(quad, materialB->GetInstanceID(), Rectf(100, 0, 50, 50)),
               Element(quad, materialA->GetInstanceID(), Rectf(200, 0, 50, 50))};
    Build();
    // The two A elements do not overlap B, so all three get depth 0 and the sort brings the A
    // elements together.
    ASSERT_EQ(data.batchCount, 2);
    const CanvasBatch& first = data.batches[0];
    const CanvasBatch& second = data.batches[1];
    // Both at depth 0: the sort orders by material id.
    const bool aFirst = materialA->GetInstanceID() < materialB->GetInstanceID();
    const CanvasBatch& batchA = aFirst ? first : second;
    EXPECT_EQ(batchA.materialId, materialA->GetInstanceID());
    ASSERT_EQ(batchA.drawCallCount, 1);
    const CanvasDrawCall& call = data.drawCalls[size_t(batchA.firstDrawCall)];
    // Two quads of 4 vertices and 6 indices each, merged into one call.
    EXPECT_EQ(call.vertexCount, 8);
    EXPECT_EQ(call.indexCount, 12);
    EXPECT_EQ(data.drawCallCount, 2);
    // The call's vertices: the first element's, then the third's, in hierarchy order.
    EXPECT_EQ(VertexAt(uint32_t(call.baseVertex) + 2).position[0], 50.0f);
    EXPECT_EQ(VertexAt(uint32_t(call.baseVertex) + 6).position[0], 250.0f);
    EXPECT_EQ(data.bounds.m_Max.x, 250.0f);
}

// A canvas below the job threshold is built before the call returns, with workers or without; at
// the threshold it goes to the jobs when there are workers. Either way the batches, calls and
// buffers come out the same.
TEST_P(CanvasBatchTest, ACanvasBelowTheJobThresholdIsBuiltOnTheCallingThreadAndTheSame)
{
    entries = {Element(quad, materialA->GetInstanceID(), Rectf(0, 0, 50, 50)),
               Element(quad, materialB->GetInstanceID(), Rectf(40, 0, 50, 50)),
               Element(quad, materialA->GetInstanceID(), Rectf(200, 0, 50, 50))};
    const int32_t count = int32_t(entries.size());
    // A full copy of what a build produced, so that the next build into the same data cannot alter
    // it.
    struct Result
    {
        int32_t batchCount, drawCallCount;
        std::vector<int32_t> calls;
        std::vector<uint8_t> vertices, indices;
        bool operator==(const Result&) const = default;
    };
    const auto built = [&] {
        Result result{data.batchCount, data.drawCallCount, {}, *device.BufferBytes(data.vertexBuffer),
                      *device.BufferBytes(data.indexBuffer)};
        for (const CanvasDrawCall& call : Calls())
            result.calls.insert(result.calls.end(), {call.firstIndexByte, call.indexCount, call.baseVertex,
                                                     call.vertexCount});
        return result;
    };
    std::vector<Result> results;
    // The list covers the default, one above the number of entries, the exact number and 1, so
    // both sides of the limit are met with three entries.
    for (const int32_t threshold : {kCanvasMinEntriesForJobs, count + 1, count, 1})
    {
        SCOPED_TRACE(threshold);
        const int32_t previous = SetCanvasMinEntriesForJobsForTesting(threshold);
        Schedule();
        // A job group exists only if the build was handed to the jobs, and it has to be read
        // before the wait.
        const bool jobs = data.batchJob.group != nullptr;
        EXPECT_EQ(jobs, GetParam() && count >= threshold);
        // The jobs own the counts until the wait; a build on the calling thread has set them.
        const int32_t batchesBeforeTheWait = jobs ? -1 : data.batchCount;
        WaitCanvasBatchJobs(data);
        results.push_back(built());
        if (!jobs)
        {
            EXPECT_EQ(batchesBeforeTheWait, results.back().batchCount);
        }
        // The first round compares the result with itself; the later rounds compare against it.
        EXPECT_TRUE(results.back() == results.front());
        SetCanvasMinEntriesForJobsForTesting(previous);
    }
    // Keeps the comparison meaningful: the builds agreed on several batches, not on an empty
    // result.
    EXPECT_GT(results.front().batchCount, 1);
}

// A canvas large enough for several slices, with unseen elements and elements of several parts in
// every slice: the slices' instructions are brought together into the same build as the one made
// on the calling thread.
TEST_P(CanvasBatchTest, ACanvasBuiltInSlicesComesOutAsBuiltInOne)
{
    if (!GetParam())
        GTEST_SKIP() << "slices need workers";
    SharedMeshData* parts = Keep(MakeQuadMesh(3));
    std::mt19937 random(5);
    // The pattern lengths 5, 7, 40 and 900 mix the kinds of element throughout the list. Materials
    // change in runs of 40, and nested canvases come at 450, 1350, 2250 and 3150.
    for (int i = 0; i < 3500; ++i)
    {
        const Rectf rect(float(random() % 300) * 3.0f, float(random() % 200) * 3.0f, 12, 12);
        SharedMeshData* mesh = i % 5 == 0 ? parts : quad;
        CanvasEntry e = Element(mesh, (i / 40) % 2 == 0 ? materialA->GetInstanceID() : materialB->GetInstanceID(),
                                rect, TextureId(1 + random() % 3));
        if (mesh == parts)
        {
            e.instructionCount = 3;
            for (int k = 0; k < 3; ++k)
            {
                // The parts use materials A, B and A on one shared rect, so the third cannot join
                // the first across the middle one.
                e.materialIds[k] = k == 1 ? materialB->GetInstanceID() : materialA->GetInstanceID();
                e.subMeshes[k].firstByte = uint32_t(k * 12);
                e.subMeshes[k].indexCount = 6;
                e.subMeshes[k].firstVertex = uint32_t(k * 4);
                e.subMeshes[k].vertexCount = 4;
            }
        }
        // Unseen elements give no instruction, so slices of equal length yield different numbers
        // of instructions.
        if (i % 7 == 3)
            e.color.a = 0.0f;
        if (i % 900 == 450)
            e.nestedCanvas = 1;
        entries.push_back(e);
    }
    const auto build = [&](int32_t threshold) {
        const int32_t previous = SetCanvasMinEntriesForJobsForTesting(threshold);
        Build();
        SetCanvasMinEntriesForJobsForTesting(previous);
        std::vector<int32_t> layout;
        for (int32_t b = 0; b < data.batchCount; ++b)
        {
            const CanvasBatch& batch = data.batches[size_t(b)];
            // Flattens batches and then calls into one list of numbers, so that a single
            // comparison covers the whole layout.
            layout.insert(layout.end(), {batch.kind, batch.materialId, batch.firstDrawCall, batch.drawCallCount});
        }
        int32_t vertices = 0;
        for (const CanvasDrawCall& call : Calls())
        {
            layout.insert(layout.end(), {call.firstIndexByte, call.indexCount, call.baseVertex, call.vertexCount});
            vertices += call.vertexCount;
        }
        // The buffer is sized by totals that include unseen elements, so just the part the draw
        // calls cover is compared. The bytes behind it need not match.
        const std::vector<uint8_t>& bytes = *device.BufferBytes(data.vertexBuffer);
        return std::make_pair(layout,
                              std::vector<uint8_t>(bytes.begin(), bytes.begin() + vertices * kCanvasVertexStride));
    };
    const auto sliced = build(1);
    // No canvas of this size reaches the largest threshold, so this build runs on the calling
    // thread.
    const auto whole = build(std::numeric_limits<int32_t>::max());
    EXPECT_GT(data.batchCount, 2);
    EXPECT_TRUE(sliced.first == whole.first);
    EXPECT_TRUE(sliced.second == whole.second);
}

TEST_P(CanvasBatchTest, OverlappingElementsWithDifferentTexturesKeepHierarchyOrder)
{
    // The later element has the lower texture id: only its depth keeps it on top.
    entries = {Element(quad, materialA->GetInstanceID(), Rectf(0, 0, 50, 50), 9),
               Element(quad, materialA->GetInstanceID(), Rectf(25, 25, 50, 50), 3)};
    Build();
    // One material makes one batch; the two textures split it into two calls.
    ASSERT_EQ(data.batchCount, 1);
    ASSERT_EQ(data.drawCallCount, 2);
    const std::vector<CanvasDrawCall> calls = Calls();
    EXPECT_EQ(calls[0].baseVertex, 0);
    EXPECT_EQ(calls[1].baseVertex, 4);
    // The first call has 6 indices of 2 bytes, so the second begins at byte 12.
    EXPECT_EQ(calls[1].firstIndexByte, 12);
    EXPECT_EQ(VertexAt(0).position[0], 0.0f);
    EXPECT_EQ(VertexAt(4).position[0], 25.0f);
    const int32_t mainTex = GetPropertyID("_MainTex");
    const ShaderPropertySheet& sheet = *calls[0].properties;
    // The first call must carry texture 9, that of the element lower in the hierarchy.
    EXPECT_EQ(sheet.GetTexture(sheet.FindPropertyIndex(kShaderPropertyTexture, mainTex)).textureId, 9);
    // Each call's indices start from its own base vertex.
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_LT(IndexAt(i), 4) << i;
}

TEST_P(CanvasBatchTest, ARunOf70000VerticesIsCutAtTheDrawCallLimit)
{
    // 14 elements of 5,000 vertices each, side by side, one material and texture.
    SharedMeshData* big = Keep(MakeQuadMesh(1250));
    for (int i = 0; i < 14; ++i)
        entries.push_back(Element(big, materialA->GetInstanceID(), Rectf(float(i) * 10, 0, 10, 10)));
    Build();
    ASSERT_EQ(data.batchCount, 1);
    ASSERT_EQ(data.drawCallCount, 2);
    const std::vector<CanvasDrawCall> calls = Calls();
    // Thirteen elements make 65000 vertices. The fourteenth would bring 70000, past what 16-bit
    // indices reach, so it opens a new call whole.
    EXPECT_EQ(calls[0].vertexCount, 65000);
    EXPECT_EQ(calls[1].baseVertex, 65000);
    EXPECT_EQ(calls[1].vertexCount, 5000);
    // Thirteen elements of 7500 indices at 2 bytes each come before it.
    EXPECT_EQ(calls[1].firstIndexByte, 13 * 7500 * 2);
    EXPECT_EQ(calls[1].indexCount, 7500);
    // The second call's indices are relative to its base vertex.
    EXPECT_EQ(IndexAt(13 * 7500), 0);
    // The last quad starts at vertex 4996 and ends with the indices 4996, 4997, 4998, 4998, 4999,
    // 4996, so the last but one is 4999.
    EXPECT_EQ(IndexAt(13 * 7500 + 7498), 4999);
    EXPECT_EQ(VertexAt(65000 + 2).position[0], 140.0f);
}

TEST_P(CanvasBatchTest, AnInstructionBeyondTheDrawCallLimitIsLeftOutWithOneWarning)
{
    // 17500 quads have 70000 vertices, too many for any single call.
    SharedMeshData* huge = Keep(MakeQuadMesh(17500));
    Material* renderer = NewMaterial("Huge Image");
    CanvasEntry oversized = Element(huge, materialA->GetInstanceID(), Rectf(0, 0, 10, 10));
    // The warning finds its name through this id, so a material named for the purpose is enough.
    oversized.rendererId = renderer->GetInstanceID();
    entries = {oversized, Element(quad, materialA->GetInstanceID(), Rectf(20, 0, 10, 10))};
    LogCapture log;
    // Built twice to show that the same element does not warn again on the next build.
    Build();
    Build();
    ASSERT_EQ(data.drawCallCount, 1);
    EXPECT_EQ(data.drawCalls[0].vertexCount, 4);
    // The small quad sits at the start of the vertex buffer, its far corner at 20 + 10, so the
    // skipped mesh took no room there.
    EXPECT_EQ(VertexAt(2).position[0], 30.0f);
    const std::string text = log.Text();
    const size_t first = text.find("\"Huge Image\" has a mesh part of more than 65535 vertices");
    EXPECT_NE(first, std::string::npos) << text;
    // The match begins at the opening quote, so starting two characters on skips this mention and
    // would find just another one.
    EXPECT_EQ(text.find("Huge Image", first + 2), std::string::npos) << text;
}

TEST_P(CanvasBatchTest, UnseenElementsAreNotDrawn)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, since the lambdas capture nothing.
        void (*change)(CanvasEntry& entry);
        uint8_t cullSetting;
        bool drawn;
    };
    const Case cases[] = {
        {"as it is", [](CanvasEntry&) {}, 1, true},
        {"colour alpha 0", [](CanvasEntry& e) { e.color.a = 0.0f; }, 1, false},
        {"inherited alpha 0", [](CanvasEntry& e) { e.inheritedAlpha = 0.0f; }, 1, false},
        {"cull set", [](CanvasEntry& e) { e.cull = 1; }, 1, false},
        {"no mesh", [](CanvasEntry& e) { e.meshData = nullptr; }, 1, false},
        {"no material", [](CanvasEntry& e) { e.materialIds[0] = 0; }, 1, false},
        {"no instruction", [](CanvasEntry& e) { e.instructionCount = 0; }, 1, false},
        {"zero area", [](CanvasEntry& e) {
             e.canvasBounds.m_Max.x = e.canvasBounds.m_Min.x;
             SetRects(e);
         }, 1, false},
        {"zero area in world space", [](CanvasEntry& e) {
             // The same empty rect as in the row above, but with the cull setting off, and then
             // the element is drawn.
             e.canvasBounds.m_Max.x = e.canvasBounds.m_Min.x;
             SetRects(e);
         }, 0, true},
        {"sub-mesh past the mesh's indices", [](CanvasEntry& e) { e.subMeshes[0].indexCount = 60; }, 1, false},
        {"sub-mesh past the mesh's vertices", [](CanvasEntry& e) { e.subMeshes[0].firstVertex = 2; }, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        entries = {Element(quad, materialA->GetInstanceID(), Rectf(0, 0, 10, 10))};
        c.change(entries[0]);
        // Totals as if the element were drawn.
        CanvasBatchSettings settings;
        settings.cull = c.cullSetting;
        // Schedule would add up the changed counts, 60 indices in one row and 0 in another, so
        // fixed totals of 4 and 6 are passed here.
        ScheduleCanvasBatchJobs(data, 1, entries.data(), 4, 6, settings, 1.0f);
        WaitCanvasBatchJobs(data);
        EXPECT_EQ(data.drawCallCount, c.drawn ? 1 : 0);
        EXPECT_EQ(quad->GetRefCount(), 1) << "every reference the build took is given back";
    }
}

TEST_P(CanvasBatchTest, ADestroyedMaterialIsSkipped)
{
    Material* doomed = NewMaterial("Doomed");
    // Read now, because the pointer is null after Destroy.
    const InstanceID doomedId = doomed->GetInstanceID();
    entries = {Element(quad, doomedId, Rectf(0, 0, 10, 10)),
               Element(quad, materialA->GetInstanceID(), Rectf(20, 0, 10, 10))};
    Build();
    ASSERT_EQ(data.batchCount, 2);
    // Destroyed after the build: the batch that names it is not drawn.
    Destroy(doomed);
    int32_t drawable = 0;
    for (int32_t b = 0; b < data.batchCount; ++b)
        if (GetCanvasBatchMaterial(data.batches[size_t(b)]) != nullptr)
            ++drawable;
    // Batches hold a material id and look the material up when asked, so the batch of the
    // destroyed one yields null while the other still draws.
    EXPECT_EQ(drawable, 1);
    // Destroyed before the next build: its element is not even batched.
    Build();
    ASSERT_EQ(data.batchCount, 1);
    EXPECT_EQ(data.batches[0].materialId, materialA->GetInstanceID());
    // The surviving element has moved to the front of the buffer.
    EXPECT_EQ(VertexAt(0).position[0], 20.0f);
}

TEST(CanvasBatchShader, AMaterialWhoseShaderIsGoneDrawsWithTheFallbackShader)
{
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    {
        // The inner scope makes the builtin shaders go away before the device is removed.
        ShaderTesting::BuiltinShaderPlaces builtins;
        Shader& fallback = builtins.MakeErrorShader(MaterialTesting::MakeTree({}));
        Shader* shader = MaterialTesting::MakeShader({});
        Material* material = Material::CreateMaterial(*shader, 0);
        EXPECT_EQ(GetCanvasBatchShader(*material), shader);
        DestroySingleObject(shader);
        // The material still refers to the destroyed shader and must not return it. The fallback
        // is the error shader registered above.
        EXPECT_EQ(GetCanvasBatchShader(*material), &fallback);
        DestroySingleObject(material);
    }
    SetGfxDevice(nullptr);
}

TEST_P(CanvasBatchTest, VerticesAreTransformedAndColouredAndIndicesRebased)
{
    const ColorRGBA32 red(200, 100, 50, 255);
    // Replaces the fixture's pointer for this test. The first quad stays in the fixture's list and
    // is still released.
    quad = Keep(MakeQuadMesh(1, &red));
    SharedMeshData* plain = Keep(MakeQuadMesh(1));
    CanvasEntry tinted = Element(quad, materialA->GetInstanceID(), Rectf(10, 20, 30, 40));
    tinted.color = ColorRGBAf(0.5f, 1.0f, 1.0f, 1.0f);
    tinted.inheritedAlpha = 0.5f;
    entries = {tinted, Element(plain, materialA->GetInstanceID(), Rectf(100, 0, 10, 10))};
    Build(CanvasBatchSettings(), 0.5f);
    ASSERT_EQ(data.drawCallCount, 1);
    const Written corner = VertexAt(2);
    EXPECT_EQ(corner.position[0], 40.0f);
    EXPECT_EQ(corner.position[1], 60.0f);
    EXPECT_EQ(corner.position[2], 0.0f);
    // The normal matrix is the upper 3x3 over the first column's length (30).
    EXPECT_FLOAT_EQ(corner.normal[2], -1.0f / 30.0f);
    // The mesh has neither normals nor tangents, so these are the defaults the build fills in.
    EXPECT_EQ(corner.tangent[0], 1.0f);
    EXPECT_EQ(corner.tangent[3], -1.0f);
    EXPECT_EQ(corner.uv0[0], 1.0f);
    EXPECT_EQ(corner.uv0[1], 1.0f);
    // Group alpha 0.5 quantised to 128/255, times the inherited 0.5.
    EXPECT_EQ(corner.color[0], 100);
    EXPECT_EQ(corner.color[1], 100);
    EXPECT_EQ(corner.color[2], 50);
    // Works out as 64.5 before the floor, so 64.
    EXPECT_EQ(corner.color[3], uint8_t(std::floor(128.0f / 255.0f * 0.5f * 255.0f + 0.5f)));
    // A mesh without colours reads white.
    EXPECT_EQ(VertexAt(4).color[0], 255);
    // Here the inherited alpha is 1, so the quantised group alpha of 128 comes through unchanged.
    EXPECT_EQ(VertexAt(4).color[3], 128);
    // Both meshes number their vertices from 0. The second element's indices are raised by 4, the
    // vertices already in the call.
    const uint16_t expected[12] = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(IndexAt(i), expected[i]) << i;
}

TEST_P(CanvasBatchTest, DrawCallPropertiesFollowClipAndAlphaTexture)
{
    CanvasEntry clipped = Element(quad, materialA->GetInstanceID(), Rectf(0, 0, 10, 10));
    clipped.clip = 1;
    clipped.clipRect = Rectf(1, 2, 30, 40);
    clipped.alphaTexture = 1;
    entries = {clipped, Element(quad, materialA->GetInstanceID(), Rectf(20, 0, 10, 10))};
    Build();
    // Same material and texture, but the clip and alpha texture flags differ, so the elements
    // cannot share a call.
    ASSERT_EQ(data.drawCallCount, 2);
    for (int32_t c = 0; c < 2; ++c)
    {
        const ShaderPropertySheet& sheet = *data.drawCalls[size_t(c)].properties;
        // Tells the two calls apart by their own property, so the test does not depend on which
        // comes first.
        const bool isClipped = sheet.GetFloat(sheet.FindPropertyIndex(kShaderPropertyFloat, GetPropertyID("_UseClipRect"))) == 1.0f;
        const ShaderVector4 rect =
            sheet.GetVector(sheet.FindPropertyIndex(kShaderPropertyVector, GetPropertyID("_ClipRect")));
        const ShaderVector4 add =
            sheet.GetVector(sheet.FindPropertyIndex(kShaderPropertyVector, GetPropertyID("_TextureSampleAdd")));
        const ShaderVector4 texel =
            sheet.GetVector(sheet.FindPropertyIndex(kShaderPropertyVector, GetPropertyID("_MainTex_TexelSize")));
        EXPECT_EQ(texel.z, 64.0f);
        EXPECT_EQ(texel.w, 32.0f);
        if (isClipped)
        {
            EXPECT_EQ(rect.x, 1.0f);
            // The rect is passed on as minimum and maximum corners: y 2 plus height 40 gives 42.
            EXPECT_EQ(rect.w, 42.0f);
            EXPECT_EQ(add.x, 1.0f);
            EXPECT_EQ(add.w, 0.0f);
        }
        else
        {
            // Without clipping the rect is unbounded, so a shader that applies it anyway cuts
            // nothing away.
            EXPECT_TRUE(std::isinf(rect.x) && rect.x < 0);
            EXPECT_TRUE(std::isinf(rect.z) && rect.z > 0);
            EXPECT_EQ(add.x, 0.0f);
        }
    }
}

TEST_P(CanvasBatchTest, NothingToDrawSchedulesNothingAndBuffersOnlyGrow)
{
    entries = {Element(quad, materialA->GetInstanceID(), Rectf(0, 0, 10, 10))};
    Build();
    ASSERT_EQ(data.drawCallCount, 1);
    GfxBuffer* vertexBuffer = data.vertexBuffer;
    const size_t grown = data.vertexBufferSize;
    // Exactly the size of the one quad, without any spare room.
    EXPECT_EQ(grown, 4u * kCanvasVertexStride);
    // A group alpha of 0 makes the canvas pass no entries.
    device.ClearCalls();
    // The totals still say 4 vertices and 6 indices; the entry count of 0 alone must stop the
    // build from opening a buffer.
    ScheduleCanvasBatchJobs(data, 0, entries.data(), 4, 6, CanvasBatchSettings(), 0.0f);
    WaitCanvasBatchJobs(data);
    EXPECT_EQ(data.batchCount, 0);
    EXPECT_EQ(data.drawCallCount, 0);
    EXPECT_TRUE(device.CallsOf("BeginBufferWrite").empty());
    // An empty build keeps the buffer and its size for the next one.
    EXPECT_EQ(data.vertexBuffer, vertexBuffer);
    EXPECT_EQ(data.vertexBufferSize, grown);

    // Device loss: everything goes, and the next build makes it again.
    ClearCanvasBatchData(data);
    EXPECT_EQ(data.vertexBuffer, nullptr);
    EXPECT_EQ(data.drawCalls.size(), 0u);
    // The entries were not touched, so the same input has to give the same draw call with new
    // buffers.
    Build();
    EXPECT_NE(data.vertexBuffer, nullptr);
    EXPECT_EQ(data.drawCallCount, 1);
}

TEST_P(CanvasBatchTest, UnmappedBuffersAndShortTotalsWriteNothingPastTheBuffers)
{
    entries = {Element(quad, materialA->GetInstanceID(), Rectf(0, 0, 10, 10)),
               Element(quad, materialA->GetInstanceID(), Rectf(20, 0, 10, 10))};
    // Makes the device refuse to open buffers for writing.
    device.bufferWritesSucceed = false;
    Build();
    // The draw calls still exist; nothing was written.
    EXPECT_EQ(data.drawCallCount, 1);
    device.bufferWritesSucceed = true;

    // Totals that promise less than the entries hold: only what fits is written and drawn.
    ScheduleCanvasBatchJobs(data, 2, entries.data(), 6, 9, CanvasBatchSettings(), 1.0f);
    WaitCanvasBatchJobs(data);
    ASSERT_EQ(data.drawCallCount, 1);
    EXPECT_EQ(data.drawCalls[0].vertexCount, 4);
    EXPECT_EQ(data.drawCalls[0].indexCount, 6);
    // Also holds for the element that did not fit: its mesh reference is returned as well.
    EXPECT_EQ(quad->GetRefCount(), 1);
}

TEST_P(CanvasBatchTest, ANestedCanvasGetsABatchOfItsOwnInPlace)
{
    // Has no mesh, material or sub-mesh; the nested flag alone makes it an instruction.
    CanvasEntry nested;
    nested.nestedCanvas = 1;
    nested.canvasBounds = BoundsMinMax(Vector3f(0, 0, 0), Vector3f(50, 50, 0));
    SetRects(nested);
    entries = {Element(quad, materialA->GetInstanceID(), Rectf(0, 0, 10, 10)), nested,
               Element(quad, materialA->GetInstanceID(), Rectf(100, 0, 10, 10))};
    Build();
    // The outer elements share material and texture and lie apart, so without the nested canvas
    // between them they would be one batch.
    ASSERT_EQ(data.batchCount, 3);
    EXPECT_EQ(data.batches[0].kind, CanvasBatch::kDraw);
    EXPECT_EQ(data.batches[1].kind, CanvasBatch::kNestedCanvas);
    EXPECT_EQ(data.batches[1].drawCallCount, 0);
    EXPECT_EQ(data.batches[2].kind, CanvasBatch::kDraw);
    EXPECT_EQ(VertexAt(4).position[0], 100.0f);
}

TEST_P(CanvasBatchTest, EverySubMeshSlotBelowTheCountIsAnInstruction)
{
    // Three sub-meshes of one quad each, with three materials.
    SharedMeshData* three = Keep(MakeQuadMesh(3));
    Material* materialC = NewMaterial("C");
    CanvasEntry entry = Element(three, materialA->GetInstanceID(), Rectf(0, 0, 10, 10));
    const InstanceID ids[3] = {materialA->GetInstanceID(), materialB->GetInstanceID(), materialC->GetInstanceID()};
    for (int k = 0; k < 3; ++k)
    {
        entry.materialIds[k] = ids[k];
        entry.subMeshes[k].firstByte = uint32_t(k) * 12;
        entry.subMeshes[k].indexCount = 6;
        entry.subMeshes[k].firstVertex = uint32_t(k) * 4;
        entry.subMeshes[k].vertexCount = 4;
    }
    entry.instructionCount = 3;
    entries = {entry};
    Build();
    // The three parts share the element's rect and so overlap. Their different materials push them
    // to depths 0, 1 and 2, one batch each.
    EXPECT_EQ(data.batchCount, 3);
    EXPECT_EQ(data.drawCallCount, 3);
    // Each sub-mesh's indices are relative to its own first vertex, then to its call.
    for (uint32_t i = 0; i < 18; ++i)
        EXPECT_LT(IndexAt(i), 4) << i;
}

TEST_P(CanvasBatchTest, SettingsAndGroupAlphaOutOfRangeAreHeldToTheirRanges)
{
    // Overlapping elements with different textures need the grid, whose cell would be 0 wide.
    entries = {Element(quad, materialA->GetInstanceID(), Rectf(0, 0, 10, 10), 9),
               Element(quad, materialA->GetInstanceID(), Rectf(5, 5, 10, 10), 3)};
    CanvasBatchSettings settings;
    // Neither value gives a usable cell width, so the build has to supply one before it divides by
    // it.
    settings.minimumCellSize = 0;
    settings.bucketFactor = std::nanf("");
    struct Case
    {
        float groupAlpha;
        uint8_t alpha;
    };
    // Above 1 is held to 1, below 0 and NaN become 0, and 0.5 times 255 is 127.5, which rounds to
    // 128.
    const Case cases[] = {{1.5f, 255}, {-1.0f, 0}, {std::nanf(""), 0}, {0.5f, 128}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.groupAlpha);
        Build(settings, c.groupAlpha);
        // Holds for alpha 0 too: with entries passed in, the group alpha changes the vertex
        // colours and not what is drawn.
        ASSERT_EQ(data.drawCallCount, 2);
        EXPECT_EQ(VertexAt(4).position[0], 5.0f) << "the later element stays on top";
        EXPECT_EQ(VertexAt(0).color[3], c.alpha);
    }
}
