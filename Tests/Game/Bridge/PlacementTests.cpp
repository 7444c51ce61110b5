/*
 * Checks where the controller lets links and joints be placed, which role and look a new link
 * gets, and how previews, records and undo treat it. Each test builds a small bridge through the
 * fixture's helpers, then asks the controller or the rule classes behind it about further links,
 * often from a table of cases whose label is printed on failure. Built links and joints stay in
 * the controller for the rest of the test, so later checks depend on what earlier lines built.
 * Coordinates are grid units throughout.
 */
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/Parts/BridgeLinkOverlapCheck.h"
#include "Game/Bridge/Parts/DeckLinkRules.h"
#include "Game/Framework/Injection/InjectionManager.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "Tests/Game/Bridge/PlacementTestFixture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using Game::BridgeJoint;
using Game::BridgeLink;
using Game::BridgeLinkOverlapCheck;
using Game::BuildingController;
using Game::LinkRole;
using Game::PartMaterial;
using Game::Persistence::BridgePartFlag;
using Game::Persistence::BridgePartKind;
using Game::Persistence::BridgePartRecord;
using ME::Vector2;

// Stores the points in the order given, without sorting them by x, so a caller that needs the
// order of a created link must sort first. The cast from material to kind relies on both enums
// using the same numbers.
Ref<BridgePartRecord> Record(Vector2 a, Vector2 b, PartMaterial material = PartMaterial::Basic,
                             BridgePartFlag flag = BridgePartFlag::Unset)
{
    return SR::New<BridgePartRecord>(static_cast<BridgePartKind>(material), flag, a.x, a.y, b.x, b.y);
}

using bridge_test::kLevelLayer;
using bridge_test::PlacementTest;

