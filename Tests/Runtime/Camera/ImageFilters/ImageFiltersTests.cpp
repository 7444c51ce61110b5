#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoop/CameraRenderLoop.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Drawing/GraphicsBlit.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/CameraImageEffects.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Tests/Runtime/Camera/RenderTextureCaps.h"
#include "Tests/Runtime/Materials/MaterialTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Blits through materials and a camera's image-filter chain on a device whose programs run: which
// passes draw, which textures each filter reads and writes, and what goes back to the pool.

namespace
{
using MaterialTesting::Declared;

// What one filter call saw.
struct FilterCall
{
    int id;
    RenderTexture* source;
    RenderTexture* destination;
    int32_t sourceFormat;
    int32_t destinationFormat;
    size_t taken;
};
std::vector<FilterCall> s_Calls;

template <int Id>
void Record(Object*, RenderTexture* source, RenderTexture* destination)
{
    s_Calls.push_back({Id, source, destination, source != nullptr ? source->GetColorFormat() : -1,
                       destination != nullptr ? destination->GetColorFormat() : -1,
                       GetTempBufferPool().GetTakenCount()});
}

class ImageFiltersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = SupportRenderTextures();
        GetGraphicsCaps().npotSupportRT = kNPOTFull;
        RenderSurfaceBase* color = device.AllocRenderSurface(true);
        RenderSurfaceBase* depth = device.AllocRenderSurface(false);
        color->width = depth->width = 320;
        color->height = depth->height = 200;
        device.SetBackBufferColorDepthSurface(color, depth);
        device.DeallocRenderSurface(color);
        device.DeallocRenderSurface(depth);
        SetGfxDevice(&device);
        device.SetBackBufferActive();
        m_Mapper =
            static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerScriptMapper, m_Mapper);
        m_Blit = Keep(MaterialTesting::MakeShader({{"_MainTex", kShaderPropertyTexture, {}}}, 1, true));
        m_Mapper->AddShader(*m_Blit, "Hidden/BlitCopy");

        object = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = object->QueryComponent<Camera>();
        camera->SetClearFlags(Camera::kClearSolidColor);
        s_Calls.clear();
        device.ClearCalls();
    }
    void TearDown() override
    {
        Graphics::ReleaseBlitMaterial();
        DestroyObjectHighLevel(object);
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DestroySingleObject(*it);
        SetGlobalManager(kManagerScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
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

    RenderTexture* MakeTexture(int32_t width, int32_t height)
    {
        auto* texture = Keep(static_cast<RenderTexture*>(
            ProduceObject(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        texture->SetWidth(width);
        texture->SetHeight(height);
        return texture;
    }

    void CullAndRender()
    {
        CullResults results;
        camera->CullWithDefaults(results);
        camera->Render(results, GetGlobalShaderPassContext(), nullptr, Camera::kRenderBindTarget);
    }

    size_t Draws() const { return device.CallsOf("ImmediateEnd").size(); }

    MaterialTesting::ProgramDevice device;
    GameObject* object = nullptr;
    Camera* camera = nullptr;

private:
    GraphicsCapabilities m_SavedCaps;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Blit = nullptr;
    std::vector<Object*> m_Made;
};

// A pass inside the material's range draws once, -1 draws every pass, anything else logs the pass,
// the material's name and its pass count and draws nothing; "_MainTex" is the source only while
// the blit draws.
TEST_F(ImageFiltersTest, BlitMaterialDrawsThePassesAskedForAndRefusesOthers)
{
    Mirel::Material* material = Keep(Mirel::Material::CreateMaterial(
        *Keep(MaterialTesting::MakeShader({{"_MainTex", kShaderPropertyTexture, {}}}, 2, true)), 0));
    material->SetName("TwoPass");
    RenderTexture* source = MakeTexture(64, 64);
    RenderTexture* destination = MakeTexture(64, 64);
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    struct Case
    {
        int32_t pass;
        size_t draws;
        const char* log;
    };
    const Case cases[] = {
        {1, 1, ""},
        {-1, 2, ""},
        {3, 0, "Invalid pass number (3) for Graphics.Blit. Material=TwoPass, npasses=2"},
        {-2, 0, "Invalid pass number (-2) for Graphics.Blit. Material=TwoPass, npasses=2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pass);
        device.ClearCalls();
        LogCapture capture;
        Graphics::BlitMaterial(source, destination, material, c.pass, true, -1, scale, offset);
        EXPECT_EQ(Draws(), c.draws);
        if (c.log[0] == '\0')
        {
            EXPECT_EQ(capture.Text(), "");
        }
        else
        {
            EXPECT_NE(capture.Text().find(c.log), std::string::npos) << capture.Text();
        }
        EXPECT_EQ(RenderTexture::GetActive(0), destination) << "the destination was bound";
        EXPECT_EQ(material->GetTexture(GetPropertyID("_MainTex")), nullptr);
    }
}

// A plain blit draws the copy material's one pass; without the copy shader it logs why and draws
// nothing.
TEST_F(ImageFiltersTest, PlainBlitNeedsTheCopyShader)
{
    RenderTexture* source = MakeTexture(16, 16);
    Graphics::Blit(source, nullptr);
    EXPECT_EQ(Draws(), 1u);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr) << "onto the back buffer";

    Graphics::ReleaseBlitMaterial();
    SetGlobalManager(kManagerScriptMapper, nullptr);
    device.ClearCalls();
    LogCapture capture;
    Graphics::Blit(source, nullptr);
    EXPECT_EQ(Draws(), 0u);
    EXPECT_NE(capture.Text().find("Unable to use Blit. Shader is not yet initialized!"), std::string::npos);
}

// Filters of the components at indices 2 and 1 run 1 then 2 whatever order they registered in.
// Of three filters the first reads the camera's temporary and writes a new "ImageEffects Temp",
// the second reads that one and writes the camera's temporary again, the third writes the
// camera's target; the new temporary goes back to the pool.
TEST_F(ImageFiltersTest, FiltersRunInComponentOrderThroughPooledTemporaries)
{
    RenderTexture* target = MakeTexture(64, 32);
    camera->SetTargetTexture(target->GetInstanceID());
    camera->AddImageFilter(ImageFilter{object, &Record<2>, 2, false, false});
    camera->AddImageFilter(ImageFilter{object, &Record<1>, 1, false, false});
    CullAndRender();
    ASSERT_EQ(s_Calls.size(), 2u);
    EXPECT_EQ(s_Calls[0].id, 1);
    EXPECT_EQ(s_Calls[1].id, 2);
    EXPECT_EQ(s_Calls[1].destination, target);

    camera->AddImageFilter(ImageFilter{object, &Record<3>, 3, false, false});
    s_Calls.clear();
    const size_t takenBefore = GetTempBufferPool().GetTakenCount();
    CullAndRender();
    ASSERT_EQ(s_Calls.size(), 3u);
    RenderTexture* cameraTemp = s_Calls[0].source;
    ASSERT_NE(cameraTemp, nullptr);
    EXPECT_STREQ(cameraTemp->GetName(), "ImageEffects Temp");
    RenderTexture* made = s_Calls[0].destination;
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, cameraTemp);
    EXPECT_STREQ(made->GetName(), "ImageEffects Temp");
    EXPECT_EQ(s_Calls[0].taken, s_Calls[2].taken) << "made for the chain, while the camera's two are held";
    EXPECT_EQ(s_Calls[1].source, made);
    EXPECT_EQ(s_Calls[1].destination, cameraTemp);
    EXPECT_EQ(s_Calls[2].source, cameraTemp);
    EXPECT_EQ(s_Calls[2].destination, target);
    EXPECT_EQ(GetTempBufferPool().GetTakenCount(), takenBefore) << "every temporary given back";
    camera->SetTargetTexture(0);
}

// In an HDR chain a transforms-to-LDR filter writes an LDR temporary and the HDR texture it read
// goes back to the pool before the next filter runs.
TEST_F(ImageFiltersTest, TransformsToLDRFilterEndsTheHDRChain)
{
    camera->SetHDR(true);
    camera->AddImageFilter(ImageFilter{object, &Record<1>, 0, false, false});
    camera->AddImageFilter(ImageFilter{object, &Record<2>, 1, true, false});
    camera->AddImageFilter(ImageFilter{object, &Record<3>, 2, false, false});
    CullAndRender();
    ASSERT_TRUE(camera->GetHDRActive() || s_Calls.empty());
    ASSERT_EQ(s_Calls.size(), 3u);
    const int32_t hdr = device.GetDefaultHDRRTFormat();
    const int32_t ldr = device.GetDefaultRTFormat();
    EXPECT_EQ(s_Calls[0].sourceFormat, hdr);
    EXPECT_EQ(s_Calls[1].sourceFormat, hdr);
    EXPECT_EQ(s_Calls[1].destinationFormat, ldr);
    EXPECT_EQ(s_Calls[2].source, s_Calls[1].destination);
    EXPECT_EQ(s_Calls[2].taken + 1, s_Calls[1].taken) << "the HDR source was released after the LDR filter";
}

// A camera on the deferred or light pre-pass path draws into a temporary; with no filter to take
// it, the final stage copies it onto the back buffer with one draw of the copy material.
TEST_F(ImageFiltersTest, DeferredCameraReachesTheBackBufferThroughOneBlit)
{
    GraphicsCapabilities& caps = GetGraphicsCaps();
    caps.supportsDeferred = true;
    caps.supportsLegacyDeferred = true;
    for (int32_t path : {Camera::kRenderPathPrePass, Camera::kRenderPathDeferred})
    {
        SCOPED_TRACE(path);
        camera->SetRenderingPath(path);
        ASSERT_TRUE(camera->NeedsIntermediateTarget());
        device.ClearCalls();
        const size_t takenBefore = GetTempBufferPool().GetTakenCount();
        CullAndRender();
        EXPECT_EQ(Draws(), 1u) << "the copy's quad";
        EXPECT_EQ(device.GetLastRenderTargetSetup().color[0], device.GetBackBufferColorSurface());
        EXPECT_EQ(GetTempBufferPool().GetTakenCount(), takenBefore);
    }
}

// Inside a filter, a blit into the chain's destination draws with the chain source's depth (the
// camera's), so the destination's own depth is not in use; the filter's target colour was let go
// before it ran and the camera's depth only had its cleared flag reset.
TEST_F(ImageFiltersTest, BlitInsideAFilterKeepsTheCamerasDepth)
{
    RenderTexture* target = MakeTexture(64, 32);
    camera->SetTargetTexture(target->GetInstanceID());
    struct Seen
    {
        RenderSurfaceBase* color;
        RenderSurfaceBase* depth;
        RenderSurfaceBase* sourceDepth;
        RenderSurfaceBase* destinationColor;
    };
    static Seen seen;
    seen = Seen{};
    camera->AddImageFilter(ImageFilter{object,
                                       [](Object*, RenderTexture* source, RenderTexture* destination) {
                                           Graphics::Blit(source, destination);
                                           GfxDevice& gfx = GetGfxDevice();
                                           seen = Seen{gfx.GetActiveRenderColorSurface(0),
                                                       gfx.GetActiveRenderDepthSurface(), source->GetDepthSurface(),
                                                       destination->GetColorSurface()};
                                       },
                                       0, false, false});
    CullAndRender();
    ASSERT_NE(seen.sourceDepth, nullptr);
    EXPECT_EQ(seen.color, seen.destinationColor);
    EXPECT_EQ(seen.depth, seen.sourceDepth);
    EXPECT_FALSE(device.CallsOf("ResetClearedFlag").empty()) << "the camera's depth is kept";
    camera->SetTargetTexture(0);
}

// The behaviours' image-effect registration is installed with the camera class: an effect added
// through it runs on its camera in component order, and one removed through it no longer runs.
TEST_F(ImageFiltersTest, EffectsRegisteredThroughTheHookRunOnTheirCamera)
{
    ICameraImageEffects* effects = GetCameraImageEffects();
    ASSERT_NE(effects, nullptr);
    Component* sky = AddComponent(*object, Skybox::kClassID);
    ASSERT_NE(sky, nullptr);
    effects->AddImageEffect(*camera, &Record<2>, sky, false, false);
    effects->AddImageEffect(*camera, &Record<1>, camera, false, false);
    CullAndRender();
    ASSERT_EQ(s_Calls.size(), 2u);
    EXPECT_EQ(s_Calls[0].id, 1) << "the camera is component 1, the sky 2";
    EXPECT_EQ(s_Calls[1].id, 2);
    EXPECT_EQ(s_Calls[1].destination, nullptr) << "the back buffer";

    effects->RemoveImageEffect(*camera, &Record<2>, sky);
    s_Calls.clear();
    CullAndRender();
    ASSERT_EQ(s_Calls.size(), 1u);
    EXPECT_EQ(s_Calls[0].id, 1);
    effects->RemoveImageEffect(*camera, &Record<1>, camera);
}

// When a temporary cannot be had no filter gets a missing texture: without the camera's own
// temporaries the chain is skipped with one log line; when the chain's own temporary fails, what
// the chain holds so far is blitted into the destination and nothing is left taken.
TEST_F(ImageFiltersTest, MissingTemporariesSkipTheChainAndKeepTheImage)
{
    CurrentCameraView view;
    view.pixelRect = {0, 0, 32, 32};
    SetCurrentCameraView(&view);
    ImageFilters filters;
    filters.AddFilter(ImageFilter{object, &Record<1>, 0, false, false});
    filters.AddFilter(ImageFilter{object, &Record<2>, 1, false, false});
    {
        LogCapture capture;
        // The pool has no temporary of 3 samples.
        filters.Prepare(false, false, 3);
        EXPECT_EQ(filters.GetFirstTemp(), nullptr);
        filters.Render(nullptr, false, false, false, false);
        EXPECT_TRUE(s_Calls.empty());
        EXPECT_EQ(capture.Prints().size(), 1u) << capture.Text();
    }
    {
        filters.Prepare(false, false, 1);
        ASSERT_NE(filters.GetFirstTemp(), nullptr);
        // Without a camera the chain's own temporary cannot be sized.
        SetCurrentCameraView(nullptr);
        device.ClearCalls();
        LogCapture capture;
        filters.Render(nullptr, false, false, false, false);
        EXPECT_TRUE(s_Calls.empty());
        EXPECT_EQ(capture.Prints().size(), 1u) << capture.Text();
        EXPECT_EQ(Draws(), 1u) << "the camera's image copied to the destination";
        EXPECT_EQ(GetTempBufferPool().GetTakenCount(), 0u);
    }
}
} // namespace
