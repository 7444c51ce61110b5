// The saved-bridge screen on a built test level, entered from the menu the player's way: its
// dialogs, loader, list item and list binder placed on one screen object in the level scene, over
// the level's own controller, state machine, bridge store and registry and the start scene's
// profile and localizer. A bridge is built by code, saved, renamed, deleted and loaded through the
// screen's components, and what the building area, the level's list, the files and the saved
// profile then hold is checked.
#include "Game/Bridge/SavedBridges/BridgeEntryStore.h"
#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Levels/SavedBridges/BridgeDialogs.h"
#include "Game/Levels/SavedBridges/BridgeListItem.h"
#include "Game/Levels/SavedBridges/LevelBridgesBinder.h"
#include "Game/Levels/SavedBridges/SavedBridgeLoader.h"
#include "Game/Levels/Views/EntrySelection.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/UI/Text/TimeFormatter.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Tests/Game/LevelRuns/LevelRunSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace saved_bridge_screens
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using namespace level_run_support;

// The level's own screen value, which the dialogs move on.
constexpr const char* kScreenKey = "Screen";
constexpr const char* kBuildingValue = "Building";
constexpr const char* kListValue = "BridgeList";
constexpr const char* kSavedValue = "BridgeSaved";

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str(), text.size()));
}

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string("<null>") : text->ToUTF8();
}

// One part record as text, so that two bridges compare record by record and a mismatch shows which.
std::string RecordText(const Ref<Game::Persistence::BridgePartRecord>& record)
{
    const auto point = [](const auto& p) {
        return p.IsNull() ? std::string("-") : std::to_string(p->x) + "," + std::to_string(p->y);
    };
    return std::to_string(int(record->kind)) + " " + std::to_string(int(record->flag)) + " " + point(record->start) +
           " " + point(record->end);
}

std::vector<std::string> Records(const Ref<Game::Persistence::BridgeRecord>& bridge)
{
    std::vector<std::string> records;
    for (int32_t i = 0; i < bridge->parts->Count(); ++i)
        records.push_back(RecordText((*bridge->parts)[i]));
    return records;
}

// The saved profile's bridge entries of the level, as id and name.
std::vector<std::pair<std::string, std::string>> SavedEntries(const std::string& levelName)
{
    std::vector<std::pair<std::string, std::string>> entries;
    const std::string bytes = SavedProfile();
    Ref<Game::Persistence::ByteArray> array = Game::Persistence::ByteArray::New(int32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), static_cast<char*>(array->GetData()));
    Ref<Game::Persistence::ProfileModel> model;
    Ref<Game::Persistence::ProfileSerializer> serializer = FindOne<Game::Persistence::ProfileSerializer>();
    if (bytes.empty() || serializer.IsNull() || !serializer->TryDeserialize(array, model) || model.IsNull())
        return entries;
    for (int32_t i = 0; i < model->levels->Count(); ++i)
    {
        Ref<Game::Persistence::LevelRecord> level = (*model->levels)[i];
        if (level->secondaryId.IsNull() || level->secondaryId->ToUTF8() != levelName)
            continue;
        for (int32_t j = 0; j < level->bridges->Count(); ++j)
            entries.emplace_back(Utf8((*level->bridges)[j]->id), Utf8((*level->bridges)[j]->name));
    }
    return entries;
}

