// The modules that change particles over their life: colour and size at draw time by age and by
// speed, rotation and velocity in the step and in the analytic path, and the texture-sheet frame;
// their settings' repairs after a read and their stored layout.
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Keyframe = AnimationCurve::Keyframe;

// A straight line from (0, from) to (1, to).
AnimationCurve Line(float from, float to)
{
    // Slopes equal to the rise over the unit time span turn the cubic between the keys into a
    // straight line. Line(1, 3) has slope 2 at both ends and gives 2 at time 0.5. With flat slopes
    // the midpoint would still fit, but values at 0.25 or 0.75 would not.
    Keyframe keys[2] = {Keyframe(0.0f, from), Keyframe(1.0f, to)};
    keys[0].inSlope = keys[0].outSlope = keys[1].inSlope = keys[1].outSlope = to - from;
    AnimationCurve curve;
    curve.Assign(keys, keys + 2);
    return curve;
}

// The scalar multiplies the curve's value: LineCurve(0, 2, 3) gives 3 × 1 = 3 at half life. The
// default of 1 leaves the line as drawn.
MinMaxCurve LineCurve(float from, float to, float scalar = 1.0f)
{
    MinMaxCurve value;
    value.maxCurve = Line(from, to);
    value.scalar = scalar;
    value.SetState(kMinMaxStateCurve);
    return value;
}

MinMaxCurve Constant(float value)
{
    MinMaxCurve curve;
    curve.SetScalar(value);
    return curve;
}

// Sets the colours of the first two keys and leaves their times to Gradient's defaults. The tests
// rely on those lying at the two ends: age 0 % must give from and age 100 % must give to.
Gradient Ramp(ColorRGBA32 from, ColorRGBA32 to)
{
    Gradient gradient;
    gradient.m_Keys[0] = from;
    gradient.m_Keys[1] = to;
    return gradient;
}

// Both colours are opaque, so a blend or a tint between them is expected to leave alpha at 255.
const ColorRGBA32 kWhite(255, 255, 255, 255);
const ColorRGBA32 kBlack(0, 0, 0, 255);

// count particles at rest, white, size 1, lifetime 1 s, seeded with their index.
void Fill(ParticleStore& store, size_t count)
{
    // A fatal assertion returns from this helper alone, not from the test that called it. It also
    // needs a function returning void, which is why Fill gives nothing back.
    ASSERT_TRUE(store.Resize(count));
    for (size_t i = 0; i < count; ++i)
    {
        store.position[i] = Vector3f(0, 0, 0);
        store.velocity[i] = Vector3f(0, 0, 0);
        store.animatedVelocity[i] = Vector3f(0, 0, 0);
        // Index 2 is the z axis, the one a 2D rotation uses. Tests that read angular velocity call
        // EnsureStoreAttributes first.
        store.rotation[2][i] = 0.0f;
        store.size[i] = 1.0f;
        store.color[i] = kWhite;
        // Seeds taken from the index keep every run repeatable and give particles in one store
        // different random choices. A test that needs two equal seeds overwrites them afterwards.
        store.randomSeed[i] = uint32_t(i);
        // Age is a percentage from 0 to 100, while the curves are read from 0 to 1, so 50 here
        // reads a curve at 0.5.
        store.agePercent[i] = 0.0f;
        // This holds the reciprocal of the lifetime in seconds: 1 means one second, and a test
        // that wants two seconds stores 0.5.
        store.invStartLifetime[i] = 1.0f;
    }
}

// The draw-time attributes of every particle of the system.
struct Drawn
{
    std::vector<ColorRGBA32> colors;
    std::vector<float> sizes;
    std::vector<float> frames;
};

// Runs the draw-time evaluation over the whole store and returns copies, so a test can change the
// system afterwards and compare an older result with a newer one.
Drawn Draw(ParticleSystem& system)
{
    const size_t n = system.GetParticleCount();
    // The vectors are sized before their raw pointers are handed out, since the evaluation gets
    // pointers and a range but no capacities. Frames start at -1, which is no valid frame, so an
    // entry that was not written shows up in a comparison with 0.
    Drawn drawn{std::vector<ColorRGBA32>(n), std::vector<float>(n), std::vector<float>(n, -1.0f)};
    // The modules and the store are reached through this reference, so the evaluation has to
    // finish before the release below. Each acquire here is paired with one release.
    ParticleRenderReference reference = system.AcquireRenderReference();
    RenderAttributeArrays out{drawn.colors.data(), drawn.sizes.data(), drawn.frames.data()};
    ParticleSystem::EvaluateRenderAttributes(reference.modules, *reference.store, out, 0, n);
    ParticleSystem::ReleaseRenderReference(reference);
    return drawn;
}

// Serialises the system exactly as it stands. Values outside their limits go into the bytes
// unchanged, which lets the repair tests feed bad settings to a read.
dynamic_array<uint8_t> WriteStored(ParticleSystem& system)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer transfer(kNoTransferOptions);
    transfer.Begin(sink);
    system.TransferWrite(transfer);
    // Finish has to run before the bytes are handed back. The check is a non-fatal one because a
    // fatal assertion cannot be used in a function that returns a value.
    EXPECT_TRUE(transfer.Finish());
    return data;
}

// Loads the bytes into the given system. The repairs of out-of-range settings happen inside this
// read, so tests compare the loaded system with the repaired values.
void ReadStored(ParticleSystem& system, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(kNoTransferOptions, kMemDefault);
    transfer.Init(source, 0, bytes.size());
    system.TransferRead(transfer);
    // A failure here leaves this helper alone. The calling test goes on and its own comparisons
    // then run against whatever was read.
    ASSERT_FALSE(transfer.IsCorrupted());
}
} // namespace

// ---- colour -----------------------------------------------------------------------------------

TEST(ParticleColorModules, ColorOverLifetimeTintsTheDrawnColourOnly)
{
    ParticleSystem system(kMemParticles);
    Fill(system.GetStore(), 3);
    ParticleStore& store = system.GetStore();
    store.agePercent[0] = 0.0f;
    store.agePercent[1] = 50.0f;
    store.agePercent[2] = 100.0f;
    EXPECT_EQ(Draw(system).colors[1], kWhite) << "a disabled module leaves the start colour";

    ColorModule& color = system.GetColorModule();
    color.enabled = true;
    color.gradient.maxGradient = Ramp(kWhite, kBlack);
    // The state picks which part of the gradient pair is used. In this state it is maxGradient, so
    // the ramp has to be stored there.
    color.gradient.minMaxState = kMinMaxGradientGradient;
    const Drawn drawn = Draw(system);
    EXPECT_EQ(drawn.colors[0], kWhite);
    // Half way from 255 to 0 is 127.5. The tolerance of 2 leaves room for the rounding of byte
    // blends and of the multiplication with the start colour.
    EXPECT_NEAR(drawn.colors[1].r, 128, 2);
    EXPECT_NEAR(drawn.colors[1].b, 128, 2);
    EXPECT_EQ(drawn.colors[1].a, 255);
    EXPECT_EQ(drawn.colors[2], kBlack);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(store.color[i], kWhite) << "the stored colour never changes";
}

