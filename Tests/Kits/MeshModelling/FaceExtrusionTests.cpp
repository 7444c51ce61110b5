/*
 * Tests four operations on a mesh's topology: extruding faces, appending blocks of geometry,
 * finding a face's winding and detaching vertices from secondary groups. The tests start from a
 * unit cube (one also builds a flat fan), make a call and compare counts; the extrusion tests then
 * check the position groups across the whole mesh. The refusal cases compare array identity as
 * well as contents, because a successful call puts longer, and so new, arrays on the mesh. A mesh
 * has to be in m_Meshes to be destroyed at the end.
 */
#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/MeshEdge.h"
#include "Kits/MeshModelling/MeshFace.h"
#include "Kits/MeshModelling/MeshMath.h"
#include "Kits/MeshModelling/Operations/FaceExtrusion.h"
#include "Kits/MeshModelling/Operations/FaceTopology.h"
#include "Kits/MeshModelling/Operations/ShapeBuilder.h"
#include "Kits/MeshModelling/VertexGroup.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "Tests/Kits/MeshModelling/MeshModellingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace mesh_test::face_extrusion
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Kits::MeshModelling::EditableMesh;
using Kits::MeshModelling::FaceExtrusion;
using Kits::MeshModelling::FaceTopology;
using Kits::MeshModelling::MeshEdge;
using Kits::MeshModelling::MeshEntity;
using Kits::MeshModelling::MeshFace;
using Kits::MeshModelling::MeshMath;
using Kits::MeshModelling::PolygonWinding;
using Kits::MeshModelling::ShapeBuilder;
using Kits::MeshModelling::VertexGroup;
using Kits::MeshModelling::VertexGroupOps;
using ME::Vector3;
using FaceArray = MeshFace::FaceArray;
using EdgeArray = MeshEdge::EdgeArray;

class FaceExtrusionTest : public MeshKitTest
{
protected:
    void SetUp() override
    {
        MeshKitTest::SetUp();
        m_Scripts = framework_test::StartScriptManagerFor({EditableMesh::StaticClass(), MeshEntity::StaticClass()});
    }
    void TearDown() override
    {
        // Destroying the game object takes the mesh component with it. This comes before the
        // script manager stops, while the script classes are still there.
        for (const Ref<EditableMesh>& mesh : m_Meshes)
            ME::Object::DestroyImmediate(Ref<ME::Object>(mesh->get_gameObject().Get()), false);
        m_Meshes.clear();
        framework_test::StopScriptManager(m_Scripts);
        MeshKitTest::TearDown();
    }
    // The cube is centred on the origin. Its 6 faces have 4 vertices each of their own, so it has
    // 24 positions, joined at the corners by 8 position groups of 3.
    Ref<EditableMesh> Cube()
    {
        Ref<EditableMesh> cube = ShapeBuilder::BuildCube(Vector3{1, 1, 1});
        m_Meshes.push_back(cube);
        return cube;
    }

    ::Object* m_Scripts = nullptr;
    Mirel::ScriptRuntime::TracedVector<Ref<EditableMesh>> m_Meshes;
};

// Picks faces by their number in mesh->faces, which must be below the face count. The list holds
// the mesh's own MeshFace objects, not copies, so what an operation does to a listed face shows in
// the mesh.
Ref<FaceArray> FacesAt(const Ref<EditableMesh>& mesh, std::initializer_list<int32_t> numbers)
{
    Ref<FaceArray> list(FaceArray::New(int32_t(numbers.size())));
    int32_t i = 0;
    for (int32_t f : numbers)
        (*list)[i++] = (*mesh->faces)[f];
    return list;
}

// Counts each distinct vertex once: a cube side has 6 triangle indices but 4 vertices, and adding
// the repeated two again would weight the diagonal. GetUniqueIndices is called before the
// uniqueIndices field is read for its length, and the face needs at least one vertex because the
// sum is divided by that length.
Vector3 Centroid(const Ref<EditableMesh>& mesh, const Ref<MeshFace>& face)
{
    Vector3 sum{0, 0, 0};
    for (int32_t v : *face->GetUniqueIndices())
        sum = sum + (*mesh->positions)[v];
    return sum * (1.0f / float(face->uniqueIndices->GetLength()));
}

