/*
 * Exercises game objects through component lists, message interest and delivery, activation in a
 * hierarchy, repairs after load, the stored form, high-level destruction and the set-up queue.
 * Tests that look at calls build a few objects with the fixture, run an operation and compare the
 * shared log, which the recording components fill, with an expected sequence. They often empty the
 * log just before the operation, because attaching and activating components record calls too.
 * Captured log text shows which repairs and refusals were reported. The derived fixtures only add
 * message handlers, which have to be registered before the handler's tables are built.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/InitializeAfterLoadQueue.h"
#include "Runtime/BaseClasses/ObjectCopy.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Picks the calls of one kind out of the shared log and keeps their order, so a test can ignore,
// for example, the Awake calls that adding components records.
std::vector<ComponentCall> CallsNamed(const char* what)
{
    std::vector<ComponentCall> result;
    for (const ComponentCall& call : ComponentCalls())
    {
        if (call.what == what)
            result.push_back(call);
    }
    return result;
}

std::vector<InstanceID> Receivers(const std::vector<ComponentCall>& calls)
{
    std::vector<InstanceID> ids;
    for (const ComponentCall& call : calls)
        ids.push_back(call.component);
    return ids;
}

// The list is circular: the walk starts behind the sentinel and ends when it comes back to it. In
// an empty list the sentinel's next is the sentinel itself, and the result has no members.
std::vector<GameObject*> ListMembers(const GameObject::ActiveListNode& sentinel)
{
    std::vector<GameObject*> members;
    for (const GameObject::ActiveListNode* node = sentinel.next; node != &sentinel; node = node->next)
        members.push_back(node->owner);
    return members;
}

void RecordLayersChanged(Object& receiver, int32_t, MessagePayload&)
{
    static_cast<RecordingComponent&>(receiver).Record("OnLayersChanged", 0);
}

// The payload carries the removed component as a pointer. Its instance id goes into the value
// field, so the log tells both who was told and which component was removed.
void RecordRemoved(Object& receiver, int32_t, MessagePayload& data)
{
    const auto* removed = static_cast<const Object*>(data.value.pointer);
    static_cast<RecordingComponent&>(receiver).Record("OnDidRemoveComponent", removed->GetInstanceID());
}

class GameObjectMessagesTest : public GameObjectTest
{
protected:
    void RegisterHandlers() override
    {
        // The last argument is the class of the payload: 0 for the layer message, which has none,
        // and Component for the removal message, whose payload points to a component.
        RegisterClassMessageHandler(kMeshFilterId, kOnLayersChanged, &RecordLayersChanged, 0);
        RegisterClassMessageHandler(kMeshFilterId, kOnDidRemoveComponent, &RecordRemoved, Component::kClassID);
    }
};

// --- Components ---

TEST_F(GameObjectTest, ComponentQueriesWalkTheEntriesInOrder)
{
    GameObject& gameObject = MakeGameObject("Crane");
    Transform& transform = AddTransform(gameObject);
    RecordingComponent& filter = AddRecording(gameObject, kMeshFilterId);
    RecordingComponent& script = AddRecording(gameObject, kScriptId);
    RecordingComponent& body = AddRecording(gameObject, kRigidbodyId);

    EXPECT_EQ(gameObject.GetTransformPtr(), &transform);
    EXPECT_EQ(filter.GetGameObjectPtr(), &gameObject);
    // The transform is entry 0, the filter 1 and the script 2, which makes the body entry 3. A
    // null component is not found and gives -1.
    EXPECT_EQ(gameObject.GetComponentIndex(&body), 3);
    EXPECT_EQ(gameObject.GetComponentIndex(nullptr), -1);
    EXPECT_EQ(gameObject.QueryComponentByClassId(kScriptId), &script);
    // The exact query ignores base classes, so 8 finds nothing here although the script derives
    // from it.
    EXPECT_EQ(gameObject.QueryComponentByClassId(8), nullptr);
    // Behaviour (8) is the script component's base; Component (2) matches the transform first.
    EXPECT_EQ(gameObject.QueryComponentDerivedFrom(8), &script);
    EXPECT_EQ(gameObject.QueryComponentDerivedFrom(Component::kClassID), &transform);
    // All four entries derive from Component, while only the script derives from 8.
    EXPECT_EQ(gameObject.CountDerivedComponents(Component::kClassID), 4);
    EXPECT_EQ(gameObject.CountDerivedComponents(8), 1);
    // A mesh filter that is already there does not stand in the way of another one; several tests
    // below rely on adding two.
    EXPECT_EQ(gameObject.FindConflictingComponent(kMeshFilterId), nullptr);
}

TEST_F(GameObjectMessagesTest, RemovingAComponentTellsTheOthersAndDetachesIt)
{
    GameObject& gameObject = MakeGameObject("Crane");
    RecordingComponent& first = AddRecording(gameObject, kMeshFilterId);
    // The component to be removed sits between two receivers, so the announcement has to reach one
    // entry before the gap and one that moves down to close it.
    RecordingComponent& removed = AddRecording(gameObject, kRigidbodyId);
    RecordingComponent& last = AddRecording(gameObject, kMeshFilterId);
    ComponentCalls().clear();

    gameObject.RemoveComponentAtIndex(1);
    EXPECT_EQ(removed.GetGameObjectPtr(), nullptr);
    ASSERT_EQ(gameObject.GetComponentCount(), 2);
    EXPECT_EQ(&gameObject.GetComponentAtIndex(1), &last);
    // Each remaining component is told once, in entry order, with the removed component's id as
    // the value.
    const std::vector<ComponentCall> expected = {
        {first.GetInstanceID(), "OnDidRemoveComponent", removed.GetInstanceID()},
        {last.GetInstanceID(), "OnDidRemoveComponent", removed.GetInstanceID()},
    };
    EXPECT_EQ(CallsNamed("OnDidRemoveComponent"), expected);
}

TEST_F(GameObjectTest, SupportedMessagesAreTheUnionOfInterestsAndChangesAreAnnounced)
{
    GameObject& gameObject = MakeGameObject("Crane");
    RecordingComponent& first = MakeComponent(kMeshFilterId);
    // The interest bits are set before the component is attached, because attaching is what
    // gathers them into the game object's mask.
    first.m_InterestBits = 8;
    RecordingComponent& second = MakeComponent(kRigidbodyId);
    second.m_InterestBits = 2;
    gameObject.AddComponentInternal(first);
    gameObject.AddComponentInternal(second);
    // The mask is the union of both interests: 8 | 2 = 10.
    EXPECT_EQ(gameObject.GetSupportedMessages(), 10u);
    // Adding the first component announces 8 to it alone. Adding the second changes the mask to
    // 10, and both components hear the new value in entry order.
    EXPECT_EQ(CallsNamed("Changed"), (std::vector<ComponentCall>{{first.GetInstanceID(), "Changed", 8},
                                                                 {first.GetInstanceID(), "Changed", 10},
                                                                 {second.GetInstanceID(), "Changed", 10}}));

    ComponentCalls().clear();
    // The union is still 10, so this update has nothing to announce; a component is told only when
    // the mask changes.
    gameObject.UpdateSupportedMessages();
    EXPECT_TRUE(CallsNamed("Changed").empty());

    // From here on the game object counts as being destroyed, so the fixture's teardown skips the
    // high-level destroy for it.
    gameObject.WillDestroyGameObject();
    EXPECT_TRUE(gameObject.IsDestroying());
    EXPECT_EQ(Receivers(CallsNamed("WillDestroy")),
              (std::vector<InstanceID>{first.GetInstanceID(), second.GetInstanceID()}));
    // For a game object being destroyed the update gathers no interests: the mask falls to 0
    // although the two components still answer 8 and 2.
    gameObject.UpdateSupportedMessages();
    EXPECT_EQ(gameObject.GetSupportedMessages(), 0u);
}

TEST_F(GameObjectTest, AddedComponentsTakeTheHideFlagsAndAwakeModeOfTheGameObject)
{
    GameObject& gameObject = MakeNode("Crane", nullptr);
    gameObject.SetHideFlags(5);
    gameObject.Activate();
    ComponentCalls().clear();
    RecordingComponent& active = AddRecording(gameObject, kMeshFilterId);
    EXPECT_EQ(active.GetHideFlags(), 5u);

    GameObject& inactive = MakeGameObject("Idle");
    RecordingComponent& idle = AddRecording(inactive, kMeshFilterId);
    // A component added to an active game object is set up with mode 8, one added to an inactive
    // game object with mode 0.
    EXPECT_EQ(CallsNamed("Awake"), (std::vector<ComponentCall>{{active.GetInstanceID(), "Awake", 8},
                                                               {idle.GetInstanceID(), "Awake", 0}}));

    // A later change of the flags also reaches components that are already attached, the transform
    // included.
    gameObject.SetHideFlags(9);
    EXPECT_EQ(active.GetHideFlags(), 9u);
    EXPECT_EQ(gameObject.GetTransform().GetHideFlags(), 9u);
}

// --- Activity ---

TEST_F(GameObjectTest, ActivatingUnderAnInactiveParentWaitsForTheParent)
{
    GameObject& parent = MakeNode("Parent", nullptr);
    RecordingComponent& parentComponent = AddRecording(parent, kMeshFilterId);
    GameObject& child = MakeNode("Child", &parent);
    RecordingComponent& childComponent = AddRecording(child, kMeshFilterId);
    EXPECT_FALSE(parent.IsActiveInHierarchy());
    ComponentCalls().clear();

    // Only the child's own flag changes. Its parent is inactive, so the state in the hierarchy
    // stays false and no component is set up yet.
    child.Activate();
    EXPECT_TRUE(child.IsSelfActive());
    EXPECT_FALSE(child.IsActiveInHierarchy());
    EXPECT_TRUE(CallsNamed("Awake").empty());

    parent.Activate();
    EXPECT_TRUE(child.IsActiveInHierarchy());
    // The parent's pass takes the self-active child along, and the child's component is set up
    // before the parent's own.
    const std::vector<ComponentCall> expected = {{childComponent.GetInstanceID(), "Awake", 8},
                                                 {parentComponent.GetInstanceID(), "Awake", 8}};
    EXPECT_EQ(CallsNamed("Awake"), expected);
}

TEST_F(GameObjectTest, DeactivationReachesTheDeepestComponentsFirst)
{
    GameObject& parent = MakeNode("Parent", nullptr);
    RecordingComponent& p = AddRecording(parent, kMeshFilterId);
    GameObject& child = MakeNode("Child", &parent);
    RecordingComponent& c = AddRecording(child, kMeshFilterId);
    GameObject& grandchild = MakeNode("Grandchild", &child);
    RecordingComponent& g = AddRecording(grandchild, kMeshFilterId);
    // Activating from the bottom up sets only the own flags of the lower two; the last call, on
    // the parent, makes all three active in the hierarchy.
    grandchild.Activate();
    child.Activate();
    parent.Activate();
    ASSERT_TRUE(grandchild.IsActiveInHierarchy());
    ComponentCalls().clear();

    parent.Deactivate(2);
    // The mode 2 passed to Deactivate arrives unchanged at each component, the grandchild's first
    // and the parent's last.
    const std::vector<ComponentCall> expected = {
        {g.GetInstanceID(), "Deactivate", 2}, {c.GetInstanceID(), "Deactivate", 2}, {p.GetInstanceID(), "Deactivate", 2}};
    EXPECT_EQ(CallsNamed("Deactivate"), expected);
    EXPECT_FALSE(grandchild.IsActiveInHierarchy());
    // Only the parent's own flag was cleared. The grandchild keeps its flag, so it is inactive
    // merely because of an ancestor, yet it has left the active list like the parent.
    EXPECT_TRUE(grandchild.IsSelfActive());
    EXPECT_FALSE(parent.GetActiveListNode().IsLinked());
    EXPECT_FALSE(grandchild.GetActiveListNode().IsLinked());
}

TEST_F(GameObjectTest, AnAssetGameObjectIsNeverActiveInTheHierarchy)
{
    GameObject& gameObject = MakeNode("Prefab", nullptr);
    // Persistence has to be set before Activate for the test to mean anything: it blocks the state
    // in the hierarchy but not the game object's own flag.
    gameObject.SetIsPersistent(true);
    gameObject.Activate();
    EXPECT_TRUE(gameObject.IsSelfActive());
    EXPECT_FALSE(gameObject.IsActiveInHierarchy());
    // Taken back so that the teardown destroys it as an ordinary scene object.
    gameObject.SetIsPersistent(false);
}

TEST_F(GameObjectTest, RefreshActivationFollowsANewParent)
{
    GameObject& parent = MakeNode("Parent", nullptr);
    GameObject& child = MakeNode("Child", nullptr);
    RecordingComponent& component = AddRecording(child, kMeshFilterId);
    child.Activate();
    ASSERT_TRUE(child.IsActiveInHierarchy());
    ComponentCalls().clear();

    Link(child.GetTransform(), parent.GetTransform());
    // Linking wrote only the transform pointers. This call compares the child with its new,
    // inactive parent and deactivates its component with mode 0, though the child's own flag was
    // never touched.
    child.RefreshActivation();
    EXPECT_FALSE(child.IsActiveInHierarchy());
    EXPECT_EQ(CallsNamed("Deactivate"), (std::vector<ComponentCall>{{component.GetInstanceID(), "Deactivate", 0}}));
}

TEST_F(GameObjectTest, NestedActivationOfTheSameGameObjectIsRefused)
{
    // A component that re-activates its game object while that game object's pass deactivates it.
    class Reactivator : public RecordingComponent
    {
    public:
        using RecordingComponent::RecordingComponent;
        // Runs inside the deactivation pass of the same game object, which makes this a nested
        // call that has to be refused.
        void DeactivateComponent(uint32_t) override { GetGameObject().ActivateHierarchy(0); }
    };
    GameObject& gameObject = MakeNode("Crane", nullptr);
    auto* reactivator = MIREL_NEW(Reactivator, kMemBaseObject, kMemBaseObject, kMeshFilterId);
    Object::AssignNewInstanceId(*reactivator);
    // MakeComponent builds plain recording components only, so a component of a local class is
    // created by hand and its id noted here for the teardown.
    m_Objects.push_back(reactivator->GetInstanceID());
    gameObject.AddComponentInternal(*reactivator);
    gameObject.Activate();

    LogCapture log;
    gameObject.Deactivate(0);
    // The nested call is reported once and otherwise ignored. The outer pass still runs to its
    // end: the game object is inactive and no longer marked as activating.
    EXPECT_EQ(CountOf(log.Text(), "GameObject is already being activated or deactivated."), 1) << log.Text();
    EXPECT_FALSE(gameObject.IsActiveInHierarchy());
    EXPECT_FALSE(gameObject.IsActivating());
}

TEST_F(GameObjectTest, ActiveGameObjectsAreListedByTag)
{
    const GameObject::ActiveGameObjectLists* lists = GameObject::GetActiveGameObjectLists();
    ASSERT_NE(lists, nullptr);
    GameObject& first = MakeGameObject("First");
    GameObject& second = MakeGameObject("Second");
    GameObject& tagged = MakeGameObject("Tagged");
    // The tag is set before activation, so this game object enters the tagged list directly
    // instead of moving there later.
    tagged.SetTag(7);
    first.Activate();
    second.Activate();
    tagged.Activate();
    // New members go to the end, so each list shows the order of activation.
    EXPECT_EQ(ListMembers(lists->untagged), (std::vector<GameObject*>{&first, &second}));
    EXPECT_EQ(ListMembers(lists->tagged), (std::vector<GameObject*>{&tagged}));

    // Giving an active game object its first tag moves its node from one list to the end of the
    // other; it follows the one that was tagged earlier.
    first.SetTag(5);
    EXPECT_EQ(ListMembers(lists->untagged), (std::vector<GameObject*>{&second}));
    EXPECT_EQ(ListMembers(lists->tagged), (std::vector<GameObject*>{&tagged, &first}));

    // The low-level destroy of an active game object leaves no node behind.
    DestroySingleObject(&second);
    // The reference to the second game object dangles from here on. Its id stays in m_Objects,
    // where the teardown's lookup no longer finds an object for it.
    EXPECT_TRUE(ListMembers(lists->untagged).empty());
}

// --- Layer, tag, settings ---

TEST_F(GameObjectMessagesTest, LayersOutsideTheRangeAreRefused)
{
    GameObject& gameObject = MakeGameObject("Crane");
    RecordingComponent& component = AddRecording(gameObject, kMeshFilterId);
    // A refused call has to leave this layer in place, which is why the refused cases below expect
    // 4.
    gameObject.SetLayer(4);
    ComponentCalls().clear();

    struct Case { uint32_t layer; uint32_t expected; bool error; };
    // 32 is the first value above the range and 31 the last one inside it; 0xFFFFFFFF is what -1
    // becomes as an unsigned value. The order matters: the refused cases come first, while the
    // layer is still 4.
    const Case cases[] = {{32, 4, true}, {0xFFFFFFFFu, 4, true}, {31, 31, false}, {0, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layer);
        LogCapture log;
        ComponentCalls().clear();
        gameObject.SetLayer(c.layer);
        EXPECT_EQ(gameObject.GetLayer(), c.expected);
        EXPECT_EQ(Contains(log.Text(),
                           "A game object can only be in one layer. The layer needs to be in the range [0...31]"),
                  c.error);
        // A refused layer sends no message; an accepted one is announced to the mesh filter
        // exactly once.
        EXPECT_EQ(CallsNamed("OnLayersChanged").size(), c.error ? 0u : 1u);
    }
    (void)component;
}

TEST_F(GameObjectTest, CopySettingsTakesLayerTagActivityAndName)
{
    GameObject& source = MakeNode("Source", nullptr);
    source.SetLayer(9);
    source.SetTag(3);
    source.Activate();
    GameObject& copy = MakeGameObject("Copy");
    copy.CopySettingsFrom(source);
    EXPECT_EQ(copy.GetLayer(), 9u);
    EXPECT_EQ(copy.GetTag(), 3);
    EXPECT_TRUE(copy.IsSelfActive());
    EXPECT_STREQ(copy.GetName(), "Source");
    // The copy takes over the source's own active flag but not its state in the hierarchy,
    // although the source is active there: the cached activity is left unknown.
    EXPECT_EQ(copy.GetActivityCache(), GameObject::kActivityUnknown);
}

// --- Repairs after load ---

TEST_F(GameObjectTest, CheckConsistencyRepairsTheComponentList)
{
    GameObject& gameObject = MakeNode("Crane", nullptr);
    GameObject& other = MakeGameObject("Other");
    RecordingComponent& filter = AddRecording(gameObject, kMeshFilterId);
    RecordingComponent& stray = MakeComponent(kRigidbodyId);
    RecordingComponent& foreign = AddRecording(other, kTextMeshId);
    // Entries are pushed straight into the container, past AddComponentInternal, so no back
    // reference is set and the list can hold repeated, null and wrongly labelled entries.
    GameObject::Container& entries = gameObject.GetComponentContainerInternal();
    entries.push_back({kMeshFilterId, &filter});
    entries.push_back({kMeshFilterId, &filter});
    entries.push_back({kRigidbodyId, nullptr});
    entries.push_back({17, nullptr});
    entries.push_back({kTextMeshId, &stray});
    entries.push_back({kTextMeshId, &foreign});

    LogCapture log;
    // Eight entries go in: the transform, the same filter three times, two null ones, the stray
    // and the foreign one. Two filters, both null entries and the foreign one are dropped, which
    // leaves the three checked below.
    gameObject.CheckConsistency();
    const std::string text = log.Text();
    EXPECT_EQ(CountOf(text, "Object GameObject (named 'Crane') has multiple entries of the same MeshFilter "
                            "component. Removing it!"),
              2)
        << text;
    // The null entries share id 0: the second one goes as a duplicate of the first.
    EXPECT_EQ(CountOf(text, "has multiple entries of the same"), 3) << text;
    // Just the first null entry gets this far. There is no component to ask for its class, so the
    // message names the class id stored in the entry.
    EXPECT_EQ(CountOf(text, "Component Rigidbody could not be loaded when loading game object. Cleaning up!"), 1)
        << text;
    // The stray has no game object at all, so it is kept and its back reference is filled in. The
    // message names its real class, Rigidbody, not the TextMesh id stored in the entry.
    EXPECT_EQ(CountOf(text, "Component (Rigidbody) has a broken GameObject reference. Fixing!"), 1) << text;
    // The foreign component already points to another game object. It is dropped from this list
    // rather than taken away from its owner.
    EXPECT_EQ(CountOf(text, "Failed to load component (TextMesh)! Removing it!"), 1) << text;
    EXPECT_FALSE(Contains(text, "multiple Transform"));

    ASSERT_EQ(gameObject.GetComponentCount(), 3);
    EXPECT_EQ(&gameObject.GetComponentAtIndex(0), gameObject.GetTransformPtr());
    EXPECT_EQ(&gameObject.GetComponentAtIndex(1), &filter);
    EXPECT_EQ(&gameObject.GetComponentAtIndex(2), &stray);
    // The class id is the component's own.
    EXPECT_EQ(gameObject.GetComponentClassIDAtIndex(2), kRigidbodyId);
    EXPECT_EQ(stray.GetGameObjectPtr(), &gameObject);
    // The owner keeps its component, but being dropped here still leaves a mark on it: its hide
    // flags are replaced.
    EXPECT_EQ(foreign.GetGameObjectPtr(), &other);
    EXPECT_EQ(foreign.GetHideFlags(), GameObject::kDroppedComponentHideFlags);
}

TEST_F(GameObjectTest, AMissingTransformIsAdded)
{
    GameObject& gameObject = MakeGameObject("Crane");
    RecordingComponent& filter = AddRecording(gameObject, kMeshFilterId);
    LogCapture log;
    gameObject.CheckConsistency();
    EXPECT_TRUE(Contains(log.Text(), "Transform component could not be found on game object. Adding one!"));
    EXPECT_FALSE(Contains(log.Text(), "multiple Transform"));
    ASSERT_EQ(gameObject.GetComponentCount(), 2);
    // The new transform goes to the front and pushes the filter from index 0 to index 1.
    EXPECT_EQ(gameObject.GetComponentClassIDAtIndex(0), Transform::kClassID);
    EXPECT_EQ(&gameObject.GetComponentAtIndex(1), &filter);
    // The repair created this transform, not the fixture, so its id is noted here by hand.
    m_Objects.push_back(gameObject.GetComponentAtIndex(0).GetInstanceID());
}

TEST_F(GameObjectTest, TwoPlainTransformsKeepTheFirstAtIndexZero)
{
    GameObject& gameObject = MakeGameObject("Crane");
    // The filter is added before both transforms, yet after the repair the kept transform has to
    // be at index 0 and the filter at 1.
    RecordingComponent& filter = AddRecording(gameObject, kMeshFilterId);
    Transform& first = AddTransform(gameObject);
    Transform& second = AddTransform(gameObject);
    // Taken now because the repair destroys the second transform, after which the reference can no
    // longer be used.
    const InstanceID secondID = second.GetInstanceID();
    // The second one's child moves over; a child both already share stays once.
    GameObject& child = MakeNode("Child", nullptr);
    GameObject& shared = MakeNode("Shared", nullptr);
    Link(child.GetTransform(), second);
    Link(shared.GetTransform(), first);
    // Only the child list is written. The shared child's parent pointer stays on the first
    // transform, so both transforms list it but it names just one parent.
    second.GetChildrenInternal().push_back(&shared.GetTransform());

    LogCapture log;
    gameObject.CheckConsistency();
    EXPECT_EQ(CountOf(log.Text(), "GameObject has multiple Transform components! Merged into single one."), 1);
    EXPECT_EQ(FindObjectInInstanceIDMap(secondID), nullptr);
    ASSERT_EQ(gameObject.GetComponentCount(), 2);
    EXPECT_EQ(&gameObject.GetComponentAtIndex(0), &first);
    EXPECT_EQ(&gameObject.GetComponentAtIndex(1), &filter);
    // The first transform starts with the shared child alone. The second lists two children, but
    // only one of them is new, so the sum is 2 and not 3.
    EXPECT_EQ(first.GetChildrenInternal().size(), 2u);
    EXPECT_EQ(child.GetTransform().GetParent(), &first);
}

TEST_F(GameObjectTest, ATransformAndARectTransformMergeIntoTheRectTransform)
{
    GameObject& parent = MakeNode("Parent", nullptr);
    GameObject& sibling = MakeNode("Sibling", &parent);
    GameObject& gameObject = MakeGameObject("Panel");
    Transform& plain = AddTransform(gameObject);
    TestRectTransform& rect = MakeRectTransform();
    // The plain transform was attached first, so being first does not decide here: the
    // RectTransform is the one that stays.
    gameObject.AddComponentInternal(rect);
    // The sibling is already there, so this puts the plain transform at index 1 of the parent's
    // children, the place checked after the merge.
    Link(plain, parent.GetTransform());
    GameObject& child = MakeNode("Child", nullptr);
    Link(child.GetTransform(), plain);
    // Position and message setting are changed on the plain transform only; finding them on the
    // rect transform afterwards shows that the merge carried them over.
    plain.SetLocalPosition(Vector3f(1, 2, 3));
    plain.SetSendTransformChangedMessages(true);
    const InstanceID plainID = plain.GetInstanceID();

    LogCapture log;
    gameObject.CheckConsistency();
    EXPECT_EQ(CountOf(log.Text(), "GameObject has multiple Transform components! Merged into single one."), 1);
    EXPECT_EQ(FindObjectInInstanceIDMap(plainID), nullptr);
    ASSERT_EQ(gameObject.GetComponentCount(), 1);
    EXPECT_EQ(&gameObject.GetComponentAtIndex(0), &rect);
    EXPECT_EQ(rect.GetParent(), &parent.GetTransform());
    // The rect transform takes the merged one's place among its siblings.
    ASSERT_EQ(parent.GetTransform().GetChildrenCount(), 2);
    EXPECT_EQ(&parent.GetTransform().GetChild(0), &sibling.GetTransform());
    EXPECT_EQ(&parent.GetTransform().GetChild(1), &rect);
    EXPECT_EQ(child.GetTransform().GetParent(), &rect);
    EXPECT_EQ(rect.GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_TRUE(rect.GetSendTransformChangedMessages());
    // 0xB is 1011 in binary, so three bits have to be pending. Masking first lets other pending
    // bits be set without failing the test.
    EXPECT_EQ(rect.GetPendingChangeMask() & 0xB, 0xB);
}

TEST_F(GameObjectTest, APrefabWithTwoTransformsIsLeftAlone)
{
    GameObject& gameObject = MakeGameObject("Prefab");
    Transform& first = AddTransform(gameObject);
    Transform& second = AddTransform(gameObject);
    // This is the only difference from the merging cases above: a persistent game object gets a
    // message, and both transforms stay as they are and in their order.
    gameObject.SetIsPersistent(true);
    LogCapture log;
    gameObject.CheckConsistency();
    EXPECT_EQ(CountOf(log.Text(), "Prefab has multiple Transform components! Removing them automatically would "
                                  "not be safe."),
              1)
        << log.Text();
    ASSERT_EQ(gameObject.GetComponentCount(), 2);
    EXPECT_EQ(&gameObject.GetComponentAtIndex(0), &first);
    EXPECT_EQ(&gameObject.GetComponentAtIndex(1), &second);
    gameObject.SetIsPersistent(false);
}

// --- Stored form ---

TEST_F(GameObjectTest, TypeTreeOfTheStoredForm)
{
    GameObject& gameObject = MakeGameObject("Crane");
    TypeTree tree;
    tree.Reset();
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &gameObject, sizeof(GameObject));
    gameObject.TransferGenerateTypeTree(transfer);
    // A size of -1 marks nodes whose length depends on the data, such as arrays and whatever
    // contains them. Fixed sizes add up: the pointer is 4 + 8 = 12 bytes and the pair 4 + 12 = 16.
    // The root's version 4 is the number that OldStoredPrefabsReadAsActive lowers to read older
    // data.
    EXPECT_EQ(Dump(tree, "size meta version"), "GameObject Base -1 0x8000 v4\n"
                                               "  vector m_Component -1 0x10041 v1\n"
                                               "    Array Array -1 0x10041 v1\n"
                                               "      int size 4 0x10041 v1\n"
                                               "      pair data 16 0x10041 v1\n"
                                               "        int first 4 0x10041 v1\n"
                                               "        PPtr<Component> second 12 0x10041 v1\n"
                                               "          int m_FileID 4 0x10041 v1\n"
                                               "          SInt64 m_PathID 8 0x10041 v1\n"
                                               "  unsigned int m_Layer 4 0x0 v1\n"
                                               "  string m_Name -1 0x8000 v1\n"
                                               "    Array Array -1 0x4001 v1\n"
                                               "      int size 4 0x1 v1\n"
                                               "      char data 1 0x1 v1\n"
                                               "  UInt16 m_Tag 2 0x0 v1\n"
                                               "  bool m_IsActive 1 0x0 v1\n");
}

TEST_F(GameObjectTest, BinaryRoundTripOfTheStoredForm)
{
    GameObject& source = MakeNode("Boom", nullptr);
    RecordingComponent& filter = AddRecording(source, kMeshFilterId);
    source.SetLayer(7);
    source.SetTag(3);
    source.Activate();

    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToBytes(source, bytes, kNoTransferOptions));
    // The expected bytes are put together by hand, starting with the component count 2 as a 32-bit
    // value, low byte first.
    std::vector<uint8_t> expected = {2, 0, 0, 0};
    for (const GameObject::ComponentPair& entry : source.GetComponentContainer())
    {
        // Four words make up the 16 bytes of a pair: the class id, the instance id in the place of
        // the file id, and two zero words for the 64-bit path id.
        const int32_t words[4] = {entry.classID, entry.component->GetInstanceID(), 0, 0};
        const auto* raw = reinterpret_cast<const uint8_t*>(words);
        expected.insert(expected.end(), raw, raw + sizeof(words));
    }
    // Layer 7 takes four bytes, the name its length 4 and four characters, the tag 3 two bytes and
    // the active flag one: 4 + 8 + 2 + 1 = 15 bytes. The four characters end on a multiple of
    // four, so no padding follows them.
    const std::vector<uint8_t> tail = {7, 0, 0, 0, 4, 0, 0, 0, 'B', 'o', 'o', 'm', 3, 0, 1};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);

    GameObject& target = MakeGameObject("Old");
    LogCapture log;
    ASSERT_TRUE(ReadObjectFromBytes(target, bytes, kNoTransferOptions));
    EXPECT_EQ(log.Text(), "");
    ASSERT_EQ(target.GetComponentCount(), 2);
    // The stored instance ids lead back to the living components, so the target's entries point to
    // the source's own objects and not to copies.
    EXPECT_EQ(&target.GetComponentAtIndex(0), source.GetTransformPtr());
    EXPECT_EQ(&target.GetComponentAtIndex(1), &filter);
    EXPECT_EQ(target.GetComponentClassIDAtIndex(1), kMeshFilterId);
    EXPECT_EQ(target.GetLayer(), 7u);
    EXPECT_EQ(target.GetTag(), 3);
    EXPECT_TRUE(target.IsSelfActive());
    EXPECT_STREQ(target.GetName(), "Boom");
    // Looks at the 32-bit word right in front of the name's characters, whose upper half holds the
    // memory label, to check that the loaded name was allocated as a string. This ties the test to
    // the layout of the allocation header.
    EXPECT_EQ(MemoryLabel(reinterpret_cast<const uint32_t*>(target.GetName())[-1] >> 16), kMemString);
    // The entries still belong to the source; the test drops them before the teardown.
    target.GetComponentContainerInternal().clear();

    // A memory round trip leaves the component list out.
    dynamic_array<uint8_t> withoutComponents;
    // With the component list left out, the output starts at the layer and equals the 15-byte tail
    // alone.
    ASSERT_TRUE(WriteObjectToBytes(source, withoutComponents, kMemoryRoundTrip));
    EXPECT_EQ(std::vector<uint8_t>(withoutComponents.begin(), withoutComponents.end()), tail);
}

TEST_F(GameObjectTest, OldStoredPrefabsReadAsActive)
{
    // This game object is never activated, so inactive is what gets stored, and an active result
    // below can only come from the rule for old versions.
    GameObject& source = MakeGameObject("Prefab");
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToBytes(source, bytes, kNoTransferOptions));
    TypeTree tree;
    tree.Reset();
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, &source, sizeof(GameObject));
    source.TransferGenerateTypeTree(build);
    MemoryCacheReader reader(bytes);

    struct Case { int16_t version; bool persistent; bool active; };
    // Versions 2 and 3 read into a persistent game object come out active whatever was stored.
    // Version 3 without persistence and version 4 with it both keep the stored inactive state, so
    // both conditions are needed.
    const Case cases[] = {{3, true, true}, {2, true, true}, {3, false, false}, {4, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " persistent " << c.persistent);
        // The bytes are the same in each case; only the version in the type tree that describes
        // them changes.
        tree.EditNode(tree.Root()).m_Version = c.version;
        GameObject& target = MakeGameObject("Target");
        target.SetIsPersistent(c.persistent);
        TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
        read.Init(reader, 0, bytes.size(), tree.Root());
        target.TransferSafeRead(read);
        EXPECT_EQ(target.IsSelfActive(), c.active);
        EXPECT_STREQ(target.GetName(), "Prefab");
        target.SetIsPersistent(false);
    }
}

// --- The high-level operations ---

TEST_F(GameObjectTest, CreateGameObjectAddsTheNamedComponents)
{
    LogCapture log;
    // The component names are closed by a null pointer, and Transform is given twice on purpose.
    GameObject& gameObject = CreateGameObject("Made", "Transform", "Transform", nullptr);
    // The game object was not made by the fixture, so its id is noted here. Its transform needs no
    // entry, because it is destroyed along with the game object.
    m_Objects.push_back(gameObject.GetInstanceID());
    EXPECT_TRUE(Contains(log.Text(), "Can't add component 'Transform' to Made because such a component is already "
                                     "added to the game object!"));
    // Unlike the fixture's own game objects, this one is active without a call to Activate. Being
    // made at run time, it has a negative id.
    EXPECT_TRUE(gameObject.IsActiveInHierarchy());
    EXPECT_LT(gameObject.GetInstanceID(), 0);
    EXPECT_STREQ(gameObject.GetName(), "Made");
    EXPECT_EQ(gameObject.GetMemoryLabel(), kMemBaseObject);
    // The second Transform is refused: a game object keeps one.
    ASSERT_EQ(gameObject.GetComponentCount(), 1);
    EXPECT_EQ(gameObject.GetComponentClassIDAtIndex(0), Transform::kClassID);
    EXPECT_EQ(gameObject.GetTransform().GetGameObjectPtr(), &gameObject);
}

TEST_F(GameObjectTest, DestroyingAGameObjectTakesItsHierarchyAlong)
{
    GameObject& root = MakeNode("Root", nullptr);
    GameObject& parent = MakeNode("Parent", &root);
    RecordingComponent& p = AddRecording(parent, kMeshFilterId);
    GameObject& child = MakeNode("Child", &parent);
    RecordingComponent& c = AddRecording(child, kMeshFilterId);
    root.Activate();
    parent.Activate();
    child.Activate();
    // The ids are read before the destroy, as are those in the expected calls: afterwards the
    // objects are gone and the references to them dangle.
    const std::vector<InstanceID> gone = {parent.GetInstanceID(), child.GetInstanceID(), p.GetInstanceID(),
                                          c.GetInstanceID(), parent.GetTransform().GetInstanceID(),
                                          child.GetTransform().GetInstanceID()};
    // The two steps run in opposite directions: deactivation, with mode 2, goes from the child up
    // to the parent, and WillDestroy from the parent down to the child.
    const std::vector<ComponentCall> expected = {
        {c.GetInstanceID(), "Deactivate", 2}, {p.GetInstanceID(), "Deactivate", 2},
        {p.GetInstanceID(), "WillDestroy", 0}, {c.GetInstanceID(), "WillDestroy", 0}};
    ComponentCalls().clear();

    DestroyObjectHighLevel(&parent);
    // The whole log is compared, not one kind of call, so an additional or repeated call would
    // fail the test as well.
    EXPECT_EQ(ComponentCalls(), expected);
    for (InstanceID id : gone)
        EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr) << id;
    // The root survives, so it must have lost its entry for the parent's transform; otherwise its
    // child list would point to a destroyed object.
    EXPECT_EQ(root.GetTransform().GetChildrenCount(), 0);
}

TEST_F(GameObjectTest, DestroyingAComponentDetachesItUnlessImmediateDestructionIsDisabled)
{
    GameObject& gameObject = MakeNode("Crane", nullptr);
    RecordingComponent& filter = AddRecording(gameObject, kMeshFilterId);
    const InstanceID id = filter.GetInstanceID();

    SetImmediateDestructionDisabled(true);
    {
        LogCapture log;
        DestroyObjectHighLevel(&filter);
        EXPECT_TRUE(Contains(log.Text(), "Destroying components immediately is not permitted during physics "
                                         "trigger/contact, animation event callbacks or OnValidate. You must use "
                                         "Destroy instead."));
    }
    // The switch is not part of the fixture and is not reset by it. Left on, it would also refuse
    // the second destroy below.
    SetImmediateDestructionDisabled(false);
    // The refused destroy changed nothing: transform and filter are both still attached. After the
    // permitted one only the transform is left.
    EXPECT_EQ(gameObject.GetComponentCount(), 2);

    DestroyObjectHighLevel(&filter);
    EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr);
    EXPECT_EQ(gameObject.GetComponentCount(), 1);
}

TEST_F(GameObjectTest, AGameObjectIsNotDestroyedDuringItsOwnActivationPass)
{
    class SelfDestroyer : public RecordingComponent
    {
    public:
        using RecordingComponent::RecordingComponent;
        // Called in the middle of the game object's own pass. Destroying it here would also free
        // this component while its method is still running.
        void DeactivateComponent(uint32_t) override { DestroyObjectHighLevel(&GetGameObject()); }
    };
    GameObject& gameObject = MakeNode("Crane", nullptr);
    auto* destroyer = MIREL_NEW(SelfDestroyer, kMemBaseObject, kMemBaseObject, kMeshFilterId);
    Object::AssignNewInstanceId(*destroyer);
    m_Objects.push_back(destroyer->GetInstanceID());
    gameObject.AddComponentInternal(*destroyer);
    gameObject.Activate();

    LogCapture log;
    gameObject.Deactivate(0);
    EXPECT_TRUE(Contains(log.Text(), "Cannot destroy GameObject while it is being activated or deactivated."));
    // The reference can still be used because the destroy was refused, and the id still leads to
    // the same object.
    EXPECT_EQ(FindObjectInInstanceIDMap(gameObject.GetInstanceID()), &gameObject);
}

// --- The set-up queue ---

TEST(InitializeAfterLoadQueue, BucketsFollowTheClassTable)
{
    // Buckets with lower numbers are set up first, and classes may share one: 50 and 54 both lie
    // in bucket 5, while 1, 4 and 33 lie in bucket 7. Scripts (114) come last of these cases, in
    // bucket 9. The lookup needs only a class id, so no fixture is used.
    struct Case { ClassID classID; int bucket; };
    const Case cases[] = {
        {95, 8},  {114, 9}, {156, 1}, {50, 5}, {54, 5}, {53, 6}, {1, 7},  {223, 3},
        {224, 4}, {4, 7},   {33, 7},  {5, 0},  {104, 0}, {28, 2}, {43, 2}, {18, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InitializeAfterLoadQueue::GetBucketForClass(c.classID), c.bucket) << c.classID;
}

TEST_F(GameObjectTest, TheQueueSetsUpBucketByBucketAndSkipsDestroyedObjects)
{
    // Destroys another queued object from its own set-up.
    class Destroyer : public RecordingComponent
    {
    public:
        using RecordingComponent::RecordingComponent;
        // Records its own set-up first and then destroys the victim, which is still waiting in a
        // later bucket at that moment.
        void InitializeAfterLoad(int awakeMode) override
        {
            RecordingComponent::InitializeAfterLoad(awakeMode);
            DestroySingleObject(FindObjectInInstanceIDMap(m_Victim));
        }
        // Only this class records the check, which is why the expected calls have no Check entry
        // for the scripts.
        void CheckConsistency() override { Record("Check", 0); }
        InstanceID m_Victim = 0;
    };
    // Class 50 puts the destroyer into bucket 5, ahead of the victim, whose class 33 lies in
    // bucket 7.
    auto* destroyer = MIREL_NEW(Destroyer, kMemBaseObject, kMemBaseObject, 50);
    Object::AssignNewInstanceId(*destroyer);
    m_Objects.push_back(destroyer->GetInstanceID());
    RecordingComponent& script = MakeComponent(kScriptId);
    RecordingComponent& laterScript = MakeComponent(kScriptId);
    RecordingComponent& victim = MakeComponent(kMeshFilterId);
    destroyer->m_Victim = victim.GetInstanceID();

    InitializeAfterLoadQueue queue(kMemTempAlloc);
    queue.Reserve(4);
    // The destroyer is added last but has to run first, so the order of the calls cannot come from
    // the order of adding.
    queue.Add(script);
    queue.Add(laterScript);
    queue.Add(victim);
    queue.Add(*destroyer);
    // The victim is destroyed while bucket 5 is being worked through. When its turn comes in
    // bucket 7 it no longer exists, so it is passed over and records nothing.
    queue.InitializeInExecutionOrder(8, true);
    // Bucket 5 before 7 before 9; scripts by descending id (creation order).
    const std::vector<ComponentCall> expected = {
        {destroyer->GetInstanceID(), "Check", 0},  {destroyer->GetInstanceID(), "Awake", 8},
        {script.GetInstanceID(), "Awake", 8}, {laterScript.GetInstanceID(), "Awake", 8}};
    EXPECT_EQ(ComponentCalls(), expected);
}
}

// --- Message delivery ---

namespace
{
// Kept outside the fixture because the handlers are plain functions without state of their own;
// RegisterHandlers empties it for each test.
std::vector<int32_t> s_QueriedPayloadClasses;

void RecordPause(Object& receiver, int32_t, MessagePayload& data)
{
    static_cast<RecordingComponent&>(receiver).Record("OnApplicationPause", data.value.boolValue ? 1 : 0);
}

void RemoveSelf(Object& receiver, int32_t, MessagePayload&)
{
    auto& component = static_cast<RecordingComponent&>(receiver);
    component.Record("RemoveSelf", 0);
    GameObject& gameObject = component.GetGameObject();
    // Removes an entry while the send is still walking the list, so the entries behind it move
    // down by one.
    gameObject.RemoveComponentAtIndex(gameObject.GetComponentIndex(&component));
}

// Adds one component of a receiving class to its game object the first time it is told.
RecordingComponent* s_AddedDuringSend = nullptr;
void AddAnother(Object& receiver, int32_t, MessagePayload&)
{
    auto& component = static_cast<RecordingComponent&>(receiver);
    // Once the component has a game object this does nothing, so it is attached at most once even
    // if the handler is called again.
    if (s_AddedDuringSend != nullptr && s_AddedDuringSend->GetGameObjectPtr() == nullptr)
        component.GetGameObject().AddComponentInternal(*s_AddedDuringSend);
}

// The same function serves each message the scripts receive, so it records the message's name,
// found by its index, to tell them apart in the log.
void RecordScriptMessage(Object& receiver, int32_t messageIndex, MessagePayload&)
{
    static_cast<RecordingComponent&>(receiver).Record(GetMessageHandler()->GetMessageName(messageIndex), 0);
}

// Says yes to OnTriggerEnter alone, and notes the payload class of each question so that a test
// can count how often it was asked.
bool ScriptHasTriggerEnter(Object&, int32_t messageIndex, MessagePayload& data, int32_t)
{
    s_QueriedPayloadClasses.push_back(data.parameterClassId);
    return std::strcmp(GetMessageHandler()->GetMessageName(messageIndex), "OnTriggerEnter") == 0;
}

class MessageDeliveryTest : public GameObjectTest
{
protected:
    void RegisterHandlers() override
    {
        RegisterClassMessageHandler(kMeshFilterId, kOnApplicationPause, &RecordPause, kMessageParamBool);
        RegisterClassMessageHandler(kMeshFilterId, kOnLayersChanged, &RecordLayersChanged, 0);
        RegisterClassMessageHandler(kRigidbodyId, kOnApplicationPause, &RemoveSelf, kMessageParamBool);
        RegisterClassMessageHandler(kTextMeshId, kOnApplicationPause, &AddAnother, kMessageParamBool);
        // Scripts get one handler for their messages instead of one for each. The second function
        // does not receive anything; it is asked whether the script takes a given message.
        RegisterAllMessagesHandler(kScriptId, &RecordScriptMessage, &ScriptHasTriggerEnter);
        s_QueriedPayloadClasses.clear();
        // Without this the pointer would still lead to a component that an earlier test's teardown
        // has destroyed, and AddAnother would read through it.
        s_AddedDuringSend = nullptr;
    }
};

TEST_F(MessageDeliveryTest, AHandlerRemovingItsOwnComponentMakesTheSendSkipTheNext)
{
    GameObject& gameObject = MakeGameObject("Crane");
    RecordingComponent& remover = AddRecording(gameObject, kRigidbodyId);
    RecordingComponent& skipped = AddRecording(gameObject, kMeshFilterId);
    RecordingComponent& reached = AddRecording(gameObject, kMeshFilterId);
    ComponentCalls().clear();

    MessagePayload data = MessagePayload::Bool(true);
    // The remover is entry 0. When it is gone, the next component moves from index 1 to 0, but the
    // send goes on with index 1, which by then is the third component.
    gameObject.SendMessage(kOnApplicationPause, data);
    const std::vector<ComponentCall> expected = {{remover.GetInstanceID(), "RemoveSelf", 0},
                                                 {reached.GetInstanceID(), "OnApplicationPause", 1}};
    EXPECT_EQ(ComponentCalls(), expected);
    EXPECT_EQ(remover.GetGameObjectPtr(), nullptr);
    (void)skipped;
}

TEST_F(MessageDeliveryTest, AComponentAddedDuringASendReceivesTheMessage)
{
    GameObject& gameObject = MakeGameObject("Crane");
    AddRecording(gameObject, kTextMeshId);
    RecordingComponent& existing = AddRecording(gameObject, kMeshFilterId);
    // Created but not attached yet; the text mesh's handler attaches it in the middle of the send.
    s_AddedDuringSend = &MakeComponent(kMeshFilterId);
    ComponentCalls().clear();

    MessagePayload data = MessagePayload::Bool(false);
    gameObject.SendMessage(kOnApplicationPause, data);
    // The list grows from two entries to three during the send. The new entry lands behind the
    // existing one and is still reached, so the end of the walk is not fixed when it starts.
    const std::vector<ComponentCall> expected = {{existing.GetInstanceID(), "OnApplicationPause", 0},
                                                 {s_AddedDuringSend->GetInstanceID(), "OnApplicationPause", 0}};
    EXPECT_EQ(CallsNamed("OnApplicationPause"), expected);
}

TEST_F(MessageDeliveryTest, ScriptsTakeScriptMessagesThroughTheGenericHandler)
{
    GameObject& gameObject = MakeGameObject("Crane");
    RecordingComponent& script = AddRecording(gameObject, kScriptId);
    ComponentCalls().clear();

    // OnTriggerExit is delivered although ScriptHasTriggerEnter would say no to it: sending does
    // not ask the query. The other two messages do not reach the generic handler at all.
    gameObject.SendMessage(kOnTriggerExit);
    gameObject.SendMessage(kOnLayersChanged);
    gameObject.SendMessage(kOnDestroyedComponent);
    EXPECT_EQ(ComponentCalls(), (std::vector<ComponentCall>{{script.GetInstanceID(), "OnTriggerExit", 0}}));

    // Only the query tells which script messages the script really takes.
    EXPECT_TRUE(gameObject.WillHandleMessage(kOnTriggerEnter));
    EXPECT_FALSE(gameObject.WillHandleMessage(kOnTriggerExit));
    EXPECT_FALSE(gameObject.WillHandleMessage(kOnLayersChanged));
    EXPECT_FALSE(gameObject.WillHandleMessage(kOnDestroyedComponent));
    // Four questions were asked of the game object, but only the two about trigger messages came
    // through to the query, each with payload class 0. The sends above left no entry here either.
    EXPECT_EQ(s_QueriedPayloadClasses, (std::vector<int32_t>{0, 0}));

    // Mesh filters have a handler of their own for the layer message, so one such component turns
    // the answer of the whole game object to true.
    AddRecording(gameObject, kMeshFilterId);
    EXPECT_TRUE(gameObject.WillHandleMessage(kOnLayersChanged));
}

TEST_F(MessageDeliveryTest, SendMessageToAllGameObjectsReachesEveryGameObject)
{
    GameObject& first = MakeNode("First", nullptr);
    RecordingComponent& a = AddRecording(first, kMeshFilterId);
    GameObject& second = MakeNode("Second", nullptr);
    RecordingComponent& b = AddRecording(second, kMeshFilterId);
    // Inactive game objects are left out.
    GameObject& idle = MakeNode("Idle", nullptr);
    // This component would record the message if it were delivered, so its absence from the
    // receivers shows that the inactive game object was left out.
    AddRecording(idle, kMeshFilterId);
    first.Activate();
    second.Activate();
    ComponentCalls().clear();

    MessagePayload data = MessagePayload::Bool(true);
    SendMessageToAllGameObjects(kOnApplicationPause, data);
    std::vector<InstanceID> receivers = Receivers(CallsNamed("OnApplicationPause"));
    // The order between game objects is not what is tested, so both id lists are sorted before the
    // comparison. A component told twice would still fail it, because duplicates stay in the list.
    std::sort(receivers.begin(), receivers.end());
    std::vector<InstanceID> expected = {a.GetInstanceID(), b.GetInstanceID()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(receivers, expected);
}
}
