/*
 * Registers the mesh combining kit's script types, enums and classes alike, with the assembly
 * image the caller hands in. The single function is one straight run of calls without a branch;
 * each type is passed as a template argument, so the image pointer is its only runtime input and
 * every call gets the same one. Nested types follow the class that declares them, and the merger
 * base comes ahead of the split merger that derives from it. Nothing is returned or stored here.
 */
#include "Kits/KitClasses.h"

#include "Kits/MeshCombining/Atlas/AtlasBuildResult.h"
#include "Kits/MeshCombining/Atlas/AtlasEditorServices.h"
#include "Kits/MeshCombining/Atlas/AtlasRectPacker.h"
#include "Kits/MeshCombining/Atlas/AtlasTextureProperty.h"
#include "Kits/MeshCombining/Atlas/MaterialAtlasBuilder.h"
#include "Kits/MeshCombining/Atlas/MaterialTextureSet.h"
#include "Kits/MeshCombining/Atlas/RenderedAtlasPass.h"
#include "Kits/MeshCombining/AtlasResultAsset.h"
#include "Kits/MeshCombining/Components/AtlasBuilderComponent.h"
#include "Kits/MeshCombining/Components/ClusterMergeComponent.h"
#include "Kits/MeshCombining/Components/MergeComponentBase.h"
#include "Kits/MeshCombining/Components/MergeTestComponents.h"
#include "Kits/MeshCombining/Components/MeshMergeComponents.h"
#include "Kits/MeshCombining/Components/SkinnedBoundsComponents.h"
#include "Kits/MeshCombining/EngineFeatureAdapter.h"
#include "Kits/MeshCombining/MergeLog.h"
#include "Kits/MeshCombining/MergeUtil.h"
#include "Kits/MeshCombining/MeshMergerBase.h"
#include "Kits/MeshCombining/RecentMessageLog.h"
#include "Kits/MeshCombining/SingleMeshMerger.h"
#include "Kits/MeshCombining/SplitMeshMerger.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Kits
{
using Mirel::ScriptRuntime::RegisterClass;
using Mirel::ScriptRuntime::RegisterEnum;

// The mesh combining kit: the log and toolbox, the atlas result, the adapter, then the mergers.
void RegisterMeshCombiningKitClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using namespace MeshCombining;
    // The using directive above is local to this function, so the short names below resolve
    // without spilling MeshCombining into the rest of namespace Kits.
    RegisterEnum<MergeLogLevel>(image);
    RegisterEnum<MergeValidationLevel>(image);
    RegisterEnum<MergeRendererKind>(image);
    RegisterEnum<MergeOutputMode>(image);
    RegisterEnum<LightmapHandling>(image);
    RegisterClass<MergeLog>(image);
    RegisterClass<MeshUvAnalysis>(image);
    RegisterClass<MergeUtil>(image);
    // A nested type is not covered by its outer class's call: it gets its own, under its qualified
    // name.
    RegisterClass<MergeUtil::SubmeshTriangle>(image);
    RegisterEnum<AtlasPackingMode>(image);
    RegisterClass<AtlasTextureProperty>(image);
    RegisterClass<AtlasBuildResult>(image);
    RegisterClass<AtlasEditorServices>(image);
    RegisterClass<TargetMaterialEntry>(image);
    RegisterClass<AtlasResultAsset>(image);
    RegisterClass<IEngineFeatureFunctions>(image);
    RegisterClass<EngineFeatureFunctions>(image);
    RegisterClass<EngineFeatureAdapter>(image);
    // The abstractly shared part of the mergers goes in first, since SplitMeshMerger below names
    // it as its base class.
    RegisterClass<MeshMergerBase>(image);
    RegisterClass<MergedObjectEntry>(image);
    RegisterClass<SingleMeshMerger>(image);
    // Each part of a split merger holds a SingleMeshMerger, so both that type and the common base
    // are already registered when this call runs.
    RegisterClass<SplitMeshMerger>(image);
    // The merger's script fields are a list and a dictionary of this type, so the image has to
    // know it although only the merger works with it.
    RegisterClass<SplitMeshMerger::SplitMeshPart>(image);
    RegisterClass<AtlasRectPacker>(image);
    RegisterClass<AtlasRectPacker::PackItem>(image);
    RegisterClass<AtlasRectPacker::PackRect>(image);
    RegisterClass<AtlasRectPacker::PackNode>(image);
    RegisterClass<AtlasRectPacker::PackTrial>(image);
    RegisterClass<AtlasSourceEntry>(image);
    RegisterClass<MaterialTextureSet>(image);
    RegisterClass<MaterialAtlasBuilder>(image);
    RegisterClass<RenderedAtlasPass>(image);
    RegisterClass<RenderedAtlasComponent>(image);
    RegisterClass<RecentMessageLog>(image);
    RegisterClass<MergeComponentBase>(image);
    RegisterClass<AtlasBuilderComponent>(image);
    RegisterClass<MeshMergeComponentBase>(image);
    RegisterClass<SingleMeshMergeComponent>(image);
    RegisterClass<SplitMeshMergeComponent>(image);
    // This enum is registered beside the cluster types instead of in the enum block at the top.
    RegisterEnum<ClusterMode>(image);
    RegisterClass<MergeClusterSettings>(image);
    RegisterClass<ClusterMergeSplitter>(image);
    RegisterClass<ClusterMergeComponent>(image);
    RegisterClass<SkinnedBoundsFromBonesComponent>(image);
    RegisterClass<SkinnedBoundsFromObjectsComponent>(image);
    RegisterClass<BehaviourListSwitchComponent>(image);
    RegisterClass<VisibilityToggleTestComponent>(image);
    RegisterClass<UvScrollTestComponent>(image);
}
} // namespace Kits
