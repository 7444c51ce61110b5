#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Interop/TrackedNativeReference.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"

#include <cstdint>
#include <limits>

// MirelEngine.Animation and MirelEngine.AnimationState: the legacy animation component, which
// plays, stops, adds and removes clips and hands out its states, and the script side of one of
// its states. A state's twin lives as long as its state; once the state is gone its pointer is
// cleared, it compares equal to null and every call on it raises NullReferenceException. Main thread.
namespace MirelEngine
{

// Anything an animation system plays.
class Motion : public Object
{
    MIREL_CLASS(Motion, Object, "MirelEngine", "Motion")
};

// A clip asset; scripts read its wrap mode.
class AnimationClip : public Motion
{
    MIREL_CLASS(AnimationClip, Motion, "MirelEngine", "AnimationClip")

    int32_t get_wrapMode() { return s_GetWrapMode(this); }
    MIREL_METHOD(get_wrapMode)

    MIREL_BOUND_MEMBER(s_GetWrapMode, int32_t(System::Object*), "MirelEngine.AnimationClip::get_wrapMode()");
};

class AnimationState final : public TrackedNativeReference
{
    MIREL_CLASS(AnimationState, TrackedNativeReference, "MirelEngine", "AnimationState")

    void set_enabled(bool value) { s_SetEnabled(this, value ? 1 : 0); }
    void set_weight(float value) { s_SetWeight(this, value); }
    void set_wrapMode(int32_t value) { s_SetWrapMode(this, value); }
    float get_time() { return s_GetTime(this); }
    void set_time(float value) { s_SetTime(this, value); }
    void set_normalizedTime(float value) { s_SetNormalizedTime(this, value); }
    void set_speed(float value) { s_SetSpeed(this, value); }
    float get_length() { return s_GetLength(this); }
    void set_layer(int32_t value) { s_SetLayer(this, value); }
    Ref<AnimationClip> get_clip() { return Ref<AnimationClip>::FromObject(s_GetClip(this)); }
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

class Animation : public Behaviour, public System::Collections::IEnumerable
{
    MIREL_CLASS(Animation, Behaviour, "MirelEngine", "Animation")
    MIREL_IMPLEMENTS(System::Collections::IEnumerable)

    // Play modes: stop the other states of the played one's layer, or of every layer.
    static constexpr int32_t kStopSameLayer = 0;
    static constexpr int32_t kStopAll = 4;

    Ref<AnimationClip> get_clip() { return Ref<AnimationClip>::FromObject(s_GetClip(this)); }
    void set_clip(Ref<AnimationClip> clip) { s_SetClip(this, clip.Get()); }
    bool get_playAutomatically() { return s_GetPlayAutomatically(this) != 0; }
    void set_playAutomatically(bool value) { s_SetPlayAutomatically(this, value ? 1 : 0); }
    // Plays the default clip; false when there is none or it has no state.
    bool Play() { return Play(kStopSameLayer); }
    bool Play(int32_t mode) { return s_PlayDefaultAnimation(this, mode) != 0; }
    void Stop() { s_Stop(this); }
    // Samples the states where they stand, without moving time.
    void Sample() { s_Sample(this); }
    void AddClip(Ref<AnimationClip> clip, Ref<System::String> newName)
    {
        AddClip(clip, newName, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), false);
    }
    void AddClip(Ref<AnimationClip> clip, Ref<System::String> newName, int32_t firstFrame, int32_t lastFrame)
    {
        AddClip(clip, newName, firstFrame, lastFrame, false);
    }
    void AddClip(Ref<AnimationClip> clip, Ref<System::String> newName, int32_t firstFrame, int32_t lastFrame,
                 bool addLoopFrame)
    {
        s_AddClip(this, clip.Get(), newName.Get(), firstFrame, lastFrame, addLoopFrame ? 1 : 0);
    }
    void RemoveClip(Ref<AnimationClip> clip) { s_RemoveClip(this, clip.Get()); }
    // The clip of the state of that name; null without a live state.
    Ref<AnimationClip> GetClip(Ref<System::String> name)
    {
        Ref<AnimationState> state = get_Item(name);
        return TrackedNativeReferenceIsAlive(Ref<TrackedNativeReference>(state.Get())) ? state->get_clip()
                                                                                        : Ref<AnimationClip>();
    }
    // A new enumerator over the states, before the first.
    Ref<System::Collections::IEnumerator> GetEnumerator() override;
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
    MIREL_METHOD_SIG(AddClip, void (Animation::*)(Ref<AnimationClip>, Ref<System::String>))
    MIREL_METHOD_SIG(AddClip, void (Animation::*)(Ref<AnimationClip>, Ref<System::String>, int32_t, int32_t))
    MIREL_METHOD_SIG(AddClip, void (Animation::*)(Ref<AnimationClip>, Ref<System::String>, int32_t, int32_t, bool))
    MIREL_METHOD_SIG(RemoveClip, void (Animation::*)(Ref<AnimationClip>))
    MIREL_METHOD_SIG(RemoveClip, void (Animation::*)(Ref<System::String>))
    MIREL_METHOD(get_Item)
    MIREL_METHOD(GetStateCount)
    MIREL_METHOD(GetStateAtIndex)
    MIREL_METHOD(GetClip)
    MIREL_METHOD(GetEnumerator)

