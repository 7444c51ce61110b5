// Reads the input as the stored data of a screen text element in the kind its first byte picks
// (native, byte-swapped or converting through its own type tree); what was read must write and
// read back to the same bytes. The stored text and settings are then given to an element on a game
// object of its own and laid out with a small static font that the stored font reference may name:
// the screen rectangle is finite whenever the stored numbers are.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Modules/ITextRendering.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextRenderingModule.h"

#include <cmath>
#include <cstdint>

using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::Font;

namespace
{
constexpr InstanceID kFontID = 2;

fuzz::StoredObjectReader<GUIText>* s_Reader = nullptr;
GUIText* s_Shown = nullptr;

bool Finite(const Rectf& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}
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
    const Rectf rect = shown.GetScreenRect(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
    fuzz::Require(Finite(rect) || !std::isfinite(element->GetLineSpacing()) || !std::isfinite(element->GetTabSize()) ||
                  !std::isfinite(element->GetPixelOffset().x) || !std::isfinite(element->GetPixelOffset().y));
    GetTextRenderingModule()->FlushTextMeshGenerators();
    return 0;
}
