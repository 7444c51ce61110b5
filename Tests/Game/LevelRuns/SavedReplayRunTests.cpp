// Replays in a played level, entered from the menu the player's way: the first world's first level
// with the level's own recorder, player, run flow, recording and playback controllers, the start
// scene's replay file store, and the replay screen's dialogs, list item and list binder placed on
// one screen object. A run with its preset bridge is driven and recorded; the level's pause plays
// the recording; it is saved, listed, renamed, played again from the list and deleted, and the
// vehicles' poses the saved replay shows are compared with the run's at ten of its sample times.
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/LevelState/GamePauseState.h"
#include "Game/Levels/Replay/RecordingController.h"
#include "Game/Levels/SavedReplays/ReplayBinders.h"
#include "Game/Levels/SavedReplays/ReplayDialogs.h"
#include "Game/Levels/SavedReplays/ReplayFileStore.h"
#include "Game/Levels/SavedReplays/ReplayListItem.h"
#include "Game/Levels/SavedReplays/SavedReplayPlayer.h"
#include "Game/Levels/Views/EntrySelection.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/Replay/Playback/ReplayPlayer.h"
#include "Game/Replay/Playback/ReplayRoots.h"
#include "Game/Replay/Recording/ReplayRecorder.h"
#include "Game/UI/Text/TimeFormatter.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Tests/Game/LevelRuns/LevelRunSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace saved_replay_run
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using namespace level_run_support;

constexpr const char* kLevelName = "W1L1";
constexpr const char* kScreenKey = "Screen";
constexpr const char* kBuildingValue = "Building";
// Long enough for the cars to cross the preset bridge.
constexpr int kRunFrames = 240;

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str(), text.size()));
}

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string("<null>") : text->ToUTF8();
}

// The world positions of the vehicles' bodies (every object named "Body" under the given roots),
// ordered along the road so that a run's and a replay's compare without knowing which is which.
using Poses = std::vector<ME::Vector3>;

Poses SortedPoses(Mirel::ScriptRuntime::TracedVector<Ref<ME::Transform>> roots)
{
    Poses poses;
    for (const Ref<ME::Transform>& root : roots)
    {
        Ref<ME::Transform> body = root->Find(Text("Body"));
        if (!body.IsNull())
            poses.push_back(body->get_position());
    }
    std::sort(poses.begin(), poses.end(), [](const ME::Vector3& a, const ME::Vector3& b) { return a.x < b.x; });
    return poses;
}

// Keys hold positions at half precision: about three significant decimal digits.
bool Near(float a, float b)
{
    return std::fabs(a - b) <= std::max(0.02f, std::fabs(a) * (1.0f / 512.0f));
}

std::string Describe(const Poses& poses)
{
    std::string text;
    for (const ME::Vector3& p : poses)
        text += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
    return text;
}

// The suite's clock: one capture-rate frame of real time each frame, so that the recording's own
// clock, which runs on real time, samples as it would in the player.
inline int64_t s_ClockMilliseconds = 0;

double TestClock()
{
    return double(s_ClockMilliseconds) / 1000.0;
}

