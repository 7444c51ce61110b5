#include "Game/Persistence/LocalFileStore.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Core/Diagnostics/Sanitizers.h"
#include "Runtime/Mono/ScriptComponents/Coroutine.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/Player/CoroutineWaits.h"
#include "ScriptAPI/Core/Application.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"
#include "Tests/Runtime/Network/TransferFolder.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace local_file_store_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::Persistence::ByteArray;
using Game::Persistence::LocalFileStore;
using Game::Persistence::TextArray;
using Game::Persistence::TextLoader;
using SR::Ref;

using profile_test::FileText;
using profile_test::Raised;
using profile_test::Text;

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? "<null>" : text->ToUTF8();
}

Ref<ByteArray> Bytes(const std::string& text)
{
    Ref<ByteArray> bytes = ByteArray::New(static_cast<int32_t>(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
        bytes->Data()[i] = static_cast<uint8_t>(text[i]);
    return bytes;
}

// Runs the routines under test as its coroutines.
class RoutineHost final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(RoutineHost, MirelEngine::MonoBehaviour, "ProfileTests", "RoutineHost")
};

void RegisterProfileTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<RoutineHost>(image);
}

class LocalFiles : public profile_test::SaveFolderTest
{
protected:
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Root))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The suites empty the persistent folder before each test: a path that the engine resolved
// elsewhere (read before the suite pointed it here) must fail the test without removing a thing,
// neighbours whose names merely start like the test folder included.
TEST(ProfileTestFolder, EmptiesOnlyFoldersWithinTheTestFolder)
{
    char pattern[] = "/tmp/mirel-profile-check-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path base = pattern;
    const std::filesystem::path outside = base.string() + "-other";
    const std::filesystem::path inside = base / "Mirel";
    for (const std::filesystem::path& folder : {outside, inside})
    {
        std::filesystem::create_directories(folder / "sub");
        std::ofstream(folder / "kept.txt") << "bytes";
    }
    bool cleared = true;
    EXPECT_NONFATAL_FAILURE(cleared = profile_test::ClearFolderWithin(outside.string(), base.string()),
                            "not emptying");
    EXPECT_FALSE(cleared);
    EXPECT_TRUE(std::filesystem::exists(outside / "kept.txt"));
    EXPECT_TRUE(std::filesystem::exists(outside / "sub"));
    EXPECT_TRUE(profile_test::ClearFolderWithin(inside.string(), base.string()));
    EXPECT_TRUE(std::filesystem::is_empty(inside));
    std::filesystem::remove_all(outside);
    std::filesystem::remove_all(base);
}

TEST_F(LocalFiles, PathsAreNormalisedAndSplitWithTheirFixedPatterns)
{
    EXPECT_EQ(Utf8(LocalFileStore::GetPath(Text("profile.bin"))), m_Root + "/profile.bin");
    EXPECT_EQ(Utf8(LocalFileStore::GetPath(Text(m_Root + "/a/b.bin"))), m_Root + "/a/b.bin");
    EXPECT_EQ(Utf8(LocalFileStore::GetPath(Text("a\\b/"))), m_Root + "/a/b");
    EXPECT_EQ(Utf8(LocalFileStore::GetPath(Text("/elsewhere/x"))), "/elsewhere/x");
    // Rooted: a slash, or an ASCII drive letter, a colon and a slash, at the start.
    for (const char* rooted : {"C:/x", "z:\\x", "//x"})
        EXPECT_EQ(Utf8(LocalFileStore::GetPath(Text(rooted))), Utf8(LocalFileStore::Normalize(Text(rooted)))) << rooted;
    for (const char* relative : {"C:x", "1:/x", "@:/x", "[:/x", "\xc3\x84:/x", "ab:/x"})
        EXPECT_EQ(Utf8(LocalFileStore::GetPath(Text(relative))),
                  m_Root + "/" + Utf8(LocalFileStore::Normalize(Text(relative))))
            << relative;
    EXPECT_EQ(Raised([] { LocalFileStore::Normalize(nullptr); }), "ArgumentNullException");

    struct Case
    {
        const char* path;
        const char* directory;
        const char* fileName;
        const char* withoutExtension;
        const char* extension;
        const char* pathWithoutExtension;
    };
    const Case cases[] = {
        {"name", "", "name", "name", "<null>", "name"},
        {"a/b/c.tar.gz", "a/b/", "c.tar.gz", "c.tar", ".gz", "a/b/c.tar"},
        {"a\\b\\c.txt", "a\\b/", "c.txt", "c", ".txt", "a\\b\\c"},
        {"/top", "/", "top", "top", "<null>", "/top"},
        {"dir/", "dir/", "", "", "<null>", "dir/"},
        // A full stop in a folder's name is no extension.
        {"v1.2/replay", "v1.2/", "replay", "replay", "<null>", "v1.2/replay"},
        {"a/.hidden", "a/", ".hidden", "", ".hidden", "a/"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Utf8(LocalFileStore::GetDirectory(Text(c.path))), c.directory);
        EXPECT_EQ(Utf8(LocalFileStore::GetFileName(Text(c.path))), c.fileName);
        EXPECT_EQ(Utf8(LocalFileStore::GetFileNameWithoutExtension(Text(c.path))), c.withoutExtension);
        EXPECT_EQ(Utf8(LocalFileStore::GetExtension(LocalFileStore::GetFileName(Text(c.path)))), c.extension);
        EXPECT_EQ(Utf8(LocalFileStore::GetPathWithoutExtension(Text(c.path))), c.pathWithoutExtension);
    }
    EXPECT_EQ(LocalFileStore::PackWord(0x1FF, 2, 0x303, 0x7F), 0x7F0302FF);
    EXPECT_EQ(LocalFileStore::PackWord(1, 0, 0, -1), int32_t(0xFF000001u));
    EXPECT_EQ(LocalFileStore::ExclusiveOr(0x0F0F, 0x00FF), 0x0FF0);
}

