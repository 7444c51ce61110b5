/*
 * Runs static helpers and the bridge editor's undo on a headless engine and compares what they
 * return, log and raise as events. Most tests are tables: a loop takes one row, builds objects for
 * it or passes its platform number, and compares the answers with the row. A test that cares about
 * the messages of one action takes the log before it and again after it.
 */
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/UndoAction.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "Game/Framework/Utilities/Scene/ColliderUtilities.h"
#include "Game/Utilities/GameUtility.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/CapsuleCollider.h"
#include "ScriptAPI/Physics/SphereCollider.h"
#include "Tests/TestSupport/PointerClicks.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/TestSupport/QualityLevels.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using Tarnwell::ColliderOverlap;
using Tarnwell::LayerMaskHelpers;
using ME::Vector3;

// The bit position behind the expected masks: SetUp gives layer 9 the name Bridge, so its mask is
// 1 << 9 = 512.
constexpr int32_t kBridgeLayer = 9;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

class ColliderUtilityTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_World.Install(kBridgeLayer, "Bridge");
    }

    void TearDown() override
    {
        // The base goes first here too, so the physics world is still installed while the base
        // tears down its part.
        FrameworkTest::TearDown();
        m_World.Uninstall();
    }

    // Gives each collider an object of its own, so a position or scale affects that one shape.
    // Shapes of earlier rows don't disturb a result, because the overlap call gets just the two
    // colliders it compares.
    template <class Collider>
    Ref<Collider> At(const Vector3& position, const Vector3& scale = Vector3{1, 1, 1})
    {
        Ref<ME::GameObject> object = MakeGameObject("Shape");
        object->get_transform()->set_position(position);
        object->get_transform()->set_localScale(scale);
        return SR::RefCast<Collider>(object->AddComponent(SR::TypeOf<Collider>()));
    }

    static bool Overlap(const Ref<ME::Collider>& a, const Ref<ME::Collider>& b)
    {
        return ColliderOverlap::Overlaps(a, b);
    }

    framework_test::PhysicsWorld m_World;
};

TEST_F(ColliderUtilityTest, SpheresOverlapWithinTheirScaledRadii)
{
    struct Case
    {
        float distance;
        Vector3 scale;
        bool expected;
    };
    const Case cases[] = {
        {1.9f, {1, 1, 1}, true}, {2.0f, {1, 1, 1}, true}, {2.1f, {1, 1, 1}, false},
        // The largest absolute scale of the sphere's own transform: its radius counts three times.
        {3.9f, {1, -3, 1}, true}, {4.1f, {1, -3, 1}, false},
    };
    // Touching counts as overlap: at unit scale the radii sum to 1 + 1 = 2, and distance 2.0 is
    // expected to be true. With y scaled by -3 the sum is 1 + 3 = 4, although the spheres lie
    // apart along x, where the scale is 1.
    for (const Case& c : cases)
    {
        Ref<ME::SphereCollider> a = At<ME::SphereCollider>(Vector3{0, 0, 0});
        Ref<ME::SphereCollider> b = At<ME::SphereCollider>(Vector3{c.distance, 0, 0}, c.scale);
        a->set_radius(1.0f);
        b->set_radius(1.0f);
        EXPECT_EQ(Overlap(a, b), c.expected) << c.distance << " scale y " << c.scale.y;
    }
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ColliderUtilityTest, ABoxAndASphereOverlapInEitherOrder)
{
    struct Case
    {
        Vector3 sphere;
        float radius;
        bool expected;
    };
    // A box of size 2 around the origin, scaled by 2 along x: its faces at x = +-2, y and z = +-1.
    const Case cases[] = {
        {{0.5f, 0.2f, 0}, 0.01f, true}, // the centre inside overlaps whatever the radius
        {{3.0f, 0, 0}, 1.0f, true},     // radius 1 at distance 1 from a face: the sum equals r squared
        {{3.1f, 0, 0}, 1.0f, false},
        {{2.6f, 1.6f, 0}, 1.0f, true},  // past an edge, within the radius on the diagonal
        {{2.8f, 1.8f, 0}, 1.0f, false},
    };
    // The half extents are 2, 1 and 1. A centre at (2.6, 1.6) is 0.6 past two faces, and 0.36 +
    // 0.36 = 0.72 is within 1 squared. At (2.8, 1.8) the sum is 0.64 + 0.64 = 1.28, which a check
    // that merely grew the box by the radius on each axis would accept.
    for (const Case& c : cases)
    {
        Ref<ME::BoxCollider> box = At<ME::BoxCollider>(Vector3{0, 0, 0}, Vector3{2, 1, 1});
        box->set_size(Vector3{2, 2, 2});
        Ref<ME::SphereCollider> sphere = At<ME::SphereCollider>(c.sphere);
        sphere->set_radius(c.radius);
        EXPECT_EQ(Overlap(box, sphere), c.expected) << c.sphere.x << "," << c.sphere.y;
        EXPECT_EQ(Overlap(sphere, box), c.expected) << c.sphere.x << "," << c.sphere.y;
    }
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ColliderUtilityTest, UnsupportedPairsLogAndAnswerFalse)
{
    // The shapes share one position, so a false answer comes from the pair of types and not from a
    // distance.
    Ref<ME::BoxCollider> box = At<ME::BoxCollider>(Vector3{0, 0, 0});
    Ref<ME::BoxCollider> other = At<ME::BoxCollider>(Vector3{0, 0, 0});
    Ref<ME::CapsuleCollider> capsule = At<ME::CapsuleCollider>(Vector3{0, 0, 0});
    EXPECT_FALSE(Overlap(box, other));
    EXPECT_FALSE(Overlap(capsule, box));
    EXPECT_FALSE(Overlap(box, nullptr));
    EXPECT_EQ(CountOf(TakeLog(), ColliderOverlap::kUnsupportedPairText), 3u);
}

