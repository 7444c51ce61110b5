/*
 * Exercises the script runtime's streams, files, encodings, regular expressions and identifiers
 * through the same managed calls a script would make. Small helpers turn C++ strings and byte
 * lists into managed objects and back, so results can be compared with plain literals. Each test
 * runs on a fixture that opens the test assembly and makes a fresh temporary folder, which is
 * removed afterwards. Error cases go through RaisedClass and compare the name of the raised class,
 * so an error of another class fails the test just as no error does. Within a test the steps build
 * on each other: files, positions and cached state left by one line are what the next ones check.
 */
#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Platform/ScriptRuntime/Text/ManagedEncoding.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/System/ManagedGuid.h"
#include "Platform/ScriptRuntime/System/ManagedIO.h"
#include "Platform/ScriptRuntime/Text/ManagedRegex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Mirel::ScriptRuntime;

namespace
{
using System::IO::ByteArray;
using TestGame::RaisedClass;

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str(), text.size()));
}

// Copies element by element into a new managed array. An empty list gives an array of length 0,
// not a null reference.
Ref<ByteArray> Bytes(const std::vector<uint8_t>& values)
{
    Ref<ByteArray> bytes = ByteArray::New(static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        bytes->Data()[i] = values[i];
    return bytes;
}

// Takes a copy, so the result does not follow later writes to the managed array, and vector
// equality compares length and content in one step.
std::vector<uint8_t> Values(const Ref<ByteArray>& bytes)
{
    return std::vector<uint8_t>(bytes->Data(), bytes->Data() + bytes->GetLength());
}

class CoreIO : public testing::Test
{
protected:
    void SetUp() override
    {
        TestGame::OpenTestAssembly();
        // mkdtemp overwrites the trailing X characters in place, so this has to be a writable
        // array and not a pointer to a literal. The finished name is read back from it below.
        char pattern[] = "/tmp/mirel-io-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }
    // remove_all deletes symbolic links themselves and does not follow them, so the links some
    // tests make to a device or a folder leave their targets alone.
    void TearDown() override { std::filesystem::remove_all(m_Root); }
    std::string At(const std::string& name) const { return m_Root + "/" + name; }

    std::string m_Root;
};
} // namespace

TEST_F(CoreIO, MemoryStreamGrowsReadsAndSeeksAsTheClassLibraryDoes)
{
    Ref<System::IO::MemoryStream> stream = New<System::IO::MemoryStream>();
    // Offset 1 and count 3 select 2, 3, 4 from the source. The offset applies to the array, not to
    // the stream, which is why length and position both end at 3.
    stream->Write(Bytes({1, 2, 3, 4}), 1, 3);
    EXPECT_EQ(stream->get_Length(), 3);
    EXPECT_EQ(stream->get_Position(), 3);
    // A write past the end leaves a gap of zeros.
    stream->set_Position(5);
    // Position 5 is two past the end at 3. The byte lands at index 5, indexes 3 and 4 become
    // zeros, and the length is 6.
    stream->WriteByte(9);
    EXPECT_EQ(Values(stream->ToArray()), (std::vector<uint8_t>{2, 3, 4, 0, 0, 9}));
    // Two bytes before the end of 6 is position 4. The first read asks for 4 bytes and gets the 2
    // that remain; at the end, Read answers 0 and ReadByte answers -1 instead of raising.
    stream->Seek(-2, System::IO::SeekOrigin::End);
    Ref<ByteArray> into = ByteArray::New(4);
    EXPECT_EQ(stream->Read(into, 0, 4), 2);
    EXPECT_EQ(stream->Read(into, 0, 4), 0);
    EXPECT_EQ(stream->ReadByte(), -1);
    EXPECT_EQ(RaisedClass([&] { stream->Seek(-1, System::IO::SeekOrigin::Begin); }), "IOException");
    // Offset 3 plus count 2 reaches 5 in an array of 4. Each value is valid alone, so the pair is
    // reported as ArgumentException, while the negative offset below is out of range by itself.
    EXPECT_EQ(RaisedClass([&] { stream->Read(into, 3, 2); }), "ArgumentException");
    EXPECT_EQ(RaisedClass([&] { stream->Read(nullptr, 0, 0); }), "ArgumentNullException");
    EXPECT_EQ(RaisedClass([&] { stream->Write(into, -1, 1); }), "ArgumentOutOfRangeException");
    stream->Dispose();
    EXPECT_EQ(RaisedClass([&] { stream->get_Length(); }), "ObjectDisposedException");
    // ToArray still works after Dispose, unlike get_Length, so the written bytes can be collected
    // from a closed stream.
    EXPECT_EQ(stream->ToArray()->GetLength(), 6);

    // Over a given array it writes in place and never grows.
    Ref<ByteArray> fixed = Bytes({0, 0});
    Ref<System::IO::MemoryStream> over = New<System::IO::MemoryStream>(fixed);
    over->WriteByte(7);
    EXPECT_EQ(fixed->Data()[0], 7);
    // This fills the second and last place. The next write would need a third byte, which a stream
    // over a given array has to refuse.
    over->WriteByte(8);
    EXPECT_EQ(RaisedClass([&] { over->WriteByte(9); }), "NotSupportedException");
}

TEST_F(CoreIO, FilesAndFoldersRoundTripAndReportMissingPaths)
{
    using System::IO::Directory;
    using System::IO::File;
    const Ref<System::String> folder = Text(At("a/b"));
    Directory::CreateDirectory(folder);
    // Creating a folder that is already there succeeds quietly.
    Directory::CreateDirectory(folder);
    EXPECT_TRUE(Directory::Exists(folder));
    const Ref<System::String> file = Text(At("a/b/f.bin"));
    EXPECT_FALSE(File::Exists(file));
    File::WriteAllBytes(file, Bytes({5, 6, 7}));
    EXPECT_TRUE(File::Exists(file));
    EXPECT_FALSE(File::Exists(folder));
    EXPECT_FALSE(Directory::Exists(file));
    EXPECT_EQ(Values(File::ReadAllBytes(file)), (std::vector<uint8_t>{5, 6, 7}));

    // The class depends on which part of the path is missing. Folder a exists, so a/none is a
    // missing file; none does not exist, so none/x is a missing directory, for reading and writing
    // alike.
    EXPECT_EQ(RaisedClass([&] { File::ReadAllBytes(Text(At("a/none"))); }), "FileNotFoundException");
    EXPECT_EQ(RaisedClass([&] { File::ReadAllBytes(Text(At("none/x"))); }), "DirectoryNotFoundException");
    EXPECT_EQ(RaisedClass([&] { File::WriteAllBytes(Text(At("none/x")), Bytes({})); }), "DirectoryNotFoundException");
    EXPECT_EQ(RaisedClass([&] { File::ReadAllBytes(folder); }), "UnauthorizedAccessException");
    EXPECT_EQ(RaisedClass([&] { File::ReadAllBytes(nullptr); }), "ArgumentNullException");
    EXPECT_EQ(RaisedClass([&] { File::ReadAllBytes(Text("")); }), "ArgumentException");
    // Folder a still holds b, so a plain Delete refuses it. The refusal must leave the tree
    // untouched, because the steps below go on using a/b.
    EXPECT_EQ(RaisedClass([&] { Directory::Delete(Text(At("a"))); }), "IOException");
    // A file in the way of a folder.
    EXPECT_EQ(RaisedClass([&] { Directory::CreateDirectory(Text(At("a/b/f.bin/c"))); }), "IOException");

    // Move refuses an existing target unless asked to replace it.
    const Ref<System::String> other = Text(At("a/b/g.bin"));
    File::WriteAllBytes(other, Bytes({1}));
    // The refused move must leave both files in place: the next line moves the same source again,
    // and the target then changes from 5, 6, 7 to 1.
    EXPECT_EQ(RaisedClass([&] { File::Move(other, file); }), "IOException");
    File::Move(other, file, true);
    EXPECT_FALSE(File::Exists(other));
    EXPECT_EQ(Values(File::ReadAllBytes(file)), (std::vector<uint8_t>{1}));

    File::Delete(file);
    // Deleting a file that is already gone is no error as long as its folder exists; a missing
    // folder on the way does raise.
    File::Delete(file);
    EXPECT_EQ(RaisedClass([&] { File::Delete(Text(At("none/x"))); }), "DirectoryNotFoundException");
    // Works without a recursive flag because the folder is empty by now: g.bin was moved onto
    // f.bin, and f.bin was deleted.
    Directory::Delete(folder);
    EXPECT_FALSE(Directory::Exists(folder));
    EXPECT_EQ(RaisedClass([&] { Directory::Delete(folder); }), "DirectoryNotFoundException");
}

// A file's information is what it was at the last look: growth and removal show after Refresh,
// and the length of no file raises.
TEST_F(CoreIO, FileInfoKeepsWhatItSawUntilRefreshed)
{
    using System::IO::File;
    using System::IO::FileInfo;
    const Ref<System::String> path = Text(At("f.bin"));
    File::WriteAllBytes(path, Bytes({1, 2, 3}));
    Ref<FileInfo> info = New<FileInfo>(path);
    // Asking here makes sure the first look happens while the file has 3 bytes. Without it, the 3
    // expected after the file has grown could depend on when the object first looks.
    EXPECT_TRUE(info->get_Exists());
    File::WriteAllBytes(path, Bytes({1, 2, 3, 4, 5}));
    EXPECT_EQ(info->get_Length(), 3);
    info->Refresh();
    EXPECT_EQ(info->get_Length(), 5);
    File::Delete(path);
    // The file is gone from disk, yet the length from the last look still answers. The error for a
    // missing file appears after the next Refresh.
    EXPECT_EQ(info->get_Length(), 5);
    info->Refresh();
    EXPECT_FALSE(info->get_Exists());
    EXPECT_EQ(RaisedClass([&] { info->get_Length(); }), "FileNotFoundException");
    // A folder does not count as an existing file, and asking for its length gives the same error
    // as a path with nothing there.
    EXPECT_FALSE(New<FileInfo>(Text(m_Root))->get_Exists());
    EXPECT_EQ(RaisedClass([&] { New<FileInfo>(Text(m_Root))->get_Length(); }), "FileNotFoundException");
    EXPECT_EQ(RaisedClass([&] { New<FileInfo>(Ref<System::String>()); }), "ArgumentNullException");
    EXPECT_EQ(RaisedClass([&] { New<FileInfo>(Text("")); }), "ArgumentException");
}

// What is not a plain file is refused at once, named in the error: a FIFO without a writer would
// block the open for ever, and a device reads without end. A reader stuck on the FIFO is let go
// after two seconds by opening its other end, so the fault fails the test instead of hanging it.
TEST_F(CoreIO, ReadsRefuseWhatIsNotAPlainFileWithoutWaiting)
{
    using System::IO::File;
    const std::string fifo = At("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zeroLink = At("zero");
    // The device is reached through a link, so a check that looks at the link itself and not at
    // its target would not be enough.
    std::filesystem::create_symlink("/dev/zero", zeroLink);
    for (const std::string& path : {fifo, zeroLink})
    {
        for (bool asText : {false, true})
        {
            SCOPED_TRACE(path + (asText ? " as text" : " as bytes"));
            // Written by the test thread and read by the helper thread, hence atomic.
            std::atomic<bool> done{false};
            std::thread release([&] {
                // 200 waits of 10 ms make the two seconds. Once the read has returned, the loop
                // ends at its next check, so a passing case costs about one wait.
                for (int waited = 0; waited < 200 && !done; ++waited)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                // With O_NONBLOCK, opening a FIFO for writing fails at once if no reader has it
                // open, so the helper itself cannot hang. If a reader is waiting, the open
                // succeeds and lets it go on, and the close then gives it end of file.
                const int writer = done ? -1 : ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    ::close(writer);
            });
            std::string raised;
            std::string message;
            try
            {
                if (asText)
                    File::ReadAllText(Text(path));
                else
                    File::ReadAllBytes(Text(path));
            }
            catch (const ManagedException& failure)
            {
                raised = failure.GetException()->GetRuntimeClass()->name;
                message = ToUTF8(failure.GetException()->get_Message().Get());
            }
            done = true;
            // The helper holds references to locals of this loop pass and must end before they do.
            // Destroying a thread that is still joinable would also terminate the process.
            release.join();
            EXPECT_EQ(raised, "IOException");
            EXPECT_EQ(message, "The file '" + path + "' is not a regular file.");
        }
    }
}

TEST_F(CoreIO, FileStreamModesAndTheDurableFlush)
{
    using System::IO::FileAccess;
    using System::IO::FileMode;
    const Ref<System::String> path = Text(At("s.bin"));
    Ref<System::IO::FileStream> stream = New<System::IO::FileStream>(path, FileMode::CreateNew, FileAccess::Write);
    stream->Write(Bytes({1, 2, 3}), 0, 3);
    stream->Flush(true);
    EXPECT_EQ(stream->get_Length(), 3);
    EXPECT_FALSE(stream->get_CanRead());
    stream->Dispose();
    // A second Dispose is harmless.
    stream->Dispose();
    EXPECT_EQ(RaisedClass([&] { stream->Write(Bytes({1}), 0, 1); }), "ObjectDisposedException");
    // CreateNew insists on making the file, and the stream above has already made this one.
    EXPECT_EQ(RaisedClass([&] { New<System::IO::FileStream>(path, FileMode::CreateNew, FileAccess::Write); }),
              "IOException");
    EXPECT_EQ(RaisedClass([&] { New<System::IO::FileStream>(Text(At("none")), FileMode::Open); }),
              "FileNotFoundException");

    // Append starts at the end of the 3 bytes already written, so the file holds 4 afterwards. The
    // read below asks for 8 and gets those 4.
    Ref<System::IO::FileStream> append = New<System::IO::FileStream>(path, FileMode::Append);
    append->Write(Bytes({4}), 0, 1);
    append->Dispose();
    Ref<System::IO::FileStream> read = New<System::IO::FileStream>(path, FileMode::Open);
    Ref<ByteArray> into = ByteArray::New(8);
    EXPECT_EQ(read->Read(into, 0, 8), 4);
    // Opened with FileMode::Open and no access argument, the stream is read-only here, so writing
    // is refused as unsupported.
    EXPECT_EQ(RaisedClass([&] { read->Write(into, 0, 1); }), "NotSupportedException");
    read->Dispose();
    FlushDirectory(Text(m_Root));
    EXPECT_EQ(RaisedClass([&] { FlushDirectory(Text(At("none"))); }), "DirectoryNotFoundException");
}

TEST_F(CoreIO, RealPathResolvesLinksAndDotsAndIsNullForMissingPaths)
{
    std::filesystem::create_directories(At("real/inner"));
    std::filesystem::create_directory_symlink(At("real"), At("link"));
    // The expected path goes through canonical as well, because the temporary folder may itself be
    // reached through a link on some systems.
    EXPECT_EQ(RealPath(Text(At("link/inner/../inner")))->ToUTF8(),
              std::filesystem::canonical(At("real/inner")).string());
    EXPECT_TRUE(RealPath(Text(At("link/none"))).IsNull());
    EXPECT_TRUE(RealPath(nullptr).IsNull());
}

TEST_F(CoreIO, ReadAllTextFollowsTheByteOrderMark)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        std::u16string text;
    };
    // Without a mark the bytes are read as UTF-8. A mark selects the encoding and is dropped from
    // the text: after FF FE the pair 3A 04 is low byte first and gives U+043A, while after FE FF
    // the pair 00 61 is high byte first and gives a.
    const Case cases[] = {
        {{}, u""},
        {{'h', 0xC3, 0xA9}, u"h\u00e9"},
        {{0xEF, 0xBB, 0xBF, 'a'}, u"a"},
        {{0xFF, 0xFE, 'a', 0, 0x3A, 0x04}, u"a\u043a"},
        {{0xFE, 0xFF, 0, 'a'}, u"a"},
        // A malformed byte is replaced, not refused.
        {{'a', 0xFF, 'b'}, u"a\ufffdb"},
    };
    for (const Case& c : cases)
    {
        const Ref<System::String> path = Text(At("t.txt"));
        // All cases share one path, so each write has to replace the old content entirely. The
        // 4-byte case follows one of 6 bytes, and leftovers would show up in its text.
        System::IO::File::WriteAllBytes(path, Bytes(c.bytes));
        Ref<System::String> text = System::IO::File::ReadAllText(path);
        EXPECT_EQ(std::u16string(&text->m_FirstChar, text->get_Length()), c.text);
    }
}