TEST_F(LocalFiles, TextIsUtf16LowByteFirstAndLinesRoundTrip)
{
    const std::u16string units = u"Br\u00fccke \u6865 \U0001F309";
    Ref<System::String> text(System::String::NewUTF16(units.data(), static_cast<int32_t>(units.size())));
    LocalFileStore::WriteText(Text("t.txt"), text);
    const std::string stored = FileText(m_Root + "/t.txt");
    ASSERT_EQ(stored.size(), units.size() * 2);
    EXPECT_EQ(stored.substr(0, 4), std::string("B\0r\0", 4));
    EXPECT_TRUE(System::String::Equals(LocalFileStore::ReadText(Text("t.txt")), text));

    std::ofstream(m_Root + "/odd.txt", std::ios::binary) << "abc";
    EXPECT_EQ(Raised([] { LocalFileStore::ReadText(Text("odd.txt")); }), "ArgumentException");
    EXPECT_EQ(Raised([] { LocalFileStore::ReadText(Text("none.txt")); }), "FileNotFoundException");

    Ref<TextArray> lines = TextArray::New(3);
    (*lines)[0] = Text("first");
    (*lines)[1] = Text("");
    (*lines)[2] = Text("th\u00efrd");
    LocalFileStore::WriteLines(Text("l.txt"), lines);
    Ref<TextArray> back = LocalFileStore::ReadLines(Text("l.txt"));
    ASSERT_EQ(back->GetLength(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(System::String::Equals((*back)[i], (*lines)[i])) << i;
}

TEST_F(LocalFiles, WriteReplacesThroughAHiddenTemporaryFileAndAStoppedWriterKeepsTheOldContent)
{
    LocalFileStore::Write(Text("save.bin"), Bytes("old"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"save.bin"}));
    LocalFileStore::BeforeReplace = LocalFileStore::ReplaceHook::FromLambda([](Ref<System::String> temporary) {
        const std::string path = temporary->ToUTF8();
        // Beside the target, hidden, a new file of the write's own (never the kept copy), already
        // holding the new bytes, while the name's lock file is there.
        const std::string name = std::filesystem::path(path).filename().string();
        EXPECT_EQ(name.rfind(".save.bin.", 0), 0u) << path;
        EXPECT_EQ(name.size(), std::string(".save.bin.12345678.new").size()) << path;
        EXPECT_EQ(name.substr(name.size() - 4), ".new") << path;
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(path).parent_path() / ".save.bin.lock"));
        EXPECT_EQ(FileText(path), "new");
        SR::Raise<System::IO::IOException>("stopped before the rename");
    });
    EXPECT_EQ(Raised([] { LocalFileStore::Write(Text("save.bin"), Bytes("new")); }), "IOException");
    EXPECT_EQ(FileText(m_Root + "/save.bin"), "old");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"save.bin"}));

    // A finished write leaves nothing of its own beside the save, whatever it replaced.
    LocalFileStore::BeforeReplace = nullptr;
    LocalFileStore::Write(Text(m_Root + "/save.bin"), Bytes("new"));
    EXPECT_EQ(FileText(m_Root + "/save.bin"), "new");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"save.bin"}));
    LocalFileStore::Write(Text("save.bin"), Bytes("a longer text"));
    LocalFileStore::Write(Text("save.bin"), Bytes("s"));
    EXPECT_EQ(FileText(m_Root + "/save.bin"), "s");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"save.bin"}));
    // The copy of the replaced content that earlier builds kept goes at the next write.
    std::ofstream(m_Root + "/.save.bin.tmp") << "a longer text";
    LocalFileStore::Write(Text("save.bin"), Bytes("s"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"save.bin"}));
    EXPECT_TRUE(LocalFileStore::Exists(Text("save.bin")));
    const Ref<ByteArray> read = LocalFileStore::Read(Text("save.bin"));
    EXPECT_EQ(std::string(read->Data(), read->Data() + read->GetLength()), "s");
    LocalFileStore::Delete(Text("save.bin"));
    EXPECT_EQ(Entries(), std::vector<std::string>{});

    // No folder is made for a write, and nothing is left behind by a failed one.
    EXPECT_EQ(Raised([] { LocalFileStore::Write(Text("missing/x.bin"), Bytes("x")); }), "DirectoryNotFoundException");
    EXPECT_EQ(Raised([] { LocalFileStore::Write(Text("save.bin/x.bin"), Bytes("x")); }), "DirectoryNotFoundException");
    EXPECT_EQ(Raised([] { LocalFileStore::Write(Text("x.bin"), nullptr); }), "ArgumentNullException");
    std::filesystem::create_directory(m_Root + "/folder");
    EXPECT_EQ(Raised([] { LocalFileStore::Write(Text("folder"), Bytes("x")); }), "UnauthorizedAccessException");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"folder"}));
}

