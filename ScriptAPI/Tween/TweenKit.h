#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/UI/Graphic.h"

#include <cstdint>

// MirelTween: the scripts' side of the tween kit. The kit's registry (native, reached through one
// internal call per member) keeps every tween's value and advances it; this side keeps what each
// tween animates and applies the values once the registry has stepped: a transform's world
// position or angles, a rectangle's anchored position, a graphic's colour, or a setter the script
// gave. The player loop steps the registry once a frame, after the scripts' Update; a runner
// component on an object of its own that lives across scene loads, made when the first tween
// starts, applies the values in its LateUpdate. Main thread.
//
//   TweenKit::Init(false, true, LogBehaviour::ErrorsOnly);
//   TweenKit::Move(transform, Vector3{-2, 2, 0}, 1.0f)->SetRelative(true)->SetLoops(-1, LoopType::Yoyo);
namespace MirelTween
{
using Mirel::ScriptRuntime::Ref;

enum class LoopType : int32_t
{
    Restart = 0,
    Yoyo = 1,
};
MIREL_ENUM(LoopType, "MirelTween", "LoopType")

enum class LogBehaviour : int32_t
{
    Default = 0,
    Verbose = 1,
    ErrorsOnly = 2,
};
MIREL_ENUM(LogBehaviour, "MirelTween", "LogBehaviour")

// The registry's ease numbers (Platform/Tween).
enum class Ease : int32_t
{
    Unset = 0,
    Linear = 1,
    InSine = 2,
    OutSine = 3,
    InOutSine = 4,
    InQuad = 5,
    OutQuad = 6,
    InOutQuad = 7,
};
MIREL_ENUM(Ease, "MirelTween", "Ease")

using Vector3Getter = Mirel::ScriptRuntime::Delegate<MirelEngine::Vector3()>;
using Vector3Setter = Mirel::ScriptRuntime::Delegate<void(MirelEngine::Vector3)>;
using TweenCallback = Mirel::ScriptRuntime::Delegate<void()>;

// One tween as scripts hold it: its id in the registry and what it animates. The setting calls
// answer the tween itself, so that they chain; on a tween that is gone they do nothing.
class Tweener final : public System::Object
{
    MIREL_CLASS(Tweener, System::Object, "MirelTween", "Tweener")

    // What the value is applied to.
    enum Kind : int32_t
    {
        // target's world position.
        kPosition = 0,
        // target's world rotation, as Euler angles in degrees.
        kRotation = 1,
        // setter.
        kSetter = 2,
        // target's anchored position (target is a RectTransform); x and y of the value.
        kAnchoredPosition = 3,
        // graphic's colour: the tween runs over the difference to the end, and each step adds
        // its change to the colour, so that several may act on one graphic.
        kBlendableColour = 4,
        // A sequence: its children apply themselves.
        kSequence = 5,
        // One coordinate (axis) of target's world position, or of its local position; x of the
        // value. The other two coordinates stay free for other tweens.
        kPositionAxis = 6,
        kLocalPositionAxis = 7,
    };

    MIREL_FIELD(int32_t, id) = 0;
    MIREL_FIELD(int32_t, kind) = kPosition;
    MIREL_FIELD(Ref<MirelEngine::Transform>, target);
    MIREL_FIELD(Ref<MirelEngine::UI::Graphic>, graphic);
    MIREL_FIELD(Ref<Vector3Setter>, setter);
    // The coordinate a one-axis move applies: 0 x, 1 y, 2 z.
    MIREL_FIELD(int32_t, axis) = 0;
    // Anchored positions are rounded to whole units.
    MIREL_FIELD(bool, snapping) = false;
    // Made a from tween: a later SetRelative no longer changes it.
    MIREL_FIELD(bool, isFrom) = false;
    // A blendable tween's value when it was last added to the graphic.
    MIREL_FIELD(MirelEngine::Color, appliedColour);
    // Placed in a sequence: it reads its start when the sequence first reaches it, and its own
    // completion callback is not called.
    MIREL_FIELD(bool, inSequence) = false;
    MIREL_FIELD(bool, startRead) = false;
    // What a placed tween applied last: it writes only when its value moved, so that a tween
    // waiting for its place or done with it leaves the target to the others.
    MIREL_FIELD(MirelEngine::Vector3, appliedValue);
    // Called once, in the update that completes the tween, after its last value is applied.
    MIREL_FIELD(Ref<TweenCallback>, onComplete);
    MIREL_FIELD(bool, completionCalled) = false;

