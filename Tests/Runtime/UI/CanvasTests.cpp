#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

namespace
{
using UI::Canvas;
using CanvasComponentTest = CanvasTest;

int32_t PlaceholderCount(Canvas& canvas)
{
    int32_t count = 0;
    for (const CanvasEntry& entry : canvas.GetCanvasData().entries)
        count += entry.nestedCanvas;
    return count;
}
} // namespace

TEST_F(CanvasComponentTest, NestedCanvasHoldsAPlaceholderUnlessItOverridesSorting)
{
    Canvas& root = MakeCanvas("Root", Canvas::kScreenSpaceOverlay);
    MakeElement("Before", GameObjectOf(root)).SetMaterialCount(1);
    Canvas& nested = MakeCanvas("Nested", Canvas::kScreenSpaceOverlay, &GameObjectOf(root));
    MakeElement("Inside", GameObjectOf(nested)).SetMaterialCount(1);
    Update();
    EXPECT_EQ(nested.GetParentCanvas(), &root);
    EXPECT_EQ(&nested.GetRootCanvas(), &root);
    EXPECT_FALSE(nested.IsRootCanvas());
    EXPECT_EQ(PlaceholderCount(root), 1);
    EXPECT_EQ(root.GetChildCanvases().size(), 1u);
    EXPECT_EQ(nested.GetRenderOrder(), int32_t(UI::GetCanvasManagerPtr()->GetRootCanvases().size()));

    nested.SetOverrideSorting(true);
    Update();
    EXPECT_EQ(PlaceholderCount(root), 0);
    EXPECT_TRUE(root.GetChildCanvases().empty());
    const auto& roots = UI::GetCanvasManagerPtr()->GetRootCanvases();
    EXPECT_NE(std::find(roots.begin(), roots.end(), &nested), roots.end());
    // Its own sorting now, still placed inside its parent.
    nested.SetSortingOrder(5);
    EXPECT_EQ(nested.GetSortingOrder(), 5);
    EXPECT_EQ(root.GetSortingOrder(), 0);

    nested.SetOverrideSorting(false);
    Update();
    EXPECT_EQ(PlaceholderCount(root), 1);
    EXPECT_EQ(std::find(roots.begin(), roots.end(), &nested), roots.end());
    // A nested canvas that does not override sorting takes its root's order and ignores its own.
    nested.SetSortingOrder(9);
    EXPECT_EQ(nested.GetSortingOrder(), 0);

    // A nested canvas without an active renderer below it leaves no placeholder, and its place
    // comes after the placed ones.
    Canvas& empty = MakeCanvas("Empty", Canvas::kScreenSpaceOverlay, &GameObjectOf(root));
    Update();
    EXPECT_EQ(PlaceholderCount(root), 1);
    EXPECT_EQ(empty.GetNestedOrder(), -1.0f);
    EXPECT_EQ(root.GetChildCanvases().size(), 2u);
    EXPECT_EQ(root.GetChildCanvases()[1], &empty);
}

// A nested canvas whose parent canvas is destroyed takes the next canvas above as its parent, or
// becomes a root of its own when there is none, and is batched and drawn from there.
TEST_F(CanvasComponentTest, NestedCanvasOutlivesItsDestroyedParentCanvas)
{
    Mirel::Material& material = MakeMaterial();
    Mesh& quad = MakeQuadMesh(100, 50);
    const auto addElement = [&](Canvas& canvas) {
        UI::CanvasRenderer& element = MakeElement("Element", GameObjectOf(canvas));
        element.SetMesh(&quad);
        element.SetMaterialCount(1);
        element.SetMaterial(&material, 0);
    };
    Canvas& root = MakeCanvas("Root", Canvas::kScreenSpaceOverlay);
    Canvas& middle = MakeCanvas("Middle", Canvas::kScreenSpaceOverlay, &GameObjectOf(root));
    Canvas& inner = MakeCanvas("Inner", Canvas::kScreenSpaceOverlay, &GameObjectOf(middle));
    // One that overrides sorting is listed as a root, yet placed inside its parent.
    Canvas& sorted = MakeCanvas("Sorted", Canvas::kScreenSpaceOverlay, &GameObjectOf(middle));
    sorted.SetOverrideSorting(true);
    addElement(middle);
    addElement(inner);
    Update();
    ASSERT_EQ(inner.GetParentCanvas(), &middle);
    ASSERT_EQ(sorted.GetParentCanvas(), &middle);

    DestroyObjectHighLevel(&middle);
    Update();
    EXPECT_EQ(inner.GetParentCanvas(), &root);
    ASSERT_EQ(root.GetChildCanvases().size(), 1u);
    EXPECT_EQ(root.GetChildCanvases()[0], &inner);
    EXPECT_EQ(PlaceholderCount(root), 1);
    EXPECT_EQ(sorted.GetParentCanvas(), &root);

    DestroyObjectHighLevel(&sorted);
    DestroyObjectHighLevel(&root);
    Update();
    EXPECT_TRUE(inner.IsRootCanvas());
    const auto& roots = UI::GetCanvasManagerPtr()->GetRootCanvases();
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0], &inner);
    EXPECT_EQ(inner.GetBatchData().batchCount, 1);
    // The overlay sets its projection once for every batch it draws.
    Device().ClearCalls();
    UI::DrawOverlayCanvases(0);
    EXPECT_EQ(Device().CallsOf("SetProjectionMatrix").size(), 1u);
}

