/*
 * Tests the builder that collects UI vertices and triangle indices and writes them to a mesh.
 * Vertices are generated from a number, so a check can tell which vertex landed in which slot and
 * whether its channels were swapped. The tests cover adding quads, converting to and from vertex
 * streams, the vertex limit of a mesh and the trip through meshes and back.
 */
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/UI/VertexHelper.h"
#include "Tests/ScriptAPI/UI/UITestFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::UI::VertexHelper;
using script_api_test::Raised;
using SR::Ref;
using VertexList = System::Collections::Generic::List<ME::UIVertex>;
using VertexArray = SR::ManagedArray<ME::UIVertex>;

// Vertex i of a test mesh: every channel says i, so a mixed-up channel or order shows.
ME::UIVertex Vertex(int32_t i)
{
    const float f = float(i);
    ME::UIVertex v{};
    v.position = ME::Vector3{f, f + 0.5f, 0.0f};
    v.normal = ME::Vector3{0.0f, f, -1.0f};
    // The casts wrap once 2 * i passes 255, so numbers from 128 on would repeat green values. The
    // tests stay at 12 or below.
    v.color = ME::Color32{uint8_t(i), uint8_t(2 * i), 7, 255};
    // Eighths, like the halves in position, are exact in a float, so the checks can use plain
    // equality.
    v.uv0 = ME::Vector2{f / 8.0f, 1.0f};
    v.uv1 = ME::Vector2{2.0f, f};
    v.tangent = ME::Vector4{1.0f, f, 0.0f, -1.0f};
    return v;
}

// Compares components that depend on i, at least one from each channel; the constant ones are not
// checked.
void ExpectVertex(const ME::UIVertex& actual, int32_t i)
{
    const ME::UIVertex expected = Vertex(i);
    EXPECT_EQ(actual.position.x, expected.position.x);
    EXPECT_EQ(actual.position.y, expected.position.y);
    EXPECT_EQ(actual.normal.y, expected.normal.y);
    EXPECT_EQ(actual.color.g, expected.color.g);
    EXPECT_EQ(actual.uv0.x, expected.uv0.x);
    EXPECT_EQ(actual.uv1.y, expected.uv1.y);
    EXPECT_EQ(actual.tangent.y, expected.tangent.y);
}

// Holds the vertices first to first + 3, so Quad(4) carries on where Quad(0) ends.
Ref<VertexArray> Quad(int32_t first)
{
    Ref<VertexArray> quad = VertexArray::New(4);
    for (int32_t i = 0; i < 4; ++i)
        quad->Data()[i] = Vertex(first + i);
    return quad;
}

// Copies the builder's own index list into a std::vector, which gtest can compare and print as a
// whole.
std::vector<int32_t> Indices(VertexHelper& builder)
{
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < builder.get_currentIndexCount(); ++i)
        indices.push_back((*builder.m_Indices)[i]);
    return indices;
}

class VertexHelperTest : public ui_test::UITest
{
protected:
    Ref<ME::Mesh> NewMesh()
    {
        Ref<ME::Mesh> mesh = SR::New<ME::Mesh>();
        // Noted by id with the fixture's objects, so TearDown destroys the mesh as well.
        m_Made.push_back(mesh->EngineObjectGetInstanceID());
        return mesh;
    }
};

TEST_F(VertexHelperTest, ShortAddVertAndQuadIndices)
{
    Ref<VertexHelper> builder = SR::New<VertexHelper>();
    EXPECT_EQ(builder->get_currentVertCount(), 0);
    EXPECT_EQ(builder->get_currentIndexCount(), 0);
    // This overload takes position, colour and the first uv; the checks below pin the defaults it
    // gives the other channels.
    builder->AddVert(ME::Vector3{1, 2, 3}, ME::Color32{1, 2, 3, 4}, ME::Vector2{0.5f, 0.25f});
    ME::UIVertex v{};
    builder->PopulateUIVertex(v, 0);
    EXPECT_EQ(v.uv1.x, 0.0f);
    EXPECT_EQ(v.uv1.y, 0.0f);
    EXPECT_EQ(v.normal.z, -1.0f);
    EXPECT_EQ(v.tangent.x, 1.0f);
    EXPECT_EQ(v.tangent.w, -1.0f);

    builder->Clear();
    builder->AddUIVertexQuad(Quad(0));
    builder->AddUIVertexQuad(Quad(4));
    EXPECT_EQ(builder->get_currentVertCount(), 8);
    // The second quad repeats the pattern 0, 1, 2, 2, 3, 0 shifted by the four vertices already
    // there.
    EXPECT_EQ(Indices(*builder), (std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    builder->PopulateUIVertex(v, 6);
    ExpectVertex(v, 6);

    // A short array adds what it has, then raises; no triangle is added.
    Ref<VertexArray> two = VertexArray::New(2);
    EXPECT_EQ(Raised([&] { builder->AddUIVertexQuad(two); }).first, "IndexOutOfRangeException");
    // Eight from the two quads plus the two added before the raise.
    EXPECT_EQ(builder->get_currentVertCount(), 10);
    EXPECT_EQ(builder->get_currentIndexCount(), 12);
    builder->Dispose();
}

// The flat triangle list a quad gives, back into a cleared builder, and a vertex stream that
// replaces the vertices but appends the indices.
TEST_F(VertexHelperTest, TriangleStreamsRoundTrip)
{
    Ref<VertexHelper> builder = SR::New<VertexHelper>();
    builder->AddUIVertexQuad(Quad(0));
    Ref<VertexList> stream = VertexList::New();
    builder->GetUIVertexStream(stream);
    // One entry for each index and not for each vertex: the four corners become six, with 0 and 2
    // repeated.
    ASSERT_EQ(stream->Count(), 6);
    const int32_t expected[] = {0, 1, 2, 2, 3, 0};
    for (int32_t i = 0; i < 6; ++i)
        ExpectVertex((*stream)[i], expected[i]);

    builder->Clear();
    builder->AddUIVertexTriangleStream(stream);
    // The stream does not merge repeated corners, so the quad comes back as six separate vertices
    // with running indices.
    EXPECT_EQ(builder->get_currentVertCount(), 6);
    EXPECT_EQ(Indices(*builder), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));

    Ref<VertexList> three = VertexList::New();
    for (int32_t i = 0; i < 3; ++i)
        three->Add(Vertex(10 + i));
    Ref<System::Collections::Generic::List<int32_t>> indices = System::Collections::Generic::List<int32_t>::New();
    indices->Add(2);
    // The three new vertices replace the six old ones, while index 2 is appended unshifted to the
    // six old indices. Indices 3 to 5 now point past the vertices, so this builder is not written
    // to a mesh.
    builder->AddUIVertexStream(three, indices);
    EXPECT_EQ(builder->get_currentVertCount(), 3);
    EXPECT_EQ(Indices(*builder), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 2}));
    ME::UIVertex v{};
    builder->PopulateUIVertex(v, 2);
    // Slot 2 holds the third new vertex, made as Vertex(10 + 2).
    ExpectVertex(v, 12);
    // A null list is accepted by both calls without a raise, and the count stays at 3.
    builder->AddUIVertexTriangleStream(nullptr);
    builder->GetUIVertexStream(nullptr);
    EXPECT_EQ(builder->get_currentVertCount(), 3);
    builder->Dispose();
}