// A file once published is never written again: a reader that opened the save before the next
// two writes still reads it whole, and each write fills a file of its own.
TEST_F(LocalFiles, AFileAReaderHoldsIsNeverWrittenAgain)
{
    const auto content = [](char fill) { return std::string(4096, fill); };
    LocalFileStore::Write(Text("save.bin"), Bytes(content('a')));
    std::ifstream held(m_Root + "/save.bin", std::ios::binary);
    ASSERT_TRUE(held.is_open());
    static std::vector<std::string> written;
    written.clear();
    LocalFileStore::BeforeReplace = LocalFileStore::ReplaceHook::FromLambda(
        [](Ref<System::String> temporary) { written.push_back(temporary->ToUTF8()); });
    for (char fill : {'b', 'c', 'd'})
        LocalFileStore::Write(Text("save.bin"), Bytes(content(fill)));
    const std::string heldText(std::istreambuf_iterator<char>(held), {});
    EXPECT_TRUE(heldText == content('a')) << "the held file reads " << heldText.substr(0, 8) << "...";
    EXPECT_EQ(FileText(m_Root + "/save.bin"), content('d'));
    ASSERT_EQ(written.size(), 3u);
    EXPECT_NE(written[0], written[1]);
    EXPECT_NE(written[1], written[2]);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"save.bin"}));
}

// A write whose process ended in it leaves its file; the next write of that name removes it, and
// nothing else that only looks like it.
TEST_F(LocalFiles, TheNextWriteRemovesTheFileOfAWriteThatNeverFinished)
{
    const std::vector<std::string> kept = {".save.bin.0badf00d.new.x", ".save.bin.0BADF00D.new", ".save.bin.0badf0.new",
                                           ".other.bin.0badf00d.new"};
    for (const std::string& name : kept)
        std::ofstream(m_Root + "/" + name) << "kept";
    std::ofstream(m_Root + "/.save.bin.0badf00d.new") << "left over";
    LocalFileStore::Write(Text("save.bin"), Bytes("saved"));
    std::vector<std::string> expected = kept;
    expected.push_back("save.bin");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected);
    EXPECT_EQ(FileText(m_Root + "/save.bin"), "saved");
}

