#include "Game/Bridge/BuildUndoHistory.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/PartRecordComparer.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace GP = Game::Persistence;
using SR::Ref;
using Game::BridgeElement;
using Game::BridgeJoint;
using Game::BridgeLink;
using Game::BuildUndoAction;
using Game::BuildUndoHistory;
using Game::LinkRole;
using Game::PartMaterial;
using Game::PartRecordComparer;
using ME::Vector2;

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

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
        m_Controller->add_BridgeChanged(
            Game::BridgeEventHandler::FromLambda([this] { ++m_Changes; }));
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

    // The newest group goes first, newest action first, and the rest stays: a creation's undo
    // warns that its link is missing, naming the points, and the removal's creates the cable again.
    Ref<ME::GameObject> shelf = MakeGameObject("Prefabs");
    shelf->SetActive(false);
    m_Controller->cablePrefab = MakeGameObject("Cable", shelf);
    AddScript<BridgeLink>(m_Controller->cablePrefab);
    TakeLog();
    EXPECT_TRUE(m_Controller->Undo());
    const std::string log = TakeLog();
    EXPECT_TRUE(Contains(log, "(0, 0) and (6, 0)")) << log;
    EXPECT_FALSE(Contains(log, "(4, 0)")) << log;
    ASSERT_FALSE(m_Controller->FindLinkBetween(Vector2{5, 1}, Vector2{4, 0}).IsNull());
    EXPECT_EQ(m_Controller->FindLinkBetween(Vector2{5, 1}, Vector2{4, 0})->material, PartMaterial::Cable);
    EXPECT_FALSE(Contains(log, "(3, 0)"));
    EXPECT_EQ(Groups(), (std::vector<int32_t>{1, 2, 3}));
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
        {0, 0, 2, 0, 1, 2, true},    {2, 0, 0, 0, 1, 2, true},     {0.4f, 0, 2, 0, 1, 2, true},
        {0, 0, 2.6f, 0, 1, 2, false}, {0.5f, 0, 2.5f, 0, 1, 2, true}, {0, 0, 1.5f, 0, 1, 2, true},
        {0, 0, 2, -0.5f, 1, 2, true}, {0, 0, 2, 0.51f, 1, 2, false}, {0, 0, 2, 0, 2, 2, false},
        {0, 0, 2, 0, 1, 1, false},   {0, 0, 2, 0, 1, 0, false},    {2, 0, 2, 0, 1, 2, false},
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
    EXPECT_TRUE(PartRecordComparer::ContainsAllParts(built, Model({Record(3, 2, 2, 2, 0, 0), Record(1, 1, 2, 0, 0, 0)})));
    EXPECT_FALSE(PartRecordComparer::ContainsAllParts(built, Model({Record(1, 1, 0, 0, 2, 0), Record(1, 2, 0, 0, 2, 2)})));
    EXPECT_FALSE(PartRecordComparer::ContainsAllParts(empty, Model({Record(1, 1, 0, 0, 2, 0)})));
    EXPECT_TRUE(PartRecordComparer::ListContainsAllParts(built->parts, Model({Record(1, 1, 0.2f, 0, 2, 0)})));
    EXPECT_FALSE(PartRecordComparer::ListContainsAllParts(empty->parts, built));
}

} // namespace
