#include "Runtime/BaseClasses/GameObjects/Behaviour.h"

#include "Runtime/BaseClasses/GameObjects/BehaviourManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// A script-like behaviour: joins the update list of its kind with its order key, records every
// hook and call, and can run a piece of test code from inside its Update.
class TestBehaviour : public Behaviour
{
public:
    TestBehaviour(MemoryLabel label, std::string name, int32_t orderKey)
        : Behaviour(label), m_Name(std::move(name)), m_OrderKey(orderKey)
    {
        m_UpdateNode.owner = this;
        m_FixedNode.owner = this;
    }
    ClassID GetDynamicClassID() const override { return kScriptId; }

    void RegisterWithManager() override
    {
        Calls().push_back(m_Name + ".register");
        GetBehaviourManager().Join(m_UpdateNode, m_OrderKey);
        GetFixedBehaviourManager().Join(m_FixedNode, m_OrderKey);
    }
    void UnregisterFromManager() override
    {
        Calls().push_back(m_Name + ".unregister");
        m_UpdateNode.Unlink();
        m_FixedNode.Unlink();
    }
    void Update() override
    {
        Calls().push_back(m_Name);
        if (m_OnUpdate)
            m_OnUpdate();
    }
    void FixedUpdate() override { Calls().push_back(m_Name + ".fixed"); }

    std::function<void()> m_OnUpdate;

private:
    std::string m_Name;
    int32_t m_OrderKey;
    UpdateListNode m_UpdateNode;
    UpdateListNode m_FixedNode;
};

class BehaviourTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        CreateBehaviourManagers();
        Calls().clear();
    }
    void TearDown() override
    {
        GameObjectTest::TearDown();
        DestroyBehaviourManagers();
    }

    // An active game object with a transform and one behaviour, set up as loading would.
    TestBehaviour& AddBehaviour(GameObject& gameObject, const char* name, int32_t orderKey = 0)
    {
        auto* behaviour = MIREL_NEW(TestBehaviour, kMemBaseObject, kMemBaseObject, name, orderKey);
        Object::AssignNewInstanceId(*behaviour);
        m_Objects.push_back(behaviour->GetInstanceID());
        gameObject.AddComponentInternal(*behaviour);
        return *behaviour;
    }
    GameObject& MakeActive(const char* name)
    {
        GameObject& gameObject = MakeNode(name, nullptr);
        gameObject.Activate();
        return gameObject;
    }
    static std::vector<std::string> Frame()
    {
        Calls().clear();
        GetBehaviourManager().Update();
        return Calls();
    }
};

using Strings = std::vector<std::string>;

TEST_F(BehaviourTest, IsAnAbstractComponentClassWithTheManagersAsClassState)
{
    const ClassRecord* record = FindClassRecord(8);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "Behaviour");
    EXPECT_TRUE(record->isAbstract);
    EXPECT_EQ(GetSuperClassId(8), 2);
    DestroyBehaviourManagers();
    EXPECT_EQ(GetBehaviourManagerPtr(), nullptr);
    Behaviour::InitializeClass();
    EXPECT_NE(GetBehaviourManagerPtr(), nullptr);
    EXPECT_NE(GetFixedBehaviourManagerPtr(), nullptr);
    EXPECT_NE(GetLateBehaviourManagerPtr(), nullptr);
    EXPECT_NE(GetUpdateManagerPtr(), nullptr);
    // Nobody joins the last one; a pass over it or an empty manager calls nothing.
    GetUpdateManager().Update();
    GetLateBehaviourManager().Update();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(BehaviourTest, RegisteredExactlyWhileEnabledAndActive)
{
    GameObject& gameObject = MakeNode("inactive", nullptr);
    TestBehaviour& behaviour = AddBehaviour(gameObject, "b");
    behaviour.InitializeAfterLoad(0);
    EXPECT_FALSE(behaviour.IsAddedToManager());

    // Enabling an enabled behaviour, or enabling while inactive, registers nothing.
    behaviour.SetEnabled(true);
    behaviour.SetEnabled(false);
    behaviour.SetEnabled(true);
    EXPECT_EQ(Calls(), Strings{});

    gameObject.Activate();
    EXPECT_EQ(Calls(), Strings{"b.register"});
    EXPECT_TRUE(behaviour.IsAddedToManager());

    Calls().clear();
    behaviour.SetEnabled(false);
    behaviour.SetEnabled(true);
    EXPECT_EQ(Calls(), (Strings{"b.unregister", "b.register"}));

    Calls().clear();
    gameObject.Deactivate(0);
    EXPECT_EQ(Calls(), Strings{"b.unregister"});
    EXPECT_TRUE(behaviour.GetEnabled());

    // Deactivating the game object of a disabled behaviour calls no hook.
    gameObject.Activate();
    behaviour.SetEnabled(false);
    Calls().clear();
    gameObject.Deactivate(0);
    EXPECT_EQ(Calls(), Strings{});
}