TEST_F(PlacementTest, ALinkRunsFromTheSmallerXAndIsSetUpEvenInsideANestingScope)
{
    struct Case
    {
        Vector2 a, b, start, end;
    };
    // In the first case x falls from 1 to 0, more than the 0.01 tolerance, so the ends are
    // swapped; the third already runs to the right and stays as it is.
    const Case cases[] = {
        {{1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}},
        // Within 0.01 in x the given order stays.
        {{0.005f, 5.0f}, {0.0f, 6.0f}, {0.005f, 5.0f}, {0.0f, 6.0f}},
        {{3.0f, 2.0f}, {5.0f, 3.0f}, {3.0f, 2.0f}, {5.0f, 3.0f}},
    };
    for (const Case& c : cases)
    {
        // A bridge loaded in one call holds the links' own start-up back; each is registered and
        // attached before the call returns all the same.
        Tarnwell::NestingCounterToken scope = Tarnwell::NestingCounter::Enter();
        Ref<BridgeLink> link = Build(c.a, c.b);
        EXPECT_EQ(link->GetController().Get(), m_Controller.Get());
        EXPECT_TRUE(link->isActive);
        // The lookup is made with the points as they were drawn, so it has to find the link
        // whichever end became the first.
        EXPECT_EQ(m_Controller->FindLinkBetween(c.a, c.b).Get(), link.Get());
        scope.Dispose();
        const Vector2 start = link->GetEndGridPosition(0);
        const Vector2 end = link->GetEndGridPosition(1);
        EXPECT_FLOAT_EQ(start.x, c.start.x);
        EXPECT_FLOAT_EQ(start.y, c.start.y);
        EXPECT_FLOAT_EQ(end.x, c.end.x);
        EXPECT_FLOAT_EQ(end.y, c.end.y);
        // The rest length is the plain grid distance: the third case, 2 across and 1 up, gives
        // about 2.236.
        EXPECT_FLOAT_EQ(link->restLength, Vector2Distance(c.a, c.b));
    }
    Frames(2);
    // The links' own start-up, once the scopes closed, registers nothing twice; joints are shared.
    EXPECT_EQ(m_Controller->GetLinks(false)->Count(), 3);
    EXPECT_EQ(m_Controller->GetJoints(false)->Count(), 6);
    Ref<BridgeLink> next = Build({1.0f, 0.0f}, {2.0f, 0.0f});
    // The three links above share no point and so made six joints. This one takes over the joint
    // at (1, 0) and adds only (2, 0), which makes seven.
    EXPECT_EQ(m_Controller->GetJoints(false)->Count(), 7);
    EXPECT_EQ(next->GetEnd(0).Get(), m_Controller->FindJointAt(1.0f, 0.0f).Get());
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(PlacementTest, ALinkMadeInsideANestingScopeHasItsStressDisplaySetUpOnceItStarts)
{
    // Set before the link is created, because the display is expected to take the setting over
    // from the controller.
    m_Controller->useVertexColours = true;
    Tarnwell::NestingCounterToken scope = Tarnwell::NestingCounter::Enter();
    Ref<BridgeLink> link = m_Controller->CreateLinkBetween(PartMaterial::Reinforced, LinkRole::Deck, false, false,
                                                           true, false, {0.0f, 0.0f}, {2.0f, 0.0f});
    scope.Dispose();
    // The link's own start-up is held back while the scope is open; these frames let it run and
    // fill in the display's fields.
    Frames(2);
    Ref<Game::StressDisplay> display = link->get_gameObject()->GetComponent<Game::StressDisplay>();
    EXPECT_EQ(link->stressDisplay.Get(), display.Get());
    EXPECT_EQ(display->material, PartMaterial::Reinforced);
    EXPECT_TRUE(display->isDeck);
    EXPECT_TRUE(display->useVertexColours);
}

TEST_F(PlacementTest, PlacementKeepsTheLengthLimitsAndRefusesALinkOnTopOfAnother)
{
    struct Case
    {
        PartMaterial material;
        float length;
        bool allowed;
    };
    // The limits carry a small tolerance: a basic part still passes at 4.009 and fails at 4.02,
    // and at the short end 0.5 passes while 0.48 does not. A cable of 20 is allowed, so the upper
    // limit depends on the material.
    const Case cases[] = {
        {PartMaterial::Basic, 4.009f, true}, {PartMaterial::Basic, 4.02f, false},
        {PartMaterial::Basic, 0.48f, false}, {PartMaterial::Basic, 0.5f, true},
        {PartMaterial::Cable, 20.0f, true},  {PartMaterial::Reinforced, 4.02f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Controller->CanPlaceLink(c.material, nullptr, {10.0f, 0.0f}, {10.0f, c.length}), c.allowed)
            << static_cast<int>(c.material) << " of " << c.length;

    Ref<BridgeLink> built = Build({0.0f, 0.0f}, {2.0f, 0.0f});
    EXPECT_FALSE(m_Controller->CanPlaceLink(PartMaterial::Basic, nullptr, {2.0f, 0.0f}, {0.0f, 0.0f}));
    // This link only shares the start and leaves the built one by about 6 degrees (0.1 up over 1
    // across), which is close enough to count as lying on it.
    EXPECT_FALSE(m_Controller->CanPlaceLink(PartMaterial::Basic, nullptr, {0.0f, 0.0f}, {1.0f, 0.1f}));
    // The second argument names a link to leave out of the overlap test, so that a link does not
    // stand in its own way.
    EXPECT_TRUE(m_Controller->CanPlaceLink(PartMaterial::Basic, built, {2.0f, 0.0f}, {0.0f, 0.0f}));
    // Crossing a built link at a right angle is no overlap; only lying along it is refused.
    EXPECT_TRUE(m_Controller->CanPlaceLink(PartMaterial::Basic, nullptr, {1.0f, -1.0f}, {1.0f, 1.0f}));
}

TEST_F(PlacementTest, ADeckMustBeFlatEnoughExtendOneDeckEndAndNotBendSharply)
{
    // A flat deck from an anchor, and a 45 degree deck elsewhere.
    BuildDeck({0.0f, 0.0f}, {2.0f, 0.0f});
    // Its slope is exactly 45 degrees, so a link that goes on in the same direction shows that the
    // limit itself still passes.
    BuildDeck({10.0f, 0.0f}, {11.0f, 1.0f});
    // A joint carrying two deck ends.
    BuildDeck({20.0f, 0.0f}, {22.0f, 0.0f});
    BuildDeck({22.0f, 0.0f}, {24.0f, 0.0f});
    // A gap between two deck ends.
    BuildDeck({30.0f, 0.0f}, {32.0f, 0.0f});
    BuildDeck({34.0f, 0.0f}, {36.0f, 0.0f});
    // An anchor of kind 1 takes a deck from its left: a link from 38 to 40 becomes a deck, one
    // from 40 to 42 does not.
    Anchor({40.0f, 0.0f}, 1);
    struct Case
    {
        const char* what;
        Vector2 a, b;
        PartMaterial material;
        bool deck;
    };
    // The bend cases run 2 units across, so the rise is 2 * tan(angle): about 0.54 for 15 degrees
    // and 0.93 for 25. The limit for a bend lies between the two.
    const float rise15 = 2.0f * std::tan(15.0f * 3.14159265f / 180.0f);
    const float rise25 = 2.0f * std::tan(25.0f * 3.14159265f / 180.0f);
    // Each refused case breaks a single rule where it can: the cable repeats the flat continuation
    // that passes, so only its material turns it down, and the steep one rises 1 over 0.9, about
    // 48 degrees. Doubling back is flat and starts at a deck end, but turns by 180 degrees.
    const Case cases[] = {
        {"flat continuation", {2.0f, 0.0f}, {4.0f, 0.0f}, PartMaterial::Basic, true},
        {"drawn right to left", {4.0f, 0.0f}, {2.0f, 0.0f}, PartMaterial::Reinforced, true},
        {"15 degree bend", {2.0f, 0.0f}, {4.0f, rise15}, PartMaterial::Basic, true},
        {"25 degree bend", {2.0f, 0.0f}, {4.0f, rise25}, PartMaterial::Basic, false},
        {"45 degrees on a 45 degree deck", {11.0f, 1.0f}, {12.0f, 2.0f}, PartMaterial::Basic, true},
        {"steeper than 45", {11.0f, 1.0f}, {11.9f, 2.0f}, PartMaterial::Basic, false},
        {"a cable", {2.0f, 0.0f}, {4.0f, 0.0f}, PartMaterial::Cable, false},
        {"free-standing", {50.0f, 0.0f}, {52.0f, 0.0f}, PartMaterial::Basic, false},
        {"a third deck end", {22.0f, 0.0f}, {23.0f, -0.1f}, PartMaterial::Basic, false},
        {"doubling back over the deck", {2.0f, 0.0f}, {1.0f, 0.0f}, PartMaterial::Basic, false},
        {"closing a gap", {32.0f, 0.0f}, {34.0f, 0.0f}, PartMaterial::Basic, true},
        {"off an anchor's deck side", {38.0f, 0.0f}, {40.0f, 0.0f}, PartMaterial::Basic, true},
        {"back over an anchor's deck side", {40.0f, 0.0f}, {42.0f, 0.0f}, PartMaterial::Basic, false},
    };
    for (const Case& c : cases)
    {
        // Record keeps the order it is given, so the points are sorted here as link creation sorts
        // them, with the same 0.01 tolerance. The case drawn from 4 to 2 thus becomes 2 to 4.
        const Vector2 first = c.a.x > c.b.x + 0.01f ? c.b : c.a;
        const Vector2 second = c.a.x > c.b.x + 0.01f ? c.a : c.b;
        EXPECT_EQ(m_Controller->DecideDeck(Record(first, second, c.material)), c.deck) << c.what;
    }
    // The slope is folded: the direction a link is drawn in does not count.
    EXPECT_TRUE(Game::DeckLinkRules::IsSlopeWithin({-1.0f, 1.0f}, 45.0f));
    // A rise of 0.2 over 1 is about 11.3 degrees and passes a limit of 12; the 0.3 below is about
    // 16.7 and does not.
    EXPECT_TRUE(Game::DeckLinkRules::IsSlopeWithin({-1.0f, -0.2f}, 12.0f));
    EXPECT_FALSE(Game::DeckLinkRules::IsSlopeWithin({-1.0f, 0.3f}, 12.0f));
    // A record that has a role keeps it.
    EXPECT_TRUE(m_Controller->DecideDeck(Record({50.0f, 0.0f}, {52.0f, 0.0f}, PartMaterial::Cable, BridgePartFlag::Set)));
    // The same record without a flag passes as the flat continuation above; the Cleared flag alone
    // makes the answer false.
    EXPECT_FALSE(m_Controller->DecideDeck(Record({2.0f, 0.0f}, {4.0f, 0.0f}, PartMaterial::Basic, BridgePartFlag::Cleared)));

    // Created, the test's answer is the link's role.
    EXPECT_TRUE(Build({2.0f, 0.0f}, {4.0f, 0.0f})->isDeck);
    // It continues the deck built one line earlier, flat and end to end, so only the cable
    // material keeps it from becoming a deck.
    EXPECT_FALSE(Build({4.0f, 0.0f}, {6.0f, 0.0f}, PartMaterial::Cable)->isDeck);
}

TEST_F(PlacementTest, TheLookFollowsTheRoleTheDeckCrossingsAndTheSetInUse)
{
    // This deck lies along y = 0 from x 0 to 4. The links below get their look from where they
    // stand to it: wholly beneath it, through it, or joined to its end.
    BuildDeck({0.0f, 0.0f}, {4.0f, 0.0f});
    EXPECT_EQ(NameOf(Build({1.0f, -1.0f}, {1.0f, -3.0f})), "basic");
    EXPECT_EQ(NameOf(Build({2.0f, 1.0f}, {2.0f, -1.0f})), "basicCrossing");
    EXPECT_EQ(NameOf(Build({4.0f, 0.0f}, {6.0f, 0.0f}, PartMaterial::Reinforced)), "reinforcedDeck");

    EXPECT_EQ(TakeLog(), "");

    // (The vertex-colour looks here have no mesh for their stress colours, which their displays
    // report.)
    m_Controller->useVertexColours = true;
    // A deck takes its deck look even where it is not clear of the other decks.
    BuildDeck({10.0f, 0.0f}, {14.0f, 0.0f});
    // It rises 0.5 over 2, about 14 degrees, which is within the bend allowed between decks, so
    // the deck test makes it a deck by itself.
    Ref<BridgeLink> deck = Build({14.0f, 0.0f}, {16.0f, 0.5f}, PartMaterial::Reinforced);
    EXPECT_TRUE(deck->isDeck);
    EXPECT_EQ(NameOf(deck), "reinforcedDeckVc");
    EXPECT_EQ(NameOf(m_Controller->CreateLinkBetween(PartMaterial::Reinforced, LinkRole::Deck, false, false, true,
                                                     false, {11.0f, 1.0f}, {11.0f, -1.0f})),
              "reinforcedDeckVc");
    EXPECT_EQ(NameOf(Build({12.0f, 1.0f}, {12.0f, -1.0f})), "basicCrossingVc");
    EXPECT_EQ(NameOf(Build({13.0f, -1.0f}, {13.0f, -2.0f})), "basicVc");
    // A cable has one look per set: it passes through the deck like the basic link before it and
    // still gets no crossing variant.
    EXPECT_EQ(NameOf(Build({12.5f, 1.0f}, {12.5f, -1.0f}, PartMaterial::Cable)), "cableVc");
    // A support rising above the deck from one of its joints is not clear of it.
    EXPECT_EQ(NameOf(Build({10.0f, 0.0f}, {10.5f, 1.0f})), "basicCrossingVc");
}

TEST_F(PlacementTest, DeckCrossingsSharedEndsAndRisesAboveDecks)
{
    // The deck is always the first argument below, since the two records play different parts in
    // both checks.
    const Ref<BridgePartRecord> deck = Record({0.0f, 0.0f}, {2.0f, 0.0f});
    struct Case
    {
        const char* what;
        Vector2 a, b;
        bool crosses, rises;
    };
    // A crossing needs a point inside the deck's span; an end resting on the middle is enough,
    // while a shared joint or a collinear overlap is not. Rising needs a shared joint with the
    // other end above it, whichever end comes first. A link through the middle that also goes up
    // counts as a crossing only.
    const Case cases[] = {
        {"through the middle", {1.0f, -1.0f}, {1.0f, 1.0f}, true, false},
        {"through, drawn downwards", {1.0f, 1.0f}, {1.0f, -1.0f}, true, false},
        {"an end on the middle", {1.0f, 0.0f}, {1.0f, 1.0f}, true, false},
        {"only a shared joint", {2.0f, 0.0f}, {3.0f, -1.0f}, false, false},
        {"collinear and overlapping", {1.0f, 0.0f}, {3.0f, 0.0f}, false, false},
        {"past the end", {3.0f, -1.0f}, {3.0f, 1.0f}, false, false},
        {"hanging below from a joint", {0.0f, 0.0f}, {0.5f, -1.0f}, false, false},
        {"rising from a joint", {2.0f, 0.0f}, {2.5f, 1.0f}, false, true},
        {"rising to a joint", {1.5f, 1.0f}, {2.0f, 0.0f}, false, true},
    };
    for (const Case& c : cases)
    {
        const Ref<BridgePartRecord> other = Record(c.a, c.b);
        EXPECT_EQ(BridgeLinkOverlapCheck::Crosses(deck, other), c.crosses) << c.what;
        EXPECT_EQ(BridgeLinkOverlapCheck::RisesFromDeck(deck, other), c.rises) << c.what;
    }

    // An anchor with a deck side: nothing may rise above it.
    Anchor({10.0f, 0.0f}, 2);
    Anchor({20.0f, 0.0f}, 0);
    // The rule gets only a record's coordinates and needs this lookup to turn an end into a joint.
    // The lambda holds its own reference to the controller instead of the fixture's this pointer.
    const auto lookup = Ref<Game::DeckLinkRules::JointLookup>(Game::DeckLinkRules::JointLookup::FromLambda(
        [controller = m_Controller](Vector2 p) { return controller->FindJointAt(p.x, p.y); }));
    EXPECT_TRUE(BridgeLinkOverlapCheck::RisesAboveDeckAnchor(Record({10.0f, 0.0f}, {11.0f, 1.0f}), lookup));
    // Here the anchor is the second point and the link comes from the left: both ends are tried,
    // and the side does not matter.
    EXPECT_TRUE(BridgeLinkOverlapCheck::RisesAboveDeckAnchor(Record({9.0f, 1.0f}, {10.0f, 0.0f}), lookup));
    EXPECT_FALSE(BridgeLinkOverlapCheck::RisesAboveDeckAnchor(Record({10.0f, 0.0f}, {11.0f, -1.0f}), lookup));
    // This link rises like the first one, but an anchor of kind 0 has no deck side to protect.
    EXPECT_FALSE(BridgeLinkOverlapCheck::RisesAboveDeckAnchor(Record({20.0f, 0.0f}, {21.0f, 1.0f}), lookup));
}

TEST_F(PlacementTest, ASegmentThroughLevelGeometryIsRefusedUnlessItReachesAnAnchorInsideIt)
{
    // Rocks two grid units wide (x 3 to 5) around (4, 0), (4, 10), (4, 20) and (4, 40), the last two
    // on the level layer; an untagged one at (4, 30).
    Rock({4.0f, 0.0f}, 1.0f);
    Rock({4.0f, 10.0f}, 1.0f);
    Rock({4.0f, 20.0f}, 1.0f, true, true);
    Rock({4.0f, 30.0f}, 1.0f, false);
    Rock({4.0f, 40.0f}, 1.0f, true, true);
    // An untagged rock under a tagged parent blocks; a disabled one does not.
    Ref<ME::GameObject> cliff = MakeGameObject("Cliff");
    cliff->set_tag(Ref<System::String>(System::String::New(BuildingController::kLevelTag)));
    // Passing true keeps the world position, so the rock stays at (4, 50) although its parent is
    // elsewhere. The tag sits on the parent alone.
    Rock({4.0f, 50.0f}, 1.0f, false)->get_transform()->SetParent(cliff->get_transform(), true);
    // Only the collider is switched off here; the object and its tag remain.
    Rock({4.0f, 60.0f}, 1.0f)->set_enabled(false);
    Anchor({4.0f, 10.0f}, 3);
    // An ordinary joint in the middle of the first rock, to show that only an anchor lifts the
    // refusal.
    m_Controller->CreateJoint(false, 4.0f, 0.0f);
    Anchor({5.0f, 20.0f}, 3);
    Anchor({4.0f, 40.0f}, 3);
    struct Case
    {
        const char* what;
        Vector2 a, b;
        bool blocked;
    };
    // The test has a direction: an anchor lets a segment into a rock only as its second point.
    // From (1, 10) to the anchor at (4, 10) is clear, and the same two points the other way round
    // are blocked. The segment at y = 2 passes because the rock reaches only from -1 to 1.
    const Case cases[] = {
        {"through a rock", {1.0f, 0.0f}, {7.0f, 0.0f}, true},
        {"to a joint that is no anchor inside", {1.0f, 0.0f}, {4.0f, 0.0f}, true},
        {"to an anchor inside", {1.0f, 10.0f}, {4.0f, 10.0f}, false},
        {"from an anchor inside", {4.0f, 10.0f}, {1.0f, 10.0f}, true},
        {"past the rock", {1.0f, 2.0f}, {7.0f, 2.0f}, false},
        // On the level layer the point before the anchor must keep off the rock's edges.
        {"to an anchor on a level rock's edge", {2.0f, 20.0f}, {5.0f, 20.0f}, true},
        {"to an anchor inside a level rock", {1.0f, 40.0f}, {4.0f, 40.0f}, false},
        {"through untagged geometry", {1.0f, 30.0f}, {7.0f, 30.0f}, false},
        {"through a tagged object's child", {1.0f, 50.0f}, {7.0f, 50.0f}, true},
        {"through a disabled rock", {1.0f, 60.0f}, {7.0f, 60.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Controller->IsSegmentBlocked(c.a, c.b), c.blocked) << c.what;
    // Both links are 3 long and nothing is built yet, so length and overlap cannot refuse them and
    // the level geometry alone decides.
    EXPECT_FALSE(m_Controller->CanPlaceLink(PartMaterial::Basic, nullptr, {1.0f, 0.0f}, {4.0f, 0.0f}));
    EXPECT_TRUE(m_Controller->CanPlaceLink(PartMaterial::Basic, nullptr, {1.0f, 10.0f}, {4.0f, 10.0f}));

    // Joints: on a joint always; on empty ground only outside solids, and to start a drag only
    // while free building is on.
    EXPECT_TRUE(m_Controller->CanHoldJoint(false, nullptr, 4.2f, 30.0f));
    // The point lies inside the tagged rock, and at about 0.42 from the joint at (4, 0) it is too
    // far off to count as being on it.
    EXPECT_FALSE(m_Controller->CanHoldJoint(false, nullptr, 3.7f, 0.3f));
    // The first argument asks whether a drag may start here. It may, although the point is inside
    // the rock, because the joint itself is there.
    EXPECT_TRUE(m_Controller->CanHoldJoint(true, nullptr, 4.0f, 0.0f));
    EXPECT_TRUE(m_Controller->CanHoldJoint(false, nullptr, 1.0f, 0.0f));
    EXPECT_FALSE(m_Controller->CanHoldJoint(true, nullptr, 1.0f, 0.0f));
    BridgeJoint::freeBuild = true;
    EXPECT_TRUE(m_Controller->CanHoldJoint(true, nullptr, 1.0f, 0.0f));
}

// Each rule that refuses a link names itself, the first in the input's order when several do: the
// limit, a built end, ends outside the ground, then length, overlap and the ground in between.
TEST_F(PlacementTest, APlacementRefusalNamesTheFirstRuleThatRefusesTheLink)
{
    Rock({4.0f, 0.0f}, 1.0f);
    Anchor({0.0f, 0.0f}, 0);
    Anchor({10.0f, 0.0f}, 0);
    Build({10.0f, 0.0f}, {12.0f, 0.0f});
    struct Case
    {
        const char* what;
        PartMaterial material;
        Vector2 a, b;
        const char* refusal;
    };
    // The cases are chosen so that no earlier rule steps in. The link ending in the rock is about
    // 3.7 long, within the limit for basic parts; the one through the rock is a cable because at 7
    // units a basic part would be refused as too long first; and the one on the built link starts
    // from that link's own joint.
    const Case cases[] = {
        {"from an anchor", PartMaterial::Basic, {0.0f, 0.0f}, {0.0f, 2.0f}, nullptr},
        {"to an anchor", PartMaterial::Basic, {0.0f, -2.0f}, {0.0f, 0.0f}, nullptr},
        {"free-standing", PartMaterial::Basic, {20.0f, 0.0f}, {22.0f, 0.0f}, BuildingController::kRefusedNoBuiltEnd},
        {"ending in the rock", PartMaterial::Basic, {0.0f, 0.0f}, {3.7f, 0.3f},
         BuildingController::kRefusedEndInsideSolid},
        {"too short", PartMaterial::Basic, {0.0f, 0.0f}, {0.0f, 0.48f}, BuildingController::kRefusedTooShort},
        {"too long", PartMaterial::Basic, {0.0f, 0.0f}, {0.0f, 4.02f}, BuildingController::kRefusedTooLong},
        {"a long cable", PartMaterial::Cable, {0.0f, 0.0f}, {0.0f, 20.0f}, nullptr},
        {"on a built link", PartMaterial::Basic, {12.0f, 0.0f}, {10.0f, 0.0f}, BuildingController::kRefusedOnBuiltLink},
        {"through the rock", PartMaterial::Cable, {0.0f, 0.0f}, {7.0f, 0.0f}, BuildingController::kRefusedThroughLevel},
    };
    for (const Case& c : cases)
    {
        // Null means that the link may be placed. It is turned into a text first, so that a wrong
        // answer is printed and not dereferenced.
        Ref<System::String> refusal = m_Controller->GetPlacementRefusal(c.material, c.a, c.b);
        EXPECT_EQ(refusal.IsNull() ? std::string("(none)") : refusal->ToUTF8(),
                  std::string(c.refusal == nullptr ? "(none)" : c.refusal))
            << c.what;
    }
    // Free building lets a link start anywhere outside the ground.
    BridgeJoint::freeBuild = true;
    EXPECT_TRUE(m_Controller->GetPlacementRefusal(PartMaterial::Basic, {20.0f, 0.0f}, {22.0f, 0.0f}).IsNull());
    BridgeJoint::freeBuild = false;
    // The link being placed counts towards the limit, as the input's preview of it does.
    m_Controller->maxLinkCount = 2;
    // One link is built, and the one being placed makes two, which already reaches the maximum.
    // The same link passed as the first case above, so the limit is the only change.
    EXPECT_EQ(m_Controller->GetPlacementRefusal(PartMaterial::Basic, {0.0f, 0.0f}, {0.0f, 2.0f})->ToUTF8(),
              BuildingController::kRefusedLinkLimit);
}

TEST_F(PlacementTest, DepthsRepeatPerEndPointsAndTheGeneratorGoesBackToItsSeed)
{
    ME::Random::set_seed(1234);
    // The seed is read back and compared with itself later, so the test does not depend on how
    // set_seed stores its argument.
    const int32_t seed = ME::Random::get_seed();
    const float z1 = Build({0.0f, 0.0f}, {1.0f, 1.0f})->get_transform()->get_position().z;
    EXPECT_EQ(ME::Random::get_seed(), seed);
    (*m_Controller->GetLinks(false))[0]->Despawn();
    // The first link is removed so that this one takes its place. It is drawn the other way round
    // and still gets the same depth, since the depth follows from the pair of end points and not
    // from the generator's running state.
    const float again = Build({1.0f, 1.0f}, {0.0f, 0.0f})->get_transform()->get_position().z;
    const float other = Build({3.0f, 0.5f}, {5.0f, 0.0f})->get_transform()->get_position().z;
    EXPECT_EQ(z1, again);
    EXPECT_NE(z1, other);
    // The depth stays within 0.05 to either side, so links are told apart in z while remaining
    // practically in one plane.
    EXPECT_LE(std::fabs(z1), 0.05f);
    EXPECT_LE(std::fabs(other), 0.05f);
}

TEST_F(PlacementTest, APreviewClosingOntoTwoBuiltJointsShowsTheMarkerOncePerEndPoint)
{
    Build({0.0f, 0.0f}, {2.0f, 0.0f});
    Build({2.0f, 2.0f}, {2.0f, 0.0f});
    int32_t changes = 0;
    // Added after the two links are built, so the count covers only what follows.
    m_Controller->add_BridgeChanged(Ref<Game::BridgeEventHandler>(
        Game::BridgeEventHandler::FromLambda([&changes]() { ++changes; })));

    const auto preview = [&](Vector2 a, Vector2 b, bool invalid = false) {
        return m_Controller->CreateLinkBetween(PartMaterial::Basic, LinkRole::Unset, true, false, false, invalid, a, b);
    };
    // Both ends lie on built joints, (0, 0) and (2, 2), with no link between them yet: this is the
    // closing that the marker announces.
    Ref<BridgeLink> shown = preview({0.0f, 0.0f}, {2.0f, 2.0f});
    EXPECT_EQ(Markers(), 1);
    // The same end again, a preview onto a new point, and an invalid preview show none.
    shown->Despawn();
    // The preview was removed and drawn again with the same end points, as happens while a drag
    // rests on one spot, so no second marker appears.
    preview({0.0f, 0.0f}, {2.0f, 2.0f});
    preview({0.0f, 0.0f}, {0.0f, 2.0f});
    preview({2.0f, 2.0f}, {0.0f, 0.0f}, true);
    EXPECT_EQ(Markers(), 1);
    // Other previews came in between, so closing onto (2, 2) counts as new again and a second
    // marker joins the first.
    preview({0.0f, 0.0f}, {2.0f, 2.0f});
    EXPECT_EQ(Markers(), 2);
    // Preview links take built joints first and make preview joints elsewhere.
    EXPECT_EQ(m_Controller->GetJoints(false)->Count(), 3);
    // Only the point (0, 2) had no built joint, so it is the one place where a preview joint was
    // needed.
    EXPECT_EQ(m_Controller->GetJoints(true)->Count(), 1);
    EXPECT_EQ(changes, 0);

    m_Controller->PlaceLink(PartMaterial::Basic, LinkRole::Unset, false, false, false, false, {0.0f, 0.0f},
                            {0.0f, 2.0f});
    // None of the previews raised the event; placing a real link raises it once.
    EXPECT_EQ(changes, 1);
    Vector2 nearest{};
    // The joint at (0, 2), about 0.72 away, was made by the link just placed; the next nearest,
    // (0, 0), is about 1.46 away.
    EXPECT_TRUE(m_Controller->FindNearestJoint(0.4f, 1.4f, nearest));
    EXPECT_FLOAT_EQ(nearest.x, 0.0f);
    EXPECT_FLOAT_EQ(nearest.y, 2.0f);
}

TEST_F(PlacementTest, ARecordIsBuiltWithItsRoleAndWithoutUndo)
{
    BuildDeck({0.0f, 0.0f}, {2.0f, 0.0f});
    // Left to the deck test, this flat continuation would become a deck; the Cleared flag in the
    // record decides instead.
    Ref<BridgeLink> support = m_Controller->CreateLinkFromRecord(
        Record({2.0f, 0.0f}, {4.0f, 0.0f}, PartMaterial::Reinforced, BridgePartFlag::Cleared));
    EXPECT_FALSE(support->isDeck);
    EXPECT_FALSE(support->isPreview);
    EXPECT_EQ(support->material, PartMaterial::Reinforced);
    // The opposite case: free-standing and about 56 degrees steep, it would fail the deck test,
    // but the Set flag makes it a deck.
    Ref<BridgeLink> deck =
        m_Controller->CreateLinkFromRecord(Record({10.0f, 0.0f}, {12.0f, 3.0f}, PartMaterial::Basic, BridgePartFlag::Set));
    EXPECT_TRUE(deck->isDeck);
    EXPECT_EQ(NameOf(deck), "basicDeck");
    // The record goes back out as it came in.
    Ref<BridgePartRecord> out = deck->ToRecord();
    EXPECT_EQ(out->flag, BridgePartFlag::Set);
    EXPECT_FLOAT_EQ(out->end->y, 3.0f);
    // The match ignores the direction and also the role: this record is reversed and has no flag,
    // while the link is a deck.
    EXPECT_TRUE(deck->MatchesRecord(Record({12.0f, 3.0f}, {10.0f, 0.0f})));
}

TEST_F(PlacementTest, UndoRemovesACreatedLinkAndBringsADeletedJointsLinksBackWithTheirRoles)
{
    // An anchor of kind 2 takes a deck to its right, which makes the first link below a deck.
    Anchor({0.0f, 2.0f}, 2);
    // The flag called record says whether undo remembers the placement. The first four pass false,
    // so the deletion is the only thing to undo later.
    const auto place = [&](Vector2 a, Vector2 b, bool record) {
        return m_Controller->PlaceLink(PartMaterial::Basic, LinkRole::Unset, false, record, false, false, a, b);
    };
    // A deck off the anchor's deck side, continued by a second deck, and two supports. Undo brings
    // the newest removal back first: the second deck before the first, where the deck test would
    // no longer make it one; its recorded role holds.
    EXPECT_TRUE(place({0.0f, 2.0f}, {2.0f, 2.0f}, false)->isDeck);
    EXPECT_TRUE(place({2.0f, 2.0f}, {4.0f, 2.5f}, false)->isDeck);
    place({2.0f, 2.0f}, {2.0f, 0.0f}, false);
    place({2.0f, 2.0f}, {2.0f, 4.0f}, false);
    Ref<BridgeJoint> centre = m_Controller->FindJointAt(2.0f, 2.0f);

    // Removing the joint takes all four links that meet in it.
    m_Controller->DeletePart(Ref<Game::BridgeElement>(centre.Get()), true, false);
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 0);
    // One undo brings all four back, so the deletion was kept as a single step, and nothing is
    // left to undo after it.
    EXPECT_TRUE(m_Controller->Undo());
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 4);
    EXPECT_FALSE(m_Controller->CanUndo());
    EXPECT_TRUE(m_Controller->FindLinkBetween({0.0f, 2.0f}, {2.0f, 2.0f})->isDeck);
    EXPECT_TRUE(m_Controller->FindLinkBetween({2.0f, 2.0f}, {4.0f, 2.5f})->isDeck);
    EXPECT_FALSE(m_Controller->FindLinkBetween({2.0f, 2.0f}, {2.0f, 0.0f})->isDeck);

    // A recorded creation goes again in one undo, drawn in either order.
    place({6.0f, 0.0f}, {4.0f, 2.5f}, true);
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 5);
    // The link was drawn from x = 6 to x = 4 and so built with its ends swapped; undo has to find
    // it all the same.
    EXPECT_TRUE(m_Controller->Undo());
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 4);
    EXPECT_EQ(TakeLog(), "");
}

