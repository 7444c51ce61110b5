#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/LanguageCodes.h"
#include "Runtime/Utilities/PlayerUtility.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

TEST(LanguageCodes, MapsSystemLanguageNumbers)
{
    struct Case
    {
        int language;
        const char* code;
    };
    const Case cases[] = {{0, "af"},  {6, "zh"}, {10, "en"}, {26, "no"}, {31, "hr"}, {34, "es"},
                          {39, "vi"}, {40, ""},  {42, ""},   {-1, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(SystemLanguageToCode(c.language), c.code) << c.language;
}

TEST(GUID, HexTexts)
{
    GUIDBytes guid{};
    for (int i = 0; i < 16; ++i)
        guid.bytes[i] = uint8_t(i * 17);
    // Words read little-endian, most significant digit first.
    EXPECT_STREQ(GUIDToHexWords(guid).c_str(), "3322110077665544bbaa9988ffeeddcc");
    EXPECT_STREQ(BytesToHex16(guid.bytes).c_str(), "00112233445566778899aabbccddeeff");
}

TEST(GUID, NewGUIDsAreRandomVersion4)
{
    const GUIDBytes a = NewGUID();
    const GUIDBytes b = NewGUID();
    EXPECT_NE(BytesToHex16(a.bytes), BytesToHex16(b.bytes));
    EXPECT_EQ(a.bytes[6] >> 4, 4);
    EXPECT_EQ(a.bytes[8] >> 6, 2);
}

TEST(PlayerUtility, CopyBufferPlatformAndSleep)
{
    EXPECT_EQ(GetRuntimePlatform(), 8);

    SetCopyBuffer("a copied text longer than the inline capacity");
    EXPECT_STREQ(GetCopyBuffer().c_str(), "a copied text longer than the inline capacity");
    SetCopyBuffer("");
    EXPECT_TRUE(GetCopyBuffer().empty());

    const auto start = std::chrono::steady_clock::now();
    SleepTenMilliseconds();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
}
