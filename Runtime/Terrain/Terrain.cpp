#include "Runtime/Terrain/Terrain.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Terrain/TerrainData.h"

TerrainData* Terrain::GetTerrainData() const
{
    Object* object = DereferenceInstanceID(m_TerrainData.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, TerrainData::kClassID) ? static_cast<TerrainData*>(object)
                                                                              : nullptr;
}

void Terrain::SetTerrainData(TerrainData* data)
{
    m_TerrainData.SetInstanceID(data != nullptr ? data->GetInstanceID() : 0);
}

void Terrain::HandleDataChanged(uint32_t flags)
{
    // No renderer exists yet, so a reset has nothing to drop and the rest waits.
    if ((flags & kRenderersReset) != 0)
        return;
    m_PendingChangeFlags |= flags;
}

template <class TransferFunction>
void Terrain::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_TerrainData, "m_TerrainData", 0);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Terrain)
