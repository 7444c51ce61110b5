/*
 * Checks how a rule-based layer chooses its sources and how the chosen copies become vertices.
 * Records are gathered and sorted, then BuildSequence places the start, picks by rule until the
 * length is filled, and adds the end; BuildMesh writes the copies in that order. Most tests stop
 * at the sequence and compare names, while the later ones run PrepareBuild and BuildMesh on a
 * curve or on a road's surface. Picks depend on the shared random generator and on state kept in
 * the records, so the order of calls matters.
 */
#include "Kits/Splines/Clones/RuleBasedCloneLayer.h"
#include "Kits/Splines/Clones/RuleCloneLayers.h"
#include "Kits/Splines/LoftObject.h"
#include "ScriptAPI/Math/Random.h"
#include "Tests/Kits/Splines/CloneTestSupport.h"

#include <gtest/gtest.h>

#include <string>

// The rule-based placement sequence (start, picks by rule until the length is filled, end) and the
// two layers that lay it along a loft's road or a curve.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

class RuleBasedCloneTest : public CloneTest
{
protected:
    void SetUp() override
    {
        CloneTest::SetUp();
        // One loft hosts every layer of a test: layers are added to its object, and it is passed
        // to the build calls.
        m_Host = AddScript<LoftObject>(MakeGameObject("Host"));
    }
    template <class Layer = RuleBasedCloneLayer>
    Ref<Layer> Add()
    {
        Ref<Layer> layer = AddScript<Layer>(m_Host->get_gameObject());
        // Axis 2 is z, the direction in which the source meshes are long, so a source's length is
        // what the sequence adds up.
        layer->axis = 2;
        return layer;
    }
    // A record of a source `length` long along z.
    Ref<CloneSource> Source(const Ref<RuleBasedCloneLayer>& layer, const char* name, int32_t rule, float length,
                            int32_t vertices = 3)
    {
        Ref<CloneSource> record(SR::New<CloneSource>());
        record->name = System::String::New(name);
        record->source = SourceObject(LineMesh(vertices, length));
        record->enabled = true;
        record->rule = rule;
        // The list and the caller share the record, so a test can still change its rule, weight or
        // gaps before the next sequence.
        layer->sourceObjects->Add(record);
        return record;
    }
    static std::string Names(const Ref<RuleBasedCloneLayer>& layer)
    {
        std::string out;
        for (int32_t k = 0; k < layer->sequence->Count(); ++k)
            out += (*layer->sequence)[k]->name->ToUTF8() + " ";
        return out;
    }
    static void Sequence(const Ref<RuleBasedCloneLayer>& layer, float length)
    {
        // The order is fixed: sources are gathered before they are sorted, and both come before
        // the sequence is built. Running all three again takes in records added or changed since.
        layer->GatherSources();
        layer->SortSources();
        layer->BuildSequence(length);
    }

    Ref<LoftObject> m_Host;
};
using RuleBasedCloneLayers = RuleBasedCloneTest;

TEST_F(RuleBasedCloneTest, RandomPicksFillTheLengthBetweenTheStartAndTheEnd)
{
    Ref<RuleBasedCloneLayer> layer = Add();
    Ref<CloneSource> stone = Source(layer, "stone", kRuleWeightedRandom, 2.0f);
    Sequence(layer, 5.0f);
    // Stones start at 0, 2 and 4. The last one starts before 5 and is placed although it ends at
    // 6, so the length may be overrun.
    EXPECT_EQ(Names(layer), "stone stone stone ");
    EXPECT_EQ(stone->useCount, 3);
    // Start and end come once; a record off, without a source or of an unknown rule is never placed.
    Source(layer, "gate", kRuleStart, 1.0f);
    Source(layer, "post", kRuleEnd, 1.0f);
    Source(layer, "second gate", kRuleStart, 1.0f);
    Source(layer, "off", kRuleWeightedRandom, 1.0f)->enabled = false;
    Source(layer, "unknown", 7, 1.0f);
    Source(layer, "lost", kRuleWeightedRandom, 1.0f)->source = nullptr;
    Sequence(layer, 5.0f);
    // Still three stones: the gate's own length does not count towards the fill. Of two start
    // records the first one is taken.
    EXPECT_EQ(Names(layer), "gate stone stone stone post ");
    Sequence(layer, 0.0f);
    // With a length of 0 no pick is made, but start and end are placed all the same.
    EXPECT_EQ(Names(layer), "gate post ");
    // Gaps and scales lengthen the step: (0.5 + 0.5) x 2 + 2, times 1.5 along z.
    stone->gapBefore = 0.5f;
    stone->gapAfter = 0.5f;
    layer->scale = Vector3{1, 1, 1.5f};
    Sequence(layer, 12.0f);
    // The gaps count in lengths of the source, so a step is (1 x 2 + 2) x 1.5 = 6. Steps start at
    // 0 and 6; one at 12 is not below a length of 12, but it is below 12.5.
    EXPECT_EQ(stone->useCount, 2);
    Sequence(layer, 12.5f);
    EXPECT_EQ(stone->useCount, 3);
}

