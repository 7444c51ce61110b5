// The shape module: where the simple shapes put new particles and send them, the clamps of a
// read, and the mesh sources: the triangle list, placement on vertices, edges and triangles,
// colours, the normal offset, broken meshes and meshes that go.
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>

namespace
{
// Particles as the initial module leaves them: on the emitter, moving along z at speed 1, white.
void FreshParticles(ParticleStore& store, size_t count)
{
    // ASSERT_TRUE works only in functions returning void, and on failure it leaves this helper but
    // not its caller.
    ASSERT_TRUE(store.Resize(count));
    for (size_t i = 0; i < count; ++i)
    {
        // Resize is followed by a full rewrite because the fixtures use one store for several
        // emissions; without it, positions and colours of an earlier burst could show up in a
        // later check.
        store.position[i] = Vector3f(0, 0, 0);
        store.velocity[i] = Vector3f(0, 0, 1);
        store.color[i] = ColorRGBA32(255, 255, 255, 255);
    }
}

// Emits through a bare ShapeModule, with no particle system behind it. The play state and the
// store outlive an Emit, so a shapeScale set in a test stays in force for its later emissions.
struct ShapeFixture : testing::Test
{
    // With an identity matrix the positions and velocities in the store can be compared directly
    // with the shape's own dimensions.
    ShapeFixture() { identity.SetIdentity(); }
    void Emit(ShapeModule& shape, size_t count)
    {
        FreshParticles(store, count);
        shape.Start(main, state, store, identity, 0, true);
    }

