#pragma once

#include "Game/Online/Ludovane.h"

// The service's back end where no online back end is available: it keeps what it was given, counts
// the player as signed in and drops every report and view. Main thread.
namespace Game::Online
{

class OfflineLudovaneBackend final : public LudovaneBackend
{
    MIREL_CLASS(OfflineLudovaneBackend, LudovaneBackend, "Game.Online", "OfflineLudovaneBackend")

    MIREL_FIELD_F(Ref<Ludovane>, service, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::GameObject>, host, Mirel::ScriptRuntime::kFieldPrivate);

    bool Initialize(Ref<Ludovane> serviceValue, Ref<MirelEngine::GameObject> hostValue) override
    {
        service = serviceValue;
        host = hostValue;
        return true;
    }
    bool SignIn() override { return true; }
    void ReportScore(Ref<System::String>, int64_t) override {}
    void ShowLeaderboards(Ref<System::String>) override {}
    MIREL_METHOD(Initialize)
    MIREL_METHOD(SignIn)
    MIREL_METHOD(ReportScore)
    MIREL_METHOD(ShowLeaderboards)
};

} // namespace Game::Online
