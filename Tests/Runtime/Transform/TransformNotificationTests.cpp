/*
 * Checks which transforms hear of a change, in what order and with what mask. A test builds
 * transforms with Make, changes one through a sending setter, a silent setter or
 * SendTransformChanged, and compares what TakeDeliveries returns with a full expected list, so an
 * extra, missing or reordered delivery fails. TakeDeliveries also empties the record, so set-up
 * that sends is followed by a call whose result is dropped. In the masks, 0x01 follows a position
 * change, 0x02 a rotation change and 0x0B a scale change; 0x100 marks a change that came only from
 * an ancestor.
 */
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Transform/TransformTestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Deliveries = std::vector<TransformDelivery>;
}

// The transform's flag mirrors the bit of value 8 in the game object's supported messages. Passing
// false to Make builds an object without that interest, so the flag and the interest bits both
// start out clear.
TEST_F(TransformTest, MessageFlagFollowsTheGameObjectsInterest)
{
    Transform& quiet = Make(nullptr, false);
    EXPECT_FALSE(quiet.GetSendTransformChangedMessages());
    EXPECT_EQ(quiet.GetMessageInterestBits(), 0u);

    Transform& heard = Make();
    EXPECT_TRUE(heard.GetSendTransformChangedMessages());
    EXPECT_EQ(heard.GetMessageInterestBits(), 8u);
    EXPECT_EQ(heard.GetGameObject().GetSupportedMessages() & 8u, 8u);

    // The argument is a set of supported messages. Every bit except 8 clears the flag and 8 alone
    // restores it, so no other message influences it.
    heard.OnGameObjectChanged(~8u);
    EXPECT_FALSE(heard.GetSendTransformChangedMessages());
    heard.OnGameObjectChanged(8u);
    EXPECT_TRUE(heard.GetSendTransformChangedMessages());
}

