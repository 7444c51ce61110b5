#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Vector4.h"

// MirelEngine.StaticBatchingUtility: static batching of objects that never move. Combine has the
// combiner merge the objects' meshes into shared combined meshes (below), then moves each given
// object (but those below another given one) under the root, keeping its world pose, so the batch
// lives and dies with the root; the two passes build a batch's combined mesh, vertices first, then
// indices. Static; main thread.
namespace MirelEngine
{

// One renderer's mesh in the vertex pass of a static batch: the mesh and its additional-streams
// mesh by instance id (0 for none), the renderer (not read), the placement and the lightmap
// scale-offsets applied to texture coordinates 1 and 2.
struct MeshInstance
{
    MIREL_VALUE_TYPE(MeshInstance, "MirelEngine", "MeshInstance")
    MIREL_FIELD(int32_t, meshId);
    MIREL_FIELD(int32_t, rendererId);
    MIREL_FIELD(int32_t, vertexStreamsMeshId);
    MIREL_FIELD(Matrix4x4, transform);
    MIREL_FIELD(Vector4, lightmapScaleOffset);
    MIREL_FIELD(Vector4, realtimeLightmapScaleOffset);
};
static_assert(sizeof(MeshInstance) == 108);

// One sub-mesh in the index pass: the mesh by instance id, its first vertex in the batch, the
// game object (not read), which sub-mesh and the placement.
struct SubMeshInstance
{
    MIREL_VALUE_TYPE(SubMeshInstance, "MirelEngine", "SubMeshInstance")
    MIREL_FIELD(int32_t, meshId);
    MIREL_FIELD(int32_t, vertexOffset);
    MIREL_FIELD(int32_t, gameObjectId);
    MIREL_FIELD(int32_t, subMeshIndex);
    MIREL_FIELD(Matrix4x4, transform);
};
static_assert(sizeof(SubMeshInstance) == 80);

class StaticBatchingUtility final : public System::Object
{
    MIREL_CLASS(StaticBatchingUtility, System::Object, "MirelEngine", "StaticBatchingUtility")

    // The combiner's batching of the objects, scripts' meshes only (StaticBatchCombiner::Combine:
    // a null array raises ArgumentNullException, a null or destroyed entry NullReferenceException,
    // both before anything changes); then the move under the root, which a null root skips.
    static void Combine(Ref<System::TypeArrayOf<GameObject>> gos, Ref<GameObject> staticBatchRoot);
    MIREL_METHOD(Combine)

    // The two passes of a batch: a new mesh of the instances' vertices, named; then the batch's
    // index lists into that mesh, which keeps its indices but is no longer readable. A null or
    // destroyed target raises NullReferenceException.
    static Ref<Mesh> InternalCombineVertices(Ref<Mirel::ScriptRuntime::ManagedArray<MeshInstance>> meshes,
                                             Ref<System::String> meshName)
    {
        return Ref<Mesh>::FromObject(s_InternalCombineVertices(meshes.Get(), meshName.Get()));
    }
    static void InternalCombineIndices(Ref<Mirel::ScriptRuntime::ManagedArray<SubMeshInstance>> submeshes,
                                       Ref<Mesh> combinedMesh)
    {
        s_InternalCombineIndices(submeshes.Get(), combinedMesh.Get());
    }
    MIREL_METHOD(InternalCombineVertices)
    MIREL_METHOD(InternalCombineIndices)

    MIREL_BOUND_MEMBER(s_InternalCombineGameObjects, void(System::Array*, System::Object*),
                       "MirelEngine.StaticBatchingUtility::InternalCombineGameObjects(MirelEngine.GameObject[],"
                       "MirelEngine.GameObject)");
    MIREL_BOUND_MEMBER(s_InternalCombineVertices, System::Object*(System::Array*, System::String*),
                       "MirelEngine.StaticBatchingUtility::InternalCombineVertices("
                       "MirelEngine.MeshSubsetCombineUtility/MeshInstance[],System.String)");
    MIREL_BOUND_MEMBER(s_InternalCombineIndices, void(System::Array*, System::Object*),
                       "MirelEngine.StaticBatchingUtility::InternalCombineIndices("
                       "MirelEngine.MeshSubsetCombineUtility/SubMeshInstance[],MirelEngine.Mesh)");
};

// The order the combiner sorts its objects in: ascending by the instance id of the first shared
// material of the object's renderer (0 without one), then by its lightmap index (-1 without a
// renderer), so that objects drawn alike lie next to each other. Only game objects count; any
// other argument compares as an object without a renderer. Main thread.
class StaticBatchObjectOrder final
{
public:
    static int32_t Compare(const Ref<System::Object>& a, const Ref<System::Object>& b);
    // The renderer beside the object's mesh filter; null without either.
    static Ref<Renderer> RendererOf(const Ref<GameObject>& go);
    static int32_t MaterialIdOf(const Ref<Renderer>& renderer);
    static int32_t LightmapIndexOf(const Ref<Renderer>& renderer);
};

// The managed half of static batching: sorts the objects by the order above, leaves out those that
// cannot take part, cuts the rest into groups of at most kMaxGroupVertices vertices and has the
// engine build one combined mesh per group of two or more meshes, whose sub-mesh i then draws
// the renderer slot of the i-th batched sub-mesh. Keeps no state between calls. Main thread.
class StaticBatchCombiner final : public System::Object
{
    MIREL_CLASS(StaticBatchCombiner, System::Object, "MirelEngine", "StaticBatchCombiner")
    using MeshInstanceList = System::Collections::Generic::List<MeshInstance>;
    using SubMeshInstanceList = System::Collections::Generic::List<SubMeshInstance>;
    using GameObjectList = System::Collections::Generic::List<Ref<GameObject>>;

    static constexpr int32_t kMaxGroupVertices = 64000;
    // The combined meshes' names: kMeshNamePrefix, the root's name or kMeshNameNoRoot, the closing
    // part, then from the second group on the separator and the group's number counted from 1.
    static constexpr const char* kMeshNamePrefix = "Combined Mesh (root: ";
    static constexpr const char* kMeshNameNoRoot = "scene";
    static constexpr const char* kMeshNameClosing = ")";
    static constexpr const char* kMeshNameNumberSeparator = " ";
    // The warning for a renderer with more materials than its mesh has sub-meshes: the lead-in,
    // the material count, the middle part, the sub-mesh count and the names' closing part.
    static constexpr const char* kSurplusMaterialsLeadIn =
        "Static batching drops the renderer's materials beyond its mesh's sub-meshes (materials: ";
    static constexpr const char* kSurplusMaterialsMiddle = ", sub-meshes: ";

    // Reorders the caller's array in place, combines and rewires the combined objects' renderers.
    // A null array raises ArgumentNullException and a null or destroyed element
    // NullReferenceException, both before anything is sorted or combined.
    static void Combine(Ref<System::TypeArrayOf<GameObject>> objects, Ref<GameObject> staticBatchRoot,
                        bool acceptUnreadableMeshes);
    // Closes one group: a group of fewer than two meshes is left as it is.
    static void EmitBatch(Ref<MeshInstanceList> meshInstances, Ref<SubMeshInstanceList> subMeshInstances,
                          Ref<GameObjectList> subMeshOwners, Ref<Transform> rootTransform, int32_t batchIndex);
    // True for a live material whose live shader disables batching.
    static bool SkipsBatching(Ref<Material> material);
    MIREL_METHOD(Combine)
};

} // namespace MirelEngine
