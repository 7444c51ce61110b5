#include "Game/Bridge/BuildUndoHistory.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/SavedBridges/PartRecordComparer.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace GP = Game::Persistence;
using Game::BridgeElement;
using Game::BridgeJoint;
using Game::BridgeLink;
using Game::BuildUndoAction;
using Game::BuildUndoHistory;
using Game::LinkRole;
using Game::PartMaterial;
using Game::PartRecordComparer;
using ME::Vector2;
using SR::Ref;

Ref<GP::BridgePartRecord> Record(int32_t material, int32_t role, float ax, float ay, float bx, float by)
{
    return SR::New<GP::BridgePartRecord>(static_cast<GP::BridgePartKind>(material),
                                         static_cast<GP::BridgePartFlag>(role), ax, ay, bx, by);
}

Ref<GP::BridgeRecord> Model(std::initializer_list<Ref<GP::BridgePartRecord>> records)
{
    Ref<GP::BridgeRecord> model = SR::New<GP::BridgeRecord>();
    for (const Ref<GP::BridgePartRecord>& record : records)
        model->parts->Add(record);
    return model;
}

class BridgeRemovalTest : public bridge_test::BridgeTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        BridgeTest::SetUp();
        UseJointPrefab();
        m_Controller->add_BridgeChanged(Game::BridgeEventHandler::FromLambda([this] { ++m_Changes; }));
        m_Controller->add_PartDeleted(Game::BridgeEventHandler::FromLambda([this] { ++m_Deletions; }));
    }

    Ref<BridgeJoint> Joint(float x, float y, bool fixed = false, bool preview = false)
    {
        Ref<BridgeJoint> joint = m_Controller->CreateJoint(preview, x, y);
        joint->isFixed = fixed;
        return joint;
    }

    // A link injected, then set up between the joints.
    Ref<BridgeLink> Link(Ref<BridgeJoint> a, Ref<BridgeJoint> b, LinkRole role = LinkRole::Support,
                         PartMaterial material = PartMaterial::Basic, bool preview = false)
    {
        Ref<BridgeLink> link = AddScript<BridgeLink>(MakeGameObject("Link"));
        link->Attach(m_Controller);
        link->Setup(material, a, b, role, preview, false);
        return link;
    }

    // Every link prefab: a link under an inactive parent, so that it never wakes on its own.
    void UseLinkPrefabs()
    {
        Ref<ME::GameObject> shelf = MakeGameObject("LinkPrefabs");
        shelf->SetActive(false);
        Ref<ME::GameObject> prefab = MakeGameObject("Link", shelf);
        AddScript<BridgeLink>(prefab);
        Ref<ME::GameObject>* slots[] = {&m_Controller->basicPrefab,
                                        &m_Controller->basicCrossingPrefab,
                                        &m_Controller->basicDeckPrefab,
                                        &m_Controller->reinforcedPrefab,
                                        &m_Controller->reinforcedCrossingPrefab,
                                        &m_Controller->reinforcedDeckPrefab,
                                        &m_Controller->cablePrefab};
        for (Ref<ME::GameObject>* slot : slots)
            *slot = prefab;
    }

    // The built links' records, oldest first, in a managed list that the collector sees.
    Ref<GP::BridgeRecord::Parts> BuiltRecords()
    {
        Ref<GP::BridgeRecord::Parts> records = GP::BridgeRecord::Parts::New();
        Ref<Game::BuildingController::LinkList> built = m_Controller->GetLinks(false);
        for (int32_t i = built->Count() - 1; i >= 0; --i)
            records->Add((*built)[i]->ToRecord());
        return records;
    }

    bool HasLink(Vector2 a, Vector2 b) { return !m_Controller->FindLinkBetween(a, b).IsNull(); }

    // The registry as a step of the bridge walks it: the links and the joints in registry order,
    // and each joint's links in its own order.
    struct RegistryOrder
    {
        std::vector<std::string> links;
        std::vector<std::string> joints;
        bool operator==(const RegistryOrder&) const = default;
    };
    static std::string Describe(const Ref<BridgeLink>& link)
    {
        const Ref<GP::BridgePartRecord> r = link->ToRecord();
        return std::to_string(int(r->kind)) + (r->flag == GP::BridgePartFlag::Set ? " deck " : " support ") +
               std::to_string(r->start->x) + "," + std::to_string(r->start->y) + " " + std::to_string(r->end->x) +
               "," + std::to_string(r->end->y);
    }
    RegistryOrder Registry()
    {
        RegistryOrder order;
        Ref<Game::BuildingController::LinkList> links = m_Controller->GetLinks(false);
        for (int32_t i = 0; i < links->Count(); ++i)
            order.links.push_back(Describe((*links)[i]));
        Ref<Game::BuildingController::JointList> joints = m_Controller->GetJoints(false);
        for (int32_t i = 0; i < joints->Count(); ++i)
        {
            const Ref<BridgeJoint> joint = (*joints)[i];
            std::string text = std::to_string(joint->gridCell.x) + "," + std::to_string(joint->gridCell.y) + ":";
            Ref<BridgeJoint::LinkList> attached = joint->GetLinks();
            for (int32_t j = 0; j < attached->Count(); ++j)
                text += " [" + Describe((*attached)[j]) + "]";
            order.joints.push_back(text);
        }
        return order;
    }

    // The groups of the history's entries, oldest first.
    std::vector<int32_t> Groups()
    {
        std::vector<int32_t> groups;
        Ref<BuildUndoHistory::EntryList> entries = m_Controller->undoHistory->entries;
        for (int32_t i = 0; i < entries->Count(); ++i)
            groups.push_back((*entries)[i]->group);
        return groups;
    }

    Ref<BuildUndoAction> Newest()
    {
        Ref<BuildUndoHistory::EntryList> entries = m_Controller->undoHistory->entries;
        return (*entries)[entries->Count() - 1]->action;
    }

    int m_Changes = 0;
    int m_Deletions = 0;
};

