/*
 * Exercises moving, finding, welding and removing vertices, on cubes from ShapeBuilder, on a quad
 * with doubled corners and on a bare five-vertex mesh. An EditableMesh keeps its own positions
 * beside the mesh it draws with, and the tests check which of the two an operation changes. Moving
 * updates both, while welding leaves the model's positions alone. Operations that must fail are
 * checked to throw and to leave the data as it was.
 */
#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/MeshFace.h"
#include "Kits/MeshModelling/Operations/MeshVertexOps.h"
#include "Kits/MeshModelling/Operations/ShapeBuilder.h"
#include "Kits/MeshModelling/Operations/VertexWelder.h"
#include "Kits/MeshModelling/VertexGroup.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector4.h"
#include "Tests/Kits/MeshModelling/MeshModellingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace mesh_test::vertex_operations
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Kits::MeshModelling::EditableMesh;
using Kits::MeshModelling::MeshEntity;
using Kits::MeshModelling::MeshFace;
using Kits::MeshModelling::MeshVertexOps;
using Kits::MeshModelling::ShapeBuilder;
using Kits::MeshModelling::VertexGroup;
using Kits::MeshModelling::VertexWelder;
using ME::Vector2;
using ME::Vector3;

class VertexOperationTest : public MeshKitTest
{
protected:
    void SetUp() override
    {
        MeshKitTest::SetUp();
        m_Scripts = framework_test::StartScriptManagerFor({EditableMesh::StaticClass(), MeshEntity::StaticClass()});
    }
    void TearDown() override
    {
        // Game objects are destroyed while the script manager still runs and before the references
        // to their meshes are dropped.
        for (const Ref<EditableMesh>& mesh : m_Meshes)
            ME::Object::DestroyImmediate(Ref<ME::Object>(mesh->get_gameObject().Get()), false);
        m_Meshes.clear();
        framework_test::StopScriptManager(m_Scripts);
        MeshKitTest::TearDown();
    }
    // The mesh must not be null, since TearDown calls through each stored reference.
    Ref<EditableMesh> Keep(Ref<EditableMesh> mesh)
    {
        m_Meshes.push_back(mesh);
        return mesh;
    }
    // A unit quad of two triangles with their own three corners each: the diagonal's two corners
    // occur twice.
    Ref<EditableMesh> SixVertexQuad(int32_t smoothGroup)
    {
        // Vertices 1 and 3 coincide, as do 2 and 5, so a full weld goes from six vertices to four.
        Ref<EditableMesh::PositionArray> positions = ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
        Ref<MeshFace::FaceArray> faces(MeshFace::FaceArray::New(1));
        (*faces)[0] = MeshFace::Make(ArrayOf<int32_t>({0, 1, 2, 3, 4, 5}));
        (*faces)[0]->smoothGroup = smoothGroup;
        return Keep(EditableMesh::CreateFromPositionsAndFaces(positions, faces));
    }

    ::Object* m_Scripts = nullptr;
    Mirel::ScriptRuntime::TracedVector<Ref<EditableMesh>> m_Meshes;
};

