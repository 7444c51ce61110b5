#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/StaticBatchingUtility.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tests/TestSupport/LogCapture.h"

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

constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 64;
constexpr int64_t kStandardPathID = 200;

class StaticBatchGLESTest : public HeadlessGLESScene
{
protected:
    static void SetUpTestSuite()
    {
        StartSceneSuite();
        StartScreen(kWidth, kHeight);
        CreateCameraManager();
        s_OwnJobs = GetJobSystem() == nullptr;
        if (s_OwnJobs)
            CreateJobSystemWithWorkerCount(2, "Culling", "Culling worker");
    }
    static void TearDownTestSuite()
    {
        if (s_OwnJobs)
            DestroyJobSystem();
        ReleaseCameraManager();
        ReleaseScreenManager();
        StopSceneSuite();
    }
    void SetUp() override
    {
        if (!StartScene(3, kWidth, kHeight, kSurfaceViewport))
            return;
        m_CameraObject = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        m_Camera = m_CameraObject->QueryComponent<Camera>();
        RenderSurfaceBase* const colors[1] = {m_Color};
        ASSERT_TRUE(m_Camera->SetTargetBuffers(0, 1, colors, m_Depth, nullptr));
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        m_Camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.2f, 1.0f));
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            SetGlobalManager(kManagerRenderSettings, nullptr);
            for (auto object = m_Objects.rbegin(); object != m_Objects.rend(); ++object)
                DestroyObjectHighLevel(*object);
            DestroyObjectHighLevel(m_CameraObject);
            for (auto made = m_Made.rbegin(); made != m_Made.rend(); ++made)
                DestroySingleObject(*made);
            DestroySingleObject(Mirel::Material::GetInternalDefaultMaterial());
            DestroyTempBufferPool();
            LogCapture capture;
            m_Device->SetBackBufferActive();
        }
        StopScene();
    }

    // A unit cube, each face counter-clockwise seen from outside, with normals and coordinates.
    Mesh& MakeCube()
    {
        auto* cube = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(cube);
        std::vector<Vector3f> positions, normals;
        std::vector<float> uv;
        std::vector<int32_t> triangles;
        const Vector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int32_t a = 0; a < 3; ++a)
            for (float sign : {-1.0f, 1.0f})
            {
                const Vector3f n = axes[a] * sign;
                const Vector3f u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
                const int32_t first = int32_t(positions.size());
                for (const auto& c : {std::array<float, 2>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
                {
                    positions.push_back(n * 0.5f + u * (0.5f * c[0]) + v * (0.5f * c[1]));
                    normals.push_back(n);
                    uv.push_back(0.5f + 0.5f * c[0]);
                    uv.push_back(0.5f + 0.5f * c[1]);
                }
                const int32_t quad[6] = {0, 1, 2, 0, 2, 3};
                const int32_t flipped[6] = {0, 2, 1, 0, 3, 2};
                for (int32_t i : (sign < 0 ? flipped : quad))
                    triangles.push_back(first + i);
            }
        cube->SetVertices(positions.data(), uint32_t(positions.size()));
        cube->SetNormals(normals.data(), uint32_t(normals.size()));
        cube->SetUV(0, uv.data(), uint32_t(positions.size()));
        EXPECT_TRUE(cube->SetTrianglesFromScript(triangles.data(), uint32_t(triangles.size()), 0));
        return *cube;
    }

    // The standard material in the colour, over a white texture of the test's own (this device
    // has no built-in textures).
    Mirel::Material& MakeMaterial(Shader& shader, const float (&colour)[4])
    {
        if (m_White == nullptr)
        {
            m_White = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            m_Made.push_back(m_White);
            EXPECT_TRUE(m_White->Resize(2, 2, kTexFormatRGBA32, 0, 1, -1, nullptr));
            ImageBuffer texels;
            EXPECT_TRUE(m_White->GetWritableImage(texels, 0, 0));
            for (int32_t y = 0; y < 2; ++y)
                std::fill_n(texels.GetRowPtr(y), 2 * 4, uint8_t(255));
            m_White->UploadTexture(false);
        }
        Mirel::Material* material = Mirel::Material::CreateMaterial(shader, 0);
        m_Made.push_back(material);
        material->SetVector(GetPropertyID("_Color"), colour);
        material->SetTexture(GetPropertyID("_MainTex"), m_White);
        return *material;
    }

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
        EXPECT_TRUE(ReadPixels(pixels, kWidth, kHeight));
        return pixels;
    }

    static Ref<ME::GameObject> Twin(GameObject& object)
    {
        return Ref<ME::GameObject>::FromObject(ObjectToScriptingObject(&object));
    }

    VertexFormatScope m_VertexFormats;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    Texture2D* m_White = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<Object*> m_Made;
    static inline bool s_OwnJobs = false;
};

