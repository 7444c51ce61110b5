/*
 * Checks how the 2D physics settings are stored, loaded, corrected and applied. Many cases fill a
 * Stored, which Load turns into raw bytes, reads into the settings and checks; InitializeAfterLoad
 * then carries the values into the physics kit's tuning and the world. Other cases read an older
 * stored form, edit the layer matrix, unload the scene or call the player loop hooks. The
 * settings, the kit's tuning and the world are shared state, so the tests set the values they
 * depend on before they look at the result.
 */
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Tests/Runtime/Physics2D/Physics2DTestSupport.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <cmath>
#include <limits>
#include <vector>

namespace physics2dsettingstest
{
using namespace physics2dtest;

// The settings as version 1 stored them: the query flags under their former names and the
// callback flag under its older one.
class OldPhysics2DSettings : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(OldPhysics2DSettings, GlobalGameManager, 19)

public:
    explicit OldPhysics2DSettings(MemoryLabel label) : GlobalGameManager(label) {}
    // These values differ from the current defaults, such as 6 iterations against 8 and false
    // query flags against true. A field lost in conversion therefore shows up as a default instead
    // of passing unnoticed.
    Vector2f gravity{0.0f, -4.0f};
    int32_t velocityIterations = 6;
    bool raycastsHitTriggers = false;
    bool raycastsStartInColliders = false;
    bool deleteStopsCallbacks = true;
};

template <class TransferFunction>
void OldPhysics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Marks the written data as version 1, the form for which the current settings accept the
    // former names.
    transfer.SetVersion(1);
    // The wrapper holds a pointer to the member, so the transfer works on gravity itself and not
    // on a copy.
    StoredVector2f<> stored{&gravity};
    transfer.Transfer(stored, "m_Gravity");
    transfer.Transfer(velocityIterations, "m_VelocityIterations");
    transfer.Transfer(raycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Transfer(raycastsStartInColliders, "m_RaycastsStartInColliders");
    transfer.Transfer(deleteStopsCallbacks, "m_DeleteStopsCallbacks");
    transfer.Align();
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(OldPhysics2DSettings)

using Physics2DSettingsTest = Physics2DFixture;

// Reads the settings' own stored form with one float of the eleven tuning values (by index, from
// "m_VelocityThreshold") or an iteration count replaced, then checks it as loading does.
struct Stored
{
    float gravityX = 0.0f;
    float gravityY = -9.81f;
    int32_t velocityIterations = 8;
    int32_t positionIterations = 3;
    // Written as one block of 44 bytes, so the order here must be the stored order. Index 5, for
    // example, is the minimum penetration and index 8 the time to sleep.
    float tuning[11] = {1.0f, 0.2f, 8.0f, 100.0f, 360.0f, 0.01f, 0.2f, 0.75f, 0.5f, 0.01f, 2.0f};
};

// The bytes carry no names, so they must follow the exact order in which the settings read them. A
// field added, moved or resized in the settings needs the same change here, or the values after it
// land in the wrong members.
void Load(Physics2DSettings& settings, const Stored& values)
{
    std::vector<uint8_t> raw;
    auto put = [&](const void* data, size_t size) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        raw.insert(raw.end(), p, p + size);
    };
    // An empty object reference of 4 and 8 bytes. The two numbers are put separately so that no
    // struct padding gets between them.
    const int32_t fileID = 0;
    const int64_t pathID = 0;
    put(&values.gravityX, 4);
    put(&values.gravityY, 4);
    put(&fileID, 4);
    put(&pathID, 8);
    put(&values.velocityIterations, 4);
    put(&values.positionIterations, 4);
    put(values.tuning, sizeof(values.tuning));
    // Both query flags are on and the callback flag is off, as in the defaults. Writing four bytes
    // keeps the row count that follows at a multiple of four.
    const uint8_t flags[4] = {1, 1, 0, 0};
    put(flags, 4);
    // The matrix is stored as a row count followed by its rows; all bits set means that each layer
    // collides with each other layer.
    const int32_t rows = 32;
    put(&rows, 4);
    for (int i = 0; i < 32; ++i)
    {
        const uint32_t row = 0xffffffffu;
        put(&row, 4);
    }
    dynamic_array<uint8_t> bytes;
    bytes.assign(raw.data(), raw.data() + raw.size());
    // A failed read leaves only this function, which is why it returns void: the test that called
    // it carries on, with the failure recorded.
    ASSERT_TRUE(ObjectTransferTesting::ReadBytes(settings, bytes));
    settings.CheckConsistency();
}