TEST_F(RuleBasedCloneTest, PeriodicRuleTakesTheLargestDividingPeriod)
{
    Ref<RuleBasedCloneLayer> layer = Add();
    Ref<CloneSource> two = Source(layer, "two", kRulePeriodic, 1.0f);
    two->period = 2;
    Ref<CloneSource> three = Source(layer, "three", kRulePeriodic, 1.0f);
    three->period = 3;
    Ref<CloneSource> any = Source(layer, "any", kRulePeriodic, 1.0f);
    // Neither a negative period nor 0 is ever picked, and 0 must not be divided by.
    any->period = -1;
    Ref<CloneSource> never = Source(layer, "never", kRulePeriodic, 1.0f);
    never->period = 0;
    // A single pick needs only the sorted records, so neither gathering nor a sequence is run.
    layer->SortSources();
    struct Case
    {
        int32_t count;
        const char* picked;
    };
    // The count is the number of entries placed so far. 4 is divided by 2 only, 5 by neither, 6 by
    // both and the larger period wins; 0 is divided by every period and so also gives three.
    const Case cases[] = {{4, "two"}, {5, ""}, {6, "three"}, {0, "three"}, {9, "three"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        Ref<CloneSource> pick = layer->PickPeriodic(c.count);
        EXPECT_EQ(pick.IsNull() ? std::string() : pick->name->ToUTF8(), c.picked);
    }
    // Along a sequence the weighted rule fills in where no period divides.
    Source(layer, "fill", kRuleWeightedRandom, 1.0f);
    Sequence(layer, 7.0f);
    // Counts 0 to 6 in turn: 1 and 5 have no divisor among the periods and go to the weighted
    // rule.
    EXPECT_EQ(Names(layer), "three fill two three two fill three ");
}

TEST_F(RuleBasedCloneTest, AtPositionRulePlacesOncePerPassAlongThePath)
{
    Ref<RuleBasedCloneLayer> layer = Add();
    Source(layer, "stone", kRuleWeightedRandom, 1.0f);
    Ref<CloneSource> sign = Source(layer, "sign", kRuleAtPosition, 1.0f);
    sign->position = 2.5f;
    Sequence(layer, 6.0f);
    // Picks are made at 0, 1, 2, 3 and so on. The one at 3 is the first at or past 2.5, so it
    // takes the sign, and the flag then keeps it from being taken at 4 and 5.
    EXPECT_EQ(Names(layer), "stone stone stone sign stone stone ");
    // It stays placed into the next preparation, until a pick comes before its position.
    EXPECT_TRUE(sign->placed);
    EXPECT_EQ(layer->PickAtPosition(3.0f).Get(), nullptr);
    // This pick returns nothing but clears the flag, as 1 lies before 2.5; the same pick at 3 then
    // succeeds.
    EXPECT_EQ(layer->PickAtPosition(1.0f).Get(), nullptr);
    EXPECT_EQ(layer->PickAtPosition(3.0f).Get(), sign.Get());
}

TEST_F(RuleBasedCloneTest, WeightedRuleSplitsTheRandomValueByRunningWeights)
{
    Ref<RuleBasedCloneLayer> layer = Add();
    Ref<CloneSource> light = Source(layer, "light", kRuleWeightedRandom, 1.0f);
    Ref<CloneSource> heavy = Source(layer, "heavy", kRuleWeightedRandom, 1.0f);
    heavy->weight = 3.0f;
    layer->SortSources();
    // Weights of 1 and 3 run up to 1 and 4. A random value times 4 picks the first record whose
    // running weight lies above it, so light gets the quarter below 0.25.
    EXPECT_FLOAT_EQ(light->cumulativeWeight, 1.0f);
    EXPECT_FLOAT_EQ(heavy->cumulativeWeight, 4.0f);
    int32_t lights = 0;
    for (int32_t seed = 0; seed < 40; ++seed)
    {
        ME::Random::set_seed(seed);
        const float r = ME::Random::get_value();
        // Seeding again makes the pick draw the very value just read, so the expected record can
        // be worked out from r.
        ME::Random::set_seed(seed);
        Ref<CloneSource> pick = layer->PickWeightedRandom();
        EXPECT_EQ(pick.Get(), (r * 4.0f < 1.0f ? light : heavy).Get()) << r;
        lights += pick.Get() == light.Get();
    }
    // Both records must have turned up, or the loop would have tested only one side of the split.
    EXPECT_GT(lights, 0);
    EXPECT_LT(lights, 40);
}

TEST_F(RuleBasedCloneTest, ZeroSizePicksEndTheSequenceAfterTwentyOne)
{
    Ref<RuleBasedCloneLayer> layer = Add();
    Source(layer, "flat", kRuleWeightedRandom, 0.0f);
    Source(layer, "post", kRuleEnd, 1.0f);
    Sequence(layer, 5.0f);
    // An entry of size 0 never moves the position forward, so the length alone would never end the
    // loop. It stops after 21 picks, and the end record still follows at index 21.
    ASSERT_EQ(layer->sequence->Count(), 22);
    EXPECT_EQ((*layer->sequence)[21]->name->ToUTF8(), "post");
}

TEST_F(RuleBasedCloneTest, SubMeshesAreCountedOverTheRecordsInOrder)
{
    Ref<RuleBasedCloneLayer> layer = Add();
    Ref<CloneSource> a = Source(layer, "a", kRuleWeightedRandom, 1.0f);
    // Two submeshes here and one in the second record give three in all; a disabled record keeps
    // its slot in the numbering.
    a->source = SourceObject(LineMesh(3, 1.0f, 2));
    Ref<CloneSource> off = Source(layer, "off", kRuleWeightedRandom, 1.0f);
    off->enabled = false; // gathered all the same
    layer->GatherSources();
    EXPECT_EQ(layer->GetSubMeshCount(), 3);
    EXPECT_EQ(layer->materialCount, 3);
    (*off->subMeshes)[0]->outputTriangles = LoftLayerBase::IndexArray::New(6);
    // Index 2 passes over the two of the first record and lands on the first of the second. An
    // index past the last gives null.
    EXPECT_EQ(layer->GetSubMeshTriangles(2).Get(), (*off->subMeshes)[0]->outputTriangles.Get());
    EXPECT_TRUE(layer->GetSubMeshTriangles(3).IsNull());
}

TEST_F(RuleBasedCloneLayers, RecordsAreCopiedOneAfterAnotherWithTheirTriangles)
{
    Ref<RuleCloneAlongSpline> layer = Add<RuleCloneAlongSpline>();
    layer->pathShape = Shape({EvenCurve(Vector3{0, 0, 0}, Vector3{0, 0, 10})});
    Ref<CloneSource> stone = Source(layer, "stone", kRuleWeightedRandom, 2.0f);
    Source(layer, "post", kRuleEnd, 1.0f, 4);
    // Half of the curve of 10 is a length of 5, which three stones of 2 fill.
    layer->lengthFraction = 0.5f;
    ASSERT_TRUE(layer->CanBuild());
    ASSERT_TRUE(layer->PrepareBuild(m_Host, 0));
    // The second argument is the number of the layer's first vertex, so all triangle indices start
    // from 10.
    layer->BuildMesh(m_Host, 10);
    EXPECT_EQ(stone->useCount, 3);
    // Three copies of 3 vertices and a post of 4. The stones therefore take 10 to 18 and the
    // post's triangle begins at 19.
    EXPECT_EQ(layer->GetVertexCount(), 3 * 3 + 4);
    EXPECT_EQ(Indices(layer->GetSubMeshTriangles(0)), (std::vector<int32_t>{10, 11, 12, 13, 14, 15, 16, 17, 18}));
    EXPECT_EQ(Indices(layer->GetSubMeshTriangles(1)), (std::vector<int32_t>{19, 20, 21}));
    // Copies touch: each 2 long, the post after them.
    EXPECT_NEAR((*layer->verts)[3].z, 2.0f, 2e-3f);
    // Vertex 9 is the post's first. It follows the third stone, which ends at 6, not the requested
    // length of 5.
    EXPECT_NEAR((*layer->verts)[9].z, 6.0f, 2e-3f);
    // The same seed gives the same sequence at every rebuild.
    Source(layer, "rock", kRuleWeightedRandom, 2.0f);
    layer->randomSeed = 11;
    layer->PrepareBuild(m_Host, 0);
    const std::string first = Names(layer);
    // Disturbs the shared generator between the two preparations; the names match only if
    // PrepareBuild seeds it again from randomSeed.
    ME::Random::set_seed(99);
    layer->PrepareBuild(m_Host, 0);
    EXPECT_EQ(Names(layer), first);
}

TEST_F(RuleBasedCloneLayers, ScaledCopiesTouchOnACurveAndOverlapOnALayer)
{
    Ref<LoftObject> road = Road();
    Ref<RuleCloneAlongSpline> curve = Add<RuleCloneAlongSpline>();
    curve->pathShape = Shape({EvenCurve(Vector3{0, 0, 0}, Vector3{0, 0, 10})});
    Ref<RuleCloneAlongLayer> layer = Add<RuleCloneAlongLayer>();
    layer->surfaceLoft = road;
    layer->layerIndex = 0;
    layer->useFrame = false;
    for (const Ref<RuleBasedCloneLayer>& each :
         {Ref<RuleBasedCloneLayer>(curve.Get()), Ref<RuleBasedCloneLayer>(layer.Get())})
    {
        Source(each, "gate", kRuleStart, 1.0f);
        Source(each, "post", kRuleEnd, 1.0f);
        // Doubles each copy along the path while the source itself stays 1 long.
        each->scale = Vector3{1, 1, 2};
        ASSERT_TRUE(each->CanBuild());
        ASSERT_TRUE(each->PrepareBuild(m_Host, 0));
        each->BuildMesh(m_Host, 0);
        // The default length fraction: the start and the end only, back to back.
        ASSERT_EQ(each->sequence->Count(), 2);
    }
    // On the curve the post starts after the scaled gate, at 2. On the layer it starts after the
    // unscaled length, at 1, and reaches 3, so it overlaps the gate between 1 and 2.
    EXPECT_NEAR((*curve->verts)[3].z, 2.0f, 2e-3f);
    EXPECT_NEAR((*layer->verts)[3].z, 1.0f, 2e-3f);
    EXPECT_NEAR((*layer->verts)[5].z, 3.0f, 2e-3f);
    // Only the layer that lies on the road's surface has to follow changes of the road.
    EXPECT_TRUE(layer->DependsOnB(Ref<System::Object>(road.Get()), 0));
    EXPECT_FALSE(curve->DependsOnB(Ref<System::Object>(road.Get()), 0));
}

TEST_F(RuleBasedCloneLayers, AnEntryWithoutAMeshAddsNothing)
{
    Ref<RuleCloneAlongSpline> layer = Add<RuleCloneAlongSpline>();
    layer->pathShape = Shape({EvenCurve(Vector3{0, 0, 0}, Vector3{0, 0, 10})});
    Ref<CloneSource> gate = Source(layer, "gate", kRuleStart, 1.0f);
    Source(layer, "post", kRuleEnd, 1.0f);
    ASSERT_TRUE(layer->PrepareBuild(m_Host, 0));
    layer->BuildMesh(m_Host, 0);
    // The first build gives the gate vertices of its own, so that the second can show they are
    // gone.
    EXPECT_EQ(layer->GetVertexCount(), 6);
    // The gate loses its mesh: it is still placed, but lays no vertex and no stale one.
    gate->source = MakeGameObject("Bare");
    ASSERT_TRUE(layer->PrepareBuild(m_Host, 0));
    layer->BuildMesh(m_Host, 0);
    // Two entries but only the post's three vertices: the vertex count must come from the meshes,
    // not from the number of entries.
    EXPECT_EQ(layer->sequence->Count(), 2);
    EXPECT_EQ(layer->GetVertexCount(), 3);
    EXPECT_TRUE(gate->vertices.IsNull());
}

} // namespace
} // namespace spline_test
