#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/ScriptAttributes.h"

// The canvas group: the opacity and the interactable state that a piece of canvas UI takes as a
// whole. The engine has no native canvas group yet, so both live in managed fields of this
// behaviour and nothing draws with them; the managed name keeps it in "MirelEngine.UI", because
// the engine's class table maps "MirelEngine.CanvasGroup" to the native class that component
// lookups would then search for. Main thread only.
namespace MirelEngine::UI
{

class CanvasGroup : public MonoBehaviour
{
    MIREL_CLASS(CanvasGroup, MonoBehaviour, "MirelEngine.UI", "CanvasGroup")

    MIREL_FIELD_F(float, m_Alpha, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 1.0f;
    MIREL_FIELD_F(bool, m_Interactable, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = true;

    float get_alpha() const { return m_Alpha; }
    // Clamped to 0..1.
    void set_alpha(float value) { m_Alpha = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
    bool get_interactable() const { return m_Interactable; }
    void set_interactable(bool value) { m_Interactable = value; }
    MIREL_METHOD(get_alpha)
    MIREL_METHOD(set_alpha)
    MIREL_METHOD(get_interactable)
    MIREL_METHOD(set_interactable)
};

} // namespace MirelEngine::UI
