/*
 * Checks how a component depends on its game object: where its name comes from, whom its messages
 * reach, and how the link between the two is repaired, stored, remapped and followed when marking
 * reachable objects. The link has two sides, the component's reference and the game object's list
 * of components, and several tests set just one of them on purpose. The fixture registers a
 * handler that logs into the shared ComponentCalls() list, so a test has to clear that list before
 * the send it wants to compare.
 */
#include "Runtime/BaseClasses/ObjectCopy.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Serialize/ReachableObjectMarker.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The cast is unchecked, so this handler may be registered only for class ids whose test instances
// are RecordingComponent objects.
void RecordLayersChanged(Object& receiver, int32_t, MessagePayload&)
{
    static_cast<RecordingComponent&>(receiver).Record("OnLayersChanged", 0);
}

class ComponentTest : public GameObjectTest
{
protected:
    // Only kMeshFilterId gets a handler here, which lets a test use a kTextMeshId component as a
    // sender that does not show up as a receiver.
    void RegisterHandlers() override
    {
        RegisterClassMessageHandler(kMeshFilterId, kOnLayersChanged, &RecordLayersChanged, 0);
    }
};

TEST_F(ComponentTest, NameIsTheGameObjectsOrTheClassName)
{
    Transform& transform = MakeTransform();
    RecordingComponent& filter = MakeComponent(kMeshFilterId);
    EXPECT_STREQ(transform.GetName(), "Transform");
    EXPECT_STREQ(filter.GetName(), "MeshFilter");
    // Without a game object there is nowhere to store a name, so the call has no effect and the
    // class name stays.
    filter.SetName("ignored");
    EXPECT_STREQ(filter.GetName(), "MeshFilter");

    GameObject& gameObject = MakeGameObject("Crane");
    gameObject.AddComponentInternal(filter);
    EXPECT_STREQ(filter.GetName(), "Crane");
    // Once attached, the component passes the new name on to its game object, which renames it for
    // all its components.
    filter.SetName("Winch");
    EXPECT_STREQ(gameObject.GetName(), "Winch");
}

TEST_F(ComponentTest, SendsToItsGameObjectOnlyWhenAttached)
{
    RecordingComponent& sender = MakeComponent(kTextMeshId);
    // Nothing is attached yet, so the send has no target; the step passes by returning normally.
    sender.SendMessageToGameObject(kOnLayersChanged);

    GameObject& gameObject = MakeGameObject("Crane");
    RecordingComponent& receiver = AddRecording(gameObject, kMeshFilterId);
    gameObject.AddComponentInternal(sender);
    // Drops whatever attaching the two components may have recorded, so that the comparison sees
    // the send alone.
    ComponentCalls().clear();
    sender.SendMessageToGameObject(kOnLayersChanged);
    EXPECT_EQ(ComponentCalls(), (std::vector<ComponentCall>{{receiver.GetInstanceID(), "OnLayersChanged", 0}}));
}

TEST_F(ComponentTest, CheckConsistencyReattachesAComponentItsGameObjectDoesNotList)
{
    GameObject& gameObject = MakeGameObject("Crane");
    RecordingComponent& lost = MakeComponent(kMeshFilterId);
    RecordingComponent& detached = MakeComponent(kMeshFilterId);
    // Sets the component's reference but leaves the game object's list untouched, which is the
    // mismatch CheckConsistency has to find. The detached component has neither side set and
    // counts as consistent.
    lost.SetGameObjectInternal(&gameObject);

    LogCapture log;
    detached.CheckConsistency();
    EXPECT_EQ(log.Text(), "");
    lost.CheckConsistency();
    EXPECT_NE(log.Text().find("CheckConsistency: GameObject does not reference component MeshFilter. Fixing."),
              std::string::npos)
        << log.Text();
    // Index 0 because the game object had no other component before the repair.
    EXPECT_EQ(gameObject.GetComponentIndex(&lost), 0);

    // A second check must stay silent and must not add the component again, hence the count of 1.
    log.Clear();
    lost.CheckConsistency();
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(gameObject.GetComponentCount(), 1);
}

TEST_F(ComponentTest, TypeTreeOfTheStoredForm)
{
    RecordingComponent& component = MakeComponent(kMeshFilterId);
    TypeTree tree;
    tree.Reset();
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &component, sizeof(Component));
    component.TransferGenerateTypeTree(transfer);
    std::string text;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator it(&tree, i);
        char line[256];
        // The "%*s" with an empty string prints depth * 2 spaces: a node at depth 2 is indented by
        // four.
        std::snprintf(line, sizeof(line), "%*s%s %s %d 0x%x\n", int(it.GetNode().m_Depth) * 2, "", it.GetType(),
                      it.GetName(), it.GetNode().m_ByteSize, it.GetNode().m_MetaFlag);
        text += line;
    }
    // The root's 12 bytes are the link alone: 4 for m_FileID plus 8 for m_PathID. Both fields
    // carry the same flags as the link that holds them.
    EXPECT_EQ(text, "Component Base 12 0x0\n"
                    "  PPtr<GameObject> m_GameObject 12 0x10041\n"
                    "    int m_FileID 4 0x10041\n"
                    "    SInt64 m_PathID 8 0x10041\n");
}

