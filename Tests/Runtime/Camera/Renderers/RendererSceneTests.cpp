/*
 * Exercises the renderer scene by itself: adding and removing nodes, visibility changes and the
 * refresh of bounds. A handle is an index into the scene's node arrays, so removing one renderer
 * can give another a new handle. Within a frame the culling hook marks nodes seen, once for each
 * camera, and NotifyBecameInvisible then closes the frame by reporting those seen last frame but
 * not in this one. Removals made while culling is in progress wait until EndCameraRender.
 */
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Tests/Runtime/Camera/Renderers/RendererTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using RendererTesting::TestRenderer;

namespace
{
// A scene of its own per test, with renderers it adds on request.
class RendererSceneTest : public testing::Test
{
protected:
    // A fresh process-wide scene, the one the culling hook reaches.
    void SetUp() override
    {
        // The hook works on the process-wide scene, so that scene is replaced to start each test
        // with no nodes from earlier ones.
        DestroyRendererScene();
        CreateRendererScene();
        m_Scene = &GetRendererScene();
    }
    void TearDown() override
    {
        // Runs while the fixture's renderers are still alive, so the old scene goes before the
        // objects its nodes point to.
        DestroyRendererScene();
        CreateRendererScene();
    }

    TestRenderer& Add(float x = 0)
    {
        // Held by pointer because the scene keeps the renderer's address, which must not change
        // when the vector grows.
        m_Renderers.push_back(std::make_unique<TestRenderer>());
        TestRenderer& renderer = *m_Renderers.back();
        renderer.worldBounds = AABB(Vector3f(x, 0, 0), Vector3f(1, 1, 1));
        // AddRenderer only returns the handle; storing it is the caller's part.
        renderer.handle = m_Scene->AddRenderer(&renderer);
        return renderer;
    }

    // One camera's culling result through the culling hook: the dynamic nodes of the given indices.
    void Cull(std::vector<int32_t> dynamicVisible)
    {
        std::array<VisibleIndexList, kSceneNodeListCount> visible {};
        // Points into the by-value parameter, which lives until the hook has returned.
        visible[1].indices = dynamicVisible.data();
        visible[1].count = int32_t(dynamicVisible.size());
        visible[1].capacity = visible[1].count;
        std::array<SceneNodeList, kSceneNodeListCount> lists {};
        // Slot 1 belongs to the dynamic nodes; the other lists stay zeroed and so report nothing.
        lists[1] = m_Scene->GetDynamicNodes();
        GetGlobalCallbacks().sceneNodesCulled.Invoke(visible.data(), lists.data());
    }

    RendererScene* m_Scene = nullptr;
    std::vector<std::unique_ptr<TestRenderer>> m_Renderers;
};
} // namespace

TEST_F(RendererSceneTest, AddsRenderersWithTheirLayerAndBounds)
{
    TestRenderer& first = Add(1);
    m_Renderers.push_back(std::make_unique<TestRenderer>());
    m_Renderers.back()->layer = 9;
    EXPECT_EQ(m_Scene->AddRenderer(m_Renderers.back().get()), 1);
    EXPECT_EQ(first.handle, 0);
    ASSERT_EQ(m_Scene->GetNodeCount(), 2u);
    EXPECT_EQ(m_Scene->GetNode(1).layer, 9);
    // A static index of -1 marks a dynamic node, in line with the static count of 0 below.
    EXPECT_EQ(m_Scene->GetNode(1).staticIndex, -1);
    EXPECT_EQ(m_Scene->GetBounds(0).m_Center.x, 1.0f);
    EXPECT_EQ(m_Scene->GetVisibility(0), 0);
    EXPECT_EQ(m_Scene->GetStaticCount(), 0u);
    EXPECT_EQ(m_Scene->GetDynamicNodes().count, 2);
}

