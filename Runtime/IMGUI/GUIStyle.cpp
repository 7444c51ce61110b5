/*
 * Copies GUI styles and moves them through their stored form: a plain binary read and write, a
 * read by field name, and a type tree describing the layout. TransferRead, TransferWrite and
 * TransferTypeTree must agree on field order, field widths and the places where Align is called,
 * because the binary data carries no names to recover by. TransferConvertingRead looks each field
 * up by name instead and so copes with missing ones. Textures and the font are handled throughout
 * as instance ids, which RemapReferences can exchange for others.
 */
#include "Runtime/IMGUI/GUIStyle.h"

#include "Runtime/Math/MathConvertingReads.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Serialize/InstanceIdRemapTransfer.h"

namespace
{
template <bool kSwap>
void ReadState(GUIStyleState& state, StreamedBinaryRead<kSwap>& transfer)
{
    transfer.TransferPPtr(state.m_Background);
    TransferColorRGBARead(state.m_TextColor, transfer);
}
void WriteState(const GUIStyleState& state, BinaryWriteTransfer& transfer)
{
    // The state is const, so the transfer gets a copy of the id and cannot change the style.
    InstanceID background = state.m_Background;
    transfer.TransferPPtr(background);
    TransferColorRGBAWrite(state.m_TextColor, transfer);
}
} // namespace

// References are copied as ids, so both styles then name the same textures and font. A new setting
// must be added to this list by hand, or copies will silently lack it.
GUIStyle& GUIStyle::Assign(const GUIStyle& other)
{
    if (this == &other)
        return *this;
    m_Name = other.m_Name;
    m_Normal = other.m_Normal;
    m_Hover = other.m_Hover;
    m_Active = other.m_Active;
    m_Focused = other.m_Focused;
    m_OnNormal = other.m_OnNormal;
    m_OnHover = other.m_OnHover;
    m_OnActive = other.m_OnActive;
    m_OnFocused = other.m_OnFocused;
    m_Border = other.m_Border;
    m_Margin = other.m_Margin;
    m_Padding = other.m_Padding;
    m_Overflow = other.m_Overflow;
    m_Font = other.m_Font;
    m_FontSize = other.m_FontSize;
    m_FontStyle = other.m_FontStyle;
    m_Alignment = other.m_Alignment;
    m_WordWrap = other.m_WordWrap;
    m_RichText = other.m_RichText;
    m_TextClipping = other.m_TextClipping;
    m_ImagePosition = other.m_ImagePosition;
    m_ContentOffset = other.m_ContentOffset;
    m_FixedWidth = other.m_FixedWidth;
    m_FixedHeight = other.m_FixedHeight;
    m_StretchWidth = other.m_StretchWidth;
    m_StretchHeight = other.m_StretchHeight;
    // The clip offset is not part of the stored form: none of the transfers below reads or writes
    // it.
    m_ClipOffset = other.m_ClipOffset;
    return *this;
}

// Nothing here checks that a field is present, so one added, dropped or moved in this method alone
// shifts every value read after it.
template <bool kSwap>
void GUIStyle::TransferRead(StreamedBinaryRead<kSwap>& transfer)
{
    TransferStringRead(transfer, m_Name);
    // The name varies in length, so its padding has to be skipped before the first state.
    transfer.Align();
    for (GUIStyleState* state : {&m_Normal, &m_Hover, &m_Active, &m_Focused, &m_OnNormal, &m_OnHover, &m_OnActive,
                                 &m_OnFocused})
        ReadState(*state, transfer);
    m_Border.TransferRead(transfer);
    m_Margin.TransferRead(transfer);
    m_Padding.TransferRead(transfer);
    m_Overflow.TransferRead(transfer);
    transfer.TransferPPtr(m_Font);
    transfer.TransferBasicData(m_FontSize);
    transfer.TransferBasicData(m_FontStyle);
    transfer.TransferBasicData(m_Alignment);
    // The two flags are stored as single bytes, so padding follows them before the next number.
    transfer.TransferBasicData(m_WordWrap);
    transfer.TransferBasicData(m_RichText);
    transfer.Align();
    transfer.TransferBasicData(m_TextClipping);
    transfer.TransferBasicData(m_ImagePosition);
    // Two bare floats: the "Vector2f" node around them in the type tree adds no bytes of its own.
    transfer.TransferBasicData(m_ContentOffset.x);
    transfer.TransferBasicData(m_ContentOffset.y);
    transfer.TransferBasicData(m_FixedWidth);
    transfer.TransferBasicData(m_FixedHeight);
    transfer.TransferBasicData(m_StretchWidth);
    transfer.TransferBasicData(m_StretchHeight);
    transfer.Align();
}