// A read for a save of a known kind takes a regular file up to its limit, and refuses at once
// (without waiting for a FIFO's writer, or reading a device) anything else.
TEST_F(LocalFiles, ReadAtMostReadsOnlyRegularFilesUpToItsLimit)
{
    std::ofstream(m_Root + "/four.bin", std::ios::binary) << "four";
    std::ofstream(m_Root + "/empty.bin", std::ios::binary).flush();
    ASSERT_EQ(::mkfifo((m_Root + "/fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", m_Root + "/zero");
    std::filesystem::create_symlink(m_Root + "/four.bin", m_Root + "/link.bin");
    std::filesystem::create_directory(m_Root + "/folder");
    struct Case
    {
        const char* name;
        int32_t limit;
        const char* read;
        const char* raised;
    };
    const Case cases[] = {
        {"four.bin", 4, "four", ""},
        {"four.bin", 3, "", "IOException"},
        {"four.bin", 0, "", "IOException"},
        {"empty.bin", 0, "", ""},
        {"link.bin", 4, "four", ""},
        {"fifo", 4, "", "IOException"},
        {"zero", 1 << 20, "", "IOException"},
        {"folder", 4, "", "UnauthorizedAccessException"},
        {"missing.bin", 4, "", "FileNotFoundException"},
        {"../outside.bin", 4, "", "ArgumentException"},
    };
    for (const Case& c : cases)
    {
        Ref<ByteArray> bytes;
        EXPECT_EQ(Raised([&] { bytes = LocalFileStore::ReadAtMost(Text(c.name), c.limit); }), c.raised)
            << c.name << " " << c.limit;
        const std::string read = bytes.IsNull() ? "" : std::string(bytes->Data(), bytes->Data() + bytes->GetLength());
        EXPECT_EQ(read, c.read) << c.name;
    }
}

// Kept-aside names are taken in turn and nothing there is ever replaced, a dangling link neither.
TEST_F(LocalFiles, MoveAsideTakesTheFirstFreeKeptAsideName)
{
    const auto moveAside = [] {
        Ref<System::String> kept = LocalFileStore::MoveAside(Text("save.bin"), Text(".corrupt"), 3);
        return kept.IsNull() ? std::string("<none>") : std::filesystem::path(kept->ToUTF8()).filename().string();
    };
    std::ofstream(m_Root + "/save.bin") << "first";
    EXPECT_EQ(moveAside(), "save.bin.corrupt");
    std::filesystem::create_symlink(m_Root + "/nowhere", m_Root + "/save.bin.corrupt.1");
    std::ofstream(m_Root + "/save.bin") << "second";
    EXPECT_EQ(moveAside(), "save.bin.corrupt.2");
    std::ofstream(m_Root + "/save.bin") << "third";
    EXPECT_EQ(moveAside(), "<none>");
    EXPECT_EQ(FileText(m_Root + "/save.bin"), "third");
    EXPECT_EQ(FileText(m_Root + "/save.bin.corrupt"), "first");
    EXPECT_EQ(FileText(m_Root + "/save.bin.corrupt.2"), "second");
    EXPECT_TRUE(std::filesystem::is_symlink(m_Root + "/save.bin.corrupt.1"));
    EXPECT_EQ(Raised([] { LocalFileStore::MoveAside(Text("missing.bin"), Text(".corrupt"), 3); }),
              "FileNotFoundException");
    EXPECT_EQ(Raised([] { LocalFileStore::MoveAside(Text("save.bin"), Text("/x"), 3); }), "ArgumentException");
}

// A name up to the limit saves, reads and deletes: the hidden names of its writes stay within the
// limit and differ for long names that share their start, and nothing of them is left.
TEST_F(LocalFiles, NamesUpToTheLimitAreSavedWithHiddenNamesWithinIt)
{
    static std::vector<std::string> writeFiles;
    LocalFileStore::BeforeReplace = LocalFileStore::ReplaceHook::FromLambda([](Ref<System::String> temporary) {
        writeFiles.push_back(std::filesystem::path(temporary->ToUTF8()).filename().string());
    });
    for (size_t length : {250u, 251u, 253u, 255u})
    {
        SCOPED_TRACE(length);
        writeFiles.clear();
        for (const char last : {'x', 'y'})
        {
            const std::string name = std::string(length - 1, 'n') + last;
            LocalFileStore::Write(Text(name), Bytes("first"));
            LocalFileStore::Write(Text(name), Bytes(std::string("second ") + last));
            EXPECT_TRUE(LocalFileStore::Exists(Text(name)));
            const Ref<ByteArray> read = LocalFileStore::Read(Text(name));
            EXPECT_EQ(std::string(read->Data(), read->Data() + read->GetLength()), std::string("second ") + last);
        }
        ASSERT_EQ(writeFiles.size(), 4u);
        for (const std::string& entry : writeFiles)
            EXPECT_LE(entry.size(), 255u) << entry;
        // The two names' writes have hidden names of their own (the digits aside).
        const auto stem = [](const std::string& file) { return file.substr(0, file.size() - 13); };
        EXPECT_NE(stem(writeFiles[0]), stem(writeFiles[2]));
        EXPECT_EQ(Entries().size(), 2u);
        for (const char last : {'x', 'y'})
            LocalFileStore::Delete(Text(std::string(length - 1, 'n') + last));
        EXPECT_EQ(Entries(), std::vector<std::string>{});
    }
    LocalFileStore::BeforeReplace = nullptr;
}

// --- Two savers and a reader, each a process of its own, on one name ---

// Set in a saver's environment: "<saver>:<saves>". The saver is this program run again with only
// SaveRace.DISABLED_Saver, so it starts the engine as these suites do.
constexpr const char* kSaverVariable = "MIREL_SAVE_RACE_SAVER";
constexpr const char* kRaceName = "race.bin";
#if MIREL_ADDRESS_SANITIZER || MIREL_THREAD_SANITIZER
constexpr uint32_t kUsualRaceSaves = 1000;
#else
constexpr uint32_t kUsualRaceSaves = 3000;
#endif
// A collection at every managed allocation makes each save far slower.
const uint32_t kRaceSaves = Mirel::ScriptRuntime::RuntimeApiCollectsAtEveryAllocation() ? 150 : kUsualRaceSaves;

// One save's bytes: the saver and save numbers, then bytes that follow from them, of a length of
// their own, so that any mixture of two saves or a cut one is told from a whole save.
std::string RaceContent(uint32_t saver, uint32_t save)
{
    const size_t size = 8 + (saver * 7919u + save * 104729u) % 12288u;
    std::string bytes(size, '\0');
    for (int i = 0; i < 4; ++i)
    {
        bytes[i] = static_cast<char>(saver >> (8 * i));
        bytes[4 + i] = static_cast<char>(save >> (8 * i));
    }
    for (size_t i = 8; i < size; ++i)
        bytes[i] = static_cast<char>(saver * 31u + save * 17u + i);
    return bytes;
}

// The save the bytes are whole, or false.
bool IsWholeSave(const std::string& bytes, uint32_t& saver, uint32_t& save)
{
    if (bytes.size() < 8)
        return false;
    saver = 0;
    save = 0;
    for (int i = 0; i < 4; ++i)
    {
        saver |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
        save |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[4 + i])) << (8 * i);
    }
    return saver <= 2 && save <= kRaceSaves && bytes == RaceContent(saver, save);
}