// --- The history ---

TEST_F(BridgeRemovalTest, ActionsOutsideAGroupAreStepsOfTheirOwnAndAGroupGoesBackWhole)
{
    Ref<BuildUndoHistory> history = m_Controller->undoHistory;
    const Vector2 origin{0, 0};
    for (int i = 0; i < 3; ++i)
        m_Controller->RecordLinkCreation(false, std::nullopt, origin, Vector2{float(i + 1), 0});
    EXPECT_EQ(Groups(), (std::vector<int32_t>{1, 2, 3}));

    m_Controller->BeginUndoGroup(false);
    m_Controller->RecordLinkRemoval(PartMaterial::Cable, true, Vector2{4, 0}, Vector2{5, 1});
    // A nested group that joins shares its outer group's number.
    m_Controller->BeginUndoGroup(true);
    m_Controller->EndUndoGroup();
    m_Controller->RecordLinkCreation(true, std::nullopt, origin, Vector2{6, 0});
    m_Controller->EndUndoGroup();
    EXPECT_EQ(Groups(), (std::vector<int32_t>{1, 2, 3, 4, 4}));
    EXPECT_EQ(history->openGroups, 0);

    // The removal's action creates the link again with its material and role; a creation's
    // removes it again and carries no material.
    const Ref<BuildUndoAction> removal = (*history->entries)[3]->action;
    EXPECT_EQ(removal->kind, BuildUndoAction::kCreateLink);
    EXPECT_EQ(removal->material, PartMaterial::Cable);
    EXPECT_EQ(removal->role, LinkRole::Deck);
    EXPECT_EQ(removal->controller.Get(), m_Controller.Get());
    EXPECT_EQ(Newest()->kind, BuildUndoAction::kRemoveLink);
    EXPECT_EQ(Newest()->material, PartMaterial::None);
    EXPECT_EQ(Newest()->role, LinkRole::Deck);

    // The newest group goes back whole and the rest stays: the creation's link is missing, which
    // is warned about with its points, and the removed cable comes back as a deck of its own.
    UseLinkPrefabs();
    TakeLog();
    EXPECT_TRUE(m_Controller->Undo());
    const std::string log = TakeLog();
    EXPECT_TRUE(Contains(log, "no link between (0, 0) and (6, 0)")) << log;
    EXPECT_FALSE(Contains(log, "(3, 0)"));
    EXPECT_EQ(Groups(), (std::vector<int32_t>{1, 2, 3}));
    Ref<BridgeLink> cable = m_Controller->FindLinkBetween(Vector2{4, 0}, Vector2{5, 1});
    ASSERT_FALSE(cable.IsNull());
    EXPECT_EQ(cable->material, PartMaterial::Cable);
    EXPECT_TRUE(cable->isDeck);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(m_Controller->Undo());
    EXPECT_FALSE(m_Controller->Undo());
    EXPECT_FALSE(m_Controller->CanUndo());
    EXPECT_EQ(m_Changes, 5) << "BridgeChanged follows every undo, also an empty one";
}

TEST_F(BridgeRemovalTest, GroupNumbersJoinOnlyWhenAskedAndAStrayEndOnlyWarns)
{
    Ref<BuildUndoHistory> history = SR::New<BuildUndoHistory>();
    // A fresh history's joined group is group 1.
    history->BeginGroup(true);
    history->Add(SR::New<BuildUndoAction>());
    history->EndGroup();
    history->BeginGroup(true);
    history->Add(SR::New<BuildUndoAction>());
    history->EndGroup();
    EXPECT_EQ(history->groupNumber, 1);
    EXPECT_EQ(history->get_Count(), 2);

    TakeLog();
    history->EndGroup();
    EXPECT_TRUE(Contains(TakeLog(), "no undo group is open"));
    EXPECT_EQ(history->openGroups, 0);

    // Clear keeps a group that is still open.
    history->BeginGroup(false);
    history->Clear();
    EXPECT_EQ(history->groupNumber, 0);
    EXPECT_EQ(history->get_Count(), 0);
    EXPECT_EQ(history->openGroups, 1);
    EXPECT_FALSE(history->Undo());
}

