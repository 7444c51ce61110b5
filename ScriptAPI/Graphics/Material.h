#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"

// MirelEngine.Material: a render material as scripts hand it around, so far only as a reference
// that renderers hold in their material slots; its shader properties come with the engine's
// material. A plain managed object: no native side, so it never reads as destroyed. Main thread,
// like every script.
namespace MirelEngine
{

class Material : public System::Object
{
    MIREL_CLASS(Material, System::Object, "MirelEngine", "Material")
    using MaterialArray = System::TypeArrayOf<Material>;
};

} // namespace MirelEngine