    ParticleSystemMainParameters main;
    ParticleSystemPlayState state;
    ParticleStore store;
    Matrix4x4f identity;
};

TEST_F(ShapeFixture, AnEdgeSpreadsAlongXAndSendsParticlesUp)
{
    ShapeModule shape;
    shape.type = ShapeModule::kSingleSidedEdge;
    shape.radius = 2.0f;
    Emit(shape, 400);
    // Both start at the middle of the edge, so they can only move outwards as births are seen.
    float lowest = 0.0f, highest = 0.0f;
    for (size_t i = 0; i < 400; ++i)
    {
        const Vector3f p = store.position[i];
        ASSERT_GE(p.x, -2.0f);
        ASSERT_LE(p.x, 2.0f);
        ASSERT_EQ(p.y, 0.0f);
        ASSERT_EQ(p.z, 0.0f);
        ASSERT_EQ(store.velocity[i], Vector3f(0, 1, 0));
        lowest = std::min(lowest, p.x);
        highest = std::max(highest, p.x);
    }
    // If births are uniform over the length of 4, the outer 0.1 at either end gets about 400 * 0.1
    // / 4 = 10 of them, so an edge that falls short of its radius shows up here.
    EXPECT_LT(lowest, -1.9f);
    EXPECT_GT(highest, 1.9f);

    // The shape's own scale stretches positions, never directions; a scale of 0 keeps them home.
    state.shapeScale = Vector3f(2, 1, 1);
    // The radius is still 2, so an x scale of 2 gives a reach of 2 * 2 = 4. The velocity must stay
    // exactly one unit along y.
    Emit(shape, 100);
    for (size_t i = 0; i < 100; ++i)
    {
        EXPECT_LE(std::fabs(store.position[i].x), 4.0f);
        EXPECT_EQ(store.velocity[i], Vector3f(0, 1, 0));
    }
    state.shapeScale = Vector3f(0, 0, 0);
    Emit(shape, 10);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(store.position[i], Vector3f(0, 0, 0));
}

TEST_F(ShapeFixture, RandomDirectionsStayInsideTheConeButFillTheSphere)
{
    // Angle and radius are left at the module's defaults, and the bounds below rely on them: 25
    // degrees and 1.
    ShapeModule cone;
    cone.type = ShapeModule::kCone;
    cone.randomDirection = true;
    Emit(cone, 300);
    // For a unit velocity, z is the cosine of its angle to the cone's axis. Staying within 25
    // degrees therefore means z of at least cos 25 = 0.906.
    const float widest = std::cos(25.0f / 180.0f * 3.14159265f);
    for (size_t i = 0; i < 300; ++i)
    {
        // Random directions turn the velocity but must keep the speed of 1 set by FreshParticles;
        // the z test that follows depends on that unit length.
        ASSERT_NEAR(Magnitude(store.velocity[i]), 1.0f, 1e-5f);
        ASSERT_GE(store.velocity[i].z, widest - 1e-5f) << i;
        ASSERT_EQ(store.position[i].z, 0.0f);
        ASSERT_LE(Magnitude(store.position[i]), 1.0f + 1e-5f);
    }
    ShapeModule sphere;
    sphere.type = ShapeModule::kSphere;
    sphere.randomDirection = true;
    Emit(sphere, 300);
    float lowest = 1.0f;
    for (size_t i = 0; i < 300; ++i)
        lowest = std::min(lowest, store.velocity[i].z);
    // Directions spread evenly over a sphere have z uniform in [-1, 1], so about 300 * 0.05 = 15
    // of them lie below -0.9. A direction limited to a cone or to the upper half would not get
    // there.
    EXPECT_LT(lowest, -0.9f);

    // A circle spreads its radius linearly from 0.00001.
    ShapeModule circle;
    circle.type = ShapeModule::kCircle;
    circle.radius = 3.0f;
    Emit(circle, 300);
    for (size_t i = 0; i < 300; ++i)
    {
        const float r = Magnitude(store.position[i]);
        // The bound sits a little under 0.00001 to leave room for rounding in the magnitude, while
        // still rejecting a birth at the very centre.
        ASSERT_GE(r, 0.000009f);
        ASSERT_LE(r, 3.0f + 1e-5f);
    }
}

TEST(ShapeConsistency, ReadSettingsAreClamped)
{
    // Inputs come first, then the expected values in the same order: angle, radius, arc, box,
    // type, placement.
    struct Case
    {
        float angle, radius, arc, box;
        int32_t type, placement;
        float expectAngle, expectRadius, expectArc, expectBox;
        int32_t expectType, expectPlacement;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values too large fall to the upper limit (angle 120 to 90, arc 400 to 360, type 20 to 14)
    // and values too small to the lower one. NaN goes to the lower limit as well, which for the
    // radius is 0.01 and not 0.
    const Case cases[] = {
        {120, 0, 400, 1, 20, -1, 90, 0.01f, 360, 1, 14, 0},
        {-5, nan, -1, -2, -3, 7, 0, 0.01f, 0, 0, 0, 2},
        {30, 2, 180, nan, 5, 1, 30, 2, 180, 0, 5, 1},
        {nan, 1, nan, 1, 4, 0, 0, 1, 0, 1, 4, 0}, // no number is out of range too
    };
    for (const Case& c : cases)
    {
        ShapeModule shape;
        shape.angle = c.angle;
        shape.radius = c.radius;
        shape.arc = c.arc;
        shape.boxX = c.box;
        shape.type = c.type;
        shape.placementMode = c.placement;
        shape.CheckConsistency();
        // A NaN that survived the clamp would fail these comparisons, since NaN equals nothing,
        // itself included.
        EXPECT_EQ(shape.angle, c.expectAngle);
        EXPECT_EQ(shape.radius, c.expectRadius);
        EXPECT_EQ(shape.arc, c.expectArc);
        EXPECT_EQ(shape.boxX, c.expectBox);
        EXPECT_EQ(shape.type, c.expectType);
        EXPECT_EQ(shape.placementMode, c.expectPlacement);
    }
}

// The first layout: the same fields without a version.
struct FirstLayoutShape
{
    // Carries the type name of the current module, and the fields below carry its field names, so
    // the stored tree describes an older form of the same type.
    static const char* GetTypeString() { return "ShapeModule"; }
    bool enabled = true;
    int32_t type = 4;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        // The padding after the bool is part of the stored layout. The tree builder and the writer
        // both run this function, so tree and bytes agree on where the type begins.
        transfer.Align();
        transfer.Transfer(type, "type");
    }
};

// Builds a type tree from the old struct, writes its bytes, then reads them into the current
// module by way of that tree. The old form has no randomDirection field, so the value checked at
// the end must come from the read itself.
TEST(ShapeStoredForm, TheFirstLayoutsConeStartsInRandomDirections)
{
    // The box is the counter-example: it takes the same path, but its randomDirection must stay
    // false.
    for (int32_t type : {ShapeModule::kCone, ShapeModule::kBox})
    {
        FirstLayoutShape old;
        old.type = type;
        TypeTree tree;
        {
            TypeTreeBuildTransfer build(tree, kNoTransferOptions);
            build.TransferRoot(old, "ShapeModule");
        }
        dynamic_array<uint8_t> bytes;
        {
            MemoryCacheWriter sink(bytes);
            BinaryWriteTransfer write(kNoTransferOptions);
            write.Begin(sink);
            write.TransferRoot(old, "ShapeModule");
            ASSERT_TRUE(write.Finish());
        }
        ShapeModule shape;
        MemoryCacheReader source(bytes);
        TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
        read.Init(source, 0, bytes.size(), tree.Root());
        read.TransferRoot(shape, "ShapeModule");
        EXPECT_EQ(shape.type, type);
        EXPECT_EQ(shape.randomDirection, type == ShapeModule::kCone) << type;
    }
}

// Mesh sources, on meshes of the class factory, with a particle system that receives the mesh's
// messages.
class MeshSourceTest : public MeshTest
{
protected:
    // The shape is a reference to the system's own module, not a copy, so what the system does on
    // a mesh message is visible through it.
    MeshSourceTest()
        : system(static_cast<ParticleSystem&>(MakeObject(ParticleSystem::kClassID))), shape(system.GetShapeModule())
    {
        identity.SetIdentity();
        shape.type = ShapeModule::kMesh;
    }
    // A derived destructor runs before its base's, so mesh data still held is let go before
    // MeshTest cleans up. Tests that never emit, or whose Emit has already released, come through
    // here too, so a release with nothing held must be harmless.
    ~MeshSourceTest() override { shape.ReleaseMeshData(); }