TEST_F(BridgeRemovalTest, ACloneSharesTheActionsButNotTheList)
{
    Ref<BuildUndoHistory> history = m_Controller->undoHistory;
    EXPECT_FALSE(history->LastGesturePoint().has_value());
    m_Controller->RecordLinkCreation(false, Vector2{10, 20}, Vector2{0, 0}, Vector2{1, 0});
    m_Controller->RecordLinkCreation(false, std::nullopt, Vector2{1, 0}, Vector2{2, 0});
    EXPECT_FALSE(history->LastGesturePoint().has_value());
    history->BeginGroup(false);

    Ref<BuildUndoHistory> copy = history->Clone();
    EXPECT_EQ(copy->groupNumber, history->groupNumber);
    EXPECT_EQ(copy->openGroups, 1);
    ASSERT_EQ(copy->get_Count(), 2);
    EXPECT_NE(copy->entries.Get(), history->entries.Get());
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ((*copy->entries)[i].Get(), (*history->entries)[i].Get());

    TakeLog();
    EXPECT_TRUE(copy->Undo());
    EXPECT_EQ(copy->get_Count(), 1);
    EXPECT_EQ(history->get_Count(), 2);
    ASSERT_TRUE(copy->LastGesturePoint().has_value());
    EXPECT_EQ(copy->LastGesturePoint()->y, 20.0f);
}

// --- Removal ---

TEST_F(BridgeRemovalTest, DeletingAJointWithFourLinksIsOneStepAndAnAnchorStays)
{
    Ref<BridgeJoint> centre = Joint(2, 2);
    Ref<BridgeJoint> anchor = Joint(0, 2, true);
    Ref<BridgeJoint> ends[] = {anchor, Joint(4, 2), Joint(2, 0), Joint(2, 4)};
    for (const Ref<BridgeJoint>& end : ends)
        Link(centre, end, end.Get() == anchor.Get() ? LinkRole::Deck : LinkRole::Support);
    Ref<BridgeLink> spare = Link(anchor, Joint(0, 4));
    m_Controller->RecordLinkCreation(false, std::nullopt, Vector2{9, 9}, Vector2{8, 8});
    TakeLog();

    m_Controller->DeletePart(Ref<BridgeElement>(centre.Get()), true, false);
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 1);
    EXPECT_FALSE(centre->IsRegistered());
    EXPECT_EQ(m_Controller->GetJoints(false)->Count(), 2) << "the anchor and the spare link's other end";
    EXPECT_TRUE(anchor->IsRegistered());
    EXPECT_EQ(Groups(), (std::vector<int32_t>{1, 2, 2, 2, 2}));
    EXPECT_EQ(m_Deletions, 1);
    // The newest removal is the last link the joint had; each is recorded from the centre out.
    EXPECT_EQ(Newest()->kind, BuildUndoAction::kCreateLink);
    EXPECT_EQ(Newest()->pointB.y, 4.0f);
    EXPECT_EQ((*m_Controller->undoHistory->entries)[1]->action->role, LinkRole::Deck);

    // The anchor stays when its last link goes; a joint without links just goes, and the player's
    // deletion of it is still reported.
    m_Controller->DeletePart(Ref<BridgeElement>(spare.Get()), false, false);
    EXPECT_TRUE(anchor->IsRegistered());
    EXPECT_EQ(m_Controller->GetJoints(false)->Count(), 1);
    m_Controller->DeletePart(Ref<BridgeElement>(anchor.Get()), true, false);
    EXPECT_EQ(m_Controller->GetJoints(false)->Count(), 0);
    EXPECT_EQ(m_Deletions, 2);
    EXPECT_EQ(Groups().size(), 5u);

    // Anything but a link or a joint is refused with an error.
    Ref<BridgeElement> plain = AddScript<BridgeElement>(MakeGameObject("Plain"));
    m_Controller->DeletePart(plain, true, false);
    m_Controller->DeletePart(nullptr, true, false);
    const std::string log = TakeLog();
    EXPECT_TRUE(Contains(log, "neither a link nor a joint")) << log;
    EXPECT_EQ(m_Deletions, 2);
}

TEST_F(BridgeRemovalTest, TapsAtOneScreenPointJoinOneUndoStep)
{
    Ref<BridgeJoint> anchor = Joint(0, 0, true);
    Ref<BridgeLink> links[4];
    for (int i = 0; i < 4; ++i)
        links[i] = Link(anchor, Joint(float(i + 1), 1));
    const Vector2 tap{120.0f, 80.0f};

    m_Controller->DeletePartByGesture(Ref<BridgeElement>(links[0].Get()), tap);
    m_Controller->DeletePartByGesture(Ref<BridgeElement>(links[1].Get()), Vector2{tap.x + 1e-6f, tap.y});
    m_Controller->DeletePartByGesture(Ref<BridgeElement>(links[2].Get()), Vector2{tap.x + 1.0f, tap.y});
    // No gesture point never joins, even after one at the same spot.
    m_Controller->DeletePartByGesture(Ref<BridgeElement>(links[3].Get()), std::nullopt);
    EXPECT_EQ(Groups(), (std::vector<int32_t>{1, 1, 2, 3}));
    EXPECT_EQ(m_Changes, 4);
    EXPECT_EQ(m_Deletions, 4);
    EXPECT_TRUE((*m_Controller->undoHistory->entries)[1]->action->hasGesturePoint);
    EXPECT_FALSE(m_Controller->undoHistory->LastGesturePoint().has_value());
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 0);
}

