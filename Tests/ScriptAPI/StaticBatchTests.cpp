#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/StaticBatchingUtility.h"
#include "Tests/Runtime/Materials/MaterialTestSupport.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace static_batch_tests
{
// The managed half of static batching over engine meshes and renderers: the 64,000-vertex groups,
// the objects left out, the material slots, the order, the root's matrices and the checks that
// change nothing.
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace Script = MirelEngine;
using SR::Ref;
using script_api_test::Raised;
using GameObjectArray = System::TypeArrayOf<Script::GameObject>;

class StaticBatchCombinerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (auto id = m_Made.rbegin(); id != m_Made.rend(); ++id)
            if (::Object* object = FindObjectInInstanceIDMap(*id))
                DestroyObjectHighLevel(object);
    }

    // A mesh of vertexCount vertices along x (one unit apart) and subMeshCount sub-meshes, each
    // one triangle of the first three vertices.
    Ref<Script::Mesh> NewMesh(int32_t vertexCount, int32_t subMeshCount = 1, bool readable = true)
    {
        auto* mesh = static_cast<::Mesh*>(ProduceObject(::Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        mesh->ResetToDefaults();
        m_Made.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> positions(static_cast<size_t>(vertexCount));
        for (int32_t i = 0; i < vertexCount; ++i)
            positions[size_t(i)] = Vector3f(float(i % 4), float(i / 4 % 4), 0.0f);
        mesh->SetVertices(positions.data(), uint32_t(vertexCount));
        if (vertexCount >= 3)
        {
            mesh->SetSubMeshCount(uint32_t(subMeshCount));
            const int32_t triangle[3] = {0, 1, 2};
            for (int32_t s = 0; s < subMeshCount; ++s)
                EXPECT_TRUE(mesh->SetTrianglesFromScript(triangle, 3, uint32_t(s)));
        }
        mesh->SetIsReadable(readable);
        mesh->SetKeepVertices(true);
        return Ref<Script::Mesh>::FromObject(ObjectToScriptingObject(mesh));
    }

    Ref<Script::Material> NewMaterial(::Shader* shader = nullptr)
    {
        Ref<Script::Material> material = SR::New<Script::Material>(
            Ref<Script::Shader>::FromObject(shader != nullptr ? ObjectToScriptingObject(shader) : nullptr));
        m_Made.push_back(material->EngineObjectGetInstanceID());
        return material;
    }

    // A game object with a mesh filter holding the mesh and a mesh renderer with the materials
    // (one new material when none are given), at the position.
    Ref<Script::GameObject> NewObject(const char* name, Ref<Script::Mesh> mesh,
                                      Mirel::ScriptRuntime::TracedVector<Ref<Script::Material>> materials = {}, float x = 0.0f)
    {
        ::GameObject& object = CreateGameObjectFromScript(name);
        m_Made.push_back(object.GetInstanceID());
        Ref<Script::GameObject> go = Ref<Script::GameObject>::FromObject(ObjectToScriptingObject(&object));
        go->AddComponent<Script::MeshFilter>();
        go->AddComponent<Script::MeshRenderer>();
        go->GetComponent<Script::MeshFilter>()->set_sharedMesh(mesh);
        if (materials.empty())
            materials.push_back(NewMaterial());
        Ref<Script::Renderer::MaterialArray> slots = Script::Renderer::MaterialArray::New(int32_t(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            (*slots)[int32_t(i)] = materials[i];
        go->GetComponent<Script::Renderer>()->set_sharedMaterials(slots);
        go->get_transform()->set_position(Script::Vector3{x, 0.0f, 0.0f});
        return go;
    }

    static Ref<GameObjectArray> ArrayOf(std::initializer_list<Ref<Script::GameObject>> objects)
    {
        Ref<GameObjectArray> array = GameObjectArray::New(int32_t(objects.size()));
        int32_t i = 0;
        for (const Ref<Script::GameObject>& go : objects)
            (*array)[i++] = go;
        return array;
    }

    // The name of the mesh the object's filter now holds.
    static std::string MeshName(const Ref<Script::GameObject>& go)
    {
        return go->GetComponent<Script::MeshFilter>()->get_sharedMesh()->get_name()->ToUTF8();
    }
    static ::Renderer& NativeRenderer(const Ref<Script::GameObject>& go)
    {
        return *static_cast<::Renderer*>(
            static_cast<::Object*>(go->GetComponent<Script::Renderer>()->EngineObjectGetNativePointer()));
    }
    static ::Mesh& NativeMesh(const Ref<Script::GameObject>& go)
    {
        return *static_cast<::Mesh*>(
            static_cast<::Object*>(go->GetComponent<Script::MeshFilter>()->get_sharedMesh()->EngineObjectGetNativePointer()));
    }
    void Track(const Ref<Script::GameObject>& go)
    {
        m_Made.push_back(go->GetComponent<Script::MeshFilter>()->get_sharedMesh()->EngineObjectGetInstanceID());
    }

    LogCapture m_Log;
    std::vector<InstanceID> m_Made;
};

// Groups are cut at the first mesh that would take the group past 64,000 vertices; a group of one
// mesh is not combined, though it uses up its number (the lightmap indices fix the order).
TEST_F(StaticBatchCombinerTest, GroupsHoldAtMost64000VerticesAndLoneMeshesStayAsTheyAre)
{
    const std::string first = "Combined Mesh (root: Root)";
    struct Case
    {
        const char* name;
        std::vector<int32_t> vertexCounts;
        std::vector<std::string> meshNames; // "" where the object keeps its own mesh
    };
    const Case cases[] = {
        {"exactly 64000 share a group", {30000, 34000}, {first, first}},
        {"64001 split", {30000, 34001}, {"", ""}},
        {"a large first mesh closes the empty first group", {64001, 10, 10}, {"", first + " 3", first + " 3"}},
        {"the third alone passes the budget", {10, 10, 63990}, {first, first, ""}},
        {"a large mesh in the middle is alone", {10, 64500, 10, 10}, {"", "", first + " 3", first + " 3"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Script::GameObject> root = NewObject("Root", NewMesh(0));
        Ref<GameObjectArray> objects = GameObjectArray::New(int32_t(c.vertexCounts.size()));
        for (size_t i = 0; i < c.vertexCounts.size(); ++i)
        {
            Ref<Script::GameObject> go = NewObject("Part", NewMesh(c.vertexCounts[i]));
            go->GetComponent<Script::Renderer>()->set_lightmapIndex(int32_t(i));
            (*objects)[int32_t(i)] = go;
        }
        // Every object its own material: the order then comes from the materials' ids, so one
        // shared material keeps the lightmap indices in charge.
        Ref<Script::Material> shared = NewMaterial();
        for (int32_t i = 0; i < objects->GetLength(); ++i)
            (*objects)[i]->GetComponent<Script::Renderer>()->set_sharedMaterial(shared);

        Script::StaticBatchCombiner::Combine(objects, root, false);
        for (size_t i = 0; i < c.meshNames.size(); ++i)
        {
            Ref<Script::GameObject> go = (*objects)[int32_t(i)];
            EXPECT_EQ(go->GetComponent<Script::Renderer>()->get_lightmapIndex(), int32_t(i)) << "sorted";
            if (c.meshNames[i].empty())
                EXPECT_EQ(MeshName(go), "") << i;
            else
            {
                Track(go);
                EXPECT_EQ(MeshName(go), c.meshNames[i]) << i;
                EXPECT_NE(go->GetComponent<Script::Renderer>()->get_staticBatchIndex(), 0) << i;
            }
        }
        EXPECT_EQ(m_Log.Text(), "");
    }
}

// The combined mesh holds each object's vertices moved by its world pose relative to the root
// (none, or a destroyed one, means world space); each batched slot draws its own sub-mesh, and the
// renderer's root is the root or none.
TEST_F(StaticBatchCombinerTest, MatricesAreRelativeToTheRootAndEachSlotDrawsItsSubMesh)
{
    for (const char* rootKind : {"live", "none", "destroyed"})
    {
        SCOPED_TRACE(rootKind);
        Ref<Script::GameObject> root;
        if (std::string(rootKind) != "none")
        {
            root = NewObject("Root", NewMesh(0));
            root->get_transform()->set_position(Script::Vector3{2.0f, 0.0f, 0.0f});
        }
        if (std::string(rootKind) == "destroyed")
            Script::Object::DestroyImmediate(Ref<Script::Object>(root.Get()), false);
        const bool live = std::string(rootKind) == "live";
        Ref<Script::Material> shared = NewMaterial();
        Ref<Script::GameObject> a = NewObject("A", NewMesh(4), {shared}, 10.0f);
        Ref<Script::GameObject> b = NewObject("B", NewMesh(4), {shared}, 20.0f);
        b->GetComponent<Script::Renderer>()->set_lightmapIndex(1);
        Script::StaticBatchCombiner::Combine(ArrayOf({b, a}), root, false);
        Track(a);
        EXPECT_EQ(MeshName(a), live ? "Combined Mesh (root: Root)" : "Combined Mesh (root: scene)");
        ::Mesh& combined = NativeMesh(a);
        EXPECT_EQ(&combined, &NativeMesh(b));
        ASSERT_EQ(combined.GetVertexCount(), 8u);
        ASSERT_EQ(combined.GetSubMeshCount(), 2u);
        // Each object's triangle spans x 0..2 in its own space; the combined mesh keeps no CPU
        // copy, so its sub-meshes' boxes tell where the vertices went.
        EXPECT_FLOAT_EQ(combined.GetSubMesh(0).localAABB.m_Center.x, live ? 9.0f : 11.0f);
        EXPECT_FLOAT_EQ(combined.GetSubMesh(1).localAABB.m_Center.x, live ? 19.0f : 21.0f);
        for (const Ref<Script::GameObject>& go : {a, b})
        {
            ::Renderer& renderer = NativeRenderer(go);
            EXPECT_EQ(renderer.GetSubsetIndex(0), go.Get() == a.Get() ? 0 : 1);
            EXPECT_EQ(renderer.GetStaticBatchRoot().GetInstanceID(),
                      live ? root->get_transform()->EngineObjectGetInstanceID() : 0);
            EXPECT_TRUE(renderer.GetEnabled());
        }
    }
}

// Surplus materials are cut with one warning; surplus sub-meshes are left undrawn from the batch.
TEST_F(StaticBatchCombinerTest, SlotsAndSubMeshesPairUpToTheSmallerCount)
{
    Ref<Script::Material> m1 = NewMaterial();
    Ref<Script::Material> m2 = NewMaterial();
    Ref<Script::Material> m3 = NewMaterial();
    Ref<Script::GameObject> three = NewObject("ThreeMaterials", NewMesh(4, 2), {m1, m2, m3});
    Ref<Script::GameObject> one = NewObject("OneMaterial", NewMesh(4, 3), {m1});
    Script::StaticBatchCombiner::Combine(ArrayOf({three, one}), nullptr, false);
    Track(one);

    EXPECT_EQ(CountOf(m_Log.Text(), "Static batching drops the renderer's materials beyond its mesh's sub-meshes "
                                    "(materials: 3, sub-meshes: 2)"),
              1u)
        << m_Log.Text();
    Ref<Script::Renderer::MaterialArray> kept = three->GetComponent<Script::Renderer>()->get_sharedMaterials();
    ASSERT_EQ(kept->GetLength(), 2);
    EXPECT_EQ((*kept)[0].Get(), m1.Get());
    EXPECT_EQ((*kept)[1].Get(), m2.Get());
    // Two sub-meshes of the first object and one of the second, each slot on its own (the order of
    // the two objects is the sort's).
    EXPECT_EQ(NativeMesh(one).GetSubMeshCount(), 3u);
    EXPECT_EQ(&NativeMesh(one), &NativeMesh(three));
    const bool threeFirst = NativeRenderer(three).GetSubsetIndex(0) == 0;
    EXPECT_EQ(NativeRenderer(three).GetSubsetIndex(0), threeFirst ? 0 : 1);
    EXPECT_EQ(NativeRenderer(three).GetSubsetIndex(1), threeFirst ? 1 : 2);
    EXPECT_EQ(NativeRenderer(one).GetSubsetIndex(0), threeFirst ? 2 : 0);
}

// Objects that cannot take part are left as they are; with a partner that can, a left-out one
// leaves a group of one, so nothing is combined.
TEST_F(StaticBatchCombinerTest, ObjectsThatCannotTakePartAreLeftOut)
{
    MaterialTesting::ProgramDevice device;
    SetGfxDevice(&device);
    ::Shader* unbatched = MaterialTesting::MakeShader({});
    m_Made.push_back(unbatched->GetInstanceID());
    unbatched->GetRuntimeShader()->GetSubShader(0).tags[ShaderTagNameToID("DisableBatching")] = kShaderTagTrue;
    unbatched->GetRuntimeShader()->SelectActiveSubShader();

    struct Case
    {
        const char* name;
        std::function<void(Ref<Script::GameObject>&)> spoil;
        bool acceptUnreadable;
        bool combined;
    };
    const Case cases[] = {
        {"nothing wrong", [](Ref<Script::GameObject>&) {}, false, true},
        {"disabled renderer", [](Ref<Script::GameObject>& go) { go->GetComponent<Script::Renderer>()->set_enabled(false); },
         false, false},
        {"no mesh", [](Ref<Script::GameObject>& go) { go->GetComponent<Script::MeshFilter>()->set_sharedMesh(nullptr); },
         false, false},
        {"no vertices",
         [this](Ref<Script::GameObject>& go) { go->GetComponent<Script::MeshFilter>()->set_sharedMesh(NewMesh(0)); }, false,
         false},
        {"unreadable mesh",
         [this](Ref<Script::GameObject>& go) { go->GetComponent<Script::MeshFilter>()->set_sharedMesh(NewMesh(4, 1, false)); },
         false, false},
        {"unreadable mesh, accepted",
         [this](Ref<Script::GameObject>& go) { go->GetComponent<Script::MeshFilter>()->set_sharedMesh(NewMesh(4, 1, false)); },
         true, true},
        {"shader disables batching",
         [&](Ref<Script::GameObject>& go) { go->GetComponent<Script::Renderer>()->set_sharedMaterial(NewMaterial(unbatched)); },
         false, false},
        {"streams of another vertex count",
         [this](Ref<Script::GameObject>& go) {
             go->GetComponent<Script::MeshRenderer>()->set_additionalVertexStreams(NewMesh(5));
         },
         false, false},
        {"streams of the same vertex count",
         [this](Ref<Script::GameObject>& go) {
             go->GetComponent<Script::MeshRenderer>()->set_additionalVertexStreams(NewMesh(4));
         },
         false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Script::GameObject> good = NewObject("Good", NewMesh(4));
        Ref<Script::GameObject> spoilt = NewObject("Spoilt", NewMesh(4));
        c.spoil(spoilt);
        Script::StaticBatchCombiner::Combine(ArrayOf({good, spoilt}), nullptr, c.acceptUnreadable);
        EXPECT_EQ(MeshName(good) == "Combined Mesh (root: scene)", c.combined);
        if (c.combined)
        {
            Track(good);
            EXPECT_TRUE(spoilt->GetComponent<Script::MeshRenderer>()->get_additionalVertexStreams().IsNull());
        }
    }

    // Objects already in a static batch are not taken again.
    Ref<Script::GameObject> a = NewObject("A", NewMesh(4));
    Ref<Script::GameObject> b = NewObject("B", NewMesh(4));
    Script::StaticBatchCombiner::Combine(ArrayOf({a, b}), nullptr, false);
    Track(a);
    ::Mesh* firstBatch = &NativeMesh(a);
    Script::StaticBatchCombiner::Combine(ArrayOf({a, b}), nullptr, false);
    EXPECT_EQ(&NativeMesh(a), firstBatch);
    TearDown();
    m_Made.clear();
    SetGfxDevice(nullptr);
}

// Ascending by the first material's instance id, then by lightmap index; the caller's array comes
// back in that order.
TEST_F(StaticBatchCombinerTest, ObjectsAreOrderedByMaterialThenLightmapAndTheArrayComesBackSorted)
{
    Ref<Script::Material> low = NewMaterial();
    Ref<Script::Material> high = NewMaterial();
    if (low->EngineObjectGetInstanceID() > high->EngineObjectGetInstanceID())
        std::swap(low, high);
    // Objects made at run time have negative ids, which sort before a missing material's 0.
    const bool negative = high->EngineObjectGetInstanceID() < 0;
    Ref<Script::GameObject> highLm3 = NewObject("HighLm3", NewMesh(4), {high});
    Ref<Script::GameObject> highLm0 = NewObject("HighLm0", NewMesh(4), {high});
    Ref<Script::GameObject> low0 = NewObject("Low", NewMesh(4), {low});
    Ref<Script::GameObject> bare = NewObject("NoFilter", NewMesh(4));
    Script::Object::DestroyImmediate(Ref<Script::Object>(bare->GetComponent<Script::MeshRenderer>().Get()), false);
    Script::Object::DestroyImmediate(Ref<Script::Object>(bare->GetComponent<Script::MeshFilter>().Get()), false);
    highLm3->GetComponent<Script::Renderer>()->set_lightmapIndex(3);
    highLm0->GetComponent<Script::Renderer>()->set_lightmapIndex(0);

    using Order = Script::StaticBatchObjectOrder;
    auto object = [](const Ref<Script::GameObject>& go) { return Ref<System::Object>(go.Get()); };
    EXPECT_EQ(Order::Compare(object(highLm0), object(highLm3)), -1);
    EXPECT_EQ(Order::Compare(object(highLm3), object(highLm0)), 1);
    EXPECT_EQ(Order::Compare(object(low0), object(highLm0)), -1);
    EXPECT_EQ(Order::Compare(object(highLm0), object(highLm0)), 0);
    // Without a renderer: material 0, lightmap -1.
    EXPECT_EQ(Order::Compare(object(bare), object(low0)), negative ? 1 : -1);
    EXPECT_EQ(Order::Compare(Ref<System::Object>(System::String::New("not a game object")), object(bare)), 0);

    Ref<GameObjectArray> objects = ArrayOf({highLm3, low0, bare, highLm0});
    Script::StaticBatchCombiner::Combine(objects, nullptr, false);
    Track(low0);
    const Ref<Script::GameObject> expected[] = {negative ? low0 : bare, negative ? highLm0 : low0,
                                                negative ? highLm3 : highLm0, negative ? bare : highLm3};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ((*objects)[i].Get(), expected[i].Get()) << i;
}

// A null array, a null element or a destroyed one is refused before anything is sorted or
// combined, wherever it lies.
TEST_F(StaticBatchCombinerTest, NullOrDestroyedElementsAreRefusedBeforeAnyGroupIsCombined)
{
    EXPECT_EQ(Raised([] { Script::StaticBatchCombiner::Combine(nullptr, nullptr, false); }).first,
              "ArgumentNullException");
    Ref<Script::Material> shared = NewMaterial();
    for (const char* kind : {"null", "destroyed"})
    {
        SCOPED_TRACE(kind);
        Ref<Script::GameObject> b = NewObject("B", NewMesh(40000), {shared});
        Ref<Script::GameObject> a = NewObject("A", NewMesh(40000), {shared});
        Ref<Script::GameObject> c = NewObject("C", NewMesh(10), {shared});
        b->GetComponent<Script::Renderer>()->set_lightmapIndex(1);
        Ref<GameObjectArray> objects = ArrayOf({b, a, c, nullptr});
        if (std::string(kind) == "destroyed")
        {
            Ref<Script::GameObject> doomed = NewObject("Doomed", NewMesh(4), {shared});
            (*objects)[3] = doomed;
            Script::Object::DestroyImmediate(Ref<Script::Object>(doomed.Get()), false);
        }
        EXPECT_EQ(Raised([&] { Script::StaticBatchingUtility::Combine(objects, nullptr); }).first,
                  "NullReferenceException");
        EXPECT_EQ((*objects)[0].Get(), b.Get()) << "the array is not sorted";
        for (const Ref<Script::GameObject>& go : {a, b, c})
        {
            EXPECT_EQ(MeshName(go), "");
            EXPECT_EQ(go->GetComponent<Script::Renderer>()->get_staticBatchIndex(), 0);
        }
    }
}
} // namespace
} // namespace static_batch_tests