    // The end given at the start is an offset from the start value; without effect on a from
    // tween and on a blendable one (whose end already is an offset).
    Ref<Tweener> SetRelative(bool relative);
    // -1 loops without end.
    Ref<Tweener> SetLoops(int32_t loops, LoopType type);
    Ref<Tweener> SetEase(Ease ease);
    // Seconds the tween holds its start before it plays; set before its first step.
    Ref<Tweener> SetDelay(float delay);
    // Runs from the end (the start plus the end when relative) back to the start, and shows the
    // far end at once. Without effect on a blendable tween.
    Ref<Tweener> From(bool isRelative);
    // On independent update the tween runs on the frame's unscaled time.
    Ref<Tweener> SetUpdate(bool isIndependentUpdate);
    // Replaces the completion callback; a killed tween never calls back.
    Ref<Tweener> OnComplete(Ref<TweenCallback> action);
    bool IsActive();
    // Kills the tween without completing it: its callback is never called.
    void Kill();
    // On a sequence: places the tween at the sequence's present end, at the time of the tween
    // placed last (joined), or at the time given. The tween then starts from where its target is
    // when the sequence reaches it. Refused (nothing changes) when the tween cannot be placed.
    Ref<Tweener> Append(Ref<Tweener> tween);
    Ref<Tweener> Join(Ref<Tweener> tween);
    Ref<Tweener> Insert(float atPosition, Ref<Tweener> tween);
    // Hands the tween's present value to what it animates; false when the tween is gone or its
    // target was destroyed.
    bool Apply();
    MIREL_METHOD(SetRelative)
    MIREL_METHOD(SetLoops)
    MIREL_METHOD(SetEase)
    MIREL_METHOD(SetDelay)
    MIREL_METHOD(From)
    MIREL_METHOD(SetUpdate)
    MIREL_METHOD(OnComplete)
    MIREL_METHOD(IsActive)
    MIREL_METHOD(Kill)
    MIREL_METHOD(Append)
    MIREL_METHOD(Join)
    MIREL_METHOD(Insert)
    MIREL_METHOD(Apply)

private:
    // Marks a placed tween; answers this sequence.
    Ref<Tweener> Placed(Ref<Tweener> tween, bool placed);
    // The target's present value in the tween's terms.
    MirelEngine::Vector3 ReadTarget();
};

// Applies the tweens' values once a frame, after the player loop has stepped them.
class TweenRunner final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TweenRunner, MirelEngine::MonoBehaviour, "MirelTween", "TweenRunner")
    TweenRunner() {}

    static constexpr const char* kObjectName = "Tween Runner";

    void LateUpdate();
    MIREL_METHOD(LateUpdate)
};

class TweenKit : public System::Object
{
    MIREL_CLASS(TweenKit, System::Object, "MirelTween", "TweenKit")

public:
    using TweenerList = System::Collections::Generic::List<Ref<Tweener>>;

    static constexpr const char* kTargetGone = "A tween's target was destroyed while it ran; the tween is killed.";

    // The tweens this side applies, in the order they started; the runner, once made.
    MIREL_STATIC_FIELD(Ref<TweenerList>, applied);
    MIREL_STATIC_FIELD(Ref<TweenRunner>, runner);

    // Starts the kit with its settings, kept in the registry: whether finished tweens are kept for
    // reuse, whether a tween whose target is gone is dropped quietly (safe mode) or reported, and
    // what the kit logs.
    static void Init(bool recycleAllByDefault, bool useSafeMode, LogBehaviour logBehaviour)
    {
        s_Init(recycleAllByDefault, useSafeMode, static_cast<int32_t>(logBehaviour));
    }
    static bool get_safeMode() { return s_GetSafeMode() != 0; }
    // Kills every live tween and resets the kit's defaults and start; answers how many were killed.
    static int32_t Clear();
    static int32_t get_liveCount() { return s_GetLiveCount(); }
    MIREL_METHOD(Init)
    MIREL_METHOD(get_safeMode)
    MIREL_METHOD(Clear)
    MIREL_METHOD(get_liveCount)

