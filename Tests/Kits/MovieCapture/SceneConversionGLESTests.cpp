// The scene source's conversion material on the real OpenGL ES device, headless: made at start from
// the kit's conversion shader of the content sources, found by name as the player finds it, it
// copies a frame as opaque 32-bit pixels; it goes with the component.
#include "Kits/MovieCapture/MovieCaptureFromScene.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Graphics.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/RenderTexture.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "Tests/Game/Presentation/CameraEffectGLESScene.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using Kits::MovieCapture::MovieCaptureFromScene;
using Mirel::ScriptRuntime::Ref;

// An even size puts the colour edge between columns 3 and 4, so the columns sampled later, 1 and
// 6, lie clear of it.
constexpr int32_t kSize = 8;

class SceneConversionGLES : public HeadlessGLESScene
{
protected:
    static void SetUpTestSuite()
    {
        // The screen and the effect scene are set up on top of the scene suite, so
        // TearDownTestSuite takes the three down in reverse order.
        StartSceneSuite();
        StartScreen(kSize, kSize);
        camera_effect_gles::StartSuite();
    }
    static void TearDownTestSuite()
    {
        camera_effect_gles::StopSuite();
        ReleaseScreenManager();
        StopSceneSuite();
    }
    void StartSceneManagers() override { m_Scene.StartManagers(); }
    void StopSceneManagers() override { m_Scene.StopManagers(); }
    void SetUp() override
    {
        // A failed start only returns here, which does not stop gtest from running the test body.
        // That is why the test and TearDown both check m_Device for null.
        if (!StartScene(3, kSize, kSize, kSurfaceViewport))
            return;
        ASSERT_TRUE(m_Scene.Start(*m_Device));
        m_Conversion = camera_effect_gles::BuildContentShader(*m_Device, "MovieCapture-SceneConversion");
        ASSERT_NE(m_Conversion, nullptr);
        // The shader must be under this name before a test calls Start, because the component
        // looks it up by name.
        GetScriptMapperManager()->AddShader(*m_Conversion, MovieCaptureFromScene::kConversionShaderName);
    }
    void TearDown() override
    {
        // Ids are kept instead of pointers, so an object that went earlier, by itself or along
        // with another, is no longer found and is skipped instead of being destroyed twice.
        for (int32_t id : m_Made)
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectHighLevel(object);
        if (m_Device != nullptr)
            m_Scene.Stop(*m_Device);
        // The shader goes after the objects whose materials may use it and before StopScene. It is
        // null if SetUp returned early.
        if (m_Conversion != nullptr)
            DestroySingleObject(m_Conversion);
        StopScene();
    }

    // Notes an object for TearDown to destroy and hands it back, so a creation can be wrapped in
    // place. The object must not be null, as its id is read at once.
    template <class T>
    Ref<T> Keep(Ref<T> object)
    {
        m_Made.push_back(object->EngineObjectGetInstanceID());
        return object;
    }

    camera_effect_gles::Scene m_Scene;
    Shader* m_Conversion = nullptr;
    std::vector<int32_t> m_Made;
};

TEST_F(SceneConversionGLES, TheMaterialMadeAtStartCopiesTheFrameOpaque)
{
    if (m_Device == nullptr)
        return;
    Ref<ME::GameObject> holder = Keep(Ref<ME::GameObject>(SR::New<ME::GameObject>(System::String::New("Capture"))));
    Ref<MovieCaptureFromScene> capture = holder->AddComponent<MovieCaptureFromScene>();
    // The test calls Start and OnDestroy itself, so the material can be looked at right after
    // each.
    capture->Start();
    Ref<ME::Material> material = capture->conversionMaterial;
    ASSERT_FALSE(material.IsNull());
    ASSERT_FALSE(material->get_shader().IsNull()) << "the conversion shader is found by name";
    // Comparing ids shows that the material holds the very shader registered in SetUp, not just
    // one of the same name.
    EXPECT_EQ(material->get_shader()->EngineObjectGetInstanceID(), m_Conversion->GetInstanceID());
    EXPECT_EQ(material->get_name()->ToUTF8(), MovieCaptureFromScene::kMaterialName);

    // Left half a translucent orange, right half a clear blue: both come out opaque, colours kept.
    Ref<ME::Texture2D> frame =
        Keep(Ref<ME::Texture2D>(SR::New<ME::Texture2D>(kSize, kSize, ME::TextureFormat::ARGB32, false)));
    // Alphas of 0.25 and 0 make a blended or premultiplied copy show up: the orange's red would
    // drop from 1.0 to about 0.25, and the blue would vanish.
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
            frame->SetPixel(x, y, x < kSize / 2 ? ME::Color{1.0f, 0.5f, 0.0f, 0.25f} : ME::Color{0.0f, 0.0f, 1.0f, 0.0f});
    // SetPixel changes the texture's pixels in memory; Apply uploads them, and must come before
    // the Blit that samples them.
    frame->Apply(false, false);
    Ref<ME::RenderTexture> target = Keep(Ref<ME::RenderTexture>(SR::New<ME::RenderTexture>(kSize, kSize, 0)));
    ME::Graphics::Blit(Ref<ME::Texture>(frame.Get()), target, material);
    Ref<ME::Texture2D> read =
        Keep(Ref<ME::Texture2D>(SR::New<ME::Texture2D>(kSize, kSize, ME::TextureFormat::ARGB32, false)));
    // ReadPixels reads from the active render texture, so the target is made active just for the
    // read and unset afterwards.
    ME::RenderTexture::set_active(target);
    read->ReadPixels(ME::RectCtor(0, 0, float(kSize), float(kSize)), 0, 0, false);
    ME::RenderTexture::set_active(nullptr);
    struct Case
    {
        int32_t x;
        ME::Color expected;
    };
    for (const Case& c : {Case{1, ME::Color{1.0f, 0.5f, 0.0f, 1.0f}}, Case{kSize - 2, ME::Color{0.0f, 0.0f, 1.0f, 1.0f}}})
    {
        // Row 4 with columns 1 and 6 gives one pixel well inside each half. The tolerance of 0.02
        // is about five steps of an 8-bit channel, enough for 0.5 being stored as 128/255.
        const ME::Color got = read->GetPixel(c.x, kSize / 2);
        EXPECT_NEAR(got.r, c.expected.r, 0.02f) << c.x;
        EXPECT_NEAR(got.g, c.expected.g, 0.02f) << c.x;
        EXPECT_NEAR(got.b, c.expected.b, 0.02f) << c.x;
        EXPECT_NEAR(got.a, 1.0f, 0.02f) << c.x;
    }

    // Destroying the source lets its material go.
    capture->OnDestroy();
    EXPECT_TRUE(capture->conversionMaterial.IsNull());
}
} // namespace