// Keeps the arrays dense. Of nodes 0 to 4, removing 0 moves node 4 with its bounds into slot 0,
// and its renderer is told its new handle.
TEST_F(RendererSceneTest, RemovingMovesTheLastNodeIntoTheHole)
{
    for (int i = 0; i < 5; ++i)
        Add(float(i));
    TestRenderer& last = *m_Renderers[4];
    EXPECT_EQ(m_Scene->RemoveRenderer(0), m_Renderers[0].get());
    ASSERT_EQ(m_Scene->GetNodeCount(), 4u);
    EXPECT_EQ(m_Scene->GetNode(0).renderer, &last);
    EXPECT_EQ(m_Scene->GetBounds(0).m_Center.x, 4.0f);
    EXPECT_EQ(last.handle, 0);

    // The highest handle only shrinks the arrays.
    TestRenderer& third = *m_Renderers[3];
    EXPECT_EQ(m_Scene->RemoveRenderer(3), &third);
    EXPECT_EQ(m_Scene->GetNodeCount(), 3u);
    // The removed renderer keeps its old handle value, so clearing it is up to the caller.
    EXPECT_EQ(third.handle, 3) << "not told anything";
}

TEST_F(RendererSceneTest, InvalidHandlesAreRefused)
{
    Add();
    // With one node only handle 0 is valid, and 1 is the first value past the end.
    for (const int32_t handle : {-1, 1, 1000})
    {
        LogCapture log;
        EXPECT_EQ(m_Scene->RemoveRenderer(handle), nullptr);
        EXPECT_NE(log.Text().find("Invalid SceneHandle"), std::string::npos) << handle;
    }
    EXPECT_EQ(m_Scene->GetNodeCount(), 1u);
}

TEST_F(RendererSceneTest, CullingDefersRemovalsAndRefusesAdditions)
{
    for (int i = 0; i < 4; ++i)
        Add(float(i));
    // While culling runs the node arrays must keep their size and order, since the results refer
    // to nodes by index.
    m_Scene->SetCullingInProgress(true);
    TestRenderer extra;
    EXPECT_EQ(m_Scene->AddRenderer(&extra), -1);
    // The renderer is returned at once although its node stays, marked disabled, until the
    // removals are applied.
    EXPECT_EQ(m_Scene->RemoveRenderer(1), m_Renderers[1].get());
    EXPECT_EQ(m_Scene->RemoveRenderer(2), m_Renderers[2].get());
    // A second removal of a handle already waiting is not queued again: applied twice it would
    // take out the renderer that moved into the hole.
    EXPECT_EQ(m_Scene->RemoveRenderer(1), m_Renderers[1].get());
    EXPECT_EQ(m_Scene->GetNodeCount(), 4u);
    EXPECT_TRUE(m_Scene->GetNode(1).disabled);
    m_Scene->SetCullingInProgress(false);

    // Applies the waiting removals of 1 and 2. Whichever goes first, the node of renderer 3 ends
    // up in slot 1, and the renderer learns its new handle.
    m_Scene->EndCameraRender();
    ASSERT_EQ(m_Scene->GetNodeCount(), 2u);
    EXPECT_EQ(m_Scene->GetNode(0).renderer, m_Renderers[0].get());
    EXPECT_EQ(m_Scene->GetNode(1).renderer, m_Renderers[3].get());
    EXPECT_EQ(m_Renderers[3]->handle, 1);
}

