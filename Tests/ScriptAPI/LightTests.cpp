/*
 * Adds a light to a game object through the script API and checks what the script setters leave in
 * the native light, reading most values back through the script getters as well. The script
 * wrapper and the native reference stand for one object, so a value set on the first shows in the
 * second at once. Destroying the game object ends the life of the native light, so after that
 * point only the wrapper is used, and every call on it has to raise.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Light.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace Script = MirelEngine;
using script_api_test::Raised;
using SR::Ref;

// A script adds a light and sets what scripts set of it: the values reach the native light as it
// keeps them, in range, and read back from it; once the light is destroyed every member raises.
TEST(ScriptLight, SettingsReachTheNativeLightInRange)
{
    LogCapture log;
    ::GameObject& object = CreateGameObjectFromScript("Lamp");
    Ref<Script::GameObject> scripted = Ref<Script::GameObject>::FromObject(ObjectToScriptingObject(&object));
    Ref<Script::Light> light = scripted->AddComponent<Script::Light>();
    ASSERT_FALSE(light.IsNull());
    // The pointer is taken as the ::Object base first and only then cast down to ::Light; the
    // class ID check below confirms the downcast.
    auto& native = *static_cast<::Light*>(static_cast<::Object*>(light->EngineObjectGetNativePointer()));
    EXPECT_EQ(native.GetClassID(), ::Light::kClassID);
    EXPECT_EQ(scripted->GetComponent<Script::Light>().Get(), light.Get());

    light->set_color(Script::Color{0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(native.GetColor().r, 0.25f);
    EXPECT_EQ(native.GetColor().b, 0.75f);
    const Script::Color colour = light->get_color();
    EXPECT_EQ(colour.g, 0.5f);
    EXPECT_EQ(colour.b, 0.75f);
    light->set_shadowStrength(0.3f);
    EXPECT_FLOAT_EQ(native.GetShadowStrength(), 0.3f);
    EXPECT_FLOAT_EQ(light->get_shadowStrength(), 0.3f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row feeds one input to both setters. 9 is cut to 8 as an intensity but stays 9 as a
    // range, while -1 and NaN become 0 in both.
    const struct
    {
        float given;
        float intensity;
        float range;
    } cases[] = {{2.5f, 2.5f, 2.5f}, {9.0f, 8.0f, 9.0f}, {-1.0f, 0.0f, 0.0f}, {nan, 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        light->set_intensity(c.given);
        light->set_range(c.given);
        EXPECT_EQ(light->get_intensity(), c.intensity);
        EXPECT_EQ(native.GetIntensity(), c.intensity);
        EXPECT_EQ(native.GetRange(), c.range);
    }
    // Clamping is silent: neither the out-of-range rows nor the NaN row may log anything.
    EXPECT_EQ(log.Text(), "");

    DestroyObjectHighLevel(&object);
    const std::function<void()> calls[] = {
        [&] { light->get_color(); },
        [&] { light->set_color(Script::Color{}); },
        [&] { light->get_intensity(); },
        [&] { light->set_intensity(1.0f); },
        [&] { light->get_shadowStrength(); },
        [&] { light->set_shadowStrength(1.0f); },
        [&] { light->set_range(1.0f); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(Raised(call).first, "NullReferenceException");
}
} // namespace
