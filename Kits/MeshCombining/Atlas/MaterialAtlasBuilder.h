#pragma once

#include "Kits/MeshCombining/Atlas/AtlasBuildResult.h"
#include "Kits/MeshCombining/Atlas/AtlasEditorServices.h"
#include "Kits/MeshCombining/Atlas/AtlasTextureProperty.h"
#include "Kits/MeshCombining/Atlas/MaterialTextureSet.h"
#include "Kits/MeshCombining/MergeLog.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>
#include <vector>

// Bakes the textures of many source objects' materials into one atlas per texture property of a
// result material: distinct texture sets are collected, their sizes planned (tiling baked in
// where needed), the sets packed by the engine's packer or by the kit's rectangle packer, and the
// result material configured. Every failure is one error line and a false result; temporary
// textures are destroyed when a build ends. Plain script object made per bake; main thread.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

class MaterialAtlasBuilder : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MaterialAtlasBuilder, System::Object, "Kits.MeshCombining", "MaterialAtlasBuilder")
    using PropertyList = AtlasTextureProperty::PropertyList;
    using PropertyArray = System::TypeArrayOf<AtlasTextureProperty>;
    using TextureList = System::Collections::Generic::List<Ref<MirelEngine::Texture2D>>;
    using TextureArray = MirelEngine::Texture2D::TextureArray;
    using GameObjectList = System::Collections::Generic::List<Ref<MirelEngine::GameObject>>;
    using MaterialList = System::Collections::Generic::List<Ref<MirelEngine::Material>>;
    using MaterialArray = MirelEngine::Material::MaterialArray;
    using SetList = System::Collections::Generic::List<Ref<MaterialTextureSet>>;
    using RectArray = MirelEngine::Texture2D::RectArray;
    using FlagArray = Mirel::ScriptRuntime::ManagedArray<bool>;
    using ColorArray = MirelEngine::Texture2D::ColorArray;
    using PixelRows = System::TypeArrayOf<ColorArray>;

    MaterialAtlasBuilder();

    MIREL_FIELD(MergeLogLevel, logLevel) = MergeLogLevel::Info;
    MIREL_FIELD(Ref<System::Object>, linkedObject);
    MIREL_FIELD(int32_t, paddingPixels) = 1;
    MIREL_FIELD(int32_t, atlasDimensionLimit) = 1;
    MIREL_FIELD(bool, shrinkPowerOfTwoSources) = false;
    MIREL_FIELD(bool, bakeOutOfRangeUvs) = false;
    MIREL_FIELD(int32_t, tilingSizeLimit) = 1024;
    MIREL_FIELD(bool, handAtlasesToEditor) = false;
    MIREL_FIELD(AtlasPackingMode, packingMode) = AtlasPackingMode::EnginePacker;
    MIREL_FIELD(bool, packerPowerOfTwo) = true;
    MIREL_FIELD(Ref<PropertyList>, extraTextureProperties);
    MIREL_FIELD(Ref<TextureList>, scratchTextures);
    MIREL_STATIC_FIELD(Ref<PropertyArray>, standardTextureProperties);

    // The 19 standard properties, in their fixed order (built on first use).
    static Ref<PropertyArray> StandardTextureProperties();
    // The names of the non-texture constants the builder reads and writes.
    // The main colour: the name the engine's material colour accessor uses.
    static const char* const kMainColor;
    static const char* const kColorC1;
    static const char* const kColorC2;
    static const char* const kColorC3;
    static const char* const kFloatF;
    static const char* const kFloatF2;
    static const char* const kFloatF3;
    static const char* const kFloatN1;
    static const char* const kFloatN2;
    static const char* const kFloatN3;

    // ---- entry and pipeline ----
    bool BuildAtlases(Ref<AtlasProgressCallback> progress, Ref<AtlasBuildResult> result,
                      Ref<MirelEngine::Material> targetMaterial, Ref<GameObjectList> objects,
                      Ref<MaterialList> allowedMaterials, Ref<AtlasEditorServices> editor);
    bool CollectTextureProperties(const Ref<MirelEngine::Material>& targetMaterial, const Ref<PropertyList>& into);
    void DestroyScratchTextures();

    // ---- texture sets ----
    bool CollectMaterialTextureSets(const Ref<GameObjectList>& objects, const Ref<MaterialList>& allowedMaterials,
                                    const Ref<PropertyList>& properties, const Ref<AtlasEditorServices>& editor,
                                    const Ref<SetList>& sets, const Ref<GameObjectList>& usedObjects);
    static MirelEngine::Color DefaultColorForProperty(const Ref<MirelEngine::Material>& material,
                                                      const Ref<AtlasTextureProperty>& property);

    // ---- size planning and the tiling bake ----
    int32_t PlanTargetSizes(const Ref<SetList>& sets, const Ref<PropertyList>& properties,
                            const Ref<FlagArray>& sameColorOnly);
    MirelEngine::Vector2 ScaledSourceSize(const Ref<AtlasSourceEntry>& entry);
    Ref<MirelEngine::Texture2D> BakeTilingIntoTexture(const Ref<AtlasSourceEntry>& entry);
    static bool IsExactPowerOfTwo(int32_t x) { return (x & (x - 1)) == 0; }

    // ---- assembly and packing ----
    void AssembleAtlases(const Ref<AtlasProgressCallback>& progress, const Ref<SetList>& sets,
                         const Ref<PropertyList>& properties, const Ref<FlagArray>& sameColorOnly, int32_t padding,
                         const Ref<AtlasEditorServices>& editor, const Ref<AtlasBuildResult>& result,
                         const Ref<MirelEngine::Material>& targetMaterial);
    static void SetResultMaterialConstants(const Ref<MirelEngine::Material>& material,
                                           const Ref<PropertyList>& properties, const Ref<SetList>& sets,
                                           const Ref<AtlasEditorServices>& editor);
    Ref<RectArray> PackWithEnginePacker(const Ref<AtlasProgressCallback>& progress, int32_t n, const Ref<SetList>& sets,
                                        const Ref<PropertyList>& properties, const Ref<FlagArray>& sameColorOnly,
                                        const Ref<MirelEngine::Material>& targetMaterial,
                                        const Ref<TextureArray>& atlases, const Ref<AtlasEditorServices>& editor,
                                        int32_t padding);
    Ref<RectArray> PackWithRectPacker(const Ref<AtlasProgressCallback>& progress, int32_t n, const Ref<SetList>& sets,
                                      const Ref<PropertyList>& properties, const Ref<FlagArray>& sameColorOnly,
                                      const Ref<MirelEngine::Material>& targetMaterial, const Ref<TextureArray>& atlases,
                                      const Ref<AtlasEditorServices>& editor, int32_t padding);
    // The rect packer's rectangles, drawn by a camera into a render texture and read back.
    Ref<RectArray> PackWithRenderedRectPacker(const Ref<AtlasProgressCallback>& progress, int32_t n,
                                              const Ref<SetList>& sets, const Ref<PropertyList>& properties,
                                              const Ref<FlagArray>& sameColorOnly,
                                              const Ref<MirelEngine::Material>& targetMaterial,
                                              const Ref<TextureArray>& atlases, const Ref<AtlasEditorServices>& editor,
                                              int32_t padding);
    Ref<MirelEngine::Texture2D> NewScratchTexture(int32_t width, int32_t height, MirelEngine::TextureFormat format,
                                                  bool mipChain);
    Ref<MirelEngine::Texture2D> ResizeIntoScratch(const Ref<MirelEngine::Texture2D>& texture, int32_t width,
                                                  int32_t height);
    Ref<MirelEngine::Texture2D> ScratchCopyOf(const Ref<MirelEngine::Texture2D>& texture);
    Ref<MirelEngine::Texture2D> AssembleAtlasFromRects(const Ref<TextureArray>& textures, const Ref<RectArray>& rects,
                                                       int32_t width, int32_t height);
    void CopyEntryIntoAtlasPixels(const Ref<AtlasSourceEntry>& entry, int32_t x, int32_t y, int32_t width,
                                  int32_t height, bool bakeRanges, const Ref<PixelRows>& pixels,
                                  const Ref<AtlasProgressCallback>& progress);

    // ---- source diagnostics ----
    // One log line (whatever the level) on objects with several materials, uvs outside the unit
    // square, sub-meshes sharing vertices and materials tiling beyond the unit square. Sets
    // `extraTextureProperties` to `extra`.
    void ReportAtlasIssues(const Ref<GameObjectList>& objects, const Ref<MaterialArray>& targetMaterials,
                           const Ref<PropertyList>& extra);
    static Ref<System::String> ObjectNamesText(const Ref<GameObjectList>& objects);

