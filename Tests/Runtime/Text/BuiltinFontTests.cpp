#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Text/DynamicFontTexture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

using namespace texttest;
using namespace TextRenderingPrivate;

namespace
{
// The built-in resources of the built player data.
class BuiltinFontTest : public TextFixture
{
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        CreatePersistentManager();
        GetPersistentManager().SetPathRemap(core::string("library/mirel default resources"),
                                            core::string(MIREL_DATA_DIR "/mirel default resources"));
        DestroyBuiltinResources();
        CreateBuiltinResources();
        GetResourceManagerBuiltins().RegisterBuiltinResources();
    }
    void TearDown() override
    {
        GetResourceManagerBuiltins().UnloadBuiltinResources();
        DestroyBuiltinResources();
        CreateBuiltinResources();
        CleanupPersistentManager();
        TextFixture::TearDown();
    }
};

TEST_F(BuiltinFontTest, BuiltinArialIsADynamicFontOverLiberationSans)
{
    LogCapture log;
    auto* font = static_cast<Font*>(GetResourceManagerBuiltins().GetBuiltinResource(Font::kClassID, "Arial.ttf"));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->IsDynamic());
    ASSERT_FALSE(font->GetFontNames().empty());
    EXPECT_EQ(font->GetFontNames().front(), "Liberation Sans");
    EXPECT_GT(font->GetAscent(), 0.0f);
    const std::u16string text = u"Hi";
    ASSERT_TRUE(RequestGlyphs(*font, reinterpret_cast<const uint16_t*>(text.data()), 2, 32, 0, {}, 1.0f));
    EXPECT_GT(font->GetGlyphAdvance('H', 32, 0), 10.0f);
    EXPECT_GT(font->GetGlyphAdvance('i', 32, 0), 3.0f);
}
} // namespace
