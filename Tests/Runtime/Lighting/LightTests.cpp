/*
 * Covers the light component from its stored settings to what rendering reads. Settings enter
 * through setters, direct writes to the record or a read; validation brings them into range, and
 * the derived update turns them into colours, matrices, vertex-light parameters, halos and flares.
 * The record is shared by reference count, so a change made while a job holds it must go to a
 * copy. Further cases cover the light manager's list, the choice of the main light and the
 * relevance filter. The fixture makes two sorts of light: those on a game object, which can join
 * the list, and loose ones for stored data.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Lighting/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/InstanceIdRemapTransfer.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LinearColorSpace.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// NaN compares false with everything, itself included, so a clamp written as plain comparisons can
// let it through. The cases feed it in to show that it ends at a definite value.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Errors logged while it lives, with the object each names; nothing reaches standard output.
class ErrorRecorder
{
public:
    struct Entry
    {
        std::string message;
        int instanceID;
    };
    // The entries are shared by all recorders, so constructing one discards what the one before it
    // collected.
    ErrorRecorder()
    {
        s_Entries.clear();
        m_Previous = SetLogEntryHook(&Hook);
    }
    // The body runs before m_Capture is destroyed, so output is still captured for as long as the
    // hook is in place.
    ~ErrorRecorder() { SetLogEntryHook(m_Previous); }
    const std::vector<Entry>& Entries() const { return s_Entries; }

private:
    // A hook is a plain function pointer with no argument for a context, which is why this
    // function and the list it fills are static. Two recorders alive at once would share and clear
    // the same list.
    static void Hook(const char* message, std::string&, std::string&, int, std::string&, int*, uint32_t mode,
                     int instanceID)
    {
        // The mode is a set of bits, and messages without the error bit are passed over.
        if ((mode & kLogError) != 0)
            s_Entries.push_back({message, instanceID});
    }
    static inline std::vector<Entry> s_Entries;
    LogCapture m_Capture;
    LogEntryHook m_Previous = nullptr;
};

class LightTest : public testing::Test
{
protected:
    void TearDown() override
    {
        UseLinearSpace(false);
        // The slot is emptied before the settings in m_Objects are destroyed. Lights on game
        // objects go next, while the flares, textures and settings they may refer to still exist.
        SetGlobalManager(kManagerRenderSettings, nullptr);
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectHighLevel(gameObject);
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }

    Light& MakeLight(bool active = true, const char* name = "light")
    {
        GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
        m_GameObjects.push_back(&gameObject);
        // Deactivated before the component is added, so the light does not join the list even for
        // a moment.
        if (!active)
            gameObject.SetActive(false);
        return *static_cast<Light*>(AddComponent(gameObject, Light::kClassID));
    }

    // A light object of its own, as loading makes it before reading its stored data.
    Light& MakeLoose()
    {
        // There is no game object, so a loose light has no transform and stays out of the
        // manager's list.
        auto* light = static_cast<Light*>(ProduceObject(Light::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        light->ResetToDefaults();
        m_Objects.push_back(light);
        return *light;
    }

    template <class T>
    T& MakeTexture(int32_t width, int32_t height)
    {
        auto* texture = static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetToDefaults();
        // EXPECT again because the function returns a reference: a failed resize is recorded, and
        // the case goes on with the texture as it is.
        EXPECT_TRUE(texture->Resize(width, height, kTexFormatARGB32, 0, 1, -1, nullptr));
        m_Objects.push_back(texture);
        return *texture;
    }

    RenderSettings& MakeActiveRenderSettings()
    {
        auto* settings = static_cast<RenderSettings*>(
            ProduceObject(RenderSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        settings->ResetToDefaults();
        m_Objects.push_back(settings);
        // The manager slot is what makes these the active settings, the ones halos and the sun
        // search read.
        SetGlobalManager(kManagerRenderSettings, settings);
        return *settings;
    }

    // What a stored copy of source reads back as after load, through source's own tree with the
    // root's version set to storedVersion and the named fields renamed.
    void ReadOlder(Light& target, Light& source, int storedVersion,
                   std::initializer_list<std::pair<const char*, const char*>> renames = {})
    {
        const dynamic_array<uint8_t> data = ObjectTransferTesting::Write(source);
        TypeTree tree = ObjectTransferTesting::BuildTree(source, sizeof(Light));
        // The bytes are in the current layout, and just the version in the tree says that they are
        // older. The upgrade steps go by that number, so they can be tried on values known in
        // advance.
        tree.EditNode(tree.Root()).m_Version = int16_t(storedVersion);
        for (const auto& [from, to] : renames)
        {
            const TypeTreeIterator node = tree.FindByPath(tree.Root(), from);
            ASSERT_FALSE(node.IsNull()) << from;
            tree.SetName(node, to);
        }
        MemoryCacheReader reader(data);
        TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
        read.Init(reader, 0, data.size(), tree.Root());
        target.TransferSafeRead(read);
        EXPECT_FALSE(read.IsCorrupted());
        // Run after the read, so that upgraded values pass the same clamps as others.
        target.CheckConsistency();
    }

    void UseLinearSpace(bool linear) { m_LinearColorSpace.Use(linear); }

    static std::vector<Light*> Listed()
    {
        std::vector<Light*> lights;
        // Visits the lights in list order, which the cases compare as well as the contents.
        GetLightManager()->ForEachLight([&lights](Light& light) { lights.push_back(&light); });
        return lights;
    }

    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
    LinearColorSpace m_LinearColorSpace;
};

// Turns a linear value into its sRGB-encoded one: a straight line up to 0.0031308, the sRGB curve
// below 1 and a 2.2 power above it. 0.25 becomes 1.055 * 0.5612 - 0.055 = 0.5371. Expected halo
// colours are computed with it.
float Encode(float x)
{
    if (x <= 0.0f)
        return 0.0f;
    if (x <= 0.0031308f)
        return 12.92f * x;
    if (x < 1.0f)
        return 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
    return x == 1.0f ? 1.0f : std::pow(x, 1.0f / 2.2f);
}
} // namespace

// Both setters stop at 0 from below, but only intensity has a cap, 8. Infinity is therefore cut to
// 8 as an intensity and kept as a range, where validation deals with it later.
TEST_F(LightTest, SettersClampIntensityAndRangeAndNaNGivesZero)
{
    Light& light = MakeLight();
    struct Case
    {
        float value, intensity, range;
    };
    const Case cases[] = {
        {-1.0f, 0.0f, 0.0f}, {9.0f, 8.0f, 9.0f}, {kNaN, 0.0f, 0.0f},           {-5.0f, 0.0f, 0.0f},
        {0.5f, 0.5f, 0.5f},  {8.0f, 8.0f, 8.0f}, {kInfinity, 8.0f, kInfinity},
    };
    for (const Case& c : cases)
    {
        light.SetIntensity(c.value);
        light.SetRange(c.value);
        EXPECT_EQ(light.GetIntensity(), c.intensity) << c.value;
        EXPECT_EQ(light.GetRange(), c.range) << c.value;
    }
    // A NaN intensity never reaches the derived colours.
    light.SetRange(10.0f);
    // The range has just been put back from infinity, so a bad number in the colours could come
    // only from this intensity.
    light.SetIntensity(kNaN);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(light.GetLightData().linearColor[i], 0.0f);
        EXPECT_EQ(light.GetLightData().vertexLight.color[i], 0.0f);
    }
}

// CheckConsistency keeps the type within 0 to 3, the range at 0 or more, the spot angle within 1
// to 179, the bias within 0 to 10 and the normal bias within 0 to 3. Lightmapping stays when it is
// 1, 2 or 4; the other values tried here become 4.
TEST_F(LightTest, ValidationBringsSettingsIntoRange)
{
    struct Case
    {
        const char* name;
        int32_t type, lightmapping;
        float range, spotAngle, nearPlane, bias, normalBias;
        int32_t expectedType, expectedLightmapping;
        float expectedRange, expectedAngle, expectedNear, expectedBias, expectedNormalBias;
    };
    // In these rows the near plane's lower limit is a hundredth of the range: 0.1 at range 10,
    // 0.05 at 5, 0.02 at 2 and 0 at 0. The upper limit is 10 and is not taken from the range, or
    // the row with range 0 would end at 0.
    const Case cases[] = {
        {"defaults", 2, 4, 10, 30, 0.2f, 0.05f, 0.4f, 2, 4, 10, 30, 0.2f, 0.05f, 0.4f},
        {"angle 0, type 7, lightmapping 3", 7, 3, 10, 0, 0.2f, 0, 0, 3, 4, 10, 1, 0.2f, 0, 0},
        {"angle 200, type -2, lightmapping 8", -2, 8, 10, 200, 0.2f, 0, 0, 0, 4, 10, 179, 0.2f, 0, 0},
        {"lightmapping 2 and 1 stay", 1, 2, 10, 30, 0.2f, 0, 0, 1, 2, 10, 30, 0.2f, 0, 0},
        {"lightmapping 0", 1, 0, 10, 30, 0.2f, 0, 0, 1, 4, 10, 30, 0.2f, 0, 0},
        {"lightmapping 12 has a bit above the low three", 1, 12, 10, 30, 0.2f, 0, 0, 1, 4, 10, 30, 0.2f, 0, 0},
        {"near 0.0001 at range 10", 2, 1, 10, 30, 0.0001f, 0, 0, 2, 1, 10, 30, 0.1f, 0, 0},
        {"near 0.0001 at range 2", 2, 1, 2, 30, 0.0001f, 0, 0, 2, 1, 2, 30, 0.02f, 0, 0},
        {"near 50", 2, 1, 10, 30, 50, 0, 0, 2, 1, 10, 30, 10, 0, 0},
        {"negative range and biases", 2, 1, -4, 30, 0.2f, -1, -1, 2, 1, 0, 30, 0.2f, 0, 0},
        {"large biases", 2, 1, 10, 30, 0.2f, 11, 4, 2, 1, 10, 30, 0.2f, 10, 3},
        {"angle 0.5", 0, 4, 10, 0.5f, 0.2f, 0, 0, 0, 4, 10, 1, 0.2f, 0, 0},
        {"near 0.01 at range 5", 2, 1, 5, 30, 0.01f, 0, 0, 2, 1, 5, 30, 0.05f, 0, 0},
        {"near 0.0001 at range 0 has no lower bound", 2, 1, 0, 30, 0.0001f, 0, 0, 2, 1, 0, 30, 0.0001f, 0, 0},
        {"near 12", 2, 1, 10, 30, 12, 0, 0, 2, 1, 10, 30, 10, 0, 0},
    };
    Light& light = MakeLoose();
    for (const Case& c : cases)
    {
        // Written straight into the record, past the setters' clamps, so that validation alone can
        // correct the values. One light serves all rows, and each row sets every field it checks.
        SharedLightData& d = light.GetWritableLightData();
        d.m_Type = c.type;
        d.m_Lightmapping = c.lightmapping;
        d.m_Range = c.range;
        d.m_SpotAngle = c.spotAngle;
        d.m_Shadows.m_NearPlane = c.nearPlane;
        d.m_Shadows.m_Bias = c.bias;
        d.m_Shadows.m_NormalBias = c.normalBias;
        light.CheckConsistency();
        const SharedLightData& r = light.GetLightData();
        EXPECT_EQ(r.m_Type, c.expectedType) << c.name;
        EXPECT_EQ(r.m_Lightmapping, c.expectedLightmapping) << c.name;
        EXPECT_FLOAT_EQ(r.m_Range, c.expectedRange) << c.name;
        EXPECT_FLOAT_EQ(r.m_SpotAngle, c.expectedAngle) << c.name;
        EXPECT_FLOAT_EQ(r.m_Shadows.m_NearPlane, c.expectedNear) << c.name;
        EXPECT_FLOAT_EQ(r.m_Shadows.m_Bias, c.expectedBias) << c.name;
        EXPECT_FLOAT_EQ(r.m_Shadows.m_NormalBias, c.expectedNormalBias) << c.name;
    }
}

// Stored values pass the clamps when they are NaN or huge; validation repairs the ones the derived
// values are made of, so that a loaded light never draws with NaN or infinity.
TEST_F(LightTest, ValidationRepairsValuesThatWouldPoisonDerivedData)
{
    struct Case
    {
        const char* name;
        float value;
        float intensity, range, angle, channel;
    };
    // NaN ends at the lower limit of intensity, range and angle, and at 0 for a colour channel.
    // Channels may be negative, so minus infinity becomes -65504 there. An infinite range becomes
    // the largest float, while 1e30 is finite and stays.
    const Case cases[] = {
        {"NaN", kNaN, 0, 0, 1, 0},
        {"infinity", kInfinity, 8, std::numeric_limits<float>::max(), 179, 65504},
        {"minus infinity", -kInfinity, 0, 0, 1, -65504},
        {"large", 1e30f, 8, 1e30f, 179, 65504},
    };
    Light& light = MakeLoose();
    for (const Case& c : cases)
    {
        SharedLightData& d = light.GetWritableLightData();
        d.m_Intensity = c.value;
        d.m_Range = c.value;
        d.m_SpotAngle = c.value;
        d.m_Color = ColorRGBAf(c.value, c.value, c.value, c.value);
        // A spot light also computes the cotangent and the inverse cosine of its angle, which
        // brings those two under the finite check.
        d.m_Type = kLightSpot;
        light.CheckConsistency();
        // Validation has to come first, since the derived values are computed from whatever the
        // record holds.
        light.UpdateDerivedData();
        const SharedLightData& r = light.GetLightData();
        // A NaN left in the record would fail these comparisons too, because NaN is not equal to
        // any number.
        EXPECT_EQ(r.m_Intensity, c.intensity) << c.name;
        EXPECT_EQ(r.m_Range, c.range) << c.name;
        EXPECT_EQ(r.m_SpotAngle, c.angle) << c.name;
        EXPECT_EQ(r.m_Color.g, c.channel) << c.name;
        // The square of 1e30 does not fit a float, so the attenuation shows whether the formula
        // copes with the extremes that validation lets through.
        const float derived[] = {r.linearColor.r,
                                 r.linearColor.a,
                                 r.spotCotangent,
                                 r.spotInverseCosine,
                                 r.vertexLight.color[0],
                                 r.vertexLight.range,
                                 r.vertexLight.quadraticAttenuation};
        for (float value : derived)
            EXPECT_TRUE(std::isfinite(value)) << c.name << " " << value;
    }
}

// Spot lights take a square 2D texture, point lights a cube map, and directional lights a 2D
// texture that need not be square. A cookie of the wrong kind is dropped in silence; only the 2D
// spot cookie that is not square logs an error.
TEST_F(LightTest, CookiesOfTheWrongKindOrNotSquareAreDropped)
{
    Texture2D& wide = MakeTexture<Texture2D>(128, 64);
    Texture2D& square = MakeTexture<Texture2D>(64, 64);
    Cubemap& cube = MakeTexture<Cubemap>(32, 32);
    struct Case
    {
        const char* name;
        int32_t type;
        Texture* cookie;
        bool kept, logged;
    };
    const Case cases[] = {
        {"spot, 128 x 64", kLightSpot, &wide, false, true},
        {"spot, 64 x 64", kLightSpot, &square, true, false},
        {"spot, cube", kLightSpot, &cube, false, false},
        {"point, 2D", kLightPoint, &square, false, false},
        {"point, cube", kLightPoint, &cube, true, false},
        {"directional, cube", kLightDirectional, &cube, false, false},
        {"directional, wide 2D", kLightDirectional, &wide, true, false},
    };
    Light& light = MakeLoose();
    for (const Case& c : cases)
    {
        // A recorder for each row starts with an empty list, so an error counts for the row that
        // caused it.
        ErrorRecorder errors;
        SharedLightData& d = light.GetWritableLightData();
        d.m_Type = c.type;
        d.m_Cookie.SetInstanceID(c.cookie->GetInstanceID());
        light.CheckConsistency();
        // Validation has already cleared a cookie that does not fit; hasCookie is derived and
        // follows with this update.
        light.UpdateDerivedData();
        EXPECT_EQ(light.GetLightData().m_Cookie.GetInstanceID(), c.kept ? c.cookie->GetInstanceID() : 0) << c.name;
        EXPECT_EQ(light.GetLightData().hasCookie, c.kept) << c.name;
        if (c.logged)
        {
            ASSERT_EQ(errors.Entries().size(), 1u) << c.name;
            EXPECT_EQ(errors.Entries()[0].message, "Spotlight cookies must be square (width and height must be equal)");
            EXPECT_EQ(errors.Entries()[0].instanceID, light.GetInstanceID());
        }
        else
        {
            EXPECT_TRUE(errors.Entries().empty()) << c.name;
        }
    }
}

// Pins the stored layout by walking the root's children side by side with the table, so a field
// that is renamed, moved or added breaks the match.
TEST_F(LightTest, StoredFieldsInOrderWithTheirTypesAndFlags)
{
    Light& light = MakeLoose();
    const TypeTree tree = ObjectTransferTesting::BuildTree(light, sizeof(Light));
    EXPECT_STREQ(tree.Root().GetType(), "Light");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 6);
    struct Field
    {
        const char* name;
        const char* type;
        uint32_t flags;
    };
    // The behaviour's fields carry flags of their own.
    constexpr uint32_t kBaseField = ~0u;
    // The first two rows carry the marker ~0u in place of flags, which skips the flag check for
    // them. Their names, types and places are still compared.
    const Field fields[] = {
        {"m_GameObject", "PPtr<GameObject>", kBaseField},
        {"m_Enabled", "UInt8", kBaseField},
        {"m_Type", "int", 0x800},
        {"m_Color", "ColorRGBA", 0x800},
        {"m_Intensity", "float", 0},
        {"m_Range", "float", 0x800},
        {"m_SpotAngle", "float", 0x800},
        {"m_CookieSize", "float", 0},
        {"m_Shadows", "ShadowSettings", 0},
        {"m_Cookie", "PPtr<Texture>", 0},
        {"m_DrawHalo", "bool", 0x800},
        {"m_ActuallyLightmapped", "bool", 0x800001},
        {"m_Flare", "PPtr<Flare>", 0},
        {"m_RenderMode", "int", 0},
        {"m_CullingMask", "BitField", 0},
        {"m_Lightmapping", "int", 0},
        {"m_BounceIntensity", "float", 0},
    };
    TypeTreeIterator node = tree.Root().FirstChild();
    for (const Field& field : fields)
    {
        ASSERT_FALSE(node.IsNull()) << field.name;
        EXPECT_STREQ(node.GetName(), field.name);
        EXPECT_STREQ(node.GetType(), field.type) << field.name;
        if (field.flags != kBaseField)
        {
            // The alignment flags are masked out here; the field that needs one is checked by
            // itself at the end.
            EXPECT_EQ(node.GetNode().m_MetaFlag & ~uint32_t(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag), field.flags)
                << field.name;
        }
        node = node.NextSibling();
    }
    // The walk must also be used up, or a field after the table's last row would go unseen.
    EXPECT_TRUE(node.IsNull());

    const TypeTreeIterator shadowType = tree.FindByPath(tree.Root(), "m_Shadows.m_Type");
    ASSERT_FALSE(shadowType.IsNull());
    EXPECT_EQ(shadowType.GetNode().m_MetaFlag, 0x800u);
    const char* shadowFields[] = {"m_Type", "m_Resolution", "m_Strength", "m_Bias", "m_NormalBias", "m_NearPlane"};
    TypeTreeIterator child = tree.FindByPath(tree.Root(), "m_Shadows").FirstChild();
    for (const char* name : shadowFields)
    {
        ASSERT_FALSE(child.IsNull()) << name;
        EXPECT_STREQ(child.GetName(), name);
        child = child.NextSibling();
    }
    const TypeTreeIterator bits = tree.FindByPath(tree.Root(), "m_CullingMask.m_Bits");
    ASSERT_FALSE(bits.IsNull());
    EXPECT_STREQ(bits.GetType(), "unsigned int");
    EXPECT_EQ(bits.GetNode().m_MetaFlag, 0x400001u);
    // The two bools before the flare reference take one byte each, so padding after the second
    // brings the next field back to a 4-byte boundary.
    EXPECT_NE(tree.FindByPath(tree.Root(), "m_ActuallyLightmapped").GetNode().m_MetaFlag & kAlignBytesFlag, 0u);
}

TEST_F(LightTest, StoredSettingsReadBackInEveryKind)
{
    Light& source = MakeLoose();
    // The values lie inside the ranges that validation allows, so none is altered on the way.
    // Those such as range 7, spot angle 45 and lightmapping 2 differ from the defaults 10, 30 and
    // 4, which is what a field skipped on read would show.
    SharedLightData& d = source.GetWritableLightData();
    d.m_Type = kLightSpot;
    d.m_Color = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    d.m_Intensity = 2.5f;
    d.m_Range = 7.0f;
    d.m_SpotAngle = 45.0f;
    d.m_CookieSize = 3.0f;
    d.m_Shadows.m_Type = 2;
    d.m_Shadows.m_Resolution = 3;
    d.m_Shadows.m_NearPlane = 0.5f;
    d.m_DrawHalo = true;
    d.m_ActuallyLightmapped = true;
    d.m_RenderMode = 1;
    d.m_CullingMask = 0x00F0F0F0u;
    d.m_Lightmapping = 2;
    for (bool converting : {false, true})
    {
        Light& target = MakeLoose();
        ObjectTransferTesting::Read(target, source, sizeof(Light), converting);
        const SharedLightData& r = target.GetLightData();
        EXPECT_EQ(r.m_Type, kLightSpot);
        EXPECT_FLOAT_EQ(r.m_Color.b, 0.75f);
        EXPECT_FLOAT_EQ(r.m_Intensity, 2.5f);
        EXPECT_FLOAT_EQ(r.m_Range, 7.0f);
        EXPECT_FLOAT_EQ(r.m_SpotAngle, 45.0f);
        EXPECT_FLOAT_EQ(r.m_CookieSize, 3.0f);
        EXPECT_EQ(r.m_Shadows.m_Type, 2);
        EXPECT_EQ(r.m_Shadows.m_Resolution, 3);
        EXPECT_FLOAT_EQ(r.m_Shadows.m_NearPlane, 0.5f);
        EXPECT_TRUE(r.m_DrawHalo);
        EXPECT_TRUE(r.m_ActuallyLightmapped);
        EXPECT_EQ(r.m_RenderMode, 1);
        EXPECT_EQ(r.m_CullingMask, 0x00F0F0F0u);
        EXPECT_EQ(r.m_Lightmapping, 2);
    }
}

// Two upgrades go by the stored version. At version 2 the cookie size is replaced by twice the
// spot angle, 2 * 40 = 80, and from 3 on it is kept. At versions 4 and 5 the intensity is doubled,
// and in a linear project the doubled value is then encoded: 0.25 becomes 0.5 and then 1.055 *
// 0.7492 - 0.055 = 0.7354.
TEST_F(LightTest, OlderVersionsUpgradeOnRead)
{
    Light& source = MakeLoose();
    source.GetWritableLightData().m_SpotAngle = 40.0f;
    source.GetWritableLightData().m_CookieSize = 3.0f;

    Light& two = MakeLoose();
    ReadOlder(two, source, 2);
    EXPECT_FLOAT_EQ(two.GetLightData().m_CookieSize, 80.0f);
    Light& three = MakeLoose();
    ReadOlder(three, source, 3);
    EXPECT_FLOAT_EQ(three.GetLightData().m_CookieSize, 3.0f);

    struct Case
    {
        int version;
        float stored;
        bool linear;
        float expected;
    };
    // Doubling 0.5 gives 1, which encodes to itself, so both colour spaces agree on it. Version 6
    // passes through unchanged even in a linear project. 3 becomes 6, still under the intensity
    // cap of 8.
    const Case cases[] = {
        {5, 0.25f, false, 0.5f}, {5, 0.25f, true, 0.7353569f}, {5, 0.5f, false, 1.0f},
        {5, 0.5f, true, 1.0f},   {6, 0.25f, true, 0.25f},      {4, 3.0f, false, 6.0f},
    };
    for (const Case& c : cases)
    {
        // Chosen before the read, because the upgrade depends on the project's colour space while
        // it runs.
        UseLinearSpace(c.linear);
        source.GetWritableLightData().m_Intensity = c.stored;
        Light& target = MakeLoose();
        ReadOlder(target, source, c.version);
        EXPECT_NEAR(target.GetIntensity(), c.expected, 1e-5f) << c.version << " " << c.stored << " " << c.linear;
    }
}

TEST_F(LightTest, OldBounceIntensityNameFillsTheNewField)
{
    Light& source = MakeLoose();
    // The stored bytes end with the bounce intensity: store 2.5 there, under the old name.
    dynamic_array<uint8_t> data = ObjectTransferTesting::Write(source);
    const float bounce = 2.5f;
    // Works because m_BounceIntensity is the last field of the layout; a field stored after it
    // would be overwritten instead.
    std::memcpy(data.data() + data.size() - sizeof(float), &bounce, sizeof(float));
    TypeTree stored = ObjectTransferTesting::BuildTree(source, sizeof(Light));
    const TypeTreeIterator field = stored.FindByPath(stored.Root(), "m_BounceIntensity");
    ASSERT_FALSE(field.IsNull());
    // The version stays at 6, so the value is found by its older name and not by a version step. A
    // field that is not found would leave the default 1, which 2.5 tells apart.
    stored.SetName(field, "m_IndirectIntensity");

    Light& target = MakeLoose();
    MemoryCacheReader reader(data);
    TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, data.size(), stored.Root());
    target.TransferSafeRead(read);
    EXPECT_FALSE(read.IsCorrupted());
    EXPECT_FLOAT_EQ(target.GetBounceIntensity(), 2.5f);
}

// The remap shows the cookie and then the flare; it copies a shared record only when it writes
// ids back, and a job's record keeps the old ids.
TEST_F(LightTest, RemapVisitsCookieThenFlareAndCopiesOnlyToWriteBack)
{
    Light& light = MakeLoose();
    light.GetWritableLightData().m_Cookie.SetInstanceID(11);
    light.GetWritableLightData().m_Flare.SetInstanceID(12);
    // This second reference makes the record shared, so a write through the light must copy it
    // first.
    SharedLightData* held = light.AcquireLightData();

    RecordingIDFunctor looking;
    InstanceIdRemapTransfer look(looking, false);
    light.TransferRemapPPtr(look);
    const std::vector<InstanceID> ids = looking.Ids();
    ASSERT_GE(ids.size(), 2u);
    // References of the base class come first in the list, so just its last two ids are compared.
    EXPECT_EQ(std::vector<InstanceID>(ids.end() - 2, ids.end()), (std::vector<InstanceID>{11, 12}));
    // The same address shows that a pass which only looks did not copy the record.
    EXPECT_EQ(&light.GetLightData(), held);

    // Leaves 0, the empty reference, alone; 11 becomes 21 and 12 becomes 22.
    RecordingIDFunctor moving([](InstanceID id) { return id == 0 ? 0 : id + 10; });
    InstanceIdRemapTransfer move(moving, true);
    light.TransferRemapPPtr(move);
    EXPECT_NE(&light.GetLightData(), held);
    EXPECT_EQ(light.GetLightData().m_Cookie.GetInstanceID(), 21);
    EXPECT_EQ(light.GetLightData().m_Flare.GetInstanceID(), 22);
    EXPECT_EQ(held->m_Cookie.GetInstanceID(), 11);
    // Balances AcquireLightData. The light has moved on to its copy, so this gives up the last
    // reference to the old record.
    held->Release();
}

// ResetToDefaults restores the settings but keeps the cookie, the flare and the lightmapped flag.
// A caller that wants those cleared has to do so itself.
TEST_F(LightTest, DefaultsComeInTwoSteps)
{
    Light& light = MakeLoose();
    SharedLightData& d = light.GetWritableLightData();
    d.m_ActuallyLightmapped = true;
    d.m_Cookie.SetInstanceID(77);
    d.m_Flare.SetInstanceID(78);
    d.m_Color = ColorRGBAf(0, 0, 0, 0);
    d.m_Intensity = 3.0f;
    d.m_Shadows.m_Bias = 2.0f;
    d.m_DrawHalo = true;
    light.ResetToDefaults();
    const SharedLightData& r = light.GetLightData();
    EXPECT_TRUE(r.m_ActuallyLightmapped);
    EXPECT_EQ(r.m_Cookie.GetInstanceID(), 77);
    EXPECT_EQ(r.m_Flare.GetInstanceID(), 78);
    EXPECT_FLOAT_EQ(r.m_Color.r, 1.0f);
    EXPECT_FLOAT_EQ(r.m_Intensity, 1.0f);
    EXPECT_FLOAT_EQ(r.m_Shadows.m_Bias, 0.05f);
    EXPECT_FALSE(r.m_DrawHalo);
    EXPECT_EQ(r.m_Type, kLightPoint);
    EXPECT_EQ(r.m_CullingMask, 0xFFFFFFFFu);
    EXPECT_EQ(r.m_Lightmapping, 4);
    // The spot values belong to half the default angle of 30 degrees: cot 15 = 3.7320508 and 1 /
    // cos 15 = 1.0352762.
    EXPECT_FLOAT_EQ(r.spotCotangent, 3.7320508f);
    EXPECT_FLOAT_EQ(r.spotInverseCosine, 1.0352762f);
    EXPECT_EQ(r.m_Shadows.m_Resolution, -1);
    EXPECT_FLOAT_EQ(light.GetBounceIntensity(), 1.0f);

    // The derived spot values of the default angle agree with the stored defaults.
    light.GetWritableLightData().m_Cookie.SetInstanceID(0);
    light.UpdateDerivedData();
    EXPECT_FLOAT_EQ(light.GetLightData().spotCotangent, 3.7320508f);
    EXPECT_FLOAT_EQ(light.GetLightData().spotInverseCosine, 1.0352762f);
}

// The fourth component of the position tells the kinds apart: 1 for a place, 0 for the direction a
// directional light puts there. Quadratic attenuation is 25 over the squared range, so 25 / 25 = 1
// at range 5, and 0 for a directional light. The angle is -1 unless the light is a spot.
TEST_F(LightTest, VertexLightParametersFollowTheType)
{
    Light& light = MakeLight();
    Transform& transform = light.GetGameObject().GetTransform();
    // Turned a quarter about y: the forward axis becomes +x.
    transform.SetPositionAndRotation(Vector3f(1, 2, 3), Quaternionf(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)));
    light.SetRange(5.0f);
    light.SetColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    light.SetIntensity(2.0f);
    struct Case
    {
        int32_t type;
        float position[4], direction[4];
        float quadratic, angle;
    };
    const Case cases[] = {
        {kLightPoint, {1, 2, 3, 1}, {1, 0, 0, 0}, 1.0f, -1.0f},
        {kLightSpot, {1, 2, 3, 1}, {1, 0, 0, 0}, 1.0f, 30.0f},
        {kLightDirectional, {1, 0, 0, 0}, {1, 0, 0, 0}, 0.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        // A direct write leaves the derived values as the previous row made them until
        // UpdateDerivedData runs.
        light.GetWritableLightData().m_Type = c.type;
        light.UpdateDerivedData();
        const VertexLightParameters& v = light.GetLightData().vertexLight;
        EXPECT_EQ(v.type, c.type);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(v.position[i], c.position[i], 1e-5f) << c.type << " " << i;
            EXPECT_NEAR(v.spotDirection[i], c.direction[i], 1e-5f) << c.type << " " << i;
        }
        EXPECT_FLOAT_EQ(v.quadraticAttenuation, c.quadratic);
        EXPECT_FLOAT_EQ(v.spotAngle, c.angle);
        EXPECT_FLOAT_EQ(v.range, 5.0f);
        // Colour times intensity, unconverted in a gamma project.
        EXPECT_FLOAT_EQ(v.color[0], 1.0f);
        EXPECT_FLOAT_EQ(v.color[1], 0.5f);
        EXPECT_FLOAT_EQ(v.color[2], 2.0f);
        EXPECT_FLOAT_EQ(v.color[3], 2.0f);
    }
    // The linear colour is converted whatever the colour space; alpha never is.
    const ColorRGBAf& linear = light.GetLightData().linearColor;
    // The colour is multiplied by the intensity before it is converted: red 0.5 * 2 = 1 stays 1,
    // green 0.25 * 2 = 0.5 becomes about 0.214, and blue 1 * 2 = 2 goes through the 2.2 power to
    // about 4.59.
    EXPECT_FLOAT_EQ(linear.r, 1.0f);
    EXPECT_FLOAT_EQ(linear.g, std::pow((0.5f + 0.055f) / 1.055f, 2.4f));
    EXPECT_FLOAT_EQ(linear.b, std::pow(2.0f, 2.2f));
    EXPECT_FLOAT_EQ(linear.a, 2.0f);

    UseLinearSpace(true);
    light.UpdateDerivedData();
    // In a linear project the vertex colour is the converted one as well, while its alpha keeps
    // the plain 1 * 2.
    EXPECT_FLOAT_EQ(light.GetLightData().vertexLight.color[1], std::pow((0.5f + 0.055f) / 1.055f, 2.4f));
    EXPECT_FLOAT_EQ(light.GetLightData().vertexLight.color[3], 2.0f);

    // A range of 0 reaches nothing without an infinite attenuation.
    light.GetWritableLightData().m_Type = kLightPoint;
    // SetRange recomputes the derived values and so also takes in the type written just before. 25
    // / 0 would be infinite; the result has to be huge but finite.
    light.SetRange(0.0f);
    EXPECT_TRUE(std::isfinite(light.GetLightData().vertexLight.quadraticAttenuation));
    EXPECT_GT(light.GetLightData().vertexLight.quadraticAttenuation, 1e30f);
}

// A full channel keeps exactly 1 at intensity 1 (no rounding through the curve); above 1 the
// 2.2 power takes over.
TEST_F(LightTest, LinearColourOfAFullChannel)
{
    Light& light = MakeLight();
    light.SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    const struct
    {
        float intensity, expected;
    } cases[] = {{1.0f, 1.0f}, {2.0f, std::pow(2.0f, 2.2f)}};
    for (const auto& c : cases)
    {
        light.SetIntensity(c.intensity);
        // Compared exactly on purpose: a value a hair below 1 from the curve would fail. At
        // intensity 2 the channel is about 4.59, while alpha is just 2.
        EXPECT_EQ(light.GetLightData().linearColor.r, c.expected) << c.intensity;
        EXPECT_EQ(light.GetLightData().linearColor.a, c.intensity) << c.intensity;
    }
}

TEST_F(LightTest, TypeOutsideTheListLogsAndKeepsPositionButComputesColour)
{
    Light& light = MakeLight();
    light.GetWritableLightData().m_Type = kLightPoint;
    // Prepares the record as a point light at the default range of 10, which gives an attenuation
    // of 25 / 100 = 0.25 for the odd type below to leave alone.
    light.UpdateDerivedData();
    ErrorRecorder errors;
    // CheckConsistency is not called after this, since it would bring 9 down to 3 before the
    // update could see it.
    light.GetWritableLightData().m_Type = 9;
    light.GetWritableLightData().m_Range = 4.0f;
    light.GetWritableLightData().m_Intensity = 0.5f;
    light.UpdateDerivedData();
    ASSERT_EQ(errors.Entries().size(), 1u);
    EXPECT_EQ(errors.Entries()[0].message, "Unsupported light type");
    EXPECT_EQ(errors.Entries()[0].instanceID, light.GetInstanceID());
    const VertexLightParameters& v = light.GetLightData().vertexLight;
    // Range 4 would give 25 / 16 = 1.5625, so the old 0.25 shows that the part depending on the
    // type was skipped. Range and colour are still brought up to date, the colour as 1 * 0.5 =
    // 0.5.
    EXPECT_FLOAT_EQ(v.quadraticAttenuation, 0.25f);
    EXPECT_FLOAT_EQ(v.spotAngle, -1.0f);
    EXPECT_FLOAT_EQ(v.range, 4.0f);
    EXPECT_FLOAT_EQ(v.color[0], 0.5f);
    EXPECT_EQ(v.type, 9);
}

// Handles follow list membership: a light that wants a halo and a flare gets them on joining and
// gives them back on leaving. No halo is handle 0, but no flare is -1, because flare handles are
// array indices and 0 is a valid one.
TEST_F(LightTest, OnlyEnabledLightsOnActiveObjectsAreListedAndHoldHandles)
{
    Flare* flare = static_cast<Flare*>(ProduceObject(Flare::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(flare);
    auto withHaloAndFlare = [flare](Light& light) {
        light.GetWritableLightData().m_DrawHalo = true;
        light.GetWritableLightData().m_Flare.SetInstanceID(flare->GetInstanceID());
        light.UpdateDerivedData();
    };

    Light& first = MakeLight(true, "first");
    Light& inactive = MakeLight(false, "inactive");
    Light& second = MakeLight(true, "second");
    for (Light* light : {&first, &inactive, &second})
        withHaloAndFlare(*light);
    second.SetEnabled(false);
    EXPECT_EQ(Listed(), (std::vector<Light*>{&first}));
    EXPECT_NE(first.GetHaloHandle(), 0);
    EXPECT_NE(first.GetFlareHandle(), -1);
    // The inactive light asked for a halo and a flare while outside the list and got none; the
    // disabled one had both and gave them back.
    for (Light* light : {&inactive, &second})
    {
        EXPECT_FALSE(light->IsInList());
        EXPECT_EQ(light->GetHaloHandle(), 0);
        EXPECT_EQ(light->GetFlareHandle(), -1);
    }

    // Joining appends, and joining again moves to the end.
    second.SetEnabled(true);
    inactive.GetGameObject().SetActive(true);
    EXPECT_EQ(Listed(), (std::vector<Light*>{&first, &second, &inactive}));
    first.SetEnabled(false);
    first.SetEnabled(true);
    EXPECT_EQ(Listed(), (std::vector<Light*>{&second, &inactive, &first}));
    for (Light* light : {&first, &inactive, &second})
    {
        EXPECT_NE(light->GetHaloHandle(), 0);
        EXPECT_NE(light->GetFlareHandle(), -1);
    }
    // Noted before the light leaves, because its own handles are reset by then and could no longer
    // be used to look into the managers.
    const int32_t halo = second.GetHaloHandle();
    const int32_t flareHandle = second.GetFlareHandle();
    second.GetGameObject().SetActive(false);
    EXPECT_EQ(GetHaloManager()->FindHalo(halo), nullptr);
    // The slot is still there after the flare is released, just marked as free, so indexing with
    // the old handle is valid.
    EXPECT_FALSE(GetFlareManager().GetFlares()[size_t(flareHandle)].used);
    EXPECT_EQ(Listed(), (std::vector<Light*>{&inactive, &first}));

    // A destroyed light leaves the list.
    DestroyObjectHighLevel(&inactive.GetGameObject());
    // The destroyed object was made second and sits at index 1. Without this TearDown would
    // destroy it again.
    m_GameObjects.erase(m_GameObjects.begin() + 1);
    EXPECT_EQ(Listed(), (std::vector<Light*>{&first}));
}

TEST_F(LightTest, HaloAndFlareCarryTheLightsValues)
{
    RenderSettings& settings = MakeActiveRenderSettings();
    settings.SetHaloStrength(0.25f);
    Flare* flare = static_cast<Flare*>(ProduceObject(Flare::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(flare);

    Light& light = MakeLight();
    light.GetGameObject().SetLayer(4);
    light.GetGameObject().GetTransform().SetPosition(Vector3f(1, 2, 3));
    // Halo and flare are asked for by direct writes, which create nothing yet; the setter calls
    // below recompute the light and make both.
    light.GetWritableLightData().m_DrawHalo = true;
    light.GetWritableLightData().m_Flare.SetInstanceID(flare->GetInstanceID());
    light.SetColor(ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    light.SetRange(6.0f);

    const HaloManager::Halo* halo = GetHaloManager()->FindHalo(light.GetHaloHandle());
    ASSERT_NE(halo, nullptr);
    // The halo strength is encoded for the colour but used as it is for the size. 0.25 encodes to
    // 0.5371, so red and alpha become 137 and green, at half of that, 68; the size is 0.25 * 6 =
    // 1.5.
    const float scale = Encode(0.25f);
    // Clamps to 0 to 1 and rounds to the nearest byte: 0.5371 * 255 + 0.5 = 137.46, which is cut
    // to 137.
    auto byte = [](float v) { return uint8_t(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f); };
    EXPECT_EQ(halo->color, ColorRGBA32(byte(scale), byte(0.5f * scale), 0, byte(scale)));
    EXPECT_FLOAT_EQ(halo->size, 0.25f * 6.0f);
    EXPECT_EQ(halo->layerMask, 1u << 4);
    EXPECT_FLOAT_EQ(halo->position.z, 3.0f);

    const FlareManager::FlareRecord& record = GetFlareManager().GetFlares()[size_t(light.GetFlareHandle())];
    EXPECT_EQ(record.flare, flare->GetInstanceID());
    EXPECT_FALSE(record.directional);
    EXPECT_FLOAT_EQ(record.position.y, 2.0f);
    EXPECT_FLOAT_EQ(record.color.g, 0.5f);
    EXPECT_EQ(record.ignoreLayers, 6u);
    EXPECT_FLOAT_EQ(record.brightness, 1.0f);
    EXPECT_FLOAT_EQ(record.fadeSpeed, 3.0f);

    // A directional flare shines along the forward axis; the settings' changes reach it when the
    // lights are refreshed.
    light.GetWritableLightData().m_Type = kLightDirectional;
    light.UpdateDerivedData();
    EXPECT_TRUE(GetFlareManager().GetFlares()[size_t(light.GetFlareHandle())].directional);
    // The object is not rotated, so its forward axis is +z and the z component is 1, where the
    // point light had 3 from its place.
    EXPECT_FLOAT_EQ(GetFlareManager().GetFlares()[size_t(light.GetFlareHandle())].position.z, 1.0f);
    settings.SetHaloStrength(0.5f);
    RenderSettings::RefreshLights();
    // The halo is looked up again by handle instead of through the earlier pointer; its size is
    // now 0.5 * 6 = 3.
    EXPECT_FLOAT_EQ(GetHaloManager()->FindHalo(light.GetHaloHandle())->size, 3.0f);

    // Turning the halo off, or the flare reference to nothing, gives the handles back.
    light.GetWritableLightData().m_DrawHalo = false;
    light.GetWritableLightData().m_Flare.SetInstanceID(0);
    // The two writes above only change settings; this update is what releases the halo and the
    // flare.
    light.UpdateDerivedData();
    EXPECT_EQ(light.GetHaloHandle(), 0);
    EXPECT_EQ(light.GetFlareHandle(), -1);
}

TEST_F(LightTest, TransformChangesReachTheRecordWhileListed)
{
    Light& light = MakeLight();
    Transform& transform = light.GetGameObject().GetTransform();
    transform.SetPosition(Vector3f(4, 5, 6));
    EXPECT_FLOAT_EQ(light.GetLightData().vertexLight.position[0], 4.0f);
    // Without rotation the inverse matrix just moves back, so 4 turns into -4.
    EXPECT_FLOAT_EQ(light.GetLightData().worldToLocal.GetPosition().x, -4.0f);
    // Scale stays out of the light's matrices.
    transform.SetLocalScale(Vector3f(3, 3, 3));
    // The axis keeps length 1 although the object's scale is 3.
    EXPECT_FLOAT_EQ(light.GetLightData().localToWorld.GetAxisX().x, 1.0f);

    // Outside the list the light does not follow its transform, so the old 4 stays in the record.
    // Joining again recomputes it from the current position, which gives 7.
    light.SetEnabled(false);
    transform.SetPosition(Vector3f(7, 0, 0));
    EXPECT_FLOAT_EQ(light.GetLightData().vertexLight.position[0], 4.0f);
    light.SetEnabled(true);
    EXPECT_FLOAT_EQ(light.GetLightData().vertexLight.position[0], 7.0f);
}

TEST_F(LightTest, ChangesCopyARecordThatAJobHolds)
{
    Light& light = MakeLight();
    const SharedLightData* own = &light.GetLightData();
    light.SetColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f));
    // With the light as the single holder there is nobody to protect, so the change is made in
    // place and the address stays.
    EXPECT_EQ(&light.GetLightData(), own);

    SharedLightData* held = light.AcquireLightData();
    light.SetColor(ColorRGBAf(0.9f, 0.8f, 0.7f, 1.0f));
    EXPECT_NE(&light.GetLightData(), held);
    EXPECT_FLOAT_EQ(held->m_Color.r, 0.1f);
    EXPECT_FLOAT_EQ(light.GetColor().r, 0.9f);
    // The light moved its own reference from the held record to the copy, which leaves one owner
    // for each.
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(light.GetLightData().GetRefCount(), 1);
    // The copy must still name the light it belongs to.
    EXPECT_EQ(light.GetLightData().ownerInstanceID, light.GetInstanceID());
    held->Release();
}

// The reading thread holds the record throughout; a change that wrote into it would be a race that
// TSan reports, and a value the thread sees change.
TEST_F(LightTest, AJobReadingItsRecordSeesNoChange)
{
    Light& light = MakeLight();
    light.SetColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f));
    // Taken on this thread before the job starts, so the record is already shared when the first
    // change comes.
    SharedLightData* held = light.AcquireLightData();
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    std::thread job([&] {
        started.store(true);
        do
        {
            // The loop body runs at least once, even when all changes are over before the job gets
            // going. Exact comparison works because the colour was stored from the same literals;
            // 1 is the default intensity.
            const ColorRGBAf color = held->m_Color;
            if (color.r != 0.1f || color.g != 0.2f || color.b != 0.3f || held->m_Intensity != 1.0f)
                mismatches.fetch_add(1);
        } while (!done.load());
        // By now the light works on a copy, so the last reference is given up on the job's thread
        // and not on the one that acquired it.
        held->Release();
    });
    // Waits until the job is running, so that the changes below overlap with its reading.
    while (!started.load())
        std::this_thread::yield();
    for (int i = 0; i < 100; ++i)
    {
        light.SetColor(ColorRGBAf(float(i), 0.5f, 0.5f, 1.0f));
        // The remainder keeps the intensity within 0 to 7, inside the setter's limits.
        light.SetIntensity(float(i % 8));
    }
    done.store(true);
    // Joined before the count is read, because the job may still be finishing a comparison after
    // done is set.
    job.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_FLOAT_EQ(light.GetColor().r, 99.0f);
}

// A directional light scores its weighted brightness times its intensity, times 16 when it casts
// shadows, and the highest score wins. The second and the fifth light tie at 4.72, and the earlier
// one is chosen. The point light would reach 1 * 8 * 16 = 128, so it would win if its type did not
// rule it out.
TEST_F(LightTest, MainDirectionalLightAndTheSun)
{
    RenderSettings& settings = MakeActiveRenderSettings();
    EXPECT_EQ(settings.GetSun(), nullptr);

    struct Case
    {
        int32_t type;
        ColorRGBAf color;
        float intensity;
        int32_t shadows, renderMode;
    };
    // Scores: 0.3, 0.59 x 0.5 x 16 = 4.72, 1.0 but render mode 2, a point light, 4.72 again.
    const Case cases[] = {
        {kLightDirectional, ColorRGBAf(1, 0, 0, 1), 1.0f, 0, 0},
        {kLightDirectional, ColorRGBAf(0, 1, 0, 1), 0.5f, 1, 0},
        {kLightDirectional, ColorRGBAf(1, 1, 1, 1), 1.0f, 0, 2},
        {kLightPoint, ColorRGBAf(1, 1, 1, 1), 8.0f, 1, 0},
        {kLightDirectional, ColorRGBAf(0, 1, 0, 1), 0.5f, 2, 1},
    };
    std::vector<Light*> lights;
    for (const Case& s : cases)
    {
        Light& light = MakeLight();
        // The search reads these settings themselves, so no derived update is needed, and
        // MakeLight has already put the light in the list.
        SharedLightData& d = light.GetWritableLightData();
        d.m_Type = s.type;
        d.m_Color = s.color;
        d.m_Intensity = s.intensity;
        d.m_Shadows.m_Type = s.shadows;
        d.m_RenderMode = s.renderMode;
        lights.push_back(&light);
    }
    EXPECT_EQ(GetLightManager()->FindMainDirectionalLight(false), lights[1]);
    EXPECT_EQ(settings.GetSun(), lights[1]);

    // With the test, a light that affects no layer is not a candidate.
    lights[1]->GetWritableLightData().m_CullingMask = 0;
    // With false the mask is ignored and the choice stays. With true the fifth light, equal in
    // score, takes over.
    EXPECT_EQ(GetLightManager()->FindMainDirectionalLight(false), lights[1]);
    EXPECT_EQ(GetLightManager()->FindMainDirectionalLight(true), lights[4]);

    // The stored sun wins whenever it resolves to a light.
    settings.SetSunID(lights[3]->GetInstanceID());
    // The stored sun here is the point light: it is taken as it is, without the tests that the
    // search applies.
    EXPECT_EQ(settings.GetSun(), lights[3]);
    // The id of the settings object resolves, but not to a light, so the search decides again.
    settings.SetSunID(settings.GetInstanceID());
    EXPECT_EQ(settings.GetSun(), lights[1]);
}

TEST_F(LightTest, LightFilterLeavesOutWhatCannotLight)
{
    Light& light = MakeLoose();
    struct Case
    {
        const char* name;
        int32_t type;
        float intensity, range, angle;
        bool lightmapped;
        int32_t lightmapping;
        uint32_t mask;
        bool relevant;
    };
    // A lightmapped light is left out with lightmapping 2 and kept with 1. The layer test needs a
    // common bit: the light's mask is 1, and a query for 2 shares none with it. Near-zero
    // intensity, range or angle rules a light out, but range does not count for a directional one.
    const Case cases[] = {
        {"point", kLightPoint, 1, 10, 30, false, 4, 1, true},
        {"area", kLightArea, 1, 10, 30, false, 4, 1, false},
        {"baked", kLightPoint, 1, 10, 30, true, 2, 1, false},
        {"lightmapped but realtime", kLightPoint, 1, 10, 30, true, 1, 1, true},
        {"other layers", kLightPoint, 1, 10, 30, false, 4, 2, false},
        {"dim", kLightPoint, 0.0009f, 10, 30, false, 4, 1, false},
        {"point without range", kLightPoint, 1, 1e-9f, 30, false, 4, 1, false},
        {"spot without angle", kLightSpot, 1, 10, 0.0005f, false, 4, 1, false},
        {"directional without range", kLightDirectional, 1, 0, 30, false, 4, 1, true},
    };
    for (const Case& c : cases)
    {
        // CheckConsistency is not called, because it would raise the angle 0.0005 to 1 and the row
        // would no longer try a spot without an angle.
        SharedLightData& d = light.GetWritableLightData();
        d.m_Type = c.type;
        d.m_Intensity = c.intensity;
        d.m_Range = c.range;
        d.m_SpotAngle = c.angle;
        d.m_ActuallyLightmapped = c.lightmapped;
        d.m_Lightmapping = c.lightmapping;
        d.m_CullingMask = 1;
        EXPECT_EQ(LightManager::IsLightRelevant(light, c.mask), c.relevant) << c.name;
    }
}
