#include "Game/Bridge/Input/JointEditing.h"

#include "Game/Bridge/BuildUndoHistory.h"
#include "Game/Bridge/Input/JointPicker.h"
#include "Tests/Game/Bridge/TouchInputTestFixture.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/SphereCollider.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using Game::BridgeJoint;
using Game::BridgeLink;
using Game::JointEditing;
using Game::JointMoveSelection;
using Game::LevelState;
using ME::Vector2;

// What the editor announced, in order: S(elected), M(oved, v or x for valid), R(eleased).
class JointEditingTest : public bridge_test::TouchInputTest
{
protected:
    void SetUp() override
    {
        TouchInputTest::SetUp();
        using Handler = Game::JointSelectionHandler;
        m_Editor->add_JointSelected(Ref<Handler>(Handler::FromLambda([](Ref<JointMoveSelection>) { s_Events += "S"; })));
        m_Editor->add_JointMoved(Ref<Handler>(Handler::FromLambda([](Ref<JointMoveSelection> s) {
            s_Events += s->valid ? "Mv" : "Mx";
            s_LastMoved = Describe(s->links);
        })));
        m_Editor->add_JointReleased(Ref<Handler>(Handler::FromLambda([](Ref<JointMoveSelection>) { s_Events += "R"; })));
        s_Events.clear();
        // Positions as the finger gives them: the touch input's finger offset is its own test's.
        m_Editor->screenPositionAdjuster = nullptr;
    }

    // A long press at the grid point, as the recognizer reports it.
    void LongPress(Vector2 grid)
    {
        m_LongPress->set_Position(Screen(grid));
        m_Editor->OnLongPress(m_LongPress);
    }
    void MoveTo(Vector2 grid) { m_Editor->MoveSelected(Screen(grid)); }
    void Release() { m_Editor->OnFingerUp(0, Vector2{0.0f, 0.0f}, 1.0f); }

    // A link as text: material, deck or support, ends.
    static std::string Describe(const Ref<BridgeLink>& link)
    {
        const Vector2 a = link->GetEndGridPosition(0);
        const Vector2 b = link->GetEndGridPosition(1);
        return std::to_string(int(link->material)) + (link->isDeck ? "D" : "S") + "(" + std::to_string(int(a.x)) + "," +
               std::to_string(int(a.y)) + ")-(" + std::to_string(int(b.x)) + "," + std::to_string(int(b.y)) + ");";
    }
    static std::string Describe(const Ref<JointMoveSelection::LinkList>& links)
    {
        std::string text;
        for (int32_t i = 0; i < links->Count(); ++i)
            text += ME::EngineObjectIsAlive(Ref<ME::Object>((*links)[i].Get())) ? Describe((*links)[i]) : "gone;";
        return text;
    }
    // The bridge's built links, sorted (the registry keeps an order of its own).
    std::string Parts()
    {
        std::vector<std::string> parts;
        Ref<Game::BuildingController::LinkList> links = m_Controller->GetLinks(false);
        for (int32_t i = 0; i < links->Count(); ++i)
            parts.push_back(Describe((*links)[i]));
        std::sort(parts.begin(), parts.end());
        std::string text;
        for (const std::string& part : parts)
            text += part;
        return text;
    }

    static inline std::string s_Events;
    static inline std::string s_LastMoved;
};

