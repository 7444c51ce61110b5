#pragma once

#include "Runtime/Modules/IAnimation.h"

#include <cstdint>
#include <string>

// How animation curves reach the blend-shape weights of skinned mesh renderers: attributes
// "blendShape." + channel name bind by the name's CRC-32 to a channel of the renderer's mesh, and
// convert to and from the stored path "m_BlendShapeWeights.Array.data[" index "]". The channel
// look-ups of a mesh's blend shapes live here too. Main thread.

struct BlendShapeData;

// The channel's name; empty for an index outside the channels.
const char* GetBlendShapeChannelName(const BlendShapeData& data, int32_t index);
// The first channel with that name or stored name hash; -1 when none.
int32_t GetBlendShapeChannelIndexByName(const BlendShapeData& data, const char* name);
int32_t GetBlendShapeChannelIndexByHash(const BlendShapeData& data, uint32_t hash);

// The binding kind skinned mesh renderers register their weights under.
constexpr int32_t kBlendShapeBindingIndex = 20;

class BlendshapePropertyBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundProperty& bound) const override;
    void SetFloatValue(const BoundProperty& bound, float value) const override;
    void SetPPtrValue(const BoundProperty& bound, int32_t instanceID) const override;
    int32_t GetPPtrValue(const BoundProperty& bound) const override;
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    // The bound attribute is the channel index; -1 without a mesh or such a channel.
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundProperty& outBound) const override;

    // "blendShape." + the channel's name for a stored weight path of a renderer's mesh; empty for
    // anything else (the index's digits saturate, so a huge one names no channel).
    std::string SerializedPropertyPathToCurveAttribute(const Object& target, const char* path) const override;
    std::string CurveAttributeToSerializedPropertyPath(const BoundProperty& bound) const;
};

// Made and registered for class 137 when an animation module exists; the clean-up frees it.
void RegisterBlendshapePropertyBinding();
void CleanupBlendshapePropertyBinding();
const BlendshapePropertyBinding* GetBlendshapePropertyBinding();