    Mesh& MakeTriangleMesh(const std::vector<Vector3f>& positions, const std::vector<int32_t>& triangles)
    {
        Mesh& mesh = MakeMesh();
        mesh.SetVertices(positions.data(), uint32_t(positions.size()));
        // EXPECT is used because ASSERT cannot return from a function that yields a value.
        EXPECT_TRUE(mesh.SetTrianglesFromScript(triangles.data(), uint32_t(triangles.size()), 0));
        return mesh;
    }
    void Use(Mesh& mesh)
    {
        shape.m_Mesh.SetInstanceID(mesh.GetInstanceID());
        // Resolves the mesh from the instance ID and builds the triangle list, so tests can look
        // at the list right after Use, before any emission.
        shape.InitializeAfterLoad(system, system.GetMainParameters());
    }
    // Particles born from the mesh, as the update's preparation holds its data for them.
    void Emit(size_t count)
    {
        // Start reads the mesh data between these two calls, so acquire has to come first and
        // release last.
        shape.AcquireMeshData(identity);
        FreshParticles(store, count);
        shape.Start(system.GetMainParameters(), system.GetPlayState(), store, identity, 0, true);
        shape.ReleaseMeshData();
    }
    // A set makes the comparison independent of the list's order by area. The order of indices
    // inside a triangle is kept, so a flipped winding still counts as a difference.
    std::set<std::array<uint16_t, 3>> Triangles() const
    {
        std::set<std::array<uint16_t, 3>> listed;
        for (const ShapeMeshTriangle& t : shape.GetTriangles())
            listed.insert({t.indices[0], t.indices[1], t.indices[2]});
        return listed;
    }

    // Must be declared before shape: members are initialised in declaration order, and shape is
    // taken from system.
    ParticleSystem& system;
    ShapeModule& shape;
    ParticleStore store;
    Matrix4x4f identity;
};

TEST_F(MeshSourceTest, AStripBecomesItsTrianglesWithOneWindingLargestFirst)
{
    Mesh& mesh = MakeMesh();
    // Triangle 0-1-2 has two legs of 2 and area 2. Triangle 2-1-3 has base 2 * sqrt(2) and height
    // 3, so area of about 4.24, and must be listed first although it comes second in the strip.
    const Vector3f positions[4] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 1, 3}};
    mesh.SetVertices(positions, 4);
    // The windows are 0-1-2, 1-2-3 and 2-3-2. The second has its first two indices swapped to
    // 2-1-3 to keep the winding, and the third repeats a vertex and is dropped, which leaves two
    // triangles.
    const uint16_t strip[5] = {0, 1, 2, 3, 2};
    ASSERT_TRUE(mesh.SetTriangles(strip, 5, 0, kPrimitiveTriangleStrip, Mesh::kSource16Bit));
    Use(mesh);
    ASSERT_EQ(shape.GetTriangles().size(), 2u);
    EXPECT_EQ(Triangles(), (std::set<std::array<uint16_t, 3>>{{0, 1, 2}, {2, 1, 3}}));
    EXPECT_GE(shape.GetTriangles()[0].area, shape.GetTriangles()[1].area);
    EXPECT_FLOAT_EQ(shape.GetTotalArea(), shape.GetTriangles()[0].area + shape.GetTriangles()[1].area);
    EXPECT_FLOAT_EQ(std::min(shape.GetTriangles()[0].area, shape.GetTriangles()[1].area), 2.0f);
}