TEST_F(JointEditingTest, ALongPressSelectsOnlyAMovableJointWithItsLinksAsTheyAre)
{
    Anchor({0.0f, 0.0f}, 3);
    Ref<BridgeLink> link = Build({0.0f, 0.0f}, {2.0f, 0.0f});
    // A preview joint where a drag shows one.
    m_Controller->CreateLinkBetween(Game::PartMaterial::Basic, Game::LinkRole::Unset, true, false, false, false,
                                    {0.0f, 0.0f}, {-4.0f, 2.0f});
    ASSERT_TRUE(m_Controller->FindJointAt(-4.0f, 2.0f).IsNull());

    LongPress({0.0f, 0.0f});
    EXPECT_FALSE(m_Editor->HasSelection());
    LongPress({-4.0f, 2.0f});
    EXPECT_FALSE(m_Editor->HasSelection());
    // Empty ground far from every joint.
    LongPress({10.0f, 8.0f});
    EXPECT_FALSE(m_Editor->HasSelection());
    EXPECT_EQ(s_Events, "");

    LongPress({2.0f, 0.0f});
    ASSERT_TRUE(m_Editor->HasSelection());
    EXPECT_TRUE(m_Editor->IsSelectionValid());
    EXPECT_EQ(s_Events, "S");
    Ref<JointMoveSelection> selection = m_Editor->selection;
    EXPECT_EQ(selection->joint.Get(), m_Controller->FindJointAt(2.0f, 0.0f).Get());
    EXPECT_FLOAT_EQ(selection->startPosition.x, 2.0f);
    ASSERT_EQ(selection->links->Count(), 1);
    EXPECT_EQ((*selection->links)[0].Get(), link.Get());
    ASSERT_EQ(selection->previousLinks->Count(), 1);
    Ref<Game::JointLinkRecord> record = (*selection->previousLinks)[0];
    EXPECT_EQ(record->material, Game::PartMaterial::Basic);
    EXPECT_EQ(record->isDeck, link->isDeck);
    EXPECT_FLOAT_EQ(record->endA.x, 0.0f);
    EXPECT_FLOAT_EQ(record->endB.x, 2.0f);
    // A second long press while one is selected changes nothing; a finger up before any move
    // drops the selection.
    LongPress({0.0f, 0.0f});
    EXPECT_EQ(m_Editor->selection.Get(), selection.Get());
    Release();
    EXPECT_FALSE(m_Editor->HasSelection());
    EXPECT_EQ(s_Events, "SR");

    // Without the tutorial's permission nothing is selected.
    m_Tutorial->set_JointMovingAllowed(false);
    LongPress({2.0f, 0.0f});
    EXPECT_FALSE(m_Editor->HasSelection());
}

// The selection effect: its prefab at the selected joint.
TEST_F(JointEditingTest, TheSelectionEffectAppearsAtTheSelectedJoint)
{
    Anchor({0.0f, 0.0f}, 3);
    Build({0.0f, 0.0f}, {2.0f, 0.0f});
    LongPress({2.0f, 0.0f});
    Release();
    EXPECT_EQ(ME::Object::FindObjectsOfType<ME::SphereCollider>()->GetLength(), 0);

    Ref<ME::GameObject> prefab = MakeGameObject("Effect");
    prefab->get_transform()->set_position(ME::Vector3{100.0f, 100.0f, 100.0f});
    prefab->AddComponent<ME::SphereCollider>();
    m_Effect->effectPrefab = prefab;
    LongPress({2.0f, 0.0f});
    Ref<System::TypeArrayOf<ME::SphereCollider>> spheres = ME::Object::FindObjectsOfType<ME::SphereCollider>();
    ASSERT_EQ(spheres->GetLength(), 2);
    const ME::Vector3 expected = Game::GridMath::GridToWorld(2.0f, 0.0f);
    int32_t atJoint = 0;
    for (int32_t i = 0; i < spheres->GetLength(); ++i)
        if (ME::Vector3Distance((*spheres)[i]->get_transform()->get_position(), expected) < 1e-4f)
            ++atJoint;
    EXPECT_EQ(atJoint, 1);
}

TEST_F(JointEditingTest, MovementFollowsTheLevelIntoAndOutOfBuilding)
{
    Anchor({0.0f, 0.0f}, 3);
    Build({0.0f, 0.0f}, {2.0f, 0.0f});
    EXPECT_TRUE(m_Editor->movementEnabled);
    m_Level->SetState(LevelState::Driving);
    EXPECT_FALSE(m_Editor->movementEnabled);
    LongPress({2.0f, 0.0f});
    EXPECT_FALSE(m_Editor->HasSelection());
    m_Level->SetState(LevelState::Building);
    LongPress({2.0f, 0.0f});
    EXPECT_TRUE(m_Editor->HasSelection());
    Release();

    // Nine transition listeners, which go with the editor.
    const int32_t before = m_Level->GetTransitionListenerCount();
    ME::Object::DestroyImmediate(Ref<ME::Object>(m_Editor.Get()), false);
    EXPECT_EQ(m_Level->GetTransitionListenerCount(), before - 9);
}