// A canvas deep in a hierarchy destroyed as a whole: the objects below it are deleted in batches
// before it, so its own clean-up must not walk them to unhook their renderers.
TEST_F(CanvasComponentTest, ACanvasGoesWithALargeHierarchyAfterTheObjectsBelowIt)
{
    ::GameObject& level = CreateGameObject("Level", "Transform", nullptr);
    Canvas& canvas = MakeCanvas("Screens", Canvas::kScreenSpaceOverlay, &level);
    for (int i = 0; i < 200; ++i)
        MakeElement("Element", GameObjectOf(canvas)).SetMaterialCount(1);
    Update();
    DestroyObjectHighLevel(&level);
    // Everything this test made went with the level.
    m_Objects.clear();
    Update();
    EXPECT_TRUE(UI::GetCanvasManagerPtr()->GetRootCanvases().empty());
}

TEST_F(CanvasComponentTest, ScaleFactorAndPixelsPerUnitStayAboveTheMinimum)
{
    Canvas& canvas = MakeCanvas("Canvas", Canvas::kScreenSpaceOverlay);
    struct Case
    {
        float set;
        float expected;
    };
    const Case cases[] = {{2.0f, 2.0f}, {0.0f, 1e-4f}, {-3.0f, 1e-4f},
                          {std::numeric_limits<float>::quiet_NaN(), 1e-4f}, {1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        canvas.SetScaleFactor(c.set);
        EXPECT_EQ(canvas.GetScaleFactor(), c.expected);
        canvas.SetReferencePixelsPerUnit(c.set);
        EXPECT_EQ(canvas.GetReferencePixelsPerUnit(), c.expected);
    }
    // The overlay fills the 800 x 600 screen at its scale.
    canvas.SetScaleFactor(2.0f);
    UI::RectTransform* rect = canvas.GetRectTransform();
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(400.0f, 300.0f));
    EXPECT_EQ(rect->GetLocalScale(), Vector3f(2.0f, 2.0f, 1.0f));
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(400.0f, 300.0f));
}

TEST_F(CanvasComponentTest, CameraCanvasWithoutItsCameraIsAnOverlay)
{
    GameObject& cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    Canvas& canvas = MakeCanvas("Canvas", Canvas::kScreenSpaceCamera);
    canvas.SetCameraID(cameraObject.QueryComponent<Camera>()->GetInstanceID());
    EXPECT_EQ(canvas.GetRenderMode(), Canvas::kScreenSpaceCamera);
    EXPECT_NE(canvas.GetCamera(), nullptr);
    DestroyObjectHighLevel(&cameraObject);
    EXPECT_EQ(canvas.GetRenderMode(), Canvas::kScreenSpaceOverlay);
    EXPECT_EQ(canvas.GetCamera(), nullptr);
    EXPECT_EQ(canvas.GetStoredRenderMode(), Canvas::kScreenSpaceCamera);
    canvas.Place(true);
    EXPECT_EQ(canvas.GetRectTransform()->GetSizeDelta(), Vector2f(800.0f, 600.0f));
}

TEST_F(CanvasComponentTest, SortingOrderKeepsSixteenBitsAndOverlaysIgnoreLayers)
{
    Canvas& canvas = MakeCanvas("Canvas", Canvas::kScreenSpaceOverlay);
    const struct
    {
        int32_t set;
        int32_t stored;
    } cases[] = {{70000, 4464}, {-1, -1}, {32768, -32768}, {65536, 0}};
    for (const auto& c : cases)
    {
        canvas.SetSortingOrder(c.set);
        EXPECT_EQ(canvas.GetSortingOrder(), c.stored);
    }
    // The layer of an overlay canvas is not set; an unknown layer of a world canvas becomes 0.
    canvas.SetSortingLayerID(12345);
    EXPECT_EQ(canvas.GetSortingLayerID(), 0);
    Canvas& world = MakeCanvas("World", Canvas::kWorldSpace);
    world.SetSortingLayerID(12345);
    EXPECT_EQ(world.GetSortingLayerID(), 0);
}