    // Moves the transform's world position from where it is to the end over the duration.
    static Ref<Tweener> Move(Ref<MirelEngine::Transform> target, MirelEngine::Vector3 endValue, float duration);
    // Turns the transform's world rotation from its present Euler angles to the end's, in degrees,
    // each angle on its own.
    static Ref<Tweener> Rotate(Ref<MirelEngine::Transform> target, MirelEngine::Vector3 endValue, float duration);
    // Move one coordinate of the transform's world position, or of its local position, from where
    // it is to the end over the duration, and leave the other two as they are at each step.
    static Ref<Tweener> MoveX(Ref<MirelEngine::Transform> target, float endValue, float duration)
    {
        return MoveAxis(target, 0, false, endValue, duration);
    }
    static Ref<Tweener> MoveY(Ref<MirelEngine::Transform> target, float endValue, float duration)
    {
        return MoveAxis(target, 1, false, endValue, duration);
    }
    static Ref<Tweener> MoveZ(Ref<MirelEngine::Transform> target, float endValue, float duration)
    {
        return MoveAxis(target, 2, false, endValue, duration);
    }
    static Ref<Tweener> LocalMoveX(Ref<MirelEngine::Transform> target, float endValue, float duration)
    {
        return MoveAxis(target, 0, true, endValue, duration);
    }
    static Ref<Tweener> LocalMoveY(Ref<MirelEngine::Transform> target, float endValue, float duration)
    {
        return MoveAxis(target, 1, true, endValue, duration);
    }
    static Ref<Tweener> LocalMoveZ(Ref<MirelEngine::Transform> target, float endValue, float duration)
    {
        return MoveAxis(target, 2, true, endValue, duration);
    }
    // Moves the rectangle's anchored position from where it is to the end over the duration,
    // rounded to whole units when snapping.
    static Ref<Tweener> AnchorPos(Ref<MirelEngine::RectTransform> target, MirelEngine::Vector2 endValue, float duration,
                                  bool snapping);
    // Brings the graphic's colour to the end over the duration by adding each step's change to
    // whatever colour it has then, so that several blendable tweens may act on one graphic.
    static Ref<Tweener> BlendableColor(Ref<MirelEngine::UI::Graphic> target, MirelEngine::Color endValue,
                                       float duration);
    // An empty sequence; tweens are placed in it with Append, Join and Insert.
    static Ref<Tweener> Sequence();
    // Moves a value from what the getter answers now to the end, handing each step to the setter.
    static Ref<Tweener> To(Ref<Vector3Getter> getter, Ref<Vector3Setter> setter, MirelEngine::Vector3 endValue,
                           float duration);
    // Advances every tween by the seconds and applies their values, for callers outside the
    // player loop.
    static void Update(float seconds) { UpdateFrame(seconds, seconds); }
    // As Update, with the unscaled seconds for the tweens on independent update.
    static void UpdateFrame(float seconds, float unscaledSeconds);
    // Applies every tween's present value. A tween whose target is destroyed is killed: quietly
    // in safe mode, else with one error. A setter that raises kills its tween the same way;
    // outside safe mode the exception goes on to the caller. A tween that completed calls its
    // completion callback once its value is applied; one that raises goes on to the caller outside
    // safe mode and is dropped in it.
    static void ApplyFrame();
    MIREL_METHOD(Move)
    MIREL_METHOD(Rotate)
    MIREL_METHOD(MoveX)
    MIREL_METHOD(MoveY)
    MIREL_METHOD(MoveZ)
    MIREL_METHOD(LocalMoveX)
    MIREL_METHOD(LocalMoveY)
    MIREL_METHOD(LocalMoveZ)
    MIREL_METHOD(AnchorPos)
    MIREL_METHOD(BlendableColor)
    MIREL_METHOD(Sequence)
    MIREL_METHOD(To)
    MIREL_METHOD(Update)
    MIREL_METHOD(UpdateFrame)
    MIREL_METHOD(ApplyFrame)

    static bool IsTweenActive(int32_t id) { return s_IsAlive(id) != 0; }
    static void KillTween(int32_t id) { s_Kill(id); }
    static void SetTweenRelative(int32_t id, bool relative) { s_SetRelative(id, relative); }
    static void SetTweenLoops(int32_t id, int32_t loops, LoopType type)
    {
        s_SetLoops(id, loops, static_cast<int32_t>(type));
    }
    static void SetTweenEase(int32_t id, Ease ease) { s_SetEase(id, static_cast<int32_t>(ease)); }
    static void SetTweenDelay(int32_t id, float delay) { s_SetDelay(id, delay); }
    static void SetTweenFrom(int32_t id, bool isRelative) { s_SetFrom(id, 1, isRelative); }
    static void SetTweenIndependentUpdate(int32_t id, bool independent) { s_SetIndependentUpdate(id, independent); }

private:
    using V3 = Mirel::ScriptRuntime::BindingVector3;
    using C4 = Mirel::ScriptRuntime::BindingColor;

