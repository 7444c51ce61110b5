#include "Runtime/Text/TextRenderingModule.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Text/DynamicFontTexture.h"
#include "Runtime/Text/TextGeneratorCache.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

#include <map>
#include <string>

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
    // The second rebuilds every dynamic font's texture: its glyphs go, the cache is flushed, and
    // only then is each dynamic font's script side told, once, so that text drawn elsewhere (on
    // the canvases) lays itself out again and asks for its glyphs anew.
    Font& other = MakeDynamicFont(FixtureFace("Bar-Regular.ttf"), 16, {"Bar"});
    Font& fixed = MakeStaticFont({}, 12);
    module->GetTextMeshGenerator(request);
    ASSERT_FALSE(font.GetCharacterRects().empty());
    struct Told
    {
        int times = 0;
        size_t cacheEntries = 0;
        size_t records = 0;
    };
    static std::map<const Font*, Told>* s_Told = nullptr;
    std::map<const Font*, Told> told;
    s_Told = &told;
    const FontTextureRebuiltHandler previous = SetFontTextureRebuiltHandler([](Font& rebuilt) {
        Told& t = (*s_Told)[&rebuilt];
        ++t.times;
        t.cacheEntries = GetTextGeneratorCache().GetEntryCount();
        t.records = rebuilt.GetCharacterRects().size();
        const std::u16string again = u"AB";
        RequestGlyphs(rebuilt, reinterpret_cast<const uint16_t*>(again.data()), 2, 0, 0, {}, 1.0f);
    });
    GetGfxDeviceCallbacks().text2.Invoke();
    SetFontTextureRebuiltHandler(previous);
    for (const Font* dynamicFont : {&font, &other})
    {
        EXPECT_EQ(told[dynamicFont].times, 1);
        EXPECT_EQ(told[dynamicFont].cacheEntries, 0u);
        EXPECT_EQ(told[dynamicFont].records, 0u);
    }
    EXPECT_EQ(told.count(&fixed), 0u);
    EXPECT_EQ(font.GetCharacterRects().size(), 2u);

    DestroyTextRenderingModule();
    EXPECT_EQ(GetTextRenderingModule(), nullptr);
}
} // namespace
