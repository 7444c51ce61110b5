/*
 * Starts a stored replay from the menu in one call: PlayReplay sets the screen option, checks the
 * entry's type, makes the entry's level and world the registry's selection, and hands the entry to
 * the level loader.
 */
#include "Game/Levels/SavedReplays/ReplayStarter.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/Progress/ReplayEntry.h"
#include "Game/Progress/LevelRecord.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
std::string FullName(const SR::RuntimeClass* klass)
{
    const char* space = SR::RuntimeApiClassGetNamespace(klass);
    const std::string name = SR::RuntimeApiClassGetName(klass);
    // Namespace "Game" and name "ReplayEntry" give "Game.ReplayEntry"; a class whose namespace is
    // null or empty gives its bare name, without a leading dot.
    return space != nullptr && *space != '\0' ? std::string(space) + "." + name : name;
}
} // namespace

Ref<Tarnwell::DependencySet> ReplayStarter::DeclareDependencies()
{
    Ref<ReplayStarter> self(this);
    return Combine4(Empty(), Inject<LevelLoader>(self, levelLoader), Inject<LevelRegistry>(self, levelRegistry),
                    Inject<Tarnwell::KeyedValues>(self, options));
}

void ReplayStarter::PlayReplay(Ref<System::Object> entry)
{
    options->SetValue(System::String::New(kScreenKey), System::String::New(kLoadingScreen));
    Ref<ReplayEntry> replay = SR::RefCast<ReplayEntry>(entry);
    // A null cast result alone does not prove a wrong type, so the entry itself is tested too.
    if (replay.IsNull() && !entry.IsNull())
        SR::Raise<System::InvalidCastException>("Unable to cast object of type '%s' to type '%s'.",
                                                FullName(entry->GetRuntimeClass()).c_str(),
                                                FullName(ReplayEntry::StaticClass()).c_str());
    Ref<LevelRecord> level = replay->get_Level();
    // Selected before the load, so the registry already names the replay's own level when
    // LoadReplay runs.
    levelRegistry->SetSelected(level->get_World(), level);
    levelLoader->LoadReplay(replay);
}

} // namespace Game
