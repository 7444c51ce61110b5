/*
 * Renders one lit scene twice on the GLES device and compares the two read-backs byte by byte. The
 * fixture starts the engine once for the suite, and a scene and camera for each test, then
 * supplies helpers that build a material, build a cube object and return a frame's pixels. The
 * test takes its reference frame first, because combining replaces the mesh held by each cube's
 * filter. It then checks the combined mesh and renders again with the camera, light and cube
 * transforms unchanged, so a difference can only come from the batching.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/StaticBatchingUtility.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

// Two lit cubes drawn headless by a camera, first each from its own mesh, then after the script
// API's static batching combined them into one mesh under a moved root: the read-back pixels are
// the same (within rounding), and the cubes were really combined.
namespace
{
namespace ME = MirelEngine;
using Mirel::ScriptRuntime::Ref;

// One size serves the engine, the scene and the read-back, so equal byte offsets in two frames
// mean the same pixel.
constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 64;
constexpr int64_t kStandardPathID = 200;

class StaticBatchGLESTest : public HeadlessGLESEngineScene
{
protected:
    // The script API's environment registers the classes.
    static void SetUpTestSuite() { StartEngineSuite(kWidth, kHeight, false); }
    static void TearDownTestSuite() { StopEngineSuite(); }
    void SetUp() override
    {
        // When the scene does not start, the camera is left alone, since the lines below would
        // configure one that StartCamera never set up.
        if (!StartScene(3, kWidth, kHeight, kSurfaceViewport))
            return;
        StartCamera();
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        // Red and green are zero here on purpose: the test tells cube pixels from background by
        // those two channels.
        m_Camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.2f, 1.0f));
    }
    void TearDown() override
    {
        StopCamera();
        StopScene();
    }

    // The standard material in the colour, over a white texture of the test's own (this device
    // has no built-in textures).
    Mirel::Material& MakeMaterial(Shader& shader, const float (&colour)[4])
    {
        // Made on the first call and kept in the fixture, so later materials of the same test
        // share one texture.
        if (m_White == nullptr)
            m_White = &MakeWhiteTexture();
        Mirel::Material* material = Mirel::Material::CreateMaterial(shader, 0);
        m_Made.push_back(material);
        material->SetVector(GetPropertyID("_Color"), colour);
        material->SetTexture(GetPropertyID("_MainTex"), m_White);
        return *material;
    }

    // The filter and the renderer refer to the mesh and material by instance ID, so several
    // objects can share one of each, as the two cubes do.
    GameObject& MakeCubeObject(const char* name, Mesh& mesh, Mirel::Material& material, const Vector3f& position,
                               const Vector3f& euler)
    {
        GameObject& holder = CreateGameObject(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_Objects.push_back(&holder);
        holder.QueryComponent<MeshFilter>()->SetSharedMesh(mesh.GetInstanceID());
        auto& renderer = *holder.QueryComponent<MeshRenderer>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterialAt(PPtr<Mirel::Material>(material.GetInstanceID()), 0);
        holder.GetTransform().SetPosition(position);
        holder.GetTransform().SetRotation(EulerToQuaternion(euler));
        return holder;
    }

    std::vector<uint8_t> Render()
    {
        CameraManager::CullAndRenderCamera(*m_Camera);
        std::vector<uint8_t> pixels;
        // A non-fatal check, because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(ReadPixels(pixels, kWidth, kHeight));
        return pixels;
    }

    static Ref<ME::GameObject> Twin(GameObject& object)
    {
        return Ref<ME::GameObject>::FromObject(ObjectToScriptingObject(&object));
    }

    VertexFormatScope m_VertexFormats;
    Texture2D* m_White = nullptr;
};

TEST_F(StaticBatchGLESTest, TwoBatchedCubesReadBackThePixelsOfTheUnbatchedOnes)
{
    if (m_Device == nullptr)
        return;
    Shader* standard = LoadBuiltinShader(kStandardPathID);
    ASSERT_NE(standard, nullptr);
    m_Made.insert(m_Made.begin(), standard);
    ASSERT_TRUE(standard->IsSupported());

    RenderSettings* settings = &InstallRenderSettings();
    settings->SetAmbientLight(ColorRGBAf(0.2f, 0.25f, 0.1f, 1.0f));
    GameObject& lightObject = CreateGameObject("Light", "Transform", "Light", nullptr);
    m_Objects.push_back(&lightObject);
    Light& light = *lightObject.QueryComponent<Light>();
    light.GetWritableLightData().m_Type = kLightDirectional;
    // The type was written directly into the light's data, so what is derived from it is refreshed
    // here before the light is used.
    light.UpdateDerivedData();
    light.SetColor(ColorRGBAf(0.8f, 0.7f, 0.6f, 1.0f));
    lightObject.GetTransform().SetRotation(EulerToQuaternion(Vector3f(0.4f, 0.3f, 0.0f)));

    // Two cubes of one material, turned and placed apart, the second partly behind the first.
    const float colour[4] = {0.9f, 0.5f, 0.3f, 1.0f};
    Mirel::Material& material = MakeMaterial(*standard, colour);
    Mesh& cube = MakeCube(0.5f, kWoundOutward);
    GameObject& left = MakeCubeObject("Left", cube, material, Vector3f(-0.7f, 0.1f, 3.0f), Vector3f(0.3f, 0.5f, 0.0f));
    GameObject& right = MakeCubeObject("Right", cube, material, Vector3f(0.6f, -0.2f, 3.5f), Vector3f(-0.2f, 1.1f, 0.4f));
    const std::vector<uint8_t> unbatched = Render();

    // The cubes show: many pixels are not the background.
    int32_t drawn = 0;
    // Steps over four-byte pixels and ignores blue, which the background has too. A pixel of (0,
    // 0, 51) is not counted, while (60, 30, 10) is. More than 768 of the 6144 pixels must count,
    // so two empty frames cannot pass as equal.
    for (size_t i = 0; i < unbatched.size(); i += 4)
        drawn += (unbatched[i] > 20 || unbatched[i + 1] > 20) ? 1 : 0;
    EXPECT_GT(drawn, kWidth * kHeight / 8);

    // Batched under a root that is moved and turned: the combined mesh lies in the root's space
    // and is drawn with the root's matrix.
    GameObject& rootObject = CreateGameObject("Root", "Transform", nullptr);
    m_Objects.insert(m_Objects.begin(), &rootObject);
    // With a root at the origin, root space and world space would coincide and a missing root
    // matrix would go unnoticed. Here the left cube lies (-1.2, -0.15, 2.0) from the root, before
    // the root's turn is undone.
    rootObject.GetTransform().SetPosition(Vector3f(0.5f, 0.25f, 1.0f));
    rootObject.GetTransform().SetRotation(EulerToQuaternion(Vector3f(0.0f, 0.6f, 0.0f)));
    Ref<System::TypeArrayOf<ME::GameObject>> objects = System::TypeArrayOf<ME::GameObject>::New(2);
    (*objects)[0] = Twin(left);
    (*objects)[1] = Twin(right);
    ME::StaticBatchingUtility::Combine(objects, Twin(rootObject));
    Mesh* combined = left.QueryComponent<MeshFilter>()->GetSharedMesh();
    ASSERT_NE(combined, nullptr);
    m_Made.push_back(combined);
    // If the filter still held the original cube, both frames would come from the same unbatched
    // path and the comparison would prove nothing.
    ASSERT_NE(combined, &cube);
    EXPECT_EQ(right.QueryComponent<MeshFilter>()->GetSharedMesh(), combined);
    EXPECT_EQ(combined->GetVertexCount(), 2 * cube.GetVertexCount());
    EXPECT_NE(left.QueryComponent<MeshRenderer>()->GetStaticBatchKey(), 0);

    const std::vector<uint8_t> batched = Render();
    // Fatal on a mismatch, since the loop below indexes both frames by the length of one.
    ASSERT_EQ(batched.size(), unbatched.size());
    int32_t differing = 0;
    int32_t worst = 0;
    for (size_t i = 0; i < batched.size(); ++i)
    {
        const int32_t difference = std::abs(int32_t(batched[i]) - int32_t(unbatched[i]));
        worst = std::max(worst, difference);
        // Counts channel bytes, not pixels, alpha included. A pair of 100 and 102 is accepted as
        // rounding, while 100 and 103 counts as differing; the largest gap is kept for the failure
        // message.
        differing += difference > 2 ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << "largest difference " << worst;
}
} // namespace
