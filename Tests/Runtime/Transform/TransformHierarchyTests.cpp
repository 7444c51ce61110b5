/*
 * Runs hierarchies of real transforms through re-parenting, sibling moves and path searches, and
 * checks poses, child lists and the exact sequence of messages sent. Each test builds its objects
 * with the fixture's Make or MakeNamed, and those that compare messages usually empty the delivery
 * log with TakeDeliveries before the call of interest, so that setup traffic does not count.
 * FakeSceneRoots installs itself as the process-wide root lists for the tests that need scenes,
 * and has to be created after the transforms that should start unlisted. Hooks set on listeners
 * and deliveries let some tests act in the middle of a change.
 */
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Math/MathTestUtilities.h"
#include "Tests/Runtime/Transform/TransformTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using Deliveries = std::vector<TransformDelivery>;

// The same rotation whatever the sign.
void ExpectSameRotation(const Quaternionf& actual, const Quaternionf& expected, float tolerance = 1e-4f)
{
    // For unit quaternions the absolute dot product is the cosine of half the angle between the
    // rotations. The default tolerance of 1e-4 therefore admits about 0.028 radians, or 1.6
    // degrees, which is looser than the same number means for a position.
    EXPECT_NEAR(std::fabs(Dot(actual, expected)), 1.0f, tolerance);
}

// Compares element by element, so a mismatch names the index that differs instead of printing two
// whole matrices.
void ExpectNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance = 1e-4f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

// Two scenes with circular root lists, standing in for the runtime scene manager.
class FakeSceneRoots : public ISceneRootLists
{
public:
    struct Scene
    {
        // Belongs to no transform: it marks both the start and the end of the ring, so its owner
        // must not be read as a root.
        Transform::RootListNode sentinel;
    };

    FakeSceneRoots()
    {
        // An empty ring is a sentinel that points at itself. Walks then stop at once, and
        // AddRootTransform needs no special case for the first node.
        for (Scene* scene : {&m_Active, &m_Loading})
        {
            scene->sentinel.next = &scene->sentinel;
            scene->sentinel.previous = &scene->sentinel;
        }
        // Installed last, once both rings are closed, because transforms may call in from here on.
        SetSceneRootLists(this);
    }
    // Unlinks whatever is still listed, so that the fixture's objects never touch the sentinels.
    ~FakeSceneRoots() override
    {
        // Uninstalled before the rings are taken apart, so that no transform is sent to lists that
        // are going away.
        SetSceneRootLists(nullptr);
        for (Scene* scene : {&m_Active, &m_Loading})
        {
            for (Transform::RootListNode* node = scene->sentinel.next; node != &scene->sentinel;)
            {
                // The successor has to be read before the links are cleared, or the walk would
                // lose the rest of the ring. The sentinels keep their old links, which no longer
                // matter as they die with this object.
                Transform::RootListNode* next = node->next;
                node->next = nullptr;
                node->previous = nullptr;
                node = next;
            }
        }
    }

    // The flags let a test take a scene away without touching its list; a null result means that
    // there is no such scene.
    SceneRecord* GetActiveScene() override { return m_HasActive ? Record(m_Active) : nullptr; }
    SceneRecord* GetLoadingScene() override { return m_HasLoading ? Record(m_Loading) : nullptr; }
    void AddRootTransform(SceneRecord& scene, Transform& root) override
    {
        // Appends at the tail, so Roots returns transforms in the order they joined. A node that
        // is already linked is left alone, even if it is in the other scene's ring, since
        // relinking it would corrupt both.
        Transform::RootListNode& node = root.GetRootListNode();
        if (node.IsLinked())
            return;
        // Undoes the cast made in Record, so the reference has to come from GetActiveScene or
        // GetLoadingScene of this class.
        Transform::RootListNode& sentinel = reinterpret_cast<Scene&>(scene).sentinel;
        // The new node takes its links first, while sentinel.previous still names the old tail.
        // The old tail is then linked forward, and sentinel.previous is overwritten last.
        node.previous = sentinel.previous;
        node.next = &sentinel;
        sentinel.previous->next = &node;
        sentinel.previous = &node;
        // The ring and the transform's own scene pointer must agree;
        // RootsLeaveAndJoinTheActiveScene checks both.
        root.SetScene(&scene);
    }

    // The owners listed in a scene, in order.
    std::vector<Transform*> Roots(bool loading) const
    {
        const Scene& scene = loading ? m_Loading : m_Active;
        std::vector<Transform*> roots;
        for (const Transform::RootListNode* node = scene.sentinel.next; node != &scene.sentinel; node = node->next)
            roots.push_back(node->owner);
        return roots;
    }

