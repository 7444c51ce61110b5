#pragma once

#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/MeshFace.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// A run-time example of the modelling kit: a unit cube whose faces are picked under the pointer
// through physics ray hits. The first click on a face highlights it with a thin copy laid just in
// front; a second click on the same face pushes it 0.5 along its normal (inwards with Shift), the
// corners of the adjoining faces moving with it. A drag with the secondary button (or the primary
// with Alt) spins the cube about the origin, and an on-screen button starts over.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

class PickedFace final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PickedFace, System::Object, "Kits.MeshModelling", "PickedFace")

    static constexpr const char* kNoFaceText = "(no face)";
    static constexpr const char* kSeparator = ": ";

    PickedFace() = default;
    PickedFace(Ref<EditableMesh> mesh, Ref<MeshFace> face)
        : pickedMesh(mesh)
        , pickedFace(face)
    {
    }
    static Ref<PickedFace> Make(Ref<EditableMesh> mesh, Ref<MeshFace> face);

    MIREL_FIELD(Ref<EditableMesh>, pickedMesh);
    MIREL_FIELD(Ref<MeshFace>, pickedFace);

    bool HasMesh() const;
    bool IsComplete() const;
    bool SameAs(const Ref<PickedFace>& other) const;
    void DestroyObject();
    Ref<System::String> ToString() override;
    MIREL_METHOD(HasMesh)
    MIREL_METHOD(IsComplete)
    MIREL_METHOD(SameAs)
    MIREL_METHOD(DestroyObject)
};

class FacePickerExample final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(FacePickerExample, MirelEngine::MonoBehaviour, "Kits.MeshModelling", "FacePickerExample")

    static constexpr int32_t kShiftKey = 304;
    static constexpr int32_t kAltKey = 308;
    static constexpr float kPushStep = 0.5f;
    static constexpr float kPreviewLift = 0.01f;
    static constexpr const char* kPreviewName = "Face highlight";
    static constexpr const char* kResetText = "Reset";

    MIREL_FIELD(Ref<PickedFace>, selection);
    MIREL_FIELD(Ref<PickedFace>, previousSelection);
    MIREL_FIELD(Ref<EditableMesh>, preview);
    MIREL_FIELD(Ref<MirelEngine::Material>, previewMaterial);
    MIREL_FIELD(MirelEngine::Vector2, dragOrigin) = MirelEngine::Vector2{0.0f, 0.0f};
    MIREL_FIELD(bool, dragging) = false;
    MIREL_FIELD(float, rotateSpeed) = 100.0f;

    void Start() { ResetTarget(); }
    void Update();
    void OnGUI();
    void ResetTarget();
    bool PickFace(MirelEngine::Vector3 screenPoint);
    void RefreshPreview();
    // The two halves of Update.
    void UpdatePicking();
    void UpdateRotation();
    // The reset button's action.
    void StartOver();
};
} // namespace Kits::MeshModelling
