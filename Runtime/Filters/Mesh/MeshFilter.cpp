#include "Runtime/Filters/Mesh/MeshFilter.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/RenameRegistry.h"

namespace
{
constexpr uint32_t kMeshReferenceFlags = 2048;
} // namespace

void MeshFilter::InitializeClass()
{
    RegisterFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
}

template <class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", kMeshReferenceFlags);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(MeshFilter)
