#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Vehicles/VehicleAxle.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/CapsuleCollider.h"
#include "ScriptAPI/Physics/SphereCollider.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"
#include "Tests/Game/Vehicles/VehicleTestParts.h"
#include "Game/Bridge/Parts/DeckWheelContact.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::BridgeJoint;
using Game::BridgeLink;
using Game::GridMath;
using Game::LinkRole;
using Game::PartMaterial;
using Game::VehicleWheel;
using SR::Ref;
using vehicle_test::AddComponent;
using vehicle_test::FloatingBody;

// A deck link of length 4 along the grid's x axis between two free joints with bodies, and a car
// whose one wheel (capsule radius 0.5 world, reach 0.25 grid) carries the wheel tag. Every body
// floats, and only the forces of a contact move them, integrated by one physics step.
class DeckContactTest : public bridge_test::BridgeTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        BridgeTest::SetUp();
        m_Tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Tags->ResetToDefaults();
        m_Tags->AddTagName(TagManager::kFirstUserTag, Game::GameLayers::kWheelTag);
        SetGlobalManager(kManagerTagManager, m_Tags);
        UseJointPrefab();
        m_Controller->jointPrefab->AddComponent(SR::TypeOf<ME::SphereCollider>());
        m_Registry = AddScript<Game::VehicleRegistry>(MakeGameObject("Vehicles"));
        Frame();

        Ref<ME::GameObject> root = MakeGameObject("Car");
        Ref<ME::GameObject> bodyObject = MakeGameObject("Body", root);
        bodyObject->get_transform()->set_position(GridMath::GridToWorld(-20.0f, 10.0f));
        FloatingBody(bodyObject, 2.0f);
        AddComponent<ME::BoxCollider>(bodyObject);
        m_Vehicle = AddScript<Game::VehicleBody>(bodyObject);
        m_Vehicle->body = bodyObject->GetComponent<ME::Rigidbody>();
        Ref<ME::GameObject> wheelObject = MakeGameObject("Wheel", root);
        wheelObject->SetActive(false);
        wheelObject->set_tag(Text(Game::GameLayers::kWheelTag));
        wheelObject->get_transform()->set_position(GridMath::GridToWorld(-10.0f, 10.0f));
        FloatingBody(wheelObject, 0.5f);
        AddComponent<ME::CapsuleCollider>(wheelObject)->set_radius(0.5f);
        AddScript<Game::VehicleAxle>(wheelObject);
        m_Wheel = AddScript<VehicleWheel>(wheelObject);
        wheelObject->SetActive(true);

        m_Start = m_Controller->CreateJoint(false, 0.0f, 0.0f);
        m_End = m_Controller->CreateJoint(false, 4.0f, 0.0f);
        m_Deck = MakeLink(m_Start, m_End, LinkRole::Deck);
        Frames(2);
        m_WheelBody = m_Wheel->body;
        // What the vehicle registry gives a spawned vehicle.
        m_Vehicle->bridgeInteractionMass = 4.0f;
        // The car has no driving input here, which its start reports.
        TakeLog();
        // The joints get their bodies at the first simulated step.
        m_Controller->StartSimulation();
        m_Controller->FixedStep();
        // The joints' own forces of that step are integrated here, before any test's, and the
        // joints go back onto their cells.
        PhysicsStep();
        m_Start->ResetToCell();
        m_End->ResetToCell();
        Rest();
    }

    void TearDown() override
    {
        m_Deck = nullptr;
        m_Start = nullptr;
        m_End = nullptr;
        m_Wheel = nullptr;
        m_WheelBody = nullptr;
        m_Vehicle = nullptr;
        m_Registry = nullptr;
        BridgeTest::TearDown();
        SetGlobalManager(kManagerTagManager, nullptr);
        DestroySingleObject(m_Tags);
    }

    static Ref<System::String> Text(const char* text) { return Ref<System::String>(System::String::New(text)); }

    Ref<BridgeLink> MakeLink(const Ref<BridgeJoint>& a, const Ref<BridgeJoint>& b, LinkRole role)
    {
        Ref<ME::GameObject> object = MakeGameObject("Link");
        Ref<BridgeLink> link = AddScript<BridgeLink>(object);
        Frames(2);
        link->Setup(PartMaterial::Basic, a, b, role, false, false);
        return link;
    }

    // Everything at rest, the wheel's contact forgotten.
    void Rest()
    {
        for (const Ref<ME::Rigidbody>& body : {m_Start->body, m_End->body, m_WheelBody})
            body->set_velocity(ME::Vector3{0.0f, 0.0f, 0.0f});
        m_Wheel->contactCounter = 0;
        m_Wheel->lastBridgeForce = 0.0f;
    }

    // The wheel's body at the grid point, where it also was at its last forces unless told.
    void PlaceWheel(ME::Vector2 at, ME::Vector2 last)
    {
        m_WheelBody->set_position(GridMath::GridToWorld(at));
        m_Wheel->lastBodyPosition = GridMath::GridToWorld(last);
    }
    void PlaceWheel(ME::Vector2 at) { PlaceWheel(at, at); }

    static void PhysicsStep() { GetPhysicsManager().FixedUpdate(); }

    ME::Vector2 WheelGrid() { return GridMath::WorldToGrid(m_WheelBody->get_position()); }
    static ME::Vector2 GridVelocity(const Ref<ME::Rigidbody>& body)
    {
        return GridMath::WorldToGrid(body->get_velocity());
    }

    TagManager* m_Tags = nullptr;
    Ref<Game::VehicleRegistry> m_Registry;
    Ref<Game::VehicleBody> m_Vehicle;
    Ref<VehicleWheel> m_Wheel;
    Ref<ME::Rigidbody> m_WheelBody;
    Ref<BridgeJoint> m_Start;
    Ref<BridgeJoint> m_End;
    Ref<BridgeLink> m_Deck;
};

