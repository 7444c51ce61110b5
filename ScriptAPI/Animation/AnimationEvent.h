#pragma once

#include "ScriptAPI/Animation/Animation.h"
#include "ScriptAPI/Animation/Animator.h"
#include "ScriptAPI/Core/Interop/MarshalDirection.h"
#include "ScriptAPI/Core/Object.h"

// MirelEngine.AnimationEvent: a clip event as scripts make it, or as the engine hands it to a
// script method that takes one: the function to call, its string, object, float and int
// arguments, and which system fired it with its state. Main thread.
namespace MirelEngine
{

class AnimationEvent final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AnimationEvent, System::Object, "MirelEngine", "AnimationEvent")

    // Who fired the event.
    static constexpr int32_t kSourceNone = 0;
    static constexpr int32_t kSourceLegacy = 1;
    static constexpr int32_t kSourceAnimator = 2;

    AnimationEvent();

    MIREL_FIELD(float, m_Time) = 0.0f;
    MIREL_FIELD(Ref<System::String>, m_FunctionName);
    MIREL_FIELD(Ref<System::String>, m_StringParameter);
    MIREL_FIELD(Ref<Object>, m_ObjectReferenceParameter);
    MIREL_FIELD(float, m_FloatParameter) = 0.0f;
    MIREL_FIELD(int32_t, m_IntParameter) = 0;
    // A SendMessageOptions value; 0 asks for a receiver.
    MIREL_FIELD(int32_t, m_MessageOptions) = 0;
    MIREL_FIELD(int32_t, m_Source) = kSourceNone;
    MIREL_FIELD(Ref<AnimationState>, m_StateSender);
    MIREL_FIELD(AnimatorStateInfo, m_AnimatorStateInfo);
    MIREL_FIELD(AnimatorClipInfo, m_AnimatorClipInfo);

    float get_time() { return m_Time; }
    void set_time(float value) { m_Time = value; }
    Ref<System::String> get_functionName() { return m_FunctionName; }
    void set_functionName(Ref<System::String> value) { m_FunctionName = value; }
    Ref<System::String> get_data() { return m_StringParameter; }
    void set_data(Ref<System::String> value) { m_StringParameter = value; }
    Ref<System::String> get_stringParameter() { return m_StringParameter; }
    void set_stringParameter(Ref<System::String> value) { m_StringParameter = value; }
    Ref<Object> get_objectReferenceParameter() { return m_ObjectReferenceParameter; }
    void set_objectReferenceParameter(Ref<Object> value) { m_ObjectReferenceParameter = value; }
    float get_floatParameter() { return m_FloatParameter; }
    void set_floatParameter(float value) { m_FloatParameter = value; }
    int32_t get_intParameter() { return m_IntParameter; }
    void set_intParameter(int32_t value) { m_IntParameter = value; }
    int32_t get_messageOptions() { return m_MessageOptions; }
    void set_messageOptions(int32_t value) { m_MessageOptions = value; }
    bool get_isFiredByLegacy() { return m_Source == kSourceLegacy; }
    bool get_isFiredByAnimator() { return m_Source == kSourceAnimator; }
    // The firing system's records; asked of an event the other system (or none) fired, an error
    // is logged and the stored value returned.
    Ref<AnimationState> get_animationState();
    AnimatorStateInfo get_animatorStateInfo();
    AnimatorClipInfo get_animatorClipInfo();
    // functionName's hash times 33 plus time's; a null function name raises.
    int32_t GetHashCode() override;
    // A platform call cannot carry the event: it holds references. Raises MarshalDirectiveException
    // either way.
    [[noreturn]] static void MarshalForPlatformCall(MarshalDirection direction);
    MIREL_METHOD(get_time)
    MIREL_METHOD(set_time)
    MIREL_METHOD(get_functionName)
    MIREL_METHOD(set_functionName)
    MIREL_METHOD(get_data)
    MIREL_METHOD(set_data)
    MIREL_METHOD(get_stringParameter)
    MIREL_METHOD(set_stringParameter)
    MIREL_METHOD(get_objectReferenceParameter)
    MIREL_METHOD(set_objectReferenceParameter)
    MIREL_METHOD(get_floatParameter)
    MIREL_METHOD(set_floatParameter)
    MIREL_METHOD(get_intParameter)
    MIREL_METHOD(set_intParameter)
    MIREL_METHOD(get_messageOptions)
    MIREL_METHOD(set_messageOptions)
    MIREL_METHOD(get_isFiredByLegacy)
    MIREL_METHOD(get_isFiredByAnimator)
    MIREL_METHOD(get_animationState)
    MIREL_METHOD(get_animatorStateInfo)
    MIREL_METHOD(get_animatorClipInfo)
    MIREL_METHOD(GetHashCode)
};

} // namespace MirelEngine
