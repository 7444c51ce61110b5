#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Persistence/ProfileMessages.h"
#include "Platform/ScriptRuntime/ManagedArray.h"

// Keeps the profile's bytes in one file under the persistent data path, through the live cloud sync
// when the scene has one (which mirrors the file to the cloud store once initialised), else through
// the local file store (whose writes replace the file atomically), and makes the paths of the
// per-level files.
// Level paths are built from ids that files of other devices carry, so every name part is checked:
// one that is empty, "." or "..", or holds a slash, a backslash or NUL raises ArgumentException and
// no path is made. Main thread.
namespace Game::Persistence
{
using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;
class CloudSync;

class ProfileStore final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(ProfileStore, Tarnwell::InjectableBehaviour, "Game.Persistence", "ProfileStore")
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

    // File format: fixed once, never changed.
    static constexpr const char* kProfileFileName = "profile.dat";
    static constexpr const char* kLevelPathSeparator = "_";

    bool Exists();
    // Logs an information line first; a missing file raises as the file store does.
    Ref<ByteArray> Read();
    void Write(Ref<ByteArray> bytes);
    MIREL_METHOD(Exists)
    MIREL_METHOD(Read)
    MIREL_METHOD(Write)

    // The persistent data path, a slash and the profile file's name.
    static Ref<System::String> GetProfilePath();
    // The persistent data path, a slash, the group's id, the separator and the level's id.
    static Ref<System::String> GetLevelPathPrefix(Ref<LevelGroupRecord> group, Ref<LevelRecord> level);
    // A level path prefix, the separator and one more checked name part (a bridge slot's or an
    // entry's id).
    static Ref<System::String> AppendNamePart(Ref<System::String> prefix, Ref<System::String> part);
    // Raises ArgumentException for a part that could leave its folder.
    static void CheckNamePart(Ref<System::String> part);
    // Whether CheckNamePart takes the part; false for null.
    static bool IsPlainNamePart(Ref<System::String> part);
    // The scene's cloud sync while it lives; null otherwise.
    static Ref<CloudSync> LiveSync();
    MIREL_METHOD(GetProfilePath)
    MIREL_METHOD(GetLevelPathPrefix)
    MIREL_METHOD(AppendNamePart)
    MIREL_METHOD(CheckNamePart)
    MIREL_METHOD(IsPlainNamePart)
};

} // namespace Game::Persistence
