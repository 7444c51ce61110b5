/*
 * Checks how UI::CanvasRenderer state reaches the per-canvas data: setters mark dirty flags,
 * Update() syncs the changes, and the tests then read entries, totals and depths from the bound
 * canvas. The fixture makes one overlay canvas before each test, and elements are normally
 * parented to it through MakeElement. Bindings, entries and depths are only as fresh as the last
 * Update(), so a test that changes something must call it before checking them. Dirty flags work
 * the other way round: they are read before Update(), which clears them.
 */
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Materials/Material.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <string>
#include <vector>

namespace
{
using UI::Canvas;
using UI::CanvasRenderer;

class CanvasRendererTest : public CanvasTest
{
protected:
    void SetUp() override { m_Canvas = &MakeCanvas("Canvas", UI::Canvas::kScreenSpaceOverlay); }
    // Goes through the renderer's own binding, so the renderer must have been bound by an earlier
    // Update(). The result refers into the canvas's entry list, whose length and order can change
    // with the hierarchy; fetch it again after each update.
    const CanvasEntry& EntryOf(CanvasRenderer& renderer, bool pop = false)
    {
        const UI::CanvasRendererBinding& binding = pop ? renderer.GetPopBinding() : renderer.GetMainBinding();
        EXPECT_TRUE(binding.IsBound());
        return binding.canvasData->entries[size_t(binding.entryIndex)];
    }
    UI::CanvasData& Data() { return m_Canvas->GetCanvasData(); }

    // Not owned here: MakeCanvas also records the canvas's game object in m_Objects, and TearDown
    // destroys it from there.
    UI::Canvas* m_Canvas = nullptr;
};
} // namespace

