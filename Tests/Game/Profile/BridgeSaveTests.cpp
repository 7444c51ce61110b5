#include "Game/Bridge/SavedBridges/BridgeEntryStore.h"
#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Persistence/LocalFileStore.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Progress/BridgeEntry.h"
#include "Tests/Game/Persistence/SaveModelTestSupport.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace bridge_save_tests
{
namespace
{
using namespace save_model_test;
using namespace Game::Persistence;
using Game::ModelBytesHelper;

// A bridge of n parts of alternating kinds along a line.
Ref<BridgeRecord> SampleBridge(uint32_t parts)
{
    Ref<BridgeRecord> bridge = New<BridgeRecord>();
    for (uint32_t i = 0; i < parts; ++i)
        bridge->parts->Add(New<BridgePartRecord>(i % 2 ? BridgePartKind::Kind1 : BridgePartKind::Kind2,
                                                 BridgePartFlag::Unset, float(i), 0.5f * float(i), float(i + 1),
                                                 -1.0f));
    return bridge;
}

class BridgeFileTest : public profile_test::SaveFolderTest
{
};

Bytes BytesOfArray(const Ref<ModelBytesHelper::ByteArray>& array)
{
    return array.IsNull() ? Bytes() : Bytes(array->Data(), array->Data() + array->GetLength());
}

Bytes Prefix(uint32_t length)
{
    return B({int(length & 0xFF), int(length >> 8 & 0xFF), int(length >> 16 & 0xFF), int(length >> 24)});
}

// The file is the empty header's zero length, then the bridge's length and message; reading it
// gives a bridge that writes the same message.
TEST_F(BridgeFileTest, ToBytesFramesAnEmptyHeaderAndTheBridgeAndFromBytesReadsItBack)
{
    for (uint32_t seed : {0u, 1u, 5u})
    {
        Ref<BridgeRecord> bridge = SampleBridge(seed);
        const Bytes message = WriteMessage(SaveModelTypeKey::BridgeRecord, bridge.Get());
        Ref<ModelBytesHelper::ByteArray> bytes;
        ASSERT_TRUE(ModelBytesHelper::ToBytes(bridge, bytes)) << seed;
        EXPECT_EQ(Hex(BytesOfArray(bytes)), Hex(B({0, 0, 0, 0}) + Prefix(uint32_t(message.size())) + message)) << seed;

        Ref<BridgeRecord> read;
        ASSERT_TRUE(ModelBytesHelper::FromBytes(bytes, read)) << seed;
        ASSERT_FALSE(read.IsNull());
        EXPECT_EQ(Hex(WriteMessage(SaveModelTypeKey::BridgeRecord, read.Get())), Hex(message)) << seed;
    }
}

TEST_F(BridgeFileTest, ToBytesOfNoBridgeLogsAndGivesNoBytes)
{
    Ref<ModelBytesHelper::ByteArray> bytes = ManagedBytes(B({1}));
    EXPECT_FALSE(ModelBytesHelper::ToBytes(nullptr, bytes));
    EXPECT_TRUE(bytes.IsNull());
    const std::string log = TakeLog();
    EXPECT_NE(log.find(ModelBytesHelper::kMissingModel), std::string::npos) << log;
}

// Every refusal is one error line and no bridge: nothing to read, prefixes cut off, lengths that
// claim more than the file holds (read before anything is allocated for them), and a bridge
// message the serializer refuses.
TEST_F(BridgeFileTest, FromBytesRefusesEmptyTruncatedAndOverlongFilesWithALogLine)
{
    const Bytes bridge = WriteMessage(SaveModelTypeKey::BridgeRecord, SampleBridge(3).Get());
    const Bytes whole = Prefix(0) + Prefix(uint32_t(bridge.size())) + bridge;
    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"empty", {}, ModelBytesHelper::kMissingBytes},
        {"a header prefix of 3 bytes", B({0, 0, 0}), "cut off after 3 bytes"},
        {"no bridge prefix", Prefix(0), "the bridge's length is cut off after 0 bytes"},
        {"a header longer than the file", Prefix(5) + B({0, 0}), "the header's length of 5 passes the 2 bytes"},
        {"a header of 4 GB", Prefix(0xFFFFFFFFu) + Prefix(0), "the header's length of 4294967295"},
        {"a bridge one byte longer than the file", Prefix(0) + Prefix(uint32_t(bridge.size() + 1)) + bridge,
         "passes the"},
        {"a bridge of 4 GB", Prefix(0) + Prefix(0xFFFFFFFFu), "the bridge's length of 4294967295"},
        {"the whole file less its last byte", Bytes(whole.begin(), whole.end() - 1), "passes the"},
        {"a bridge message with a bad tag", Prefix(0) + Prefix(2) + B({0x07, 0x00}),
         ModelBytesHelper::kReadFailedPrefix},
    };
    for (const Case& c : cases)
    {
        Ref<BridgeRecord> read = SampleBridge(1);
        EXPECT_FALSE(ModelBytesHelper::FromBytes(ManagedBytes(c.bytes), read)) << c.name;
        EXPECT_TRUE(read.IsNull()) << c.name;
        const std::string log = TakeLog();
        EXPECT_NE(log.find(c.expected), std::string::npos) << c.name << "\n" << log;
    }
    Ref<BridgeRecord> read;
    EXPECT_FALSE(ModelBytesHelper::FromBytes(nullptr, read));
    const std::string log = TakeLog();
    EXPECT_NE(log.find(ModelBytesHelper::kMissingBytes), std::string::npos) << log;
}

