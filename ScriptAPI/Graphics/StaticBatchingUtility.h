#pragma once

#include "ScriptAPI/Core/BoundMember.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Vector4.h"

// MirelEngine.StaticBatchingUtility: prepares objects that never move for static batching under a
// root object. Combine moves each given object (but those below another given one) under the
// root, keeping its world pose, so the batch lives and dies with the root; the two passes build a
// batch's combined mesh, vertices first, then indices. Static; main thread.
namespace MirelEngine
{

// One renderer's mesh in the vertex pass of a static batch: the mesh and its additional-streams
// mesh by instance id (0 for none), the renderer (not read), the placement and the lightmap
// scale-offsets applied to texture coordinates 1 and 2.
struct MeshInstance
{
    MIREL_VALUE_TYPE(MeshInstance, "MirelEngine", "MeshInstance")
    MIREL_FIELD(int32_t, meshInstanceID);
    MIREL_FIELD(int32_t, rendererInstanceID);
    MIREL_FIELD(int32_t, additionalVertexStreamsMeshInstanceID);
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
    MIREL_FIELD(int32_t, meshInstanceID);
    MIREL_FIELD(int32_t, vertexOffset);
    MIREL_FIELD(int32_t, gameObjectInstanceID);
    MIREL_FIELD(int32_t, subMeshIndex);
    MIREL_FIELD(Matrix4x4, transform);
};
static_assert(sizeof(SubMeshInstance) == 80);

class StaticBatchingUtility final : public System::Object
{
    MIREL_CLASS(StaticBatchingUtility, System::Object, "MirelEngine", "StaticBatchingUtility")

    // A null array raises ArgumentException; null or destroyed entries are skipped; a null root
    // moves nothing.
    static void Combine(Ref<System::TypeArrayOf<GameObject>> gos, Ref<GameObject> staticBatchRoot)
    {
        s_InternalCombineGameObjects(gos.Get(), staticBatchRoot.Get());
    }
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
                       "MirelEngine.StaticBatchingUtility::InternalCombineVertices(MirelEngine.MeshInstance[],System.String)");
    MIREL_BOUND_MEMBER(s_InternalCombineIndices, void(System::Array*, System::Object*),
                       "MirelEngine.StaticBatchingUtility::InternalCombineIndices(MirelEngine.SubMeshInstance[],MirelEngine.Mesh)");
};

} // namespace MirelEngine