// A scene without a connect marker builds as well: its previews close onto built joints without a
// marker and without failing, and one warning says so.
TEST_F(PlacementTest, WithoutAConnectMarkerPrefabAPreviewShowsNoneAndWarnsOnce)
{
    Build({0.0f, 0.0f}, {2.0f, 0.0f});
    Build({2.0f, 2.0f}, {2.0f, 0.0f});
    // Taken away after the two links are built, so only the previews below meet the missing
    // prefab.
    m_Controller->connectMarkerPrefab = nullptr;
    TakeLog();
    // The two previews close onto different built joints, so each would want a marker of its own,
    // and still a single warning is logged.
    for (const Vector2 end : {Vector2{2.0f, 2.0f}, Vector2{2.0f, 0.0f}})
    {
        Ref<BridgeLink> shown;
        EXPECT_NO_THROW(shown = m_Controller->CreateLinkBetween(PartMaterial::Basic, LinkRole::Unset, true, false,
                                                                false, false, {0.0f, 0.0f}, end));
        // The null check comes first, so a call that gave no link fails the test without being
        // dereferenced.
        EXPECT_TRUE(shown && shown->isPreview);
    }
    EXPECT_EQ(Markers(), 0);
    const std::string log = TakeLog();
    EXPECT_EQ(CountOf(log, "no connect marker prefab"), 1u) << log;
}

TEST_F(PlacementTest, APrefabWithoutALinkIsLoggedAndFailsTheCall)
{
    // The marker prefab is a plain object without a link script, so a copy can be made of it but
    // holds no link to return.
    m_Controller->basicPrefab = m_Controller->connectMarkerPrefab;
    EXPECT_THROW(Build({0.0f, 0.0f}, {1.0f, 0.0f}), SR::ManagedException);
    EXPECT_NE(TakeLog().find("has no BridgeLink"), std::string::npos);
    // With no prefab at all the call fails one step earlier, which is why the message differs.
    m_Controller->basicPrefab = nullptr;
    EXPECT_THROW(Build({0.0f, 2.0f}, {1.0f, 2.0f}), SR::ManagedException);
    EXPECT_NE(TakeLog().find("gave no game object"), std::string::npos);
}

} // namespace
