// The console variant's key/value preferences: the file's bytes (a new store's ten-byte file, a
// false bool with its value field), every value kind read back byte for byte, the list order a set
// keeps, and the store's load of a missing, a damaged and a saved file, with the copies it falls
// back to.
#include "Game/Persistence/KeyValue/XboxPrefsStore.h"
#include "Game/Persistence/KeyValue/XboxPrefsWire.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::Persistence::PrefsData;
using Game::Persistence::PrefsPair;
using Game::Persistence::XboxPrefsFileStore;
using Game::Persistence::XboxPrefsModel;
using Game::Persistence::XboxPrefsStore;
using Game::Persistence::XboxPrefsWire;
using profile_test::Text;
using SR::Ref;

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char digits[4];
    for (const uint8_t byte : bytes)
    {
        std::snprintf(digits, sizeof(digits), "%02x ", byte);
        text += digits;
    }
    return text;
}

TEST(KeyValueStoreWire, TheFileBytesAreTheFramedHeaderAndModel)
{
    EXPECT_EQ(Hex(XboxPrefsWire::WriteFile(PrefsData())), "02 00 00 00 08 01 00 00 00 00 ");
    PrefsData data;
    data.bools.push_back({true, "a", true, false});
    data.strings.push_back({false, "", false, ""});
    data.ints.push_back({true, "n", true, -1});
    data.floats.push_back({true, "f", true, 1.0f});
    // Model: bool entry 0a 03 "a" 10 00; string entry without key or value; int -1 in ten bytes;
    // float 1.0 as fixed32.
    EXPECT_EQ(Hex(XboxPrefsWire::WriteFile(data)),
              "02 00 00 00 08 01 23 00 00 00 0a 05 0a 01 61 10 00 12 00 1a 0e 0a 01 6e 10 ff ff ff ff ff ff "
              "ff ff ff 01 22 08 0a 01 66 15 00 00 80 3f ");
}

// Every kind, edge values included, reads back equal and writes the same bytes again; a header of
// another version, cut-off files and lengths past the end are refused.
TEST(KeyValueStoreWire, EveryValueKindRoundTripsByteForByte)
{
    PrefsData data;
    data.bools = {{true, "on", true, true}, {true, "off", true, false}, {false, "", true, true}};
    data.strings = {{true, "name", true, std::string("caf\xc3\xa9\0x", 7)}, {true, "empty", true, ""},
                    {true, "none", false, ""}};
    data.ints = {{true, "min", true, std::numeric_limits<int32_t>::min()},
                 {true, "max", true, std::numeric_limits<int32_t>::max()}, {true, "zero", true, 0}};
    data.floats = {{true, "pi", true, 3.14159f}, {true, "neg0", true, -0.0f},
                   {true, "inf", true, std::numeric_limits<float>::infinity()}};
    const std::vector<uint8_t> file = XboxPrefsWire::WriteFile(data);
    PrefsData read;
    ASSERT_EQ(XboxPrefsWire::ReadFile(file.data(), file.size(), read), "");
    EXPECT_TRUE(read == data);
    EXPECT_EQ(XboxPrefsWire::WriteFile(read), file);
    EXPECT_TRUE(std::signbit(read.floats[1].value));

    const std::vector<std::vector<uint8_t>> refused = {
        {},
        {0x02, 0x00, 0x00},
        {0x02, 0x00, 0x00, 0x00, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00},
        {0x02, 0x00, 0x00, 0x00, 0x08, 0x01, 0x05, 0x00, 0x00, 0x00, 0x0a},
        {0x02, 0x00, 0x00, 0x00, 0x08, 0x01, 0x02, 0x00, 0x00, 0x00, 0x0a, 0x7f},
        {0xff, 0xff, 0xff, 0xff, 0x08, 0x01}};
    for (const std::vector<uint8_t>& bytes : refused)
        EXPECT_NE(XboxPrefsWire::ReadFile(bytes.data(), bytes.size(), read), "") << Hex(bytes);
}

