#pragma once

#include "ScriptAPI/Core/Component.h"

// MirelEngine.GUIElement: the base of the legacy screen GUI's components, the answer of a GUI
// layer's hit test. No member of its own here. Main thread.
namespace MirelEngine
{

class GUIElement : public Behaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GUIElement, Behaviour, "MirelEngine", "GUIElement")
    GUIElement() {}
};

} // namespace MirelEngine
