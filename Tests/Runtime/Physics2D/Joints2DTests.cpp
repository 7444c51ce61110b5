#include "Platform/PhysicsKit2D/PhysicsKit2D.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Tests/Runtime/Physics2D/Physics2DTestSupport.h"
#include "Tests/Runtime/Physics2D/TestJoint2D.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace joints2dtest
{
using namespace physics2dtest;

constexpr float kDt = 0.02f;
const float kInf = std::numeric_limits<float>::infinity();

class Rigidbody2DJointTest : public Physics2DFixture
{
protected:
    void TearDown() override
    {
        TestJoint2D::Breaks().clear();
        TestJoint2D::OnBreak() = nullptr;
        Physics2DFixture::TearDown();
    }
    // A body of mass 1 welded to the ground (or to `connected`) at its origin plus `offset`.
    TestJoint2D& Hang(GameObject& gameObject, float breakForce, float breakTorque, Vector2f offset = Vector2f(0, 0),
                      Rigidbody2D* connected = nullptr)
    {
        AddBody(gameObject);
        TestJoint2D& joint = *static_cast<TestJoint2D*>(AddComponent(gameObject, TestJoint2D::kClassID));
        joint.breakForce = breakForce;
        joint.breakTorque = breakTorque;
        joint.anchorOffset = offset;
        joint.connected = connected;
        // Made again with the settings above.
        joint.RecreateJoint();
        joint.recreations = 0;
        return joint;
    }
    static bool Exists(InstanceID id) { return FindObjectInInstanceIDMap(id) != nullptr; }
};

TEST_F(Rigidbody2DJointTest, AJointBreaksOnceItsReactionPassesALimitAndGoesAfterItsMessage)
{
    // Gravity on a mass of 1 pulls about 9.81 on the weld; an anchor one unit aside adds as much
    // torque.
    struct Case
    {
        const char* name;
        float breakForce, breakTorque;
        Vector2f offset;
        float dt;
        bool breaks;
    } const cases[] = {
            {"force above its limit", 5.0f, kInf, {0, 0}, kDt, true},
            {"force within its limit", 20.0f, kInf, {0, 0}, kDt, false},
            {"torque above its limit", kInf, 5.0f, {1, 0}, kDt, true},
            {"no torque at the centre", kInf, 5.0f, {0, 0}, kDt, false},
            {"unbreakable", kInf, kInf, {1, 0}, kDt, false},
            {"a step too short to judge", 5.0f, 5.0f, {1, 0}, 0.00005f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestJoint2D::Breaks().clear();
        GameObject& hanging = NewGameObject(c.name, nullptr, Vector3f(0.0f, 3.0f, 0.0f));
        TestJoint2D& joint = Hang(hanging, c.breakForce, c.breakTorque, c.offset);
        ASSERT_NE(joint.GetLibraryJoint(), nullptr);
        const InstanceID id = joint.GetInstanceID();
        manager->Step(c.dt);
        if (c.breaks)
        {
            ASSERT_EQ(TestJoint2D::Breaks().size(), 1u);
            EXPECT_EQ(TestJoint2D::Breaks()[0].receiver, c.name);
            EXPECT_EQ(TestJoint2D::Breaks()[0].joint, static_cast<const Object*>(&joint));
            EXPECT_FALSE(Exists(id));
            EXPECT_NE(hanging.QueryComponent<Rigidbody2D>(), nullptr);
            // Free now: the body falls.
            for (int step = 0; step < 10; ++step)
                manager->Step(kDt);
            EXPECT_LT(hanging.GetTransform().GetPosition().y, 2.9f);
            EXPECT_TRUE(TestJoint2D::Breaks().size() == 1u);
        }
        else
        {
            for (int step = 0; step < 10; ++step)
                manager->Step(c.dt);
            EXPECT_TRUE(TestJoint2D::Breaks().empty());
            ASSERT_TRUE(Exists(id));
            EXPECT_NE(joint.GetLibraryJoint(), nullptr);
            EXPECT_NEAR(hanging.GetTransform().GetPosition().y, 3.0f, 0.05f);
        }
    }
}

TEST_F(Rigidbody2DJointTest, AHandlerCannotDestroyTheBreakingJointAtOnceAndItStillGoes)
{
    GameObject& hanging = NewGameObject("Hanging", nullptr, Vector3f(0.0f, 3.0f, 0.0f));
    TestJoint2D& joint = Hang(hanging, 5.0f, kInf);
    const InstanceID id = joint.GetInstanceID();
    GameObject& other = NewGameObject("Other", nullptr, Vector3f(5.0f, 3.0f, 0.0f));
    TestJoint2D& otherJoint = Hang(other, 5.0f, kInf);
    const InstanceID otherId = otherJoint.GetInstanceID();
    // The first handler tries to destroy its own joint and the other breaking one at once.
    TestJoint2D::OnBreak() = [&](TestJoint2D& receiver) {
        if (&receiver == &joint)
        {
            DestroyObjectHighLevel(&joint);
            DestroyObjectHighLevel(&otherJoint);
        }
    };
    LogCapture log;
    manager->Step(kDt);
    EXPECT_NE(log.Text().find("Destroying components immediately is not permitted"), std::string::npos);
    // Both got their message, in the list's order, and both are gone.
    ASSERT_EQ(TestJoint2D::Breaks().size(), 2u);
    EXPECT_EQ(TestJoint2D::Breaks()[0].receiver, "Hanging");
    EXPECT_EQ(TestJoint2D::Breaks()[1].receiver, "Other");
    EXPECT_FALSE(Exists(id));
    EXPECT_FALSE(Exists(otherId));
}

TEST_F(Rigidbody2DJointTest, BodiesTellTheirJointsOfDirectMovesResetsAndTheirDestruction)
{
    GameObject& anchor = NewGameObject("Anchor", nullptr, Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& anchorBody = AddBody(anchor);
    anchorBody.SetIsKinematic(true);
    GameObject& hanging = NewGameObject("Hanging", nullptr, Vector3f(0.0f, -2.0f, 0.0f));
    TestJoint2D& joint = Hang(hanging, kInf, kInf, Vector2f(0.0f, 2.0f), &anchorBody);
    ASSERT_NE(joint.GetLibraryJoint(), nullptr);

    // A move of the transform: the joint is remade, once per body told.
    hanging.GetTransform().SetPosition(Vector3f(1.0f, -2.0f, 0.0f));
    EXPECT_EQ(joint.recreations, 1);
    EXPECT_NE(joint.GetLibraryJoint(), nullptr);
    anchor.GetTransform().SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(joint.recreations, 2);

    // The manager's own write-back is not a move.
    manager->Step(kDt);
    EXPECT_EQ(joint.recreations, 2);

    // A pose the solver lost is reset, and the joint remade: the weld carried the lost value to
    // the anchor too (a kinematic body's zero inverse mass times it), so both bodies are reset and
    // each tells the joint.
    hanging.QueryComponent<Rigidbody2D>()->GetBody()->SetTransform(
            PhysicsKit2D::Vec2(std::numeric_limits<float>::quiet_NaN(), 0.0f), 0.0f);
    manager->Step(kDt);
    EXPECT_EQ(joint.recreations, 4);
    EXPECT_EQ(hanging.GetTransform().GetPosition().x, 0.0f);
    EXPECT_EQ(anchor.GetTransform().GetPosition().x, 0.0f);
    EXPECT_NE(joint.GetLibraryJoint(), nullptr);

    // The connected body goes: the joint drops its library joint first, and the steps go on.
    DestroyObjectHighLevel(&anchorBody);
    EXPECT_EQ(joint.bodiesDestroyed, 1);
    EXPECT_EQ(joint.GetLibraryJoint(), nullptr);
    EXPECT_EQ(GetPhysics2DWorld()->GetJointCount(), 0);
    manager->Step(kDt);
    EXPECT_TRUE(TestJoint2D::Breaks().empty());
}

// A participant that records its steps, and may leave the manager's list in one.
struct RecordingParticipant : Physics2DStepParticipant
{
    bool IsStepEnabled() const override { return enabled; }
    void Step2D(float dt) override
    {
        steps.push_back(dt);
        if (watched != nullptr)
            seenY.push_back(watched->GetTransform().GetPosition().y);
        if (leaves)
            owner->RemoveStepParticipant(*this);
    }
    bool enabled = true;
    bool leaves = false;
    Physics2DManager* owner = nullptr;
    GameObject* watched = nullptr;
    std::vector<float> steps;
    std::vector<float> seenY;
};

TEST_F(Rigidbody2DJointTest, StepParticipantsAreCalledWhenEnabledAfterTheWriteBack)
{
    GameObject& falling = NewGameObject("Falling", nullptr, Vector3f(0.0f, 5.0f, 0.0f));
    Rigidbody2D& body = AddBody(falling);
    RecordingParticipant leaving, disabled, watching;
    leaving.leaves = true;
    leaving.owner = manager;
    disabled.enabled = false;
    watching.watched = &falling;
    for (RecordingParticipant* participant : {&leaving, &disabled, &watching})
    {
        manager->AddStepParticipant(*participant);
        manager->AddStepParticipant(*participant); // once only
    }
    manager->Step(kDt);
    manager->Step(kDt);
    EXPECT_EQ(leaving.steps, std::vector<float>{kDt});
    EXPECT_TRUE(disabled.steps.empty());
    ASSERT_EQ(watching.steps, (std::vector<float>{kDt, kDt}));
    // The transform a participant sees is the step's written pose.
    EXPECT_FLOAT_EQ(watching.seenY[1], body.GetBody()->GetPosition().y);
    EXPECT_LT(watching.seenY[1], watching.seenY[0]);
    manager->RemoveStepParticipant(disabled);
    manager->RemoveStepParticipant(watching);
}
} // namespace joints2dtest
