/*
 * Tests how touching fixtures become Enter, Stay and Exit messages, and how the contact table
 * stores its pairs. Most tests place unit boxes with recorders, step the manager, and compare the
 * shared log with the expected lines. The log is cleared between phases, so that each comparison
 * covers just the steps since then. Poses are mostly changed on the library body directly, and the
 * next step finds the new overlaps.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DState.h"
#include "Tests/Runtime/Physics2D/ContactRecorder2D.h"
#include "Tests/Runtime/Physics2D/Physics2DTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using physics2dtest::Physics2DFixture;

constexpr float kStep = 0.02f;

// Adds recorder handling and box building to the common physics fixture. Recorder state is static,
// so it is reset around each test.
class Contacts2DTest : public Physics2DFixture
{
protected:
    static void SetUpTestSuite() { RegisterContactRecorder2D(); }
    void SetUp() override
    {
        // The base fixture is set up first; the log and action are then emptied, so that nothing
        // left by earlier work counts in the test.
        Physics2DFixture::SetUp();
        ContactRecorder2D::Log().clear();
        ContactRecorder2D::OnReceive() = nullptr;
    }
    void TearDown() override
    {
        // The action goes before the base teardown, because it may hold references to the test's
        // locals, which are gone by now. The log is cleared last, so messages sent during teardown
        // and pointers to destroyed colliders do not stay behind.
        ContactRecorder2D::OnReceive() = nullptr;
        Physics2DFixture::TearDown();
        ContactRecorder2D::Log().clear();
    }

    // A game object with a recorder, an optional body and a box.
    TestBoxCollider2D& Box(const char* name, Vector3f position, int bodyType, bool trigger = false, int fixtures = 1)
    {
        GameObject& gameObject = NewGameObject(name, nullptr, position);
        AddComponent(gameObject, ContactRecorder2D::kClassID);
        // Without a body the box goes on the ground body and acts as a static collider. Gravity is
        // off for the others, so they stay where a test puts them unless it gives them a velocity.
        if (bodyType != kNoBody)
        {
            Rigidbody2D& body = AddBody(gameObject);
            body.SetGravityScale(0.0f);
            body.SetIsKinematic(bodyType == kKinematic);
        }
        TestBoxCollider2D& box = AddBox(gameObject);
        box.isTrigger = trigger;
        box.fixtureCount = fixtures;
        // The trigger flag and fixture count were set after the component was added, so the
        // fixtures must be made again to use them.
        box.Recreate(false, nullptr);
        return box;
    }
    // Works for boxes with a rigid body; a static one fails the assertion, which leaves this
    // helper but not the calling test. It sets the library body's pose without going through the
    // Transform, and resets the angle to 0.
    static void MoveTo(TestBoxCollider2D& box, float x, float y)
    {
        Rigidbody2D* body = box.GetAttachedRigidbody(false);
        ASSERT_NE(body, nullptr);
        body->GetBody()->SetTransform(PhysicsKit2D::Vec2(x, y), 0.0f);
    }
    // The log as "receiver:message" lines.
    static std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        for (const ReceivedContact2D& entry : ContactRecorder2D::Log())
            lines.push_back(entry.receiver + ":" + entry.message);
        return lines;
    }
    // The same, sorted: the order between the two sides follows the library's fixture order.
    static std::vector<std::string> Sorted()
    {
        std::vector<std::string> lines = Lines();
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    void Step() { manager->Step(kStep); }

    static constexpr int kNoBody = 0;
    static constexpr int kDynamic = 1;
    static constexpr int kKinematic = 2;
};

using Seen = std::vector<std::string>;

TEST_F(Contacts2DTest, SeveralFixturePairsMakeOneEnterAndOneExitAfterTheLastEnds)
{
    // B's two boxes sit side by side at x 0 and 1; A over the seam touches both.
    Box("B", Vector3f(0.0f, 0.0f, 0.0f), kNoBody, true, 2);
    // A covers x 0 to 1, overlapping B's boxes at -0.5 to 0.5 and 0.5 to 1.5. Two fixture pairs
    // touch, yet each side gets a single Enter.
    TestBoxCollider2D& a = Box("A", Vector3f(0.5f, 0.0f, 0.0f), kDynamic);
    Step();
    EXPECT_EQ(Sorted(), (Seen{"A:OnTriggerEnter2D", "B:OnTriggerEnter2D"}));
    ContactRecorder2D::Log().clear();

    // Off the second box only: still touching the first.
    MoveTo(a, -0.6f, 0.0f);
    Step();
    // A now covers -1.1 to -0.1, so one of the two fixture pairs is left. The collider pair is
    // still touching and gets Stay, not Exit.
    EXPECT_EQ(Sorted(), (Seen{"A:OnTriggerStay2D", "B:OnTriggerStay2D"}));
    ContactRecorder2D::Log().clear();

    MoveTo(a, -5.0f, 0.0f);
    Step();
    EXPECT_EQ(Sorted(), (Seen{"A:OnTriggerExit2D", "B:OnTriggerExit2D"}));
    ContactRecorder2D::Log().clear();
    // One more step shows that Exit is sent once and that the ended pair leaves nothing to report.
    Step();
    EXPECT_EQ(Lines(), Seen{});
}

TEST_F(Contacts2DTest, APairThatBeginsAndEndsBeforeTheDispatchGetsEnterThenExit)
{
    Box("B", Vector3f(0.0f, 0.0f, 0.0f), kNoBody, true);
    TestBoxCollider2D& a = Box("A", Vector3f(0.2f, 0.0f, 0.0f), kDynamic);
    // The library's step alone begins the contact; the next step ends it before its dispatch.
    PhysicsKit2D::Step(*GetPhysics2DWorld(), kStep);
    MoveTo(a, 5.0f, 0.0f);
    Step();
    // Only the phase is checked: two Enters, then two Exits, with the sides in either order.
    const Seen lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NE(lines[i].find(i < 2 ? "Enter" : "Exit"), std::string::npos) << lines[i];
}

TEST_F(Contacts2DTest, SleepingPairsGetNoStayUntilOneWakes)
{
    Box("Ground", Vector3f(0.0f, 0.0f, 0.0f), kNoBody);
    // The centres are 0.99 apart for boxes of height 1, so they overlap by 0.01 and touch from the
    // start.
    TestBoxCollider2D& resting = Box("Resting", Vector3f(0.0f, 0.99f, 0.0f), kDynamic);
    Rigidbody2D& body = *resting.GetAttachedRigidbody(false);
    // The helper turned gravity off; here it has to hold the box against the ground while it comes
    // to rest.
    body.SetGravityScale(1.0f);
    int steps = 0;
    // The limit of 500 steps, 10 seconds of simulated time, keeps a body that will not sleep from
    // hanging the test. The assertion after the loop tells the two endings apart.
    while (!body.IsSleeping() && steps < 500)
    {
        Step();
        ++steps;
    }
    ASSERT_TRUE(body.IsSleeping());
    ContactRecorder2D::Log().clear();
    Step();
    Step();
    EXPECT_EQ(Lines(), Seen{});

    // The contact lasted through the sleep, so waking resumes with Stay and not with a new Enter.
    body.WakeUp();
    Step();
    EXPECT_EQ(Sorted(), (Seen{"Ground:OnCollisionStay2D", "Resting:OnCollisionStay2D"}));
}

TEST_F(Contacts2DTest, TriggersMeetKinematicBodiesButTwoStaticCollidersNever)
{
    struct Case
    {
        const char* name;
        int triggerBody;
        int otherBody;
        bool otherIsTrigger;
        bool meet;
    };
    // The columns are the trigger's body, the other's body, whether the other is a trigger too,
    // and whether messages are expected. The last two rows have no rigid body on either side, so
    // all their fixtures share the ground body.
    const Case cases[] = {
        {"static trigger, kinematic body", kNoBody, kKinematic, false, true},
        {"kinematic trigger, kinematic body", kKinematic, kKinematic, false, true},
        {"kinematic trigger, static collider", kKinematic, kNoBody, false, true},
        {"static trigger, static collider", kNoBody, kNoBody, false, false},
        {"two static triggers", kNoBody, kNoBody, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ContactRecorder2D::Log().clear();
        TestBoxCollider2D& trigger = Box("Trigger", Vector3f(0.0f, 0.0f, 0.0f), c.triggerBody, true);
        TestBoxCollider2D& other = Box("Other", Vector3f(0.3f, 0.0f, 0.0f), c.otherBody, c.otherIsTrigger);
        Step();
        const Seen entered = Sorted();
        if (c.meet)
        {
            EXPECT_EQ(entered, (Seen{"Other:OnTriggerEnter2D", "Trigger:OnTriggerEnter2D"}));
            ContactRecorder2D::Log().clear();
            // Apart again: the pass ends the pair as the library ends its contacts.
            Rigidbody2D* moving = other.GetAttachedRigidbody(false) != nullptr ? other.GetAttachedRigidbody(false)
                                                                                : trigger.GetAttachedRigidbody(false);
            // At least one side has a body in every row that meets. The other collider's is
            // preferred, and the trigger's is moved when the other is static.
            moving->GetBody()->SetTransform(PhysicsKit2D::Vec2(20.0f, 0.0f), 0.0f);
            Step();
            const Seen left = Sorted();
            EXPECT_EQ(left, (Seen{"Other:OnTriggerExit2D", "Trigger:OnTriggerExit2D"}));
        }
        else
            EXPECT_TRUE(entered.empty());
        // All cases run in one world, so each removes its objects and empties the fixture's list,
        // which would otherwise keep pointers to destroyed objects. The extra step lets the
        // manager deal with the removed pairs before the next case.
        for (GameObject* gameObject : gameObjects)
            DestroyObjectHighLevel(gameObject);
        gameObjects.clear();
        Step();
    }
}

TEST_F(Contacts2DTest, EachSideSeesTheOtherBodyNormalsTowardsItselfAndItsVelocityMinusTheOthers)
{
    TestBoxCollider2D& b = Box("B", Vector3f(0.0f, 0.0f, 0.0f), kKinematic);
    b.GetAttachedRigidbody(false)->GetBody()->SetLinearVelocity(PhysicsKit2D::Vec2(1.0f, 0.0f));
    TestBoxCollider2D& a = Box("A", Vector3f(0.0f, 1.0f, 0.0f), kDynamic);
    a.GetAttachedRigidbody(false)->GetBody()->SetLinearVelocity(PhysicsKit2D::Vec2(0.0f, -3.0f));
    Step();
    ASSERT_EQ(Sorted(), (Seen{"A:OnCollisionEnter2D", "B:OnCollisionEnter2D"}));
    // Which side is told first is not fixed, so the entries are matched by receiver name. The
    // references stay valid because nothing is added to the log after this point.
    const bool aFirst = ContactRecorder2D::Log()[0].receiver == "A";
    const ReceivedContact2D& seenByA = ContactRecorder2D::Log()[aFirst ? 0 : 1];
    const ReceivedContact2D& seenByB = ContactRecorder2D::Log()[aFirst ? 1 : 0];
    EXPECT_EQ(seenByA.other, &b);
    EXPECT_EQ(seenByA.otherBody, b.GetAttachedRigidbody(false));
    EXPECT_EQ(seenByB.other, &a);
    EXPECT_EQ(seenByB.otherBody, a.GetAttachedRigidbody(false));
    EXPECT_GT(seenByA.pointCount, 0);
    // A lies above B: from B towards A is up.
    EXPECT_NEAR(seenByA.normal.x, 0.0f, 1e-4f);
    EXPECT_NEAR(seenByA.normal.y, 1.0f, 1e-4f);
    EXPECT_NEAR(seenByB.normal.y, -1.0f, 1e-4f);
    // vA - vB before the solver: (0, -3) - (1, 0).
    EXPECT_NEAR(seenByA.relativeVelocity.x, -1.0f, 0.05f);
    // A loose bound: the velocities differ by -3 vertically, and a value read after the solver had
    // stopped A would be near 0.
    EXPECT_LT(seenByA.relativeVelocity.y, -2.5f);
    // Exact equality holds because both views come from one record and differ just in sign.
    EXPECT_EQ(seenByB.relativeVelocity.x, -seenByA.relativeVelocity.x);
    EXPECT_EQ(seenByB.relativeVelocity.y, -seenByA.relativeVelocity.y);
}

TEST_F(Contacts2DTest, AColliderOnAChildOfItsBodyIsATargetOfItsOwn)
{
    // Parent and child each have a recorder, but the box is on the child and its fixtures on the
    // parent's body. One touch thus reaches two objects on this side, and with the ground makes
    // three messages.
    GameObject& parent = NewGameObject("Body", nullptr, Vector3f(0.0f, 0.2f, 0.0f));
    AddComponent(parent, ContactRecorder2D::kClassID);
    AddBody(parent).SetGravityScale(0.0f);
    GameObject& child = NewGameObject("Child", &parent, Vector3f(0.0f, 0.2f, 0.0f));
    AddComponent(child, ContactRecorder2D::kClassID);
    TestBoxCollider2D& box = AddBox(child);
    box.isTrigger = true;
    box.Recreate(false, nullptr);
    Box("Ground", Vector3f(0.0f, 0.0f, 0.0f), kNoBody);
    Step();
    // Body first, then the child collider; the ground has no body and is its own target.
    const Seen lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    // The position in the log gives the sending order; the ground's message may come anywhere
    // among the three.
    const size_t body = size_t(std::find(lines.begin(), lines.end(), "Body:OnTriggerEnter2D") - lines.begin());
    const size_t own = size_t(std::find(lines.begin(), lines.end(), "Child:OnTriggerEnter2D") - lines.begin());
    EXPECT_LT(body, own);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Ground:OnTriggerEnter2D"), lines.end());
}

TEST_F(Contacts2DTest, ChangesInACallbackCancelTheRecordOnlyWhenChangesStopCallbacks)
{
    // Runs the same scene with the setting off and on: two messages are expected with it off, one
    // with it on.
    for (const bool changeStops : {false, true})
    {
        SCOPED_TRACE(changeStops);
        settings->SetChangeStopsCallbacks(changeStops);
        ContactRecorder2D::Log().clear();
        TestBoxCollider2D& b = Box("B", Vector3f(0.0f, 0.0f, 0.0f), kDynamic, true);
        TestBoxCollider2D& a = Box("A", Vector3f(0.3f, 0.0f, 0.0f), kDynamic);
        GameObject& other = b.GetGameObject();
        GameObject& own = a.GetGameObject();
        // The first message deactivates both game objects: the trigger's fixtures and both bodies go.
        ContactRecorder2D::OnReceive() = [&](const ReceivedContact2D&) {
            ContactRecorder2D::OnReceive() = nullptr;
            other.SetActive(false);
            own.SetActive(false);
        };
        Step();
        const Seen lines = Lines();
        ASSERT_FALSE(lines.empty());
        // Without the setting the other side's send of the record in hand still goes out.
        EXPECT_EQ(lines.size(), changeStops ? 1u : 2u) << ::testing::PrintToString(lines);
        // Nothing is owed afterwards: the dropped pair ends silently.
        ContactRecorder2D::Log().clear();
        // Activating the objects again must not bring back messages of the dropped pair. They are
        // destroyed before the next step, so their renewed overlap cannot start a new Enter
        // either.
        other.SetActive(true);
        own.SetActive(true);
        for (GameObject* gameObject : gameObjects)
            DestroyObjectHighLevel(gameObject);
        gameObjects.clear();
        Step();
        EXPECT_EQ(Lines(), Seen{});
    }
}

TEST_F(Contacts2DTest, DisablingATouchingColliderEndsItsPairsWithoutExit)
{
    TestBoxCollider2D& b = Box("B", Vector3f(0.0f, 0.0f, 0.0f), kNoBody, true);
    Box("A", Vector3f(0.3f, 0.0f, 0.0f), kDynamic);
    Step();
    ContactRecorder2D::Log().clear();
    // Disabling removes the trigger's fixtures, and the pair is dropped in silence, unlike two
    // boxes that move apart and get Exit. The second step would show a message that was merely
    // delayed.
    b.SetEnabled(false);
    Step();
    Step();
    EXPECT_EQ(Lines(), Seen{});
}

TEST_F(Contacts2DTest, TheTableHashesPairsAndKeepsRecordsAcrossGrowthAndErasure)
{
    // Repeats the mixing steps by hand, so a change to the table's hash shows up here. The
    // arithmetic is on uint32_t, where overflow wraps by definition.
    EXPECT_EQ(ContactTable2D::Hash(ContactKey2D{0, 0}), [] {
        uint32_t h = 0x7ED55D16u;
        h = h ^ 0u ^ (h >> 19) ^ 0xC761C23Cu;
        h = h + (h << 5);
        return (h + 0xE9F8CC1Du) ^ ((h << 9) + 0xACCF6200u);
    }());
    ContactTable2D table;
    EXPECT_EQ(table.GetBucketCount(), 32u);
    for (InstanceID i = 1; i <= 40; ++i)
    {
        bool inserted = false;
        // The touch count serves as a marker: key (7, 1007) holds 7, so a record mixed up during
        // growth would be noticed.
        table.FindOrInsert(ContactKey2D{i, i + 1000}, inserted).touchCount = int32_t(i);
        EXPECT_TRUE(inserted);
    }
    // Forty records do not fit the first 32 buckets at one each, so the table has grown and its
    // records were placed anew.
    EXPECT_EQ(table.GetBucketCount(), 128u);
    for (InstanceID i = 1; i <= 40; ++i)
    {
        ContactRecord2D* record = table.Find(ContactKey2D{i, i + 1000});
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->touchCount, int32_t(i));
        // Every record is checked before it is erased, so the later lookups also run on a table
        // with many erased entries. Keys 1 and 2 stay.
        if (i > 2)
            table.Erase(*record);
    }
    EXPECT_EQ(table.Find(ContactKey2D{3, 1003}), nullptr);
    // With two records left, compacting returns the table to its starting size. Key 2 must still
    // be found with its count of 2 afterwards.
    table.Compact();
    EXPECT_EQ(table.GetBucketCount(), 32u);
    EXPECT_EQ(table.GetSize(), 2u);
    ASSERT_NE(table.Find(ContactKey2D{2, 1002}), nullptr);
    EXPECT_EQ(table.Find(ContactKey2D{2, 1002})->touchCount, 2);
}

} // namespace
