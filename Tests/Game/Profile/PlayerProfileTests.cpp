/*
 * Takes the player's profile through starts, saves, damage and reloads, and compares what is
 * loaded, what is logged and which bytes are left on disk. A start puts the start-up component,
 * store, serializer and profile on a new object and runs frames until the profile is loaded; the
 * fixture's members then point at that latest object. Tests that restart destroy the old object
 * first and leave its file for the next start to find. Writes are counted, or stopped midway,
 * through the static hook that the file store calls before replacing a file. The reward and saver
 * tests add further components to the same object and drive them with static scheduler reports or
 * with start-up events.
 */
#include "Game/Bridge/SavedBridges/BridgeEntryStore.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Online/Ads/AdScheduler.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Online/Ads/AdResultReceiver.h"
#include "Game/Persistence/LocalFileStore.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Levels/Startup/ProfileAutoSaver.h"
#include "ScriptAPI/Core/Object.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Game/Persistence/PlayerStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace player_profile_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::Levels::GameStartup;
using Game::Online::AdReward;
using Game::Online::AdScheduler;
using Game::Persistence::ByteArray;
using Game::Persistence::LevelGroupRecord;
using Game::Persistence::LevelRecord;
using Game::Persistence::LocalFileStore;
using Game::Persistence::PlayerProfile;
using Game::Persistence::ProfileModel;
using Game::Persistence::ProfileSerializer;
using Game::Persistence::ProfileStore;
using profile_test::FileText;
using profile_test::Raised;
using profile_test::Text;
using SR::Ref;
using Tarnwell::AdResultReceiver;

// Writes at most count bytes as two-digit pairs with a space between them; shorter input gives
// shorter text, so an empty file shows up as a mismatch and not as a read past the end.
std::string Hex(const std::string& bytes, size_t count)
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count && i < bytes.size(); ++i)
    {
        // The cast must come before the shift: where char is signed, byte 0xff would be -1 and
        // would index before the start of the digit table.
        const auto byte = static_cast<uint8_t>(bytes[i]);
        // The braces pick the constructor that takes a list of characters, so 0x1f becomes "1f",
        // with a space before it unless it is the first byte.
        text += (i ? " " : "") + std::string{digits[byte >> 4], digits[byte & 15]};
    }
    return text;
}

// Save and ReadProfileFile use the store and serializer that StartProfile sets, so a test has to
// start a profile before it calls either.
class Profile : public profile_test::SaveFolderTest
{
protected:
    void SetUp() override
    {
        SaveFolderTest::SetUp();
        // Worked out here and not in StartProfile, so that a test can put a file in place before
        // the first start.
        m_ProfilePath = m_Root + "/" + ProfileStore::kProfileFileName;
        // Drops what the set-up logged, so that a test's first TakeLog holds its own lines.
        TakeLog();
    }

