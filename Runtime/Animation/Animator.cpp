#include "Runtime/Animation/Animator.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Utilities/Hash.h"

void Animator::AddParameter(int32_t nameHash, ParameterType type, float value, bool controlledByCurve)
{
    const Parameter parameter{nameHash, type, value, controlledByCurve};
    if (Parameter* existing = FindParameter(nameHash))
        *existing = parameter;
    else
        m_Parameters.push_back(parameter);
}

Animator::SetResult Animator::SetFloat(int32_t nameHash, float value)
{
    Parameter* parameter = FindParameter(nameHash);
    if (parameter == nullptr)
        return kParameterMissing;
    if (parameter->type != kParameterFloat)
        return kParameterTypeMismatch;
    if (parameter->controlledByCurve)
        return kParameterControlledByCurve;
    parameter->value = value;
    return kSetOK;
}

bool Animator::GetFloat(int32_t nameHash, float& value) const
{
    const Parameter* parameter = FindParameter(nameHash);
    if (parameter == nullptr || parameter->type != kParameterFloat)
        return false;
    value = parameter->value;
    return true;
}

void Animator::Play(int32_t stateNameHash, int32_t layer, float normalizedTime)
{
    const PlayRequest request{stateNameHash, layer, normalizedTime};
    for (PlayRequest& existing : m_PlayRequests)
    {
        if (existing.layer == layer)
        {
            existing = request;
            return;
        }
    }
    m_PlayRequests.push_back(request);
}

Animator::SetResult Animator::SetTriggerValue(int32_t nameHash, float value)
{
    Parameter* parameter = FindParameter(nameHash);
    if (parameter == nullptr)
        return kParameterMissing;
    if (parameter->type != kParameterTrigger)
        return kParameterTypeMismatch;
    parameter->value = value;
    return kSetOK;
}

Animator::SetResult Animator::SetTrigger(int32_t nameHash)
{
    return SetTriggerValue(nameHash, 1.0f);
}

Animator::SetResult Animator::ResetTrigger(int32_t nameHash)
{
    return SetTriggerValue(nameHash, 0.0f);
}

bool Animator::GetTrigger(int32_t nameHash, bool& value) const
{
    const Parameter* parameter = FindParameter(nameHash);
    if (parameter == nullptr || parameter->type != kParameterTrigger)
        return false;
    value = parameter->value != 0.0f;
    return true;
}

int32_t Animator::StringToHash(const char* utf8, size_t length)
{
    if (utf8 == nullptr || length == 0)
        return 0;
    return int32_t(CRC32Finish(CRC32Update(CRC32Init(), utf8, length)));
}

Animator::Parameter* Animator::FindParameter(int32_t nameHash)
{
    for (Parameter& parameter : m_Parameters)
    {
        if (parameter.nameHash == nameHash)
            return &parameter;
    }
    return nullptr;
}

const Animator::Parameter* Animator::FindParameter(int32_t nameHash) const
{
    return const_cast<Animator*>(this)->FindParameter(nameHash);
}

template <class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Animator)
