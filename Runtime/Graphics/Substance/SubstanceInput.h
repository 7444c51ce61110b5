#pragma once

// The inputs of a procedural material: their stored description and run-time state, and the rules
// that turn a requested value into the stored one (clamps, integer rounding, enumerations, images)
// and mark what must be pushed to the engine next.
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>
#include <set>
#include <vector>

class Texture2D;
struct ProceduralMaterialData;

// Four components and, for image inputs, a texture.
struct SubstanceValue
{
    MIREL_DECLARE_SERIALIZE(SubstanceValue)

    float scalar[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    PPtr<Texture2D> texture;
};

struct SubstanceEnumItem
{
    MIREL_DECLARE_SERIALIZE(SubstanceEnumItem)

    int32_t value = 0;
    core::string text;
};

// Input flag bits.
enum SubstanceInputFlags : uint32_t
{
    kSubstanceInputNeverHint = 0x1,
    kSubstanceInputChanged = 0x2,
    kSubstanceInputHintNext = 0x4,
    kSubstanceInputDirty = 0x8,
    kSubstanceInputClamp = 0x10,
};

// Shown kinds with rules of their own.
inline constexpr int32_t kSubstanceInputTypeEnum = 7;
inline constexpr int32_t kSubstanceInputTypeImage = 8;

// One input as the material stores it; names beginning with "$" are the engine's own.
struct SubstanceInput
{
    MIREL_DECLARE_SERIALIZE(SubstanceInput)

    core::string name;
    core::string label;
    core::string group;
    core::string visibleIf;
    int32_t type = 0;
    SubstanceValue value;
    // The engine's value type: 0..3 floats of 1..4 components, 4, 8, 9, 10 integers of 1..4, 5 an
    // image, 6 and 7 none.
    int32_t internalType = 0;
    // Its index in its graph as stored; in the linked engine handle once linked.
    uint32_t internalIndex = 0;
    // Its UID in the graph; 0 until resolved.
    uint32_t internalIdentifier = 0;
    // Not stored: the UID after linking.
    uint32_t linkedUid = 0;
    std::vector<core::string> componentLabels;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float step = 0.0f;
    uint32_t flags = 0;
    // Graph UIDs of the outputs it changes.
    std::set<uint32_t> alteredTexturesUID;
    std::vector<SubstanceEnumItem> enumValues;

    bool HasFlag(uint32_t flag) const { return (flags & flag) != 0; }
};

template <class TransferFunction>
void SubstanceValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar[0], "scalar[0]");
    transfer.Transfer(scalar[1], "scalar[1]");
    transfer.Transfer(scalar[2], "scalar[2]");
    transfer.Transfer(scalar[3], "scalar[3]");
    transfer.Transfer(texture, "texture");
}

template <class TransferFunction>
void SubstanceEnumItem::Transfer(TransferFunction& transfer)
{
    TRANSFER(value);
    TRANSFER(text);
    transfer.Align();
}

template <class TransferFunction>
void SubstanceInput::Transfer(TransferFunction& transfer)
{
    TRANSFER(name);
    transfer.Align();
    TRANSFER(label);
    transfer.Align();
    TRANSFER(group);
    transfer.Align();
    TRANSFER(visibleIf);
    transfer.Align();
    TRANSFER(type);
    TRANSFER(value);
    TRANSFER(internalType);
    TRANSFER(internalIndex);
    TRANSFER(internalIdentifier);
    TRANSFER(componentLabels);
    TRANSFER(minimum);
    TRANSFER(maximum);
    TRANSFER(step);
    TRANSFER(flags);
    TRANSFER(alteredTexturesUID);
    TRANSFER(enumValues);
    if constexpr (TransferFunction::IsReading())
    {
        // A loaded input is pushed at the first computation; no hint is pending.
        flags = (flags & ~uint32_t(kSubstanceInputHintNext | kSubstanceInputDirty)) | kSubstanceInputDirty;
        linkedUid = internalIdentifier;
    }
}

// Components of an engine value type: none for 5, 6, 7 and types above 10.
int32_t GetSubstanceComponentCount(int32_t internalType);
bool IsSubstanceIntegerType(int32_t internalType);

// A requested value: four floats and, for image inputs, a texture instance id.
struct SubstanceValueRequest
{
    float scalar[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t textureID = 0;
};

// Stores the request by the input's rules and, when it changed, marks what the next computation
// pushes; a constant size or seed input unlinks the material so that it links again without
// constants. Main thread.
void SetInputValue(ProceduralMaterialData& material, SubstanceInput& input, const SubstanceValueRequest& request);
