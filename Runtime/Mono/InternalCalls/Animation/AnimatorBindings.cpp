/*
 * Forwards the managed Animator's calls to the native animator. Self turns the managed receiver
 * into the native object, and HashOf turns a name into the integer by which the animator looks up
 * parameters. The parameter setters return a result code, which Report checks and passes on
 * together with the original name, as the hash alone would not tell a reader which parameter was
 * meant. State information goes back by value, copied byte for byte into a binding struct of the
 * same layout.
 */
#include "Runtime/Mono/InternalCalls/Animation/AnimatorBindings.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Playables/AnimatorControllerPlayable.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include "Platform/ScriptRuntime/Bindings/AnimatorBindingTypes.h"
#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"

#include <cstring>
#include <string>

using Mirel::ScriptRuntime::BindingAnimatorStateInfo;
// Animator_GetCurrentAnimatorStateInfo copies the struct with memcpy, so size and field places
// must agree. A field added to one struct has to be added to the other, with its own line here.
MIREL_BINDING_SAME_SIZE(AnimatorStateInfo, BindingAnimatorStateInfo);
MIREL_BINDING_SAME_FIELD(AnimatorStateInfo, nameHash, BindingAnimatorStateInfo, nameHash);
MIREL_BINDING_SAME_FIELD(AnimatorStateInfo, pathHash, BindingAnimatorStateInfo, pathHash);
MIREL_BINDING_SAME_FIELD(AnimatorStateInfo, fullPathHash, BindingAnimatorStateInfo, fullPathHash);
MIREL_BINDING_SAME_FIELD(AnimatorStateInfo, normalizedTime, BindingAnimatorStateInfo, normalizedTime);
MIREL_BINDING_SAME_FIELD(AnimatorStateInfo, length, BindingAnimatorStateInfo, length);
MIREL_BINDING_SAME_FIELD(AnimatorStateInfo, speed, BindingAnimatorStateInfo, speed);
MIREL_BINDING_SAME_FIELD(AnimatorStateInfo, speedMultiplier, BindingAnimatorStateInfo, speedMultiplier);
MIREL_BINDING_SAME_FIELD(AnimatorStateInfo, tagHash, BindingAnimatorStateInfo, tagHash);
MIREL_BINDING_SAME_FIELD(AnimatorStateInfo, loop, BindingAnimatorStateInfo, loop);

namespace
{
Animator* Self(ManagedObject* self)
{
    return ScriptingObjectToNative<Animator>(&self);
}

// A null name gives 0 without reaching the hash function. The size is passed along with the text,
// so hashing does not depend on a terminator.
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
    // The name is converted to UTF-8 again just on failure, so a successful call does not pay for
    // it. The temporary string lives until the end of this statement, which keeps the c_str()
    // pointer valid during the report. A null name is reported as empty text.
    if (result != kParameterSucceeded)
        Animator::ReportParameterError(result, name != nullptr ? ScriptingStringToUTF8(name).c_str() : "");
}

void Animator_SetFloatString(ManagedObject* self, ManagedString* name, float value)
{
    Report(Self(self)->SetFloat(HashOf(name), value), name);
}

void Animator_SetIntegerString(ManagedObject* self, ManagedString* name, int32_t value)
{
    Report(Self(self)->SetInteger(HashOf(name), value), name);
}

// All zero when the animator has no controller playing or the layer does not exist.
BindingAnimatorStateInfo Animator_GetCurrentAnimatorStateInfo(ManagedObject* self, int32_t layer)
{
    Animator* animator = Self(self);
    AnimatorStateInfo info;
    // A failed query may have left something in info, so it is replaced by a fresh value before
    // the copy.
    if (!animator->GetCurrentAnimatorStateInfo(layer, info))
        info = AnimatorStateInfo();
    BindingAnimatorStateInfo out;
    std::memcpy(&out, &info, sizeof(out));
    return out;
}

ManagedObject* Animator_get_runtimeAnimatorController(ManagedObject* self)
{
    return ObjectToScriptingObject(Self(self)->GetRuntimeAnimatorController());
}

// Takes a hash made beforehand, for instance by StringToHash, so no string is converted here.
void Animator_Play(ManagedObject* self, int32_t stateNameHash, int32_t layer, float normalizedTime)
{
    Self(self)->Play(stateNameHash, layer, normalizedTime);
}

// Carries no value: the name is all the animator needs, and a failure is reported as for the float
// and integer setters.
void Animator_SetTriggerString(ManagedObject* self, ManagedString* name)
{
    Report(Self(self)->SetTrigger(HashOf(name)), name);
}

void Animator_ResetTriggerString(ManagedObject* self, ManagedString* name)
{
    Report(Self(self)->ResetTrigger(HashOf(name)), name);
}

// Shares HashOf with the setters above, so a hash computed by a script equals the one they use for
// the same name.
int32_t Animator_StringToHash(ManagedString* name)
{
    return HashOf(name);
}
} // namespace

void RegisterAnimatorBindings()
{
    RegisterInternalCall("MirelEngine.Animator::SetFloatString", &Animator_SetFloatString);
    RegisterInternalCall("MirelEngine.Animator::SetIntegerString", &Animator_SetIntegerString);
    RegisterInternalCall("MirelEngine.Animator::GetCurrentAnimatorStateInfo", &Animator_GetCurrentAnimatorStateInfo);
    RegisterInternalCall("MirelEngine.Animator::get_runtimeAnimatorController", &Animator_get_runtimeAnimatorController);
    RegisterInternalCall("MirelEngine.Animator::StringToHash", &Animator_StringToHash);
    RegisterInternalCall("MirelEngine.Animator::Play", &Animator_Play);
    RegisterInternalCall("MirelEngine.Animator::SetTriggerString", &Animator_SetTriggerString);
    RegisterInternalCall("MirelEngine.Animator::ResetTriggerString", &Animator_ResetTriggerString);
}
