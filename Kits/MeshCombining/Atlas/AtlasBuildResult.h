#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Math/Rect.h"

// What one atlas bake made for one result material: one atlas per atlas property (null where the
// property needs none), the property names in the same order, and the rectangle of every source
// material, the same in every atlas. The caller creates it empty; the bake fills it; the result
// asset keeps one per result material. Plain script class.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

class AtlasBuildResult : public System::Object
{
    MIREL_CLASS(AtlasBuildResult, System::Object, "Kits.MeshCombining", "AtlasBuildResult")
    using TextureArray = MirelEngine::Texture2D::TextureArray;
    using RectMap = System::Collections::Generic::Dictionary<Ref<MirelEngine::Material>, MirelEngine::Rect>;
    using NameArray = System::TypeArrayOf<System::String>;
    MIREL_FIELD(Ref<TextureArray>, atlasTextures);
    MIREL_FIELD(Ref<RectMap>, materialRects);
    MIREL_FIELD(Ref<NameArray>, propertyNames);
};

} // namespace Kits::MeshCombining
