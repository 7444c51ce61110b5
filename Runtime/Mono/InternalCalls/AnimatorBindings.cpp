/*
 * Lets managed Animator calls reach the native Animator. The setters that take a parameter name
 * hash it with HashOf, hand the hash to the animator and pass the outcome to Report, which speaks
 * up only when the call did not succeed. Play takes a ready hash, and the state query copies the
 * native info into the binding struct. RegisterAnimatorBindings has to run before a script makes
 * one of these calls.
 */
#include "Runtime/Mono/InternalCalls/AnimatorBindings.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Platform/ScriptRuntime/BindingAnimatorStateInfo.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <string>

namespace
{
Animator* Self(ManagedObject* self)
{
    return ScriptingObjectToNative<Animator>(&self);
}

// A null name gives 0 without reaching the hash function. StringToHash and the setters by name
// share this path, so a hash fetched by a script equals the one the setters use for the same name.
int32_t HashOf(ManagedString* name)
{
    if (name == nullptr)
        return 0;
    const std::string text = ScriptingStringToUTF8(name);
    return Animator::StringToHash(text.data(), text.size());
}

// A parameter call that did not succeed says why, with the name.
void Report(int32_t result, ManagedString* name)
{
    // The name is converted to text a second time only on failure, so a successful call pays for
    // one conversion.
    if (result != kParameterSucceeded)
        Animator::ReportParameterError(result, name != nullptr ? ScriptingStringToUTF8(name).c_str() : "");
}

void Animator_SetFloatString(ManagedObject* self, ManagedString* name, float value)
{
    Report(Self(self)->SetFloat(HashOf(name), value), name);
}

void Animator_Play(ManagedObject* self, int32_t stateNameHash, int32_t layer, float normalizedTime)
{
    Self(self)->Play(stateNameHash, layer, normalizedTime);
}

void Animator_SetTriggerString(ManagedObject* self, ManagedString* name)
{
    Report(Self(self)->SetTrigger(HashOf(name)), name);
}

void Animator_ResetTriggerString(ManagedObject* self, ManagedString* name)
{
    Report(Self(self)->ResetTrigger(HashOf(name)), name);
}

void Animator_SetIntegerString(ManagedObject* self, ManagedString* name, int32_t value)
{
    Report(Self(self)->SetInteger(HashOf(name), value), name);
}

// All zero when nothing plays or the layer does not exist.
void Animator_GetCurrentAnimatorStateInfo(ManagedObject* self, int32_t layer, Mirel::ScriptRuntime::BindingAnimatorStateInfo* out)
{
    // The copy into out is positional, so its values must stay in the order
    // BindingAnimatorStateInfo expects.
    AnimatorStateInfo info;
    // A failed query may have touched info, so it is replaced by a fresh value before the copy.
    if (!Self(self)->GetCurrentAnimatorStateInfo(layer, info))
        info = AnimatorStateInfo();
    *out = {info.nameHash,    info.pathHash,        info.fullPathHash, info.normalizedTime, info.length,
            info.speed,       info.speedMultiplier, info.tagHash,      info.loop};
}

int32_t Animator_StringToHash(ManagedString* name)
{
    return HashOf(name);
}
} // namespace

void RegisterAnimatorBindings()
{
    RegisterInternalCall("MirelEngine.Animator::SetFloatString", &Animator_SetFloatString);
    RegisterInternalCall("MirelEngine.Animator::StringToHash", &Animator_StringToHash);
    RegisterInternalCall("MirelEngine.Animator::Play", &Animator_Play);
    RegisterInternalCall("MirelEngine.Animator::SetTriggerString", &Animator_SetTriggerString);
    RegisterInternalCall("MirelEngine.Animator::ResetTriggerString", &Animator_ResetTriggerString);
    RegisterInternalCall("MirelEngine.Animator::SetIntegerString", &Animator_SetIntegerString);
    RegisterInternalCall("MirelEngine.Animator::INTERNAL_GetCurrentAnimatorStateInfo",
                         &Animator_GetCurrentAnimatorStateInfo);
}
