// Reads the input as the stored data of a 3D text in the kind its first byte picks (native,
// byte-swapped or converting through its own type tree); what was read must write and read back to
// the same bytes. The stored text and settings are then laid out into a text mesh on a game object
// with a mesh renderer, with a small static font that the stored font reference may name: the mesh
// stays within 16-bit indices and within the eight materials a text may name.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Modules/ITextRendering.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextRenderingModule.h"

#include <cstdint>

using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::Font;

namespace
{
constexpr InstanceID kFontID = 2;

fuzz::StoredObjectReader<TextMesh>* s_Reader = nullptr;
TextMesh* s_Shown = nullptr;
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
    s_Reader = new fuzz::StoredObjectReader<TextMesh>();
    s_Shown = CreateGameObject("Shown", "Transform", "MeshRenderer", "TextMesh", nullptr).QueryComponent<TextMesh>();
    fuzz::Require(s_Shown != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TextMesh* text = s_Reader->Read(data, size);
    if (text == nullptr)
        return 0;
    s_Reader->RequireRewritesSame();
    TextMesh& shown = *s_Shown;
    shown.SetOffsetZ(text->GetOffsetZ());
    shown.SetCharacterSize(text->GetCharacterSize());
    shown.SetLineSpacing(text->GetLineSpacing());
    shown.SetAnchor(text->GetAnchor());
    shown.SetAlignment(text->GetAlignment());
    shown.SetTabSize(text->GetTabSize());
    shown.SetFontSize(text->GetFontSize());
    shown.SetFontStyle(text->GetFontStyle());
    shown.SetRichText(text->GetRichText());
    shown.SetColor(text->GetColor());
    shown.SetFont(text->GetFontInstanceID());
    shown.SetText(text->GetText());
    shown.Rebuild();
    const Mesh* mesh = shown.GetMeshIfMade();
    fuzz::Require(mesh != nullptr);
    fuzz::Require(mesh->GetVertexCount() <= 65536u);
    fuzz::Require(mesh->GetSubMeshCount() <= 8u);
    GetTextRenderingModule()->FlushTextMeshGenerators();
    return 0;
}
