/*
 * Splits scene objects into clusters by grid cell or by sector, then has ClusterMergeSplitter turn
 * clusters into child merge components. The fixture's Named flattens a split into a map of names
 * that can be compared with a literal. Its Parent builds the component whose source list the
 * splitter reads and whose transform receives the children. The splitter tests leave the cluster
 * mode at its default, which puts the objects into one cluster keyed All.
 */
#include "Kits/MeshCombining/Components/ClusterMergeComponent.h"
#include "Kits/MeshCombining/Components/MeshMergeComponents.h"
#include "Kits/MeshCombining/MergeUtil.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "Tests/Kits/MeshCombining/MeshCombiningTestSupport.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace merge_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::MeshCombining;

using ClusterNames = std::map<std::string, std::vector<std::string>>;

class ClusterSplitting : public MergeTest
{
protected:
    using ObjectList = MergeClusterSettings::GameObjectList;
    // The managed settings and lists live on the test's stack, where the collector sees them.
    Ref<ME::GameObject> At(const Ref<ObjectList>& objects, Vector3 position, const char* name = "Object")
    {
        Ref<ME::GameObject> object = Source(StripMesh(3), name, position);
        objects->Add(object);
        return object;
    }
    // Each cluster's key and the names of its renderers' objects.
    static ClusterNames Named(const Ref<MergeClusterSettings>& settings, const Ref<ObjectList>& objects)
    {
        // The map sorts its keys, so the order of the clusters is not compared, but the names
        // inside a cluster keep the order of its renderers. Objects in one test need different
        // names to be told apart.
        ClusterNames named;
        settings->SplitIntoClusters(objects)->ForEach(
            [&](const Ref<System::String>& key, const Ref<MergeClusterSettings::RendererList>& renderers) {
                std::vector<std::string>& names = named[key->ToUTF8()];
                for (int32_t i = 0; i < renderers->Count(); ++i)
                    names.push_back((*renderers)[i]->get_gameObject()->get_name()->ToUTF8());
            });
        return named;
    }
    // A merge component with its own sources, the test's objects.
    Ref<SingleMeshMergeComponent> Parent(const Ref<ObjectList>& objects)
    {
        Ref<SingleMeshMergeComponent> parent = MakeGameObject("Parent")->AddComponent<SingleMeshMergeComponent>();
        parent->useAtlasBuilderSources = false;
        parent->set_atlasResult(m_Atlas);
        // Copies the sources in list order; a test below compares a child's second source with the
        // second object given here.
        for (int32_t i = 0; i < objects->Count(); ++i)
            parent->GetSourceObjects()->Add((*objects)[i]);
        return parent;
    }
};

TEST_F(ClusterSplitting, CellsAreKeyedByTheirIntegerIndicesSoSmallCellsStayApart)
{
    Ref<MergeClusterSettings> settings(SR::New<MergeClusterSettings>());
    Ref<ObjectList> objects(ObjectList::New());
    struct Case
    {
        Vector3 cell;
        std::vector<Vector3> positions;
        ClusterNames expected;
    };
    // The index on each axis is (position - origin) / cell, rounded down. Rounding down puts both
    // -0.5 and -0.1 in cell -1; cutting off the fraction would put them in 0. In the last case (3
    // - 1) / 2 gives 1, (4.5 - 1) / 2 = 1.75 gives 1 and (2 - 1) / 2 = 0.5 gives 0.
    const Case cases[] = {
        {{1, 1, 1}, {{-0.5f, 0.2f, 0.7f}, {-0.1f, 0.9f, 0.1f}, {2.5f, 0, 0}},
         {{"(-1, 0, 0)", {"O0", "O1"}}, {"(2, 0, 0)", {"O2"}}}},
        // Cells of a hundredth: corners 0.00, 0.01 and 0.02 would all print as 0.0.
        {{0.01f, 1, 1}, {{0.005f, 0, 0}, {0.015f, 0, 0}, {0.025f, 0, 0}},
         {{"(0, 0, 0)", {"O0"}}, {"(1, 0, 0)", {"O1"}}, {"(2, 0, 0)", {"O2"}}}},
        // Only the corner's cell counts, measured from the origin.
        {{2, 2, 2}, {{3, 3, 3}, {4.5f, 2, 2}}, {{"(1, 1, 1)", {"O0"}}, {"(1, 0, 0)", {"O1"}}}},
    };
    settings->clusterMode = ClusterMode::Cells;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cell.x);
        // Empties only the list, so objects made for an earlier case are no longer input to the
        // split.
        objects->Clear();
        settings->gridCellSize = c.cell;
        // Only the last case has a cell width of 2, so it alone gets an origin away from zero.
        settings->clusterOrigin = c.cell.x == 2 ? Vector3{1, 1, 1} : Vector3{0, 0, 0};
        for (size_t i = 0; i < c.positions.size(); ++i)
            At(objects, c.positions[i], ("O" + std::to_string(i)).c_str());
        EXPECT_EQ(Named(settings, objects), c.expected);
    }
}

