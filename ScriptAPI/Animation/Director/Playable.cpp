#include "ScriptAPI/Animation/Director/Playable.h"

#include "Platform/ScriptRuntime/FinalizerControl.h"
#include "Platform/ScriptRuntime/ManagedException.h"

namespace MirelEngine::Experimental::Director
{

Playable::Playable() : Playable(true)
{
}

Playable::Playable(bool createNativePlayable)
{
    m_Ptr.value = nullptr;
    m_UniqueId = s_GenerateUniqueId();
    if (createNativePlayable)
        s_InstantiateEnginePlayable(this);
}

void Playable::Finalize()
{
    try
    {
        DisposeInternal();
    }
    catch (...)
    {
        System::Object::Finalize();
        throw;
    }
    System::Object::Finalize();
}

void Playable::DisposeInternal()
{
    s_ReleaseEnginePlayable(this);
    m_Ptr.value = nullptr;
}

void Playable::Dispose()
{
    DisposeInternal();
    Mirel::ScriptRuntime::RuntimeApiSuppressFinalize(this);
}

bool Playable::Compare(Playable* a, Playable* b)
{
    const bool aNull = IsNullLike(a);
    const bool bNull = IsNullLike(b);
    if (aNull || bNull)
        return aNull == bNull;
    // The same node, by the identity the native side gives it.
    return s_GetUniqueIDInternal(a) == s_GetUniqueIDInternal(b);
}

bool Playable::Equals(System::Object* other)
{
    return Compare(this, dynamic_cast<Playable*>(other));
}

void Playable::RequireNotNull(Playable* playable, const char* parameterName)
{
    if (IsNullLike(playable))
        Mirel::ScriptRuntime::Raise<System::NullReferenceException>(
            "The playable passed as '%s' is null or has been released; only a playable with a live node can be "
            "used here.",
            parameterName);
}

void Playable::CheckInputPort(int32_t index, bool acceptAny)
{
    if (index == kAnyPort && acceptAny)
        return;
    // Refused before the node is asked, so that a negative index never reaches it.
    if (index < 0)
        Mirel::ScriptRuntime::Raise<System::IndexOutOfRangeException>("A playable's input port cannot be negative.");
    const int32_t count = get_inputCount();
    if (index >= count)
        Mirel::ScriptRuntime::Raise<System::IndexOutOfRangeException>(
            "Input port %d is out of range: the playable has %d inputs.", index, count);
}

void Playable::CheckOutputPort(int32_t index, bool acceptAny)
{
    if (index == kAnyPort && acceptAny)
        return;
    if (index < 0)
        Mirel::ScriptRuntime::Raise<System::IndexOutOfRangeException>("A playable's output port cannot be negative.");
    const int32_t count = get_outputCount();
    if (index >= count)
        Mirel::ScriptRuntime::Raise<System::IndexOutOfRangeException>(
            "Output port %d is out of range: the playable has %d outputs.", index, count);
}

bool Playable::Connect(Ref<Playable> source, Ref<Playable> target)
{
    return Connect(source, target, kAnyPort, kAnyPort);
}

bool Playable::Connect(Ref<Playable> source, Ref<Playable> target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    RequireNotNull(source.Get(), "source");
    // The source's port is one of its outputs.
    source->CheckOutputPort(sourceOutputPort, true);
    // A null target reference raises here; a released one passes with the "any" port.
    target->CheckInputPort(targetInputPort, true);
    return s_ConnectInternal(source.Get(), target.Get(), sourceOutputPort, targetInputPort) != 0;
}

void Playable::Disconnect(Ref<Playable> target, int32_t inputPort)
{
    RequireNotNull(target.Get(), "target");
    target->CheckInputPort(inputPort, false);
    s_DisconnectInternal(target.Get(), inputPort);
}

void Playable::SetInputWeight(int32_t inputIndex, float weight)
{
    CheckInputPort(inputIndex, false);
    s_SetInputWeightInternal(this, inputIndex, weight);
}

float Playable::GetInputWeight(int32_t inputIndex)
{
    CheckInputPort(inputIndex, false);
    return s_GetInputWeightInternal(this, inputIndex);
}

void Playable::GetInputs(Ref<PlayableList> results)
{
    results->Clear();
    s_GetInputsInternal(this, results.Get());
}

void Playable::GetOutputs(Ref<PlayableList> results)
{
    results->Clear();
    s_GetOutputsInternal(this, results.Get());
}

} // namespace MirelEngine::Experimental::Director
