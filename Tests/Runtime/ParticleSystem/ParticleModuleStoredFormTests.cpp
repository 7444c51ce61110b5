// The stored forms of the force, wind, velocity limit, inherit velocity, collision and sub-emitter
// modules inside the particle system's: defaults, field order, read repairs and the upgrade of the
// first collision layout; the sub-emitter slots' live lists, the birth rule and the collision
// generator's seeding.
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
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

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Fills particle system modules with known values, sends them through the binary writer, the type
// tree builder and the readers, and compares what comes back. One helper moves the stored fields
// off their defaults and its partner checks the same values after a round trip, so the two have to
// be changed together. Layout checks flatten a module's tree block into strings, while a small
// component with an older collision block supplies bytes and a tree for the converting read. The
// last tests drive the collision generator and the sub-emitter module directly, with slots,
// entries and one particle set up by hand.
TypeTreeIterator FindChild(TypeTreeIterator parent, const char* name)
{
    // Looks at direct children and returns the first match. A name deeper in the tree takes one
    // call per level, as the m_Bits lookup further down does.
    for (TypeTreeIterator child = parent.FirstChild(); child; child = child.NextSibling())
        if (std::strcmp(child.GetName(), name) == 0)
            return child;
    // An empty iterator tests false, which is how callers tell a missing field from a found one.
    return {};
}

// "name type" of each field of a module's sub-block, in order.
std::vector<std::string> ModuleFields(const TypeTree& tree, const char* module)
{
    std::vector<std::string> fields;
    const TypeTreeIterator node = FindChild(tree.Root(), module);
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value. A
    // missing module is reported here and an empty list goes back, so the comparison in the test
    // fails too.
    EXPECT_TRUE(node) << module;
    if (node)
    {
        // These modules are stored under their own type name, so one string serves for both the
        // field's name and its type.
        EXPECT_STREQ(node.GetType(), module);
    }
    // With no node the loop starts from an empty iterator and never runs. A found block yields
    // entries such as "dampen float", in stored order.
    for (TypeTreeIterator f = node ? node.FirstChild() : TypeTreeIterator(); f; f = f.NextSibling())
        fields.push_back(std::string(f.GetName()) + " " + f.GetType());
    return fields;
}

// Every stored field of the modules away from its default.
void SetEveryField(ParticleSystem& system)
{
    // The getters hand out references, so these assignments land in the system itself.
    ForceModule& force = system.GetForceModule();
    force.enabled = true;
    force.x.SetScalar(-2.0f);
    // This axis gets another state instead of another scalar, so the round trip covers the state
    // field as well.
    force.y.SetState(kMinMaxStateTwoScalars);
    force.z.SetScalar(3.5f);
    force.inWorldSpace = true;
    force.randomizePerFrame = true;
    system.GetExternalForcesModule().enabled = true;
    system.GetExternalForcesModule().multiplier = 0.25f;
    ClampVelocityModule& limit = system.GetClampVelocityModule();
    limit.enabled = true;
    limit.x.SetScalar(1.0f);
    limit.y.SetScalar(2.0f);
    limit.z.SetScalar(3.0f);
    limit.magnitude.SetScalar(4.0f);
    limit.separateAxis = true;
    limit.dampen = 0.75f;
    InheritVelocityModule& inherit = system.GetInheritVelocityModule();
    inherit.enabled = true;
    inherit.m_Mode = 1;
    inherit.m_Curve.SetScalar(0.5f);
    CollisionModule& collision = system.GetCollisionModule();
    collision.enabled = true;
    collision.type = 1;
    collision.collisionMode = 1;
    // One plane in the middle is set and the others stay null, so a plane read into the wrong slot
    // shows. The id need not belong to an existing Transform, because the check compares ids and
    // doesn't resolve them.
    collision.planes[3] = PPtr<Transform>(1234);
    // The values here must lie inside the ranges the read enforces, or they would come back
    // changed: dampen and energy loss within 0 to 1, bounce within 0 to 2, radius scale at least
    // 0.01.
    collision.m_Dampen.SetScalar(0.5f);
    collision.m_Bounce.SetScalar(1.5f);
    collision.m_EnergyLossOnCollision.SetScalar(0.25f);
    collision.minKillSpeed = 2.0f;
    collision.radiusScale = 0.5f;
    // Bits 4 to 7 set and the rest clear, unlike the default with 32 bits set.
    collision.collidesWith = 0x00F0u;
    collision.maxCollisionShapes = 16;
    collision.quality = 2;
    collision.voxelSize = 0.125f;
    collision.collisionMessages = true;
    collision.collidesWithDynamic = false;
    collision.interiorCollisions = false;
    SubModule& sub = system.GetSubModule();
    sub.enabled = true;
    // Slot i gets id 100 + i, so the six slots hold 100 to 105 and two swapped slots can't go
    // unnoticed.
    for (int i = 0; i < SubModule::kSlotCount; ++i)
        sub.subEmitters[i] = PPtr<ParticleSystem>(100 + i);
}

