#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

#include <cstdint>

// The game's analytics reporter: the component that turns game events into analytics events. What
// stands here so far are the reward and run-start events, which send nothing yet. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class AnalyticsEventReporter final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(AnalyticsEventReporter, Tarnwell::InjectableBehaviour, "Game.Online", "AnalyticsEventReporter")
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

    void ReportRewardEvent(int32_t amount) { static_cast<void>(amount); }
    MIREL_METHOD(ReportRewardEvent)

    // A run of the level (its identifier, null when none is selected) has started.
    void ReportRunStart(Ref<System::String> levelId) { static_cast<void>(levelId); }
    MIREL_METHOD(ReportRunStart)
};

} // namespace Game::Online
