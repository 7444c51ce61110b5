/*
 * Checks the facts the player reports about its device: folders, language, names, identifiers,
 * processor count, model tables and the backup flag. Several of these are cached after the first
 * call, so a test that changes their source has to reset the caches before it asks and again when
 * it is done. Environment variables go through a scoped helper that does both, while the machine
 * id file and the processor query are replaced through testing hooks and put back by hand.
 * Expected values come from fixed tables or from asking the system directly.
 */
#include "Platform/Host/Device/DeviceInfo.h"
#include "Platform/Host/Device/DeviceInfoTesting.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/utsname.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Mirel::Host;
namespace fs = std::filesystem;

namespace
{

// Sets the variables for the test's lifetime (nullopt unsets one), restores them afterwards and
// drops the cached facts on both sides, so that every test sees the environment it describes.
class ScopedEnvironment
{
public:
    // Names must not repeat: the destructor restores in the order of saving, so for a name listed
    // twice the first value set here would remain instead of the original.
    ScopedEnvironment(std::initializer_list<std::pair<const char*, std::optional<std::string>>> values)
    {
        for (const auto& [name, value] : values)
        {
            const char* old = std::getenv(name);
            // The old value is copied at once, since the pointer from getenv may no longer be
            // valid after the setenv below.
            m_Saved.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
        // Comes after the last variable is set, so that no fact computed from a half-changed
        // environment stays cached.
        ResetDeviceInfoCachesForTesting();
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_Saved)
        {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // Without this, facts computed from the test's values would outlive the variables and
        // reach the next test.
        ResetDeviceInfoCachesForTesting();
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_Saved;
};

// Makes a uniquely named folder and deletes it with everything in it on destruction. Declare it
// before a ScopedEnvironment that points into it, so that the environment is restored before the
// folder goes.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        // mkdtemp replaces the X characters in place, hence a local, writable string.
        std::string pattern = (fs::temp_directory_path() / "device-info-XXXXXX").string();
        m_Path = mkdtemp(pattern.data());
    }
    ~TemporaryFolder() { fs::remove_all(m_Path); }
    // Only joins the names; nothing is created on disk.
    std::string operator/(const char* leaf) const { return (m_Path / leaf).string(); }

private:
    fs::path m_Path;
};

// Lets a test compare and print C strings that may be null, as building a std::string from a null
// pointer is undefined. Two nulls compare equal, and a null differs from any other expected text
// except "(null)" itself.
std::string Text(const char* text)
{
    return text != nullptr ? text : "(null)";
}

// Upper-case UUID text of a random (version 4, RFC 4122 variant) identifier.
bool IsVersion4UuidText(const std::string& text)
{
    // 32 hex digits and 4 dashes, grouped 8-4-4-4-12.
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        // At a dash position only '-' passes; elsewhere only 0-9 and A-F do, so lower-case text is
        // rejected.
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    // Index 14 holds the version digit and index 19 the variant. strchr would also match a zero
    // byte, but the loop has already ruled that out.
    return text[14] == '4' && std::strchr("89AB", text[19]) != nullptr;
}

} // namespace

TEST(DeviceFolders, ComeFromXdgFoldersWithHomeFallbacksAndExist)
{
    TemporaryFolder root;
    const std::string home = root / "home";
    const std::string data = root / "data";
    const std::string cache = root / "cache";
    struct Case
    {
        // An unset optional means that the variable is removed for the case, not left as the
        // machine has it.
        std::optional<std::string> dataHome, cacheHome;
        std::string documents, library, caches;
    };
    // The last row shows that trailing slashes are dropped: "data//" leads to
    // "data/Mirel/Documents" with single slashes.
    const Case cases[] = {
        {data, cache, data + "/Mirel/Documents", data + "/Mirel/Library", cache + "/Mirel"},
        {std::nullopt, std::nullopt, home + "/.local/share/Mirel/Documents", home + "/.local/share/Mirel/Library",
         home + "/.cache/Mirel"},
        // Relative values are not XDG folders: a working-directory-dependent save location would
        // move with wherever the player was started from.
        {"relative/data", "", home + "/.local/share/Mirel/Documents", home + "/.local/share/Mirel/Library",
         home + "/.cache/Mirel"},
        {data + "//", cache + "/", data + "/Mirel/Documents", data + "/Mirel/Library", cache + "/Mirel"},
    };
    for (const Case& c : cases)
    {
        // Lives for one pass of the loop, so the caches are dropped between cases and each one
        // computes its folders anew.
        ScopedEnvironment environment {{"HOME", home}, {"XDG_DATA_HOME", c.dataHome}, {"XDG_CACHE_HOME", c.cacheHome}};
        EXPECT_EQ(Text(GetDocumentsPath()), c.documents);
        EXPECT_EQ(Text(GetLibraryPath()), c.library);
        EXPECT_EQ(Text(GetCachesPath()), c.caches);
        // The test creates none of these folders itself; asking for a path is what makes it.
        for (const std::string& folder : {c.documents, c.library, c.caches})
            EXPECT_TRUE(fs::is_directory(folder)) << folder;
    }
}

