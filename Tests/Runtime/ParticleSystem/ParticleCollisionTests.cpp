// Particle collisions: the plane response, world detection through a batched cast under the
// budget with its cell cache, the 2D cast's limits, "OnParticleCollision" per body, and the
// collision and death sub-emitters. Systems are stepped by hand against a scripted physics.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Modules/IPhysics2D.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/CollisionEvents.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/TestSupport/EngineClassesEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// One message as the handler saw it: the game object that was told, and the one the payload
// pointed at. Tests compare whole lists of these, so the order of delivery counts as well as the
// pairs.
struct Delivery
{
    GameObject* receiver;
    GameObject* other;
};
// Global because the handler is a plain function with no fixture to reach. The fixture's
// constructor empties it, so a test starts with no deliveries of the one before.
std::vector<Delivery> g_Deliveries;
// Optional hook that lets a test act in the middle of a delivery. It may capture a test's locals
// by reference, which is why the fixture resets it when it is torn down.
std::function<void()> g_OnDelivery;

void RecordCollision(Object& receiver, int32_t, MessagePayload& data)
{
    // The cast to Component holds because the handler is registered for Transform. The record is
    // made before the hook runs, so a hook that disturbs the system can't lose the delivery that
    // set it off.
    g_Deliveries.push_back({static_cast<Component&>(receiver).GetGameObjectPtr(), static_cast<GameObject*>(data.value.pointer)});
    if (g_OnDelivery)
        g_OnDelivery();
}

class CollisionEnvironment : public EngineClassesEnvironment
{
    // Every game object hears the message through its transform.
    void RegisterHandlers() override
    {
        RegisterClassMessageHandler(Transform::kClassID, kOnParticleCollision, &RecordCollision, GameObject::kClassID);
    }
};
// Runs during static initialisation, since GoogleTest must know its environments before the tests
// are run. GoogleTest owns the object and deletes it, and the pointer is kept just to have
// something to initialise.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new CollisionEnvironment);

// A floor at y = 0 facing up: a segment that starts above it and ends on or below it hits it
// where it crosses. Bodies by x: below 0 the first, else the second. Records every batch.
class FloorRaycast : public IRaycast
{
public:
    // Hits are packed at the front of results and tied back to their segments by segmentIndex, so
    // a miss leaves no gap. The caller must provide room for one hit per segment.
    size_t BatchedRaycast(const dynamic_array<RaycastSegment>& segments, BatchedRaycastHit* results, int32_t, bool,
                          int32_t, QueryTriggerInteraction, bool) override
    {
        // Copied before any test is made, so a batch without a hit is recorded too and the number
        // of batches equals the number of calls.
        batches.emplace_back(segments.begin(), segments.end());
        size_t n = 0;
        for (size_t k = 0; k < segments.size(); ++k)
        {
            const RaycastSegment& s = segments[k];
            // Start strictly above and end on or below also keeps the divisor below positive. A
            // segment of zero length or one going upwards can't pass.
            if (!(s.start.y > 0.0f && s.end.y <= 0.0f))
                continue;
            // Share of the segment that lies above the floor: from y = 0.5 to y = -0.5 it is 0.5 /
            // 1.0 = 0.5, halfway.
            const float t = s.start.y / (s.start.y - s.end.y);
            BatchedRaycastHit& hit = results[n++];
            hit.segmentIndex = int32_t(k);
            hit.point = s.start + (s.end - s.start) * t;
            hit.normal = Vector3f(0, 1, 0);
            // Chosen by where the floor is hit, not by where the segment starts; a hit at exactly
            // x = 0 goes to the second body.
            hit.colliderInstanceID = hit.point.x < 0.0f ? colliders[0] : colliders[1];
            hit.bodyInstanceID = hit.point.x < 0.0f ? bodies[0] : bodies[1];
        }
        return n;
    }
    bool Raycast(const Ray&, int32_t, QueryTriggerInteraction, RaycastHit&, float) override { return false; }
    dynamic_array<RaycastHit>& RaycastAll(const Ray&, int32_t, QueryTriggerInteraction, dynamic_array<RaycastHit>& hits,
                                          float) override
    {
        return hits;
    }
    GameObject* GetHitOwner(const RaycastHit&) override { return nullptr; }

    std::vector<std::vector<RaycastSegment>> batches;
    // Plain numbers suffice where nobody looks the ids up. The message tests replace them with
    // instance ids of real transforms, so that a hit leads to a game object.
    int32_t colliders[2] = {11, 13};
    int32_t bodies[2] = {11, 13};
};

