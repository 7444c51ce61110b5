#include "Runtime/Text/FreeTypeLibrary.h"

#include "Runtime/Text/FontFaces.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <ft2build.h>
#include FT_FREETYPE_H

using namespace texttest;
using TextRenderingPrivate::FaceKey;

namespace
{
using FreeTypeLibraryTest = TextFixture;

void* RefuseAlloc(FT_Memory, long)
{
    return nullptr;
}

TEST_F(FreeTypeLibraryTest, LibraryOnTheEngineAllocatorAndItsFailures)
{
    ASSERT_NE(TextRenderingPrivate::GetFreeTypeLibrary(), nullptr);

    // A library of our own on the engine's record opens faces and goes again cleanly.
    FT_Library library = nullptr;
    ASSERT_EQ(TextRenderingPrivate::CreateFreeTypeLibrary(library, TextRenderingPrivate::GetFontMemoryRecord()), 0);
    ASSERT_NE(library, nullptr);
    const std::vector<char> bytes = FixtureFace("Foo-Regular.ttf");
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0,
                                 &face),
              0);
    EXPECT_STREQ(face->family_name, "Foo");
    FT_Done_Face(face);
    TextRenderingPrivate::DestroyFreeTypeLibrary(library);
    TextRenderingPrivate::DestroyFreeTypeLibrary(nullptr);

    // A record that cannot allocate: FreeType's error comes back and no library is left.
    FT_MemoryRec_ refusing = TextRenderingPrivate::GetFontMemoryRecord();
    refusing.alloc = &RefuseAlloc;
    EXPECT_NE(TextRenderingPrivate::CreateFreeTypeLibrary(library, refusing), 0);
    EXPECT_EQ(library, nullptr);
}

TEST_F(FreeTypeLibraryTest, EmbeddedFaceGivesNamesAndLineMetrics)
{
    LogCapture log;
    Font& font = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16, {"Fixture Name"});
    EXPECT_FLOAT_EQ(font.GetAscent(), 14.484375f);
    EXPECT_FLOAT_EQ(font.GetLineSpacing(), 18.3984375f);
    EXPECT_EQ(font.GetFontNames(), (std::vector<std::string>{"Foo", "Fixture Name"}));
    FT_FaceRec_* face = nullptr;
    EXPECT_TRUE(font.GetFaceCache().Lookup(FaceKey{"Foo", 0}, face));
    EXPECT_NE(face, nullptr);
    EXPECT_EQ(log.Text(), "");

    // A stored ascent stays, and so does the line spacing that goes with it.
    Font& stored = NewFont();
    stored.SetConvertCase(TextRenderingPrivate::kDynamicFontConvertCase);
    stored.SetFontSize(16);
    stored.SetFontData(FixtureFace("Foo-Regular.ttf"));
    stored.SetAscent(3.0f);
    stored.SetLineSpacing(5.0f);
    stored.SetTexture(PPtr<Texture>(NewTexture().GetInstanceID()));
    stored.InitializeAfterLoad(1);
    EXPECT_EQ(stored.GetAscent(), 3.0f);
    EXPECT_EQ(stored.GetLineSpacing(), 5.0f);
}

TEST_F(FreeTypeLibraryTest, BoldOnlyFaceIsCachedForBothStyles)
{
    Font& font = MakeDynamicFont(FixtureFace("Foo-Bold.ttf"), 16, {"Foo"});
    FT_FaceRec_* bold = nullptr;
    FT_FaceRec_* plain = nullptr;
    ASSERT_TRUE(font.GetFaceCache().Lookup(FaceKey{"Foo", TextRenderingPrivate::kFontStyleBold}, bold));
    ASSERT_TRUE(font.GetFaceCache().Lookup(FaceKey{"Foo", 0}, plain));
    EXPECT_NE(bold, nullptr);
    EXPECT_NE(plain, nullptr);
    EXPECT_NE(bold, plain);
    EXPECT_EQ(font.GetFontNames(), (std::vector<std::string>{"Foo"}));
}

TEST_F(FreeTypeLibraryTest, UnreadableEmbeddedBytesFallBackOnTheNames)
{
    struct Case
    {
        std::vector<char> bytes;
    };
    std::vector<char> truncated = FixtureFace("Foo-Regular.ttf");
    truncated.resize(40);
    const Case cases[] = {{{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}}, {truncated}};
    for (const Case& c : cases)
    {
        LogCapture log;
        // "Foo" is installed: the metrics come from the system's face.
        Font& font = MakeDynamicFont(c.bytes, 16, {"Foo"});
        EXPECT_EQ(CountOf(log.Text(), "Failed to load font from memory"), 1u);
        EXPECT_EQ(font.GetFontNames(), (std::vector<std::string>{"Foo"}));
        EXPECT_FLOAT_EQ(font.GetAscent(), 14.484375f);
    }
}
} // namespace
