#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Texture2D.h"

// What one atlas bake made for one result material: the material and its atlas textures. The
// bake fills it; the result asset keeps one per result material. Plain script class.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

class AtlasBuildResult : public System::Object
{
    MIREL_CLASS(AtlasBuildResult, System::Object, "Kits.MeshCombining", "AtlasBuildResult")
    using TextureArray = MirelEngine::Texture2D::TextureArray;
    MIREL_FIELD(Ref<MirelEngine::Material>, resultMaterial);
    MIREL_FIELD(Ref<TextureArray>, atlases);
};

} // namespace Kits::MeshCombining
