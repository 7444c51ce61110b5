#pragma once

// What the GI suites drawn headless on the OpenGL ES device share: every engine class for the
// suite, a square scene drawing into its colour target, materials of the built-in "Standard"
// shader (from the built data) over the white texture, and the clean-up of all of it.
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineClasses.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineScene.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstdint>

namespace gi_test
{
class GIStandardShaderScene : public HeadlessGLESEngineScene
{
protected:
    static constexpr int64_t kStandardPathID = 200;

    static void SetUpTestSuite()
    {
        StartSceneSuite();
        StartAllEngineClasses();
    }
    static void TearDownTestSuite()
    {
        StopAllEngineClasses();
        StopSceneSuite();
    }

    // The scene of side x side texels, its colour and depth targets bound over the whole of them;
    // false when the device is not made.
    bool StartSquareScene(int32_t side)
    {
        if (!StartScene(3, side, side, kSurfaceViewport))
            return false;
        m_Device->SetRenderTarget(m_Color, m_Depth);
        m_Device->SetViewport({0, 0, side, side});
        return true;
    }

    // When the device was made: the default materials, the test's objects, the shader, the pooled
    // temporaries and the built-in textures destroyed, the back buffer active again; then the scene
    // stopped.
    void StopStandardScene()
    {
        if (m_Device != nullptr)
        {
            {
                LogCapture capture;
                DestroySingleObject(Mirel::Material::GetDefaultMaterial());
            }
            DestroyMade();
            if (m_Standard != nullptr)
                DestroySingleObject(m_Standard);
            LogCapture capture;
            DestroySingleObject(Mirel::Material::GetInternalDefaultMaterial());
            DestroyTempBufferPool();
            DestroyBuiltinTexturesForTesting();
            m_Device->SetBackBufferActive();
        }
        StopScene();
    }

    // A material of the "Standard" shader (loaded on first use) in the colour over the white
    // texture, kept in `m_Made`; null when the shader does not load or is not supported here.
    Mirel::Material* MakeStandardMaterial(const float color[4])
    {
        if (m_Standard == nullptr)
            m_Standard = LoadBuiltinShader(kStandardPathID);
        if (m_Standard == nullptr || !m_Standard->IsSupported())
            return nullptr;
        Mirel::Material* material = Mirel::Material::CreateMaterial(*m_Standard, 0);
        m_Made.push_back(material);
        material->SetVector(GetPropertyID("_Color"), color);
        GetBuiltinTextures();
        material->SetTexture(GetPropertyID("_MainTex"), GetWhiteTexture());
        return material;
    }

    Shader* m_Standard = nullptr;
};
} // namespace gi_test
