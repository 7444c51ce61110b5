/*
 * Checks the small records a mesh is made of: edges, vertex groups, faces, their UV settings and
 * stored colours, along with the UV steps that use the settings. Edges are unordered pairs that
 * can also be compared through vertex groups, and a face derives its unique indices and outline
 * from its triangles. Serialization tests write a record, read it back through the constructor
 * that takes it, and compare the fields. Several tests mark which values travel with a copy or a
 * record and which start afresh.
 */
#include "Kits/MeshModelling/FaceUvSettings.h"
#include "Kits/MeshModelling/MeshDefaults.h"
#include "Kits/MeshModelling/MeshEdge.h"
#include "Kits/MeshModelling/MeshFace.h"
#include "Kits/MeshModelling/UvProjector.h"
#include "Kits/MeshModelling/VertexGroup.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/System/SerializationInfo.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "Tests/Kits/MeshModelling/MeshModellingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace mesh_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Kits::MeshModelling::FaceUvSettings;
using Kits::MeshModelling::MeshDefaults;
using Kits::MeshModelling::MeshEdge;
using Kits::MeshModelling::MeshFace;
using Kits::MeshModelling::StoredColor;
using Kits::MeshModelling::UvAnchor;
using Kits::MeshModelling::UvFillMode;
using Kits::MeshModelling::UvProjector;
using Kits::MeshModelling::VertexGroup;
using Kits::MeshModelling::VertexGroupOps;
using MirelEngine::Vector2;
using System::Runtime::Serialization::SerializationInfo;
using System::Runtime::Serialization::StreamingContext;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Makes a new object for each pair and keeps the order of the two ends, so tests can tell identity
// from equality.
Ref<MeshEdge::EdgeArray> EdgesOf(const Pairs& pairs)
{
    Ref<MeshEdge::EdgeArray> edges(MeshEdge::EdgeArray::New(int32_t(pairs.size())));
    for (size_t i = 0; i < pairs.size(); ++i)
        (*edges)[int32_t(i)] = MeshEdge::Make(pairs[i].first, pairs[i].second);
    return edges;
}

// Reads the ends as they are stored. Pairs compare in order, so (1, 2) and (2, 1) differ here even
// though the edges are equal.
Pairs PairsOf(const Ref<MeshEdge::EdgeArray>& edges)
{
    Pairs pairs;
    for (int32_t i = 0; i < edges->GetLength(); ++i)
        pairs.emplace_back((*edges)[i]->a, (*edges)[i]->b);
    return pairs;
}

class MeshRecordTest : public MeshKitTest
{
};

TEST_F(MeshRecordTest, EdgesAreUnorderedPairsAndTheObjectFormAcceptsADegenerateEdge)
{
    Ref<MeshEdge> e12 = MeshEdge::Make(1, 2);
    Ref<MeshEdge> e21 = MeshEdge::Make(2, 1);
    Ref<MeshEdge> e11 = MeshEdge::Make(1, 1);
    EXPECT_TRUE(e12->Equals(e21));
    // The cast selects the overload that takes an arbitrary object; without it the typed
    // comparison would run again.
    EXPECT_TRUE(e12->Equals(static_cast<System::Object*>(e21.Get())));
    // Equal edges need equal hash codes, or a hashed set would hold both (1, 2) and (2, 1).
    EXPECT_EQ(e12->GetHashCode(), e21->GetHashCode());
    EXPECT_FALSE(e11->Equals(e12));
    EXPECT_TRUE(e11->Equals(static_cast<System::Object*>(e12.Get())));
    EXPECT_FALSE(e12->Equals(static_cast<System::Object*>(nullptr)));
    // A valid edge has two different ends, neither of them negative. Index 0 is an ordinary
    // vertex.
    for (const auto& [a, b, valid] : std::vector<std::tuple<int32_t, int32_t, bool>>{
             {3, 3, false}, {-1, 4, false}, {4, -1, false}, {0, 1, true}})
        EXPECT_EQ(MeshEdge::Make(a, b)->IsValid(), valid) << a << "," << b;
    EXPECT_EQ(e12->ToString()->ToUTF8(), "(1, 2)");
}

