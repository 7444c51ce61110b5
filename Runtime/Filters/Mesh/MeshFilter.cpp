/*
 * Stores a game object's mesh reference and copies its ID into the MeshRenderer on the same game
 * object. SetSharedMesh pushes the ID unconditionally, while loading and the component-added
 * message go through AssignMeshToRenderer, which skips a renderer already holding that ID.
 * GetMeshInstance resolves the reference, obtains this filter's own mesh and stores it through
 * SetSharedMesh, so that filter and renderer change together.
 */
#include "Runtime/Filters/Mesh/MeshFilter.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Serialize/RenameRegistry.h"

namespace
{
constexpr uint32_t kMeshReferenceFlags = 2048;

// The mesh renderer exactly: other renderers (skinned meshes, particles) keep their own meshes.
Component* FindMeshRenderer(const Component& filter)
{
    const GameObject* gameObject = filter.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponentByClassId(MeshRenderer::kClassID) : nullptr;
}

// The one place the filter reaches its renderer; with onlyWhenChanged, a renderer that already
// holds the mesh is left alone.
void PassMeshToRenderer(Component& renderer, InstanceID mesh, bool onlyWhenChanged)
{
    auto& meshRenderer = static_cast<MeshRenderer&>(renderer);
    // IDs are compared, not resolved meshes: when only changes count, filter 120 against renderer
    // 120 makes no call, against renderer 0 it does.
    if (!onlyWhenChanged || meshRenderer.GetSharedMeshID() != mesh)
        meshRenderer.SetSharedMesh(PPtr<Mesh>(mesh));
}

void OnDidAddComponent(Object& receiver, int32_t, MessagePayload&)
{
    static_cast<MeshFilter&>(receiver).AssignMeshToRenderer();
}
} // namespace

void MeshFilter::InitializeClass()
{
    RegisterFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
    if (GetMessageHandler() != nullptr)
        RegisterClassMessageHandler(kClassID, kOnDidAddComponent, &OnDidAddComponent, 0);
}

void MeshFilter::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    AssignMeshToRenderer();
}

void MeshFilter::SetSharedMesh(InstanceID meshID)
{
    m_Mesh.SetInstanceID(meshID);
    // Forced even for an unchanged ID, so the renderer resolves it again and can pick up a mesh
    // that did not exist at the last push.
    if (Component* renderer = FindMeshRenderer(*this))
        PassMeshToRenderer(*renderer, meshID, false);
}

Mesh* MeshFilter::GetSharedMesh() const
{
    Object* object = DereferenceInstanceID(m_Mesh.GetInstanceID());
    if (object == nullptr || !IsDerivedFrom(*object, Mesh::kClassID))
        return nullptr;
    return static_cast<Mesh*>(object);
}

Mesh* MeshFilter::GetMeshInstance()
{
    Mesh* own = Mesh::GetInstanceForOwner(GetSharedMesh(), *this);
    // Equal IDs mean the filter already refers to its own mesh. With reference 50 and own mesh 71,
    // 71 is stored and pushed; the next call gets 71 back and skips this.
    if (own != nullptr && own->GetInstanceID() != m_Mesh.GetInstanceID())
        SetSharedMesh(own->GetInstanceID());
    return own;
}

void MeshFilter::AssignMeshToRenderer()
{
    if (Component* renderer = FindMeshRenderer(*this))
        PassMeshToRenderer(*renderer, m_Mesh.GetInstanceID(), true);
}

template <class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", kMeshReferenceFlags);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(MeshFilter)