private:
    // The kit's packer's rectangle per set and the atlas size W × H they need.
    Ref<RectArray> PackSetRects(const Ref<SetList>& sets, int32_t padding, int32_t& W, int32_t& H);
    bool RunPipeline(const Ref<AtlasProgressCallback>& progress, const Ref<AtlasBuildResult>& result,
                     const Ref<MirelEngine::Material>& targetMaterial, const Ref<PropertyList>& properties,
                     const Ref<GameObjectList>& objects, const Ref<MaterialList>& allowedMaterials,
                     const Ref<AtlasEditorServices>& editor);
    // Single set: the source textures themselves, with their tiling, at (0, 0, 1, 1).
    Ref<RectArray> UseSourcesDirectly(const Ref<SetList>& sets, const Ref<PropertyList>& properties,
                                      const Ref<MirelEngine::Material>& targetMaterial, const Ref<TextureArray>& atlases);
    void FinishProperty(int32_t i, const Ref<MirelEngine::Texture2D>& atlas, const Ref<AtlasProgressCallback>& progress,
                        const Ref<PropertyList>& properties, const Ref<MirelEngine::Material>& targetMaterial,
                        const Ref<TextureArray>& atlases, const Ref<AtlasEditorServices>& editor);
};

} // namespace Kits::MeshCombining
