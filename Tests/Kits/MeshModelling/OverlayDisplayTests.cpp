/*
 * Exercises the selection overlay's display classes without judging pixels: the tests read back
 * meshes, draw lists, pool counts, object lifetimes and log text. Objects are mostly made through
 * the fixture's helpers and registered with Keep, and TearDown destroys whichever of them a test
 * left alive. The highlighter tests build small meshes with PointCloud, hand them to a Build
 * method or to Rebuild, and inspect the resulting render items. Pools and single-instance
 * components hold state between calls, so several tests depend on the order of creating, giving
 * back and destroying.
 */
#include "Kits/MeshModelling/Display/OverlayDrawing.h"
#include "Kits/MeshModelling/Display/RecyclePool.h"
#include "Kits/MeshModelling/Display/SceneSingleton.h"
#include "Kits/MeshModelling/Display/SelectionHighlighter.h"
#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/MeshEdge.h"
#include "Kits/MeshModelling/Operations/ShapeBuilder.h"
#include "Kits/MeshModelling/VertexGroup.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Color.h"
#include "Tests/Kits/MeshModelling/MeshModellingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mesh_test::overlay_display
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Kits::MeshModelling::DebugLineDrawer;
using Kits::MeshModelling::HighlightPreferences;
using Kits::MeshModelling::EditableMesh;
using Kits::MeshModelling::MeshEdge;
using Kits::MeshModelling::MeshEntity;
using Kits::MeshModelling::OverlayCamera;
using Kits::MeshModelling::RecyclePool;
using Kits::MeshModelling::RenderItem;
using Kits::MeshModelling::RenderItemDrawer;
using Kits::MeshModelling::SelectionHighlighter;
using Kits::MeshModelling::ShapeBuilder;
using Kits::MeshModelling::VertexGroup;
using ME::Color;
using ME::Vector3;
using MeshPool = RecyclePool<ME::Mesh>;

// Adds to the base fixture a running script manager for the two mesh component classes, plus a
// list of game objects to destroy before that manager stops.
class OverlayDisplayTest : public MeshKitTest
{
protected:
    void SetUp() override
    {
        MeshKitTest::SetUp();
        m_Scripts = framework_test::StartScriptManagerFor({EditableMesh::StaticClass(), MeshEntity::StaticClass()});
    }
    void TearDown() override
    {
        // Some tests destroy a kept object themselves, and a duplicate component may already be
        // gone, so each entry is checked before it is destroyed. This has to happen while the
        // script manager still runs, hence before StopScriptManager.
        for (const Ref<ME::GameObject>& object : m_Objects)
            if (ME::EngineObjectIsAlive(Ref<ME::Object>(object)))
                ME::Object::DestroyImmediate(Ref<ME::Object>(object), false);
        m_Objects.clear();
        framework_test::StopScriptManager(m_Scripts);
        MeshKitTest::TearDown();
    }
    // Returns its argument, so that a creation can be wrapped in place, as in
    // AddScript<T>(Keep(MakeGameObject(name))).
    Ref<ME::GameObject> Keep(Ref<ME::GameObject> object)
    {
        m_Objects.push_back(object);
        return object;
    }
    // Registers the owning game object rather than the component, because destroying the object
    // takes the mesh component with it.
    Ref<EditableMesh> Keep(Ref<EditableMesh> mesh)
    {
        Keep(mesh->get_gameObject());
        return mesh;
    }
    static bool Alive(const Ref<ME::Object>& object) { return ME::EngineObjectIsAlive(object); }
    // Both callbacks are null, so the pool has to make and destroy meshes by its own default
    // means.
    static Ref<MeshPool> MeshPoolOf(int32_t initial, int32_t size)
    {
        return MeshPool::Create(initial, size, Ref<MeshPool::CreateCallback>(), Ref<MeshPool::DestroyCallback>());
    }
    // A highlighter on its own object, awake and enabled.
    Ref<SelectionHighlighter> Highlighter()
    {
        return AddScript<SelectionHighlighter>(Keep(MakeGameObject("Highlighter")));
    }
    // A mesh whose groups are one vertex each, the given count of them.
    Ref<EditableMesh> PointCloud(int32_t groups)
    {
        Ref<EditableMesh> mesh = AddScript<EditableMesh>(Keep(MakeGameObject("Cloud")));
        // Vertex i lies at (i, 0, 0) and group i holds only index i, so a group number, a vertex
        // index and an x coordinate are the same number. Tests use this to predict output. No
        // faces are set.
        Ref<EditableMesh::PositionArray> positions(EditableMesh::PositionArray::New(groups));
        Ref<VertexGroup::GroupArray> groupArray(VertexGroup::GroupArray::New(groups));
        for (int32_t i = 0; i < groups; ++i)
        {
            (*positions)[i] = Vector3{float(i), 0.0f, 0.0f};
            (*groupArray)[i] = Ref<VertexGroup>(SR::New<VertexGroup>(ArrayOf<int32_t>({i})));
        }
        mesh->positions = positions;
        mesh->positionGroups = groupArray;
        return mesh;
    }

