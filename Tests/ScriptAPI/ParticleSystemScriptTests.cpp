/*
 * Drives the script ParticleSystem and reads the results back from the native system behind it, or
 * sets native state and reads it through the script side. The fixture builds game objects in a
 * hierarchy, adds stopped systems to them and fills them with particles through SetParticles.
 * Native gives direct access to the engine object, so a test can check that a script call really
 * arrived. Since systems start out stopped and empty, whatever aliveness a test sees comes from
 * what it added.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/ParticleSystem.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace particle_system_script_tests
{
// The script ParticleSystem over native systems on game objects: the aliveness walk over child
// systems, the particle record's accessors, the emission rate, the particle arrays and the
// records that refuse marshalling.
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using script_api_test::Raised;
using SR::Ref;
using ScriptParticle = ME::ParticleSystem::Particle;

// Owns the objects by the ids of hierarchy roots only. Systems come from MakeSystem, which builds
// on MakeGameObject, and GiveParticles then makes one count as alive.
class ScriptParticleSystemTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Looks each id up again, so a root that has already been destroyed is skipped. Parented
        // objects are not listed and depend on going with their root.
        for (InstanceID id : m_Roots)
            if (Object* object = InstanceIDToObject(id, 0))
                DestroyObjectHighLevel(object);
    }

    Ref<ME::GameObject> MakeGameObject(const char* name, Ref<ME::GameObject> parent = nullptr)
    {
        ::GameObject& native = CreateGameObjectFromScript(name);
        Ref<ME::GameObject> made = Ref<ME::GameObject>::FromObject(ObjectToScriptingObject(&native));
        // Only an object without a parent is recorded as a root; a parented one is attached
        // through the script transforms, which is the link the aliveness walk depends on.
        if (!parent.IsNull())
            made->get_transform()->set_parent(parent->get_transform());
        else
            m_Roots.push_back(native.GetInstanceID());
        return made;
    }
    // A system made stopped: a new one plays on awake.
    Ref<ME::ParticleSystem> MakeSystem(const char* name, Ref<ME::GameObject> parent = nullptr)
    {
        Ref<ME::ParticleSystem> system = MakeGameObject(name, parent)->AddComponent<ME::ParticleSystem>();
        // Without this a fresh system would count as playing, and the checks that expect a
        // finished system to be dead would fail.
        Native(system).StopAndClear(false, false);
        return system;
    }
    // Call this only while the system lives: the native pointer is dereferenced unchecked, and it
    // is null once the object is destroyed.
    static ::ParticleSystem& Native(const Ref<ME::ParticleSystem>& system)
    {
        return *static_cast<::ParticleSystem*>(static_cast<::Object*>(system->EngineObjectGetNativePointer()));
    }
    // count particles of a second's life, at x = 0, 1, 2, ...
    static void GiveParticles(const Ref<ME::ParticleSystem>& system, int32_t count)
    {
        // Sizes are left alone and read back as 0, which the GetParticles test uses to tell copied
        // entries from untouched ones. Lifetime and start lifetime are both set to 1.
        Ref<ME::ParticleSystem::ParticleArray> particles(ME::ParticleSystem::ParticleArray::New(count));
        for (int32_t i = 0; i < count; ++i)
        {
            (*particles)[i].set_position(ME::Vector3{float(i), 0.0f, 0.0f});
            (*particles)[i].set_lifetime(1.0f);
            (*particles)[i].set_startLifetime(1.0f);
        }
        system->SetParticles(particles, count);
    }

    std::vector<InstanceID> m_Roots;
};

TEST_F(ScriptParticleSystemTest, AFinishedSystemIsAliveWhileASystemBelowItIs)
{
    // root > child > grandchild, only the grandchild with a particle.
    Ref<ME::ParticleSystem> root = MakeSystem("Root");
    Ref<ME::ParticleSystem> child = MakeSystem("Child", root->get_gameObject());
    Ref<ME::ParticleSystem> grandchild = MakeSystem("Grandchild", child->get_gameObject());
    GiveParticles(grandchild, 1);
    // Root and child hold no particles, so the answer must travel up two levels. The call without
    // an argument behaves like true, while false asks the system alone.
    EXPECT_TRUE(root->IsAlive());
    EXPECT_TRUE(root->IsAlive(true));
    EXPECT_FALSE(root->IsAlive(false));
    EXPECT_TRUE(child->IsAlive());

    // A child object without a system hides its subtree.
    Ref<ME::ParticleSystem> other = MakeSystem("Other");
    // Has a game object but no ParticleSystem, so the walk from Other stops here and never reaches
    // Deep, although Deep holds a particle.
    Ref<ME::GameObject> plain = MakeGameObject("Plain", other->get_gameObject());
    GiveParticles(MakeSystem("Deep", plain), 1);
    EXPECT_FALSE(other->IsAlive());

    // Playing or merely paused counts without particles.
    Native(other).GetPlayState().stopped = false;
    // Other still has no particles of its own, so clearing the stopped flag alone makes it alive;
    // false keeps children out of the answer.
    EXPECT_TRUE(other->IsAlive(false));
}

TEST_F(ScriptParticleSystemTest, TheRecordsAccessorsConvertRotationsAndKeepTheOtherAxes)
{
    ScriptParticle particle{};
    // Starts with non-zero axes so that the zeros checked below must come from the setter.
    particle.rotation3 = ME::Vector3{5.0f, 6.0f, 7.0f};
    // Takes degrees and stores radians on z: 90 becomes about 1.5708. It also clears x and y,
    // unlike the angular velocity setter below.
    particle.set_rotation(90.0f);
    EXPECT_EQ(particle.rotation3.x, 0.0f);
    EXPECT_EQ(particle.rotation3.y, 0.0f);
    EXPECT_FLOAT_EQ(particle.rotation3.z, 1.5707963f);
    EXPECT_NEAR(particle.get_rotation(), 90.0f, 1e-4f);

    particle.angularVelocity3 = ME::Vector3{1.0f, 2.0f, 3.0f};
    // Converts 180 degrees to about 3.14159 on z but leaves x at 1 and y at 2.
    particle.set_angularVelocity(180.0f);
    EXPECT_EQ(particle.angularVelocity3.x, 1.0f);
    EXPECT_EQ(particle.angularVelocity3.y, 2.0f);
    EXPECT_FLOAT_EQ(particle.angularVelocity3.z, 3.14159265f);
    EXPECT_NEAR(particle.get_angularVelocity(), 180.0f, 1e-4f);

    particle.set_extraVector(ME::Vector3{0.0f, 0.0f, 1.0f});
    particle.set_opaqueValue(77u);
    particle.set_color(ME::Color32{1, 2, 3, 4});
    EXPECT_EQ(particle.get_extraVector().z, 1.0f);
    EXPECT_EQ(particle.get_opaqueValue(), 77u);
    EXPECT_EQ(particle.color.g, 2);
}

TEST_F(ScriptParticleSystemTest, TheEmissionRateReachesTheNativeModule)
{
    Ref<ME::ParticleSystem> system = MakeSystem("Sparks");
    // A constant goes into m_ConstantMax with mode 0; the minimum stays 0 and both curves stay
    // empty.
    const ME::ParticleSystem::MinMaxCurve ten(10.0f);
    EXPECT_EQ(ten.m_Mode, 0);
    EXPECT_EQ(ten.m_CurveMultiplier, 0.0f);
    EXPECT_TRUE(ten.m_CurveMin.IsNull() && ten.m_CurveMax.IsNull());
    EXPECT_EQ(ten.m_ConstantMin, 0.0f);
    EXPECT_EQ(ten.m_ConstantMax, 10.0f);

    // The module record holds a reference back to its system and set_rate writes through it. A
    // temporary record works just as well, as the later calls show.
    ME::ParticleSystem::EmissionModule emission = system->get_emission();
    EXPECT_EQ(emission.m_ParticleSystem.Get(), system.Get());
    emission.set_rate(ten);
    // A reference into the native module, not a copy, so the checks after the second set_rate see
    // the new curve through the same variable.
    const MinMaxCurve& rate = Native(system).GetEmissionModule().rate;
    EXPECT_EQ(rate.minMaxState, kMinMaxStateScalar);
    EXPECT_EQ(rate.Evaluate(0.5f, 0.5f), 10.0f);

    // A curve of the script's own keys, doubled.
    Ref<ME::AnimationCurve::KeyframeArray> keys(ME::AnimationCurve::KeyframeArray::New(2));
    (*keys)[0] = ME::Keyframe{0.0f, 1.0f, 0.0f, 0.0f};
    (*keys)[1] = ME::Keyframe{1.0f, 3.0f, 0.0f, 0.0f};
    ME::ParticleSystem::MinMaxCurve curve;
    curve.m_Mode = 1;
    curve.m_CurveMultiplier = 2.0f;
    // Mode 1 reads the maximum curve; the minimum one is left null, and set_rate accepts that.
    curve.m_CurveMax = SR::New<ME::AnimationCurve>(keys);
    system->get_emission().set_rate(curve);
    EXPECT_EQ(rate.minMaxState, kMinMaxStateCurve);
    EXPECT_EQ(rate.maxCurve.GetKeyCount(), 2);
    // At 1 the last key gives 3, and the multiplier of 2 makes it 6.
    EXPECT_FLOAT_EQ(rate.Evaluate(1.0f, 0.0f), 6.0f);

    // Its native goes now rather than at a collection that may not come before the end.
    ME::AnimationCurve::s_Cleanup(curve.m_CurveMax.Get());
    // Must follow the cleanup, which still needs the reference. The mode stays 1, so set_rate now
    // meets a curve mode without a curve and raises.
    curve.m_CurveMax = nullptr;
    EXPECT_EQ(Raised([&] { system->get_emission().set_rate(curve); }).first, "NullReferenceException");
}

TEST_F(ScriptParticleSystemTest, GetParticlesCopiesAsManyAsFitAndLeavesTheRest)
{
    Ref<ME::ParticleSystem> system = MakeSystem("Sparks");
    GiveParticles(system, 25);
    // With 25 particles in the system, an array of 10 is limited by its own length, one of 50 by
    // the particle count, and an empty one copies nothing.
    const struct
    {
        int32_t length;
        int32_t copied;
    } cases[] = {{10, 10}, {50, 25}, {0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        Ref<ME::ParticleSystem::ParticleArray> read(ME::ParticleSystem::ParticleArray::New(c.length));
        // Marks each slot with a size that no copied particle has.
        for (int32_t i = 0; i < c.length; ++i)
            (*read)[i].set_size(-1.0f);
        ASSERT_EQ(system->GetParticles(read), c.copied);
        // For length 50, slots 0 to 24 read 0 after the copy and slots 25 to 49 keep -1.
        for (int32_t i = 0; i < c.length; ++i)
            EXPECT_EQ((*read)[i].get_size(), i < c.copied ? 0.0f : -1.0f) << i;
        // Slot 9 exists and is filled only when at least 10 were copied, so the empty case skips
        // it. GiveParticles put the particle of index 9 at x = 9, which shows that order is kept.
        if (c.copied > 9)
        {
            EXPECT_EQ((*read)[9].get_position().x, 9.0f);
        }
    }
    EXPECT_EQ(Raised([&] { system->GetParticles(nullptr); }).first, "NullReferenceException");
}

TEST_F(ScriptParticleSystemTest, PlayOnAwakeCapacityAndColourComeFromTheNativeSystem)
{
    Ref<ME::ParticleSystem> system = MakeSystem("Sparks");
    Ref<ME::ParticleSystem> child = MakeSystem("Child", system->get_gameObject());
    // Set on the child only, yet the parent's native flag is off afterwards as well: the setter
    // reaches beyond the system it is called on.
    child->set_playOnAwake(false);
    EXPECT_FALSE(Native(system).GetMainParameters().playOnAwake);
    EXPECT_FALSE(Native(child).GetMainParameters().playOnAwake);
    // Written on the native side and read through the script getter, the reverse direction of the
    // emission test.
    Native(system).GetInitialModule().maxNumParticles = 40;
    EXPECT_EQ(system->get_maxParticles(), 40);

    // The particle is a free-standing record that was never given to the system; the system is
    // passed in for the colour calculation and here leaves red and alpha as set.
    ScriptParticle particle{};
    particle.set_color(ME::Color32{200, 100, 50, 25});
    const ME::Color32 shown = particle.GetCurrentColor(system);
    EXPECT_EQ(shown.r, 200);
    EXPECT_EQ(shown.a, 25);
}

TEST_F(ScriptParticleSystemTest, RecordsWithReferencesRefuseMarshalling)
{
    using Direction = ME::MarshalDirection;
    // The refusal does not depend on direction, and the message names one field: for MinMaxCurve
    // that is m_CurveMin, although m_CurveMax is a reference too.
    for (Direction direction : {Direction::ToPlatform, Direction::FromPlatform})
    {
        EXPECT_EQ(Raised([&] { ME::ParticleSystem::EmissionModule::MarshalForPlatformCall(direction); }),
                  (std::pair<std::string, std::string>{"MarshalDirectiveException",
                                                       "Cannot marshal field 'm_ParticleSystem' of type "
                                                       "'EmissionModule': Reference type field marshaling is not "
                                                       "supported."}));
        EXPECT_EQ(Raised([&] { ME::ParticleSystem::MinMaxCurve::MarshalForPlatformCall(direction); }),
                  (std::pair<std::string, std::string>{"MarshalDirectiveException",
                                                       "Cannot marshal field 'm_CurveMin' of type 'MinMaxCurve': "
                                                       "Reference type field marshaling is not supported."}));
    }
}

TEST_F(ScriptParticleSystemTest, ADestroyedSystemRaisesFromEveryMember)
{
    Ref<ME::ParticleSystem> system = MakeSystem("Gone");
    // Destroys the native component while the script reference stays in hand. Native is evaluated
    // first, when the pointer is still valid.
    DestroyObjectHighLevel(&Native(system));
    Ref<ME::ParticleSystem::ParticleArray> particles(ME::ParticleSystem::ParticleArray::New(1));
    // One function type holds lambdas with differing results, which are discarded. The list
    // includes the particle's colour getter, where the destroyed system is an argument and not the
    // receiver.
    const std::function<void()> calls[] = {
        [&] { system->set_playOnAwake(true); },
        [&] { system->get_maxParticles(); },
        [&] { system->SetParticles(particles, 1); },
        [&] { system->GetParticles(particles); },
        [&] { system->IsAlive(); },
        [&] { system->IsAlive(false); },
        [&] { system->get_emission().set_rate(ME::ParticleSystem::MinMaxCurve(1.0f)); },
        [&] { (*particles)[0].GetCurrentColor(system); },
    };
    // Runs each call under its own Raised, so one exception cannot stand in for the calls after
    // it.
    for (const auto& call : calls)
        EXPECT_EQ(Raised(call).first, "NullReferenceException");
}
} // namespace
} // namespace particle_system_script_tests