// More than eight sub-meshes: the warning (with 8) once per SetMesh, all descriptors kept, eight in
// the entry, and as many instructions as materials allow.
TEST_F(CanvasRendererTest, SubMeshesBeyondEightAreWarnedAboutAndLeftOut)
{
    CanvasRenderer& renderer = MakeElement("Element", GameObjectOf(*m_Canvas));
    Mesh& nine = MakeQuadMesh(10, 10, 9);
    renderer.SetMaterialCount(9);
    LogCapture log;
    renderer.SetMesh(&nine);
    // Passing the mesh that is already set still warns, hence two messages below.
    renderer.SetMesh(&nine);
    EXPECT_EQ(CountOf(log.Text(), "Mesh has more than the 8 submeshes. Extra submeshes will be ignored."), 2u);
    EXPECT_EQ(renderer.GetSubMeshes().size(), 9u);
    Update();
    const CanvasEntry& entry = EntryOf(renderer);
    EXPECT_EQ(entry.instructionCount, 8);
    // The last entry slot belongs to the eighth sub-mesh; the ninth has none. All nine share the
    // same four vertices, yet the vertex total counts them once per sub-mesh kept.
    EXPECT_EQ(entry.subMeshes[7].indexCount, 6u);
    // 8 sub-meshes of 4 vertices and 6 indices each.
    EXPECT_EQ(Data().vertexTotal, 32u);
    EXPECT_EQ(Data().indexTotal, 48u);

    Mesh& one = MakeQuadMesh(10, 10, 1);
    // Drops the two earlier warnings, so the empty text below speaks for the one-sub-mesh mesh
    // alone.
    log.Clear();
    renderer.SetMesh(&one);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(CanvasRendererTest, InstructionCountIsTheLeastOfMaterialsAndSubMeshes)
{
    struct Case
    {
        uint32_t subMeshes;
        int32_t materials;
        int32_t expected;
    };
    // In order: a spare material adds nothing, no materials means no instructions, three materials
    // limit five sub-meshes to three, and nine of both stop at the limit of eight.
    const Case cases[] = {{1, 2, 1}, {1, 0, 0}, {5, 3, 3}, {9, 9, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // Elements from earlier cases stay under the canvas until TearDown, so the check reads
        // this renderer's entry and not the canvas totals.
        CanvasRenderer& renderer = MakeElement("Element", GameObjectOf(*m_Canvas));
        renderer.SetMesh(&MakeQuadMesh(4, 4, c.subMeshes));
        renderer.SetMaterialCount(c.materials);
        Update();
        EXPECT_EQ(EntryOf(renderer).instructionCount, c.expected);
    }
}

TEST_F(CanvasRendererTest, MaterialIndexOutOfBoundsIsLoggedAndChangesNothing)
{
    CanvasRenderer& renderer = MakeElement("Element", GameObjectOf(*m_Canvas));
    Mirel::Material& material = MakeMaterial();
    renderer.SetMaterialCount(2);
    // Clears the flags raised by SetMaterialCount; otherwise the zero check below could not show
    // that the rejected calls marked nothing.
    Update();
    LogCapture log;
    // With a count of 2 the valid indices are 0 and 1, so 2 is the first one past the end. Three
    // bad indices through two setters give the six messages.
    for (int32_t index : {2, -1, 100})
    {
        renderer.SetMaterial(&material, index);
        renderer.SetPopMaterial(&material, index);
    }
    EXPECT_EQ(CountOf(log.Text(), "Failed setting material. Index is out of bounds."), 6u);
    EXPECT_EQ(renderer.GetDirtyFlags(), 0u);
    // A slot that was never given a material reports ID 0.
    EXPECT_EQ(renderer.GetMaterialID(0), 0);
    renderer.SetMaterial(&material, 1);
    EXPECT_EQ(renderer.GetMaterialID(1), material.GetInstanceID());
    EXPECT_EQ(renderer.GetDirtyFlags(), CanvasRenderer::kDirtyBatchRebuild | CanvasRenderer::kDirtyMaterials);
    Update();
    EXPECT_EQ(EntryOf(renderer).materialIds[1], material.GetInstanceID());
}

// What each setter marks after a sync left the flags clear.
TEST_F(CanvasRendererTest, SettersMarkWhatTheSyncCopies)
{
    // Gives the renderer a known state first, because the "same ..." rows only mean something
    // against values already set and synced.
    CanvasRenderer& renderer = MakeElement("Element", GameObjectOf(*m_Canvas));
    renderer.SetMesh(&MakeQuadMesh(4, 4));
    renderer.SetMaterialCount(1);
    renderer.SetColor(ColorRGBAf(1, 0, 0, 1));
    renderer.SetTexture(nullptr);
    renderer.EnableRectClipping(Rectf{0, 0, 5, 5});
    Update();
    struct Case
    {
        const char* what;
        void (*change)(CanvasRenderer&);
        uint16_t expected;
    };
    // The rows run in order on one renderer and build on each other: "clip off" needs the clipping
    // left on by the rows before it, and the rows after "cull" run on a culled renderer. Setting
    // an equal colour still marks flags, while an equal texture, clip rect or material count marks
    // none. Each non-zero mask contains 0x800.
    const Case cases[] = {
        {"same colour", [](CanvasRenderer& r) { r.SetColor(ColorRGBAf(1, 0, 0, 1)); }, 0x840},
        {"same texture", [](CanvasRenderer& r) { r.SetTexture(nullptr); }, 0},
        {"cull", [](CanvasRenderer& r) { r.SetCull(true); }, 0xa00},
        {"same clip rect", [](CanvasRenderer& r) { r.EnableRectClipping(Rectf{0, 0, 5, 5}); }, 0},
        {"other clip rect", [](CanvasRenderer& r) { r.EnableRectClipping(Rectf{0, 0, 6, 5}); }, 0x810},
        {"clip off", [](CanvasRenderer& r) { r.DisableRectClipping(); }, 0x810},
        {"same material count", [](CanvasRenderer& r) { r.SetMaterialCount(1); }, 0},
        {"mesh", [](CanvasRenderer& r) { r.SetMesh(nullptr); }, 0x825},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.change(renderer);
        EXPECT_EQ(renderer.GetDirtyFlags(), c.expected);
        // Clears the flags, so the next row sees only its own.
        Update();
    }
}

TEST_F(CanvasRendererTest, CulledRendererContributesNothingAndClearMoves)
{
    CanvasRenderer& renderer = MakeElement("Element", GameObjectOf(*m_Canvas));
    renderer.SetMesh(&MakeQuadMesh(4, 4));
    renderer.SetMaterialCount(1);
    Update();
    EXPECT_EQ(Data().vertexTotal, 4u);
    renderer.SetCull(true);
    Update();
    // Culling takes the geometry out of the totals but keeps the entry, which is still bound and
    // carries the cull flag.
    EXPECT_EQ(Data().vertexTotal, 0u);
    EXPECT_EQ(Data().indexTotal, 0u);
    EXPECT_EQ(EntryOf(renderer).cull, 1);
    renderer.SetCull(false);
    Update();
    // The mesh was not set again: clearing the cull flag is enough to bring its six indices back.
    EXPECT_EQ(Data().indexTotal, 6u);

    EXPECT_FALSE(renderer.GetHasMoved());
    // Clear raises the moved flag until the next update and also drops the mesh, so the entry ends
    // with no mesh data.
    renderer.Clear();
    EXPECT_TRUE(renderer.GetHasMoved());
    Update();
    EXPECT_FALSE(renderer.GetHasMoved());
    EXPECT_EQ(Data().vertexTotal, 0u);
    EXPECT_EQ(EntryOf(renderer).meshData, nullptr);
}

TEST_F(CanvasRendererTest, UnboundRendererHasNoDepth)
{
    GameObject& loose = CreateGameObject("Loose", "RectTransform", "CanvasRenderer", nullptr);
    // Made without MakeElement, which needs a parent, so it has to be recorded by hand for
    // TearDown to destroy it.
    m_Objects.push_back(&loose);
    CanvasRenderer& renderer = *loose.QueryComponent<CanvasRenderer>();
    // Leaves the renderer dirty, so the update meets a changed renderer that has no canvas to sync
    // to.
    renderer.SetColor(ColorRGBAf(0, 1, 0, 1));
    Update();
    EXPECT_EQ(renderer.GetAbsoluteDepth(), -1);
    EXPECT_EQ(renderer.GetCanvas(), nullptr);
}

// A pop instruction: the renderer's entry, its children's, then its pop entry; its counts twice.
TEST_F(CanvasRendererTest, PopEntryFollowsTheChildren)
{
    // Creation order sets sibling order here, and with it the expected entry indices.
    CanvasRenderer& mask = MakeElement("Mask", GameObjectOf(*m_Canvas));
    CanvasRenderer& child = MakeElement("Child", GameObjectOf(mask));
    CanvasRenderer& sibling = MakeElement("Sibling", GameObjectOf(*m_Canvas));
    for (CanvasRenderer* r : {&mask, &child, &sibling})
    {
        r->SetMesh(&MakeQuadMesh(4, 4));
        r->SetMaterialCount(1);
    }
    mask.SetHasPopInstruction(true);
    Update();
    ASSERT_EQ(Data().entries.size(), 4u);
    EXPECT_EQ(mask.GetMainBinding().entryIndex, 0);
    EXPECT_EQ(child.GetMainBinding().entryIndex, 1);
    EXPECT_EQ(mask.GetPopBinding().entryIndex, 2);
    EXPECT_EQ(sibling.GetMainBinding().entryIndex, 3);
    // The mask's 4 vertices count twice, for its main and pop entries; with 4 each from the child
    // and the sibling that makes 16.
    EXPECT_EQ(Data().vertexTotal, 4u * 2 + 4u + 4u);
    EXPECT_EQ(mask.GetAbsoluteDepth(), 0);
    EXPECT_EQ(child.GetAbsoluteDepth(), 1);
    // The pop entry takes up a depth of its own, so the sibling lands on 3 and not 2.
    EXPECT_EQ(sibling.GetAbsoluteDepth(), 3);

    mask.SetHasPopInstruction(false);
    Update();
    EXPECT_EQ(Data().entries.size(), 3u);
    EXPECT_FALSE(mask.GetPopBinding().IsBound());
    // Without the pop entry each of the three quads counts once, 3 * 4 = 12.
    EXPECT_EQ(Data().vertexTotal, 12u);
}

// Moving an element to another canvas's hierarchy binds it there at the next update, and its old
// canvas lets it go; moving it out of every canvas leaves it unbound.
TEST_F(CanvasRendererTest, ReparentedElementFollowsItsNearestCanvas)
{
    Canvas& other = MakeCanvas("Other", Canvas::kScreenSpaceOverlay);
    CanvasRenderer& renderer = MakeElement("Element", GameObjectOf(*m_Canvas));
    renderer.SetMesh(&MakeQuadMesh(4, 4));
    renderer.SetMaterialCount(1);
    Update();
    ASSERT_EQ(renderer.GetCanvas(), m_Canvas);
    EXPECT_EQ(Data().entries.size(), 1u);

    // Only the parent changes; the mesh and material count set earlier must arrive in the other
    // canvas without being set again.
    GameObjectOf(renderer).GetTransform().SetParent(GameObjectOf(other).GetTransformPtr(), kLocalPositionStays);
    Update();
    EXPECT_EQ(renderer.GetCanvas(), &other);
    EXPECT_TRUE(Data().entries.empty());
    EXPECT_EQ(Data().vertexTotal, 0u);
    ASSERT_EQ(other.GetCanvasData().entries.size(), 1u);
    EXPECT_EQ(other.GetCanvasData().vertexTotal, 4u);
    EXPECT_EQ(renderer.GetMainBinding().canvasData, &other.GetCanvasData());

    // The element becomes a root with no canvas above it, so TearDown destroys it on its own and
    // not along with a canvas.
    GameObjectOf(renderer).GetTransform().SetParent(nullptr, kLocalPositionStays);
    Update();
    EXPECT_EQ(renderer.GetCanvas(), nullptr);
    EXPECT_FALSE(renderer.GetMainBinding().IsBound());
    EXPECT_TRUE(other.GetCanvasData().entries.empty());
    EXPECT_EQ(renderer.GetAbsoluteDepth(), -1);
}
