// Engine lights as the GI solver's lights: the descriptions and trailing values the solver gets
// for spot, point and directional lights, through the command ring and at once, the lights that
// send nothing, and the gamma-to-linear conversion of the scaled colour.
#include "Platform/GIKit/UpdateManager.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/GI/Enlighten/GILightUpdates.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
namespace Kit = GIKit::Enlighten;

// Copies the value out of the raw bytes with memcpy, so an offset needs no alignment for T. The
// caller names both offset and type; nothing checks them against the description's layout or its
// size.
template <class T>
T At(const uint8_t* bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}

class GILightUpdateTest : public testing::Test
{
protected:
    // Runs after a failed ASSERT too, so whatever the helpers below recorded is still cleaned up.
    // The game objects with their lights go first, the managers they were sent through after them.
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectHighLevel(gameObject);
        for (HLRTManager* manager : m_Managers)
            manager->Release();
    }

    // Writes the type straight into the light's data and records only the game object, which owns
    // the light component; the reference is good until TearDown.
    Light& MakeLight(int32_t type, float bounce)
    {
        GameObject& gameObject = CreateGameObject("light", "Transform", nullptr);
        m_GameObjects.push_back(&gameObject);
        Light& light = *static_cast<Light*>(AddComponent(gameObject, Light::kClassID));
        light.GetWritableLightData().m_Type = type;
        light.SetBounceIntensity(bounce);
        return light;
    }

    // With queue set, an update waits in the worker's command ring until FlushCommands; without it
    // the ring stays empty. TearDown releases the manager, so a test must not.
    HLRTManager* MakeManager(bool queue)
    {
        Kit::UpdateManagerProperties properties;
        properties.queueCommands = queue;
        HLRTManager* manager = CreateHLRTManager(properties);
        m_Managers.push_back(manager);
        return manager;
    }

    std::vector<GameObject*> m_GameObjects;
    std::vector<HLRTManager*> m_Managers;
};

// The hash holds the same two 64-bit halves as kGuid, which is how a light sent under this record
// is found again in the worker.
const GILightRecord kRecord{Hash128{{0x1122334455667788ull, 0x99AABBCCDDEEFF00ull}}, 42};
const GIKit::Geo::GeoGuid kGuid{0x1122334455667788ull, 0x99AABBCCDDEEFF00ull};
// Compared by address only, so its zeros don't matter; it must outlive the descriptions that point
// to it.
const float kFalloff[16] = {};

// All three lights go out under kRecord, so each replaces the one before, and the description has
// to be fetched again after each flush.
TEST_F(GILightUpdateTest, EachKindSendsItsDescriptionQueuedOrAtOnce)
{
    for (const bool queue : {true, false})
    {
        SCOPED_TRACE(queue ? "queued" : "at once");
        HLRTManager* manager = MakeManager(queue);
        Kit::MultithreadCpuWorker& worker = manager->GetWorker();

        Light& spot = MakeLight(kLightSpot, 1.0f);
        spot.GetWritableLightData().m_SpotAngle = 30.0f;
        spot.GetWritableLightData().m_Range = 7.5f;
        // 90 degrees about y: forward becomes +x.
        spot.GetGameObject().GetTransform().SetRotation(Quaternionf{0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)});
        // Row 0, column 3 is the x translation; it comes back as the 3 at offset 16.
        spot.GetWritableLightData().localToWorld.Get(0, 3) = 3.0f;
        ASSERT_TRUE(UpdateSolverLight(kRecord, spot, manager, kFalloff));
        // Has to be read before the flush, which empties the ring in the queued case.
        EXPECT_EQ(worker.GetCommandRing().GetCommittedCount(), queue ? 1u : 0u);
        manager->FlushCommands();
        const Kit::SolverLight* sent = worker.FindLight(kGuid);
        ASSERT_NE(sent, nullptr);
        const uint8_t* d = sent->description;
        EXPECT_EQ(At<int32_t>(d, 0), 0);
        EXPECT_EQ(d[4], 0);
        EXPECT_EQ(At<uint64_t>(d, 8), 0u);
        EXPECT_EQ(At<float>(d, 16), 3.0f);
        // The fourth component tells points from directions: 1 after the position here, 0 after
        // the forward vector at offset 44.
        EXPECT_EQ(At<float>(d, 28), 1.0f);
        EXPECT_NEAR(At<float>(d, 32), 1.0f, 1e-6f);
        EXPECT_NEAR(At<float>(d, 40), 0.0f, 1e-6f);
        EXPECT_EQ(At<float>(d, 44), 0.0f);
        EXPECT_EQ(At<float>(d, 48), 1.0f);
        EXPECT_EQ(At<uint32_t>(d, 64), 0u);
        EXPECT_EQ(At<float>(d, 68), 7.5f);
        // The full cone angle in radians: 30 degrees is 0.5235988.
        EXPECT_EQ(At<float>(d, 72), 0.5235988f);
        EXPECT_NEAR(At<float>(d, 76), 0.3805f, 1e-4f);
        // The second cone angle narrows the tangent of the half angle: tan(0.2617994) is 0.26795,
        // times 0.71875 is 0.19259, whose arctangent 0.19026 doubles to 0.3805. The exact
        // comparison needs the arithmetic in double, rounded to float once at the end.
        EXPECT_EQ(At<float>(d, 76), float(2.0 * std::atan(0.71875 * std::tan(double(0.2617994f)))));
        EXPECT_EQ(At<const float*>(d, 80), kFalloff);
        EXPECT_EQ(sent->flags.directional, 0);
        EXPECT_EQ(sent->flags.enabled, 1);
        EXPECT_EQ(sent->flags.reserved, 0);
        EXPECT_EQ(sent->flags.count, 1);

        Light& point = MakeLight(kLightPoint, 1.0f);
        point.GetWritableLightData().m_Range = 2.0f;
        ASSERT_TRUE(UpdateSolverLight(kRecord, point, manager, kFalloff));
        manager->FlushCommands();
        d = worker.FindLight(kGuid)->description;
        EXPECT_EQ(At<int32_t>(d, 0), 1);
        EXPECT_EQ(At<float>(d, 28), 1.0f);
        // From offset 48 on the layout depends on the kind at offset 0: the spot light has a float
        // here and its range at 68, the point light its range at 52.
        EXPECT_EQ(At<uint32_t>(d, 48), 0u);
        EXPECT_EQ(At<float>(d, 52), 2.0f);
        EXPECT_EQ(At<const float*>(d, 56), kFalloff);
        EXPECT_EQ(worker.FindLight(kGuid)->flags.directional, 0);
        const GILightVector none = GetLightDirection(point);
        EXPECT_EQ(none.x + none.y + none.z + none.w, 0.0f);

        Light& directional = MakeLight(kLightDirectional, 1.0f);
        ASSERT_TRUE(UpdateSolverLight(kRecord, directional, manager, kFalloff));
        manager->FlushCommands();
        d = worker.FindLight(kGuid)->description;
        EXPECT_EQ(At<int32_t>(d, 0), 2);
        EXPECT_EQ(At<float>(d, 24), 1.0f) << "identity rotation: forward is +z";
        EXPECT_EQ(At<float>(d, 28), 0.0f);
        EXPECT_EQ(At<uint32_t>(d, 48), 0xFFFFFFFFu);
        // These bytes held the point light's range and falloff address under the same GUID, so a
        // leftover from it would show here.
        for (size_t i = 52; i < 64; ++i)
            EXPECT_EQ(d[i], 0) << i;
        EXPECT_EQ(worker.FindLight(kGuid)->flags.directional, 1);
        EXPECT_EQ(worker.GetLightCount(), 1u);
    }
}

