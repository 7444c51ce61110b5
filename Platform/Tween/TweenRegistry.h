#pragma once

#include <cstddef>
#include <cstdint>

// The tween kit's registry: every live tween under an id of its own, and the defaults new tweens
// take. What stands here so far is what a restart of the game needs: killing every live tween and
// putting the defaults back as the kit starts with them. The tweens' stepping and their users (view
// transitions, decorations) come with those users. One process-wide registry; main thread only.
namespace Mirel::Tween
{
using TweenId = uint32_t;
// Never the id of a live tween.
constexpr TweenId kNoTween = 0;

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

// Registers a live tween of the given length in seconds under a new id.
TweenId StartTween(float duration);
bool IsTweenAlive(TweenId id);
// False when the id is not live.
bool KillTween(TweenId id);
// Kills every live tween; returns how many there were.
size_t KillAllTweens();
size_t GetLiveTweenCount();

const TweenDefaults& GetTweenDefaults();
void SetTweenDefaults(const TweenDefaults& defaults);
void ResetTweenDefaults();

// The kit cleared completely: every tween killed and the defaults reset. Returns the tweens killed.
size_t ClearTweens();
} // namespace Mirel::Tween