    // The start-up component, store, serializer and profile on one object, run until loaded.
    Ref<PlayerProfile> StartProfile(bool startupFlag = false)
    {
        // Nothing here destroys the object of an earlier call; the members are simply pointed at
        // the new one.
        m_Object = MakeGameObject("Profile");
        m_Startup = AddScript<GameStartup>(m_Object);
        // Has to be set before the first frame runs, as the start that follows decides the startup
        // marker from it.
        m_Startup->adsEnabled = startupFlag;
        m_Store = AddScript<ProfileStore>(m_Object);
        m_Serializer = AddScript<ProfileSerializer>(m_Object);
        Ref<PlayerProfile> profile = AddScript<PlayerProfile>(m_Object);
        // The load is spread over frames. The loop stops at the first loaded frame and gives up
        // after ten, so a load that hangs fails the test and does not block it.
        for (int i = 0; i < 10 && !profile->get_IsLoaded(); ++i)
            Frame();
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(profile->get_IsLoaded()) << TakeLog();
        return profile;
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the caller goes on; binary mode and the string's own length keep line ends and zero bytes as
    // given.
    void WriteProfileFile(const std::string& bytes) { std::ofstream(m_ProfilePath, std::ios::binary) << bytes; }
    // The profile's file as a model; null when it does not read.
    Ref<ProfileModel> ReadProfileFile()
    {
        Ref<ProfileModel> model;
        Ref<ByteArray> bytes = LocalFileStore::Read(Text(m_ProfilePath));
        // The returned success flag is dropped, as callers look at the model instead.
        m_Serializer->TryDeserialize(bytes, model);
        return model;
    }
    void Save(const Ref<PlayerProfile>& profile)
    {
        Ref<ByteArray> bytes;
        // A failed ASSERT leaves this helper only: nothing is written, the test is marked as
        // failed, and its body carries on.
        ASSERT_TRUE(profile->TrySerialize(m_Serializer, bytes));
        m_Store->Write(bytes);
    }

    std::string m_ProfilePath;
    Ref<MirelEngine::GameObject> m_Object;
    Ref<GameStartup> m_Startup;
    Ref<ProfileStore> m_Store;
    Ref<ProfileSerializer> m_Serializer;
};

TEST_F(Profile, FirstStartWritesANewProfileWithTheInitialCurrencyAndTheStartupMarker)
{
    Ref<PlayerProfile> profile = StartProfile();
    const std::string file = FileText(m_ProfilePath);
    // Six bytes are enough to tell a saved profile from the damaged contents that other tests put
    // in its place.
    EXPECT_EQ(Hex(file, 6), "02 00 00 00 08 01");
    EXPECT_EQ(profile->get_Currency(), 100);
    EXPECT_TRUE(profile->get_StartupMarker());
    EXPECT_EQ(profile->get_DeviceRewardTotal(), 0);
    EXPECT_FALSE(profile->get_Statistics().IsNull());
    Ref<ProfileModel> stored = ReadProfileFile();
    ASSERT_FALSE(stored.IsNull());
    int32_t currency = 0;
    // TryGet hands the number out through its argument and reports success separately, so the
    // number is looked at only after success is asserted.
    ASSERT_TRUE(stored->currency->TryGet(currency));
    EXPECT_EQ(currency, 100);
    const std::string log = TakeLog();
    EXPECT_NE(log.find("No profile file was found"), std::string::npos) << log;
    // A missing file is not an unreadable one: there is nothing to keep aside, so no copy appears.
    EXPECT_FALSE(std::filesystem::exists(m_ProfilePath + ".corrupt"));
}

TEST_F(Profile, TheStartupMarkerStaysClearWhenTheStartupFlagIsSet)
{
    // The argument ends up in adsEnabled; with it set the marker reads false, where the default
    // start gives true.
    Ref<PlayerProfile> profile = StartProfile(true);
    EXPECT_FALSE(profile->get_StartupMarker());
    // A new profile is saved all the same.
    EXPECT_EQ(Hex(FileText(m_ProfilePath), 6), "02 00 00 00 08 01");
}

TEST_F(Profile, AnUnreadableFileIsKeptAsideAndReplacedByANewProfile)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        // Whether the serializer logs its own failure line. The empty file is reported as
        // unreadable without one.
        bool serializerLine;
    };
    // The explicit lengths matter: these literals hold zero bytes, and without a length the string
    // would end at the first of them, after a single byte.
    const Case cases[] = {
        {"empty", "", false},
        {"truncated", std::string("\x02\x00\x00\x00\x08\x01\x09\x00", 8), true},
        // Header version 2: a format this build does not know.
        {"version", std::string("\x02\x00\x00\x00\x08\x02\x00\x00\x00\x00", 10), true},
        {"garbage", "not a profile at all", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without a clean folder the copy kept by the previous round would still hold the
        // ".corrupt" name, and this round's copy would go to another one.
        profile_test::ClearPersistentFolder();
        WriteProfileFile(c.bytes);
        TakeLog();
        Ref<PlayerProfile> profile = StartProfile();
        EXPECT_EQ(profile->get_Currency(), 100);
        EXPECT_EQ(FileText(m_ProfilePath + ".corrupt"), c.bytes);
        EXPECT_EQ(Hex(FileText(m_ProfilePath), 6), "02 00 00 00 08 01");
        const std::string log = TakeLog();
        EXPECT_NE(log.find("unreadable"), std::string::npos) << log;
        // Compares both ways: the line must be there when the case expects it and must be absent
        // when it does not.
        EXPECT_EQ(log.find(ProfileSerializer::kReadFailedPrefix) != std::string::npos, c.serializerLine) << log;
        // The next round starts another profile on the same path, so this one has to be gone
        // first.
        MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(m_Object.Get()), false);
    }
}