TEST_F(BridgeRemovalTest, RemovingBetweenPointsClearingAndTheWholeBridge)
{
    Ref<BridgeJoint> anchor = Joint(0, 0, true);
    Ref<BridgeJoint> middle = Joint(2, 0);
    Ref<BridgeLink> first = Link(anchor, middle);
    Link(middle, Joint(4, 0));
    Link(middle, Joint(2, 2));

    // Either order finds the link; a missing one is warned about with its points.
    EXPECT_TRUE(m_Controller->RemoveLinkBetween(true, Vector2{2, 0}, Vector2{0, 0}));
    EXPECT_FALSE(first->IsRegisteredAndActive());
    TakeLog();
    EXPECT_FALSE(m_Controller->RemoveLinkBetween(true, Vector2{0, 0}, Vector2{2, 0}));
    EXPECT_TRUE(Contains(TakeLog(), "no link between (0, 0) and (2, 0)"));
    EXPECT_EQ(Groups(), (std::vector<int32_t>{1}));

    m_Changes = 0;
    m_Controller->RemoveAllLinks();
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 0);
    EXPECT_EQ(Groups(), (std::vector<int32_t>{1, 2, 2}));
    EXPECT_EQ(m_Changes, 1);
    EXPECT_EQ(m_Controller->GetJoints(false)->Count(), 1);

    // The preview goes, links and the joints left over; the built part stays.
    Ref<BridgeJoint> shownA = Joint(5, 5, false, true);
    Ref<BridgeJoint> shownB = Joint(6, 5, false, true);
    Ref<BridgeJoint> lonely = Joint(7, 7, false, true);
    EXPECT_TRUE(lonely->IsRegistered());
    Link(shownA, shownB, LinkRole::Support, PartMaterial::Basic, true);
    Link(anchor, Joint(1, 1));
    m_Controller->ClearPreview();
    EXPECT_EQ(m_Controller->GetPreviewLinkCount(), 0);
    EXPECT_EQ(m_Controller->GetJoints(true)->Count(), 0);
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 1);

    // Clearing records nothing, empties the history and leaves the anchors.
    m_Changes = 0;
    TakeLog();
    m_Controller->ClearBridge();
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 0);
    EXPECT_FALSE(m_Controller->CanUndo());
    EXPECT_EQ(m_Controller->undoHistory->groupNumber, 0);
    EXPECT_EQ(m_Controller->GetJoints(false)->Count(), 1);
    EXPECT_EQ(m_Changes, 0);
    EXPECT_EQ(TakeLog(), "");

    // A joint the links should have taken with them is reported.
    Joint(3, 3);
    m_Controller->ClearBridge();
    EXPECT_TRUE(Contains(TakeLog(), "a joint is left"));
}

// --- Part records ---

TEST_F(BridgeRemovalTest, PartRecordsCompareEndPointsRoundedInEitherOrder)
{
    struct Case
    {
        float bx1, by1, bx2, by2;
        int32_t material, role;
        bool equal;
    };
    // Against a Basic support from (0, 0) to (2, 0).
    const Case cases[] = {
        {0, 0, 2, 0, 1, 2, true},     {2, 0, 0, 0, 1, 2, true},       {0.4f, 0, 2, 0, 1, 2, true},
        {0, 0, 2.6f, 0, 1, 2, false}, {0.5f, 0, 2.5f, 0, 1, 2, true}, {0, 0, 1.5f, 0, 1, 2, true},
        {0, 0, 2, -0.5f, 1, 2, true}, {0, 0, 2, 0.51f, 1, 2, false},  {0, 0, 2, 0, 2, 2, false},
        {0, 0, 2, 0, 1, 1, false},    {0, 0, 2, 0, 1, 0, false},      {2, 0, 2, 0, 1, 2, false},
    };
    const Ref<GP::BridgePartRecord> a = Record(1, 2, 0, 0, 2, 0);
    Ref<PartRecordComparer> comparer = SR::New<PartRecordComparer>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bx1 << ", " << c.by1 << " - " << c.bx2 << ", " << c.by2 << " m"
                                        << c.material << " r" << c.role);
        const Ref<GP::BridgePartRecord> b = Record(c.material, c.role, c.bx1, c.by1, c.bx2, c.by2);
        EXPECT_EQ(comparer->Equals(a, b), c.equal);
        EXPECT_EQ(PartRecordComparer::RecordsEqual(b, a), c.equal);
        if (c.equal)
        {
            EXPECT_EQ(comparer->GetHashCode(a), comparer->GetHashCode(b));
        }
    }
    // Coordinates far out of the integers' range saturate instead of failing.
    EXPECT_TRUE(PartRecordComparer::SameEndPoints(Record(1, 2, 3e10f, 0, 0, 0), Record(1, 2, 0, 0, 4e10f, 0)));
}

