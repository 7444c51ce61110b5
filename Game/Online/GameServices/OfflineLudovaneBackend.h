#pragma once

#include "Game/Online/GameServices/Ludovane.h"

// The service's back end where no online back end is available: it keeps what it was given,
// counts the player as signed in and drops every report and view, each accepted. Main thread.
namespace Game::Online
{

class OfflineLudovaneBackend final : public LudovaneBackend
{
    MIREL_CLASS(OfflineLudovaneBackend, LudovaneBackend, "Game.Online", "OfflineLudovaneBackend")

    static constexpr const char* kPlatformKey = "Offline";

    MIREL_FIELD_F(Ref<Ludovane>, service, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LudovaneCallbacks>, callbacks, Mirel::ScriptRuntime::kFieldPrivate);

    int32_t Initialize(Ref<Ludovane> serviceValue, Ref<LudovaneCallbacks> callbacksValue) override
    {
        service = serviceValue;
        callbacks = callbacksValue;
        return kStatusAccepted;
    }
    Ref<System::String> PlatformKey() override { return Ref<System::String>(System::String::New(kPlatformKey)); }
    bool IsSignedIn() override { return true; }
    int32_t ReportScore(Ref<LudovaneLeaderboard>, int64_t) override { return kStatusAccepted; }
    int32_t ReportAchievementProgress(Ref<LudovaneAchievement>, float) override { return kStatusAccepted; }
    int32_t ShowLeaderboard(Ref<LudovaneLeaderboard>) override { return kStatusAccepted; }
    int32_t ShowAchievements() override { return kStatusAccepted; }
    MIREL_METHOD(Initialize)
    MIREL_METHOD(PlatformKey)
    MIREL_METHOD(IsSignedIn)
    MIREL_METHOD(ReportScore)
    MIREL_METHOD(ReportAchievementProgress)
    MIREL_METHOD(ShowLeaderboard)
    MIREL_METHOD(ShowAchievements)
};

} // namespace Game::Online
