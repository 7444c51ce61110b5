#pragma once

#include "Game/Framework/Injection/Singleton.h"
#include "ScriptAPI/Core/BoundMember.h"
#include "ScriptAPI/Core/Component.h"

// The achievements and leaderboards service: the one live service component, found game-wide, and
// the back-end component that carries out its work. What stands here so far is the hand-over of
// the back end: on awake the service's initialisation hook finds one and hands it over; the back
// end named is journalled by the game-services stand-in. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

// The base of the service's back ends.
class LudovaneBackend : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(LudovaneBackend, MirelEngine::MonoBehaviour, "Game.Online", "LudovaneBackend")
};

class Ludovane : public Tarnwell::SingletonComponent<Ludovane>
{
    MIREL_CLASS(Ludovane, Tarnwell::SingletonComponent<Ludovane>, "Game.Online", "Ludovane")

    MIREL_FIELD_F(Ref<LudovaneBackend>, implementation, Mirel::ScriptRuntime::kFieldPrivate);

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

    MIREL_BOUND_MEMBER(s_SetImplementation, void(System::String*),
                       "Mirel.Services.GameServices::SetImplementation(System.String)");
};

// The game services' stand-in back end: it does nothing beyond being handed over.
class JournalGameServicesBackend final : public LudovaneBackend
{
    MIREL_CLASS(JournalGameServicesBackend, LudovaneBackend, "Game.Online", "JournalGameServicesBackend")
};

} // namespace Game::Online
