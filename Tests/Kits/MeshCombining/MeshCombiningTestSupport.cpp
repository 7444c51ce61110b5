/*
 * Provides the fixture shared by the mesh merging tests: it builds strip meshes, scene objects,
 * mergers and one-entry atlases, and clears up what a test leaves behind. One material, made in
 * SetUp, ties these together, since sources wear it and the default atlas maps it to the full unit
 * rectangle. Helpers that use the material or the atlas therefore work only after SetUp.
 */
#include "Tests/Kits/MeshCombining/MeshCombiningTestSupport.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Textures/Texture.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/Shader.h"

#include <algorithm>
#include <vector>

namespace merge_test
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::MeshCombining;

void MergeTest::SetUp()
{
    FrameworkTest::SetUp();
    m_World.Install(8, "Merged");
    // Must come before the atlas, because AtlasWithRect stores m_Material in both its source list
    // and its target.
    m_Material = SR::New<ME::Material>(Ref<ME::Shader>());
    m_Atlas = AtlasWithRect(ME::RectCtor(0, 0, 1, 1));
}

void MergeTest::TearDown()
{
    FrameworkTest::TearDown();
    // The materials and textures the test made (the sources', the bakes' atlases and scratch
    // textures) go too: nothing of the test stays for the process's end.
    dynamic_array<::Object*> live(kMemTempAlloc);
    ::Object::FindObjectsOfType(::Object::kClassID, live, false);
    // Ids are gathered first and looked up again before each destruction. An object that went away
    // together with an earlier one is then skipped, where a kept pointer would dangle.
    std::vector<InstanceID> made;
    // The binary search needs m_Existing sorted by id. Objects listed there and persistent ones
    // are left alone, and of the rest only materials and textures are taken.
    for (::Object* object : live)
        if (!object->IsPersistent() && !std::binary_search(m_Existing.begin(), m_Existing.end(), object->GetInstanceID()) &&
            (IsDerivedFrom(*object, Mirel::Material::kClassID) || IsDerivedFrom(*object, Texture::kClassID)))
            made.push_back(object->GetInstanceID());
    for (InstanceID id : made)
        if (::Object* object = FindObjectInInstanceIDMap(id))
            DestroyObjectHighLevel(object);
    // Uninstalled last, so the world is still in place while the leftovers are destroyed.
    m_World.Uninstall();
}

Ref<ME::Mesh> MergeTest::StripMesh(int32_t vertices, bool withUvs, bool withNormals, bool withTangents)
{
    // The points lie on the x axis, so the triangles have no area: the mesh serves for checking
    // counts, order and channels, not shape. Uv x stays below 1 and uv y alternates, so vertex 3
    // of 6 gets (0.5, 1).
    Ref<ME::Mesh> mesh(SR::New<ME::Mesh>());
    Ref<ME::Mesh::VertexArray> positions = ME::Mesh::VertexArray::New(vertices);
    Ref<ME::Mesh::Vector2Array> uvs = ME::Mesh::Vector2Array::New(vertices);
    Ref<ME::Mesh::VertexArray> normals = ME::Mesh::VertexArray::New(vertices);
    Ref<ME::Mesh::Vector4Array> tangents = ME::Mesh::Vector4Array::New(vertices);
    for (int32_t i = 0; i < vertices; ++i)
    {
        (*positions)[i] = Vector3{float(i), 0, 0};
        (*uvs)[i] = ME::Vector2{float(i) / float(vertices), float(i % 2)};
        (*normals)[i] = Vector3{0, 0, -1};
        (*tangents)[i] = ME::Vector4{1, 0, 0, 1};
    }
    // Integer division rounds down to whole triangles: 7 vertices give 6 indices, and fewer than 3
    // give none. No vertex is used twice.
    Ref<ME::Mesh::IndexArray> triangles = ME::Mesh::IndexArray::New(vertices / 3 * 3);
    for (int32_t i = 0; i < triangles->GetLength(); ++i)
        (*triangles)[i] = i;
    // Positions go in first, as they set the vertex count that the other channels and the indices
    // refer to.
    mesh->set_vertices(positions);
    if (withUvs)
        mesh->set_uv(uvs);
    if (withNormals)
        mesh->set_normals(normals);
    if (withTangents)
        mesh->set_tangents(tangents);
    mesh->set_triangles(triangles);
    return mesh;
}

Ref<ME::GameObject> MergeTest::Source(const Ref<ME::Mesh>& mesh, const char* name, Vector3 position)
{
    Ref<ME::GameObject> object = MakeGameObject(name);
    object->get_transform()->set_position(position);
    object->AddComponent<ME::MeshFilter>()->set_sharedMesh(mesh);
    Ref<ME::MeshRenderer> renderer = object->AddComponent<ME::MeshRenderer>();
    // This is the material the default atlas lists, which lets the merger find a rectangle for the
    // object.
    renderer->set_sharedMaterial(m_Material);
    return object;
}

Ref<SingleMeshMerger> MergeTest::Merger()
{
    Ref<SingleMeshMerger> merger(SR::New<SingleMeshMerger>());
    merger->set_atlasResult(m_Atlas);
    // Keeps info and debug lines out of the captured log; a test that needs them raises the level
    // itself.
    merger->set_logLevel(MergeLogLevel::Warning);
    merger->displayName = System::String::New("Test");
    return merger;
}

Ref<MeshMergerBase::GameObjectArray> MergeTest::Objects(std::initializer_list<Ref<ME::GameObject>> objects)
{
    Ref<MeshMergerBase::GameObjectArray> array = MeshMergerBase::GameObjectArray::New(int32_t(objects.size()));
    int32_t i = 0;
    // Order and duplicates are kept as given, and an empty list makes an empty array, not null.
    for (const Ref<ME::GameObject>& object : objects)
        (*array)[i++] = object;
    return array;
}

Ref<MeshMergerBase::IdArray> MergeTest::Ids(std::initializer_list<Ref<ME::GameObject>> objects)
{
    Ref<MeshMergerBase::IdArray> array = MeshMergerBase::IdArray::New(int32_t(objects.size()));
    int32_t i = 0;
    // Each object is asked for its id, so unlike in Objects no entry may be null.
    for (const Ref<ME::GameObject>& object : objects)
        (*array)[i++] = object->EngineObjectGetInstanceID();
    return array;
}

Ref<AtlasResultAsset> MergeTest::AtlasWithRect(ME::Rect rect)
{
    Ref<AtlasResultAsset> atlas = ME::ScriptableObject::CreateInstance<AtlasResultAsset>();
    // Materials and rectangles are paired by index and must have equal lengths; tests that replace
    // one array usually replace the other too.
    atlas->bakedMaterials = AtlasResultAsset::MaterialArray::New(1);
    (*atlas->bakedMaterials)[0] = m_Material;
    atlas->bakedMaterialRects = AtlasResultAsset::RectArray::New(1);
    (*atlas->bakedMaterialRects)[0] = rect;
    atlas->targetMaterial = m_Material;
    return atlas;
}

} // namespace merge_test