// Takes the origin as a point inside the model, so a face is wound outward when its normal and its
// centroid point the same way. For a side with centroid (0.5, 0, 0.75) a normal along +x gives a
// positive product and one along -x a negative one. It holds for shapes around the origin and
// reads the first triangle of each face.
void ExpectWoundOutward(const Ref<EditableMesh>& mesh)
{
    for (int32_t f = 0; f < mesh->faces->GetLength(); ++f)
    {
        Ref<MeshFace> face = (*mesh->faces)[f];
        auto& t = *face->triangles;
        const Vector3 n = MeshMath::Normal((*mesh->positions)[t[0]], (*mesh->positions)[t[1]], (*mesh->positions)[t[2]]);
        EXPECT_GT(ME::Vector3Dot(n, Centroid(mesh, face)), 0.0f) << "face " << f;
    }
}

// Every vertex stands in exactly one group, and the members of a group share one position.
void ExpectGroupsCoincide(const Ref<EditableMesh>& mesh)
{
    // Counting the visits catches both errors: a vertex left out of the groups ends at 0, one
    // listed twice ends at 2.
    std::vector<int32_t> seen(size_t(mesh->positions->GetLength()), 0);
    for (const Ref<VertexGroup>& group : *mesh->positionGroups)
    {
        // The first member is the reference for the others, so a group must not be empty. Two
        // different groups may lie on the same point and still pass.
        const Vector3 first = (*mesh->positions)[(*group->indices)[0]];
        for (int32_t v : *group->indices)
        {
            ++seen[size_t(v)];
            ExpectNear((*mesh->positions)[v], first);
        }
    }
    for (size_t v = 0; v < seen.size(); ++v)
        EXPECT_EQ(seen[v], 1) << "vertex " << v;
}

TEST_F(FaceExtrusionTest, OneCubeFacePulledOutGetsFourOutwardSidesAndStaysJoined)
{
    Ref<EditableMesh> cube = Cube();
    Ref<FaceArray> sides;
    ASSERT_TRUE(FaceExtrusion::ExtrudeFaces(cube, FacesAt(cube, {0}), false, sides, 0.5f));
    ASSERT_FALSE(sides.IsNull());
    EXPECT_EQ(sides->GetLength(), 4);
    // Each of the 4 outline edges gets a side with 4 vertices of its own: 24 + 16 = 40 positions
    // and 6 + 4 = 10 faces. The 4 pulled corners leave their old groups for new ones, 8 + 4 = 12.
    EXPECT_EQ(cube->positions->GetLength(), 40);
    EXPECT_EQ(cube->faces->GetLength(), 10);
    EXPECT_EQ(cube->positionGroups->GetLength(), 12);
    EXPECT_EQ((*cube->faces)[0]->smoothGroup, -1);
    // The front face starts at z = 0.5 and moves 0.5 along its normal.
    for (int32_t v : *(*cube->faces)[0]->uniqueIndices)
        EXPECT_NEAR((*cube->positions)[v].z, 1.0f, 1e-5f);
    ExpectWoundOutward(cube);
    ExpectGroupsCoincide(cube);
    cube->BuildMesh();
    cube->RefreshMesh();
    EXPECT_EQ(cube->CurrentMesh()->get_vertexCount(), 40);
}

TEST_F(FaceExtrusionTest, TwoNeighbouringFacesPulledAsARegionShareTheirOutlineOnly)
{
    Ref<EditableMesh> cube = Cube();
    Ref<FaceArray> sides;
    // The front and the top: the edge they share gets no side face.
    ASSERT_TRUE(FaceExtrusion::ExtrudeFaces(cube, FacesAt(cube, {0, 4}), true, sides, 0.5f));
    // Two quads have 8 edges; the shared one is counted in both and drops out, leaving 8 - 2 = 6
    // sides. That gives 24 + 6 * 4 = 48 positions and 6 + 6 = 12 faces.
    EXPECT_EQ(sides->GetLength(), 6);
    EXPECT_EQ(cube->positions->GetLength(), 48);
    EXPECT_EQ(cube->faces->GetLength(), 12);
    ExpectGroupsCoincide(cube);
}