struct CollisionFixture : testing::Test
{
    // The installed interfaces are read before they are replaced, so the destructor can put them
    // back for tests that run later in the same process.
    CollisionFixture()
    {
        installed = GetRaycastInterface();
        SetRaycastInterface(&raycast);
        // The engine's 2D module is installed at start-up; these tests choose their own.
        installed2D = GetPhysics2DModule();
        SetPhysics2DModule(nullptr);
        g_Deliveries.clear();
        g_OnDelivery = nullptr;
    }
    ~CollisionFixture() override
    {
        // Put back here because the scripted physics is a member and is gone once this destructor
        // has finished; the global pointer would then dangle.
        SetRaycastInterface(installed);
        SetPhysics2DModule(installed2D);
        g_OnDelivery = nullptr;
        for (GameObject* gameObject : objects)
            if (gameObject != nullptr)
                DestroyObjectHighLevel(gameObject);
    }

    GameObject& MakeObject(const char* name, const char* component = nullptr)
    {
        GameObject& gameObject = CreateGameObject(name, "Transform", component, nullptr);
        // The fixture destroys what is listed here. A test that destroys an object itself must
        // null its entry, or the destructor would destroy it a second time.
        objects.push_back(&gameObject);
        return gameObject;
    }
    // A particle of size 0 that lives for 10 s at the given age.
    static size_t Add(ParticleStore& store, const Vector3f& position, const Vector3f& velocity, float agePercent = 0.0f)
    {
        const size_t i = store.GetParticleCount();
        store.Resize(i + 1);
        store.position[i] = position;
        store.velocity[i] = velocity;
        // With no animated part, the velocity a test passes in is the whole motion of the
        // particle.
        store.animatedVelocity[i] = Vector3f(0, 0, 0);
        store.agePercent[i] = agePercent;
        // The inverse of 10 s, so one percent of age is 0.1 s and an age of 50 means 5 s lived.
        store.invStartLifetime[i] = 0.1f;
        // Without size there is no radius to keep the particle off a surface, so the expected
        // contacts lie on the plane itself.
        store.size[i] = 0.0f;
        store.randomSeed[i] = uint32_t(i);
        return i;
    }
    // A world-collision module in world space.
    static CollisionModule& World(ParticleSystem& system, int32_t quality)
    {
        // In world space the stored positions are world positions, and the recorded segments can
        // be compared with them directly.
        system.GetMainParameters().moveWithTransform = false;
        CollisionModule& collision = system.GetCollisionModule();
        collision.enabled = true;
        collision.type = 1;
        // As the tests below show, 0 casts every particle in every step, while 1 casts as many as
        // the budget allows and looks the others up in the cell cache.
        collision.quality = quality;
        return collision;
    }
    // One collision step of 0.1 s under a fresh frame's budget.
    static void Step(ParticleSystem& system, int64_t budget, float dt = 0.1f)
    {
        system.GetPlayState().collisionBudget = budget;
        StepAgain(system, dt);
    }
    // Leaves the budget as the last step left it, so a call after Step acts as a second step of
    // the same frame.
    static void StepAgain(ParticleSystem& system, float dt = 0.1f)
    {
        // Runs the collision module alone: nothing moves or ages the particles first. A position
        // is therefore where the particle ends the step, and its start is found by going back
        // along the velocity. At y = -0.5 with speed -10 and 0.1 s it started at y = 0.5.
        system.GetCollisionModule().Update(system.GetMainParameters(), system.GetPlayState(), system.GetStore(), 0, dt);
    }

    FloorRaycast raycast;
    IRaycast* installed = nullptr; // the physics' own, put back afterwards
    IPhysics2D* installed2D = nullptr;
    std::vector<GameObject*> objects;
};

// ---- planes -------------------------------------------------------------------------------------

struct PlaneFixture : CollisionFixture
{
    // A plane slot holding a transform whose up axis, rotated, is the normal.
    void SetPlane(int slot, const Vector3f& position, const Quaternionf& rotation)
    {
        Transform& transform = MakeObject("plane").GetTransform();
        transform.SetPosition(position);
        transform.SetRotation(rotation);
        // The slot keeps an instance id, not a pointer, so the object has to exist when the planes
        // are prepared. The fixture's list keeps it until the test is over.
        system.GetCollisionModule().planes[slot] = PPtr<Transform>(transform.GetInstanceID());
    }
    void StepPlanes()
    {
        CollisionModule& collision = system.GetCollisionModule();
        collision.enabled = true;
        // The planes pass through the play state in a fixed order: prepared from the slots,
        // brought into the particles' space, used by the step, then freed. Doing all of it per
        // call lets a test change slots between steps.
        collision.PreparePlanes(system.GetMainParameters(), system.GetPlayState());
        collision.TransformPlanesToLocal(system.GetMainParameters(), system.GetPlayState());
        StepAgain(system);
        CollisionModule::FreePlanes(system.GetPlayState());
    }