class SavedBridgeScreens : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_Engine.Start("SavedBridgeScreensXXXXXX", MIREL_DATA_DIR, &Frame); }
    static void TearDownTestSuite() { s_Engine.Stop(); }

    static void Frame() { PlayerLoop(true, true); }

    // TestGap entered with an empty building area, and the screen made beside its services.
    void SetUp() override
    {
        s_Engine.ExpectBootedIntoMenu();
        ASSERT_NO_FATAL_FAILURE(EnterLevel(&Frame, "TestGap", m_Level, m_Log));
        m_Store = FindOne<Game::BridgeEntryStore>();
        ASSERT_FALSE(m_Store.IsNull());
        Ref<Game::LocalizationService> localization = FindOne<Game::LocalizationService>();
        ASSERT_FALSE(localization.IsNull()) << m_Log.Text();
        // Made inactive, so that the fields are set before anything is injected. The start scene's
        // localizer is no service of the level's: the screen sits under it, as a screen of the game
        // sits under its localizer.
        m_Screen = SR::New<ME::GameObject>(Text("BridgeScreen"));
        m_Screen->SetActive(false);
        m_Screen->get_transform()->SetParent(localization->get_transform(), false);
        m_Screen->AddComponent<Tarnwell::UIView>();
        m_Context = m_Screen->AddComponent<Game::LevelItemContext>();
        m_Screen->AddComponent<Game::EntrySelection>();
        m_Screen->AddComponent<Game::TimeFormatter>();
        m_Save = m_Screen->AddComponent<Game::SaveBridgeDialog>();
        m_Rename = m_Screen->AddComponent<Game::RenameBridgeDialog>();
        for (Game::TextInputDialog* dialog : {static_cast<Game::TextInputDialog*>(m_Save.Get()),
                                              static_cast<Game::TextInputDialog*>(m_Rename.Get())})
        {
            dialog->screenKey = Text(kScreenKey);
            dialog->submittedValue = Text(kSavedValue);
            dialog->cancelledValue = Text(kListValue);
        }
        m_Delete = m_Screen->AddComponent<Game::DeleteBridgeDialog>();
        m_Loader = m_Screen->AddComponent<Game::SavedBridgeLoader>();
        m_Item = m_Screen->AddComponent<Game::BridgeListItem>();
        m_List = m_Screen->AddComponent<Game::LevelBridgesBinder>();
        m_Screen->SetActive(true);
        m_Context->SetNow(m_Level.record);
        ASSERT_TRUE(FramesUntil(&Frame, 10, [this] {
            Tarnwell::InjectableBehaviour* parts[] = {m_Save.Get(), m_Rename.Get(), m_Delete.Get(),
                                                            m_Loader.Get(), m_Item.Get(), m_List.Get()};
            for (Tarnwell::InjectableBehaviour* part : parts)
                if (part->get_State() != Tarnwell::OperationState::Completed)
                    return false;
            return true;
        })) << m_Log.Text();
        m_ListChanges = 0;
        m_ListListener =
            Tarnwell::SourceChangedHandler::FromLambda([this](Ref<Tarnwell::IObservableSource>) { ++m_ListChanges; });
        m_List->AddChangeListener(m_ListListener);
        // The level's screen values, which the dialogs share with the level's other screens.
        m_Keyed = m_Save->keyedValues;
        ASSERT_FALSE(m_Keyed.IsNull());
        m_Keyed->SetValue(Text(kScreenKey), Text(kListValue));
        m_Log.Clear();
    }

    void TearDown() override
    {
        if (!m_Level.machine.IsNull() && m_Level.machine->GetState() != int32_t(Game::LevelState::Building))
            m_Level.machine->SetState(Game::LevelState::Building);
        if (!m_Level.registry.IsNull())
            m_Level.registry->set_SelectedBridgeEntry(nullptr);
        if (!m_Keyed.IsNull())
            m_Keyed->SetValue(Text(kScreenKey), Text(kBuildingValue));
        // The level's list emptied of what the test saved, files and profile with it.
        if (!m_Level.record.IsNull())
        {
            Ref<Game::LevelRecord::BridgeEntryList> entries = m_Level.record->get_BridgeEntries();
            while (entries->Count() > 0)
            {
                Ref<Game::BridgeEntry> entry = (*entries)[0];
                m_Level.record->RemoveBridgeEntry(entry);
                m_Store->Delete(entry);
            }
            m_Store->SaveProfile();
        }
        if (!m_Screen.IsNull())
            ME::Object::DestroyImmediate(Ref<ME::Object>(m_Screen.Get()), false);
        m_Level.Clear();
        m_Store = nullptr;
        m_Screen = nullptr;
        m_Keyed = nullptr;
        m_Context = nullptr;
        m_Save = nullptr;
        m_Rename = nullptr;
        m_Delete = nullptr;
        m_Loader = nullptr;
        m_Item = nullptr;
        m_List = nullptr;
        m_ListListener = nullptr;
    }

    // The bridge built as code builds one, a frame run.
    void Build(const std::vector<Segment>& bridge)
    {
        PlaceSegments(m_Level.controller, bridge, m_Log);
        Frame();
    }

    // Saved through the dialog as the player does: the name typed, then submit.
    Ref<Game::BridgeEntry> SaveAs(const std::string& name)
    {
        const int32_t before = m_Level.record->get_BridgeEntries()->Count();
        m_Save->set_InputText(Text(name));
        m_Save->Submit();
        Ref<Game::LevelRecord::BridgeEntryList> entries = m_Level.record->get_BridgeEntries();
        EXPECT_EQ(entries->Count(), before + 1) << m_Log.Text();
        return entries->Count() == before + 1 ? (*entries)[before] : nullptr;
    }

    std::vector<std::string> Shown() { return Records(m_Level.controller->GetBridgeModel()); }

    bool FileOf(const Ref<Game::BridgeEntry>& entry)
    {
        return std::filesystem::exists(Game::BridgeEntryStore::PathOf(entry)->ToUTF8());
    }

    static inline SuiteEngine s_Engine;
    LogCapture m_Log;
    LevelServices m_Level;
    Ref<Game::BridgeEntryStore> m_Store;
    Ref<ME::GameObject> m_Screen;
    Ref<Tarnwell::KeyedValues> m_Keyed;
    Ref<Game::LevelItemContext> m_Context;
    Ref<Game::SaveBridgeDialog> m_Save;
    Ref<Game::RenameBridgeDialog> m_Rename;
    Ref<Game::DeleteBridgeDialog> m_Delete;
    Ref<Game::SavedBridgeLoader> m_Loader;
    Ref<Game::BridgeListItem> m_Item;
    Ref<Game::LevelBridgesBinder> m_List;
    Ref<Tarnwell::SourceChangedHandler> m_ListListener;
    int m_ListChanges = 0;
};