class SaveRace : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

// A saver of the race below; it is started there, in a process of its own, and skipped otherwise.
// Its persistent data path is the race's folder, named by the environment it is given.
TEST_F(SaveRace, DISABLED_Saver)
{
    const char* role = std::getenv(kSaverVariable);
    ASSERT_NE(role, nullptr);
    unsigned saver = 0;
    unsigned saves = 0;
    ASSERT_EQ(std::sscanf(role, "%u:%u", &saver, &saves), 2) << role;
    for (uint32_t save = 1; save <= saves; ++save)
        LocalFileStore::Write(Text(kRaceName), Bytes(RaceContent(saver, save)));
}

// The reader (this process) opens and reads the name in a loop while two savers replace it: every
// read is one whole save, and the last save of the one that ended last is what stays. The savers'
// data path is in memory where the system has such a folder: on the disk the flushes of 6,000
// saves take half a minute.
TEST_F(LocalFiles, TwoSaversAndAReaderInProcessesOfTheirOwnNeverSeeATornFile)
{
    char pattern[] = "/dev/shm/mirel-race-XXXXXX";
    char fallback[] = "/tmp/mirel-race-XXXXXX";
    const char* made = std::filesystem::is_directory("/dev/shm") ? mkdtemp(pattern) : nullptr;
    const std::string dataHome = made != nullptr ? made : mkdtemp(fallback);
    const std::string folder = dataHome + "/Mirel/Documents";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + kRaceName, std::ios::binary) << RaceContent(0, 0);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        if (text.rfind(std::string(kSaverVariable) + "=", 0) != 0 && text.rfind("XDG_DATA_HOME=", 0) != 0)
            environment.push_back(text);
    }
    environment.push_back("XDG_DATA_HOME=" + dataHome);
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> savers;
    for (unsigned saver = 1; saver <= 2; ++saver)
    {
        std::vector<std::string> own = environment;
        own.push_back(std::string(kSaverVariable) + "=" + std::to_string(saver) + ":" + std::to_string(kRaceSaves));
        std::vector<char*> envp;
        for (std::string& entry : own)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = self;
        std::string filter = "--gtest_filter=SaveRace.DISABLED_Saver";
        std::string disabled = "--gtest_also_run_disabled_tests";
        std::string brief = "--gtest_brief=1";
        char* argv[] = {program.data(), filter.data(), disabled.data(), brief.data(), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        savers.push_back(pid);
    }

    // Bounded: savers still running after the limit are ended and the test fails.
    const auto limit = start + std::chrono::seconds(120);
    const std::string path = folder + "/" + kRaceName;
    uint64_t reads = 0;
    uint64_t torn = 0;
    std::string firstTorn;
    std::vector<int> statuses(savers.size(), 0);
    std::vector<bool> ended(savers.size(), false);
    size_t running = savers.size();
    std::string bytes(1 << 15, '\0');
    while (running > 0 && std::chrono::steady_clock::now() < limit)
    {
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(file, 0) << "the saved file went missing after " << reads << " reads";
        size_t used = 0;
        for (ssize_t got; (got = ::read(file, bytes.data() + used, bytes.size() - used)) > 0;)
            used += static_cast<size_t>(got);
        ::close(file);
        ++reads;
        uint32_t saver = 0;
        uint32_t save = 0;
        if (!IsWholeSave(bytes.substr(0, used), saver, save) && torn++ == 0)
            firstTorn = std::to_string(used) + " bytes, headed saver " + std::to_string(saver) + " save " +
                        std::to_string(save);
        for (size_t i = 0; i < savers.size(); ++i)
        {
            if (!ended[i] && ::waitpid(savers[i], &statuses[i], WNOHANG) == savers[i])
            {
                ended[i] = true;
                --running;
            }
        }
    }
    for (size_t i = 0; i < savers.size(); ++i)
    {
        if (ended[i])
            continue;
        ::kill(savers[i], SIGKILL);
        ::waitpid(savers[i], &statuses[i], 0);
        ADD_FAILURE() << "saver " << i + 1 << " did not end within the time limit";
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("Two savers of %u saves each and a reader: %llu reads, %llu torn, %.1f s\n", kRaceSaves,
                static_cast<unsigned long long>(reads), static_cast<unsigned long long>(torn), seconds);
    for (size_t i = 0; i < savers.size(); ++i)
        EXPECT_TRUE(WIFEXITED(statuses[i]) && WEXITSTATUS(statuses[i]) == 0) << "saver " << i + 1 << ": " << statuses[i];
    EXPECT_EQ(torn, 0u) << "first torn read: " << firstTorn;
    EXPECT_GT(reads, 0u);
    uint32_t saver = 0;
    uint32_t save = 0;
    EXPECT_TRUE(IsWholeSave(FileText(path), saver, save));
    EXPECT_EQ(save, kRaceSaves) << "saver " << saver;
    // Nothing of the writes is left beside the save.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"race.bin"}));
    std::filesystem::remove_all(dataHome);
}

// What the write finds at the two names beside its own files is replaced, never written into:
// a link is not followed, and a file with a further name keeps its content under that name.
TEST_F(LocalFiles, WriteNeverWritesIntoALinkOrAFileWithFurtherNames)
{
    const std::string other = m_Root + "-other";
    struct Case
    {
        const char* what;
        const char* atName;
        bool symbolic;
    };
    for (const Case& c : {Case{"the hidden file links elsewhere", ".save.bin.tmp", true},
                          Case{"the hidden file has another name", ".save.bin.tmp", false},
                          Case{"the target has another name", "save.bin", false},
                          Case{"the target links elsewhere", "save.bin", true}})
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(m_Root);
        std::filesystem::create_directories(m_Root);
        std::filesystem::remove(other);
        std::ofstream(other) << "keep";
        if (c.symbolic)
            std::filesystem::create_symlink(other, m_Root + "/" + c.atName);
        else
            std::filesystem::create_hard_link(other, m_Root + "/" + c.atName);
        LocalFileStore::Write(Text("save.bin"), Bytes("first"));
        LocalFileStore::Write(Text("save.bin"), Bytes("second"));
        LocalFileStore::Write(Text("save.bin"), Bytes("third"));
        EXPECT_EQ(FileText(other), "keep");
        EXPECT_EQ(FileText(m_Root + "/save.bin"), "third");
        EXPECT_FALSE(std::filesystem::is_symlink(m_Root + "/save.bin"));
        EXPECT_EQ(Entries(), (std::vector<std::string>{"save.bin"}));
    }
    std::filesystem::remove(other);
}

