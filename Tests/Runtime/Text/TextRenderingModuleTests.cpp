#include "Runtime/Text/TextRenderingModule.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Text/DynamicFontTexture.h"
#include "Runtime/Text/TextGeneratorCache.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

using namespace texttest;
using namespace TextRenderingPrivate;

namespace
{
using TextRenderingModuleTest = TextFixture;

TEST_F(TextRenderingModuleTest, ModuleFillsItsSlotAndItsHooksFlushAndRebuild)
{
    CreateTextRenderingModule();
    TextRendering::ITextRendering* module = GetTextRenderingModule();
    ASSERT_NE(module, nullptr);

    Font& font = MakeDynamicFont(FixtureFace("Foo-Regular.ttf"), 16);
    TextMeshRequest request;
    request.text = u"AB";
    request.font = &font;
    CachedTextMesh* entry = module->GetTextMeshGenerator(request);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(module->GetTextMeshGenerator(request), entry);
    const std::u16string text = u"AAA";
    EXPECT_EQ(module->GetCharacterIndexAtWidth(font, reinterpret_cast<const uint16_t*>(text.data()), 3, 0, 0, 25.0f),
              2);

    // A finished scene load and the device's first list flush the cache.
    GetGlobalCallbacks().levelLoaded.Invoke();
    EXPECT_EQ(GetTextGeneratorCache().GetEntryCount(), 0u);
    module->GetTextMeshGenerator(request);
    GetGfxDeviceCallbacks().text1.Invoke();
    EXPECT_EQ(GetTextGeneratorCache().GetEntryCount(), 0u);
    // The second rebuilds every dynamic font's texture: its glyphs go until asked for again.
    ASSERT_FALSE(font.GetCharacterRects().empty());
    GetGfxDeviceCallbacks().text2.Invoke();
    EXPECT_TRUE(font.GetCharacterRects().empty());

    DestroyTextRenderingModule();
    EXPECT_EQ(GetTextRenderingModule(), nullptr);
}
} // namespace