// Zeros frame as an empty header and an empty model, which the wire reads without error: what a
// crash can leave of a saved profile is unreadable, not an empty profile with currency 0.
TEST_F(Profile, ZerosInPlaceOfAProfileAreUnreadable)
{
    {
        Ref<PlayerProfile> first = StartProfile();
        first->set_Currency(740);
        Save(first);
        MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(m_Object.Get()), false);
    }
    const std::string saved = FileText(m_ProfilePath);
    // Guards the fill below, which would run past the end of a file shorter than 16 bytes.
    ASSERT_GT(saved.size(), 16u);
    std::string firstZeroed = saved;
    std::fill(firstZeroed.begin(), firstZeroed.begin() + 16, '\0');
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // All cases are cut from a file that really was saved, so the damage alone sets them apart
    // from a good one. The "model length 0" case, for instance, is the first six saved bytes
    // followed by four zeros, ten bytes in all.
    const Case cases[] = {
        {"eight zeros", std::string(8, '\0')},
        {"zero-filled", std::string(saved.size(), '\0')},
        {"first 16 bytes zeroed", firstZeroed},
        {"model length 0", saved.substr(0, 6) + std::string(4, '\0')},
        // A header whose version is given, around a model of unknown fields only.
        {"no saved value", saved.substr(0, 6) + std::string("\x02\x00\x00\x00\x78\x01", 6)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        profile_test::ClearPersistentFolder();
        WriteProfileFile(c.bytes);
        TakeLog();
        Ref<PlayerProfile> profile = StartProfile();
        EXPECT_EQ(profile->get_Currency(), 100);
        EXPECT_EQ(FileText(m_ProfilePath + ".corrupt"), c.bytes);
        const std::string log = TakeLog();
        // Unlike the empty file, each of these must produce the serializer's line as well as the
        // profile's own.
        EXPECT_NE(log.find(ProfileSerializer::kReadFailedPrefix), std::string::npos) << log;
        EXPECT_NE(log.find("unreadable"), std::string::npos) << log;
        Ref<ProfileModel> stored = ReadProfileFile();
        ASSERT_FALSE(stored.IsNull());
        int32_t currency = 0;
        ASSERT_TRUE(stored->currency->TryGet(currency));
        // 100 shows a new profile on disk: 0 would mean the zeros were accepted as a profile, 740
        // that the old value had leaked through.
        EXPECT_EQ(currency, 100);
        MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(m_Object.Get()), false);
    }

    // A model that carries one saved value reads, the others as a new profile's.
    profile_test::ClearPersistentFolder();
    // The counterpart of the cases above: the same bytes, undamaged, load with their 740.
    WriteProfileFile(saved);
    EXPECT_EQ(StartProfile()->get_Currency(), 740);
    Ref<ProfileModel> full = ReadProfileFile();
    ASSERT_FALSE(full.IsNull());
    Ref<ProfileModel> model;
    Ref<ByteArray> bytes;
    // Six values are taken out while the currency stays, so the model sits just on the readable
    // side of the rule that at least one saved value must be present.
    full->purchaseCount = nullptr;
    full->purchasedCurrency = nullptr;
    full->startupMarker = nullptr;
    full->statistics = nullptr;
    full->rewardGrantCount = nullptr;
    full->ratingDialogDone = nullptr;
    ASSERT_TRUE(m_Serializer->TrySerialize(full, bytes));
    ASSERT_TRUE(m_Serializer->TryDeserialize(bytes, model));
    int32_t currency = 0;
    ASSERT_TRUE(model->currency->TryGet(currency));
    EXPECT_EQ(currency, 740);
    // Values left out come back as objects and not as null, so code that reads the model needs no
    // null check for them.
    ASSERT_FALSE(model->purchaseCount.IsNull());
    ASSERT_FALSE(model->statistics.IsNull());
    // The variable still holds 740 from the read above, so the 0 expected next can only have come
    // from this call.
    EXPECT_TRUE(model->ratingDialogDone->TryGet(currency));
    EXPECT_EQ(currency, 0);
}

// A second unreadable file (the fresh profile saved in place of the first, damaged in its turn)
// goes to the next free name: the progress kept the first time stays.
TEST_F(Profile, AnEarlierKeptCopyIsNeverWrittenOver)
{
    WriteProfileFile("progress of an older format");
    StartProfile();
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(m_Object.Get()), false);
    // Three bytes of the profile that the first start saved: too short to read, and different from
    // the first damaged content, so the two kept copies can be told apart.
    WriteProfileFile(FileText(m_ProfilePath).substr(0, 3));
    StartProfile();
    EXPECT_EQ(FileText(m_ProfilePath + ".corrupt"), "progress of an older format");
    // The length is given because two of the three bytes are zeros.
    EXPECT_EQ(FileText(m_ProfilePath + ".corrupt.1"), std::string("\x02\x00\x00", 3));
    EXPECT_EQ(Hex(FileText(m_ProfilePath), 6), "02 00 00 00 08 01");
    EXPECT_EQ(PlayerProfile::GetCorruptPath(9)->ToUTF8(), m_ProfilePath + ".corrupt.9");
}