TEST_F(GILightUpdateTest, LightsOutOfRealtimeGISendNothing)
{
    // Queued, so that a command sent by mistake would stay visible in the ring.
    HLRTManager* manager = MakeManager(true);
    struct Case
    {
        const char* name;
        int32_t type;
        float bounce;
        bool withManager;
    };
    // Each case departs in one respect from a point light with bounce 1 and a manager, the kind
    // the test above sends successfully.
    const Case cases[] = {
        {"bounce 0", kLightPoint, 0.0f, true},
        {"area light", kLightArea, 1.0f, true},
        {"no update manager", kLightPoint, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Light& light = MakeLight(c.type, c.bounce);
        // Bright on purpose, so a refusal can't be put down to zero intensity.
        light.GetWritableLightData().m_Intensity = 8.0f;
        EXPECT_FALSE(UpdateSolverLight(kRecord, light, c.withManager ? manager : nullptr, kFalloff));
    }
    EXPECT_TRUE(manager->GetWorker().GetCommandRing().IsEmpty());
    manager->FlushCommands();
    EXPECT_EQ(manager->GetWorker().GetLightCount(), 0u);
}

TEST_F(GILightUpdateTest, TheColourIsConvertedAfterScaling)
{
    struct Case
    {
        float channel;
        float bounce;
        float expected;
    };
    // Covers both pieces of the curve and the range above 1: 0.04045 takes the linear piece and
    // gives about 0.00313, while 2 takes a plain 2.2 power and gives about 4.59.
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f},
        {0.5f, 2.0f, 1.0f},
        {0.04045f, 1.0f, 0.04045f / 12.92f},
        {2.0f, 1.0f, std::pow(2.0f, 2.2f)},
        // Bounce 2 converts twice the colour, not twice the converted colour.
        {0.25f, 2.0f, std::pow((0.5f + 0.055f) / 1.055f, 2.4f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.channel << " x " << c.bounce);
        Light& light = MakeLight(kLightPoint, c.bounce);
        // Blue stays exactly 0 through scaling and conversion; alpha 0.5 becomes 1 at bounce 2.
        light.GetWritableLightData().m_Color = ColorRGBAf{c.channel, c.channel, 0.0f, 0.5f};
        const GILightVector colour = GetLightSolverColour(light);
        EXPECT_FLOAT_EQ(colour.x, c.expected);
        EXPECT_FLOAT_EQ(colour.y, c.expected);
        EXPECT_EQ(colour.z, 0.0f);
        EXPECT_FLOAT_EQ(colour.w, 0.5f * c.bounce) << "alpha is scaled, not converted";
    }
    Light& once = MakeLight(kLightPoint, 1.0f);
    once.GetWritableLightData().m_Color = ColorRGBAf{0.25f, 0.25f, 0.25f, 1.0f};
    // Shows that the two orders really differ: 0.25 converts to about 0.051, doubled 0.102, while
    // 0.5 converts to about 0.214.
    EXPECT_NE(GetLightSolverColour(once).x * 2.0f, std::pow((0.5f + 0.055f) / 1.055f, 2.4f));
}

} // namespace