class SavedReplaysInALevel : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Engine.Start("SavedReplaysInALevelXXXXXX", MIREL_DATA_DIR, &Frame, &TestClock);
    }
    static void TearDownTestSuite() { s_Engine.Stop(); }

    static void Frame()
    {
        s_ClockMilliseconds += 1000 / kCaptureRate;
        PlayerLoop(true, true);
    }

    void SetUp() override
    {
        s_Engine.ExpectBootedIntoMenu();
        LevelEntry entry;
        entry.emptyArea = false;
        ASSERT_NO_FATAL_FAILURE(EnterLevel(&Frame, kLevelName, m_Level, m_Log, entry));
        m_Recorder = FindOne<Game::ReplayRecorder>();
        m_Player = FindOne<Game::ReplayPlayer>();
        m_Controller = FindOne<Game::RecordingController>();
        m_SavedPlayer = FindOne<Game::SavedReplayPlayer>();
        m_Store = FindOne<Game::ReplayFileStore>();
        m_Pause = FindOne<Game::GamePauseState>();
        ASSERT_FALSE(m_Recorder.IsNull() || m_Player.IsNull() || m_Controller.IsNull() || m_SavedPlayer.IsNull() ||
                     m_Store.IsNull() || m_Pause.IsNull())
            << m_Log.Text();
        Ref<Game::LocalizationService> localization = FindOne<Game::LocalizationService>();
        ASSERT_FALSE(localization.IsNull()) << m_Log.Text();

        // Made inactive, so that the fields are set before anything is injected; under the level's
        // object, as the level's screens are.
        m_Screen = SR::New<ME::GameObject>(Text("ReplayScreen"));
        m_Screen->SetActive(false);
        m_Screen->get_transform()->SetParent(m_Level.machine->get_transform(), false);
        m_Screen->AddComponent<Tarnwell::UIView>();
        m_Context = m_Screen->AddComponent<Game::LevelItemContext>();
        m_Screen->AddComponent<Game::EntrySelection>();
        m_Screen->AddComponent<Game::TimeFormatter>();
        m_Save = m_Screen->AddComponent<Game::SaveReplayDialog>();
        m_Rename = m_Screen->AddComponent<Game::RenameReplayDialog>();
        for (Game::TextInputDialog* dialog : {static_cast<Game::TextInputDialog*>(m_Save.Get()),
                                              static_cast<Game::TextInputDialog*>(m_Rename.Get())})
        {
            dialog->screenKey = Text(kScreenKey);
            dialog->submittedValue = Text(kBuildingValue);
            dialog->cancelledValue = Text(kBuildingValue);
        }
        m_Delete = m_Screen->AddComponent<Game::DeleteReplayDialog>();
        m_Item = m_Screen->AddComponent<Game::ReplayListItem>();
        m_List = m_Screen->AddComponent<Game::LevelReplaysBinder>();
        m_Screen->SetActive(true);
        m_Context->SetNow(m_Level.record);
        ASSERT_TRUE(FramesUntil(&Frame, 10, [this] {
            Tarnwell::InjectableBehaviour* parts[] = {m_Save.Get(), m_Rename.Get(), m_Delete.Get(), m_Item.Get(),
                                                      m_List.Get()};
            for (Tarnwell::InjectableBehaviour* part : parts)
                if (part->get_State() != Tarnwell::OperationState::Completed)
                    return false;
            return true;
        })) << m_Log.Text();
        m_Log.Clear();
    }

    void TearDown() override
    {
        m_Pause->set_IsPaused(false);
        m_Player->Stop();
        if (m_Level.machine->GetState() != int32_t(Game::LevelState::Building))
            m_Level.machine->SetState(Game::LevelState::Building);
        m_Level.registry->set_SelectedReplayEntry(nullptr);
        Ref<Game::LevelRecord::ReplayEntryList> entries = m_Level.record->get_ReplayEntries();
        while (entries->Count() > 0)
        {
            Ref<Game::ReplayEntry> entry = (*entries)[0];
            m_Level.record->RemoveReplayEntry(entry);
            m_Store->Delete(entry);
        }
        m_Store->SaveProfile();
        ME::Object::DestroyImmediate(Ref<ME::Object>(m_Screen.Get()), false);
        m_Level.Clear();
        m_Recorder = nullptr;
        m_Player = nullptr;
        m_Controller = nullptr;
        m_SavedPlayer = nullptr;
        m_Store = nullptr;
        m_Pause = nullptr;
        m_Screen = nullptr;
        m_Context = nullptr;
        m_Save = nullptr;
        m_Rename = nullptr;
        m_Delete = nullptr;
        m_Item = nullptr;
        m_List = nullptr;
    }

    // The live vehicles' roots.
    Mirel::ScriptRuntime::TracedVector<Ref<ME::Transform>> LiveVehicles()
    {
        Mirel::ScriptRuntime::TracedVector<Ref<ME::Transform>> roots;
        for (const Ref<Game::VehicleBody>& vehicle : *m_Level.vehicles->vehicles)
            roots.push_back(vehicle->get_transform()->get_parent());
        return roots;
    }

    // The replay's copies of them, under the replay's root.
    Mirel::ScriptRuntime::TracedVector<Ref<ME::Transform>> ReplayCopies()
    {
        Mirel::ScriptRuntime::TracedVector<Ref<ME::Transform>> roots;
        Ref<ME::GameObject> root = Game::ReplayRoots::get_Root();
        if (root.IsNull())
            return roots;
        Ref<ME::Transform> transform = root->get_transform();
        for (int32_t i = 0; i < transform->get_childCount(); ++i)
            roots.push_back(transform->GetChild(i));
        return roots;
    }

    // Drives the run at full throttle; after each frame in which the recorder took a sample, the
    // live vehicles' poses at that sample's time.
    std::map<float, Poses> DriveAndWatch(int frames, bool start = true)
    {
        std::map<float, Poses> samples;
        Ref<FullThrottle> driver = SR::New<FullThrottle>();
        if (start)
            m_Level.machine->SetState(Game::LevelState::Driving);
        float last = m_Recorder->get_Engine()->lastSampleTime;
        for (int i = 0; i < frames; ++i)
        {
            HoldThrottle(m_Level.vehicles, driver);
            Frame();
            const float sampled = m_Recorder->get_Engine()->lastSampleTime;
            if (m_Recorder->IsRecording() && sampled != last)
                samples[sampled] = SortedPoses(LiveVehicles());
            last = sampled;
        }
        return samples;
    }

    static inline SuiteEngine s_Engine;
    LogCapture m_Log;
    LevelServices m_Level;
    Ref<Game::ReplayRecorder> m_Recorder;
    Ref<Game::ReplayPlayer> m_Player;
    Ref<Game::RecordingController> m_Controller;
    Ref<Game::SavedReplayPlayer> m_SavedPlayer;
    Ref<Game::ReplayFileStore> m_Store;
    Ref<Game::GamePauseState> m_Pause;
    Ref<ME::GameObject> m_Screen;
    Ref<Game::LevelItemContext> m_Context;
    Ref<Game::SaveReplayDialog> m_Save;
    Ref<Game::RenameReplayDialog> m_Rename;
    Ref<Game::DeleteReplayDialog> m_Delete;
    Ref<Game::ReplayListItem> m_Item;
    Ref<Game::LevelReplaysBinder> m_List;
};

