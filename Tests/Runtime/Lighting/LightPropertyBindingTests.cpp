/*
 * Checks how animation curves reach a light: a property path becomes a hash, the hash is bound to
 * one light, and floats are then read from or written to that light through the binding. The
 * fixture makes a new light on its own game object for each case and resolves a path in two steps,
 * GenerateBinding and then BindValue. The last case covers registration, which depends on whether
 * a global animation module is set.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightPropertyBinding.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Utilities/Hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
class RecordingAnimation : public IAnimation
{
public:
    struct Registration
    {
        int32_t classID;
        int32_t bindingIndex;
        // Not owned: the pointer is noted so that it can be compared with the registered binding.
        IAnimationBinding* binding;
    };
    void RegisterBinding(int32_t classID, int32_t bindingIndex, IAnimationBinding* binding) override
    {
        registered.push_back({classID, bindingIndex, binding});
    }
    std::vector<Registration> registered;
};

uint32_t Crc(const char* text)
{
    // Hashes the characters without the closing zero, as the bound attribute does; with it the
    // numbers would not match.
    return CRC32Finish(CRC32Update(CRC32Init(), text, std::strlen(text)));
}

class LightBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_GameObject = &CreateGameObject("light", "Transform", nullptr);
        m_Light = static_cast<Light*>(AddComponent(*m_GameObject, Light::kClassID));
    }
    // The light component goes with its game object, so m_Light needs no call of its own and is
    // invalid afterwards.
    void TearDown() override { DestroyObjectHighLevel(m_GameObject); }

    // The bound record of a path, as the animation system makes it; false when the binding refuses.
    bool Bind(const char* path, BoundProperty& bound, int32_t& valueType)
    {
        // A refused path leaves both bound and valueType as the caller set them.
        GenericBinding generic;
        if (!m_Binding.GenerateBinding(path, false, generic))
            return false;
        valueType = m_Binding.BindValue(*m_Light, generic, bound);
        return true;
    }
    BoundProperty Bound(const char* path)
    {
        BoundProperty bound;
        int32_t type = 0;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. For a refused path the caller gets a record that names no light.
        EXPECT_TRUE(Bind(path, bound, type)) << path;
        return bound;
    }

    LightPropertyBinding m_Binding;
    GameObject* m_GameObject = nullptr;
    Light* m_Light = nullptr;
};
} // namespace

// Ten of the twelve paths are listed here; green and blue are read in the next case. The exact
// text is hashed, so "m_color.r" with a small c is refused like an unknown name.
TEST_F(LightBindingTest, TwelvePathsBindByTheirHash)
{
    struct Case
    {
        const char* path;
        bool bound;
        int32_t type;
    };
    const Case cases[] = {
        {"m_Color.r", true, kBindingValueTypeFloat},
        {"m_Color.a", true, kBindingValueTypeFloat},
        {"m_CookieSize", true, kBindingValueTypeFloat},
        {"m_DrawHalo", true, kBindingValueTypeBoolean},
        {"m_Intensity", true, kBindingValueTypeFloat},
        {"m_Range", true, kBindingValueTypeFloat},
        {"m_Shadows.m_Strength", true, kBindingValueTypeFloat},
        {"m_Shadows.m_Bias", true, kBindingValueTypeFloat},
        {"m_Shadows.m_NormalBias", true, kBindingValueTypeFloat},
        {"m_SpotAngle", true, kBindingValueTypeFloat},
        {"m_Color.x", false, 0},
        {"m_Shadows.m_NearPlane", false, 0},
        {"m_color.r", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases)
    {
        BoundProperty bound;
        int32_t type = 0;
        EXPECT_EQ(Bind(c.path, bound, type), c.bound) << c.path;
        if (!c.bound)
            continue;
        EXPECT_EQ(type, c.type) << c.path;
        EXPECT_EQ(bound.attribute, Crc(c.path)) << c.path;
        EXPECT_EQ(bound.targetObject, m_Light);
    }

    // Object-reference curves and unknown hashes have no value type.
    GenericBinding reference;
    reference.attribute = Crc("m_Intensity");
    // The hash is one that binds as a float, so the refusal comes from the kind of curve alone.
    reference.isPPtrCurve = true;
    BoundProperty bound;
    EXPECT_EQ(m_Binding.BindValue(*m_Light, reference, bound), -1);
    GenericBinding unknown;
    unknown.attribute = Crc("m_Color.x");
    EXPECT_EQ(m_Binding.BindValue(*m_Light, unknown, bound), -1);
}

TEST_F(LightBindingTest, ReadsTheLightsValues)
{
    m_Light->SetColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    m_Light->SetIntensity(2.0f);
    m_Light->SetRange(6.0f);
    m_Light->SetShadowStrength(0.7f);
    struct Case
    {
        const char* path;
        float value;
    };
    // Properties not set above show the light's defaults, such as a cookie size of 10 and a spot
    // angle of 30.
    const Case cases[] = {
        {"m_Color.r", 0.1f},      {"m_Color.g", 0.2f},
        {"m_Color.b", 0.3f},      {"m_Color.a", 0.4f},
        {"m_CookieSize", 10.0f},  {"m_DrawHalo", 0.0f},
        {"m_Intensity", 2.0f},    {"m_Range", 6.0f},
        {"m_Shadows.m_Strength", 0.7f}, {"m_Shadows.m_Bias", 0.05f},
        {"m_Shadows.m_NormalBias", 0.4f}, {"m_SpotAngle", 30.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(m_Binding.GetFloatValue(Bound(c.path)), c.value) << c.path;
    BoundProperty unknown;
    unknown.targetObject = m_Light;
    unknown.attribute = Crc("m_Color.x");
    EXPECT_EQ(m_Binding.GetFloatValue(unknown), 0.0f);
    EXPECT_EQ(m_Binding.GetPPtrValue(unknown), 0);
}

TEST_F(LightBindingTest, WritesGoThroughTheLightsRules)
{
    struct Case
    {
        const char* path;
        float written, read;
    };
    // The checks after the loop depend on the order of these rows: the last range written is 4,
    // and the intensity stays at its cap of 8.
    const Case cases[] = {
        {"m_SpotAngle", 250.0f, 179.0f},
        {"m_SpotAngle", 0.5f, 1.0f},
        {"m_Range", -3.0f, 0.0f},
        {"m_Range", 4.0f, 4.0f},
        {"m_Intensity", 12.0f, 8.0f},
        // Stored as written: validation clamps it when it next runs.
        {"m_Shadows.m_Bias", -1.0f, -1.0f},
        {"m_Shadows.m_NormalBias", 9.0f, 9.0f},
        {"m_Shadows.m_Strength", 0.3f, 0.3f},
        {"m_CookieSize", -2.0f, 0.0f},
        {"m_Color.g", 0.6f, 0.6f},
    };
    for (const Case& c : cases)
    {
        const BoundProperty bound = Bound(c.path);
        m_Binding.SetFloatValue(bound, c.written);
        EXPECT_FLOAT_EQ(m_Binding.GetFloatValue(bound), c.read) << c.path << " " << c.written;
    }
    // Derived values follow: the range reached the vertex-light parameters, the colour the rest.
    EXPECT_FLOAT_EQ(m_Light->GetLightData().vertexLight.range, 4.0f);
    // Green 0.6 times the capped intensity 8 gives 4.8, although 12 was written.
    EXPECT_FLOAT_EQ(m_Light->GetLightData().vertexLight.color[1], 0.6f * 8.0f);

    // Any non-zero value turns the halo on, zero turns it off.
    const BoundProperty halo = Bound("m_DrawHalo");
    // The light keeps a flag and not the number, so 0.5 reads back as 1.
    m_Binding.SetFloatValue(halo, 0.5f);
    EXPECT_EQ(m_Binding.GetFloatValue(halo), 1.0f);
    // The halo itself is made and released along with the flag, and handle 0 stands for no halo.
    EXPECT_NE(m_Light->GetHaloHandle(), 0);
    EXPECT_NE(GetHaloManager()->FindHalo(m_Light->GetHaloHandle()), nullptr);
    m_Binding.SetFloatValue(halo, 0.0f);
    EXPECT_EQ(m_Binding.GetFloatValue(halo), 0.0f);
    EXPECT_EQ(m_Light->GetHaloHandle(), 0);

    // An unknown hash changes nothing.
    BoundProperty unknown;
    unknown.targetObject = m_Light;
    unknown.attribute = Crc("m_Color.x");
    m_Binding.SetFloatValue(unknown, 5.0f);
    EXPECT_FLOAT_EQ(m_Light->GetColor().g, 0.6f);
}

TEST(LightBindingRegistration, RegisteredOnlyWithAnAnimationModule)
{
    // Drops a registration that start-up may have made, so that the case begins from a known
    // state.
    UnregisterLightAnimationBinding();
    ASSERT_EQ(GetAnimationModule(), nullptr);
    // With no module to hand the binding to, the call must leave none behind.
    RegisterLightAnimationBinding();
    EXPECT_EQ(GetLightAnimationBinding(), nullptr);

    RecordingAnimation animation;
    SetAnimationModule(&animation);
    RegisterLightAnimationBinding();
    ASSERT_EQ(animation.registered.size(), 1u);
    EXPECT_EQ(animation.registered[0].classID, 108);
    EXPECT_EQ(animation.registered[0].bindingIndex, 25);
    EXPECT_EQ(animation.registered[0].binding, GetLightAnimationBinding());
    EXPECT_NE(GetLightAnimationBinding(), nullptr);
    UnregisterLightAnimationBinding();
    EXPECT_EQ(GetLightAnimationBinding(), nullptr);
    // The module is a local object, so the global pointer has to be cleared before it goes out of
    // scope.
    SetAnimationModule(nullptr);
}