TEST_F(RendererSceneTest, BecomesVisibleOnceAndInvisibleOnce)
{
    TestRenderer& seen = Add();
    TestRenderer& other = Add();
    // Frame 1: two cameras see the first renderer.
    Cull({0});
    // The second camera finds the node already marked for this frame, so the renderer is not told
    // again.
    Cull({0});
    EXPECT_EQ(seen.becameVisible, 1);
    EXPECT_TRUE(seen.IsVisibleInScene());
    EXPECT_EQ(other.becameVisible, 0);
    m_Scene->NotifyBecameInvisible();
    EXPECT_EQ(seen.becameInvisible, 0);
    // Closing the frame turns the mark for this frame into the one for last frame, which the next
    // frame is compared with.
    EXPECT_EQ(m_Scene->GetVisibility(0), RendererScene::kVisibleLastFrame);

    // Frame 2: seen again, no new notification.
    Cull({0, 1});
    m_Scene->NotifyBecameInvisible();
    EXPECT_EQ(seen.becameVisible, 1);
    EXPECT_EQ(other.becameVisible, 1);

    // Frame 3: unseen, one became-invisible; frame 4 nothing more.
    Cull({1});
    m_Scene->NotifyBecameInvisible();
    EXPECT_EQ(seen.becameInvisible, 1);
    EXPECT_FALSE(seen.IsVisibleInScene());
    // Nothing is seen now: the second renderer gets its one report, and the first, already
    // reported, gets none.
    Cull({});
    m_Scene->NotifyBecameInvisible();
    EXPECT_EQ(seen.becameInvisible, 1);
    EXPECT_EQ(other.becameInvisible, 1);
    EXPECT_EQ(m_Scene->GetVisibility(0), 0);
}

TEST_F(RendererSceneTest, CulledIndicesOutsideTheListAreIgnored)
{
    TestRenderer& only = Add();
    // The list has one node, so index 1 is just past its end and -1 lies before its start.
    Cull({-1, 1, 7});
    EXPECT_EQ(only.becameVisible, 0);
    EXPECT_EQ(m_Scene->GetVisibility(0), 0);
}

TEST_F(RendererSceneTest, NodesWaitingForRemovalAreNotNotified)
{
    TestRenderer& first = Add();
    Cull({0});
    // Leaves the node marked as seen last frame, so the next close would normally report it
    // invisible.
    m_Scene->NotifyBecameInvisible();
    m_Scene->SetCullingInProgress(true);
    m_Scene->RemoveRenderer(0);
    m_Scene->SetCullingInProgress(false);
    // The node is unseen and still in the arrays, so only its waiting removal keeps the report
    // back.
    m_Scene->NotifyBecameInvisible();
    EXPECT_EQ(first.becameInvisible, 0) << "its renderer may already be gone";
    m_Scene->EndCameraRender();
    EXPECT_EQ(m_Scene->GetNodeCount(), 0u);
}

TEST_F(RendererSceneTest, DirtyBoundsAreRefreshedEvenAfterAMove)
{
    Add(0);
    TestRenderer& moving = Add(1);
    moving.worldBounds.m_Center = Vector3f(5, 0, 0);
    moving.SetBoundsDirty();
    // The renderer's own flag and the scene's mark are both set, the latter under handle 1.
    m_Scene->SetDirty(1);
    // Moves the dirty node from 1 to 0. The mark has to follow it, or slot 0 would keep the old
    // centre 1 instead of 5.
    m_Scene->RemoveRenderer(0);
    m_Scene->UpdateDirtyBounds();
    EXPECT_EQ(m_Scene->GetBounds(0).m_Center.x, 5.0f);
    EXPECT_FALSE(m_Scene->GetNode(0).boundsDirty);
}

TEST_F(RendererSceneTest, ClearsItsIntermediateRenderers)
{
    int destroyed = 0;
    // The scene takes ownership of what is added here; the counter goes up when the renderer is
    // destroyed.
    m_Scene->GetIntermediateRenderers().Add(new TestRenderer(kRendererIntermediate, &destroyed));
    m_Scene->ClearIntermediateRenderers();
    EXPECT_EQ(destroyed, 1);
    m_Scene->GetIntermediateRenderers().Add(new TestRenderer(kRendererIntermediate, &destroyed));
    // Leaves m_Scene pointing to a destroyed scene, so it must not be used after this.
    DestroyRendererScene();
    EXPECT_EQ(destroyed, 2) << "emptied at destruction";
}
