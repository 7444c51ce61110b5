#pragma once

#include "Kits/MeshCombining/Atlas/AtlasBuildResult.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Assets/ScriptableObject.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Rect.h"

// The stored outcome of an atlas bake, read by the mergers: which source materials have a place in
// the atlases and where, and which result material (or materials, one group each) replace them.
// The material-to-rectangle map is not stored; it is rebuilt from the two parallel arrays.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

// One result material of a multi-material bake and the source materials it replaces.
class TargetMaterialEntry : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TargetMaterialEntry, System::Object, "Kits.MeshCombining", "TargetMaterialEntry")
    using MaterialList = System::Collections::Generic::List<Ref<MirelEngine::Material>>;
    TargetMaterialEntry() { inputMaterials = MaterialList::New(); }
    MIREL_FIELD(Ref<MirelEngine::Material>, mergedMaterial);
    MIREL_FIELD(Ref<MaterialList>, inputMaterials);
};

class AtlasResultAsset : public MirelEngine::ScriptableObject
{
    MIREL_CLASS(AtlasResultAsset, MirelEngine::ScriptableObject, "Kits.MeshCombining", "AtlasResultAsset")
    using BuildResultArray = System::TypeArrayOf<AtlasBuildResult>;
    using MaterialArray = MirelEngine::Material::MaterialArray;
    using RectArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Rect>;
    using EntryArray = System::TypeArrayOf<TargetMaterialEntry>;
    using RectMap = System::Collections::Generic::Dictionary<Ref<MirelEngine::Material>, MirelEngine::Rect>;

    MIREL_FIELD(Ref<BuildResultArray>, buildResults);
    MIREL_FIELD(Ref<MaterialArray>, bakedMaterials);
    MIREL_FIELD(Ref<RectArray>, bakedMaterialRects);
    MIREL_FIELD(Ref<MirelEngine::Material>, targetMaterial);
    MIREL_FIELD(Ref<EntryArray>, targetEntries);
    MIREL_FIELD(bool, isMultiMaterial) = false;
    MIREL_FIELD(bool, bakedOutOfRangeUvs) = false;

    // An asset mapping the renderer's own materials onto themselves, each with the whole texture,
    // so meshes merge without a bake. No materials raises the index error.
    static Ref<AtlasResultAsset> ForRendererMaterials(const Ref<MirelEngine::Renderer>& renderer);
    // Material i to rectangle i; empty, with a warning, when the arrays are missing or differ in
    // length. A material listed twice raises the duplicate-key error.
    Ref<RectMap> MaterialRectMap();
    Ref<System::String> Describe();
};

} // namespace Kits::MeshCombining