    ::Object* m_Scripts = nullptr;
    Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>> m_Objects;
};

TEST_F(OverlayDisplayTest, ThePoolKeepsAtMostItsSizeAndRemakesWhatWasDestroyedElsewhere)
{
    // Five meshes are asked for up front but the size is three, so the limit wins and the count
    // starts at 3.
    Ref<MeshPool> pool = MeshPoolOf(5, 3);
    EXPECT_EQ(pool->Count(), 3);
    Ref<ME::Mesh> extra(SR::New<ME::Mesh>());
    // The pool is already full, so the given mesh is destroyed at once instead of being queued. A
    // caller must not go on using what it has given.
    pool->Give(extra);
    EXPECT_EQ(pool->Count(), 3);
    EXPECT_FALSE(Alive(Ref<ME::Object>(extra)));

    // The oldest queued mesh was destroyed by someone else: Take makes a new one.
    Ref<ME::Mesh> oldest = pool->items->Peek();
    // Only the engine object dies here; the pool's queue still holds the reference, which is the
    // state that Take has to notice.
    ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(oldest));
    Ref<ME::Mesh> taken = pool->Take();
    EXPECT_TRUE(Alive(Ref<ME::Object>(taken)));
    EXPECT_NE(taken.Get(), oldest.Get());
    // The dead entry was used up and its replacement went straight to the caller, so the count
    // falls from 3 to 2.
    EXPECT_EQ(pool->Count(), 2);
    // A taken mesh belongs to the caller. Empty reaches only queued meshes, so this one is
    // destroyed by hand.
    ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(taken));

    Ref<ME::Mesh> queued = pool->items->Peek();
    pool->Empty();
    EXPECT_EQ(pool->Count(), 0);
    EXPECT_FALSE(Alive(Ref<ME::Object>(queued)));
    // Emptying a pool that is already empty must do nothing.
    pool->Empty();
    EXPECT_EQ(pool->Count(), 0);
}

TEST_F(OverlayDisplayTest, TheSceneKeepsOneInstanceOfASingletonComponent)
{
    // No drawer exists yet, so Instance creates one on a new game object named after the class.
    // Later calls return that same component.
    Ref<DebugLineDrawer> made = DebugLineDrawer::Instance();
    Keep(made->get_gameObject());
    EXPECT_EQ(made->get_gameObject()->get_name()->ToUTF8(), "Kits.MeshModelling.DebugLineDrawer");
    EXPECT_EQ(DebugLineDrawer::Instance().Get(), made.Get());
    EXPECT_TRUE(DebugLineDrawer::InstanceExists());

    // A second one woken later goes at the end of the frame; the first stays the instance.
    Ref<DebugLineDrawer> second = AddScript<DebugLineDrawer>(Keep(MakeGameObject("Second")));
    // Still alive at this point: the surplus component is removed by the frame, not during its own
    // waking.
    EXPECT_TRUE(Alive(Ref<ME::Object>(second)));
    Frame();
    EXPECT_FALSE(Alive(Ref<ME::Object>(second)));
    EXPECT_EQ(DebugLineDrawer::FindInstance().Get(), made.Get());
}