TEST_F(DeckContactTest, TheReactionGoesToTheEndsByWhereTheWheelStandsAndNoneBeyondThem)
{
    ASSERT_GT(m_Wheel->MassPerWheel(), 0.0f);
    ASSERT_GT(m_Wheel->BridgeLoadPerWheel(), 0.0f);
    ASSERT_FLOAT_EQ(m_Start->mass, m_End->mass);
    m_Controller->tunnellingCorrection = false;
    struct Case
    {
        float x;
        bool carried;
        float shareOfEnd0;
    };
    // t = 0.25, 0.5, and just before end 0 and past end 1.
    const Case cases[] = {{1.0f, true, 0.75f}, {2.0f, true, 0.5f}, {-0.05f, false, 0.0f}, {4.05f, false, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        Rest();
        // 0.2 above the line: deeper than the saturation depth (reach 0.25 + offset 0.2 - 0.2).
        PlaceWheel(ME::Vector2{c.x, 0.2f});
        m_Deck->ApplyWheelContacts();
        PhysicsStep();
        const ME::Vector2 start = GridVelocity(m_Start->body);
        const ME::Vector2 end = GridVelocity(m_End->body);
        if (!c.carried)
        {
            EXPECT_EQ(m_Wheel->contactCounter, 0);
            EXPECT_NEAR(start.y, 0.0f, 1e-6f);
            EXPECT_NEAR(end.y, 0.0f, 1e-6f);
            EXPECT_NEAR(GridVelocity(m_WheelBody).y, 0.0f, 1e-6f);
            continue;
        }
        EXPECT_EQ(m_Wheel->contactCounter, VehicleWheel::kContactSteps);
        EXPECT_FLOAT_EQ(m_Wheel->contactNormal.x, 0.0f);
        EXPECT_FLOAT_EQ(m_Wheel->contactNormal.y, 1.0f);
        // The support of depth factor 1 times gravity 1, two world units per grid unit.
        EXPECT_NEAR(m_Wheel->lastBridgeForce, 2.0f * m_Wheel->MassPerWheel(), 1e-4f);
        EXPECT_GT(GridVelocity(m_WheelBody).y, 0.0f);
        // The ends are pressed down, in shares of the reaction.
        ASSERT_LT(start.y + end.y, 0.0f);
        EXPECT_NEAR(start.y / (start.y + end.y), c.shareOfEnd0, 1e-4f);
        const float dt = ME::Time::get_fixedDeltaTime();
        // |R| = |S| * load per wheel (joint gravity = gravity): the grid velocity change of both ends
        // together is |R| / 2 / mass * dt.
        EXPECT_NEAR(-(start.y + end.y) * m_Start->mass, 2.0f * m_Wheel->BridgeLoadPerWheel() * 0.5f * dt, 1e-4f);
    }
}

TEST_F(DeckContactTest, SupportSaturatesAndEndsWhereTheWheelNoLongerReachesTheDeck)
{
    m_Controller->tunnellingCorrection = false;
    struct Case
    {
        float height;
        float factor;
    };
    // Reach 0.25 + offset 0.2: saturated (0.1) up to 0.35, linear to 0.45, none beyond.
    const Case cases[] = {{0.2f, 1.0f}, {0.3f, 1.0f}, {0.4f, 0.5f}, {0.5f, 0.0f}, {-0.3f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        Rest();
        PlaceWheel(ME::Vector2{1.0f, c.height});
        m_Deck->ApplyWheelContacts();
        EXPECT_NEAR(m_Wheel->lastBridgeForce, 2.0f * c.factor * m_Wheel->MassPerWheel(), 1e-4f);
        EXPECT_EQ(m_Wheel->contactCounter, c.factor > 0.0f ? VehicleWheel::kContactSteps : 0);
        if (c.factor > 0.0f)
        {
            EXPECT_FLOAT_EQ(m_Wheel->contactNormal.y, c.height < 0.0f ? -1.0f : 1.0f);
        }
    }
}

TEST_F(DeckContactTest, TheNormalSpeedIsDampedAgainstTheLinksMeanVelocity)
{
    m_Controller->tunnellingCorrection = false;
    PlaceWheel(ME::Vector2{1.0f, 0.2f});
    // Falling at 1 grid unit per second onto a still link: damping 15 adds 15 per unit of mass.
    m_WheelBody->set_velocity(GridMath::GridToWorld(ME::Vector2{0.5f, -1.0f}));
    m_Deck->ApplyWheelContacts();
    const float mass = m_Wheel->MassPerWheel();
    EXPECT_NEAR(m_Wheel->lastBridgeForce, (2.0f + 2.0f * m_Registry->bridgeContactDamping) * mass, 1e-3f);
}

TEST_F(DeckContactTest, PenetrationCorrectionPutsTheWheelBackOnItsSideWithoutNormalSpeed)
{
    struct Case
    {
        const char* name;
        float last, now;
        bool correction;
        // Where the wheel's centre ends, and the side of its contact.
        float endsAt, normal;
    };
    // Reach 0.25, contact margin 0.5: r' = 0.125.
    const Case cases[] = {
        {"passed down through the deck", 0.3f, -0.05f, true, 0.25f, 1.0f},
        {"passed up through the deck", -0.3f, 0.05f, true, -0.25f, -1.0f},
        {"on the line stays on the positive side", 0.0f, 0.0f, true, 0.135f, 1.0f},
        {"within r' below the line", -0.2f, -0.05f, true, -0.135f, -1.0f},
        {"beyond r' is left alone", 0.3f, 0.2f, true, 0.2f, 1.0f},
        {"without correction pushed out where it is", 0.3f, -0.05f, false, -0.05f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rest();
        m_Controller->tunnellingCorrection = c.correction;
        PlaceWheel(ME::Vector2{2.0f, c.now}, ME::Vector2{1.9f, c.last});
        m_WheelBody->set_velocity(GridMath::GridToWorld(ME::Vector2{0.5f, -3.0f}));
        m_Deck->ApplyWheelContacts();
        EXPECT_NEAR(WheelGrid().y, c.endsAt, 1e-4f);
        EXPECT_NEAR(WheelGrid().x, 2.0f, 1e-4f);
        EXPECT_FLOAT_EQ(m_Wheel->contactNormal.y, c.normal);
        const ME::Vector2 v = GridVelocity(m_WheelBody);
        EXPECT_NEAR(v.x, 0.5f, 1e-4f);
        const bool moved = c.correction && c.endsAt != c.now;
        EXPECT_NEAR(v.y, moved ? 0.0f : -3.0f, 1e-4f);
    }
}

// In the controller's step: a deck link carries the wheel, a support link under it does not, and
// both links of the step read the one shared list.
TEST_F(DeckContactTest, TheBridgeStepCarriesWheelsOnDecksOnly)
{
    Ref<BridgeJoint> low = m_Controller->CreateJoint(false, 6.0f, -1.0f);
    Ref<BridgeLink> support = MakeLink(m_End, low, LinkRole::Support);
    ASSERT_FALSE(support->isDeck);
    m_Controller->tunnellingCorrection = false;
    Rest();
    // Over the support link (end 1 of the deck at x 4, y 0 to x 6, y -1): at its middle, 0.2 above.
    PlaceWheel(ME::Vector2{5.0f, -0.5f + 0.2f * 1.1180340f});
    m_Controller->FixedStep();
    EXPECT_EQ(m_Wheel->contactCounter, 0);
    PlaceWheel(ME::Vector2{1.0f, 0.2f});
    m_Controller->FixedStep();
    // The wheel's own forces, on BridgeStepped, count the contact down once.
    EXPECT_EQ(m_Wheel->contactCounter, VehicleWheel::kContactSteps - 1);
    EXPECT_GT(m_Wheel->lastBridgeForce, 0.0f);
    ASSERT_FALSE(m_Controller->stepWheels.IsNull());
    EXPECT_EQ(m_Controller->stepWheels->Count(), 1);
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
