#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

// One distinct combination of source textures for an atlas bake: one source entry per atlas
// property, and every material and object that uses exactly that combination, so the atlases hold
// each combination once. Plain script classes, made and read by the atlas builder.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

// One property's source within a set: the texture (or the colour painted in its place), the
// material's tiling and the mesh uv range when it leaves the unit square.
class AtlasSourceEntry : public System::Object
{
    MIREL_CLASS(AtlasSourceEntry, System::Object, "Kits.MeshCombining", "AtlasSourceEntry")
    static Ref<AtlasSourceEntry> Make(const Ref<MirelEngine::Texture2D>& texture, MirelEngine::Vector2 materialOffset,
                                      MirelEngine::Vector2 materialScale, MirelEngine::Vector2 uvRangeOffset,
                                      MirelEngine::Vector2 uvRangeScale, MirelEngine::Color fillColor,
                                      MirelEngine::Color materialColor);
    MIREL_FIELD(MirelEngine::Vector2, materialOffset) = MirelEngine::Vector2{0, 0};
    MIREL_FIELD(MirelEngine::Vector2, materialScale) = MirelEngine::Vector2{1, 1};
    MIREL_FIELD(MirelEngine::Vector2, uvRangeOffset) = MirelEngine::Vector2{0, 0};
    MIREL_FIELD(MirelEngine::Vector2, uvRangeScale) = MirelEngine::Vector2{1, 1};
    MIREL_FIELD(Ref<MirelEngine::Texture2D>, texture);
    MIREL_FIELD(MirelEngine::Color, fillColor) = MirelEngine::Color{0, 0, 0, 0};
    MIREL_FIELD(MirelEngine::Color, materialColor) = MirelEngine::Color{0, 0, 0, 0};
};

class MaterialTextureSet : public System::Object
{
    MIREL_CLASS(MaterialTextureSet, System::Object, "Kits.MeshCombining", "MaterialTextureSet")
    using EntryArray = System::TypeArrayOf<AtlasSourceEntry>;
    using MaterialList = System::Collections::Generic::List<Ref<MirelEngine::Material>>;
    using GameObjectList = System::Collections::Generic::List<Ref<MirelEngine::GameObject>>;

    static Ref<MaterialTextureSet> Make(const Ref<EntryArray>& entries);
    // Same tiling, textures and fill colours in every entry (and uv ranges when asked); the
    // material colour does not count.
    bool IsSameAs(const Ref<MaterialTextureSet>& other, bool compareUvRanges);

    MIREL_FIELD(Ref<EntryArray>, entries);
    MIREL_FIELD(Ref<MaterialList>, materials);
    MIREL_FIELD(Ref<GameObjectList>, sourceObjects);
    MIREL_FIELD(int32_t, targetWidth) = 0;
    MIREL_FIELD(int32_t, targetHeight) = 0;
};

} // namespace Kits::MeshCombining
