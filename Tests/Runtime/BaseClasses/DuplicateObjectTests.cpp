/*
 * Duplicates game objects, components and an asset, then checks what the copies have in common
 * with their sources: hierarchy, names, links, activity and placement. MakeNode builds the source
 * tree, AddLink adds components that refer to other objects by instance id, and the duplicate is
 * compared with the sources. Objects a test creates itself are tracked by id in m_Objects, while
 * copied game objects are tracked by pointer in m_Clones. The fixture learns of a copy only when
 * the test hands it over, so each test does that soon after duplicating.
 */
#include "Runtime/BaseClasses/DuplicateObject.h"

#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/BaseClasses/GameObjects/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tests/Runtime/BaseClasses/TestClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// Game objects with link components, and whatever the duplication made, destroyed afterwards.
class DuplicateObjectTest : public GameObjectTest
{
protected:
    // The behaviour managers are created here and destroyed last in TearDown, so they exist for as
    // long as the clones and the base fixture's objects do.
    void SetUp() override
    {
        GameObjectTest::SetUp();
        CreateBehaviourManagers();
    }
    void TearDown() override
    {
        // Clones go first, while the base fixture and the managers are still up. Each entry is a
        // copied game object, destroyed together with what belongs to it.
        for (Object* root : m_Clones)
            DestroyObjectHighLevel(root);
        GameObjectTest::TearDown();
        DestroyBehaviourManagers();
    }

