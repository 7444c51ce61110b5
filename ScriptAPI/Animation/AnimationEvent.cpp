/*
 * Matches animator state and transition names by hash, and guards the parts of an animation event
 * that only one firing system fills in. Every name test hashes its argument with
 * Animator::StringToHash and compares integers, so no text is kept to compare. The event getters
 * check m_Source first, but a mismatch only logs.
 */
#include "ScriptAPI/Animation/AnimationEvent.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Math/ValueTypeSupport.h"

namespace MirelEngine
{
namespace
{
void LogWrongSource(const char* text)
{
    Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New(text)));
}
} // namespace

bool AnimatorStateInfo::IsName(Ref<System::String> name)
{
    const int32_t hash = Animator::StringToHash(name);
    return hash == m_FullPath || hash == m_Name || hash == m_Path;
}

bool AnimatorStateInfo::IsTag(Ref<System::String> tag)
{
    // Null hashes to 0, so it matches a state whose tag hash is still the default 0.
    return Animator::StringToHash(tag) == m_Tag;
}

bool AnimatorTransitionInfo::IsName(Ref<System::String> name)
{
    const int32_t hash = Animator::StringToHash(name);
    return hash == m_Name || hash == m_FullPath;
}

bool AnimatorTransitionInfo::IsUserName(Ref<System::String> name)
{
    return Animator::StringToHash(name) == m_UserName;
}

AnimationEvent::AnimationEvent()
    : m_FunctionName(System::String::New("")), m_StringParameter(System::String::New(""))
{
}

Ref<AnimationState> AnimationEvent::get_animationState()
{
    if (m_Source != kSourceLegacy)
        LogWrongSource("AnimationEvent was not fired by Animation component, you shouldn't use AnimationEvent.animationState");
    // Reached after a mismatch too: a newly built event has source 0, not 1, so it logs and then
    // returns a null state.
    return m_StateSender;
}

AnimatorStateInfo AnimationEvent::get_animatorStateInfo()
{
    if (m_Source != kSourceAnimator)
        LogWrongSource("AnimationEvent was not fired by Animator component, you shouldn't use AnimationEvent.animatorStateInfo");
    return m_AnimatorStateInfo;
}

AnimatorClipInfo AnimationEvent::get_animatorClipInfo()
{
    if (m_Source != kSourceAnimator)
        LogWrongSource("AnimationEvent was not fired by Animator component, you shouldn't use AnimationEvent.animatorClipInfo");
    return m_AnimatorClipInfo;
}

void AnimationEvent::MarshalForPlatformCall(MarshalDirection)
{
    // Must not return, since the declaration is noreturn; the direction is therefore ignored.
    Mirel::ScriptRuntime::Raise<System::Runtime::InteropServices::MarshalDirectiveException>(
        "%s", "Cannot marshal field 'm_ObjectReferenceParameter' of type 'AnimationEvent': Reference type field "
              "marshaling is not supported.");
}

// Depends on two settable fields, so changing the name or time of an event used as a hash key
// changes its hash.
int32_t AnimationEvent::GetHashCode()
{
    // A null function name raises as any dereference of null does.
    return m_FunctionName->GetHashCode() * 33 + FloatBits(m_Time);
}

} // namespace MirelEngine