TEST_F(CoreIO, EncodingsRoundTripAndTheThrowingUtf8RefusesMalformedBytes)
{
    using System::Text::Encoding;
    const char16_t units[] = u"A\u00e9\u4e2d\U0001F600";
    // Five units but four characters, since U+1F600 takes a surrogate pair. They need 1, 2, 3 and
    // 4 bytes in UTF-8 and two bytes per unit, 10 in all, in UTF-16.
    Ref<System::String> text(System::String::NewUTF16(units, 5));
    Ref<ByteArray> utf8 = Encoding::get_UTF8()->GetBytes(text);
    EXPECT_EQ(utf8->GetLength(), 1 + 2 + 3 + 4);
    EXPECT_TRUE(System::String::Equals(Encoding::get_UTF8()->GetString(utf8), text));
    Ref<ByteArray> utf16 = Encoding::get_Unicode()->GetBytes(text);
    EXPECT_EQ(Values(utf16).size(), 10u);
    EXPECT_EQ(utf16->Data()[0], 'A');
    EXPECT_EQ(utf16->Data()[1], 0);
    EXPECT_TRUE(System::String::Equals(Encoding::get_Unicode()->GetString(utf16), text));
    // The odd last byte is half a unit. It is not dropped but counts as one more character after
    // the a.
    EXPECT_EQ(Encoding::get_Unicode()->GetString(Bytes({'a', 0, 'b'}))->get_Length(), 2);
    EXPECT_EQ(Values(Encoding::get_UTF8()->GetPreamble()), (std::vector<uint8_t>{0xEF, 0xBB, 0xBF}));

    // The first flag controls the preamble and the second whether malformed input raises. Both
    // objects get the same bytes below, so the second flag alone accounts for the difference.
    Ref<System::Text::UTF8Encoding> lenient = New<System::Text::UTF8Encoding>(false, false);
    Ref<System::Text::UTF8Encoding> strict = New<System::Text::UTF8Encoding>(false, true);
    EXPECT_EQ(lenient->GetPreamble()->GetLength(), 0);
    // In order: a byte that never occurs in UTF-8, a two-byte lead with nothing after it, a
    // three-byte sequence cut short, and a continuation byte with no lead.
    const std::vector<uint8_t> malformed[] = {{0xFF}, {0xC3}, {0xE4, 0xB8}, {0x80, 'a'}};
    for (const std::vector<uint8_t>& bytes : malformed)
    {
        EXPECT_EQ(lenient->GetString(Bytes(bytes))->get_Chars(0), 0xFFFD);
        EXPECT_EQ(RaisedClass([&] { strict->GetString(Bytes(bytes)); }), "ArgumentException");
    }
    // Index 1 plus count 2 passes the end of a 2-byte array. Here that is
    // ArgumentOutOfRangeException, whereas the stream's Read reports the same kind of overrun as
    // ArgumentException.
    EXPECT_EQ(RaisedClass([&] { lenient->GetString(Bytes({1, 2}), 1, 2); }), "ArgumentOutOfRangeException");
}

