/*
 * Puts small scenes of boxes through the physics manager and checks which collision and trigger
 * messages arrive, at which game object, in what order and with what data. A test builds its
 * objects through the fixture, steps the manager or hands it reports directly, and then reads the
 * shared delivery list that the listener components fill. That list and the listener action live
 * outside the fixture object, so they are reset around each test. The interest mask given to a
 * listener decides whether a lasting trigger overlap goes on to report stays.
 */
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Platform/PhysicsKit/Scene.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Joints/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsKitHost.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Tests/Runtime/Dynamics/DynamicsTestSupport.h"
#include "Tests/Runtime/Dynamics/PhysicsListener.h"
#include "Tests/TestSupport/LogCapture.h"

#include <string>
#include <vector>

using namespace dynamicstest;

namespace
{
class CollisionEventTests : public PhysicsManagerFixture
{
protected:
    void SetUp() override
    {
        PhysicsManagerFixture::SetUp();
        // The list is shared by the tests, so it is emptied here; a test that counts the messages
        // of one later step clears it again itself.
        PhysicsDeliveries().clear();
        PhysicsListenerAction() = nullptr;
    }
    void TearDown() override
    {
        // The action may be a lambda holding references to locals of the test body, which are gone
        // by now. It is dropped before the base class destroys the objects, so nothing sent during
        // destruction can call it.
        PhysicsListenerAction() = nullptr;
        PhysicsManagerFixture::TearDown();
    }

    // A game object with a unit box, a body without gravity when asked, and a listener.
    GameObject& NewListening(const char* name, const Vector3f& position, bool body, uint32_t interest = 2,
                             GameObject* parent = nullptr)
    {
        GameObject& gameObject = NewGameObject(name, parent);
        gameObject.GetTransform().SetPosition(position);
        if (body)
        {
            auto* rigidbody = static_cast<Rigidbody*>(AddComponent(gameObject, Rigidbody::kClassID));
            rigidbody->SetUseGravity(false);
        }
        AddComponent(gameObject, BoxCollider::kClassID);
        auto* listener = static_cast<PhysicsListener*>(AddComponent(gameObject, PhysicsListener::kClassID));
        listener->interest = interest;
        // The mask is written after the component was added, so the game object has to gather its
        // supported messages again. Code that changes the interest later needs the same call.
        gameObject.UpdateSupportedMessages();
        return gameObject;
    }

    static BoxCollider& BoxOf(GameObject& gameObject)
    {
        return *static_cast<BoxCollider*>(gameObject.QueryComponentByClassId(BoxCollider::kClassID));
    }
    // The lookup is dereferenced unchecked, so this is only for game objects that were made with a
    // body.
    static Rigidbody& BodyOf(GameObject& gameObject)
    {
        return *static_cast<Rigidbody*>(gameObject.QueryComponentByClassId(Rigidbody::kClassID));
    }

    // The deliveries as "receiver:message" in order.
    static std::vector<std::string> Sequence()
    {
        // Comparing the whole list checks receivers, order and count at once: a repeated or
        // missing message fails like a wrong one.
        std::vector<std::string> sequence;
        for (const PhysicsDelivery& delivery : PhysicsDeliveries())
            sequence.push_back(std::string(delivery.receiver->GetName()) + ":" + delivery.message);
        return sequence;
    }
};

// Compares component by component, so (5, 0, 0) matches (-5, 0, 0). Two zero vectors also pass,
// which is why the caller checks the size of the normal separately.
void ExpectOpposite(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, -b.x, 1e-6f);
    EXPECT_NEAR(a.y, -b.y, 1e-6f);
    EXPECT_NEAR(a.z, -b.z, 1e-6f);
}
} // namespace