// Speeds are mapped linearly from the range onto the gradient and held at its ends. Over 0 to 10,
// speed 5 reads the middle, speed 20 reads the end and speed 1 reads a tenth of the way.
TEST(ParticleColorModules, ColorBySpeedMapsTheSpeedRangeOntoTheGradient)
{
    ParticleSystem system(kMemParticles);
    Fill(system.GetStore(), 4);
    ParticleStore& store = system.GetStore();
    ColorBySpeedModule& bySpeed = system.GetColorBySpeedModule();
    bySpeed.enabled = true;
    bySpeed.gradient.maxGradient = Ramp(kBlack, kWhite);
    bySpeed.gradient.minMaxState = kMinMaxGradientGradient;
    bySpeed.range = Vector2f(0.0f, 10.0f);
    // The speed is that of velocity plus animated velocity.
    store.velocity[0] = Vector3f(3, 0, 0);
    // Together with the velocity of 3 along x this makes a speed of 5, half of the range. Velocity
    // alone would give 0.3 and a red value near 77, so the expected 128 proves that both parts
    // count.
    store.animatedVelocity[0] = Vector3f(0, 4, 0);
    store.velocity[1] = Vector3f(0, 0, 20);
    // A speed of 1 maps to 0.1, so red is about 25.5. The negative component shows that the length
    // is used and not a signed value.
    store.velocity[2] = Vector3f(0, -1, 0);
    // Speed 4 plays no part in the first round. It is placed to sit exactly on the upper end of
    // the range used further down.
    store.velocity[3] = Vector3f(0, 0, 4);
    Drawn drawn = Draw(system);
    EXPECT_NEAR(drawn.colors[0].r, 128, 2);
    EXPECT_EQ(drawn.colors[1].r, 255) << "speeds above the range take the end colour";
    EXPECT_NEAR(drawn.colors[2].r, 25, 1);

    // An empty range from stored data opens below its end: speeds at or above it give the end.
    bySpeed.range = Vector2f(4.0f, 4.0f);
    // The range is opened when it is read, not when it is set, so the setting has to go through
    // stored bytes before the repaired form can be looked at.
    const dynamic_array<uint8_t> bytes = WriteStored(system);
    ParticleSystem loaded(kMemParticles);
    ReadStored(loaded, bytes);
    EXPECT_FLOAT_EQ(loaded.GetColorBySpeedModule().range.x, 3.999f);
    EXPECT_FLOAT_EQ(loaded.GetColorBySpeedModule().range.y, 4.0f);
    // The repaired range is copied back so that the original system, whose particles already have
    // their speeds, can be drawn with it.
    bySpeed.range = loaded.GetColorBySpeedModule().range;
    drawn = Draw(system);
    // Particle 3 moves at 4, exactly the upper end of 3.999 to 4, and must already show the full
    // end colour.
    EXPECT_EQ(drawn.colors[3].r, 255);
    EXPECT_EQ(drawn.colors[1].r, 255);
}

// Two colours: each particle keeps one blend for its whole life, picked by its seed, and the two
// modules pick differently.
TEST(ParticleColorModules, TwoColoursBlendByTheParticlesSeed)
{
    ParticleSystem system(kMemParticles);
    Fill(system.GetStore(), 2);
    ParticleStore& store = system.GetStore();
    store.randomSeed[1] = 0; // the same seed as particle 0
    // The two particles share a seed but are 90 % of a lifetime apart, so a blend that depended on
    // age or on the index would give them different colours.
    store.agePercent[1] = 90.0f;
    MinMaxGradient twoColors;
    twoColors.minColor = kBlack;
    twoColors.maxColor = kWhite;
    twoColors.minMaxState = kMinMaxGradientTwoColors;
    system.GetColorModule().enabled = true;
    system.GetColorModule().gradient = twoColors;
    // Particle 0 has seed 0 from Fill, which is the first argument of the RandomByte calls that
    // work out the expected values below.
    const ColorRGBA32 overLife = Draw(system).colors[0];
    EXPECT_EQ(Draw(system).colors[1], overLife) << "same seed, other age: same colour";
    // Black to white by the byte, then white times that.
    EXPECT_EQ(overLife.r, (255 * RandomByte(0, 1494990940u)) >> 8);
    // The two colour modules both tint the drawn colour, so the first is switched off to leave the
    // second one's blend alone in the result.
    system.GetColorModule().enabled = false;
    system.GetColorBySpeedModule().enabled = true;
    system.GetColorBySpeedModule().gradient = twoColors;
    // The same seed goes in with a different second argument. That constant is part of the
    // expected behaviour: changing it in the module changes the colour every stored seed leads to.
    EXPECT_EQ(Draw(system).colors[0].r, (255 * RandomByte(0, 1089181156u)) >> 8);
    // Guards the test itself. If both calls gave the same byte for seed 0, the two checks above
    // could not tell the modules' choices apart.
    EXPECT_NE(RandomByte(0, 1494990940u), RandomByte(0, 1089181156u));
}

// Covers the path for a single Particle, which holds its remaining and its start lifetime in
// seconds instead of an age percentage. The modules are used without a system.
TEST(ParticleColorModules, ScriptParticleColourFollowsItsAgeAndSpeed)
{
    ColorModule color;
    color.gradient.maxGradient = Ramp(kWhite, kBlack);
    color.gradient.minMaxState = kMinMaxGradientGradient;
    struct Case
    {
        float lifetime, startLifetime;
        uint8_t expected;
    };
    // The age is the part of the start lifetime already used up: 2 of 2 left is age 0 and white, 0
    // of 2 left is age 1 and black. With a start lifetime of 0 that fraction would be 0 / 0, so
    // the expected result is the colour at birth.
    const Case cases[] = {
        {2.0f, 2.0f, 255}, // just born
        {0.0f, 2.0f, 0},   // at its end
        {0.0f, 0.0f, 255}, // no start lifetime: taken at birth
    };
    for (const Case& c : cases)
    {
        Particle particle{};
        particle.lifetime = c.lifetime;
        particle.startLifetime = c.startLifetime;
        // The colour passed in is the one to be tinted. Starting from white lets the gradient
        // alone decide the result.
        ColorRGBA32 result = kWhite;
        color.ApplyToScriptParticle(particle, result);
        EXPECT_EQ(result.r, c.expected) << c.lifetime << " of " << c.startLifetime;
    }
    ColorBySpeedModule bySpeed;
    bySpeed.gradient.maxGradient = Ramp(kBlack, kWhite);
    bySpeed.gradient.minMaxState = kMinMaxGradientGradient;
    Particle fast{};
    // Half from velocity and half from animated velocity add up to a speed of 1, which has to
    // reach the end of the module's default range. Either half alone would give a mid grey.
    fast.velocity = Vector3f(0.5f, 0, 0);
    fast.animatedVelocity = Vector3f(0.5f, 0, 0);
    ColorRGBA32 result = kWhite;
    bySpeed.ApplyToScriptParticle(fast, result);
    EXPECT_EQ(result.r, 255);
}

// ---- size -------------------------------------------------------------------------------------

