/*
 * Exercises a renderer component on a real game object: scene membership, visibility messages,
 * bounds, sorting keys, material slots and property sheets. Class hooks create the drawable and
 * count the messages it receives in its public fields, which the tests read back. The fixture's
 * Make builds an object with a transform and one drawable, which waits in a queue until a scene
 * flush gives it a node. The scene and its queues are shared by the tests, so TearDown destroys
 * the objects and then flushes once more.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Graphics/LocalBounds.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/RendererComponentTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace RendererTesting
{
template <class TransferFunction>
void TestDrawable::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(TestDrawable)

namespace
{
Object* ProduceDrawable(MemoryLabel label, ObjectCreationMode)
{
    // The label is used twice: for the allocation and as the constructor argument that is handed
    // on to Renderer.
    return MIREL_NEW(TestDrawable, label, label);
}

void CountBecameVisible(Object& receiver, int32_t, MessagePayload&)
{
    // The unchecked cast holds because InitializeClass registers this handler under the class ID
    // of TestDrawable.
    ++static_cast<TestDrawable&>(receiver).becameVisibleMessages;
}

void CountBecameInvisible(Object& receiver, int32_t, MessagePayload&)
{
    ++static_cast<TestDrawable&>(receiver).becameInvisibleMessages;
}
} // namespace

void TestDrawable::RegisterClass()
{
    // Make asks AddComponent for the drawable by class ID alone; this record links that ID to the
    // factory and to Renderer as the parent class.
    AddClassRecord(kClassID, Renderer::kClassID, "TestDrawable", int32_t(sizeof(TestDrawable)), &ProduceDrawable,
                   false);
}

void TestDrawable::InitializeClass()
{
    RegisterClassMessageHandler(kClassID, kOnBecameVisible, &CountBecameVisible, 0);
    RegisterClassMessageHandler(kClassID, kOnBecameInvisible, &CountBecameInvisible, 0);
}

namespace
{
struct EventLog
{
    // Kept in order of arrival, so a test can compare both the number and the sequence of events.
    std::vector<uint32_t> kinds;
    // Static so that it fits a plain callback; the log comes in through userData. The log must
    // therefore outlive its registration with AddEvent.
    static void Record(void* userData, Object*, uint32_t kind) { static_cast<EventLog*>(userData)->kinds.push_back(kind); }
};

// A game object with a transform and one drawable, flushed into the scene unless asked not to.
class RendererComponentTest : public testing::Test
{
protected:
    // With join false the drawable is left queued and outside the scene, for tests of plain state
    // and tests that drive the flush themselves. The reference is good until the game object is
    // destroyed, at the latest in TearDown.
    TestDrawable& Make(bool join = true)
    {
        GameObject& gameObject = CreateGameObject("drawable", "Transform", nullptr);
        m_Objects.push_back(&gameObject);
        TestDrawable* drawable = static_cast<TestDrawable*>(AddComponent(gameObject, TestDrawable::kClassID));
        if (join)
            Renderer::UpdateAllSceneMemberships(true);
        return *drawable;
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Objects)
            DestroyObjectHighLevel(gameObject);
        // Passing true also handles deferred renderers, which a flush with false leaves waiting.
        Renderer::UpdateAllSceneMemberships(true);
    }

    // The objects TearDown destroys. A test that destroys one itself has to take it out of here,
    // or it would be destroyed a second time.
    std::vector<GameObject*> m_Objects;
};

// Both -1 and 65535 stand for no lightmap and read back as -1 without a message. 65534 is the
// largest real index. 65536 and -2 are out of range: they log and also end up as -1.
TEST_F(RendererComponentTest, LightmapIndexIsCheckedAndNoneReadsMinusOne)
{
    TestDrawable& drawable = Make(false);
    const struct
    {
        int32_t value;
        int32_t readBack;
        bool logs;
    } cases[] = {{-1, -1, false}, {65535, -1, false}, {65536, -1, true}, {-2, -1, true}, {0, 0, false}, {65534, 65534, false}};
    for (const auto& c : cases)
    {
        // A new capture for each case keeps the message of one case from counting for the next.
        LogCapture log;
        for (int32_t which : {0, 1})
        {
            drawable.SetLightmapIndexChecked(c.value, which);
            EXPECT_EQ(drawable.GetLightmapIndex(which), c.readBack) << c.value;
        }
        const std::string text = log.Text();
        EXPECT_EQ(text.find("Lightmap index must be less than 65535") != std::string::npos, c.logs) << c.value;
    }
}

// The upper 16 bits hold the layer value and the lower 16 the order, each raised by 0x8000 so that
// signed values sort correctly as one unsigned number. With layer value 0, order 5 gives 0x8000
// and 0x8005, so the key is 0x80008005; order -32768 gives a lower half of 0.
TEST_F(RendererComponentTest, SortingKeyPacksLayerValueAndOrder)
{
    TestDrawable& drawable = Make(false);
    const struct
    {
        int16_t order;
        uint32_t key;
    } cases[] = {{0, 0x80008000u}, {-32768, 0x80000000u}, {5, 0x80008005u}, {32767, 0x8000FFFFu}};
    for (const auto& c : cases)
    {
        drawable.SetSortingOrder(c.order);
        // An unknown layer id has the value 0.
        drawable.SetSortingLayerID(12345);
        drawable.InitializeAfterLoad(1);
        EXPECT_EQ(drawable.GetSortingKey(), c.key) << c.order;
        EXPECT_EQ(drawable.GetSortingLayerValue(), 0);
    }
}

// Goes through three switches: the enabled flag, the renderable flag and the active state of the
// game object. Turning one off removes the node within the call, while turning it on again only
// queues the drawable, so a flush has to follow before it is in the scene.
TEST_F(RendererComponentTest, JoiningWaitsForTheFlushAndLeavingIsImmediate)
{
    TestDrawable& drawable = Make(false);
    EXPECT_FALSE(drawable.IsInScene());
    EXPECT_TRUE(drawable.IsQueued());
    Renderer::UpdateAllSceneMemberships(false);
    ASSERT_TRUE(drawable.IsInScene());
    EXPECT_FALSE(drawable.IsQueued());
    // The node refers to the renderer through its BaseRenderer base, so the drawable is converted
    // to that type before the addresses are compared.
    EXPECT_EQ(GetRendererScene().GetNode(drawable.GetSceneHandle()).renderer, static_cast<BaseRenderer*>(&drawable));

    drawable.SetEnabled(false);
    EXPECT_FALSE(drawable.IsInScene());
    EXPECT_FALSE(drawable.IsQueued());
    drawable.SetEnabled(true);
    EXPECT_FALSE(drawable.IsInScene());
    Renderer::UpdateAllSceneMemberships(false);
    EXPECT_TRUE(drawable.IsInScene());

    drawable.SetRenderable(false);
    EXPECT_FALSE(drawable.IsInScene());
    drawable.SetRenderable(true);
    Renderer::UpdateAllSceneMemberships(true);
    EXPECT_TRUE(drawable.IsInScene());

    drawable.GetGameObject().SetActive(false);
    EXPECT_FALSE(drawable.IsInScene());
    EXPECT_FALSE(drawable.IsQueued());
    drawable.GetGameObject().SetActive(true);
    Renderer::UpdateAllSceneMemberships(true);
    EXPECT_TRUE(drawable.IsInScene());
}

// Events and messages are counted separately. Becoming visible gives event 0 and one message;
// disabling gives event 1 twice but a single invisible message.
TEST_F(RendererComponentTest, DisablingAVisibleRendererReportsInvisibleOnceAndEventOneTwice)
{
    TestDrawable& drawable = Make();
    EventLog events;
    AddEvent(drawable, &EventLog::Record, &events);
    drawable.BecameVisible();
    EXPECT_EQ(drawable.becameVisibleMessages, 1);
    EXPECT_EQ(events.kinds, std::vector<uint32_t>({0}));
    // Emptied so that the next comparison sees only what disabling adds.
    events.kinds.clear();

    drawable.SetEnabled(false);
    EXPECT_FALSE(drawable.IsVisibleInScene());
    EXPECT_EQ(drawable.becameInvisibleMessages, 1);
    EXPECT_EQ(events.kinds, std::vector<uint32_t>({1, 1}));
    // The log is a local and is gone before TearDown destroys the drawable, so the callback has to
    // be removed here.
    RemoveEvent(drawable, &EventLog::Record, &events);
}

// The hook on first queues late while the flush is already running. That flush does not join late
// but defers it; a flush with false leaves it deferred, and the next one with true joins it.
TEST_F(RendererComponentTest, RendererQueuedDuringAFlushJoinsWithTheDeferred)
{
    TestDrawable& first = Make(false);
    TestDrawable& late = Make(false);
    // Make has already queued late, so it is withdrawn first; the flush must not find it waiting
    // from the start.
    late.SetInScene(false);
    // The hook runs on each membership update of first; this flag limits the queuing to the first
    // run.
    bool queued = false;
    first.onUpdate = [&] {
        if (!queued)
            late.SetInScene(true);
        queued = true;
    };
    Renderer::UpdateAllSceneMemberships(true);
    EXPECT_TRUE(first.IsInScene());
    EXPECT_FALSE(late.IsInScene());
    EXPECT_TRUE(late.IsDeferred());
    Renderer::UpdateAllSceneMemberships(false);
    EXPECT_FALSE(late.IsInScene());
    Renderer::UpdateAllSceneMemberships(true);
    EXPECT_TRUE(late.IsInScene());
    EXPECT_FALSE(late.IsQueued());
    // The hook holds references to locals of this test, so it is cleared before TearDown can
    // trigger another membership update.
    first.onUpdate = nullptr;
}

// A renderer destroyed while it waits must also leave the queue, or the flush would update a freed
// object.
TEST_F(RendererComponentTest, DestroyingAQueuedRendererLeavesTheLists)
{
    TestDrawable& gone = Make(false);
    TestDrawable& kept = Make(false);
    DestroyObjectHighLevel(&gone.GetGameObject());
    // The object of gone was made first, so its entry is at the front.
    m_Objects.erase(m_Objects.begin());
    Renderer::UpdateAllSceneMemberships(true);
    EXPECT_TRUE(kept.IsInScene());
}

TEST_F(RendererComponentTest, TransformMessageMarksTheNodeDirtyOnce)
{
    TestDrawable& drawable = Make();
    const int32_t handle = drawable.GetSceneHandle();
    ASSERT_NE(handle, -1);
    EXPECT_EQ(GetRendererScene().GetNode(handle).boundsDirty, 0);
    drawable.GetGameObject().GetTransform().SetPosition(Vector3f(3, 0, 0));
    MessagePayload change = MessagePayload::Int(0);
    drawable.GetGameObject().SendMessage(kOnTransformChanged, change);
    // The message only sets the flag; the box is recomputed in UpdateDirtyBounds, which moves the
    // centre to x = 3 with the transform.
    EXPECT_EQ(GetRendererScene().GetNode(handle).boundsDirty, 1);
    GetRendererScene().UpdateDirtyBounds();
    EXPECT_FLOAT_EQ(GetRendererScene().GetBounds(handle).m_Center.x, 3.0f);
}

TEST_F(RendererComponentTest, SlotCountAndSubsetIndices)
{
    TestDrawable& drawable = Make(false);
    AABB box;
    drawable.SetMaterialCount(2);
    drawable.GetWorldAABB(box);
    // Baseline after a read has brought the bounds up to date. A later read that leaves this count
    // unchanged shows that nothing was marked dirty in between.
    const int updates = drawable.localBoundsUpdates;
    // The same count changes nothing and marks nothing dirty.
    drawable.SetMaterialCount(2);
    drawable.GetWorldAABB(box);
    EXPECT_EQ(drawable.localBoundsUpdates, updates);

    // No list has been set yet, so a slot answers with its own index.
    EXPECT_EQ(drawable.GetSubsetIndex(1), 1);
    // An index outside the list still fills it with the identity and marks the bounds dirty.
    drawable.SetSubsetIndex(7, 3);
    drawable.GetWorldAABB(box);
    EXPECT_EQ(drawable.localBoundsUpdates, updates + 1);
    EXPECT_EQ(std::vector<uint32_t>(drawable.GetSubsetIndices().begin(), drawable.GetSubsetIndices().end()),
              std::vector<uint32_t>({0, 1}));
    drawable.SetSubsetIndex(1, 9);
    // Growing keeps the entries 0 and 9 and gives each new slot its own index, 2 and 3.
    drawable.SetMaterialCount(4);
    EXPECT_EQ(std::vector<uint32_t>(drawable.GetSubsetIndices().begin(), drawable.GetSubsetIndices().end()),
              std::vector<uint32_t>({0, 9, 2, 3}));
    EXPECT_EQ(drawable.GetSubsetIndex(1), 9);
    drawable.SetMaterialCount(1);
    EXPECT_EQ(drawable.GetSubsetIndices().size(), 1u);
    drawable.ClearSubsetIndices();
    EXPECT_TRUE(drawable.GetSubsetIndices().empty());
    // New slots are filled in only for a list that exists; once cleared, it stays empty when the
    // count grows.
    drawable.SetMaterialCount(3);
    EXPECT_TRUE(drawable.GetSubsetIndices().empty());
}

// Setting a sub-set index makes the drawable count as batched. From then on it renders with the
// shared identity transform instead of its own.
TEST_F(RendererComponentTest, BatchedRendererDrawsWithTheIdentityTransform)
{
    TestDrawable& drawable = Make(false);
    drawable.GetGameObject().GetTransform().SetPosition(Vector3f(5, 0, 0));
    EXPECT_EQ(drawable.GetRenderingTransform(), drawable.GetGameObject().GetTransformPtr());
    drawable.SetMaterialCount(1);
    drawable.SetSubsetIndex(0, 0);
    Transform* identity = drawable.GetRenderingTransform();
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(identity, Renderer::GetIdentityTransform());
    EXPECT_EQ(identity->GetGameObject().GetHideFlags(), 61u);
    // Forces the box to be computed again. The local box is centred on the origin, so under the
    // identity transform the centre is x = 0 and not the object's 5.
    drawable.MarkTransformDirty();
    AABB box;
    drawable.GetWorldAABB(box);
    EXPECT_FLOAT_EQ(box.m_Center.x, 0.0f);
}

// The warning needs both a sub-set index and values that differ from the stored ones. A change
// before batching is silent, and so is writing the same values again afterwards.
TEST_F(RendererComponentTest, ScaleOffsetWarnsOnlyForAChangeOnABatchedRenderer)
{
    TestDrawable& drawable = Make(false);
    const float current[4] = {1, 1, 0, 0};
    const float moved[4] = {0.5f, 0.5f, 0.25f, 0};
    {
        LogCapture log;
        drawable.SetLightmapScaleOffset(moved, 0);
        EXPECT_EQ(log.Text(), "");
    }
    drawable.SetLightmapScaleOffset(current, 0);
    drawable.SetSubsetIndex(0, 0);
    {
        LogCapture log;
        drawable.SetLightmapScaleOffset(current, 0);
        EXPECT_EQ(log.Text(), "");
        drawable.SetLightmapScaleOffset(moved, 0);
        EXPECT_NE(log.Text().find("The renderer drawable is a part of a static batch."), std::string::npos);
    }
    // The new values are stored in spite of the warning, and the other lightmap's values keep
    // their default.
    EXPECT_EQ(drawable.GetLightmapScaleOffset(0)[0], 0.5f);
    EXPECT_EQ(drawable.GetLightmapScaleOffset(1)[0], 1.0f);
}

// Copy on write: as the sole holder the drawable hands out the same sheet again, but once someone
// else holds a reference it switches to a copy of its own.
TEST_F(RendererComponentTest, WritablePropertySheetIsCopiedWhileShared)
{
    TestDrawable& drawable = Make(false);
    ShaderPropertySheet* own = drawable.GetWritablePropertySheet();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetRefCount(), 1);
    EXPECT_EQ(drawable.GetWritablePropertySheet(), own);
    // The render side holds the sheet for a frame.
    own->AddRef();
    ShaderPropertySheet* copy = drawable.GetWritablePropertySheet();
    EXPECT_NE(copy, own);
    EXPECT_EQ(copy->GetRefCount(), 1);
    // The count went from 2 to 1 when the drawable let go of the old sheet. The reference left is
    // the one from AddRef above, returned on the next line.
    EXPECT_EQ(own->GetRefCount(), 1);
    own->Release();
    drawable.ReleasePropertySheet();
    EXPECT_EQ(drawable.GetCustomProperties(), nullptr);
}

// The answer is in the object's own space, so moving the object to (10, -4, 2) leaves the centre
// at 0 and the extents unchanged.
TEST_F(RendererComponentTest, LocalBoundsAnswerIsTheRendererBoxInLocalSpace)
{
    TestDrawable& drawable = Make(false);
    drawable.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    drawable.GetGameObject().GetTransform().SetPosition(Vector3f(10, -4, 2));
    drawable.MarkTransformDirty();
    LocalBounds bounds;
    ASSERT_TRUE(CalculateLocalBounds(drawable.GetGameObject(), bounds));
    EXPECT_NEAR(bounds.center.x, 0.0f, 1e-5f);
    EXPECT_NEAR(bounds.center.y, 0.0f, 1e-5f);
    EXPECT_NEAR(bounds.extent.x, 1.0f, 1e-5f);
    EXPECT_NEAR(bounds.extent.y, 2.0f, 1e-5f);
    EXPECT_NEAR(bounds.extent.z, 3.0f, 1e-5f);

    // This field takes effect only when UpdateLocalBounds copies it, hence the change notice
    // below. A box without size gives no answer, just as an object without a renderer does.
    drawable.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    drawable.TransformChanged();
    EXPECT_FALSE(CalculateLocalBounds(drawable.GetGameObject(), bounds));
    GameObject& bare = CreateGameObject("bare", "Transform", nullptr);
    m_Objects.push_back(&bare);
    EXPECT_FALSE(CalculateLocalBounds(bare, bounds));
}

TEST(RendererBoxes, FiniteCheckAndBoxHelpers)
{
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(IsFiniteAABB(AABB(Vector3f(1, 2, 3), Vector3f(0, 0, 0))));
    // A single infinite component, in the centre or the extent, is enough to reject the box.
    EXPECT_FALSE(IsFiniteAABB(AABB(Vector3f(1, 2, 3), Vector3f(0, inf, 0))));
    EXPECT_FALSE(IsFiniteAABB(AABB(Vector3f(std::nanf(""), 2, 3), Vector3f(0, 0, 0))));

    Matrix4x4f toLocal;
    toLocal.SetIdentity();
    // Row 0, column 3 is the x translation: the centre 10 moves to 0, and the extents are not
    // affected.
    toLocal.Get(0, 3) = -10.0f;
    const AABB local = InverseTransformAABB(AABB(Vector3f(10, 0, 0), Vector3f(1, 2, 3)), toLocal);
    EXPECT_FLOAT_EQ(local.m_Center.x, 0.0f);
    EXPECT_FLOAT_EQ(local.m_Extent.z, 3.0f);
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FLOAT_EQ(SqrDistanceToAABB(unit, Vector3f(0.5f, 0, 0)), 0.0f);
    // The point lies 2 beyond the box on x and on y, so the squared distance is 4 + 4 = 8. A point
    // inside, as above, gives 0.
    EXPECT_FLOAT_EQ(SqrDistanceToAABB(unit, Vector3f(3, 3, 0)), 8.0f);
    Vector3f corners[8];
    GetBoxCorners(unit, corners);
    // Corner 0 has the smallest x and corner 7 the largest z, which callers that index corners
    // depend on.
    EXPECT_FLOAT_EQ(corners[0].x, -1.0f);
    EXPECT_FLOAT_EQ(corners[7].z, 1.0f);
}
} // namespace
} // namespace RendererTesting