    bool m_HasActive = true;
    bool m_HasLoading = false;

private:
    // The transform code treats the record as opaque.
    static SceneRecord* Record(Scene& scene) { return reinterpret_cast<SceneRecord*>(&scene); }

    Scene m_Active;
    Scene m_Loading;
};
}

// --- Re-parenting ---

TEST_F(TransformTest, KeepWorldReparentingKeepsThePoseUnderARotatedScaledParent)
{
    Transform& parent = Make();
    // The three different scale factors matter: with a uniform scale the oblique case below would
    // keep its matrix too.
    parent.SetLocalTRS({1.0f, -2.0f, 3.0f}, AxisAngle({0.3f, 1.0f, -0.2f}, 1.1f), {2.0f, 1.0f, 0.5f});

    struct Case
    {
        const char* what;
        Quaternionf rotation;
        // Whether the whole world matrix survives: only when the remembered matrix is a rotation
        // and scale along the parent's own axes.
        bool matrixKept;
    };
    // With the parent's own rotation the child's local rotation becomes the identity, and a scale
    // per axis can cancel the parent's. An oblique rotation under uneven scale would need shear,
    // which position, rotation and scale cannot express, so only the position and rotation are
    // checked there.
    const Case cases[] = {
        {"aligned with the parent", parent.GetLocalRotation(), true},
        {"oblique", AxisAngle({1.0f, 0.0f, 0.4f}, 0.6f), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Transform& child = Make();
        child.SetLocalTRS({4.0f, 5.0f, -6.0f}, c.rotation, {1.0f, 1.0f, 1.0f});
        // The pose is remembered before the move, while the child is a root, and serves as the
        // expected value afterwards.
        Vector3f position;
        Quaternionf rotation;
        child.GetPositionAndRotation(position, rotation);
        const Matrix4x4f world = child.GetLocalToWorldMatrix();

        ASSERT_TRUE(child.SetParent(&parent, kWorldPositionStays));
        EXPECT_EQ(child.GetParent(), &parent);
        ExpectNear(child.GetPosition(), position);
        ExpectSameRotation(child.GetRotation(), rotation);
        if (c.matrixKept)
        {
            // The inverse of the parent's scale along each axis: 1/2, 1/1 and 1/0.5, which makes
            // the world scale 1 again.
            ExpectNear(child.GetLocalScale(), {0.5f, 1.0f, 2.0f});
            ExpectNear(child.GetLocalToWorldMatrix(), world);
        }
    }

    // Under a uniformly scaled parent the whole world matrix survives whatever the rotation.
    Transform& uniform = Make();
    uniform.SetLocalTRS({0.0f, 1.0f, 0.0f}, AxisAngle({0.0f, 0.0f, 1.0f}, 0.8f), {3.0f, 3.0f, 3.0f});
    Transform& child = Make();
    child.SetLocalTRS({1.0f, 2.0f, 3.0f}, AxisAngle({1.0f, 1.0f, 0.0f}, 0.5f), {2.0f, 2.0f, 2.0f});
    const Matrix4x4f world = child.GetLocalToWorldMatrix();
    ASSERT_TRUE(child.SetParent(&uniform));
    // The child's 2 divided by the parent's 3 on each axis. The type check that follows shows that
    // the result is still recognised as uniform.
    ExpectNear(child.GetLocalScale(), {2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f});
    EXPECT_EQ(child.GetLocalTransformType(), kUniformScaleTransform);
    ExpectNear(child.GetLocalToWorldMatrix(), world);

    // Back to the root: the world values become the local ones.
    ASSERT_TRUE(child.SetParent(nullptr));
    ExpectNear(child.GetLocalPosition(), {1.0f, 2.0f, 3.0f});
    ExpectNear(child.GetLocalScale(), {2.0f, 2.0f, 2.0f});
    ExpectNear(child.GetLocalToWorldMatrix(), world);
}

TEST_F(TransformTest, KeepLocalReparentingKeepsTheLocalValues)
{
    Transform& parent = Make();
    // The angle is a quarter turn. The child's local x of 1 is scaled to 2, turned to (0, 0, -2)
    // and moved by 10 along x, which gives the world position expected at the end.
    parent.SetLocalTRS({10.0f, 0.0f, 0.0f}, AxisAngle({0.0f, 1.0f, 0.0f}, 1.5707964f), {2.0f, 2.0f, 2.0f});
    Transform& child = Make();
    const Quaternionf rotation = AxisAngle({1.0f, 0.0f, 0.0f}, 0.3f);
    child.SetLocalTRS({1.0f, 0.0f, 0.0f}, rotation, {1.0f, 3.0f, 1.0f});

    ASSERT_TRUE(child.SetParent(&parent, kLocalPositionStays));
    // Compared exactly, without a tolerance: keeping the local values means leaving them
    // untouched, not computing them again.
    EXPECT_EQ(child.GetLocalPosition(), Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(child.GetLocalRotation(), rotation);
    EXPECT_EQ(child.GetLocalScale(), Vector3f(1.0f, 3.0f, 1.0f));
    // The world pose follows the parent: x rotated onto -z, scaled by 2.
    ExpectNear(child.GetPosition(), {10.0f, 0.0f, -2.0f});
}

TEST_F(TransformTest, ReparentingTellsTheSubtreeAndBothParents)
{
    Transform& oldParent = Make();
    Transform& newParent = Make();
    Transform& child = Make(&oldParent);
    Transform& grandchild = Make(&child);
    Transform& sibling = Make(&oldParent);
    // Cached matrices of the moved subtree are stale after the move.
    Matrix4x4f world;
    // Asking for the matrix fills the cache. Without this the final IsCachedMatrixValid check
    // could pass merely because nothing had been cached.
    grandchild.GetCachedWorldMatrix(world);
    TakeDeliveries();

    ASSERT_TRUE(child.SetParent(&newParent, kWorldPositionStays));
    // The warnings go through the whole subtree in pre-order before anything changes. Then each
    // transform gets its change and its parent message together, the mover first, and the old
    // parent hears before the new one. The mover's mask is 0x20, while a descendant's 0x121 adds
    // 0x101 to it.
    EXPECT_EQ(TakeDeliveries(),
              (Deliveries{BeforeParentChanged(child), BeforeParentChanged(grandchild), Changed(child, 0x20),
                          ParentChanged(child), Changed(grandchild, 0x121), ParentChanged(grandchild),
                          ChildrenChanged(oldParent), ChildrenChanged(newParent)}));
    EXPECT_EQ(Children(oldParent), std::vector<Transform*>{&sibling});
    EXPECT_EQ(Children(newParent), std::vector<Transform*>{&child});
    EXPECT_FALSE(grandchild.IsCachedMatrixValid());

    // Keeping the local values reports them as changed too; a root has no old parent to tell.
    ASSERT_TRUE(newParent.SetParent(&sibling, kLocalPositionStays));
    EXPECT_EQ(TakeDeliveries(),
              (Deliveries{BeforeParentChanged(newParent), BeforeParentChanged(child), BeforeParentChanged(grandchild),
                          Changed(newParent, 0x2B), ParentChanged(newParent), Changed(child, 0x12B),
                          ParentChanged(child), Changed(grandchild, 0x12B), ParentChanged(grandchild),
                          ChildrenChanged(sibling)}));

    // The same parent again: true, and nothing happens.
    EXPECT_TRUE(newParent.SetParent(&sibling));
    // Null counts as the same parent for a transform that is already a root, so this succeeds
    // without a message.
    EXPECT_TRUE(oldParent.SetParent(nullptr));
    EXPECT_TRUE(TakeDeliveries().empty());
}

TEST_F(TransformTest, ReparentingIsRefusedForCyclesAndDyingObjects)
{
    Transform& root = Make();
    Transform& child = Make(&root);
    Transform& grandchild = Make(&child);
    Transform& other = Make();

    // Starts capturing before the refused calls, to show that these refusals are silent, unlike
    // the one during activation, which logs an error.
    LoggedEntries log;
    EXPECT_FALSE(root.SetParent(&root));
    // A grandchild as the new parent shows that the whole ancestor chain is searched, not just the
    // direct parent.
    EXPECT_FALSE(root.SetParent(&grandchild));
    EXPECT_FALSE(child.SetParent(&grandchild, kLocalPositionStays));

    Transform& doomed = Make();
    // Marked for destruction, the object can neither move nor receive children, so both directions
    // are tried.
    doomed.GetGameObject().WillDestroyGameObject();
    EXPECT_FALSE(doomed.SetParent(&other));
    EXPECT_FALSE(other.SetParent(&doomed));

    // A refusal has to come before the first warning message and before any list is touched; the
    // checks from here on cover both.
    EXPECT_TRUE(TakeDeliveries().empty());
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(root.GetParent(), nullptr);
    EXPECT_EQ(Children(child), std::vector<Transform*>{&grandchild});
    EXPECT_EQ(other.GetChildrenCount(), 0);
}

TEST_F(TransformTest, ReparentingIsRefusedWhileAParentIsBeingActivated)
{
    Transform& parent = Make();
    Transform& child = Make(&parent);
    Transform& elsewhere = Make();
    // All three must be active beforehand, or deactivating the parent would not reach the child's
    // listener.
    parent.GetGameObject().SetActive(true);
    child.GetGameObject().SetActive(true);
    elsewhere.GetGameObject().SetActive(true);

    struct Case
    {
        const char* what;
        Transform* newParent;
    };
    // Leaving the deactivating parent, and joining it from elsewhere.
    std::vector<bool> results;
    // Runs inside parent's SetActive(false) below. The filter on the child makes the two attempts
    // happen at one known moment, so results and log entries have a fixed order.
    TransformListener::OnDeactivate() = [&](TransformListener& listener) {
        if (listener.GetGameObjectPtr() != child.GetGameObjectPtr())
            return;
        results.push_back(child.SetParent(&elsewhere));
        results.push_back(elsewhere.SetParent(&parent));
    };
    LoggedEntries log;
    parent.GetGameObject().SetActive(false);
    // The hook is static and captures this test's locals by reference, so it must be cleared
    // before they go out of scope.
    TransformListener::OnDeactivate() = nullptr;

    EXPECT_EQ(results, (std::vector<bool>{false, false}));
    const LoggedEntries::Entry refused{"Cannot change GameObject hierarchy while activating or deactivating the parent.",
                                       0};
    // Each error is logged against the transform that was to move, not against the parent that
    // blocks it: first the child, then elsewhere.
    std::vector<LoggedEntries::Entry> expected = {refused, refused};
    expected[0].instanceID = child.GetInstanceID();
    expected[1].instanceID = elsewhere.GetInstanceID();
    EXPECT_EQ(log.Take(), expected);
    EXPECT_EQ(child.GetParent(), &parent);
    EXPECT_EQ(elsewhere.GetParent(), nullptr);
}

// Listeners record, among the transform messages, when an activation pass deactivates them and
// when it sets them up.
void RecordActivity()
{
    // Written to the same log as the transform messages, so one comparison also proves how the
    // activity changes interleave with them.
    TransformListener::OnDeactivate() = [](TransformListener& listener) {
        TransformDeliveries().push_back({listener.GetGameObjectPtr(), "Deactivated", -1});
    };
    TransformListener::OnSetUp() = [](TransformListener& listener, int awakeMode) {
        TransformDeliveries().push_back({listener.GetGameObjectPtr(), "SetUp", awakeMode});
    };
}

// The -1 fills the mask field and has to match what the hook in RecordActivity pushes.
TransformDelivery Deactivated(const Transform& t)
{
    return {t.GetGameObjectPtr(), "Deactivated", -1};
}

// The 8 is the awake mode handed to the listener, so a set-up with another mode would fail the
// comparison.
TransformDelivery SetUpByPass(const Transform& t)
{
    return {t.GetGameObjectPtr(), "SetUp", 8};
}

// Returns the cached values in argument order, so that one comparison covers a whole subtree.
std::vector<int> ActivityCaches(std::initializer_list<const Transform*> transforms)
{
    std::vector<int> caches;
    for (const Transform* t : transforms)
        caches.push_back(t->GetGameObject().GetActivityCache());
    return caches;
}

TEST_F(TransformTest, ReparentingAcrossAnActivityBoundaryRefreshesTheSubtreeInOrder)
{
    Transform& activeParent = Make();
    Transform& inactiveParent = Make();
    Transform& root = Make(&activeParent);
    Transform& child = Make(&root);
    Transform& grandchild = Make(&child);
    Transform& dormant = Make(&child);
    for (Transform* t : {&activeParent, &root, &child, &grandchild})
        t->GetGameObject().SetActive(true);
    // Computed, and inactive of their own.
    for (Transform* t : {&inactiveParent, &dormant})
        EXPECT_FALSE(t->GetGameObject().IsActiveInHierarchy());
    // Installed after the activation above, so the set-ups it caused are not recorded.
    RecordActivity();
    TakeDeliveries();

    // One pass deactivates the subtree, deepest first, before the moved root hears of its new
    // parent; every descendant then hears of it in pre-order.
    ASSERT_TRUE(root.SetParent(&inactiveParent, kWorldPositionStays));
    // The dormant child gets the parent messages like the others but no deactivation, as it was
    // never active. The mover's own deactivation still precedes its ParentChanged, so its
    // receivers already see the new activity.
    EXPECT_EQ(TakeDeliveries(),
              (Deliveries{BeforeParentChanged(root), BeforeParentChanged(child), BeforeParentChanged(grandchild),
                          BeforeParentChanged(dormant), Changed(root, 0x20), Deactivated(grandchild),
                          Deactivated(child), Deactivated(root), ParentChanged(root), Changed(child, 0x121),
                          ParentChanged(child), Changed(grandchild, 0x121), ParentChanged(grandchild),
                          Changed(dormant, 0x121), ParentChanged(dormant), ChildrenChanged(activeParent),
                          ChildrenChanged(inactiveParent)}));
    EXPECT_EQ(ActivityCaches({&root, &child, &grandchild, &dormant}), (std::vector<int>{0, 0, 0, 0}));

    // And back: the subtree is set up together after the pass, deepest first, the dormant child
    // left out.
    ASSERT_TRUE(root.SetParent(&activeParent, kLocalPositionStays));
    // The masks now carry 0x0B more than a move without local values: 0x2B for the mover and 0x12B
    // for its descendants.
    EXPECT_EQ(TakeDeliveries(),
              (Deliveries{BeforeParentChanged(root), BeforeParentChanged(child), BeforeParentChanged(grandchild),
                          BeforeParentChanged(dormant), Changed(root, 0x2B), SetUpByPass(grandchild), SetUpByPass(child),
                          SetUpByPass(root), ParentChanged(root), Changed(child, 0x12B), ParentChanged(child),
                          Changed(grandchild, 0x12B), ParentChanged(grandchild), Changed(dormant, 0x12B),
                          ParentChanged(dormant), ChildrenChanged(inactiveParent), ChildrenChanged(activeParent)}));
    EXPECT_EQ(ActivityCaches({&root, &child, &grandchild, &dormant}), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_FALSE(dormant.GetGameObject().IsActiveInHierarchy());
}

// A receiver that links an object into the moving subtree without telling anyone: the object is
// re-evaluated when the change reaches its new parent.
TEST_F(TransformTest, AnObjectLinkedWhileAParentChangeSpreadsIsRefreshedWithItsNewParent)
{
    Transform& activeParent = Make();
    Transform& inactiveParent = Make();
    Transform& root = Make(&activeParent);
    Transform& child = Make(&root);
    // Active and a root of its own, so it still holds an active state when it is linked under an
    // inactive branch.
    Transform& late = Make();
    for (Transform* t : {&activeParent, &root, &child, &late})
        t->GetGameObject().SetActive(true);
    EXPECT_FALSE(inactiveParent.GetGameObject().IsActiveInHierarchy());
    RecordActivity();
    // Fires when the mover hears of its new parent, before the change has gone on to the child.
    // The late object is thus in the child's list by the time the walk gets there.
    OnTransformDelivery() = [&](const TransformDelivery& delivery) {
        if (delivery.gameObject == root.GetGameObjectPtr() && delivery.message == "OnTransformParentChanged")
            Link(late, child);
    };
    TakeDeliveries();

    ASSERT_TRUE(root.SetParent(&inactiveParent, kWorldPositionStays));
    OnTransformDelivery() = nullptr;
    // The late object has no BeforeParentChanged, since the warnings went out before it was
    // linked. Its deactivation comes between the child's change and the child's parent message.
    EXPECT_EQ(TakeDeliveries(),
              (Deliveries{BeforeParentChanged(root), BeforeParentChanged(child), Changed(root, 0x20),
                          Deactivated(child), Deactivated(root), ParentChanged(root), Changed(child, 0x121),
                          Deactivated(late), ParentChanged(child), Changed(late, 0x121), ParentChanged(late),
                          ChildrenChanged(activeParent), ChildrenChanged(inactiveParent)}));
    EXPECT_EQ(ActivityCaches({&root, &child, &late}), (std::vector<int>{0, 0, 0}));
}

// The scenes are installed after the transforms are made: a transform added to a game object
// joins a scene at once.
TEST_F(TransformTest, RootsLeaveAndJoinTheActiveScene)
{
    Transform& parent = Make();
    Transform& child = Make();
    Transform& persistent = Make(&parent);
    Transform& orphan = Make(&parent);
    FakeSceneRoots scenes;
    // Only the two roots are listed by hand; persistent and orphan have a parent and so belong to
    // no list yet.
    scenes.AddRootTransform(*scenes.GetActiveScene(), parent);
    scenes.AddRootTransform(*scenes.GetActiveScene(), child);

    ASSERT_TRUE(child.SetParent(&parent));
    EXPECT_EQ(scenes.Roots(false), std::vector<Transform*>{&parent});
    // Gaining a parent unlinks the node and also clears the scene pointer.
    EXPECT_EQ(child.GetScene(), nullptr);

    ASSERT_TRUE(child.SetParent(nullptr));
    EXPECT_EQ(scenes.Roots(false), (std::vector<Transform*>{&parent, &child}));
    EXPECT_EQ(child.GetScene(), parent.GetScene());

    // A persistent transform, or one made a root while no scene is active, joins no list.
    persistent.SetIsPersistent(true);
    ASSERT_TRUE(persistent.SetParent(nullptr));
    // Whether to join is decided during SetParent, so clearing the flag afterwards does not enlist
    // the transform, as the last check shows.
    persistent.SetIsPersistent(false);
    scenes.m_HasActive = false;
    ASSERT_TRUE(orphan.SetParent(nullptr));
    EXPECT_EQ(scenes.Roots(false), (std::vector<Transform*>{&parent, &child}));
}

TEST_F(TransformTest, LoadedRootsJoinTheSceneBeingLoaded)
{
    Transform& parent = Make();
    Transform& child = Make(&parent);
    Transform& persistent = Make();
    Transform& later = Make();
    persistent.SetIsPersistent(true);
    FakeSceneRoots scenes;

    scenes.m_HasLoading = true;
    // A transform with a parent is not a root, so loading it adds nothing, even before its parent
    // is initialised.
    child.InitializeAfterLoad(3);
    parent.InitializeAfterLoad(3);
    persistent.InitializeAfterLoad(3);
    EXPECT_EQ(scenes.Roots(true), std::vector<Transform*>{&parent});
    EXPECT_TRUE(scenes.Roots(false).empty());

    // Without a scene being loaded, the active one; a listed root stays where it is.
    scenes.m_HasLoading = false;
    later.InitializeAfterLoad(3);
    // Already linked in the loading scene's ring, so this second call must not move it to the
    // active one.
    parent.InitializeAfterLoad(3);
    EXPECT_EQ(scenes.Roots(false), std::vector<Transform*>{&later});
    EXPECT_EQ(scenes.Roots(true), std::vector<Transform*>{&parent});
    persistent.SetIsPersistent(false);

    // A transform added to a game object is set up at once, and so joins too.
    Transform& added = Make();
    EXPECT_EQ(scenes.Roots(false), (std::vector<Transform*>{&later, &added}));
}

TEST_F(TransformTest, RemoveFromParentDetachesButKeepsTheParentLink)
{
    Transform& parent = Make();
    Transform& first = Make(&parent);
    Transform& middle = Make(&parent);
    Transform& leaf = Make(&middle);
    Transform& last = Make(&parent);
    TakeDeliveries();

    // With true the messages match those of a move that keeps the world pose, except that no new
    // parent is told.
    middle.RemoveFromParent(true);
    EXPECT_EQ(TakeDeliveries(), (Deliveries{BeforeParentChanged(middle), BeforeParentChanged(leaf),
                                            Changed(middle, 0x20), ParentChanged(middle), Changed(leaf, 0x121),
                                            ParentChanged(leaf), ChildrenChanged(parent)}));
    EXPECT_EQ(Children(parent), (std::vector<Transform*>{&first, &last}));
    EXPECT_EQ(middle.GetParent(), &parent);
    // Two children remain after the removal, so the count returned is 2, one past the last valid
    // index.
    EXPECT_EQ(middle.GetSiblingIndex(), 2) << "an absent child reports the child count";

    // With false the child leaves the list without a single message.
    last.RemoveFromParent(false);
    EXPECT_TRUE(TakeDeliveries().empty());
    EXPECT_EQ(Children(parent), std::vector<Transform*>{&first});

    // A detached transform has no place among its former siblings to move to.
    middle.SetSiblingIndex(0);
    EXPECT_EQ(Children(parent), std::vector<Transform*>{&first});
    EXPECT_TRUE(TakeDeliveries().empty());
    // This one is a root, so there is nothing to leave and nobody to tell.
    parent.RemoveFromParent(true);
    EXPECT_TRUE(TakeDeliveries().empty());
}

// --- Sibling order ---

TEST_F(TransformTest, SiblingIndexMovesWithinTheParent)
{
    Transform& parent = Make();
    Transform& a = Make(&parent);
    Transform& b = Make(&parent);
    Transform& c = Make(&parent);
    Transform& d = Make(&parent);
    const std::vector<Transform*> start = {&a, &b, &c, &d};

    struct Case
    {
        int index;
        std::vector<Transform*> order;
    };
    // The index is the place in the finished list: taking b out of a, b, c, d leaves a, c, d, and
    // inserting it at 2 gives a, c, b, d. Negative or too large values mean the last place. The
    // final entry is the smallest int, written as a subtraction because 2147483648 does not fit an
    // int.
    const Case cases[] = {
        {0, {&b, &a, &c, &d}},    {2, {&a, &c, &b, &d}}, {3, {&a, &c, &d, &b}},
        {-1, {&a, &c, &d, &b}},   {1000, {&a, &c, &d, &b}},
        {-2147483647 - 1, {&a, &c, &d, &b}},
    };
    // Inside the loop c is the case and hides the transform c. The expected orders were filled in
    // before, so they still refer to the transform.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        // Puts b back at index 1 for each case by writing the child array directly. That is enough
        // because the same four children stay and only their order differs.
        parent.GetChildrenInternal().assign(start.data(), start.data() + start.size());
        TakeDeliveries();
        b.SetSiblingIndex(c.index);
        EXPECT_EQ(Children(parent), c.order);
        EXPECT_EQ(TakeDeliveries(), (Deliveries{Changed(b, 0x80), ParentChanged(b)}));
        EXPECT_EQ(b.GetSiblingIndex(), int(std::find(c.order.begin(), c.order.end(), &b) - c.order.begin()));
    }

    // Its own place by index: nothing to move and nothing to tell. The last place asked for as -1
    // is not compared, so it is reported again.
    b.SetSiblingIndex(3);
    EXPECT_TRUE(TakeDeliveries().empty());
    b.SetAsLastSibling();
    EXPECT_EQ(TakeDeliveries(), (Deliveries{Changed(b, 0x80), ParentChanged(b)}));
    EXPECT_EQ(Children(parent), (std::vector<Transform*>{&a, &c, &d, &b}));
    d.SetAsFirstSibling();
    EXPECT_EQ(Children(parent), (std::vector<Transform*>{&d, &a, &c, &b}));
    c.SetSiblingIndex(0, false);
    EXPECT_EQ(Children(parent), (std::vector<Transform*>{&c, &d, &a, &b}));
    // The messages are those of moving d; passing false to the move of c kept that one silent.
    EXPECT_EQ(TakeDeliveries(), (Deliveries{Changed(d, 0x80), ParentChanged(d)}));

    // A root has no siblings to order.
    parent.SetSiblingIndex(5);
    EXPECT_EQ(parent.GetSiblingIndex(), 0);
    EXPECT_TRUE(TakeDeliveries().empty());
}

// --- Searches ---

TEST_F(TransformTest, AncestryDepthAndPaths)
{
    Transform& root = MakeNamed("Crane");
    Transform& arm = MakeNamed("Arm", &root);
    Transform& hook = MakeNamed("Hook", &arm);
    Transform& other = MakeNamed("Other");

    EXPECT_EQ(hook.GetRoot(), &root);
    EXPECT_EQ(root.GetRoot(), &root);
    EXPECT_EQ(hook.GetDepth(), 2);
    EXPECT_EQ(root.GetDepth(), 0);
    // A transform counts as a child of itself, so a caller that wants strict descent has to
    // exclude equality.
    EXPECT_TRUE(hook.IsChildOf(hook));
    EXPECT_TRUE(hook.IsChildOf(root));
    EXPECT_FALSE(root.IsChildOf(hook));
    EXPECT_FALSE(hook.IsChildOf(other));
    // The given ancestor is left out of the path, so a path taken relative to the transform itself
    // is empty.
    EXPECT_EQ(std::string(hook.CalculateTransformPath(&root).c_str()), "Arm/Hook");
    EXPECT_EQ(std::string(hook.CalculateTransformPath(&arm).c_str()), "Hook");
    EXPECT_EQ(std::string(hook.CalculateTransformPath(&hook).c_str()), "");
    // Not an ancestor: the whole way to the root.
    EXPECT_EQ(std::string(hook.CalculateTransformPath(&other).c_str()), "Crane/Arm/Hook");
    EXPECT_EQ(arm.IndexOfChild(&hook), 0);
    EXPECT_EQ(arm.IndexOfChild(&root), -1);
    arm.RemoveChild(&hook);
    EXPECT_EQ(arm.GetChildrenCount(), 0);
    // RemoveChild was called on the parent's side, so the child's own link is cleared here to
    // leave both sides in agreement.
    hook.SetParentInternal(nullptr);
}

TEST_F(TransformTest, FindFollowsRelativePaths)
{
    Transform& root = MakeNamed("Crane");
    Transform& arm = MakeNamed("Arm", &root);
    Transform& hook = MakeNamed("Hook", &arm);
    Transform& leg = MakeNamed("Leg", &root);
    Transform& foot = MakeNamed("Foot", &leg);
    // A later sibling of the same name is found where the first one has no match below.
    Transform& arm2 = MakeNamed("Arm", &root);
    Transform& cable = MakeNamed("Cable", &arm2);
    // Leg is left out on purpose while its child Foot is activated, so the failed active-only
    // search for "Leg/Foot" comes from Leg at the first level.
    for (Transform* t : {&root, &arm, &hook, &foot, &arm2, &cable})
        t->GetGameObject().SetActive(true);

    struct Case
    {
        Transform* from;
        const char* path;
        bool onlyActive;
        Transform* expected;
    };
    // Names must match in full, so both the shorter "Ar" and the longer "Arms" fail. An empty path
    // is the start itself, a trailing "/" changes nothing, and ".." fails at a root.
    const Case cases[] = {
        {&root, "", true, &root},
        {&root, "Arm", true, &arm},
        {&root, "Arm/Hook", true, &hook},
        {&root, "Arm/Cable", true, &cable},
        {&root, "Arm/", true, &arm},
        {&root, "Ar", true, nullptr},
        {&root, "Arms", true, nullptr},
        // Only the first level is filtered by activity.
        {&root, "Leg", true, nullptr},
        {&root, "Leg", false, &leg},
        {&root, "Leg/Foot", true, nullptr},
        {&root, "Leg/Foot", false, &foot},
        {&hook, "..", true, &arm},
        {&hook, "../..", true, &root},
        {&hook, "../../Leg/Foot", false, &foot},
        {&root, "..", true, nullptr},
        {&root, "../Crane", true, nullptr},
    };
    for (const Case& c : cases)
    {
        // Some paths appear twice with a different filter, so the path alone would not identify
        // the failing case.
        SCOPED_TRACE(testing::Message() << c.path << " onlyActive " << c.onlyActive);
        EXPECT_EQ(c.from->Find(c.path, c.onlyActive), c.expected);
    }
}

TEST_F(TransformTest, FindGivesUpOnPathsNestedTooDeeply)
{
    Transform& root = MakeNamed("Crane");
    Transform& arm = MakeNamed("Arm", &root);
    // Each "Arm/.." pair nests two levels; the final "Arm" one more.
    auto path = [](int pairs) {
        // One pair gives "Arm/../Arm", which goes down, up and down again and so ends at the same
        // arm however many pairs there are.
        std::string text;
        for (int i = 0; i < pairs; ++i)
            text += "Arm/../";
        return text + "Arm";
    };
    // 999 pairs nest 2 * 999 + 1 = 1999 levels and are still followed, while 1000 pairs nest 2001
    // and give null although the target exists.
    EXPECT_EQ(root.Find(path(999).c_str(), false), &arm);
    EXPECT_EQ(root.Find(path(1000).c_str(), false), nullptr);
    // The counter is restored after each search.
    EXPECT_EQ(root.Find(path(999).c_str(), false), &arm);
}

TEST_F(TransformTest, AbsolutePathsStartAtActiveGameObjects)
{
    Transform& untagged = MakeNamed("Crane");
    Transform& arm = MakeNamed("Arm", &untagged);
    Transform& tagged = MakeNamed("Crane");
    Transform& hook = MakeNamed("Hook", &tagged);
    Transform& nested = MakeNamed("Crane", &arm);
    Transform& inactive = MakeNamed("Boom");
    // The other root of this name is made and activated first, so the tag is what puts this one
    // ahead.
    tagged.GetGameObject().SetTag(3);
    for (Transform* t : {&untagged, &arm, &tagged, &hook, &nested})
        t->GetGameObject().SetActive(true);

    struct Case
    {
        const char* path;
        Transform* expected;
    };
    // Without a leading "/" the first name may match at any depth, which is how "Arm" is found
    // below its root. "Boom" exists but was never activated, so it is not a starting point.
    const Case cases[] = {
        // Tagged game objects are tried first.
        {"Crane", &tagged},
        {"/Crane", &tagged},
        {"Crane/Hook", &hook},
        // The first match has no such child, so the search goes on.
        {"Crane/Arm", &arm},
        {"/Crane/Arm/Crane", &nested},
        {"Arm", &arm},
        // Only roots with a leading "/".
        {"/Arm", nullptr},
        {"Boom", nullptr},
        {"", nullptr},
        {"/", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FindGameObjectTransformByPath(c.path), c.expected);
    }
    // A relative search that starts with "/" is absolute.
    EXPECT_EQ(inactive.Find("/Crane/Hook", true), &hook);
}
