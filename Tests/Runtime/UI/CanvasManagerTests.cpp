/*
 * Checks the canvas manager from the hand-over of canvases to cameras through to drawing, listing,
 * device reset and class registration. The tests build canvases and quad elements with the shared
 * fixture, call Update to sync and batch them, and then emit or draw and compare the result.
 * Drawing is judged by the calls the recording device has noted, so its record is cleared just
 * before the step being counted. Batches have to exist before canvases are emitted or drawn, which
 * is why Update comes first in those tests. The two ordering tests need no meshes and look at the
 * root list alone.
 */
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Renderers/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Materials/Material.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <vector>

namespace
{
using UI::Canvas;
using UI::CanvasManager;
using CanvasManagerTest = CanvasTest;

// Copies the manager's list into a plain vector, so that a test can compare content and order in
// one EXPECT_EQ and a later re-sort does not change what was read.
std::vector<Canvas*> Roots()
{
    const auto& roots = UI::GetCanvasManagerPtr()->GetRootCanvases();
    return std::vector<Canvas*>(roots.begin(), roots.end());
}

// A filler that takes up slots in the callback list without doing anything when called.
void Noop() {}

// The canvas sets the overlay projection once for every draw batch it draws; the recording device
// has no programs, so the batch's passes then draw nothing themselves.
size_t DrawnBatches(RecordingGfxDevice& device)
{
    // Counts since the last ClearCalls, so a caller has to clear the record right before the draw
    // it wants to measure.
    return device.CallsOf("SetProjectionMatrix").size();
}
} // namespace

namespace
{
// The canvas batch renderers a camera has been handed, in order.
std::vector<CanvasBatchIntermediateRenderer*> HandedTo(Camera& camera)
{
    std::vector<CanvasBatchIntermediateRenderer*> renderers;
    IntermediateRendererList& list = camera.GetIntermediateRenderers();
    // A node whose renderer is of another type becomes a null entry instead of being skipped, so
    // the count and the positions stay those of the camera's list; the caller checks for null.
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        renderers.push_back(dynamic_cast<CanvasBatchIntermediateRenderer*>(list.GetNodes()[i].renderer));
    return renderers;
}
} // namespace

