#pragma once

// Player data of a returning player, for the player runs on the first level that are about its
// screens and not its tutorial: a new profile whose done flag of the level's tutorial is set,
// written by the game's own serializer where the player reads its profile, so that the level opens
// as it does once its tutorial has been played through. Needs the game's assembly open (a
// FrameworkTest suite's OpenAssemblies).
#include "Game/Persistence/ProfileMessages.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace player_process
{

// The profile file under the data home `userData` (made, with its folders), holding the scene's
// tutorial as done; false when it could not be written.
inline bool WriteTutorialDoneProfile(const std::filesystem::path& userData, const char* scene)
{
    namespace SR = Mirel::ScriptRuntime;
    using namespace Game::Persistence;
    SR::Ref<ProfileModel> model = SR::New<ProfileModel>();
    SR::Ref<NamedFlagRecord> flag = SR::New<NamedFlagRecord>();
    flag->key = SR::Ref<System::String>(System::String::New(scene));
    flag->value = true;
    model->namedFlags->Add(flag);
    SR::Ref<ByteArray> bytes;
    if (!SR::New<ProfileSerializer>()->TrySerialize(model, bytes) || bytes.IsNull())
        return false;
    const std::filesystem::path documents = userData / "Mirel" / "Documents";
    std::error_code error;
    std::filesystem::create_directories(documents, error);
    std::ofstream out(documents / ProfileStore::kProfileFileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->Data()), bytes->GetLength());
    return bool(out);
}

} // namespace player_process