TEST_F(Physics2DSettingsTest, AResetObjectHasTheDefaultsAndEveryLayerPairCollides)
{
    const dynamic_array<uint32_t>& matrix = settings->GetLayerCollisionMatrix();
    ASSERT_EQ(matrix.size(), 32u);
    for (uint32_t row : matrix)
        EXPECT_EQ(row, 0xffffffffu);
    EXPECT_EQ(settings->GetGravity(), Vector2f(0.0f, -9.81f));
    EXPECT_EQ(settings->GetVelocityIterations(), 8);
    EXPECT_EQ(settings->GetPositionIterations(), 3);
    EXPECT_EQ(settings->GetMinPenetrationForPenalty(), 0.01f);
    EXPECT_TRUE(settings->GetQueriesHitTriggers());
    EXPECT_TRUE(settings->GetQueriesStartInColliders());
    EXPECT_FALSE(settings->GetChangeStopsCallbacks());
    // Our own stored form reads back byte for byte.
    const dynamic_array<uint8_t> written = ObjectTransferTesting::Write(*settings);
    // In order: gravity, object reference, two iteration counts, eleven tuning values, flags, row
    // count and 32 rows. That makes 208 bytes, the same layout that Load builds by hand.
    EXPECT_EQ(written.size(), 8u + 12u + 8u + 44u + 4u + 4u + 128u);
}