// Save, clear, load: the building area shows the saved bridge again, record by record. The save
// adds a named, time-stamped entry to the level's list (which the list binder passes on), writes
// its file, saves the profile with it and moves the screen on.
TEST_F(SavedBridgeScreens, SaveClearAndLoadGiveTheSameBridge)
{
    Build(kTruss);
    const std::vector<std::string> built = Shown();
    ASSERT_EQ(built.size(), kTruss.size());
    const int64_t before = System::DateTime::get_UtcNow().get_Ticks();
    Ref<Game::BridgeEntry> entry = SaveAs("Truss");
    ASSERT_FALSE(entry.IsNull());
    EXPECT_EQ(Utf8(entry->get_Name()), "Truss");
    EXPECT_GE(entry->get_Time().get_Ticks(), before);
    EXPECT_TRUE(FileOf(entry));
    EXPECT_TRUE(m_Keyed->Matches(Text(kScreenKey), Text(kSavedValue)));
    const auto saved = SavedEntries("TestGap");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], std::make_pair(Utf8(entry->get_Id()), std::string("Truss")));
    Frame();
    EXPECT_GT(m_ListChanges, 0);
    Ref<Game::LevelRecord::BridgeEntryList> listed = m_List->get_Value();
    ASSERT_FALSE(listed.IsNull());
    ASSERT_EQ(listed->Count(), 1);
    EXPECT_EQ((*listed)[0].Get(), entry.Get());
    EXPECT_FALSE(m_Item->FormatTime(entry->get_Message()->modifiedTicks).IsNull());

    m_Level.controller->LoadBridgeModel(SR::New<Game::Persistence::BridgeRecord>());
    Frame();
    ASSERT_TRUE(Shown().empty());
    m_Loader->Load(Ref<System::Object>(entry.GetObject()));
    Frame();
    EXPECT_EQ(Shown(), built);
    EXPECT_EQ(m_Log.Text().find("Exception"), std::string::npos) << m_Log.Text();
}

// The list item selects an entry; the rename dialog shows its name and renames it; the delete
// dialog takes it out of the list, deletes its file, saves the profile without it and leaves no
// selection. The other entry stays as it was.
TEST_F(SavedBridgeScreens, RenameAndDeleteChangeTheList)
{
    Build(kDecks);
    Ref<Game::BridgeEntry> first = SaveAs("Decks");
    Build(kTruss);
    Ref<Game::BridgeEntry> second = SaveAs("Truss");
    ASSERT_FALSE(first.IsNull() || second.IsNull());

    m_Item->Select(Ref<System::Object>(first.GetObject()));
    EXPECT_EQ(m_Level.registry->get_SelectedBridgeEntry().Get(), first.Get());
    EXPECT_TRUE(m_Item->IsSelected(Ref<System::Object>(first.GetObject())));
    EXPECT_FALSE(m_Item->IsSelected(Ref<System::Object>(second.GetObject())));
    Frame();
    EXPECT_EQ(Utf8(m_Rename->get_InputText()), "Decks");
    m_Rename->set_InputText(Text("Three decks"));
    m_Rename->Submit();
    EXPECT_EQ(Utf8(first->get_Name()), "Three decks");
    auto saved = SavedEntries("TestGap");
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].second, "Three decks");
    EXPECT_EQ(saved[1].second, "Truss");

    m_ListChanges = 0;
    m_Delete->Confirm();
    EXPECT_TRUE(m_Level.registry->get_SelectedBridgeEntry().IsNull());
    EXPECT_FALSE(FileOf(first));
    EXPECT_TRUE(FileOf(second));
    Ref<Game::LevelRecord::BridgeEntryList> entries = m_Level.record->get_BridgeEntries();
    ASSERT_EQ(entries->Count(), 1);
    EXPECT_EQ((*entries)[0].Get(), second.Get());
    saved = SavedEntries("TestGap");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].first, Utf8(second->get_Id()));
    Frame();
    EXPECT_GT(m_ListChanges, 0);
    ASSERT_EQ(m_List->get_Value()->Count(), 1);

    // With nothing selected, a delete does nothing.
    m_Delete->Confirm();
    EXPECT_EQ(m_Level.record->get_BridgeEntries()->Count(), 1);
    EXPECT_TRUE(FileOf(second));
    EXPECT_EQ(m_Log.Text().find("Exception"), std::string::npos) << m_Log.Text();
}