class KeyValueStoreTest : public profile_test::SaveFolderTest
{
protected:
    Ref<XboxPrefsStore> Loaded()
    {
        Ref<MirelEngine::GameObject> holder = MakeGameObject("Prefs");
        AddScript<XboxPrefsFileStore>(holder);
        AddScript<Game::Persistence::XboxPrefsSerializer>(holder);
        Ref<XboxPrefsStore> store = AddScript<XboxPrefsStore>(holder);
        Frames(4);
        EXPECT_TRUE(store->get_IsLoaded());
        TakeLog();
        return store;
    }
    std::string File() { return profile_test::FileText(XboxPrefsFileStore::GetPath()->ToUTF8()); }
};

// A set key moves to the end of its own list; the same key in another kind is separate; values
// persist only on Save and load back.
TEST_F(KeyValueStoreTest, ValuesPersistOnSaveAndLoadBack)
{
    Ref<XboxPrefsStore> store = Loaded();
    EXPECT_EQ(File(), std::string("\x02\0\0\0\x08\x01\0\0\0\0", 10));
    store->SetInt(Text("a"), 1);
    store->SetInt(Text("b"), 2);
    store->SetInt(Text("a"), 3);
    store->SetBool(Text("a"), false);
    store->SetString(Text("s"), Text("text"));
    store->SetFloat(Text("f"), 0.5f);
    ASSERT_EQ(store->model->ints->get_Count(), 2);
    EXPECT_EQ(store->model->ints->get_Item(0)->key->ToUTF8(), "b");
    EXPECT_EQ(store->model->ints->get_Item(1)->value, 3);
    EXPECT_EQ(File().size(), 10u);
    store->Save();

    Ref<XboxPrefsStore> again = Loaded();
    int32_t number = 0;
    bool flag = true;
    float real = 0;
    EXPECT_TRUE(again->GetInt(Text("a"), number));
    EXPECT_EQ(number, 3);
    EXPECT_TRUE(again->GetBool(Text("a"), flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(again->GetFloat(Text("f"), real));
    EXPECT_EQ(real, 0.5f);
    EXPECT_EQ(again->GetString(Text("s"))->ToUTF8(), "text");
    EXPECT_TRUE(again->GetString(Text("a")).IsNull());
    EXPECT_FALSE(again->GetFloat(Text("a"), real));
}

// A file that does not read is kept aside, never saved over: the load takes the copy its last save
// replaced (here the new store's empty file), a save of those defaults writes nothing, and the kept
// file goes only once a later load reads the file again.
TEST_F(KeyValueStoreTest, ADamagedFileIsKeptAsideAndNotSavedOver)
{
    Ref<XboxPrefsStore> store = Loaded();
    for (int32_t i = 0; i < 20; ++i)
        store->SetInt(Text("key" + std::to_string(i)), i + 100);
    store->Save();
    std::string damaged = File();
    // The header's version byte: the file no longer reads.
    damaged[5] = char(damaged[5] ^ 0x03);
    std::ofstream(XboxPrefsFileStore::GetPath()->ToUTF8(), std::ios::binary) << damaged;

    Ref<MirelEngine::GameObject> holder = MakeGameObject("Prefs");
    AddScript<XboxPrefsFileStore>(holder);
    AddScript<Game::Persistence::XboxPrefsSerializer>(holder);
    Ref<XboxPrefsStore> reloaded = AddScript<XboxPrefsStore>(holder);
    Frames(4);
    EXPECT_NE(TakeLog().find(Game::Persistence::XboxPrefsSerializer::kReadFailedPrefix), std::string::npos);
    ASSERT_TRUE(reloaded->get_IsLoaded());
    int32_t number = 0;
    EXPECT_FALSE(reloaded->GetInt(Text("key0"), number));
    reloaded->Save();
    const std::string kept = XboxPrefsFileStore::GetKeptAsidePath(0)->ToUTF8();
    EXPECT_EQ(profile_test::FileText(kept), damaged);
    EXPECT_FALSE(Game::Persistence::LocalFileStore::Exists(XboxPrefsFileStore::GetPath()));

    // A restart before any change still saves nothing over what is kept.
    Ref<XboxPrefsStore> restarted = Loaded();
    restarted->Save();
    EXPECT_FALSE(Game::Persistence::LocalFileStore::Exists(XboxPrefsFileStore::GetPath()));
    restarted->SetInt(Text("new"), 1);
    restarted->Save();
    EXPECT_EQ(profile_test::FileText(kept), damaged);
    Ref<XboxPrefsStore> again = Loaded();
    EXPECT_TRUE(again->GetInt(Text("new"), number));
    EXPECT_FALSE(Game::Persistence::LocalFileStore::Exists(Text(kept)));
}

// Each save keeps the file it replaces as the previous copy, and leaves no temporary beside them.
TEST_F(KeyValueStoreTest, ASaveKeepsTheFileItReplacesAsThePreviousCopy)
{
    Ref<XboxPrefsStore> store = Loaded();
    store->SetInt(Text("a"), 1);
    store->Save();
    const std::string first = File();
    store->SetInt(Text("a"), 2);
    store->Save();
    EXPECT_NE(File(), first);
    EXPECT_EQ(profile_test::FileText(XboxPrefsFileStore::GetPreviousPath()->ToUTF8()), first);
    const std::string folder = MirelEngine::Application::get_persistentDataPath()->ToUTF8();
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// What a load takes when the file does not read, or is gone: the copy its last save replaced when
// that reads (and then nothing is written until a value changes), else an empty model; only with
// nothing saved at all is a new empty file written at once.
TEST_F(KeyValueStoreTest, AnUnreadableOrMissingFileFallsBackToItsPreviousCopy)
{
    using Game::Persistence::LocalFileStore;
    const auto fileOf = [](int32_t value) {
        PrefsData data;
        data.ints.push_back({true, "a", true, value});
        const std::vector<uint8_t> file = XboxPrefsWire::WriteFile(data);
        return std::string(file.begin(), file.end());
    };
    const std::string unreadable("\x02\0\0\0\x08\x07", 6);
    const std::string empty("\x02\0\0\0\x08\x01\0\0\0\0", 10);
    struct Case
    {
        const char* name;
        const std::string* previous; // null: no previous copy
        const std::string* file;     // null: no file
        int32_t value;               // -1: no value "a"
        bool writesAtOnce;
        bool keepsAside;
    };
    const std::string one = fileOf(1);
    const std::string two = fileOf(2);
    const Case cases[] = {
        {"a damaged file over a readable one", &one, &unreadable, 1, false, true},
        {"a damaged file over a damaged one", &unreadable, &unreadable, -1, false, true},
        {"a damaged file alone", nullptr, &unreadable, -1, false, true},
        {"a readable file", &one, &two, 2, false, false},
        {"a gone file with its previous copy", &one, nullptr, 1, false, false},
        {"nothing saved yet", nullptr, nullptr, -1, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        profile_test::ClearPersistentFolder();
        const Ref<System::String> path = XboxPrefsFileStore::GetPath();
        const auto write = [&](const Ref<System::String>& to, const std::string& bytes) {
            Ref<Game::Persistence::ByteArray> array = Game::Persistence::ByteArray::New(int32_t(bytes.size()));
            std::memcpy(array->Data(), bytes.data(), bytes.size());
            LocalFileStore::Write(to, array);
        };
        // The previous copy is what a save of the store writes from the file it replaces.
        if (c.previous != nullptr)
            write(XboxPrefsFileStore::GetPreviousPath(), *c.previous);
        if (c.file != nullptr)
            write(path, *c.file);
        const std::string before = File();

        Ref<XboxPrefsStore> store = Loaded();
        int32_t number = 0;
        EXPECT_EQ(store->GetInt(Text("a"), number) ? number : -1, c.value);
        EXPECT_EQ(LocalFileStore::Exists(XboxPrefsFileStore::GetKeptAsidePath(0)), c.keepsAside);
        if (c.keepsAside)
        {
            EXPECT_EQ(profile_test::FileText(XboxPrefsFileStore::GetKeptAsidePath(0)->ToUTF8()), before);
        }
        const std::string loaded = File();
        EXPECT_EQ(loaded, c.writesAtOnce ? empty : (c.keepsAside ? std::string() : before));
        store->Save();
        EXPECT_EQ(File(), loaded);
        store->SetBool(Text("b"), true);
        store->Save();
        bool flag = false;
        EXPECT_TRUE(Loaded()->GetBool(Text("b"), flag));
        EXPECT_EQ(Loaded()->GetInt(Text("a"), number) ? number : -1, c.value);
    }
}
} // namespace

namespace
{
using Game::Persistence::LocalFileStore;

void WriteText(const Ref<System::String>& path, const std::string& bytes)
{
    std::ofstream(path->ToUTF8(), std::ios::binary | std::ios::trunc) << bytes;
}

// With every kept-aside name taken, an unreadable file stays where it is: the load takes the
// previous copy, and the next save never copies the unreadable file over it, so that the one
// readable copy survives the save and a save stopped before its new file lands.
TEST_F(KeyValueStoreTest, AnUnreadableFileThatStaysNeverReplacesThePreviousCopy)
{
    Ref<XboxPrefsStore> store = Loaded();
    store->SetInt(Text("a"), 1);
    store->Save();
    store->SetInt(Text("a"), 2);
    store->Save();
    const std::string good = profile_test::FileText(XboxPrefsFileStore::GetPreviousPath()->ToUTF8());
    for (int32_t index = 0; index < XboxPrefsFileStore::kKeptAsideLimit; ++index)
        WriteText(XboxPrefsFileStore::GetKeptAsidePath(index), "taken");
    std::string damaged = File();
    damaged[5] = char(damaged[5] ^ 0x03);
    WriteText(XboxPrefsFileStore::GetPath(), damaged);

    for (const bool stopped : {true, false})
    {
        SCOPED_TRACE(stopped ? "a save stopped before its new file lands" : "a save");
        Ref<XboxPrefsStore> reloaded = Loaded();
        int32_t number = 0;
        ASSERT_TRUE(reloaded->GetInt(Text("a"), number));
        EXPECT_EQ(number, 1);
        EXPECT_EQ(File(), damaged);
        reloaded->SetInt(Text("b"), 3);
        if (stopped)
            LocalFileStore::BeforeReplace = LocalFileStore::ReplaceHook::FromLambda(
                [](Ref<System::String>) { SR::Raise<System::IO::IOException>("stopped"); });
        EXPECT_EQ(profile_test::Raised([&] { reloaded->Save(); }), "");
        LocalFileStore::BeforeReplace = nullptr;
        EXPECT_EQ(profile_test::FileText(XboxPrefsFileStore::GetPreviousPath()->ToUTF8()), good);
        EXPECT_EQ(File() == damaged, stopped);
    }
    int32_t number = 0;
    EXPECT_TRUE(Loaded()->GetInt(Text("b"), number));
    EXPECT_EQ(number, 3);
}

// A save that cannot write (a folder in the file's place, a write that fails) logs one line of
// the store's own and returns; the model keeps this session's values, and a later save that can
// write writes them.
TEST_F(KeyValueStoreTest, ASaveThatCannotWriteLogsOnceAndKeepsTheModel)
{
    const char* const notSaved = "this session's changes are not saved";
    for (const bool folder : {true, false})
    {
        SCOPED_TRACE(folder ? "a folder named as the file" : "a failing write");
        profile_test::ClearPersistentFolder();
        const std::string path = XboxPrefsFileStore::GetPath()->ToUTF8();
        if (folder)
            std::filesystem::create_directory(path);
        Ref<XboxPrefsStore> store = Loaded();
        store->SetInt(Text("a"), 7);
        if (!folder)
            LocalFileStore::BeforeReplace = LocalFileStore::ReplaceHook::FromLambda(
                [](Ref<System::String>) { SR::Raise<System::IO::IOException>("The disk is full."); });
        EXPECT_EQ(profile_test::Raised([&] { store->Save(); }), "");
        LocalFileStore::BeforeReplace = nullptr;
        const std::string log = TakeLog();
        size_t lines = 0;
        for (size_t at = log.find(notSaved); at != std::string::npos; at = log.find(notSaved, at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << log;
        int32_t number = 0;
        EXPECT_TRUE(store->GetInt(Text("a"), number));
        EXPECT_EQ(number, 7);
        if (folder)
        {
            EXPECT_TRUE(std::filesystem::is_directory(path));
            std::filesystem::remove(path);
        }
        store->Save();
        EXPECT_TRUE(Loaded()->GetInt(Text("a"), number));
        EXPECT_EQ(number, 7);
    }
}
} // namespace
