/*
 * Feeds short texts to a forgiving XML reader and to the importer that turns them into splines.
 * The reader returns a root node holding the top-level elements and passes over what it can't use.
 * The importer is strict about numbers: a bad one anywhere in these texts leaves the shape
 * unchanged, while a good text replaces its curves and gives back their total length.
 */
#include "Kits/Splines/Import/DavoShapeXmlImporter.h"
#include "Kits/Splines/Import/DavoXmlReader.h"
#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <string>

// The kit's XML reader and its shape file importer.
namespace spline_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

using XmlReading = SplineTest;
using ShapeXmlImport = SplineTest;

std::string Tag(const Ref<DavoXmlNode>& node)
{
    return node->tag->ToUTF8();
}

TEST_F(XmlReading, ElementsAttributesAndClosers)
{
    // Text outside the tags is dropped. The closer named y ends x, the next one ends the group,
    // and so the last element is back at the top: three children.
    Ref<DavoXmlNode> root = DavoXmlReader::Read(
        "text <item a=\"1\" b=\"two words\"/> more <group>\n<x k=\"v\">inner</y></group><last/>");
    ASSERT_EQ(root->children->Count(), 3);
    const Ref<DavoXmlNode> item = (*root->children)[0];
    EXPECT_EQ(Tag(item), "item");
    ASSERT_EQ(item->attributes->Count(), 2);
    EXPECT_EQ(item->Attribute("b")->ToUTF8(), "two words");
    EXPECT_EQ(item->children->Count(), 0);
    // A closer goes back to the parent whatever its name.
    const Ref<DavoXmlNode> group = (*root->children)[1];
    ASSERT_EQ(group->children->Count(), 1);
    EXPECT_EQ((*group->children)[0]->Attribute("k")->ToUTF8(), "v");
    EXPECT_EQ(Tag((*root->children)[2]), "last");
}

TEST_F(XmlReading, StrayClosersEmptyTagsAndDepthAreBounded)
{
    struct Case
    {
        std::string text;
        int32_t topLevel;
    };
    // Closers at the top level are ignored and empty tags skipped. An element cut off in its name
    // is lost, but one cut off inside an attribute value still counts.
    const Case cases[] = {
        {"</a></b><c/>", 1},
        {"<a></a></a></a><b/>", 2},
        {"<><a/><>", 1},
        {"<a", 0},
        {"<a b=\"unterminated/>", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DavoXmlReader::Read(c.text)->children->Count(), c.topLevel);
    }
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<n>";
    Ref<DavoXmlNode> node = DavoXmlReader::Read(deep);
    int32_t depth = 0;
    while (node->children->Count() > 0)
    {
        node = (*node->children)[0];
        ++depth;
    }
    EXPECT_LE(depth, DavoXmlReader::kMaxDepth + 1);
    EXPECT_EQ(DavoXmlReader::Read(std::string(DavoXmlReader::kMaxBytes + 1, ' '))->children->Count(), 0);
}

// Numbers are parted by commas, spaces or both, and closed is 3 to show that a value other than 1
// also reads as true. The second knot has no handles.
constexpr const char* kTwoShapes = R"(<?xml version="1.0"?>
<shape name="a"><spline closed="3">
  <knot p="1, 2,3" invec="1 2 3" outvec="1,2,3"/><knot p="4 5 6"/>
</spline></shape>
<shape name="b"><spline closed="0"><knot p="7,8,9"/><knot p="0,0,1"/></spline></shape>)";

TEST_F(ShapeXmlImport, ReadsSplinesInDocumentOrder)
{
    Ref<SplineShape> shape = Shape({Polyline({{0, 0, 0}, {1, 0, 0}})});
    Ref<DavoShapeXmlImporter> importer(SR::New<DavoShapeXmlImporter>());
    const float length = importer->Import(kTwoShapes, shape, false, 0, 1.0f);
    ASSERT_EQ(shape->CurveCount(), 2);
    const Spline& first = *shape->Curve(0);
    EXPECT_TRUE(first.closed);
    EXPECT_TRUE(Near(first.Knot(0)->position, Vector3{1, 2, 3}));
    // Handles are read as points, not as offsets from the knot: an offset of (1, 2, 3) would give
    // (2, 4, 6). A missing one becomes the origin.
    EXPECT_TRUE(Near(first.Knot(0)->handleIn, first.Knot(0)->position));
    EXPECT_TRUE(Near(first.Knot(0)->handleOut, first.Knot(0)->position));
    EXPECT_TRUE(Near(first.Knot(1)->handleIn, Vector3{0, 0, 0}));
    EXPECT_FALSE(shape->Curve(1)->closed);
    EXPECT_NEAR(length, shape->Curve(0)->length + shape->Curve(1)->length, 1e-4f);

    // Old splines removed, the new ones from 0, only those from index 2 on scaled.
    Ref<SplineShape> other = Shape({Polyline({{0, 0, 0}, {1, 0, 0}})});
    // The text twice over holds four splines. Curves 0 and 1 keep their size; curve 2 is doubled,
    // (1, 2, 3) to (2, 4, 6), and becomes the selected one.
    importer->Import(std::string(kTwoShapes) + kTwoShapes, other, false, 2, 2.0f);
    ASSERT_EQ(other->CurveCount(), 4);
    EXPECT_EQ(other->selectedCurve, 2);
    EXPECT_TRUE(Near(other->Curve(0)->Knot(0)->position, Vector3{1, 2, 3}));
    EXPECT_TRUE(Near(other->Curve(2)->Knot(0)->position, Vector3{2, 4, 6}));
}

TEST_F(ShapeXmlImport, AMalformedFileLeavesTheShapeAsItWas)
{
    // A word for closed, a point of two numbers, and a bad number after a good spline. In the
    // last, the good spline isn't kept either; Import returns the length the shape already had, 1.
    const char* broken[] = {
        "<shape><spline closed=\"yes\"><knot p=\"1,2,3\"/></spline></shape>",
        "<shape><spline><knot p=\"1,2\"/></spline></shape>",
        "<shape><spline><knot p=\"1,2,3\"/></spline><spline><knot p=\"1,x,3\"/></spline></shape>",
    };
    for (const char* text : broken)
    {
        SCOPED_TRACE(text);
        Ref<SplineShape> shape = Shape({Polyline({{0, 0, 0}, {1, 0, 0}})});
        Ref<DavoShapeXmlImporter> importer(SR::New<DavoShapeXmlImporter>());
        EXPECT_NEAR(importer->Import(text, shape, false, 0, 1.0f), 1.0f, 1e-5f);
        ASSERT_EQ(shape->CurveCount(), 1);
        EXPECT_TRUE(Near(shape->Curve(0)->Knot(1)->position, Vector3{1, 0, 0}));
    }
}

} // namespace
} // namespace spline_test
