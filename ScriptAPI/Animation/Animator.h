#pragma once

#include "ScriptAPI/Core/BoundMember.h"
#include "ScriptAPI/Core/Component.h"

#include <limits>

// MirelEngine.Animator: the state-machine animation component, whose parameters scripts set by
// name and whose states they ask to play. A parameter that does not exist, has another type or is
// driven by a curve is left alone and nothing is reported. Main thread.
namespace MirelEngine
{

class Animator : public Behaviour
{
    MIREL_CLASS(Animator, Behaviour, "MirelEngine", "Animator")

    // A play request's defaults: the layer that has the state, and no jump in time.
    static constexpr int32_t kDefaultLayer = -1;
    static constexpr float kDefaultNormalizedTime = -std::numeric_limits<float>::infinity();

    void SetFloat(Ref<System::String> name, float value) { s_SetFloatString(this, name.Get(), value); }
    // Plays the state, named or by the hash of its name, on the layer from the normalised time.
    void Play(Ref<System::String> stateName, int32_t layer = kDefaultLayer,
              float normalizedTime = kDefaultNormalizedTime)
    {
        Play(StringToHash(stateName), layer, normalizedTime);
    }
    void Play(int32_t stateNameHash, int32_t layer = kDefaultLayer, float normalizedTime = kDefaultNormalizedTime)
    {
        s_Play(this, stateNameHash, layer, normalizedTime);
    }
    // 0 for null or empty; else the standard CRC-32 of the UTF-8 bytes, the hash that names
    // parameters, states and tags.
    static int32_t StringToHash(Ref<System::String> name) { return s_StringToHash(name.Get()); }
    // Raises or lowers a trigger parameter by name.
    void SetTrigger(Ref<System::String> name) { s_SetTriggerString(this, name.Get()); }
    void ResetTrigger(Ref<System::String> name) { s_ResetTriggerString(this, name.Get()); }
    MIREL_METHOD(SetFloat)
    MIREL_METHOD_SIG(Play, void (Animator::*)(Ref<System::String>, int32_t, float))
    MIREL_METHOD_SIG(Play, void (Animator::*)(int32_t, int32_t, float))
    MIREL_METHOD(SetTrigger)
    MIREL_METHOD(ResetTrigger)
    MIREL_METHOD(StringToHash)

    MIREL_BOUND_MEMBER(s_SetFloatString, void(System::Object*, System::String*, float),
                       "MirelEngine.Animator::SetFloatString(System.String,System.Single)");
    MIREL_BOUND_MEMBER(s_Play, void(System::Object*, int32_t, int32_t, float),
                       "MirelEngine.Animator::Play(System.Int32,System.Int32,System.Single)");
    MIREL_BOUND_MEMBER(s_SetTriggerString, void(System::Object*, System::String*),
                       "MirelEngine.Animator::SetTriggerString(System.String)");
    MIREL_BOUND_MEMBER(s_ResetTriggerString, void(System::Object*, System::String*),
                       "MirelEngine.Animator::ResetTriggerString(System.String)");
    MIREL_BOUND_MEMBER(s_StringToHash, int32_t(System::String*), "MirelEngine.Animator::StringToHash(System.String)");
};

} // namespace MirelEngine
