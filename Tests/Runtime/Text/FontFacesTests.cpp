#include "Runtime/Text/FontFaces.h"

#include "Tests/Runtime/Text/TextTestSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>

using namespace texttest;
using namespace TextRenderingPrivate;

namespace
{
std::map<std::string, int> s_Asked;
SystemFontAnswer Fontconfig(const std::string& family, bool bold, bool italic);

SystemFontAnswer CountingQuery(const std::string& family, bool bold, bool italic)
{
    ++s_Asked[family];
    return Fontconfig(family, bold, italic);
}

// Counts what is asked of fontconfig during one test.
class FontFacesTest : public TextFixture
{
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        s_Asked.clear();
        m_Previous = SetSystemFontQuery(&CountingQuery);
    }
    void TearDown() override
    {
        SetSystemFontQuery(m_Previous);
        TextFixture::TearDown();
    }
    SystemFontQuery m_Previous = nullptr;
};

// The query the counting one forwards to: fontconfig itself.
SystemFontAnswer Fontconfig(const std::string& family, bool bold, bool italic)
{
    const SystemFontQuery counting = SetSystemFontQuery(nullptr);
    const SystemFontAnswer answer = QuerySystemFont(family, bold, italic);
    SetSystemFontQuery(counting);
    return answer;
}


TEST_F(FontFacesTest, StyleWordsInANameBecomeStyleBits)
{
    struct Case
    {
        const char* name;
        uint32_t character;
        bool bold;
    };
    const Case cases[] = {
        // No family "Foo Bold": Foo is asked with the bold bit, and its bold face has 'A'.
        {"Foo Bold", 'A', true},
        // The bold face lacks 'B': the regular face of the same family answers.
        {"Foo Bold", 'B', false},
        // No bold italic face: the plain style of the family is the one tried next.
        {"Foo Bold Italic", 'A', false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FaceCache cache;
        FT_FaceRec_* face = FindFaceForNames(cache, {c.name}, {}, 0, c.character);
        ASSERT_NE(face, nullptr);
        EXPECT_STREQ(face->family_name, "Foo");
        EXPECT_EQ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0, c.bold);
    }
}

TEST_F(FontFacesTest, SystemIsAskedOncePerNameAndStyle)
{
    FaceCache first;
    FaceCache second;
    EXPECT_EQ(LoadSystemFace(first, FaceKey{"No Such Family", 0}), nullptr);
    EXPECT_EQ(LoadSystemFace(second, FaceKey{"No Such Family", 0}), nullptr);
    EXPECT_EQ(s_Asked["No Such Family"], 1);
    const SystemFaceLocation* missing = FindSystemFaceLocation(FaceKey{"No Such Family", 0});
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->path.empty());

    // An installed family: its file is scanned once and every face of it is known after.
    EXPECT_NE(LoadSystemFace(first, FaceKey{"Bar", 0}), nullptr);
    EXPECT_NE(LoadSystemFace(second, FaceKey{"Bar", 0}), nullptr);
    EXPECT_LE(s_Asked["Bar"], 1);
    ASSERT_NE(FindSystemFaceLocation(FaceKey{"Bar", 0}), nullptr);
    EXPECT_EQ(FindSystemFaceLocation(FaceKey{"Bar", 0})->path, FixturePath("Bar-Regular.ttf"));
    }

TEST_F(FontFacesTest, MissingCharacterComesFromTheFallbackFont)
{
    Font& fallback = MakeDynamicFont(FixtureFace("Bar-Regular.ttf"), 16, {"Bar"});
    Font& font = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16, {"Foo", "Bar"});
    font.SetFallbackFonts({PPtr<Font>(fallback.GetInstanceID())});
    FT_FaceRec_* barFace = nullptr;
    ASSERT_TRUE(fallback.GetFaceCache().Lookup(FaceKey{"Bar", 0}, barFace));

    // 0xE9 is not in Foo: the fallback font's own face gives it, without asking the system.
    s_Asked.clear();
    EXPECT_EQ(FindFaceForNames(font.GetFaceCache(), font.GetFontNames(), font.GetFallbackFonts(), 0, 0xE9), barFace);
    EXPECT_EQ(s_Asked.count("Bar"), 0u);
    // 'A' is in Foo, which comes first.
    FT_FaceRec_* own = FindFaceForNames(font.GetFaceCache(), font.GetFontNames(), font.GetFallbackFonts(), 0, 'A');
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->family_name, "Foo");
    // Nothing has 'Z': the global fallback families are tried, and none is installed here.
    EXPECT_EQ(FindFaceForNames(font.GetFaceCache(), font.GetFontNames(), font.GetFallbackFonts(), 0, 'Z'), nullptr);
    EXPECT_EQ(GetFallbackFontNames().front(), "Arial");
    EXPECT_EQ(GetFallbackFontNames().back(), "LastResort");
}

TEST_F(FontFacesTest, ScanRecordsEveryScalableFaceOfAFile)
{
    ScanFontFile(FixturePath("Foo-Bold.ttf"));
    const SystemFaceLocation* bold = FindSystemFaceLocation(FaceKey{"Foo", kFontStyleBold});
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->path, FixturePath("Foo-Bold.ttf"));
    EXPECT_EQ(bold->faceIndex, 0);
    // A file FreeType cannot open adds nothing.
    ScanFontFile(FixturePath("fonts.conf"));
    ScanFontFile(FixturePath("no-such-file.ttf"));
}
} // namespace
