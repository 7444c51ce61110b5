#pragma once

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"

// MirelEngine.GUIObjectStack: the immediate-mode GUI's stack of objects, the core library's object
// stack under a name of its own: the GUI keeps its open scroll views in one, and each layout
// record its open layout boxes. Main thread, inside GUI passes.
namespace MirelEngine
{

class GUIObjectStack final : public System::Collections::Stack
{
    MIREL_CLASS(GUIObjectStack, System::Collections::Stack, "MirelEngine", "GUIObjectStack")
};

} // namespace MirelEngine