TEST_F(OverlayDisplayTest, ADuplicateWokenWhileOneIsCurrentIsRemovedAtTheEndOfTheFrame)
{
    Ref<SelectionHighlighter> first = Highlighter();
    Ref<ME::GameObject> inactive = Keep(MakeGameObject("Late"));
    // Deactivated before the component is added, so that waking waits for SetActive(true), by
    // which time the first highlighter is already current.
    inactive->SetActive(false);
    Ref<SelectionHighlighter> late = AddScript<SelectionHighlighter>(inactive);
    // Woken on activation while the first is current: claimed by nobody, destroyed next frame.
    inactive->SetActive(true);
    Frame();
    EXPECT_FALSE(Alive(Ref<ME::Object>(late)));
    EXPECT_TRUE(Alive(Ref<ME::Object>(first)));
}

TEST_F(OverlayDisplayTest, LineColoursRepeatOverTheLinesWithBothEndsOfALineAlike)
{
    Ref<DebugLineDrawer> drawer = DebugLineDrawer::Instance();
    Keep(drawer->get_gameObject());
    const Color red{1, 0, 0, 1};
    const Color blue{0, 0, 1, 1};
    struct Case
    {
        int32_t points;
        std::vector<Color> colors;
        std::vector<Color> expected;
    };
    // Line n takes colour n modulo the number of colours, and both its points share it. Six points
    // make three lines, so red and blue give red, blue, red; a single colour covers every line.
    const Case cases[] = {
        {6, {red, blue}, {red, red, blue, blue, red, red}},
        {4, {blue}, {blue, blue, blue, blue}},
    };
    for (const Case& c : cases)
    {
        Ref<DebugLineDrawer::PointArray> points(DebugLineDrawer::PointArray::New(c.points));
        for (int32_t i = 0; i < c.points; ++i)
            (*points)[i] = Vector3{float(i), 1.0f, 0.0f};
        Ref<DebugLineDrawer::ColorArray> colors(DebugLineDrawer::ColorArray::New(int32_t(c.colors.size())));
        for (size_t i = 0; i < c.colors.size(); ++i)
            (*colors)[int32_t(i)] = c.colors[i];
        drawer->DrawLines(points, colors);
        // Each DrawLines call appends its mesh, so the last entry belongs to this case.
        Ref<ME::Mesh> mesh = drawer->lineMeshes->get_Item(drawer->lineMeshes->get_Count() - 1);
        std::vector<Color> got = VectorOf(mesh->get_colors());
        // Stops the test on a size mismatch, since the loop below indexes both vectors by the same
        // i.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            // Red and blue differ in these two channels, so comparing them is enough to tell the
            // colours apart.
            EXPECT_EQ(got[i].r, c.expected[i].r) << i;
            EXPECT_EQ(got[i].b, c.expected[i].b) << i;
        }
        EXPECT_EQ(mesh->GetTopology(0), ME::MeshTopology::Lines);
    }
    // Cleared lines go back to the pool (up to its size), the rest are destroyed.
    drawer->ClearLines();
    EXPECT_EQ(drawer->lineMeshes->get_Count(), 0);
    EXPECT_EQ(drawer->meshPool->Count(), 2);
    EXPECT_EQ(DebugLineDrawer::ClampInt(7, 0, 5), 5);
    EXPECT_EQ(DebugLineDrawer::ClampInt(-1, 0, 5), 0);
    EXPECT_EQ(DebugLineDrawer::ClampInt(3, 0, 5), 3);
}

TEST_F(OverlayDisplayTest, OnlyTheNamedCameraCarryingTheFlagsTakesTheOverlay)
{
    struct Case
    {
        int32_t flags;
        const char* name;
        bool accepted;
    };
    // The flags work as a mask: 13 is 8 + 4 + 1, and 15 adds only the bit 2, so it passes, while 5
    // lacks the 8 and fails. The last case has the right flags and fails on the name alone.
    const Case cases[] = {
        {13, OverlayCamera::kName, true},
        {15, OverlayCamera::kName, true},
        {5, OverlayCamera::kName, false},
        {13, "Main Camera", false},
    };
    for (const Case& c : cases)
    {
        Ref<ME::GameObject> object = Keep(MakeGameObject(c.name));
        Ref<ME::Camera> camera = object->AddComponent<ME::Camera>();
        object->set_hideFlags(ME::HideFlags(c.flags));
        EXPECT_EQ(OverlayCamera::Accepts(camera, OverlayCamera::kRequiredFlags), c.accepted) << c.flags << c.name;
    }
}

