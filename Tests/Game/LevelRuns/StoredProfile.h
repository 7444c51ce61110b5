#pragma once

// The player's stored profile as the player runs read and write it, through the game's own
// serializer, in the documents folder under a run's data home. Writing one gives the runs on the
// first level that are about its screens, not its tutorial, the player data of a returning player:
// a new profile whose done flag of the level's tutorial is set, so that the level opens as it does
// once its tutorial has been played through. Needs the game's assembly open (a FrameworkTest
// suite's OpenAssemblies), so on the test's own thread.
#include "Game/Persistence/ProfileMessages.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Tests/Game/LevelRuns/PlayerProcessRun.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace player_process
{

inline std::filesystem::path ProfilePathOf(const std::filesystem::path& userData)
{
    return userData / "Mirel" / "Documents" / Game::Persistence::ProfileStore::kProfileFileName;
}

// The profile file under the data home `userData` (made, with its folders), holding the model;
// false when it could not be written.
inline bool WriteStoredProfile(const std::filesystem::path& userData,
                               const Mirel::ScriptRuntime::Ref<Game::Persistence::ProfileModel>& model)
{
    namespace SR = Mirel::ScriptRuntime;
    using namespace Game::Persistence;
    SR::Ref<ByteArray> bytes;
    if (!SR::New<ProfileSerializer>()->TrySerialize(model, bytes) || bytes.IsNull())
        return false;
    std::error_code error;
    std::filesystem::create_directories(ProfilePathOf(userData).parent_path(), error);
    std::ofstream out(ProfilePathOf(userData), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->Data()), bytes->GetLength());
    return bool(out);
}

// A new profile whose done flag of the scene's tutorial is set.
inline Mirel::ScriptRuntime::Ref<Game::Persistence::ProfileModel> TutorialDoneProfile(const char* scene)
{
    namespace SR = Mirel::ScriptRuntime;
    using namespace Game::Persistence;
    SR::Ref<ProfileModel> model = SR::New<ProfileModel>();
    SR::Ref<NamedFlagRecord> flag = SR::New<NamedFlagRecord>();
    flag->key = SR::Ref<System::String>(System::String::New(scene));
    flag->value = true;
    model->namedFlags->Add(flag);
    return model;
}

// The profile file under the data home `userData` (made, with its folders), holding the scene's
// tutorial as done; false when it could not be written.
inline bool WriteTutorialDoneProfile(const std::filesystem::path& userData, const char* scene)
{
    return WriteStoredProfile(userData, TutorialDoneProfile(scene));
}

// The profile the run stored, or null when there is none or it does not read.
inline Mirel::ScriptRuntime::Ref<Game::Persistence::ProfileModel> ReadStoredProfile(const std::filesystem::path& userData)
{
    namespace SR = Mirel::ScriptRuntime;
    using namespace Game::Persistence;
    const std::string bytes = ReadAll(ProfilePathOf(userData));
    if (bytes.empty())
        return nullptr;
    SR::Ref<ByteArray> array = ByteArray::New(int32_t(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        (*array)[int32_t(i)] = uint8_t(bytes[i]);
    SR::Ref<ProfileModel> model;
    if (!SR::New<ProfileSerializer>()->TryDeserialize(array, model))
        return nullptr;
    return model;
}

// The named flag's value in the profile; false when it has none.
inline bool StoredFlag(const Mirel::ScriptRuntime::Ref<Game::Persistence::ProfileModel>& model, const char* key)
{
    if (model.IsNull() || model->namedFlags.IsNull())
        return false;
    for (const auto& flag : *model->namedFlags)
        if (!flag->key.IsNull() && flag->key->ToUTF8() == key)
            return flag->value;
    return false;
}

} // namespace player_process
