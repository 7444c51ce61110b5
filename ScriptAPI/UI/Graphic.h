#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/ScriptAttributes.h"
#include "ScriptAPI/Math/Color.h"

// MirelEngine.UI.Graphic: the base of the canvas UI's drawn elements. It keeps the element's
// colour and whether its geometry must be rebuilt before the next canvas pass; setting the colour it
// already has marks nothing. Main thread only.
namespace MirelEngine::UI
{

class Graphic : public MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Graphic, MonoBehaviour, "MirelEngine.UI", "Graphic")
    Graphic() { m_Color = Color{1.0f, 1.0f, 1.0f, 1.0f}; }

    MIREL_FIELD_F(Color, m_Color, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(bool, m_VerticesDirty, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = false;

    Color get_color() { return m_Color; }
    void set_color(Color value)
    {
        if (m_Color.r == value.r && m_Color.g == value.g && m_Color.b == value.b && m_Color.a == value.a)
            return;
        m_Color = value;
        SetVerticesDirty();
    }
    MIREL_METHOD(get_color)
    MIREL_METHOD(set_color)

    // Marks the geometry for the next rebuild.
    virtual void SetVerticesDirty() { m_VerticesDirty = true; }
    MIREL_METHOD(SetVerticesDirty)
    bool IsVerticesDirty() const { return m_VerticesDirty; }
    // The canvas pass's side: takes the mark back once the geometry is rebuilt.
    void Rebuild() { m_VerticesDirty = false; }
    MIREL_METHOD(Rebuild)
};

} // namespace MirelEngine::UI