    static Ref<Tweener> Start(MirelEngine::Vector3 start, MirelEngine::Vector3 end, float duration);
    static Ref<Tweener> Track(int32_t id);
    static Ref<Tweener> MoveAxis(Ref<MirelEngine::Transform> target, int32_t axis, bool local, float endValue,
                                 float duration);
    static void EnsureRunner();

public:
    MIREL_BOUND_MEMBER(s_Init, void(int32_t, int32_t, int32_t),
                       "MirelTween.TweenKit::Init(System.Boolean,System.Boolean,MirelTween.LogBehaviour)");
    MIREL_BOUND_MEMBER(s_GetSafeMode, int32_t(), "MirelTween.TweenKit::get_safeMode()");
    MIREL_BOUND_MEMBER(s_Clear, int32_t(), "MirelTween.TweenKit::Clear()");
    MIREL_BOUND_MEMBER(s_GetLiveCount, int32_t(), "MirelTween.TweenKit::get_liveCount()");
    MIREL_BOUND_MEMBER(s_Start, int32_t(const V3*, const V3*, float),
                       "MirelTween.TweenKit::INTERNAL_Start(MirelEngine.Vector3&,MirelEngine.Vector3&,System.Single)");
    MIREL_BOUND_MEMBER(s_StartColour, int32_t(const C4*, const C4*, float),
                       "MirelTween.TweenKit::INTERNAL_StartColor(MirelEngine.Color&,MirelEngine.Color&,System.Single)");
    MIREL_BOUND_MEMBER(s_GetColour, int32_t(int32_t, C4*),
                       "MirelTween.TweenKit::INTERNAL_GetColor(System.Int32,MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(s_Step, void(float), "MirelTween.TweenKit::Step(System.Single)");
    MIREL_BOUND_MEMBER(s_GetValue, int32_t(int32_t, V3*),
                       "MirelTween.TweenKit::INTERNAL_GetValue(System.Int32,MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_IsAlive, int32_t(int32_t), "MirelTween.TweenKit::IsAlive(System.Int32)");
    MIREL_BOUND_MEMBER(s_Kill, int32_t(int32_t), "MirelTween.TweenKit::Kill(System.Int32)");
    MIREL_BOUND_MEMBER(s_SetRelative, int32_t(int32_t, int32_t),
                       "MirelTween.TweenKit::SetRelative(System.Int32,System.Boolean)");
    MIREL_BOUND_MEMBER(s_SetLoops, int32_t(int32_t, int32_t, int32_t),
                       "MirelTween.TweenKit::SetLoops(System.Int32,System.Int32,MirelTween.LoopType)");
    MIREL_BOUND_MEMBER(s_SetEase, int32_t(int32_t, int32_t),
                       "MirelTween.TweenKit::SetEase(System.Int32,MirelTween.Ease)");
    MIREL_BOUND_MEMBER(s_SetDelay, int32_t(int32_t, float),
                       "MirelTween.TweenKit::SetDelay(System.Int32,System.Single)");
    MIREL_BOUND_MEMBER(s_SetFrom, int32_t(int32_t, int32_t, int32_t),
                       "MirelTween.TweenKit::SetFrom(System.Int32,System.Boolean,System.Boolean)");
    MIREL_BOUND_MEMBER(s_SetIndependentUpdate, int32_t(int32_t, int32_t),
                       "MirelTween.TweenKit::SetIndependentUpdate(System.Int32,System.Boolean)");
    MIREL_BOUND_MEMBER(s_IsComplete, int32_t(int32_t), "MirelTween.TweenKit::IsComplete(System.Int32)");
    MIREL_BOUND_MEMBER(s_StepFrame, void(float, float), "MirelTween.TweenKit::StepFrame(System.Single,System.Single)");
    MIREL_BOUND_MEMBER(s_StartSequence, int32_t(), "MirelTween.TweenKit::StartSequence()");
    MIREL_BOUND_MEMBER(s_Append, int32_t(int32_t, int32_t), "MirelTween.TweenKit::Append(System.Int32,System.Int32)");
    MIREL_BOUND_MEMBER(s_Join, int32_t(int32_t, int32_t), "MirelTween.TweenKit::Join(System.Int32,System.Int32)");
    MIREL_BOUND_MEMBER(s_Insert, int32_t(int32_t, float, int32_t),
                       "MirelTween.TweenKit::Insert(System.Int32,System.Single,System.Int32)");
    MIREL_BOUND_MEMBER(s_HasPlayed, int32_t(int32_t), "MirelTween.TweenKit::HasPlayed(System.Int32)");
    MIREL_BOUND_MEMBER(s_SetStart, int32_t(int32_t, const V3*),
                       "MirelTween.TweenKit::INTERNAL_SetStart(System.Int32,MirelEngine.Vector3&)");
};

} // namespace MirelTween
