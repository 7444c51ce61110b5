#pragma once

#include "Game/Framework/Injection/Singleton.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/BoundMember.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"

#include <cstdint>

// The achievements and leaderboards service: the one live service component, found game-wide, and
// the back-end component that carries out its work. On awake the service's initialisation hook
// finds a back end and hands it over; the back end named is journalled by the game-services
// stand-in. The static sign-in, score report and leaderboard view find the live service and ask
// its back end; without a service or a back end they log a warning and do nothing. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class Ludovane;

// The base of the service's back ends: it accepts the service, signs in to nothing and drops
// reports and views.
class LudovaneBackend : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(LudovaneBackend, MirelEngine::MonoBehaviour, "Game.Online", "LudovaneBackend")

    // Called when the service takes the back end over; false when the back end cannot serve.
    virtual bool Initialize(Ref<Ludovane> service, Ref<MirelEngine::GameObject> host);
    // True once the player is signed in.
    virtual bool SignIn() { return false; }
    virtual void ReportScore(Ref<System::String>, int64_t) {}
    // A null id stands for every leaderboard.
    virtual void ShowLeaderboards(Ref<System::String>) {}
    // The name the player knows the service by, for the texts that name it.
    virtual Ref<System::String> GetServiceName() { return Ref<System::String>(System::String::New(kServiceName)); }
    MIREL_METHOD(Initialize)
    MIREL_METHOD(SignIn)
    MIREL_METHOD(ReportScore)
    MIREL_METHOD(ShowLeaderboards)
    MIREL_METHOD(GetServiceName)

    static constexpr const char* kServiceName = "Game Services";
};

class Ludovane : public Tarnwell::SingletonComponent<Ludovane>
{
    MIREL_CLASS(Ludovane, Tarnwell::SingletonComponent<Ludovane>, "Game.Online", "Ludovane")

    using ServiceHandler = Mirel::ScriptRuntime::Delegate<void()>;
    using ServiceEvent = Mirel::ScriptRuntime::Event<void()>;

    static constexpr const char* kNoService = "Ludovane: no service is running; the request is dropped.";
    static constexpr const char* kNoBackend = "Ludovane: the service has no back end; the request is dropped.";

    MIREL_FIELD_F(Ref<LudovaneBackend>, implementation, Mirel::ScriptRuntime::kFieldPrivate);
    // Set when the sign-in routine has started: it runs once for the service's life.
    MIREL_FIELD_F(bool, signInStarted, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // Raised when a back end is handed over and has accepted the service, and when the player has
    // signed in.
    MIREL_FIELD_F(ServiceEvent, Initialized, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(ServiceEvent, SignedIn, Mirel::ScriptRuntime::kFieldPrivate);

    void add_Initialized(Ref<ServiceHandler> handler) { Initialized += handler.Get(); }
    void remove_Initialized(Ref<ServiceHandler> handler) { Initialized -= handler.Get(); }
    void add_SignedIn(Ref<ServiceHandler> handler) { SignedIn += handler.Get(); }
    void remove_SignedIn(Ref<ServiceHandler> handler) { SignedIn -= handler.Get(); }
    MIREL_METHOD(add_Initialized)
    MIREL_METHOD(remove_Initialized)
    MIREL_METHOD(add_SignedIn)
    MIREL_METHOD(remove_SignedIn)

    // The singleton's registration, then the initialisation hook.
    void Awake();
    MIREL_METHOD(Awake)

    // Finds and hands over the back end; true when that failed. The base has none to find.
    virtual bool InitializeImplementation() { return true; }
    MIREL_METHOD(InitializeImplementation)

    void SetImplementation(Ref<LudovaneBackend> backend);
    Ref<LudovaneBackend> get_Implementation() { return implementation; }
    MIREL_METHOD(SetImplementation)
    MIREL_METHOD(get_Implementation)

    // Starts the live service's sign-in routine, once.
    static void SignIn();
    static void ReportScore(Ref<System::String> leaderboardId, int64_t value);
    // A null id shows every leaderboard.
    static void ShowLeaderboards(Ref<System::String> leaderboardId);
    MIREL_METHOD(SignIn)
    MIREL_METHOD(ReportScore)
    MIREL_METHOD(ShowLeaderboards)

    MIREL_BOUND_MEMBER(s_SetImplementation, void(System::String*),
                       "Mirel.Services.GameServices::SetImplementation(System.String)");

private:
    // The live service's back end, or null after logging why there is none.
    static Ref<LudovaneBackend> ServingBackend(Ref<Ludovane>* service = nullptr);
};

// The game services' stand-in back end: it does nothing beyond being handed over.
class JournalGameServicesBackend final : public LudovaneBackend
{
    MIREL_CLASS(JournalGameServicesBackend, LudovaneBackend, "Game.Online", "JournalGameServicesBackend")
};

} // namespace Game::Online