// A name is a file name elsewhere: one with a path separator, "..", or a control character is
// refused by both dialogs with an error line; nothing is saved or renamed, no file is written, the
// profile stays as it was and the dialog stays open. Dots and spaces on their own are names.
TEST_F(SavedBridgeScreens, NamesThatCouldLeaveTheFolderAreRefused)
{
    Build(kDecks);
    Ref<Game::BridgeEntry> kept = SaveAs("Kept");
    ASSERT_FALSE(kept.IsNull());
    m_Level.registry->set_SelectedBridgeEntry(kept);
    m_Keyed->SetValue(Text(kScreenKey), Text(kListValue));
    const std::string profileBefore = SavedProfile();
    const auto files = [this] {
        int count = 0;
        for (const auto& file : std::filesystem::directory_iterator(
                 std::filesystem::path(Game::BridgeEntryStore::PathOf((*m_Level.record->get_BridgeEntries())[0])->ToUTF8())
                     .parent_path()))
            count += file.is_regular_file() ? 1 : 0;
        return count;
    };
    const int filesBefore = files();
    struct Case
    {
        const char* name;
        std::u16string text;
        const char* why;
    };
    const Case cases[] = {
        {"a slash", u"a/b", "a path separator"},
        {"a leading slash", u"/etc", "a path separator"},
        {"a backslash", u"a\\b", "a path separator"},
        {"the parent folder", u"..", "\"..\""},
        {"a climb inside", u"x/../y", "a path separator"},
        {"two dots inside", u"a..b", "\"..\""},
        {"a tab", u"a\tb", "a control character"},
        {"a new line", u"a\nb", "a control character"},
        {"a NUL", std::u16string(u"a\0b", 3), "a control character"},
        {"DEL", u"a\x7f", "a control character"},
        {"a C1 control", u"a\x85", "a control character"},
    };
    for (const Case& c : cases)
    {
        Ref<System::String> name(System::String::NewUTF16(c.text.data(), int32_t(c.text.size())));
        m_Save->set_InputText(name);
        m_Save->Submit();
        EXPECT_EQ(m_Level.record->get_BridgeEntries()->Count(), 1) << c.name;
        std::string log = m_Log.Text();
        EXPECT_NE(log.find(std::string(Game::SaveBridgeDialog::kRefusedPrefix) + "it holds " + c.why),
                  std::string::npos)
            << c.name << "\n"
            << log;
        m_Log.Clear();

        m_Rename->set_InputText(name);
        m_Rename->Submit();
        EXPECT_EQ(Utf8(kept->get_Name()), "Kept") << c.name;
        log = m_Log.Text();
        EXPECT_NE(log.find(std::string(Game::RenameBridgeDialog::kRefusedPrefix) + "it holds " + c.why),
                  std::string::npos)
            << c.name << "\n"
            << log;
        m_Log.Clear();
        EXPECT_TRUE(m_Keyed->Matches(Text(kScreenKey), Text(kListValue))) << c.name;
        EXPECT_EQ(m_Save->get_InputText().Get(), name.Get()) << c.name;
    }
    EXPECT_EQ(files(), filesBefore);
    EXPECT_EQ(SavedProfile(), profileBefore);

    for (const char* name : {"v1.2", ". .", "My bridge."})
    {
        EXPECT_TRUE(m_Rename->Confirm(Text(name))) << name;
        EXPECT_EQ(Utf8(kept->get_Name()), name);
    }
}

