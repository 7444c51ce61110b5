/*
 * Lets the user choose a shape in a window and drop copies of it into the scene. OnGUI draws the
 * window and stores its rectangle; Update reads that rectangle to tell clicks on the window from
 * clicks on the scene. A scene click goes through MakeShape, which returns an unplaced object, and
 * Update then places it, turns it, adds the rigid body and records it in spawnedObjects. That list
 * is what the clear button works from, so an object left out of it would survive clearing.
 */
#include "Kits/MeshModelling/Examples/ShapeSpawnerExample.h"

#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/MeshFace.h"
#include "Kits/MeshModelling/Operations/ShapeBuilder.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/IMGUI/GUILayout.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/MeshCollider.h"
#include "ScriptAPI/Physics/Rigidbody.h"

namespace Kits::MeshModelling
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

const ME::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// The order must match the values of SpawnShape, because DrawWindow uses one index both for the
// name and for the enum value.
const char* const kShapeNames[] = {"Prefab", "Cube", "Cylinder", "Pipe"};
} // namespace

void ShapeSpawnerExample::Start()
{
    // A prefab without an EditableMesh is not offered as the first choice, though its button can
    // still select it.
    if (prefab->GetComponent<EditableMesh>().IsNull())
        selectedShape = SpawnShape::Cube;
}

void ShapeSpawnerExample::OnGUI()
{
    Ref<ME::WindowFunction> contents(ME::WindowFunction::Bind<&ShapeSpawnerExample::DrawWindow>(
        Ref<ShapeSpawnerExample>(this)));
    // The returned rectangle includes any dragging. Without storing it the window would jump back
    // to its old place on the next pass.
    windowRect = ME::GUI::Window(0, windowRect, contents, Text(kWindowTitle));
}

void ShapeSpawnerExample::DrawWindow(int32_t)
{
    // The top 20 units act as the drag handle. The width is far beyond the window's 300, so the
    // strip spans it even if the window grows.
    ME::GUI::DragWindow(ME::RectCtor(0.0f, 0.0f, 20000.0f, 20.0f));
    ME::GUILayout::BeginRow();
    for (int32_t i = 0; i < 4; ++i)
    {
        // The colour applies to whatever is drawn next, so it is set back to white after the
        // button. A click takes effect below the test, so the green moves to the new choice on the
        // next pass.
        if (i == int32_t(selectedShape))
            ME::GUI::set_color(ME::Color{0.0f, 1.0f, 0.0f, 1.0f});
        if (ME::GUILayout::Button(Text(kShapeNames[i])))
            selectedShape = SpawnShape(i);
        ME::GUI::set_color(kWhite);
    }
    ME::GUI::set_color(ME::Color{1.0f, 0.0f, 0.0f, 1.0f});
    if (ME::GUILayout::Button(Text(kClearText)))
        ClearSpawned();
    ME::GUI::set_color(kWhite);
    ME::GUILayout::Label(Text(kHintText));
    ME::GUILayout::EndRow();
}

void ShapeSpawnerExample::ClearSpawned()
{
    for (int32_t i = 0; i < spawnedObjects->get_Count(); ++i)
        ME::Object::Destroy(Ref<ME::Object>(spawnedObjects->get_Item(i)), 0.0f);
    // Destroying the objects does not shorten the list, so it is emptied separately; otherwise the
    // next clearing would go over destroyed objects again.
    spawnedObjects->Clear();
}