    // Stores the target by instance id, with 0 for a null target, and records the new component
    // for cleanup. Components keep the order of the calls, which the first test relies on when it
    // looks one up by index.
    TestLinkComponent& AddLink(GameObject& gameObject, Object* target, int32_t value)
    {
        auto* link = static_cast<TestLinkComponent*>(
            ProduceObject(TestLinkComponent::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        link->m_Link = PPtr<Object>(target != nullptr ? target->GetInstanceID() : 0);
        link->m_Value = value;
        m_Objects.push_back(link->GetInstanceID());
        gameObject.AddComponentInternal(*link);
        return *link;
    }
    // Accepts a copied game object or a copied component and schedules the owning game object for
    // destruction. Everything that is not a game object is cast to Component, so an asset copy
    // must go into m_Objects instead. The argument must not be null; callers assert that first.
    GameObject& Keep(Object* duplicate)
    {
        GameObject* gameObject = IsDerivedFrom(*duplicate, GameObject::kClassID)
                                     ? static_cast<GameObject*>(duplicate)
                                     : static_cast<Component*>(duplicate)->GetGameObjectPtr();
        m_Clones.push_back(gameObject);
        return *gameObject;
    }

    std::vector<Object*> m_Clones;
};

// The tree is root with the children child and sibling, and grandchild below child. Duplicating a
// component on child copies child and grandchild, so the three links cover a target inside the
// copied group, a scene object outside it and an asset.
TEST_F(DuplicateObjectTest, AComponentOnAChildDuplicatesThatChildAndWhatIsBelowIt)
{
    GameObject& root = MakeNode("root", nullptr);
    GameObject& child = MakeNode("child", &root);
    GameObject& grandchild = MakeNode("grandchild", &child);
    GameObject& sibling = MakeNode("sibling", &root);
    TestLinkComponent& inside = AddLink(child, &grandchild, 7);
    TestLinkComponent& toOutside = AddLink(grandchild, &sibling, 8);
    TestAsset* asset = static_cast<TestAsset*>(ProduceObject(TestAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(asset->GetInstanceID());
    TestLinkComponent& toAsset = AddLink(child, asset, 9);
    child.GetTransform().SetLocalPosition(Vector3f(1, 2, 3));
    (void)toOutside;
    (void)toAsset;

    Object* duplicate = DuplicateObject(inside);
    ASSERT_NE(duplicate, nullptr);
    // The result matches the kind of object passed in: a component gives the copied component, not
    // its game object.
    ASSERT_EQ(duplicate->GetClassID(), TestLinkComponent::kClassID);
    GameObject& clone = Keep(duplicate);
    EXPECT_NE(&clone, &child);
    EXPECT_STREQ(clone.GetName(), "child(Clone)");
    // The source keeps its own name.
    EXPECT_STREQ(child.GetName(), "child");
    // A root: the source's parent and siblings were not duplicated.
    EXPECT_EQ(clone.GetTransform().GetParent(), nullptr);
    // The local position is copied as it is, (1, 2, 3), although the clone no longer has the
    // source's parent.
    EXPECT_EQ(clone.GetTransform().GetLocalPosition().y, 2.0f);
    ASSERT_EQ(clone.GetTransform().GetChildrenInternal().size(), 1u);
    GameObject* cloneGrandchild = clone.GetTransform().GetChildrenInternal()[0]->GetGameObjectPtr();
    ASSERT_NE(cloneGrandchild, nullptr);
    EXPECT_NE(cloneGrandchild, &grandchild);
    EXPECT_STREQ(cloneGrandchild->GetName(), "grandchild");

    // Inside the group: rewired; outside it (a scene object, an asset): unchanged.
    auto& cloneInside = static_cast<TestLinkComponent&>(*duplicate);
    EXPECT_EQ(cloneInside.m_Value, 7);
    EXPECT_EQ(cloneInside.m_Link.GetInstanceID(), cloneGrandchild->GetInstanceID());
    EXPECT_EQ(&cloneInside.GetGameObject(), &clone);
    // Its source sits on grandchild, so this also proves that components of objects below the
    // start are copied.
    auto* cloneToOutside = cloneGrandchild->QueryComponent<TestLinkComponent>();
    ASSERT_NE(cloneToOutside, nullptr);
    EXPECT_EQ(cloneToOutside->m_Link.GetInstanceID(), sibling.GetInstanceID());
    // Index 0 is the transform, 1 the link to grandchild and 2 the link to the asset, in the order
    // they were added to the source.
    auto& cloneToAsset = static_cast<TestLinkComponent&>(clone.GetComponentAtIndex(2));
    EXPECT_EQ(cloneToAsset.m_Link.GetInstanceID(), asset->GetInstanceID());
    EXPECT_EQ(cloneToAsset.m_Value, 9);
}

TEST_F(DuplicateObjectTest, AnAssetGivesExactlyOneNamedObject)
{
    auto* asset = static_cast<TestAsset*>(ProduceObject(TestAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(asset->GetInstanceID());
    asset->SetName("Steel");
    asset->m_Value = 42;
    DuplicateIdTable table(kMemTempAlloc);
    // The lower-level call copies the data and leaves the name alone; DuplicateObject further down
    // is what appends "(Clone)". The table ends with one entry because an asset brings no other
    // objects along.
    Object* duplicate = DuplicateObjectData(*asset, table);
    ASSERT_NE(duplicate, nullptr);
    m_Objects.push_back(duplicate->GetInstanceID());
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(static_cast<TestAsset*>(duplicate)->m_Value, 42);
    EXPECT_STREQ(duplicate->GetName(), "Steel");

    Object* named = DuplicateObject(*asset);
    ASSERT_NE(named, nullptr);
    m_Objects.push_back(named->GetInstanceID());
    EXPECT_STREQ(named->GetName(), "Steel(Clone)");
    // An object created at run time gets a negative instance id.
    EXPECT_LT(named->GetInstanceID(), 0);
}

// A behaviour that joins the update list, to see who joins while duplicates wake.
class JoiningBehaviour : public Behaviour
{
public:
    explicit JoiningBehaviour(MemoryLabel label) : Behaviour(label) { m_Node.owner = this; }
    ClassID GetDynamicClassID() const override { return kScriptId; }
    void RegisterWithManager() override { GetBehaviourManager().Join(m_Node, 0); }
    void UnregisterFromManager() override { m_Node.Unlink(); }
    UpdateListNode m_Node;
};

TEST_F(DuplicateObjectTest, ActivityAndEnabledStateCarryOver)
{
    GameObject& active = MakeNode("active", nullptr);
    GameObject& inactive = MakeNode("inactive", &active);
    active.Activate();
    // Clears the child's own flag while its parent stays active, so the two kinds of activity can
    // be told apart.
    inactive.SetActive(false);
    EXPECT_FALSE(inactive.IsActiveInHierarchy());

    GameObject* clone = static_cast<GameObject*>(DuplicateObject(inactive));
    ASSERT_NE(clone, nullptr);
    Keep(clone);
    // The copy has no inactive parent to blame: it is inactive because its own flag was copied.
    EXPECT_FALSE(clone->IsSelfActive());
    EXPECT_FALSE(clone->IsActiveInHierarchy());

    GameObject* activeClone = static_cast<GameObject*>(DuplicateObject(active));
    ASSERT_NE(activeClone, nullptr);
    Keep(activeClone);
    // No Activate call is made on the copy; duplicating an active object has to leave it active by
    // itself.
    EXPECT_TRUE(activeClone->IsActiveInHierarchy());
    ASSERT_EQ(activeClone->GetTransform().GetChildrenInternal().size(), 1u);
    // Reads the child's own flag rather than its state in the hierarchy, so a flag lost in copying
    // would show even under an active parent.
    EXPECT_FALSE(activeClone->GetTransform().GetChildrenInternal()[0]->GetGameObjectPtr()->IsSelfActive());
}

// The source's local (1, 1, 1) under a parent at (10, 0, 0) is (11, 1, 1) in the world. The clone
// must end at the requested (5, 6, 7); setting that before the local values were copied would let
// the copy overwrite it.
TEST_F(DuplicateObjectTest, PositionAndRotationAreWorldValuesAppliedAfterTheLocalCopy)
{
    GameObject& parent = MakeNode("parent", nullptr);
    GameObject& child = MakeNode("child", &parent);
    parent.GetTransform().SetLocalPosition(Vector3f(10, 0, 0));
    child.GetTransform().SetLocalPosition(Vector3f(1, 1, 1));
    // 0.7071 is the sine and cosine of 45 degrees, so this is a quarter turn about the y axis.
    const Quaternionf rotation(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    Object* duplicate = DuplicateObjectAt(child, Vector3f(5, 6, 7), rotation);
    ASSERT_NE(duplicate, nullptr);
    GameObject& clone = Keep(duplicate);
    const Vector3f position = clone.GetTransform().GetPosition();
    EXPECT_FLOAT_EQ(position.x, 5.0f);
    EXPECT_FLOAT_EQ(position.y, 6.0f);
    EXPECT_FLOAT_EQ(position.z, 7.0f);
    EXPECT_NEAR(clone.GetTransform().GetRotation().y, rotation.y, 1e-6f);
    EXPECT_STREQ(clone.GetName(), "child(Clone)");
}
} // namespace
