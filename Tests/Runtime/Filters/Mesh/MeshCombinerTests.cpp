/*
 * Exercises joining several meshes into one target, both through CombineMeshes and through the
 * separate static batching passes for vertices and for indices. A test fills the fixture's
 * instance list with Add, runs a combine and reads the target back through the small copy helpers.
 * In CombineMeshes the third argument merges the triangles into one submesh and the fourth applies
 * the instance matrices; in the index pass the third merges and the fourth takes each instance's
 * vertexOffset. Expected numbers build on the helper quad: corners (0,0,0), (1,0,0), (1,1,0),
 * (0,1,0) and indices 0, 1, 2, 0, 2, 3. The list carries over from one combine to the next within
 * a test until it is cleared.
 */
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The indices come back as a triangle list numbered in the whole mesh's vertices, so a strip of
// four reads as six and a second quad starts at 4.
std::vector<uint32_t> Triangles(const Mesh& mesh, uint32_t subMesh)
{
    dynamic_array<uint32_t> out;
    mesh.GetSubMeshTriangles(out, subMesh);
    return Contents(out);
}

std::vector<Vector3f> Positions(const Mesh& mesh)
{
    // The vector is sized first because the getter writes through a bare pointer and cannot grow
    // it.
    std::vector<Vector3f> out(mesh.GetVertexCount());
    mesh.GetVertices(out.data());
    return out;
}

std::vector<Vector3f> Normals(const Mesh& mesh)
{
    std::vector<Vector3f> out(mesh.GetVertexCount());
    mesh.GetNormals(out.data());
    return out;
}

// The result is tightly packed: vertex i starts at i * components, whatever dimension the mesh
// stores.
std::vector<float> UV(const Mesh& mesh, int index, int components)
{
    std::vector<float> out(size_t(mesh.GetVertexCount()) * size_t(components));
    mesh.GetUV(index, out.data(), components);
    return out;
}

void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

class MeshCombinerTest : public MeshTest
{
protected:
    Mesh& MakeNamedQuad(const char* name)
    {
        Mesh& mesh = MakeQuad();
        mesh.SetName(name);
        return mesh;
    }

    // The returned reference points into the list, and a later Add may move the storage, so
    // callers set their extra field in the same statement.
    CombineInstance& Add(Mesh* mesh, const Matrix4x4f& transform = Matrix4x4f::Identity())
    {
        CombineInstance& instance = list.push_back();
        // Resets every field to its default before the two arguments go in, so a test states just
        // what differs from a plain instance.
        instance = CombineInstance();
        instance.mesh = mesh;
        instance.transform = transform;
        return instance;
    }

    CombineInstanceList list{kMemTempAlloc};
};
} // namespace

