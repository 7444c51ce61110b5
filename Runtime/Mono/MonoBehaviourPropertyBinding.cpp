#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/MonoBehaviour.h"

#include <cstring>

namespace
{
MonoBehaviourPropertyBinding* s_Binding = nullptr;

MonoBehaviour& Target(const BoundProperty& bound)
{
    return *static_cast<MonoBehaviour*>(bound.targetObject);
}
} // namespace

float MonoBehaviourPropertyBinding::GetFloatValue(const BoundProperty& bound) const
{
    return Target(bound).GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviourPropertyBinding::SetFloatValue(const BoundProperty& bound, float value) const
{
    Target(bound).SetEnabled(value > 0.001f || value < -0.001f);
}

void MonoBehaviourPropertyBinding::SetPPtrValue(const BoundProperty&, int32_t) const {}

int32_t MonoBehaviourPropertyBinding::GetPPtrValue(const BoundProperty&) const
{
    return 0;
}

bool MonoBehaviourPropertyBinding::GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding&) const
{
    return !pptrCurve && std::strcmp(attribute, "m_Enabled") == 0;
}

int32_t MonoBehaviourPropertyBinding::BindValue(Object& target, const GenericBinding& binding,
                                                BoundProperty& outBound) const
{
    outBound.targetObject = &target;
    outBound.attribute = binding.attribute;
    return kBindingValueTypeBoolean;
}

void RegisterMonoBehaviourPropertyBinding()
{
    IAnimation* animation = GetAnimationModule();
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = MIREL_NEW(MonoBehaviourPropertyBinding, kMemAnimation);
    animation->RegisterBinding(MonoBehaviour::kClassID, kMonoBehaviourBindingIndex, s_Binding);
}

void UnregisterMonoBehaviourPropertyBinding()
{
    if (s_Binding != nullptr)
        MIREL_DELETE(s_Binding, kMemAnimation);
    s_Binding = nullptr;
}

const MonoBehaviourPropertyBinding* GetMonoBehaviourPropertyBinding()
{
    return s_Binding;
}