// Loading a saved bridge while driving puts it into the building area and starts the run again at
// once (the way from driving into driving); back in building the area shows the loaded bridge, with
// none of the undo steps of the bridge it replaced.
TEST_F(SavedBridgeScreens, LoadingWhileDrivingRestartsTheRun)
{
    Build(kDecks);
    const std::vector<std::string> decks = Shown();
    Ref<Game::BridgeEntry> entry = SaveAs("Decks");
    ASSERT_FALSE(entry.IsNull());
    m_Level.controller->LoadBridgeModel(SR::New<Game::Persistence::BridgeRecord>());
    // Built as the player builds, with an undo step for each link.
    for (const Segment& segment : kTruss)
        EXPECT_FALSE(m_Level.controller
                         ->PlaceLink(Game::PartMaterial::Basic, segment.role, false, true, true, false,
                                     ME::Vector2{segment.ax, segment.ay}, ME::Vector2{segment.bx, segment.by})
                         .IsNull());
    Frame();
    ASSERT_TRUE(m_Level.controller->CanUndo());

    int restarts = 0;
    Ref<Game::StateTransitionCallback> counter = Game::StateTransitionCallback::FromLambda([&restarts] { ++restarts; });
    m_Level.machine->AddTransitionListener(
        SR::New<Game::StateTransitionListener>(Game::LevelState::Driving, Game::LevelState::Driving, counter));
    m_Level.machine->SetState(Game::LevelState::Driving);
    for (int i = 0; i < 25; ++i)
        Frame();
    ASSERT_EQ(restarts, 0);
    ASSERT_TRUE(m_Level.controller->IsSimulating());

    m_Loader->Load(Ref<System::Object>(entry.GetObject()));
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(m_Level.machine->GetState(), int32_t(Game::LevelState::Driving));
    EXPECT_TRUE(m_Level.controller->IsSimulating());
    EXPECT_EQ(Shown(), decks);
    Frame();

    m_Level.machine->SetState(Game::LevelState::Building);
    Frame();
    EXPECT_EQ(Shown(), decks);
    EXPECT_FALSE(m_Level.controller->CanUndo());
    m_Level.machine->RemoveTransitionListener(counter);

    // In building, a load is a load: no run starts.
    m_Level.controller->LoadBridgeModel(SR::New<Game::Persistence::BridgeRecord>());
    m_Loader->Load(Ref<System::Object>(entry.GetObject()));
    EXPECT_EQ(m_Level.machine->GetState(), int32_t(Game::LevelState::Building));
    EXPECT_EQ(Shown(), decks);
}

// A file that is not there, is empty, or whose length prefixes claim more than it holds is refused
// whole with an error line: the building area keeps its bridge and the file is left as it is.
// Anything but a saved bridge is not loaded at all.
TEST_F(SavedBridgeScreens, AFileThatDoesNotReadLoadsNothing)
{
    Build(kDecks);
    Ref<Game::BridgeEntry> entry = SaveAs("Decks");
    ASSERT_FALSE(entry.IsNull());
    const std::string path = Game::BridgeEntryStore::PathOf(entry)->ToUTF8();
    const std::string whole = BridgeBytes(m_Level.controller->GetBridgeModel());
    m_Level.controller->LoadBridgeModel(SR::New<Game::Persistence::BridgeRecord>());
    Build(kTruss);
    const std::vector<std::string> truss = Shown();
    struct Case
    {
        const char* name;
        bool present;
        std::string bytes;
        const char* expected;
    };
    std::string longer = whole;
    longer[4] = char(longer[4] + 1);
    const Case cases[] = {
        {"no file", false, "", Game::ModelBytesHelper::kMissingBytes},
        {"an empty file", true, "", Game::ModelBytesHelper::kMissingBytes},
        {"a bridge one byte longer than the file", true, longer, "passes the"},
        {"a header of 4 GB", true, std::string("\xff\xff\xff\xff", 4) + whole.substr(4), "4294967295"},
        {"the file less its last byte", true, whole.substr(0, whole.size() - 1), "passes the"},
    };
    for (const Case& c : cases)
    {
        std::filesystem::remove(path);
        if (c.present)
            std::ofstream(path, std::ios::binary) << c.bytes;
        m_Log.Clear();
        m_Loader->Load(Ref<System::Object>(entry.GetObject()));
        EXPECT_EQ(Shown(), truss) << c.name;
        const std::string log = m_Log.Text();
        EXPECT_NE(log.find(c.expected), std::string::npos) << c.name << "\n" << log;
        EXPECT_EQ(std::filesystem::exists(path), c.present) << c.name;
        if (c.present)
        {
            std::ifstream in(path, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes) << c.name;
        }
    }
    std::string raised;
    try
    {
        m_Loader->Load(Ref<System::Object>(m_Level.record.GetObject()));
    }
    catch (const SR::ManagedException& failure)
    {
        raised = failure.GetException()->GetRuntimeClass()->name;
    }
    EXPECT_EQ(raised, "InvalidCastException");
    EXPECT_EQ(Shown(), truss);
}

} // namespace saved_bridge_screens
