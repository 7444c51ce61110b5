#pragma once

#include "Runtime/Animation/GenericAnimationBinding.h"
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

// The script side of script-field bindings: script components by their script asset, their
// instances, reference fields and their reads and writes. One stateless instance, installed in the
// animation library's binding registry with the enabled-state binding.
class ScriptFieldBinder final : public IScriptFieldBinder
{
public:
    Object* FindScriptComponent(GameObject& gameObject, int32_t scriptID) const override;
    void* GetScriptInstance(Object& component, const void*& scriptClass, size_t& size) const override;
    int32_t GetReferenceFieldClass(const void* scriptClass, const char* name, uint32_t& offset) const override;
    int32_t GetReference(const void* field) const override;
    bool SetReference(void* field, int32_t instanceID, int32_t classID) const override;
};

// The binding index of the script component's enabled state.
constexpr int32_t kMonoBehaviourBindingIndex = 24;

// Without an animation module nothing is registered (nor the script-field side installed).
void RegisterMonoBehaviourPropertyBinding();
void UnregisterMonoBehaviourPropertyBinding();
// The registered binding, or null.
const MonoBehaviourPropertyBinding* GetMonoBehaviourPropertyBinding();