TEST_F(MeshSourceTest, OneSubMeshWhenAskedAndItsIndexLimitedToTheMesh)
{
    Mesh& mesh = MakeMesh();
    // The sub-meshes share no vertices, so the indices in the list tell which one it came from.
    const Vector3f positions[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}};
    mesh.SetVertices(positions, 6);
    mesh.SetSubMeshCount(2);
    const int32_t first[3] = {0, 1, 2};
    const int32_t second[3] = {3, 4, 5};
    ASSERT_TRUE(mesh.SetTrianglesFromScript(first, 3, 0));
    ASSERT_TRUE(mesh.SetTrianglesFromScript(second, 3, 1));
    shape.m_UseMeshMaterialIndex = true;
    for (int32_t index : {1, 7})
    {
        // Set again on each pass because loading writes the limited value back into the field: 7
        // becomes 1, the last of two sub-meshes.
        shape.m_MeshMaterialIndex = index;
        Use(mesh);
        EXPECT_EQ(shape.m_MeshMaterialIndex, 1);
        EXPECT_EQ(Triangles(), (std::set<std::array<uint16_t, 3>>{{3, 4, 5}}));
    }
    shape.m_UseMeshMaterialIndex = false;
    // Changing the flag does not go through a load here, so the list is rebuilt by hand. The index
    // is still 1 but no longer counts, and both sub-meshes give their one triangle.
    shape.BuildTriangleList();
    EXPECT_EQ(shape.GetTriangles().size(), 2u);
}

TEST_F(MeshSourceTest, BrokenMeshesPlaceNothingInsteadOfReadingPastTheirArrays)
{
    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    struct Case
    {
        const char* what;
        void (*breakIt)(Mesh&);
    };
    const Case cases[] = {
        {"no positions", [](Mesh& mesh) { mesh.RemoveChannel(kShaderChannelVertex); }},
        {"an index past the vertices",
         [](Mesh& mesh) {
             // Writes into the index buffer directly, past the setters. Byte offset 2 is the
             // second 16-bit index, so 0-1-2 becomes 0-40-2 on a mesh of three vertices.
             SharedMeshData& data = mesh.GetWritableSharedData();
             const uint16_t bad = 40;
             std::memcpy(data.indexBuffer.data() + 2, &bad, 2);
         }},
        {"a strip of two",
         [](Mesh& mesh) {
             // A strip of n indices makes n - 2 triangles, so two indices make none.
             const uint16_t strip[2] = {0, 1};
             mesh.SetTriangles(strip, 2, 0, kPrimitiveTriangleStrip, Mesh::kSource16Bit);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case damages a mesh of its own; the three placement modes then share it.
        Mesh& mesh = MakeTriangleMesh(positions, {0, 1, 2});
        c.breakIt(mesh);
        for (int32_t mode : {ShapeModule::kVertex, ShapeModule::kEdge, ShapeModule::kTriangle})
        {
            shape.placementMode = mode;
            Use(mesh);
            EXPECT_TRUE(shape.GetTriangles().empty());
            Emit(5);
            for (size_t i = 0; i < 5; ++i)
            {
                // Untouched particles still hold exactly what FreshParticles gave them.
                EXPECT_EQ(store.position[i], Vector3f(0, 0, 0));
                EXPECT_EQ(store.velocity[i], Vector3f(0, 0, 1));
            }
        }
    }
}

TEST_F(MeshSourceTest, EdgesNeverLieOnTheFirstEdgeOfATriangle)
{
    // In this right triangle the edge 0-1 is y = 0, 0-2 is x = 0 and 1-2 is x + y = 1, so each
    // edge can be told by one simple test.
    Use(MakeTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}));
    shape.placementMode = ShapeModule::kEdge;
    Emit(500);
    int onSecond = 0, onThird = 0;
    for (size_t i = 0; i < 500; ++i)
    {
        const Vector3f p = store.position[i];
        const bool edge02 = std::fabs(p.x) < 1e-6f;
        const bool edge12 = std::fabs(p.x + p.y - 1.0f) < 1e-5f;
        ASSERT_TRUE(edge02 || edge12) << p.x << ", " << p.y;
        // On the edge 0-1 (y = 0) only at its corners.
        if (std::fabs(p.y) < 1e-6f)
        {
            ASSERT_TRUE(p.x < 1e-6f || p.x > 1.0f - 1e-5f) << p.x;
        }
        onSecond += edge02 ? 1 : 0;
        onThird += edge12 ? 1 : 0;
    }
    // A birth at the corner (0, 1) counts for both edges. With the two edges equally likely, about
    // 250 births fall on each, far above the limit of 100.
    EXPECT_GT(onSecond, 100);
    EXPECT_GT(onThird, 100);
}