TEST_F(CollisionEventTests, TwoBodiesEachHearOneEnterWithTheSameImpulseSeenFromTheirSide)
{
    GameObject& a = NewListening("a", Vector3f(0.0f, 0.0f, 0.0f), true);
    // Unit boxes with centres 1.5 apart leave a gap of 0.5, which a closes at speed 5 in about 0.1
    // seconds.
    GameObject& b = NewListening("b", Vector3f(1.5f, 0.0f, 0.0f), true);
    BodyOf(a).SetVelocity(Vector3f(5.0f, 0.0f, 0.0f));
    // Stops after the first step that delivers anything, so the list holds the messages of that
    // step alone. The bound of 30 turns a missed contact into a failure instead of an endless
    // loop.
    for (int step = 0; step < 30 && PhysicsDeliveries().empty(); ++step)
        manager->FixedUpdate();
    ASSERT_EQ(Sequence(), (std::vector<std::string>{"a:OnCollisionEnter", "b:OnCollisionEnter"}));
    const PhysicsDelivery& first = PhysicsDeliveries()[0];
    const PhysicsDelivery& second = PhysicsDeliveries()[1];
    EXPECT_EQ(first.other, &BoxOf(b));
    EXPECT_EQ(first.otherBody, &BodyOf(b));
    EXPECT_EQ(second.other, &BoxOf(a));
    EXPECT_EQ(second.otherBody, &BodyOf(a));
    ASSERT_GT(first.contactCount, 0u);
    EXPECT_LE(first.contactCount, 16u);
    EXPECT_GT(Magnitude(first.impulse), 0.0f);
    // The impulse has the same sign for both receivers, while the relative velocity and the normal
    // are turned round for the second one.
    EXPECT_EQ(first.impulse.x, second.impulse.x);
    ExpectOpposite(first.relativeVelocity, second.relativeVelocity);
    ExpectOpposite(first.firstNormal, second.firstNormal);
    EXPECT_NEAR(std::fabs(first.firstNormal.x), 1.0f, 1e-4f);
}

TEST_F(CollisionEventTests, ABodyOnAStaticColliderHearsANullBody)
{
    GameObject& ground = NewListening("ground", Vector3f(0.0f, 0.0f, 0.0f), false);
    GameObject& box = NewListening("box", Vector3f(0.0f, 1.5f, 0.0f), true);
    BodyOf(box).SetVelocity(Vector3f(0.0f, -5.0f, 0.0f));
    for (int step = 0; step < 30 && PhysicsDeliveries().empty(); ++step)
        manager->FixedUpdate();
    ASSERT_EQ(PhysicsDeliveries().size(), 2u);
    for (const PhysicsDelivery& delivery : PhysicsDeliveries())
    {
        // The body in a delivery is that of the other side: the box hears the ground, which has no
        // Rigidbody, and the ground hears the box.
        if (delivery.receiver == &box)
            EXPECT_EQ(delivery.otherBody, nullptr);
        else
            EXPECT_EQ(delivery.otherBody, &BodyOf(box));
    }
    // The loop alone would also pass if the box had heard both messages; this asks for the ground
    // among the receivers, in either order.
    EXPECT_EQ(PhysicsDeliveries()[0].receiver == &ground || PhysicsDeliveries()[1].receiver == &ground, true);
}

TEST_F(CollisionEventTests, ATriggerEnteredAndLeftInOneStepGetsNoStay)
{
    GameObject& zone = NewListening("zone", Vector3f(0.0f, 0.0f, 0.0f), false, 0x200);
    BoxOf(zone).SetIsTrigger(true);
    // At x = 10 the load is far outside the zone, and no step is simulated, so the reports filled
    // in below are the only source of messages.
    GameObject& load = NewListening("load", Vector3f(10.0f, 0.0f, 0.0f), true, 0x200);
    // Both reports of one step as the kit hands them over, in report order.
    PhysicsKit::TriggerPair pairs[2];
    for (PhysicsKit::TriggerPair& pair : pairs)
    {
        pair.triggerShape = BoxOf(zone).GetShape();
        pair.otherShape = BoxOf(load).GetShape();
        pair.triggerShapeIndex = pair.triggerShape->getCreationIndex();
        pair.otherShapeIndex = pair.otherShape->getCreationIndex();
    }
    pairs[0].status = PhysicsKit::kPairNotifyTouchFound;
    pairs[1].status = PhysicsKit::kPairNotifyTouchLost;
    manager->onTrigger(pairs, 2);
    manager->ProcessEvents();
    manager->EraseRemovedTriggerPairs();
    // Both listeners use the mask that brings stays in the next test, so their absence here comes
    // from the lost touch and not from missing interest.
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"zone:OnTriggerEnter", "load:OnTriggerEnter", "zone:OnTriggerExit",
                                                    "load:OnTriggerExit"}));
    EXPECT_EQ(PhysicsDeliveries()[0].other, &BoxOf(load));
    EXPECT_EQ(PhysicsDeliveries()[1].other, &BoxOf(zone));
    // Nothing is left to stay.
    PhysicsDeliveries().clear();
    manager->ProcessEvents();
    EXPECT_TRUE(PhysicsDeliveries().empty());
}

