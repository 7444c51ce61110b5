#pragma once

#include "ScriptAPI/Core/BoundMember.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Object.h"

#include <cstdint>
#include <limits>

// MirelEngine.Animation and MirelEngine.AnimationState: the legacy animation component, which
// plays, stops, adds and removes clips and hands out its states, and the script side of one of
// its states. A state's twin lives as long as its state; once the state is gone every call on it
// raises NullReferenceException. Main thread.
namespace MirelEngine
{

class AnimationState final : public System::Object
{
    MIREL_CLASS(AnimationState, System::Object, "MirelEngine", "AnimationState")

    void set_enabled(bool value) { s_SetEnabled(this, value ? 1 : 0); }
    void set_weight(float value) { s_SetWeight(this, value); }
    void set_wrapMode(int32_t value) { s_SetWrapMode(this, value); }
    float get_time() { return s_GetTime(this); }
    void set_time(float value) { s_SetTime(this, value); }
    void set_normalizedTime(float value) { s_SetNormalizedTime(this, value); }
    void set_speed(float value) { s_SetSpeed(this, value); }
    float get_length() { return s_GetLength(this); }
    void set_layer(int32_t value) { s_SetLayer(this, value); }
    Ref<MirelEngine::Object> get_clip() { return Ref<MirelEngine::Object>::FromObject(s_GetClip(this)); }
    MIREL_METHOD(set_enabled)
    MIREL_METHOD(set_weight)
    MIREL_METHOD(set_wrapMode)
    MIREL_METHOD(get_time)
    MIREL_METHOD(set_time)
    MIREL_METHOD(set_normalizedTime)
    MIREL_METHOD(set_speed)
    MIREL_METHOD(get_length)
    MIREL_METHOD(set_layer)
    MIREL_METHOD(get_clip)

    // The native state; null once it is gone.
    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldPrivate);