    using O = System::Object;
    MIREL_BOUND_MEMBER(s_GetClip, O*(O*), "MirelEngine.Animation::get_clip()");
    MIREL_BOUND_MEMBER(s_SetClip, void(O*, O*), "MirelEngine.Animation::set_clip(MirelEngine.AnimationClip)");
    MIREL_BOUND_MEMBER(s_GetPlayAutomatically, int32_t(O*), "MirelEngine.Animation::get_playAutomatically()");
    MIREL_BOUND_MEMBER(s_SetPlayAutomatically, void(O*, int32_t),
                       "MirelEngine.Animation::set_playAutomatically(System.Boolean)");
    MIREL_BOUND_MEMBER(s_PlayDefaultAnimation, int32_t(O*, int32_t),
                       "MirelEngine.Animation::PlayDefaultAnimation(System.Int32)");
    MIREL_BOUND_MEMBER(s_Stop, void(O*), "MirelEngine.Animation::INTERNAL_CALL_Stop(MirelEngine.Animation)");
    MIREL_BOUND_MEMBER(s_Sample, void(O*), "MirelEngine.Animation::INTERNAL_CALL_Sample(MirelEngine.Animation)");
    MIREL_BOUND_MEMBER(s_AddClip, void(O*, O*, System::String*, int32_t, int32_t, int32_t),
                       "MirelEngine.Animation::AddClip(MirelEngine.AnimationClip,System.String,System.Int32,System.Int32,"
                       "System.Boolean)");
    MIREL_BOUND_MEMBER(s_RemoveClip, void(O*, O*), "MirelEngine.Animation::RemoveClip(MirelEngine.AnimationClip)");
    MIREL_BOUND_MEMBER(s_RemoveClip2, void(O*, System::String*), "MirelEngine.Animation::RemoveClip2(System.String)");
    MIREL_BOUND_MEMBER(s_GetState, O*(O*, System::String*), "MirelEngine.Animation::GetState(System.String)");
    MIREL_BOUND_MEMBER(s_GetStateAtIndex, O*(O*, int32_t), "MirelEngine.Animation::GetStateAtIndex(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetStateCount, int32_t(O*), "MirelEngine.Animation::GetStateCount()");
};

// The states of an animation in index order: the count is read afresh at each step, the state at
// the index when Current is read.
class AnimationStateEnumerator final : public System::Object, public System::Collections::IEnumerator
{
    MIREL_CLASS(AnimationStateEnumerator, System::Object, "MirelEngine", "AnimationStateEnumerator")
    MIREL_IMPLEMENTS(System::Collections::IEnumerator)
    MIREL_FIELD_F(Ref<Animation>, m_Outer, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, m_CurrentIndex, Mirel::ScriptRuntime::kFieldPrivate) = -1;

    bool MoveNext() override { return ++m_CurrentIndex < m_Outer->GetStateCount(); }
    Ref<System::Object> get_Current() override
    {
        return Ref<System::Object>(m_Outer->GetStateAtIndex(m_CurrentIndex).Get());
    }
    void Reset() override { m_CurrentIndex = -1; }
    MIREL_METHOD(MoveNext)
    MIREL_METHOD(get_Current)
    MIREL_METHOD(Reset)
};

inline Ref<System::Collections::IEnumerator> Animation::GetEnumerator()
{
    AnimationStateEnumerator* enumerator = Mirel::ScriptRuntime::New<AnimationStateEnumerator>();
    enumerator->m_Outer = this;
    return Ref<System::Collections::IEnumerator>(enumerator);
}

} // namespace MirelEngine
