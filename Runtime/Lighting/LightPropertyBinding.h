#pragma once

#include "Runtime/Modules/IAnimation.h"

#include <cstdint>

// Lets animation clips drive twelve properties of a light by path (binding kind 25, class 108).
// A bound property is the CRC-32 of its path, "m_Color.r" to "m_SpotAngle"; writes go through the
// light's own setters or its validation, so ranges and derived values stay right. Stateless apart
// from the twelve hashes; main thread.
class LightPropertyBinding final : public IAnimationBinding
{
public:
    LightPropertyBinding();

    float GetFloatValue(const BoundProperty& bound) const override;
    void SetFloatValue(const BoundProperty& bound, float value) const override;
    void SetPPtrValue(const BoundProperty& bound, int32_t instanceID) const override;
    int32_t GetPPtrValue(const BoundProperty& bound) const override;
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundProperty& outBound) const override;

    static constexpr int kPropertyCount = 12;
    // The index of the hash in the table, or -1.
    int FindProperty(uint32_t hash) const;

private:
    uint32_t m_Hashes[kPropertyCount];
};

constexpr int32_t kLightBindingIndex = 25;

// The light class's set-up and clean-up: the binding made and registered while an animation
// module is installed, and freed.
void RegisterLightAnimationBinding();
void UnregisterLightAnimationBinding();
const LightPropertyBinding* GetLightAnimationBinding();