TEST_F(StaticBatchGLESTest, TwoBatchedCubesReadBackThePixelsOfTheUnbatchedOnes)
{
    if (m_Device == nullptr)
        return;
    Shader* standard = LoadBuiltinShader(kStandardPathID);
    ASSERT_NE(standard, nullptr);
    m_Made.insert(m_Made.begin(), standard);
    ASSERT_TRUE(standard->IsSupported());

    auto* settings =
        static_cast<RenderSettings*>(ProduceObject(RenderSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(settings);
    SetGlobalManager(kManagerRenderSettings, settings);
    settings->SetAmbientLight(ColorRGBAf(0.2f, 0.25f, 0.1f, 1.0f));
    GameObject& lightObject = CreateGameObject("Light", "Transform", "Light", nullptr);
    m_Objects.push_back(&lightObject);
    Light& light = *lightObject.QueryComponent<Light>();
    light.GetWritableLightData().m_Type = kLightDirectional;
    light.UpdateDerivedData();
    light.SetColor(ColorRGBAf(0.8f, 0.7f, 0.6f, 1.0f));
    lightObject.GetTransform().SetRotation(EulerToQuaternion(Vector3f(0.4f, 0.3f, 0.0f)));

    // Two cubes of one material, turned and placed apart, the second partly behind the first.
    const float colour[4] = {0.9f, 0.5f, 0.3f, 1.0f};
    Mirel::Material& material = MakeMaterial(*standard, colour);
    Mesh& cube = MakeCube();
    GameObject& left = MakeCubeObject("Left", cube, material, Vector3f(-0.7f, 0.1f, 3.0f), Vector3f(0.3f, 0.5f, 0.0f));
    GameObject& right = MakeCubeObject("Right", cube, material, Vector3f(0.6f, -0.2f, 3.5f), Vector3f(-0.2f, 1.1f, 0.4f));
    const std::vector<uint8_t> unbatched = Render();

    // The cubes show: many pixels are not the background.
    int32_t drawn = 0;
    for (size_t i = 0; i < unbatched.size(); i += 4)
        drawn += (unbatched[i] > 20 || unbatched[i + 1] > 20) ? 1 : 0;
    EXPECT_GT(drawn, kWidth * kHeight / 8);

    // Batched under a root that is moved and turned: the combined mesh lies in the root's space
    // and is drawn with the root's matrix.
    GameObject& rootObject = CreateGameObject("Root", "Transform", nullptr);
    m_Objects.insert(m_Objects.begin(), &rootObject);
    rootObject.GetTransform().SetPosition(Vector3f(0.5f, 0.25f, 1.0f));
    rootObject.GetTransform().SetRotation(EulerToQuaternion(Vector3f(0.0f, 0.6f, 0.0f)));
    Ref<System::TypeArrayOf<ME::GameObject>> objects = System::TypeArrayOf<ME::GameObject>::New(2);
    (*objects)[0] = Twin(left);
    (*objects)[1] = Twin(right);
    ME::StaticBatchingUtility::Combine(objects, Twin(rootObject));
    Mesh* combined = left.QueryComponent<MeshFilter>()->GetSharedMesh();
    ASSERT_NE(combined, nullptr);
    m_Made.push_back(combined);
    ASSERT_NE(combined, &cube);
    EXPECT_EQ(right.QueryComponent<MeshFilter>()->GetSharedMesh(), combined);
    EXPECT_EQ(combined->GetVertexCount(), 2 * cube.GetVertexCount());
    EXPECT_NE(left.QueryComponent<MeshRenderer>()->GetStaticBatchKey(), 0);

    const std::vector<uint8_t> batched = Render();
    ASSERT_EQ(batched.size(), unbatched.size());
    int32_t differing = 0;
    int32_t worst = 0;
    for (size_t i = 0; i < batched.size(); ++i)
    {
        const int32_t difference = std::abs(int32_t(batched[i]) - int32_t(unbatched[i]));
        worst = std::max(worst, difference);
        differing += difference > 2 ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << "largest difference " << worst;
}
} // namespace