TEST_F(CoreIO, AsciiReplacesWhatItCannotHoldAndCharsetNamesFindTheirEncodings)
{
    using System::Text::Encoding;
    const char16_t units[] = u"A\u00e9\U0001F600~";
    Ref<ByteArray> ascii = Encoding::get_ASCII()->GetBytes(Ref<System::String>(System::String::NewUTF16(units, 5)));
    // A surrogate pair is one character, replaced once.
    EXPECT_EQ(Values(ascii), (std::vector<uint8_t>{'A', '?', '?', '~'}));
    // Decoding replaces each byte above 0x7F by a question mark, so two such bytes give two marks.
    EXPECT_EQ(Encoding::get_ASCII()->GetString(Bytes({'a', 0x80, 0xFF}))->ToUTF8(), "a??");
    EXPECT_EQ(Encoding::get_ASCII()->GetPreamble()->GetLength(), 0);
    EXPECT_EQ(Encoding::get_ASCII()->get_CodePage(), 20127);

    struct Case
    {
        const char* name;
        const char* webName;
    };
    // Names match without regard to case, and aliases lead to one encoding: ASCII reports
    // us-ascii, and Unicode reports utf-16.
    const Case cases[] = {{"UTF-8", "utf-8"}, {"us-ascii", "us-ascii"}, {"ASCII", "us-ascii"},
                          {"utf-16", "utf-16"}, {"Unicode", "utf-16"}};
    for (const Case& c : cases)
        EXPECT_EQ(Encoding::GetEncoding(System::String::New(c.name))->get_WebName()->ToUTF8(), c.webName) << c.name;
    EXPECT_EQ(RaisedClass([] { Encoding::GetEncoding(System::String::New("latin-9")); }), "ArgumentException");
    EXPECT_EQ(RaisedClass([] { Encoding::GetEncoding(System::String::New("")); }), "ArgumentException");
    EXPECT_EQ(RaisedClass([] { Encoding::GetEncoding(Ref<System::String>()); }), "ArgumentNullException");
}

