#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"

#include <cstdint>

class InstanceIdRemapTransfer;
class TypeTreeBuildTransfer;
class TypeTreeConvertingRead;

// How one state of a GUI style (normal, hover, active, focused and their "on" forms) draws: the
// background texture, by instance id, and the text colour.
struct GUIStyleState
{
    InstanceID m_Background = 0;
    ColorRGBAf m_TextColor{0.0f, 0.0f, 0.0f, 1.0f};
};

// The native value behind a managed "GUIStyle": how immediate-mode GUI controls draw and lay out.
// Owned by its managed wrapper (or by the GUI skin that lists it). Main thread, or the thread that
// reads it from a file.
class GUIStyle
{
public:
    static constexpr uint64_t kMinimumStoredSize = 344;

    // Copies every setting of the other style: name, the eight states, the four offsets and the
    // rest.
    GUIStyle& Assign(const GUIStyle& other);

    // The binary read of the stored "GUIStyle"; the two object references are kept as instance ids.
    // Numbers byte-swapped by the swapping kind.
    template <bool kSwap>
    void TransferRead(StreamedBinaryRead<kSwap>& transfer);
    void TransferSwappedRead(SwappedBinaryReadTransfer& transfer) { TransferRead(transfer); }
    // The same stored form read by name, each setting on its own: absent ones keep their values.
    void TransferConvertingRead(TypeTreeConvertingRead& transfer);
    // The binary write of the same stored form.
    void TransferWrite(BinaryWriteTransfer& transfer) const;
    // The layout of the same stored form in the open node; the same for every style.
    static void TransferTypeTree(TypeTreeBuildTransfer& transfer);
    // Shows the nine references (the eight states' backgrounds, then the font) to the transfer's
    // functor under its current meta flags, keeping the answers when it writes back.
    void RemapReferences(InstanceIdRemapTransfer& transfer);

    core::string m_Name;
    GUIStyleState m_Normal;
    GUIStyleState m_Hover;
    GUIStyleState m_Active;
    GUIStyleState m_Focused;
    GUIStyleState m_OnNormal;
    GUIStyleState m_OnHover;
    GUIStyleState m_OnActive;
    GUIStyleState m_OnFocused;
    RectOffset m_Border;
    RectOffset m_Margin;
    RectOffset m_Padding;
    RectOffset m_Overflow;
    InstanceID m_Font = 0;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset;
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;
};