TEST_F(LocalFiles, DeletesActOnlyStrictlyInsideThePersistentDataPath)
{
    const std::string outside = m_Root + "-outside";
    std::filesystem::create_directories(outside + "/victim");
    std::ofstream(outside + "/file") << "keep";
    std::filesystem::create_directory_symlink(outside, m_Root + "/out");
    std::filesystem::create_directories(m_Root + "/sub/empty");
    std::ofstream(m_Root + "/sub/f") << "x";

    const std::string refused[] = {"../" + std::filesystem::path(outside).filename().string() + "/file",
                                   outside + "/file", m_Root + "/sub/../../x", "out/file", "/etc/hostname",
                                   m_Root, m_Root + "/", "."};
    for (const std::string& name : refused)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(Raised([&] { LocalFileStore::Delete(Text(name)); }), "ArgumentException");
        EXPECT_EQ(Raised([&] { LocalFileStore::DeleteDirectory(Text(name)); }), "ArgumentException");
    }
    EXPECT_EQ(Raised([] { LocalFileStore::DeleteDirectory(Text("out/victim")); }), "ArgumentException");
    EXPECT_EQ(FileText(outside + "/file"), "keep");
    EXPECT_TRUE(std::filesystem::exists(outside + "/victim"));

    // Inside: a bare name, a full path, a link (removed as a link) and an empty folder.
    LocalFileStore::Delete(Text("sub/./f"));
    EXPECT_FALSE(std::filesystem::exists(m_Root + "/sub/f"));
    LocalFileStore::Delete(Text(m_Root + "/out"));
    EXPECT_FALSE(std::filesystem::exists(m_Root + "/out"));
    EXPECT_TRUE(std::filesystem::exists(outside + "/file"));
    EXPECT_EQ(Raised([] { LocalFileStore::DeleteDirectory(Text("sub")); }), "IOException");
    LocalFileStore::DeleteDirectory(Text("sub/empty"));
    EXPECT_FALSE(LocalFileStore::DirectoryExists(Text(m_Root + "/sub/empty")));

    LocalFileStore::CreateDirectory(Text(m_Root + "/made/deeper"));
    EXPECT_TRUE(LocalFileStore::DirectoryExists(Text(m_Root + "/made/deeper")));
    EXPECT_FALSE(LocalFileStore::DirectoryExists(Text(m_Root + "/none")));
    std::filesystem::remove_all(outside);
}

