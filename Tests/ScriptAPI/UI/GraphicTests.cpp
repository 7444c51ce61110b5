/*
 * Checks how a graphic marks itself dirty, is rebuilt and uploaded by a pass, answers raycasts,
 * fades its colour and is registered with its canvas. A change sets a dirty flag and puts the
 * graphic into the rebuild queue; Pass works the queue off, builds the mesh, uploads it with the
 * material to the native canvas renderer and clears the flags. Flag and queue are separate states,
 * and several tests rely on one being set without the other. A new graphic starts fully marked, so
 * most tests run a Pass first and then look at the effect of a single change.
 */
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptAPI/Canvas/CanvasGroup.h"
#include "ScriptAPI/UI/CanvasUpdateRegistry.h"
#include "ScriptAPI/UI/Graphic.h"
#include "ScriptAPI/UI/GraphicRegistry.h"
#include "ScriptAPI/UI/ListPool.h"
#include "Tests/ScriptAPI/UI/UIGraphicFixture.h"
#include "Tests/ScriptAPI/UI/UIGraphicTestScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui_graphic_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::UI::CanvasUpdateRegistry;
using ME::UI::Graphic;
using ME::UI::GraphicRegistry;

// The queue holds canvas elements, so the graphic is looked up through that interface.
bool Queued(const Ref<Graphic>& graphic)
{
    return CanvasUpdateRegistry::get_instance()->m_GraphicRebuildQueue->Contains(Ref<ME::UI::ICanvasElement>(graphic));
}

::UI::CanvasRenderer& NativeRenderer(const Ref<Graphic>& graphic)
{
    // The pointer is followed without a check, so the graphic must have its canvas renderer.
    return *ScriptingObjectToNativeOrNull<::UI::CanvasRenderer>(graphic->get_canvasRenderer().GetObject());
}

using GraphicTest = UIGraphicTest;

TEST_F(GraphicTest, OnlyAColourThatDiffersQueuesARebuild)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<QuadGraphic> graphic = MakeGraphic<QuadGraphic>("Quad", canvas, 100, 50);
    EXPECT_TRUE(Queued(graphic)) << "enabling marks everything";
    Pass();
    // These stop the test on failure: if the graphic were still queued or marked, the checks on a
    // single change below would mean nothing.
    ASSERT_FALSE(Queued(graphic));
    ASSERT_FALSE(graphic->m_VertsDirty);

    // The colour the graphic already has, so setting it changes nothing.
    graphic->set_color(ME::Color{1, 1, 1, 1});
    EXPECT_FALSE(Queued(graphic));
    EXPECT_FALSE(graphic->m_VertsDirty);
    // This is the largest float below 1. One step in the last bit must count, so the colours are
    // compared exactly and not with a tolerance.
    graphic->set_color(ME::Color{1, 1, 1, 0.99999994f});
    EXPECT_TRUE(Queued(graphic));
    EXPECT_TRUE(graphic->m_VertsDirty);
    // The colour is carried by the vertices, so the material needs no new upload.
    EXPECT_FALSE(graphic->m_MaterialDirty);
}

