/*
 * Drives the global CameraManager with real Camera components and checks its camera lists, its
 * handling of changes made while it renders, and the renderables and render-object behaviours
 * registered with it. The fixture gives each test a fresh manager and replaces the camera's turn
 * with a recorder, so most tests compare lists of instance ids instead of rendered output. A test
 * can also hook code into a turn through s_OnTurn to change the manager from inside its own loop.
 * Cameras come from MakeCamera outside the manager's lists, which leaves the order of adding to
 * the test.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Renderers/Renderable.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Tests/Runtime/Camera/Renderers/RendererTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// Cameras on game objects of their own, added to a fresh manager by hand.
class CameraManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ReleaseCameraManager();
        CreateCameraManager();
        // The recorder's state is static and outlives a test. A handler left over from an earlier
        // test would hold references to that test's dead local variables.
        s_Turns.clear();
        s_OnTurn = nullptr;
        // Has to follow CreateCameraManager, since the turn is set on the manager that exists at
        // that moment.
        GetCameraManager().SetCameraTurn(&Turn);
    }
    // The manager goes first, so the cameras are destroyed while there is none. A new one is
    // created at the end, leaving a manager in place for whatever runs next.
    void TearDown() override
    {
        ReleaseCameraManager();
        for (GameObject* object : m_Objects)
            DestroyObjectHighLevel(object);
        CreateCameraManager();
    }

    // The game object is kept in m_Objects, in the order of creation, and TearDown destroys it. A
    // test that destroys one itself has to take it out of the list, or it would be destroyed
    // twice.
    Camera& MakeCamera(float depth)
    {
        m_Objects.push_back(&CreateGameObject("Camera", "Transform", "Camera", nullptr));
        Camera* camera = m_Objects.back()->QueryComponent<Camera>();
        EXPECT_NE(camera, nullptr);
        // An enabled camera joins the manager by itself; each test adds its cameras in the order
        // it needs.
        camera->SetDepth(depth);
        // Comes after SetDepth because a changed depth adds the camera again, as the depth order
        // test shows.
        GetCameraManager().RemoveCamera(*camera);
        return *camera;
    }

    // Static, as are the two variables it uses, because it is handed over as a plain function
    // without a fixture object. The id is recorded before the handler runs, since a handler may
    // destroy the camera.
    static void Turn(Camera& camera)
    {
        s_Turns.push_back(camera.GetInstanceID());
        if (s_OnTurn)
            s_OnTurn(camera);
    }

    static inline std::vector<InstanceID> s_Turns;
    static inline std::function<void(Camera&)> s_OnTurn;
    std::vector<GameObject*> m_Objects;
};
} // namespace

TEST_F(CameraManagerTest, KeepsCamerasInDepthOrderEqualDepthsAsAdded)
{
    CameraManager& manager = GetCameraManager();
    Camera& firstZero = MakeCamera(0);
    Camera& minusOne = MakeCamera(-1);
    Camera& secondZero = MakeCamera(0);
    for (Camera* camera : {&firstZero, &minusOne, &secondZero})
        manager.AddCamera(*camera);
    const std::vector<InstanceID> expected = {minusOne.GetInstanceID(), firstZero.GetInstanceID(),
                                              secondZero.GetInstanceID()};
    EXPECT_EQ(manager.GetOnScreenCameras(), expected);
    EXPECT_TRUE(manager.GetOffScreenCameras().empty());

    // The cameras take their turns in the same order as the on-screen list, lowest depth first.
    manager.RenderCameras(0);
    EXPECT_EQ(s_Turns, expected);
    EXPECT_EQ(manager.GetCurrentCamera(), &secondZero) << "the last one rendered";

    // Re-adding moves a camera behind the others of its depth; a changed depth re-adds it.
    manager.AddCamera(firstZero);
    EXPECT_EQ(manager.GetOnScreenCameras().back(), firstZero.GetInstanceID());
    secondZero.SetDepth(-5);
    EXPECT_EQ(manager.GetOnScreenCameras().front(), secondZero.GetInstanceID());
    // Still three: adding a camera that is already listed moves it and does not list it twice.
    EXPECT_EQ(manager.GetOnScreenCameras().size(), 3u);
}

TEST_F(CameraManagerTest, TargetTextureMovesACameraOffScreen)
{
    CameraManager& manager = GetCameraManager();
    Camera& onScreen = MakeCamera(5);
    Camera& target = MakeCamera(0);
    manager.AddCamera(onScreen);
    manager.AddCamera(target);
    // Any live object stands in for the texture: the lists only ask whether there is one.
    target.SetTargetTexture(onScreen.GetGameObject().GetInstanceID());
    // Adding it again must also take it out of the on-screen list, so each list ends up with
    // exactly one camera.
    manager.AddCamera(target);
    EXPECT_EQ(manager.GetOnScreenCameras(), std::vector<InstanceID>{onScreen.GetInstanceID()});
    EXPECT_EQ(manager.GetOffScreenCameras(), std::vector<InstanceID>{target.GetInstanceID()});

    manager.RenderOffscreenCameras();
    EXPECT_EQ(s_Turns, std::vector<InstanceID>{target.GetInstanceID()});
    manager.RenderCameras(0);
    // The first id is left from the off-screen pass. RenderCameras adds only the on-screen camera
    // and does not render the target again.
    EXPECT_EQ(s_Turns, (std::vector<InstanceID>{target.GetInstanceID(), onScreen.GetInstanceID()}));

    // Releasing another texture changes nothing; releasing its own brings it back on screen.
    LogCapture log;
    // Passes the camera's own id, which is not the id set as its target texture.
    manager.OnTargetTextureReleased(target.GetInstanceID());
    EXPECT_EQ(manager.GetOffScreenCameras().size(), 1u);
    manager.OnTargetTextureReleased(onScreen.GetGameObject().GetInstanceID());
    EXPECT_NE(log.Text().find("Releasing render texture that is set as Camera.targetTexture!"), std::string::npos);
    EXPECT_EQ(target.GetTargetTextureInstanceID(), 0);
    EXPECT_TRUE(manager.GetOffScreenCameras().empty());
    // Back on screen, the camera is sorted by depth again: 0 puts it before the other one at 5.
    EXPECT_EQ(manager.GetOnScreenCameras().front(), target.GetInstanceID());
}

TEST_F(CameraManagerTest, ChangesDuringRenderingWaitForTheList)
{
    CameraManager& manager = GetCameraManager();
    Camera& first = MakeCamera(0);
    Camera& second = MakeCamera(1);
    Camera& late = MakeCamera(-1);
    manager.AddCamera(first);
    manager.AddCamera(second);
    // During the first camera's turn one camera is removed and another added. The list keeps its
    // two entries until the loop ends, so the removed camera still gets its turn and the added one
    // gets none.
    s_OnTurn = [&](Camera& camera) {
        if (&camera != &first)
            return;
        manager.RemoveCamera(second);
        manager.AddCamera(late);
        EXPECT_TRUE(manager.IsRendering());
        EXPECT_EQ(manager.GetOnScreenCameras().size(), 2u);
    };
    manager.RenderCameras(0);
    EXPECT_EQ(s_Turns, (std::vector<InstanceID>{first.GetInstanceID(), second.GetInstanceID()}))
        << "the removal waits for the end of the list";
    EXPECT_FALSE(manager.IsRendering());
    // Both changes have now been applied, and the late camera is in front because its depth is -1.
    EXPECT_EQ(manager.GetOnScreenCameras(), (std::vector<InstanceID>{late.GetInstanceID(), first.GetInstanceID()}));

    // Removed then added again while rendering: the add wins.
    s_Turns.clear();
    // Runs in the late camera's turn, before that of the first camera. Applying the waiting
    // removal after the waiting add would lose the camera from the list.
    s_OnTurn = [&](Camera& camera) {
        if (&camera != &late)
            return;
        manager.RemoveCamera(first);
        manager.AddCamera(first);
    };
    manager.RenderCameras(0);
    EXPECT_EQ(manager.GetOnScreenCameras(), (std::vector<InstanceID>{late.GetInstanceID(), first.GetInstanceID()}));
}

TEST_F(CameraManagerTest, SkipsDisabledAndDestroyedCameras)
{
    CameraManager& manager = GetCameraManager();
    Camera& disabled = MakeCamera(0);
    Camera& gone = MakeCamera(1);
    Camera& shown = MakeCamera(2);
    for (Camera* camera : {&disabled, &gone, &shown})
        manager.AddCamera(*camera);
    disabled.SetEnabled(false);
    // Index 1 belongs to the second camera made. The reference to it is dead from here on and is
    // not used again.
    DestroyObjectHighLevel(m_Objects[1]);
    // Keeps TearDown from destroying the same object a second time.
    m_Objects.erase(m_Objects.begin() + 1);
    Camera& between = MakeCamera(1);
    manager.AddCamera(between);
    // Disabling and destroying take cameras out of the lists.
    EXPECT_EQ(manager.GetOnScreenCameras().size(), 2u);
    manager.RenderCameras(0);
    EXPECT_EQ(s_Turns, (std::vector<InstanceID>{between.GetInstanceID(), shown.GetInstanceID()}));
    manager.RenderCameras(1);
    // The turns were not cleared, so a count that stays at 2 means the call for display 1 gave no
    // camera a turn.
    EXPECT_EQ(s_Turns.size(), 2u) << "no camera draws to display 1";
}

// A camera's own intermediate renderers are drawn by its next render and go after it; the scene's
// shared ones serve every camera of the frame and wait for the frame's clear.
TEST_F(CameraManagerTest, ACamerasIntermediateRenderersGoAfterItRenders)
{
    CameraManager& manager = GetCameraManager();
    Camera& first = MakeCamera(0);
    Camera& second = MakeCamera(1);
    manager.AddCamera(first);
    manager.AddCamera(second);
    // Each test renderer gets the address of this counter, which goes up by one when the renderer
    // is destroyed. The counter has to outlive them all, and the final count of 4 shows that the
    // four made here are gone before the test ends.
    int destroyed = 0;
    first.GetIntermediateRenderers().Add(new RendererTesting::TestRenderer(kRendererIntermediate, &destroyed));
    second.GetIntermediateRenderers().Add(new RendererTesting::TestRenderer(kRendererIntermediate, &destroyed));
    IntermediateRendererList& shared = GetRendererScene().GetIntermediateRenderers();
    shared.Add(new RendererTesting::TestRenderer(kRendererIntermediate, &destroyed));
    std::vector<uint32_t> seen;
    // Notes two numbers per turn, the camera's own renderers and then the shared ones. Two cameras
    // with one renderer each and one shared renderer therefore give 1, 1, 1, 1.
    s_OnTurn = [&](Camera& camera) {
        seen.push_back(camera.GetIntermediateRenderers().GetCount());
        seen.push_back(shared.GetCount());
    };
    manager.RenderCameras(0);
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 1, 1, 1}));
    // Only the two renderers owned by cameras have gone; the shared one stays until the scene's
    // list is cleared below.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(first.GetIntermediateRenderers().GetCount(), 0u);
    EXPECT_EQ(shared.GetCount(), 1u);
    GetRendererScene().ClearIntermediateRenderers();
    EXPECT_EQ(destroyed, 3);

    // A camera that its own turn destroys takes its renderers with it.
    Camera& doomed = MakeCamera(2);
    manager.AddCamera(doomed);
    doomed.GetIntermediateRenderers().Add(new RendererTesting::TestRenderer(kRendererIntermediate, &destroyed));
    GameObject* doomedObject = m_Objects.back();
    // The handler will destroy this object, so it must no longer be in the list that TearDown goes
    // through.
    m_Objects.pop_back();
    // Destroys the camera inside its own turn, so the manager must not count on the camera still
    // existing when the turn returns.
    s_OnTurn = [&](Camera& camera) {
        if (&camera == &doomed)
            DestroyObjectHighLevel(doomedObject);
    };
    manager.RenderCameras(0);
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(manager.GetOnScreenCameras().size(), 2u);
}

TEST_F(CameraManagerTest, RemovingTheCurrentCameraPicksTheFirstOnScreen)
{
    CameraManager& manager = GetCameraManager();
    Camera& a = MakeCamera(0);
    Camera& b = MakeCamera(1);
    manager.AddCamera(a);
    manager.AddCamera(b);
    // Makes the camera that is about to be removed the current one. The manager then falls back to
    // the other camera, and once that is removed too, the id is 0 and the pointer null.
    manager.SetCurrentCameraID(b.GetInstanceID());
    manager.RemoveCamera(b);
    EXPECT_EQ(manager.GetCurrentCamera(), &a);
    manager.RemoveCamera(a);
    EXPECT_EQ(manager.GetCurrentCameraID(), 0);
    EXPECT_EQ(manager.GetCurrentCamera(), nullptr);
}

namespace
{
// Draws nothing, because only its address matters: the test compares the order of pointers.
class QueuedRenderable : public Renderable
{
public:
    void RenderRenderable(const CullResults&, ShaderPassContext&) override {}
};
} // namespace

TEST_F(CameraManagerTest, RenderablesKeepQueueThenInsertionOrder)
{
    CameraManager& manager = GetCameraManager();
    QueuedRenderable halo, projector, other;
    manager.AddRenderable(halo, 3000);
    manager.AddRenderable(projector, 2501);
    manager.AddRenderable(other, 3000);
    // The same object is registered a second time under another queue, and both entries count.
    manager.AddRenderable(projector, 3000);
    std::vector<Renderable*> order;
    for (const auto& [queue, renderable] : manager.GetRenderables())
        order.push_back(renderable);
    // Queue 2501 comes before 3000, and within 3000 the order of adding holds, so the projector is
    // both first and last.
    EXPECT_EQ(order, (std::vector<Renderable*>{&projector, &halo, &other, &projector}));
    // One call drops both of its entries, not just the first.
    manager.RemoveRenderable(projector);
    order.clear();
    for (const auto& [queue, renderable] : manager.GetRenderables())
        order.push_back(renderable);
    EXPECT_EQ(order, (std::vector<Renderable*>{&halo, &other}));
}

// Handlers may unlink a later member or link a new one while the list is walked.
TEST_F(CameraManagerTest, RenderObjectBehavioursSurviveChangesFromTheirHandlers)
{
    CameraManager& manager = GetCameraManager();
    Camera& a = MakeCamera(0);
    Camera& b = MakeCamera(0);
    Camera& c = MakeCamera(0);
    UpdateListNode nodes[3];
    Camera* owners[3] = {&a, &b, &c};
    // Only the first two nodes join now. The third has its owner set below and is linked by the
    // handler during the walk.
    for (int i = 0; i < 2; ++i)
    {
        nodes[i].owner = owners[i];
        manager.JoinRenderObjectBehaviours(nodes[i]);
    }
    nodes[2].owner = &c;
    // The handlers are lambdas without captures, so they can reach the test's data only through
    // static variables.
    static std::vector<Behaviour*> called;
    static UpdateListNode* s_Nodes = nullptr;
    // Statics keep their contents when the test is repeated in the same process, so they are set
    // again on each run.
    called.clear();
    s_Nodes = nodes;
    manager.SetRenderObjectCall([](Behaviour& behaviour) {
        called.push_back(&behaviour);
        if (called.size() == 1)
        {
            s_Nodes[1].Unlink();
            GetCameraManager().JoinRenderObjectBehaviours(s_Nodes[2]);
        }
    });
    manager.InvokeRenderObjectBehaviours();
    // The second behaviour was unlinked before its turn and is not called. The third joined during
    // the walk and has to wait for the next one, where it follows the first.
    EXPECT_EQ(called, (std::vector<Behaviour*>{&a}));
    called.clear();
    manager.SetRenderObjectCall([](Behaviour& behaviour) { called.push_back(&behaviour); });
    manager.InvokeRenderObjectBehaviours();
    EXPECT_EQ(called, (std::vector<Behaviour*>{&a, &c}));
    // The nodes are local variables, so they have to leave the manager's list before the array
    // goes out of scope.
    for (UpdateListNode& node : nodes)
        node.Unlink();
}

TEST_F(CameraManagerTest, DisabledAndDestroyedCamerasLoseTheirLevelOfDetailState)
{
    CreateLODGroupManager();
    LODGroupManager& lod = *GetLODGroupManagerPtr();
    Camera& disabled = MakeCamera(0);
    Camera& gone = MakeCamera(1);
    Camera& kept = MakeCamera(2);
    // Gives each camera its own state in the level of detail manager, keyed by its address. The
    // cameras are not added back to the camera manager's lists for this.
    for (Camera* camera : {&disabled, &gone, &kept})
        lod.UpdateCamera(LODCameraParameters(), camera, 0.0f);
    ASSERT_EQ(lod.GetCameraCount(), 3u);

    disabled.SetEnabled(false);
    EXPECT_EQ(lod.FindCameraData(&disabled), nullptr);
    // Destroys the second camera made, whose state must go along with it.
    DestroyObjectHighLevel(m_Objects[1]);
    m_Objects.erase(m_Objects.begin() + 1);
    // Looks up by address only, since the object behind the reference no longer exists.
    EXPECT_EQ(lod.FindCameraData(&gone), nullptr);
    EXPECT_NE(lod.FindCameraData(&kept), nullptr);
    EXPECT_EQ(lod.GetCameraCount(), 1u);
    // Runs before TearDown, so the remaining cameras are destroyed after the level of detail
    // manager has gone.
    DestroyLODGroupManager();
}
