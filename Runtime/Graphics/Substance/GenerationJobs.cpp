#include "Runtime/Graphics/Substance/GenerationJobs.h"

#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/Substance/ProceduralMaterialData.h"
#include "Runtime/Graphics/Substance/SubstanceSystem.h"

namespace
{
void CopyBlock(const ProceduralMaterialData& source, ProceduralMaterialData& destination)
{
    // References first, so that refreshing a snapshot from its own material never drops the last one.
    if (source.holder != nullptr)
        source.holder->references.fetch_add(1);
    if (source.packageData != nullptr)
        source.packageData->AddReference();
    if (destination.holder != nullptr)
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->ReleaseHolder(destination.holder);
    SubstancePackageData::Release(destination.packageData);
    destination.instanceID = source.instanceID;
    destination.holder = source.holder;
    destination.packageData = source.packageData;
    destination.m_PrototypeName = source.m_PrototypeName;
    destination.m_Flags = source.m_Flags;
    destination.m_Inputs = source.m_Inputs;
    destination.imageInputs = source.imageInputs;
    destination.outputs = source.outputs;
    destination.m_Hash = source.m_Hash;
    destination.m_LoadingBehavior = source.m_LoadingBehavior;
    for (SubstanceOutputDesc& output : destination.outputs)
        output.generated = output.textureInstanceID != 0 && FindObjectInInstanceIDMap(output.textureInstanceID) != nullptr;
}

bool IsLinked(const ProceduralMaterialData& data)
{
    return data.holder != nullptr && data.holder->handle != nullptr;
}

void AppendSnapshot(SubstanceSystem& system, int32_t type, ProceduralMaterialData* snapshot)
{
    SubstanceCommand command;
    command.type = type;
    command.snapshot = snapshot;
    system.AppendOutgoing(command);
}
} // namespace

ProceduralMaterialData* CreateSnapshot(const ProceduralMaterial& material)
{
    ProceduralMaterialData* snapshot = MIREL_NEW(ProceduralMaterialData, kMemSubstance);
    CopyBlock(material.GetData(), *snapshot);
    return snapshot;
}

void DestroySnapshot(ProceduralMaterialData* snapshot)
{
    if (snapshot == nullptr)
        return;
    if (snapshot->holder != nullptr)
    {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->ReleaseHolder(snapshot->holder);
        else
            snapshot->holder->references.fetch_sub(1);
    }
    SubstancePackageData::Release(snapshot->packageData);
    MIREL_DELETE(snapshot, kMemSubstance);
}

void QueueSubstance(SubstanceSystem& system, ProceduralMaterial& material, bool fromWorker)
{
    ProceduralMaterialData& data = material.GetData();
    if (data.HasFlag(kProceduralUnusable) || !material.CheckNotFrozen("QueueSubstance"))
        return;
    if (IsLinked(data))
    {
        int32_t type = kSubstanceGenerate;
        SubstanceCommandBatch& outgoing = system.GetOutgoing();
        if (fromWorker)
        {
            if (const std::set<int32_t>* users = system.GetHandleUsers(data.holder->handle))
                for (int32_t user : *users)
                    if (auto* other = dynamic_cast<ProceduralMaterial*>(FindObjectInInstanceIDMap(user)))
                        for (SubstanceImageInputBuffer& buffer : other->GetData().imageInputs)
                        {
                            buffer.texels.clear();
                            buffer.texels.shrink_to_fit();
                        }
            for (const SubstanceCommand& command : outgoing)
                if (command.type == kSubstanceReleaseSnapshotBudget && command.snapshot->holder == data.holder)
                    return;
            type = kSubstanceReleaseSnapshotBudget;
        }
        else
        {
            for (const SubstanceCommand& command : outgoing)
            {
                if (command.type == kSubstanceGenerate && command.snapshot->instanceID == data.instanceID)
                {
                    // One computation a frame: the queued one takes this request's state.
                    CopyBlock(data, *command.snapshot);
                    material.AddPendingGenerations(-1);
                    return;
                }
            }
        }
        AppendSnapshot(system, type, CreateSnapshot(material));
        return;
    }
    const int32_t behavior = data.m_LoadingBehavior;
    const bool playMode = IsPlayModeActive();
    if (playMode && (behavior == kProceduralDoNothing || behavior == kProceduralDoNothingAndCache))
        data.m_Flags |= kProceduralForceGenerate;
    if (RequestPack(system, material) && !(playMode && behavior == kProceduralBakeAndDiscard))
        material.AddPendingGenerations(-1);
}

bool RequestPack(SubstanceSystem& system, ProceduralMaterial& material)
{
    const ProceduralMaterialData& data = material.GetData();
    if (data.HasFlag(kProceduralUnusable) || IsLinked(data))
        return false;
    for (const SubstanceCommand& command : system.GetOutgoing())
        if (command.type == kSubstanceAddToPackList && command.snapshot->instanceID == data.instanceID)
            return true;
    AppendSnapshot(system, kSubstanceAddToPackList, CreateSnapshot(material));
    system.AddPendingPackRequest();
    return false;
}