TEST_F(CoreIO, RegexFindsTheFirstMatchInUnitsAndRefusesBadPatterns)
{
    using System::Text::RegularExpressions::Regex;
    // After C++ escaping, the class holds a slash and a backslash. The greedy part runs to the
    // last separator of either kind, leaving the folder part of a path.
    Ref<Regex> directory = New<Regex>(Text("^.*[/\\\\]"));
    Ref<System::Text::RegularExpressions::Match> match = directory->Match(Text("a/\u00e9\\b/c.txt"));
    ASSERT_TRUE(match->get_Success());
    EXPECT_EQ(match->get_Index(), 0);
    // Counted in UTF-16 units: a, slash, é, backslash, b, slash make 6. A count of UTF-8 bytes
    // would give 7, because é takes two.
    EXPECT_EQ(match->get_Length(), 6);
    EXPECT_EQ(match->get_Value()->ToUTF8(), "a/\u00e9\\b/");
    EXPECT_FALSE(directory->IsMatch(Text("plain")));
    // A failed match is still an object, with a value of length 0, so callers can read it without
    // a null check.
    EXPECT_EQ(directory->Match(Text("plain"))->get_Value()->get_Length(), 0);
    EXPECT_TRUE(Regex::IsMatch(Text("x.tar.gz"), Text("\\.[^.]*$")));
    // The pattern allows no further dot before the end, so the match is .gz at index 5 and not
    // .tar.gz at index 1.
    EXPECT_EQ(Regex::Match(Text("x.tar.gz"), Text("\\.[^.]*$"))->get_Index(), 5);
    // A bad pattern is refused on construction, before any text is matched.
    EXPECT_EQ(RaisedClass([] { New<Regex>(Text("(")); }), "ArgumentException");
    EXPECT_EQ(RaisedClass([&] { directory->Match(nullptr); }), "ArgumentNullException");
}

TEST_F(CoreIO, NewGuidIsARandomVersionFourIdentifierInItsTextForm)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        const std::string text = System::Guid::NewGuid().ToString()->ToUTF8();
        ASSERT_EQ(text.size(), 36u);
        // The 36 characters are 32 hex digits in groups of 8, 4, 4, 4 and 12, with hyphens at
        // these four places.
        for (size_t at : {8u, 13u, 18u, 23u})
            EXPECT_EQ(text[at], '-');
        // Index 14 opens the third group and holds the version digit. Index 19 opens the fourth,
        // where the two fixed variant bits leave 8, 9, a or b.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef-"), std::string::npos);
        seen.insert(text);
    }
    // A set keeps one copy of equal texts, so a single repeat among the 64 would make it smaller.
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(System::Guid::get_Empty().ToString()->ToUTF8(), "00000000-0000-0000-0000-000000000000");
}
