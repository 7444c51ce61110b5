/*
 * Calls the particle system's script-facing functions by name and checks what they did to the
 * native component: emission rate, particle array, play-on-awake flag, alive state and current
 * colour. The fixture builds game objects with systems on them and remembers the ids of the root
 * objects, so that TearDown can destroy them after each test. A test passes a system's managed
 * twin as the receiver, along with binding records or arrays of native-sized particles, then reads
 * the modules and play state directly. Calls expected to fail run inside Raised, whose result is
 * compared with the exception's type and message.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Graphics/ParticleSystem.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The particle systems' internal calls called by name, as compiled scripts call them, over
// components on game objects and the script API's own record types.
namespace
{
namespace SR = Mirel::ScriptRuntime;
using internal_call_testing::Call;
using internal_call_testing::Exception;
using internal_call_testing::Raised;
using SR::BindingColor32;
using SR::BindingMinMaxCurve;
using SR::BindingParticle;

// The struct is a by-reference parameter in the name, and the call type used with it takes a const
// pointer. That is what lets a test hand over a null rate.
constexpr const char* kSetRate = "MirelEngine.ParticleSystem/EmissionModule::SetRate(MirelEngine.ParticleSystem,"
                                 "MirelEngine.ParticleSystem/MinMaxCurve&)";
// The colour comes back through the last parameter rather than as a return value, so the caller
// supplies the storage for it.
constexpr const char* kGetCurrentColor = "MirelEngine.ParticleSystem/Particle::INTERNAL_CALL_GetCurrentColor("
                                         "MirelEngine.ParticleSystem,MirelEngine.ParticleSystem/Particle&,"
                                         "MirelEngine.Color32&)";
// An instance method's name lists only the declared parameters, but the native call still takes
// the receiver first. The Boolean crosses as an int32_t.
constexpr const char* kSetPlayOnAwake = "MirelEngine.ParticleSystem::set_playOnAwake(System.Boolean)";
constexpr const char* kGetMaxParticles = "MirelEngine.ParticleSystem::get_maxParticles()";
constexpr const char* kSetParticles =
    "MirelEngine.ParticleSystem::SetParticles(MirelEngine.ParticleSystem/Particle[],System.Int32)";
constexpr const char* kGetParticles = "MirelEngine.ParticleSystem::GetParticles(MirelEngine.ParticleSystem/Particle[])";
// Here the system is itself a listed parameter, so the native call has that one argument and no
// separate receiver.
constexpr const char* kIsAlive = "MirelEngine.ParticleSystem::Internal_IsAlive(MirelEngine.ParticleSystem)";

class ParticleSystemBindings : public ::testing::Test
{
protected:
    // Looks each object up by id instead of holding a pointer, so one that a test has already
    // destroyed comes back as null and is skipped.
    void TearDown() override
    {
        for (InstanceID id : m_Objects)
            if (Object* object = InstanceIDToObject(id, 0))
                DestroyObjectHighLevel(object);
    }

    // A game object with a particle system, under parent when one is given.
    ParticleSystem& MakeSystem(const char* name, GameObject* parent = nullptr)
    {
        GameObject& gameObject = MakeGameObject(name, parent);
        auto* system = static_cast<ParticleSystem*>(AddComponent(gameObject, ParticleSystem::kClassID));
        EXPECT_NE(system, nullptr);
        return *system;
    }
    // Only an object without a parent is recorded for TearDown. A child is left to go with its
    // root, which keeps the list free of objects that die during the same loop.
    GameObject& MakeGameObject(const char* name, GameObject* parent = nullptr)
    {
        GameObject& gameObject = CreateGameObjectFromScript(name);
        if (parent != nullptr)
            gameObject.GetTransformPtr()->SetParent(parent->GetTransformPtr());
        else
            m_Objects.push_back(gameObject.GetInstanceID());
        return gameObject;
    }

    // The managed object that stands for a native one; the tests pass it as the receiver, just as
    // a script's own reference would be.
    static ManagedObject* Twin(Object& object) { return ObjectToScriptingObject(&object); }

    // The element size is that of the native Particle, and At must use the same size. If the two
    // differed, elements after the first would be read from the wrong offset.
    static ScriptingArray* NewParticles(int32_t count)
    {
        return ScriptingArrayNew(MirelEngine::ParticleSystem::Particle::StaticClass(), int(sizeof(Particle)), count);
    }
    // Returns a reference into the array's own storage, so assigning through it fills the array,
    // and a change made by a call shows up on the next read.
    static Particle& At(ScriptingArray* particles, int32_t i)
    {
        return *static_cast<Particle*>(ScriptingArrayElementPtr(particles, i, int(sizeof(Particle))));
    }
    // Fields not set here are zero from the value initialisation. The four colour channels all
    // differ, so a channel copied to the wrong place cannot pass for the right one.
    static Particle Record(float x, float lifetime, float startLifetime, float size = 1.0f)
    {
        Particle particle{};
        particle.position = Vector3f(x, 0.0f, 0.0f);
        particle.lifetime = lifetime;
        particle.startLifetime = startLifetime;
        particle.size = size;
        particle.color = ColorRGBA32(10, 20, 30, 40);
        return particle;
    }

    // Ids of the parentless objects only; they stay usable as lookup keys after the object itself
    // is gone.
    std::vector<InstanceID> m_Objects;
};

// A script curve of the values at times 0, 1, 2, ...
SR::Ref<MirelEngine::AnimationCurve> ScriptCurve(const std::vector<float>& values)
{
    // The managed curve is only a wrapper: its keys live in a native AnimationCurve reached
    // through the pointer field. The values {0.5, 0.25} become the keys (0, 0.5) and (1, 0.25).
    SR::Ref<MirelEngine::AnimationCurve> curve = SR::New<MirelEngine::AnimationCurve>();
    std::vector<AnimationCurve::Keyframe> keys;
    for (size_t i = 0; i < values.size(); ++i)
        keys.emplace_back(float(i), values[i]);
    static_cast<AnimationCurve*>(GetPointerHolderField(curve.Get()))->Assign(keys.data(), keys.data() + keys.size());
    return curve;
}

// Frees the curve's native at once rather than at a collection that may not come before the end.
void Release(const SR::Ref<MirelEngine::AnimationCurve>& curve)
{
    // The managed wrapper outlives this call without a usable native curve, a state that the
    // missing-curve test feeds to SetRate on purpose.
    Call<void(ManagedObject*)>("MirelEngine.AnimationCurve::Cleanup")(curve.Get());
}

// Drops the key times, so a comparison covers the number of keys and their values in order, but
// not where they lie.
std::vector<float> KeyValues(const AnimationCurve& curve)
{
    std::vector<float> values;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        values.push_back(curve.GetKey(i).value);
    return values;
}

TEST_F(ParticleSystemBindings, TheRateTakesEachModeOfTheScriptValue)
{
    auto* setRate = Call<void(ManagedObject*, const BindingMinMaxCurve*)>(kSetRate);
    ParticleSystem& system = MakeSystem("Sparks");
    SR::Ref<MirelEngine::AnimationCurve> lower = ScriptCurve({0.5f, 0.25f});
    SR::Ref<MirelEngine::AnimationCurve> upper = ScriptCurve({1.0f, 2.0f});

    // The given record holds, in order, the mode, the scalar, the lower and upper curves, and the
    // lower and upper constants. Mode 0 takes its scalar from the upper constant, so the 5 and the
    // 3 in the first case are decoys. Mode 3 takes the larger constant as the scalar and stores
    // the constants as fractions of it: 2 and 8 give scalar 8 with keys 2 / 8 = 0.25 and 1. Two
    // zeros give scalar 0.001 with zero keys, which avoids a division by zero.
    const struct
    {
        const char* name;
        BindingMinMaxCurve given;
        float scalar;
        std::vector<float> minKeys;
        std::vector<float> maxKeys;
    } cases[] = {
        {"constant", {0, 5.0f, nullptr, nullptr, 3.0f, 10.0f}, 10.0f, {1.0f}, {1.0f}},
        {"curve", {1, 3.0f, nullptr, upper.Get(), 0.0f, 0.0f}, 3.0f, {1.0f}, {1.0f, 2.0f}},
        {"two curves", {2, 4.0f, lower.Get(), upper.Get(), 0.0f, 0.0f}, 4.0f, {0.5f, 0.25f}, {1.0f, 2.0f}},
        {"two constants", {3, 0.0f, nullptr, nullptr, 2.0f, 8.0f}, 8.0f, {0.25f}, {1.0f}},
        {"two zero constants", {3, 0.0f, nullptr, nullptr, 0.0f, 0.0f}, 0.001f, {0.0f}, {0.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared before each case, because the previous call has left it true and would otherwise
        // satisfy the check at the end of the loop.
        system.GetPlayState().proceduralBlocked = false;
        setRate(Twin(system), &c.given);
        const MinMaxCurve& rate = system.GetEmissionModule().rate;
        EXPECT_EQ(rate.minMaxState, c.given.mode);
        EXPECT_FLOAT_EQ(rate.scalar, c.scalar);
        EXPECT_EQ(KeyValues(rate.minCurve), c.minKeys);
        EXPECT_EQ(KeyValues(rate.maxCurve), c.maxKeys);
        EXPECT_TRUE(rate.isOptimized);
        EXPECT_TRUE(system.GetPlayState().proceduralBlocked);
    }
    // The last two-constant case as the emission reads it: the blend runs from 2 to 8.
    const BindingMinMaxCurve twoToEight{3, 0.0f, nullptr, nullptr, 2.0f, 8.0f};
    // Evaluate's second argument picks the point between the two curves: 0 gives 0.25 * 8 = 2 and
    // 1 gives 1 * 8 = 8, the constants the script passed in.
    setRate(Twin(system), &twoToEight);
    EXPECT_FLOAT_EQ(system.GetEmissionModule().rate.Evaluate(0.5f, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(system.GetEmissionModule().rate.Evaluate(0.5f, 1.0f), 8.0f);
    Release(lower);
    Release(upper);
}

TEST_F(ParticleSystemBindings, ARateWithoutTheCurveItNeedsRaisesAndChangesNothing)
{
    auto* setRate = Call<void(ManagedObject*, const BindingMinMaxCurve*)>(kSetRate);
    ParticleSystem& system = MakeSystem("Smoke");
    // A known rate to compare against. The failing cases carry a scalar of 2, so even a partly
    // applied one would show as something other than 7.
    const BindingMinMaxCurve seven{0, 0.0f, nullptr, nullptr, 0.0f, 7.0f};
    setRate(Twin(system), &seven);
    // The successful call above raised this flag, so it is lowered again to show that a failing
    // call does not touch it.
    system.GetPlayState().proceduralBlocked = false;

    SR::Ref<MirelEngine::AnimationCurve> curve = ScriptCurve({1.0f});
    SR::Ref<MirelEngine::AnimationCurve> released = ScriptCurve({1.0f});
    Release(released);
    // The one-curve mode reads the upper curve, so a lower one does not stand in for it. In the
    // last case the wrapper is not null, yet the missing native curve behind it raises the same
    // exception.
    const struct
    {
        const char* name;
        BindingMinMaxCurve given;
    } cases[] = {
        {"curve without its curve", {1, 2.0f, curve.Get(), nullptr, 0.0f, 0.0f}},
        {"two curves without the lower", {2, 2.0f, nullptr, curve.Get(), 0.0f, 0.0f}},
        {"two curves without the upper", {2, 2.0f, curve.Get(), nullptr, 0.0f, 0.0f}},
        {"a released curve", {1, 2.0f, nullptr, released.Get(), 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Raised([&] { setRate(Twin(system), &c.given); }), Exception("NullReferenceException", ""));
        EXPECT_EQ(system.GetEmissionModule().rate.minMaxState, kMinMaxStateScalar);
        EXPECT_EQ(system.GetEmissionModule().rate.scalar, 7.0f);
        EXPECT_FALSE(system.GetPlayState().proceduralBlocked);
    }
    // A null record raises just as a missing curve does, with an empty message.
    EXPECT_EQ(Raised([&] { setRate(Twin(system), nullptr); }), Exception("NullReferenceException", ""));
    Release(curve);
}

TEST_F(ParticleSystemBindings, SetParticlesReplacesThemAndGetParticlesFillsOnlyTheCount)
{
    auto* setParticles = Call<void(ManagedObject*, ScriptingArray*, int32_t)>(kSetParticles);
    auto* getParticles = Call<int32_t(ManagedObject*, ScriptingArray*)>(kGetParticles);
    ParticleSystem& system = MakeSystem("Sparks");

    // A lifetime above the start lifetime is held to it, in the store and in the caller's array;
    // a negative lifetime dies at once.
    ScriptingArray* given = NewParticles(3);
    // Five seconds left of a two-second life is held to 2, which makes the particle's age 0. The
    // second record is dead on arrival but has the largest size.
    At(given, 0) = Record(1.0f, 5.0f, 2.0f, 0.5f);
    At(given, 1) = Record(2.0f, -1.0f, 2.0f, 3.0f);
    At(given, 2) = Record(3.0f, 1.0f, 4.0f, 0.25f);
    setParticles(Twin(system), given, 3);
    EXPECT_EQ(At(given, 0).lifetime, 2.0f);
    ASSERT_EQ(system.GetParticleCount(), 2u);
    EXPECT_EQ(system.GetStore().agePercent[0], 0.0f);
    EXPECT_TRUE(system.GetPlayState().proceduralBlocked);
    // The largest size comes from the record that died: the survivors have sizes 0.5 and 0.25, so
    // 3 shows that the maximum is taken over dead records too.
    EXPECT_EQ(system.GetPlayState().maxSize, 3.0f);

    // The array is longer than the particle count and is pre-filled with a size no particle has,
    // so a write past the two returned elements would be noticed.
    ScriptingArray* read = NewParticles(5);
    for (int32_t i = 0; i < 5; ++i)
        At(read, i).size = -7.0f;
    ASSERT_EQ(getParticles(Twin(system), read), 2);
    // The dead particle's slot took the last one.
    EXPECT_EQ(At(read, 0).position.x, 1.0f);
    EXPECT_EQ(At(read, 1).position.x, 3.0f);
    const Particle& first = At(read, 0);
    EXPECT_FLOAT_EQ(first.lifetime, 2.0f);
    EXPECT_FLOAT_EQ(first.startLifetime, 2.0f);
    EXPECT_EQ(first.color.b, 30);
    for (int32_t i = 2; i < 5; ++i)
        EXPECT_EQ(At(read, i).size, -7.0f) << i;

    // A negative size stands for the whole array; a size of 0 leaves no particles.
    ScriptingArray* four = NewParticles(4);
    for (int32_t i = 0; i < 4; ++i)
        At(four, i) = Record(float(i), 1.0f, 1.0f);
    setParticles(Twin(system), four, -1);
    EXPECT_EQ(system.GetParticleCount(), 4u);
    // Lowered so that the following call has to raise it by itself, even though it stores no
    // particles.
    system.GetPlayState().proceduralBlocked = false;
    setParticles(Twin(system), four, 0);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_TRUE(system.GetPlayState().proceduralBlocked);
    // The array still holds the elements of the earlier read; the returned count, not the
    // contents, tells a script how many are valid.
    EXPECT_EQ(getParticles(Twin(system), read), 0);
}

TEST_F(ParticleSystemBindings, ANullArrayOrACountPastItRaisesAndKeepsTheParticles)
{
    auto* setParticles = Call<void(ManagedObject*, ScriptingArray*, int32_t)>(kSetParticles);
    auto* getParticles = Call<int32_t(ManagedObject*, ScriptingArray*)>(kGetParticles);
    ParticleSystem& system = MakeSystem("Sparks");
    // Two valid particles go in first, so that the final count can prove the failing calls neither
    // cleared nor replaced them.
    ScriptingArray* two = NewParticles(2);
    At(two, 0) = Record(1.0f, 1.0f, 1.0f);
    At(two, 1) = Record(2.0f, 1.0f, 1.0f);
    setParticles(Twin(system), two, 2);

    // The null array raises even with a count of 0, so asking for no particles does not get past
    // the array check.
    EXPECT_EQ(Raised([&] { setParticles(Twin(system), nullptr, 0); }), Exception("NullReferenceException", ""));
    EXPECT_EQ(Raised([&] { setParticles(Twin(system), two, 3); }),
              Exception("ArgumentOutOfRangeException", "The particle count 3 is larger than the array's length 2"));
    EXPECT_EQ(Raised([&] { getParticles(Twin(system), nullptr); }), Exception("NullReferenceException", ""));
    EXPECT_EQ(system.GetParticleCount(), 2u);
}

TEST_F(ParticleSystemBindings, PlayOnAwakeReachesTheWholeChainOfSystems)
{
    auto* setPlayOnAwake = Call<void(ManagedObject*, int32_t)>(kSetPlayOnAwake);
    // scene (no system) > grandparent > parent > system > child > grandchild; parent > sibling;
    // system > plain (no system) > hidden.
    GameObject& scene = MakeGameObject("Scene");
    ParticleSystem& grandparent = MakeSystem("Grandparent", &scene);
    ParticleSystem& parent = MakeSystem("Parent", &grandparent.GetGameObject());
    ParticleSystem& system = MakeSystem("System", &parent.GetGameObject());
    ParticleSystem& child = MakeSystem("Child", &system.GetGameObject());
    ParticleSystem& grandchild = MakeSystem("Grandchild", &child.GetGameObject());
    ParticleSystem& sibling = MakeSystem("Sibling", &parent.GetGameObject());
    GameObject& plain = MakeGameObject("Plain", &system.GetGameObject());
    ParticleSystem& hidden = MakeSystem("Hidden", &plain);

    // Starts from the middle of the tree, so the value has to climb to the grandparent and then
    // come down the other branch to reach the sibling.
    setPlayOnAwake(Twin(system), 0);
    for (ParticleSystem* reached : {&grandparent, &parent, &system, &child, &grandchild, &sibling})
        EXPECT_FALSE(reached->GetMainParameters().playOnAwake) << reached->GetGameObject().GetName();
    // This system was never set, so it still has its initial value of true. The plain object
    // between it and the others has no system and breaks the chain.
    EXPECT_TRUE(hidden.GetMainParameters().playOnAwake);
    // Starting from the deepest system must reach the same chain, including the sibling branch
    // that is not among its ancestors.
    setPlayOnAwake(Twin(grandchild), 1);
    EXPECT_TRUE(grandparent.GetMainParameters().playOnAwake);
    EXPECT_TRUE(sibling.GetMainParameters().playOnAwake);
}

TEST_F(ParticleSystemBindings, AliveWhilePlayingPausedOrHoldingParticles)
{
    auto* isAlive = Call<int32_t(ManagedObject*)>(kIsAlive);
    auto* setParticles = Call<void(ManagedObject*, ScriptingArray*, int32_t)>(kSetParticles);
    auto* getMaxParticles = Call<int32_t(ManagedObject*)>(kGetMaxParticles);
    // Neither playing nor stopped means paused, which counts as alive even without particles. Only
    // the first row, stopped and empty, is dead.
    const struct
    {
        bool playing;
        bool stopped;
        int32_t particles;
        int32_t alive;
    } cases[] = {
        {false, true, 0, 0}, {true, true, 0, 1}, {false, false, 0, 1}, {false, true, 1, 1}, {true, false, 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.playing << c.stopped << c.particles);
        // A new system for each case, so no particles or flags carry over from the one before.
        ParticleSystem& system = MakeSystem("Sparks");
        ScriptingArray* particles = NewParticles(1);
        At(particles, 0) = Record(0.0f, 1.0f, 1.0f);
        setParticles(Twin(system), particles, c.particles);
        // The flags are set after the particles, so the state that is tested is exactly the row's,
        // whatever SetParticles did to it.
        system.GetPlayState().playing = c.playing;
        system.GetPlayState().stopped = c.stopped;
        EXPECT_EQ(isAlive(Twin(system)), c.alive);
    }
    ParticleSystem& system = MakeSystem("Limited");
    system.GetInitialModule().maxNumParticles = 250;
    EXPECT_EQ(getMaxParticles(Twin(system)), 250);
}

TEST_F(ParticleSystemBindings, TheCurrentColourIsTheStartColourTintedByTheEnabledColourModules)
{
    auto* getCurrentColor = Call<void(ManagedObject*, const BindingParticle*, BindingColor32*)>(kGetCurrentColor);
    ParticleSystem& system = MakeSystem("Sparks");
    Particle particle = Record(0.0f, 1.0f, 2.0f);
    particle.color = ColorRGBA32(200, 100, 50, 255);
    // Constant module colours: a half-grey over the particle's life, half alpha by its speed.
    system.GetColorModule().gradient.maxColor = ColorRGBA32(128, 128, 128, 255);
    // Both gradients are constant, so the particle's age and speed have no effect on the expected
    // colour.
    system.GetColorBySpeedModule().gradient.maxColor = ColorRGBA32(255, 255, 255, 128);
    // The expected values use the same 8-bit multiply in the same order, lifetime before speed,
    // because rounding after each step could make another order differ by one.
    const ColorRGBA32 overLife = MultiplyColor8(particle.color, ColorRGBA32(128, 128, 128, 255));
    const struct
    {
        bool overLifetime;
        bool bySpeed;
        ColorRGBA32 expected;
    } cases[] = {
        {false, false, particle.color},
        {true, false, overLife},
        {false, true, MultiplyColor8(particle.color, ColorRGBA32(255, 255, 255, 128))},
        {true, true, MultiplyColor8(overLife, ColorRGBA32(255, 255, 255, 128))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.overLifetime << c.bySpeed);
        system.GetColorModule().enabled = c.overLifetime;
        system.GetColorBySpeedModule().enabled = c.bySpeed;
        BindingColor32 colour{};
        // The cast relies on Particle and BindingParticle having the same memory layout.
        getCurrentColor(Twin(system), reinterpret_cast<const BindingParticle*>(&particle), &colour);
        EXPECT_EQ(colour.r, c.expected.r);
        EXPECT_EQ(colour.g, c.expected.g);
        EXPECT_EQ(colour.a, c.expected.a);
    }
    // Guards the expectations themselves: 200 * 128 / 255 is about 100, so a multiply that left
    // the colour alone would fail here.
    EXPECT_LT(overLife.r, 110);
    // The particle's stored colour stays as it was; the tint goes only into the result.
    EXPECT_EQ(particle.color.r, 200);
}

TEST_F(ParticleSystemBindings, ANullOrDestroyedSystemRaisesFromEveryCall)
{
    auto* setRate = Call<void(ManagedObject*, const BindingMinMaxCurve*)>(kSetRate);
    auto* getCurrentColor = Call<void(ManagedObject*, const BindingParticle*, BindingColor32*)>(kGetCurrentColor);
    auto* setPlayOnAwake = Call<void(ManagedObject*, int32_t)>(kSetPlayOnAwake);
    auto* getMaxParticles = Call<int32_t(ManagedObject*)>(kGetMaxParticles);
    auto* setParticles = Call<void(ManagedObject*, ScriptingArray*, int32_t)>(kSetParticles);
    auto* getParticles = Call<int32_t(ManagedObject*, ScriptingArray*)>(kGetParticles);
    auto* isAlive = Call<int32_t(ManagedObject*)>(kIsAlive);

    ParticleSystem& system = MakeSystem("Gone");
    // The twin has to be fetched while the component still exists. The managed object remains
    // after the destruction, and the native reference must not be used from then on.
    ManagedObject* destroyed = Twin(system);
    DestroyObjectHighLevel(&system);
    const BindingMinMaxCurve rate{0, 0.0f, nullptr, nullptr, 0.0f, 1.0f};
    const BindingParticle particle{};
    BindingColor32 colour{};
    // The other arguments are all valid, so the receiver is the only thing that can raise.
    ScriptingArray* particles = NewParticles(1);
    for (ManagedObject* receiver : {static_cast<ManagedObject*>(nullptr), destroyed})
    {
        // The lambdas capture by reference, so the array is built anew inside the loop and used up
        // before the receiver changes.
        const std::function<void()> calls[] = {
            [&] { setRate(receiver, &rate); },
            [&] { getCurrentColor(receiver, &particle, &colour); },
            [&] { setPlayOnAwake(receiver, 1); },
            [&] { getMaxParticles(receiver); },
            [&] { setParticles(receiver, particles, 1); },
            [&] { getParticles(receiver, particles); },
            [&] { isAlive(receiver); },
        };
        for (const auto& call : calls)
            EXPECT_EQ(Raised(call), Exception("NullReferenceException", ""));
    }
}
} // namespace
