/*
 * Runs language-code lookup, the backup attribute of a file and system font lookup against the
 * real host. Whatever depends on the machine is either checked loosely or skipped, so a missing
 * font or a file system without user attributes does not count as a failure.
 */
#include "Runtime/Misc/PlatformServices.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{

TEST(PlatformServices, LanguageCodesMatchExactlyThenByTheirFirstTwoLetters)
{
    // "zh-Hans" matches exactly and gives 40, while "zh-Hans-CN" has no exact match, falls back to
    // "zh" and gives 6. Empty, null and unmatched codes give 42.
    const std::pair<const char*, int> cases[] = {
        {"en-GB", 10}, {"zh-TW", 6},  {"zh-Hans-CN", 6}, {"zh-Hans", 40}, {"zh-HK", 41}, {"pt-BR", 28},
        {"xx", 42},    {"sr", 31},    {"nb-NO", 26},     {"iw", 17},      {"", 42},      {nullptr, 42},
    };
    for (const auto& [code, language] : cases)
        EXPECT_EQ(LanguageFromCode(code), language) << (code != nullptr ? code : "(null)");
    // The host's language is not known here, so only its range and a stable second answer are
    // checked.
    const int system = GetEngineSystemLanguage();
    EXPECT_TRUE(system >= 0 && system <= 42);
    EXPECT_EQ(GetEngineSystemLanguage(), system);
}

TEST(PlatformServices, BackupFlagsChangeOnlyForTheBackupBits)
{
    char folder[] = "/tmp/mirel-backup-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/save.dat";
    std::ofstream(file) << "x";
    // Probes with a harmless attribute first, because some temporary file systems refuse user
    // attributes.
    if (setxattr(file.c_str(), "user.probe", "1", 1, 0) != 0)
    {
        std::remove(file.c_str());
        rmdir(folder);
        GTEST_SKIP() << "the temporary folder keeps no user attributes";
    }
    char value[4];
    // getxattr returns the value's size, or -1 when the attribute is absent, so exactly one stored
    // byte means excluded.
    const auto excluded = [&] { return getxattr(file.c_str(), "user.com.apple.MobileBackup", value, sizeof(value)) == 1; };

    EXPECT_TRUE(SetFileBackupFlags(file.c_str(), 1u << 2, 1u << 2)); // other bits: nothing to do
    EXPECT_FALSE(excluded());
    EXPECT_TRUE(SetFileBackupFlags(file.c_str(), 1u << 0, 0)); // clearing bit 0 alone changes nothing
    EXPECT_TRUE(SetFileBackupFlags(file.c_str(), 1u << 0, 1u << 0));
    EXPECT_TRUE(excluded());
    EXPECT_TRUE(SetFileBackupFlags(file.c_str(), 1u << 3, 0)); // bit 3 clears
    EXPECT_FALSE(excluded());
    EXPECT_TRUE(SetFileBackupFlags(file.c_str(), 1u << 3, 1u << 3));
    EXPECT_TRUE(excluded());
    EXPECT_FALSE(SetFileBackupFlags((std::string(folder) + "/missing").c_str(), 1u << 0, 1u << 0));
    std::remove(file.c_str());
    rmdir(folder);
}

TEST(PlatformServices, SystemFontsOrTheEmptyRecord)
{
    // An unknown family must give an empty record, not a substitute font.
    const SystemFontInfo none = FindSystemFont("No Such Family Anywhere", true, 0);
    EXPECT_TRUE(none.path.empty() && none.name.empty() && none.familyName.empty() && none.styleName.empty());
    EXPECT_FALSE(none.bold || none.italic);
    const SystemFontInfo font = FindSystemFont("DejaVu Sans", true, 0);
    if (font.path.empty())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    EXPECT_TRUE(font.bold);
    EXPECT_EQ(access(font.path.c_str(), R_OK), 0) << font.path.c_str();
    ASSERT_NE(GetFallbackFontFamilies(), nullptr);
    EXPECT_NE(GetFallbackFontFamilies()[0], nullptr);
}

} // namespace