// The pass builds the quad, hands it to every mesh modifier on the object and uploads mesh and
// material; a rect of negative width gives the modifiers an empty mesh.
TEST_F(GraphicTest, APassBuildsTheMeshThroughTheModifiersAndUploadsIt)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    // The modified field is the call the counting modifier records: the number of vertices it was
    // given, or "mesh" when it was handed the mesh itself. The vertices field is what the work
    // mesh holds after the pass.
    struct Case
    {
        float width;
        bool legacy;
        const char* modified;
        int32_t vertices;
    };
    // The legacy path hands the modifiers the mesh itself. The work mesh keeps what the last
    // graphic uploaded.
    const Case cases[] = {
        {100, false, "modify:4", 4},
        {-10, false, "modify:0", 0},
        {100, true, "modify:mesh", 4},
        {-10, true, "modify:mesh", 0},
    };
    for (const Case& c : cases)
    {
        // The sign tells the two paths apart, as widths alone come twice: the four cases show as
        // 100, -10, -100 and 10.
        SCOPED_TRACE(c.width * (c.legacy ? -1 : 1));
        Ref<QuadGraphic> graphic = MakeGraphic<QuadGraphic>("Quad", canvas, c.width, 50);
        // Set before the pass, since the graphic is queued from its creation and the pass is where
        // the path is chosen.
        graphic->set_useLegacyMeshGeneration(c.legacy);
        AddScript<CountingMeshModifier>(graphic->get_gameObject());
        ui_test::TakeCalls();
        Pass();
        // The graphics of the earlier cases are still on the canvas but no longer queued, so one
        // modifier call is expected and not one for each graphic made so far.
        EXPECT_EQ(ui_test::TakeCalls(), std::vector<std::string>{c.modified});
        EXPECT_FALSE(graphic->m_VertsDirty);
        EXPECT_FALSE(graphic->m_MaterialDirty);
        // The work mesh is shared by the graphics, so it is read straight after the pass that
        // filled it.
        EXPECT_EQ(Graphic::get_workerMesh()->get_vertexCount(), c.vertices);
        ::UI::CanvasRenderer& native = NativeRenderer(graphic);
        ASSERT_EQ(native.GetMaterialCount(), 1);
        // The renderer must hold the material meant for rendering, and the two sides are compared
        // by instance ID.
        EXPECT_EQ(native.GetMaterialID(0), graphic->get_materialForRendering()->EngineObjectGetInstanceID());
    }
    EXPECT_EQ(m_Log.Text(), "");
    // The old members the legacy path keeps carry their notes.
    EXPECT_STREQ(Graphic::kFillVerticesObsoleteNote, "Use OnPopulateMesh instead.");
    EXPECT_STREQ(Graphic::kPopulateMeshObsoleteNote, "Use OnPopulateMesh(VertexHelper vh) instead.");
}

// SetAllDirty tells the layout, vertex and material listeners in that order; a resize marks the
// mesh and asks for a layout; a listener taken off hears nothing more.
TEST_F(GraphicTest, DirtyListenersHearEachMarkAndAResizeAsksForMeshAndLayout)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<QuadGraphic> graphic = MakeGraphic<QuadGraphic>("Quad", canvas, 100, 50);
    // Clears the marks from the creation before the listeners are added.
    Pass();
    using Callback = Graphic::Callback;
    // The delegates are kept in variables because the same ones are needed to unregister them at
    // the end.
    Ref<Callback> layout = Callback::FromLambda([] { ui_test::Calls().push_back("layout"); });
    Ref<Callback> vertices = Callback::FromLambda([] { ui_test::Calls().push_back("vertices"); });
    Ref<Callback> material = Callback::FromLambda([] { ui_test::Calls().push_back("material"); });
    graphic->RegisterDirtyLayoutCallback(layout);
    graphic->RegisterDirtyVerticesCallback(vertices);
    graphic->RegisterDirtyMaterialCallback(material);
    ui_test::TakeCalls();
    graphic->SetAllDirty();
    EXPECT_EQ(ui_test::TakeCalls(), (std::vector<std::string>{"layout", "vertices", "material"}));
    // Without this pass the flags from SetAllDirty would still be set, and the resize could not be
    // seen to mark the mesh and leave the material alone.
    Pass();

    graphic->get_rectTransform()->set_sizeDelta(ME::Vector2{120, 50});
    // A resize tells the vertex listeners before the layout ones, the other way round from
    // SetAllDirty.
    EXPECT_EQ(ui_test::TakeCalls(), (std::vector<std::string>{"vertices", "layout"}));
    EXPECT_TRUE(graphic->m_VertsDirty);
    EXPECT_FALSE(graphic->m_MaterialDirty);

    graphic->UnregisterDirtyLayoutCallback(layout);
    graphic->UnregisterDirtyVerticesCallback(vertices);
    graphic->UnregisterDirtyMaterialCallback(material);
    graphic->SetAllDirty();
    EXPECT_EQ(ui_test::TakeCalls(), std::vector<std::string>{});
}

