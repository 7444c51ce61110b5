/*
 * Gives the test drawable its registration, message counters and serialization, then drives the
 * renderer component through it: scene membership, material slots, batching, sorting, lightmaps,
 * bounds and stored data. A new drawable starts out queued and gets a scene handle only when
 * UpdateAllSceneMemberships flushes the queue, so tests that need no scene call Make(false). The
 * queue, the scene, the default material and the identity transform are shared by the whole
 * process, which is why tests flush, detach or destroy what they touched. RegisterClass must have
 * run before the fixture can add a drawable by class ID.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/EventManager.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectCopy.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Graphics/LocalBounds.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/Renderers/RendererComponentTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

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
    // Stores only what the base class stores. The settable box, the counters and the hook stay out
    // of the data, so reading into a drawable leaves them alone.
    Super::Transfer(transfer);
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(TestDrawable)

namespace
{
Object* ProduceDrawable(MemoryLabel label, ObjectCreationMode)
{
    // The label is used twice: for the allocation itself and as the constructor's argument.
    return MIREL_NEW(TestDrawable, label, label);
}

void CountBecameVisible(Object& receiver, int32_t, MessagePayload&)
{
    // The cast is unchecked and relies on the handler being registered for TestDrawable's class ID
    // alone.
    ++static_cast<TestDrawable&>(receiver).becameVisibleMessages;
}

void CountBecameInvisible(Object& receiver, int32_t, MessagePayload&)
{
    ++static_cast<TestDrawable&>(receiver).becameInvisibleMessages;
}
} // namespace

void TestDrawable::RegisterClass()
{
    // Ties the class ID to its base class and to the producer, which is how AddComponent comes to
    // build a TestDrawable.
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
// Keeps the event kinds in order of arrival. Its address travels as the user data, so a log has to
// outlive its registration.
struct EventLog
{
    std::vector<uint32_t> kinds;
    static void Record(void* userData, Object*, uint32_t kind) { static_cast<EventLog*>(userData)->kinds.push_back(kind); }
};

// A game object with a transform and one drawable, flushed into the scene unless asked not to.
class RendererComponentTest : public testing::Test
{
protected:
    TestDrawable& Make(bool join = true)
    {
        GameObject& gameObject = CreateGameObject("drawable", "Transform", nullptr);
        m_Objects.push_back(&gameObject);
        TestDrawable* drawable = static_cast<TestDrawable*>(AddComponent(gameObject, TestDrawable::kClassID));
        // Flushes the whole queue, deferred renderers included, so drawables made earlier with
        // join set to false join here as well.
        if (join)
            Renderer::UpdateAllSceneMemberships(true);
        return *drawable;
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Objects)
            DestroyObjectHighLevel(gameObject);
        // Destroyed drawables have to be off the lists by now; the flush then empties what is left
        // for the next test.
        Renderer::UpdateAllSceneMemberships(true);
    }

    std::vector<GameObject*> m_Objects;
};

// The index is stored in 16 bits, where -1 and 65535 are the same pattern and both mean none.
// Unchecked, 65536 would wrap to the valid index 0 and -2 to 65534; instead both log and read back
// as none. The highest usable index is 65534.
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
        // A fresh capture for each case, so a message logged by one cannot satisfy the next.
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

// The key holds the layer value in the upper 16 bits and the order in the lower 16, each raised by
// 32768 so that unsigned comparison follows the signed order. Layer 0 gives 0x8000 and order 5
// gives 0x8005, hence 0x80008005; order -32768 gives a lower half of 0.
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

TEST_F(RendererComponentTest, JoiningWaitsForTheFlushAndLeavingIsImmediate)
{
    TestDrawable& drawable = Make(false);
    EXPECT_FALSE(drawable.IsInScene());
    EXPECT_TRUE(drawable.IsQueued());
    // False leaves deferred renderers waiting, but this one was queued outside a flush and joins
    // anyway.
    Renderer::UpdateAllSceneMemberships(false);
    ASSERT_TRUE(drawable.IsInScene());
    EXPECT_FALSE(drawable.IsQueued());
    EXPECT_EQ(GetRendererScene().GetNode(drawable.GetSceneHandle()).renderer, static_cast<BaseRenderer*>(&drawable));

    // Leaving needs no flush: the drawable is out of the scene as soon as the setter returns, and
    // it is not queued either.
    drawable.SetEnabled(false);
    EXPECT_FALSE(drawable.IsInScene());
    EXPECT_FALSE(drawable.IsQueued());
    // Enabling only asks for membership; the drawable stays out until the next flush.
    drawable.SetEnabled(true);
    EXPECT_FALSE(drawable.IsInScene());
    Renderer::UpdateAllSceneMemberships(false);
    EXPECT_TRUE(drawable.IsInScene());

    // Being renderable is a condition of its own: the drawable is still enabled here and leaves
    // all the same.
    drawable.SetRenderable(false);
    EXPECT_FALSE(drawable.IsInScene());
    drawable.SetRenderable(true);
    Renderer::UpdateAllSceneMemberships(true);
    EXPECT_TRUE(drawable.IsInScene());

    // The game object's active state works the same way, without the renderer's own enabled flag
    // being touched.
    drawable.GetGameObject().SetActive(false);
    EXPECT_FALSE(drawable.IsInScene());
    EXPECT_FALSE(drawable.IsQueued());
    drawable.GetGameObject().SetActive(true);
    Renderer::UpdateAllSceneMemberships(true);
    EXPECT_TRUE(drawable.IsInScene());
}

// Kind 0 reports becoming visible and kind 1 becoming invisible. Disabling sends the game object
// message once but raises the event twice, so a listener must cope with the repeat.
TEST_F(RendererComponentTest, DisablingAVisibleRendererReportsInvisibleOnceAndEventOneTwice)
{
    TestDrawable& drawable = Make();
    EventLog events;
    AddEvent(drawable, &EventLog::Record, &events);
    drawable.BecameVisible();
    EXPECT_EQ(drawable.becameVisibleMessages, 1);
    EXPECT_EQ(events.kinds, std::vector<uint32_t>({0}));
    // Emptied so that the later comparison sees only what disabling raises.
    events.kinds.clear();

    drawable.SetEnabled(false);
    EXPECT_FALSE(drawable.IsVisibleInScene());
    EXPECT_EQ(drawable.becameInvisibleMessages, 1);
    EXPECT_EQ(events.kinds, std::vector<uint32_t>({1, 1}));
    // The log is a local and the drawable lives until teardown, so the registration has to end
    // here.
    RemoveEvent(drawable, &EventLog::Record, &events);
}

TEST_F(RendererComponentTest, RendererQueuedDuringAFlushJoinsWithTheDeferred)
{
    TestDrawable& first = Make(false);
    TestDrawable& late = Make(false);
    // Takes the second drawable back out of the queue Make left it in, so that the hook below is
    // what queues it, in the middle of a flush.
    late.SetInScene(false);
    bool queued = false;
    first.onUpdate = [&] {
        // The hook runs on each membership update of the first drawable; the flag limits the
        // request to the first run.
        if (!queued)
            late.SetInScene(true);
        queued = true;
    };
    Renderer::UpdateAllSceneMemberships(true);
    EXPECT_TRUE(first.IsInScene());
    EXPECT_FALSE(late.IsInScene());
    EXPECT_TRUE(late.IsDeferred());
    // A flush with false passes over the deferred renderer; only the one with true below lets it
    // join.
    Renderer::UpdateAllSceneMemberships(false);
    EXPECT_FALSE(late.IsInScene());
    Renderer::UpdateAllSceneMemberships(true);
    EXPECT_TRUE(late.IsInScene());
    EXPECT_FALSE(late.IsQueued());
    // The hook refers to locals of this test, while teardown may still update the drawable.
    first.onUpdate = nullptr;
}

TEST_F(RendererComponentTest, DestroyingAQueuedRendererLeavesTheLists)
{
    TestDrawable& gone = Make(false);
    TestDrawable& kept = Make(false);
    DestroyObjectHighLevel(&gone.GetGameObject());
    // The first object made is the one just destroyed, so it must not reach teardown.
    m_Objects.erase(m_Objects.begin());
    // A list that still held the destroyed drawable would make this flush touch freed memory.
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
    // The message is sent by hand, so the test covers the renderer's reaction to it and not who
    // sends it.
    drawable.GetGameObject().SendMessage(kOnTransformChanged, change);
    EXPECT_EQ(GetRendererScene().GetNode(handle).boundsDirty, 1);
    // The message only marks the node; this call brings the new box into the scene's bounds. The
    // local centre 0 plus the position 3 gives 3.
    GetRendererScene().UpdateDirtyBounds();
    EXPECT_FLOAT_EQ(GetRendererScene().GetBounds(handle).m_Center.x, 3.0f);
}

TEST_F(RendererComponentTest, SlotCountAndSubsetIndices)
{
    TestDrawable& drawable = Make(false);
    AABB box;
    drawable.SetMaterialCount(2);
    // Brings the cached box up to date, so that the count taken next changes only if something
    // marks the bounds dirty again.
    drawable.GetWorldAABB(box);
    const int updates = drawable.localBoundsUpdates;
    // The same count changes nothing and marks nothing dirty.
    drawable.SetMaterialCount(2);
    drawable.GetWorldAABB(box);
    EXPECT_EQ(drawable.localBoundsUpdates, updates);

    // With no index list, a slot's subset index is the slot number itself.
    EXPECT_EQ(drawable.GetSubsetIndex(1), 1);
    // An index outside the list still fills it with the identity and marks the bounds dirty.
    drawable.SetSubsetIndex(7, 3);
    drawable.GetWorldAABB(box);
    EXPECT_EQ(drawable.localBoundsUpdates, updates + 1);
    // Slot 7 does not exist among two slots, so the value 3 is dropped and only the identity list
    // {0, 1} remains.
    EXPECT_EQ(std::vector<uint32_t>(drawable.GetSubsetIndices().begin(), drawable.GetSubsetIndices().end()),
              std::vector<uint32_t>({0, 1}));
    drawable.SetSubsetIndex(1, 9);
    // Growing keeps the entries already set and gives each new slot its own number: {0, 9} becomes
    // {0, 9, 2, 3}.
    drawable.SetMaterialCount(4);
    EXPECT_EQ(std::vector<uint32_t>(drawable.GetSubsetIndices().begin(), drawable.GetSubsetIndices().end()),
              std::vector<uint32_t>({0, 9, 2, 3}));
    EXPECT_EQ(drawable.GetSubsetIndex(1), 9);
    // Shrinking cuts the list to the new slot count.
    drawable.SetMaterialCount(1);
    EXPECT_EQ(drawable.GetSubsetIndices().size(), 1u);
    drawable.ClearSubsetIndices();
    EXPECT_TRUE(drawable.GetSubsetIndices().empty());
    // An empty list means the renderer has no subset indices, and growing the slots must not bring
    // them back.
    drawable.SetMaterialCount(3);
    EXPECT_TRUE(drawable.GetSubsetIndices().empty());
}

TEST_F(RendererComponentTest, DefaultsOfANewRenderer)
{
    TestDrawable& drawable = Make(false);
    EXPECT_TRUE(drawable.GetEnabled());
    EXPECT_EQ(drawable.GetCastShadows(), kShadowCastingOn);
    EXPECT_TRUE(drawable.GetReceiveShadows());
    EXPECT_EQ(drawable.GetLightmapIndex(0), -1);
    EXPECT_EQ(drawable.GetLightmapIndex(1), -1);
    EXPECT_EQ(drawable.GetLightProbeUsage(), 1);
    EXPECT_EQ(drawable.GetReflectionProbeUsage(), 1);
    // Layer value 0 and order 0, each raised by 0x8000.
    EXPECT_EQ(drawable.GetSortingKey(), 0x80008000u);
    // Not flushed yet, so there is no handle; -1 stands for none.
    EXPECT_EQ(drawable.GetSceneHandle(), -1);
    // Added through the game object, the renderer was reset to one empty slot.
    EXPECT_EQ(drawable.GetMaterialCount(), 1);
}

TEST_F(RendererComponentTest, MaterialInstanceGrowsTheSlotsAndIsKept)
{
    TestDrawable& drawable = Make(false);
    // Removes the slot that adding the component created, so the next call has to grow the list
    // from nothing.
    drawable.SetMaterialCount(0);
    Mirel::Material* instance = drawable.GetMaterialInstance(0);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(drawable.GetMaterialCount(), 1);
    EXPECT_EQ(drawable.GetMaterial(0).GetInstanceID(), instance->GetInstanceID());
    EXPECT_NE(instance, Mirel::Material::GetDefaultMaterial());
    // Asked again, the slot already holds this renderer's instance.
    EXPECT_EQ(drawable.GetMaterialInstance(0), instance);
    EXPECT_EQ(drawable.GetMaterialCount(), 1);
    // Asking for slot 2 with one slot present grows the list to three; slot 1, passed over on the
    // way, stays null.
    Mirel::Material* third = drawable.GetMaterialInstance(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(drawable.GetMaterialCount(), 3);
    EXPECT_TRUE(drawable.GetMaterial(1).IsNull());
    // A negative index returns null and leaves the slots as they were.
    EXPECT_EQ(drawable.GetMaterialInstance(-1), nullptr);
    EXPECT_EQ(drawable.GetMaterialCount(), 3);
    // The fixture tracks game objects only, so the test destroys the instances it caused to be
    // made.
    DestroyObjectHighLevel(instance);
    DestroyObjectHighLevel(third);
    // Made on first use, it is made again when destroyed.
    DestroyObjectHighLevel(Mirel::Material::GetDefaultMaterial());
}

TEST_F(RendererComponentTest, BatchedRendererDrawsWithTheIdentityTransform)
{
    TestDrawable& drawable = Make(false);
    drawable.GetGameObject().GetTransform().SetPosition(Vector3f(5, 0, 0));
    EXPECT_EQ(drawable.GetRenderingTransform(), drawable.GetGameObject().GetTransformPtr());
    drawable.SetMaterialCount(1);
    // Having a subset index list is what makes a renderer count as batched; the value 0 in it is
    // no different from the slot number.
    drawable.SetSubsetIndex(0, 0);
    Transform* identity = drawable.GetRenderingTransform();
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(identity, Renderer::GetIdentityTransform());
    EXPECT_EQ(identity->GetGameObject().GetHideFlags(), 61u);
    // The cached transform data has to be renewed after the switch. The box then centres on 0
    // although the game object stands at x = 5.
    drawable.MarkTransformDirty();
    AABB box;
    drawable.GetWorldAABB(box);
    EXPECT_FLOAT_EQ(box.m_Center.x, 0.0f);

    // Destroyed with everything else, it is made again when next needed.
    DestroyObjectHighLevel(&identity->GetGameObject());
    Transform* again = Renderer::GetIdentityTransform();
    ASSERT_NE(again, nullptr);
    // The identity transform's object is not on the fixture's list, so it is destroyed here.
    DestroyObjectHighLevel(&again->GetGameObject());
}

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
    // Puts the initial value back before the drawable becomes batched, so the next call really
    // sets an unchanged value.
    drawable.SetLightmapScaleOffset(current, 0);
    drawable.SetSubsetIndex(0, 0);
    {
        LogCapture log;
        drawable.SetLightmapScaleOffset(current, 0);
        EXPECT_EQ(log.Text(), "");
        drawable.SetLightmapScaleOffset(moved, 0);
        EXPECT_NE(log.Text().find("The renderer drawable is a part of a static batch."), std::string::npos);
    }
    // The warning does not refuse the change: the new value is in place, and index 1 still has its
    // own default.
    EXPECT_EQ(drawable.GetLightmapScaleOffset(0)[0], 0.5f);
    EXPECT_EQ(drawable.GetLightmapScaleOffset(1)[0], 1.0f);
}

// Writing to a sheet someone else holds would change what the holder sees, so a sheet with more
// than one reference is replaced by a copy before it is handed out.
TEST_F(RendererComponentTest, WritablePropertySheetIsCopiedWhileShared)
{
    TestDrawable& drawable = Make(false);
    ShaderPropertySheet* own = drawable.GetWritablePropertySheet();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetRefCount(), 1);
    EXPECT_EQ(drawable.GetWritablePropertySheet(), own);
    // The render side holds the sheet for a frame.
    own->AddRef();
    // The extra reference made the count 2. The renderer moves to the copy and gives up its share
    // of the old sheet, so both end at 1.
    ShaderPropertySheet* copy = drawable.GetWritablePropertySheet();
    EXPECT_NE(copy, own);
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(own->GetRefCount(), 1);
    // Drops the last reference, the one this test took; the old sheet must not be used after this.
    own->Release();
    drawable.ReleasePropertySheet();
    EXPECT_EQ(drawable.GetCustomProperties(), nullptr);
}

TEST_F(RendererComponentTest, LocalBoundsAnswerIsTheRendererBoxInLocalSpace)
{
    TestDrawable& drawable = Make(false);
    drawable.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    drawable.GetGameObject().GetTransform().SetPosition(Vector3f(10, -4, 2));
    // The game object's position has to cancel out: the box is asked for in local space, so the
    // centre returns to 0.
    drawable.MarkTransformDirty();
    LocalBounds bounds;
    ASSERT_TRUE(CalculateLocalBounds(drawable.GetGameObject(), bounds));
    EXPECT_NEAR(bounds.center.x, 0.0f, 1e-5f);
    EXPECT_NEAR(bounds.center.y, 0.0f, 1e-5f);
    EXPECT_NEAR(bounds.extent.x, 1.0f, 1e-5f);
    EXPECT_NEAR(bounds.extent.y, 2.0f, 1e-5f);
    EXPECT_NEAR(bounds.extent.z, 3.0f, 1e-5f);

    drawable.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    drawable.TransformChanged();
    EXPECT_FALSE(CalculateLocalBounds(drawable.GetGameObject(), bounds));
    GameObject& bare = CreateGameObject("bare", "Transform", nullptr);
    // Handed to the fixture, since this object was not created through Make.
    m_Objects.push_back(&bare);
    EXPECT_FALSE(CalculateLocalBounds(bare, bounds));
}

// Pins the order, type and flags of the stored fields, which data already written depends on.
// Other lines may stand between them.
TEST_F(RendererComponentTest, StoredFieldsInOrderWithTheirFlags)
{
    TestDrawable& drawable = Make(false);
    TypeTree tree;
    tree.Reset();
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &drawable, sizeof(TestDrawable));
    drawable.TransferGenerateTypeTree(transfer);
    const std::string dump = Dump(tree, "meta");
    // Each entry ends in a newline, so a flag value such as 0x1 cannot match the beginning of a
    // longer one.
    const char* const fields[] = {
        "  bool m_Enabled 0x4001\n",
        "  UInt8 m_CastShadows 0x0\n",
        "  bool m_ReceiveShadows 0x4000\n",
        "  UInt16 m_LightmapIndex 0x800001\n",
        "  UInt16 m_LightmapIndexDynamic 0x800001\n",
        "  Vector4f m_LightmapTilingOffset 0xa00001\n",
        "  Vector4f m_LightmapTilingOffsetDynamic 0xa00001\n",
        "  vector m_Materials 0x0\n",
        "  vector m_SubsetIndices 0x1\n",
        "  PPtr<Transform> m_StaticBatchRoot 0x1\n",
        "  bool m_UseLightProbes 0x4000\n",
        "  int m_ReflectionProbeUsage 0x0\n",
        "  PPtr<Transform> m_ProbeAnchor 0x4000\n",
        "  int m_SortingLayerID 0x1\n",
        "  SInt16 m_SortingOrder 0x4001\n",
    };
    size_t at = 0;
    for (const char* field : fields)
    {
        const size_t found = dump.find(field, at);
        ASSERT_NE(found, std::string::npos) << field << dump;
        // The next search starts at this match, so a field stored out of order is not found.
        at = found;
    }
}

TEST_F(RendererComponentTest, StoredValuesRoundTripAndTheProbeModeBecomesAFlag)
{
    TestDrawable& source = Make(false);
    source.SetMaterialCount(2);
    source.SetSubsetIndex(1, 4);
    source.SetLightmapIndexChecked(7, 0);
    source.SetSortingOrder(-3);
    // The stored field is a bool, so mode 2 cannot survive the trip; it comes back as 0.
    source.SetLightProbeUsage(2);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToBytes(source, bytes, kNoTransferOptions));
    TestDrawable& target = Make(false);
    // Set to something other than the expected 0, so that the result has to come from the data.
    target.SetLightProbeUsage(1);
    ASSERT_TRUE(ReadObjectFromBytes(target, bytes, kNoTransferOptions));
    EXPECT_EQ(target.GetMaterialCount(), 2);
    EXPECT_EQ(target.GetSubsetIndex(1), 4);
    EXPECT_EQ(target.GetLightmapIndex(0), 7);
    EXPECT_EQ(target.GetSortingOrder(), -3);
    EXPECT_EQ(target.GetLightProbeUsage(), 0);
}

TEST(RendererBoxes, FiniteCheckAndBoxHelpers)
{
    const float inf = std::numeric_limits<float>::infinity();
    // A box of zero size is still finite; only infinities and NaN in the centre or the extent fail
    // the check.
    EXPECT_TRUE(IsFiniteAABB(AABB(Vector3f(1, 2, 3), Vector3f(0, 0, 0))));
    EXPECT_FALSE(IsFiniteAABB(AABB(Vector3f(1, 2, 3), Vector3f(0, inf, 0))));
    EXPECT_FALSE(IsFiniteAABB(AABB(Vector3f(std::nanf(""), 2, 3), Vector3f(0, 0, 0))));

    Matrix4x4f toLocal;
    toLocal.SetIdentity();
    // Row 0, column 3 is the x translation, so the matrix moves the centre from 10 to 0 and leaves
    // the extent alone.
    toLocal.Get(0, 3) = -10.0f;
    const AABB local = InverseTransformAABB(AABB(Vector3f(10, 0, 0), Vector3f(1, 2, 3)), toLocal);
    EXPECT_FLOAT_EQ(local.m_Center.x, 0.0f);
    EXPECT_FLOAT_EQ(local.m_Extent.z, 3.0f);
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FLOAT_EQ(SqrDistanceToAABB(unit, Vector3f(0.5f, 0, 0)), 0.0f);
    // The point lies 2 beyond the box on x and 2 on y, so the squared distance is 4 + 4 = 8. A
    // point inside gives 0.
    EXPECT_FLOAT_EQ(SqrDistanceToAABB(unit, Vector3f(3, 3, 0)), 8.0f);
    Vector3f corners[8];
    GetBoxCorners(unit, corners);
    // The first corner is on the low side in x and the last on the high side in z.
    EXPECT_FLOAT_EQ(corners[0].x, -1.0f);
    EXPECT_FLOAT_EQ(corners[7].z, 1.0f);
}
} // namespace
} // namespace RendererTesting