TEST_F(VertexOperationTest, MovingOneCornerVertexMovesEveryVertexAtThatCornerOnce)
{
    Ref<EditableMesh> cube = Keep(ShapeBuilder::BuildCube(Vector3{1, 1, 1}));
    const Vector3 corner = (*cube->positions)[0];
    std::vector<int32_t> atCorner;
    for (int32_t v = 0; v < cube->positions->GetLength(); ++v)
        if ((*cube->positions)[v] == corner)
            atCorner.push_back(v);
    // Three faces meet at a cube's corner and each brings its own vertex.
    ASSERT_EQ(atCorner.size(), 3u);
    // Two of the given vertices share the group: it moves once.
    MeshVertexOps::TranslateVertices(cube, ArrayOf<int32_t>({0, atCorner[1]}), Vector3{0, 0, 1});
    for (int32_t v = 0; v < cube->positions->GetLength(); ++v)
    {
        const bool moved = std::find(atCorner.begin(), atCorner.end(), v) != atCorner.end();
        // This relies on vertex 0 lying at z 0.5. From -0.5 the move would end on another corner
        // of the unit cube, whose unmoved vertices would then match too.
        EXPECT_EQ(((*cube->positions)[v] == corner + Vector3{0, 0, 1}), moved) << v;
        ExpectNear((*cube->CurrentMesh()->get_vertices())[v], (*cube->positions)[v]);
    }

    cube->get_transform()->set_position(Vector3{10, 0, 0});
    // Repeated indices each get an entry. The expected point combines the object's position of 10
    // along x with the earlier move of 1 along z.
    ExpectNear((*MeshVertexOps::GetWorldPositions(cube, ArrayOf<int32_t>({0, 0})))[1], corner + Vector3{10, 0, 1});

    Ref<MeshFace> face;
    auto& front = *(*cube->faces)[0]->triangles;
    // The corners are given in rotated order, starting from the third, and must still find the
    // face.
    ASSERT_TRUE(MeshVertexOps::FindFaceByTriangle(cube, ArrayOf<int32_t>({front[2], front[0], front[1]}), face));
    EXPECT_EQ(face.Get(), (*cube->faces)[0].Get());
    // The reference still holds the face found above, so the null check shows that a failed search
    // clears it.
    EXPECT_FALSE(MeshVertexOps::FindFaceByTriangle(cube, ArrayOf<int32_t>({0, 5, 10}), face));
    EXPECT_TRUE(face.IsNull());
}

TEST_F(VertexOperationTest, AMoveThatCannotBeMadeMovesNothing)
{
    Ref<EditableMesh> cube = Keep(ShapeBuilder::BuildCube(Vector3{1, 1, 1}));
    // A copy by value, against which both failed moves are compared at the end.
    const auto before = VectorOf(cube->positions);
    // A group naming a vertex the model does not hold, after one it does.
    (*cube->positionGroups)[0]->indices = ArrayOf<int32_t>({0, 99});
    EXPECT_THROW(MeshVertexOps::TranslateVertices(cube, ArrayOf<int32_t>({0}), Vector3{0, 0, 1}), SR::ManagedException);
    // A vertex in no group.
    (*cube->positionGroups)[0]->indices = ArrayOf<int32_t>({99});
    // Vertex 1 still has a group and is named first, so moving group by group without checking
    // beforehand would shift it before vertex 0 throws.
    EXPECT_THROW(MeshVertexOps::TranslateVertices(cube, ArrayOf<int32_t>({1, 0}), Vector3{0, 0, 1}), SR::ManagedException);
    EXPECT_EQ(VectorOf(cube->positions), before);
}

