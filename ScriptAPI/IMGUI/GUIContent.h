#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Object.h"

// MirelEngine.GUIContent: what an immediate-mode GUI control shows: a text, an image and a tooltip,
// in that field order (the native style drawing reads them there). Three shared temporaries let
// the string and texture overloads of controls pass a content without making one per call, and
// `none` stands for drawing a style without content. Main thread.
namespace MirelEngine
{

class GUIContent final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GUIContent, System::Object, "MirelEngine", "GUIContent")

    // Empty text and tooltip, no image.
    GUIContent()
    {
        m_Text = System::String::New("");
        m_Tooltip = System::String::New("");
    }
    explicit GUIContent(Ref<System::String> text) : GUIContent() { m_Text = text; }
    GUIContent(Ref<System::String> text, Ref<System::String> tooltip) : GUIContent()
    {
        m_Text = text;
        m_Tooltip = tooltip;
    }
    // A copy of the three fields; a null source raises NullReferenceException.
    explicit GUIContent(Ref<GUIContent> source)
    {
        GUIContent& from = *source;
        m_Text = from.m_Text;
        m_Image = from.m_Image;
        m_Tooltip = from.m_Tooltip;
    }

    MIREL_FIELD_F(Ref<System::String>, m_Text, Mirel::ScriptRuntime::kFieldPrivate);
    // The texture shown with the text, if any.
    MIREL_FIELD_F(Ref<Object>, m_Image, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, m_Tooltip, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<System::String> get_text() { return m_Text; }
    void set_text(Ref<System::String> value) { m_Text = value; }
    Ref<Object> get_image() { return m_Image; }
    void set_image(Ref<Object> value) { m_Image = value; }
    Ref<System::String> get_tooltip() { return m_Tooltip; }
    void set_tooltip(Ref<System::String> value) { m_Tooltip = value; }
    MIREL_METHOD(get_text)
    MIREL_METHOD(set_text)
    MIREL_METHOD(get_image)
    MIREL_METHOD(set_image)
    MIREL_METHOD(get_tooltip)
    MIREL_METHOD(set_tooltip)

    // The shared empty content, never replaced.
    static Ref<GUIContent> get_none()
    {
        MakeShared();
        return s_None;
    }
    MIREL_METHOD(get_none)

    // The shared text content holding the text and an empty tooltip; valid until the next Temp of
    // the same kind.
    static Ref<GUIContent> Temp(Ref<System::String> text)
    {
        MakeShared();
        s_Text->m_Text = text;
        s_Text->m_Tooltip = System::String::New("");
        return s_Text;
    }
    MIREL_METHOD_SIG(Temp, Ref<GUIContent> (*)(Ref<System::String>))
    // The shared image content holding the image and an empty tooltip.
    static Ref<GUIContent> TempImage(Ref<Object> image)
    {
        MakeShared();
        s_Image->m_Image = image;
        s_Image->m_Tooltip = System::String::New("");
        return s_Image;
    }
    // New contents, one per text; a null array raises NullReferenceException.
    static Ref<System::TypeArrayOf<GUIContent>> TempArray(Ref<System::TypeArrayOf<System::String>> texts)
    {
        const int32_t count = texts->GetLength();
        Ref<System::TypeArrayOf<GUIContent>> contents = System::TypeArrayOf<GUIContent>::New(count);
        for (int32_t i = 0; i < count; ++i)
            (*contents)[i] = Mirel::ScriptRuntime::New<GUIContent>(Ref<System::String>((*texts)[i]));
        return contents;
    }

    // At the end of every behaviour's GUI: the temporaries let go of what they show.
    static void ResetTemporaries()
    {
        MakeShared();
        s_Text->m_Text = nullptr;
        s_Text->m_Tooltip = System::String::New("");
        s_Image->m_Image = nullptr;
        s_Image->m_Tooltip = System::String::New("");
        s_TextImage->m_Text = nullptr;
        s_TextImage->m_Image = nullptr;
    }
    MIREL_METHOD(ResetTemporaries)

    MIREL_STATIC_FIELD_F(Ref<GUIContent>, s_Text, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<GUIContent>, s_Image, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<GUIContent>, s_TextImage, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<GUIContent>, s_None, Mirel::ScriptRuntime::kFieldPrivate);

private:
    // The class's statics, made together on first use.
    static void MakeShared()
    {
        if (!s_None.IsNull())
            return;
        s_Text = Mirel::ScriptRuntime::New<GUIContent>();
        s_Image = Mirel::ScriptRuntime::New<GUIContent>();
        s_TextImage = Mirel::ScriptRuntime::New<GUIContent>();
        s_None = Mirel::ScriptRuntime::New<GUIContent>(Ref<System::String>(System::String::New("")));
    }
};

} // namespace MirelEngine
