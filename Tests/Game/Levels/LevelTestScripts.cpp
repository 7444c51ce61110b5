#include "Tests/Game/Levels/LevelTestScripts.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace level_test
{
namespace SR = Mirel::ScriptRuntime;

bool LevelsDouble::FirstLevelStartsDriving(Ref<System::String> name)
{
    askedFor = name;
    return startsDriving && !name.IsNull() && !sceneName.IsNull() && name->ToUTF8() == sceneName->ToUTF8();
}

void TransitionProbe::ResetRun()
{
    RunLog().push_back("ResetRun");
}

void TransitionProbe::OtherStep()
{
    RunLog().push_back("OtherStep");
}

void TablesDouble::SetTables(const std::string& worlds, const std::string& levels)
{
    auto bytes = [](const std::string& text) {
        Ref<ByteArray> array = ByteArray::New(static_cast<int32_t>(text.size()));
        for (size_t i = 0; i < text.size(); ++i)
            (*array)[static_cast<int32_t>(i)] = static_cast<uint8_t>(text[i]);
        return array;
    };
    levelRowsA = LevelRowAList::New();
    levelRowsB = LevelRowBList::New();
    Ref<LevelRowAList> worldRows = levelRowsA;
    Ref<LevelRowBList> levelRows = levelRowsB;
    ReadCsv(bytes(worlds), Tarnwell::CsvRowHandler::FromLambda(
                               [worldRows](Ref<Tarnwell::CsvReader> reader) { worldRows->Add(SR::New<Game::LevelRowA>(reader)); }));
    ReadCsv(bytes(levels), Tarnwell::CsvRowHandler::FromLambda(
                               [levelRows](Ref<Tarnwell::CsvReader> reader) { levelRows->Add(SR::New<Game::LevelRowB>(reader)); }));
}

namespace
{
bool Named(const Ref<System::Collections::Generic::List<Ref<System::String>>>& ids, const Ref<System::String>& id)
{
    for (const Ref<System::String>& name : *ids)
        if (System::String::Equals(name, id))
            return true;
    return false;
}
} // namespace

bool BridgeFilesDouble::Exists(Ref<Game::BridgeEntry> entry)
{
    return !Named(missing, entry->get_Id());
}

bool ReplayFilesDouble::Exists(Ref<Game::ReplayEntry> entry)
{
    return !Named(missing, entry->get_Id());
}

std::vector<std::string>& RunLog()
{
    static std::vector<std::string> log;
    return log;
}

void RegisterLevelTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<PendingRequestDouble>(image);
    SR::RegisterClass<LevelsDouble>(image);
    SR::RegisterClass<TransitionProbe>(image);
    // The level registry's doubles.
    SR::RegisterClass<TablesDouble>(image);
    SR::RegisterClass<BridgeFilesDouble>(image);
    SR::RegisterClass<ReplayFilesDouble>(image);
    // The leaderboards service's recording back end.
    SR::RegisterClass<RecordingBackend>(image);
}
} // namespace level_test

namespace level_test
{
namespace
{
Ref<Tarnwell::KeyedList> SameIds(Ref<Game::Online::Ludovane> service, const char* id)
{
    Ref<Tarnwell::KeyedList> ids = Mirel::ScriptRuntime::New<Tarnwell::KeyedList>();
    Ref<System::String> key = service->get_Backend().IsNull() ? Ref<System::String>(System::String::New(Game::Online::LudovaneBackend::kPlatformKey))
                                                               : service->get_Backend()->PlatformKey();
    ids->Add(key, Ref<System::Object>(System::String::New(id)));
    return ids;
}
} // namespace

void AddLeaderboards(Ref<Game::Online::Ludovane> service, std::initializer_list<const char*> ids)
{
    for (const char* id : ids)
    {
        Ref<Game::Online::LudovaneLeaderboard> entry = Mirel::ScriptRuntime::New<Game::Online::LudovaneLeaderboard>();
        entry->Id = System::String::New(id);
        entry->PlatformIds = SameIds(service, id);
        service->Leaderboards->Add(entry);
    }
}

void AddAchievements(Ref<Game::Online::Ludovane> service, std::initializer_list<const char*> ids)
{
    for (const char* id : ids)
    {
        Ref<Game::Online::LudovaneAchievement> entry = Mirel::ScriptRuntime::New<Game::Online::LudovaneAchievement>();
        entry->Id = System::String::New(id);
        entry->PlatformIds = SameIds(service, id);
        service->Achievements->Add(entry);
    }
}
} // namespace level_test
