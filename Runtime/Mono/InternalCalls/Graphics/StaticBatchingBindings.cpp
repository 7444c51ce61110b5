#include "Runtime/Mono/InternalCalls/Graphics/StaticBatchingBindings.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
// The hierarchy part of a static batch, after the script side combined the meshes: each live
// object of the array, unless an ancestor of it is in the array too, moves under the root keeping
// its world pose, and the batch is one subtree that the root's lifetime owns. Null and destroyed entries, repeats, the root itself and
// its ancestors are left where they are. Without a root nothing moves.
void StaticBatchingUtility_InternalCombineGameObjects(ScriptingArray* gos, ManagedObject* staticBatchRoot)
{
    if (gos == nullptr)
        RaiseArgumentException("The array of objects to combine cannot be null");
    GameObject* rootObject = ScriptingObjectToNativeOrNull<GameObject>(staticBatchRoot);
    if (rootObject == nullptr || rootObject->IsDestroying())
        return;
    Transform* root = rootObject->GetTransformPtr();

    const int32_t count = GetScriptingArrayLength(gos);
    // In array order, so the root's children come out the same on every run.
    std::vector<Transform*> ordered;
    std::unordered_set<Transform*> members;
    ordered.reserve(size_t(count));
    members.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        GameObject* object = ScriptingObjectToNativeOrNull<GameObject>(ScriptingArrayGetObject(gos, i));
        if (object != nullptr && !object->IsDestroying() && members.insert(object->GetTransformPtr()).second)
            ordered.push_back(object->GetTransformPtr());
    }
    for (Transform* transform : ordered)
    {
        bool underMember = false;
        bool aboveRoot = transform == root;
        for (Transform* parent = transform->GetParent(); parent != nullptr && !underMember; parent = parent->GetParent())
            underMember = members.count(parent) != 0;
        for (Transform* parent = root->GetParent(); parent != nullptr && !aboveRoot; parent = parent->GetParent())
            aboveRoot = parent == transform;
        if (!underMember && !aboveRoot && transform->GetParent() != root)
            transform->SetParent(root, kWorldPositionStays);
    }
}

// A mesh instance id as the engine's mesh: null for 0, a missing object or another class.
Mesh* MeshFromInstanceID(InstanceID id)
{
    Object* object = id != 0 ? DereferenceInstanceID(id) : nullptr;
    return object != nullptr && IsDerivedFrom(*object, Mesh::kClassID) ? static_cast<Mesh*>(object) : nullptr;
}

// The elements of a value-type array, read into records; a null array gives none.
template <class Element, class Read>
void ReadRecords(ScriptingArray* array, CombineInstanceList& records, Read read)
{
    const int32_t count = array != nullptr ? GetScriptingArrayLength(array) : 0;
    records.resize(size_t(count < 0 ? 0 : count));
    for (int32_t i = 0; i < count; ++i)
    {
        Element element;
        std::memcpy(&element, ScriptingArrayElementPtr(array, i, sizeof(Element)), sizeof(Element));
        read(element, records[size_t(i)]);
    }
}

// One element of the vertex pass's array.
struct ScriptMeshInstance
{
    int32_t meshInstanceID;
    int32_t rendererInstanceID;
    int32_t additionalVertexStreamsInstanceID;
    Matrix4x4f transform;
    UVScaleOffset lightmapScaleOffset;
    UVScaleOffset realtimeLightmapScaleOffset;
};
static_assert(sizeof(ScriptMeshInstance) == 108);

// One element of the index pass's array.
struct ScriptSubMeshInstance
{
    int32_t meshInstanceID;
    int32_t vertexOffset;
    int32_t gameObjectInstanceID;
    int32_t subMeshIndex;
    Matrix4x4f transform;
};
static_assert(sizeof(ScriptSubMeshInstance) == 80);

// A new mesh of the instances' vertices, named.
ManagedObject* StaticBatchingUtility_InternalCombineVertices(ScriptingArray* instances, ManagedString* meshName)
{
    CombineInstanceList records(kMemTempAlloc);
    ReadRecords<ScriptMeshInstance>(instances, records, [](const ScriptMeshInstance& in, CombineInstance& out) {
        out.mesh = MeshFromInstanceID(in.meshInstanceID);
        out.channelMesh = MeshFromInstanceID(in.additionalVertexStreamsInstanceID);
        out.transform = in.transform;
        out.lightmapScaleOffset = in.lightmapScaleOffset;
        out.realtimeLightmapScaleOffset = in.realtimeLightmapScaleOffset;
    });
    auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetToDefaults();
    mesh->InitializeAfterLoad(0);
    const std::string name = meshName != nullptr ? ScriptingStringToUTF8(meshName) : std::string();
    StaticBatchingCombineVertices(records, name.c_str(), *mesh, true);
    return ObjectToScriptingObject(mesh);
}

// The index lists of the batch into the mesh the vertex pass made, which then gives up its CPU
// copies (keeping the indices). A null or destroyed target raises NullReferenceException.
void StaticBatchingUtility_InternalCombineIndices(ScriptingArray* instances, ManagedObject* target)
{
    Mesh& mesh = *ScriptingObjectToNative<Mesh>(&target);
    CombineInstanceList records(kMemTempAlloc);
    ReadRecords<ScriptSubMeshInstance>(instances, records, [](const ScriptSubMeshInstance& in, CombineInstance& out) {
        out.mesh = MeshFromInstanceID(in.meshInstanceID);
        out.vertexOffset = in.vertexOffset;
        out.subMeshIndex = in.subMeshIndex;
        out.transform = in.transform;
    });
    StaticBatchingCombineIndices(records, mesh, false, true);
    mesh.SetIsReadable(false);
    mesh.SetKeepIndices(true);
    mesh.InitializeAfterLoad(0);
}
} // namespace

void RegisterStaticBatchingBindings()
{
    RegisterInternalCall(
        "MirelEngine.StaticBatchingUtility::InternalCombineGameObjects(MirelEngine.GameObject[],MirelEngine.GameObject)",
        &StaticBatchingUtility_InternalCombineGameObjects);
    RegisterInternalCall("MirelEngine.StaticBatchingUtility::InternalCombineVertices("
                         "MirelEngine.MeshSubsetCombineUtility/MeshInstance[],System.String)",
                         &StaticBatchingUtility_InternalCombineVertices);
    RegisterInternalCall("MirelEngine.StaticBatchingUtility::InternalCombineIndices("
                         "MirelEngine.MeshSubsetCombineUtility/SubMeshInstance[],MirelEngine.Mesh)",
                         &StaticBatchingUtility_InternalCombineIndices);
}