TEST_F(ClusterSplitting, SectorsCountTheAngleAboutTheAxisFromPlusX)
{
    Ref<MergeClusterSettings> settings(SR::New<MergeClusterSettings>());
    Ref<ObjectList> objects(ObjectList::New());
    At(objects, {1, 0, 0}, "PlusX");
    At(objects, {0, 0, -1}, "MinusZ");
    At(objects, {0, 0, 0}, "Origin");
    At(objects, {0, 5, 0}, "OnTheAxis");
    At(objects, {-1, 0, 1}, "MinusXPlusZ");
    settings->clusterMode = ClusterMode::Sectors;
    // The expected keys fit four sectors of 90 degrees, turning from +X towards +Z. MinusXPlusZ
    // lies at 135 degrees, and 135 / 90 rounded down is 1; MinusZ lies at 270, giving 3. Origin
    // and OnTheAxis have no direction about the axis and fall into sector 0. Sector 2 holds
    // nothing and therefore has no key.
    const ClusterNames expected = {{"Sector 0", {"PlusX", "Origin", "OnTheAxis"}},
                               {"Sector 1", {"MinusXPlusZ"}},
                               {"Sector 3", {"MinusZ"}}};
    EXPECT_EQ(Named(settings, objects), expected);
    // A tilted axis is normalised in place.
    settings->sectorAxis = Vector3{0, 3, 0};
    EXPECT_EQ(Named(settings, objects), expected);
    // The length went from 3 to 1 in the settings object itself: splitting writes the normalised
    // axis back, so a caller sees its settings change.
    EXPECT_FLOAT_EQ(settings->sectorAxis.y, 1);
}

