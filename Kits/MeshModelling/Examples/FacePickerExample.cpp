/*
 * Turns pointer input into edits of one cube, with selection as the state that picking, rotation
 * and reset share. Start has to fill selection through ResetTarget before Update runs, because
 * both halves of Update read it without a null test. In a frame, picking comes first: a ray hit
 * becomes a mesh and a face, which is compared with previousSelection to decide between
 * highlighting and pushing. Rotation follows, and rebuilds the highlight because that is a
 * separate object that does not turn with the cube.
 */
#include "Kits/MeshModelling/Examples/FacePickerExample.h"

#include "Kits/MeshModelling/MeshMath.h"
#include "Kits/MeshModelling/Operations/MeshVertexOps.h"
#include "Kits/MeshModelling/Operations/ShapeBuilder.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Math/Ray.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Physics/MeshCollider.h"
#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/Physics/RaycastHit.h"

#include <string>

namespace Kits::MeshModelling
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}

bool Alive(const Ref<ME::Object>& object)
{
    // Asks the engine whether the object still exists, which a plain null test on the reference
    // would not settle.
    return ME::EngineObjectIsAlive(object);
}
} // namespace

// --- PickedFace ---

Ref<PickedFace> PickedFace::Make(Ref<EditableMesh> mesh, Ref<MeshFace> face)
{
    return Ref<PickedFace>(SR::New<PickedFace>(mesh, face));
}

bool PickedFace::HasMesh() const
{
    return Alive(Ref<ME::Object>(pickedMesh));
}

bool PickedFace::IsComplete() const
{
    return HasMesh() && !pickedFace.IsNull();
}

bool PickedFace::SameAs(const Ref<PickedFace>& other) const
{
    // Compares by identity, not by content. Testing other for completeness is enough, since equal
    // references make this one complete too.
    return !other.IsNull() && other->IsComplete() && other->pickedMesh.Get() == pickedMesh.Get() &&
           other->pickedFace.Get() == pickedFace.Get();
}

void PickedFace::DestroyObject()
{
    // Destroys the whole game object, not just the mesh component. The references held here are
    // left as they are.
    if (HasMesh())
        ME::Object::Destroy(Ref<ME::Object>(pickedMesh->get_gameObject()), 0.0f);
}

Ref<System::String> PickedFace::ToString()
{
    // The face is tested first because a selection fresh from ResetTarget has a mesh but no face.
    if (pickedFace.IsNull())
        return Text(kNoFaceText);
    return Text(pickedMesh->get_name()->ToUTF8() + kSeparator + pickedFace->Text());
}

// --- FacePickerExample ---

void FacePickerExample::ResetTarget()
{
    Ref<EditableMesh> cube = ShapeBuilder::BuildCube(ME::Vector3{1.0f, 1.0f, 1.0f});
    // Non-convex: a hit's triangle index then names a triangle of the engine mesh's own list.
    cube->get_gameObject()->AddComponent<ME::MeshCollider>()->set_convex(false);
    // A mesh without a face can already be rotated but not pushed. previousSelection may still
    // name the old cube; it differs from the new one, so the next click highlights.
    selection = PickedFace::Make(cube, Ref<MeshFace>());
}

bool FacePickerExample::PickFace(ME::Vector3 screenPoint)
{
    // A miss, or a hit on an object without an EditableMesh, leaves the selection alone. Beyond
    // those two tests both of its fields are overwritten, whatever the face search returns.
    ME::RaycastHit hit{};
    if (!ME::Physics::Raycast(ME::Camera::get_main()->ScreenPointToRay(screenPoint), hit))
        return false;
    Ref<EditableMesh> mesh = hit.get_collider()->get_gameObject()->GetComponent<EditableMesh>();
    if (mesh.IsNull())
        return false;
    Ref<ME::Mesh::IndexArray> all = mesh->CurrentMesh()->get_triangles();
    const int32_t k = hit.get_triangleIndex();
    Ref<ME::Mesh::IndexArray> triangle(ME::Mesh::IndexArray::New(3));
    // The index list holds three entries per triangle, so triangle 4 sits at entries 12, 13 and
    // 14.
    for (int32_t i = 0; i < 3; ++i)
        (*triangle)[i] = (*all)[3 * k + i];
    selection->pickedMesh = mesh;
    Ref<MeshFace> face;
    const bool found = MeshVertexOps::FindFaceByTriangle(mesh, triangle, face);
    selection->pickedFace = face;
    return found;
}