// Every call that touches the disk goes through the one containment check: names that climb out,
// rooted names elsewhere and links out are refused as Delete refuses them, and a relative folder
// is made in the save folder, not the working folder.
TEST_F(LocalFiles, EveryCallActsOnlyInsideThePersistentDataPath)
{
    const std::string outside = m_Root + "-outside";
    const std::string beside = std::filesystem::path(m_Root).parent_path().string();
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/file") << "keep";
    std::filesystem::create_directory_symlink(outside, m_Root + "/out");
    const std::string refused[] = {"../" + std::filesystem::path(outside).filename().string() + "/file",
                                   "../x", outside + "/file", m_Root + "/sub/../../x", "out/file",
                                   "out/new/deeper", "/tmp/x", m_Root, "."};
    for (const std::string& name : refused)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(Raised([&] { LocalFileStore::Exists(Text(name)); }), "ArgumentException");
        EXPECT_EQ(Raised([&] { LocalFileStore::Read(Text(name)); }), "ArgumentException");
        EXPECT_EQ(Raised([&] { LocalFileStore::ReadText(Text(name)); }), "ArgumentException");
        EXPECT_EQ(Raised([&] { LocalFileStore::Write(Text(name), Bytes("x")); }), "ArgumentException");
        EXPECT_EQ(Raised([&] { LocalFileStore::WriteText(Text(name), Text("x")); }), "ArgumentException");
        EXPECT_EQ(Raised([&] { LocalFileStore::CreateDirectory(Text(name)); }), "ArgumentException");
        EXPECT_EQ(Raised([&] { LocalFileStore::DirectoryExists(Text(name)); }), "ArgumentException");
    }
    EXPECT_EQ(FileText(outside + "/file"), "keep");
    EXPECT_FALSE(std::filesystem::exists(beside + "/x"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/x.tmp") || std::filesystem::exists(outside + "/new"));

    const std::string made = "made-" + std::to_string(::getpid());
    LocalFileStore::CreateDirectory(Text(made + "/deeper"));
    EXPECT_TRUE(std::filesystem::is_directory(m_Root + "/" + made + "/deeper"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / made));
    EXPECT_TRUE(LocalFileStore::DirectoryExists(Text(made)));
    LocalFileStore::Write(Text(made + "/deeper/../f.bin"), Bytes("in"));
    EXPECT_EQ(FileText(m_Root + "/" + made + "/f.bin"), "in");
    EXPECT_TRUE(LocalFileStore::Exists(Text(made + "/f.bin")));
    std::filesystem::remove_all(outside);
}

// No save folder (a file where it goes): nothing is found and nothing is written, neither at the
// root of the disk nor in the working folder.
TEST_F(LocalFiles, WithoutAPersistentDataPathNothingIsSaved)
{
    std::filesystem::remove_all(m_Root);
    std::ofstream(m_Root) << "in the way";
    EXPECT_FALSE(LocalFileStore::Exists(Text(m_Root + "/profile.dat")));
    EXPECT_FALSE(LocalFileStore::DirectoryExists(Text("made")));
    for (const std::string& name : {m_Root + "/profile.dat", std::string("profile.dat")})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(Raised([&] { LocalFileStore::Write(Text(name), Bytes("x")); }), "IOException");
        EXPECT_EQ(Raised([&] { LocalFileStore::Read(Text(name)); }), "IOException");
        EXPECT_EQ(Raised([&] { LocalFileStore::Delete(Text(name)); }), "IOException");
    }
    EXPECT_EQ(Raised([] { LocalFileStore::CreateDirectory(Text("made")); }), "IOException");
    EXPECT_FALSE(std::filesystem::exists("/profile.dat"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "profile.dat"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "made"));
    EXPECT_EQ(FileText(m_Root), "in the way");
    const std::string log = TakeLog();
    EXPECT_NE(log.find("The save folder '" + m_Root + "' could not be made"), std::string::npos) << log;
    std::filesystem::remove(m_Root);
    EXPECT_EQ(Utf8(MirelEngine::Application::get_persistentDataPath()), m_Root);
}

TEST_F(LocalFiles, CopyStreamToMemoryTakesEverythingAndRewinds)
{
    for (int32_t size : {0, 1000, 1024, 2048, 2500})
    {
        Ref<ByteArray> bytes = ByteArray::New(size);
        for (int32_t i = 0; i < size; ++i)
            bytes->Data()[i] = static_cast<uint8_t>(i * 7);
        Ref<System::IO::MemoryStream> source = SR::New<System::IO::MemoryStream>(bytes);
        Ref<System::IO::MemoryStream> copy = LocalFileStore::CopyStreamToMemory(Ref<System::IO::Stream>(source.Get()));
        EXPECT_EQ(copy->get_Position(), 0);
        Ref<ByteArray> copied = copy->ToArray();
        ASSERT_EQ(copied->GetLength(), size);
        EXPECT_TRUE(std::equal(bytes->Data(), bytes->Data() + size, copied->Data()));
    }
}