TEST_F(GraphicTest, ADisabledGraphicMarksNothingAndIsRebuiltOnceEnabled)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<QuadGraphic> graphic = MakeGraphic<QuadGraphic>("Quad", canvas, 100, 50);
    Pass();
    graphic->set_enabled(false);
    EXPECT_EQ(NativeRenderer(graphic).GetMaterialCount(), 0) << "disabling clears the renderer";
    // On a disabled graphic the call has no effect at all: neither a flag nor a place in the queue
    // may remain.
    graphic->SetAllDirty();
    EXPECT_FALSE(graphic->m_VertsDirty);
    EXPECT_FALSE(graphic->m_MaterialDirty);
    EXPECT_FALSE(Queued(graphic));

    // Enabling marks mesh and material by itself, which makes up for the marks refused while it
    // was disabled and for the cleared renderer.
    graphic->set_enabled(true);
    EXPECT_TRUE(graphic->m_VertsDirty);
    EXPECT_TRUE(graphic->m_MaterialDirty);
    Pass();
    EXPECT_FALSE(graphic->m_VertsDirty);
    EXPECT_EQ(NativeRenderer(graphic).GetMaterialCount(), 1);
}

TEST_F(GraphicTest, ACulledGraphicKeepsItsMarksUntilAPassAfterItIsShownAgain)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<QuadGraphic> graphic = MakeGraphic<QuadGraphic>("Quad", canvas, 100, 50);
    // Culled before the first pass, so the marks from the creation are still pending when that
    // pass reaches it.
    graphic->get_canvasRenderer()->set_cull(true);
    Pass();
    EXPECT_TRUE(graphic->m_VertsDirty);
    EXPECT_TRUE(graphic->m_MaterialDirty);
    EXPECT_FALSE(Queued(graphic)) << "the pass let it go";

    // Showing the graphic again does not queue it. It keeps its marks but waits until something
    // registers it once more.
    graphic->get_canvasRenderer()->set_cull(false);
    Pass();
    EXPECT_TRUE(graphic->m_VertsDirty) << "not queued again, so not rebuilt";
    // Puts the graphic back into the queue. The material flag was never cleared, so the same
    // rebuild uploads mesh and material, although the vertices alone are marked here.
    graphic->SetVerticesDirty();
    Pass();
    EXPECT_FALSE(graphic->m_VertsDirty);
    EXPECT_FALSE(graphic->m_MaterialDirty);
}

// A graphic whose mesh cannot be built is logged once, keeps its mark, and neither stops the pass
// nor leaves the registry in its render stages or a pooled list out.
TEST_F(GraphicTest, AMeshThatRaisesIsLoggedAndLeavesNothingBehind)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<QuadGraphic> failing = MakeGraphic<QuadGraphic>("Failing", canvas, 100, 50);
    // Made after the failing one, on the same canvas and rebuilt in the same pass; its cleared
    // flag shows that the pass went on.
    Ref<QuadGraphic> next = MakeGraphic<QuadGraphic>("Next", canvas, 100, 50);
    failing->raiseWhileBuilding = true;
    using Components = ME::UI::ListPool<Ref<ME::Component>>;
    Pass();
    // The number of component lists taken from the pool and not given back, read after the failing
    // pass. The good pass below must leave it unchanged.
    const int32_t activeLists = Components::s_ListPool.Value()->get_countActive();
    EXPECT_EQ(LogCount("the mesh cannot be built"), 1);
    EXPECT_TRUE(failing->m_VertsDirty);
    EXPECT_FALSE(next->m_VertsDirty);
    EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingGraphics());

    failing->raiseWhileBuilding = false;
    // The failed graphic is still marked but no longer queued, so it has to be marked again to get
    // into the next pass.
    failing->SetVerticesDirty();
    EXPECT_TRUE(Queued(failing)) << "a registration after the pass is accepted";
    Pass();
    EXPECT_FALSE(failing->m_VertsDirty);
    EXPECT_EQ(Components::s_ListPool.Value()->get_countActive(), activeLists);
    // Still 1 after the second pass: the earlier failure is not reported again.
    EXPECT_EQ(LogCount("the mesh cannot be built"), 1);
}

