// The particle system component's stored form: clamps on read, the upgrade of older data and
// truncated bytes refused.
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"

#include <gtest/gtest.h>

// Data of the first layout: a float start delay, no scaling mode, the initial module's own
// inherited velocity.
struct OldInitialModule : InitialModule
{
    // The type tree of the old data takes this name, so the module appears there as InitialModule
    // and not under the name of this test struct.
    static const char* GetTypeString() { return "InitialModule"; }
    // The order of these calls is the byte layout of the old data. Moving, adding or dropping one
    // would make the test describe data that was not stored in this form.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(startLifetime, "startLifetime");
        transfer.Transfer(startSpeed, "startSpeed");
        transfer.Transfer(startColor, "startColor");
        transfer.Transfer(startSize, "startSize");
        transfer.Transfer(startRotationX, "startRotationX");
        transfer.Transfer(startRotationY, "startRotationY");
        transfer.Transfer(startRotation, "startRotation");
        transfer.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
        transfer.Transfer(gravityModifier, "gravityModifier");
        transfer.Transfer(maxNumParticles, "maxNumParticles");
        transfer.Transfer(rotation3D, "rotation3D");
        // The member belongs to the present InitialModule and is not declared here; what this
        // struct adds is writing it as the last field of the module.
        transfer.Transfer(inheritVelocity, "inheritVelocity");
        transfer.Align();
    }
};

// Stands in for a component saved in the first layout: the main block's values are written
// directly into the component, followed by the initial module. It is used to produce both the
// bytes and the type tree that the upgrade test reads from.
class OldParticleSystem : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(OldParticleSystem, Component, 198)

public:
    explicit OldParticleSystem(MemoryLabel label) : Component(label) {}
    // These values differ from those of a new component, whose length is 5, so a field that is
    // lost in the upgrade shows up as its default.
    float lengthInSec = 3.0f;
    // A plain float here, where the present main block has a curve; the upgrade has to turn one
    // into the other.
    float startDelay = 2.0f;
    float speed = 1.5f;
    uint32_t randomSeed = 11;
    // In the order they are written: looping, prewarm, playOnAwake, moveWithTransform.
    bool flags[4] = {true, false, true, true};
    OldInitialModule initial;
};

// The base part goes first, then the fields in their stored order. The names matter as much as the
// order, since the type tree built from this function describes the fields by them to the
// converting read.
template <class TransferFunction>
void OldParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(lengthInSec, "lengthInSec");
    transfer.Transfer(startDelay, "startDelay");
    transfer.Transfer(speed, "speed");
    transfer.Transfer(randomSeed, "randomSeed");
    transfer.Transfer(flags[0], "looping");
    transfer.Transfer(flags[1], "prewarm");
    transfer.Transfer(flags[2], "playOnAwake");
    transfer.Transfer(flags[3], "moveWithTransform");
    transfer.Transfer(initial, "InitialModule");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(OldParticleSystem)