TEST_F(CollisionEventTests, StaysComeEveryStepUntilTheColliderIsDisabledWithoutAnExit)
{
    GameObject& zone = NewListening("zone", Vector3f(0.0f, 0.0f, 0.0f), false, 0x200);
    BoxOf(zone).SetSize(Vector3f(4.0f, 4.0f, 4.0f));
    BoxOf(zone).SetIsTrigger(true);
    // The load starts at the centre of the zone, so the overlap exists from the first step without
    // any motion.
    GameObject& load = NewListening("load", Vector3f(0.0f, 0.0f, 0.0f), true, 0x200);
    manager->FixedUpdate();
    // The first stay arrives in the same step as the enter, after both enters.
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"zone:OnTriggerEnter", "load:OnTriggerEnter", "zone:OnTriggerStay",
                                                    "load:OnTriggerStay"}));
    PhysicsDeliveries().clear();
    manager->FixedUpdate();
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"zone:OnTriggerStay", "load:OnTriggerStay"}));
    PhysicsDeliveries().clear();
    BoxOf(load).SetActiveState(false);
    // Two steps are run so that an exit arriving one step late would be seen as well.
    manager->FixedUpdate();
    manager->FixedUpdate();
    EXPECT_TRUE(PhysicsDeliveries().empty());
    EXPECT_EQ(manager->GetEventBuffers().stayPairs.Size(), 0u);
}

TEST_F(CollisionEventTests, ABodysGameObjectHearsTheTriggersOfEachOfItsColliders)
{
    GameObject& zone = NewListening("zone", Vector3f(0.0f, 0.0f, 0.0f), false);
    BoxOf(zone).SetSize(Vector3f(6.0f, 6.0f, 6.0f));
    BoxOf(zone).SetIsTrigger(true);
    GameObject& vehicle = NewGameObject("vehicle");
    auto* body = static_cast<Rigidbody*>(AddComponent(vehicle, Rigidbody::kClassID));
    body->SetUseGravity(false);
    AddComponent(vehicle, PhysicsListener::kClassID);
    // The wheels span x from -1.5 to 1.5, inside the zone's -3 to 3. They have neither body nor
    // listener of their own, so their messages must go to the vehicle that holds the body.
    for (float x : {-1.0f, 1.0f})
    {
        GameObject& wheel = NewGameObject("wheel", &vehicle);
        wheel.GetTransform().SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
        AddComponent(wheel, BoxCollider::kClassID);
    }
    manager->FixedUpdate();
    // Enters are counted per collider, not per body: two wheels give two pairs, and each pair is
    // heard on both sides.
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"zone:OnTriggerEnter", "vehicle:OnTriggerEnter", "zone:OnTriggerEnter",
                                                    "vehicle:OnTriggerEnter"}));
}