TEST_F(BridgeRemovalTest, SetTestsAskForEveryPartOfTheOther)
{
    const Ref<GP::BridgeRecord> built =
        Model({Record(1, 1, 0, 0, 2, 0), Record(2, 2, 2, 0, 2, 2), Record(3, 2, 0, 0, 2, 2)});
    const Ref<GP::BridgeRecord> empty = Model({});
    EXPECT_TRUE(PartRecordComparer::ContainsAllParts(built, empty));
    EXPECT_TRUE(PartRecordComparer::ContainsAllParts(empty, empty));
    EXPECT_TRUE(PartRecordComparer::ContainsAllParts(built, Model({Record(2, 2, 2, 2, 2, 0)})));
    EXPECT_TRUE(
        PartRecordComparer::ContainsAllParts(built, Model({Record(3, 2, 2, 2, 0, 0), Record(1, 1, 2, 0, 0, 0)})));
    EXPECT_FALSE(
        PartRecordComparer::ContainsAllParts(built, Model({Record(1, 1, 0, 0, 2, 0), Record(1, 2, 0, 0, 2, 2)})));
    EXPECT_FALSE(PartRecordComparer::ContainsAllParts(empty, Model({Record(1, 1, 0, 0, 2, 0)})));
    EXPECT_TRUE(PartRecordComparer::ListContainsAllParts(built->parts, Model({Record(1, 1, 0.2f, 0, 2, 0)})));
    EXPECT_FALSE(PartRecordComparer::ListContainsAllParts(empty->parts, built));
}

// --- Undo of removals, and the save model ---

TEST_F(BridgeRemovalTest, AJointWithFourLinksDeletedComesBackInOneUndo)
{
    UseLinkPrefabs();
    const Vector2 centre{2, 2};
    const Vector2 ends[] = {{0, 2}, {4, 2}, {2, 0.5f}, {2, 4}};
    Joint(0, 2, true);
    m_Controller->CreateLinkBetween(PartMaterial::Basic, LinkRole::Deck, false, true, true, false, ends[0], centre);
    for (int i = 1; i < 4; ++i)
        m_Controller->CreateLinkBetween(PartMaterial::Reinforced, LinkRole::Support, false, true, true, false, centre,
                                        ends[i]);
    EXPECT_EQ(Groups(), (std::vector<int32_t>{1, 2, 3, 4}));
    const Ref<GP::BridgeRecord::Parts> before = BuiltRecords();
    TakeLog();

    m_Controller->DeletePart(Ref<BridgeElement>(m_Controller->FindJointAt(2, 2).Get()), true, false);
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 0);
    EXPECT_EQ(m_Controller->GetJoints(false)->Count(), 1);
    m_Changes = 0;
    EXPECT_TRUE(m_Controller->Undo());
    EXPECT_EQ(m_Changes, 1);
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(Groups(), (std::vector<int32_t>{1, 2, 3, 4}));
    // All four again, with their materials and roles, sharing one new centre joint; newest
    // removal first, so they come back in the reverse of the order they went.
    const Ref<GP::BridgeRecord::Parts> after = BuiltRecords();
    ASSERT_EQ(after->Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(PartRecordComparer::RecordsEqual((*after)[i], (*before)[3 - i])) << i;
    EXPECT_EQ(m_Controller->FindJointAt(2, 2)->GetLinks()->Count(), 4);
    EXPECT_EQ(m_Controller->GetJoints(false)->Count(), 5);

    // And the creations go back one by one.
    for (int i = 3; i >= 0; --i)
    {
        EXPECT_TRUE(m_Controller->Undo());
        EXPECT_EQ(m_Controller->GetBuiltLinkCount(), i);
    }
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(BridgeRemovalTest, TwoTapsAtOneScreenPointUndoTogether)
{
    UseLinkPrefabs();
    Joint(0, 0, true);
    for (int i = 1; i <= 3; ++i)
        m_Controller->CreateLinkBetween(PartMaterial::Basic, LinkRole::Support, false, false, true, false,
                                        Vector2{0, 0}, Vector2{float(i), 1});
    const Vector2 tap{300, 200};
    m_Controller->DeletePartByGesture(Ref<BridgeElement>(m_Controller->FindLinkBetween({0, 0}, {1, 1}).Get()), tap);
    m_Controller->DeletePartByGesture(Ref<BridgeElement>(m_Controller->FindLinkBetween({0, 0}, {2, 1}).Get()), tap);
    m_Controller->DeletePartByGesture(Ref<BridgeElement>(m_Controller->FindLinkBetween({0, 0}, {3, 1}).Get()),
                                      Vector2{301, 200});
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 0);

    EXPECT_TRUE(m_Controller->Undo());
    EXPECT_TRUE(HasLink({0, 0}, {3, 1}));
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 1);
    EXPECT_TRUE(m_Controller->Undo());
    EXPECT_TRUE(HasLink({0, 0}, {1, 1}) && HasLink({0, 0}, {2, 1}));
    EXPECT_FALSE(m_Controller->CanUndo());
}