TEST_F(TransformTest, SettersSendOnlyForChangedValues)
{
    Transform& t = Make();
    // The rotation has unit length (0.36 + 0.64 = 1), so normalising it leaves it equal to the
    // literals repeated in the cases below.
    t.SetLocalTRS({1.0f, 2.0f, 3.0f}, {0.0f, 0.6f, 0.0f, 0.8f}, {2.0f, 2.0f, 2.0f});
    TakeDeliveries();

    struct Case
    {
        const char* what;
        std::function<void(Transform&)> change;
        int32_t mask;
    };
    // The cases run in order on one transform, and each starts from the values the previous one
    // left, so they can't be reordered or removed singly. For example, "TRS position only" repeats
    // the rotation and scale set by the two cases before it and moves only the position, yet
    // expects 0x03: SetLocalTRS reports position and rotation together, and goes up to 0x0B when
    // the scale differs.
    const Case cases[] = {
        {"same position", [](Transform& x) { x.SetLocalPosition({1.0f, 2.0f, 3.0f}); }, 0},
        {"same rotation", [](Transform& x) { x.SetLocalRotation({0.0f, 0.6f, 0.0f, 0.8f}); }, 0},
        // Normalised before the comparison.
        {"same rotation scaled", [](Transform& x) { x.SetLocalRotation({0.0f, 1.2f, 0.0f, 1.6f}); }, 0},
        {"same scale", [](Transform& x) { x.SetLocalScale({2.0f, 2.0f, 2.0f}); }, 0},
        {"same TRS",
         [](Transform& x) { x.SetLocalTRS({1.0f, 2.0f, 3.0f}, {0.0f, 0.6f, 0.0f, 0.8f}, {2.0f, 2.0f, 2.0f}); }, 0},
        {"same world position", [](Transform& x) { x.SetPosition({1.0f, 2.0f, 3.0f}); }, 0},
        {"position", [](Transform& x) { x.SetLocalPosition({1.0f, 2.0f, 4.0f}); }, 0x01},
        // The same rotation with the opposite sign is a different value.
        {"negated rotation", [](Transform& x) { x.SetLocalRotation({-0.0f, -0.6f, -0.0f, -0.8f}); }, 0x02},
        {"scale", [](Transform& x) { x.SetLocalScale({2.0f, 1.0f, 2.0f}); }, 0x0B},
        {"TRS position only",
         [](Transform& x) { x.SetLocalTRS({0.0f, 0.0f, 0.0f}, {-0.0f, -0.6f, -0.0f, -0.8f}, {2.0f, 1.0f, 2.0f}); },
         0x03},
        {"TRS scale", [](Transform& x) { x.SetLocalTRS({0.0f, 0.0f, 0.0f}, {0.0f, 0.6f, 0.0f, 0.8f}, {1, 1, 1}); },
         0x0B},
        // No change test.
        {"position and rotation",
         [](Transform& x) { x.SetPositionAndRotation(x.GetLocalPosition(), x.GetLocalRotation()); }, 0x03},
        {"zero rotation is the identity", [](Transform& x) { x.SetLocalRotation({0.0f, 0.0f, 0.0f, 0.0f}); }, 0x02},
        {"identity again", [](Transform& x) { x.SetLocalRotation({0.0f, 0.0f, 0.0f, 1.0f}); }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.change(t);
        // A mask of 0 means that no message is sent at all, not a message with an empty mask.
        const Deliveries expected = c.mask == 0 ? Deliveries{} : Deliveries{Changed(t, c.mask)};
        EXPECT_EQ(TakeDeliveries(), expected);
    }
    // The end state comes from the last cases: the zero quaternion was stored as the identity, and
    // the scale of 1, 1, 1 from "TRS scale" brought the transform type back to no scale.
    EXPECT_EQ(t.GetLocalRotation(), Quaternionf::identity());
    EXPECT_EQ(t.GetLocalTransformType(), kNoScaleTransform);
}

TEST_F(TransformTest, ChangesReachEveryDescendantMarkedAsFromAnAncestor)
{
    Transform& root = Make();
    Transform& child = Make(&root);
    // Listens, but its transform does not send "OnTransformChanged".
    Transform& quietChild = Make(&root);
    // Only the transform's own flag is turned off; the game object still listens, which is why
    // this child can receive ParentChanged below but not Changed.
    quietChild.SetSendTransformChangedMessages(false);
    Transform& grandchild = Make(&child);

    root.SetLocalPosition({1.0f, 0.0f, 0.0f});
    EXPECT_EQ(TakeDeliveries(), (Deliveries{Changed(root, 0x01), Changed(child, 0x101), Changed(grandchild, 0x101)}));

    root.SetLocalScale({3.0f, 3.0f, 3.0f});
    EXPECT_EQ(TakeDeliveries(), (Deliveries{Changed(root, 0x0B), Changed(child, 0x10B), Changed(grandchild, 0x10B)}));

    // A parent change: every descendant re-evaluates its activity and hears of the new parent,
    // those without the message flag included.
    root.SendTransformChanged(kParentChanged);
    // Each transform gets Changed and then ParentChanged before its children are visited, and
    // quietChild comes last as the later sibling. Descendants get 0x121: the 0x20 sent to the
    // root, 0x01 because a new parent above also moves them, and 0x100 for the ancestor.
    EXPECT_EQ(TakeDeliveries(), (Deliveries{Changed(root, 0x20), ParentChanged(root), Changed(child, 0x121),
                                            ParentChanged(child), Changed(grandchild, 0x121), ParentChanged(grandchild),
                                            ParentChanged(quietChild)}));

    // A sibling order change reaches only transforms with the message flag.
    root.SendTransformChanged(kSiblingOrderChanged);
    // The descendants' mask is built the same way, 0x80 + 0x01 + 0x100 = 0x181, but quietChild is
    // now missing altogether.
    EXPECT_EQ(TakeDeliveries(), (Deliveries{Changed(root, 0x80), ParentChanged(root), Changed(child, 0x181),
                                            ParentChanged(child), Changed(grandchild, 0x181),
                                            ParentChanged(grandchild)}));
}

TEST_F(TransformTest, PendingChangesJoinTheNextSend)
{
    Transform& root = Make();
    Transform& child = Make(&root);
    Transform& grandchild = Make(&child);

    // A transform with changes of its own is not reported as changed only through its ancestor.
    child.SetLocalRotationSilently({0.0f, 0.0f, 0.6f, 0.8f});
    EXPECT_EQ(child.GetPendingChangeMask(), kRotationChanged);
    root.SendTransformChanged(kParentChanged);
    // The child's mask is 0x20 + 0x01 from the root plus its own pending 0x02, so 0x23 without
    // 0x100. The grandchild has nothing pending and takes the child's whole mask with 0x100 added,
    // which gives 0x123: pending bits travel down from where they were recorded.
    EXPECT_EQ(TakeDeliveries(), (Deliveries{Changed(root, 0x20), ParentChanged(root), Changed(child, 0x23),
                                            ParentChanged(child), Changed(grandchild, 0x123),
                                            ParentChanged(grandchild)}));
    // The send uses up the pending bits, so a later flush would not report the same rotation
    // twice.
    EXPECT_EQ(child.GetPendingChangeMask(), 0);
}

TEST_F(TransformTest, SilentSettersRecordAndFlushOncePerSubtree)
{
    Transform& root = Make();
    Transform& a = Make(&root);
    Transform& b = Make(&root);
    Transform& leaf = Make(&b);
    const Quaternionf q(0.0f, 0.6f, 0.0f, 0.8f);
    leaf.SetLocalRotation(q);
    TakeDeliveries();

    struct Case
    {
        const char* what;
        std::function<void(Transform&)> write;
        // The total recorded so far, not this case's share: nothing is flushed inside the loop, so
        // the bits add up from 0x01 to 0x03 to 0x0B.
        uint8_t pending;
    };
    const Case cases[] = {
        {"position within tolerance", [](Transform& x) { x.SetLocalPositionSilently({0.000007f, 0.0f, 0.0f}); }, 0},
        {"scale within tolerance", [](Transform& x) { x.SetLocalScaleSilently({1.0f, 1.000009f, 1.0f}); }, 0},
        {"rotation within tolerance",
         [q](Transform& x) { x.SetLocalRotationSilently({q.x, q.y + 0.000005f, q.z, q.w}); }, 0},
        // q and -q are the same rotation here.
        {"negated rotation", [q](Transform& x) { x.SetLocalRotationSilently(-q); }, 0},
        {"position", [](Transform& x) { x.SetLocalPositionSilently({0.0f, 0.001f, 0.0f}); }, 0x01},
        {"rotation", [](Transform& x) { x.SetLocalRotationSilently({0.0f, 0.0f, 0.0f, 1.0f}); }, 0x03},
        {"scale", [](Transform& x) { x.SetLocalScaleSilently({1.0f, 2.0f, 1.0f}); }, 0x0B},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.write(leaf);
        EXPECT_EQ(leaf.GetPendingChangeMask(), c.pending);
    }
    // The transform type follows the silent scale of 1, 2, 1 at once, although no message has gone
    // out yet.
    EXPECT_EQ(leaf.GetLocalTransformType(), kNonUniformScaleTransform);
    EXPECT_TRUE(TakeDeliveries().empty());

    // The flush finds the pending transform below an unchanged root; its sibling hears nothing.
    a.SetLocalPositionSilently({0.0f, 0.0f, 5.0f});
    root.FlushPendingChanges();
    EXPECT_EQ(TakeDeliveries(), (Deliveries{Changed(a, 0x01), Changed(leaf, 0x0B)}));
    root.FlushPendingChanges();
    EXPECT_TRUE(TakeDeliveries().empty());

    // A pending parent covers its subtree in one send; the child's own bits are kept.
    b.SetLocalPositionSilently({1.0f, 0.0f, 0.0f});
    leaf.SetLocalPositionSilently({2.0f, 0.0f, 0.0f});
    root.FlushPendingChanges();
    // The leaf gets a single message with 0x01 rather than 0x101, because it had a position change
    // of its own.
    EXPECT_EQ(TakeDeliveries(), (Deliveries{Changed(b, 0x01), Changed(leaf, 0x01)}));
    EXPECT_EQ(leaf.GetPendingChangeMask(), 0);
}

TEST_F(TransformTest, ParentChangeRefreshesAComputedActivity)
{
    Transform& inactiveParent = Make();
    Transform& child = Make();
    child.GetGameObject().SetActive(true);
    // Asking here gets the answer while the child has no parent, so the later false must come from
    // the parent change replacing it.
    ASSERT_TRUE(child.GetGameObject().IsActiveInHierarchy());
    Link(child, inactiveParent);
    TakeDeliveries();

    child.SendTransformChanged(kParentChanged);
    EXPECT_FALSE(child.GetGameObject().IsActiveInHierarchy());
    EXPECT_EQ(TakeDeliveries(), (Deliveries{Changed(child, 0x20), ParentChanged(child)}));
}

TEST_F(TransformTest, SetUpAfterLoadSendsTheLoadMask)
{
    Transform& root = Make();
    Transform& child = Make(&root);
    Matrix4x4f world;
    // Reading the matrix fills the cache, so that the checks below can tell whether set-up
    // invalidated it.
    child.GetCachedWorldMatrix(world);
    TakeDeliveries();

    root.InitializeAfterLoad(8);
    EXPECT_TRUE(TakeDeliveries().empty());
    EXPECT_TRUE(child.IsCachedMatrixValid());

    // The root's 0x4B is the 0x0B of a scale change plus 0x40, and the child gets the same with
    // 0x100. With the argument 8 above, nothing was sent and the cached matrix survived.
    root.InitializeAfterLoad(0);
    EXPECT_EQ(TakeDeliveries(), (Deliveries{Changed(root, 0x4B), Changed(child, 0x14B)}));
    EXPECT_FALSE(child.IsCachedMatrixValid());
    // With no scene to join, a loaded root stays out of every root list.
    EXPECT_FALSE(root.GetRootListNode().IsLinked());
}

TEST_F(TransformTest, DestroyingARootTakesItOutOfItsRootList)
{
    Transform& first = Make();
    Transform& second = Make();
    Transform& child = Make(&second);
    // A circular list with a sentinel, as a scene keeps its roots.
    Transform::RootListNode sentinel;
    sentinel.next = &sentinel;
    sentinel.previous = &sentinel;
    // Appends each node before the sentinel, giving the order first, second. The node must read
    // sentinel.previous before that pointer is moved on to the node itself.
    for (Transform* t : {&first, &second})
    {
        Transform::RootListNode& node = t->GetRootListNode();
        node.previous = sentinel.previous;
        node.next = &sentinel;
        sentinel.previous->next = &node;
        sentinel.previous = &node;
    }

    // The child is not a root and was never linked, so its clean-up must leave the list alone.
    child.CleanupBeforeDestroy();
    EXPECT_EQ(sentinel.next, &first.GetRootListNode());

    first.CleanupBeforeDestroy();
    EXPECT_FALSE(first.GetRootListNode().IsLinked());
    EXPECT_EQ(sentinel.next, &second.GetRootListNode());
    EXPECT_EQ(sentinel.previous, &second.GetRootListNode());
    EXPECT_EQ(second.GetRootListNode().previous, &sentinel);

    // Removing the last root must leave the sentinel pointing to itself in both directions, the
    // empty state it started in.
    second.CleanupBeforeDestroy();
    EXPECT_EQ(sentinel.next, &sentinel);
    EXPECT_EQ(sentinel.previous, &sentinel);
}

TEST_F(TransformTest, HierarchyMessagesGoPreOrder)
{
    Transform& root = Make();
    Transform& a = Make(&root);
    Transform& a1 = Make(&a);
    Transform& b = Make(&root);
    // The payload's integer shows up as the mask of each delivery. It arrives as 7 everywhere, so
    // this path passes it on unchanged and adds no 0x100 for descendants.
    MessagePayload data = MessagePayload::Int(7);
    root.SendMessageToHierarchy(kOnTransformChanged, data);
    EXPECT_EQ(TakeDeliveries(), (Deliveries{Changed(root, 7), Changed(a, 7), Changed(a1, 7), Changed(b, 7)}));
}
