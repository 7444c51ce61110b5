#include "Platform/Tween/TweenRegistry.h"

#include <cmath>
#include <unordered_map>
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
    // Seconds played, kept in double so that long endless loops keep their frame-sized steps.
    double elapsed = 0.0;
    float duration = 0.0f;
    int32_t loops = 1;
    LoopType loopType = LoopType::Restart;
    bool relative = false;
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
    return TweenVector{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// The value at the tween's elapsed time, and whether every loop has played.
void Evaluate(LiveTween& tween)
{
    const TweenVector end = tween.relative ? TweenVector{tween.start.x + tween.end.x, tween.start.y + tween.end.y,
                                                         tween.start.z + tween.end.z}
                                           : tween.end;
    const bool endless = tween.loops == kEndlessLoops;
    const int32_t loops = endless || tween.loops < 1 ? 1 : tween.loops;
    const double duration = tween.duration;
    tween.complete = false;
    // NaN fails this test too.
    if (!(duration > 0.0))
    {
        tween.complete = true;
        tween.value = tween.loopType == LoopType::Yoyo && !endless && loops % 2 == 0 ? tween.start : end;
        return;
    }
    if (!endless && tween.elapsed >= duration * loops)
    {
        tween.complete = true;
        tween.value = tween.loopType == LoopType::Yoyo && loops % 2 == 0 ? tween.start : end;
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
    tween.value = Lerp(tween.start, end, t);
}
} // namespace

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
    return GetRegistry().live.erase(id) != 0;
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
    if (tween->elapsed > 0.0 || tween->complete)
        Evaluate(*tween);
    return true;
}

bool SetTweenLoops(TweenId id, int32_t loops, LoopType type)
{
    LiveTween* tween = Find(id);
    if (tween == nullptr)
        return false;
    tween->loops = loops;
    tween->loopType = type;
    if (tween->elapsed > 0.0 || tween->complete)
        Evaluate(*tween);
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

void StepTweens(float seconds)
{
    Registry& registry = GetRegistry();
    registry.finished.clear();
    for (const auto& [id, tween] : registry.live)
        if (tween.complete && tween.autoKill)
            registry.finished.push_back(id);
    for (TweenId id : registry.finished)
        registry.live.erase(id);

    const double step = static_cast<double>(seconds) * registry.defaults.timeScale;
    if (!(step > 0.0) || !std::isfinite(step))
        return;
    for (auto& [id, tween] : registry.live)
    {
        if (tween.complete)
            continue;
        tween.elapsed += step;
        Evaluate(tween);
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