TEST_F(BehaviourTest, PassesRunByOrderKeyThenByJoiningOrder)
{
    GameObject& gameObject = MakeActive("go");
    TestBehaviour& late = AddBehaviour(gameObject, "late", 50);
    TestBehaviour& first = AddBehaviour(gameObject, "first", -100);
    TestBehaviour& zeroA = AddBehaviour(gameObject, "zeroA", 0);
    TestBehaviour& zeroB = AddBehaviour(gameObject, "zeroB", 0);
    (void)late;
    (void)first;
    (void)zeroB;
    EXPECT_EQ(Frame(), (Strings{"first", "zeroA", "zeroB", "late"}));

    // Leaving and joining again goes to the end of its key.
    zeroA.SetEnabled(false);
    zeroA.SetEnabled(true);
    EXPECT_EQ(Frame(), (Strings{"first", "zeroB", "zeroA", "late"}));

    Calls().clear();
    GetFixedBehaviourManager().Update();
    EXPECT_EQ(Calls(), (Strings{"first.fixed", "zeroB.fixed", "zeroA.fixed", "late.fixed"}));
}

TEST_F(BehaviourTest, ChangesDuringAPassFollowTheDetachedWalk)
{
    // Added to an active game object, each behaviour registers at once.
    GameObject& gameObject = MakeActive("go");
    TestBehaviour& a = AddBehaviour(gameObject, "a", 0);
    TestBehaviour& b = AddBehaviour(gameObject, "b", 0);
    TestBehaviour& c = AddBehaviour(gameObject, "c", 0);
    GameObject& later = MakeNode("later", nullptr);
    TestBehaviour& d = AddBehaviour(later, "d", 10);
    EXPECT_EQ(Calls(), (Strings{"a.register", "b.register", "c.register"}));

    // a disables b before its turn and activates d, of a key not walked yet; c disables itself.
    a.m_OnUpdate = [&] {
        b.SetEnabled(false);
        later.Activate();
    };
    c.m_OnUpdate = [&] { c.SetEnabled(false); };
    EXPECT_EQ(Frame(), (Strings{"a", "b.unregister", "d.register", "c", "c.unregister"}));

    // The newcomer runs from the next pass on; leaving and joining in one pass is not called again.
    a.m_OnUpdate = [&] {
        d.SetEnabled(false);
        d.SetEnabled(true);
    };
    EXPECT_EQ(Frame(), (Strings{"a", "d.unregister", "d.register"}));
    a.m_OnUpdate = nullptr;
    EXPECT_EQ(Frame(), (Strings{"a", "d"}));
}