TEST_F(CollisionEventTests, ImmediateDestructionIsRefusedInsideAHandler)
{
    GameObject& zone = NewListening("zone", Vector3f(0.0f, 0.0f, 0.0f), false);
    BoxOf(zone).SetSize(Vector3f(4.0f, 4.0f, 4.0f));
    BoxOf(zone).SetIsTrigger(true);
    GameObject& load = NewListening("load", Vector3f(0.0f, 0.0f, 0.0f), true);
    // The id is taken beforehand, so the check after the step can look the box up without touching
    // a pointer that might be stale.
    const InstanceID boxID = BoxOf(load).GetInstanceID();
    PhysicsListenerAction() = [&](PhysicsListener& listener, const PhysicsDelivery&) {
        if (listener.GetGameObjectPtr() == &load)
            DestroyObjectHighLevel(&BoxOf(load));
    };
    LogCapture log;
    manager->FixedUpdate();
    EXPECT_NE(log.Text().find("Destroying components immediately is not permitted during physics trigger/contact, "
                              "animation event callbacks or OnValidate. You must use Destroy instead."),
              std::string::npos);
    EXPECT_NE(FindObjectInInstanceIDMap(boxID), nullptr);
    // The ban must end with the step.
    EXPECT_FALSE(IsImmediateDestructionDisabled());
}

TEST_F(CollisionEventTests, SteadyStepsWithTheirReportsAllocateNothing)
{
    // A box resting on the ground in a trigger zone, everyone listening to stays, and a hinge.
    GameObject& ground = NewListening("ground", Vector3f(0.0f, 0.0f, 0.0f), false, 0x201);
    BoxOf(ground).SetSize(Vector3f(20.0f, 1.0f, 20.0f));
    GameObject& zone = NewListening("zone", Vector3f(0.0f, 1.0f, 0.0f), false, 0x201);
    BoxOf(zone).SetSize(Vector3f(4.0f, 4.0f, 4.0f));
    BoxOf(zone).SetIsTrigger(true);
    // The ground's top is at 0.5 and so is the bottom of this box, so it rests from the start.
    GameObject& box = NewListening("box", Vector3f(0.0f, 1.0f, 0.0f), true, 0x201);
    BodyOf(box).SetUseGravity(true);
    GameObject& swing = NewListening("swing", Vector3f(5.0f, 3.0f, 0.0f), true, 0x201);
    BodyOf(swing).SetUseGravity(true);
    AddComponent(swing, Mirel::HingeJoint::kClassID);
    // These steps let the buffers reach their working size before the counters are read.
    for (int step = 0; step < 60; ++step)
        manager->FixedUpdate();
    PhysicsDeliveries().clear();
    // The test's own list would otherwise grow during the measured steps, and its allocations
    // could be mistaken for those of the engine.
    PhysicsDeliveries().reserve(4096);
    const uint64_t engineBefore = GetThreadAllocationCount();
    const uint64_t kitBefore = GetPhysicsKitHost().allocator.GetAllocationCount();
    for (int step = 0; step < 30; ++step)
        manager->FixedUpdate();
    EXPECT_EQ(GetThreadAllocationCount(), engineBefore);
    EXPECT_EQ(GetPhysicsKitHost().allocator.GetAllocationCount(), kitBefore);
    // The steps did report: stays of the resting box and of the zone.
    EXPECT_GE(PhysicsDeliveries().size(), 60u);
}

TEST_F(CollisionEventTests, AStayListenerAddedAfterTheEnterHearsStaysFromTheNextStep)
{
    GameObject& zone = NewListening("zone", Vector3f(0.0f, 0.0f, 0.0f), false, 2);
    BoxOf(zone).SetSize(Vector3f(4.0f, 4.0f, 4.0f));
    BoxOf(zone).SetIsTrigger(true);
    GameObject& load = NewListening("load", Vector3f(0.0f, 0.0f, 0.0f), true, 2);
    manager->FixedUpdate();
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"zone:OnTriggerEnter", "load:OnTriggerEnter"}));
    // Without interest in stays no stay pair is kept, though the overlap lasts.
    EXPECT_EQ(manager->GetEventBuffers().stayPairs.Size(), 0u);
    // The body's game object comes to want stays.
    auto* listener = static_cast<PhysicsListener*>(load.QueryComponentByClassId(PhysicsListener::kClassID));
    listener->interest = 0x200;
    load.UpdateSupportedMessages();
    PhysicsDeliveries().clear();
    manager->FixedUpdate();
    // No second enter comes, so the overlap was still known. The zone's interest is unchanged and
    // it hears the stay too: interest on one side is enough for both.
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"zone:OnTriggerStay", "load:OnTriggerStay"}));
}