// Canvas groups on the way up: a group that ignores its parents lets a refusing parent group
// pass; a canvas that sorts on its own ends the walk at its object.
TEST_F(GraphicTest, RaycastAsksTheFiltersUpToTheFirstCanvasThatSortsOnItsOwn)
{
    struct Case
    {
        const char* name;
        bool ownIgnoresParents;
        bool parentBlocks;
        bool expected;
    };
    // In the first two cases the parent group refuses. The graphic's own group lets the ray
    // through when it ignores its parents and passes the refusal on when it does not. In the third
    // nobody refuses.
    const Case cases[] = {
        {"ignoring parents", true, false, true},
        {"inheriting", false, false, false},
        {"both pass", false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ME::Canvas> canvas = MakeCanvas();
        Ref<ME::RectTransform> parent = MakeRect("Parent", canvas->get_transform());
        auto* parentGroup = ScriptingObjectToNativeOrNull<::UI::CanvasGroup>(
            parent->get_gameObject()->AddComponent(SR::TypeOf<ME::CanvasGroup>()).GetObject());
        // Blocking is set on the native group, which is why the new script component is turned
        // into its native object first.
        parentGroup->SetBlocksRaycasts(c.parentBlocks);
        Ref<QuadGraphic> graphic = MakeGraphic<QuadGraphic>("Quad", parent, 100, 50);
        auto* ownGroup = ScriptingObjectToNativeOrNull<::UI::CanvasGroup>(
            graphic->get_gameObject()->AddComponent(SR::TypeOf<ME::CanvasGroup>()).GetObject());
        ownGroup->SetIgnoreParentGroups(c.ownIgnoresParents);
        EXPECT_EQ(graphic->Raycast(ME::Vector2{0, 0}, nullptr), c.expected);
    }

    Ref<ME::Canvas> root = MakeCanvas();
    Ref<FixedRaycastFilter> above = AddScript<FixedRaycastFilter>(root->get_gameObject());
    // The filter on the root canvas refuses, so the result of the raycast tells whether the walk
    // got as far as the root. The filter beside the nested canvas is left to accept.
    above->accept = false;
    above->label = System::String::New("above");
    Ref<ME::RectTransform> nested = MakeRect("Nested", root->get_transform());
    auto nestedCanvas = SR::RefCast<ME::Canvas>(nested->get_gameObject()->AddComponent(SR::TypeOf<ME::Canvas>()));
    Ref<FixedRaycastFilter> beside = AddScript<FixedRaycastFilter>(nested->get_gameObject());
    beside->label = System::String::New("beside");
    Ref<QuadGraphic> graphic = MakeGraphic<QuadGraphic>("Quad", nested, 100, 50);
    ui_test::TakeCalls();
    EXPECT_FALSE(graphic->Raycast(ME::Vector2{0, 0}, nullptr)) << "without its own sorting the walk goes on";
    // The filters are asked from the graphic upwards, so the nested one comes before the one on
    // the root.
    EXPECT_EQ(ui_test::TakeCalls(), (std::vector<std::string>{"beside:asked", "above:asked"}));
    // Now the walk ends at the nested canvas. The refusing filter on the root is no longer asked,
    // which turns the result to true.
    nestedCanvas->set_overrideSorting(true);
    EXPECT_TRUE(graphic->Raycast(ME::Vector2{0, 0}, nullptr));
    EXPECT_EQ(ui_test::TakeCalls(), std::vector<std::string>{"beside:asked"}) << "the canvas's own object still counts";

    // The same raycast passed a moment ago, so the refusal comes from the graphic being disabled.
    graphic->set_enabled(false);
    EXPECT_FALSE(graphic->Raycast(ME::Vector2{0, 0}, nullptr));
}

TEST_F(GraphicTest, CrossFadesMoveTheRendererColourAndOnlyTheChannelsAsked)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<QuadGraphic> graphic = MakeGraphic<QuadGraphic>("Quad", canvas, 100, 50);
    Pass();
    Ref<ME::CanvasRenderer> renderer = graphic->get_canvasRenderer();
    // The colour channels differ from one another, so a channel that is changed or swapped by
    // mistake shows up.
    renderer->SetColor(ME::Color{1.0f, 0.5f, 0.25f, 1.0f});

    // With a duration of 0 the fade is done at once, so the new colour can be read without running
    // a frame.
    graphic->CrossFadeAlpha(0.5f, 0.0f, true);
    ME::Color c = renderer->GetColor();
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.5f);
    EXPECT_EQ(c.b, 0.25f);
    EXPECT_EQ(c.a, 0.5f);
    EXPECT_FALSE(Queued(graphic)) << "the stored colour and the mesh stay";

    // The last two arguments switch alpha and RGB. Both are off, so the alpha of 0 in the target
    // must not reach the renderer.
    graphic->CrossFadeColor(ME::Color{0, 0, 0, 0}, 0.0f, true, false, false);
    EXPECT_EQ(renderer->GetColor().a, 0.5f) << "with neither channel set nothing fades";
    // The RGB argument is left at its default, which is on. The colour goes to green while the
    // alpha stays at 0.5, not the 0 of the target.
    graphic->CrossFadeColor(ME::Color{0, 1, 0, 0}, 0.0f, true, false);
    c = renderer->GetColor();
    EXPECT_EQ(c.r, 0.0f);
    EXPECT_EQ(c.g, 1.0f);
    EXPECT_EQ(c.a, 0.5f) << "RGB only";
    // The fade moved the renderer's colour alone: red is 0 there but still 1 in the graphic's own
    // colour.
    EXPECT_EQ(graphic->get_color().r, 1.0f);
}