TEST(DeviceFolders, AreKeptOnceKnown)
{
    TemporaryFolder root;
    ScopedEnvironment environment {{"XDG_DATA_HOME", root / "first"}};
    const char* first = GetDocumentsPath();
    // Set directly and not through a ScopedEnvironment, which would drop the caches. The outer one
    // still restores the variable at the end.
    setenv("XDG_DATA_HOME", (root / "second").c_str(), 1);
    // Compares pointers, not text: a caller may hold on to the first result while others ask
    // again.
    EXPECT_EQ(GetDocumentsPath(), first);
    EXPECT_EQ(Text(first), root / "first/Mirel/Documents");
}

TEST(DeviceFolders, BundleIsTheExecutablesFolder)
{
    // On Linux this link names the running binary, so the expected folder does not depend on the
    // working directory.
    EXPECT_EQ(Text(GetBundlePath()), fs::read_symlink("/proc/self/exe").parent_path().string());
}

TEST(DeviceLanguage, IsATagFromTheLocaleVariables)
{
    struct Case { std::optional<std::string> all, messages, lang; const char* expected; };
    // The encoding after '.' and the modifier after '@' are cut off, then the region is
    // upper-cased: "pt_br.utf8" becomes "pt_br" and then "pt-BR". A region may also be three
    // digits, as in 419. A malformed region such as JPX is dropped and the language kept, but a
    // malformed language such as "e1" gives no tag at all.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "en_GB.UTF-8", "en-GB"},
        {std::nullopt, std::nullopt, "fr_FR@euro", "fr-FR"},
        {std::nullopt, std::nullopt, "de", "de"},
        {std::nullopt, std::nullopt, "pt_br.utf8", "pt-BR"},
        {std::nullopt, std::nullopt, "es_419.UTF-8", "es-419"},
        {std::nullopt, std::nullopt, "ast_ES", "ast-ES"},
        {std::nullopt, std::nullopt, "ja_JPX", "ja"},
        {std::nullopt, std::nullopt, "C", nullptr},
        {std::nullopt, std::nullopt, "C.UTF-8", nullptr},
        {std::nullopt, std::nullopt, "POSIX", nullptr},
        {std::nullopt, std::nullopt, "", nullptr},
        {std::nullopt, std::nullopt, "e1_GB", nullptr},
        {std::nullopt, std::nullopt, std::nullopt, nullptr},
        // The POSIX precedence: LC_ALL, then LC_MESSAGES, then LANG.
        {"it_IT.UTF-8", "ko_KR", "en_US", "it-IT"},
        {"", "ko_KR.UTF-8", "en_US", "ko-KR"},
    };
    for (const Case& c : cases)
    {
        // Sets or clears all three variables in every case, so the locale of the machine running
        // the test cannot leak in.
        ScopedEnvironment environment {{"LC_ALL", c.all}, {"LC_MESSAGES", c.messages}, {"LANG", c.lang}};
        EXPECT_EQ(Text(GetSystemLanguage()), Text(c.expected)) << Text(c.lang ? c.lang->c_str() : nullptr);
    }
}

TEST(DeviceNames, ComeFromUname)
{
    utsname names {};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(Text(GetDeviceName()), names.nodename);
    EXPECT_EQ(Text(GetSystemName()), names.sysname);
    EXPECT_EQ(Text(GetSystemVersion()), names.release);
    EXPECT_EQ(Text(GetDeviceModel()), names.machine);
    EXPECT_EQ(GetOperatingSystemText(), std::string(names.sysname) + " " + names.release);
    // A desktop model is none of the phone families.
    EXPECT_EQ(GetDeviceGeneration(), 0);
    EXPECT_EQ(GetScreenDPI(), 0.0f);
    EXPECT_FALSE(IsIPadPro());
}