TEST_F(FaceExtrusionTest, AZeroDistanceAddsSidesWithoutMovingAnything)
{
    Ref<EditableMesh> cube = Cube();
    auto before = VectorOf(cube->positions);
    Ref<FaceArray> sides;
    ASSERT_TRUE(FaceExtrusion::ExtrudeFaces(cube, FacesAt(cube, {0}), false, sides, 0.0f));
    EXPECT_EQ(cube->positions->GetLength(), 40);
    // The loop covers the 24 vertices from before the call: they keep their indices, and the new
    // ones come after them.
    for (size_t v = 0; v < before.size(); ++v)
        ExpectNear((*cube->positions)[int32_t(v)], before[v]);
    ExpectGroupsCoincide(cube);
}

TEST_F(FaceExtrusionTest, RefusalsAndFailuresLeaveTheModelAsItWas)
{
    Ref<EditableMesh> cube = Cube();
    // The arrays are kept to compare identity at the end; the groups are kept as text, so a change
    // inside a group would show as well.
    Ref<EditableMesh::PositionArray> positions = cube->positions;
    Ref<FaceArray> faces = cube->faces;
    auto groupsBefore = VertexGroupOps::GroupsToString(cube->positionGroups);
    // Starts as an empty array and not as null, so the null checks below prove that a refused call
    // resets it.
    Ref<FaceArray> sides = FaceArray::New(0);

    TakeLog();
    EXPECT_FALSE(FaceExtrusion::ExtrudeFaces(cube, FaceArray::New(0), false, sides, 0.5f));
    EXPECT_TRUE(sides.IsNull());
    EXPECT_FALSE(FaceExtrusion::ExtrudeFaces(cube, Ref<FaceArray>(), true, sides, 0.5f));
    EXPECT_EQ(TakeLog(), "");
    // The whole cube as a region has no outline.
    EXPECT_FALSE(FaceExtrusion::ExtrudeFaces(cube, FacesAt(cube, {0, 1, 2, 3, 4, 5}), true, sides, 0.5f));
    // Each of the cube's 12 edges lies between two of the listed faces, so none is left to carry a
    // side. Unlike an empty or null list, this refusal is logged.
    EXPECT_NE(TakeLog().find(FaceExtrusion::kNoPerimeterWarning), std::string::npos);
    EXPECT_TRUE(sides.IsNull());

    // A vertex in no group inside a face (the centre of a fan) is found before anything changes.
    Ref<EditableMesh::PositionArray> fanPositions(EditableMesh::PositionArray::New(5));
    const Vector3 corners[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 0}};
    for (int32_t i = 0; i < 5; ++i)
        (*fanPositions)[i] = corners[i];
    Ref<FaceArray> fanFaces(FaceArray::New(1));
    (*fanFaces)[0] = MeshFace::Make(ArrayOf<int32_t>({0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4}));
    Ref<EditableMesh> fan = EditableMesh::CreateFromPositionsAndFaces(fanPositions, fanFaces);
    m_Meshes.push_back(fan);
    Ref<VertexGroup::GroupArray> outerOnly(VertexGroup::GroupArray::New(4));
    for (int32_t i = 0; i < 4; ++i)
        (*outerOnly)[i] = VertexGroup::FromArray(ArrayOf<int32_t>({i}));
    // Replaces the groups the fan was created with by one group each for vertices 0 to 3, which
    // leaves vertex 4 without one.
    fan->positionGroups = outerOnly;
    Ref<EditableMesh::PositionArray> fanBefore = fan->positions;
    EXPECT_THROW(FaceExtrusion::ExtrudeFaces(fan, FacesAt(fan, {0}), false, sides, 0.5f), SR::ManagedException);
    EXPECT_EQ(fan->positions.Get(), fanBefore.Get());
    EXPECT_EQ(fan->positions->GetLength(), 5);
    EXPECT_EQ(fan->faces->GetLength(), 1);
    EXPECT_EQ(fan->positionGroups.Get(), outerOnly.Get());
    // A finished extrusion sets smoothGroup to -1, as the first test shows, so the 0 tells that
    // the exception came before that step.
    EXPECT_EQ((*fan->faces)[0]->smoothGroup, 0);
    ExpectNear((*fan->positions)[4], Vector3{0.5f, 0.5f, 0});

    EXPECT_EQ(cube->positions.Get(), positions.Get());
    EXPECT_EQ(cube->faces.Get(), faces.Get());
    EXPECT_EQ(VertexGroupOps::GroupsToString(cube->positionGroups), groupsBefore);
}