namespace
{
TEST(ParticleSystemStoredForm, ReadClampsTheMainBlockAndKeepsTheRest)
{
    struct Case
    {
        float length, speed, delay;
        float expectLength, expectSpeed, expectDelay;
    };
    // The three cases lie below the limits, above or outside them, and within them; the last has
    // to come back unchanged.
    const Case cases[] = {{0, 1, 1, 0.1f, 1, 1}, {200000, -1, -3, 100000, 0, 0}, {7, 2, 0.5f, 7, 2, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        ParticleSystem written(kMemParticles);
        ParticleSystemMainParameters& main = written.GetMainParameters();
        // The fields are set directly and CheckConsistency is not called here, so the clamped
        // values are checked on the object that was read.
        main.lengthInSec = c.length;
        main.speed = c.speed;
        main.startDelay.SetScalar(c.delay);
        main.randomSeed = 99;
        // Prewarm is off by default, so finding it on after the read proves that it came from the
        // bytes.
        main.prewarm = true;
        main.scalingMode = 0;
        written.GetInitialModule().maxNumParticles = 250;
        written.GetEmissionModule().m_BurstCount = 2;
        // The second burst entry is used because it shows that the arrays are stored beyond their
        // first element.
        written.GetEmissionModule().burstMinCount[1] = 7;
        written.GetUVModule().enabled = true;
        const dynamic_array<uint8_t> bytes = ObjectTransferTesting::Write(written);

        // A new component is read into, so its defaults are what the stored values have to
        // replace.
        ParticleSystem read(kMemParticles);
        ASSERT_TRUE(ObjectTransferTesting::ReadBytes(read, bytes, bytes.size()));
        const ParticleSystemMainParameters& got = read.GetMainParameters();
        EXPECT_EQ(got.lengthInSec, c.expectLength);
        EXPECT_EQ(got.speed, c.expectSpeed);
        EXPECT_EQ(got.startDelay.scalar, c.expectDelay);
        EXPECT_EQ(got.randomSeed, 99u);
        EXPECT_TRUE(got.prewarm && got.looping && got.playOnAwake && got.moveWithTransform);
        EXPECT_EQ(got.scalingMode, 0);
        EXPECT_EQ(read.GetInitialModule().maxNumParticles, 250);
        EXPECT_EQ(read.GetEmissionModule().m_BurstCount, 2);
        EXPECT_EQ(read.GetEmissionModule().burstMinCount[1], 7);
        EXPECT_TRUE(read.GetUVModule().enabled);
        // Reading sets this flag just as SetParticles does.
        EXPECT_TRUE(read.GetPlayState().proceduralBlocked);
        EXPECT_TRUE(read.GetPlayState().notifyScaleChange); // 1 became 0
    }
}

// The cuts give no data at all, an end at 5 bytes, which is not a multiple of four, and an end
// halfway through. In each case the read has to report failure instead of passing off a partly
// filled component as loaded.
TEST(ParticleSystemStoredForm, TruncatedBytesAreRefused)
{
    ParticleSystem written(kMemParticles);
    const dynamic_array<uint8_t> bytes = ObjectTransferTesting::Write(written);
    for (size_t cut : {size_t(0), size_t(5), bytes.size() / 2})
    {
        SCOPED_TRACE(cut);
        // Each cut gets its own component, as a refused read may have filled some of the fields
        // already.
        ParticleSystem read(kMemParticles);
        EXPECT_FALSE(ObjectTransferTesting::ReadBytes(read, bytes, cut));
    }
}

// Runs twice because the old inherited velocity becomes a module of its own: 0.5 has to switch
// that module on with a constant of 0.5, while 0 has to leave it off.
TEST(ParticleSystemStoredForm, FirstLayoutIsUpgraded)
{
    for (float inherited : {0.5f, 0.0f})
    {
        SCOPED_TRACE(inherited);
        OldParticleSystem old(kMemDefault);
        old.initial.inheritVelocity = inherited;
        // A negative particle limit in old data is raised to 0 by the read, which the check on
        // maxNumParticles below expects.
        old.initial.maxNumParticles = -5;
        // The tree describes the old layout. Without it the bytes could not be matched to the
        // present fields, since they have a different order and different types.
        const TypeTree tree = ObjectTransferTesting::BuildTree(old, 0);
        const dynamic_array<uint8_t> bytes = ObjectTransferTesting::Write(old);

        ParticleSystem read(kMemParticles);
        ASSERT_TRUE(ObjectTransferTesting::ReadBytesConverting(read, bytes, tree));
        const ParticleSystemMainParameters& got = read.GetMainParameters();
        EXPECT_EQ(got.startDelay.minMaxState, kMinMaxStateScalar);
        // The old float of 2 becomes a constant, so neither the time nor the random value passed
        // in may change the result.
        EXPECT_EQ(got.startDelay.Evaluate(0.3f, 0.7f), 2.0f);
        // The old data has no scaling mode. The upgrade sets 2, which differs from the 1 of a
        // newly created component, so the two cases must not be mixed up.
        EXPECT_EQ(got.scalingMode, 2);
        EXPECT_EQ(got.lengthInSec, 3.0f);
        EXPECT_EQ(got.speed, 1.5f);
        EXPECT_EQ(got.randomSeed, 11u);
        EXPECT_FALSE(got.prewarm);
        EXPECT_EQ(read.GetInitialModule().maxNumParticles, 0);
        const InheritVelocityModule& inherit = read.GetInheritVelocityModule();
        EXPECT_EQ(inherit.enabled, inherited > 0.0f);
        // The curve is checked just when the module is on; for an inherited velocity of 0 the test
        // makes no demand on it.
        if (inherited > 0.0f)
        {
            EXPECT_EQ(inherit.m_Curve.minMaxState, kMinMaxStateScalar);
            EXPECT_EQ(inherit.m_Curve.Evaluate(0.5f, 0.5f), 0.5f);
        }
    }
}

// Two components with the same seed must give the same random sequence after loading, separately
// for the initial and the emission module. A seed of 0 asks for a new one instead, so the same two
// components then have to differ.
TEST(ParticleSystemStoredForm, SetUpAfterLoadReseedsFromTheMainBlock)
{
    ParticleSystem a(kMemParticles), b(kMemParticles);
    for (ParticleSystem* system : {&a, &b})
    {
        system->GetMainParameters().randomSeed = 7;
        // Set beforehand so that the check after the call would notice if set-up had cleared it.
        system->GetPlayState().proceduralBlocked = true;
        system->InitializeAfterLoad(16);
        EXPECT_TRUE(system->GetPlayState().proceduralBlocked); // no game object: nothing else set up
        EXPECT_FALSE(system->GetPlayState().playing);
    }
    // Comparing one draw is enough here, since equal seeds give equal generator states and with
    // them equal first values.
    EXPECT_EQ(a.GetInitialModule().generator.Next(), b.GetInitialModule().generator.Next());
    EXPECT_EQ(a.GetEmissionModule().generator.Next(), b.GetEmissionModule().generator.Next());
    a.GetMainParameters().randomSeed = 0; // a fresh process-wide seed each time
    a.InitializeAfterLoad(0);
    b.GetMainParameters().randomSeed = 0;
    b.InitializeAfterLoad(0);
    // The state is compared directly and not through a draw, so the generators are left as the
    // seeding made them.
    EXPECT_NE(a.GetInitialModule().generator.x, b.GetInitialModule().generator.x);
}

// Reset brings back the settings of the main block and the modules but leaves the live store
// alone, so running particles survive it.
TEST(ParticleSystemStoredForm, ResetRestoresDefaultsButKeepsParticles)
{
    ParticleSystem system(kMemParticles);
    system.GetMainParameters().lengthInSec = 9.0f;
    system.GetInitialModule().maxNumParticles = 3;
    system.GetUVModule().enabled = true;
    // The two particles are not filled in, because the test looks at nothing but their count.
    ASSERT_TRUE(system.GetStore().Resize(2));
    system.Reset();
    EXPECT_EQ(system.GetMainParameters().lengthInSec, 5.0f);
    // The limit of 3 set in the initial module is gone, and the getter reports the default again.
    EXPECT_EQ(system.GetMaxParticles(), 1000);
    EXPECT_FALSE(system.GetUVModule().enabled);
    EXPECT_EQ(system.GetParticleCount(), 2u);
}
} // namespace