void FacePickerExample::RefreshPreview()
{
    Ref<EditableMesh> mesh = selection->pickedMesh;
    // The preview mesh holds just this face's corners, so its indices must count from zero instead
    // of pointing into the source mesh. Working on a copy keeps the picked face's own indices
    // intact.
    Ref<MeshFace> copy = MeshFace::CopyOf(selection->pickedFace);
    copy->ShiftToZero();
    Ref<EditableMesh::PositionArray> positions =
        MeshVertexOps::GetWorldPositions(mesh, selection->pickedFace->uniqueIndices);
    // Normalizing first makes the gap 0.01 in world units whatever the size of the face. Without
    // the gap the two surfaces would coincide.
    const ME::Vector3 lift = ME::Vector3NormalizeStatic(MeshMath::Normal(positions)) * kPreviewLift;
    for (ME::Vector3& position : *positions)
        position = ME::Vector3Add(position, lift);
    // The old highlight goes before its reference is replaced, so highlights do not pile up. The
    // test also covers the first call, when there is none yet.
    if (Alive(Ref<ME::Object>(preview)))
        ME::Object::Destroy(Ref<ME::Object>(preview->get_gameObject()), 0.0f);
    Ref<MeshFace::FaceArray> faces(MeshFace::FaceArray::New(1));
    (*faces)[0] = copy;
    preview = EditableMesh::CreateFromPositionsAndFaces(positions, faces);
    preview->SetShapeName(Text(kPreviewName));
    Ref<MeshFace::FaceList> list(MeshFace::FaceList::New());
    list->Add(copy);
    EditableMesh::SetFacesMaterial(list, previewMaterial);
    preview->BuildMesh();
    preview->RefreshMesh();
}

void FacePickerExample::Update()
{
    UpdatePicking();
    UpdateRotation();
}

void FacePickerExample::UpdatePicking()
{
    // PickFace comes last because it changes the selection: the earlier tests must rule out frames
    // without a release, and releases with Alt held, which belong to rotation.
    if (!ME::Input::GetMouseButtonUp(0) || ME::Input::GetKey(kAltKey) || !PickFace(ME::Input::get_mousePosition()))
        return;
    if (!selection->IsComplete())
        return;
    if (!selection->SameAs(previousSelection))
    {
        // A new object is needed because PickFace rewrites selection in place. Storing selection
        // itself would make the next comparison succeed for whichever face was clicked.
        previousSelection = PickedFace::Make(selection->pickedMesh, selection->pickedFace);
        RefreshPreview();
        return;
    }
    // The highlighted face again: push it along its own normal, its corners' groups with it.
    Ref<EditableMesh> mesh = selection->pickedMesh;
    Ref<MeshFace> face = selection->pickedFace;
    const ME::Vector3 normal = MeshMath::Normal(mesh->PositionsAt(face->uniqueIndices));
    // For a normal along (0, 1, 0) the corners move by (0, 0.5, 0), or by (0, -0.5, 0) with the
    // shift key held.
    const float step = ME::Input::GetKey(kShiftKey) ? -kPushStep : kPushStep;
    MeshVertexOps::TranslateVertices(mesh, face->uniqueIndices, ME::Vector3NormalizeStatic(normal) * step);
    mesh->RefreshMesh();
    RefreshPreview();
}

void FacePickerExample::UpdateRotation()
{
    if (!selection->HasMesh())
        return;
    const ME::Vector3 pointer = ME::Input::get_mousePosition();
    if (ME::Input::GetMouseButtonDown(1) || (ME::Input::GetMouseButtonDown(0) && ME::Input::GetKey(kAltKey)))
    {
        // The origin stays at the press point for the whole drag. Pressing at (100, 100) and
        // moving to (60, 100) gives a delta of (40, 0), hence a turn about the y axis that goes on
        // while the pointer rests there.
        dragOrigin = ME::Vector2{pointer.x, pointer.y};
        dragging = true;
    }
    if (dragging)
    {
        // The drag only picks the axis; the speed is constant.
        const ME::Vector2 delta{dragOrigin.x - pointer.x, dragOrigin.y - pointer.y};
        selection->pickedMesh->get_transform()->TransformRotateAround(
            ME::Vector3Zero(), ME::Vector3{delta.y, delta.x, 0.0f}, rotateSpeed * ME::Time::get_deltaTime());
        // The highlight was built from world positions, so it has to be rebuilt after the cube has
        // turned.
        if (selection->IsComplete())
            RefreshPreview();
    }
    if (ME::Input::GetMouseButtonUp(1) || ME::Input::GetMouseButtonUp(0))
        dragging = false;
}

void FacePickerExample::OnGUI()
{
    // GUI y runs downwards, so on a screen 600 high the button covers y 575 to 595, near the
    // bottom left corner.
    if (ME::GUI::Button(ME::RectCtor(5.0f, float(ME::Screen::get_height()) - 25.0f, 80.0f, 20.0f), Text(kResetText)))
        StartOver();
}

void FacePickerExample::StartOver()
{
    // Must come before ResetTarget, which replaces selection and with it the reference to the old
    // cube.
    selection->DestroyObject();
    if (!preview.IsNull())
        ME::Object::Destroy(Ref<ME::Object>(preview->get_gameObject()), 0.0f);
    ResetTarget();
}
} // namespace Kits::MeshModelling