// The key a canvas sorts by among a camera's renderers, in 64 bits: the extremes of a 16-bit
// layer value and order would overflow 32-bit arithmetic.
TEST(CanvasSortingKey, IsComputedWithoutOverflow)
{
    struct Case
    {
        int32_t layer;
        int32_t order;
        int64_t expected;
    };
    const Case cases[] = {
        {0, 0, -2147450880LL},
        {1, 2, 65536LL + 2 - 2147450880LL},
        {-32768, -32768, -2147483648LL - 32768 - 2147450880LL},
        {32767, 32767, 32767LL * 65536 + 32767 - 2147450880LL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UI::ComputeCanvasSortingKey(c.layer, c.order), c.expected) << c.layer << " " << c.order;
}

// The key handed to the camera's renderer sort keeps the 64-bit keys' order across negative,
// zero and positive layers and orders, and is the renderer's own layer-and-order key.
TEST(CanvasSortingKey, RendererKeyKeepsTheOrder)
{
    const std::pair<int32_t, int32_t> ascending[] = {{-32768, -32768}, {-32768, 32767}, {-1, -1},
                                                     {-1, 0},          {0, -32768},     {0, 0},
                                                     {0, 1},           {1, -5},         {32767, 32767}};
    for (size_t i = 0; i < std::size(ascending); ++i)
    {
        const auto [layer, order] = ascending[i];
        const uint32_t key = UI::ComputeCanvasRendererSortingKey(layer, order);
        EXPECT_EQ(key, (uint32_t(layer + 0x8000) << 16) + uint32_t(order + 0x8000)) << layer << " " << order;
        if (i > 0)
        {
            const auto [lastLayer, lastOrder] = ascending[i - 1];
            EXPECT_LT(UI::ComputeCanvasSortingKey(lastLayer, lastOrder), UI::ComputeCanvasSortingKey(layer, order));
            EXPECT_LT(UI::ComputeCanvasRendererSortingKey(lastLayer, lastOrder), key) << layer << " " << order;
        }
    }
    // Layer values past 16 bits stop at the ends rather than wrap around to the other.
    EXPECT_EQ(UI::ComputeCanvasRendererSortingKey(40000, 0), UINT32_MAX);
    EXPECT_EQ(UI::ComputeCanvasRendererSortingKey(-40000, 0), 0u);
}

// The stored form, version 2: names, types and meta flags in order, and the values back.
TEST_F(CanvasComponentTest, StoredForm)
{
    Canvas& canvas = MakeCanvas("Canvas", Canvas::kScreenSpaceCamera);
    TypeTree tree;
    tree.Reset();
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, &canvas, sizeof(Canvas));
    canvas.TransferGenerateTypeTree(build);
    EXPECT_EQ(Dump(tree, "version meta"), "Canvas Base v2 0x8000\n"
                                          "  PPtr<GameObject> m_GameObject v1 0x10041\n"
                                          "    int m_FileID v1 0x10041\n"
                                          "    SInt64 m_PathID v1 0x10041\n"
                                          "  UInt8 m_Enabled v1 0x4101\n"
                                          "  int m_RenderMode v1 0x0\n"
                                          "  PPtr<Camera> m_Camera v1 0x800\n"
                                          "    int m_FileID v1 0x800\n"
                                          "    SInt64 m_PathID v1 0x800\n"
                                          "  float m_PlaneDistance v1 0x0\n"
                                          "  bool m_PixelPerfect v1 0x0\n"
                                          "  bool m_ReceivesEvents v1 0x0\n"
                                          "  bool m_OverrideSorting v1 0x0\n"
                                          "  bool m_OverridePixelPerfect v1 0x0\n"
                                          "  float m_SortingBucketNormalizedSize v1 0x4000\n"
                                          "  int m_SortingLayerID v1 0x1\n"
                                          "  SInt16 m_SortingOrder v1 0x1\n"
                                          "  SInt8 m_TargetDisplay v1 0x1\n");

    canvas.SetPlaneDistance(50.0f);
    canvas.SetSortingOrder(-7);
    canvas.SetTargetDisplay(1);
    canvas.SetPixelPerfect(true);
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write;
        write.Begin(sink);
        canvas.TransferWrite(write);
        EXPECT_TRUE(write.Finish());
    }
    auto& copy = *static_cast<Canvas*>(ProduceObject(Canvas::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, bytes.size());
    copy.TransferRead(read);
    EXPECT_FALSE(read.IsCorrupted());
    EXPECT_EQ(copy.GetStoredRenderMode(), Canvas::kScreenSpaceCamera);
    EXPECT_EQ(copy.GetPlaneDistance(), 50.0f);
    EXPECT_EQ(copy.GetSortingOrder(), -7);
    EXPECT_EQ(copy.GetTargetDisplay(), 1);
    EXPECT_TRUE(copy.GetPixelPerfect());
    DestroySingleObject(&copy);
}