// World-space canvases go to every active camera and camera canvases to their own, as canvas
// batch renderers with the canvas's layer, its sorting key and the emission's running sub-order;
// a camera that is not active and enabled gets them only when rendered on its own.
TEST_F(CanvasManagerTest, CanvasesAreHandedToTheirCamerasAsBatchRenderers)
{
    // Starts the camera manager and the renderer pool only where they are not there yet and ends
    // only what it started, so a set-up shared with other tests survives. The two flags are member
    // initialisers: they are read before the constructor body changes what they ask about.
    struct CameraRendering
    {
        bool ownsManager = GetCameraManagerPtr() == nullptr;
        bool ownsPool = !CanvasBatchIntermediateRenderer::GetPool().IsRunning();
        CameraRendering()
        {
            if (ownsManager)
                CreateCameraManager();
            if (ownsPool)
                CanvasBatchIntermediateRenderer::GetPool().Start();
        }
        ~CameraRendering()
        {
            // The hand-over lists are emptied first, while both the manager and the pool still
            // exist.
            GetCameraManager().ClearIntermediateRenderers();
            if (ownsPool)
                CanvasBatchIntermediateRenderer::GetPool().Stop();
            if (ownsManager)
                ReleaseCameraManager();
        }
    } cameraRendering;
    Camera* cameras[2] = {};
    for (Camera*& camera : cameras)
    {
        GameObject& object = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        m_Objects.push_back(&object);
        camera = object.QueryComponent<Camera>();
    }
    Camera& active = *cameras[0];
    Camera& disabled = *cameras[1];
    disabled.SetEnabled(false);

    Canvas& world = MakeCanvas("World", Canvas::kWorldSpace);
    // Sorting order -3 and layer 5 differ from the 0 and 0 expected of the world canvas, so values
    // mixed up between the two canvases would show.
    Canvas& forCamera = MakeCanvas("ForCamera", Canvas::kScreenSpaceCamera, nullptr, -3);
    forCamera.SetCameraID(active.GetInstanceID());
    GameObjectOf(forCamera).SetLayer(5);
    Mirel::Material& material = MakeMaterial();
    for (Canvas* canvas : {&world, &forCamera})
    {
        UI::CanvasRenderer& element = MakeElement("Element", GameObjectOf(*canvas));
        element.SetMesh(&MakeQuadMesh(100, 50));
        element.SetMaterialCount(1);
        element.SetMaterial(&material, 0);
    }
    // Builds the batches that the emissions below hand over. One element a canvas gives one batch
    // each, which the expected sub-batch counts of 1 rest on.
    Update();
    ASSERT_EQ(world.GetBatchData().batchCount, 1);
    ASSERT_EQ(forCamera.GetBatchData().batchCount, 1);

    struct Handed
    {
        uint16_t sortValue;
        int32_t layer;
        uint32_t sortingKey;
        size_t subBatches;
    };
    // A failed ASSERT leaves only this lambda, not the test. The size is compared first because
    // the loop indexes the renderers by the expected count.
    const auto check = [](Camera& camera, const std::vector<Handed>& expected) {
        const std::vector<CanvasBatchIntermediateRenderer*> renderers = HandedTo(camera);
        ASSERT_EQ(renderers.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            SCOPED_TRACE(i);
            ASSERT_NE(renderers[i], nullptr);
            EXPECT_EQ(renderers[i]->GetSortValue(), expected[i].sortValue);
            EXPECT_EQ(renderers[i]->GetLayer(), expected[i].layer);
            EXPECT_EQ(renderers[i]->GetSortingKey(), expected[i].sortingKey);
            EXPECT_EQ(renderers[i]->GetSubBatches().size(), expected[i].subBatches);
        }
    };
    const uint32_t worldKey = UI::ComputeCanvasRendererSortingKey(0, 0);
    const uint32_t cameraKey = UI::ComputeCanvasRendererSortingKey(0, -3);

    // The order of these two calls is the order in the camera's list: world canvas first, then
    // camera canvas. Each emission numbers its own renderers, so both have sort value 1.
    UI::EmitWorldSpaceCanvases();
    UI::EmitCameraCanvases();
    check(active, {{1, 0, worldKey, 1}, {1, 5, cameraKey, 1}});
    check(disabled, {});

    // Rendered on its own, the disabled camera takes the world-space canvas, not another camera's.
    UI::EmitCanvasesForCamera(disabled);
    check(disabled, {{1, 0, worldKey, 1}});

    // The world canvas's batch data goes (a device reset): its renderers keep nothing to draw.
    world.ClearBatchDataAndMarkForRebuild();
    // The world canvas's renderers stay in both lists, with key and layer unchanged, but their
    // sub-batches drop from 1 to 0. The camera canvas keeps its one.
    check(active, {{1, 0, worldKey, 0}, {1, 5, cameraKey, 1}});
    check(disabled, {{1, 0, worldKey, 0}});
}

TEST_F(CanvasManagerTest, OverlaysAreListedBySortingOrderAndThenByArrival)
{
    Canvas& one = MakeCanvas("One", Canvas::kScreenSpaceOverlay, nullptr, 1);
    Canvas& zero = MakeCanvas("Zero", Canvas::kScreenSpaceOverlay, nullptr, 0);
    Canvas& laterZero = MakeCanvas("LaterZero", Canvas::kScreenSpaceOverlay, nullptr, 0);
    // Made in the order 1, 0, 0: the two zeros move ahead of One and keep their order of creation.
    // The render order is then the place in this list.
    EXPECT_EQ(Roots(), (std::vector<Canvas*>{&zero, &laterZero, &one}));
    EXPECT_EQ(zero.GetRenderOrder(), 0);
    EXPECT_EQ(laterZero.GetRenderOrder(), 1);
    EXPECT_EQ(one.GetRenderOrder(), 2);

    // A changed order sorts the list again; equal orders keep their places.
    zero.SetSortingOrder(2);
    // The orders are now 0, 1 and 2 for LaterZero, One and Zero.
    EXPECT_EQ(Roots(), (std::vector<Canvas*>{&laterZero, &one, &zero}));
}

