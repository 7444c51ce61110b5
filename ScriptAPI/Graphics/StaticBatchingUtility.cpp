/*
 * Merges the meshes of game objects into shared combined meshes and points their renderers at the
 * results. StaticBatchingUtility::Combine runs the managed combiner first and then hands the same
 * array to the engine, which does the moving under the root. The combiner checks the whole array,
 * sorts it with StaticBatchObjectOrder, and walks it once, filling three lists for the current
 * group. EmitBatch turns a group into one mesh, vertices before indices, then rewires each owner.
 * The sub-mesh list and the owner list run in parallel, so entry i of one must belong to entry i
 * of the other.
 */
#include "ScriptAPI/Graphics/StaticBatchingUtility.h"

#include "Platform/ScriptRuntime/Collections/ManagedArraySort.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Shader.h"

#include <algorithm>
#include <string>

namespace MirelEngine
{
namespace
{
namespace SR = Mirel::ScriptRuntime;

// The component as T only when its class is exactly T (a subclass gives null too).
template <class T, class From>
Ref<T> Exactly(const Ref<From>& component)
{
    if (component.IsNull() || component->GetRuntimeClass() != T::StaticClass())
        return Ref<T>();
    return Ref<T>::FromObject(component.Get());
}

bool IsNull(const Ref<MirelEngine::Object>& object)
{
    // Engine equality is used instead of the reference's own IsNull, so a destroyed object whose
    // managed part still exists counts as null too.
    return EngineObjectEquals(object, nullptr);
}

template <class T>
Ref<System::TypeArrayOf<T>> ToArray(System::Collections::Generic::List<Ref<T>>& list)
{
    Ref<System::TypeArrayOf<T>> array = System::TypeArrayOf<T>::New(list.Count());
    for (int32_t i = 0; i < list.Count(); ++i)
        (*array)[i] = list[i];
    return array;
}

template <class T>
Ref<SR::ManagedArray<T>> ToValueArray(System::Collections::Generic::List<T>& list)
{
    Ref<SR::ManagedArray<T>> array = SR::ManagedArray<T>::New(list.Count());
    for (int32_t i = 0; i < list.Count(); ++i)
        (*array)[i] = list[i];
    return array;
}

int32_t CompareSigned(int32_t a, int32_t b)
{
    // Compares rather than subtracts, because a difference can overflow: 2000000000 minus
    // -2000000000 does not fit in 32 bits.
    return a < b ? -1 : (a > b ? 1 : 0);
}
} // namespace

void StaticBatchingUtility::Combine(Ref<System::TypeArrayOf<GameObject>> gos, Ref<GameObject> staticBatchRoot)
{
    // An exception from the combiner leaves this method before the engine call, so a rejected
    // array moves nothing. The combiner also sorts gos in place, so the engine call receives it in
    // sorted order.
    StaticBatchCombiner::Combine(gos, staticBatchRoot, false);
    s_InternalCombineGameObjects(gos.Get(), staticBatchRoot.Get());
}

int32_t StaticBatchObjectOrder::Compare(const Ref<System::Object>& a, const Ref<System::Object>& b)
{
    if (a.Get() == b.Get())
        return 0;
    const Ref<Renderer> ra = RendererOf(Exactly<GameObject>(a));
    const Ref<Renderer> rb = RendererOf(Exactly<GameObject>(b));
    // The material decides first: ids 12 and 40 give -1 whatever the lightmaps are. With equal
    // ids, lightmap indices 0 and -1 give 1.
    const int32_t byMaterial = CompareSigned(MaterialIdOf(ra), MaterialIdOf(rb));
    if (byMaterial != 0)
        return byMaterial;
    return CompareSigned(LightmapIndexOf(ra), LightmapIndexOf(rb));
}

Ref<Renderer> StaticBatchObjectOrder::RendererOf(const Ref<GameObject>& go)
{
    if (IsNull(Ref<MirelEngine::Object>(go.Get())))
        return Ref<Renderer>();
    // The renderer is looked up through the mesh filter, so an object that has a renderer but no
    // filter sorts with material id 0 and lightmap index -1.
    Ref<MeshFilter> filter = Exactly<MeshFilter>(go->GetComponent(SR::TypeOf<MeshFilter>()));
    if (IsNull(Ref<MirelEngine::Object>(filter.Get())))
        return Ref<Renderer>();
    return filter->GetComponent<Renderer>();
}

int32_t StaticBatchObjectOrder::MaterialIdOf(const Ref<Renderer>& renderer)
{
    if (IsNull(Ref<MirelEngine::Object>(renderer.Get())))
        return 0;
    Ref<Material> material = renderer->get_sharedMaterial();
    return IsNull(Ref<MirelEngine::Object>(material.Get())) ? 0 : material->EngineObjectGetInstanceID();
}

int32_t StaticBatchObjectOrder::LightmapIndexOf(const Ref<Renderer>& renderer)
{
    return IsNull(Ref<MirelEngine::Object>(renderer.Get())) ? -1 : renderer->get_lightmapIndex();
}

bool StaticBatchCombiner::SkipsBatching(Ref<Material> material)
{
    // An empty or destroyed material slot does not keep its renderer out of a batch; only a live
    // shader with a nonzero setting does.
    if (!EngineObjectIsAlive(Ref<MirelEngine::Object>(material.Get())))
        return false;
    Ref<Shader> shader = material->get_shader();
    return EngineObjectIsAlive(Ref<MirelEngine::Object>(shader.Get())) && shader->get_disableBatching() != 0;
}

void StaticBatchCombiner::Combine(Ref<System::TypeArrayOf<GameObject>> objects, Ref<GameObject> staticBatchRoot,
                                  bool acceptUnreadableMeshes)
{
    // Without a live root the matrix stays the identity, so the combined vertices are in world
    // space, and the null rootTransform later selects the rootless mesh name.
    Matrix4x4 rootInverse = Matrix4x4GetIdentity();
    Ref<Transform> rootTransform;
    if (EngineObjectIsAlive(Ref<MirelEngine::Object>(staticBatchRoot.Get())))
    {
        rootTransform = staticBatchRoot->get_transform();
        rootInverse = rootTransform->get_worldToLocalMatrix();
    }
    if (objects.IsNull())
        SR::ThrowArgumentNullParameter("array");
    // Every element is checked before the first group: a null one found part-way through would
    // leave the groups before it combined and the rest not.
    for (int32_t i = 0; i < objects->GetLength(); ++i)
        if (IsNull(Ref<MirelEngine::Object>((*objects)[i].Get())))
            SR::ThrowNullReference();
    SR::SortArray(*objects, [](const Ref<GameObject>& a, const Ref<GameObject>& b) {
        return StaticBatchObjectOrder::Compare(Ref<System::Object>(a.Get()), Ref<System::Object>(b.Get()));
    });

    Ref<MeshInstanceList> meshInstances = MeshInstanceList::New();
    Ref<SubMeshInstanceList> subMeshInstances = SubMeshInstanceList::New();
    Ref<GameObjectList> subMeshOwners = GameObjectList::New();
    int32_t groupVertexCount = 0;
    int32_t batchIndex = 0;
    for (int32_t i = 0; i < objects->GetLength(); ++i)
    {
        Ref<GameObject> go = (*objects)[i];
        if (go.IsNull())
            SR::ThrowNullReference();
        Ref<MeshFilter> filter = Exactly<MeshFilter>(go->GetComponent(SR::TypeOf<MeshFilter>()));
        if (IsNull(Ref<MirelEngine::Object>(filter.Get())))
            continue;
        Ref<Mesh> mesh = filter->get_sharedMesh();
        if (IsNull(Ref<MirelEngine::Object>(mesh.Get())))
            continue;
        if (!acceptUnreadableMeshes && !mesh->get_canAccess())
            continue;
        Ref<Renderer> renderer = filter->GetComponent<Renderer>();
        // Disabled renderers and those with a nonzero static batch index are left out. EmitBatch
        // relies on the enabled check when it switches renderers off and on.
        if (IsNull(Ref<MirelEngine::Object>(renderer.Get())) || !renderer->get_enabled() || renderer->get_staticBatchIndex() != 0)
            continue;
        Ref<Renderer::MaterialArray> materials = renderer->get_sharedMaterials();
        bool skips = false;
        for (int32_t m = 0; m < materials->GetLength() && !skips; ++m)
            skips = SkipsBatching((*materials)[m]);
        if (skips)
            continue;
        const int32_t vertexCount = mesh->get_vertexCount();
        if (vertexCount == 0)
            continue;
        Ref<MeshRenderer> meshRenderer = Exactly<MeshRenderer>(renderer);
        Ref<Mesh> streams;
        if (!meshRenderer.IsNull())
        {
            // Additional streams replace or extend data vertex by vertex, so a streams mesh with a
            // different vertex count excludes the object.
            streams = meshRenderer->get_additionalVertexStreams();
            if (!IsNull(Ref<MirelEngine::Object>(streams.Get())) && streams->get_vertexCount() != vertexCount)
                continue;
        }

        // The sum in 64 bits: a mesh's count near the 32-bit limit must still close the group.
        if (int64_t(groupVertexCount) + int64_t(vertexCount) > kMaxGroupVertices)
        {
            // The mesh that would pass the limit opens the next group: after 60000 vertices, one
            // of 4000 still fits, while one of 5000 closes the group and starts anew at offset 0.
            // A single mesh above the limit ends up alone in its group and is therefore not
            // combined.
            EmitBatch(meshInstances, subMeshInstances, subMeshOwners, rootTransform, batchIndex);
            meshInstances = MeshInstanceList::New();
            subMeshInstances = SubMeshInstanceList::New();
            subMeshOwners = GameObjectList::New();
            // Advances for each closed group, even one that EmitBatch left alone, so the numbers
            // in mesh names can have gaps.
            batchIndex += 1;
            groupVertexCount = 0;
        }

        // Takes vertices from the object's space through world space into the root's. With no
        // rotation or scale, an object at x = 13 under a root at x = 10 is placed at x = 3.
        const Matrix4x4 transform = Matrix4x4Multiply(rootInverse, filter->get_transform()->get_localToWorldMatrix());
        MeshInstance instance{};
        instance.meshId = mesh->EngineObjectGetInstanceID();
        instance.rendererId = renderer->EngineObjectGetInstanceID();
        instance.vertexStreamsMeshId = IsNull(Ref<MirelEngine::Object>(streams.Get())) ? 0 : streams->EngineObjectGetInstanceID();
        instance.transform = transform;
        instance.lightmapScaleOffset = renderer->get_lightmapScaleOffset();
        instance.realtimeLightmapScaleOffset = renderer->get_realtimeLightmapScaleOffset();
        meshInstances->Add(instance);

        const int32_t subMeshCount = mesh->get_subMeshCount();
        if (materials->GetLength() > subMeshCount)
        {
            const std::string text = std::string(kSurplusMaterialsLeadIn) + std::to_string(materials->GetLength()) +
                                     kSurplusMaterialsMiddle + std::to_string(subMeshCount) + kMeshNameClosing;
            Debug::DebugLogWarningWithContext(Ref<System::Object>(System::String::New(text.c_str())),
                                              Ref<MirelEngine::Object>(renderer.Get()));
            // With 3 materials and 2 sub-meshes the first 2 materials are kept. The lower bound of
            // 0 keeps a negative count from reaching the array's creation.
            Ref<Renderer::MaterialArray> kept = Renderer::MaterialArray::New(std::max(subMeshCount, 0));
            for (int32_t m = 0; m < kept->GetLength(); ++m)
                (*kept)[m] = (*materials)[m];
            renderer->set_sharedMaterials(kept);
            materials = kept;
        }
        // With fewer materials than sub-meshes, only the sub-meshes that have a material slot are
        // added: 1 material and 3 sub-meshes add sub-mesh 0 alone.
        for (int32_t k = 0; k < std::min(materials->GetLength(), mesh->get_subMeshCount()); ++k)
        {
            SubMeshInstance subMesh{};
            subMesh.meshId = filter->get_sharedMesh()->EngineObjectGetInstanceID();
            // The offset is the vertex total before this mesh, shared by all its sub-meshes: a
            // mesh following 500 vertices gets 500. The total must therefore grow only after this
            // loop.
            subMesh.vertexOffset = groupVertexCount;
            subMesh.gameObjectId = go->EngineObjectGetInstanceID();
            subMesh.subMeshIndex = k;
            subMesh.transform = transform;
            subMeshInstances->Add(subMesh);
            subMeshOwners->Add(go);
        }
        groupVertexCount += mesh->get_vertexCount();
    }
    // The last group is never closed inside the loop. It may be empty, which EmitBatch accepts.
    EmitBatch(meshInstances, subMeshInstances, subMeshOwners, rootTransform, batchIndex);
}

void StaticBatchCombiner::EmitBatch(Ref<MeshInstanceList> meshInstances, Ref<SubMeshInstanceList> subMeshInstances,
                                    Ref<GameObjectList> subMeshOwners, Ref<Transform> rootTransform, int32_t batchIndex)
{
    // Counts meshes, not sub-meshes, so one mesh with four sub-meshes still counts as a single
    // one.
    if (meshInstances->Count() < 2)
        return;
    Ref<SR::ManagedArray<MeshInstance>> meshes = ToValueArray(*meshInstances);
    Ref<SR::ManagedArray<SubMeshInstance>> subMeshes = ToValueArray(*subMeshInstances);

    std::string name = kMeshNamePrefix;
    name += rootTransform.IsNull() ? std::string(kMeshNameNoRoot) : rootTransform->get_name()->ToUTF8();
    name += kMeshNameClosing;
    // For a root named Level, index 0 gives "Combined Mesh (root: Level)" and index 2 gives
    // "Combined Mesh (root: Level) 3".
    if (batchIndex > 0)
        name += kMeshNameNumberSeparator + std::to_string(int64_t(batchIndex) + 1);
    Ref<Mesh> combined = StaticBatchingUtility::InternalCombineVertices(meshes, System::String::New(name.c_str()));
    StaticBatchingUtility::InternalCombineIndices(subMeshes, combined);

    // Runs per sub-mesh, so an owner with several slots is visited several times, receiving the
    // same mesh each time but a different slot mapping.
    for (int32_t i = 0; i < subMeshes->GetLength(); ++i)
    {
        Ref<GameObject> owner = (*subMeshOwners)[i];
        Ref<MeshFilter> filter = Ref<MeshFilter>::FromObject(owner->GetComponent(SR::TypeOf<MeshFilter>()).Get());
        if (filter.IsNull())
            SR::ThrowNullReference();
        filter->set_sharedMesh(combined);
        Ref<Renderer> renderer = owner->GetComponent<Renderer>();
        // If sub-mesh 1 of an object is entry 5 of the batch, slot 1 of its renderer is mapped to
        // combined sub-mesh 5.
        renderer->SetSubsetIndex((*subMeshes)[i].subMeshIndex, i);
        renderer->set_staticBatchRootTransform(rootTransform);
        renderer->set_enabled(false);
        renderer->set_enabled(true);
        Ref<MeshRenderer> meshRenderer = Exactly<MeshRenderer>(renderer);
        // The streams matched the vertex count of the object's own mesh and were already given to
        // the vertex pass, so they must not stay attached to the combined mesh.
        if (!meshRenderer.IsNull())
            meshRenderer->set_additionalVertexStreams(Ref<Mesh>());
    }
}

} // namespace MirelEngine
