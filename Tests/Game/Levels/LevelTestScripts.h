#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Utilities/Data/CsvTableLoader.h"
#include "Game/Progress/LevelRecord.h"
#include "Game/LevelState/LevelsBySceneName.h"
#include "Game/LevelState/PendingRequestSource.h"
#include "Game/Online/GameServices/Ludovane.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <initializer_list>
#include <string>
#include <vector>

// The level suites' test scripts: doubles of the loader, the registry and the leaderboards back end.

namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
}

// Doubles of the level loader, the level registry and the leaderboards service's back end, and a
// component whose methods serve as transition callbacks, for "LevelTests.dll".
namespace level_test
{
using Mirel::ScriptRuntime::Ref;

class PendingRequestDouble final : public Tarnwell::InjectableBehaviour, public Game::IPendingRequestSource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PendingRequestDouble, Tarnwell::InjectableBehaviour, "LevelTests",
                                    "PendingRequestDouble")
    MIREL_IMPLEMENTS(Game::IPendingRequestSource)
    PendingRequestDouble() : InjectableBehaviour() {}

    MIREL_FIELD(bool, pending) = false;

    bool HasPendingRequest() override { return pending; }
    MIREL_METHOD(HasPendingRequest)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// One level: its scene and its starts-driving flag; remembers the scene name it was asked for.
class LevelsDouble final : public Tarnwell::InjectableBehaviour, public Game::ILevelsBySceneName
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelsDouble, Tarnwell::InjectableBehaviour, "LevelTests", "LevelsDouble")
    MIREL_IMPLEMENTS(Game::ILevelsBySceneName)
    LevelsDouble() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<System::String>, sceneName);
    MIREL_FIELD(bool, startsDriving) = false;
    MIREL_FIELD(Ref<System::String>, askedFor);

    bool FirstLevelStartsDriving(Ref<System::String> name) override;
    MIREL_METHOD(FirstLevelStartsDriving)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// Callbacks that write their name to the shared run log.
class TransitionProbe final : public System::Object
{
    MIREL_CLASS(TransitionProbe, System::Object, "LevelTests", "TransitionProbe")

    void ResetRun();
    void OtherStep();
    MIREL_METHOD(ResetRun)
    MIREL_METHOD(OtherStep)
};

// The level registry's doubles: the tables given as CSV text (the loader reads no assets), and
// one store for both kinds of saved files, where every file exists but those named missing.
class TablesDouble final : public Tarnwell::CsvTableLoader
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TablesDouble, Tarnwell::CsvTableLoader, "LevelTests", "TablesDouble")
    TablesDouble() : CsvTableLoader() {}

    // Replaces the world and level rows with those of the two texts.
    void SetTables(const std::string& worlds, const std::string& levels);
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

class BridgeFilesDouble final : public Tarnwell::InjectableBehaviour, public Game::IBridgeEntryFiles
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BridgeFilesDouble, Tarnwell::InjectableBehaviour, "LevelTests", "BridgeFilesDouble")
    MIREL_IMPLEMENTS(Game::IBridgeEntryFiles)
    using IdList = System::Collections::Generic::List<Ref<System::String>>;
    BridgeFilesDouble() : InjectableBehaviour(), missing(IdList::New()) {}

    MIREL_FIELD(Ref<IdList>, missing);

    bool Exists(Ref<Game::BridgeEntry> entry) override;
    // No unnamed files here.
    Ref<System::String> FindUnnamedBridgeId(Ref<Game::LevelRecord>) override { return nullptr; }
    MIREL_METHOD(Exists)
    MIREL_METHOD(FindUnnamedBridgeId)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

class ReplayFilesDouble final : public Tarnwell::InjectableBehaviour, public Game::IReplayEntryFiles
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayFilesDouble, Tarnwell::InjectableBehaviour, "LevelTests", "ReplayFilesDouble")
    MIREL_IMPLEMENTS(Game::IReplayEntryFiles)
    using IdList = System::Collections::Generic::List<Ref<System::String>>;
    ReplayFilesDouble() : InjectableBehaviour(), missing(IdList::New()) {}

    MIREL_FIELD(Ref<IdList>, missing);

    bool Exists(Ref<Game::ReplayEntry> entry) override;
    MIREL_METHOD(Exists)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

std::vector<std::string>& RunLog();

// A back end of the leaderboards service that counts its starts, signs in at once and writes down
// every report and view, one a line ("report <id> <value>", "achievement <id> <percent>", "show
// <id or all>").
class RecordingBackend final : public Game::Online::LudovaneBackend
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RecordingBackend, Game::Online::LudovaneBackend, "LevelTests", "RecordingBackend")
    RecordingBackend() { calls = Calls::New(); }

    using Calls = System::Collections::Generic::List<Ref<System::String>>;
    MIREL_FIELD(int32_t, signIns) = 0;
    MIREL_FIELD(Ref<Calls>, calls);
    MIREL_FIELD(Ref<Game::Online::LudovaneCallbacks>, callbacks);

    int32_t Initialize(Ref<Game::Online::Ludovane>, Ref<Game::Online::LudovaneCallbacks> given) override
    {
        ++signIns;
        callbacks = given;
        callbacks->SignedIn();
        callbacks->StatesLoaded(Game::Online::LudovaneStateList::New());
        return Game::Online::kStatusAccepted;
    }
    int32_t ReportScore(Ref<Game::Online::LudovaneLeaderboard> entry, int64_t value) override
    {
        Record("report " + entry->Id->ToUTF8() + " " + std::to_string(value));
        return Game::Online::kStatusAccepted;
    }
    int32_t ReportAchievementProgress(Ref<Game::Online::LudovaneAchievement> entry, float percent) override
    {
        Record("achievement " + entry->Id->ToUTF8() + " " + std::to_string(static_cast<int>(percent)));
        return Game::Online::kStatusAccepted;
    }
    int32_t ShowLeaderboard(Ref<Game::Online::LudovaneLeaderboard> entry) override
    {
        Record("show " + (entry.IsNull() ? std::string("all") : entry->Id->ToUTF8()));
        return Game::Online::kStatusAccepted;
    }
    int32_t ShowAchievements() override
    {
        Record("achievements");
        return Game::Online::kStatusAccepted;
    }
    MIREL_METHOD(Initialize)
    MIREL_METHOD(ReportScore)
    MIREL_METHOD(ReportAchievementProgress)
    MIREL_METHOD(ShowLeaderboard)
    MIREL_METHOD(ShowAchievements)

    // The requests so far, one a line, and forgets them.
    std::string Take()
    {
        std::string text;
        for (const Ref<System::String>& call : *calls)
            text += call->ToUTF8() + "\n";
        calls->Clear();
        return text;
    }

private:
    void Record(const std::string& line) { calls->Add(Ref<System::String>(System::String::New(line.c_str()))); }
};

// Adds entries with these ids to the service (their platform ids the same, under the back end's
// key).
void AddLeaderboards(Ref<Game::Online::Ludovane> service, std::initializer_list<const char*> ids);
void AddAchievements(Ref<Game::Online::Ludovane> service, std::initializer_list<const char*> ids);

void RegisterLevelTestClasses(Mirel::ScriptRuntime::AssemblyImage* image);
} // namespace level_test