TEST_F(MeshSourceTest, TheNormalOffsetMovesBirthsOffTheSurface)
{
    // An octahedron on the unit sphere with unit normals.
    const std::vector<Vector3f> corners = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    Mesh& mesh = MakeTriangleMesh(corners, {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5});
    // On the unit sphere a corner's position is also its outward unit normal, so one array serves
    // for both.
    mesh.SetNormals(corners.data(), uint32_t(corners.size()));
    shape.m_MeshNormalOffset = 0.5f;
    Use(mesh);
    Emit(50);
    for (size_t i = 0; i < 50; ++i)
    {
        // A corner lies at distance 1 and moves 0.5 along its own normal, giving 1.5. This holds
        // for births on corners; a point inside an edge or face lies closer to the centre.
        EXPECT_NEAR(Magnitude(store.position[i]), 1.5f, 1e-5f) << i;
        // At speed 1 the dot product reaches the position's full length of 1.5 only when the
        // velocity points straight outward; any slant makes it smaller.
        EXPECT_NEAR(Dot(store.velocity[i], store.position[i]), 1.5f, 1e-5f) << i; // outward, speed 1
    }
}

TEST_F(MeshSourceTest, VertexColoursTintTheParticles)
{
    Mesh& mesh = MakeTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    // All corners have the same colour, so the result does not depend on which vertex is picked or
    // how a triangle blends its corners.
    const ColorRGBA32 colors[3] = {{200, 10, 10, 255}, {200, 10, 10, 255}, {200, 10, 10, 255}};
    mesh.SetColors32(colors, 3);
    for (int32_t mode : {ShapeModule::kVertex, ShapeModule::kTriangle})
    {
        shape.placementMode = mode;
        Use(mesh);
        Emit(5);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(store.color[i], ColorRGBA32(200, 10, 10, 255)) << mode;
    }
    // Takes effect at the next emission without another Use, and the particles keep the white they
    // were given.
    shape.m_UseMeshColors = false;
    Emit(5);
    EXPECT_EQ(store.color[0], ColorRGBA32(255, 255, 255, 255));
}