TEST_F(Profile, AnUnreadableFileThatCannotBeKeptAsideIsNotSavedOver)
{
    WriteProfileFile("not a profile");
    // Folders in the way of every kept copy's name.
    for (int32_t i = 0; i < PlayerProfile::kKeptAsideLimit; ++i)
        std::filesystem::create_directories(PlayerProfile::GetCorruptPath(i)->ToUTF8() + "/inside");
    // Each candidate name is now a folder with something in it, which a file cannot replace. The
    // load still ends with a usable new profile in memory, but the file on disk has to stay as it
    // was.
    Ref<PlayerProfile> profile = StartProfile();
    EXPECT_EQ(profile->get_Currency(), 100);
    EXPECT_EQ(FileText(m_ProfilePath), "not a profile");
    EXPECT_NE(TakeLog().find("could not be kept aside"), std::string::npos);

    // Nor does any save after the load: each saver's way refuses with one error line.
    Ref<Game::Persistence::ProfileAutoSaver> saver = AddScript<Game::Persistence::ProfileAutoSaver>(m_Object);
    Ref<Game::BridgeEntryStore> bridges = AddScript<Game::BridgeEntryStore>(m_Object);
    // Both components start over several frames; the saves below mean something only once both
    // have completed, which the two assertions after the loop make sure of.
    for (int i = 0; i < 10 && (saver->get_State() != Tarnwell::OperationState::Completed ||
                               bridges->get_State() != Tarnwell::OperationState::Completed);
         ++i)
        Frame();
    ASSERT_EQ(saver->get_State(), Tarnwell::OperationState::Completed) << TakeLog();
    ASSERT_EQ(bridges->get_State(), Tarnwell::OperationState::Completed) << TakeLog();
    // Clears the lines of the load, so that the count for the first case covers that case alone.
    TakeLog();
    struct Case
    {
        const char* name;
        std::function<void()> save;
    };
    // The lambdas capture locals by reference, which holds because they run inside this test.
    // Between them they reach the profile through the start-up events, another component's save
    // and a direct call.
    const Case cases[] = {
        {"a pause", [&] { m_Startup->OnApplicationPause(true); }},
        {"the quit", [&] { m_Startup->RaiseQuitting(); }},
        {"the bridge store", [&] { EXPECT_FALSE(bridges->SaveProfile()); }},
        {"serialize and write",
         [&] {
             Ref<ByteArray> bytes;
             EXPECT_FALSE(profile->TrySerialize(m_Serializer, bytes));
             // The output stays null on a refusal, so a caller has no bytes that it could write by
             // mistake.
             EXPECT_TRUE(bytes.IsNull());
         }},
    };
    for (const Case& c : cases)
    {
        c.save();
        EXPECT_EQ(FileText(m_ProfilePath), "not a profile") << c.name;
        // TakeLog empties the log each time, so one line is expected per attempt and not one for
        // the whole loop.
        EXPECT_EQ(CountOf(TakeLog(), PlayerProfile::kSaveRefused), 1u) << c.name;
    }

    // A later load that can keep the file aside saves again.
    std::filesystem::remove_all(PlayerProfile::GetCorruptPath(4)->ToUTF8());
    // The names before index 4 are still blocked, so the search has to go on past them. Loading
    // again on the same object is what lifts the refusal; no restart is needed.
    profile->Load();
    EXPECT_EQ(FileText(PlayerProfile::GetCorruptPath(4)->ToUTF8()), "not a profile");
    EXPECT_EQ(Hex(FileText(m_ProfilePath), 6), "02 00 00 00 08 01");
    // The same event that was refused above now writes, and leaves no refusal line.
    m_Startup->RaiseQuitting();
    EXPECT_FALSE(ReadProfileFile().IsNull());
    EXPECT_FALSE(Contains(TakeLog(), PlayerProfile::kSaveRefused));
}

TEST_F(Profile, ASavedProfileLoadsWithItsLevelsAndFlagsWithoutBeingWrittenAgain)
{
    {
        Ref<PlayerProfile> first = StartProfile();
        first->set_Currency(740);
        Ref<LevelGroupRecord> group = SR::New<LevelGroupRecord>();
        group->id = Text("pack1");
        first->AddLevelGroup(group);
        Ref<LevelRecord> level = SR::New<LevelRecord>();
        level->id = Text("level3");
        level->stars = 2;
        first->AddLevel(level);
        first->SetFlag(Text("tutorial"), true);
        first->SetFlag(Text("hint"), false);
        Save(first);
        MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(m_Object.Get()), false);
    }
    int writes = 0;
    static int* counter;
    // The hook's lambda captures nothing and reaches the local count through this static pointer.
    // It is assigned on its own line because a static initializer runs only once, while the local
    // is new on each run of the test.
    counter = &writes;
    // Installed after the first profile was saved, so it counts only what the second start writes.
    LocalFileStore::BeforeReplace = LocalFileStore::ReplaceHook::FromLambda([](Ref<System::String>) { ++*counter; });
    Ref<PlayerProfile> profile = StartProfile();
    // Loading a readable profile must not write it back.
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(profile->get_Currency(), 740);
    // Asserted before the list is indexed, since an empty list has no element 0.
    ASSERT_EQ(profile->get_Levels()->get_Count(), 1);
    EXPECT_EQ((*profile->get_Levels())[0]->stars, 2);
    EXPECT_EQ((*profile->get_LevelGroups())[0]->id->ToUTF8(), "pack1");
    EXPECT_TRUE(profile->GetFlag(Text("tutorial")));
    // A stored false is not a missing flag.
    EXPECT_FALSE(profile->GetFlag(Text("hint")));
    EXPECT_TRUE(profile->HasFlag(Text("hint")));
    EXPECT_FALSE(profile->HasFlag(Text("missing")));
    EXPECT_FALSE(profile->GetFlag(Text("missing")));
    // The key is already stored as false. Setting it twice more and still finding one entry shows
    // that an entry is changed in place and not added again.
    profile->SetFlag(Text("hint"), true);
    profile->SetFlag(Text("hint"), true);
    int entries = 0;
    // The comparison adds 1 for a matching key and 0 for any other.
    for (int32_t i = 0; i < profile->model->namedFlags->get_Count(); ++i)
        entries += (*profile->model->namedFlags)[i]->key->ToUTF8() == "hint";
    EXPECT_EQ(entries, 1);
}

