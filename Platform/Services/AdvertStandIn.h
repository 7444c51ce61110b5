#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// The advert service's stand-in: nothing is fetched or shown. Each banner and interstitial the
// shell makes asks it for an advert, which loads a frame later (the next pass of the main run
// loop, AdvanceAdvertFrame, whether the engine runs or is paused: an advert the user is in pauses
// the engine, and only its answer resumes it), or fails there when a test set that kind's loads to
// fail. The headless script's "ad" lines (and tests) make every live advert of a kind load, fail,
// be tapped or be done with, likewise a frame later. Every call is a line of the service journal.
// Calls from any thread; the sink runs on the main thread.
namespace Mirel::Services
{

enum class AdvertKind : uint8_t
{
    Banner,
    Interstitial,
};

enum class AdvertAnswer : uint8_t
{
    Loaded,
    Failed,
    Tap,
    Done,
};

// Where the answers go (the shell's advert views, by their ids); empty drops them.
using AdvertSink = std::function<void(AdvertKind, uint64_t id, AdvertAnswer)>;
void SetAdvertSink(AdvertSink sink);

// "Adverts.Load(kind="banner|interstitial", id="<n>")": the advert becomes live and its answer
// comes next frame.
void RequestAdvert(AdvertKind kind, uint64_t id);
// "Adverts.Release(kind=..., id=...)": no answer reaches it any more.
void ReleaseAdvert(AdvertKind kind, uint64_t id);
// "Adverts.Present(kind="interstitial", id=...)".
void PresentAdvert(uint64_t id);
// "Adverts.Script(kind=..., answer="loaded|failed|tap|done")": that answer for every live advert
// of the kind, next frame, in the order they were requested.
void ScriptAdvertAnswer(AdvertKind kind, AdvertAnswer answer);
// For tests: the loads of a kind fail from now on (or load again).
void SetAdvertLoadsFail(AdvertKind kind, bool fail);

// Runs the answers queued before this pass (the run loop's advert step calls it).
void AdvanceAdvertFrame();
size_t GetWaitingAdvertAnswerCount();
size_t GetLiveAdvertCount();
// Drops the live adverts, the waiting answers, the failure settings and the sink (shut-down, and
// between tests).
void ResetAdvertStandIn();

} // namespace Mirel::Services