TEST_F(CanvasManagerTest, CameraCanvasesAreListedFarthestFirst)
{
    GameObject& cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    m_Objects.push_back(&cameraObject);
    // Index 1 is the camera, as the transform is named first when the object is created.
    const InstanceID camera = cameraObject.GetComponentAtIndex(1).GetInstanceID();
    Canvas& near = MakeCanvas("Near", Canvas::kScreenSpaceCamera);
    Canvas& far = MakeCanvas("Far", Canvas::kScreenSpaceCamera);
    for (Canvas* canvas : {&near, &far})
        canvas->SetCameraID(camera);
    // Near was made first, so a list by arrival would put it first; only the distances, 100 before
    // 50, give the expected order.
    near.SetPlaneDistance(50.0f);
    far.SetPlaneDistance(100.0f);
    UI::GetCanvasManagerPtr()->SortRootCanvases();
    EXPECT_EQ(Roots(), (std::vector<Canvas*>{&far, &near}));
}

// Overlays are drawn for their display only.
TEST_F(CanvasManagerTest, OverlayIsDrawnOnItsTargetDisplayOnly)
{
    Canvas& canvas = MakeCanvas("Canvas", Canvas::kScreenSpaceOverlay);
    UI::CanvasRenderer& element = MakeElement("Element", GameObjectOf(canvas));
    element.SetMesh(&MakeQuadMesh(100, 50));
    element.SetMaterialCount(1);
    element.SetMaterial(&MakeMaterial(), 0);
    Update();
    // Makes sure there is something to draw, so that the case expecting 0 draws is decided by the
    // display.
    ASSERT_GT(canvas.GetBatchData().batchCount, 0);
    struct Case
    {
        int8_t target;
        int32_t display;
        size_t draws;
    };
    // Target 1 is drawn for display 1 but not for display 0. The batches are not rebuilt between
    // cases, so the target is looked at when drawing.
    const Case cases[] = {{0, 0, 1}, {1, 0, 0}, {1, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.display);
        canvas.SetTargetDisplay(c.target);
        Device().ClearCalls();
        UI::DrawOverlayCanvases(c.display);
        EXPECT_EQ(DrawnBatches(Device()), c.draws);
    }
}

// A canvas whose groups multiply to 0 still syncs its renderers but builds nothing: no job reaches
// the device, and nothing is drawn.
TEST_F(CanvasManagerTest, CanvasWithGroupAlphaZeroSchedulesNoJobs)
{
    Canvas& canvas = MakeCanvas("Canvas", Canvas::kScreenSpaceOverlay);
    auto* group = static_cast<UI::CanvasGroup*>(AddComponent(GameObjectOf(canvas), UI::CanvasGroup::kClassID));
    UI::CanvasRenderer& element = MakeElement("Element", GameObjectOf(canvas));
    element.SetMesh(&MakeQuadMesh(100, 50));
    element.SetMaterialCount(1);
    element.SetMaterial(&MakeMaterial(), 0);
    // One number serves three checks: geometry jobs on the device, builds counted by the manager
    // and batches drawn.
    struct Case
    {
        float alpha;
        size_t geometryJobs;
    };
    for (const Case& c : {Case{0.0f, 0}, Case{1.0f, 1}})
    {
        SCOPED_TRACE(c.alpha);
        group->SetAlpha(c.alpha);
        // The rebuild is asked for at both alphas, so a count of 0 comes from the group and not
        // from a canvas with nothing due.
        canvas.GetCanvasData().MarkBatchRebuild();
        element.SetColor(ColorRGBAf(1, 1, 1, 1));
        Device().ClearCalls();
        // The manager's count runs on over the cases, so only the difference across this Update is
        // compared.
        const uint64_t builds = UI::GetCanvasManagerPtr()->GetScheduledBuildCount();
        Update();
        // Holds at alpha 0 as well: the element is synced even when no batch is built.
        EXPECT_EQ(element.GetDirtyFlags(), 0u);
        EXPECT_EQ(Device().CallsOf("ScheduleGeometryJobs").size(), c.geometryJobs);
        EXPECT_EQ(UI::GetCanvasManagerPtr()->GetScheduledBuildCount() - builds, c.geometryJobs);
        Device().ClearCalls();
        UI::DrawOverlayCanvases(0);
        EXPECT_EQ(DrawnBatches(Device()), c.geometryJobs);
    }
}