// The run is recorded from its vehicles' spawn; the pause plays the recording; saved, it is listed
// with its name and time; renamed, the list and the stored profile follow and the file stays; played
// from the list, its copies stand where the run's vehicles stood at ten of the run's sample times;
// deleted, its file and its entry go.
TEST_F(SavedReplaysInALevel, ARecordedRunIsSavedListedRenamedPlayedBackAndDeleted)
{
    const std::map<float, Poses> run = DriveAndWatch(kRunFrames);
    ASSERT_GE(run.size(), 10u) << m_Log.Text();
    EXPECT_EQ(run.begin()->second.size(), 2u) << "the level's two cars";

    m_Level.machine->SetState(Game::LevelState::Paused);
    Frame();
    EXPECT_FALSE(m_Recorder->IsRecording());
    EXPECT_TRUE(m_Player->get_IsPlaying()) << m_Log.Text();
    ASSERT_FALSE(m_Player->get_CurrentClip().IsNull());

    const int64_t before = System::DateTime::get_UtcNow().get_Ticks();
    m_Save->set_InputText(Text("First run"));
    m_Save->Submit();
    Ref<Game::LevelRecord::ReplayEntryList> entries = m_Level.record->get_ReplayEntries();
    ASSERT_EQ(entries->Count(), 1) << m_Log.Text();
    Ref<Game::ReplayEntry> entry = (*entries)[0];
    EXPECT_EQ(Utf8(entry->get_Name()), "First run");
    EXPECT_GE(entry->get_Time().get_Ticks(), before);
    const std::filesystem::path file = Game::ReplayFileStore::PathOf(entry)->ToUTF8();
    EXPECT_TRUE(std::filesystem::exists(file));
    Frame();
    Ref<Game::LevelRecord::ReplayEntryList> listed = m_List->get_Value();
    ASSERT_FALSE(listed.IsNull());
    ASSERT_EQ(listed->Count(), 1);
    EXPECT_EQ((*listed)[0].Get(), entry.Get());
    EXPECT_FALSE(m_Item->IsDamaged(Ref<System::Object>(entry.GetObject())));
    EXPECT_FALSE(m_Item->FormatTime(entry->get_Time().get_Ticks()).IsNull());
    // The saved date in the order of the game's language: day first in German.
    {
        Ref<Game::LocalizationService> localization = FindOne<Game::LocalizationService>();
        const System::DateTime local =
            System::DateTime(entry->get_Time().get_Ticks(), System::DateTimeKind::Utc).ToLocalTime();
        char german[16], english[16];
        std::snprintf(german, sizeof(german), "%02d.%02d.%04d ", local.get_Day(), local.get_Month(), local.get_Year());
        std::snprintf(english, sizeof(english), "%02d/%02d/%04d ", local.get_Month(), local.get_Day(), local.get_Year());
        ASSERT_TRUE(localization->Load(Text("de")));
        EXPECT_EQ(Utf8(m_Item->FormatTime(entry->get_Time().get_Ticks())).rfind(german, 0), 0u)
            << Utf8(m_Item->FormatTime(entry->get_Time().get_Ticks()));
        ASSERT_TRUE(localization->Load(Text("en")));
        EXPECT_EQ(Utf8(m_Item->FormatTime(entry->get_Time().get_Ticks())).rfind(english, 0), 0u)
            << Utf8(m_Item->FormatTime(entry->get_Time().get_Ticks()));
    }

    m_Item->Select(Ref<System::Object>(entry.GetObject()));
    ASSERT_TRUE(m_Rename->Confirm(Text("Crossing"))) << m_Log.Text();
    EXPECT_EQ(Utf8(entry->get_Name()), "Crossing");
    // Shown again, the rename dialog holds the replay's own name, not the default one.
    Ref<Tarnwell::UIView> view = m_Screen->GetComponent<Tarnwell::UIView>();
    for (const bool shown : {false, true})
    {
        view->SetVisible(Tarnwell::OptionalBool::Of(shown));
        Frame();
    }
    EXPECT_EQ(Utf8(m_Rename->get_InputText()), "Crossing") << "the rename dialog shows another name";
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_NE(SavedProfile().find("Crossing"), std::string::npos);
    EXPECT_EQ(SavedProfile().find("First run"), std::string::npos);

    // Back to building, as after leaving the pause; then the saved replay from the list.
    m_Level.machine->SetState(Game::LevelState::Building);
    Frame();
    m_SavedPlayer->PlayEntry(Ref<System::Object>(entry.GetObject()));
    Frame();
    ASSERT_TRUE(m_Player->get_IsPlaying()) << m_Log.Text();
    // Ten sample times spread over the run, each shown by a seek as the timeline seeks: the time
    // set, then the paused player applies it.
    std::vector<float> times;
    for (const auto& [time, poses] : run)
        times.push_back(time);
    for (int i = 0; i < 10; ++i)
    {
        const float time = times[size_t(i) * (times.size() - 1) / 9];
        m_Player->SetTime(time);
        m_Player->Pause();
        const Poses shown = SortedPoses(ReplayCopies());
        const Poses& driven = run.at(time);
        ASSERT_EQ(shown.size(), driven.size()) << "at " << time << "\n" << m_Log.Text();
        for (size_t v = 0; v < shown.size(); ++v)
            EXPECT_TRUE(Near(shown[v].x, driven[v].x) && Near(shown[v].y, driven[v].y))
                << "at " << time << ": shown " << Describe(shown) << ", driven " << Describe(driven);
    }

    m_Item->Select(Ref<System::Object>(entry.GetObject()));
    m_Delete->Confirm();
    EXPECT_EQ(m_Level.record->get_ReplayEntries()->Count(), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(SavedProfile().find("Crossing"), std::string::npos);
    EXPECT_EQ(m_Log.Text().find("Exception"), std::string::npos) << m_Log.Text();
}

// The game's pause flag holds the run's recording (its clock stands still) and a playing replay
// (its time stands still); clearing the flag lets both go on.
TEST_F(SavedReplaysInALevel, PausingTheGameHoldsTheRecordingAndThePlayback)
{
    DriveAndWatch(60);
    ASSERT_TRUE(m_Recorder->IsRecording()) << m_Log.Text();
    m_Pause->set_IsPaused(true);
    Frame();
    EXPECT_TRUE(m_Recorder->IsPaused());
    const float held = m_Recorder->get_Engine()->clock;
    Frame();
    Frame();
    EXPECT_EQ(m_Recorder->get_Engine()->clock, held);
    m_Pause->set_IsPaused(false);
    Frame();
    EXPECT_TRUE(m_Recorder->IsRecording());

    DriveAndWatch(30, false);
    m_Level.machine->SetState(Game::LevelState::Paused);
    Frame();
    ASSERT_TRUE(m_Player->get_IsPlaying()) << m_Log.Text();
    Frame();
    m_Pause->set_IsPaused(true);
    Frame();
    const float time = m_Player->get_Time();
    Frame();
    Frame();
    EXPECT_EQ(m_Player->get_Time(), time);
    m_Pause->set_IsPaused(false);
    Frame();
    Frame();
    EXPECT_GT(m_Player->get_Time(), time);
}

} // namespace saved_replay_run
