#include "Kits/MeshModelling/Display/OverlayDrawing.h"
#include "Kits/MeshModelling/Display/SelectionHighlighter.h"
#include "Kits/MeshModelling/EditableMesh.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Shaders/Parser/ShaderBuilder.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/RenderTexture.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "Tests/Game/Presentation/CameraEffectGLESScene.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tools/ContentBuilder/ShaderBaker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The selection highlighter's vertex squares on the real OpenGL ES device, headless: the square
// shader from the content sources, found by name as the player finds it, drawing the highlighter's
// vertex mesh through an orthographic camera.
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using camera_effect_gles::Scene;
using Mirel::ScriptRuntime::Ref;
using Kits::MeshModelling::EditableMesh;
using Kits::MeshModelling::RenderItem;
using Kits::MeshModelling::SelectionHighlighter;
using Kits::MeshModelling::VertexGroup;

constexpr int32_t kSize = 96;
// The camera shows 6 units over the frame: 16 pixels a unit.
constexpr float kPixelsPerUnit = 16.0f;

class VertexSquareGLES : public HeadlessGLESScene
{
protected:
    static void SetUpTestSuite()
    {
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
        if (!StartScene(3, kSize, kSize, kSurfaceViewport))
            return;
        ASSERT_TRUE(m_Scene.Start(*m_Device));
        m_Square = camera_effect_gles::BuildContentShader(*m_Device, "MeshModelling-VertexSquare");
        ASSERT_NE(m_Square, nullptr);
        GetScriptMapperManager()->AddShader(*m_Square, SelectionHighlighter::kSquareShaderName);
    }
    void TearDown() override
    {
        SelectionHighlighter::vertexHandleSize = m_HandleSize;
        for (int32_t id : m_Made)
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectHighLevel(object);
        if (m_Device != nullptr)
            m_Scene.Stop(*m_Device);
        if (m_Square != nullptr)
            DestroySingleObject(m_Square);
        StopScene();
    }

    template <class T>
    Ref<T> Keep(Ref<T> object)
    {
        m_Made.push_back(object->EngineObjectGetInstanceID());
        return object;
    }
    Ref<ME::GameObject> Object(const char* name)
    {
        return Keep(Ref<ME::GameObject>(SR::New<ME::GameObject>(System::String::New(name))));
    }

    // The frame of an orthographic camera at (0, 0, -10) looking along +z, as colours from the
    // bottom row.
    std::vector<ME::Color> Frame()
    {
        Ref<ME::GameObject> holder = Object("Camera");
        Ref<ME::Camera> camera = holder->AddComponent<ME::Camera>();
        Ref<ME::RenderTexture> target = Keep(Ref<ME::RenderTexture>(SR::New<ME::RenderTexture>(kSize, kSize, 24)));
        camera->set_orthographic(true);
        camera->set_orthographicSize(0.5f * float(kSize) / kPixelsPerUnit);
        camera->set_aspect(1.0f);
        camera->set_targetTexture(target);
        camera->set_clearFlags(ME::CameraClearFlags::SolidColor);
        camera->set_backgroundColor(ME::Color{0, 0, 0, 1});
        holder->get_transform()->set_position(ME::Vector3{0, 0, -10});
        camera->Render();
        Ref<ME::Texture2D> read = Keep(Ref<ME::Texture2D>(SR::New<ME::Texture2D>(kSize, kSize, ME::TextureFormat::ARGB32, false)));
        ME::RenderTexture::set_active(target);
        read->ReadPixels(ME::RectCtor(0, 0, float(kSize), float(kSize)), 0, 0, false);
        ME::RenderTexture::set_active(nullptr);
        camera->set_targetTexture(nullptr);
        const Ref<ME::Texture2D::ColorArray> pixels = read->GetPixels();
        return std::vector<ME::Color>(pixels->begin(), pixels->end());
    }

    VertexFormatScope m_VertexFormats;
    Scene m_Scene;
    Shader* m_Square = nullptr;
    std::vector<int32_t> m_Made;
    float m_HandleSize = SelectionHighlighter::vertexHandleSize;
};

