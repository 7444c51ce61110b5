/*
 * Drives a light through its registered script calls and reads the results back, partly through
 * the matching getters and partly from the native Light. The managed twin stands for the light in
 * each call, so the calls have to find the native object behind it. Once that object is destroyed,
 * the same twin makes a call raise.
 */
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Tests/Runtime/Mono/InternalCallTesting.h"
#include "Tests/Runtime/Mono/ScriptComponentTestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using internal_call_testing::Call;
using internal_call_testing::Exception;
using internal_call_testing::Raised;

using LightBindings = ScriptComponentTest;
} // namespace

TEST_F(LightBindings, SettingsGoThroughTheLightsSetters)
{
    auto getColor = Call<void(ManagedObject*, ColorRGBAf*)>("MirelEngine.Light::INTERNAL_get_color(MirelEngine.Color&)");
    auto setColor =
        Call<void(ManagedObject*, const ColorRGBAf*)>("MirelEngine.Light::INTERNAL_set_color(MirelEngine.Color&)");
    auto* getIntensity = Call<float(ManagedObject*)>("MirelEngine.Light::get_intensity()");
    auto* setIntensity = Call<void(ManagedObject*, float)>("MirelEngine.Light::set_intensity(System.Single)");
    auto* getStrength = Call<float(ManagedObject*)>("MirelEngine.Light::get_shadowStrength()");
    auto* setStrength = Call<void(ManagedObject*, float)>("MirelEngine.Light::set_shadowStrength(System.Single)");
    auto* setRange = Call<void(ManagedObject*, float)>("MirelEngine.Light::set_range(System.Single)");

    GameObject& gameObject = MakeGameObject("Lamp");
    Light& light = *static_cast<Light*>(AddComponent(gameObject, Light::kClassID));
    ManagedObject* twin = static_cast<ManagedObject*>(ObjectToScriptingObject(&light));
    ASSERT_NE(twin, nullptr);

    // Three different colour channels, so a mix-up in their order would show.
    const ColorRGBAf warm(1.0f, 0.5f, 0.25f, 1.0f);
    setColor(twin, &warm);
    ColorRGBAf read;
    getColor(twin, &read);
    EXPECT_EQ(read.g, 0.5f);
    EXPECT_EQ(light.GetLightData().vertexLight.color[2], 0.25f);

    // Intensity is limited to 8, so 9 reads back as 8.
    setIntensity(twin, 9.0f);
    EXPECT_EQ(getIntensity(twin), 8.0f);
    // NaN compares false with everything and can slip through a plain clamp; here it has to end up
    // as 0.
    setIntensity(twin, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(getIntensity(twin), 0.0f);
    setStrength(twin, 0.3f);
    EXPECT_EQ(getStrength(twin), 0.3f);
    // A negative range is raised to 0.
    setRange(twin, -5.0f);
    EXPECT_EQ(light.GetRange(), 0.0f);

    // The twin outlives the native light. Using it now raises the same exception, with the same
    // empty message, as passing null.
    DestroyObjectHighLevel(&light);
    EXPECT_EQ(Raised([&] { getIntensity(twin); }), Exception("NullReferenceException", ""));
    EXPECT_EQ(Raised([&] { setRange(nullptr, 1.0f); }), Exception("NullReferenceException", ""));
}
