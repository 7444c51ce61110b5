#include "Runtime/BaseClasses/ObjectUserList.h"

#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
// Every link is stored on both sides, each naming the other's position.
void ExpectLinksMatch(const ObjectUserList& list)
{
    for (int i = 0; i < list.GetSize(); ++i)
    {
        SCOPED_TRACE(i);
        const ObjectUserList::Entry& entry = list.GetEntry(i);
        if (entry.IsNode())
        {
            EXPECT_EQ(entry.Node().GetTarget(), &list);
            EXPECT_EQ(entry.Node().GetIndex(), i);
            continue;
        }
        const ObjectUserList& partner = entry.List();
        ASSERT_LT(entry.partnerIndex, partner.GetSize());
        EXPECT_EQ(partner.GetEntry(entry.partnerIndex).partner, &list);
        EXPECT_EQ(partner.GetEntry(entry.partnerIndex).partnerIndex, i);
    }
}

std::vector<Object*> Owners(const ObjectUserList& list)
{
    std::vector<Object*> owners;
    for (int i = 0; i < list.GetSize(); ++i)
        owners.push_back(&list.GetPartnerOwner(i));
    return owners;
}

std::vector<Object*> s_Received;
std::function<void(Object&)> s_OnReceive;

void Receive(Object& receiver, int32_t, MessagePayload&)
{
    s_Received.push_back(&receiver);
    if (s_OnReceive)
        s_OnReceive(receiver);
}

class ObjectUserListTest : public GameObjectTest
{
protected:
    void RegisterHandlers() override
    {
        RegisterClassMessageHandler(kMeshFilterId, kOnDidModifyAnimatorController, &Receive, 0);
    }
    void TearDown() override
    {
        s_Received.clear();
        s_OnReceive = nullptr;
        GameObjectTest::TearDown();
    }
    // The owner of a list or node; its class takes the test message.
    Object& Owner() { return MakeComponent(kMeshFilterId); }
};
} // namespace

TEST_F(ObjectUserListTest, ANodeMovedToAnotherListLeavesTheFirst)
{
    ObjectUserList a(Owner());
    ObjectUserList b(Owner());
    ObjectUserListNode other(Owner());
    ObjectUserListNode node(Owner());
    other.SetTarget(&a);
    node.SetTarget(&a);
    node.SetTarget(&b);
    EXPECT_EQ(Owners(a), (std::vector<Object*>{&other.GetOwner()}));
    EXPECT_EQ(Owners(b), (std::vector<Object*>{&node.GetOwner()}));
    EXPECT_EQ(node.GetTarget(), &b);
    ExpectLinksMatch(a);
    ExpectLinksMatch(b);

    node.SetTarget(nullptr);
    EXPECT_FALSE(node.IsLinked());
    EXPECT_EQ(node.GetIndex(), -1);
    EXPECT_TRUE(b.IsEmpty());
}

TEST_F(ObjectUserListTest, RemovingAnEntryMovesTheLastIntoItsPlace)
{
    ObjectUserList a(Owner());
    ObjectUserListNode first(Owner());
    ObjectUserListNode second(Owner());
    ObjectUserList third(Owner());
    first.SetTarget(&a);
    second.SetTarget(&a);
    a.AddUser(third);
    ObjectUserList unrelated(Owner());
    third.AddUser(unrelated);

    first.Clear();
    EXPECT_EQ(Owners(a), (std::vector<Object*>{&third.GetOwner(), &second.GetOwner()}));
    ExpectLinksMatch(a);
    ExpectLinksMatch(third);

    // The same when a list partner's entry moves.
    second.SetTarget(nullptr);
    a.AddUser(unrelated);
    third.Clear();
    EXPECT_EQ(Owners(a), (std::vector<Object*>{&unrelated.GetOwner()}));
    EXPECT_EQ(Owners(unrelated), (std::vector<Object*>{&a.GetOwner()}));
    ExpectLinksMatch(a);
    ExpectLinksMatch(unrelated);
}

TEST_F(ObjectUserListTest, ClearingAListDetachesEveryPartner)
{
    ObjectUserList a(Owner());
    ObjectUserList b(Owner());
    ObjectUserList c(Owner());
    ObjectUserListNode n1(Owner());
    ObjectUserListNode n2(Owner());
    b.AddUser(c);
    n1.SetTarget(&a);
    a.AddUser(b);
    n2.SetTarget(&a);
    a.AddUser(c);
    // Two links to one partner list.
    a.AddUser(b);

    a.Clear();
    EXPECT_TRUE(a.IsEmpty());
    for (const ObjectUserListNode* node : {&n1, &n2})
    {
        EXPECT_EQ(node->GetTarget(), nullptr);
        EXPECT_EQ(node->GetIndex(), -1);
    }
    EXPECT_EQ(Owners(b), (std::vector<Object*>{&c.GetOwner()}));
    EXPECT_EQ(Owners(c), (std::vector<Object*>{&b.GetOwner()}));
    ExpectLinksMatch(b);
    ExpectLinksMatch(c);
}

TEST_F(ObjectUserListTest, ALinkedListOrNodeThatIsDestroyedUnlinksBothSides)
{
    ObjectUserList a(Owner());
    ObjectUserListNode kept(Owner());
    ObjectUserList keptList(Owner());
    {
        ObjectUserListNode node(Owner());
        node.SetTarget(&a);
        kept.SetTarget(&a);
        a.AddUser(keptList);
    }
    EXPECT_EQ(Owners(a), (std::vector<Object*>{&keptList.GetOwner(), &kept.GetOwner()}));
    ExpectLinksMatch(a);

    {
        auto users = std::make_unique<ObjectUserList>(Owner());
        ObjectUserListNode node(Owner());
        node.SetTarget(users.get());
        users->AddUser(a);
        users.reset();
        EXPECT_FALSE(node.IsLinked());
    }
    EXPECT_EQ(Owners(a), (std::vector<Object*>{&keptList.GetOwner(), &kept.GetOwner()}));
    ExpectLinksMatch(a);
    ExpectLinksMatch(keptList);
}

TEST_F(ObjectUserListTest, SendMessageReachesEveryPartnerOnceWhileReceiversLeave)
{
    // Which receiver drops its own link when it is reached: none, the last, one in the middle,
    // the first.
    for (int leaving : {-1, 3, 1, 0})
    {
        SCOPED_TRACE(leaving);
        ObjectUserList list(Owner());
        std::vector<std::unique_ptr<ObjectUserListNode>> nodes;
        for (int i = 0; i < 3; ++i)
        {
            nodes.push_back(std::make_unique<ObjectUserListNode>(Owner()));
            nodes.back()->SetTarget(&list);
        }
        ObjectUserList partner(Owner());
        list.AddUser(partner);
        std::vector<Object*> expected;
        for (int i = list.GetSize() - 1; i >= 0; --i)
            expected.push_back(&list.GetPartnerOwner(i));
        Object* const leaver = leaving >= 0 ? &list.GetPartnerOwner(leaving) : nullptr;
        s_OnReceive = [&](Object& receiver) {
            if (&receiver != leaver)
                return;
            if (leaving == 3)
                partner.Clear();
            else
                nodes[size_t(leaving)]->Clear();
        };
        s_Received.clear();
        MessagePayload none;
        list.SendMessage(kOnDidModifyAnimatorController, none);
        EXPECT_EQ(s_Received, expected);
        ExpectLinksMatch(list);
    }
}