// A damaged guarded value reads as 0, as designed, and the load names it once in a warning.
TEST_F(Profile, AGuardedValueThatFailsItsCheckAtTheLoadIsNamedOnce)
{
    {
        Ref<PlayerProfile> first = StartProfile();
        // An undamaged value beside the damaged one: it must still read 3, so one failed check
        // does not spoil its neighbours.
        first->set_PurchaseCount(3);
        // One bit of the stored currency's words flipped, as a damaged file holds it.
        first->model->currency->word2 ^= 4;
        // Saving neither repairs nor rejects the changed word, so the damage reaches the file and
        // is met by the next load.
        Save(first);
        MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(m_Object.Get()), false);
    }
    TakeLog();
    Ref<PlayerProfile> profile = StartProfile();
    EXPECT_EQ(profile->get_Currency(), 0);
    // The second read is deliberate: if reading gave the warning, there would be two of them in
    // the log below.
    EXPECT_EQ(profile->get_Currency(), 0);
    EXPECT_EQ(profile->get_PurchaseCount(), 3);
    const std::string log = TakeLog();
    size_t warnings = 0;
    for (size_t at = log.find("fails its check"); at != std::string::npos; at = log.find("fails its check", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 1u) << log;
    EXPECT_NE(log.find("The profile's currency fails its check and reads as 0."), std::string::npos) << log;
}

TEST_F(Profile, AWriterStoppedBeforeTheRenameLeavesThePreviousProfileReadable)
{
    Ref<PlayerProfile> profile = StartProfile();
    profile->set_Currency(321);
    // This save completes before the hook is set, so 321 is the last value known to be on disk.
    Save(profile);
    profile->set_Currency(999);
    // The hook runs after the write has begun and before the old file is replaced, which makes
    // raising here stand for a writer that dies between the two.
    LocalFileStore::BeforeReplace = LocalFileStore::ReplaceHook::FromLambda(
        [](Ref<System::String>) { SR::Raise<System::IO::IOException>("stopped"); });
    Ref<ByteArray> bytes;
    ASSERT_TRUE(profile->TrySerialize(m_Serializer, bytes));
    // The failure reaches the caller of Write and is not swallowed.
    EXPECT_EQ(Raised([&] { m_Store->Write(bytes); }), "IOException");
    Ref<ProfileModel> stored = ReadProfileFile();
    ASSERT_FALSE(stored.IsNull());
    int32_t currency = 0;
    ASSERT_TRUE(stored->currency->TryGet(currency));
    // 999 was set and serialized but never put in place, so the file still holds 321.
    EXPECT_EQ(currency, 321);
}

TEST_F(Profile, OperationsNeedALoadAndSettersNotifyTheProfilesListeners)
{
    Ref<MirelEngine::GameObject> bare = MakeGameObject("Bare");
    // No frame runs after this, so the component exists but has not loaded.
    Ref<PlayerProfile> unloaded = AddScript<PlayerProfile>(bare);
    EXPECT_EQ(Raised([&] { unloaded->get_Currency(); }), "InvalidOperationException");
    EXPECT_EQ(Raised([&] { unloaded->SetFlag(Text("a"), true); }), "InvalidOperationException");
    Ref<ByteArray> bytes;
    // The argument is checked before the loaded state: with both wrong, the null argument is the
    // one reported.
    EXPECT_EQ(Raised([&] { unloaded->TrySerialize(nullptr, bytes); }), "ArgumentNullException");

    Ref<PlayerProfile> profile = StartProfile();
    static int notified;
    notified = 0;
    profile->Subscribe(
        Tarnwell::SourceChangedHandler::FromLambda([](Ref<Tarnwell::IObservableSource>) { ++notified; }));
    profile->set_Currency(5);
    profile->set_DeviceRewardTotal(7);
    profile->set_RatingDialogDone(1);
    profile->set_AdFree(true);
    profile->SetFlag(Text("quiet"), true);
    // Five calls but four notifications, so not every change tells the listeners.
    EXPECT_EQ(notified, 4);
    EXPECT_EQ(profile->get_DeviceRewardTotal(), 7);
    EXPECT_TRUE(profile->get_RatingDialogDone());
    profile->set_RatingDialogDone(2);
    // 1 reads as done and 2 does not, so the getter is not a plain test for a nonzero number.
    EXPECT_FALSE(profile->get_RatingDialogDone());
    EXPECT_EQ(notified, 5);
    // A guarded integer whose words disagree reads as 0 until the next set.
    profile->model->currency->word2 ^= 1;
    EXPECT_EQ(profile->get_Currency(), 0);
    profile->set_Currency(8);
    EXPECT_EQ(profile->get_Currency(), 8);
    // The start notification reaches the profile's listeners; statistics changes too.
    m_Startup->RaiseStartNotification();
    profile->get_Statistics()->NotifyListeners();
    // Five so far, then one each for the currency set to 8, the start notification and the
    // statistics. Changing the word directly in the model told no one.
    EXPECT_EQ(notified, 8);
    // A reload replaces the statistics wrapper and raises the loaded event again.
    static int loads;
    loads = 0;
    profile->add_Loaded(PlayerProfile::LoadedHandler::FromLambda([] { ++loads; }));
    Ref<Game::Levels::PlayerStatistics> before = profile->get_Statistics();
    profile->Load();
    // The handler was added after the first load and is not called for it afterwards; the one call
    // comes from the explicit reload.
    EXPECT_EQ(loads, 1);
    // Compares identity and not content: a reference to the statistics taken before a reload no
    // longer points at the profile's current ones.
    EXPECT_NE(profile->get_Statistics().Get(), before.Get());
}

