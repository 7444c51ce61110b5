#pragma once

// The playback record of one clip inside one legacy Animation component: time, speed, weight,
// layer, wrap mode, fades and the cursor of the next clip event. A plain engine record (no
// instance id, never stored); the component owns and deletes its states. Main thread only.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Core/Containers/String.h"

#include <cstdint>
#include <vector>

class Animation;
class AnimationState;

// One curve a state plays for one bound curve of its component: which kind of clip curve it is.
struct AnimationStateCurve
{
    enum Kind : uint8_t
    {
        kNone = 0,
        kQuaternion,
        kVector3,
        kFloat,
    };
    Kind kind = kNone;
    void* curve = nullptr;

    explicit operator bool() const { return curve != nullptr; }
};
using AnimationStateCurves = std::vector<AnimationStateCurve>;

// The entry a state keeps in its clip's list of states, through which the clip reports changes.
struct AnimationStateClipLink : ClipStateListNode
{
    AnimationState* owner = nullptr;
};

// Set while an event handler runs; the state's destruction marks every watch it has.
struct AnimationStateDestroyWatch
{
    bool destroyed = false;
    AnimationStateDestroyWatch* previous = nullptr;
};

// Clears the twin's reference to its destroyed state and releases the handle. Installed by the
// scripting layer.
using AnimationStateTwinRelease = void (*)(uint64_t handle);
void SetAnimationStateTwinRelease(AnimationStateTwinRelease release);

// The clip-changed hook the Animation class installs: changes re-read the range and event flag
// and ask for a rebind; destruction drops the clip from every state.
void AnimationStateClipChanged(AnimationClip* clip, ClipStateListNode& states);

class AnimationState
{
public:
    enum WrapMode : int32_t
    {
        kWrapDefault = 0,
        kWrapOnce = 1,
        kWrapLoop = 2,
        kWrapPingPong = 4,
        kWrapClampForever = 8,
    };

    enum Flags : uint16_t
    {
        kFading = 0x0001,
        kEnabled = 0x0002,
        kStopWhenFaded = 0x0004,
        kAutoDestruct = 0x0008,
        kOwnsCurves = 0x0010,
        kFadeOutStarted = 0x0020,
        kDeletionPending = 0x0040,
        kHasEvents = 0x0080,
        kEventSearch = 0x0200,
        kNoEventAhead = 0x0400,
        kEventCursorMask = 0x0600,
    };

    enum DirtyBits : int32_t
    {
        kRebindCurves = 1,
        kResortStates = 2,
    };

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const core::string& name, AnimationClip* clip, int32_t wrapMode, double globalTime);
    void SetTime(float time);
    void SetSpeed(float speed);
    void SetWrapMode(int32_t wrapMode);
    void SetEnabled(bool on);
    void Stop();
    void SetupFade(float targetWeight, float fadeLength, bool stopWhenFaded);
    void SetWeightImmediate(float weight, bool stopWhenFaded);
    void SetFadeOutLength(float seconds) { m_FadeOutLength = seconds; }
    // Advances the state; true when a fade stopped it during this update. A state destroyed by one
    // of its event handlers returns at once and is not touched again: the watch says so.
    bool UpdateAnimation(double globalTime, Animation& owner, AnimationStateDestroyWatch* watch = nullptr);

    void FreeCurves();
    void AllocateCurves(size_t count);
    void ShareCurves(AnimationState& parent);
    AnimationStateCurves* GetCurves() { return m_Curves; }
    const AnimationStateCurve* GetCurve(size_t index) const
    {
        return m_Curves != nullptr && index < m_Curves->size() && (*m_Curves)[index] ? &(*m_Curves)[index] : nullptr;
    }

    void BeginFinalSample();
    void EndFinalSample();

    // The wrapped time of a time over the clip range.
    float WrapTime(float time) const;

    // The clip-changed hook's work on this state.
    void OnClipChanged();
    void OnClipDestroyed();

    bool IsEnabled() const { return (m_Flags & kEnabled) != 0; }
    bool IsFading() const { return (m_Flags & kFading) != 0; }
    bool IsAutoDestruct() const { return (m_Flags & kAutoDestruct) != 0; }
    bool IsDeletionPending() const { return (m_Flags & kDeletionPending) != 0; }
    uint16_t GetFlags() const { return m_Flags; }
    void SetFlags(uint16_t flags) { m_Flags = flags; }
    void AddFlags(uint16_t flags) { m_Flags = uint16_t(m_Flags | flags); }

    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetTargetWeight() const { return m_TargetWeight; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    float GetSavedWrappedTime() const { return m_SavedWrappedTime; }
    float GetSpeed() const { return m_Speed; }
    int32_t GetLayer() const { return m_Layer; }
    void SetLayer(int32_t layer)
    {
        m_Layer = layer;
        m_DirtyMask |= kResortStates;
    }
    int32_t GetWrapMode() const { return m_WrapMode; }
    float GetStopTime() const { return m_StopTime; }
    float GetFadeOutLength() const { return m_FadeOutLength; }
    float GetClipStart() const { return m_ClipStart; }
    // The clip stop: the state's length.
    float GetLength() const { return m_ClipStop; }
    AnimationClip* GetClip() const { return m_Clip; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const core::string& name) { m_ParentName = name; }
    int32_t GetDirtyMask() const { return m_DirtyMask; }
    void SetDirtyMask(int32_t mask) { m_DirtyMask = mask; }
    int32_t GetEventIndex() const { return m_EventIndex; }

    // The strong handle to the script-side twin, 0 until a script asked for the state; the
    // state's destruction hands it to the release function the scripting layer installed.
    uint64_t GetTwinHandle() const { return m_TwinHandle; }
    void SetTwinHandle(uint64_t handle) { m_TwinHandle = handle; }

private:
    enum class FireResult
    {
        kAllFired,
        kInterrupted,
        kDestroyed,
    };
    // Forwards (+1) or backwards (-1).
    bool Advance(double globalTime, Animation& owner);
    FireResult FireEvents(int direction, float limit, float base, double offset, bool invert, Animation& owner);
    bool UpdateFading(float elapsed);
    bool FadeStep(bool forceComplete, float step);
    void RecomputeStopTime();
    void ReadClipRange();
    void LinkToClip();
    void UnlinkFromClip();
    // The clip's length, kept away from zero so that no wrap divides by it.
    float SafeLength() const;

    uint64_t m_TwinHandle = 0;
    AnimationStateCurves* m_Curves = nullptr;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_StopTime = 0.0f;
    float m_FadeOutLength = 0.0f;
    float m_TargetWeight = 0.0f;
    uint16_t m_Flags = 0;
    int32_t m_EventIndex = -1;
    int32_t m_DirtyMask = 0;
    int32_t m_WrapMode = 0;
    float m_FadeSpeed = 0.0f;
    float m_SavedWrappedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    float m_SavedFinalWrappedTime = 0.0f;
    float m_ClipStart = 0.0f;
    float m_ClipStop = 0.0f;
    AnimationClip* m_Clip = nullptr;
    AnimationStateClipLink m_ClipLink;
    core::string m_Name;
    core::string m_ParentName;
    AnimationStateDestroyWatch* m_Watch = nullptr;
};