// Entry 0 passes the target as a source to CombineMeshes, entry 1 does so to the vertex pass, and
// entry 2 hides it as another instance's channelMesh. A combine that went ahead would read
// vertices it is overwriting.
TEST_F(MeshCombinerTest, TheTargetInItsOwnInputIsRefusedAndKeepsItsContents)
{
    Mesh& source = MakeNamedQuad("Girder");
    Mesh& target = MakeNamedQuad("Deck");
    // Shifted by 5 in x so the target differs from the source; with equal positions, a target
    // overwritten by the source would go unnoticed.
    const Vector3f moved[4] = {{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}};
    target.SetVertices(moved, 4);
    for (int entry = 0; entry < 3; ++entry)
    {
        SCOPED_TRACE(entry);
        list.clear();
        Add(&source);
        if (entry == 2)
            Add(&source).channelMesh = &target;
        else
            Add(&target);
        // Created anew for each entry, so the count of one below covers a single call.
        LogCapture log;
        if (entry == 0)
            CombineMeshes(list, target, true, true);
        else
            EXPECT_FALSE(StaticBatchingCombineVertices(list, "Combined", target, true));
        EXPECT_EQ(CountOf(log.Text(), "Cannot combine into a mesh that is also in the CombineInstances input: Deck"), 1u);
        EXPECT_EQ(Positions(target), std::vector<Vector3f>(moved, moved + 4));
        EXPECT_EQ(Triangles(target, 0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
        // The vertex pass was given the name "Combined"; the refusal must come before the name is
        // applied.
        EXPECT_STREQ(target.GetName(), "Deck");
    }
}

TEST_F(MeshCombinerTest, AMirroredCopyKeepsItsTrianglesFrontFacing)
{
    Mesh& quad = MakeNamedQuad("Plate");
    Mesh& target = MakeNamedQuad("Deck");
    Matrix4x4f mirror;
    // A negative x scale makes the determinant negative, which flips the winding of each triangle
    // unless the indices are turned round.
    mirror.SetScale(Vector3f(-1, 1, 1));
    Add(&quad);
    Add(&quad, mirror);
    LogCapture log;
    CombineMeshes(list, target, true, true);
    EXPECT_EQ(log.Text(), "");
    EXPECT_STREQ(target.GetName(), "Deck");
    ASSERT_EQ(target.GetSubMeshCount(), 1u);
    // The second copy's indices, moved past four vertices, are 4, 5, 6, 4, 6, 7. Reading that run
    // backwards gives 7, 6, 4, 6, 5, 4, which reverses each triangle's winding.
    EXPECT_EQ(Triangles(target, 0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 7, 6, 4, 6, 5, 4}));
    const std::vector<Vector3f> positions = Positions(target);
    ASSERT_EQ(positions.size(), 8u);
    EXPECT_EQ(positions[5], Vector3f(-1, 0, 0));
    EXPECT_EQ(positions[6], Vector3f(-1, 1, 0));
    // The plain copy spans x from 0 to 1 and the mirrored one from -1 to 0, so the joint bounds
    // centre on x = 0.
    EXPECT_EQ(target.GetBounds().m_Center, Vector3f(0, 0.5f, 0));
}

TEST_F(MeshCombinerTest, LightmapScaleOffsetMakesSecondCoordinatesFromTheFirst)
{
    Mesh& quad = MakeNamedQuad("Plate");
    // The last vertex breaks the unit square's pattern, so a swap of the two coordinates or of
    // their scales would show.
    const float uv0[8] = {0, 0, 1, 0, 1, 1, 0.5f, 0.25f};
    quad.SetUV(0, uv0, 4);
    Mesh& target = MakeMesh();

    // The order is x scale, y scale, x offset, y offset. Vertex 3 at (0.5, 0.25) becomes (0.5 *
    // 0.5 + 0.25, 0.25 * 0.5) = (0.5, 0.125).
    Add(&quad).lightmapScaleOffset = {0.5f, 0.5f, 0.25f, 0.0f};
    CombineMeshes(list, target, true, false);
    ASSERT_TRUE(target.GetVertexData().HasChannel(kShaderChannelTexCoord1));
    const std::vector<float> uv1 = UV(target, 1, 2);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(uv1[2 * i], uv0[2 * i] * 0.5f + 0.25f);
        EXPECT_FLOAT_EQ(uv1[2 * i + 1], uv0[2 * i + 1] * 0.5f);
    }
    EXPECT_EQ(UV(target, 0, 2), std::vector<float>(uv0, uv0 + 8));

    // The identity adds no coordinates; the realtime one moves texture coordinates 2 likewise.
    list[0].lightmapScaleOffset = UVScaleOffset();
    CombineMeshes(list, target, true, false);
    // The target still held these coordinates from the combine before, so this also shows that
    // channels are rebuilt and not left over.
    EXPECT_FALSE(target.GetVertexData().HasChannel(kShaderChannelTexCoord1));
    EXPECT_FALSE(target.GetVertexData().HasChannel(kShaderChannelTexCoord2));
    list[0].realtimeLightmapScaleOffset = {2.0f, 1.0f, 0.0f, 1.0f};
    CombineMeshes(list, target, true, false);
    EXPECT_FALSE(target.GetVertexData().HasChannel(kShaderChannelTexCoord1));
    const std::vector<float> uv2 = UV(target, 2, 2);
    // Elements 6 and 7 belong to vertex 3: 0.5 * 2 + 0 = 1 and 0.25 * 1 + 1 = 1.25.
    EXPECT_FLOAT_EQ(uv2[6], 1.0f);
    EXPECT_FLOAT_EQ(uv2[7], 1.25f);
}

