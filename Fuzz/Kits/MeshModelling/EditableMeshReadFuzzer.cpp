// Reads the input as the stored model of an editable mesh, as a scene load does, onto a component of
// an inactive object with a mesh filter and renderer, then wakes the object, which rebuilds the
// missing mesh from the model. First byte: bit 0 the byte-swapped read; bit 1 reads the stored
// model of two quads (written at start-up) with the rest of the input laid over it by exclusive or,
// so that the damage meets the model's own counts and indices. Whatever the bytes, waking raises
// nothing, and a mesh that is built indexes only its own vertices.
#include "Fuzz/Kits/StoredScriptObject.h"
#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/MeshDefaults.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"

#include <cstdint>

namespace editable_mesh_fuzz
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Kits::MeshModelling::EditableMesh;
using SR::Ref;

dynamic_array<uint8_t>* s_Model = nullptr;

Ref<ME::GameObject> MakeObject()
{
    ::GameObject& made = CreateGameObjectFromScript("Loaded");
    Ref<ME::GameObject> object = Ref<ME::GameObject>::FromObject(ObjectToScriptingObject(&made));
    object->SetActive(false);
    object->AddComponent(SR::TypeOf<ME::MeshFilter>());
    object->AddComponent(SR::TypeOf<ME::MeshRenderer>());
    return object;
}

void CheckMesh(const Ref<EditableMesh>& editable)
{
    Ref<ME::Mesh> mesh = editable->CurrentMesh();
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(mesh.Get())))
        return;
    const int32_t vertices = mesh->get_vertexCount();
    for (int32_t sub = 0; sub < mesh->get_subMeshCount(); ++sub)
        for (int32_t index : *mesh->GetTriangles(sub))
            fuzz::Require(index >= 0 && index < vertices);
}

void WriteTwoQuads()
{
    Ref<EditableMesh::PositionArray> positions = EditableMesh::PositionArray::New(8);
    const ME::Vector3 corners[8] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                    {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
    for (int32_t i = 0; i < 8; ++i)
        (*positions)[i] = corners[i];
    Ref<EditableMesh> made = EditableMesh::CreateFromQuads(positions);
    fuzz::Require(!made.IsNull());
    s_Model = fuzz::KeepStoredFields(made.Get());
    ME::Object::DestroyImmediate(Ref<ME::Object>(made->get_gameObject().Get()), false);
}
} // namespace editable_mesh_fuzz

using namespace editable_mesh_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartGameScripts(argc, argv, "EditableMeshReadFuzz");
    fuzz::StartKitScripts({EditableMesh::StaticClass(), Kits::MeshModelling::MeshEntity::StaticClass()});
    // Colliders are fitted to the built mesh: a physics manager in its slot.
    auto* physics = static_cast<PhysicsManager*>(ProduceObject(PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    fuzz::Require(physics != nullptr);
    SetGlobalManager(kManagerPhysicsManager, physics);
    physics->InitializeAfterLoad(0);
    try
    {
        WriteTwoQuads();
    }
    catch (const SR::ManagedException& raised)
    {
        fuzz::FailOnRaised(raised);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const dynamic_array<uint8_t> input = fuzz::InputOrOverlay(data, size, (selector & 2) != 0, *s_Model);
    Ref<ME::GameObject> object;
    try
    {
        object = MakeObject();
        Ref<EditableMesh> editable = SR::RefCast<EditableMesh>(object->AddComponent(SR::TypeOf<EditableMesh>()));
        fuzz::Require(!editable.IsNull());
        fuzz::ReadScriptFields(editable.Get(), input, (selector & 1) != 0);
        object->SetActive(true);
        CheckMesh(editable);
    }
    catch (const SR::ManagedException& raised)
    {
        fuzz::FailOnRaised(raised);
    }
    ME::Object::DestroyImmediate(Ref<ME::Object>(object.Get()), false);
    return 0;
}