TEST_F(Physics2DSettingsTest, LoadingClampsIterationsAndTuningValues)
{
    struct Case
    {
        int field; // -1 velocity iterations, -2 position iterations, else the tuning index
        float stored;
        float loaded;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Limits differ by field: index 5 is held between 0.0001 and 1, while index 8 may go up to
    // 1000000. Iteration counts of zero or less become 1, and a rotation speed of 720 passes
    // unchanged.
    const Case cases[] = {
        {-1, 0.0f, 1.0f},          {-1, -3.0f, 1.0f},       {-2, -3.0f, 1.0f},       {-1, 12.0f, 12.0f},
        {5, 5.0f, 1.0f},           {5, 0.0f, 0.0001f},      {8, 2000000.0f, 1000000.0f}, {0, -1.0f, 0.0001f},
        {4, 720.0f, 720.0f},
        // Values that are not finite keep the defaults.
        {5, std::nanf(""), 0.01f}, {8, inf, 0.5f},          {0, -inf, 1.0f},         {10, std::nanf(""), 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " stored " << c.stored);
        // Each case starts from fresh defaults and Load rewrites all the fields, so a value from
        // the case before does not carry over.
        Stored values;
        if (c.field == -1)
            values.velocityIterations = int32_t(c.stored);
        else if (c.field == -2)
            values.positionIterations = int32_t(c.stored);
        else
            values.tuning[c.field] = c.stored;
        Load(*settings, values);
        // Must list the getters in the order of the tuning array, because the case's field number
        // indexes both.
        const float loaded[11] = {settings->GetVelocityThreshold(),  settings->GetMaxLinearCorrection(),
                                  settings->GetMaxAngularCorrection(), settings->GetMaxTranslationSpeed(),
                                  settings->GetMaxRotationSpeed(),    settings->GetMinPenetrationForPenalty(),
                                  settings->GetBaumgarteScale(),      settings->GetBaumgarteTimeOfImpactScale(),
                                  settings->GetTimeToSleep(),         settings->GetLinearSleepTolerance(),
                                  settings->GetAngularSleepTolerance()};
        if (c.field == -1)
            EXPECT_EQ(settings->GetVelocityIterations(), int32_t(c.loaded));
        else if (c.field == -2)
            EXPECT_EQ(settings->GetPositionIterations(), int32_t(c.loaded));
        else
            EXPECT_EQ(loaded[c.field], c.loaded);
    }
}

TEST_F(Physics2DSettingsTest, GravityThatIsNotFiniteIsRefusedAtLoadAndBySetter)
{
    const float inf = std::numeric_limits<float>::infinity();
    // One bad component is enough to refuse the whole vector: the y of 1 in the last case is not
    // kept.
    for (Vector2f bad : {Vector2f(std::nanf(""), 0.0f), Vector2f(0.0f, -inf), Vector2f(inf, 1.0f)})
    {
        Stored values;
        values.gravityX = bad.x;
        values.gravityY = bad.y;
        Load(*settings, values);
        EXPECT_EQ(settings->GetGravity(), Vector2f(0.0f, -9.81f));
        // Moves gravity off the default first. Loading falls back to the default, whereas the
        // setter must keep the value it had, and only a different value tells the two apart.
        settings->SetGravity(Vector2f(1.0f, 2.0f));
        // Starts after the accepted call, so the captured text belongs to the refused one.
        LogCapture log;
        settings->SetGravity(bad);
        EXPECT_EQ(settings->GetGravity(), Vector2f(1.0f, 2.0f));
        EXPECT_EQ(GetPhysics2DWorld()->GetGravity().y, 2.0f);
        EXPECT_FALSE(log.Text().empty());
    }
    // Gravity is not clamped.
    Stored values;
    // Far beyond the 1000000 at which a tuning value such as the time to sleep is cut off.
    values.gravityY = -5000000.0f;
    Load(*settings, values);
    EXPECT_EQ(settings->GetGravity().y, -5000000.0f);
}

TEST_F(Physics2DSettingsTest, VersionOneNamesAndTheOlderCallbackNameLoad)
{
    OldPhysics2DSettings old(kMemDefault);
    Physics2DSettings converted(kMemDefault);
    ObjectTransferTesting::Read(converted, old, sizeof(OldPhysics2DSettings), true);
    // The flags arrive through their old names: the two raycast flags turn the query flags off,
    // and the delete flag turns the change flag on.
    EXPECT_FALSE(converted.GetQueriesHitTriggers());
    EXPECT_FALSE(converted.GetQueriesStartInColliders());
    EXPECT_TRUE(converted.GetChangeStopsCallbacks());
    EXPECT_EQ(converted.GetGravity(), Vector2f(0.0f, -4.0f));
    EXPECT_EQ(converted.GetVelocityIterations(), 6);
    // Absent fields keep their defaults.
    EXPECT_EQ(converted.GetPositionIterations(), 3);
    EXPECT_EQ(converted.GetTimeToSleep(), 0.5f);
}

TEST_F(Physics2DSettingsTest, LayerNumbersOutsideTheMatrixAreLoggedAndRefused)
{
    EXPECT_FALSE(settings->GetIgnoreLayerCollision(31, 0));
    // Uses the two ends of the valid range. The relation is symmetric: set as (31, 0), it is read
    // as (0, 31) and cleared with the arguments swapped.
    settings->IgnoreLayerCollision(31, 0, true);
    EXPECT_TRUE(settings->GetIgnoreLayerCollision(31, 0));
    EXPECT_TRUE(settings->GetIgnoreLayerCollision(0, 31));
    settings->IgnoreLayerCollision(0, 31, false);
    EXPECT_FALSE(settings->GetIgnoreLayerCollision(31, 0));

    // A copy, not a reference, so it keeps the state from before the refused calls for the
    // comparison at the end.
    const dynamic_array<uint32_t> before = settings->GetLayerCollisionMatrix();
    LogCapture log;
    const int bad[][2] = {{32, 0}, {-1, 0}, {0, 32}, {0, -1}, {1000, 1000}};
    for (const auto& pair : bad)
    {
        EXPECT_FALSE(settings->GetIgnoreLayerCollision(pair[0], pair[1]));
        settings->IgnoreLayerCollision(pair[0], pair[1], true);
    }
    // Five bad pairs with one read and one write each give five messages of either kind. The
    // second search text does not match the first kind, where "Get" follows "Failed".
    EXPECT_EQ(CountOf(log.Text(), "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"), 5u);
    EXPECT_EQ(CountOf(log.Text(), "Failed IgnoreLayerCollision : layer numbers must be between 0 and 31"), 5u);
    ASSERT_EQ(settings->GetLayerCollisionMatrix().size(), 32u);
    for (size_t i = 0; i < 32; ++i)
        EXPECT_EQ(settings->GetLayerCollisionMatrix()[i], before[i]);
}

TEST_F(Physics2DSettingsTest, TuningValuesReachTheKitInRadians)
{
    Stored values;
    values.velocityIterations = 5;
    values.tuning[2] = 90.0f;  // maximum angular correction, degrees
    values.tuning[3] = 4.0f;   // maximum translation
    values.tuning[4] = 180.0f; // maximum rotation, degrees
    values.tuning[5] = 0.02f;  // linear slop
    Load(*settings, values);
    // Loading fills only the settings object; this call hands the values to the kit. Angles become
    // radians, so 90 degrees gives about 1.5708, and limits are also kept squared, so a
    // translation of 4 gives 16.
    settings->InitializeAfterLoad(0);
    const PhysicsKit2D::Tuning& tuning = PhysicsKit2D::GetTuning();
    EXPECT_EQ(tuning.velocityIterations, 5);
    EXPECT_EQ(tuning.linearSlop, 0.02f);
    EXPECT_FLOAT_EQ(tuning.maxAngularCorrection, 1.5707964f);
    EXPECT_EQ(tuning.maxTranslationSquared, 16.0f);
    EXPECT_FLOAT_EQ(tuning.maxRotation, 3.1415927f);
    EXPECT_FLOAT_EQ(tuning.maxRotationSquared, 3.1415927f * 3.1415927f);
    EXPECT_FLOAT_EQ(tuning.angularSleepTolerance, 2.0f * 0.017453292f);
    // A fixture made afterwards takes the velocity threshold.
    EXPECT_EQ(PhysicsKit2D::MakeFixtureDef().restitutionThreshold, 1.0f);
}

TEST_F(Physics2DSettingsTest, LoadedGravityWakesSleepingDynamicBodiesUnlessItIsZero)
{
    GameObject& falling = NewGameObject("Falling");
    Rigidbody2D& dynamicBody = AddBody(falling);
    GameObject& floating = NewGameObject("Floating");
    Rigidbody2D& weightless = AddBody(floating);
    // Gravity does not act on this body, so a change of gravity gives no reason to wake it in
    // either round.
    weightless.SetGravityScale(0.0f);
    for (const Vector2f gravity : {Vector2f(0.0f, 0.0f), Vector2f(0.0f, -20.0f)})
    {
        // Both bodies are put to sleep in each round, so that one found awake was woken by this
        // load.
        dynamicBody.Sleep();
        weightless.Sleep();
        Stored values;
        values.gravityX = gravity.x;
        values.gravityY = gravity.y;
        Load(*settings, values);
        settings->InitializeAfterLoad(0);
        const bool expectAwake = gravity.y != 0.0f;
        EXPECT_EQ(dynamicBody.IsSleeping(), !expectAwake);
        EXPECT_TRUE(weightless.IsSleeping());
        EXPECT_EQ(GetPhysics2DWorld()->GetGravity().y, gravity.y);
    }
}

} // namespace physics2dsettingstest