TEST(DeviceIdentifiers, VendorIdentifierIsAStableKeyedHashOfTheMachineId)
{
    TemporaryFolder root;
    const std::string machineIdPath = root / "machine-id";
    // Writes the machine id file, drops the caches and asks again, so each call derives the
    // identifier from the file and not from an earlier answer. A refused id comes back as
    // "(null)".
    const auto identifierFor = [&](const std::string& contents) -> std::string {
        std::ofstream(machineIdPath, std::ios::trunc) << contents;
        ResetDeviceInfoCachesForTesting();
        SetMachineIdPathForTesting(machineIdPath.c_str());
        return Text(GetVendorIdentifier());
    };

    const std::string rawId = "0123456789abcdef0123456789abcdef";
    const std::string first = identifierFor(rawId + "\n");
    EXPECT_TRUE(IsVersion4UuidText(first)) << first;
    // The same machine keeps the identifier it had under every earlier version.
    EXPECT_EQ(first, "2BB1769E-FF99-45F7-ABA3-30C13666BEFF");
    EXPECT_EQ(identifierFor(rawId + "\n"), first);
    // The line's end is not part of the id: with and without it the result is the same.
    EXPECT_EQ(identifierFor(rawId), first);
    // Only the last digit differs, f against e, and that must be enough to change the identifier.
    EXPECT_NE(identifierFor("0123456789abcdef0123456789abcdee\n"), first);

    // The raw id shows nowhere in the identifier, in either case, with or without dashes.
    std::string compact = first;
    // Dashes and case are removed first, since either would hide a copied piece of the raw id from
    // the search below.
    std::erase(compact, '-');
    for (char& c : compact)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(compact.find(rawId.substr(0, 8)), std::string::npos);
    EXPECT_NE(compact, rawId);

    // Called for its effect only: the file still held the other id from the comparison above.
    identifierFor(rawId);
    EXPECT_STREQ(GetUniqueDeviceIdentifier(), GetVendorIdentifier());

    // What is not a machine id gives no identifier.
    for (const char* bad : {"", "uninitialized\n", "0123456789ABCDEF0123456789ABCDEF\n", "0123456789abcdef\n",
                            "0123456789abcdef0123456789abcdef00\n"})
        EXPECT_EQ(identifierFor(bad), "(null)") << bad;
    // A file that does not exist is treated like a bad id: no identifier, for the vendor and the
    // device alike.
    SetMachineIdPathForTesting((root / "missing").c_str());
    ResetDeviceInfoCachesForTesting();
    EXPECT_EQ(GetVendorIdentifier(), nullptr);
    EXPECT_EQ(GetUniqueDeviceIdentifier(), nullptr);

    // Clears the override and the cached result, so that later tests do not depend on this
    // temporary folder.
    SetMachineIdPathForTesting(nullptr);
    ResetDeviceInfoCachesForTesting();
}

TEST(DeviceIdentifiers, NoAdvertisingIdentifierOnThisPlatform)
{
    EXPECT_EQ(GetAdvertisingIdentifier(), nullptr);
    EXPECT_FALSE(IsAdvertisingTrackingEnabled());
}

namespace
{
// The query takes no arguments, so its answer and its call count have to live outside it. Tests
// set both before use.
int g_ProcessorQueries = 0;
int32_t g_ProcessorAnswer = 0;
int32_t CountingProcessorQuery()
{
    ++g_ProcessorQueries;
    return g_ProcessorAnswer;
}
}

TEST(DeviceProcessors, PositiveCountIsReadOnce)
{
    ResetDeviceInfoCachesForTesting();
    SetProcessorCountQueryForTesting(CountingProcessorQuery);
    g_ProcessorQueries = 0;
    g_ProcessorAnswer = -1;
    EXPECT_EQ(GetProcessorCount(), -1);
    EXPECT_EQ(GetProcessorCount(), -1);
    // A negative answer is passed on but not kept, so the two calls above made two queries.
    EXPECT_EQ(g_ProcessorQueries, 2);
    g_ProcessorAnswer = 6;
    EXPECT_EQ(GetProcessorCount(), 6);
    g_ProcessorAnswer = 12;
    // The answer is now 12, yet 6 is returned: the first positive count was kept. The total of 3
    // queries below confirms that nobody asked again.
    EXPECT_EQ(GetProcessorCount(), 6);
    EXPECT_EQ(g_ProcessorQueries, 3);

    // Null brings back the system's own query, and the reset drops the cached 6; otherwise the
    // comparison with sysconf would see the fake count.
    SetProcessorCountQueryForTesting(nullptr);
    ResetDeviceInfoCachesForTesting();
    EXPECT_EQ(GetProcessorCount(), static_cast<int32_t>(sysconf(_SC_NPROCESSORS_ONLN)));
}