// Pixels in a row (dx 1) or a column (dy 1) through (x, y) lit in the frame.
int32_t LitRun(const std::vector<ME::Color>& frame, int32_t x, int32_t y, int32_t dx, int32_t dy)
{
    int32_t lit = 0;
    for (int32_t i = 0; i < kSize; ++i)
    {
        const int32_t px = dx != 0 ? i : x;
        const int32_t py = dy != 0 ? i : y;
        if (frame[size_t(py * kSize + px)].r > 0.1f)
            ++lit;
    }
    return lit;
}

TEST_F(VertexSquareGLES, EachPositionGroupIsASquareFacingTheCameraAndTheSelectedOneIsLarger)
{
    if (m_Device == nullptr)
        return;
    // A square size of one unit: 16 pixels across, the selected one 24.
    SelectionHighlighter::vertexHandleSize = 0.25f;
    Ref<SelectionHighlighter> highlighter = Object("Highlighter")->AddComponent<SelectionHighlighter>();
    ASSERT_FALSE(highlighter->vertexMaterial.IsNull());
    ASSERT_FALSE(highlighter->vertexMaterial->get_shader().IsNull()) << "the square shader is found by name";

    // Two groups a unit and a half either side of the origin, group 1 selected, on an object
    // turned 60 degrees about y: its squares still face the camera.
    Ref<ME::GameObject> edited = Object("Edited");
    edited->get_transform()->set_rotation(ME::QuaternionEuler(0, 60, 0));
    Ref<EditableMesh> mesh = edited->AddComponent<EditableMesh>();
    Ref<EditableMesh::PositionArray> positions(EditableMesh::PositionArray::New(2));
    Ref<VertexGroup::GroupArray> groups(VertexGroup::GroupArray::New(2));
    for (int32_t i = 0; i < 2; ++i)
    {
        (*positions)[i] = ME::Vector3{i == 0 ? -3.0f : 3.0f, 0.0f, 0.0f};
        Ref<SR::ManagedArray<int32_t>> members(SR::ManagedArray<int32_t>::New(1));
        (*members)[0] = i;
        (*groups)[i] = Ref<VertexGroup>(SR::New<VertexGroup>(members));
    }
    mesh->positions = positions;
    mesh->positionGroups = groups;
    Ref<SR::ManagedArray<int32_t>> selected(SR::ManagedArray<int32_t>::New(1));
    (*selected)[0] = 1;
    mesh->selectedVertices = selected;
    Ref<RenderItem> squares = highlighter->BuildVertexMesh(mesh);
    Keep(squares->mesh);

    // Drawn where the edited object is, as the drawer draws it.
    Ref<ME::GameObject> shown = Object("Squares");
    shown->get_transform()->set_rotation(edited->get_transform()->get_rotation());
    shown->AddComponent<ME::MeshFilter>()->set_sharedMesh(squares->mesh);
    shown->AddComponent<ME::MeshRenderer>()->set_sharedMaterial(highlighter->vertexMaterial);
    const std::vector<ME::Color> frame = Frame();

    // Turned 60 degrees, x = ±3 lands at ±1.5 units: ±24 pixels from the middle.
    const int32_t middle = kSize / 2;
    struct Case
    {
        int32_t x;
        int32_t width;
        float green;
    };
    // Vertex colours times the material's grey tint.
    const Case cases[] = {{middle - 24, 16, 0.8f * 0.8f}, {middle + 24, 24, 0.2f * 0.8f}};
    for (const Case& c : cases)
    {
        const ME::Color centre = frame[size_t(middle * kSize + c.x)];
        EXPECT_NEAR(centre.r, 0.8f * (c.width == 24 ? 1.0f : 0.8f), 0.02f) << c.x;
        EXPECT_NEAR(centre.g, c.green, 0.02f) << c.x;
        EXPECT_NEAR(LitRun(frame, c.x, middle, 0, 1), c.width, 1) << "height at " << c.x;
    }
    // The two squares share the middle row: their widths add up.
    EXPECT_NEAR(LitRun(frame, 0, middle, 1, 0), 16 + 24, 2);
}
} // namespace