// Both helpers combine one bit for each known name and let an unknown name add nothing. Bridge
// alone gives 512; with Default, which is bit 0, the game's form gives 513.
TEST_F(ColliderUtilityTest, LayerMasksFromNamesReportNamesThatAreNoLayer)
{
    using Names = LayerMaskHelpers::NameArray;
    EXPECT_EQ(LayerMaskHelpers::FromNames(Ref<Names>(Names::New(0))), 0);
    Ref<Names> names = Names::New(2);
    (*names)[0] = Text("Bridge");
    (*names)[1] = Text("Nowhere");
    EXPECT_EQ(LayerMaskHelpers::FromNames(names), 1 << kBridgeLayer);
    std::string log = TakeLog();
    EXPECT_EQ(CountOf(log, "LayerMaskHelpers: \"Nowhere\" is not a layer"), 1u);
    EXPECT_EQ(CountOf(log, "is not a layer"), 1u);
    // The game's form warns, with the name as written.
    EXPECT_EQ(Game::GameUtility::LayerMaskFromNames3(Text("Nowhere"), Text("Bridge"), Text("Default")),
              (1 << kBridgeLayer) | 1);
    log = TakeLog();
    EXPECT_EQ(CountOf(log, "GameUtility: no layer named Nowhere"), 1u);
}

TEST_F(ColliderUtilityTest, PlatformListsDifferBetweenTheFrameworkAndTheGame)
{
    using Tarnwell::PlatformChecks;
    using Game::GameUtility;
    struct Case
    {
        int32_t platform;
        bool desktopOrWeb, mobile, editor, gameDesktop, gameMobile, touch, touchWithMultiTouch;
    };
    const Case cases[] = {
        {8, false, true, false, false, true, true, true},      {17, true, false, false, false, false, false, false},
        {7, true, false, true, true, false, false, false},     {19, false, false, false, true, false, false, true},
        {20, false, false, false, false, true, true, true},    {21, false, true, false, false, true, true, true},
        {13, true, false, false, true, false, false, false},
    };
    // The two sets of checks can't stand in for each other: platform 20 is mobile for the game but
    // not for the framework, and 17 is desktop or web for the framework but not desktop for the
    // game. Touch without multi-touch equals the game's mobile answer in these rows; multi-touch
    // changes just platform 19.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.platform);
        EXPECT_EQ(PlatformChecks::IsDesktopOrWebPlatform(c.platform), c.desktopOrWeb);
        EXPECT_EQ(PlatformChecks::IsMobilePlatform(c.platform), c.mobile);
        EXPECT_EQ(PlatformChecks::IsEditorPlatform(c.platform), c.editor);
        EXPECT_EQ(GameUtility::IsDesktopPlatform(c.platform), c.gameDesktop);
        EXPECT_EQ(GameUtility::IsMobilePlatform(c.platform), c.gameMobile);
        EXPECT_EQ(GameUtility::IsTouchInputOn(c.platform, false), c.touch);
        EXPECT_EQ(GameUtility::IsTouchInputOn(c.platform, true), c.touchWithMultiTouch);
    }
    // The player runs as the iPhone player.
    EXPECT_TRUE(PlatformChecks::IsHandheld());
    EXPECT_FALSE(PlatformChecks::IsDesktopOrWeb());
    EXPECT_TRUE(GameUtility::IsTouchInput());
}