// The template's body is visible only in this source, so the two kinds used elsewhere are
// instantiated here; the second also serves TransferSwappedRead. A further reader kind needs its
// own line, or it will not link.
template void GUIStyle::TransferRead(BinaryReadTransfer&);
template void GUIStyle::TransferRead(SwappedBinaryReadTransfer&);

namespace
{
// A reference that is not found leaves the id as it was. The early return also skips EndTransfer,
// which may only close a node that BeginTransfer opened.
void ReadReferenceConverting(TypeTreeConvertingRead& transfer, InstanceID& instanceID, const char* name,
                             const char* typeName)
{
    ConversionFunction conversion;
    if (transfer.BeginTransfer(name, typeName, &conversion, kAcceptAnyTypeNameMetaFlag) ==
        TypeTreeConvertingRead::kNotFound)
        return;
    transfer.TransferPPtr(instanceID);
    transfer.EndTransfer();
}
} // namespace

void GUIStyle::TransferConvertingRead(TypeTreeConvertingRead& transfer)
{
    ConversionFunction conversion;
    transfer.Transfer(m_Name, "m_Name");
    // Names and states are paired by index, so both arrays must keep the same order: index 5 is
    // "m_OnHover" in one and &m_OnHover in the other.
    const char* const stateNames[] = {"m_Normal", "m_Hover", "m_Active", "m_Focused",
                                      "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
    GUIStyleState* const states[] = {&m_Normal, &m_Hover, &m_Active, &m_Focused,
                                     &m_OnNormal, &m_OnHover, &m_OnActive, &m_OnFocused};
    for (int i = 0; i < 8; ++i)
    {
        // A missing state keeps both its background and its text colour, and the loop goes on with
        // the next one.
        if (transfer.BeginTransfer(stateNames[i], "GUIStyleState", &conversion, kAcceptAnyTypeNameMetaFlag) ==
            TypeTreeConvertingRead::kNotFound)
            continue;
        ReadReferenceConverting(transfer, states[i]->m_Background, "m_Background", "PPtr<Texture2D>");
        // A missing colour skips only the inner node; the state's own node is open by now and must
        // still be closed below.
        if (transfer.BeginTransfer("m_TextColor", "ColorRGBA", &conversion, kAcceptAnyTypeNameMetaFlag) !=
            TypeTreeConvertingRead::kNotFound)
        {
            TransferColorRGBAConvertingRead(states[i]->m_TextColor, transfer);
            transfer.EndTransfer();
        }
        transfer.EndTransfer();
    }
    TransferRectOffsetConvertingRead(transfer, m_Border, "m_Border");
    TransferRectOffsetConvertingRead(transfer, m_Margin, "m_Margin");
    TransferRectOffsetConvertingRead(transfer, m_Padding, "m_Padding");
    TransferRectOffsetConvertingRead(transfer, m_Overflow, "m_Overflow");
    ReadReferenceConverting(transfer, m_Font, "m_Font", "PPtr<Font>");
    // Lookup by name needs no Align calls. If "m_RichText" is absent, for example, a freshly made
    // style stays at true.
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_WordWrap, "m_WordWrap");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Transfer(m_TextClipping, "m_TextClipping");
    transfer.Transfer(m_ImagePosition, "m_ImagePosition");
    TransferVector2fFieldConvertingRead(m_ContentOffset, "m_ContentOffset", transfer);
    transfer.Transfer(m_FixedWidth, "m_FixedWidth");
    transfer.Transfer(m_FixedHeight, "m_FixedHeight");
    transfer.Transfer(m_StretchWidth, "m_StretchWidth");
    transfer.Transfer(m_StretchHeight, "m_StretchHeight");
}

