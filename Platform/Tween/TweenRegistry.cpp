#include "Platform/Tween/TweenRegistry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Mirel::Tween
{
namespace
{
struct LiveTween
{
    TweenVector start;
    // The end as given: an offset from start while relative.
    TweenVector end;
    TweenVector value;
    // The value before the last step, for the blendable change.
    TweenVector previous;
    std::function<void()> onComplete;
    // Seconds played, kept in double so that long endless loops keep their frame-sized steps.
    double elapsed = 0.0;
    float duration = 0.0f;
    // Seconds still to wait before playing.
    double delayLeft = 0.0;
    int32_t loops = 1;
    Ease ease = Ease::Linear;
    LoopType loopType = LoopType::Restart;
    // A sequence's value is its place on its own timeline, from 0 to its length; its children
    // are placed by it and do not step on their own.
    bool isSequence = false;
    std::vector<TweenId> children;
    // A child's sequence, its time on the sequence's timeline and the delay it was given.
    TweenId sequence = kNoTween;
    double sequenceAt = 0.0;
    double sequenceDelay = 0.0;
    // A sequence's time of the child placed last, where a joined one starts.
    double lastPlaced = 0.0;
    bool relative = false;
    bool from = false;
    bool independent = false;
    bool autoKill = true;
    bool complete = false;
};

struct Registry
{
    std::unordered_map<TweenId, LiveTween> live;
    TweenId lastId = kNoTween;
    TweenDefaults defaults;
    KitSettings settings;
    bool initialised = false;
    // Scratch of the step's kills, kept so that a steady step allocates nothing.
    std::vector<TweenId> finished;
    // Scratch of the step's completions whose callbacks are due.
    std::vector<TweenId> completed;
    // Scratch of the sequences that moved in the step.
    std::vector<TweenId> sequences;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

LiveTween* Find(TweenId id)
{
    auto found = GetRegistry().live.find(id);
    return found == GetRegistry().live.end() ? nullptr : &found->second;
}

TweenVector Lerp(const TweenVector& a, const TweenVector& b, float t)
{
    return TweenVector{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

TweenVector Difference(const TweenVector& a, const TweenVector& b)
{
    return TweenVector{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

// The value at the tween's elapsed time, and whether every loop has played.
void Evaluate(LiveTween& tween)
{
    TweenVector start = tween.start;
    TweenVector end = tween.relative ? TweenVector{tween.start.x + tween.end.x, tween.start.y + tween.end.y,
                                                   tween.start.z + tween.end.z, tween.start.w + tween.end.w}
                                     : tween.end;
    if (tween.from)
        std::swap(start, end);
    const bool endless = tween.loops == kEndlessLoops;
    const int32_t loops = endless || tween.loops < 1 ? 1 : tween.loops;
    const double duration = tween.duration;
    tween.complete = false;
    // NaN fails this test too.
    if (!(duration > 0.0))
    {
        tween.complete = true;
        tween.value = tween.loopType == LoopType::Yoyo && !endless && loops % 2 == 0 ? start : end;
        return;
    }
    if (!endless && tween.elapsed >= duration * loops)
    {
        tween.complete = true;
        tween.value = tween.loopType == LoopType::Yoyo && loops % 2 == 0 ? start : end;
        return;
    }
    double loop = std::floor(tween.elapsed / duration);
    double local = tween.elapsed - loop * duration;
    // A time on a loop's boundary is the end of the loop before it, so that a yoyo is at its far
    // end after one duration and back after two.
    if (local <= 0.0 && loop > 0.0)
    {
        loop -= 1.0;
        local = duration;
    }
    float t = static_cast<float>(std::fmin(local / duration, 1.0));
    if (tween.loopType == LoopType::Yoyo && std::fmod(loop, 2.0) != 0.0)
        t = 1.0f - t;
    tween.value = Lerp(start, end, EaseFraction(tween.ease, t));
}

// The value again after a change of how the tween plays. Before its first step it shows its first
// value (a from tween's far end), also through its delay.
void Refresh(LiveTween& tween)
{
    if (tween.elapsed > 0.0 || tween.complete)
    {
        Evaluate(tween);
        return;
    }
    TweenVector first = tween.start;
    if (tween.from)
        first = tween.relative ? TweenVector{tween.start.x + tween.end.x, tween.start.y + tween.end.y,
                                             tween.start.z + tween.end.z, tween.start.w + tween.end.w}
                               : tween.end;
    tween.value = first;
    tween.previous = first;
}

// Kills the tween and, for a sequence, its children.
bool Erase(TweenId id)
{
    Registry& registry = GetRegistry();
    auto found = registry.live.find(id);
    if (found == registry.live.end())
        return false;
    const std::vector<TweenId> children = std::move(found->second.children);
    registry.live.erase(found);
    for (TweenId child : children)
        registry.live.erase(child);
    return true;
}

// A child's value at the place on its sequence's timeline: its first value before its time (and
// through its delay), its end after it.
void PlaceChild(LiveTween& child, double position)
{
    child.previous = child.value;
    const double played = position - child.sequenceAt - child.sequenceDelay;
    if (!(played > 0.0))
    {
        const TweenVector previous = child.previous;
        child.elapsed = 0.0;
        child.complete = false;
        Refresh(child);
        child.previous = previous;
        return;
    }
    child.elapsed = played;
    Evaluate(child);
}

// What a child spans of its sequence's timeline.
double ChildSpan(const LiveTween& child)
{
    const double duration = child.duration > 0.0f ? child.duration : 0.0;
    return child.sequenceDelay + duration * (child.loops < 1 ? 1 : child.loops);
}

bool PlaceInSequence(TweenId sequenceId, TweenId childId, double at)
{
    LiveTween* sequence = Find(sequenceId);
    LiveTween* child = Find(childId);
    // Neither may have played; a child must not belong elsewhere, loop without end or be a sequence itself.
    if (sequence == nullptr || child == nullptr || !sequence->isSequence || sequence->elapsed > 0.0 ||
        sequence->complete || sequenceId == childId || child->isSequence || child->sequence != kNoTween ||
        child->loops == kEndlessLoops || child->elapsed > 0.0 || child->complete || !(at >= 0.0) || !std::isfinite(at))
        return false;
    child->sequence = sequenceId;
    child->sequenceAt = at;
    child->sequenceDelay = child->delayLeft;
    child->delayLeft = 0.0;
    sequence->children.push_back(childId);
    const double end = at + ChildSpan(*child);
    if (end > sequence->duration)
    {
        sequence->duration = static_cast<float>(end);
        sequence->end.x = sequence->duration;
    }
    return true;
}
} // namespace

float EaseFraction(Ease ease, float t)
{
    constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;
    if (t <= 0.0f)
        return 0.0f;
    if (t >= 1.0f)
        return 1.0f;
    switch (ease)
    {
    case Ease::InSine:
        return 1.0f - std::cos(t * kHalfPi);
    case Ease::OutSine:
        return std::sin(t * kHalfPi);
    case Ease::InOutSine:
        return 0.5f * (1.0f - std::cos(t * std::numbers::pi_v<float>));
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::InOutQuad:
        return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    default:
        return t;
    }
}

TweenId StartTween(float duration)
{
    return StartVectorTween(TweenVector{}, TweenVector{}, duration);
}

TweenId StartVectorTween(const TweenVector& start, const TweenVector& end, float duration)
{
    Registry& registry = GetRegistry();
    // Ids are not reused while the process lives; kNoTween is skipped when the counter wraps.
    do
        ++registry.lastId;
    while (registry.lastId == kNoTween || registry.live.contains(registry.lastId));
    LiveTween tween;
    tween.start = start;
    tween.end = end;
    tween.value = start;
    tween.previous = start;
    tween.duration = duration;
    tween.autoKill = registry.defaults.autoKill;
    registry.live.emplace(registry.lastId, tween);
    return registry.lastId;
}

bool IsTweenAlive(TweenId id)
{
    return GetRegistry().live.contains(id);
}

bool KillTween(TweenId id)
{
    return Erase(id);
}

TweenId StartSequence()
{
    const TweenId id = StartVectorTween(TweenVector{}, TweenVector{}, 0.0f);
    Find(id)->isSequence = true;
    return id;
}

bool AppendToSequence(TweenId sequence, TweenId tween)
{
    const LiveTween* found = Find(sequence);
    if (found == nullptr || !found->isSequence)
        return false;
    const double end = found->duration;
    if (!PlaceInSequence(sequence, tween, end))
        return false;
    Find(sequence)->lastPlaced = end;
    return true;
}

bool JoinToSequence(TweenId sequence, TweenId tween)
{
    const LiveTween* found = Find(sequence);
    return found != nullptr && found->isSequence && PlaceInSequence(sequence, tween, found->lastPlaced);
}

bool InsertInSequence(TweenId sequence, float at, TweenId tween)
{
    if (!PlaceInSequence(sequence, tween, at))
        return false;
    Find(sequence)->lastPlaced = at;
    return true;
}

size_t KillAllTweens()
{
    Registry& registry = GetRegistry();
    const size_t count = registry.live.size();
    registry.live.clear();
    return count;
}

size_t GetLiveTweenCount()
{
    return GetRegistry().live.size();
}

bool SetTweenRelative(TweenId id, bool relative)
{
    LiveTween* tween = Find(id);
    if (tween == nullptr)
        return false;
    tween->relative = relative;
    Refresh(*tween);
    return true;
}

bool SetTweenLoops(TweenId id, int32_t loops, LoopType type)
{
    LiveTween* tween = Find(id);
    if (tween == nullptr)
        return false;
    tween->loops = loops;
    tween->loopType = type;
    Refresh(*tween);
    return true;
}

bool SetTweenEase(TweenId id, Ease ease)
{
    LiveTween* tween = Find(id);
    if (tween == nullptr)
        return false;
    tween->ease = ease;
    Refresh(*tween);
    return true;
}

bool SetTweenDelay(TweenId id, float seconds)
{
    LiveTween* tween = Find(id);
    if (tween == nullptr)
        return false;
    // NaN fails this test too.
    tween->delayLeft = seconds > 0.0f && std::isfinite(seconds) ? seconds : 0.0;
    return true;
}

bool SetTweenFrom(TweenId id, bool from)
{
    LiveTween* tween = Find(id);
    if (tween == nullptr)
        return false;
    tween->from = from;
    Refresh(*tween);
    return true;
}

bool SetTweenIndependentUpdate(TweenId id, bool independent)
{
    LiveTween* tween = Find(id);
    if (tween == nullptr)
        return false;
    tween->independent = independent;
    return true;
}

bool SetTweenOnComplete(TweenId id, std::function<void()> onComplete)
{
    LiveTween* tween = Find(id);
    if (tween == nullptr)
        return false;
    tween->onComplete = std::move(onComplete);
    return true;
}

bool GetTweenStepChange(TweenId id, TweenVector& out)
{
    const LiveTween* tween = Find(id);
    if (tween == nullptr)
        return false;
    out = Difference(tween->value, tween->previous);
    return true;
}

bool GetTweenValue(TweenId id, TweenVector& out)
{
    const LiveTween* tween = Find(id);
    if (tween == nullptr)
        return false;
    out = tween->value;
    return true;
}

bool IsTweenComplete(TweenId id)
{
    const LiveTween* tween = Find(id);
    return tween != nullptr && tween->complete;
}

bool HasTweenPlayed(TweenId id)
{
    const LiveTween* tween = Find(id);
    return tween != nullptr && (tween->elapsed > 0.0 || tween->complete);
}

bool SetTweenStart(TweenId id, const TweenVector& start)
{
    LiveTween* tween = Find(id);
    if (tween == nullptr)
        return false;
    const TweenVector previous = tween->previous;
    tween->start = start;
    Refresh(*tween);
    tween->previous = previous;
    return true;
}

void StepTweens(float seconds)
{
    StepTweens(seconds, seconds);
}

void StepTweens(float seconds, float unscaledSeconds)
{
    Registry& registry = GetRegistry();
    registry.finished.clear();
    for (const auto& [id, tween] : registry.live)
        // A sequence's children come back on its next loop; they die with it.
        if (tween.complete && tween.autoKill && tween.sequence == kNoTween)
            registry.finished.push_back(id);
    for (TweenId id : registry.finished)
        Erase(id);

    const auto usable = [](double step) { return step > 0.0 && std::isfinite(step); };
    const double scaled = static_cast<double>(seconds) * registry.defaults.timeScale;
    const double unscaled = static_cast<double>(unscaledSeconds) * registry.defaults.timeScale;
    registry.completed.clear();
    registry.sequences.clear();
    for (auto& [id, tween] : registry.live)
    {
        tween.previous = tween.value;
        if (tween.sequence != kNoTween)
            continue;
        double step = tween.independent ? unscaled : scaled;
        if (tween.complete || !usable(step))
            continue;
        if (tween.delayLeft > 0.0)
        {
            const double waited = std::min(step, tween.delayLeft);
            tween.delayLeft -= waited;
            step -= waited;
            if (tween.delayLeft > 0.0)
                continue;
        }
        tween.elapsed += step;
        Evaluate(tween);
        if (tween.isSequence)
            registry.sequences.push_back(id);
        if (tween.complete && tween.onComplete)
            registry.completed.push_back(id);
    }
    for (TweenId id : registry.sequences)
    {
        const LiveTween& sequence = registry.live.at(id);
        for (TweenId childId : sequence.children)
            if (LiveTween* child = Find(childId))
                PlaceChild(*child, sequence.value.x);
    }
    // Callbacks run in start order, after every tween moved, so that they may start and kill
    // tweens; one killed by an earlier callback does not call back.
    std::sort(registry.completed.begin(), registry.completed.end());
    const std::vector<TweenId> due = std::move(registry.completed);
    registry.completed.clear();
    for (TweenId id : due)
    {
        LiveTween* tween = Find(id);
        if (tween == nullptr)
            continue;
        const std::function<void()> onComplete = std::move(tween->onComplete);
        tween->onComplete = nullptr;
        onComplete();
    }
}

const TweenDefaults& GetTweenDefaults()
{
    return GetRegistry().defaults;
}

void SetTweenDefaults(const TweenDefaults& defaults)
{
    GetRegistry().defaults = defaults;
}

void ResetTweenDefaults()
{
    GetRegistry().defaults = TweenDefaults();
}

void InitTweenKit(const KitSettings& settings)
{
    Registry& registry = GetRegistry();
    registry.settings = settings;
    registry.initialised = true;
}

bool IsTweenKitInitialised()
{
    return GetRegistry().initialised;
}

const KitSettings& GetKitSettings()
{
    return GetRegistry().settings;
}

size_t ClearTweens()
{
    const size_t killed = KillAllTweens();
    ResetTweenDefaults();
    Registry& registry = GetRegistry();
    registry.settings = KitSettings();
    registry.initialised = false;
    return killed;
}
} // namespace Mirel::Tween