    using O = System::Object;
    MIREL_BOUND_MEMBER(s_SetEnabled, void(O*, int32_t), "MirelEngine.AnimationState::set_enabled(System.Boolean)");
    MIREL_BOUND_MEMBER(s_SetWeight, void(O*, float), "MirelEngine.AnimationState::set_weight(System.Single)");
    MIREL_BOUND_MEMBER(s_SetWrapMode, void(O*, int32_t), "MirelEngine.AnimationState::set_wrapMode(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetTime, float(O*), "MirelEngine.AnimationState::get_time()");
    MIREL_BOUND_MEMBER(s_SetTime, void(O*, float), "MirelEngine.AnimationState::set_time(System.Single)");
    MIREL_BOUND_MEMBER(s_SetNormalizedTime, void(O*, float),
                       "MirelEngine.AnimationState::set_normalizedTime(System.Single)");
    MIREL_BOUND_MEMBER(s_SetSpeed, void(O*, float), "MirelEngine.AnimationState::set_speed(System.Single)");
    MIREL_BOUND_MEMBER(s_GetLength, float(O*), "MirelEngine.AnimationState::get_length()");
    MIREL_BOUND_MEMBER(s_SetLayer, void(O*, int32_t), "MirelEngine.AnimationState::set_layer(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetClip, O*(O*), "MirelEngine.AnimationState::get_clip()");
};

class Animation : public Behaviour
{
    MIREL_CLASS(Animation, Behaviour, "MirelEngine", "Animation")

    // Play modes: stop the other states of the played one's layer, or of every layer.
    static constexpr int32_t kStopSameLayer = 0;
    static constexpr int32_t kStopAll = 4;

    Ref<MirelEngine::Object> get_clip() { return Ref<MirelEngine::Object>::FromObject(s_GetClip(this)); }
    void set_clip(Ref<MirelEngine::Object> clip) { s_SetClip(this, clip.Get()); }
    bool get_playAutomatically() { return s_GetPlayAutomatically(this) != 0; }
    void set_playAutomatically(bool value) { s_SetPlayAutomatically(this, value ? 1 : 0); }
    // Plays the default clip; false when there is none or it has no state.
    bool Play() { return Play(kStopSameLayer); }
    bool Play(int32_t mode) { return s_PlayDefaultAnimation(this, mode) != 0; }
    void Stop() { s_Stop(this); }
    // Samples the states where they stand, without moving time.
    void Sample() { s_Sample(this); }
    void AddClip(Ref<MirelEngine::Object> clip, Ref<System::String> newName)
    {
        AddClip(clip, newName, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), false);
    }
    void AddClip(Ref<MirelEngine::Object> clip, Ref<System::String> newName, int32_t firstFrame, int32_t lastFrame,
                 bool addLoopFrame)
    {
        s_AddClip(this, clip.Get(), newName.Get(), firstFrame, lastFrame, addLoopFrame ? 1 : 0);
    }
    void RemoveClip(Ref<MirelEngine::Object> clip) { s_RemoveClip(this, clip.Get()); }
    void RemoveClip(Ref<System::String> clipName) { s_RemoveClip2(this, clipName.Get()); }
    // The state of that name, or null.
    Ref<AnimationState> get_Item(Ref<System::String> name)
    {
        return Ref<AnimationState>::FromObject(s_GetState(this, name.Get()));
    }
    int32_t GetStateCount() { return s_GetStateCount(this); }
    // Raises MirelException "Animation State out of bounds!" outside 0 to the count.
    Ref<AnimationState> GetStateAtIndex(int32_t index)
    {
        return Ref<AnimationState>::FromObject(s_GetStateAtIndex(this, index));
    }
    MIREL_METHOD(get_clip)
    MIREL_METHOD(set_clip)
    MIREL_METHOD(get_playAutomatically)
    MIREL_METHOD(set_playAutomatically)
    MIREL_METHOD_SIG(Play, bool (Animation::*)())
    MIREL_METHOD_SIG(Play, bool (Animation::*)(int32_t))
    MIREL_METHOD(Stop)
    MIREL_METHOD(Sample)
    MIREL_METHOD_SIG(AddClip, void (Animation::*)(Ref<MirelEngine::Object>, Ref<System::String>))
    MIREL_METHOD_SIG(AddClip, void (Animation::*)(Ref<MirelEngine::Object>, Ref<System::String>, int32_t, int32_t, bool))
    MIREL_METHOD_SIG(RemoveClip, void (Animation::*)(Ref<MirelEngine::Object>))
    MIREL_METHOD_SIG(RemoveClip, void (Animation::*)(Ref<System::String>))
    MIREL_METHOD(get_Item)
    MIREL_METHOD(GetStateCount)
    MIREL_METHOD(GetStateAtIndex)

    using O = System::Object;
    MIREL_BOUND_MEMBER(s_GetClip, O*(O*), "MirelEngine.Animation::get_clip()");
    MIREL_BOUND_MEMBER(s_SetClip, void(O*, O*), "MirelEngine.Animation::set_clip(MirelEngine.Object)");
    MIREL_BOUND_MEMBER(s_GetPlayAutomatically, int32_t(O*), "MirelEngine.Animation::get_playAutomatically()");
    MIREL_BOUND_MEMBER(s_SetPlayAutomatically, void(O*, int32_t),
                       "MirelEngine.Animation::set_playAutomatically(System.Boolean)");
    MIREL_BOUND_MEMBER(s_PlayDefaultAnimation, int32_t(O*, int32_t),
                       "MirelEngine.Animation::PlayDefaultAnimation(System.Int32)");
    MIREL_BOUND_MEMBER(s_Stop, void(O*), "MirelEngine.Animation::INTERNAL_CALL_Stop(MirelEngine.Animation)");
    MIREL_BOUND_MEMBER(s_Sample, void(O*), "MirelEngine.Animation::INTERNAL_CALL_Sample(MirelEngine.Animation)");
    MIREL_BOUND_MEMBER(s_AddClip, void(O*, O*, System::String*, int32_t, int32_t, int32_t),
                       "MirelEngine.Animation::AddClip(MirelEngine.Object,System.String,System.Int32,System.Int32,"
                       "System.Boolean)");
    MIREL_BOUND_MEMBER(s_RemoveClip, void(O*, O*), "MirelEngine.Animation::RemoveClip(MirelEngine.Object)");
    MIREL_BOUND_MEMBER(s_RemoveClip2, void(O*, System::String*), "MirelEngine.Animation::RemoveClip2(System.String)");
    MIREL_BOUND_MEMBER(s_GetState, O*(O*, System::String*), "MirelEngine.Animation::GetState(System.String)");
    MIREL_BOUND_MEMBER(s_GetStateAtIndex, O*(O*, int32_t), "MirelEngine.Animation::GetStateAtIndex(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetStateCount, int32_t(O*), "MirelEngine.Animation::GetStateCount()");
};

} // namespace MirelEngine
