/*
 * Renders cameras without a window and checks which of them the overlay drawers draw into. The
 * engine's immediate draw calls are replaced by functions that append the current camera's name to
 * a shared list, and setting a material pass is replaced by one that always succeeds. The fixture
 * supplies a recording graphics device and, where missing, a camera manager and a job system. The
 * test then renders a scene camera and an overlay camera and compares the list with the expected
 * names.
 */
#include "Kits/MeshModelling/Display/OverlayDrawing.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector3.h"
#include "Tests/Kits/MeshModelling/MeshModellingTestSupport.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mesh_test::overlay_frame
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Kits::MeshModelling::DebugLineDrawer;
using Kits::MeshModelling::OverlayCamera;
using Kits::MeshModelling::RenderItem;
using Kits::MeshModelling::RenderItemDrawer;
using ME::Vector3;

// The cameras that drew a line mesh at once, by name, in call order.
std::vector<std::string> g_DrawnBy;

// Stands in for the draw call that takes a position and rotation. It logs the bare camera name,
// while the matrix variant below adds the sub-mesh index, so an entry shows which call was made.
void RecordDrawMeshNow(System::Object*, const SR::BindingVector3*, const SR::BindingQuaternion*, int32_t)
{
    g_DrawnBy.push_back(ME::Camera::get_current()->get_name()->ToUTF8());
}

void RecordDrawMeshNowMatrix(System::Object*, const SR::BindingMatrix4x4*, int32_t subMesh)
{
    g_DrawnBy.push_back(ME::Camera::get_current()->get_name()->ToUTF8() + " " + std::to_string(subMesh));
}

// The line material has no drawable shader on a recording device: its pass is taken as set.
int32_t AcceptPass(System::Object*, int32_t)
{
    // A non-zero result counts as success, so the drawers go on to the draw call instead of
    // skipping the mesh.
    return 1;
}

// A headless frame on a recording device: each camera renders, and the drawers' render callbacks
// draw only into the overlay camera.
class OverlayFrameTest : public MeshKitTest
{
protected:
    static void SetUpTestSuite()
    {
        // The three replacements apply to the whole process, so they are registered once for the
        // suite, before the assemblies are opened.
        SR::RegisterInternalCall("MirelEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow1(MirelEngine.Mesh,"
                                 "MirelEngine.Vector3&,MirelEngine.Quaternion&,System.Int32)",
                                 &RecordDrawMeshNow);
        SR::RegisterInternalCall("MirelEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2(MirelEngine.Mesh,"
                                 "MirelEngine.Matrix4x4&,System.Int32)",
                                 &RecordDrawMeshNowMatrix);
        SR::RegisterInternalCall("MirelEngine.Material::SetPass(System.Int32)", &AcceptPass);
        OpenAssemblies();
    }
    void SetUp() override
    {
        MeshKitTest::SetUp();
        SetGfxDevice(&m_Device);
        // Another fixture in the same process may already have created these. The flags record
        // what this one made, so that TearDown releases nothing it does not own.
        m_OwnCameras = GetCameraManagerPtr() == nullptr;
        if (m_OwnCameras)
            CreateCameraManager();
        m_OwnJobs = GetJobSystem() == nullptr;
        if (m_OwnJobs)
            CreateJobSystemWithWorkerCount(2, "Culling", "Culling worker");
        // The list is global and would otherwise keep the entries of an earlier test.
        g_DrawnBy.clear();
    }
    void TearDown() override
    {
        // The base clears up first, while the device, cameras and jobs still exist. The rest then
        // goes in reverse order of creation, and the device pointer is reset before the member it
        // refers to is destroyed.
        MeshKitTest::TearDown();
        if (m_OwnJobs)
            DestroyJobSystem();
        if (m_OwnCameras)
            ReleaseCameraManager();
        SetGfxDevice(nullptr);
    }
    Ref<ME::Camera> MakeCamera(const char* name, int32_t hideFlags)
    {
        Ref<ME::GameObject> object = MakeGameObject(name);
        object->set_hideFlags(ME::HideFlags(hideFlags));
        object->get_transform()->set_position(Vector3{0.0f, 0.0f, -10.0f});
        return object->AddComponent<ME::Camera>();
    }

    RecordingGfxDevice m_Device;
    bool m_OwnCameras = false;
    bool m_OwnJobs = false;
};

TEST_F(OverlayFrameTest, LinesAndRenderItemsAreDrawnOnlyIntoTheOverlayCamera)
{
    Ref<ME::Camera> scene = MakeCamera("Main Camera", 0);
    Ref<ME::Camera> overlay = MakeCamera(OverlayCamera::kName, OverlayCamera::kRequiredFlags);
    Ref<DebugLineDrawer> drawer = DebugLineDrawer::Instance();
    // Points 0 and 2 keep their zero default, so the two lines run from the origin to (1, 0, 0)
    // and to (0, 1, 0).
    Ref<DebugLineDrawer::PointArray> points(DebugLineDrawer::PointArray::New(4));
    (*points)[1] = Vector3{1.0f, 0.0f, 0.0f};
    (*points)[3] = Vector3{0.0f, 1.0f, 0.0f};
    Ref<DebugLineDrawer::ColorArray> colors(DebugLineDrawer::ColorArray::New(1));
    (*colors)[0] = ME::Color{1.0f, 1.0f, 1.0f, 1.0f};
    drawer->DrawLines(points, colors);
    // A second call makes a second mesh, so the overlay camera should draw twice: one entry per
    // mesh, not per line.
    drawer->DrawLines(points, colors);

    scene->Render();
    EXPECT_TRUE(g_DrawnBy.empty());
    overlay->Render();
    EXPECT_EQ(g_DrawnBy, (std::vector<std::string>{OverlayCamera::kName, OverlayCamera::kName}));

    // Cleared lines are drawn no more.
    drawer->ClearLines();
    g_DrawnBy.clear();
    overlay->Render();
    EXPECT_TRUE(g_DrawnBy.empty());
    // The line drawer is destroyed before the second half, so that any later entry can come only
    // from the render items.
    ME::Object::DestroyImmediate(Ref<ME::Object>(drawer->get_gameObject()), false);

    // The render items of the selection display: each sub-mesh with its material, in the overlay
    // camera only.
    Ref<RenderItemDrawer> items = AddScript<RenderItemDrawer>(MakeGameObject("Items"));
    Ref<ME::Mesh> mesh(SR::New<ME::Mesh>());
    mesh->set_vertices(points);
    // Two sub-meshes should give two draws, logged with the suffixes 0 and 1.
    mesh->set_subMeshCount(2);
    Ref<ME::Material> material(SR::New<ME::Material>(Ref<ME::Shader>()));
    items->drawList->Add(RenderItem::Create(mesh, material));
    g_DrawnBy.clear();
    // Both cameras render into the same list without a reset between them, so a draw into the
    // scene camera would show up as an extra entry.
    scene->Render();
    overlay->Render();
    const std::string name = OverlayCamera::kName;
    EXPECT_EQ(g_DrawnBy, (std::vector<std::string>{name + " 0", name + " 1"}));
}
} // namespace
} // namespace mesh_test::overlay_frame