TEST_F(ComponentTest, BinaryRoundTripResolvesTheGameObject)
{
    GameObject& gameObject = MakeGameObject("Crane");
    RecordingComponent& source = AddRecording(gameObject, kMeshFilterId);
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToBytes(source, bytes, kNoTransferOptions));
    // Same 12 bytes as in the type tree: the instance id fills the 4-byte m_FileID and the two
    // zero words make up the 8-byte m_PathID.
    const int32_t words[3] = {gameObject.GetInstanceID(), 0, 0};
    const auto* raw = reinterpret_cast<const uint8_t*>(words);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), std::vector<uint8_t>(raw, raw + sizeof(words)));

    RecordingComponent& target = MakeComponent(kMeshFilterId);
    ASSERT_TRUE(ReadObjectFromBytes(target, bytes, kNoTransferOptions));
    EXPECT_EQ(target.GetGameObjectPtr(), &gameObject);

    // An id that names no game object reads as detached.
    const int32_t stale[3] = {source.GetInstanceID(), 0, 0};
    // The id belongs to the source component, which is alive, so the read has to check what kind
    // of object an id names and not just whether it names one.
    const auto* staleRaw = reinterpret_cast<const uint8_t*>(stale);
    dynamic_array<uint8_t> staleBytes;
    staleBytes.assign(staleRaw, staleRaw + sizeof(stale));
    ASSERT_TRUE(ReadObjectFromBytes(target, staleBytes, kNoTransferOptions));
    EXPECT_EQ(target.GetGameObjectPtr(), nullptr);

    // Memory round trips leave the link out.
    ASSERT_TRUE(WriteObjectToBytes(source, bytes, kMemoryRoundTrip));
    // The buffer still held 12 bytes from the first write, so this also shows that writing
    // replaces old content instead of appending.
    EXPECT_EQ(bytes.size(), 0u);
}

TEST_F(ComponentTest, RemappingRewritesTheGameObjectLink)
{
    GameObject& original = MakeGameObject("Original");
    GameObject& copy = MakeGameObject("Copy");
    RecordingComponent& component = AddRecording(original, kMeshFilterId);

    // Ignores the id it is given and answers with the copy's id, so any link that is visited ends
    // up pointing at the copy.
    RecordingIDFunctor functor([&](InstanceID) { return copy.GetInstanceID(); });
    InstanceIdRemapTransfer remap(functor, true);
    component.TransferRemapPPtr(remap);
    EXPECT_EQ(component.GetGameObjectPtr(), &copy);
    ASSERT_EQ(functor.visits.size(), 1u);
    // The functor is handed the id from before the rewrite, along with the flags the type tree
    // lists for the link.
    EXPECT_EQ(functor.visits[0].first, original.GetInstanceID());
    EXPECT_EQ(functor.visits[0].second, 0x10041u);

    // The link is left out under this option, so the functor is not called and the count stays at
    // 1.
    InstanceIdRemapTransfer skipped(functor, true, kMemoryRoundTrip);
    component.TransferRemapPPtr(skipped);
    EXPECT_EQ(functor.visits.size(), 1u);
    // Detach before the teardown: the original still lists it.
    component.SetGameObjectInternal(&original);
}

TEST_F(ComponentTest, ReachabilityMarksGameObjectAndComponentsOnce)
{
    Transform& transform = MakeTransform();
    RecordingComponent& filter = MakeComponent(kMeshFilterId);
    ReachableObjectMarker marker;
    filter.MarkGameObjectReachable(marker);
    EXPECT_EQ(marker.GetMarkedCount(), 0u) << "a detached component marks id 0, which names nothing";

    GameObject& gameObject = MakeGameObject("Crane");
    gameObject.AddComponentInternal(transform);
    gameObject.AddComponentInternal(filter);
    // Marking goes both ways, from component to game object and from game object to components.
    // The three calls overlap, yet the total is 3: the game object, the transform and the filter.
    filter.MarkGameObjectReachable(marker);
    transform.MarkGameObjectReachable(marker);
    gameObject.MarkComponentsReachable(marker);
    EXPECT_EQ(marker.GetMarkedCount(), 3u);
    EXPECT_TRUE(marker.IsMarked(gameObject.GetInstanceID()));
    EXPECT_TRUE(marker.IsMarked(transform.GetInstanceID()));
    EXPECT_TRUE(marker.IsMarked(filter.GetInstanceID()));
    // False means the id was already marked, which is what stops the two-way walk from going round
    // in circles.
    EXPECT_FALSE(MarkInstanceIdReachable(filter.GetInstanceID(), marker));
}
}