TEST_F(ClusterSplitting, UnusableSettingsGiveOneErrorAndNoClusters)
{
    Ref<MergeClusterSettings> settings(SR::New<MergeClusterSettings>());
    Ref<ObjectList> objects(ObjectList::New());
    At(objects, {0, 0, 0});
    struct Case
    {
        ClusterMode mode;
        Vector3 cell;
        int32_t sectors;
        Vector3 axis;
        const char* error;
    };
    // Each row spoils one value for its mode. The Sectors rows also have a zero cell size, yet the
    // error looked for concerns the sectors, since the grid values do not matter in that mode.
    const Case cases[] = {
        {ClusterMode::Cells, {1, 0, 1}, 4, {0, 1, 0}, "cell size"},
        {ClusterMode::Cells, {1, 1, -1}, 4, {0, 1, 0}, "cell size"},
        {ClusterMode::Sectors, {0, 0, 0}, 0, {0, 1, 0}, "sector count"},
        {ClusterMode::Sectors, {0, 0, 0}, 4, {0, 0, 0}, "axis"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        settings->clusterMode = c.mode;
        settings->gridCellSize = c.cell;
        settings->sectorCount = c.sectors;
        settings->sectorAxis = c.axis;
        // Drops messages left by the row before. The first two rows look for the same text, so an
        // old message could otherwise satisfy the second.
        TakeLog();
        EXPECT_TRUE(Named(settings, objects).empty());
        const std::string log = TakeLog();
        EXPECT_TRUE(Contains(log, c.error)) << log;
    }
    // An unknown mode gives nothing either.
    settings->clusterMode = ClusterMode(7);
    EXPECT_TRUE(Named(settings, objects).empty());
}

TEST_F(ClusterSplitting, EachClusterBecomesAChildMergeComponentSizedByItsVertices)
{
    Ref<MergeClusterSettings> settings(SR::New<MergeClusterSettings>());
    Ref<ObjectList> objects(ObjectList::New());
    // Whole: the objects' own renderers only, not their children's.
    Ref<ME::GameObject> big = Source(StripMesh(65533), "Big");
    Ref<ME::GameObject> one = Source(StripMesh(1), "One");
    Ref<ME::GameObject> two = Source(StripMesh(2), "Two");
    // Gives Two a child with a renderer of its own. The source count of 2 checked below shows that
    // this child is not picked up.
    Source(StripMesh(3), "Below")->get_transform()->set_parent(two->get_transform());
    struct Case
    {
        // A std::vector would hold its references in heap memory, away from the stack where the
        // collector sees them. These must stay alive while later rows create more objects.
        Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>> objects;
        bool split;
    };
    // The mesh arguments add up to 65533 + 1 = 65534 in the first row and 65533 + 2 = 65535 in the
    // second. The switch to the split component lies between these two sums.
    const Case cases[] = {{{big, one}, false}, {{big, two}, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.split);
        objects->Clear();
        for (const Ref<ME::GameObject>& object : c.objects)
            objects->Add(object);
        // A fresh parent for each row, so the child count checked below starts from zero.
        Ref<SingleMeshMergeComponent> parent = Parent(objects);
        Ref<ClusterMergeSplitter> splitter(SR::New<ClusterMergeSplitter>());
        splitter->settings = settings;
        splitter->SplitMergeComponent(parent);
        ASSERT_EQ(parent->get_transform()->get_childCount(), 1);
        Ref<ME::GameObject> child = parent->get_transform()->GetChild(0)->get_gameObject();
        EXPECT_EQ(child->get_name()->ToUTF8(), "Cluster All");
        Ref<MeshMergeComponentBase> made = child->GetComponent<MeshMergeComponentBase>();
        // Stops the test here on null, because the lines below call through made.
        ASSERT_FALSE(made.IsNull());
        // The cast gives null for any other component type, so one comparison covers both rows: a
        // split component when expected, and none otherwise.
        EXPECT_EQ(!SR::RefCast<SplitMeshMergeComponent>(made).IsNull(), c.split);
        EXPECT_FALSE(made->useAtlasBuilderSources);
        // Compared by pointer: the child shares the parent's atlas result instead of getting its
        // own.
        EXPECT_EQ(made->get_atlasResult().Get(), m_Atlas.Get());
        ASSERT_EQ(made->GetSourceObjects()->Count(), 2);
        EXPECT_EQ((*made->GetSourceObjects())[1].Get(), c.objects[1].Get());
    }
}

TEST_F(ClusterSplitting, LightmapsSplitEachClusterAgain)
{
    Ref<MergeClusterSettings> settings(SR::New<MergeClusterSettings>());
    Ref<ObjectList> objects(ObjectList::New());
    Ref<ME::GameObject> a = At(objects, {0, 0, 0}, "A");
    Ref<ME::GameObject> b = At(objects, {0, 0, 0}, "B");
    Ref<ME::GameObject> c = At(objects, {0, 0, 0}, "C");
    // A and C share an index and B stands between them, so the split has to gather renderers that
    // are not neighbours in the list.
    MergeUtil::ResolveRenderer(a)->set_lightmapIndex(2);
    MergeUtil::ResolveRenderer(b)->set_lightmapIndex(0);
    MergeUtil::ResolveRenderer(c)->set_lightmapIndex(2);
    Ref<SingleMeshMergeComponent> parent = Parent(objects);
    Ref<ClusterMergeSplitter> splitter(SR::New<ClusterMergeSplitter>());
    splitter->settings = settings;
    splitter->splitByLightmapIndex = true;
    splitter->SplitMergeComponent(parent);
    Ref<ME::Transform> children = parent->get_transform();
    ASSERT_EQ(children->get_childCount(), 2);
    // Children follow the first appearance of each index in the source list, not its value: A
    // brings 2 before B brings 0. The index is appended to the cluster's own name.
    EXPECT_EQ(children->GetChild(0)->get_name()->ToUTF8(), "Cluster All lightmap 2");
    EXPECT_EQ(children->GetChild(1)->get_name()->ToUTF8(), "Cluster All lightmap 0");
    // A and C end up together under index 2.
    EXPECT_EQ(children->GetChild(0)->get_gameObject()->GetComponent<MeshMergeComponentBase>()->GetSourceObjects()->Count(), 2);

    // Without settings nothing is made.
    Ref<SingleMeshMergeComponent> other = Parent(objects);
    splitter->settings = nullptr;
    TakeLog();
    splitter->SplitMergeComponent(other);
    EXPECT_TRUE(Contains(TakeLog(), "has no settings"));
    EXPECT_EQ(other->get_transform()->get_childCount(), 0);
}

} // namespace
} // namespace merge_test
