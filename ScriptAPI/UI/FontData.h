/*
 * Holds the font, size, layout and overflow settings of a text as one serialized object with
 * usable defaults. The setters store what they are given, without checks or notifications, so a
 * caller that changes a record in use must trigger the rebuild itself. Range checks happen in one
 * place, the callback after loading, which also repairs the best-fit limits.
 */
#pragma once

#include "ScriptAPI/Core/ISerializationCallbackReceiver.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Text/Font.h"
#include "ScriptAPI/Text/TextGenerator.h"

#include <cstdint>

// MirelEngine.UI.FontData: every setting a UI text hands the text generator, kept as one stored
// record inside the text. Its plain properties have no side effects; the text's own properties do
// the dirty marking. Loaded data is clamped to the sizes the generator supports; values set from
// code are kept as given. Main thread only.
namespace MirelEngine::UI
{

class FontData final : public System::Object, public ISerializationCallbackReceiver
{
    MIREL_CLASS(FontData, System::Object, "MirelEngine.UI", "FontData")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_IMPLEMENTS(ISerializationCallbackReceiver)

    // The largest font size a loaded record keeps.
    static constexpr int32_t kMaxFontSize = 300;

    // Null in a new record: the defaults name no font. The former name in the attribute lets data
    // stored under the older field name still load; the other renamed fields below do the same, so
    // those names must stay.
    MIREL_FIELD_F(Ref<Font>, m_Font, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"font">);
    // The clamp after loading treats this as the fixed point: the two best-fit limits are moved to
    // fit around it, never the reverse.
    MIREL_FIELD_F(int32_t, m_FontSize, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"fontSize">) = 14;
    MIREL_FIELD_F(FontStyle, m_FontStyle, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"fontStyle">) = FontStyle::Normal;
    // Off by default. The two limits below are stored and clamped whether or not this is set.
    MIREL_FIELD_F(bool, m_BestFit, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = false;
    // At most the font size after loading. A loaded size of 20 with limits 30 and 15 becomes 20
    // with limits 20 and 20.
    MIREL_FIELD_F(int32_t, m_MinSize, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 10;
    // At least the font size after loading, so a record loaded with size 50 and the default limit
    // of 40 ends with a limit of 50.
    MIREL_FIELD_F(int32_t, m_MaxSize, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 40;
    MIREL_FIELD_F(TextAnchor, m_Alignment, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"alignment">) = TextAnchor::UpperLeft;
    MIREL_FIELD_F(bool, m_AlignByGeometry, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = false;
    MIREL_FIELD_F(bool, m_RichText, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"richText">) = true;
    MIREL_FIELD_F(HorizontalOverflowMode, m_HorizontalOverflow, Mirel::ScriptRuntime::kFieldPrivate,
                  SerializeField) = HorizontalOverflowMode::Wrap;
    MIREL_FIELD_F(VerticalOverflowMode, m_VerticalOverflow, Mirel::ScriptRuntime::kFieldPrivate,
                  SerializeField) = VerticalOverflowMode::Truncate;
    MIREL_FIELD_F(float, m_LineSpacing, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 1.0f;

    // A new record with the defaults above.
    static Ref<FontData> get_defaultFontData() { return Mirel::ScriptRuntime::New<FontData>(); }
    // Each call allocates a fresh record, so changing the result does not alter the defaults that
    // other callers get.
    MIREL_METHOD(get_defaultFontData)

    Ref<Font> get_font() { return m_Font; }
    void set_font(Ref<Font> value) { m_Font = value; }
    int32_t get_fontSize() { return m_FontSize; }
    // Neither clamped nor matched against the limits: 400 is kept as 400 until the record is saved
    // and loaded, when it becomes 300.
    void set_fontSize(int32_t value) { m_FontSize = value; }
    FontStyle get_fontStyle() { return m_FontStyle; }
    void set_fontStyle(FontStyle value) { m_FontStyle = value; }
    bool get_bestFit() { return m_BestFit; }
    void set_bestFit(bool value) { m_BestFit = value; }
    int32_t get_minSize() { return m_MinSize; }
    // May be set above the font size from code; only loading pulls it down.
    void set_minSize(int32_t value) { m_MinSize = value; }
    int32_t get_maxSize() { return m_MaxSize; }
    // May be set below the font size from code; only loading raises it.
    void set_maxSize(int32_t value) { m_MaxSize = value; }
    TextAnchor get_alignment() { return m_Alignment; }
    void set_alignment(TextAnchor value) { m_Alignment = value; }
    bool get_alignByGeometry() { return m_AlignByGeometry; }
    void set_alignByGeometry(bool value) { m_AlignByGeometry = value; }
    bool get_richText() { return m_RichText; }
    void set_richText(bool value) { m_RichText = value; }
    HorizontalOverflowMode get_horizontalOverflow() { return m_HorizontalOverflow; }
    void set_horizontalOverflow(HorizontalOverflowMode value) { m_HorizontalOverflow = value; }
    VerticalOverflowMode get_verticalOverflow() { return m_VerticalOverflow; }
    void set_verticalOverflow(VerticalOverflowMode value) { m_VerticalOverflow = value; }
    float get_lineSpacing() { return m_LineSpacing; }
    void set_lineSpacing(float value) { m_LineSpacing = value; }
    MIREL_METHOD(get_font)
    MIREL_METHOD(set_font)
    MIREL_METHOD(get_fontSize)
    MIREL_METHOD(set_fontSize)
    MIREL_METHOD(get_fontStyle)
    MIREL_METHOD(set_fontStyle)
    MIREL_METHOD(get_bestFit)
    MIREL_METHOD(set_bestFit)
    MIREL_METHOD(get_minSize)
    MIREL_METHOD(set_minSize)
    MIREL_METHOD(get_maxSize)
    MIREL_METHOD(set_maxSize)
    MIREL_METHOD(get_alignment)
    MIREL_METHOD(set_alignment)
    MIREL_METHOD(get_alignByGeometry)
    MIREL_METHOD(set_alignByGeometry)
    MIREL_METHOD(get_richText)
    MIREL_METHOD(set_richText)
    MIREL_METHOD(get_horizontalOverflow)
    MIREL_METHOD(set_horizontalOverflow)
    MIREL_METHOD(get_verticalOverflow)
    MIREL_METHOD(set_verticalOverflow)
    MIREL_METHOD(get_lineSpacing)
    MIREL_METHOD(set_lineSpacing)

    void OnBeforeSerialize() override {}
    // The size first, then the best-fit limits around it: 0..300, 0..size, size..300.
    void OnAfterDeserialize() override;
    // Saving changes nothing, so values out of range are written as they are and corrected when
    // they are read back.
    MIREL_METHOD(OnBeforeSerialize)
    MIREL_METHOD(OnAfterDeserialize)
};

} // namespace MirelEngine::UI
