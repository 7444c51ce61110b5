#include "Platform/Services/AdvertStandIn.h"

#include "Platform/Services/ServiceJournal.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Mirel::Services
{
namespace
{

struct Advert
{
    AdvertKind kind;
    uint64_t id;
};

struct WaitingAnswer
{
    Advert advert;
    AdvertAnswer answer;
};

struct AdvertState
{
    std::mutex mutex;
    AdvertSink sink;
    std::vector<Advert> live;
    std::vector<WaitingAnswer> waiting;
    bool loadsFail[2] = {false, false};
};

AdvertState& GetState()
{
    static AdvertState state;
    return state;
}

std::string_view KindText(AdvertKind kind)
{
    return kind == AdvertKind::Banner ? "banner" : "interstitial";
}

std::string_view AnswerText(AdvertAnswer answer)
{
    switch (answer)
    {
    case AdvertAnswer::Loaded:
        return "loaded";
    case AdvertAnswer::Failed:
        return "failed";
    case AdvertAnswer::Tap:
        return "tap";
    case AdvertAnswer::Done:
        return "done";
    }
    return "";
}

bool SameAdvert(const Advert& a, AdvertKind kind, uint64_t id)
{
    return a.kind == kind && a.id == id;
}

} // namespace

void SetAdvertSink(AdvertSink sink)
{
    AdvertState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.sink = std::move(sink);
}

void RequestAdvert(AdvertKind kind, uint64_t id)
{
    const std::string idText = std::to_string(id);
    JournalCall("Adverts", "Load", {{"kind", KindText(kind)}, {"id", idText}});
    AdvertState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (std::none_of(state.live.begin(), state.live.end(), [&](const Advert& a) { return SameAdvert(a, kind, id); }))
        state.live.push_back({kind, id});
    const bool fail = state.loadsFail[static_cast<size_t>(kind)];
    state.waiting.push_back({{kind, id}, fail ? AdvertAnswer::Failed : AdvertAnswer::Loaded});
}

void ReleaseAdvert(AdvertKind kind, uint64_t id)
{
    const std::string idText = std::to_string(id);
    JournalCall("Adverts", "Release", {{"kind", KindText(kind)}, {"id", idText}});
    AdvertState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::erase_if(state.live, [&](const Advert& a) { return SameAdvert(a, kind, id); });
    std::erase_if(state.waiting, [&](const WaitingAnswer& w) { return SameAdvert(w.advert, kind, id); });
}

void PresentAdvert(uint64_t id)
{
    const std::string idText = std::to_string(id);
    JournalCall("Adverts", "Present", {{"kind", KindText(AdvertKind::Interstitial)}, {"id", idText}});
}

void ScriptAdvertAnswer(AdvertKind kind, AdvertAnswer answer)
{
    JournalCall("Adverts", "Script", {{"kind", KindText(kind)}, {"answer", AnswerText(answer)}});
    AdvertState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    for (const Advert& advert : state.live)
        if (advert.kind == kind)
            state.waiting.push_back({advert, answer});
}

void SetAdvertLoadsFail(AdvertKind kind, bool fail)
{
    AdvertState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.loadsFail[static_cast<size_t>(kind)] = fail;
}

void AdvanceAdvertFrame()
{
    AdvertState& state = GetState();
    std::vector<WaitingAnswer> batch;
    AdvertSink sink;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        batch.swap(state.waiting);
        sink = state.sink;
    }
    // Outside the lock: an answer may release or request adverts (a failed interstitial reloads).
    for (const WaitingAnswer& w : batch)
    {
        bool live;
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            live = std::any_of(state.live.begin(), state.live.end(),
                               [&](const Advert& a) { return SameAdvert(a, w.advert.kind, w.advert.id); });
        }
        // An advert released by an earlier answer of this batch hears nothing more.
        if (live && sink)
            sink(w.advert.kind, w.advert.id, w.answer);
    }
}

size_t GetWaitingAdvertAnswerCount()
{
    AdvertState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.waiting.size();
}

size_t GetLiveAdvertCount()
{
    AdvertState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.live.size();
}

void ResetAdvertStandIn()
{
    AdvertState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.sink = AdvertSink();
    state.live.clear();
    state.waiting.clear();
    state.loadsFail[0] = state.loadsFail[1] = false;
}

} // namespace Mirel::Services