    ParticleSystem system{kMemParticles};
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// The contact is found by going back along the velocity to the plane: 0.5 / 3 = 1/6 s, which puts
// x at 1 - 2/6 = 2/3. That is longer than the step of 0.1 s, so the way back isn't limited to the
// step. The particle then spends the same 1/6 s moving with its new velocity.
TEST_F(PlaneFixture, BounceAndDampenShapeTheReflectionAtTheContact)
{
    // A particle half a unit under the floor moving (2, -3): its contact lies at (2/3, 0).
    struct Case
    {
        float bounce, dampen;
        Vector3f position, velocity;
    };
    // The last case traced: bounce 0.5 turns the normal part -3 into 1.5, then dampen 0.5 halves
    // the whole velocity to (1, 0.75). A sixth of a second of that from (2/3, 0) adds (1/6,
    // 0.125).
    const Case cases[] = {
        {1.0f, 0.0f, {1.0f, 0.5f, 0.0f}, {2.0f, 3.0f, 0.0f}}, // normal part reversed, same size
        {0.0f, 0.0f, {1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}}, // normal part gone
        {1.0f, 1.0f, {2.0f / 3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, // resting at the contact
        {0.5f, 0.5f, {2.0f / 3.0f + 1.0f / 6.0f, 0.125f, 0.0f}, {1.0f, 0.75f, 0.0f}},
    };
    SetPlane(0, Vector3f(0, 0, 0), Quaternionf::identity());
    for (const Case& c : cases)
    {
        // The step before moved and turned the particle, so each case starts from an empty store.
        system.GetStore().Resize(0);
        Add(system.GetStore(), Vector3f(1.0f, -0.5f, 0.0f), Vector3f(2.0f, -3.0f, 0.0f));
        system.GetCollisionModule().m_Bounce.SetScalar(c.bounce);
        system.GetCollisionModule().m_Dampen.SetScalar(c.dampen);
        StepPlanes();
        ASSERT_EQ(system.GetParticleCount(), 1u);
        ExpectNear(system.GetStore().position[0], c.position, "position");
        ExpectNear(system.GetStore().velocity[0], c.velocity, "velocity");
    }
}

TEST_F(PlaneFixture, OfTwoCatchingPlanesTheLowerSlotIsUsedAndEmptySlotsCatchNothing)
{
    ParticleStore& store = system.GetStore();
    Add(store, Vector3f(-0.5f, -0.5f, 0.0f), Vector3f(-1.0f, -1.0f, 0.0f));
    StepPlanes(); // every slot empty
    ExpectNear(store.velocity[0], Vector3f(-1, -1, 0), "no plane");
    EXPECT_EQ(system.GetCollisionModule().GetLastStepCounts().planeHits, 0u);
    // Slot 3 faces +x through the origin, slot 1 is the floor: both catch the particle.
    const float h = std::sqrt(0.5f);
    // A quarter turn of -90 degrees about z takes the up axis (0, 1, 0) to (1, 0, 0). The higher
    // slot is filled first, so the result can't come from the order of filling.
    SetPlane(3, Vector3f(0, 0, 0), Quaternionf(0.0f, 0.0f, -h, h));
    SetPlane(1, Vector3f(0, 0, 0), Quaternionf::identity());
    StepPlanes();
    // The floor alone turns (-1, -1) into (-1, 1). The other plane alone would give (1, -1) and
    // both in turn (1, 1), so this value tells the three apart.
    ExpectNear(store.velocity[0], Vector3f(-1, 1, 0), "floor");
}

TEST_F(PlaneFixture, PlanesOfALocalSystemStayInTheWorldWhenTheEmitterMoves)
{
    // The emitter is 5 units up: the world floor lies 5 units below its particles' origin.
    system.GetMainParameters().moveWithTransform = true;
    system.GetPlayState().localToWorld.SetTranslate(Vector3f(0, 5, 0));
    // The matrices are set by hand and have to stay each other's inverse, because nothing here
    // derives one from the other.
    system.GetPlayState().worldToLocal.SetTranslate(Vector3f(0, -5, 0));
    SetPlane(0, Vector3f(0, 0, 0), Quaternionf::identity());
    ParticleStore& store = system.GetStore();
    Add(store, Vector3f(0, -4.5f, 0), Vector3f(0, -1, 0)); // above the floor
    Add(store, Vector3f(0, -5.5f, 0), Vector3f(0, -1, 0)); // below it
    // Local y = -4.5 is world y = 0.5, above the floor. If the plane kept its world position while
    // the particles stayed local, both would count as below it and both would bounce.
    StepPlanes();
    ExpectNear(store.velocity[0], Vector3f(0, -1, 0), "above");
    ExpectNear(store.velocity[1], Vector3f(0, 1, 0), "below");
}

TEST_F(PlaneFixture, LifetimeLostAndTheKillSpeedDecideWhoDies)
{
    struct Case
    {
        float energyLoss, minKillSpeed, agePercent;
        size_t survivors;
    };
    // A loss of 1 adds the full lifetime, 100 percent, to the age: from 10 it becomes 110 and the
    // particle dies, from 0 it becomes exactly 100 and it survives. With no plane damping the
    // speed is still 3 after the bounce, so a kill speed of 3 spares it and 3.01 doesn't.
    const Case cases[] = {
        {1.0f, 0.0f, 10.0f, 0}, // past the end of its life
        {1.0f, 0.0f, 0.0f, 1},  // exactly at the end: lives on for the step
        {0.0f, 0.0f, 10.0f, 1}, // no kill speed never kills
        {0.0f, 3.0f, 10.0f, 1}, // exactly the kill speed after the response
        {0.0f, 3.01f, 10.0f, 0},
    };
    SetPlane(0, Vector3f(0, 0, 0), Quaternionf::identity());
    for (const Case& c : cases)
    {
        system.GetStore().Resize(0);
        Add(system.GetStore(), Vector3f(0, -0.1f, 0), Vector3f(0, -3, 0), c.agePercent);
        system.GetCollisionModule().m_EnergyLossOnCollision.SetScalar(c.energyLoss);
        system.GetCollisionModule().minKillSpeed = c.minKillSpeed;
        StepPlanes();
        EXPECT_EQ(system.GetParticleCount(), c.survivors) << c.energyLoss << " " << c.minKillSpeed << " " << c.agePercent;
    }
}

TEST_F(PlaneFixture, AKillMovesTheLastParticleInWhichIsThenTestedWithItsOwnPlane)
{
    SetPlane(0, Vector3f(0, 0, 0), Quaternionf::identity());
    system.GetCollisionModule().minKillSpeed = 2.0f;
    ParticleStore& store = system.GetStore();
    Add(store, Vector3f(0, -0.1f, 0), Vector3f(0, -1, 0)); // slow: dies
    Add(store, Vector3f(0, 1.0f, 0), Vector3f(0, -9, 0));  // above the floor: untouched
    Add(store, Vector3f(0, -0.1f, 0), Vector3f(0, -5, 0)); // moved into slot 0, bounces
    StepPlanes();
    ASSERT_EQ(system.GetParticleCount(), 2u);
    // The kill fills slot 0 with the last particle, so the same index must be tested again before
    // going on. Otherwise this one would keep its velocity of (0, -5, 0) and pass through the
    // floor for a step.
    ExpectNear(store.velocity[0], Vector3f(0, 5, 0), "moved in");
    ExpectNear(store.velocity[1], Vector3f(0, -9, 0), "untouched");
}

// ---- sub-emitters -------------------------------------------------------------------------------

// A parent with one collision and one death sub-system, each a burst of two per event.
struct SubEmitterFixture : PlaneFixture
{
    SubEmitterFixture()
    {
        for (ParticleSystem* sub : {&onCollision, &onDeath})
        {
            sub->GetShapeModule().enabled = false;
            EmissionModule& emission = sub->GetEmissionModule();
            // Without a rate, and with equal burst limits, an event makes exactly two particles
            // whatever the random draws are.
            emission.rate.SetScalar(0.0f);
            emission.m_BurstCount = 1;
            emission.burstMinCount[0] = emission.burstMaxCount[0] = 2;
        }
        system.GetSubModule().enabled = true;
        subSystems.systems[kSubEmitterCollision][0] = &onCollision;
        subSystems.systems[kSubEmitterDeath][0] = &onDeath;
        // The counts say how many entries of each kind are filled and have to be kept in step with
        // the table by hand.
        subSystems.counts[kSubEmitterCollision] = subSystems.counts[kSubEmitterDeath] = 1;
        SetPlane(0, Vector3f(0, 0, 0), Quaternionf::identity());
    }
    // The body runs before the members are destroyed, so the tables are freed while the
    // sub-systems they refer to still exist.
    ~SubEmitterFixture() override { system.FreeSubEmitterTables(); }

    ParticleSystem onCollision{kMemParticles};
    ParticleSystem onDeath{kMemParticles};
    SubEmitterSystems subSystems;
};

TEST_F(SubEmitterFixture, ACollisionKillFiresTheCollisionSubEmittersBeforeTheDeathOnes)
{
    ParticleSystemPlayState& state = system.GetPlayState();
    // Deferring turns each event into a queued record whose order can be read. It is set before
    // PrepareSubEmissions, which gives the queue its capacity.
    state.deferSubEmissions = true;
    system.PrepareSubEmissions(subSystems, false, 0.1f);
    // At age 50 the loss of a whole lifetime leads to 150 percent, so this one contact is both a
    // collision and a death.
    system.GetCollisionModule().m_EnergyLossOnCollision.SetScalar(1.0f);
    Add(system.GetStore(), Vector3f(0, -0.1f, 0), Vector3f(0, -3, 0), 50.0f);
    StepPlanes();
    EXPECT_EQ(system.GetParticleCount(), 0u);
    ASSERT_EQ(state.pendingSubEmissionCount, 2);
    EXPECT_EQ(state.pendingSubEmissions[0].subEmitterType, kSubEmitterCollision);
    EXPECT_EQ(state.pendingSubEmissions[1].subEmitterType, kSubEmitterDeath);
    // Playing back the queue emits into the sub-systems' own stores, two particles for each
    // record.
    system.ProcessPendingSubEmissions(subSystems);
    EXPECT_EQ(onCollision.GetParticleCount(), 2u);
    EXPECT_EQ(onDeath.GetParticleCount(), 2u);
}

TEST_F(CollisionFixture, QueuedSubEmissionsOfADestroyedSubSystemAreDropped)
{
    ParticleSystem& parent = *MakeObject("parent", "ParticleSystem").QueryComponent<ParticleSystem>();
    GameObject& subObject = MakeObject("sub", "ParticleSystem");
    ParticleSystem& sub = *subObject.QueryComponent<ParticleSystem>();
    sub.GetEmissionModule().m_BurstCount = 1;
    sub.GetEmissionModule().burstMinCount[0] = sub.GetEmissionModule().burstMaxCount[0] = 2;
    parent.GetSubModule().enabled = true;
    // The slot holds a reference by id. The count asserted below shows that slot 4 is one of the
    // death slots.
    parent.GetSubModule().subEmitters[4] = PPtr<ParticleSystem>(sub.GetInstanceID());
    parent.GetPlayState().deferSubEmissions = true;
    parent.PrepareForUpdate(false, 0.1f);
    ASSERT_EQ(parent.GetPlayState().deathSubEmitterCount, 1);
    size_t count = 1;
    Add(parent.GetStore(), Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // Killing the particle directly queues its death without a full update, which leaves a gap
    // before FinishUpdate in which the sub-system can be destroyed.
    ParticleSystem::KillParticle(parent.GetMainParameters(), parent.GetPlayState(), parent.GetStore(), 0, count);
    ASSERT_EQ(parent.GetPlayState().pendingSubEmissionCount, 1);
    // From here on the reference sub dangles and must not be used. The queued record has to be
    // resolved again when it is played back.
    DestroyObjectHighLevel(&subObject);
    objects.back() = nullptr;
    // The record is taken off the queue even though it can't emit, so it doesn't come back in a
    // later frame.
    parent.FinishUpdate();
    EXPECT_EQ(parent.GetPlayState().pendingSubEmissionCount, 0);
}

TEST_F(CollisionFixture, ABirthSubSystemEmitsFromItsDelayForItsDuration)
{
    // Delay 1 s, cycle 2 s, once through, ten a second: the parent particle emits from age 1 to 3.
    ParticleSystem parent(kMemParticles);
    ParticleSystem sub(kMemParticles);
    sub.GetShapeModule().enabled = false;
    sub.GetMainParameters().startDelay.SetScalar(1.0f);
    sub.GetMainParameters().lengthInSec = 2.0f;
    sub.GetMainParameters().looping = false;
    sub.GetEmissionModule().rate.SetScalar(10.0f);
    parent.GetSubModule().enabled = true;
    SubEmitterSystems subSystems;
    subSystems.systems[kSubEmitterBirth][0] = &sub;
    subSystems.counts[kSubEmitterBirth] = 1;
    parent.PrepareSubEmissions(subSystems, false, 0.5f);
    ParticleStore& store = parent.GetStore();
    Add(store, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    std::vector<size_t> emitted;
    // Steps of 0.5 s ending a quarter second off the window's ends.
    for (float age = 0.75f; age <= 4.0f; age += 0.5f)
    {
        // Nothing ages the particle here, so its age at the end of the step is written by hand:
        // 0.75 s of 10 s is 7.5 percent.
        store.agePercent[0] = age * 10.0f;
        // Emission isn't deferred, so particles gather in the staging store, which keeps growing;
        // the difference is what this step added.
        const size_t before = sub.GetStagingStore().GetParticleCount();
        SubModule::Update(parent.GetMainParameters(), parent.GetPlayState(), store, 0, 1, 0.5f);
        emitted.push_back(sub.GetStagingStore().GetParticleCount() - before);
    }
    ASSERT_EQ(emitted.size(), 7u);
    // Nothing before the delay; the step that crosses it counts its last quarter second only;
    // nothing once the cycle is over.
    EXPECT_EQ(emitted[0], 0u);
    // A quarter second at ten a second is 2.5 particles, so either whole number will do.
    EXPECT_TRUE(emitted[1] == 2u || emitted[1] == 3u) << emitted[1];
    // The three full steps inside the window give 0.5 x 10 = 5 each. The step from 2.75 to 3.25 s
    // gives none, although it begins inside: a step that crosses the delay is cut short, but one
    // that ends past the cycle emits nothing.
    EXPECT_EQ(std::vector<size_t>(emitted.begin() + 2, emitted.end()), (std::vector<size_t>{5, 5, 5, 0, 0}));
    parent.FreeSubEmitterTables();
}

// ---- world --------------------------------------------------------------------------------------

TEST_F(CollisionFixture, TheBudgetWalksThroughTheParticlesFrameByFrameAndStartsOver)
{
    ParticleSystem system(kMemParticles);
    // High above the floor and at rest, no particle hits anything, so the cache stays out of the
    // counts. With x equal to the index, a segment's start tells which particle was cast.
    World(system, 1);
    for (int i = 0; i < 1000; ++i)
        Add(system.GetStore(), Vector3f(float(i), 5.0f, 0.0f), Vector3f(0, 0, 0));
    std::vector<float> firstCast;
    for (int frame = 1; frame <= 11; ++frame)
    {
        raycast.batches.clear();
        Step(system, 100);
        ASSERT_EQ(raycast.batches.size(), 1u);
        ASSERT_EQ(raycast.batches[0].size(), 100u);
        firstCast.push_back(raycast.batches[0].front().start.x);
        // First and last are 99 apart in a batch of 100, which fits one unbroken run of indices.
        EXPECT_EQ(raycast.batches[0].back().start.x, firstCast.back() + 99.0f);
        EXPECT_EQ(system.GetCollisionModule().GetLastStepCounts().lookups, 900u);
        // A second step of the frame has no budget left.
        raycast.batches.clear();
        StepAgain(system);
        EXPECT_TRUE(raycast.batches.empty());
        // With the budget spent, all particles fall back to the cache. The next frame still begins
        // at the following hundred, so a step without casts doesn't move the starting point.
        EXPECT_EQ(system.GetCollisionModule().GetLastStepCounts().lookups, 1000u);
    }
    EXPECT_EQ(firstCast, (std::vector<float>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 0}));
}

TEST_F(CollisionFixture, AtHighQualityEveryParticleIsCastEveryStepWithoutTheCache)
{
    ParticleSystem system(kMemParticles);
    World(system, 0);
    for (int i = 0; i < 1000; ++i)
        Add(system.GetStore(), Vector3f(float(i), 0.5f, 0.0f), Vector3f(0, 0, 0));
    Step(system, 1000);
    // The budget isn't renewed for this step, yet all 1000 particles are expected to be cast
    // again.
    StepAgain(system);
    ASSERT_EQ(raycast.batches.size(), 2u);
    EXPECT_EQ(raycast.batches[1].size(), 1000u);
    // Exact rays run from the start of the step to the particle.
    EXPECT_EQ(raycast.batches[1][7].start, raycast.batches[1][7].end);
    EXPECT_EQ(system.GetCollisionModule().GetCache().GetCount(), 0u);
}

TEST_F(CollisionFixture, AParticleInACachedCellCrossingTheCachedPlaneCollidesWithoutACast)
{
    ParticleSystem system(kMemParticles);
    World(system, 1);
    ParticleStore& store = system.GetStore();
    // Each starts the step in the cell of x, z in [0, 0.5) and y in [0, 2).
    Add(store, Vector3f(0.1f, -0.5f, 0.1f), Vector3f(0, -10, 0)); // cast: hits the floor
    Add(store, Vector3f(0.3f, -0.2f, 0.2f), Vector3f(0, -10, 0)); // same cell and way: cached
    Add(store, Vector3f(0.4f, 0.3f, 0.2f), Vector3f(0, -1, 0));   // same way, does not reach it
    Add(store, Vector3f(1.3f, 0.5f, 0.2f), Vector3f(10, -3, 0));  // moving along +x: other class
    // A budget of one casts the first particle. Its hit has to be in the cache before the others
    // are looked up, because the second is expected to bounce within the same step.
    Step(system, 1);
    ASSERT_EQ(raycast.batches.size(), 1u);
    EXPECT_EQ(raycast.batches[0].size(), 1u);
    EXPECT_EQ(system.GetCollisionModule().GetCache().GetCount(), 1u);
    EXPECT_GT(store.velocity[0].y, 0.0f);
    EXPECT_GT(store.velocity[1].y, 0.0f);
    EXPECT_LT(store.velocity[2].y, 0.0f);
    EXPECT_LT(store.velocity[3].y, 0.0f);
    // Cached rays have the fixed length of four cells' widths.
    EXPECT_NEAR(Magnitude(raycast.batches[0][0].end - raycast.batches[0][0].start), 2.0f, 1e-5f);
}

TEST_F(CollisionFixture, TheCacheStartsOverPastItsBound)
{
    ParticleSystem system(kMemParticles);
    World(system, 1);
    // Particles one unit apart fall into separate cells of half a unit, so each adds an entry.
    // Once the bound is reached the cache is emptied and filled anew, which leaves the last 100.
    const size_t n = CollisionModule::kMaxCacheCells + 100;
    ASSERT_TRUE(system.GetStore().Reserve(n));
    // They end the step above the floor at y = 0.1, but a cached ray is 2 units long and reaches
    // it from their start at 0.2, so a cell is stored all the same.
    for (size_t i = 0; i < n; ++i)
        Add(system.GetStore(), Vector3f(float(i), 0.1f, 0.0f), Vector3f(0, -1, 0));
    Step(system, int64_t(n));
    EXPECT_EQ(system.GetCollisionModule().GetCache().GetCount(), 100u);
}

TEST_F(CollisionFixture, WithoutAPhysicsModuleNothingCollidesAndTheBudgetStays)
{
    for (int32_t mode : {0, 1, 5})
    {
        ParticleSystem system(kMemParticles);
        World(system, 1).collisionMode = mode;
        // Mode 0 loses its raycast interface, while for mode 1 the fixture has already removed the
        // 2D module. The raycast stays installed for modes 1 and 5 to show that they don't turn to
        // it instead.
        SetRaycastInterface(mode == 0 ? nullptr : &raycast);
        Add(system.GetStore(), Vector3f(0, -0.5f, 0), Vector3f(0, -10, 0));
        Step(system, 10);
        EXPECT_EQ(system.GetStore().velocity[0], Vector3f(0, -10, 0)) << mode;
        // Budget is spent on casts that are made, so a step without a module leaves all ten.
        EXPECT_EQ(system.GetPlayState().collisionBudget, 10) << mode;
        EXPECT_TRUE(raycast.batches.empty()) << mode;
    }
}

// A 2D module whose colliders are everywhere: each circle hits at its origin facing +x.
class EverywherePhysics2D : public IPhysics2D
{
public:
    void* CreateCollision2D(void*) override { return nullptr; }
    int32_t GetRayIntersectionAll(const float*, const float*, float, int32_t, Physics2DRayHit*, int32_t) override
    {
        return 0;
    }

protected:
    // The single-circle hook behind the batched cast. It sets only the x of the normal; the
    // expected (1, 0, 0) relies on the caller handing in a hit whose y is already zero.
    bool CastParticleCircle(const float origin[2], const float*, float, float, int32_t, Physics2DCircleHit& hit) override
    {
        hit.point[0] = origin[0];
        hit.point[1] = origin[1];
        hit.normal[0] = 1.0f;
        hit.colliderId = hit.bodyId = 7;
        return true;
    }
};

TEST(ParticleCast2D, HitsAreCappedAtTheLimitAndTheRaysAndMovedOffTheSurface)
{
    ParticleCollisionRay rays[3];
    for (int k = 0; k < 3; ++k)
        rays[k] = ParticleCollisionRay{k, Vector3f(float(k), 1, 2), Vector3f(float(k), 0, 3), 0.5f};
    struct Case
    {
        int32_t limit;
        float radius1;
        int32_t hits;
    };
    // The hits array has room for three, so a limit of 5 must be cut down to the number of rays.
    // Zero and negative limits give nothing. In the last case the ray of radius 0.0001 yields no
    // hit although the colliders are everywhere, leaving two.
    const Case cases[] = {{5, 0.5f, 3}, {3, 0.5f, 3}, {2, 0.5f, 2}, {0, 0.5f, 0}, {-1, 0.5f, 0}, {5, 0.0001f, 2}};
    EverywherePhysics2D physics;
    IPhysics2D& cast = physics;
    for (const Case& c : cases)
    {
        rays[1].radius = c.radius1;
        ParticleCollisionHit hits[3];
        EXPECT_EQ(cast.BatchedRaycast(rays, 3, hits, -1, c.limit), c.hits) << c.limit << " " << c.radius1;
    }
    // The last case left the tiny radius behind; without this the middle ray would drop out and
    // three hits could not be reached.
    rays[1].radius = 0.5f;
    ParticleCollisionHit hits[3];
    ASSERT_EQ(cast.BatchedRaycast(rays, 3, hits, -1, 3), 3);
    EXPECT_EQ(hits[2].rayIndex, 2);
    // The circle hit at its origin (2, 1) and was moved 0.01 along the normal in x. The z of 3 is
    // that of the ray's second vector, since a 2D hit has none of its own.
    EXPECT_EQ(hits[2].point, Vector3f(2.01f, 1, 3));
    EXPECT_EQ(hits[2].normal, Vector3f(1, 0, 0));
    EXPECT_EQ(hits[2].bodyId, 7);
}

// ---- messages -----------------------------------------------------------------------------------

struct MessageFixture : CollisionFixture
{
    MessageFixture()
    {
        // The system sits on a real game object because it is itself one end of every message
        // pair.
        self = &MakeObject("particles", "ParticleSystem");
        system = self->QueryComponent<ParticleSystem>();
        World(*system, 0).collisionMessages = true;
        for (int k = 0; k < 2; ++k)
        {
            // The bodies are made last, so the second one is the final entry of the fixture's
            // list. The test that destroys it clears that entry through objects.back().
            bodies[k] = &MakeObject("body");
            raycast.colliders[k] = raycast.bodies[k] = bodies[k]->GetTransform().GetInstanceID();
        }
    }
    // Particles falling through the floor at the given x positions.
    void Fall(std::initializer_list<float> xs)
    {
        for (float x : xs)
            Add(system->GetStore(), Vector3f(x, -0.5f, 0), Vector3f(0, -10, 0));
    }
    // Builds the expected list from body indices: for each, the system's object is told of the
    // body first, then the body of the system.
    std::vector<Delivery> Expect(std::initializer_list<int> order)
    {
        std::vector<Delivery> out;
        for (int k : order)
        {
            out.push_back({self, bodies[k]});
            out.push_back({bodies[k], self});
        }
        return out;
    }

    GameObject* self = nullptr;
    ParticleSystem* system = nullptr;
    GameObject* bodies[2] = {};
};

// Has to stay in the namespace of Delivery, where argument-dependent lookup finds it when two
// vectors are compared.
bool operator==(const Delivery& a, const Delivery& b)
{
    return a.receiver == b.receiver && a.other == b.other;
}

TEST_F(MessageFixture, OnePairPerBodyAFrameLowerIdFirstAndNothingWithoutHits)
{
    // Body ids in either order: the lower one is told first.
    const bool firstIsLower = raycast.bodies[0] < raycast.bodies[1];
    // Three particles hit the second body and one the first: four hits, but just two pairs of
    // messages.
    Fall({1.0f, 2.0f, 3.0f, -1.0f});
    Step(*system, 0);
    system->SendCollisionMessages();
    EXPECT_EQ(g_Deliveries, firstIsLower ? Expect({0, 1}) : Expect({1, 0}));
    ParticleStore& store = system->GetStore();
    // The buffer that the next step writes to must be empty after sending, or this frame's hits
    // would be told again.
    EXPECT_EQ(store.collisionEvents[store.currentEventBuffer].size(), 0u);

    g_Deliveries.clear();
    Step(*system, 0); // all bounced up: no hits
    system->SendCollisionMessages();
    EXPECT_TRUE(g_Deliveries.empty());

    store.Resize(0);
    Fall({1.0f, 2.0f, 3.0f});
    Step(*system, 0);
    system->SendCollisionMessages();
    EXPECT_EQ(g_Deliveries, Expect({1}));
}

TEST_F(MessageFixture, ABodyGoneBeforeTheMessagesGetsNoneAndAnEventListOffTurnsRecordNothing)
{
    Fall({1.0f, -1.0f});
    Step(*system, 0);
    // The hit was recorded with the body's id, which leads nowhere by the time the messages go
    // out. That body is skipped and the other still gets its pair.
    DestroyObjectHighLevel(bodies[1]);
    objects.back() = nullptr;
    system->SendCollisionMessages();
    EXPECT_EQ(g_Deliveries, Expect({0}));

    // Events pending when the messages are switched off are dropped at the next step.
    g_Deliveries.clear();
    system->GetStore().Resize(0);
    Fall({-1.0f});
    Step(*system, 0);
    system->GetCollisionModule().collisionMessages = false;
    // Changing the flag drops nothing by itself; it takes this step to clear what the one before
    // recorded.
    Step(*system, 0);
    system->SendCollisionMessages();
    EXPECT_TRUE(g_Deliveries.empty());
    // All buffers are checked, as events left in the one not in use would turn up after the next
    // switch.
    for (const auto& events : system->GetStore().collisionEvents)
        EXPECT_EQ(events.size(), 0u);
}

TEST_F(MessageFixture, AHandlerRestartingTheSystemLeavesTheWalkIntact)
{
    Fall({1.0f, -1.0f, -2.0f});
    Step(*system, 0);
    bool restarted = false;
    g_OnDelivery = [&] {
        if (!restarted)
        {
            // Set before the restart, so that a delivery made during it could not start another.
            restarted = true;
            // Restarting resets the system while SendCollisionMessages is still walking its
            // events, so the walk must not depend on data that the restart clears.
            system->Simulate(0.0f, true);
        }
    };
    system->SendCollisionMessages();
    EXPECT_TRUE(restarted);
    // Particles at -1 and -2 share a body, so three hits make two pairs, and all four deliveries
    // arrive despite the restart during the first.
    EXPECT_EQ(g_Deliveries.size(), 4u);
}
} // namespace