TEST_F(JointEditingTest, TheJointMovesOnlyOnceTheDragHasGoneTheMinimalDistance)
{
    // 0.5 cm at 326 dpi is 64.17 pixels.
    SetDpi(326.0f);
    m_Editor->minimalDragDistance = 0.5f;
    Anchor({0.0f, 0.0f}, 3);
    Build({0.0f, 0.0f}, {2.0f, 0.0f});
    const std::string before = Parts();
    const Vector2 press = Screen({2.0f, 0.0f});

    LongPress({2.0f, 0.0f});
    m_Editor->MoveSelected(press + Vector2{0.0f, 64.0f});
    EXPECT_FALSE(m_Editor->selection->moved);
    Release();
    EXPECT_EQ(Parts(), before);
    EXPECT_EQ(s_Events, "SR");

    s_Events.clear();
    LongPress({2.0f, 0.0f});
    m_Editor->MoveSelected(press + Vector2{0.0f, 64.3f});
    ASSERT_TRUE(m_Editor->selection->moved);
    Vector2 grid;
    ASSERT_TRUE(m_Input->RaycastSnapped(press.x, press.y + 64.3f, grid));
    EXPECT_FLOAT_EQ(m_Editor->selection->joint->GetGridCell().y, grid.y);
    EXPECT_GT(grid.y, 0.0f);
    EXPECT_EQ(s_Events, "SMv");
}

TEST_F(JointEditingTest, AMoveStretchingALinkPastItsMaterialIsInvalidAndTheReleasePutsTheJointBack)
{
    Anchor({0.0f, 0.0f}, 3);
    Ref<BridgeLink> link = Build({0.0f, 0.0f}, {2.0f, 0.0f});
    const std::string before = Parts();
    LongPress({2.0f, 0.0f});
    MoveTo({3.0f, 1.0f});
    EXPECT_TRUE(m_Editor->IsSelectionValid());
    EXPECT_FALSE(link->showInvalid);
    // Six units from the anchor: past Basic's length.
    MoveTo({6.0f, 0.0f});
    EXPECT_FALSE(m_Editor->IsSelectionValid());
    EXPECT_TRUE(link->showInvalid);
    EXPECT_FLOAT_EQ(link->restLength, 6.0f);
    Release();
    EXPECT_FALSE(m_Editor->HasSelection());
    EXPECT_EQ(Parts(), before);
    EXPECT_FLOAT_EQ(link->restLength, 2.0f);
    EXPECT_FALSE(link->showInvalid);
    EXPECT_EQ(s_Events, "SMvMxRMv");
    EXPECT_EQ(m_Controller->undoHistory->get_Count(), 0);

    // Over budget the place is refused as well.
    m_Budget->affordable = false;
    LongPress({2.0f, 0.0f});
    MoveTo({3.0f, 1.0f});
    EXPECT_FALSE(m_Editor->IsSelectionValid());
    Release();
    EXPECT_EQ(Parts(), before);
}

TEST_F(JointEditingTest, ACommittedMoveRebuildsTheLinksDecksFirstAsOneUndoStep)
{
    Anchor({0.0f, 0.0f}, 3);
    Anchor({4.0f, 0.0f}, 3);
    Anchor({2.0f, -2.0f}, 3);
    BuildDeck({0.0f, 0.0f}, {2.0f, 0.0f});
    Build({2.0f, -2.0f}, {2.0f, 0.0f});
    BuildDeck({2.0f, 0.0f}, {4.0f, 0.0f});
    const std::string before = Parts();
    ASSERT_EQ(before, "1D(0,0)-(2,0);1D(2,0)-(4,0);1S(2,-2)-(2,0);");

    LongPress({2.0f, 0.0f});
    MoveTo({2.0f, 1.0f});
    ASSERT_TRUE(m_Editor->IsSelectionValid());
    Release();
    EXPECT_FALSE(m_Editor->HasSelection());
    EXPECT_EQ(s_Events, "SMvRMv");
    // The same three links at the new place, the decks made first.
    EXPECT_EQ(s_LastMoved, "1D(0,0)-(2,1);1D(2,1)-(4,0);1S(2,-2)-(2,1);");
    EXPECT_EQ(Parts(), s_LastMoved);
    EXPECT_TRUE(m_Controller->FindJointAt(2.0f, 0.0f).IsNull());
    // Three removals and three creations, as one step.
    EXPECT_EQ(m_Controller->undoHistory->get_Count(), 6);

    // One undo brings the old links back.
    EXPECT_TRUE(m_Controller->Undo());
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 3);
    for (const auto& [a, b] : {std::pair<Vector2, Vector2>{{0.0f, 0.0f}, {2.0f, 0.0f}},
                               {{2.0f, -2.0f}, {2.0f, 0.0f}},
                               {{2.0f, 0.0f}, {4.0f, 0.0f}}})
        EXPECT_FALSE(m_Controller->FindLinkBetween(a, b).IsNull()) << a.x << "," << a.y << " - " << b.x << "," << b.y;
    EXPECT_TRUE(m_Controller->FindJointAt(2.0f, 1.0f).IsNull());
    EXPECT_FALSE(m_Controller->CanUndo());
}

