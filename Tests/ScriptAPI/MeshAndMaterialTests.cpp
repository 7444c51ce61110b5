/*
 * Exercises mesh filters, meshes and materials through their script wrappers and checks the
 * outcome on the native side where it matters. The fixture builds a filter and a separate
 * three-vertex mesh, and the tests join the two, ask for the filter's own mesh and compare
 * instance IDs to see when a copy was made. IDs of created objects are collected in one list that
 * TearDown works through. The material test uses no fixture, so it destroys its material itself.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mesh_and_material_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace Script = MirelEngine;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}

// A game object with a mesh filter whose shared mesh has three vertices.
class ScriptMeshFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::GameObject& object = CreateGameObjectFromScript("Filtered");
        m_Made.push_back(object.GetInstanceID());
        m_Object = Ref<Script::GameObject>::FromObject(ObjectToScriptingObject(&object));
        m_Object->AddComponent(SR::TypeOf<Script::MeshFilter>());
        m_Filter = m_Object->GetComponent<Script::MeshFilter>();
        // The mesh is not given to the filter here. A test that wants it as the shared mesh
        // assigns it, which leaves room to check the filter without one first.
        m_Mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Mesh->SetName("Beam");
        const Vector3f vertices[] = {{0.0f, 0.0f, 0.0f}, {-0.5f, 1.0f, 0.0f}, {-1.0f, 0.0f, 2.0f}};
        m_Mesh->SetVertices(vertices, 3);
        m_Made.push_back(m_Mesh->GetInstanceID());
    }

    void TearDown() override
    {
        // Objects are tracked by ID and not by pointer, so one that is already gone is simply not
        // found and is skipped.
        for (InstanceID id : m_Made)
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectHighLevel(object);
    }

    Ref<Script::Mesh> Twin(Mesh* mesh) { return Ref<Script::Mesh>::FromObject(ObjectToScriptingObject(mesh)); }

    LogCapture m_Log;
    Ref<Script::GameObject> m_Object;
    Ref<Script::MeshFilter> m_Filter;
    Mesh* m_Mesh = nullptr;
    std::vector<InstanceID> m_Made;
};

TEST_F(ScriptMeshFilterTest, TheOwnMeshIsOneCopyOfTheSharedMeshInItsPlace)
{
    ASSERT_FALSE(m_Filter.IsNull());
    // Without a shared mesh the own mesh is a new empty one, named after the filter.
    Ref<Script::Mesh> fresh = m_Filter->get_mesh();
    ASSERT_FALSE(fresh.IsNull());
    // A mesh made by get_mesh is an object of its own, so its ID is added for TearDown to destroy.
    m_Made.push_back(fresh->EngineObjectGetInstanceID());
    EXPECT_EQ(fresh->get_name()->ToUTF8(), "Filtered");
    EXPECT_EQ(fresh->get_vertexCount(), 0);
    m_Filter->set_sharedMesh(Twin(m_Mesh));
    EXPECT_EQ(m_Filter->get_sharedMesh()->EngineObjectGetInstanceID(), m_Mesh->GetInstanceID());

    Ref<Script::Mesh> own = m_Filter->get_mesh();
    ASSERT_FALSE(own.IsNull());
    const InstanceID ownId = own->EngineObjectGetInstanceID();
    m_Made.push_back(ownId);
    EXPECT_NE(ownId, m_Mesh->GetInstanceID());
    EXPECT_EQ(own->get_name()->ToUTF8(), "Beam Instance");
    // The first read put the copy in the filter's shared slot. The second read finds it there and
    // returns it without copying again.
    EXPECT_EQ(m_Filter->get_sharedMesh()->EngineObjectGetInstanceID(), ownId);
    EXPECT_EQ(m_Filter->get_mesh()->EngineObjectGetInstanceID(), ownId);

    // Colouring the copy leaves the shared mesh without colours.
    Ref<Script::Mesh::ColorArray> colours = Script::Mesh::ColorArray::New(3);
    // Red rises by 0.25 per vertex, so vertex 2 must read 0.25 * 2 = 0.5. A setter that repeated
    // the first element would give 0.
    for (int32_t i = 0; i < 3; ++i)
        (*colours)[i] = Script::Color{0.25f * float(i), 1.0f, 0.0f, 0.5f};
    own->set_colors(colours);
    auto* copy = static_cast<Mesh*>(FindObjectInInstanceIDMap(ownId));
    std::vector<ColorRGBAf> painted(3);
    copy->GetColors(painted.data());
    EXPECT_FLOAT_EQ(painted[2].r, 0.5f);
    EXPECT_FLOAT_EQ(painted[2].a, 0.5f);
    // The copy has its own vertex data: adding a colour channel to it must not add one to the
    // source mesh.
    EXPECT_FALSE(m_Mesh->GetVertexData().HasChannel(kShaderChannelColor));

    // Another filter's own mesh of the same shared mesh is another copy.
    m_Filter->set_sharedMesh(Twin(m_Mesh));
    // This is the same filter with the source mesh put back. The earlier copy is no longer in its
    // slot, so reading the own mesh has to make a new one.
    const InstanceID again = m_Filter->get_mesh()->EngineObjectGetInstanceID();
    m_Made.push_back(again);
    EXPECT_NE(again, ownId);
    EXPECT_EQ(m_Log.Text(), "");
}

TEST_F(ScriptMeshFilterTest, VerticesAreCopiedAndColoursMustMatchThem)
{
    Ref<Script::Mesh> mesh = Twin(m_Mesh);
    EXPECT_EQ(mesh->get_vertexCount(), 3);
    Ref<Script::Mesh::VertexArray> vertices = mesh->get_vertices();
    ASSERT_EQ(vertices->GetLength(), 3);
    EXPECT_FLOAT_EQ((*vertices)[1].x, -0.5f);
    EXPECT_FLOAT_EQ((*vertices)[2].z, 2.0f);
    (*vertices)[1].x = 9.0f;
    // The array is a copy. Writing 9 into it changes only that array, and a fresh read still gives
    // -0.5.
    EXPECT_FLOAT_EQ((*mesh->get_vertices())[1].x, -0.5f);

    // Two colours do not fit three vertices: the call is logged and no channel appears. Three
    // colours create the channel, and null removes it again.
    mesh->set_colors(Script::Mesh::ColorArray::New(2));
    EXPECT_NE(m_Log.Text().find("Mesh.colors is out of bounds"), std::string::npos);
    EXPECT_FALSE(m_Mesh->GetVertexData().HasChannel(kShaderChannelColor));
    mesh->set_colors(Script::Mesh::ColorArray::New(3));
    EXPECT_TRUE(m_Mesh->GetVertexData().HasChannel(kShaderChannelColor));
    mesh->set_colors(nullptr);
    EXPECT_FALSE(m_Mesh->GetVertexData().HasChannel(kShaderChannelColor));
}

TEST(ScriptMaterial, PropertiesAreKeptByNameAndTheTextureScaleStartsAtOne)
{
    // Without a shader every value lives in the working properties alone.
    Ref<Script::Material> material = SR::New<Script::Material>(Ref<Script::Shader>());
    EXPECT_FLOAT_EQ(material->get_primaryTextureScale().x, 1.0f);
    EXPECT_FLOAT_EQ(material->get_primaryTextureScale().y, 1.0f);
    material->set_primaryTextureScale(Script::Vector2{3.0f, 0.5f});
    EXPECT_FLOAT_EQ(material->get_primaryTextureScale().x, 3.0f);

    // Properties that were never set read as zero and do not raise.
    EXPECT_FLOAT_EQ(material->GetFloat(Text("_Alpha")), 0.0f);
    EXPECT_FLOAT_EQ(material->GetColor(Text("_Color")).a, 0.0f);
    material->SetFloat(Text("_Alpha"), 0.5f);
    material->SetFloat(Text("_Length"), 4.0f);
    // The second write to _Alpha comes after _Length was added, so it has to replace the existing
    // entry: _Alpha reads 0.25 and _Length stays 4.
    material->SetFloat(Text("_Alpha"), 0.25f);
    material->SetColor(Text("_Color"), Script::Color{1.0f, 0.0f, 0.0f, 0.5f});
    EXPECT_FLOAT_EQ(material->GetFloat(Text("_Alpha")), 0.25f);
    EXPECT_FLOAT_EQ(material->GetFloat(Text("_Length")), 4.0f);
    EXPECT_FLOAT_EQ(material->GetColor(Text("_Color")).r, 1.0f);
    // A colour and a float of one name are two properties.
    EXPECT_FLOAT_EQ(material->GetFloat(Text("_Color")), 0.0f);
    // Without a fixture there is no list of made objects, so the material is destroyed here.
    Script::Object::DestroyImmediate(Ref<Script::Object>(material.Get()), false);
}
} // namespace
} // namespace mesh_and_material_tests