void ShapeSpawnerExample::Update()
{
    const ME::Vector3 pointer = ME::Input::get_mousePosition();
    // Recorded ahead of the early returns, so it stays current while the pointer is over the
    // window or no button is released.
    pointerPosition = ME::Vector2{pointer.x, pointer.y};
    // The window's rectangle is in GUI space, whose y runs down from the top.
    if (windowRect.RectContains(ME::Vector2{pointer.x, float(ME::Screen::get_height()) - pointer.y}))
        return;
    if (!ME::Input::GetMouseButtonUp(0))
        return;
    Ref<ME::Camera> camera = ME::Camera::get_main();
    const float depth = camera->get_transform()->get_position().x;
    const ME::Vector3 at = camera->ScreenToWorldPoint(ME::Vector3{pointer.x, pointer.y, depth});
    Ref<ME::GameObject> made = MakeShape();
    if (made.IsNull())
        return;
    Ref<ME::Transform> transform = made->get_transform();
    transform->set_position(at);
    // Three separate statements fix the order of the random draws. As arguments of one call they
    // could be evaluated in any order, and a seeded run could differ between compilers.
    const float x = ME::Random::Range(0.0f, 360.0f);
    const float y = ME::Random::Range(0.0f, 360.0f);
    const float z = ME::Random::Range(0.0f, 360.0f);
    transform->set_localRotation(ME::QuaternionEuler(x, y, z));
    // The body is added after placing and turning, so it starts from the final pose. The built
    // shapes already have their colliders from MakeShape; a prefab has to bring its own.
    made->AddComponent<ME::Rigidbody>();
    spawnedObjects->Add(made);
}

Ref<ME::GameObject> ShapeSpawnerExample::MakeShape()
{
    switch (selectedShape)
    {
        case SpawnShape::Prefab:
        {
            // The pose given here is provisional, since Update overwrites both position and
            // rotation.
            Ref<ME::Object> clone = ME::Object::ObjectInstantiateAt(Ref<ME::Object>(prefab), ME::Vector3Zero(),
                                                                    ME::QuaternionIdentity());
            Ref<ME::GameObject> object = SR::RefCast<ME::GameObject>(Ref<System::Object>(clone));
            // The cast yields null for an object of another type, which is raised as an exception
            // here instead of passing for a value without a shape.
            if (object.IsNull())
                SR::Raise<System::InvalidCastException>("Specified cast is not valid.");
            return object;
        }
        case SpawnShape::Cube:
        {
            Ref<EditableMesh> cube = ShapeBuilder::BuildCube(ME::Vector3{1.0f, 1.0f, 1.0f});
            const ME::Color faceColors[] = {
                {0.0f, 1.0f, 0.0f, 1.0f},         {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 1.0f, 1.0f},
                {0.0f, 0.0f, 1.0f, 1.0f},         {1.0f, 0.92156863f, 0.015686275f, 1.0f},
                {1.0f, 0.0f, 1.0f, 1.0f},
            };
            Ref<EditableMesh::ColorArray> colors(EditableMesh::ColorArray::New(cube->VertexCount()));
            // Colours are stored per vertex, so a face shows one flat colour only if it shares no
            // vertex index with another; a shared vertex would keep the colour of the later face.
            // The remainder keeps the index within the six colours, so face 6 would be green
            // again.
            for (int32_t i = 0; i < cube->FaceCount(); ++i)
                for (int32_t vertex : *(*cube->faces)[i]->uniqueIndices)
                    (*colors)[vertex] = faceColors[i % 6];
            cube->SetVertexColors(colors);
            cube->RefreshMesh();
            // A box to land on; the mesh shapes get convex mesh colliders instead.
            cube->get_gameObject()->AddComponent<ME::BoxCollider>();
            return cube->get_gameObject();
        }
        case SpawnShape::Cylinder:
        {
            Ref<EditableMesh> cylinder = ShapeBuilder::BuildCylinder(12, 0, 0.7f, 0.5f);
            cylinder->get_gameObject()->AddComponent<ME::MeshCollider>()->set_convex(true);
            return cylinder->get_gameObject();
        }
        case SpawnShape::Pipe:
        {
            Ref<EditableMesh> pipe = ShapeBuilder::BuildPipe(8, 0, 1.0f, 1.0f, 0.3f);
            // A convex collider closes the bore: other bodies rest on the pipe's open end instead
            // of falling through it.
            pipe->get_gameObject()->AddComponent<ME::MeshCollider>()->set_convex(true);
            return pipe->get_gameObject();
        }
    }
    // Reached only when selectedShape holds a number outside the enum, since the four cases
    // return. Update treats the null as nothing to spawn.
    return Ref<ME::GameObject>();
}
} // namespace Kits::MeshModelling