TEST(ParticleSizeModules, SizeOverLifetimeScalesTheDrawnSizeNeverBelowZero)
{
    struct Case
    {
        const char* what;
        MinMaxCurve curve;
        float age;
        // This is the factor from the curve, not the final size. The check multiplies it by the
        // start size of 2.
        float expected;
    };
    MinMaxCurve twoConstants = Constant(2.0f);
    twoConstants.minCurve = Line(0.5f, 0.5f);
    twoConstants.SetState(kMinMaxStateTwoScalars);
    // Curves are read at age / 100. The line from 1 to 3 gives 2 at age 50, and the line from 1 to
    // -3 gives 1 - 4 × 0.75 = -2 at age 75, which has to be cut to 0 instead of drawing a negative
    // size.
    const Case cases[] = {
        {"constant", Constant(3.0f), 40.0f, 3.0f},
        {"negative constant", Constant(-2.0f), 40.0f, 0.0f},
        {"curve at birth", LineCurve(1.0f, 3.0f), 0.0f, 1.0f},
        {"curve at half life", LineCurve(1.0f, 3.0f), 50.0f, 2.0f},
        {"curve at the end", LineCurve(1.0f, 3.0f), 100.0f, 3.0f},
        {"curve below zero", LineCurve(1.0f, -3.0f), 75.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // A fresh system for each case keeps settings and particle data of one case from reaching
        // the next.
        ParticleSystem system(kMemParticles);
        Fill(system.GetStore(), 1);
        // A start size other than 1 tells a scaled size from a replaced one: a curve value of 3
        // has to draw as 6.
        system.GetStore().size[0] = 2.0f;
        system.GetStore().agePercent[0] = c.age;
        system.GetSizeModule().enabled = true;
        system.GetSizeModule().curve = c.curve;
        EXPECT_NEAR(Draw(system).sizes[0], 2.0f * c.expected, 1e-5f) << c.what;
        EXPECT_EQ(system.GetStore().size[0], 2.0f) << c.what << ": the stored size stays";
    }
}

TEST(ParticleSizeModules, SizeBySpeedClampsTheSpeedToItsRange)
{
    ParticleSystem system(kMemParticles);
    Fill(system.GetStore(), 3);
    ParticleStore& store = system.GetStore();
    store.velocity[0] = Vector3f(0, 0.25f, 0);
    store.velocity[1] = Vector3f(0, 2.0f, 0);
    store.velocity[2] = Vector3f(0, 0, 0);
    SizeBySpeedModule& bySpeed = system.GetSizeBySpeedModule();
    bySpeed.enabled = true;
    bySpeed.curve = LineCurve(1.0f, 5.0f);
    const Drawn drawn = Draw(system);
    EXPECT_NEAR(drawn.sizes[0], 2.0f, 1e-5f);
    EXPECT_NEAR(drawn.sizes[1], 5.0f, 1e-5f);
    EXPECT_NEAR(drawn.sizes[2], 1.0f, 1e-5f);

    // Both size modules multiply, the colour modules leave sizes alone.
    system.GetSizeModule().enabled = true;
    // The factor of 0.5 joins the 5 that the speed module gives for particle 1, so the drawn size
    // is 1 × 5 × 0.5 = 2.5.
    system.GetSizeModule().curve = Constant(0.5f);
    EXPECT_NEAR(Draw(system).sizes[1], 2.5f, 1e-5f);
}

// Two particles of the same seed make the same random choices in the velocity and both size
// modules, whatever their place in the store; another seed chooses otherwise.
TEST(ParticleSizeModules, TheSameSeedMakesTheSameChoicesInVelocityAndSize)
{
    MinMaxCurve between;
    // The two curves lie well apart over the whole span. At age 30 they give 3.2 and 0.65, so
    // different random blends lead to clearly different values.
    between.maxCurve = Line(2.0f, 6.0f);
    between.minCurve = Line(0.5f, 1.0f);
    between.SetState(kMinMaxStateTwoCurves);
    ParticleSystem system(kMemParticles);
    Fill(system.GetStore(), 3);
    ParticleStore& store = system.GetStore();
    // The equal seeds sit at places 0 and 2 with another seed between them, so a choice that
    // depended on the place in the store would show.
    store.randomSeed[0] = 77;
    store.randomSeed[1] = 12345;
    store.randomSeed[2] = 77;
    for (size_t i = 0; i < 3; ++i)
    {
        // Age and speed are the same for all three particles, which leaves the seed as the one
        // thing that can make their results differ.
        store.agePercent[i] = 30.0f;
        store.velocity[i] = Vector3f(0, 0, 0.5f);
    }
    system.GetSizeModule().enabled = true;
    system.GetSizeModule().curve = between;
    system.GetSizeModule().curve.scalar = 1.0f;
    system.GetSizeBySpeedModule().enabled = true;
    system.GetSizeBySpeedModule().curve = between;
    VelocityModule& velocity = system.GetVelocityModule();
    velocity.enabled = true;
    velocity.x = between;
    velocity.y = between;
    velocity.z = between;

    // Drawn before the step, while the animated velocity is still zero and each particle has a
    // speed of 0.5. After the step the size by speed would also take in what the velocity module
    // added.
    const Drawn drawn = Draw(system);
    EXPECT_FLOAT_EQ(drawn.sizes[0], drawn.sizes[2]);
    EXPECT_NE(drawn.sizes[0], drawn.sizes[1]);
    system.UpdateModules(0, 3, 0.1f);
    EXPECT_EQ(store.animatedVelocity[0], store.animatedVelocity[2]);
    EXPECT_NE(store.animatedVelocity[0], store.animatedVelocity[1]);
    // The three axes draw in order from one generator, so equal curves still differ per axis.
    EXPECT_NE(store.animatedVelocity[0].x, store.animatedVelocity[0].y);
    EXPECT_NE(store.animatedVelocity[0].y, store.animatedVelocity[0].z);
}

// ---- velocity ---------------------------------------------------------------------------------

TEST(ParticleVelocityModule, VelocityIsAddedForOneStepInTheSimulationSpace)
{
    // A quarter turn about z takes (1, 0, 0) to (0, 1, 0), and its inverse takes (1, 0, 0) to (0,
    // -1, 0). The sign of y therefore tells in which direction a velocity was converted.
    Quaternionf turn = EulerToQuaternion(Vector3f(0, 0, float(M_PI) * 0.5f)); // x → y
    struct Case
    {
        bool worldSimulation, inWorldSpace;
        Vector3f expected;
    };
    const Case cases[] = {
        {false, false, Vector3f(1, 0, 0)}, // local curves in a local system: as they are
        {true, true, Vector3f(1, 0, 0)},   // world curves in a world system
        {true, false, Vector3f(0, 1, 0)},  // local curves turned into the world
        {false, true, Vector3f(0, -1, 0)}, // world curves turned into the emitter's space
    };
    for (const Case& c : cases)
    {
        ParticleSystem system(kMemParticles);
        Fill(system.GetStore(), 1);
        // A system that moves with its transform keeps its particles in local space, so world
        // simulation is the opposite of this flag.
        system.GetMainParameters().moveWithTransform = !c.worldSimulation;
        // Both matrices are set by hand and have to describe the same transform, one the inverse
        // of the other. The offset of (5, 6, 7) must leave no trace in the results, since a
        // velocity has a direction but no place.
        system.GetPlayState().localToWorld.SetTR(Vector3f(5, 6, 7), turn);
        system.GetPlayState().worldToLocal.SetTRInverse(Vector3f(5, 6, 7), turn);
        VelocityModule& velocity = system.GetVelocityModule();
        velocity.enabled = true;
        velocity.inWorldSpace = c.inWorldSpace;
        velocity.x = Constant(1.0f);
        velocity.y = Constant(0.0f);
        velocity.z = Constant(0.0f);
        // The particle's own motion runs along z, which the turn about z leaves alone, so it stays
        // separate from the module's part in x and y.
        system.GetStore().velocity[0] = Vector3f(0, 0, 2);
        // This call also moves the particles, unlike UpdateModules. One step of 0.5 s moves them
        // by half the sum of both velocities: 2 × 0.5 = 1 along z and half the expected vector in
        // x.
        system.UpdateParticles(0, 0.5f);
        const Vector3f a = system.GetStore().animatedVelocity[0];
        EXPECT_NEAR(a.x, c.expected.x, 1e-5f) << c.worldSimulation << c.inWorldSpace;
        EXPECT_NEAR(a.y, c.expected.y, 1e-5f) << c.worldSimulation << c.inWorldSpace;
        EXPECT_NEAR(a.z, 0.0f, 1e-5f);
        EXPECT_EQ(system.GetStore().velocity[0], Vector3f(0, 0, 2)) << "its own velocity is left alone";
        const Vector3f p = system.GetStore().position[0];
        EXPECT_NEAR(p.x, c.expected.x * 0.5f, 1e-5f);
        EXPECT_NEAR(p.z, 1.0f, 1e-5f);
    }
}

// Axes in mixed states: random blends vary per particle; the other axes take their max forms.
TEST(ParticleVelocityModule, AxesInMixedStatesTakeTheirForms)
{
    ParticleSystem system(kMemParticles);
    Fill(system.GetStore(), 2);
    ParticleStore& store = system.GetStore();
    // With equal ages the curves give the same values for both particles, so a difference in x can
    // come from the random blend alone.
    store.agePercent[0] = store.agePercent[1] = 50.0f;
    VelocityModule& velocity = system.GetVelocityModule();
    velocity.enabled = true;
    // At half life the max curve gives 5 and the min curve -5, so a random number r leads to -5 ×
    // (1 - r) + 5 × r, anywhere between the two.
    velocity.x.maxCurve = Line(0.0f, 10.0f);
    velocity.x.minCurve = Line(0.0f, -10.0f);
    velocity.x.SetState(kMinMaxStateTwoCurves);
    velocity.y = LineCurve(0.0f, 4.0f);
    // A constant axis among curves gives its max curve (here 3 × the line at 0.5), not its scalar.
    velocity.z = LineCurve(0.0f, 2.0f, 3.0f);
    velocity.z.SetState(kMinMaxStateScalar);
    system.UpdateModules(0, 2, 0.02f);
    EXPECT_NE(store.animatedVelocity[0].x, store.animatedVelocity[1].x);
    for (size_t i = 0; i < 2; ++i)
    {
        XorshiftRandom random;
        // Rebuilds the module's generator for this particle. The subtraction is unsigned and wraps
        // around on purpose: for particle 0 it gives 3774601268. The constant has to match the one
        // the module adds to the seed.
        random.Seed(uint32_t(i) - 520366028u);
        // The x axis uses the first number drawn, which is why a single draw is enough to predict
        // it.
        const float r1 = random.NextFloat();
        EXPECT_NEAR(store.animatedVelocity[i].x, -5.0f * (1.0f - r1) + 5.0f * r1, 1e-4f);
        EXPECT_NEAR(store.animatedVelocity[i].y, 2.0f, 1e-5f);
        EXPECT_NEAR(store.animatedVelocity[i].z, 3.0f, 1e-5f);
    }
}

// The analytic path places a particle from its age in one go instead of step by step. The distance
// is the curve's integral up to the current age, times the lifetime in seconds.
TEST(ParticleVelocityModule, AnalyticPathAndBoundsIntegrateTheCurves)
{
    ParticleSystem system(kMemParticles);
    Fill(system.GetStore(), 1);
    ParticleStore& store = system.GetStore();
    store.invStartLifetime[0] = 0.5f; // 2 s
    // Half of a 2 s lifetime is 1 s of travel, so the constant axes cover 1 × 1 = 1 and -2 × 1 =
    // -2.
    store.agePercent[0] = 50.0f;
    VelocityModule& velocity = system.GetVelocityModule();
    velocity.x = Constant(1.0f);
    velocity.y = LineCurve(0.0f, 4.0f); // integral to 0.5: 0.5
    velocity.z = Constant(-2.0f);
    velocity.UpdateProcedural(system.GetMainParameters(), system.GetPlayState(), store);
    EXPECT_NEAR(store.position[0].x, 1.0f, 1e-5f);
    // The integral of 4t from 0 to 0.5 is 0.5. It is taken over the unit life, so it still has to
    // be multiplied by the 2 s, which gives 1.
    EXPECT_NEAR(store.position[0].y, 1.0f, 1e-5f);
    EXPECT_NEAR(store.position[0].z, -2.0f, 1e-5f);
    // The animated velocity gets the curve's value at the current age, 4 × 0.5 = 2, and not its
    // integral.
    EXPECT_NEAR(store.animatedVelocity[0].y, 2.0f, 1e-5f);

    Matrix4x4f matrix;
    matrix.SetTR(Vector3f(100, 100, 100), EulerToQuaternion(Vector3f(0, 0, float(M_PI) * 0.5f)));
    // The box covers the travel over a whole lifetime of 2 s, together with the starting point at
    // zero. Along y the full integral of 4t is 2, times 2 s gives 4; along z it reaches from -4 to
    // 0. The matrix has no effect while the curves are local.
    BoundsMinMax box = velocity.GetBounds(2.0f, matrix);
    EXPECT_NEAR(box.m_Min.x, 0.0f, 1e-5f);
    EXPECT_NEAR(box.m_Max.x, 2.0f, 1e-5f);
    EXPECT_NEAR(box.m_Max.y, 4.0f, 1e-5f);
    EXPECT_NEAR(box.m_Min.z, -4.0f, 1e-5f);
    EXPECT_NEAR(box.m_Max.z, 0.0f, 1e-5f);
    velocity.inWorldSpace = true; // turned, never moved
    // The quarter turn sends (x, y) to (-y, x), so the y extent of 0 to 4 becomes -4 to 0 in x,
    // and the x extent of 0 to 2 moves to y. The offset of 100 in the matrix must not show up.
    box = velocity.GetBounds(2.0f, matrix);
    EXPECT_NEAR(box.m_Min.x, -4.0f, 1e-4f);
    EXPECT_NEAR(box.m_Max.x, 0.0f, 1e-4f);
    EXPECT_NEAR(box.m_Min.y, 0.0f, 1e-4f);
    EXPECT_NEAR(box.m_Max.y, 2.0f, 1e-4f);
}

// ---- rotation ---------------------------------------------------------------------------------

TEST(ParticleRotationModules, RotationOverLifetimeTurnsTheStoredAxes)
{
    struct Case
    {
        const char* what;
        bool rotation3D, separateAxes;
        float randomizeDirection;
        Vector3f expected; // angular velocity after one step
    };
    // x, y and curve hold 1, 2 and 3 in every case. Without separate axes the x and y curves are
    // ignored, which is why a 3D system gets 3 on all axes instead of 1, 2 and 3.
    const Case cases[] = {
        {"2D: the curve on z alone", false, false, 0.0f, Vector3f(0, 0, 3)},
        {"3D without separate axes: the curve on all three", true, false, 0.0f, Vector3f(3, 3, 3)},
        {"separate axes", true, true, 0.0f, Vector3f(1, 2, 3)},
        {"every particle backwards", false, false, 1.0f, Vector3f(0, 0, -3)},
    };
    for (const Case& c : cases)
    {
        ParticleSystem system(kMemParticles);
        Fill(system.GetStore(), 1);
        // Whether rotation is 3D and how often its direction is reversed are settings of the
        // initial module, yet they decide what the rotation module writes.
        system.GetInitialModule().rotation3D = c.rotation3D;
        system.GetInitialModule().randomizeRotationDirection = c.randomizeDirection;
        RotationModule& rotation = system.GetRotationModule();
        rotation.enabled = true;
        rotation.separateAxes = c.separateAxes;
        rotation.x = Constant(1.0f);
        rotation.y = Constant(2.0f);
        rotation.curve = Constant(3.0f);
        // Comes after the settings, which decide what the store has to hold, and before the step,
        // which writes the angular velocity.
        system.EnsureStoreAttributes(0);
        // Two steps are needed to notice a missing clear: the contributions would pile up and z
        // would read 6 instead of 3.
        for (int step = 0; step < 2; ++step) // cleared and added again every step
            system.UpdateModules(0, 1, 0.1f);
        const ParticleStore& store = system.GetStore();
        EXPECT_FLOAT_EQ(store.angularVelocity[2][0], c.expected.z) << c.what;
        // The x and y arrays are read for 3D rotation alone, as a 2D system is not expected to use
        // them.
        if (c.rotation3D)
        {
            EXPECT_FLOAT_EQ(store.angularVelocity[0][0], c.expected.x) << c.what;
            EXPECT_FLOAT_EQ(store.angularVelocity[1][0], c.expected.y) << c.what;
        }
    }
}

// Between two curves a particle keeps one blend, the same in every step.
TEST(ParticleRotationModules, TwoCurvesBlendOncePerParticle)
{
    ParticleSystem system(kMemParticles);
    Fill(system.GetStore(), 1);
    RotationModule& rotation = system.GetRotationModule();
    rotation.enabled = true;
    // Both curves are flat, 10 and 0, so the blended value is 10 × g at any age. A change between
    // the two ages below could then only come from a new random choice.
    rotation.curve.maxCurve = Line(10.0f, 10.0f);
    rotation.curve.minCurve = Line(0.0f, 0.0f);
    rotation.curve.SetState(kMinMaxStateTwoCurves);
    system.EnsureStoreAttributes(0);
    XorshiftRandom random;
    // The seed of particle 0 is 0, and the constant is the offset the module has to add to it.
    // Changing it in the module would change the turning of existing effects.
    random.Seed(0u + 0x6AED452Eu);
    const float g = random.NextFloat();
    // The two ages stand for two moments in the same life. The expected value is the same for
    // both.
    for (float age : {10.0f, 60.0f})
    {
        system.GetStore().agePercent[0] = age;
        system.UpdateModules(0, 1, 0.1f);
        EXPECT_NEAR(system.GetStore().angularVelocity[2][0], 10.0f * g, 1e-4f) << age;
    }
}

// With the range 2 to 4 and a curve from 0 to 10, speed 1 lies below the range and gives 0, speed
// 3 is half way and gives 5, and speed 9 is held at the end and gives 10.
TEST(ParticleRotationModules, RotationBySpeedReadsTheCurveAtTheMappedSpeed)
{
    ParticleSystem system(kMemParticles);
    Fill(system.GetStore(), 3);
    ParticleStore& store = system.GetStore();
    RotationBySpeedModule& bySpeed = system.GetRotationBySpeedModule();
    bySpeed.enabled = true;
    bySpeed.range = Vector2f(2.0f, 4.0f);
    bySpeed.curve = LineCurve(0.0f, 10.0f);
    system.EnsureStoreAttributes(0);
    store.velocity[0] = Vector3f(1, 0, 0);
    store.velocity[1] = Vector3f(0, 3, 0);
    store.velocity[2] = Vector3f(0, 0, 9);
    system.UpdateModules(0, 3, 0.1f);
    EXPECT_NEAR(store.angularVelocity[2][0], 0.0f, 1e-5f);
    EXPECT_NEAR(store.angularVelocity[2][1], 5.0f, 1e-5f);
    EXPECT_NEAR(store.angularVelocity[2][2], 10.0f, 1e-5f);

    // It runs last in the step: the velocity module's contribution counts towards the speed.
    system.GetVelocityModule().enabled = true;
    system.GetVelocityModule().x = Constant(0.0f);
    system.GetVelocityModule().y = Constant(0.0f);
    system.GetVelocityModule().z = Constant(-1.0f);
    // The module adds -1 along z, so the speeds of particles 0 and 1 become sqrt 2 and sqrt 10. If
    // rotation by speed ran before the velocity module, particle 1 would still count as speed 3.
    system.UpdateModules(0, 3, 0.1f);
    EXPECT_NEAR(store.angularVelocity[2][0], 0.0f, 1e-5f); // sqrt 2 is still below the range
    // sqrt 10 is about 3.162. It maps to (3.162 - 2) / 2 = 0.581 of the range, and ten times that
    // is about 5.81.
    EXPECT_NEAR(store.angularVelocity[2][1], 5.0f * (std::sqrt(10.0f) - 2.0f), 1e-4f);
}

TEST(ParticleRotationModules, AnalyticRotationAddsTheIntegralTimesTheLifetime)
{
    // 0 and 1 are the two ends at which the direction is the same for every particle, so the
    // expected sign needs no random number.
    for (float randomizeDirection : {0.0f, 1.0f})
    {
        ParticleStore store;
        Fill(store, 1);
        store.invStartLifetime[0] = 0.5f;
        store.agePercent[0] = 50.0f;
        // A starting angle other than zero shows that the turn is added to it. After 1 s at a rate
        // of 1 the result is 1.25, or -0.75 when reversed.
        store.rotation[2][0] = 0.25f;
        RotationModule rotation;
        rotation.curve = Constant(1.0f);
        rotation.curve.BuildOptimized();
        rotation.UpdateProcedural(ParticleSystemPlayState(), store, randomizeDirection);
        const float sign = randomizeDirection == 0.0f ? 1.0f : -1.0f;
        EXPECT_NEAR(store.rotation[2][0], 0.25f + sign, 1e-5f);
    }
}

// ---- texture sheet ----------------------------------------------------------------------------

namespace
{
// The tile a renderer draws for a sheet frame.
uint32_t Tile(float frame, const UVModule& uv)
{
    // A frame is a position in the whole sheet, from 0 up to but not including 1, and the cast
    // cuts the product down to a whole tile. On a 4 × 4 sheet 0.5 gives tile 8; a frame of exactly
    // 1 would give 16, one past the last tile.
    return uint32_t(frame * float(uv.tilesX * uv.tilesY));
}
} // namespace

TEST(ParticleUVModule, FramesRunThroughTheWholeSheet)
{
    struct Case
    {
        float cycles, age;
        float frame;
        uint32_t tile;
    };
    // The frame is the fractional part of cycles × curve value. Two cycles at 62.5 % give 1.25, so
    // 0.25 of the second run and tile 4 of 16. One cycle at 100 % gives 1, whose fraction is 0.
    const Case cases[] = {
        {1.0f, 0.0f, 0.0f, 0},   // at birth
        {1.0f, 50.0f, 0.5f, 8},  // row 2, column 0
        {1.0f, 100.0f, 0.0f, 0}, // wraps at the very end
        {2.0f, 25.0f, 0.5f, 8},  // twice through the sheet
        {2.0f, 62.5f, 0.25f, 4},
    };
    for (const Case& c : cases)
    {
        ParticleSystem system(kMemParticles);
        Fill(system.GetStore(), 1);
        system.GetStore().agePercent[0] = c.age;
        UVModule& uv = system.GetUVModule();
        uv.enabled = true;
        uv.tilesX = uv.tilesY = 4;
        uv.cycles = c.cycles;
        // A line from 0 to 1 makes the curve value equal to the age, so the cases can be worked
        // out from age and cycles alone.
        uv.frameOverTime = LineCurve(0.0f, 1.0f);
        const float frame = Draw(system).frames[0];
        EXPECT_NEAR(frame, c.frame, 1e-6f) << c.cycles << " cycles at " << c.age;
        EXPECT_EQ(Tile(frame, uv), c.tile) << c.cycles << " cycles at " << c.age;
    }
}

TEST(ParticleUVModule, DefaultsAndADisabledSheetShowTheFirstTile)
{
    ParticleSystem system(kMemParticles);
    Fill(system.GetStore(), 2);
    system.GetStore().agePercent[1] = 70.0f;
    // The count is changed while the module stays disabled, so GetNumTiles has to answer 1 × 1 in
    // spite of the stored 5.
    system.GetUVModule().tilesX = 5;
    int32_t x = 0, y = 0;
    system.GetNumTiles(x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    // Frames of 0, not the -1 that Draw fills in, show that the evaluation writes this array even
    // when the sheet is disabled.
    EXPECT_EQ(Draw(system).frames, std::vector<float>(2, 0.0f));
    UVModule& uv = system.GetUVModule();
    // Starts again from the defaults, which also drops the tilesX of 5 set above. Enabling has to
    // follow, as the assignment replaces that flag too.
    uv = UVModule();
    uv.enabled = true;
    EXPECT_EQ(Draw(system).frames, std::vector<float>(2, 0.0f)) << "constant 1, one cycle";
    uv.tilesX = 3;
    uv.tilesY = 2;
    system.GetNumTiles(x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 2);
}

// In single-row mode the curve runs through one row instead of the whole sheet. The frame is still
// counted over the whole sheet, so row 2 of 4 covers 2 / 4 up to 3 / 4.
TEST(ParticleUVModule, SingleRowStaysInItsRow)
{
    ParticleSystem system(kMemParticles);
    const size_t n = 64;
    Fill(system.GetStore(), n);
    ParticleStore& store = system.GetStore();
    // The ages go up in steps of 100 / 64 and end at 98.4375, so the row is sampled along its
    // length without reaching the end of life.
    for (size_t i = 0; i < n; ++i)
        store.agePercent[i] = 100.0f * float(i) / float(n);
    UVModule& uv = system.GetUVModule();
    uv.enabled = true;
    uv.tilesX = uv.tilesY = 4;
    uv.animationType = UVModule::kSingleRow;
    uv.randomRow = false;
    uv.rowIndex = 2;
    uv.frameOverTime = LineCurve(0.0f, 1.0f);
    // The loop binds to a member of the temporary that Draw returns, which keeps the whole
    // temporary alive until the loop ends.
    for (float frame : Draw(system).frames)
    {
        EXPECT_GE(frame, 0.5f);
        EXPECT_LT(frame, 0.75f);
    }

    // A tall sheet's fixed row is its own, not the one before it: half way through its life a
    // particle is half way through row 5.
    uv.tilesX = 1;
    uv.tilesY = 25;
    uv.rowIndex = 5;
    // Particle 32 of 64 has an age of exactly 50. The check makes sure of that, because the
    // expected frame below depends on it.
    ASSERT_EQ(store.agePercent[n / 2], 50.0f);
    // Each of the 25 rows is 1 / 25 high, so row 5 starts at 0.2 and its middle is 5.5 / 25 =
    // 0.22.
    EXPECT_NEAR(Draw(system).frames[n / 2], 5.5f / 25.0f, 1e-6f);

    // A random row is one of the sheet's rows and stays the particle's for its whole life.
    uv.tilesX = uv.tilesY = 4;
    uv.randomRow = true;
    const Drawn young = Draw(system);
    // Every age moves on by 37 and wraps at 100, while the seeds stay. A row that depended on age
    // would therefore change between the two draws.
    for (size_t i = 0; i < n; ++i)
        store.agePercent[i] = std::fmod(store.agePercent[i] + 37.0f, 100.0f);
    const Drawn old = Draw(system);
    bool rowsDiffer = false;
    for (size_t i = 0; i < n; ++i)
    {
        // The sheet has 4 tiles in a row, so dividing the tile number by 4 gives the row and drops
        // the column, which may differ between the two ages.
        const uint32_t row = Tile(young.frames[i], uv) / 4;
        EXPECT_LT(row, 4u);
        EXPECT_EQ(Tile(old.frames[i], uv) / 4, row) << i;
        rowsDiffer = rowsDiffer || row != Tile(young.frames[0], uv) / 4;
    }
    // Without this a module that gave all particles the same row would pass. The seeds are fixed,
    // so the outcome does not vary from run to run.
    EXPECT_TRUE(rowsDiffer);
}

// The fields are written with values outside their limits and compared after a read. The limits
// depend on one another: the row is held to the tile count as repaired, not as stored.
TEST(ParticleUVModule, ReadRepairsKeepTheSettingsInTheirLimits)
{
    struct Case
    {
        const char* what;
        int32_t tilesX, tilesY, animationType, rowIndex;
        float cycles, scalar;
        int32_t wantX, wantY, wantType, wantRow;
        float wantCycles, wantScalar;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The row limit is tilesY - 1, so 7 becomes 3 with four rows and 0 once a tilesY of 0 has been
    // raised to 1. The product of the tile counts has to fit a signed 32-bit integer: 46340
    // squared is 2147395600 and fits, 46341 squared is 2147488281 and does not, so both counts
    // fall back to 1.
    const Case cases[] = {
        {"whole cycles", 4, 4, 0, 0, 2.7f, 1.0f, 4, 4, 0, 0, 2.0f, 1.0f},
        {"at least one cycle", 4, 4, 0, 0, 0.5f, 1.0f, 4, 4, 0, 0, 1.0f, 1.0f},
        {"cycles no number", 4, 4, 0, 0, nan, 1.0f, 4, 4, 0, 0, 1.0f, 1.0f},
        {"endless cycles", 4, 4, 0, 0, inf, 1.0f, 4, 4, 0, 0, 1.0f, 1.0f},
        {"row past the sheet", 4, 4, 1, 7, 1.0f, 1.0f, 4, 4, 1, 3, 1.0f, 1.0f},
        {"no rows", 4, 0, 1, 7, 1.0f, 1.0f, 4, 1, 1, 0, 1.0f, 1.0f},
        {"negative row and type", -3, 4, -2, -1, 1.0f, 1.0f, 1, 4, 0, 0, 1.0f, 1.0f},
        {"unknown type", 2, 2, 5, 1, 1.0f, 1.0f, 2, 2, 1, 1, 1.0f, 1.0f},
        {"largest tile count", 46340, 46340, 0, 0, 1.0f, 1.0f, 46340, 46340, 0, 0, 1.0f, 1.0f},
        {"tile count past 32 bits", 46341, 46341, 1, 9, 1.0f, 1.0f, 1, 1, 1, 0, 1.0f, 1.0f},
        {"huge sheet", 65536, 65536, 0, 0, 1.0f, 1.0f, 1, 1, 0, 0, 1.0f, 1.0f},
        {"frame scalar above one", 1, 1, 0, 0, 1.0f, 1.5f, 1, 1, 0, 0, 1.0f, 1.0f},
        {"frame scalar below zero", 1, 1, 0, 0, 1.0f, -1.0f, 1, 1, 0, 0, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        ParticleSystem system(kMemParticles);
        UVModule& uv = system.GetUVModule();
        uv.tilesX = c.tilesX;
        uv.tilesY = c.tilesY;
        uv.animationType = c.animationType;
        uv.rowIndex = c.rowIndex;
        uv.cycles = c.cycles;
        // The scalar is assigned directly on the default curve, and the range of 0 to 1 is
        // enforced in the read.
        uv.frameOverTime.scalar = c.scalar;
        // The bytes hold the values as given; the repairs run on the way in.
        const dynamic_array<uint8_t> bytes = WriteStored(system);
        ParticleSystem loaded(kMemParticles);
        ReadStored(loaded, bytes);
        const UVModule& read = loaded.GetUVModule();
        EXPECT_EQ(read.tilesX, c.wantX) << c.what;
        EXPECT_EQ(read.tilesY, c.wantY) << c.what;
        EXPECT_EQ(read.animationType, c.wantType) << c.what;
        EXPECT_EQ(read.rowIndex, c.wantRow) << c.what;
        EXPECT_EQ(read.cycles, c.wantCycles) << c.what;
        EXPECT_EQ(read.frameOverTime.scalar, c.wantScalar) << c.what;
    }
}

// ---- stored forms -----------------------------------------------------------------------------

TEST(ParticleOverLifeStoredForms, SpeedRangesOpenOnRead)
{
    struct Case
    {
        Vector2f stored;
        // The modules repair different ends. Size and colour keep the upper end and lower the
        // other to 0.001 below it; rotation keeps the lower end and raises the other to 0.001
        // above it. A stored (5, 3) thus becomes (2.999, 3) or (5, 5.001).
        Vector2f size, rotation, color;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{5, 5}, {4.999f, 5}, {5, 5.001f}, {4.999f, 5}},
        {{5, 3}, {2.999f, 3}, {5, 5.001f}, {2.999f, 3}},
        {{2, 4}, {2, 4}, {2, 4}, {2, 4}},
        // A lower end that is no number is out of range; an upper end that is none stays as read
        // where only the lower end is repaired.
        {{nan, 4}, {3.999f, 4}, {nan, nan}, {3.999f, 4}},
        {{2, nan}, {2, nan}, {2, 2.001f}, {2, nan}},
    };
    for (const Case& c : cases)
    {
        ParticleSystem system(kMemParticles);
        // All three modules get the same stored range, so one round trip shows both kinds of
        // repair side by side.
        system.GetSizeBySpeedModule().range = c.stored;
        system.GetRotationBySpeedModule().range = c.stored;
        system.GetColorBySpeedModule().range = c.stored;
        const dynamic_array<uint8_t> bytes = WriteStored(system);
        ParticleSystem loaded(kMemParticles);
        ReadStored(loaded, bytes);
        auto expectEnd = [&](float got, float want, const char* what) {
            // NaN compares unequal to everything, itself included, so an expected NaN needs its
            // own check instead of a comparison.
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(got)) << what << " from " << c.stored.x << ", " << c.stored.y << ": " << got;
            else
                EXPECT_FLOAT_EQ(got, want) << what << " from " << c.stored.x << ", " << c.stored.y;
        };
        auto expectRange = [&](const Vector2f& got, const Vector2f& want, const char* what) {
            expectEnd(got.x, want.x, what);
            expectEnd(got.y, want.y, what);
        };
        expectRange(loaded.GetSizeBySpeedModule().range, c.size, "size by speed");
        expectRange(loaded.GetRotationBySpeedModule().range, c.rotation, "rotation by speed");
        expectRange(loaded.GetColorBySpeedModule().range, c.color, "colour by speed");
    }
}

// Every field of the modules survives a write and a read.
TEST(ParticleOverLifeStoredForms, FieldsRoundTrip)
{
    // Fields of the same type that lie next to each other get different values, such as 4, 5 and 6
    // for the rotation curves, so a swapped order shows up as well as a lost field.
    ParticleSystem system(kMemParticles);
    system.GetColorModule().enabled = true;
    system.GetColorModule().gradient.minMaxState = kMinMaxGradientTwoColors;
    system.GetColorModule().gradient.minColor = ColorRGBA32(1, 2, 3, 4);
    system.GetColorBySpeedModule().gradient.maxColor = ColorRGBA32(9, 8, 7, 6);
    system.GetColorBySpeedModule().range = Vector2f(1, 3);
    system.GetSizeModule().curve = LineCurve(2, 3);
    system.GetSizeBySpeedModule().enabled = true;
    system.GetSizeBySpeedModule().curve = Constant(0.25f);
    // A negative lower end is kept as it is. The repair looks at the order of the two ends, not at
    // whether a speed can be that low.
    system.GetSizeBySpeedModule().range = Vector2f(-1, 2);
    RotationModule& rotation = system.GetRotationModule();
    rotation.x = Constant(4);
    rotation.y = Constant(5);
    rotation.curve = Constant(6);
    rotation.separateAxes = true;
    RotationBySpeedModule& rotationBySpeed = system.GetRotationBySpeedModule();
    rotationBySpeed.enabled = true;
    rotationBySpeed.y = Constant(7);
    rotationBySpeed.separateAxes = true;
    rotationBySpeed.range = Vector2f(0.5f, 8);
    VelocityModule& velocity = system.GetVelocityModule();
    velocity.enabled = true;
    velocity.z = Constant(-3);
    velocity.inWorldSpace = true;
    UVModule& uv = system.GetUVModule();
    uv.enabled = true;
    uv.tilesX = 8;
    uv.tilesY = 2;
    uv.animationType = 1;
    // The sheet settings have to stay within the limits applied on read, or the comparison would
    // fail: row 1 of 2, a whole number of cycles and a frame scalar between 0 and 1.
    uv.rowIndex = 1;
    uv.cycles = 3;
    // Random rows are on by default, so false is the value that proves the flag was stored.
    uv.randomRow = false;
    uv.frameOverTime = Constant(0.5f);

    ParticleSystem loaded(kMemParticles);
    // The temporary byte array lives until the end of this statement, long enough for the whole
    // read.
    ReadStored(loaded, WriteStored(system));
    EXPECT_TRUE(loaded.GetColorModule().enabled);
    EXPECT_EQ(loaded.GetColorModule().gradient.minMaxState, kMinMaxGradientTwoColors);
    EXPECT_EQ(loaded.GetColorModule().gradient.minColor, ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(loaded.GetColorBySpeedModule().gradient.maxColor, ColorRGBA32(9, 8, 7, 6));
    EXPECT_EQ(loaded.GetColorBySpeedModule().range, Vector2f(1, 3));
    EXPECT_EQ(loaded.GetSizeModule().curve.minMaxState, kMinMaxStateCurve);
    // Evaluating the curve checks that its keys and slopes came through, not just its state: the
    // line from 2 to 3 gives 2.5 in the middle.
    EXPECT_FLOAT_EQ(loaded.GetSizeModule().curve.Evaluate(0.5f, 0.0f), 2.5f);
    EXPECT_TRUE(loaded.GetSizeBySpeedModule().enabled);
    EXPECT_EQ(loaded.GetSizeBySpeedModule().curve.scalar, 0.25f);
    EXPECT_EQ(loaded.GetSizeBySpeedModule().range, Vector2f(-1, 2));
    EXPECT_EQ(loaded.GetRotationModule().x.scalar, 4.0f);
    EXPECT_EQ(loaded.GetRotationModule().y.scalar, 5.0f);
    EXPECT_EQ(loaded.GetRotationModule().curve.scalar, 6.0f);
    EXPECT_TRUE(loaded.GetRotationModule().separateAxes);
    EXPECT_TRUE(loaded.GetRotationBySpeedModule().enabled);
    EXPECT_EQ(loaded.GetRotationBySpeedModule().y.scalar, 7.0f);
    EXPECT_TRUE(loaded.GetRotationBySpeedModule().separateAxes);
    EXPECT_EQ(loaded.GetRotationBySpeedModule().range, Vector2f(0.5f, 8));
    EXPECT_TRUE(loaded.GetVelocityModule().enabled);
    EXPECT_EQ(loaded.GetVelocityModule().z.scalar, -3.0f);
    EXPECT_TRUE(loaded.GetVelocityModule().inWorldSpace);
    const UVModule& read = loaded.GetUVModule();
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.tilesX, 8);
    EXPECT_EQ(read.tilesY, 2);
    EXPECT_EQ(read.animationType, 1);
    EXPECT_EQ(read.rowIndex, 1);
    EXPECT_EQ(read.cycles, 3.0f);
    EXPECT_FALSE(read.randomRow);
    EXPECT_EQ(read.frameOverTime.scalar, 0.5f);

    // Reset brings every module back to its defaults.
    loaded.Reset();
    // The loaded system is used here because it holds values other than the defaults, so a field
    // that Reset skipped would still show them.
    EXPECT_FALSE(loaded.GetUVModule().enabled);
    EXPECT_TRUE(loaded.GetUVModule().randomRow);
    EXPECT_EQ(loaded.GetUVModule().cycles, 1.0f);
    EXPECT_EQ(loaded.GetRotationBySpeedModule().range, Vector2f(0, 1));
    EXPECT_FALSE(loaded.GetVelocityModule().inWorldSpace);
    EXPECT_EQ(loaded.GetColorModule().gradient.minMaxState, kMinMaxGradientColor);
}

// The modules' fields in stored order with their types; the speed ranges are float runs.
TEST(ParticleOverLifeStoredForms, ModulesStoreTheirFieldsInOrder)
{
    ParticleSystem system(kMemParticles);
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, &system, 0);
    // Describes the layout without writing data. The tree lists the fields in the order in which
    // the modules transfer them.
    system.TransferGenerateTypeTree(build);
    struct Case
    {
        const char* module;
        const char* fields;
    };
    // Names, types and order are all compared, so adding, renaming or moving a stored field in a
    // module has to be matched here. Fields are written as name:type with one space between them.
    const Case cases[] = {
        {"SizeModule", "enabled:bool curve:MinMaxCurve"},
        {"RotationModule", "enabled:bool x:MinMaxCurve y:MinMaxCurve curve:MinMaxCurve separateAxes:bool"},
        {"ColorModule", "enabled:bool gradient:MinMaxGradient"},
        {"UVModule", "enabled:bool frameOverTime:MinMaxCurve tilesX:int tilesY:int animationType:int rowIndex:int "
                     "cycles:float randomRow:bool"},
        {"VelocityModule", "enabled:bool x:MinMaxCurve y:MinMaxCurve z:MinMaxCurve inWorldSpace:bool"},
        {"SizeBySpeedModule", "enabled:bool curve:MinMaxCurve range:Vector2f"},
        {"RotationBySpeedModule",
         "enabled:bool x:MinMaxCurve y:MinMaxCurve curve:MinMaxCurve separateAxes:bool range:Vector2f"},
        {"ColorBySpeedModule", "enabled:bool gradient:MinMaxGradient range:Vector2f"},
    };
    for (const Case& c : cases)
    {
        // A default iterator counts as false, so it stays that way when no child of the root has
        // the module's name.
        TypeTreeIterator module;
        for (TypeTreeIterator field = tree.Root().FirstChild(); field; field = field.NextSibling())
            if (std::string(field.GetName()) == c.module)
                module = field;
        // Fatal, because the lines below read from the iterator and would have nothing to read if
        // the module was not found.
        ASSERT_TRUE(module) << c.module;
        EXPECT_STREQ(module.GetType(), c.module);
        std::string fields;
        for (TypeTreeIterator field = module.FirstChild(); field; field = field.NextSibling())
        {
            // The space goes in front of a field except for the first, so the joined text has none
            // at either end and can be compared as a whole.
            fields += std::string(fields.empty() ? "" : " ") + field.GetName() + ":" + field.GetType();
            if (std::string(field.GetName()) == "range")
            {
                // The bit is tested with a mask, so other flags on the same node do not matter.
                EXPECT_NE(field.GetNode().m_MetaFlag & 0x200000u, 0u) << c.module;
            }
        }
        EXPECT_EQ(fields, c.fields) << c.module;
    }
}

// Frames stay in the sheet: a curve just below a whole number starts the next cycle rather than
// reaching 1, and one of huge keys shows the first frame.
TEST(ParticleUVModule, FramesNeverLeaveTheSheet)
{
    struct Case
    {
        float value;
        float frame;
    };
    // -1e-9 × 4 lies just below 0, and its fraction 1 - 4e-9 rounds to exactly 1 as a float, which
    // would be one past the sheet. 0.0625 × 4 = 0.25 is the ordinary case. 3e38 × 4 is more than a
    // float can hold and becomes infinite, which has no usable fraction, so the first frame is
    // expected.
    const Case cases[] = {{-1e-9f, 0.0f}, {0.0625f, 0.25f}, {3e38f, 0.0f}}; // four cycles
    for (const Case& c : cases)
    {
        ParticleSystem system(kMemParticles);
        Fill(system.GetStore(), 1);
        UVModule& uv = system.GetUVModule();
        uv.enabled = true;
        uv.cycles = 4.0f;
        // Equal ends make a flat curve, so the value under test is read whatever the particle's
        // age.
        uv.frameOverTime = LineCurve(c.value, c.value);
        EXPECT_EQ(Draw(system).frames[0], c.frame) << c.value;
    }
}
