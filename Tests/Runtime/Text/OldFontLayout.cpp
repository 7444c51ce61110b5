#include "Tests/Runtime/Text/OldFontLayout.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Materials/Material.h"

template <class TransferFunction>
void OldFont::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(version);
    int32_t asciiStartOffset = 0;
    float tracking = 1.0f;
    int32_t spacing = 1;
    int32_t padding = 0;
    int32_t convertCase = 0;
    PPtr<Mirel::Material> material;
    std::vector<TextRenderingPrivate::CharacterInfo> rects;
    transfer.Transfer(asciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(tracking, "m_Tracking");
    transfer.Transfer(lineSpacing, "m_LineSpacing");
    transfer.Transfer(spacing, "m_CharacterSpacing");
    transfer.Transfer(padding, "m_CharacterPadding");
    transfer.Transfer(convertCase, "m_ConvertCase");
    transfer.Transfer(material, "m_DefaultMaterial");
    transfer.Transfer(rects, "m_CharacterRects");
    transfer.Transfer(texture, "m_Texture");
    transfer.Transfer(kerning, "m_KerningValues");
    transfer.Transfer(gridFont, "m_GridFont");
    transfer.Align();
    transfer.Transfer(columns, "m_FontCountX");
    transfer.Transfer(rows, "m_FontCountY");
    transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
    transfer.Transfer(pixelScale, "m_PixelScale");
    transfer.Transfer(fontSize, "m_FontSize");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(OldFont)
