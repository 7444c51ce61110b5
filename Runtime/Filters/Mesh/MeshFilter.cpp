#include "Runtime/Filters/Mesh/MeshFilter.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/DuplicateObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/RenameRegistry.h"

#include <string>

namespace
{
constexpr uint32_t kMeshReferenceFlags = 2048;
} // namespace

void MeshFilter::InitializeClass()
{
    RegisterFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
}

Mesh* MeshFilter::GetSharedMesh() const
{
    Object* object = DereferenceInstanceID(m_Mesh.GetInstanceID());
    if (object == nullptr || !IsDerivedFrom(*object, Mesh::kClassID))
        return nullptr;
    return static_cast<Mesh*>(object);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* shared = GetSharedMesh();
    if (shared == nullptr || shared->GetInstanceID() == m_OwnMesh)
        return shared;
    const std::string name = std::string(shared->GetName()) + " Instance";
    auto* copy = static_cast<Mesh*>(DuplicateObject(*shared));
    copy->SetName(name.c_str());
    m_OwnMesh = copy->GetInstanceID();
    SetSharedMesh(m_OwnMesh);
    return copy;
}

template <class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", kMeshReferenceFlags);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(MeshFilter)
