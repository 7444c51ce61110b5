/*
 * Connects animation curves to the blend shape weights of a SkinnedMeshRenderer. GenerateBinding
 * reduces a curve attribute to a hash of the channel name, BindValue resolves that hash to a
 * channel index on the target's mesh, and GetFloatValue and SetFloatValue then use the index
 * directly, so they need a successful BindValue first. Two further methods translate between curve
 * attributes and serialized property paths. One shared instance is created on registration and
 * lives until cleanup.
 */
#include "Runtime/Filters/Mesh/BlendShapeBinding.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Utilities/Hash.h"

#include <cstring>
#include <limits>

namespace
{
constexpr char kAttributePrefix[] = "blendShape.";
// sizeof counts the terminator, so one is taken off to compare and skip just the 11 characters of
// the prefix.
constexpr size_t kAttributePrefixLength = sizeof(kAttributePrefix) - 1;
constexpr char kPathPrefix[] = "m_BlendShapeWeights.Array.data[";
constexpr size_t kPathPrefixLength = sizeof(kPathPrefix) - 1;

BlendshapePropertyBinding* s_Binding = nullptr;

// The cast is unchecked and relies on BindValue having verified the class.
SkinnedMeshRenderer& Target(const BoundProperty& bound)
{
    return *static_cast<SkinnedMeshRenderer*>(bound.targetObject);
}

// The leading decimal digits, 0 when there are none; past the largest 64-bit value it stays there.
uint64_t ParseLeadingDigits(const char* text)
{
    uint64_t value = 0;
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        const uint64_t digit = uint64_t(*text - '0');
        // Tested before multiplying, so the product cannot wrap. After 1844674407370955161 a digit
        // 5 still fits and gives exactly the maximum, while a 6 is capped. A capped value stays
        // capped on further digits.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}
} // namespace

const char* GetBlendShapeChannelName(const BlendShapeData& data, int32_t index)
{
    // The sign is tested first because a negative index would become a huge size_t.
    if (index < 0 || size_t(index) >= data.channels.size())
        return "";
    const char* name = data.channels[size_t(index)].name.c_str();
    return name != nullptr ? name : "";
}

// The match is exact, including case, and the first of several equal names wins. name must not be
// null; a channel without a name compares as the empty string.
int32_t GetBlendShapeChannelIndexByName(const BlendShapeData& data, const char* name)
{
    for (size_t i = 0; i < data.channels.size(); ++i)
    {
        const char* channel = data.channels[i].name.c_str();
        if (std::strcmp(channel != nullptr ? channel : "", name) == 0)
            return int32_t(i);
    }
    return -1;
}

// Returns the first match, so channels with equal hashes resolve to the lowest index.
int32_t GetBlendShapeChannelIndexByHash(const BlendShapeData& data, uint32_t hash)
{
    for (size_t i = 0; i < data.channels.size(); ++i)
        if (data.channels[i].nameHash == hash)
            return int32_t(i);
    return -1;
}

float BlendshapePropertyBinding::GetFloatValue(const BoundProperty& bound) const
{
    return Target(bound).GetBlendShapeWeight(bound.attribute);
}

void BlendshapePropertyBinding::SetFloatValue(const BoundProperty& bound, float value) const
{
    Target(bound).SetBlendShapeWeight(bound.attribute, value);
}

void BlendshapePropertyBinding::SetPPtrValue(const BoundProperty&, int32_t) const {}

int32_t BlendshapePropertyBinding::GetPPtrValue(const BoundProperty&) const
{
    return 0;
}

bool BlendshapePropertyBinding::GenerateBinding(const char* attribute, bool pptrCurve,
                                                GenericBinding& outBinding) const
{
    if (pptrCurve || attribute == nullptr || std::strncmp(attribute, kAttributePrefix, kAttributePrefixLength) != 0)
        return false;
    const char* name = attribute + kAttributePrefixLength;
    // "blendShape.Smile" hashes only "Smile". BindValue compares the result with each channel's
    // nameHash, so both must be made by the same hash over the bare name.
    outBinding.attribute = CRC32Finish(CRC32Update(CRC32Init(), name, std::strlen(name)));
    return true;
}

// Returns the value type on success and -1 otherwise. The target is recorded even on failure, but
// the attribute only on success. The index fits the mesh seen here and is not looked up again on
// later reads and writes.
int32_t BlendshapePropertyBinding::BindValue(Object& target, const GenericBinding& binding, BoundProperty& outBound) const
{
    outBound.targetObject = &target;
    if (!IsDerivedFrom(target, SkinnedMeshRenderer::kClassID))
        return -1;
    Mesh* mesh = static_cast<SkinnedMeshRenderer&>(target).GetMesh();
    if (mesh == nullptr)
        return -1;
    const int32_t index = GetBlendShapeChannelIndexByHash(mesh->GetBlendShapeData(), binding.attribute);
    if (index < 0)
        return -1;
    outBound.attribute = uint32_t(index);
    return kBindingValueTypeFloat;
}

// "m_BlendShapeWeights.Array.data[2]" becomes "blendShape.Smile" when channel 2 is named "Smile".
// An empty string means the path does not lead to an existing channel.
std::string BlendshapePropertyBinding::SerializedPropertyPathToCurveAttribute(const Object& target,
                                                                              const char* path) const
{
    if (path == nullptr || std::strncmp(path, kPathPrefix, kPathPrefixLength) != 0)
        return std::string();
    const uint64_t index = ParseLeadingDigits(path + kPathPrefixLength);
    if (!IsDerivedFrom(target, SkinnedMeshRenderer::kClassID))
        return std::string();
    const Mesh* mesh = static_cast<const SkinnedMeshRenderer&>(target).GetMesh();
    // The index is compared at its full 64 bits, so a huge one is rejected before the narrowing to
    // int32_t below could turn it into a valid channel.
    if (mesh == nullptr || index >= mesh->GetBlendShapeData().channels.size())
        return std::string();
    return std::string(kAttributePrefix) + GetBlendShapeChannelName(mesh->GetBlendShapeData(), int32_t(index));
}

// Needs only the bound index, not the mesh: attribute 2 gives "m_BlendShapeWeights.Array.data[2]".
std::string BlendshapePropertyBinding::CurveAttributeToSerializedPropertyPath(const BoundProperty& bound) const
{
    return std::string(kPathPrefix) + std::to_string(bound.attribute) + "]";
}

void RegisterBlendshapePropertyBinding()
{
    IAnimation* animation = GetAnimationModule();
    // Without an animation module nothing is created, so a later call can still register; once
    // registered, further calls do nothing.
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = MIREL_NEW(BlendshapePropertyBinding, kMemAnimation);
    animation->RegisterBinding(SkinnedMeshRenderer::kClassID, kBlendShapeBindingIndex, s_Binding);
}

// The animation module is not told, so it must have finished with the binding by now. Clearing the
// pointer makes a second call harmless and lets registration run again.
void CleanupBlendshapePropertyBinding()
{
    if (s_Binding != nullptr)
        MIREL_DELETE(s_Binding, kMemAnimation);
    s_Binding = nullptr;
}

const BlendshapePropertyBinding* GetBlendshapePropertyBinding()
{
    return s_Binding;
}