TEST_F(BridgeRemovalTest, ADeckAndTwoSupportsSharingJointsReloadAsThreeLinksDeckFirst)
{
    UseLinkPrefabs();
    Joint(0, 0, true);
    Joint(4, 0, true);
    m_Controller->RecordLinkCreation(false, std::nullopt, Vector2{9, 9}, Vector2{8, 8});
    const Ref<GP::BridgeRecord> model =
        Model({Record(1, 2, 0, 0, 2, 2), Record(2, 1, 0, 0, 4, 0), Record(1, 2, 4, 0, 2, 2)});
    TakeLog();
    m_Controller->LoadBridgeModel(model);
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(m_Controller->bridgeModel.Get(), model.Get());
    EXPECT_FALSE(m_Controller->CanUndo());
    EXPECT_EQ(m_Changes, 1);

    // The deck is made first; the registry then lists the links in the model's order, newest
    // first, so the oldest is the list's last.
    const Ref<GP::BridgeRecord::Parts> built = BuiltRecords();
    ASSERT_EQ(built->Count(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(PartRecordComparer::RecordsEqual((*built)[i], (*model->parts)[2 - i])) << i;
    const Ref<BridgeLink> deck = m_Controller->FindLinkBetween({0, 0}, {4, 0});
    EXPECT_LT(deck->linkId, m_Controller->FindLinkBetween({0, 0}, {2, 2})->linkId) << "the deck comes first";
    EXPECT_LT(deck->linkId, m_Controller->FindLinkBetween({4, 0}, {2, 2})->linkId) << "the deck comes first";
    // Two anchors and the one joint both supports share.
    EXPECT_EQ(m_Controller->GetJoints(false)->Count(), 3);
    EXPECT_EQ(m_Controller->FindJointAt(2, 2)->GetLinks()->Count(), 2);
    EXPECT_TRUE(PartRecordComparer::ContainsAllParts(m_Controller->BuildBridgeModel(), model));
    EXPECT_TRUE(PartRecordComparer::ContainsAllParts(model, m_Controller->BuildBridgeModel()));
    EXPECT_TRUE(m_Controller->ContainsRecord(Record(2, 1, 4, 0, 0, 0)));
    EXPECT_FALSE(m_Controller->ContainsRecord(Record(1, 1, 4, 0, 0, 0)));
    EXPECT_FALSE(m_Controller->IsBridgeEmpty());

    // Loading an empty model leaves the anchors only.
    m_Controller->LoadBridgeModel(Model({}));
    EXPECT_TRUE(m_Controller->IsBridgeEmpty());
    EXPECT_EQ(m_Controller->GetJoints(false)->Count(), 2);
}

// Saving and loading keeps the order in which the bridge steps its parts, also when supports were
// built before the decks they share joints with, and again on a second round.
TEST_F(BridgeRemovalTest, ASavedBridgeLoadsWithTheRegistryInTheOrderItWasBuilt)
{
    UseLinkPrefabs();
    Joint(0, 0, true);
    Joint(8, 0, true);
    struct Placed
    {
        PartMaterial material;
        LinkRole role;
        Vector2 a, b;
    };
    const Placed bridge[] = {
        {PartMaterial::Basic, LinkRole::Support, {0, 0}, {2, 2}},
        {PartMaterial::Basic, LinkRole::Deck, {2, 0}, {0, 0}},
        {PartMaterial::Reinforced, LinkRole::Support, {2, 0}, {2, 2}},
        {PartMaterial::Reinforced, LinkRole::Deck, {2, 0}, {4, 0}},
        {PartMaterial::Cable, LinkRole::Support, {4, 0}, {2, 2}},
        {PartMaterial::Basic, LinkRole::Support, {4, 0}, {6, 2}},
        {PartMaterial::Basic, LinkRole::Deck, {4, 0}, {8, 0}},
        {PartMaterial::Basic, LinkRole::Support, {6, 2}, {8, 0}},
    };
    for (const Placed& p : bridge)
        m_Controller->CreateLinkBetween(p.material, p.role, false, false, true, false, p.a, p.b);
    const RegistryOrder asBuilt = Registry();
    ASSERT_EQ(asBuilt.links.size(), std::size(bridge));
    ASSERT_EQ(asBuilt.joints.size(), 6u);

    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE(round);
        const Ref<GP::BridgeRecord> model = m_Controller->BuildBridgeModel();
        TakeLog();
        m_Controller->LoadBridgeModel(model);
        EXPECT_EQ(TakeLog(), "");
        const RegistryOrder loaded = Registry();
        EXPECT_EQ(loaded.links, asBuilt.links);
        EXPECT_EQ(loaded.joints, asBuilt.joints);
        // The decks were made before every support all the same.
        int32_t lastDeck = 0;
        int32_t firstSupport = std::numeric_limits<int32_t>::max();
        Ref<Game::BuildingController::LinkList> links = m_Controller->GetLinks(false);
        for (int32_t i = 0; i < links->Count(); ++i)
        {
            const Ref<BridgeLink> link = (*links)[i];
            if (link->isDeck)
                lastDeck = std::max(lastDeck, link->linkId);
            else
                firstSupport = std::min(firstSupport, link->linkId);
        }
        EXPECT_LT(lastDeck, firstSupport);
    }
}

TEST_F(BridgeRemovalTest, RecordsAModelCannotHoldAreLoggedAndTheRestLoads)
{
    UseLinkPrefabs();
    m_Controller->maxLinkCount = 4;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Ref<GP::BridgePartRecord> pointless = SR::New<GP::BridgePartRecord>();
    pointless->kind = GP::BridgePartKind::Kind1;
    pointless->start = SR::New<GP::Vector2Record>(1.0f, 1.0f);
    const Ref<GP::BridgeRecord> model = Model({
        Record(1, 2, 0, 0, 1, 0),
        Record(1, 2, nan, 0, 1, 1),
        Record(1, 1, 0, 0, -inf, 0),
        Record(1, 2, 3, 3, 3.009f, 3),
        pointless,
        nullptr,
        Record(1, 2, 1, 0, 2, 0),
        // Apart, but both within reach of the joint at (3, 3), which record 9 (made before it:
        // the list runs newest first) makes.
        Record(1, 2, 2.995f, 3, 3.006f, 3),
        // Finite, but not twice over in the world.
        Record(1, 2, 1, 1, 0, 3e38f),
        Record(1, 2, 3, 3, 3.01f, 3.5f),
        Record(1, 1, 5, 0, 6, 0),
        Record(1, 2, 6, 0, 7, 0),
    });
    TakeLog();
    m_Controller->LoadBridgeModel(model);
    const std::string log = TakeLog();
    for (const char* expected :
         {"record 1 is not loaded: a coordinate is not finite", "record 2 is not loaded: a coordinate is not finite",
          "record 3 is not loaded: its ends coincide", "record 4 is not loaded: a point is missing",
          "record 5 is not loaded: a point is missing", "record 8 is not loaded: a coordinate is out of range",
          "both its ends lie at one joint", "2 part records past the limit of 4"})
        EXPECT_TRUE(Contains(log, expected)) << expected << "\n" << log;
    EXPECT_FALSE(Contains(log, "record 0 ")) << log;
    // The first four sound records in list order, whatever their roles; the one that would join a
    // joint to itself is skipped when its turn comes, and its place stays empty.
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 3);
    EXPECT_TRUE(HasLink({0, 0}, {1, 0}) && HasLink({1, 0}, {2, 0}) && HasLink({3, 3}, {3.01f, 3.5f}));
}