void ExpectEveryField(ParticleSystem& system)
{
    const ForceModule& force = system.GetForceModule();
    EXPECT_TRUE(force.enabled && force.inWorldSpace && force.randomizePerFrame);
    EXPECT_EQ(force.x.scalar, -2.0f);
    EXPECT_EQ(force.y.minMaxState, kMinMaxStateTwoScalars);
    EXPECT_EQ(force.z.scalar, 3.5f);
    EXPECT_TRUE(system.GetExternalForcesModule().enabled);
    EXPECT_EQ(system.GetExternalForcesModule().multiplier, 0.25f);
    const ClampVelocityModule& limit = system.GetClampVelocityModule();
    EXPECT_TRUE(limit.enabled && limit.separateAxis);
    // SetEveryField leaves this flag alone. It is stored right after separateAxis, which is true,
    // so reading the two in the wrong order would fail here.
    EXPECT_FALSE(limit.inWorldSpace);
    EXPECT_EQ(limit.x.scalar, 1.0f);
    EXPECT_EQ(limit.y.scalar, 2.0f);
    EXPECT_EQ(limit.z.scalar, 3.0f);
    EXPECT_EQ(limit.magnitude.scalar, 4.0f);
    EXPECT_EQ(limit.dampen, 0.75f);
    const InheritVelocityModule& inherit = system.GetInheritVelocityModule();
    EXPECT_TRUE(inherit.enabled);
    EXPECT_EQ(inherit.m_Mode, 1);
    EXPECT_EQ(inherit.m_Curve.scalar, 0.5f);
    const CollisionModule& collision = system.GetCollisionModule();
    EXPECT_TRUE(collision.enabled && collision.collisionMessages);
    // Both default to true and were cleared. The "or" inside EXPECT_FALSE requires both to be
    // false.
    EXPECT_FALSE(collision.collidesWithDynamic || collision.interiorCollisions);
    EXPECT_EQ(collision.type, 1);
    EXPECT_EQ(collision.collisionMode, 1);
    EXPECT_EQ(collision.planes[3].GetInstanceID(), 1234);
    // The first and last plane must still be null, which shows that the id in plane 3 neither
    // moved nor spread.
    EXPECT_TRUE(collision.planes[0].IsNull() && collision.planes[5].IsNull());
    EXPECT_EQ(collision.m_Dampen.scalar, 0.5f);
    EXPECT_EQ(collision.m_Bounce.scalar, 1.5f);
    EXPECT_EQ(collision.m_EnergyLossOnCollision.scalar, 0.25f);
    EXPECT_EQ(collision.minKillSpeed, 2.0f);
    EXPECT_EQ(collision.radiusScale, 0.5f);
    EXPECT_EQ(collision.collidesWith, 0x00F0u);
    EXPECT_EQ(collision.maxCollisionShapes, 16);
    EXPECT_EQ(collision.quality, 2);
    EXPECT_EQ(collision.voxelSize, 0.125f);
    const SubModule& sub = system.GetSubModule();
    EXPECT_TRUE(sub.enabled);
    for (int i = 0; i < SubModule::kSlotCount; ++i)
        EXPECT_EQ(sub.subEmitters[i].GetInstanceID(), 100 + i);
}
} // namespace