TEST_F(ColliderUtilityTest, FindChildSearchesDepthFirstOnlyWhenRecursive)
{
    // First is created before the second Target, so the recursive search goes through its subtree
    // and meets the deep Target before that sibling. The flat search sees the direct child. Both
    // share a name, so the pointers are compared.
    Ref<ME::GameObject> root = MakeGameObject("Root");
    Ref<ME::GameObject> first = MakeGameObject("First", root);
    Ref<ME::GameObject> deep = MakeGameObject("Target", first);
    Ref<ME::GameObject> later = MakeGameObject("Target", root);
    EXPECT_EQ(Game::GameUtility::FindChild(root, Text("Target"), true).Get(), deep.Get());
    EXPECT_EQ(Game::GameUtility::FindChild(root, Text("Target"), false).Get(), later.Get());
    EXPECT_TRUE(Game::GameUtility::FindChild(first, Text("Missing"), true).IsNull());
    EXPECT_TRUE(Game::GameUtility::FindChild(root, Text("target"), true).IsNull());
}

TEST_F(ColliderUtilityTest, UndoRevertsTheNewestGroupAndTheActionForwardsIt)
{
    QualityLevelsInstalled qualityLevels;
    qualityLevels.Install();
    Ref<ME::GameObject> host = MakeGameObject("Editor");
    Ref<Game::BuildingController> editor = AddScript<Game::BuildingController>(host);
    Ref<ME::GameObject> button = MakeGameObject("Undo", host);
    Ref<ME::UI::Button> press = AddScript<ME::UI::Button>(button);
    // Nothing here connects the action to the button by hand: it sits on the button's object,
    // below the editor's, and after one frame a click has to reach the undo.
    Ref<Tarnwell::UndoAction> undo = AddScript<Tarnwell::UndoAction>(button);
    Frame();
    int changes = 0;
    int* counted = &changes;
    editor->add_BridgeChanged(Game::BridgeEventHandler::FromLambda([counted] { ++*counted; }));
    // Creations of links that are gone by now: each undo step only warns that its link is missing,
    // naming its points, which shows the order.
    editor->RecordLinkCreation(false, std::nullopt, ME::Vector2{0, 0}, ME::Vector2{1, 0});
    // Links recorded between Begin and End form one undo step; the link recorded before them is a
    // step of its own.
    editor->BeginUndoGroup(false);
    editor->RecordLinkCreation(false, std::nullopt, ME::Vector2{1, 0}, ME::Vector2{2, 0});
    editor->RecordLinkCreation(false, std::nullopt, ME::Vector2{2, 0}, ME::Vector2{3, 0});
    editor->EndUndoGroup();
    TakeLog();
    ClickWith(press);
    const std::string log = TakeLog();
    // Within the group the later link is undone first, so its warning stands earlier in the log.
    // The point (0, 0) belongs to the older step, which this click must leave alone.
    EXPECT_LT(log.find("(2, 0) and (3, 0)"), log.find("(1, 0) and (2, 0)")) << "a click undoes the newest group";
    EXPECT_EQ(log.find("(0, 0)"), std::string::npos) << log;
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(undo->Apply());
    EXPECT_NE(TakeLog().find("(0, 0) and (1, 0)"), std::string::npos);
    // With no step left Apply answers false, but the event is still raised: one for the click and
    // two for the calls make 3.
    EXPECT_FALSE(undo->Apply());
    EXPECT_EQ(changes, 3) << "the change event follows every undo, whether it undid anything";
    EXPECT_FALSE(editor->CanUndo());
}

} // namespace