// A stored link without a material is built all the same, with Basic's strength, mass and price,
// and named in a warning.
TEST_F(BridgeRemovalTest, ARecordWithoutAMaterialLoadsAsBasicAtBasicsCost)
{
    UseLinkPrefabs();
    m_Controller->basicSettings->pricePerLength = 100;
    Ref<GP::BridgePartRecord> bare = SR::New<GP::BridgePartRecord>();
    bare->start = SR::New<GP::Vector2Record>(0.0f, 0.0f);
    bare->end = SR::New<GP::Vector2Record>(3.0f, 0.0f);
    TakeLog();
    m_Controller->LoadBridgeModel(Model({Record(1, 2, 0, 1, 3, 1), bare}));
    const std::string log = TakeLog();
    EXPECT_TRUE(Contains(log, "part record 1 has no material")) << log;
    EXPECT_FALSE(Contains(log, "part record 0 ")) << log;
    const Ref<BridgeLink> basic = m_Controller->FindLinkBetween(Vector2{0, 1}, Vector2{3, 1});
    const Ref<BridgeLink> none = m_Controller->FindLinkBetween(Vector2{0, 0}, Vector2{3, 0});
    ASSERT_FALSE(basic.IsNull());
    ASSERT_FALSE(none.IsNull());
    EXPECT_EQ(none->material, PartMaterial::None);
    EXPECT_EQ(basic->GetCost(), 400);
    EXPECT_EQ(none->GetCost(), basic->GetCost());
    EXPECT_EQ(none->mass, basic->mass);
    EXPECT_EQ(m_Controller->GetBreakForce(none->material), m_Controller->GetBreakForce(basic->material));
}

TEST_F(BridgeRemovalTest, TheSnapshotKeepsTheBridgeAndItsHistoryThroughARun)
{
    UseLinkPrefabs();
    // Without a snapshot only the bridge's intact flag changes.
    m_Controller->RestoreSnapshot();
    EXPECT_TRUE(m_Controller->bridgeIntact);
    EXPECT_TRUE(m_Controller->bridgeModel.IsNull());

    Joint(0, 0, true);
    m_Controller->CreateLinkBetween(PartMaterial::Basic, LinkRole::Deck, false, true, true, false, {0, 0}, {2, 0});
    m_Controller->CreateLinkBetween(PartMaterial::Cable, LinkRole::Support, false, true, true, false, {2, 0}, {2, 3});
    Ref<GP::BridgeRecord> outside = m_Controller->GetBridgeModel();
    EXPECT_NE(m_Controller->GetBridgeModel().Get(), outside.Get()) << "built afresh outside a run";
    EXPECT_EQ(outside->parts->Count(), 2);

    m_Controller->TakeSnapshot();
    m_Controller->isSimulating = true;
    m_Controller->bridgeIntact = false;
    const Ref<GP::BridgeRecord> kept = m_Controller->GetBridgeModel();
    // Broken in the run: the cached model still holds the bridge as built.
    m_Controller->RemoveLink(m_Controller->FindLinkBetween({2, 0}, {2, 3}), false);
    EXPECT_EQ(m_Controller->GetBridgeModel().Get(), kept.Get());
    EXPECT_EQ(kept->parts->Count(), 2);
    m_Controller->undoHistory->Clear();

    m_Controller->isSimulating = false;
    m_Controller->RestoreSnapshot();
    EXPECT_TRUE(m_Controller->bridgeIntact);
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 2);
    EXPECT_TRUE(HasLink({2, 0}, {2, 3}));
    EXPECT_EQ(Groups(), (std::vector<int32_t>{1, 2}));
    EXPECT_NE(m_Controller->undoHistory.Get(), m_Controller->undoSnapshot.Get());
    // The history works on the restored bridge.
    EXPECT_TRUE(m_Controller->Undo());
    EXPECT_FALSE(HasLink({2, 0}, {2, 3}));
    EXPECT_EQ(m_Controller->undoSnapshot->get_Count(), 2);
}

