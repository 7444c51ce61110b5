#pragma once

#include "Kits/MeshCombining/Components/MergeComponentBase.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// Splits the source objects of a merge component into clusters (grid cells or angular sectors
// about an axis, optionally each split again by lightmap), and makes one child mesh merge
// component per cluster: a single-mesh one, or a split one when the cluster's vertices exceed one
// mesh. The component keeps a splitter and draws its cells or sectors as editor gizmos.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

enum class ClusterMode : int32_t
{
    Whole = 0,
    Cells = 1,
    Sectors = 2,
};
MIREL_ENUM(ClusterMode, "Kits.MeshCombining", "ClusterMode")
MIREL_ENUM_VALUES(ClusterMode, {"Whole", ClusterMode::Whole}, {"Cells", ClusterMode::Cells},
                  {"Sectors", ClusterMode::Sectors})

class MergeClusterSettings : public System::Object
{
    MIREL_CLASS(MergeClusterSettings, System::Object, "Kits.MeshCombining", "MergeClusterSettings")
    using RendererList = System::Collections::Generic::List<Ref<MirelEngine::Renderer>>;
    using ClusterMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<RendererList>>;
    using GameObjectList = System::Collections::Generic::List<Ref<MirelEngine::GameObject>>;

    MIREL_FIELD(ClusterMode, clusterMode) = ClusterMode::Whole;
    MIREL_FIELD(MirelEngine::Vector3, clusterOrigin){0, 0, 0};
    MIREL_FIELD(MirelEngine::Vector3, gridCellSize){0, 0, 0};
    MIREL_FIELD(int32_t, sectorCount) = 4;
    MIREL_FIELD(MirelEngine::Vector3, sectorAxis){0, 1, 0};

    // Cluster key to the renderers in it; empty, with one error, on unusable settings.
    Ref<ClusterMap> SplitIntoClusters(Ref<GameObjectList> objects);
    MIREL_METHOD(SplitIntoClusters)

    static constexpr const char* kWholeKey = "All";
    static constexpr const char* kSectorPrefix = "Sector ";
};

class ClusterMergeSplitter : public System::Object
{
    MIREL_CLASS(ClusterMergeSplitter, System::Object, "Kits.MeshCombining", "ClusterMergeSplitter")
    using RendererList = MergeClusterSettings::RendererList;
    using LightmapMap = System::Collections::Generic::Dictionary<int32_t, Ref<RendererList>>;

    MIREL_FIELD(Ref<MergeClusterSettings>, settings);
    MIREL_FIELD(bool, splitByLightmapIndex) = false;

    void SplitMergeComponent(Ref<MergeComponentBase> parent);
    static Ref<LightmapMap> GroupByLightmapIndex(Ref<RendererList> renderers);
    void CreateChildComponent(Ref<MergeComponentBase> parent, Ref<System::String> key, Ref<RendererList> renderers);
    MIREL_METHOD(SplitMergeComponent)
    MIREL_METHOD(GroupByLightmapIndex)
    MIREL_METHOD(CreateChildComponent)

    static constexpr const char* kLightmapSeparator = " lightmap ";
    static constexpr const char* kChildPrefix = "Cluster ";
    // Above this a cluster needs more than one mesh.
    static constexpr int32_t kSingleMeshVertexLimit = 65534;
};

class ClusterMergeComponent : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ClusterMergeComponent, MirelEngine::MonoBehaviour, "Kits.MeshCombining",
                                    "ClusterMergeComponent")
    // Bounds of size 1 about the origin.
    ClusterMergeComponent();
    MIREL_FIELD(Ref<ClusterMergeSplitter>, splitter);
    MIREL_FIELD(MirelEngine::Bounds, gizmoBounds);

    void DrawClusterGizmos();
    void OnDrawGizmos() { DrawClusterGizmos(); }
    static void DrawCircle(int32_t lines, MirelEngine::Vector3 axis, MirelEngine::Vector3 centre, float radius);
    MIREL_METHOD(DrawClusterGizmos)
    MIREL_METHOD(OnDrawGizmos)
    MIREL_METHOD(DrawCircle)

    // More cells than this, summed over the axes, draw as one cube.
    static constexpr int32_t kMaxGizmoCells = 200;
};

} // namespace Kits::MeshCombining
