#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// The tween kit's registry: every live tween under an id of its own, the defaults new tweens take
// and the settings the kit was started with. A tween moves a four-float value (a position, angles
// or a colour) from its start to its end over its duration, after an optional delay, along its
// ease, for one or more loops (or without end), each loop starting over or running back the way it
// came (yoyo); a relative tween's end is an offset from its start, and a from tween runs from its
// end back to its start. The registry only keeps the values: StepTweens advances them and the kit's users read
// them back and apply them to whatever they animate. One process-wide registry; main thread only.
namespace Mirel::Tween
{
using TweenId = uint32_t;
// Never the id of a live tween.
constexpr TweenId kNoTween = 0;
// A loop count that never ends.
constexpr int32_t kEndlessLoops = -1;

struct TweenVector
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // A colour's alpha (x, y, z its red, green and blue); zero for positions and angles.
    float w = 0.0f;

    friend bool operator==(const TweenVector&, const TweenVector&) = default;
};

enum class LoopType : int32_t
{
    // Every loop runs from the start to the end.
    Restart = 0,
    // Every second loop runs from the end back to the start.
    Yoyo = 1,
};

// How a tween's time within a loop maps onto its way from start to end. The numbers are those the
// callers store: the common ease enumeration's order (linear, then sine and quadratic in, out and
// in-out), of which the game uses the quadratic three.
enum class Ease : int32_t
{
    // Not chosen: plays as Linear.
    Unset = 0,
    Linear = 1,
    InSine = 2,
    OutSine = 3,
    InOutSine = 4,
    // t^2.
    InQuad = 5,
    // 1 - (1 - t)^2.
    OutQuad = 6,
    // 2t^2 on the first half, 1 - 2(1 - t)^2 on the second.
    InOutQuad = 7,
};
// The eased fraction of the way for a fraction of time in [0, 1]; exactly 0 at 0 and 1 at 1. An
// ease number outside the enumeration plays as Linear.
float EaseFraction(Ease ease, float t);

// What the kit reports of its own troubles.
enum class LogBehaviour : int32_t
{
    Default = 0,
    Verbose = 1,
    ErrorsOnly = 2,
};

// What a new tween takes unless told otherwise; the values a fresh kit starts with.
struct TweenDefaults
{
    // Multiplies the time every tween advances by.
    float timeScale = 1.0f;
    // A tween is killed when it completes.
    bool autoKill = true;
    // A new tween plays at once.
    bool autoPlay = true;

    friend bool operator==(const TweenDefaults&, const TweenDefaults&) = default;
};

// The settings the kit is started with, kept for its users to read: whether finished tweens are
// kept for reuse, whether a tween whose target went away is dropped quietly (safe mode) rather
// than reported, and what the kit logs.
struct KitSettings
{
    bool recyclable = false;
    bool safeMode = true;
    LogBehaviour logBehaviour = LogBehaviour::Default;

    friend bool operator==(const KitSettings&, const KitSettings&) = default;
};

// Registers a live tween of the given length in seconds under a new id; its value stays zero.
TweenId StartTween(float duration);
// A live tween from start to end (or, once made relative, to start + end) over the duration. A
// duration that is not positive (or not a number) completes at the first step.
TweenId StartVectorTween(const TweenVector& start, const TweenVector& end, float duration);
bool IsTweenAlive(TweenId id);
// False when the id is not live. A sequence's children die with it.
bool KillTween(TweenId id);
// Kills every live tween; returns how many there were.
size_t KillAllTweens();
size_t GetLiveTweenCount();

// Whether the end given at the start is an offset from the start value. False when the id is
// not live.
bool SetTweenRelative(TweenId id, bool relative);
// The number of loops (kEndlessLoops for no end; 0 and other negative counts play once) and how
// each one runs. False when the id is not live.
bool SetTweenLoops(TweenId id, int32_t loops, LoopType type);
// The ease of every loop. False when the id is not live.
bool SetTweenEase(TweenId id, Ease ease);
// Seconds the tween holds its first value before it starts to play; a delay that is not positive
// (or not a number) plays at once. Set before the first step. False when the id is not live.
bool SetTweenDelay(TweenId id, float seconds);
// A from tween runs the other way: from its end (start + end when relative) back to its start,
// and takes its first value at once. False when the id is not live.
bool SetTweenFrom(TweenId id, bool from);
// Whether the tween advances by the step's unscaled seconds (independent of the game's time
// scale) rather than its scaled ones. False when the id is not live.
bool SetTweenIndependentUpdate(TweenId id, bool independent);
// Called once, after the step that completes the tween (every live tween advanced first); never
// for a tween killed before it completed. The callback may start and kill tweens. False when the
// id is not live.
bool SetTweenOnComplete(TweenId id, std::function<void()> onComplete);
// A sequence: a tween whose children play on its own timeline, placed at times of it, so that the
// sequence's loops, yoyo, delay and completion act on all of them together. Its length is the
// latest end of a child; its value's x is its place on the timeline. A child steps only through
// its sequence and is killed with it; a child's own completion callback is not called. Killing a
// child leaves the rest playing.
TweenId StartSequence();
// At the sequence's present end; joined: at the time of the child placed last; inserted: at the
// time given. A child spans its delay and all its loops. False, changing nothing, when either id
// is not live, the first is not a sequence or has played, the child is a sequence, already placed, has played
// or loops without end, or the time is negative or not a number.
bool AppendToSequence(TweenId sequence, TweenId tween);
bool JoinToSequence(TweenId sequence, TweenId tween);
bool InsertInSequence(TweenId sequence, float at, TweenId tween);
// The tween's current value; false (out untouched) when the id is not live.
bool GetTweenValue(TweenId id, TweenVector& out);
// How far the value moved at the last step, for blendable tweens: each adds its own change to the
// shared target, so several may act on one target at once. False (out untouched) when the id is
// not live.
bool GetTweenStepChange(TweenId id, TweenVector& out);
// Whether the tween has played all its loops; false when the id is not live.
bool IsTweenComplete(TweenId id);
// Whether any of the tween's time has played (for a sequence's child: whether the sequence's
// timeline has reached it past its delay); false when the id is not live.
bool HasTweenPlayed(TweenId id);
// Replaces the start value, for a tween whose start is read when it first plays; its value
// follows at once. False when the id is not live.
bool SetTweenStart(TweenId id, const TweenVector& start);

// Advances every live tween by the seconds times the defaults' time scale. A tween that completed
// at the previous step is killed first when it was made to be killed on completion, so that its
// final value can be read once after the step that reached it. A step that is not positive (or
// not a number) advances nothing.
void StepTweens(float seconds);
// The frame's step: tweens on independent update advance by the unscaled seconds, the others by
// the scaled ones, both times the defaults' time scale; completion callbacks run at its end.
void StepTweens(float seconds, float unscaledSeconds);

const TweenDefaults& GetTweenDefaults();
void SetTweenDefaults(const TweenDefaults& defaults);
void ResetTweenDefaults();

// Starts the kit with the settings, kept until the kit is cleared.
void InitTweenKit(const KitSettings& settings);
bool IsTweenKitInitialised();
// The settings of the last start, or those of a fresh kit.
const KitSettings& GetKitSettings();

// The kit cleared completely: every tween killed, the defaults reset and the kit's start
// forgotten. Returns the tweens killed.
size_t ClearTweens();
} // namespace Mirel::Tween