// The entry's own members over its message: the name notifies, the time reads back as UTC ticks
// whatever zone it was given in, and IsMessage is identity, not equality.
TEST_F(BridgeFileTest, EntryNameTimeAndMessageIdentity)
{
    Ref<BridgeSlotRecord> message = New<BridgeSlotRecord>();
    message->id = System::String::New("a");
    Ref<Game::BridgeEntry> entry = New<Game::BridgeEntry>(message, nullptr);
    int notified = 0;
    entry->Subscribe(
        Tarnwell::SourceChangedHandler::FromLambda([&notified](Ref<Tarnwell::IObservableSource>) { ++notified; }));
    entry->set_Name(System::String::New("Arch"));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(Mirel::ScriptRuntime::ToUTF8(message->name.Get()), "Arch");

    const System::DateTime utc(2026, 6, 1, 12, 30, 0);
    const int64_t ticks = utc.get_Ticks();
    entry->SetTime(System::DateTime(ticks, System::DateTimeKind::Utc));
    EXPECT_EQ(message->modifiedTicks, ticks);
    EXPECT_EQ(entry->get_Time().get_Kind(), System::DateTimeKind::Utc);
    EXPECT_EQ(entry->get_Time().get_Ticks(), ticks);

    // The same instant as a local time of a zone two hours east of UTC in June.
    const char* zone = std::getenv("TZ");
    const std::string savedZone = zone == nullptr ? std::string() : zone;
    setenv("TZ", "EET-2", 1);
    tzset();
    entry->SetTime(System::DateTime(ticks + 2 * 3600 * System::DateTime::kTicksPerSecond, System::DateTimeKind::Local));
    if (zone == nullptr)
        unsetenv("TZ");
    else
        setenv("TZ", savedZone.c_str(), 1);
    tzset();
    EXPECT_EQ(entry->get_Time().get_Ticks(), ticks);
    EXPECT_EQ(notified, 3);

    EXPECT_TRUE(entry->IsMessage(message));
    Ref<BridgeSlotRecord> copy = New<BridgeSlotRecord>();
    copy->id = message->id;
    copy->name = message->name;
    copy->modifiedTicks = message->modifiedTicks;
    EXPECT_FALSE(entry->IsMessage(copy));
    EXPECT_FALSE(entry->IsMessage(nullptr));
}

// A kill inside a write leaves the write's new file and the name's lock file beside the slot, and
// a first write of a slot is never tried again under that name. Once set up, the store removes
// what such writes of its own names left; a write under way (its lock held) and the files of other
// names stay.
TEST_F(BridgeFileTest, OpeningTheStoreRemovesWhatUnfinishedWritesOfItsFilesLeft)
{
    using Game::Persistence::LocalFileStore;
    const std::string killed = "W1_A_0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
    const std::string unlocked = "W1_B_1f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
    const std::string live = "W2_C_2f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
    // The names a write of a slot works under, taken from a real write stopped before its rename.
    static std::string newFile;
    LocalFileStore::BeforeReplace = LocalFileStore::ReplaceHook::FromLambda([](Ref<System::String> path) {
        newFile = std::filesystem::path(path->ToUTF8()).filename().string();
        Mirel::ScriptRuntime::Raise<System::IO::IOException>("killed");
    });
    EXPECT_EQ(profile_test::Raised([&] { LocalFileStore::Write(profile_test::Text(killed), ManagedBytes(B({1}))); }),
              "IOException");
    LocalFileStore::BeforeReplace = nullptr;
    ASSERT_EQ(newFile.rfind("." + killed + ".", 0), 0u) << newFile;
    const std::string digits = newFile.substr(killed.size() + 1);
    const auto make = [this](const std::string& name) { std::ofstream(m_Root + "/" + name) << "left"; };
    make(newFile);
    make("." + killed + ".lock");
    make("." + unlocked + ".lock");
    make("." + live + digits);
    make("." + live + ".lock");
    // Names of others, or not quite the store's own pattern.
    const std::vector<std::string> others = {".other.bin" + digits,
                                             ".other.bin.lock",
                                             ".W1_A_notanid.lock",
                                             ".W1_0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.lock",
                                             ".W1_A_0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.lock",
                                             "." + killed + ".tmp"};
    for (const std::string& name : others)
        make(name);
    // A writer of the live slot holds its lock.
    const int held = ::open((m_Root + "/." + live + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    Ref<MirelEngine::GameObject> host = MakeGameObject("Store");
    AddScript<Game::Levels::GameStartup>(host);
    AddScript<ProfileStore>(host);
    AddScript<ProfileSerializer>(host);
    AddScript<PlayerProfile>(host);
    Ref<Game::BridgeEntryStore> store = AddScript<Game::BridgeEntryStore>(host);
    for (int i = 0; i < 10 && store->get_State() != Tarnwell::OperationState::Completed; ++i)
        Frame();
    ASSERT_EQ(store->get_State(), Tarnwell::OperationState::Completed) << TakeLog();
    ::close(held);

    std::vector<std::string> expected = others;
    expected.insert(expected.end(), {"." + live + digits, "." + live + ".lock", ProfileStore::kProfileFileName});
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(m_Root))
        entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, expected);
    const std::string log = TakeLog();
    EXPECT_TRUE(Contains(log, Game::BridgeEntryStore::kLeftoversPrefix + killed)) << log;
    EXPECT_TRUE(Contains(log, Game::BridgeEntryStore::kLeftoversPrefix + unlocked)) << log;
    EXPECT_FALSE(Contains(log, live)) << log;
}

} // namespace
} // namespace bridge_save_tests