TEST_F(GraphicTest, TheRegistryKeepsACanvassGraphicsAndItsSetOnceMade)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<ME::Canvas> bare = MakeCanvas("Bare");
    Ref<QuadGraphic> first = MakeGraphic<QuadGraphic>("First", canvas, 10, 10);
    Ref<QuadGraphic> second = MakeGraphic<QuadGraphic>("Second", canvas, 10, 10);
    auto graphics = GraphicRegistry::GetGraphicsForCanvas(canvas);
    ASSERT_EQ(graphics->Count(), 2);
    // The graphics come in the order in which they were added.
    EXPECT_EQ((*graphics)[0].GetObject(), first.GetObject());

    auto empty = GraphicRegistry::GetGraphicsForCanvas(bare);
    EXPECT_EQ(empty->Count(), 0);
    // Asking for no canvas and for a canvas that never had a graphic gives the same list object,
    // not just two empty lists.
    EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(nullptr).GetObject(), empty.GetObject()) << "the shared empty list";

    // Disabling takes a graphic out of its canvas's set. The set itself stays once it is made, so
    // the list is empty but is not the shared one.
    first->set_enabled(false);
    second->set_enabled(false);
    Ref<GraphicRegistry::GraphicList> emptied = GraphicRegistry::GetGraphicsForCanvas(canvas);
    EXPECT_EQ(emptied->Count(), 0);
    EXPECT_NE(emptied.GetObject(), empty.GetObject()) << "the canvas keeps its own set";

    // A graphic moved under another canvas leaves the first one's set.
    first->set_enabled(true);
    // The registry and the graphic's cached canvas follow the new parent at once, with no pass in
    // between.
    first->get_transform()->SetParent(bare->get_transform(), false);
    EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(canvas)->Count(), 0);
    EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(bare)->Count(), 1);
    EXPECT_EQ(first->get_canvas().GetObject(), bare.GetObject());
}

} // namespace
} // namespace ui_graphic_test