// More members than a pass fetches ahead of its walk, so that the pass remembers where it found
// them; one member's Update empties most of the list and runs a pass of its own inside the first.
TEST_F(BehaviourTest, APassRunFromAMembersUpdateWalksTheListAsItStands)
{
    GameObject& gameObject = MakeActive("go");
    std::vector<TestBehaviour*> members;
    for (int i = 0; i < 20; ++i)
        members.push_back(&AddBehaviour(gameObject, ("m" + std::to_string(i)).c_str()));
    EXPECT_EQ(Frame().size(), 20u);

    members[2]->m_OnUpdate = [&] {
        members[2]->m_OnUpdate = nullptr;
        for (size_t i = 3; i < members.size(); ++i)
            members[i]->SetEnabled(false);
        Calls().clear();
        GetBehaviourManager().Update();
    };
    EXPECT_EQ(Frame(), (Strings{"m0", "m1", "m2"}));
    EXPECT_EQ(Frame(), (Strings{"m0", "m1", "m2"}));
    for (size_t i = 3; i < members.size(); ++i)
        members[i]->SetEnabled(true);
    EXPECT_EQ(Frame().size(), 20u);
}

// A pass run from a member's Update while others wait their turn: it calls those already called
// and the newcomer, which then stands before the waiting ones; a waiting member that leaves
// during the inner pass is called by neither.
TEST_F(BehaviourTest, APassRunFromAMembersUpdateSeesTheMembersCalledSoFar)
{
    GameObject& gameObject = MakeActive("go");
    std::vector<TestBehaviour*> members;
    for (int i = 0; i < 5; ++i)
        members.push_back(&AddBehaviour(gameObject, ("m" + std::to_string(i)).c_str()));
    TestBehaviour& newcomer = AddBehaviour(gameObject, "n");
    newcomer.SetEnabled(false);
    Frame();

    members[1]->m_OnUpdate = [&] {
        members[1]->m_OnUpdate = nullptr;
        newcomer.SetEnabled(true);
        GetBehaviourManager().Update();
    };
    newcomer.m_OnUpdate = [&] {
        newcomer.m_OnUpdate = nullptr;
        members[2]->SetEnabled(false);
    };
    EXPECT_EQ(Frame(), (Strings{"m0", "m1", "n.register", "m0", "m1", "n", "m2.unregister", "m3", "m4"}));
    members[2]->SetEnabled(true);
    EXPECT_EQ(Frame(), (Strings{"m0", "m1", "n", "m3", "m4", "m2"}));
}

TEST_F(BehaviourTest, ADestroyedMemberLeavesItsLists)
{
    GameObject& gameObject = MakeActive("go");
    AddBehaviour(gameObject, "a", 0);
    auto* loose = MIREL_NEW(TestBehaviour, kMemBaseObject, kMemBaseObject, "loose", 0);
    Object::AssignNewInstanceId(*loose);
    loose->RegisterWithManager();
    DestroySingleObject(loose);
    EXPECT_EQ(Frame(), Strings{"a"});
}

TEST_F(BehaviourTest, StoredFormIsTheEnabledByteAligned)
{
    GameObject& gameObject = MakeActive("go");
    TestBehaviour& behaviour = AddBehaviour(gameObject, "b");
    behaviour.SetEnabled(false);
    const TypeTree tree = ObjectTransferTesting::BuildTree(behaviour, sizeof(TestBehaviour));
    EXPECT_STREQ(TypeTreeIterator(&tree, 0).GetType(), "Behaviour");
    const int enabled = ObjectTransferTesting::FindNode(tree, "m_Enabled");
    ASSERT_GE(enabled, 0);
    EXPECT_STREQ(TypeTreeIterator(&tree, size_t(enabled)).GetType(), "UInt8");
    EXPECT_EQ(TypeTreeIterator(&tree, size_t(enabled)).GetNode().m_MetaFlag & 0x3FFFu, 0x101u);
    const dynamic_array<uint8_t> data = ObjectTransferTesting::Write(behaviour);
    // The game object reference (file id, path id), then the byte and its padding.
    ASSERT_EQ(data.size(), 4u + 8u + 4u);
    EXPECT_EQ(data[12], 0);
    EXPECT_EQ(data[13] | data[14] | data[15], 0);
}
} // namespace
