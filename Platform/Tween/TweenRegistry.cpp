#include "Platform/Tween/TweenRegistry.h"

#include <unordered_map>

namespace Mirel::Tween
{
namespace
{
struct LiveTween
{
    float duration = 0.0f;
};

struct Registry
{
    std::unordered_map<TweenId, LiveTween> live;
    TweenId lastId = kNoTween;
    TweenDefaults defaults;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}
} // namespace

TweenId StartTween(float duration)
{
    Registry& registry = GetRegistry();
    // Ids are not reused while the process lives; kNoTween is skipped when the counter wraps.
    do
        ++registry.lastId;
    while (registry.lastId == kNoTween || registry.live.contains(registry.lastId));
    registry.live.emplace(registry.lastId, LiveTween{duration});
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

size_t ClearTweens()
{
    const size_t killed = KillAllTweens();
    ResetTweenDefaults();
    return killed;
}
} // namespace Mirel::Tween