TEST_F(Profile, LevelPathsRefuseNamePartsThatLeaveTheirFolder)
{
    Ref<LevelGroupRecord> group = SR::New<LevelGroupRecord>();
    Ref<LevelRecord> level = SR::New<LevelRecord>();
    group->id = Text("pack1");
    level->id = Text("level-3");
    const std::string prefix = ProfileStore::GetLevelPathPrefix(group, level)->ToUTF8();
    EXPECT_EQ(prefix, m_Root + "/pack1_level-3");
    EXPECT_EQ(ProfileStore::AppendNamePart(Text(prefix), Text("slot"))->ToUTF8(), prefix + "_slot");
    EXPECT_EQ(ProfileStore::GetProfilePath()->ToUTF8(), m_Root + "/profile.dat");

    // Covers the empty part, both folder names made of dots, both kinds of slash and an embedded
    // zero, for which the length has to be given.
    const std::string refused[] = {"", ".", "..", "a/b", "..\\x", std::string("a\0b", 3)};
    for (const std::string& part : refused)
    {
        SCOPED_TRACE(part);
        group->id = Text(part);
        EXPECT_EQ(Raised([&] { ProfileStore::GetLevelPathPrefix(group, level); }), "ArgumentException");
        // The good id is put back before the next part is tried, so each exception can be traced
        // to the one bad part.
        group->id = Text("pack1");
        level->id = Text(part);
        EXPECT_EQ(Raised([&] { ProfileStore::GetLevelPathPrefix(group, level); }), "ArgumentException");
        level->id = Text("level-3");
        EXPECT_EQ(Raised([&] { ProfileStore::AppendNamePart(Text(prefix), Text(part)); }), "ArgumentException");
    }
    // Null is reported with a different exception than an empty part.
    group->id = nullptr;
    EXPECT_EQ(Raised([&] { ProfileStore::GetLevelPathPrefix(group, level); }), "ArgumentNullException");
}

