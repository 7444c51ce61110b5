/*
 * Checks how the physics manager loads and limits its settings, filters collision pairs, steps the
 * scene and copies simulated poses back to transforms. Tests share a fixture that supplies an
 * installed manager, bodies and static actors. Settings are fed in as raw bytes or through an old
 * layout and read back with getters. Stepping tests call FixedUpdate, or the player loop hook, and
 * then compare actors with transforms. Log text is part of the contract here, so a LogCapture has
 * to be alive before the call whose message is counted.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Dynamics/PhysicsKitHost.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Tests/Runtime/Dynamics/DynamicsTestSupport.h"
#include "Tests/Runtime/Dynamics/OldPhysicsLayouts.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>

using namespace dynamicstest;

namespace
{
// Both texts are searched for as substrings of the captured log, so rewording either message in
// the engine makes the counts below drop to zero.
constexpr const char* kContactOffsetMessage = "The default contact offset must be greater than zero";
constexpr const char* kDeepHierarchyMessage =
    "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange";

using PhysicsManagerTests = PhysicsManagerFixture;
} // namespace

namespace
{
TEST_F(PhysicsManagerTests, StoredSettingsKeepTheirRanges)
{
    // One stored form and what must come out of it. The iteration count is held to 1 ... 100, so
    // 500 loads as 100 and -7 as 1. An offset that is not above zero loads as 0.01. `rows` is how
    // many matrix rows the bytes contain, which may be fewer or more than 32.
    struct Case
    {
        float offset;
        int32_t iterations;
        uint32_t rows;
        float expectedOffset;
        int32_t expectedIterations;
    };
    const Case cases[] = {
        {0.02f, 6, 32, 0.02f, 6},  {0.0f, 0, 32, 0.01f, 1}, {-1.0f, 500, 32, 0.01f, 100},
        {0.03f, 101, 3, 0.03f, 100}, {0.04f, -7, 40, 0.04f, 1}, {0.05f, 1, 0, 0.05f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.iterations << " " << c.rows);
        // A new manager for each case, so a value left by the previous case can't pass for the
        // fallback.
        PhysicsManager settings(kMemDefault);
        LogCapture log;
        ASSERT_TRUE(ReadBinary(settings, ManagerBytes(c.offset, c.iterations, c.rows).Array()));
        EXPECT_EQ(settings.GetDefaultContactOffset(), c.expectedOffset);
        EXPECT_EQ(settings.GetSolverIterationCount(), c.expectedIterations);
        EXPECT_EQ(CountOf(log.Text(), kContactOffsetMessage), c.offset > 0.0f ? 0u : 1u);
        // Stored rows stay, missing rows collide with everything, rows past 31 are ignored.
        ASSERT_EQ(settings.GetLayerCollisionMatrix().size(), 32u);
        for (uint32_t row = 0; row < 32; ++row)
            EXPECT_EQ(settings.GetLayerCollisionMatrix()[row], row < c.rows ? 0xfffffffeu - row : 0xffffffffu) << row;
        // Row 0 is stored as 0xfffffffe, with bit 0 clear, so layer 0 ignores itself as soon as
        // one row is stored. Row 31 is either 0xffffffdf or the all-ones filler; bit 31 is set in
        // both, so layer 31 always collides with itself here.
        EXPECT_TRUE(settings.GetIgnoreLayerCollision(0, 0) == (c.rows > 0));
        EXPECT_FALSE(settings.GetIgnoreLayerCollision(31, 31));
    }
}

TEST_F(PhysicsManagerTests, StoredFormAndOldFieldNames)
{
    // Field names, types and order are the stored format. Renaming or moving a field changes this
    // dump, and data written earlier would then need a conversion like the one tested further
    // down.
    const TypeTree tree = ObjectTransferTesting::BuildTree(*manager, sizeof(PhysicsManager));
    EXPECT_EQ(Dump(tree), "PhysicsManager Base\n"
                          "  Vector3f m_Gravity\n"
                          "    float x\n"
                          "    float y\n"
                          "    float z\n"
                          "  PPtr<PhysicMaterial> m_DefaultMaterial\n"
                          "    int m_FileID\n"
                          "    SInt64 m_PathID\n"
                          "  float m_BounceThreshold\n"
                          "  float m_SleepThreshold\n"
                          "  float m_DefaultContactOffset\n"
                          "  int m_SolverIterationCount\n"
                          "  bool m_QueriesHitTriggers\n"
                          "  bool m_EnableAdaptiveForce\n"
                          "  vector m_LayerCollisionMatrix\n"
                          "    Array Array\n"
                          "      int size\n"
                          "      unsigned int data\n");
    const dynamic_array<uint8_t> written = ObjectTransferTesting::Write(*manager);
    // Ties the test's own byte builder to the real writer: if the two sizes part, the hand-made
    // bytes used by the other tests no longer describe the stored form.
    EXPECT_EQ(written.size(), ManagerBytes(0.01f, 6, 32).bytes.size());

    OldPhysicsManager old(kMemDefault);
    // Only bit 4 of row 4 is set, so layer 4 collides with itself and ignores layer 0. The two
    // layer checks at the end show that the old matrix arrived with its bits in place.
    old.matrix[4] = 0x10u;
    PhysicsManager converted(kMemDefault);
    ObjectTransferTesting::Read(converted, old, sizeof(OldPhysicsManager), true);
    EXPECT_EQ(converted.GetGravity().y, -3.0f);
    EXPECT_EQ(converted.GetBounceThreshold(), 0.75f);
    EXPECT_FALSE(converted.GetQueriesHitTriggers());
    EXPECT_EQ(converted.GetDefaultContactOffset(), 0.05f);
    EXPECT_EQ(converted.GetSolverIterationCount(), 12);
    EXPECT_EQ(converted.GetSleepThreshold(), 0.25f);
    EXPECT_TRUE(converted.GetEnableAdaptiveForce());
    EXPECT_TRUE(converted.GetIgnoreLayerCollision(4, 0));
    EXPECT_FALSE(converted.GetIgnoreLayerCollision(4, 4));
}

TEST_F(PhysicsManagerTests, ContactOffsetSetterAndLayerQueryRefuseBadValues)
{
    LogCapture log;
    // NaN is in the list because every ordered comparison with it is false: a test for "less than
    // or equal to zero" would let it through, while "not greater than zero" refuses it. Each
    // refused value logs once and leaves the old offset.
    for (float bad : {0.0f, -1.0f, std::nanf("")})
        manager->SetDefaultContactOffset(bad);
    EXPECT_EQ(manager->GetDefaultContactOffset(), 0.01f);
    EXPECT_EQ(CountOf(log.Text(), kContactOffsetMessage), 3u);
    manager->SetDefaultContactOffset(0.5f);
    EXPECT_EQ(manager->GetDefaultContactOffset(), 0.5f);
    // A layer outside 0 ... 31 answers "not ignored" and logs, whichever of the two arguments is
    // wrong.
    EXPECT_FALSE(manager->GetIgnoreLayerCollision(-1, 3));
    EXPECT_FALSE(manager->GetIgnoreLayerCollision(3, 32));
    EXPECT_EQ(CountOf(log.Text(), "layer numbers must be between 0 and 31"), 2u);
}

TEST_F(PhysicsManagerTests, FilterShaderTurnsRecordsIntoPairFlags)
{
    using PhysicsKit::FilterData;
    // The matrix is not symmetric: row 1 is 0xfffffffd with bit 2 set, while row 2 is 0xfffffffc
    // with bit 1 clear. The pairs of layer 1 with layer 2 below are expected to collide, which
    // holds only if the lookup takes row 1 and column 2.
    ASSERT_TRUE(ReadBinary(*manager, ManagerBytes(0.01f, 6, 32).Array()));
    // Row 0 of that matrix has bit 0 clear: layer 0 ignores layer 0.
    struct Case
    {
        uint32_t attributes0;
        FilterData data0;
        uint32_t attributes1;
        FilterData data1;
        PhysicsKit::FilterFlag flag;
        uint32_t pairFlags;
    };
    // The first filter word holds the layer in its low byte and requested notifications from bit 8
    // up. The shader has to split them: the second case differs from the first only by this bit
    // and expects the extra 4 in the pair flags.
    const uint32_t notify = PhysicsKit::kPairNotifyTouchFound << 8;
    const Case cases[] = {
        {1, {1, 0, 2, 0}, 0, {2, 0, 1, 0}, PhysicsKit::kFilterDefault, 1025},
        {1, {1 | notify, 0, 2, 0}, 0, {2, 0, 1, 0}, PhysicsKit::kFilterDefault, 1025 | 4},
        {1, {1, 0, 2 | 16, 0}, 0, {2, 0, 1, 0}, PhysicsKit::kFilterSuppress, 0},
        {1, {0, 0, 2, 0}, 0, {0, 0, 1, 0}, PhysicsKit::kFilterSuppress, 0},
        {1 | 32, {1, 0, 2, 0}, 1, {2, 0, 2, 0}, PhysicsKit::kFilterDefault, 20},
        // Continuous against static, continuous dynamic against dynamic; plain continuous against
        // dynamic is not swept.
        {1, {1, 0, 2 | 4, 0}, 0, {2, 0, 1, 0}, PhysicsKit::kFilterDefault, 1025 | 2049},
        {1, {1, 0, 2 | 12, 0}, 1, {2, 0, 2, 0}, PhysicsKit::kFilterDefault, 1025 | 2049},
        {1, {1, 0, 2 | 4, 0}, 1, {2, 0, 2, 0}, PhysicsKit::kFilterDefault, 1025},
        // Layers past the matrix collide.
        {1, {200, 0, 2, 0}, 0, {200, 0, 1, 0}, PhysicsKit::kFilterDefault, 1025},
    };
    // The cases have no names, so the running index tells which row failed.
    int index = 0;
    for (const Case& c : cases)
    {
        uint32_t pairFlags = 0;
        EXPECT_EQ(PhysicsManager::SimulationFilterShader(c.attributes0, c.data0, c.attributes1, c.data1, pairFlags, nullptr, 0),
                  c.flag)
            << index;
        // Pair flags are compared only for pairs that go on to collision. For a suppressed pair
        // the 0 in the table is a filler and is not checked.
        if (c.flag == PhysicsKit::kFilterDefault)
        {
            EXPECT_EQ(pairFlags, c.pairFlags) << index;
        }
        ++index;
    }
}

TEST_F(PhysicsManagerTests, DeepBodiesAreWrittenBackWithTheDepth63Bodies)
{
    // A chain of 71 game objects: depths 0 ... 70.
    std::vector<GameObject*> chain;
    chain.push_back(&NewGameObject("root"));
    for (int depth = 1; depth <= 70; ++depth)
        chain.push_back(&NewGameObject("link", chain.back()));
    ASSERT_EQ(chain.back()->GetTransform().GetDepth(), 70);
    LogCapture log;
    // The deepest body is added first on purpose. It logs the depth message at once, and its place
    // ahead of the depth 63 body in the expected order comes from having been added earlier.
    AddBody(*chain[70], {0.0f, 10.0f, 0.0f});
    EXPECT_EQ(CountOf(log.Text(), kDeepHierarchyMessage), 1u);
    AddBody(*chain[0], {3.0f, 10.0f, 0.0f});
    AddBody(*chain[63], {6.0f, 10.0f, 0.0f});
    AddBody(*chain[5], {9.0f, 10.0f, 0.0f});
    EXPECT_EQ(CountOf(log.Text(), kDeepHierarchyMessage), 2u);
    SimBody::written.clear();
    manager->FixedUpdate();
    // Ancestors are written before descendants, since moving a parent's transform carries its
    // children along. That order ends at depth 63: the body at depth 70 shares the last group with
    // the one at 63, and there the order of adding decides, so 70 comes before its own ancestor.
    const std::vector<GameObject*> expected = {chain[0], chain[5], chain[70], chain[63]};
    EXPECT_EQ(SimBody::written, expected);
    // The write-back gave each transform its body's simulated pose.
    const PhysicsKit::Transform pose = bodies[0]->GetActor()->getGlobalPose();
    // Link 63 is written after link 70 and is its ancestor, yet the height still matches: all the
    // bodies start at y = 10 and fall alike, so by then link 63 already has its new height through
    // the root. The x values would be less telling, so only y is compared.
    EXPECT_EQ(chain[70]->GetTransform().GetPosition().y, pose.p.y);
    EXPECT_LT(pose.p.y, 10.0f);
}

TEST_F(PhysicsManagerTests, InterpolationStartsFromTheLastStepAndResetsToTruePoses)
{
    TimeManager* time = static_cast<TimeManager*>(ProduceObject(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGlobalManager(kManagerTimeManager, time);
    time->ResetTime(true);
    SimBody& body = AddBody(NewGameObject("falling"), {0.0f, 10.0f, 0.0f});
    body.interpolation = kInterpolateInterpolate;
    // The starting speed makes the drop of a single step large enough to tell the previous pose
    // from the current one.
    body.GetActor()->setLinearVelocity({0.0f, -5.0f, 0.0f});
    manager->AddInterpolation(body.record);
    // Not interpolated before its first fixed step.
    manager->InterpolateBodies();
    EXPECT_EQ(body.GetBodyTransform()->GetPosition().y, 10.0f);
    manager->FixedUpdate();
    // The manager works on the body's own record, not on a copy. A fixed step stores the pose from
    // before the step, here y = 10, and clears `skip`, which is what lets the next
    // InterpolateBodies move the transform.
    EXPECT_FALSE(body.record.skip);
    EXPECT_EQ(body.record.position.y, 10.0f);
    const float simulated = body.GetActor()->getGlobalPose().p.y;
    EXPECT_LT(simulated, 9.9f);
    // Frame time equal to the fixed time: t = 0 gives the previous pose.
    manager->InterpolateBodies();
    EXPECT_FLOAT_EQ(body.GetBodyTransform()->GetPosition().y, 10.0f);
    // Extrapolation at the fixed time gives the current pose, whatever the velocity.
    body.interpolation = kInterpolateExtrapolate;
    manager->InterpolateBodies();
    EXPECT_FLOAT_EQ(body.GetBodyTransform()->GetPosition().y, simulated);
    // Moves the transform far from the actor, so the reset can pass only by taking the pose from
    // the actor again.
    body.GetBodyTransform()->SetPosition({0.0f, 100.0f, 0.0f});
    manager->ResetInterpolatedPoses();
    EXPECT_FLOAT_EQ(body.GetBodyTransform()->GetPosition().y, simulated);
    // The record lives inside the body, so it has to leave the manager's list before the body goes
    // away. The time manager is likewise taken out of the manager table before it is destroyed, so
    // the table never points at a dead object.
    manager->RemoveInterpolation(body.record);
    SetGlobalManager(kManagerTimeManager, nullptr);
    DestroySingleObject(time);
}

TEST_F(PhysicsManagerTests, SameGravityTwiceWakesTheBodiesOnlyTheFirstTime)
{
    SimBody& body = AddBody(NewGameObject("sleeper"), {0.0f, 10.0f, 0.0f});
    PhysicsKit::RigidDynamic& actor = *body.GetActor();
    actor.putToSleep();
    ASSERT_TRUE(actor.isSleeping());
    manager->SetGravity({0.0f, -1.0f, 0.0f});
    EXPECT_FALSE(actor.isSleeping());
    EXPECT_EQ(GetDynamicsScene()->getGravity().y, -1.0f);
    // Asleep again, so the repeated call has something to wake. Setting an equal gravity must
    // leave resting bodies asleep.
    actor.putToSleep();
    manager->SetGravity({0.0f, -1.0f, 0.0f});
    EXPECT_TRUE(actor.isSleeping());
    manager->SetGravity({0.0f, -9.81f, 0.0f});
}

TEST_F(PhysicsManagerTests, KitMessagesReachTheLogByCode)
{
    // `lines` is how often the message text must appear in the log: debug info writes it twice,
    // the two warning codes drop it, and the others write it once. The cast value 256 tries a code
    // beside the named ones, which must still be logged.
    struct Case
    {
        PhysicsKit::ErrorCode code;
        size_t lines;
    };
    const Case cases[] = {
        {PhysicsKit::kDebugInfo, 2},        {PhysicsKit::kDebugWarning, 0},  {PhysicsKit::kInvalidParameter, 1},
        {PhysicsKit::kInvalidOperation, 1}, {PhysicsKit::kOutOfMemory, 1},   {PhysicsKit::kInternalError, 1},
        {PhysicsKit::kAbort, 1},            {PhysicsKit::kPerformanceWarning, 0}, {PhysicsKit::ErrorCode(256), 1},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        GetPhysicsKitHost().errorStream.reportError(c.code, "kit says", "Kit.cpp", 321);
        EXPECT_EQ(CountOf(log.Text(), "kit says"), c.lines) << c.code;
        if (c.lines == 1)
        {
            EXPECT_NE(log.Text().find("Kit.cpp"), std::string::npos) << c.code;
        }
    }
    // A refused pose reaches the log through the kit's invalid-parameter report.
    LogCapture log;
    PhysicsKit::RigidDynamic* actor = GetPhysics()->createRigidDynamic({});
    // A NaN in the rotation makes the pose invalid. The actor was never put into a scene or into
    // the fixture's lists, so the test releases it itself.
    actor->setGlobalPose({{}, {std::nanf(""), 0.0f, 0.0f}});
    EXPECT_EQ(CountOf(log.Text(), "pose is not valid"), 1u);
    actor->release();
}

TEST_F(PhysicsManagerTests, SteadyStepsAllocateNothingAndRunWithoutWorkers)
{
    AddGround(-0.5f);
    // Five columns of four boxes, each started 0.01 above the one below. The last box, i = 19, has
    // column 4 and row 3, so it starts at y = 0.5 + 3 * 1.01 = 3.53 and should settle near 3.5.
    for (int i = 0; i < 20; ++i)
        AddBody(NewGameObject("box"), {float(i % 5) * 1.5f, 0.5f + float(i / 5) * 1.01f, 0.0f});
    // Warm-up: the stacks land and the buffers grow to their working size. Only after that must
    // the allocation count stand still.
    for (int i = 0; i < 60; ++i)
        manager->FixedUpdate();
    const uint64_t before = GetPhysicsKitHost().allocator.GetAllocationCount();
    for (int i = 0; i < 100; ++i)
        manager->FixedUpdate();
    EXPECT_EQ(GetPhysicsKitHost().allocator.GetAllocationCount(), before);
    EXPECT_NEAR(bodies.back()->GetActor()->getGlobalPose().p.y, 0.5f + 3.0f * 1.0f, 0.1f);
}

TEST_F(PhysicsManagerTests, AnEmptySceneIsRecreatedAfterAnUnload)
{
    PhysicsKit::Scene* before = GetDynamicsScene();
    AddGround(0.0f);
    RecreateSceneIfEmpty();
    // A single static actor is enough for the scene to count as in use, so it must be kept.
    EXPECT_EQ(GetDynamicsScene(), before);
    // Released by hand, so it also has to leave the fixture's list, which would otherwise keep a
    // pointer to a dead actor.
    statics.back()->release();
    statics.clear();
    RecreateSceneIfEmpty();
    ASSERT_NE(GetDynamicsScene(), nullptr);
    // A new scene starts without the manager's settings. The recreation has to hand over the event
    // callback and the bounce threshold again, or contact messages would stop after an unload.
    EXPECT_EQ(GetDynamicsScene()->getSimulationEventCallback(), manager);
    EXPECT_EQ(GetDynamicsScene()->getBounceThresholdVelocity(), manager->GetBounceThreshold());
    // The default material is re-applied: no physic material, so the plain defaults.
    EXPECT_EQ(GetDefaultKitMaterial()->getStaticFriction(), 0.6f);
    EXPECT_EQ(GetDefaultKitMaterial()->getIndex(), 0);
}
TEST_F(PhysicsManagerTests, DeferredMessagesReachTheLogAtTheNextFixedUpdateOncePerObject)
{
    GameObject& first = NewGameObject("Deck");
    GameObject& second = NewGameObject("Ramp");
    manager->QueueDeferredMessage("first says", first);
    manager->QueueDeferredMessage("second says", second);
    // A second message for the same object replaces the first and moves to the end of the queue,
    // so "second says" is logged before "first again".
    manager->QueueDeferredMessage("first again", first);
    LogCapture log;
    manager->FixedUpdate();
    const std::string text = log.Text();
    EXPECT_EQ(text.find("first says"), std::string::npos);
    const size_t secondAt = text.find("second says Scene hierarchy path \"Ramp\"");
    const size_t firstAt = text.find("first again Scene hierarchy path \"Deck\"");
    ASSERT_NE(secondAt, std::string::npos) << text;
    ASSERT_NE(firstAt, std::string::npos) << text;
    EXPECT_LT(secondAt, firstAt);
    log.Clear();
    // The first call emptied the queue, so the next step has nothing to log.
    manager->FixedUpdate();
    EXPECT_EQ(log.Text(), "");
}

TEST_F(PhysicsManagerTests, TheClassSetUpFillsThePlayerLoopsPhysicsHooks)
{
    const PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    EXPECT_NE(hooks.physicsFirstFixedStep, nullptr);
    EXPECT_NE(hooks.physicsFixedUpdate, nullptr);
    EXPECT_NE(hooks.physicsAfterFixedLoop, nullptr);
    // The fixed-update hook steps the installed manager's scene by the step it is handed.
    SimBody& body = AddBody(NewGameObject("falling"), {0.0f, 10.0f, 0.0f});
    // Deliberately not the default step: a hook that ignored its argument and used the default
    // would give a speed 2.5 times too small in the check below.
    const float step = 2.5f * TimeManager::kDefaultFixedTimestep;
    hooks.physicsFixedUpdate(step);
    EXPECT_NEAR(body.GetActor()->getLinearVelocity().y, -9.81f * step, 1e-4f);
    EXPECT_LT(body.GetActor()->getGlobalPose().p.y, 10.0f);
    EXPECT_EQ(body.GetBodyTransform()->GetPosition().y, body.GetActor()->getGlobalPose().p.y);
}
} // namespace
