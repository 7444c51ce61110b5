/*
 * Hands a back end to the service and forwards the static requests to it. SetImplementation stores
 * the back end; SignIn, ReportScore and ShowLeaderboards go through ServingBackend, which looks up
 * the live service and its back end afresh on each call. A request made before a back end is in
 * place is dropped, not queued.
 */
#include "Game/Online/Ludovane.h"

#include "ScriptAPI/Core/Debug.h"

namespace Game::Online
{
namespace ME = MirelEngine;

namespace
{
void Warn(const char* text)
{
    ME::Debug::DebugLogWarningMessage(Ref<System::Object>(System::String::New(text)));
}
} // namespace

bool LudovaneBackend::Initialize(Ref<Ludovane>, Ref<ME::GameObject>)
{
    return true;
}

void Ludovane::Awake()
{
    Tarnwell::SingletonComponent<Ludovane>::Awake();
    InitializeImplementation();
}

void Ludovane::SetImplementation(Ref<LudovaneBackend> backend)
{
    // Stored before it is asked to accept the service, so a back end whose Initialize returns
    // false stays in place and still receives requests; only the Initialized event is withheld.
    implementation = backend;
    Ref<System::String> name;
    const bool alive = IsAlive(backend.Get());
    if (alive)
        name = backend->GetType()->get_Name();
    // Called for a null or destroyed back end too, then with a null name.
    s_SetImplementation(name.Get());
    if (alive && backend->Initialize(Ref<Ludovane>(this), get_gameObject()))
        Initialized.Raise();
}

Ref<LudovaneBackend> Ludovane::ServingBackend(Ref<Ludovane>* service)
{
    Ref<Ludovane> live = get_InstanceIfExists();
    if (!IsAlive(live.Get()))
    {
        Warn(kNoService);
        return nullptr;
    }
    if (!IsAlive(live->implementation.Get()))
    {
        Warn(kNoBackend);
        return nullptr;
    }
    if (service != nullptr)
        *service = live;
    return live->implementation;
}

void Ludovane::SignIn()
{
    Ref<Ludovane> service;
    Ref<LudovaneBackend> backend = ServingBackend(&service);
    if (backend.IsNull() || service->signInStarted)
        return;
    // Set before the back end is called, so a sign-in that returns false is not tried again by
    // this service.
    service->signInStarted = true;
    if (backend->SignIn())
        service->SignedIn.Raise();
}

void Ludovane::ReportScore(Ref<System::String> leaderboardId, int64_t value)
{
    if (Ref<LudovaneBackend> backend = ServingBackend(); !backend.IsNull())
        backend->ReportScore(leaderboardId, value);
}

void Ludovane::ShowLeaderboards(Ref<System::String> leaderboardId)
{
    if (Ref<LudovaneBackend> backend = ServingBackend(); !backend.IsNull())
        backend->ShowLeaderboards(leaderboardId);
}

} // namespace Game::Online