// The first collision layout: plain constants for dampen, bounce and energy loss.
struct OldCollisionModule : ParticleSystemModule
{
    // Starts enabled, while a fresh CollisionModule is disabled. The enabled flag found after the
    // upgrade can therefore only have come from the stored bytes.
    OldCollisionModule() : ParticleSystemModule(true) {}
    // Must be the type name of the present collision block, so that old and new data agree on both
    // name and type.
    static const char* GetTypeString() { return "CollisionModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The base part comes first because the enabled flag leads a module's stored fields.
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(type, "type");
        // This and the next two fields differ from the present ones in name and in type: "dampen"
        // is a float, "m_Dampen" a MinMaxCurve. Matching by name alone would not carry them over.
        transfer.Transfer(dampen, "dampen");
        transfer.Transfer(bounce, "bounce");
        transfer.Transfer(energyLoss, "energyLossOnCollision");
    }
    int32_t type = 0;
    // The three constants differ from each other and from the present defaults of 0, 1 and 0, so a
    // value that is skipped or swapped in the upgrade is caught.
    float dampen = 0.25f;
    float bounce = 0.5f;
    float energyLoss = 0.125f;
};

class OldCollisionParticleSystem : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(OldCollisionParticleSystem, Component, 198)

public:
    explicit OldCollisionParticleSystem(MemoryLabel label) : Component(label) {}
    OldCollisionModule collision;
};

