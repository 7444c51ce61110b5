#pragma once

#include <cstddef>
#include <cstdint>

// The tween kit's registry: every live tween under an id of its own, the defaults new tweens take
// and the settings the kit was started with. A tween moves a three-float value from its start to
// its end over its duration, straight in time, for one or more loops (or without end), each loop
// starting over or running back the way it came (yoyo); a relative tween's end is an offset from
// its start. The registry only keeps the values: StepTweens advances them and the kit's users read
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

    friend bool operator==(const TweenVector&, const TweenVector&) = default;
};

enum class LoopType : int32_t
{
    // Every loop runs from the start to the end.
    Restart = 0,
    // Every second loop runs from the end back to the start.
    Yoyo = 1,
};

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
// False when the id is not live.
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
// The tween's current value; false (out untouched) when the id is not live.
bool GetTweenValue(TweenId id, TweenVector& out);
// Whether the tween has played all its loops; false when the id is not live.
bool IsTweenComplete(TweenId id);

// Advances every live tween by the seconds times the defaults' time scale. A tween that completed
// at the previous step is killed first when it was made to be killed on completion, so that its
// final value can be read once after the step that reached it. A step that is not positive (or
// not a number) advances nothing.
void StepTweens(float seconds);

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
