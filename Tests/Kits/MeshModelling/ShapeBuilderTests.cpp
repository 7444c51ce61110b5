/*
 * Builds cylinders, pipes, cubes and icospheres through ShapeBuilder and checks their counts,
 * extents and the way their faces point. The fixture collects the built meshes through Keep, and
 * TearDown destroys their game objects before the script manager stops. The free helpers work out
 * a normal and a centre per face for the winding checks. The last test asks for oversized shapes
 * and expects null, one warning and no game object left behind.
 */
#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/MeshDefaults.h"
#include "Kits/MeshModelling/MeshMath.h"
#include "Kits/MeshModelling/Operations/ShapeBuilder.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/Assets/Resources.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "Tests/Kits/MeshModelling/MeshModellingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mesh_test::shape_builder
{
namespace
{
namespace ME = MirelEngine;
using Kits::MeshModelling::EditableMesh;
using Kits::MeshModelling::MeshEntity;
using Kits::MeshModelling::MeshFace;
using Kits::MeshModelling::MeshMath;
using Kits::MeshModelling::ShapeBuilder;
using ME::Vector3;

int32_t GameObjectCount()
{
    return ME::Resources::FindObjectsOfTypeAll<ME::GameObject>()->GetLength();
}

class ShapeBuilderTest : public MeshKitTest
{
protected:
    void SetUp() override
    {
        MeshKitTest::SetUp();
        m_Scripts = framework_test::StartScriptManagerFor({EditableMesh::StaticClass(), MeshEntity::StaticClass()});
    }
    void TearDown() override
    {
        // The mesh component goes with its game object. This must run while m_Meshes still holds
        // the references and the script manager is up.
        for (const Ref<EditableMesh>& mesh : m_Meshes)
            ME::Object::DestroyImmediate(Ref<ME::Object>(mesh->get_gameObject().Get()), false);
        m_Meshes.clear();
        framework_test::StopScriptManager(m_Scripts);
        MeshKitTest::TearDown();
    }
    Ref<EditableMesh> Keep(Ref<EditableMesh> mesh)
    {
        // A refused shape arrives here as null; storing it would make TearDown call through a null
        // reference.
        if (!mesh.IsNull())
            m_Meshes.push_back(mesh);
        return mesh;
    }

    ::Object* m_Scripts = nullptr;
    Mirel::ScriptRuntime::TracedVector<Ref<EditableMesh>> m_Meshes;
};

// Uses only the first three indices, which speaks for the whole face as long as it is flat. Their
// order decides the sign, which is what the winding checks test.
Vector3 FaceNormal(const Ref<EditableMesh>& mesh, const Ref<MeshFace>& face)
{
    auto& p = *mesh->positions;
    auto& t = *face->triangles;
    return MeshMath::Normal(p[t[0]], p[t[1]], p[t[2]]);
}

Vector3 Centroid(const Ref<EditableMesh>& mesh, const Ref<MeshFace>& face)
{
    Vector3 sum{0, 0, 0};
    // Unique indices weigh a quad's corners equally; its triangle list names the two on the
    // diagonal twice. The face needs at least one index, or the division below is by zero.
    auto& unique = *face->uniqueIndices;
    for (int32_t i = 0; i < unique.GetLength(); ++i)
        sum = sum + (*mesh->positions)[unique[i]];
    return sum * (1.0f / float(unique.GetLength()));
}

// Every face's normal points away from the centre of the solid.
void ExpectWoundOutward(const Ref<EditableMesh>& mesh, Vector3 centre)
{
    for (int32_t f = 0; f < mesh->faces->GetLength(); ++f)
    {
        Ref<MeshFace> face = (*mesh->faces)[f];
        // This suits solids whose centre lies behind each face. A pipe's inner walls face the
        // axis, so the pipe test has its own check.
        EXPECT_GT(ME::Vector3Dot(FaceNormal(mesh, face), Centroid(mesh, face) - centre), 0.0f) << "face " << f;
    }
}

TEST_F(ShapeBuilderTest, CylindersHaveEvenDivisionsOfAtMost64AndFaceOutward)
{
    struct Case
    {
        int32_t divisions;
        int32_t heightSegments;
        int32_t vertices;
        int32_t faces;
    };
    // A side quad has 4 vertices of its own and a cap triangle 3. Twelve divisions give 12 * 4 +
    // 24 * 3 = 120 vertices in 12 + 24 = 36 faces, and one height segment adds a second row of
    // quads: 168 and 48. The odd 13 yields the counts of 14 divisions, and 100 those of 64.
    for (const Case& c : {Case{12, 0, 120, 36}, Case{13, 0, 140, 42}, Case{100, 0, 640, 192}, Case{12, 1, 168, 48}})
    {
        SCOPED_TRACE(c.divisions * 100 + c.heightSegments);
        Ref<EditableMesh> mesh = Keep(ShapeBuilder::BuildCylinder(c.divisions, c.heightSegments, 2.0f, 3.0f));
        ASSERT_FALSE(mesh.IsNull()) << TakeLog();
        EXPECT_EQ(mesh->positions->GetLength(), c.vertices);
        EXPECT_EQ(mesh->faces->GetLength(), c.faces);
        EXPECT_EQ(mesh->CurrentMesh()->get_vertexCount(), c.vertices);
        EXPECT_EQ(mesh->shapeName->ToUTF8(), ShapeBuilder::kCylinderName);
        for (const Vector3& p : *mesh->positions)
        {
            const float r = std::sqrt(p.x * p.x + p.z * p.z);
            // Points lie on the wall or, as cap centres, on the axis. The height 1.5 below comes
            // from the case with a height segment.
            EXPECT_TRUE(std::fabs(r - 2.0f) < 1e-4f || r < 1e-6f) << r;
            EXPECT_TRUE(std::fabs(p.y) < 1e-6f || std::fabs(p.y - 3.0f) < 1e-5f || std::fabs(p.y - 1.5f) < 1e-5f);
        }
        ExpectWoundOutward(mesh, Vector3{0, 1.5f, 0});
    }
}

TEST_F(ShapeBuilderTest, PipesHaveOuterAndInnerWallsAndTwoRings)
{
    Ref<EditableMesh> pipe = Keep(ShapeBuilder::BuildPipe(8, 0, 2.0f, 1.0f, 0.5f));
    ASSERT_FALSE(pipe.IsNull()) << TakeLog();
    ASSERT_EQ(pipe->faces->GetLength(), 32);
    EXPECT_EQ(pipe->positions->GetLength(), 128);
    // Walls alternate outer (facing away from the axis) and inner (facing it); the rings come last,
    // bottom then top, for each point.
    for (int32_t f = 0; f < 32; ++f)
    {
        Ref<MeshFace> face = (*pipe->faces)[f];
        const Vector3 n = FaceNormal(pipe, face);
        const Vector3 c = Centroid(pipe, face);
        // The horizontal dot product is positive for a wall facing away from the axis. The factor
        // flips the expected sign: face 1 is an inner wall and must give a negative product, face
        // 16 is a bottom piece and must point down.
        if (f < 16)
            EXPECT_GT((n.x * c.x + n.z * c.z) * (f % 2 == 0 ? 1.0f : -1.0f), 0.0f) << f;
        else
            EXPECT_GT(n.y * (f % 2 == 0 ? -1.0f : 1.0f), 0.9f) << f;
    }
    for (const Vector3& p : *pipe->positions)
    {
        const float r = std::sqrt(p.x * p.x + p.z * p.z);
        // The inner radius is the outer one less the thickness: 2 - 0.5 = 1.5.
        EXPECT_TRUE(std::fabs(r - 2.0f) < 1e-4f || std::fabs(r - 1.5f) < 1e-4f) << r;
    }
    Ref<EditableMesh> empty = Keep(ShapeBuilder::BuildPipe(0, 0, 2.0f, 1.0f, 0.5f));
    ASSERT_FALSE(empty.IsNull());
    EXPECT_EQ(empty->positions->GetLength(), 0);
}

TEST_F(ShapeBuilderTest, CubesSpanTheirSizeAndFaceOutward)
{
    Ref<EditableMesh> cube = Keep(ShapeBuilder::BuildCube(Vector3{1, 2, 3}));
    ASSERT_FALSE(cube.IsNull());
    EXPECT_EQ(cube->positions->GetLength(), 24);
    EXPECT_EQ(cube->faces->GetLength(), 6);
    // Zero is a valid start for both because the expected box contains the origin.
    Vector3 low{0, 0, 0};
    Vector3 high{0, 0, 0};
    for (const Vector3& p : *cube->positions)
    {
        low = Vector3{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = Vector3{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    ExpectNear(low, Vector3{-0.5f, -1, -1.5f});
    ExpectNear(high, Vector3{0.5f, 1, 1.5f});
    ExpectWoundOutward(cube, Vector3{0, 0, 0});
    EXPECT_EQ(cube->shapeName->ToUTF8(), ShapeBuilder::kCubeName);
}

TEST_F(ShapeBuilderTest, IcospheresKeepEveryVertexAtTheRadiusInAGroupOfItsOwn)
{
    // Each subdivision splits a triangle into four, so two of them give 20 * 4 * 4 = 320 faces.
    for (auto [subdivisions, faces] : {std::pair{0, 20}, std::pair{2, 320}})
    {
        SCOPED_TRACE(subdivisions);
        Ref<EditableMesh> sphere = Keep(ShapeBuilder::BuildIcosphere(subdivisions, 2.5f));
        ASSERT_FALSE(sphere.IsNull());
        ASSERT_EQ(sphere->faces->GetLength(), faces);
        EXPECT_EQ(sphere->positions->GetLength(), 3 * faces);
        EXPECT_EQ(sphere->CurrentMesh()->get_vertexCount(), 3 * faces);
        for (const Vector3& p : *sphere->positions)
            EXPECT_NEAR(p.Vector3Magnitude(), 2.5f, 1e-5f);
        ASSERT_EQ(sphere->positionGroups->GetLength(), 3 * faces);
        for (int32_t i = 0; i < 3 * faces; ++i)
            ASSERT_EQ(VectorOf((*sphere->positionGroups)[i]->indices), std::vector<int32_t>({i}));
        for (const Ref<MeshFace>& face : *sphere->faces)
            EXPECT_TRUE(face->uvLocked);
        ExpectWoundOutward(sphere, Vector3{0, 0, 0});
    }
}

TEST_F(ShapeBuilderTest, ShapesOfMoreVerticesThanAMeshCanIndexAreRefusedWithAWarning)
{
    // The counts in the names follow from the arguments: 20 * 4^6 * 3 = 245760, 64 * 301 * 4 + 128
    // * 3 = 77440 and 16 * 601 * 8 + 32 * 4 = 77056.
    const std::pair<const char*, std::function<Ref<EditableMesh>()>> cases[] = {
        {"icosphere of 245760", [] { return ShapeBuilder::BuildIcosphere(6, 1.0f); }},
        {"cylinder of 77440", [] { return ShapeBuilder::BuildCylinder(64, 300, 1.0f, 1.0f); }},
        {"pipe of 77056", [] { return ShapeBuilder::BuildPipe(16, 600, 1.0f, 1.0f, 0.1f); }},
    };
    for (const auto& [what, build] : cases)
    {
        SCOPED_TRACE(what);
        // Drops earlier log text, so that the single warning expected below can only come from
        // this build.
        TakeLog();
        const int32_t before = GameObjectCount();
        EXPECT_TRUE(Keep(build()).IsNull());
        EXPECT_EQ(GameObjectCount(), before);
        const std::string log = TakeLog();
        EXPECT_NE(log.find(ShapeBuilder::kTooManyVerticesWarning), std::string::npos) << log;
        EXPECT_EQ(log.find(ShapeBuilder::kTooManyVerticesWarning), log.rfind(ShapeBuilder::kTooManyVerticesWarning));
    }
}
} // namespace
} // namespace mesh_test::shape_builder