TEST(RewardGrant, TheGrantIsWhatTheProviderTotalAddsToThisDevicesTotal)
{
    struct Case
    {
        int32_t amount, total, deviceTotal, grant, newDeviceTotal;
    };
    // With a total above 0 the grant is the total minus the device's: 250 - 100 = 150, and the
    // amount of 10 plays no part. A device total already at or above it grants 0 and is still set
    // to 250. With a total of 0 the amount itself is granted, never below 0, and the device total
    // stays. In the last case the difference is larger than an int32 holds, so the grant stops at
    // INT_MAX.
    const Case cases[] = {
        {10, 250, 100, 150, 250}, {10, 250, 250, 0, 250}, {10, 250, 400, 0, 250},
        {30, 0, 100, 30, 100},    {-50, 0, 100, 0, 100},  {5, INT_MAX, INT_MIN, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases)
    {
        // No case expects -1, so an output left unset would show.
        int32_t grant = -1;
        int32_t newDeviceTotal = -1;
        AdResultReceiver::ComputeGrant(c.amount, c.total, c.deviceTotal, grant, newDeviceTotal);
        EXPECT_EQ(grant, c.grant) << c.amount << " " << c.total << " " << c.deviceTotal;
        EXPECT_EQ(newDeviceTotal, c.newDeviceTotal);
    }
}

TEST_F(Profile, RewardsAreGrantedOncePerDeviceCountedAndSaved)
{
    Ref<PlayerProfile> profile = StartProfile();
    profile->set_DeviceRewardTotal(100);
    AddScript<Game::Online::AnalyticsEventReporter>(m_Object);
    // A reward the scheduler held before the service started is granted too.
    AdScheduler::ReportReward(SR::New<AdReward>(Text("early"), 30, 0));
    Ref<AdResultReceiver> service = AddScript<AdResultReceiver>(m_Object);
    // The reward is applied over several frames; 40 leave room for the grant and the save that
    // follows it.
    Frames(40);
    // The total is 0, so the amount counts: 100 + 30 = 130, and the device total stays at 100.
    EXPECT_EQ(profile->get_Currency(), 130);
    EXPECT_EQ(profile->get_RewardGrantCount(), 1);
    EXPECT_EQ(profile->get_DeviceRewardTotal(), 100);

    int writes = 0;
    static int* counter;
    counter = &writes;
    LocalFileStore::BeforeReplace = LocalFileStore::ReplaceHook::FromLambda([](Ref<System::String>) { ++*counter; });
    AdScheduler::ReportReward(SR::New<AdReward>(Text("video"), 10, 250));
    Frames(40);
    // 250 - 100 = 150 is granted, not the reported 10, which takes 130 to 280.
    EXPECT_EQ(profile->get_Currency(), 280);
    EXPECT_EQ(profile->get_DeviceRewardTotal(), 250);
    EXPECT_EQ(profile->get_RewardGrantCount(), 2);
    EXPECT_EQ(writes, 1);
    // The same total again grants nothing, yet counts and saves.
    AdScheduler::ReportReward(SR::New<AdReward>(Text("video"), 10, 250));
    Frames(40);
    EXPECT_EQ(profile->get_Currency(), 280);
    EXPECT_EQ(profile->get_RewardGrantCount(), 3);
    EXPECT_EQ(writes, 2);
    // 30 + 150 + 0 over the three rewards.
    EXPECT_EQ(service->get_GrantedTotal(), 180);
    Ref<ProfileModel> stored = ReadProfileFile();
    int32_t count = 0;
    ASSERT_TRUE(stored->rewardGrantCount->TryGet(count));
    EXPECT_EQ(count, 3);

    // A negative amount takes nothing; the currency stops at the int32 maximum.
    profile->set_Currency(INT_MAX - 5);
    AdScheduler::ReportReward(SR::New<AdReward>(Text("bad"), -1000, 0));
    AdScheduler::ReportReward(SR::New<AdReward>(Text("big"), 100, 0));
    Frames(40);
    EXPECT_EQ(profile->get_Currency(), INT_MAX);
    // Both rewards count, including the negative one that granted nothing: 3 + 2 = 5.
    EXPECT_EQ(profile->get_RewardGrantCount(), 5);

    // A receiver that is gone no longer hears the scheduler; what arrives meanwhile is held for the
    // next receiver, which applies it once as it declares its dependencies, and nothing is applied
    // twice: the results the first one handled are not held any more.
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(service.Get()), false);
    AdScheduler::ReportReward(SR::New<AdReward>(Text("late"), 1, 0));
    Frames(40);
    EXPECT_EQ(profile->get_RewardGrantCount(), 5);
    ASSERT_EQ(AdScheduler::get_PendingRewards()->get_Count(), 1);
    Ref<AdResultReceiver> next = AddScript<AdResultReceiver>(m_Object);
    // Checked before any frame runs: the held reward is taken over as the component is added, not
    // at its first update.
    EXPECT_EQ(next->get_PendingCount(), 1);
    Frames(40);
    EXPECT_EQ(profile->get_RewardGrantCount(), 6);
    EXPECT_EQ(next->get_PendingCount(), 0);
    EXPECT_EQ(AdScheduler::get_PendingRewards()->get_Count(), 0);
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(next.Get()), false);
    // A third receiver finds nothing to take over, so the count stays at 6; a reward left in the
    // scheduler's list would be granted again here.
    AddScript<AdResultReceiver>(m_Object);
    Frames(40);
    EXPECT_EQ(profile->get_RewardGrantCount(), 6);
}

// A grant started from its two amounts runs as a reward with an empty name; a profile save started
// on its own writes the profile as it stands.
TEST_F(Profile, TheRewardFlowGrantsFromTwoAmountsAndSavesOnRequest)
{
    Ref<PlayerProfile> profile = StartProfile();
    AddScript<Game::Online::AnalyticsEventReporter>(m_Object);
    Ref<AdResultReceiver> service = AddScript<AdResultReceiver>(m_Object);
    // The rewards the scheduler still holds from earlier suites are granted first.
    Frames(40);
    // Set only after the frames above, since a leftover reward could change the device total.
    profile->set_DeviceRewardTotal(100);
    // The leftovers make the absolute figures unpredictable, so the checks below compare against
    // these two starting values.
    const int32_t currency = profile->get_Currency();
    const int32_t granted = service->get_GrantedTotal();
    EXPECT_FALSE(service->GrantReward(10, 250).IsNull());
    Frames(40);
    // The rule is the same as for a reported reward: 250 - 100 = 150, whatever the amount of 10
    // says.
    EXPECT_EQ(profile->get_Currency(), currency + 150);
    EXPECT_EQ(profile->get_DeviceRewardTotal(), 250);
    EXPECT_EQ(service->get_GrantedTotal(), granted + 150);

    profile->set_Currency(4321);
    int writes = 0;
    static int* counter;
    counter = &writes;
    LocalFileStore::BeforeReplace = LocalFileStore::ReplaceHook::FromLambda([](Ref<System::String>) { ++*counter; });
    EXPECT_FALSE(service->StartProfileSave().IsNull());
    Frame();
    EXPECT_EQ(writes, 1);
    Ref<ProfileModel> stored = ReadProfileFile();
    ASSERT_FALSE(stored.IsNull());
    int32_t storedCurrency = 0;
    ASSERT_TRUE(stored->currency->TryGet(storedCurrency));
    EXPECT_EQ(storedCurrency, 4321);
}