// Wide has three components in set 1 and two in set 3. Set 3 still comes out with three, since a
// higher set gets at least the dimension of the ones below it, while set 2, which neither source
// has, stays absent.
TEST_F(MeshCombinerTest, TexCoordDimensionsTakeTheLargestAndNeverShrinkUpwards)
{
    Mesh& wide = MakeNamedQuad("Wide");
    const float uv1[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    wide.SetVertexChannelChecked(1, uv1, 3, 4);
    const float uv3[8] = {};
    wide.SetUV(3, uv3, 4);
    Mesh& flat = MakeNamedQuad("Flat");
    const float flatUV[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    flat.SetUV(1, flatUV, 4);
    Mesh& target = MakeMesh();
    Add(&wide);
    Add(&flat);
    CombineMeshes(list, target, false, false);
    const VertexData& data = target.GetVertexData();
    EXPECT_FALSE(data.HasChannel(kShaderChannelTexCoord0));
    EXPECT_EQ(data.GetChannel(kShaderChannelTexCoord1).dimension, 3);
    EXPECT_EQ(data.GetChannel(kShaderChannelTexCoord3).dimension, 3);
    EXPECT_FALSE(data.HasChannel(kShaderChannelTexCoord2));
    const std::vector<float> combined = UV(target, 1, 3);
    EXPECT_EQ(std::vector<float>(combined.begin(), combined.begin() + 12), std::vector<float>(uv1, uv1 + 12));
    // Flat's first vertex is number 4, so its values start at 4 * 3 = 12. It stores two
    // components, and the third is filled with 0.
    EXPECT_EQ(std::vector<float>(combined.begin() + 12, combined.begin() + 15), (std::vector<float>{0.5f, 0.5f, 0}));
    // Texture coordinates 3 of the flat quad stand in from its 1, the nearest it has below them.
    const std::vector<float> fourth = UV(target, 3, 3);
    EXPECT_EQ(std::vector<float>(fourth.begin() + 12, fourth.begin() + 15), (std::vector<float>{0.5f, 0.5f, 0}));
    ASSERT_EQ(target.GetSubMeshCount(), 2u);
    // Without merging each instance keeps a submesh of its own, but the vertices are shared, so
    // the second one's indices move up by 4.
    EXPECT_EQ(Triangles(target, 1), (std::vector<uint32_t>{4, 5, 6, 4, 6, 7}));
}

// Each case takes a different route for normals depending on the scale in the matrix. Tangents
// point along z, which none of the three matrices turns, so they should come out as they went in.
TEST_F(MeshCombinerTest, NormalsAndTangentsFollowTheMatrixScale)
{
    Mesh& quad = MakeNamedQuad("Plate");
    const Vector3f slanted = Normalize(Vector3f(1, 1, 0));
    const Vector3f normals[4] = {slanted, slanted, slanted, slanted};
    quad.SetNormals(normals, 4);
    // The fourth component is a handedness sign, not a direction; it must survive as -1 through
    // every matrix.
    const float tangents[16] = {0, 0, 1, -1, 0, 0, 1, -1, 0, 0, 1, -1, 0, 0, 1, -1};
    quad.SetTangents(tangents, 4);
    Mesh& target = MakeMesh();

    Matrix4x4f rotation;
    // A quarter turn about z.
    rotation.SetTR(Vector3f(1, 2, 3), Quaternionf(0, 0, 0.70710678f, 0.70710678f));
    Matrix4x4f uniform;
    uniform.SetScale(Vector3f(2, 2, 2));
    Matrix4x4f stretched;
    // Multiplying the normal by this matrix directly would tilt it towards (4, 1, 0), away from
    // the perpendicular of the stretched surface.
    stretched.SetScale(Vector3f(4, 1, 1));
    struct Case
    {
        const char* name;
        Matrix4x4f matrix;
        Vector3f normal;
        Vector3f tangent;
    };
    const Case cases[] = {
        {"rotation", rotation, Vector3f(-slanted.x, slanted.y, 0), Vector3f(0, 0, 1)},
        // The 3x3 over its scale: unit normals without normalising.
        {"uniform", uniform, slanted, Vector3f(0, 0, 1)},
        // The inverse transpose, normalised: (0.25, 1, 0) / |(0.25, 1, 0)|.
        {"stretched", stretched, Normalize(Vector3f(0.25f, 1, 0)), Vector3f(0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        list.clear();
        Add(&quad, c.matrix);
        CombineMeshes(list, target, true, true);
        // Vertex 2 is the corner (1, 1, 0), which is not at the origin, so its position below
        // tests the linear part as well as the translation: the rotation case gives (-1, 1, 0) +
        // (1, 2, 3) = (0, 3, 3).
        ExpectNear(Normals(target)[2], c.normal);
        std::vector<float> combined(16);
        target.GetTangents(combined.data());
        // Tangents take four floats each, so vertex 2 starts at element 8.
        ExpectNear(Vector3f(combined[8], combined[9], combined[10]), c.tangent);
        EXPECT_EQ(combined[11], -1.0f);
        ExpectNear(Positions(target)[2], c.matrix.MultiplyPoint3(Vector3f(1, 1, 0)));
    }
}

// A channel exists in the result once one source has it, and the others are padded: white for
// colours, (0, 1, 0) for normals. Neither source has tangents, so the target gets none.
TEST_F(MeshCombinerTest, SourcesWithoutAChannelGetItsDefault)
{
    Mesh& coloured = MakeNamedQuad("Coloured");
    const ColorRGBA32 red(255, 0, 0, 128);
    const ColorRGBA32 colours[4] = {red, red, red, red};
    coloured.SetColors32(colours, 4);
    const Vector3f back[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    coloured.SetNormals(back, 4);
    Mesh& bare = MakeNamedQuad("Bare");
    Mesh& target = MakeMesh();
    Add(&coloured);
    Add(&bare);
    CombineMeshes(list, target, true, true);
    std::vector<ColorRGBA32> combined(8);
    target.GetColors32(combined.data());
    EXPECT_EQ(combined[3], red);
    EXPECT_EQ(combined[4], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(Normals(target)[0], Vector3f(0, 0, -1));
    EXPECT_EQ(Normals(target)[7], Vector3f(0, 1, 0));
    EXPECT_FALSE(target.GetVertexData().HasChannel(kShaderChannelTangent));
}

// The channel mesh takes precedence for the channels it holds, positions included, while the
// instance's own mesh still identifies the source. The two must have the same vertex count.
TEST_F(MeshCombinerTest, AChannelMeshSuppliesTheChannelsItHas)
{
    Mesh& quad = MakeNamedQuad("Plate");
    const float uv0[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    quad.SetUV(0, uv0, 4);
    Mesh& painted = MakeNamedQuad("Painted");
    const float paintedUV[8] = {2, 2, 2, 2, 2, 2, 2, 2};
    painted.SetUV(0, paintedUV, 4);
    const Vector3f up[4] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    painted.SetNormals(up, 4);
    const Vector3f moved[4] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    painted.SetVertices(moved, 4);
    Mesh& target = MakeMesh();
    Add(&quad).channelMesh = &painted;
    EXPECT_TRUE(StaticBatchingCombineVertices(list, "Batch", target, false));
    // On success the vertex pass names the target, unlike a refused combine, which leaves the name
    // alone.
    EXPECT_STREQ(target.GetName(), "Batch");
    EXPECT_EQ(UV(target, 0, 2), std::vector<float>(paintedUV, paintedUV + 8));
    EXPECT_EQ(Positions(target)[1], Vector3f(9, 9, 9));
    EXPECT_EQ(Normals(target)[1], Vector3f(0, 1, 0));
}

// Six of the seven instances drop out, each for a different cause, and the last is the one that
// remains. Its vertices start at 0, so the skipped entries leave no gap.
TEST_F(MeshCombinerTest, InstancesThatCannotTakePartAreReportedAndLeftOut)
{
    Mesh& kept = MakeNamedQuad("Kept");
    Mesh& locked = MakeNamedQuad("Locked");
    locked.SetIsReadable(false);
    Mesh& empty = MakeMesh();
    Mesh& shorter = MakeMesh();
    const Vector3f three[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    shorter.SetVertices(three, 3);
    Mesh& target = MakeNamedQuad("Deck");
    Add(nullptr);
    Add(&kept).subMeshIndex = 1;
    Add(&kept).subMeshIndex = -1;
    Add(&locked);
    Add(&empty);
    // The channel mesh has three vertices against the quad's four, so its channels cannot be
    // matched one to one.
    Add(&kept).channelMesh = &shorter;
    Add(&kept, Matrix4x4f().SetTranslate(Vector3f(0, 0, 2)));
    LogCapture log;
    CombineMeshes(list, target, true, true);
    EXPECT_TRUE(Contains(log.Text(), "Combine mesh instance 0 is null."));
    EXPECT_TRUE(Contains(log.Text(), "Submesh index 1 is invalid for mesh Kept."));
    EXPECT_TRUE(Contains(log.Text(), "Submesh index -1 is invalid for mesh Kept."));
    EXPECT_TRUE(Contains(log.Text(), "Cannot combine mesh that does not allow access: Locked"));
    EXPECT_TRUE(Contains(log.Text(), "Cannot combine mesh: Kept"));
    // The two are the locked mesh and the channel mesh mismatch. The mesh without vertices is
    // skipped without such a message.
    EXPECT_EQ(CountOf(log.Text(), "Cannot combine"), 2u);
    EXPECT_EQ(Positions(target), (std::vector<Vector3f>{{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}}));
    EXPECT_EQ(Triangles(target, 0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));

    // An unreadable target is not touched at all; with nothing left the target is cleared.
    target.SetIsReadable(false);
    list.clear();
    Add(&empty);
    log.Clear();
    CombineMeshes(list, target, true, true);
    EXPECT_TRUE(Contains(log.Text(), "Cannot combine into mesh that does not allow access: Deck"));
    // The target's access is checked before the list is acted on; otherwise this list, holding
    // just an empty mesh, would have cleared it.
    EXPECT_EQ(target.GetVertexCount(), 4u);
    target.SetIsReadable(true);
    CombineMeshes(list, target, true, true);
    EXPECT_EQ(target.GetVertexCount(), 0u);
}

TEST_F(MeshCombinerTest, MoreVerticesThanSixteenBitIndicesReachAreRefused)
{
    std::vector<Vector3f> positions(32768);
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = Vector3f(float(i), 0, 0);
    // Using the last vertex makes the second copy's highest index depend on the full offset.
    const int32_t triangle[3] = {0, 1, 32767};
    Mesh& half = MakeMesh();
    half.SetVertices(positions.data(), 32768);
    ASSERT_TRUE(half.SetTrianglesFromScript(triangle, 3, 0));
    Mesh& target = MakeNamedQuad("Ground");
    Add(&half);
    Add(&half);

    LogCapture log;
    CombineMeshes(list, target, true, true);
    EXPECT_TRUE(Contains(log.Text(), "Cannot combine into mesh Ground: 65536 vertices are more than a mesh can hold (65535)."));
    EXPECT_EQ(target.GetVertexCount(), 4u);
    EXPECT_EQ(Triangles(target, 0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));

    // The index pass alone, with vertex offsets that would wrap.
    list.clear();
    // The quad's highest index is 3, and 65533 + 3 = 65536, which would wrap to 0 in 16 bits and
    // draw from the wrong vertex.
    Add(&MakeNamedQuad("Plate")).vertexOffset = 65533;
    log.Clear();
    EXPECT_FALSE(StaticBatchingCombineIndices(list, target, false, true));
    EXPECT_TRUE(Contains(log.Text(), "Cannot combine into mesh Ground: index 65536 does not fit 16 bits."));
    // The refusal leaves the earlier submesh in place, so the indices are checked before the
    // target is changed.
    EXPECT_EQ(target.GetSubMeshCount(), 1u);
    EXPECT_EQ(Triangles(target, 0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));

    // One short of the limit combines, the last index reaching vertex 65534.
    Mesh& smaller = MakeMesh();
    smaller.SetVertices(positions.data(), 32767);
    const int32_t last[3] = {0, 1, 32766};
    ASSERT_TRUE(smaller.SetTrianglesFromScript(last, 3, 0));
    list.clear();
    Add(&half);
    Add(&smaller);
    log.Clear();
    CombineMeshes(list, target, true, true);
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(target.GetVertexCount(), 65535u);
    // The second mesh starts at vertex 32768, so its last index 32766 becomes 65534.
    EXPECT_EQ(Triangles(target, 0), (std::vector<uint32_t>{0, 1, 32767, 32768, 32769, 65534}));
}

TEST_F(MeshCombinerTest, SeparateSubMeshesTakeInstanceOffsetsWhenAsked)
{
    Mesh& quad = MakeNamedQuad("Plate");
    Mesh& strip = MakeNamedQuad("Strip");
    // A strip of four indices is two triangles, more indices than it stores.
    const uint16_t stripIndices[4] = {0, 1, 3, 2};
    ASSERT_TRUE(strip.SetTriangles(stripIndices, 4, 0, kPrimitiveTriangleStrip, Mesh::kSource16Bit));
    Mesh& target = MakeMesh();
    std::vector<Vector3f> positions(40);
    // The index pass writes no vertices, so the target needs them beforehand. Offsets 20 and 30
    // with four vertices each reach up to 33, within these 40.
    target.SetVertices(positions.data(), 40);
    Add(&quad).vertexOffset = 20;
    Add(nullptr);
    Add(&strip).vertexOffset = 30;
    EXPECT_TRUE(StaticBatchingCombineIndices(list, target, false, true));
    ASSERT_EQ(target.GetSubMeshCount(), 3u);
    EXPECT_EQ(Triangles(target, 0), (std::vector<uint32_t>{20, 21, 22, 20, 22, 23}));
    // The null instance keeps an empty submesh when submeshes are separate, so a submesh's number
    // still equals its instance's place in the list.
    EXPECT_EQ(Triangles(target, 1), std::vector<uint32_t>{});
    EXPECT_EQ(Triangles(target, 2).size(), 6u);
    EXPECT_EQ(Triangles(target, 2)[0], 30u);

    // Without offsets each instance follows the vertices of the valid ones before it.
    EXPECT_TRUE(StaticBatchingCombineIndices(list, target, true, false));
    ASSERT_EQ(target.GetSubMeshCount(), 1u);
    const std::vector<uint32_t> merged = Triangles(target, 0);
    ASSERT_EQ(merged.size(), 12u);
    EXPECT_EQ(merged[0], 0u);
    // The strip starts after the quad's four vertices. The null instance adds none, and the
    // offsets 20 and 30 set earlier are ignored.
    EXPECT_EQ(merged[6], 4u);
}

// Bind poses are joined in list order, so a source's bone indices move up by the number of poses
// before it: 0 for Arm, 2 for Hand. Plain has no skin but still needs weight entries, as the
// weights run parallel to the 12 vertices.
TEST_F(MeshCombinerTest, SkinsJoinWithBoneIndicesPastTheEarlierBindPoses)
{
    Mesh& first = MakeNamedQuad("Arm");
    BoneInfluence influences[4];
    for (BoneInfluence& b : influences)
    {
        b.weight[0] = 1.0f;
        b.boneIndex[0] = 1;
    }
    ASSERT_TRUE(first.SetBoneWeights(influences, 4));
    Matrix4x4f poses[2];
    poses[0].SetTranslate(Vector3f(1, 0, 0));
    poses[1].SetTranslate(Vector3f(2, 0, 0));
    first.SetBindposes(poses, 2);
    const uint32_t names[2] = {11, 12};
    first.GetBoneNameHashes().assign(names, names + 2);
    first.SetRootBoneNameHash(77);
    Mesh& second = MakeNamedQuad("Hand");
    ASSERT_TRUE(second.SetBoneWeights(influences, 4));
    second.SetBindposes(poses, 1);
    Mesh& plain = MakeNamedQuad("Plain");
    Mesh& target = MakeMesh();
    Add(&first);
    Add(&plain);
    Add(&second);
    CombineMeshes(list, target, true, false);
    const dynamic_array<BoneInfluence>& weights = target.GetBoneWeights();
    ASSERT_EQ(weights.size(), 12u);
    EXPECT_EQ(weights[0].boneIndex[0], 1);
    // Vertex 4 is the first of Plain, whose vertices get zero weights.
    EXPECT_EQ(weights[4].weight[0], 0.0f);
    EXPECT_EQ(weights[8].boneIndex[0], 3);
    // All slots are shifted, even those without weight: the unused index 0 becomes 0 + 2.
    EXPECT_EQ(weights[8].boneIndex[1], 2);
    ASSERT_EQ(target.GetBindposes().size(), 3u);
    EXPECT_EQ(target.GetBindposes()[2].GetPosition(), Vector3f(1, 0, 0));
    // Hand has poses but no name hashes, so its place is filled with 0 to keep the hashes in step
    // with the poses.
    EXPECT_EQ(Contents(target.GetBoneNameHashes()), (std::vector<uint32_t>{11, 12, 0}));
    EXPECT_EQ(target.GetRootBoneNameHash(), 77u);
}

TEST_F(MeshCombinerTest, ChannelsStoredInOtherFormatsAreConverted)
{
    Mesh& quad = MakeNamedQuad("Packed");
    const Vector3f forward[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    quad.SetNormals(forward, 4);
    quad.SetChannelFormat(kShaderChannelNormal, kChannelFormatByte, 4);
    ASSERT_EQ(quad.GetVertexData().GetChannel(kShaderChannelNormal).format, kChannelFormatByte);
    Mesh& target = MakeMesh();
    Matrix4x4f turn;
    // A quarter turn about x, which takes (0, 0, 1) to (0, -1, 0).
    turn.SetTR(Vector3f(), Quaternionf(0.70710678f, 0, 0, 0.70710678f));
    // Without matrices the normals might be copied as raw bytes, so both routes must convert them
    // to floats.
    for (bool useMatrices : {false, true})
    {
        SCOPED_TRACE(useMatrices);
        list.clear();
        Add(&quad, turn);
        CombineMeshes(list, target, true, useMatrices);
        EXPECT_EQ(target.GetVertexData().GetChannel(kShaderChannelNormal).format, kChannelFormatFloat);
        const Vector3f normal = Normals(target)[3];
        const Vector3f expected = useMatrices ? Vector3f(0, -1, 0) : Vector3f(0, 0, 1);
        // The tolerance is wider than in ExpectNear because a byte stores the components in coarse
        // steps.
        EXPECT_NEAR(normal.x, expected.x, 1e-2f);
        EXPECT_NEAR(normal.y, expected.y, 1e-2f);
        EXPECT_NEAR(normal.z, expected.z, 1e-2f);
    }
}

TEST_F(MeshCombinerTest, AStoredPartialTriangleIsDroppedRatherThanShiftingTheRest)
{
    // Loaded data may end a triangle list early; setting the combined list would refuse it whole.
    Mesh& quad = MakeNamedQuad("Torn");
    // Written straight into the shared data to get past the setters; the stored list now reads 0,
    // 1, 2, 0, 2.
    quad.GetWritableSharedData().subMeshes[0].indexCount = 5;
    Mesh& target = MakeMesh();
    Matrix4x4f mirror;
    mirror.SetScale(Vector3f(1, 1, -1));
    Add(&quad, mirror);
    Add(&quad);
    LogCapture log;
    CombineMeshes(list, target, true, true);
    EXPECT_EQ(log.Text(), "");
    // Each source is cut to whole triangles before it is reversed or appended. Reversing all five
    // indices would give 2, 0, 2, 1, 0 and mix two triangles, and keeping them would start the
    // second quad in the middle of one.
    EXPECT_EQ(Triangles(target, 0), (std::vector<uint32_t>{2, 1, 0, 4, 5, 6}));
}