TEST_F(MeshRecordTest, PerimeterEdgesDropEveryEdgeThatHasAnEqual)
{
    // Two triangles, 0-1-2 and 1-3-2. Their common side appears as (1, 2) and as (2, 1), and both
    // entries are dropped, which leaves the outline of the quad in input order.
    Ref<MeshEdge::EdgeArray> quad = EdgesOf({{0, 1}, {1, 2}, {2, 0}, {1, 3}, {3, 2}, {2, 1}});
    Ref<MeshEdge::EdgeArray> perimeter = MeshEdge::PerimeterEdges(quad);
    EXPECT_EQ(PairsOf(perimeter), Pairs({{0, 1}, {2, 0}, {1, 3}, {3, 2}}));
    // The result refers to the original edge objects and does not clone them.
    EXPECT_EQ((*perimeter)[0].Get(), (*quad)[0].Get());
    EXPECT_EQ(MeshEdge::PerimeterEdges(EdgesOf({}))->GetLength(), 0);
    // Three equal edges cancel completely. Dropping them in pairs would wrongly leave the third.
    EXPECT_EQ(MeshEdge::PerimeterEdges(EdgesOf({{4, 5}, {5, 4}, {4, 5}}))->GetLength(), 0);
    // One match is not a duplicate: the array needs two entries equal to the edge, in either
    // direction.
    EXPECT_FALSE(MeshEdge::IsDuplicated(EdgesOf({{1, 2}, {3, 4}}), MeshEdge::Make(2, 1)));
    EXPECT_TRUE(MeshEdge::IsDuplicated(EdgesOf({{1, 2}, {2, 1}}), MeshEdge::Make(1, 2)));
    EXPECT_EQ(MeshEdge::ToLinePositions(EdgesOf({}), ArrayOf<MirelEngine::Vector3>({}))->GetLength(), 0);
}

TEST_F(MeshRecordTest, SharedEdgesMapVerticesToTheirGroups)
{
    VertexGroup::GroupArray* raw = VertexGroup::GroupArray::New(2);
    Ref<VertexGroup::GroupArray> groups(raw);
    (*groups)[0] = VertexGroup::FromArray(ArrayOf<int32_t>({0, 3}));
    (*groups)[1] = VertexGroup::FromArray(ArrayOf<int32_t>({1, 4}));
    Ref<MeshEdge> shared = MeshEdge::ToSharedEdge(MeshEdge::Make(3, 7), groups);
    EXPECT_EQ(shared->a, 0);
    // Vertex 3 belongs to group 0. Vertex 7 belongs to no group and becomes -1 instead of raising
    // an error.
    EXPECT_EQ(shared->b, -1);
    // Maps a vertex index to the index of its group, so 0 and 3 give 0, and 1 and 4 give 1.
    auto lookup = VertexGroupOps::ToLookup(groups);
    // Two different local edges whose ends lie in the same two groups are one shared edge.
    EXPECT_TRUE(MeshEdge::Make(0, 1)->EqualsShared(MeshEdge::Make(4, 3), lookup));
    // Each end is replaced by the first vertex of its group. Vertices 1 and 0 both lead their
    // groups, so the pair comes back unchanged and in the same order.
    EXPECT_EQ(PairsOf(MeshEdge::ToFirstVertexEdges(EdgesOf({{1, 0}}), groups)), Pairs({{1, 0}}));
    // Vertex 9 is missing from the lookup. This raises an error, whereas ToSharedEdge above
    // answers -1.
    EXPECT_THROW(MeshEdge::Make(0, 9)->EqualsShared(MeshEdge::Make(0, 1), lookup), SR::ManagedException);
}

