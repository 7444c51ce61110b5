#pragma once

#include "ScriptAPI/Core/Object.h"

// MirelEngine.Mesh: the script side of a mesh asset, so far only as a reference that scripts hand
// to the engine and get back (a mesh collider's mesh); its data members come with the rendering
// API. No managed field. Main thread, like every script.
namespace MirelEngine
{

class Mesh : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Mesh, Object, "MirelEngine", "Mesh")
    Mesh() = default;
};

} // namespace MirelEngine
