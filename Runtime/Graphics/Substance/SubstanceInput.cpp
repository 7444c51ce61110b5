/*
 * Stores a requested value in one procedural material input and records what that change obliges
 * the material to do. The engine value type decides how many components count and whether they are
 * whole numbers. The value is first fitted to the enumeration or the limits, then compared with
 * the stored one, and an equal value ends the call there. A real change sets the input's flag, may
 * dirty the material's whole input set, and for the size and seed inputs undoes the material's
 * link.
 */
#include "Runtime/Graphics/Substance/SubstanceInput.h"

#include "Runtime/Graphics/Substance/ProceduralMaterialData.h"

#include <algorithm>

int32_t GetSubstanceComponentCount(int32_t internalType)
{
    switch (internalType)
    {
        case 0:
        case 1:
        case 2:
        case 3:
            return internalType + 1;
        case 4:
            return 1;
        case 8:
            return 2;
        case 9:
            return 3;
        case 10:
            return 4;
        default:
            return 0;
    }
}

bool IsSubstanceIntegerType(int32_t internalType)
{
    return internalType == 4 || (internalType >= 8 && internalType <= 10);
}

void SetInputValue(ProceduralMaterialData& material, SubstanceInput& input, const SubstanceValueRequest& request)
{
    float requested[4] = {request.scalar[0], request.scalar[1], request.scalar[2], request.scalar[3]};
    const int32_t components = GetSubstanceComponentCount(input.internalType);
    const bool integer = IsSubstanceIntegerType(input.internalType);
    if (input.type == kSubstanceInputTypeEnum && !input.enumValues.empty())
    {
        // An unlisted value falls back to the first item. With items 2, 5 and 9, a request for 5
        // stays 5 and a request for 4 becomes 2.
        const int32_t chosen = int32_t(requested[0]);
        const bool known = std::any_of(input.enumValues.begin(), input.enumValues.end(),
                                       [chosen](const SubstanceEnumItem& item) { return item.value == chosen; });
        requested[0] = float(known ? chosen : input.enumValues[0].value);
    }
    else if (input.HasFlag(kSubstanceInputClamp))
    {
        for (int32_t i = 0; i < components; ++i)
        {
            // Data may hold a minimum above the maximum: the minimum applies first, the maximum wins.
            if (integer)
                requested[i] = float(std::min(std::max(int32_t(requested[i] + 0.5f), int32_t(input.minimum)),
                                              int32_t(input.maximum)));
            else
                requested[i] = std::min(std::max(requested[i], input.minimum), input.maximum);
        }
    }
    else if (integer)
    {
        for (int32_t i = 0; i < components; ++i)
            requested[i] = float(int32_t(requested[i] + 0.5f));
    }

    if (input.type == kSubstanceInputTypeImage)
    {
        // Always a change: the texture's pixels may differ even when the texture does not.
        if (input.value.texture.GetInstanceID() != request.textureID)
            input.value.texture.SetInstanceID(request.textureID);
    }
    else
    {
        // Only the type's own components are compared and copied, so a two-component input ignores
        // scalar[2] and scalar[3]. A type with no components compares equal and returns here,
        // leaving the flags alone.
        if (std::equal(requested, requested + components, input.value.scalar))
            return;
        std::copy(requested, requested + components, input.value.scalar);
    }

    input.flags |= kSubstanceInputChanged;
    if (material.m_LoadingBehavior == kProceduralCache || material.m_LoadingBehavior == kProceduralDoNothingAndCache)
    {
        material.m_Flags |= kProceduralInputsChangedSinceLoad;
        material.MarkAllInputsDirty();
    }
    if (material.HasFlag(kProceduralConstantSizeAndSeed) && (input.name == "$outputsize" || input.name == "$randomseed"))
    {
        // The flag is cleared first, so the next pack does not fold size and seed in as constants.
        material.m_Flags &= ~uint32_t(kProceduralConstantSizeAndSeed);
        SubstancePackageData* package = material.packageData;
        if (package != nullptr)
            package->AddReference();
        // The package pointer is put back after the unlink because linking again starts from its
        // assembly. The reference added above keeps the package alive across the call.
        UnlinkMaterialData(material);
        material.packageData = package;
    }
}