// A broken link has left its joints. The queries answer from the bridge as built: without a kept
// model from the links still whole, in a run from its snapshot while the debris lies there, also
// after the stop.
TEST_F(BridgeRemovalTest, QueriesAfterABreakAnswerFromTheBridgeAsBuilt)
{
    UseLinkPrefabs();
    Joint(0, 0, true);
    Ref<BridgeLink> deck =
        m_Controller->CreateLinkBetween(PartMaterial::Basic, LinkRole::Deck, false, false, true, false, {0, 0}, {2, 0});
    Ref<BridgeLink> cable = m_Controller->CreateLinkBetween(PartMaterial::Cable, LinkRole::Support, false, false, true,
                                                            false, {2, 0}, {2, 3});
    const Ref<GP::BridgePartRecord> deckRecord = deck->ToRecord();
    const Ref<GP::BridgePartRecord> cableRecord = cable->ToRecord();
    ASSERT_TRUE(m_Controller->bridgeModel.IsNull());

    cable->Break();
    ASSERT_TRUE(cable->isBroken);
    Ref<GP::BridgeRecord> whole = m_Controller->BuildBridgeModel();
    ASSERT_EQ(whole->parts->Count(), 1);
    EXPECT_TRUE(PartRecordComparer::RecordsEqual((*whole->parts)[0], deckRecord));
    EXPECT_FALSE(m_Controller->ContainsRecord(cableRecord));
    EXPECT_TRUE(m_Controller->ContainsRecord(deckRecord));
    EXPECT_FALSE(m_Controller->IsBridgeEmpty());
    deck->Break();
    EXPECT_TRUE(m_Controller->IsBridgeEmpty());
    EXPECT_EQ(m_Controller->GetBridgeModel()->parts->Count(), 0);

    // A run of the bridge loaded again, both links broken in it.
    m_Controller->LoadBridgeModel(Model({deckRecord, cableRecord}));
    ASSERT_EQ(m_Controller->GetBuiltLinkCount(), 2);
    m_Controller->TakeSnapshot();
    const Ref<GP::BridgeRecord> snapshot = m_Controller->bridgeModel;
    m_Controller->StartSimulation();
    Ref<Game::BuildingController::LinkList> built = m_Controller->GetLinks(false);
    for (int32_t i = 0; i < built->Count(); ++i)
        (*built)[i]->Break();
    for (int32_t stopped = 0; stopped < 2; ++stopped)
    {
        SCOPED_TRACE(stopped ? "after the stop" : "in the run");
        const Ref<GP::BridgeRecord> asBuilt = m_Controller->BuildBridgeModel();
        EXPECT_NE(asBuilt.Get(), snapshot.Get()) << "a new model every time";
        EXPECT_TRUE(PartRecordComparer::ContainsAllParts(asBuilt, snapshot));
        EXPECT_TRUE(PartRecordComparer::ContainsAllParts(snapshot, asBuilt));
        EXPECT_NE((*asBuilt->parts)[0].Get(), (*snapshot->parts)[0].Get()) << "the kept records stay the run's";
        EXPECT_TRUE(m_Controller->ContainsRecord(cableRecord));
        EXPECT_FALSE(m_Controller->IsBridgeEmpty());
        EXPECT_EQ(m_Controller->GetBridgeModel()->parts->Count(), 2);
        m_Controller->StopSimulation();
    }
    TakeLog();
}

TEST_F(BridgeRemovalTest, RecordTestsOfTheBaseLineAndTheBeamMaterials)
{
    using Controller = Game::BuildingController;
    EXPECT_TRUE(Controller::IsOnBaseLine(Record(1, 1, -3, 0, 5, 0)));
    EXPECT_FALSE(Controller::IsOnBaseLine(Record(1, 1, 0, 0, 5, 0.001f)));
    EXPECT_FALSE(Controller::IsOnBaseLine(Record(1, 1, 0, 1, 5, 0)));
    const bool beams[] = {false, true, true, false, false};
    for (int32_t material = 0; material < 5; ++material)
        EXPECT_EQ(Controller::IsBeamMaterial(static_cast<PartMaterial>(material)), beams[material]) << material;
    EXPECT_TRUE(m_Controller->IsBridgeEmpty());
}

} // namespace
