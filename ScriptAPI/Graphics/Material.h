#pragma once

#include "ScriptAPI/Assets/ScriptableObject.h"

// A render material as scripts hand it around, so far only as a reference that renderers hold in
// their material slots; its shader properties come with the engine's material. Until that exists
// it is a data asset of the script API, so that references to it are engine object references
// which copies of prefabs keep. Its managed name is "MirelEngine.Rendering.Material", as the
// engine's class table maps "MirelEngine.Material" to the native material class. Instances come
// from ScriptableObject::CreateInstance. Main thread, like every script.
namespace MirelEngine
{

class Material : public ScriptableObject
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Material, ScriptableObject, "MirelEngine.Rendering", "Material")
    Material() = default;
    using MaterialArray = System::TypeArrayOf<Material>;
};

} // namespace MirelEngine
