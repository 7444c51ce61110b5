// The older particle trio: the emitter base's timing, bursts and budget, the frame walk, world
// collision with its messages, the animator's ageing, colour, forces and generator restarts, and
// the renderer's sheet tiles, frames, size cap and older stored form. Emitters are a test-only
// class derived from the abstract base, driven by hand against a scripted raycast.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticleAnimator.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticleEmitter.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticleRenderer.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/EngineClassesEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// An emitter that places every new particle at the origin with the start velocity, size 0.5 and
// the longest lifetime; it joins the update's list on creation.
class TestEmitter : public ParticleEmitter
{
    MIREL_DECLARE_OBJECT_CLASS(TestEmitter, ParticleEmitter, 321)

public:
    explicit TestEmitter(MemoryLabel label) : ParticleEmitter(label) { JoinEmitterList(); }

    // Only the slots from firstNew onward are filled, so particles already alive keep their state.
    // Position is not written here: a new particle keeps what the base class gave it. Both
    // lifetimes get the same value, so age starts at zero.
    void SetupParticles(LegacyParticleArray& particles, const Vector3f& velocity, const Matrix3x3f&,
                        size_t firstNew) override
    {
        for (size_t i = firstNew; i < particles.size(); ++i)
        {
            LegacyParticle& p = particles[i];
            p.velocity = velocity;
            p.size = 0.5f;
            p.remainingLifetime = longestLifetime;
            p.startLifetime = longestLifetime;
            p.color = ColorRGBA32(255, 255, 255, 255);
        }
    }
    // Null until a test assigns a collider, so an emitter has no world collision by default. The
    // emitter keeps ownership; callers get a plain pointer that dies with it.
    LegacyParticleCollider* QueryCollider() override { return collider.get(); }

    std::unique_ptr<LegacyParticleCollider> collider;
};

template <class TransferFunction>
void TestEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TestEmitter)

Object* ProduceTestEmitter(MemoryLabel label, ObjectCreationMode)
{
    // The label is passed twice, for the allocation itself and as the constructor's argument.
    return MIREL_NEW(TestEmitter, label, label);
}

// Registering the class under its own ID with a producer is what lets the fixture create emitters
// through AddComponent, since the base class is abstract and cannot be produced.
void RegisterTestEmitterClass()
{
    AddClassRecord(TestEmitter::kClassID, ParticleEmitter::kClassID, "TestEmitter", int32_t(sizeof(TestEmitter)),
                   &ProduceTestEmitter, false);
}

// One received collision message: the game object whose component got it, and the game object
// carried as its payload. Both are bare pointers, good for comparing addresses but not for use
// once a test has destroyed the object.
struct Delivery
{
    GameObject* receiver;
    GameObject* other;
};
std::vector<Delivery> g_Deliveries;
// Optional hook that runs inside message delivery, letting a test change the scene while a
// collision pass is still under way. The fixture clears it on entry and exit.
std::function<void()> g_OnDelivery;

// Registered for Transform, which every object made by the fixture has, so a message to a game
// object is recorded through that component. That registration is also what makes the cast to
// Component valid.
void RecordCollision(Object& receiver, int32_t, MessagePayload& data)
{
    g_Deliveries.push_back(
            {static_cast<Component&>(receiver).GetGameObjectPtr(), static_cast<GameObject*>(data.value.pointer)});
    // Runs after the record is stored, so the hook can read the current message as the last entry.
    // The hook may destroy the receiver, so nothing here touches it afterwards.
    if (g_OnDelivery)
        g_OnDelivery();
}

class LegacyEnvironment : public EngineClassesEnvironment
{
    void AddClasses() override
    {
        // Without this registration the class ID would be unknown when MakeEmitter asks for the
        // component.
        AddClassRegistration(TestEmitter::kClassID, &RegisterTestEmitterClass, nullptr, nullptr, nullptr);
    }
    void RegisterHandlers() override
    {
        // The last argument declares the payload as a GameObject, matching the cast of the payload
        // pointer in RecordCollision.
        RegisterClassMessageHandler(Transform::kClassID, kOnParticleCollision, &RecordCollision, GameObject::kClassID);
    }
};
// Registered during static initialisation, before the tests are run. GoogleTest takes ownership of
// the environment and deletes it, so the pointer must not be freed here.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new LegacyEnvironment);

// A floor at y = 0 facing up: a ray that starts above it and reaches it within its distance hits.
class FloorRaycast : public IRaycast
{
public:
    // Reports no hits, so every hit seen by these tests comes through the single-ray Raycast
    // below.
    size_t BatchedRaycast(const dynamic_array<RaycastSegment>&, BatchedRaycastHit*, int32_t, bool, int32_t,
                          QueryTriggerInteraction, bool) override
    {
        return 0;
    }
    bool Raycast(const Ray& ray, int32_t, QueryTriggerInteraction, RaycastHit& hit, float maxDistance) override
    {
        ++casts;
        // Rejects rays that start on or below the floor and rays that run level or upward. It also
        // keeps the division below away from a zero direction.
        if (!(ray.origin.y > 0.0f && ray.direction.y < 0.0f))
            return false;
        // With a unit direction this is the distance along the ray. Example: origin height 1.2 and
        // direction (1, -10, 0) normalised give 1.2 / 0.995, about 1.206.
        const float t = ray.origin.y / -ray.direction.y;
        if (t > maxDistance)
            return false;
        hit.point = ray.origin + ray.direction * t;
        // Rounding in the product above can leave a tiny height, so the point is put exactly on
        // the floor.
        hit.point.y = 0.0f;
        hit.normal = Vector3f(0, 1, 0);
        hit.distance = t;
        return true;
    }
    dynamic_array<RaycastHit>& RaycastAll(const Ray&, int32_t, QueryTriggerInteraction, dynamic_array<RaycastHit>& hits,
                                          float) override
    {
        return hits;
    }
    // The same object is named for every hit. It stays null unless a test sets it.
    GameObject* GetHitOwner(const RaycastHit&) override { return owner; }

