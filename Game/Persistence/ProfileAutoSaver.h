#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Levels/GameStartup.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"

// Saves the player's profile on request: the profile serialized by the serializer, written by the
// profile store. A profile that does not serialize writes nothing (the serializer has logged why);
// a refused write is one error line. Main thread.
namespace Game::Persistence
{

class ProfileAutoSaver : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ProfileAutoSaver, Tarnwell::InjectableBehaviour, "Game.Persistence",
                                    "ProfileAutoSaver")
    ProfileAutoSaver() : InjectableBehaviour() {}

    static constexpr const char* kWriteFailedPrefix = "The profile could not be saved: ";

    // Optional: the application's start-up component.
    MIREL_FIELD(Ref<Levels::GameStartup>, startup);
    MIREL_FIELD(Ref<ProfileSerializer>, serializer);
    MIREL_FIELD(Ref<ProfileStore>, store);
    MIREL_FIELD(Ref<PlayerProfile>, profile);

    // Serialize, then write; true when the file was written.
    bool SaveNow();
    MIREL_METHOD(SaveNow)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game::Persistence
