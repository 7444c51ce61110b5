#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Persistence/Cloud/CloudSync.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"

// Saves the player's profile when the application quits or goes to the background (a return to the
// foreground saves nothing), and on request: the profile serialized by the serializer, written by
// the profile store. While a live cloud sync is busy (not Ready) a pause saves nothing: its
// transfer may be replacing the local files; quitting saves in every state. A profile that does not serialize writes nothing (the serializer has logged
// why); a refused write is one error line. Main thread.
namespace Game::Persistence
{

class ProfileAutoSaver : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ProfileAutoSaver, Tarnwell::InjectableBehaviour, "Game.Persistence",
                                    "ProfileAutoSaver")
    ProfileAutoSaver();

    static constexpr const char* kWriteFailedPrefix = "The profile could not be saved: ";

    // Optional: the application's start-up component.
    MIREL_FIELD(Ref<Levels::GameStartup>, startup);
    MIREL_FIELD(Ref<ProfileSerializer>, serializer);
    MIREL_FIELD(Ref<ProfileStore>, store);
    MIREL_FIELD(Ref<PlayerProfile>, profile);
    // Optional: the cloud sync, whose busy states hold back the pause save.
    MIREL_FIELD(Ref<CloudSync>, cloudSync);
    MIREL_FIELD_F(Ref<Levels::GameStartup::StartHandler>, quitHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Levels::GameStartup::PauseHandler>, pauseHandler, Mirel::ScriptRuntime::kFieldPrivate);
    // The start-up subscribed to, once after injection and for the saver's lifetime.
    MIREL_FIELD_F(Ref<Levels::GameStartup>, subscribedTo, Mirel::ScriptRuntime::kFieldPrivate);

    // Serialize, then write; true when the file was written.
    bool SaveNow();
    MIREL_METHOD(SaveNow)
    // SaveNow on quitting, and on a pause when paused is true and no live cloud sync is busy.
    void OnQuit();
    void OnPause(bool paused);
    MIREL_METHOD(OnQuit)
    MIREL_METHOD(OnPause)
    void OnEnableEx() override;
    void OnDestroyEx() override;

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game::Persistence