// Packs one array per appended face into the array of arrays AppendGeometry takes; block i of
// positions, colours, uvs and groups belongs to face i.
template <class T>
Ref<FaceExtrusion::Blocks<T>> BlocksOf(std::initializer_list<Ref<SR::ManagedArray<T>>> blocks)
{
    Ref<FaceExtrusion::Blocks<T>> array(FaceExtrusion::Blocks<T>::New(int32_t(blocks.size())));
    int32_t i = 0;
    for (const auto& block : blocks)
        (*array)[i++] = block;
    return array;
}

TEST_F(FaceExtrusionTest, AppendedBlocksJoinTheirGroupsOrAreRefusedWholeOnAMismatch)
{
    Ref<EditableMesh> cube = Cube();
    using ME::Color;
    using ME::Vector2;
    auto positions = BlocksOf<Vector3>({ArrayOf<Vector3>({{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}),
                                        ArrayOf<Vector3>({{7, 0, 0}, {8, 0, 0}, {7, 1, 0}})});
    auto colors = BlocksOf<Color>({ArrayOf<Color>({{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}}),
                                   ArrayOf<Color>({{0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}})});
    auto uvs = BlocksOf<Vector2>({ArrayOf<Vector2>({{0, 0}, {1, 0}, {0, 1}}), ArrayOf<Vector2>({{0, 0}, {1, 0}, {0, 1}})});
    // Builds new faces for each call, because an accepted call rewrites their indices.
    auto newFaces = [] {
        Ref<FaceArray> list(FaceArray::New(2));
        (*list)[0] = MeshFace::Make(ArrayOf<int32_t>({3, 4, 5}));
        (*list)[1] = MeshFace::Make(ArrayOf<int32_t>({0, 1, 2}));
        return list;
    };

    // The second block's assignment is one short: nothing at all is appended or re-indexed.
    Ref<EditableMesh::PositionArray> before = cube->positions;
    auto groupsBefore = VertexGroupOps::GroupsToString(cube->positionGroups);
    Ref<FaceArray> refused = newFaces();
    TakeLog();
    // An entry names the position group a new vertex joins, and -1 asks for a group of its own.
    // The first block would be valid alone, so the lengths must be checked before any block is
    // applied.
    EXPECT_TRUE(FaceExtrusion::AppendGeometry(cube, positions, colors, uvs, refused,
                                              BlocksOf<int32_t>({ArrayOf<int32_t>({0, -1, -1}), ArrayOf<int32_t>({-1, -1})}))
                    .IsNull());
    EXPECT_NE(TakeLog().find(FaceExtrusion::kGroupCountError), std::string::npos);
    EXPECT_EQ(cube->positions.Get(), before.Get());
    EXPECT_EQ(cube->faces->GetLength(), 6);
    EXPECT_EQ(VertexGroupOps::GroupsToString(cube->positionGroups), groupsBefore);
    EXPECT_EQ(VectorOf((*refused)[0]->triangles), std::vector<int32_t>({3, 4, 5}));

    Ref<FaceArray> accepted = newFaces();
    const int32_t groupCount = cube->positionGroups->GetLength();
    const int32_t firstGroupSize = (*cube->positionGroups)[0]->Count();
    Ref<FaceArray> result = FaceExtrusion::AppendGeometry(
        cube, positions, colors, uvs, accepted,
        BlocksOf<int32_t>({ArrayOf<int32_t>({0, -1, -1}), ArrayOf<int32_t>({-1, -1, -1})}));
    ASSERT_EQ(result.Get(), accepted.Get());
    EXPECT_EQ(cube->positions->GetLength(), 30);
    EXPECT_EQ(cube->faces->GetLength(), 8);
    // A face's indices are shifted so that its lowest lands on its block's first vertex. The first
    // block starts at 24, so 3, 4, 5 become 24, 25, 26; the second starts at 24 + 3 = 27, so 0, 1,
    // 2 become 27, 28, 29.
    EXPECT_EQ(VectorOf((*accepted)[0]->triangles), std::vector<int32_t>({24, 25, 26}));
    EXPECT_EQ(VectorOf((*accepted)[1]->triangles), std::vector<int32_t>({27, 28, 29}));
    // The single 0 adds one vertex to group 0, and the five -1 entries make five new groups.
    EXPECT_EQ((*cube->positionGroups)[0]->Count(), firstGroupSize + 1);
    EXPECT_EQ(cube->positionGroups->GetLength(), groupCount + 5);
    EXPECT_FLOAT_EQ((*cube->vertexColors)[27].g, 1.0f);
}

TEST_F(FaceExtrusionTest, WindingFollowsTheOutlineAndDetachingRegroupsEachVertexOnce)
{
    Ref<EditableMesh> cube = Cube();
    // A triangle read along its outline one way and then the other, its normal unchanged.
    Ref<MeshFace> face = MeshFace::Make(ArrayOf<int32_t>({0, 1, 2}));
    const PolygonWinding winding = FaceTopology::GetWinding(cube, face);
    EXPECT_NE(winding, PolygonWinding::Undetermined);
    Ref<EdgeArray> backwards(EdgeArray::New(3));
    (*backwards)[0] = MeshEdge::Make(0, 2);
    (*backwards)[1] = MeshEdge::Make(2, 1);
    (*backwards)[2] = MeshEdge::Make(1, 0);
    // With these edges in the cache the outline runs 0, 2, 1 while the triangle stays 0, 1, 2, so
    // the answer has to come from the edge order.
    face->edgeCache = backwards;
    const PolygonWinding reversed = FaceTopology::GetWinding(cube, face);
    EXPECT_NE(reversed, PolygonWinding::Undetermined);
    EXPECT_NE(reversed, winding);
    // Three points on a line enclose nothing.
    Ref<MeshFace> line = MeshFace::Make(ArrayOf<int32_t>({0, 1, 2}));
    (*cube->positions)[0] = Vector3{0, 0, 0};
    (*cube->positions)[1] = Vector3{1, 0, 0};
    (*cube->positions)[2] = Vector3{2, 0, 0};
    // The positions were moved in place, so the cube is out of shape from here on; the steps below
    // use only its groups. A new face is needed because the old one still carries the reversed
    // edges.
    EXPECT_EQ(FaceTopology::GetWinding(cube, line), PolygonWinding::Undetermined);

    cube->secondaryGroups = Ref<VertexGroup::GroupArray>();
    EXPECT_FALSE(FaceTopology::DetachFromSecondaryGroups(cube, ArrayOf<int32_t>({1})));
    Ref<VertexGroup::GroupArray> secondary(VertexGroup::GroupArray::New(1));
    (*secondary)[0] = VertexGroup::FromArray(ArrayOf<int32_t>({1, 2, 3}));
    cube->secondaryGroups = secondary;
    // Vertex 2 is listed twice but leaves {1, 2, 3} once, for a group of its own; 5 stood in no
    // group and gets one too.
    EXPECT_TRUE(FaceTopology::DetachFromSecondaryGroups(cube, ArrayOf<int32_t>({2, 2, 5})));
    EXPECT_EQ(VertexGroupOps::GroupsToString(cube->secondaryGroups),
              VertexGroupOps::GroupsToString([] {
                  Ref<VertexGroup::GroupArray> expected(VertexGroup::GroupArray::New(3));
                  (*expected)[0] = VertexGroup::FromArray(ArrayOf<int32_t>({1, 3}));
                  (*expected)[1] = VertexGroup::FromArray(ArrayOf<int32_t>({2}));
                  (*expected)[2] = VertexGroup::FromArray(ArrayOf<int32_t>({5}));
                  return expected;
              }()));
}
} // namespace
} // namespace mesh_test::face_extrusion
