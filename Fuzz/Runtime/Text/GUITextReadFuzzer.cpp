// Reads the input as the stored data of a screen text element in the kind its first byte picks
// (native, byte-swapped or converting through its own type tree); what was read must write and
// read back to the same bytes. The stored text and settings are then given to an element on a game
// object of its own and laid out with a small static font that the stored font reference may name;
// whatever the stored numbers, the layout and placement run without undefined behaviour and the
// cached mesh stays within 16-bit indices.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Modules/ITextRendering.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextGeneratorCache.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"

#include <cstdint>

using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::Font;

namespace
{
constexpr InstanceID kFontID = 2;

fuzz::StoredObjectReader<GUIText>* s_Reader = nullptr;
Font* s_Font = nullptr;
GUIText* s_Shown = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    TextRenderingPrivate::CreateTextRenderingModule();
    auto* font = static_cast<Font*>(ProduceObject(Font::kClassID, kFontID, kMemBaseObject, kCreateObjectDefault));
    fuzz::Require(font != nullptr);
    font->ResetToDefaults();
    font->SetFontSize(10);
    std::vector<CharacterInfo> glyphs;
    for (uint32_t c = 32; c < 128; ++c)
    {
        CharacterInfo info;
        info.index = c;
        info.uv = Rectf(0.0f, 0.0f, 0.1f, 0.1f);
        info.vert = Rectf(0.0f, 0.0f, 6.0f, -10.0f);
        info.advance = 7.0f;
        glyphs.push_back(info);
    }
    font->SetCharacterRects(std::move(glyphs));
    font->InitializeAfterLoad(1);
    s_Font = font;
    s_Reader = new fuzz::StoredObjectReader<GUIText>();
    s_Shown = CreateGameObject("Shown", "Transform", "GUIText", nullptr).QueryComponent<GUIText>();
    fuzz::Require(s_Shown != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GUIText* element = s_Reader->Read(data, size);
    if (element == nullptr)
        return 0;
    s_Reader->RequireRewritesSame();
    GUIText& shown = *s_Shown;
    shown.SetText(element->GetText());
    shown.SetAnchor(element->GetAnchor());
    shown.SetAlignment(element->GetAlignment());
    shown.SetPixelOffset(element->GetPixelOffset());
    shown.SetLineSpacing(element->GetLineSpacing());
    shown.SetTabSize(element->GetTabSize());
    shown.SetFontInstanceID(element->GetFontInstanceID());
    shown.SetMaterialInstanceID(element->GetMaterialInstanceID());
    shown.SetFontSize(element->GetFontSize());
    shown.SetFontStyle(element->GetFontStyle());
    shown.SetColor(element->GetColor());
    shown.SetPixelCorrect(element->GetPixelCorrect());
    shown.SetRichText(element->GetRichText());
    (void)shown.GetScreenRect(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
    TextRenderingPrivate::TextMeshRequest request;
    request.font = shown.GetFontInstanceID() == kFontID ? s_Font : nullptr;
    if (request.font != nullptr)
    {
        request.text = Utf8ToUtf16(shown.GetText());
        request.anchor = shown.GetAnchor();
        request.alignment = shown.GetAlignment();
        request.tabSize = shown.GetTabSize();
        request.lineSpacing = shown.GetLineSpacing();
        request.richText = shown.GetRichText();
        const TextRenderingPrivate::CachedTextMesh* entry = GetTextRenderingModule()->GetTextMeshGenerator(request);
        fuzz::Require(entry != nullptr && entry->mesh != nullptr && entry->mesh->GetVertexCount() <= 65536u);
    }
    GetTextRenderingModule()->FlushTextMeshGenerators();
    return 0;
}
