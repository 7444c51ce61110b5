/*
 * Ends a material's hold on shared data: unlinking drops both references and marks every input
 * dirty, so the next computation pushes them all again.
 */
#include "Runtime/Graphics/Substance/ProceduralMaterialData.h"

#include "Runtime/Graphics/Substance/SubstanceSystem.h"

void SubstancePackageData::Release(SubstancePackageData* data)
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (data != nullptr && data->references.fetch_sub(1) == 1)
        delete data;
}

void ProceduralMaterialData::MarkAllInputsDirty()
{
    for (SubstanceInput& input : m_Inputs)
        input.flags |= kSubstanceInputDirty;
    m_Flags |= kProceduralAllInputsDirty;
}

void UnlinkMaterialData(ProceduralMaterialData& material)
{
    if (material.holder != nullptr)
    {
        if (SubstanceSystem* system = GetSubstanceSystem())
        {
            // The handle is read through the holder, so this must come before the release.
            system->RemoveHandleUser(material.holder->handle, material.instanceID);
            system->ReleaseHolder(material.holder);
        }
        material.holder = nullptr;
    }
    SubstancePackageData::Release(material.packageData);
    material.packageData = nullptr;
    material.MarkAllInputsDirty();
}