template <class TransferFunction>
void OldCollisionParticleSystem::Transfer(TransferFunction& transfer)
{
    // The component's own fields go out before the module block.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(collision, "CollisionModule");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(OldCollisionParticleSystem)

namespace
{
TEST(ParticleModuleStoredForm, FreshModulesHoldTheirDefaults)
{
    ParticleSystem system(kMemParticles);
    const ForceModule& force = system.GetForceModule();
    EXPECT_FALSE(force.enabled || force.inWorldSpace || force.randomizePerFrame);
    // The force axes start as the constant 1, not 0. A test that enables the module and wants no
    // push along an axis has to set that axis to zero.
    for (const MinMaxCurve* c : {&force.x, &force.y, &force.z})
        EXPECT_TRUE(c->minMaxState == kMinMaxStateScalar && c->scalar == 1.0f);
    EXPECT_FALSE(system.GetExternalForcesModule().enabled);
    EXPECT_EQ(system.GetExternalForcesModule().multiplier, 1.0f);
    const ClampVelocityModule& limit = system.GetClampVelocityModule();
    EXPECT_FALSE(limit.enabled || limit.inWorldSpace || limit.separateAxis);
    EXPECT_EQ(limit.dampen, 1.0f);
    EXPECT_EQ(limit.magnitude.scalar, 1.0f);
    EXPECT_EQ(system.GetInheritVelocityModule().m_Mode, 0);
    const CollisionModule& collision = system.GetCollisionModule();
    EXPECT_FALSE(collision.enabled || collision.collisionMessages);
    EXPECT_TRUE(collision.collidesWithDynamic && collision.interiorCollisions);
    EXPECT_EQ(collision.type, 0);
    EXPECT_EQ(collision.collisionMode, 0);
    for (const PPtr<Transform>& plane : collision.planes)
        EXPECT_TRUE(plane.IsNull());
    // Evaluates the curves instead of reading their scalar, so the form used at run time must be
    // right from construction, with no read or setter call before it.
    EXPECT_EQ(collision.m_Dampen.Evaluate(0.5f, 0.5f), 0.0f);
    EXPECT_EQ(collision.m_Bounce.Evaluate(0.5f, 0.5f), 1.0f);
    EXPECT_EQ(collision.m_EnergyLossOnCollision.Evaluate(0.5f, 0.5f), 0.0f);
    EXPECT_EQ(collision.minKillSpeed, 0.0f);
    EXPECT_EQ(collision.radiusScale, 1.0f);
    // The mask starts with its 32 bits set.
    EXPECT_EQ(collision.collidesWith, 0xFFFFFFFFu);
    EXPECT_EQ(collision.maxCollisionShapes, 256);
    EXPECT_EQ(collision.quality, 0);
    EXPECT_EQ(collision.voxelSize, 0.5f);
    const SubModule& sub = system.GetSubModule();
    EXPECT_FALSE(sub.enabled);
    for (const PPtr<ParticleSystem>& slot : sub.subEmitters)
        EXPECT_TRUE(slot.IsNull());
}

TEST(ParticleModuleStoredForm, EveryFieldReadsBack)
{
    ParticleSystem written(kMemParticles);
    SetEveryField(written);
    const dynamic_array<uint8_t> bytes = ObjectTransferTesting::Write(written);
    // A second system that still holds its defaults. Since the written values differ from those,
    // they can reach it only through the bytes.
    ParticleSystem read(kMemParticles);
    // Stops the test when the read fails, as the field checks would then just report a long row of
    // defaults.
    ASSERT_TRUE(ObjectTransferTesting::ReadBytes(read, bytes));
    ExpectEveryField(read);

}

TEST(ParticleModuleStoredForm, ModulesKeepTheirFieldOrderAndTypeNames)
{
    ParticleSystem system(kMemParticles);
    const TypeTree tree = ObjectTransferTesting::BuildTree(system, 0);
    // The lists are compared position by position, so a moved, renamed or retyped field fails just
    // as a missing one does. A deliberate change of the stored layout has to be made here too.
    const std::vector<std::string> force = {"enabled bool", "x MinMaxCurve", "y MinMaxCurve", "z MinMaxCurve",
                                            "inWorldSpace bool", "randomizePerFrame bool"};
    EXPECT_EQ(ModuleFields(tree, "ForceModule"), force);
    EXPECT_EQ(ModuleFields(tree, "ExternalForcesModule"), (std::vector<std::string>{"enabled bool", "multiplier float"}));
    const std::vector<std::string> limit = {"enabled bool",      "x MinMaxCurve",     "y MinMaxCurve",
                                            "z MinMaxCurve",     "magnitude MinMaxCurve", "separateAxis bool",
                                            "inWorldSpace bool", "dampen float"};
    EXPECT_EQ(ModuleFields(tree, "ClampVelocityModule"), limit);
    EXPECT_EQ(ModuleFields(tree, "InheritVelocityModule"),
              (std::vector<std::string>{"enabled bool", "m_Mode int", "m_Curve MinMaxCurve"}));
    const std::vector<std::string> collision = {
        "enabled bool",           "type int",
        "collisionMode int",      "plane0 PPtr<Transform>",
        "plane1 PPtr<Transform>", "plane2 PPtr<Transform>",
        "plane3 PPtr<Transform>", "plane4 PPtr<Transform>",
        "plane5 PPtr<Transform>", "m_Dampen MinMaxCurve",
        "m_Bounce MinMaxCurve",   "m_EnergyLossOnCollision MinMaxCurve",
        "minKillSpeed float",     "radiusScale float",
        "collidesWith BitField",  "maxCollisionShapes int",
        "quality int",            "voxelSize float",
        "collisionMessages bool", "collidesWithDynamic bool",
        "interiorCollisions bool"};
    EXPECT_EQ(ModuleFields(tree, "CollisionModule"), collision);
    // ModuleFields lists one level, so the mask shows up there as a plain "BitField". The integer
    // inside it takes three nested lookups.
    const TypeTreeIterator mask = FindChild(FindChild(FindChild(tree.Root(), "CollisionModule"), "collidesWith"), "m_Bits");
    ASSERT_TRUE(mask);
    EXPECT_STREQ(mask.GetType(), "unsigned int");
    // Comparing the masked value with the mask itself demands that both bits, 0 and 22, are set. A
    // test for non-zero would pass with one of them. Other flag bits are left free.
    EXPECT_EQ(mask.GetNode().m_MetaFlag & 0x400001u, 0x400001u);
    // The slots run in pairs: 0 and 1 birth, 2 and 3 collision, 4 and 5 death. The slot list test
    // below indexes subEmitters by this order.
    const std::vector<std::string> sub = {"enabled bool",
                                          "subEmitterBirth PPtr<ParticleSystem>",
                                          "subEmitterBirth1 PPtr<ParticleSystem>",
                                          "subEmitterCollision PPtr<ParticleSystem>",
                                          "subEmitterCollision1 PPtr<ParticleSystem>",
                                          "subEmitterDeath PPtr<ParticleSystem>",
                                          "subEmitterDeath1 PPtr<ParticleSystem>"};
    EXPECT_EQ(ModuleFields(tree, "SubModule"), sub);
}

TEST(ParticleModuleStoredForm, ReadBringsCollisionAndLimitValuesIntoRange)
{
    // The first row of members holds the values written, the second the values expected after the
    // read, in the same order.
    struct Case
    {
        float dampen, bounce, energy, radius, limitDampen, limit;
        float expectDampen, expectBounce, expectEnergy, expectRadius, expectLimitDampen, expectLimit;
    };
    // In the first case dampen -1 becomes 0, bounce 3 becomes 2, energy loss 5 becomes 1, radius 0
    // becomes 0.01, limit dampen 2 becomes 1 and the limit -3 becomes 0. The third case sits
    // exactly on the bounds and must come back unchanged, so the ranges include their ends. The
    // limit has no upper bound among these cases: 6 stays 6.
    const Case cases[] = {
        {-1, 3, 5, 0, 2, -3, 0, 2, 1, 0.01f, 1, 0},
        {0.5f, -1, -2, -4, -0.5f, 6, 0.5f, 0, 0, 0.01f, 0, 6},
        {1, 2, 1, 0.01f, 1, 0, 1, 2, 1, 0.01f, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "dampen " << c.dampen << " bounce " << c.bounce);
        ParticleSystem written(kMemParticles);
        CollisionModule& collision = written.GetCollisionModule();
        // The scalars are assigned as plain members, with no setter call that could adjust the
        // number on its way in.
        collision.m_Dampen.scalar = c.dampen;
        collision.m_Bounce.scalar = c.bounce;
        collision.m_EnergyLossOnCollision.scalar = c.energy;
        collision.radiusScale = c.radius;
        written.GetClampVelocityModule().dampen = c.limitDampen;
        written.GetClampVelocityModule().magnitude.scalar = c.limit;
        const dynamic_array<uint8_t> bytes = ObjectTransferTesting::Write(written);
        ParticleSystem read(kMemParticles);
        ASSERT_TRUE(ObjectTransferTesting::ReadBytes(read, bytes));
        const CollisionModule& got = read.GetCollisionModule();
        EXPECT_EQ(got.m_Dampen.scalar, c.expectDampen);
        EXPECT_EQ(got.m_Bounce.scalar, c.expectBounce);
        EXPECT_EQ(got.m_EnergyLossOnCollision.scalar, c.expectEnergy);
        // The evaluated curve has to agree with the repaired scalar: a stored bounce of 3 must
        // evaluate to 2 as well.
        EXPECT_EQ(got.m_Bounce.Evaluate(0.0f, 0.5f), c.expectBounce); // forms rebuilt
        EXPECT_EQ(got.radiusScale, c.expectRadius);
        EXPECT_EQ(read.GetClampVelocityModule().dampen, c.expectLimitDampen);
        EXPECT_EQ(read.GetClampVelocityModule().magnitude.scalar, c.expectLimit);
    }
}

TEST(ParticleModuleStoredForm, FirstCollisionLayoutCarriesItsConstantsOver)
{
    OldCollisionParticleSystem old(kMemDefault);
    // Differs from the default 0. This field kept its name and type, so it shows the ordinary
    // match by name next to the converted constants.
    old.collision.type = 1;
    // The tree describes the old layout and is what lets the reader make sense of the old bytes.
    // Both must come from the same object.
    const TypeTree tree = ObjectTransferTesting::BuildTree(old, 0);
    const dynamic_array<uint8_t> bytes = ObjectTransferTesting::Write(old);

    ParticleSystem read(kMemParticles);
    MemoryCacheReader source(bytes);
    // Fields the old data lacks are left as they were before the read, so the defaults have to be
    // in place first. The radius scale check at the end rests on this.
    read.ResetToDefaults();
    TypeTreeConvertingRead transfer(kNoTransferOptions, kMemDefault);
    // Covers the whole buffer, from 0 to its size, and walks it by the old tree's root and not by
    // the layout of the class being filled.
    transfer.Init(source, 0, bytes.size(), tree.Root());
    read.TransferSafeRead(transfer);
    ASSERT_FALSE(transfer.IsCorrupted());
    const CollisionModule& got = read.GetCollisionModule();
    EXPECT_TRUE(got.enabled);
    EXPECT_EQ(got.type, 1);
    // A plain constant turns into a curve in the scalar state, with its number unchanged.
    EXPECT_EQ(got.m_Dampen.minMaxState, kMinMaxStateScalar);
    EXPECT_EQ(got.m_Dampen.Evaluate(0.0f, 0.0f), 0.25f);
    EXPECT_EQ(got.m_Bounce.Evaluate(0.0f, 0.0f), 0.5f);
    EXPECT_EQ(got.m_EnergyLossOnCollision.Evaluate(0.0f, 0.0f), 0.125f);
    EXPECT_EQ(got.radiusScale, 1.0f); // absent: the default
}

TEST(CollisionModule, ReseedTakesTheSystemSeedOrTheNextProcessSeed)
{
    ParticleSystemMainParameters main;
    CollisionModule collision;
    // A seed other than zero is taken as it is, so a generator seeded with 42 by hand must give
    // the same first output.
    main.randomSeed = 42;
    collision.Reseed(main);
    XorshiftRandom expected;
    expected.Seed(42);
    EXPECT_EQ(collision.rand.Next(), expected.Next());

    // Zero means that the system has no seed of its own, and the module takes one from the
    // process-wide sequence.
    main.randomSeed = 0;
    // This call uses up one seed itself, so the module gets the one after it: if it returns 7,
    // Reseed takes 8. Nothing between here and Reseed may draw another seed.
    const uint32_t before = GetNextRandomSeed();
    collision.Reseed(main);
    expected.Seed(before + 1);
    EXPECT_EQ(collision.rand.Next(), expected.Next());

    // Set-up after load reseeds it from the main block.
    ParticleSystem system(kMemParticles);
    system.GetMainParameters().randomSeed = 9;
    // Moves the generator on, so that a match with a fresh seed of 9 proves the reseeding.
    system.GetCollisionModule().rand.Next();
    system.InitializeAfterLoad(0);
    expected.Seed(9);
    EXPECT_EQ(system.GetCollisionModule().rand.Next(), expected.Next());
}

TEST(SubModule, LiveSlotsAreNumberedInSlotOrderPerKind)
{
    std::vector<GameObject*> objects;
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 4; ++i)
    {
        objects.push_back(&CreateGameObject("Sub", "Transform", "ParticleSystem", nullptr));
        systems.push_back(objects.back()->QueryComponent<ParticleSystem>());
    }
    // Slots refer to systems by instance id, so the objects must exist while the lists are built.
    auto ref = [&](int i) { return PPtr<ParticleSystem>(systems[size_t(i)]->GetInstanceID()); };
    SubModule sub;
    sub.subEmitters[1] = ref(0); // only the second birth slot
    sub.subEmitters[2] = ref(1);
    sub.subEmitters[3] = ref(2);
    // The id belongs to a live object of another type. The slot has to count as empty, which is
    // why the death list below has no entries.
    sub.subEmitters[4] = PPtr<ParticleSystem>(objects[3]->GetTransform().GetInstanceID()); // not a system
    // Room for every slot, since GetSubSystems gathers the three kinds into one array.
    ParticleSystem* out[SubModule::kSlotCount] = {};
    // The system sits in slot 1 but is number 0 in the list. Numbers count live entries of a kind
    // and are not slot indices.
    ASSERT_EQ(sub.GetBirthSystems(out), 1);
    EXPECT_EQ(out[0], systems[0]);
    ASSERT_EQ(sub.GetCollisionSystems(out), 2);
    EXPECT_EQ(out[0], systems[1]);
    EXPECT_EQ(out[1], systems[2]);
    EXPECT_EQ(sub.GetDeathSystems(out), 0);
    // One birth, two collision and no death systems.
    EXPECT_EQ(sub.GetSubSystems(out), 3);
    const int counts[] = {1, 2, 0, 0, 0};
    // Kinds 0 to 2 exist. The values on either side, 3 and -1, must count as zero.
    const int kinds[] = {0, 1, 2, 3, -1};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(sub.CountSubSystems(kinds[k]), counts[k]) << kinds[k];

    // A destroyed sub-system leaves its slot; the next live one of the kind moves up.
    DestroyObjectHighLevel(objects[1]);
    // The count drops from two to one and systems[2] moves from number 1 to number 0, so a number
    // kept from before a destruction may name another system.
    ASSERT_EQ(sub.GetCollisionSystems(out), 1);
    EXPECT_EQ(out[0], systems[2]);
    // Object 1 is already gone and its pointer dangles, so it is left out.
    for (size_t i = 0; i < objects.size(); ++i)
        if (i != 1)
            DestroyObjectHighLevel(objects[i]);
}

TEST(SubModule, BirthSubEmitterEmitsFromItsDelayUntilItsDurationHasPassed)
{
    struct Case
    {
        float delay, duration, lastAge;
    };
    // The first emitter stops at delay plus duration, 1 + 2 = 3 seconds. The second has no end of
    // its own, so the particle's five-second life sets the last age.
    const Case cases[] = {{1.0f, 2.0f, 3.0f}, {0.5f, std::numeric_limits<float>::max(), 5.0f}}; // the second loops
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.delay);
        ParticleSystem parent(kMemParticles);
        parent.GetSubModule().enabled = true;
        EmissionModule emission;
        emission.rate.SetScalar(10.0f);
        XorshiftRandom generator;
        SubEmitterEntry entry;
        // The entry merely points to the emission settings and the generator, so these locals have
        // to outlive the updates that use it.
        entry.emission = &emission;
        entry.generator = &generator;
        entry.startDelay = c.delay;
        entry.duration = c.duration;
        ParticleSystemPlayState& state = parent.GetPlayState();
        state.birthSubEmitters = &entry;
        state.birthSubEmitterCount = 1;
        // Ten particles per second over steps of 0.1 s make about one per step, and the count goes
        // back to zero before each step, so four records are ample.
        std::vector<SubEmissionRecord> queue(4);
        state.pendingSubEmissions = queue.data();
        state.pendingSubEmissionCapacity = int32_t(queue.size());
        // As inside an update job: the records wait in the queue.
        state.deferSubEmissions = true;
        ParticleStore& store = parent.GetStore();
        ASSERT_TRUE(store.Resize(1));
        // One accumulator array for the single birth entry. It carries the fraction of a particle
        // left over from one step to the next.
        store.SetEmitAccumulatorCount(1);
        store.position[0] = store.velocity[0] = store.animatedVelocity[0] = Vector3f(0, 0, 0);
        store.emitAccumulator[0][0] = 0.0f;
        // The inverse of the lifetime is stored: 1 / 5 = 0.2.
        store.invStartLifetime[0] = 0.2f; // five seconds
        int32_t total = 0;
        for (int step = 1; step <= 50; ++step)
        {
            const float age = 0.1f * float(step);
            // Age is kept in percent of the lifetime, and a second is 100 / 5 = 20 percent. Fifty
            // steps of 0.1 s take the particle through its whole life.
            store.agePercent[0] = age * 20.0f;
            state.pendingSubEmissionCount = 0;
            SubModule::Update(parent.GetMainParameters(), state, store, 0, 1, 0.1f);
            for (int32_t k = 0; k < state.pendingSubEmissionCount; ++k)
            {
                EXPECT_EQ(queue[size_t(k)].subEmitterType, kSubEmitterBirth);
                // The margin is half a step, to keep rounding out of the comparison. With a delay
                // of 1, the step at age 1.0 may not emit and the one at 1.1 may. At the far end
                // 3.0 is allowed and 3.1 is not.
                EXPECT_GT(age, c.delay + 0.05f) << "emitted before the delay";
                EXPECT_LT(age, c.lastAge + 0.05f) << "emitted after the duration";
                total += queue[size_t(k)].totalCount;
            }
        }
        // Rate times active time: 10 × (3 - 1) = 20 for the first case and 10 × (5 - 0.5) = 45 for
        // the second, give or take one particle at the ends.
        EXPECT_NEAR(float(total), 10.0f * (c.lastAge - c.delay), 1.0f);

        // A second birth entry without an accumulator array of its own emits nothing.
        SubEmitterEntry entries[2];
        for (SubEmitterEntry& copy : entries)
        {
            copy.emission = &emission;
            copy.generator = &generator;
            copy.startDelay = c.delay;
            copy.duration = c.duration;
        }
        state.birthSubEmitters = entries;
        state.birthSubEmitterCount = 2;
        // Half a second past the delay, well inside both windows, so timing can't be what silences
        // the second entry: 1.5 s is 30 percent in the first case.
        store.agePercent[0] = (c.delay + 0.5f) * 20.0f;
        state.pendingSubEmissionCount = 0;
        SubModule::Update(parent.GetMainParameters(), state, store, 0, 1, 0.1f);
        // Two equal entries, yet one record, and it belongs to entry 0. The assertion guards the
        // read of queue[0] that follows.
        ASSERT_EQ(state.pendingSubEmissionCount, 1);
        EXPECT_EQ(queue[0].subEmitterIndex, 0);

        // Through the step: only while the module is enabled.
        for (bool enabled : {false, true})
        {
            parent.GetSubModule().enabled = enabled;
            // Both passes start from the same age and an empty queue, so the outcome can be put
            // down to the enabled flag.
            store.agePercent[0] = (c.delay + 0.5f) * 20.0f;
            state.pendingSubEmissionCount = 0;
            parent.UpdateParticles(0, 0.1f);
            EXPECT_EQ(state.pendingSubEmissionCount > 0, enabled);
        }
    }
}
} // namespace