TEST_F(VertexOperationTest, WeldingMergesCoincidentVerticesThatAgreeInEverything)
{
    struct Case
    {
        const char* what;
        int32_t smoothGroup;
        float uOffset;
        bool dropColors;
        int32_t vertices;
    };
    // The pairs are 1 with 3 and 2 with 5. The u offset separates only the first pair, which
    // leaves five vertices. It is added to a u of zero, so the difference is exactly 0.001f, with
    // no rounding from a subtraction.
    const Case cases[] = {
        {"equal corners merge", 0, 0.0f, false, 4},
        {"smoothing group 25 never merges", 25, 0.0f, false, 6},
        {"u apart by exactly 0.001 stays apart", 1, 0.001f, false, 5},
        {"without model colours, colours are not compared", 1, 0.0f, true, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<EditableMesh> quad = SixVertexQuad(c.smoothGroup);
        // Has to come before the texture coordinates are set by hand, since the test needs a
        // six-vertex mesh to weld and its own values in the model.
        quad->RefreshMesh();
        ASSERT_EQ(quad->CurrentMesh()->get_vertexCount(), 6);
        (*quad->texCoords)[1] = Vector2{0, 0};
        (*quad->texCoords)[3] = Vector2{c.uOffset, 0};
        // Paints vertex 3 alone on the drawn mesh, then takes the colours from the model, so that
        // only the mesh could still tell 1 and 3 apart.
        if (c.dropColors)
        {
            Ref<EditableMesh::ColorArray> colors = quad->CurrentMesh()->get_colors();
            (*colors)[3] = ME::Color{1, 0, 0, 1};
            quad->CurrentMesh()->set_colors(colors);
            quad->vertexColors = Ref<EditableMesh::ColorArray>();
        }
        VertexWelder::WeldCoincident(quad);
        Ref<ME::Mesh> welded = quad->CurrentMesh();
        EXPECT_EQ(welded->get_vertexCount(), c.vertices);
        EXPECT_EQ(welded->GetTriangles(0)->GetLength(), 6);
        // The triangles keep their six indices but must point into the shortened vertex list.
        for (int32_t index : *welded->GetTriangles(0))
            EXPECT_LT(index, c.vertices);
        // Only the drawn mesh is welded; the model keeps its six positions.
        EXPECT_EQ(quad->positions->GetLength(), 6);
    }
}

// Vertex i has x and u equal to i, so a survivor can be recognised after compaction. The one
// triangle leaves vertices 0 and 2 unused, free to be removed.
Ref<ME::Mesh> FiveVertexMesh(bool withTangents)
{
    Ref<ME::Mesh> mesh(SR::New<ME::Mesh>());
    mesh->set_vertices(ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}));
    mesh->set_normals(ArrayOf<Vector3>({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}));
    if (withTangents)
        mesh->set_tangents(ArrayOf<ME::Vector4>({{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}}));
    mesh->set_uv(ArrayOf<Vector2>({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    mesh->set_colors(ArrayOf<ME::Color>({{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}));
    mesh->set_triangles(ArrayOf<int32_t>({1, 3, 4}));
    return mesh;
}

TEST_F(VertexOperationTest, RemovingVerticesCompactsEveryChannelOrRefusesWhole)
{
    Ref<ME::Mesh> mesh = FiveVertexMesh(true);
    Ref<VertexWelder::IntList> removed(VertexWelder::IntList::New());
    // Given out of order on purpose: the caller's own list comes back sorted.
    removed->Add(2);
    removed->Add(0);
    VertexWelder::RemoveVertices(removed, mesh);
    EXPECT_EQ((*removed)[0], 0);
    EXPECT_EQ((*removed)[1], 2);
    ASSERT_EQ(mesh->get_vertexCount(), 3);
    // Each index drops by the number of removed vertices below it: 1 loses one, 3 and 4 lose two,
    // giving 0, 1 and 2.
    EXPECT_EQ(VectorOf(mesh->get_triangles()), std::vector<int32_t>({0, 1, 2}));
    EXPECT_FLOAT_EQ((*mesh->get_vertices())[1].x, 3.0f);
    EXPECT_FLOAT_EQ((*mesh->get_uv())[2].x, 4.0f);
    // These meshes belong to no game object in m_Meshes, so the test destroys them itself.
    ME::Object::DestroyImmediate(Ref<ME::Object>(mesh.Get()), false);

    // Without tangents nothing can be compacted: the triangles are not renumbered either.
    Ref<ME::Mesh> partial = FiveVertexMesh(false);
    Ref<VertexWelder::IntList> again(VertexWelder::IntList::New());
    again->Add(0);
    EXPECT_THROW(VertexWelder::RemoveVertices(again, partial), SR::ManagedException);
    EXPECT_EQ(partial->get_vertexCount(), 5);
    // Had renumbering run before the failure, removing vertex 0 would have left 0, 2 and 3 here.
    EXPECT_EQ(VectorOf(partial->get_triangles()), std::vector<int32_t>({1, 3, 4}));
    ME::Object::DestroyImmediate(Ref<ME::Object>(partial.Get()), false);
}
} // namespace
} // namespace mesh_test::vertex_operations