void GUIStyle::TransferWrite(BinaryWriteTransfer& transfer) const
{
    // This is the transfer's own writer, so direct writes and transfer calls go to one stream and
    // their order in the code is the order of the bytes.
    BlockCacheWriter& writer = transfer.GetCachedWriter();
    TransferStringWrite(transfer, m_Name);
    transfer.Align();
    for (const GUIStyleState* state : {&m_Normal, &m_Hover, &m_Active, &m_Focused, &m_OnNormal, &m_OnHover,
                                       &m_OnActive, &m_OnFocused})
        WriteState(*state, transfer);
    m_Border.TransferWrite(transfer);
    m_Margin.TransferWrite(transfer);
    m_Padding.TransferWrite(transfer);
    m_Overflow.TransferWrite(transfer);
    InstanceID font = m_Font;
    transfer.TransferPPtr(font);
    writer.WriteValue(m_FontSize);
    writer.WriteValue(m_FontStyle);
    writer.WriteValue(m_Alignment);
    // The cast fixes a flag at one stored byte, since the language leaves the size of bool open.
    writer.WriteValue(uint8_t(m_WordWrap));
    writer.WriteValue(uint8_t(m_RichText));
    transfer.Align();
    writer.WriteValue(m_TextClipping);
    writer.WriteValue(m_ImagePosition);
    writer.WriteValue(m_ContentOffset.x);
    writer.WriteValue(m_ContentOffset.y);
    writer.WriteValue(m_FixedWidth);
    writer.WriteValue(m_FixedHeight);
    writer.WriteValue(uint8_t(m_StretchWidth));
    writer.WriteValue(uint8_t(m_StretchHeight));
    transfer.Align();
}

// Being static, this has no style to look at; it opens and closes nodes in the order in which
// TransferWrite puts out the values.
void GUIStyle::TransferTypeTree(TypeTreeBuildTransfer& transfer)
{
    TransferStringTypeTree(transfer, "m_Name", kNoTransferFlags);
    transfer.Align();
    for (const char* name :
         {"m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"})
    {
        // Nodes nest as they are opened: the reference and the colour are each closed before the
        // last EndTransfer closes the state around them.
        transfer.BeginTransfer(name, "GUIStyleState", nullptr, kNoTransferFlags);
        transfer.BeginTransfer("m_Background", "PPtr<Texture2D>", nullptr, kNoTransferFlags);
        TransferPPtrTypeTree(transfer);
        transfer.EndTransfer();
        transfer.BeginTransfer("m_TextColor", "ColorRGBA", nullptr, kNoTransferFlags);
        TransferColorRGBATypeTree(ColorRGBAf(), transfer);
        transfer.EndTransfer();
        transfer.EndTransfer();
    }
    for (const char* name : {"m_Border", "m_Margin", "m_Padding", "m_Overflow"})
    {
        transfer.BeginTransfer(name, "RectOffset", nullptr, kNoTransferFlags);
        RectOffset::TransferTypeTree(transfer);
        transfer.EndTransfer();
    }
    transfer.BeginTransfer("m_Font", "PPtr<Font>", nullptr, kNoTransferFlags);
    TransferPPtrTypeTree(transfer);
    transfer.EndTransfer();
    // Their values do not matter. They only give each field its type, so one variable of a kind
    // serves all fields of that kind.
    int32_t number = 0;
    float real = 0.0f;
    bool flag = false;
    transfer.Transfer(number, "m_FontSize");
    transfer.Transfer(number, "m_FontStyle");
    transfer.Transfer(number, "m_Alignment");
    transfer.Transfer(flag, "m_WordWrap");
    transfer.Transfer(flag, "m_RichText");
    transfer.Align();
    transfer.Transfer(number, "m_TextClipping");
    transfer.Transfer(number, "m_ImagePosition");
    transfer.BeginTransfer("m_ContentOffset", "Vector2f", nullptr, kNoTransferFlags);
    transfer.AddMetaFlag(kStoredFloatRunMetaFlag);
    transfer.Transfer(real, "x");
    transfer.Transfer(real, "y");
    transfer.EndTransfer();
    transfer.Transfer(real, "m_FixedWidth");
    transfer.Transfer(real, "m_FixedHeight");
    transfer.Transfer(flag, "m_StretchWidth");
    transfer.Transfer(flag, "m_StretchHeight");
    transfer.Align();
}

void GUIStyle::RemapReferences(InstanceIdRemapTransfer& transfer)
{
    // The members themselves are passed, not copies as in TransferWrite, because the transfer may
    // write a new id back. A new reference field must be added here as well, or it would keep its
    // old id after a remap.
    for (GUIStyleState* state : {&m_Normal, &m_Hover, &m_Active, &m_Focused, &m_OnNormal, &m_OnHover, &m_OnActive,
                                 &m_OnFocused})
        transfer.TransferPPtr(state->m_Background);
    transfer.TransferPPtr(m_Font);
}