TEST_F(Profile, ProviderReadinessNeedsALiveEnabledScheduler)
{
    // The question is static and may be asked before a scheduler exists; the answer is then no.
    EXPECT_FALSE(AdScheduler::IsProviderReady(13));
    AddScript<AdScheduler>(MakeGameObject("Ads"));
    // No provider of the kind.
    EXPECT_FALSE(AdScheduler::IsProviderReady(13));
    static int changes;
    changes = 0;
    Ref<AdScheduler::StateHandler> handler = AdScheduler::StateHandler::FromLambda([] { ++changes; });
    // Removing a handler that was never added must do no harm, nor cancel the add that follows.
    AdScheduler::remove_StateChanged(handler);
    AdScheduler::add_StateChanged(handler);
    AdScheduler::RaiseStateChanged();
    AdScheduler::remove_StateChanged(handler);
    AdScheduler::RaiseStateChanged();
    // Two changes were raised, and the second came after the handler was removed.
    EXPECT_EQ(changes, 1);
}
// The saver hears the start-up: a pause saves the profile, a return to the foreground does not,
// quitting does; one subscription however often it is enabled.
TEST_F(Profile, TheAutoSaverSavesOnPauseAndQuitButNotOnResume)
{
    StartProfile();
    Ref<Game::Persistence::ProfileAutoSaver> saver = AddScript<Game::Persistence::ProfileAutoSaver>(m_Object);
    for (int i = 0; i < 10 && saver->get_State() != Tarnwell::OperationState::Completed; ++i)
        Frame();
    ASSERT_EQ(saver->get_State(), Tarnwell::OperationState::Completed) << TakeLog();
    // If enabling subscribed a second time, the single pause below would write twice.
    saver->set_enabled(false);
    saver->set_enabled(true);
    int writes = 0;
    static int* counter;
    counter = &writes;
    LocalFileStore::BeforeReplace = LocalFileStore::ReplaceHook::FromLambda([](Ref<System::String>) { ++*counter; });
    m_Startup->OnApplicationPause(false);
    EXPECT_EQ(writes, 0);
    m_Startup->OnApplicationPause(true);
    EXPECT_EQ(writes, 1);
    m_Startup->RaiseQuitting();
    // The count runs on from the pause: one write there and one for quitting.
    EXPECT_EQ(writes, 2);
    EXPECT_FALSE(ReadProfileFile().IsNull());
}

// Beside a cloud sync the pause save waits for Ready: while it is busy a pause writes nothing (nor
// does a resume) and quitting still saves; once Ready, or with the sync gone, a pause saves again.
TEST_F(Profile, TheAutoSaverSavesOnPauseOnlyWhileNoCloudSyncIsBusy)
{
    using Game::Persistence::CloudSync;
    namespace State = Game::Persistence::CloudSyncState;
    StartProfile();
    Ref<CloudSync> sync = AddScript<CloudSync>(m_Object);
    Ref<Game::Persistence::ProfileAutoSaver> saver = AddScript<Game::Persistence::ProfileAutoSaver>(m_Object);
    for (int i = 0; i < 10 && saver->get_State() != Tarnwell::OperationState::Completed; ++i)
        Frame();
    // The saver finds the sync on its own object. Without this link the loop below would be
    // testing a saver with no sync at all.
    ASSERT_EQ(saver->cloudSync.Get(), sync.Get()) << TakeLog();
    static int* counter;
    int writes = 0;
    counter = &writes;
    LocalFileStore::BeforeReplace = LocalFileStore::ReplaceHook::FromLambda([](Ref<System::String>) { ++*counter; });
    for (const int32_t busy : {State::kUninitialised, State::kTransferring, State::kUpdating,
                               State::kResolvingConflict, State::kApplying})
    {
        sync->SetState(busy);
        // Set back for each state, so a failure names the state that caused it.
        writes = 0;
        m_Startup->OnApplicationPause(true);
        m_Startup->OnApplicationPause(false);
        EXPECT_EQ(writes, 0) << "state " << busy;
        m_Startup->RaiseQuitting();
        // Quitting does not wait for the sync, so the one write comes from here and not from the
        // pause before it.
        EXPECT_EQ(writes, 1) << "state " << busy;
    }
    sync->SetState(State::kReady);
    writes = 0;
    m_Startup->OnApplicationPause(true);
    EXPECT_EQ(writes, 1);
    // The sync is left in a busy state on purpose: the write that follows can then come only from
    // its being gone, not from its having been Ready.
    sync->SetState(State::kTransferring);
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(sync.Get()), false);
    m_Startup->OnApplicationPause(true);
    EXPECT_EQ(writes, 2) << "a destroyed sync holds nothing back";
    TakeLog();
}
} // namespace
} // namespace player_profile_tests