// A rebuilt link the controller refuses (here the crossing look it takes at the new place has no
// link on it) puts the whole move back: the links as they were, no undo step, one warning.
TEST_F(JointEditingTest, ARefusedRebuiltLinkPutsTheWholeMoveBackWithOneWarning)
{
    Anchor({0.0f, 0.0f}, 3);
    Anchor({4.0f, 0.0f}, 3);
    // Deck on both sides, so that a support rising from it is no rise above a deck side.
    Anchor({0.0f, -2.0f}, 0);
    BuildDeck({0.0f, 0.0f}, {2.0f, 0.0f});
    BuildDeck({2.0f, 0.0f}, {4.0f, 0.0f});
    Build({0.0f, -2.0f}, {1.0f, -1.0f});
    const std::string before = Parts();
    m_Controller->basicCrossingPrefab = MakeGameObject("NoLink");
    m_Controller->basicCrossingPrefabVc = m_Controller->basicCrossingPrefab;

    for (int attempt = 0; attempt < 2; ++attempt)
    {
        SCOPED_TRACE(attempt);
        s_Events.clear();
        LongPress({1.0f, -1.0f});
        // From the anchor below, across the first deck.
        MoveTo({1.0f, 1.0f});
        ASSERT_TRUE(m_Editor->IsSelectionValid());
        TakeLog();
        Release();
        const std::string log = TakeLog();
        EXPECT_FALSE(m_Editor->HasSelection());
        EXPECT_EQ(Parts(), before);
        EXPECT_FALSE(m_Controller->FindJointAt(1.0f, -1.0f).IsNull());
        EXPECT_TRUE(m_Controller->FindJointAt(1.0f, 1.0f).IsNull());
        EXPECT_EQ(m_Controller->undoHistory->get_Count(), 0);
        EXPECT_EQ(s_Events, "SMvRMv");
        EXPECT_EQ(CountOf(log, JointEditing::kRebuildRefused), attempt == 0 ? 1u : 0u) << log;
        EXPECT_FALSE(Contains(log, JointEditing::kRestoreRefused)) << log;
    }
}

TEST_F(JointEditingTest, ALinkLostDuringAMoveRefusesThePlaceWithOneWarning)
{
    Anchor({0.0f, 0.0f}, 3);
    Ref<BridgeLink> link = Build({0.0f, 0.0f}, {2.0f, 0.0f});
    Build({2.0f, 0.0f}, {4.0f, 0.0f});
    LongPress({2.0f, 0.0f});
    ME::Object::DestroyImmediate(Ref<ME::Object>(link->get_gameObject().Get()), false);
    TakeLog();
    MoveTo({2.0f, 1.0f});
    EXPECT_FALSE(m_Editor->IsSelectionValid());
    MoveTo({3.0f, 1.0f});
    EXPECT_EQ(CountOf(TakeLog(), JointEditing::kMissingLink), 1u);
    EXPECT_EQ(s_LastMoved, "gone;1S(3,1)-(4,0);");
    // The release puts the joint back with the link it still has.
    Release();
    EXPECT_FALSE(m_Editor->HasSelection());
    EXPECT_EQ(Parts(), "1S(2,0)-(4,0);");
}

} // namespace