// Up to 64,999 vertices fill the mesh; 65,000 raise and leave it empty, even when it held a mesh.
TEST_F(VertexHelperTest, FillMeshLimit)
{
    Ref<ME::Mesh> mesh = NewMesh();
    // The order matters: the first round leaves 64,999 vertices in the shared mesh, so the second
    // can show that a refused fill empties it.
    for (int32_t count : {64999, 65000})
    {
        SCOPED_TRACE(count);
        Ref<VertexHelper> builder = SR::New<VertexHelper>();
        for (int32_t i = 0; i < count; ++i)
            builder->AddVert(ME::Vector3{float(i), 0, 0}, ME::Color32{}, ME::Vector2{});
        builder->AddTriangle(0, 1, 2);
        // The limit is exclusive: a count equal to kMaxVertices takes the raising branch.
        if (count < VertexHelper::kMaxVertices)
        {
            builder->FillMesh(mesh);
            EXPECT_EQ(mesh->get_vertices()->GetLength(), count);
            EXPECT_EQ(mesh->GetIndices(0)->GetLength(), 3);
        }
        else
        {
            EXPECT_EQ(Raised([&] { builder->FillMesh(mesh); }).first, "ArgumentException");
            EXPECT_EQ(mesh->get_vertices()->GetLength(), 0);
        }
        builder->Dispose();
    }
    // An empty builder is no error: the fill succeeds, and sub-mesh 0 can still be asked for its
    // indices, of which there are none.
    Ref<VertexHelper> empty = SR::New<VertexHelper>();
    empty->FillMesh(mesh);
    EXPECT_EQ(mesh->get_vertices()->GetLength(), 0);
    EXPECT_EQ(mesh->GetIndices(0)->GetLength(), 0);
    empty->Dispose();
}

// Every channel and the first sub-mesh's indices survive a mesh -> builder -> mesh trip.
TEST_F(VertexHelperTest, MeshRoundTripKeepsEveryChannel)
{
    Ref<VertexHelper> source = SR::New<VertexHelper>();
    // Starting at 3 keeps the vertex numbers different from their slots and away from zero, so a
    // channel left at zero would fail the check.
    source->AddUIVertexQuad(Quad(3));
    Ref<ME::Mesh> first = NewMesh();
    source->FillMesh(first);
    // Disposed before the mesh is read, so the mesh has to hold the data by itself.
    source->Dispose();

    // Constructing from a mesh reads it back. The data goes source, first, read, second, again, so
    // both directions run twice before the check.
    Ref<VertexHelper> read = SR::New<VertexHelper>(first);
    Ref<ME::Mesh> second = NewMesh();
    read->FillMesh(second);
    read->Dispose();
    Ref<VertexHelper> again = SR::New<VertexHelper>(second);
    // An assertion and not an expectation, because the loop below reads four slots.
    ASSERT_EQ(again->get_currentVertCount(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        ME::UIVertex v{};
        again->PopulateUIVertex(v, i);
        ExpectVertex(v, 3 + i);
    }
    EXPECT_EQ(Indices(*again), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));

    // After Dispose every use raises.
    again->Dispose();
    // The reference is still set, so the raise comes from the disposed builder and not from a null
    // handle.
    EXPECT_EQ(Raised([&] { again->get_currentVertCount(); }).first, "NullReferenceException");
}

} // namespace