TEST_F(MeshSourceTest, AMeshRenderersMaterialTintsWhereTheMeshHasNoColours)
{
    Mesh& mesh = MakeTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    auto& renderer = static_cast<MeshRenderer&>(MakeObject(MeshRenderer::kClassID));
    renderer.SetSharedMesh(PPtr<Mesh>(mesh.GetInstanceID()));
    auto& material = static_cast<Mirel::Material&>(MakeObject(Mirel::Material::kClassID));
    const float tint[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    material.SetVector(GetPropertyID("_TintColor"), tint);
    // These two checks make sure that the tint can only have come from _TintColor, since the
    // material has no _Color to fall back on.
    ASSERT_TRUE(material.HasProperty(GetPropertyID("_TintColor")));
    ASSERT_FALSE(material.HasProperty(GetPropertyID("_Color")));
    renderer.SetMaterialCount(1);
    renderer.SetMaterialAt(PPtr<Mirel::Material>(material.GetInstanceID()), 0);
    // Use would fill in m_Mesh; here the mesh has to be found through the renderer, so the
    // reference is set and loaded by hand.
    shape.type = ShapeModule::kMeshRenderer;
    shape.m_MeshRenderer.SetInstanceID(renderer.GetInstanceID());
    shape.InitializeAfterLoad(system, system.GetMainParameters());
    ASSERT_EQ(shape.GetResolvedMesh(), &mesh);
    ASSERT_EQ(shape.GetTriangles().size(), 1u);
    // Channels are scaled by 255 and rounded: 0.5 gives 127.5 and so 128, 0.25 gives 63.75 and so
    // 64.
    EXPECT_EQ(shape.GetTriangles()[0].color, ColorRGBA32(128, 64, 255, 255));
    Emit(3);
    EXPECT_EQ(store.color[0], ColorRGBA32(128, 64, 255, 255));

    // Vertex colours win over the material's.
    const ColorRGBA32 colors[3] = {{10, 20, 30, 255}, {10, 20, 30, 255}, {10, 20, 30, 255}};
    mesh.SetColors32(colors, 3);
    // There is no reload after the colours are set, so the mesh change has to reach the births
    // without one.
    Emit(3);
    EXPECT_EQ(store.color[0], ColorRGBA32(10, 20, 30, 255));
}

TEST_F(MeshSourceTest, ASkinnedRendererEmitsFromItsPose)
{
    for (int32_t quality : {1, 2, 4})
    {
        SCOPED_TRACE(quality);
        Mesh& mesh = MakeTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
        // With an identity bind pose, the bone's position is the whole displacement: a bone at x =
        // 5 moves the vertices by 5.
        const Matrix4x4f bindPose = Matrix4x4f::Identity();
        mesh.SetBindposes(&bindPose, 1);
        std::vector<BoneInfluence> weights(3);
        // The full weight sits on a single influence, so the pose is the same at the three
        // qualities and one set of bounds serves them.
        for (BoneInfluence& w : weights)
            w.weight[0] = 1.0f;
        ASSERT_TRUE(mesh.SetBoneWeights(weights.data(), 3));
        GameObject& owner = CreateGameObject("skinned", "Transform", nullptr);
        GameObject& bone = CreateGameObject("bone", "Transform", nullptr);
        bone.GetTransform().SetPosition(Vector3f(5, 0, 0));
        auto& renderer = *static_cast<SkinnedMeshRenderer*>(AddComponent(owner, SkinnedMeshRenderer::kClassID));
        renderer.SetSharedMesh(&mesh);
        dynamic_array<PPtr<Transform>> bones;
        bones.push_back(PPtr<Transform>(bone.GetTransform().GetInstanceID()));
        renderer.SetBones(bones);
        renderer.SetQuality(quality);
        shape.type = ShapeModule::kSkinnedMeshRenderer;
        shape.m_SkinnedMeshRenderer.SetInstanceID(renderer.GetInstanceID());
        shape.InitializeAfterLoad(system, system.GetMainParameters());
        ASSERT_EQ(shape.GetResolvedMesh(), &mesh);
        for (int32_t mode : {ShapeModule::kVertex, ShapeModule::kTriangle})
        {
            shape.placementMode = mode;
            Emit(20);
            for (size_t i = 0; i < 20; ++i)
            {
                // The triangle moved by its bone: x in [5, 6], y in [0, 1].
                ASSERT_GE(store.position[i].x, 5.0f - 1e-5f) << mode;
                // The slanted edge x + y = 1 becomes x + y = 6 after the move by 5.
                ASSERT_LE(store.position[i].x + store.position[i].y, 6.0f + 1e-5f) << mode;
            }
        }
        // Makes the shape drop this pass's mesh before the renderer's owner and the bone are
        // destroyed, so the next pass starts from nothing.
        shape.OnMeshDeleted();
        DestroyObjectHighLevel(&owner);
        DestroyObjectHighLevel(&bone);
    }
}

TEST_F(MeshSourceTest, ADestroyedMeshIsForgottenAndPlacesNothing)
{
    Mesh& mesh = MakeTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    Use(mesh);
    ASSERT_EQ(shape.GetResolvedMesh(), &mesh);
    // The test makes no call into the shape here; the mesh's own message must clear both the
    // resolved mesh and the list.
    Destroy(mesh);
    EXPECT_EQ(shape.GetResolvedMesh(), nullptr);
    EXPECT_TRUE(shape.GetTriangles().empty());
    Emit(3);
    EXPECT_EQ(store.position[0], Vector3f(0, 0, 0));

    // A changed mesh rebuilds the list through its message.
    Mesh& other = MakeTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    Use(other);
    // The same triangle with both windings. The two are not merged, so the count goes from 1 to 2,
    // and with no second Use that shows the rebuild took place.
    const int32_t two[6] = {0, 1, 2, 0, 2, 1};
    ASSERT_TRUE(other.SetTrianglesFromScript(two, 6, 0));
    EXPECT_EQ(shape.GetTriangles().size(), 2u);
}
} // namespace