// A web request's routine runs to its end when stepped by hand; a coroutine that yields the
// request waits in the frames instead (below).
TEST_F(LocalFiles, TextLoaderReadsFilesAndFileUrlsAndReportsAFailureBeforeTheEmptyText)
{
    std::ofstream(m_Root + "/level.txt", std::ios::binary) << "\xEF\xBB\xBF" << "Stra\xC3\x9F" << "e";
    std::ofstream(m_Root + "/level 2.txt", std::ios::binary) << "Stra\xC3\x9F" << "e";
    struct Case
    {
        std::string location;
        std::string calls;
        std::string logged;
    };
    const Case cases[] = {
        {m_Root + "/level.txt", "loaded(Stra\xC3\x9F" "e)", ""},
        {m_Root + "/none.txt", "failed loaded()", ""},
        {"file://" + m_Root + "/level%202.txt", "loaded(Stra\xC3\x9F" "e)", ""},
        {"file://" + m_Root + "/none.txt", "failed loaded()", "Could not read '" + m_Root + "/none.txt'"},
        {"https://example.invalid/x", "failed loaded()", "Unsupported URL scheme 'https'"},
        {"file://" + m_Root + "/bad%zz", "failed loaded()", "Malformed URL"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.location);
        static std::string calls;
        calls.clear();
        Ref<TextLoader::LoadedHandler> loaded = TextLoader::LoadedHandler::FromLambda(
            [](Ref<System::String> text) { calls += (calls.empty() ? "" : " ") + ("loaded(" + text->ToUTF8() + ")"); });
        Ref<TextLoader::FailedHandler> failed =
            TextLoader::FailedHandler::FromLambda([] { calls += (calls.empty() ? "" : " ") + std::string("failed"); });
        Ref<System::Collections::IEnumerator> routine = TextLoader::LoadText(Text(c.location), loaded, failed);
        while (routine->MoveNext())
        {
        }
        EXPECT_EQ(calls, c.calls);
        const std::string log = TakeLog();
        if (c.logged.empty())
        {
            EXPECT_EQ(log, "");
        }
        else
        {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
    }
    EXPECT_EQ(TextLoader::get_Encoding()->GetPreamble()->GetLength(), 0);
}

TEST_F(LocalFiles, FileUriRequestsReadLocalFilesAndRefuseNetworkShares)
{
    std::ofstream(m_Root + "/replay 1.txt", std::ios::binary) << "frames";
    struct Case
    {
        std::string uri;
        std::string url;
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {m_Root + "/replay 1.txt", "file://" + m_Root + "/replay%201.txt", "frames", "<null>"},
        {"file://Server/share/x.txt", "file:////server/share/x.txt", "",
         "Network file shares are not supported: file:////server/share/x.txt"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uri);
        Ref<MirelEngine::WWW> request = LocalFileStore::FileUriRequest(SR::New<System::Uri>(Text(c.uri)));
        EXPECT_EQ(Utf8(request->get_url()), c.url);
        ASSERT_TRUE(web_request_test::WaitFor([&] { return request->get_isDone(); }));
        EXPECT_EQ(Utf8(request->get_error()), c.error);
        EXPECT_EQ(Utf8(request->get_text()), c.text);
    }
    EXPECT_EQ(Raised([] { LocalFileStore::FileUriRequest(nullptr); }), "ArgumentNullException");
}
// With the player's waits, a coroutine that yields the request is continued once, when the request
// is done, and the wait gives its references back.
class TextLoaderCoroutine : public profile_test::SaveFolderTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("ProfileTests.dll", &RegisterProfileTestClasses); }
    void SetUp() override
    {
        SaveFolderTest::SetUp();
        InstallCoroutineWaitHooks();
    }
    void TearDown() override
    {
        SetCoroutineWaitHooks(nullptr);
        SaveFolderTest::TearDown();
    }
};

TEST_F(TextLoaderCoroutine, ContinuesWhenTheRequestIsDone)
{
    std::ofstream(m_Root + "/level.txt", std::ios::binary) << "deck";
    static std::string calls;
    calls.clear();
    Ref<TextLoader::LoadedHandler> loaded =
        TextLoader::LoadedHandler::FromLambda([](Ref<System::String> text) { calls += "loaded(" + text->ToUTF8() + ")"; });
    Ref<RoutineHost> host = AddScript<RoutineHost>(MakeGameObject());
    host->StartCoroutine(TextLoader::LoadText(Text("file://" + m_Root + "/level.txt"), loaded, nullptr));
    // The routine waits on the request's delayed call, whether or not the file is read already.
    EXPECT_EQ(calls, "");
    EXPECT_TRUE(m_Delayed->IsScheduled(host->EngineObjectGetInstanceID(), &::WWW::PollDone));
    for (int frame = 0; frame < 2000 && calls.empty(); ++frame)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Frame();
    }
    EXPECT_EQ(calls, "loaded(deck)");
    EXPECT_EQ(m_Delayed->GetScheduledCount(), 0u);

    // Stopping the coroutines ends the wait too.
    calls.clear();
    host->StartCoroutine(TextLoader::LoadText(Text("file://" + m_Root + "/level.txt"), loaded, nullptr));
    host->StopAllCoroutines();
    EXPECT_EQ(m_Delayed->GetScheduledCount(), 0u);
    Frames(3);
    EXPECT_EQ(calls, "");
}
} // namespace
} // namespace local_file_store_tests