    GameObject* owner = nullptr;
    int casts = 0;
};

// Puts the scripted raycast in place for one test and owns the game objects the test makes, so
// neither leaks into the next test.
struct LegacyFixture : testing::Test
{
    LegacyFixture()
    {
        // The previous interface is kept so the destructor can put it back; the raycast is a
        // member and must not stay installed after the fixture is gone.
        installed = GetRaycastInterface();
        SetRaycastInterface(&raycast);
        g_Deliveries.clear();
        g_OnDelivery = nullptr;
    }
    ~LegacyFixture() override
    {
        SetRaycastInterface(installed);
        g_OnDelivery = nullptr;
        // Objects are remembered by ID rather than by pointer because some tests destroy them
        // early. The lookup then finds nothing and the entry is skipped, where a stored pointer
        // would dangle.
        for (InstanceID id : objects)
            if (Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectHighLevel(object);
    }
    GameObject& MakeObject(const char* name)
    {
        GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
        objects.push_back(gameObject.GetInstanceID());
        return gameObject;
    }
    // Returns the emitter and hands back its game object through owner. The fixture destroys the
    // object, and the emitter with it.
    TestEmitter& MakeEmitter(GameObject*& owner)
    {
        owner = &MakeObject("emitter");
        auto* emitter = static_cast<TestEmitter*>(AddComponent(*owner, TestEmitter::kClassID));
        return *emitter;
    }
    // Builds a newborn particle of size 0.5: remaining and start lifetime are equal. Tests that
    // need an older one lower remainingLifetime afterwards.
    static LegacyParticle Particle(const Vector3f& position, const Vector3f& velocity, float lifetime = 1.0f)
    {
        LegacyParticle p{};
        p.position = position;
        p.velocity = velocity;
        p.size = 0.5f;
        p.remainingLifetime = lifetime;
        p.startLifetime = lifetime;
        return p;
    }

    FloorRaycast raycast;
    IRaycast* installed = nullptr;
    std::vector<InstanceID> objects;
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// ---- emission and the frame ---------------------------------------------------------------------

TEST_F(LegacyFixture, TheGameHasNoEmitterAndTheHookWalksTheList)
{
    // The cast picks the overload without parameters; the other overload, used by the tests, takes
    // the frame time directly.
    EXPECT_EQ(GetPlayerLoopHooks().legacyParticlesUpdate, static_cast<void (*)()>(&UpdateLegacyParticles));
    // Holds only if earlier tests removed their emitters, so it also checks the fixture's
    // clean-up.
    EXPECT_EQ(ParticleEmitter::GetEmitterCount(), 0u);
    UpdateLegacyParticles(0.05f); // an empty walk
    EXPECT_TRUE(FindClassRecord(ParticleEmitter::kClassID)->isAbstract);
    // An abstract class has a record but no instances: production must return null instead of an
    // object.
    EXPECT_EQ(ProduceObject(ParticleEmitter::kClassID, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
}

// 10 particles per second over 0.05 s is half a particle per frame. The half is kept, so every
// second frame completes one. Without the carried remainder no frame would ever emit. No animator
// is attached, so the growth of the array equals the emission.
TEST_F(LegacyFixture, ContinuousEmissionCarriesTheRemainder)
{
    GameObject* owner = nullptr;
    TestEmitter& emitter = MakeEmitter(owner);
    emitter.lowestRate = emitter.highestRate = 10.0f;
    emitter.longestLifetime = 1.0f;
    std::vector<size_t> counts;
    for (int frame = 0; frame < 6; ++frame)
    {
        const size_t before = emitter.GetParticles().size();
        UpdateLegacyParticles(0.05f);
        counts.push_back(emitter.GetParticles().size() - before);
    }
    EXPECT_EQ(counts, (std::vector<size_t>{0, 1, 0, 1, 0, 1}));
}

// In burst mode the rate is a particle count, not a rate per second: the frame time of 0.05 does
// not scale it. 20000 is cut to the budget of 16250, 0.4 rounds down to none, and a negative count
// gives none.
TEST_F(LegacyFixture, ABurstStaysWithinTheBudgetAndComesOnlyWhenEmpty)
{
    const struct
    {
        float highestRate;
        size_t expected;
    } cases[] = {{20000.0f, 16250}, {16250.0f, 16250}, {100.0f, 100}, {0.4f, 0}, {-5.0f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.highestRate);
        GameObject* owner = nullptr;
        TestEmitter& emitter = MakeEmitter(owner);
        emitter.singleBurst = true;
        emitter.lowestRate = emitter.highestRate = c.highestRate;
        emitter.longestLifetime = 1.0f;
        // Update is called directly, so the case does not depend on the list walk or its frame
        // time threshold.
        emitter.Update(0.05f);
        EXPECT_EQ(emitter.GetParticles().size(), c.expected);
        emitter.Update(0.05f);
        EXPECT_EQ(emitter.GetParticles().size(), c.expected); // no animator: nothing died, no new burst
        // Each case removes its emitter before the next one starts. The ID stays in the fixture's
        // list, where the final lookup skips it.
        DestroyObjectHighLevel(owner);
    }
}

// A frame of 0.00005 s must leave everything as it was, including the lifetime of the particle
// added by hand. The next frame of 0.05 s emits 100 × 0.05 = 5 more, making 6, and the hand-made
// particle survives because its lifetime is 1 s.
TEST_F(LegacyFixture, ATinyFrameUpdatesNothingAndQueuesNoRenderer)
{
    GameObject* owner = nullptr;
    TestEmitter& emitter = MakeEmitter(owner);
    emitter.lowestRate = emitter.highestRate = 100.0f;
    emitter.longestLifetime = 1.0f;
    auto* animator = static_cast<ParticleAnimator*>(AddComponent(*owner, ParticleAnimator::kClassID));
    auto* renderer = static_cast<ParticleRenderer*>(AddComponent(*owner, ParticleRenderer::kClassID));
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(renderer, nullptr);
    emitter.GetParticles().push_back(Particle(Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
    // Taking the renderer out of the scene gives a known unqueued start, so a later queued state
    // can come only from the update.
    renderer->SetInScene(false);
    ASSERT_FALSE(renderer->IsQueued());

    UpdateLegacyParticles(0.00005f);
    EXPECT_EQ(emitter.GetParticles().size(), 1u);
    EXPECT_EQ(emitter.GetParticles()[0].remainingLifetime, 1.0f);
    EXPECT_FALSE(renderer->IsQueued());

    UpdateLegacyParticles(0.05f);
    EXPECT_EQ(emitter.GetParticles().size(), 6u);
    EXPECT_TRUE(renderer->IsQueued());
}

// Each update of 0.1 s at 20 per second emits two particles. The emitter's own speed is the
// distance moved since the last update over the frame time, scaled by the inherited share and
// added to the start velocity.
TEST_F(LegacyFixture, StartVelocityInheritsTheEmitterMotionOnlyAfterAReset)
{
    GameObject* owner = nullptr;
    TestEmitter& emitter = MakeEmitter(owner);
    emitter.worldSpace = true;
    emitter.inheritedVelocityShare = 1.0f;
    emitter.worldStartVelocity = Vector3f(0, 1, 0);
    // Tells the first update to disregard earlier movement, so the jump to x = 1 made just before
    // it leaves no trace in the velocity.
    emitter.resetPending = true;
    emitter.lowestRate = emitter.highestRate = 20.0f;
    emitter.longestLifetime = 1.0f;
    owner->GetTransform().SetPosition(Vector3f(1, 0, 0));
    emitter.Update(0.1f); // reset: no inherited velocity
    ASSERT_EQ(emitter.GetParticles().size(), 2u);
    ExpectNear(emitter.GetParticles()[0].velocity, Vector3f(0, 1, 0), "first emission");
    owner->GetTransform().SetPosition(Vector3f(2, 0, 0));
    emitter.Update(0.1f); // moved 1 in 0.1 s
    ASSERT_EQ(emitter.GetParticles().size(), 4u);
    // 1 unit in 0.1 s is a speed of 10 along x, and the start velocity adds 1 along y. Index 3 is
    // the newest particle; the first two were emitted before the move.
    ExpectNear(emitter.GetParticles()[3].velocity, Vector3f(10, 1, 0), "moving emitter");
}

// ---- world collision ----------------------------------------------------------------------------

TEST_F(LegacyFixture, ACollisionReflectsAndLiftsTheParticle)
{
    // The incoming velocity (1, -10, 0) mirrored on the floor is (1, 10, 0), and the bounce factor
    // scales all of it. With 0.5 the speed is about 5.02, below the minimum of 6 in the last case,
    // so that particle is removed.
    const struct
    {
        float bounce;
        float loss;
        float minSpeed;
        bool kept;
        Vector3f velocity;
    } cases[] = {
            {1.0f, 0.0f, 0.0f, true, Vector3f(1, 10, 0)},
            {0.5f, 0.0f, 0.0f, true, Vector3f(0.5f, 5, 0)},
            {1.0f, 1.0f, 0.0f, false, Vector3f()},  // lifetime loss of the whole remaining lifetime
            {0.5f, 0.0f, 6.0f, false, Vector3f()},  // slower than the minimum speed after the hit
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bounce);
        GameObject& owner = MakeObject("collider");
        LegacyParticleCollider collider(&owner);
        collider.bounceFactor = c.bounce;
        collider.collisionEnergyLoss = c.loss;
        collider.minKillVelocity = c.minSpeed;
        LegacyParticleArray particles;
        // The particle is still 0.2 above the floor, yet it counts as a hit: its half size is
        // 0.25, and the ray is cast further than the single step of about 1.005.
        particles.push_back(Particle(Vector3f(0, 0.2f, 0), Vector3f(1, -10, 0)));
        LegacyEmitterState state;
        state.worldSpace = true;
        // The result is true even when the hit removed the particle, so it does not tell whether
        // any particle is left. Check the array for that.
        ASSERT_TRUE(collider.Collide(particles, state, 0.1f, owner.GetInstanceID()));
        ASSERT_EQ(particles.size(), c.kept ? 1u : 0u);
        if (!c.kept)
            continue;
        ExpectNear(particles[0].velocity, c.velocity, "velocity");
        // The ray from (-0.1, 1.2) crosses the floor at x = 0.02; the particle sits 0.51 × size above.
        ExpectNear(particles[0].position, Vector3f(0.02f, 0.51f * 0.5f, 0), "position");
        // With a single particle the bounds shrink to its position, which must be the corrected
        // one after the hit.
        ExpectNear(state.boundsMax, particles[0].position, "bounds");
    }
}

// The object sits at y = 5, so local -4.8 is world 0.2. The hit lifts the particle to world 0.51 ×
// 0.5 = 0.255, which is stored back as local -4.745. The move of the object shifts positions but
// must not change velocities.
TEST_F(LegacyFixture, ParticlesInLocalSpaceCollideInTheWorld)
{
    GameObject& owner = MakeObject("collider");
    owner.GetTransform().SetPosition(Vector3f(0, 5, 0));
    LegacyParticleCollider collider(&owner);
    collider.bounceFactor = 1.0f;
    LegacyParticleArray particles;
    particles.push_back(Particle(Vector3f(0, -4.8f, 0), Vector3f(0, -10, 0)));
    LegacyEmitterState state;
    ASSERT_TRUE(collider.Collide(particles, state, 0.1f, owner.GetInstanceID()));
    ASSERT_EQ(particles.size(), 1u);
    ExpectNear(particles[0].position, Vector3f(0, 0.255f - 5.0f, 0), "local position");
    ExpectNear(particles[0].velocity, Vector3f(0, 10, 0), "local velocity");
}

// Two particles reach the floor and the third is too high and slow, so two hits with two messages
// each make four deliveries. Within a hit the emitter's object hears first, with the wall as
// payload, and then the wall hears with the emitter's object as payload.
TEST_F(LegacyFixture, EachHitSendsTheColliderItsMessageFirstThenTheHitObject)
{
    GameObject* owner = nullptr;
    TestEmitter& emitter = MakeEmitter(owner);
    GameObject& wall = MakeObject("wall");
    raycast.owner = &wall;
    emitter.enabled = true;
    // Emission is off so that the three particles below are the complete set.
    emitter.emitting = false;
    emitter.worldSpace = true;
    emitter.collider = std::make_unique<LegacyParticleCollider>(owner);
    emitter.collider->sendCollisionMessage = true;
    emitter.GetParticles().push_back(Particle(Vector3f(0, 0.2f, 0), Vector3f(0, -10, 0)));
    emitter.GetParticles().push_back(Particle(Vector3f(3, 0.2f, 0), Vector3f(0, -10, 0)));
    emitter.GetParticles().push_back(Particle(Vector3f(3, 9, 0), Vector3f(0, -1, 0))); // no hit
    emitter.Update(0.1f);
    ASSERT_EQ(g_Deliveries.size(), 4u);
    for (int hit = 0; hit < 2; ++hit)
    {
        EXPECT_EQ(g_Deliveries[2 * hit].receiver, owner);
        EXPECT_EQ(g_Deliveries[2 * hit].other, &wall);
        EXPECT_EQ(g_Deliveries[2 * hit + 1].receiver, &wall);
        EXPECT_EQ(g_Deliveries[2 * hit + 1].other, owner);
    }
}

// The emitter is deleted while its own collision pass is running. The pass must notice this and
// stop touching the particle array and the collider, both of which are gone, and the list walk
// must carry on to the remaining emitter.
TEST_F(LegacyFixture, AnEmitterDestroyedByItsCollisionMessageEndsItsUpdateAndTheWalkGoesOn)
{
    GameObject* first = nullptr;
    TestEmitter& doomed = MakeEmitter(first);
    GameObject* second = nullptr;
    TestEmitter& survivor = MakeEmitter(second);
    doomed.emitting = false;
    doomed.worldSpace = true;
    doomed.collider = std::make_unique<LegacyParticleCollider>(first);
    doomed.collider->sendCollisionMessage = true;
    for (int i = 0; i < 3; ++i)
        doomed.GetParticles().push_back(Particle(Vector3f(float(i), 0.2f, 0), Vector3f(0, -10, 0)));
    survivor.lowestRate = survivor.highestRate = 20.0f;
    survivor.longestLifetime = 1.0f;
    GameObject& wall = MakeObject("wall");
    raycast.owner = &wall;
    // The hit object's handler destroys the emitter's game object.
    const InstanceID doomedObject = first->GetInstanceID();
    // Locals are captured by reference, so the hook may run only while the test body is active.
    // The emitter's own message is let through first; the destruction comes with the wall's
    // message, which completes the first hit.
    g_OnDelivery = [&] {
        if (g_Deliveries.back().receiver != &wall)
            return;
        // Looking the object up by ID makes a repeated call harmless.
        if (Object* object = FindObjectInInstanceIDMap(doomedObject))
            DestroyObjectHighLevel(object);
    };
    UpdateLegacyParticles(0.1f);
    // From here on doomed and first are dangling, so the check goes through the saved ID.
    EXPECT_EQ(FindObjectInInstanceIDMap(doomedObject), nullptr);
    // Three hits would have sent six messages. Two means the pass ended right after the first hit.
    EXPECT_EQ(g_Deliveries.size(), 2u);
    // 20 per second over 0.1 s: the survivor had its full update in the same walk.
    EXPECT_EQ(survivor.GetParticles().size(), 2u);
    EXPECT_EQ(ParticleEmitter::GetEmitterCount(), 1u);
}

// ---- the animator -------------------------------------------------------------------------------

struct AnimatorFixture : LegacyFixture
{
    AnimatorFixture()
    {
        GameObject& owner = MakeObject("animated");
        animator = static_cast<ParticleAnimator*>(AddComponent(owner, ParticleAnimator::kClassID));
    }
    // Write and Read take any Object, and the renderer tests below use them too.
    static dynamic_array<uint8_t> Write(Object& object) { return ObjectTransferTesting::Write(object); }
    static void Read(Object& object, const dynamic_array<uint8_t>& data)
    {
        EXPECT_TRUE(ObjectTransferTesting::ReadBytes(object, data));
    }
    // Owned by its game object. There is no emitter beside it, so each test passes in its own
    // particle array and state.
    ParticleAnimator* animator = nullptr;
};

// Damping goes through a full write and read, and the result must lie in 0 to 1. NaN must come out
// as 0: it fails every ordered comparison, so a clamp made of two plain tests would let it pass.
TEST_F(AnimatorFixture, StoredDampingIsClampedAndAutodestructMapsOntoItsState)
{
    const struct
    {
        float stored;
        float read;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}, {NAN, 0.0f}};
    for (const auto& c : cases)
    {
        animator->damping = c.stored;
        animator->SetAutodestruct(true);
        const dynamic_array<uint8_t> data = Write(*animator);
        auto* fresh = static_cast<ParticleAnimator*>(
                ProduceObject(ParticleAnimator::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Read(*fresh, data);
        EXPECT_EQ(fresh->damping, c.read) << c.stored;
        // State 1 means autodestruct is requested but no particles have been seen yet. State 2,
        // reached in a later test, means they have.
        EXPECT_EQ(fresh->GetAutodestructState(), 1);
        // The fresh animator belongs to no game object, so nothing else would destroy it.
        DestroySingleObject(fresh);
    }
}

TEST_F(AnimatorFixture, ColourFollowsTheKeysOverTheLifetime)
{
    animator->colorAnimation[0] = ColorRGBA32(0, 0, 0, 0);
    animator->colorAnimation[1] = ColorRGBA32(40, 40, 40, 40);
    animator->colorAnimation[2] = ColorRGBA32(80, 80, 80, 80);
    animator->colorAnimation[3] = ColorRGBA32(120, 120, 120, 120);
    animator->colorAnimation[4] = ColorRGBA32(200, 200, 200, 200);
    const struct
    {
        float remaining;
        uint8_t expected;
    } cases[] = {{2.0f, 0}, {1.0f, 80}, {0.25f, 160}, {1.5f, 40}};
    for (const auto& c : cases)
    {
        LegacyParticleArray particles;
        particles.push_back(Particle(Vector3f(), Vector3f(), 2.0f));
        particles[0].remainingLifetime = c.remaining;
        LegacyEmitterState state;
        // A zero time step keeps the ageing at exactly the value set above.
        animator->AnimateParticles(particles, state, 0.0f);
        EXPECT_NEAR(particles[0].color.r, c.expected, 1) << c.remaining;
    }
}

// With a step of 0.1 the first particle dies and the last, with 0.01 left, moves into its slot.
// That slot must be examined again, or a spent particle would survive the pass. It dies too, and
// the middle one moves in. It is aged and moved once: 0.9 s left, x = 0.1.
TEST_F(AnimatorFixture, SpentParticlesGoAndTheLastTakesTheirPlaceInTheSamePass)
{
    LegacyParticleArray particles;
    particles.push_back(Particle(Vector3f(), Vector3f(), 0.05f));
    particles.push_back(Particle(Vector3f(), Vector3f(1, 0, 0), 1.0f));
    particles.push_back(Particle(Vector3f(), Vector3f(), 0.01f));
    LegacyEmitterState state;
    animator->Update(particles, state, 0.1f);
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_NEAR(particles[0].remainingLifetime, 0.9f, 1e-6f);
    ExpectNear(particles[0].position, Vector3f(0.1f, 0, 0), "moved once");
    ExpectNear(state.boundsMin, particles[0].position, "bounds");
}

// Damping is the share of velocity kept per second, so 4 becomes 1 after 1 s. The force is added
// after damping; the other order would give -2.5 instead of -10 along y.
TEST_F(AnimatorFixture, ForcesDampingGrowthAndFreezing)
{
    animator->force = Vector3f(0, -10, 0);
    animator->damping = 0.25f;
    animator->sizeGrow = 1.0f;
    LegacyParticleArray particles;
    particles.push_back(Particle(Vector3f(), Vector3f(4, 0, 0), 10.0f));
    LegacyEmitterState state;
    state.maxParticleSize = 0.5f;
    state.maxLifetime = 2.0f;
    animator->Update(particles, state, 1.0f);
    ExpectNear(particles[0].velocity, Vector3f(1, -10, 0), "velocity");
    // Growth of 1 per second doubles the size each second: 0.5 becomes 1.
    EXPECT_NEAR(particles[0].size, 1.0f, 1e-6f);
    // The largest size a particle can reach compounds over the longest lifetime: 0.5 × 2 × 2 = 2
    // after 2 s. Simple linear growth would give 1.5.
    EXPECT_NEAR(state.grownMaxSize, 2.0f, 1e-6f);
    animator->sizeGrow = -0.5f;
    animator->Update(particles, state, 1.0f);
    // When particles shrink, the largest size is the one at birth, so the value returns to the
    // starting 0.5.
    EXPECT_EQ(state.grownMaxSize, 0.5f);

    // A stopped simulation freezes age and position and leaves the bounds untouched, even with a
    // full second passed in.
    animator->stopSimulation = true;
    const LegacyParticle before = particles[0];
    const Vector3f boundsBefore = state.boundsMin;
    animator->Update(particles, state, 1.0f);
    EXPECT_EQ(particles[0].remainingLifetime, before.remainingLifetime);
    ExpectNear(particles[0].position, before.position, "frozen");
    ExpectNear(state.boundsMin, boundsBefore, "frozen bounds");
}

// Destruction needs three things to line up: autodestruct requested, evidence that particles
// existed, and emission finished. The evidence is either the emitter's hasEmitted flag or the
// animator having processed a particle itself.
TEST_F(AnimatorFixture, AutodestructWaitsForParticlesOrTheEndOfEmission)
{
    LegacyEmitterState state;
    EXPECT_FALSE(animator->ShouldAutodestruct(state));
    animator->SetAutodestruct(true);
    EXPECT_FALSE(animator->ShouldAutodestruct(state)); // nothing seen, never emitted
    state.hasEmitted = true;
    state.emitting = true;
    EXPECT_FALSE(animator->ShouldAutodestruct(state));
    state.emitting = false;
    EXPECT_TRUE(animator->ShouldAutodestruct(state));
    // With the flag cleared, the particle below is the sole evidence left.
    state.hasEmitted = false;
    LegacyParticleArray particles;
    particles.push_back(Particle(Vector3f(), Vector3f(), 1.0f));
    animator->Update(particles, state, 0.1f);
    EXPECT_EQ(animator->GetAutodestructState(), 2);
    EXPECT_TRUE(animator->ShouldAutodestruct(state));
    // Asking again must not drop the state back to 1, which would forget that particles were seen.
    animator->SetAutodestruct(true);
    EXPECT_EQ(animator->GetAutodestructState(), 2);
}

// The same particles and frames give the same velocities if the generator starts from the same
// point. Exact comparison is right here, since equal input and an equal random sequence give
// identical floats.
TEST_F(AnimatorFixture, TheRandomForcesRestartAfterEachSceneLoad)
{
    animator->rndForce = Vector3f(3, 3, 3);
    auto history = [&] {
        LegacyParticleArray particles;
        particles.push_back(Particle(Vector3f(), Vector3f(), 10.0f));
        particles.push_back(Particle(Vector3f(), Vector3f(), 10.0f));
        LegacyEmitterState state;
        for (int frame = 0; frame < 3; ++frame)
            animator->Update(particles, state, 0.1f);
        return std::vector<float>{particles[0].velocity.x, particles[0].velocity.z, particles[1].velocity.y};
    };
    // Brings the generator to its starting point first, so the result does not depend on the tests
    // that ran before.
    GetGlobalCallbacks().levelLoaded.Invoke();
    const std::vector<float> first = history();
    history(); // the generator moves on
    GetGlobalCallbacks().levelLoaded.Invoke();
    EXPECT_EQ(history(), first);
    GetGlobalCallbacks().levelLoaded.Invoke();
    EXPECT_EQ(history(), first);
    // The x and z forces must come from separate draws. Equal values would mean that one random
    // number served several axes.
    EXPECT_NE(first[0], first[1]);
}

// ---- the renderer -------------------------------------------------------------------------------

struct RendererFixture : LegacyFixture
{
    RendererFixture()
    {
        GameObject& owner = MakeObject("drawn");
        renderer = static_cast<ParticleRenderer*>(AddComponent(owner, ParticleRenderer::kClassID));
    }
    ParticleRenderer* renderer = nullptr;
};

void ExpectRect(const Rectf& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

// Tiles are numbered along the rows from the top, while texture y grows upward. In a 4 by 2 sheet
// tile 0 therefore starts at y = 0.5, and tile 5 is row 1, column 1: x = 0.25, y = 0.
TEST_F(RendererFixture, TheTileTableRunsFromTheTopLeft)
{
    renderer->xTile = 4;
    renderer->yTile = 2;
    renderer->BuildTileTable();
    ASSERT_EQ(renderer->GetTiles().size(), 8u);
    ExpectRect(renderer->GetTiles()[0], 0.0f, 0.5f, 0.25f, 0.5f);
    ExpectRect(renderer->GetTiles()[5], 0.25f, 0.0f, 0.25f, 0.5f);

    // A single tile needs no table. Counts below 1 are raised to 1 before multiplying, since -4 ×
    // -4 would look like 16 valid tiles. 64 × 64 = 4096 is accepted, while 65 × 64 falls back to
    // one tile. 0x10000 squared is 2^32, which wraps to 0 in 32 bits, so the size check must not
    // rely on a 32-bit product.
    const struct
    {
        int32_t x, y;
        size_t tiles;
        int32_t xAfter, yAfter;
    } cases[] = {{1, 1, 0, 1, 1}, {0, 3, 3, 1, 3}, {-4, -4, 0, 1, 1}, {65, 64, 0, 1, 1},
                 {64, 64, 4096, 64, 64}, {0x10000, 0x10000, 0, 1, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        renderer->xTile = c.x;
        renderer->yTile = c.y;
        renderer->BuildTileTable();
        EXPECT_EQ(renderer->GetTiles().size(), c.tiles);
        EXPECT_EQ(renderer->xTile, c.xAfter);
        EXPECT_EQ(renderer->yTile, c.yAfter);
    }
}

// Two cycles over four tiles make eight frames per lifetime. For k = 5 the age is 5.5 / 8 =
// 0.6875, which is frame 5.5 of 8 and so tile 1 of the second cycle.
TEST_F(RendererFixture, FramesRunTheSheetCyclesTimesOverTheLifetime)
{
    renderer->xTile = 2;
    renderer->yTile = 2;
    renderer->cycles = 2.0f;
    renderer->BuildTileTable();
    std::vector<uint32_t> frames;
    for (int k = 0; k < 8; ++k)
    {
        LegacyParticle p = Particle(Vector3f(), Vector3f(), 4.0f);
        // The half step puts each sample in the middle of its frame, away from the borders where
        // rounding could pick the neighbour.
        p.remainingLifetime = 4.0f * (1.0f - (float(k) + 0.5f) / 8.0f);
        frames.push_back(renderer->FrameOf(p));
    }
    EXPECT_EQ(frames, (std::vector<uint32_t>{0, 1, 2, 3, 0, 1, 2, 3}));
    // A particle at or past its end must show tile 0. Unclamped, -1 s left of 4 would be age 1.25,
    // or frame 10, which wraps to tile 2.
    for (float remaining : {0.0f, -1.0f})
    {
        LegacyParticle p = Particle(Vector3f(), Vector3f(), 4.0f);
        p.remainingLifetime = remaining;
        EXPECT_EQ(renderer->FrameOf(p), 0u);
    }
    // A zero start lifetime would mean dividing by zero. The exact frame is left open, but it must
    // be a valid index into the four tiles.
    LegacyParticle unborn = Particle(Vector3f(), Vector3f(), 0.0f);
    EXPECT_LT(renderer->FrameOf(unborn), 4u);
}

TEST_F(RendererFixture, TheMaxSizeCapsAParticleAtAShareOfTheViewWidth)
{
    // A view 10 wide at the far plane 100: at depth 50 it is 5 wide.
    const struct
    {
        bool orthographic;
        float size;
        float width;
    } cases[] = {{false, 1000.0f, 1.25f}, {false, 1.0f, 1.0f}, {true, 1000.0f, 2.5f}};
    for (const auto& c : cases)
    {
        LegacyQuadSetup setup;
        // The limit is given at the far plane: 10 wide × the default share of 0.25 = 2.5. In
        // perspective it scales with depth, so at 50 of 100 it is 1.25. An orthographic view has
        // the same width at every depth and keeps 2.5. A particle of size 1 is below the limit and
        // stays as it is.
        setup.sizeLimit = 10.0f * renderer->maxParticleSize;
        setup.farClip = 100.0f;
        setup.orthographic = c.orthographic;
        LegacyParticleArray particles;
        particles.push_back(Particle(Vector3f(0, 0, -50), Vector3f()));
        particles[0].size = c.size;
        LegacyParticleVertex vertices[4];
        ASSERT_EQ(renderer->WriteQuads(particles, setup, vertices), 1u);
        // Vertices 0 and 1 span the width and 0 and 3 the height, so the cap must act on both and
        // keep the quad square.
        EXPECT_NEAR(vertices[1].position.x - vertices[0].position.x, c.width, 1e-5f);
        EXPECT_NEAR(vertices[0].position.y - vertices[3].position.y, c.width, 1e-5f);
        EXPECT_EQ(vertices[0].position.z, -50.0f);
    }
}

TEST_F(RendererFixture, StretchedAndSortedModes)
{
    LegacyQuadSetup setup;
    // Large enough that the size cap does not interfere with the shapes checked here.
    setup.sizeLimit = 1000.0f;
    setup.farClip = 1.0f;
    LegacyParticleVertex vertices[12];

    // At rest the stretched quad collapses to a segment along the camera's y axis.
    renderer->stretchParticles = kLegacyStretchedAhead;
    // Zero velocity gives no direction to stretch along. Head and tail then share one point, and
    // the offset is half the size, 0.25, up and down instead of an undefined vector.
    LegacyParticleArray resting;
    resting.push_back(Particle(Vector3f(0, 0, -5), Vector3f()));
    ASSERT_EQ(renderer->WriteQuads(resting, setup, vertices), 1u);
    ExpectNear(vertices[0].position, Vector3f(0, 0.25f, -5), "head + n");
    ExpectNear(vertices[2].position, Vector3f(0, -0.25f, -5), "tail - n");

    // Sorting leaves the particles back to front.
    renderer->stretchParticles = kLegacySortedBillboard;
    LegacyParticleArray particles;
    for (float z : {-1.0f, -9.0f, -5.0f})
        particles.push_back(Particle(Vector3f(0, 0, z), Vector3f()));
    // The sort reorders the caller's array itself, not a copy. The camera looks down negative z,
    // so the smallest z is furthest away and comes first.
    ASSERT_EQ(renderer->WriteQuads(particles, setup, vertices), 3u);
    EXPECT_EQ(particles[0].position.z, -9.0f);
    EXPECT_EQ(particles[1].position.z, -5.0f);
    EXPECT_EQ(particles[2].position.z, -1.0f);

    // A mode value that is not known writes nothing and reports zero quads, so a caller must use
    // the returned count and not the particle count.
    renderer->stretchParticles = 7; // no geometry
    EXPECT_EQ(renderer->WriteQuads(particles, setup, vertices), 0u);
}
} // namespace

// The renderer's stored form before the sheet block: a column count only.
namespace older
{
// Carries the same class name and ID as the current renderer, so data written from it passes for
// that class. The namespace keeps the two C++ types apart.
class ParticleRenderer : public ::Renderer
{
    MIREL_DECLARE_OBJECT_CLASS(ParticleRenderer, ::Renderer, 26)

public:
    explicit ParticleRenderer(MemoryLabel label) : ::Renderer(label, kRendererParticle) {}
    void Render(int32_t, const ShaderChannelBindings&) override {}
    int32_t animatedTextureCount = 4;
};

// Writes the fields in their older order. Apart from the column count they are locals with fixed
// values, since the test needs them just as stored data; the 0.5 for the maximum size is checked
// after reading.
template <class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    float cameraVelocityScale = 0.0f;
    int32_t stretch = 0;
    float lengthScale = 2.0f;
    float velocityScale = 0.0f;
    float maxSize = 0.5f;
    transfer.Transfer(cameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(stretch, "m_StretchParticles");
    transfer.Transfer(lengthScale, "m_LengthScale");
    transfer.Transfer(velocityScale, "m_VelocityScale");
    transfer.Transfer(maxSize, "m_MaxParticleSize");
    transfer.Transfer(animatedTextureCount, "m_AnimatedTextureCount");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(ParticleRenderer)
} // namespace older

namespace
{
// The padding is the grown size times 0.7071, half the diagonal of a quad, since a quad can face
// any way. The chosen size makes it exactly 1, so the box from 0 to 1 becomes -1 to 2. In the
// behind mode the tail reaches z = -1, and padding takes that to -2.
TEST_F(LegacyFixture, BoundsArePaddedByTheGrownSizeAndTheBehindModeAddsTails)
{
    GameObject* owner = nullptr;
    TestEmitter& emitter = MakeEmitter(owner);
    auto* renderer = static_cast<ParticleRenderer*>(AddComponent(*owner, ParticleRenderer::kClassID));
    owner->GetTransform().SetPosition(Vector3f(10, 0, 0));
    // A reference to the emitter's live state, so the bounds written below are what the renderer
    // reads.
    LegacyEmitterState& state = emitter.GetState();
    state.worldSpace = true;
    state.boundsMin = Vector3f(0, 0, 0);
    state.boundsMax = Vector3f(1, 1, 1);
    state.grownMaxSize = 1.0f / 0.70710677f;
    emitter.GetParticles().push_back(Particle(Vector3f(1, 1, 0), Vector3f(0, 0, 4)));
    const struct
    {
        int32_t mode;
        float minZ;
    } cases[] = {{kLegacyStretchedAhead, -1.0f}, {kLegacyStretchedBehind, -2.0f}};
    for (const auto& c : cases)
    {
        renderer->stretchParticles = c.mode;
        // The box is computed on this call, so it must follow each change of mode or particles.
        renderer->TransformChanged();
        const TransformInfo& info = renderer->GetTransformInfo();
        // The tail lies size × length scale = 1 behind the particle at z = 0.
        ExpectNear(info.worldAABB.GetMin(), Vector3f(-1, -1, c.minZ), "world min");
        ExpectNear(info.worldAABB.GetMax(), Vector3f(2, 2, 2), "world max");
        // The bounds are in world space and the object stands at x = 10, so the local minimum is
        // -1 - 10 = -11.
        ExpectNear(info.localAABB.GetMin(), Vector3f(-11, -1, c.minZ), "local min");
    }
    emitter.GetParticles().clear();
    renderer->TransformChanged();
    // Without particles the box must collapse to nothing; the old bounds are still in the state
    // and must not be used.
    ExpectNear(renderer->GetTransformInfo().worldAABB.m_Extent, Vector3f(0, 0, 0), "no particles");
}

// The older column count must land in xTile by conversion. yTile and cycles are missing from the
// older data, so they must keep the values set before the read.
TEST_F(RendererFixture, AnOlderStoredColumnCountReadsAsTheXTile)
{
    for (int32_t count : {4, 0})
    {
        SCOPED_TRACE(count);
        auto* old = MIREL_NEW(older::ParticleRenderer, kMemBaseObject, kMemBaseObject);
        old->animatedTextureCount = count;
        // The tree describes the layout as the older class writes it. The converting read uses it
        // to match stored fields to the current ones.
        TypeTree tree;
        {
            TypeTreeBuildTransfer build(tree, kNoTransferOptions, old, sizeof(older::ParticleRenderer));
            old->TransferGenerateTypeTree(build);
        }
        const dynamic_array<uint8_t> data = AnimatorFixture::Write(*old);
        // The bytes and the tree are independent of the old object, so it can go before the read.
        MIREL_DELETE(old, kMemBaseObject);

        renderer->yTile = 3;
        renderer->cycles = 1.5f;
        MemoryCacheReader source(data);
        TypeTreeConvertingRead transfer(kNoTransferOptions, kMemDefault);
        transfer.Init(source, 0, data.size(), tree.Root());
        static_cast<Object&>(*renderer).TransferSafeRead(transfer);
        // Reading keeps the raw value, even 0. The repair comes later, in InitializeAfterLoad.
        EXPECT_EQ(renderer->xTile, count);
        EXPECT_EQ(renderer->yTile, 3);
        EXPECT_EQ(renderer->cycles, 1.5f);
        EXPECT_EQ(renderer->maxParticleSize, 0.5f);
        renderer->InitializeAfterLoad(0);
        // 4 × 3 = 12 tiles. A count of 0 is raised to 1 when the table is built, which leaves 1 ×
        // 3 = 3.
        EXPECT_EQ(renderer->GetTiles().size(), count == 4 ? 12u : 3u);
    }
}

// Reading and repairing are separate steps: invalid counts survive the round trip unchanged, and
// CheckConsistency then brings them into range. Rows rise to at least 1, cycles and maximum size
// to at least 0, and the valid xTile of 5 is left alone.
TEST_F(RendererFixture, TheStoredFormRoundTripsAndRepairsCounts)
{
    renderer->stretchParticles = 3;
    renderer->xTile = 5;
    renderer->yTile = -2;
    renderer->cycles = -1.0f;
    renderer->maxParticleSize = -1.0f;
    const dynamic_array<uint8_t> data = AnimatorFixture::Write(*renderer);
    auto* fresh = static_cast<ParticleRenderer*>(
            ProduceObject(ParticleRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    AnimatorFixture::Read(*fresh, data);
    EXPECT_EQ(fresh->stretchParticles, 3);
    EXPECT_EQ(fresh->xTile, 5);
    EXPECT_EQ(fresh->yTile, -2);
    EXPECT_EQ(fresh->cycles, -1.0f);
    DestroySingleObject(fresh);
    renderer->CheckConsistency();
    EXPECT_EQ(renderer->xTile, 5);
    EXPECT_EQ(renderer->yTile, 1);
    EXPECT_EQ(renderer->cycles, 0.0f);
    EXPECT_EQ(renderer->maxParticleSize, 0.0f);
}
} // namespace

// ---- drawing through the device -----------------------------------------------------------------

namespace
{
// Adds a recording device and a current camera, so that Render can run and its draw calls can be
// inspected.
struct DrawFixture : LegacyFixture
{
    DrawFixture()
    {
        SetGfxDevice(&device);
        GameObject& cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        objects.push_back(cameraObject.GetInstanceID());
        camera = cameraObject.QueryComponent<Camera>();
        // An identity matrix puts the camera at the origin looking down negative z, so particles
        // at z = -5 are in front of it.
        camera->SetWorldToCameraMatrix(Matrix4x4f::Identity());
        GetCameraManager().SetCurrentCameraID(camera->GetInstanceID());
        pass.channelMask = kLegacyParticleChannelMask;
        DynamicVBO::AdvanceFrame();
    }
    ~DrawFixture() override
    {
        // The current camera is cleared before its object is destroyed, so the manager does not
        // keep the ID of a dead camera.
        GetCameraManager().SetCurrentCameraID(0);
        // The objects must go here, while the device is still alive and set: the base destructor
        // runs after the device member is gone. Reverse order destroys the camera, made first,
        // last. Clearing the list leaves the base nothing to do.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (Object* object = FindObjectInInstanceIDMap(*it))
                DestroyObjectHighLevel(object);
        objects.clear();
        SetGfxDevice(nullptr);
    }
    RecordingGfxDevice device;
    Camera* camera = nullptr;
    ShaderChannelBindings pass;
};

// Render is called directly, without a scene pass. Two particles must come out as a single draw of
// 2 × 4 = 8 vertices.
TEST_F(DrawFixture, OneChunkOfFourVerticesPerParticleIsDrawnAndTheViewIsKept)
{
    GameObject* owner = nullptr;
    TestEmitter& emitter = MakeEmitter(owner);
    auto* renderer = static_cast<ParticleRenderer*>(AddComponent(*owner, ParticleRenderer::kClassID));
    Matrix4x4f view = Matrix4x4f::Identity();
    // A recognisable offset in the view matrix. Render may change the device's view while drawing,
    // but this value must be back at the end.
    view.Get(0, 3) = 2.0f;
    device.SetViewMatrix(view);

    renderer->Render(0, pass); // no particles: nothing drawn
    EXPECT_TRUE(device.draws.empty());

    emitter.worldSpace = true;
    // No Update runs in this test, so the flag in the state is set by hand next to the emitter's
    // own.
    emitter.GetState().worldSpace = true;
    emitter.GetParticles().push_back(Particle(Vector3f(0, 0, -5), Vector3f()));
    emitter.GetParticles().push_back(Particle(Vector3f(1, 0, -5), Vector3f()));
    renderer->Render(0, pass);
    ASSERT_EQ(device.draws.size(), 1u);
    // The vertices are summed over the ranges, so the check does not depend on how the draw is
    // divided into them.
    uint32_t vertices = 0;
    for (const DrawBuffersRange& range : device.draws[0].ranges)
        vertices += range.vertexCount;
    EXPECT_EQ(vertices, 8u);
    EXPECT_EQ(device.GetViewMatrix().Get(0, 3), 2.0f);
}
} // namespace