TEST_F(OverlayDisplayTest, TheDrawerLogsItemsItCannotDrawAndGoesOn)
{
    Ref<RenderItemDrawer> drawer = AddScript<RenderItemDrawer>(Keep(MakeGameObject("Drawer")));
    Ref<RenderItem> bare = RenderItem::Create();
    // An item created without arguments has one material slot holding null, which is a different
    // case from having no material array at all.
    ASSERT_EQ(bare->materials->GetLength(), 1);
    EXPECT_TRUE(bare->materials->begin()->IsNull());
    bare->mesh->set_vertices(ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    bare->mesh->set_subMeshCount(2);
    Ref<RenderItem> noMaterials = RenderItem::Create();
    noMaterials->materials = Ref<RenderItem::MaterialArray>();
    // The item without materials goes first, so messages about the second one prove that the loop
    // did not stop at the first.
    drawer->drawList->Add(noMaterials);
    drawer->drawList->Add(bare);
    // Discards what was logged so far, so the counts below cover DrawItems alone.
    TakeLog();
    drawer->DrawItems();
    const std::string log = TakeLog();
    auto count = [&](const char* text)
    {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(RenderItemDrawer::kNoMaterialsLog), 1u);
    EXPECT_EQ(count(RenderItemDrawer::kNoPassLog), 2u) << log; // one per sub-mesh of the item after it

    // The drawer's items go with it, and each item's mesh with the item.
    Ref<ME::Mesh> mesh = bare->mesh;
    ME::Object::DestroyImmediate(Ref<ME::Object>(drawer->get_gameObject()), false);
    EXPECT_FALSE(Alive(Ref<ME::Object>(bare)));
    EXPECT_FALSE(Alive(Ref<ME::Object>(mesh)));
}

TEST_F(OverlayDisplayTest, EdgeLinesAreCappedAt65000VerticesAndEmptySelectionsGiveEmptyMeshes)
{
    Ref<SelectionHighlighter> highlighter = Highlighter();
    Ref<EditableMesh> cloud = PointCloud(2);
    struct Case
    {
        int32_t edges;
        int32_t vertices;
    };
    // Each edge takes two vertices. 40,000 edges would need 80,000, so the mesh stops at 65,000,
    // which is 32,500 whole lines; three edges give six. The case with no edges still returns an
    // item, with an empty mesh.
    for (const Case c : {Case{40000, 65000}, Case{0, 0}, Case{3, 6}})
    {
        Ref<MeshEdge::EdgeArray> edges(MeshEdge::EdgeArray::New(c.edges));
        // Every edge joins vertices 0 and 1, so the second vertex of any non-empty mesh must lie
        // at (1, 0, 0).
        for (int32_t i = 0; i < c.edges; ++i)
            (*edges)[i] = MeshEdge::Make(0, 1);
        Ref<RenderItem> item = highlighter->BuildEdgeMesh(cloud, edges);
        EXPECT_EQ(item->mesh->get_vertexCount(), c.vertices) << c.edges;
        // An empty mesh has no second vertex to read, so these checks are skipped for it.
        if (c.vertices > 0)
        {
            EXPECT_EQ(item->mesh->GetTopology(0), ME::MeshTopology::Lines);
            ExpectNear(item->mesh->get_vertices()->begin()[1], Vector3{1, 0, 0});
        }
        // The item refers to the transform of the mesh it was built from, not to the highlighter's
        // own.
        EXPECT_EQ(item->sourceTransform.Get(), cloud->get_transform().Get());
        highlighter->Pool()->Give(item);
    }
}

TEST_F(OverlayDisplayTest, VertexSquaresMarkTheSelectedGroupsAndFaceCopiesGetTheirOwnCorners)
{
    Ref<SelectionHighlighter> highlighter = Highlighter();
    Ref<EditableMesh> cloud = PointCloud(3);
    cloud->selectedVertices = ArrayOf<int32_t>({1});
    Ref<RenderItem> squares = highlighter->BuildVertexMesh(cloud);
    // Each group becomes a square of four corners and two triangles: 3 groups give 3 * 4 = 12
    // vertices and 3 * 6 = 18 indices.
    EXPECT_EQ(squares->mesh->get_vertexCount(), 12);
    EXPECT_EQ(squares->mesh->get_triangles()->GetLength(), 18);
    std::vector<Color> colors = VectorOf(squares->mesh->get_colors());
    std::vector<Vector3> normals = VectorOf(squares->mesh->get_normals());
    int32_t marked = 0;
    // Corners are laid out group by group, so selected group 1 owns vertices 4 to 7. They are
    // found by colour and must also carry 0.1 in the x of their normal.
    for (size_t i = 0; i < colors.size(); ++i)
        if (colors[i].r == highlighter->selectedVertexColor.r && colors[i].g == highlighter->selectedVertexColor.g)
        {
            ++marked;
            EXPECT_GE(i, 4u);
            EXPECT_LT(i, 8u);
            EXPECT_NEAR(normals[i].x, 0.1f, 1e-6f);
        }
    // Without this count the checks in the loop would pass even if no corner had the selected
    // colour.
    EXPECT_EQ(marked, 4);
    EXPECT_EQ(squares->mesh->get_uv2()->begin()[0].x, -1.0f);

    Ref<EditableMesh> cube = Keep(ShapeBuilder::BuildCube(Vector3{1, 1, 1}));
    cube->SelectFaceIndices(ArrayOf<int32_t>({0}));
    Ref<RenderItem> faces = highlighter->BuildFaceMesh(cube);
    // One cube face is two triangles. Each triangle corner gets its own vertex instead of sharing
    // the two on the diagonal, so there are six vertices and the indices simply run from 0 to 5.
    EXPECT_EQ(faces->mesh->get_vertexCount(), 6);
    EXPECT_EQ(VectorOf(faces->mesh->get_triangles()), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(OverlayDisplayTest, AVertexHighlightTheIndicesCannotAddressIsRefusedWithAWarning)
{
    Ref<SelectionHighlighter> highlighter = Highlighter();
    TakeLog();
    // 16,384 groups would need 65,536 vertices.
    Ref<RenderItem> refused = highlighter->BuildVertexMesh(PointCloud(16384));
    // A refusal returns an item with an empty mesh, not null, so callers can treat it like any
    // other.
    EXPECT_EQ(refused->mesh->get_vertexCount(), 0);
    EXPECT_NE(TakeLog().find(SelectionHighlighter::kTooManyVerticesWarning), std::string::npos);
    // The largest count that still fits: 16,383 * 4 = 65,532 vertices.
    Ref<RenderItem> kept = highlighter->BuildVertexMesh(PointCloud(16383));
    EXPECT_EQ(kept->mesh->get_vertexCount(), 65532);
}

TEST_F(OverlayDisplayTest, UserColoursReachTheMaterialsAndAWrongTypeIsRefused)
{
    Ref<SelectionHighlighter> highlighter = Highlighter();
    auto text = [](const char* value) { return Ref<System::String>(System::String::New(value)); };
    // The class is resolved from the argument's own type, so a Color is boxed as Color and 0.05f
    // as a float. LoadColors depends on that type, as the last check shows.
    auto boxed = [](auto value)
    {
        return Ref<System::Object>::FromObject(
            SR::RuntimeApiObjectBox(SR::ResolveClass<decltype(value)>(), &value));
    };
    Ref<HighlightPreferences> preferences(SR::New<HighlightPreferences>());
    const Color face{0.1f, 0.2f, 0.3f, 0.4f};
    preferences->Write(text("faceColor"), boxed(face));
    preferences->Write(text("edgeModeColor"), boxed(Color{0, 0, 1, 1}));
    preferences->Write(text("selectedVertexColor"), boxed(Color{1, 1, 0, 1}));
    preferences->Write(text("vertexColor"), boxed(Color{0.5f, 0.5f, 0.5f, 1}));
    preferences->Write(text("vertexHandleSize"), boxed(0.05f));
    highlighter->LoadColors(preferences);
    EXPECT_EQ(highlighter->faceMaterial->GetColor(text(SelectionHighlighter::kColorProperty)).b, face.b);
    EXPECT_EQ(highlighter->selectedVertexColor.g, 1.0f);
    EXPECT_FLOAT_EQ(SelectionHighlighter::vertexHandleSize, 0.05f);
    // The handle size is static and outlives this highlighter, so it is set again here to keep
    // 0.05 from reaching later tests.
    SelectionHighlighter::vertexHandleSize = 0.03f;

    // Replaces the colour under the same key with a float. The load must throw rather than convert
    // it.
    preferences->Write(text("vertexColor"), boxed(0.5f));
    EXPECT_THROW(highlighter->LoadColors(preferences), SR::ManagedException);
}

TEST_F(OverlayDisplayTest, RebuildFillsTheDrawListByModeAndRecyclesUpToEightItems)
{
    Ref<ME::GameObject> dormant = Keep(MakeGameObject("Dormant"));
    // Inactive before the highlighter is added, so it never wakes. Rebuild must then return early,
    // even with null edges.
    dormant->SetActive(false);
    Ref<SelectionHighlighter> asleep = AddScript<SelectionHighlighter>(dormant);
    Ref<SelectionHighlighter::MeshArray> none(SelectionHighlighter::MeshArray::New(0));
    asleep->Rebuild(none, Ref<SelectionHighlighter::EdgesPerMesh>(), 1, 0); // never enabled: nothing
    // Removed now, so that the highlighter made next is the only one in the scene.
    ME::Object::DestroyImmediate(Ref<ME::Object>(dormant), false);

    Ref<SelectionHighlighter> highlighter = Highlighter();
    const int32_t count = 5;
    Ref<SelectionHighlighter::MeshArray> meshes(SelectionHighlighter::MeshArray::New(count));
    // Runs parallel to the meshes: entry i lists the edges of mesh i. The entries are empty but
    // not null.
    Ref<SelectionHighlighter::EdgesPerMesh> edges(SelectionHighlighter::EdgesPerMesh::New(count));
    for (int32_t i = 0; i < count; ++i)
    {
        (*meshes)[i] = PointCloud(2);
        (*edges)[i] = Ref<MeshEdge::EdgeArray>(MeshEdge::EdgeArray::New(0));
    }
    struct Case
    {
        int32_t editLevel;
        int32_t mode;
        int32_t items;
    };
    // Edit level 0 and mode 1 give one item per mesh, modes 0 and 2 give two, hence 5 or 10 for
    // five meshes. The counts do not add up from case to case, because each Rebuild first clears
    // the list left by the one before.
    for (const Case c : {Case{0, 0, 5}, Case{1, 1, 5}, Case{1, 0, 10}, Case{1, 2, 10}})
    {
        highlighter->Rebuild(meshes, edges, c.editLevel, c.mode);
        EXPECT_EQ(highlighter->drawer->drawList->get_Count(), c.items) << c.editLevel << c.mode;
    }
    // The ten items go back: the pool keeps eight and destroys two.
    Mirel::ScriptRuntime::TracedVector<Ref<RenderItem>> handed;
    // Holds references to the ten items before the next Rebuild takes them off the list, so that
    // their fate can be checked.
    for (int32_t i = 0; i < 10; ++i)
        handed.push_back(highlighter->drawer->drawList->get_Item(i));
    // With no meshes nothing new is added, so this call only hands back the old items. All ten
    // were in use and the pool was empty, so eight fit and two are destroyed.
    highlighter->Rebuild(none, edges, 0, 0);
    EXPECT_EQ(highlighter->Pool()->Count(), 8);
    int32_t destroyed = 0;
    for (const Ref<RenderItem>& item : handed)
        destroyed += Alive(Ref<ME::Object>(item)) ? 0 : 1;
    EXPECT_EQ(destroyed, 2);
}
} // namespace
} // namespace mesh_test::overlay_display
