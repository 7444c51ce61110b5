/*
 * Feeds a small inline map to DavoOsmImporter and checks what it stores and what it builds. Import
 * parses the text into static tables, a test marks a tag value in them, and CreateShapes turns the
 * ways carrying a marked value into children of one root object. The order matters, because
 * CreateShapes works from the tables that Import filled and from the marks set in between.
 */
#include "Kits/Splines/Import/DavoOsmImporter.h"
#include "Kits/Splines/SplineShape.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <string>

// Map data ways into shape objects.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
using namespace Kits::Splines;

class OsmImport : public SplineTest
{
protected:
    void TearDown() override
    {
        // The tables are static, so without this the ways imported by one test would still be
        // there for the next.
        DavoOsmImporter::Clear();
        SplineTest::TearDown();
    }
};

// Way 10 returns to its first node, ways 11 and 12 refer to a node 77 that does not exist, and way
// 13 has only the highway tag. Node 9 is in no way but still widens the area whose centre becomes
// the origin.
constexpr const char* kMap = R"(<?xml version="1.0"?>
<osm version="0.6"><bounds minlat="0"/>
 <node id="1" lat="0.0" lon="0.0"/><node id="2" lat="0.0" lon="0.001"/>
 <node id="3" lat="0.001" lon="0.001"/><node id="4" lat="0.001" lon="0.0"/>
 <node id="9" lat="0.002" lon="0.002"/>
 <way id="10"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/><tag k="building" v="yes"/></way>
 <way id="11"><nd ref="1"/><nd ref="77"/><nd ref="3"/><tag k="building" v="yes"/><tag k="highway" v="path"/></way>
 <way id="12"><nd ref="2"/><nd ref="77"/><tag k="building" v="yes"/></way>
 <way id="13"><nd ref="2"/><nd ref="3"/><tag k="highway" v="path"/></way>
</osm>)";

TEST_F(OsmImport, MarkedWaysBecomeShapesAroundTheCentreOfAllNodes)
{
    ASSERT_TRUE(DavoOsmImporter::Import(kMap));
    ASSERT_EQ(DavoOsmImporter::tables.keys.size(), 2u);
    // Two ways share the value record: marking it marks both.
    DavoOsmTag& yes = *DavoOsmImporter::tables.keys[0]->values[0];
    EXPECT_EQ(DavoOsmImporter::tables.ways[0].tags[0], &yes);
    EXPECT_EQ(DavoOsmImporter::tables.ways[1].tags[0], &yes);
    yes.import = true;
    // Way 11 also carries highway=path, but the name comes from the marked value.
    EXPECT_EQ(DavoOsmImporter::WayObjectName(DavoOsmImporter::tables.ways[1]), "yes");

    Ref<ME::GameObject> root = DavoOsmImporter::CreateShapes(false, "Map", 1.0f, 0.5f);
    ASSERT_FALSE(root.IsNull());
    // CreateShapes makes the root itself, not through the fixture's MakeGameObject, so its id is
    // recorded by hand.
    m_Made.push_back(root->EngineObjectGetInstanceID());
    Ref<ME::Transform> top = root->get_transform();
    // Way 12 keeps one point after the missing node and makes no shape; way 13 is not marked.
    ASSERT_EQ(top->get_childCount(), 2);
    Ref<SplineShape> square = top->GetChild(0)->get_gameObject()->GetComponent<SplineShape>();
    ASSERT_EQ(square->CurveCount(), 1);
    const Spline& s = *square->Curve(0);
    EXPECT_TRUE(s.closed);
    EXPECT_EQ(s.KnotCount(), 4) << "closed without repeating the first point";
    EXPECT_EQ(s.subdivs, 40);
    EXPECT_NEAR(square->smoothness, 0.5f, 0.0f);
    // Around the centre of all nodes (0.001, 0.001): node 1 lies 111 m west and south of it.
    const ME::Vector3 world = top->GetChild(0)->get_position() + s.Knot(0)->position;
    // The centre is the middle of the extremes, not the mean, which would be 0.0008 degrees here.
    // From 0 to 0.001 degrees is 111.322 m; without node 9 the centre would be 0.0005 and the
    // result about -55.66.
    EXPECT_NEAR(world.x, -111.322f, 0.05f);
    EXPECT_NEAR(world.z, -111.322f, 0.05f);

    Ref<SplineShape> skipped = top->GetChild(1)->get_gameObject()->GetComponent<SplineShape>();
    EXPECT_EQ(skipped->Curve(0)->KnotCount(), 2) << "the missing node is skipped";
    // The node table is empty after the shapes are made, so nodes must be looked up before
    // CreateShapes.
    EXPECT_TRUE(DavoOsmImporter::tables.nodes.empty());
}

TEST_F(OsmImport, AMalformedDocumentKeepsTheLastGoodTables)
{
    ASSERT_TRUE(DavoOsmImporter::Import(kMap));
    // In turn: an id that is no number, a latitude that is no number, and a reference too large
    // for 64 bits.
    const char* broken[] = {
        "<osm><node id=\"x\" lat=\"0\" lon=\"0\"/></osm>",
        "<osm><node id=\"1\" lat=\"north\" lon=\"0\"/></osm>",
        "<osm><way id=\"5\"><nd ref=\"99999999999999999999\"/></way></osm>",
    };
    for (const char* text : broken)
    {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DavoOsmImporter::Import(text));
        EXPECT_EQ(DavoOsmImporter::tables.nodes.size(), 5u);
        EXPECT_EQ(DavoOsmImporter::tables.ways.size(), 4u);
    }
    // After Import a node still holds plain degrees; metres around the centre appear only in the
    // shapes.
    EXPECT_EQ(DavoOsmImporter::FindNode(9)->position.z, 0.002f);
    EXPECT_EQ(DavoOsmImporter::FindNode(77), nullptr);
}

} // namespace
} // namespace spline_test
