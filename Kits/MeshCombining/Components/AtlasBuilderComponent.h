#pragma once

#include "Kits/MeshCombining/Atlas/AtlasBuildResult.h"
#include "Kits/MeshCombining/Atlas/AtlasEditorServices.h"
#include "Kits/MeshCombining/Atlas/AtlasTextureProperty.h"
#include "Kits/MeshCombining/AtlasResultAsset.h"
#include "Kits/MeshCombining/Components/MergeComponentBase.h"
#include "Kits/MeshCombining/MergeLog.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Graphics/Material.h"

#include <cstdint>

// The script component through which a scene bakes the textures of its source objects' materials
// into atlases: it keeps the atlas settings, the sources and the result material (or one per
// group of source materials), checks them, runs one fresh builder per result material, writes the
// outcome into its atlas result only when every bake succeeded, and hands that result to the mesh
// merge components on its object and below. No engine messages; main thread.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

class AtlasBuilderComponent : public MergeComponentBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AtlasBuilderComponent, MergeComponentBase, "Kits.MeshCombining",
                                    "AtlasBuilderComponent")
    using PropertyList = AtlasTextureProperty::PropertyList;
    using EntryArray = AtlasResultAsset::EntryArray;
    using BuildResultArray = AtlasResultAsset::BuildResultArray;
    using MaterialList = System::Collections::Generic::List<Ref<MirelEngine::Material>>;
    using ObjectList = System::Collections::Generic::List<Ref<System::Object>>;

    AtlasBuilderComponent();

    MIREL_FIELD(MergeLogLevel, logLevel) = MergeLogLevel::Info;
    MIREL_FIELD(Ref<AtlasResultAsset>, atlasResult);
    MIREL_FIELD(int32_t, paddingPixels) = 1;
    MIREL_FIELD(int32_t, atlasDimensionLimit) = 4096;
    MIREL_FIELD(bool, shrinkPowerOfTwoSources) = false;
    MIREL_FIELD(bool, bakeOutOfRangeUvs) = false;
    MIREL_FIELD(int32_t, tilingSizeLimit) = 1024;
    MIREL_FIELD(AtlasPackingMode, packingMode) = AtlasPackingMode::RectPacker;
    MIREL_FIELD(bool, packerPowerOfTwo) = true;
    MIREL_FIELD(Ref<PropertyList>, extraTextureProperties);
    // Kept with the component; nothing reads it.
    MIREL_FIELD(Ref<ObjectList>, secondaryPropertyList);
    MIREL_FIELD(bool, isMultiMaterial) = false;
    MIREL_FIELD(Ref<MirelEngine::Material>, targetMaterial);
    MIREL_FIELD(Ref<EntryArray>, targetEntries);
    MIREL_FIELD(Ref<GameObjectList>, sourceObjects);

    Ref<AtlasResultAsset> get_atlasResult() override { return atlasResult; }
    void set_atlasResult(Ref<AtlasResultAsset> value) override { atlasResult = value; }
    MergeLogLevel get_logLevel() { return logLevel; }
    void set_logLevel(MergeLogLevel value) { logLevel = value; }
    int32_t get_paddingPixels() { return paddingPixels; }
    void set_paddingPixels(int32_t value) { paddingPixels = value; }
    int32_t get_atlasDimensionLimit() { return atlasDimensionLimit; }
    void set_atlasDimensionLimit(int32_t value) { atlasDimensionLimit = value; }
    bool get_shrinkPowerOfTwoSources() { return shrinkPowerOfTwoSources; }
    void set_shrinkPowerOfTwoSources(bool value) { shrinkPowerOfTwoSources = value; }
    bool get_bakeOutOfRangeUvs() { return bakeOutOfRangeUvs; }
    void set_bakeOutOfRangeUvs(bool value) { bakeOutOfRangeUvs = value; }
    int32_t get_tilingSizeLimit() { return tilingSizeLimit; }
    void set_tilingSizeLimit(int32_t value) { tilingSizeLimit = value; }
    AtlasPackingMode get_packingMode() { return packingMode; }
    void set_packingMode(AtlasPackingMode value) { packingMode = value; }
    bool get_packerPowerOfTwo() { return packerPowerOfTwo; }
    void set_packerPowerOfTwo(bool value) { packerPowerOfTwo = value; }
    Ref<PropertyList> get_extraTextureProperties() { return extraTextureProperties; }
    void set_extraTextureProperties(Ref<PropertyList> value) { extraTextureProperties = value; }
    Ref<ObjectList> get_secondaryPropertyList() { return secondaryPropertyList; }
    void set_secondaryPropertyList(Ref<ObjectList> value) { secondaryPropertyList = value; }
    bool get_isMultiMaterial() { return isMultiMaterial; }
    void set_isMultiMaterial(bool value) { isMultiMaterial = value; }
    Ref<EntryArray> get_targetEntries() { return targetEntries; }
    void set_targetEntries(Ref<EntryArray> value) { targetEntries = value; }
    Ref<MirelEngine::Material> get_targetMaterial() { return targetMaterial; }
    void set_targetMaterial(Ref<MirelEngine::Material> value) { targetMaterial = value; }
    MIREL_METHOD(get_logLevel)
    MIREL_METHOD(set_logLevel)
    MIREL_METHOD(get_paddingPixels)
    MIREL_METHOD(set_paddingPixels)
    MIREL_METHOD(get_atlasDimensionLimit)
    MIREL_METHOD(set_atlasDimensionLimit)
    MIREL_METHOD(get_shrinkPowerOfTwoSources)
    MIREL_METHOD(set_shrinkPowerOfTwoSources)
    MIREL_METHOD(get_bakeOutOfRangeUvs)
    MIREL_METHOD(set_bakeOutOfRangeUvs)
    MIREL_METHOD(get_tilingSizeLimit)
    MIREL_METHOD(set_tilingSizeLimit)
    MIREL_METHOD(get_packingMode)
    MIREL_METHOD(set_packingMode)
    MIREL_METHOD(get_packerPowerOfTwo)
    MIREL_METHOD(set_packerPowerOfTwo)
    MIREL_METHOD(get_extraTextureProperties)
    MIREL_METHOD(set_extraTextureProperties)
    MIREL_METHOD(get_secondaryPropertyList)
    MIREL_METHOD(set_secondaryPropertyList)
    MIREL_METHOD(get_isMultiMaterial)
    MIREL_METHOD(set_isMultiMaterial)
    MIREL_METHOD(get_targetEntries)
    MIREL_METHOD(set_targetEntries)
    MIREL_METHOD(get_targetMaterial)
    MIREL_METHOD(set_targetMaterial)

    Ref<GameObjectList> GetSourceObjects() override;

    // No progress, no saving, no editor services.
    Ref<BuildResultArray> BakeAtlases();
    // One result per result material, or null; an exception escaping the bake is one error line.
    Ref<BuildResultArray> BakeAtlases(Ref<AtlasProgressCallback> progress, bool saveAtlasesAsAssets,
                                      Ref<AtlasEditorServices> editorServices);
    Ref<BuildResultArray> BakeAtlasesUnguarded(Ref<AtlasProgressCallback> progress, bool saveAtlasesAsAssets,
                                               Ref<AtlasEditorServices> editorServices);
    // The multi-material set-up: every entry has a result material, no source material is empty or
    // mapped twice, and every material the sources use is mapped.
    bool CheckTargetEntries();
    MIREL_METHOD(GetSourceObjects)
    MIREL_METHOD_SIG(BakeAtlases, Ref<BuildResultArray> (AtlasBuilderComponent::*)())
    MIREL_METHOD(BakeAtlasesUnguarded)
    MIREL_METHOD(CheckTargetEntries)

    static void FillMaterialArrays(const Ref<AtlasResultAsset>& asset);
    // The source's shader and properties, with every standard texture at offset 0 and scale 1.
    static void CopyMaterialSetup(const Ref<MirelEngine::Material>& target, const Ref<MirelEngine::Material>& source);
    static Ref<System::String> MaterialSetText(const Ref<MaterialList>& materials);
    MIREL_METHOD(FillMaterialArrays)
    MIREL_METHOD(CopyMaterialSetup)
    MIREL_METHOD(MaterialSetText)
};

} // namespace Kits::MeshCombining
