#include "Runtime/Camera/ReflectionProbeCapture.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters/CubemapFilters.h"
#include "Runtime/Camera/Drawing/GraphicsBlit.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/RenderTextureCaps.h"
#include "Tests/Runtime/Materials/MaterialTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace reflection_probe_capture_tests
{
// Reflection probes captured by the manager's hidden camera on a device whose programs run: the
// camera's settings while each face renders, the quality level's shadow distance around it, which
// contents are let go, and which targets are convolved.

namespace
{
// What the probe camera had while it rendered.
struct SeenRender
{
    float shadowDistance;
    float orthographicSize;
    float ratio;
    bool orthographic;
    ColorRGBAf background;
    int32_t captures;
    // The red of the sun's colour the sky's lighting hands the shaders.
    float sunRed;
};
std::vector<SeenRender> s_Seen;

void NoteRender(Camera& camera)
{
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    GfxDevice& device = GetGfxDevice();
    SetupSkyboxLighting(device);
    const float sunRed = device.GetBuiltinParamValues().Vector(FindVectorParam("_LightColor0")).x;
    s_Seen.push_back({quality != nullptr ? quality->GetShadowDistance() : -1.0f, camera.GetOrthographicSize(),
                      camera.GetAspect(), camera.GetOrthographic(), camera.GetBackgroundColor(),
                      GetReflectionProbeCaptureCount(), sunRed});
}

// Notes the surfaces whose contents it is told need not be kept.
class DiscardDevice : public MaterialTesting::ProgramDevice
{
public:
    void DiscardContents(RenderSurfaceBase*& surface) override
    {
        discarded.push_back(surface);
        ProgramDevice::DiscardContents(surface);
    }
    std::vector<RenderSurfaceBase*> discarded;
};

class ReflectionProbeCaptureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = SupportRenderTextures();
        GraphicsCapabilities& caps = GetGraphicsCaps();
        caps.hasRenderToCubemap = true;
        caps.hasMipMappedRenderTextures = true;
        caps.npotSupportRT = kNPOTFull;
        RenderSurfaceBase* color = device.AllocRenderSurface(true);
        color->width = 64;
        color->height = 64;
        device.SetBackBufferColorDepthSurface(color, nullptr);
        device.DeallocRenderSurface(color);
        SetGfxDevice(&device);
        device.SetBackBufferActive();
        m_Quality = Keep(static_cast<QualitySettings*>(
            ProduceObject(QualitySettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        m_Quality->ResetToDefaults();
        SetGlobalManager(kManagerQualitySettings, m_Quality);
        m_Quality->SetShadowDistance(40.0f);
        ASSERT_NE(GetReflectionProbeManager(), nullptr) << "made with the render settings' class";
        m_Mapper =
            static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerScriptMapper, m_Mapper);
        // The copy of each rendered face into the cube.
        AddShaders({"Hidden/BlitCopy"});
        m_ProbeObject = &CreateGameObject("Probe", "Transform", nullptr);
        probe.transform = m_ProbeObject->GetTransformPtr();
        probe.backgroundColor = ColorRGBAf(0.2f, 0.4f, 0.6f, 0.0f);
        probe.clearFlags = Camera::kClearSolidColor;
        s_Seen.clear();
        GetGlobalCallbacks().beforeCameraRender.Register(&NoteRender);
    }
    void TearDown() override
    {
        GetGlobalCallbacks().beforeCameraRender.Unregister(&NoteRender);
        if (Camera* camera = GetReflectionProbeManager()->CreateReflectionProbeCamera())
            DestroyObjectHighLevel(camera->GetGameObjectPtr());
        DestroyObjectHighLevel(m_ProbeObject);
        CleanupCubemapFilters();
        Graphics::ReleaseBlitMaterial();
        SetGlobalManager(kManagerScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        SetGlobalManager(kManagerQualitySettings, nullptr);
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DestroySingleObject(*it);
        DestroySingleObject(Mirel::Material::GetInternalDefaultMaterial());
        DestroyTempBufferPool();
        SetCurrentCameraView(nullptr);
        ClearImmediateModeState();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }

    template <class T>
    T* Keep(T* object)
    {
        m_Made.push_back(object);
        return object;
    }

    RenderTexture* MakeTexture(int32_t size, int32_t dimension, bool mipMaps)
    {
        auto* texture = Keep(static_cast<RenderTexture*>(
            ProduceObject(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        texture->SetWidth(size);
        texture->SetHeight(size);
        texture->SetDimension(dimension);
        texture->SetUseMipMap(mipMaps);
        texture->SetDepthFormat(0);
        return texture;
    }

    ProbeRenderTarget Target(RenderTexture* cubemap, RenderTexture* work = nullptr)
    {
        ProbeRenderTarget target;
        ProbeRenderTarget::Init(target);
        target.cubemap = cubemap;
        target.workCubemap = work;
        return target;
    }

    void AddShaders(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            m_Mapper->AddShader(*Keep(MaterialTesting::MakeShader({{"_MainTex", kShaderPropertyTexture, {}}}, 1, true)),
                                name);
    }

    DiscardDevice device;
    ReflectionProbe probe;

private:
    GraphicsCapabilities m_SavedCaps;
    QualitySettings* m_Quality = nullptr;
    GameObject* m_ProbeObject = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    std::vector<Object*> m_Made;
};

// The manager's capture camera is made once, hidden and disabled, and found again afterwards.
TEST_F(ReflectionProbeCaptureTest, ProbeCameraIsHiddenAndKept)
{
    Camera* camera = GetReflectionProbeManager()->CreateReflectionProbeCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->GetGameObject().GetName(), "Reflection Probes Camera");
    EXPECT_EQ(camera->GetGameObject().GetHideFlags(), 61u);
    EXPECT_FALSE(camera->GetEnabled());
    EXPECT_EQ(GetReflectionProbeManager()->CreateReflectionProbeCamera(), camera);
}

// A cube capture renders every face of the mask with the probe's opaque, 8-bit background, the
// probe's shadow distance (a negative one as 0) and the capture counter raised, so the sky's
// lighting leaves the sun black; the quality level's own distance and a zero counter are back
// afterwards. A mask of 63 lets the old colour
// go, a single face keeps it.
TEST_F(ReflectionProbeCaptureTest, CubeCaptureRendersTheMaskedFacesWithTheProbesSettings)
{
    RenderTexture* cubemap = MakeTexture(16, kTexDimCube, false);
    ASSERT_TRUE(cubemap->Create());
    ProbeRenderTarget target = Target(cubemap);
    probe.shadowDistance = -5.0f;
    // A sun, which the sky's lighting leaves black while the probe is captured.
    auto* settings = Keep(
        static_cast<RenderSettings*>(ProduceObject(RenderSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    SetGlobalManager(kManagerRenderSettings, settings);
    GameObject& sunObject = CreateGameObject("Sun", "Transform", "Light", nullptr);
    Light& sun = *sunObject.QueryComponent<Light>();
    sun.GetWritableLightData().m_Type = kLightDirectional;
    sun.SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    settings->SetSunID(sun.GetInstanceID());

    CaptureReflectionProbe(target, &probe, 63, true);
    ASSERT_EQ(s_Seen.size(), 6u);
    for (const SeenRender& seen : s_Seen)
    {
        EXPECT_FLOAT_EQ(seen.shadowDistance, 0.0f);
        EXPECT_EQ(seen.captures, 1);
        EXPECT_FALSE(seen.orthographic);
        EXPECT_FLOAT_EQ(seen.ratio, 1.0f);
        EXPECT_FLOAT_EQ(seen.background.r, 51.0f / 255.0f);
        EXPECT_FLOAT_EQ(seen.background.g, 102.0f / 255.0f);
        EXPECT_FLOAT_EQ(seen.background.b, 153.0f / 255.0f);
        EXPECT_FLOAT_EQ(seen.background.a, 1.0f);
        EXPECT_EQ(seen.sunRed, 0.0f);
    }
    EXPECT_FLOAT_EQ(GetQualitySettings().GetShadowDistance(), 40.0f);
    EXPECT_EQ(GetReflectionProbeCaptureCount(), 0);
    SetupSkyboxLighting(GetGfxDevice());
    EXPECT_GT(device.GetBuiltinParamValues().Vector(FindVectorParam("_LightColor0")).x, 0.0f) << "lit again";
    SetGlobalManager(kManagerRenderSettings, nullptr);
    DestroyObjectHighLevel(&sunObject);
    const auto discardedColor = [&] {
        return std::find(device.discarded.begin(), device.discarded.end(), cubemap->GetColorSurface()) !=
               device.discarded.end();
    };
    EXPECT_TRUE(discardedColor());

    for (int32_t face : {1, 2, 32})
    {
        SCOPED_TRACE(face);
        device.discarded.clear();
        s_Seen.clear();
        CaptureReflectionProbe(target, &probe, face, true);
        EXPECT_EQ(s_Seen.size(), 1u);
        EXPECT_FALSE(discardedColor()) << "earlier faces are kept";
    }
}

// A planar probe renders once, orthographic, with its y scale as the size and x / y as the
// aspect, each scale at least 0.01; a probe of another mode is not captured.
TEST_F(ReflectionProbeCaptureTest, PlanarCaptureTakesItsSizeFromTheScaleAndOtherModesNothing)
{
    RenderTexture* texture = MakeTexture(16, kTexDim2D, false);
    ProbeRenderTarget target = Target(texture);
    probe.type = 1;
    struct Case
    {
        Vector3f scale;
        float size;
        float ratio;
    };
    const Case cases[] = {{{4, 2, 1}, 2.0f, 2.0f}, {{0, 0, 1}, 0.01f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        probe.transform->SetLocalScale(c.scale);
        s_Seen.clear();
        CaptureReflectionProbe(target, &probe, 63, false);
        ASSERT_EQ(s_Seen.size(), 1u);
        EXPECT_TRUE(s_Seen[0].orthographic);
        EXPECT_FLOAT_EQ(s_Seen[0].orthographicSize, c.size);
        EXPECT_FLOAT_EQ(s_Seen[0].ratio, c.ratio);
    }

    probe.type = 2;
    s_Seen.clear();
    CaptureReflectionProbe(target, &probe, 63, false);
    EXPECT_TRUE(s_Seen.empty());
}

// Only a target whose cubemap has mips is convolved.
TEST_F(ReflectionProbeCaptureTest, OnlyMipMappedTargetsAreConvolved)
{
    AddShaders({"Hidden/CubeCopy", "Hidden/CubeBlur"});
    ProbeRenderTarget flat = Target(MakeTexture(16, kTexDimCube, false), MakeTexture(16, kTexDimCube, false));
    device.ClearCalls();
    EXPECT_EQ(ConvolveReflectionProbeTarget(flat, true, 63, 1, -1, false), -1);
    EXPECT_TRUE(device.CallsOf("ImmediateEnd").empty());

    ProbeRenderTarget mipped = Target(MakeTexture(16, kTexDimCube, true), MakeTexture(16, kTexDimCube, true));
    EXPECT_GE(ConvolveReflectionProbeTarget(mipped, true, 63, 1, -1, false), 0);
    EXPECT_FALSE(device.CallsOf("ImmediateEnd").empty());
}
} // namespace
} // namespace reflection_probe_capture_tests