namespace physics2dsettingstest
{
TEST_F(Physics2DSettingsTest, AfterAnUnloadOnlyAnEmptyWorldIsReplaced)
{
    // A value other than the default, so that the replacement world at the end can be seen to take
    // its gravity from the settings.
    settings->SetGravity(Vector2f(0.0f, -3.0f));
    GameObject& gameObject = NewGameObject("Kept");
    AddBody(gameObject);
    GetGlobalCallbacks().sceneObjectsDestroyed.Invoke();
    // The ground body and the one just added: the world was kept.
    EXPECT_EQ(GetPhysics2DWorld()->GetBodyCount(), 2);

    DestroyObjectHighLevel(&gameObject);
    // The list would otherwise still hold a pointer to the object destroyed above.
    gameObjects.clear();
    // A collider left on the ground body keeps the world too.
    GameObject& wall = NewGameObject("Wall");
    TestBoxCollider2D& box = AddBox(wall);
    GetGlobalCallbacks().sceneObjectsDestroyed.Invoke();
    // A collider without a rigid body hangs on the ground body, so a body count of 1 would not
    // show that the world is in use. Finding the same fixture still there proves that it was kept.
    EXPECT_EQ(GetGroundBody2D()->GetFixtureList(), box.GetFixtures()[0]);

    DestroyObjectHighLevel(&wall);
    gameObjects.clear();
    GetGlobalCallbacks().sceneObjectsDestroyed.Invoke();
    ASSERT_NE(GetPhysics2DWorld(), nullptr);
    // Only the new world's own ground body is left.
    EXPECT_EQ(GetPhysics2DWorld()->GetBodyCount(), 1);
    EXPECT_EQ(GetPhysics2DWorld()->GetGravity().y, -3.0f);
    EXPECT_EQ(GetGroundBody2D()->GetType(), PhysicsKit2D::kStaticBody);
}
} // namespace physics2dsettingstest

namespace physics2dsettingstest
{
TEST_F(Physics2DSettingsTest, TheClassSetUpInstallsTheTwoPlayerLoopHooks)
{
    const PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    // Both hooks are called below, so a missing one has to end the test here.
    ASSERT_NE(hooks.physics2DFixedUpdate, nullptr);
    ASSERT_NE(hooks.physics2DAfterFixedLoop, nullptr);
    Rigidbody2D& body = AddBody(NewGameObject("Stepped"));
    hooks.physics2DFixedUpdate();
    // The body starts at height 0, so a single fixed update under gravity must bring it below
    // that.
    EXPECT_LT(body.GetBody()->GetPosition().y, 0.0f);
    hooks.physics2DAfterFixedLoop();
}
} // namespace physics2dsettingstest
