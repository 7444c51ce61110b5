#pragma once

#include "Runtime/Modules/IAnimation.h"

// The animation binding of a script component's enabled state ("m_Enabled", class 114): read as
// 1 or 0, written as enabled for values beyond +-0.001. One stateless instance for the process,
// registered with the animation module by the script component's class set-up. Main thread.
class MonoBehaviourPropertyBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundProperty& bound) const override;
    void SetFloatValue(const BoundProperty& bound, float value) const override;
    void SetPPtrValue(const BoundProperty& bound, int32_t instanceID) const override;
    int32_t GetPPtrValue(const BoundProperty& bound) const override;
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundProperty& outBound) const override;
};

// The binding index of the script component's enabled state.
constexpr int32_t kMonoBehaviourBindingIndex = 24;

// Without an animation module nothing is registered.
void RegisterMonoBehaviourPropertyBinding();
void UnregisterMonoBehaviourPropertyBinding();
// The registered binding, or null.
const MonoBehaviourPropertyBinding* GetMonoBehaviourPropertyBinding();