TEST(DeviceTables, GenerationAndDotsPerInchOfModelIdentifiers)
{
    struct Case { const char* model; int32_t generation; float dpi; };
    // "iPhone2,10" must not be taken for "iPhone2,1": the number after the comma is read whole,
    // giving 10001 and not 3. In the last two rows the huge number lands with the highest iPhone5
    // models, 17, and the negative one with the lowest iPad4 models, 19.
    const Case cases[] = {
        {"iPhone2,1", 3, 163}, {"iPhone2,10", 10001, 326}, {"iPhone3,3", 8, 326}, {"iPhone4,1", 11, 326},
        {"iPhone5,2", 13, 326}, {"iPhone5,3", 17, 326}, {"iPhone6,2", 18, 326}, {"iPhone7,2", 21, 326},
        {"iPhone7,1", 22, 401}, {"iPhone8,1", 25, 326}, {"iPhone8,2", 26, 401}, {"iPhone8,4", 29, 326},
        {"iPhone9,3", 31, 326}, {"iPhone9,4", 32, 401}, {"iPod4,1", 9, 326}, {"iPod5,1", 14, 326},
        {"iPod7,1", 10003, 326}, {"iPad2,4", 10, 132}, {"iPad2,5", 15, 163}, {"iPad3,3", 12, 264},
        {"iPad3,4", 16, 264}, {"iPad4,1", 19, 264}, {"iPad4,4", 20, 326}, {"iPad4,7", 23, 326},
        {"iPad5,1", 28, 326}, {"iPad5,3", 24, 264}, {"iPad5,0", 10002, 264}, {"iPad6,7", 27, 264},
        {"iPad6,4", 30, 264}, {"iPad6,11", 10002, 264}, {"x86_64", 0, 0}, {"", 0, 0}, {nullptr, 0, 0},
        // A number too large for an int saturates instead of overflowing.
        {"iPhone5,99999999999999999999", 17, 326}, {"iPad4,-99999999999999999999", 19, 264},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetDeviceGenerationForModel(c.model), c.generation) << Text(c.model);
        // Looks up the expected generation, not the one returned above, so a mistake in one table
        // does not show as a failure of the other.
        EXPECT_EQ(GetScreenDPIForGeneration(c.generation), c.dpi) << Text(c.model);
    }
}

TEST(DeviceBackupFlag, SetsAndRemovesTheAttribute)
{
    TemporaryFolder root;
    const std::string file = root / "save.dat";
    std::ofstream(file) << "x";
    const char* name = "user.com.apple.MobileBackup";

    // The first call also finds out whether the file system supports user attributes. If it does
    // not, the test is skipped, and any other error fails it.
    if (!SetNoBackupFlagForPath(file.c_str(), true))
    {
        // errno has to be read before another call can change it.
        if (errno == ENOTSUP || errno == EOPNOTSUPP)
            GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
        FAIL() << std::strerror(errno);
    }
    unsigned char value[4] = {};
    // The size returned must be 1. The buffer is larger on purpose: a longer value would then show
    // as a wrong size and not as a range error.
    ASSERT_EQ(getxattr(file.c_str(), name, value, sizeof(value)), 1);
    EXPECT_EQ(value[0], 1);

    EXPECT_TRUE(SetNoBackupFlagForPath(file.c_str(), false));
    // -1 means that the attribute is gone, not merely set to zero.
    EXPECT_EQ(getxattr(file.c_str(), name, value, sizeof(value)), -1);
    // Removing a flag that is not there reports failure, so a caller cannot take false to mean
    // that the flag is still set.
    EXPECT_FALSE(SetNoBackupFlagForPath(file.c_str(), false));
    EXPECT_FALSE(SetNoBackupFlagForPath((root / "missing").c_str(), true));
    EXPECT_FALSE(SetNoBackupFlagForPath(nullptr, true));
}