TEST_F(MeshRecordTest, AFaceBuildsItsUniqueIndicesAndPerimeterOnConstruction)
{
    // The triangles 0-1-2 and 2-1-3 share the side 1-2. The unique indices come in first-seen
    // order, and the shared side is left out of the edge cache.
    Ref<MeshFace> face = MeshFace::Make(ArrayOf<int32_t>({0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(VectorOf(face->uniqueIndices), std::vector<int32_t>({0, 1, 2, 3}));
    EXPECT_EQ(PairsOf(face->edgeCache), Pairs({{0, 1}, {2, 0}, {1, 3}, {3, 2}}));
    EXPECT_EQ(face->smoothGroup, 0);
    EXPECT_EQ(face->partGroup, 0);
    EXPECT_EQ(face->projectionGroup, -1);
    // The face has triangles 0 and 1; asking for one past the last gives null, not an error.
    EXPECT_TRUE(face->GetTriangle(2).IsNull());
    EXPECT_EQ(VectorOf(face->GetTriangle(1)), std::vector<int32_t>({2, 1, 3}));
    // 3, 2, 1 is the stored triangle 2, 1, 3 started from another corner. In the next check the
    // face knows all three indices, but no single triangle holds them together.
    EXPECT_TRUE(face->ContainsTriangle(ArrayOf<int32_t>({3, 2, 1})));
    EXPECT_FALSE(face->ContainsTriangle(ArrayOf<int32_t>({0, 3, 1})));

    face->OffsetIndices(10);
    EXPECT_EQ(VectorOf(face->triangles), std::vector<int32_t>({10, 11, 12, 12, 11, 13}));
    EXPECT_EQ(VectorOf(face->uniqueIndices), std::vector<int32_t>({0, 1, 2, 3}));

    Ref<MeshFace> high = MeshFace::Make(ArrayOf<int32_t>({4, 5, 6}));
    // Returns the amount subtracted, here the smallest index 4. The triangles, the unique indices
    // and the edge cache all move down with it, so 4, 5, 6 becomes 0, 1, 2 in each of them.
    EXPECT_EQ(high->ShiftToZero(), 4);
    EXPECT_EQ(VectorOf(high->triangles), std::vector<int32_t>({0, 1, 2}));
    EXPECT_EQ(VectorOf(high->uniqueIndices), std::vector<int32_t>({0, 1, 2}));
    EXPECT_EQ(PairsOf(high->edgeCache), Pairs({{0, 1}, {1, 2}, {2, 0}}));
}

TEST_F(MeshRecordTest, FacesAreEqualByTriangleOrderAndCopiesOwnTheirArrays)
{
    Ref<MeshFace> face = MeshFace::Make(ArrayOf<int32_t>({0, 1, 2, 1, 3, 2}));
    // The same two triangles in the opposite order. Equality compares the index sequence, so faces
    // that cover the same area can still be unequal.
    Ref<MeshFace> reordered = MeshFace::Make(ArrayOf<int32_t>({1, 3, 2, 0, 1, 2}));
    EXPECT_FALSE(face->Equals(reordered));
    face->smoothGroup = 7;
    face->projectionGroup = 4;
    // Set so that the check on the copy means something: the last measured size is not carried
    // over and reads 0.
    face->uvSettings->lastSize = Vector2{3, 3};
    Ref<MeshFace> copy = MeshFace::CopyOf(face);
    EXPECT_TRUE(copy->Equals(face));
    // The copy has its own triangle array and settings object, so editing either does not reach
    // the original.
    EXPECT_NE(copy->triangles.Get(), face->triangles.Get());
    EXPECT_NE(copy->uvSettings.Get(), face->uvSettings.Get());
    EXPECT_EQ(copy->smoothGroup, 7);
    EXPECT_EQ(copy->projectionGroup, 4);
    EXPECT_FLOAT_EQ(copy->uvSettings->lastSize.x, 0.0f);
    EXPECT_EQ(VectorOf(copy->uniqueIndices), std::vector<int32_t>({0, 1, 2, 3}));
}

TEST_F(MeshRecordTest, SettingsCopiesAndPresetsStartFresh)
{
    Ref<FaceUvSettings> settings(SR::New<FaceUvSettings>());
    EXPECT_EQ(settings->fillMode, UvFillMode::Repeat);
    settings->lastCenter = Vector2{1, 2};
    settings->angle = 30;
    // Copy and reset treat the fields in opposite ways. The copy keeps the angle and clears the
    // last centre; the reset below clears the angle and keeps the last centre.
    Ref<FaceUvSettings> copy = FaceUvSettings::CopyOf(settings);
    EXPECT_FLOAT_EQ(copy->angle, 30.0f);
    EXPECT_FLOAT_EQ(copy->lastCenter.x, 0.0f);
    settings->ResetToDefaults();
    EXPECT_FLOAT_EQ(settings->angle, 0.0f);
    EXPECT_FLOAT_EQ(settings->lastCenter.y, 2.0f);
    Ref<FaceUvSettings> first = FaceUvSettings::get_WorldPreset();
    Ref<FaceUvSettings> second = FaceUvSettings::get_WorldPreset();
    // Each call builds a new preset, so a caller may change the one it got without affecting the
    // next.
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_TRUE(first->worldSpace);
    EXPECT_EQ(first->fillMode, UvFillMode::FitUniform);
}

TEST_F(MeshRecordTest, SettingsReadBackEveryWrittenValueByName)
{
    // The flags are, in order, world space, mirror u, mirror v and exchange. The one false value
    // stands between true ones, so reading mirror u from a neighbour's entry would fail.
    Ref<FaceUvSettings> settings(SR::New<FaceUvSettings>(true, false, true, true, UvFillMode::StretchToFill,
                                                         Vector2{2, 3}, Vector2{0.5f, -1}, 45, UvAnchor::AlignTop));
    settings->lastCenter = Vector2{4, 5};
    settings->lastSize = Vector2{6, 7};
    Ref<SerializationInfo> record(SR::New<SerializationInfo>());
    settings->WriteSerializedValues(record, StreamingContext{});
    // The nine constructor values and the two last measurements. A field added to the record has
    // to raise this count and be read back below.
    EXPECT_EQ(record->get_MemberCount(), 11);
    Ref<FaceUvSettings> read(SR::New<FaceUvSettings>(record, StreamingContext{}));
    EXPECT_TRUE(read->worldSpace);
    EXPECT_FALSE(read->mirrorU);
    EXPECT_TRUE(read->mirrorV);
    EXPECT_TRUE(read->exchangeUv);
    EXPECT_EQ(read->fillMode, UvFillMode::StretchToFill);
    ExpectNear(read->tiling, Vector2{2, 3});
    ExpectNear(read->shift, Vector2{0.5f, -1});
    EXPECT_FLOAT_EQ(read->angle, 45.0f);
    EXPECT_EQ(read->anchor, UvAnchor::AlignTop);
    // Unlike CopyOf, the record does carry the last centre and size.
    ExpectNear(read->lastCenter, Vector2{4, 5});
    ExpectNear(read->lastSize, Vector2{6, 7});
}

// The class name of the managed exception the action raises; empty when none.
template <class F>
std::string RaisedBy(F&& action)
{
    try
    {
        action();
    }
    catch (const SR::ManagedException& e)
    {
        // The bare class name without its namespace. Exceptions of other types are not caught here
        // and end the test.
        return e.GetException()->GetRuntimeClass()->name;
    }
    return "";
}

TEST_F(MeshRecordTest, AFaceReadsBackItsStoredValuesAndFindsItsMaterialByName)
{
    Ref<MirelEngine::Material> deck(SR::New<MirelEngine::Material>(Ref<MirelEngine::Shader>()));
    deck->set_name(System::String::New("Deck Planks"));
    Ref<MirelEngine::Material> lookAlike(SR::New<MirelEngine::Material>(Ref<MirelEngine::Shader>()));
    // Differs from the first material in letter case alone, and stays loaded until after the
    // orphan check.
    lookAlike->set_name(System::String::New("deck planks"));

    // The indices start at 4, so the values read back show that the face keeps its real vertex
    // numbers and is not shifted to zero.
    Ref<MeshFace> face = MeshFace::Make(ArrayOf<int32_t>({4, 5, 6, 6, 5, 7}));
    face->smoothGroup = 3;
    face->partGroup = 2;
    face->uvLocked = true;
    // Not part of the record: the face read back below has the initial -1 again, not 9.
    face->projectionGroup = 9;
    face->uvSettings->angle = 30;
    face->material = deck;
    Ref<SerializationInfo> record(SR::New<SerializationInfo>());
    face->WriteSerializedValues(record, StreamingContext{});
    EXPECT_EQ(record->get_MemberCount(), 8);

    // The material is looked up by name among those loaded, which works here because the first one
    // still exists.
    Ref<MeshFace> read(SR::New<MeshFace>(record, StreamingContext{}));
    EXPECT_TRUE(read->Equals(face));
    EXPECT_EQ(VectorOf(read->uniqueIndices), std::vector<int32_t>({4, 5, 6, 7}));
    EXPECT_EQ(PairsOf(read->edgeCache), PairsOf(face->edgeCache));
    EXPECT_EQ(read->smoothGroup, 3);
    EXPECT_EQ(read->partGroup, 2);
    EXPECT_TRUE(read->uvLocked);
    EXPECT_EQ(read->projectionGroup, -1);
    EXPECT_FLOAT_EQ(read->uvSettings->angle, 30.0f);
    EXPECT_TRUE(read->material == deck);

    // The caches are taken as stored, not recomputed from the triangles.
    Ref<SerializationInfo> stale(SR::New<SerializationInfo>());
    // Index 9 occurs in no triangle. A reader that rebuilt the cache would give 4, 5, 6, 7, so
    // getting 9 back proves that the stored list is used.
    face->uniqueIndices = ArrayOf<int32_t>({9});
    face->WriteSerializedValues(stale, StreamingContext{});
    EXPECT_EQ(VectorOf(SR::New<MeshFace>(stale, StreamingContext{})->uniqueIndices), std::vector<int32_t>({9}));

    // A name no loaded material carries leaves the kit's default material.
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(deck.Get()), false);
    // The same record as before; what changed is which materials are loaded. The one named in
    // lower case is still there and is not taken, so the match depends on case.
    Ref<MeshFace> orphan(SR::New<MeshFace>(record, StreamingContext{}));
    EXPECT_TRUE(orphan->material == MeshDefaults::LoadDefaultMaterial());
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(lookAlike.Get()), false);

    // A face without a material cannot be written; a record without an entry or with an entry of
    // another type cannot be read.
    face->material = Ref<MirelEngine::Material>();
    EXPECT_EQ(RaisedBy([&] { face->WriteSerializedValues(SR::New<SerializationInfo>(), StreamingContext{}); }),
              "NullReferenceException");
    Ref<SerializationInfo> partial(SR::New<SerializationInfo>());
    // The first entry is present, so the error comes from a later one that the reader asks for and
    // does not find.
    partial->AddValue("triangles", ArrayOf<int32_t>({0, 1, 2}));
    EXPECT_EQ(RaisedBy([&] { SR::New<MeshFace>(partial, StreamingContext{}); }), "SerializationException");
    Ref<SerializationInfo> mistyped(SR::New<SerializationInfo>());
    // The name is right but the value is a boxed integer where an array is expected, so the
    // failure is the cast and not the lookup.
    mistyped->AddValue("triangles", int32_t(3));
    EXPECT_EQ(RaisedBy([&] { SR::New<MeshFace>(mistyped, StreamingContext{}); }), "InvalidCastException");
}

// Each case: the settings changed from the defaults, the input and the expected output.
TEST_F(MeshRecordTest, ApplyUvSettingsFitsMovesScalesMirrorsAndShifts)
{
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*setUp)(FaceUvSettings&);
        std::vector<Vector2> in;
        std::vector<Vector2> out;
    };
    // Fitting divides the 2 by 1 box by its longer side, giving 1 by 0.5, while stretching scales
    // each axis on its own. Tiling works about the centre: (0 - 0.5) * 2 + 0.5 is -0.5. In the
    // last case mirroring turns 0.2 into -0.2 before the swap; swapping first would give (-0.7,
    // 0.2). World space keeps that point from being moved to the origin.
    const Case cases[] = {
        {"fit uniform", [](FaceUvSettings& s) { s.fillMode = UvFillMode::FitUniform; },
         {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{0, 0}, {1, 0}, {1, 0.5f}, {0, 0.5f}}},
        {"stretch", [](FaceUvSettings& s) { s.fillMode = UvFillMode::StretchToFill; },
         {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"repeat moves to the origin", [](FaceUvSettings&) {}, {{3, 3}, {4, 3}, {4, 4}}, {{0, 0}, {1, 0}, {1, 1}}},
        {"shift is subtracted", [](FaceUvSettings& s) { s.shift = Vector2{0.25f, 0}; },
         {{3, 3}, {4, 3}}, {{-0.25f, 0}, {0.75f, 0}}},
        {"tiling about the centre", [](FaceUvSettings& s) { s.tiling = Vector2{2, 2}; },
         {{0, 0}, {1, 1}}, {{-0.5f, -0.5f}, {1.5f, 1.5f}}},
        {"mirror u then exchange", [](FaceUvSettings& s) { s.mirrorU = true; s.exchangeUv = true; s.worldSpace = true; },
         {{0.2f, 0.7f}}, {{0.7f, -0.2f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // New for each case, since applying the settings also writes the last centre and size into
        // them.
        Ref<FaceUvSettings> settings(SR::New<FaceUvSettings>());
        c.setUp(*settings);
        Ref<UvProjector::TexCoordArray> uvs(UvProjector::TexCoordArray::New(int32_t(c.in.size())));
        for (size_t i = 0; i < c.in.size(); ++i)
            (*uvs)[int32_t(i)] = c.in[i];
        // Changes the array in place, so the same array is compared below.
        UvProjector::ApplyUvSettings(uvs, settings);
        for (size_t i = 0; i < c.out.size(); ++i)
            ExpectNear((*uvs)[int32_t(i)], c.out[i]);
    }
    Ref<FaceUvSettings> fit(SR::New<FaceUvSettings>());
    fit->fillMode = UvFillMode::FitUniform;
    UvProjector::ApplyUvSettings(ArrayOf<Vector2>({{0, 0}, {2, 0}, {2, 1}, {0, 1}}), fit);
    // Measured after the fit: the box is then 1 by 0.5 with its centre at (0.5, 0.25). The raw
    // input would have given a centre of (1, 0.5) and a size of (2, 1).
    ExpectNear(fit->lastCenter, Vector2{0.5f, 0.25f});
    ExpectNear(fit->lastSize, Vector2{1, 0.5f});
}

TEST_F(MeshRecordTest, AlignToAnchorMovesByTheAnchorOrNotAtAll)
{
    struct Case
    {
        Kits::MeshModelling::UvAnchor anchor;
        Vector2 firstAfter;
    };
    // The unit square already sits where these anchors want it, so both its first and third
    // corners must stay put.
    const Case cases[] = {
        {Kits::MeshModelling::UvAnchor::AlignCenter, {0, 0}}, {Kits::MeshModelling::UvAnchor(7), {0, 0}},
        {Kits::MeshModelling::UvAnchor::AlignRight, {0, 0}}, {Kits::MeshModelling::UvAnchor::AlignTop, {0, 0}},
    };
    for (const Case& c : cases)
    {
        auto uvs = ArrayOf<Vector2>({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        UvProjector::AlignToAnchor(uvs, c.anchor);
        ExpectNear((*uvs)[0], c.firstAfter);
        ExpectNear((*uvs)[2], Vector2{1, 1});
    }
    auto shifted = ArrayOf<Vector2>({{2, 3}, {4, 5}});
    UvProjector::AlignToAnchor(shifted, Kits::MeshModelling::UvAnchor::AlignLeft);
    // Aligning left subtracts the smallest u, which is 2, and leaves v alone.
    ExpectNear((*shifted)[0], Vector2{0, 3});
}

TEST_F(MeshRecordTest, StoredColoursConvertExactly)
{
    const MirelEngine::Color c{0.1f, 0.2f, 0.3f, 0.4f};
    const MirelEngine::Color back = StoredColor::ToColor(StoredColor::FromColor(c));
    // Compared for exact equality, so the stored form has to keep full floats. Going through 8-bit
    // channels would change 0.1, which is not a whole number of 255ths.
    EXPECT_EQ(back.r, c.r);
    EXPECT_EQ(back.g, c.g);
    EXPECT_EQ(back.b, c.b);
    EXPECT_EQ(back.a, c.a);
    EXPECT_THROW(StoredColor::ToColor(Ref<StoredColor>()), SR::ManagedException);
}
} // namespace
} // namespace mesh_test

namespace mesh_test
{
namespace
{
TEST_F(MeshRecordTest, EdgeListsFindPairsEndpointsAndSharedDuplicates)
{
    Ref<MeshEdge::EdgeArray> edges = EdgesOf({{1, 2}, {3, 4}});
    EXPECT_TRUE(MeshEdge::ContainsPair(edges, 2, 1));
    // Vertices 2 and 3 both occur, but in different edges, so the pair is not found.
    EXPECT_FALSE(MeshEdge::ContainsPair(edges, 2, 3));
    EXPECT_TRUE(MeshEdge::ContainsEdge(edges, MeshEdge::Make(4, 3)));
    // Ends are listed edge by edge without removing repeats, so the common vertex 2 appears twice.
    EXPECT_EQ(VectorOf(MeshEdge::EdgeEndpoints(EdgesOf({{1, 2}, {2, 3}}))), std::vector<int32_t>({1, 2, 2, 3}));

    Ref<VertexGroup::GroupArray> groups(VertexGroup::GroupArray::New(2));
    (*groups)[0] = VertexGroup::FromArray(ArrayOf<int32_t>({0, 3}));
    (*groups)[1] = VertexGroup::FromArray(ArrayOf<int32_t>({1, 4}));
    auto lookup = VertexGroupOps::ToLookup(groups);
    Ref<MeshEdge::EdgeList> list(MeshEdge::EdgeList::New());
    Ref<MeshEdge> edge = MeshEdge::Make(0, 1);
    list->Add(edge);
    // The list holds the edge itself, which counts as one match; a duplicate takes a second one.
    EXPECT_FALSE(MeshEdge::HasDuplicateShared(list, edge, lookup));
    // Vertices 4 and 3 lie in groups 1 and 0, the same two groups as the ends of (0, 1), so this
    // entry is the same shared edge.
    list->Add(MeshEdge::Make(4, 3));
    EXPECT_TRUE(MeshEdge::HasDuplicateShared(list, edge, lookup));
    // Both entries match through their groups, and the index of the first is returned.
    EXPECT_EQ(MeshEdge::IndexOfShared(list, MeshEdge::Make(3, 1), lookup), 0);
}

TEST_F(MeshRecordTest, AQuadFaceListsItsUniquePositionsInFirstSeenOrder)
{
    Ref<MeshFace> face = MeshFace::Make(ArrayOf<int32_t>({0, 1, 2, 1, 3, 2}));
    auto positions = ArrayOf<MirelEngine::Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {9, 9, 9}});
    auto unique = VectorOf(face->UniquePositions(positions));
    // The fifth position, (9, 9, 9), is used by no triangle and is left out, and the repeated
    // indices 1 and 2 contribute once each.
    ASSERT_EQ(unique.size(), 4u);
    ExpectNear(unique[3], MirelEngine::Vector3{1, 1, 0});
    ExpectNear(unique[2], MirelEngine::Vector3{0, 1, 0});
}
} // namespace
} // namespace mesh_test
