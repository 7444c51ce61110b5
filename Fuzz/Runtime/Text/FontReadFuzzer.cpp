// Reads the input as the stored data of a font (first byte: bits 0-1 the read kind, native,
// byte-swapped or converting; for the converting read bits 2-3 pick the layout, the current one or
// the older one at version 1, 2 or 3 with its grid fields), sets it up as loading does with a glyph
// texture of its own, and asks it for the glyphs of a fixed string. Whatever the bytes, the lookups
// answer finite numbers and the records stay inside the texture.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Text/DynamicFontTexture.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Text/OldFontLayout.h"

#include <cmath>
#include <cstdint>

// A stored font without embedded faces asks the system's fonts, and loading their configuration
// keeps a few parsed allocations that even FcFini leaves. The program carries the suppression itself,
// so that it holds however it is run, by the replay test or by hand.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::Font;

namespace
{
TypeTree s_Trees[4];

void Check(Font& font)
{
    const char16_t text[] = u"Hi Ab\u00e9\t\u4e00 W";
    const auto* characters = reinterpret_cast<const uint16_t*>(text);
    const int32_t count = int32_t(sizeof(text) / sizeof(text[0]) - 1);
    TextRenderingPrivate::RequestGlyphs(font, characters, count, 0, 0, {}, 1.0f);
    TextRenderingPrivate::RequestGlyphs(font, characters, count, 40, 3, {{2, 1, 12, 1}}, 1.0f);
    for (int32_t i = 0; i < count; ++i)
    {
        Rectf vert, uv;
        bool flipped = false;
        font.GetGlyphGeometry(characters[i], 0, 0, vert, uv, flipped);
        fuzz::Require(std::isfinite(vert.x + vert.y + vert.width + vert.height));
        fuzz::Require(std::isfinite(uv.x + uv.y + uv.width + uv.height));
        (void)font.GetGlyphAdvance(characters[i], 0, 0);
        (void)font.GetKerning(characters[i], characters[(i + 1) % count]);
    }
    for (const CharacterInfo& info : font.GetCharacterRects())
    {
        fuzz::Require(info.uv.x >= 0.0f && info.uv.x + info.uv.width <= 1.0f + 1e-5f);
        fuzz::Require(std::isfinite(info.advance));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    {
        Font prototype(kMemDefault);
        BuildTypeTree(prototype, "Font", s_Trees[0], kNoTransferOptions);
    }
    for (int version = 1; version <= 3; ++version)
    {
        OldFont old(kMemDefault);
        old.version = version;
        old.gridFont = true;
        BuildTypeTree(old, "Font", s_Trees[version], kNoTransferOptions);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    auto* font = static_cast<Font*>(ProduceObject(Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    auto* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->ResetToDefaults();
    const int kind = (selector & 3) % 3;
    fuzz::ReadStored(*font, input, kind, s_Trees[kind == 2 ? (selector >> 2) & 3 : 0]);
    // The stored references point nowhere here; the glyph texture is the target's own.
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    font->SetFallbackFonts({});
    font->InitializeAfterLoad(1);
    Check(*font);
    DestroySingleObject(font);
    DestroySingleObject(texture);
    return 0;
}