// The device reset drops every canvas's batches; the next update rebuilds lists and batches.
TEST_F(CanvasManagerTest, DeviceResetRebuildsEveryCanvasAtTheNextUpdate)
{
    Canvas& first = MakeCanvas("First", Canvas::kScreenSpaceOverlay);
    // Nested sits under the first canvas's object, so the reset is checked for a child canvas as
    // well as for its parent.
    Canvas& nested = MakeCanvas("Nested", Canvas::kScreenSpaceOverlay, &GameObjectOf(first));
    for (Canvas* canvas : {&first, &nested})
    {
        UI::CanvasRenderer& element = MakeElement("Element", GameObjectOf(*canvas));
        element.SetMesh(&MakeQuadMesh(10, 10));
        element.SetMaterialCount(1);
        element.SetMaterial(&MakeMaterial(), 0);
    }
    Update();
    for (Canvas* canvas : {&first, &nested})
    {
        EXPECT_EQ(canvas->GetCanvasData().flags, 0);
        EXPECT_NE(canvas->GetBatchData().vertexBuffer, nullptr);
    }
    InvokeGfxDeviceResetCallbacks();
    for (Canvas* canvas : {&first, &nested})
    {
        // An exact comparison: both rebuild flags are set and no other.
        EXPECT_EQ(canvas->GetCanvasData().flags, UI::CanvasData::kRebuildBatches | UI::CanvasData::kRebuildEntries);
        EXPECT_EQ(canvas->GetBatchData().vertexBuffer, nullptr);
        EXPECT_EQ(canvas->GetBatchData().batchCount, 0);
    }
    Update();
    for (Canvas* canvas : {&first, &nested})
    {
        EXPECT_EQ(canvas->GetCanvasData().flags, 0);
        EXPECT_NE(canvas->GetBatchData().vertexBuffer, nullptr);
        EXPECT_GT(canvas->GetBatchData().batchCount, 0);
    }
}

// The canvas class registers into the device's list; a full list refuses it with the message.
TEST_F(CanvasManagerTest, FullCallbackListIsReported)
{
    // Gives up the canvas's own slot first, so that the count taken next holds only the other
    // registrations and the loop can fill every slot left.
    Canvas::CleanupClass();
    GfxDeviceCallbacks& callbacks = GetGfxDeviceCallbacks();
    const uint32_t already = callbacks.canvasAndCameras.GetCount();
    for (uint32_t i = already; i < kMaxCallback; ++i)
        callbacks.canvasAndCameras.Register(&Noop);
    {
        LogCapture log;
        Canvas::InitializeClass();
        EXPECT_TRUE(Contains(log.Text(), "Callback registration failed. Increase kMaxCallback."));
    }
    // Takes out as many fillers as were put in, which leaves the other registrations as they were.
    for (uint32_t i = already; i < kMaxCallback; ++i)
        callbacks.canvasAndCameras.Unregister(&Noop);
    // Ends the initialisation whose registration was refused and starts again with room in the
    // list, so the class is left registered once, with its manager, for the tests that follow.
    Canvas::CleanupClass();
    Canvas::InitializeClass();
    EXPECT_EQ(callbacks.canvasAndCameras.GetCount(), already + 1);
    EXPECT_NE(UI::GetCanvasManagerPtr(), nullptr);
}

TEST_F(CanvasManagerTest, DefaultMaterialIsMadeOnceAndNamed)
{
    Mirel::Material* material = UI::GetDefaultCanvasMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), "Default UI Material");
    EXPECT_EQ(material->GetHideFlags(), 61u);
    // Asking again gives the same object, not a second material.
    EXPECT_EQ(UI::GetDefaultCanvasMaterial(), material);
}
