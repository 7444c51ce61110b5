/*
 * Checks the script mesh API against native meshes, both loaded from a built content file and made
 * by script. Each test of the fixture starts with a readable quad and an unreadable one, loaded
 * through a persistent manager that is installed globally for the length of the test. Tests act
 * through script wrappers, then compare the returned arrays, the native vertex data and the
 * captured log. Many checks ask for an empty log or for text at its very start, so the log is
 * cleared between steps. Objects are tracked by instance ID and destroyed before the earlier
 * global manager pointers are put back.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/StaticBatchingUtility.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mesh_script_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace Script = MirelEngine;
using SR::Ref;
using script_api_test::Raised;
using Vector3List = System::Collections::Generic::List<Script::Vector3>;
using Vector2List = System::Collections::Generic::List<Script::Vector2>;

// The result expected from Raised when a call finishes normally. Comparing the whole pair makes a
// failed check print what was raised instead.
const std::pair<std::string, std::string> kNothingRaised{"<nothing raised>", ""};

// Two quads written by the content builder: "Plate" readable, with one texture-coordinate set and
// no normals, and "Sealed", the same geometry with its readable flag clear (its vertices kept).
const char kMeshes[] = R"({"objects": [
    {"name": "Plate", "class": "Mesh", "pathID": 1,
     "geometry": {"vertices": [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]],
                  "uv": [[0, 0], [1, 0], [1, 1], [0, 1]], "subMeshes": [[0, 1, 2, 0, 2, 3]]}},
    {"name": "Sealed", "class": "Mesh", "pathID": 2, "fields": {"m_IsReadable": false, "m_KeepVertices": true},
     "geometry": {"vertices": [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]],
                  "uv": [[0, 0], [1, 0], [1, 1], [0, 1]], "subMeshes": [[0, 1, 2, 0, 2, 3]]}}]})";

// The persistent manager takes core::string, while the builder and the temporary folder work with
// std::string.
core::string S(const std::string& text)
{
    return core::string(text.c_str());
}

// The two meshes loaded from their built file through a persistent manager of the test's own;
// every object a test made or loaded is destroyed after it.
class ScriptMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.IsValid());
        // The current global pointers are kept before they are replaced, because TearDown runs
        // even when a later assertion in SetUp fails and has to put them back.
        m_PreviousStore = GetPersistentObjectStore();
        m_PreviousRemapper = GetFileKeyRemapper();
        // One object fills both roles. It has to be in place before Load, since
        // LoadObjectByInstanceId receives only an ID and no manager.
        SetPersistentObjectStore(&m_Manager);
        SetFileKeyRemapper(&m_Manager);
        BuiltContent built;
        std::string error;
        ASSERT_TRUE(BuildContent({{"meshes.json", "meshes.assets", kMeshes}}, built, error)) << error;
        ASSERT_TRUE(WriteBuiltContent(built, m_Folder.PathOf(""), error)) << error;
        // Lets the tests name the file by its short name while the manager opens the copy in the
        // temporary folder.
        m_Manager.SetPathRemap(S("meshes.assets"), S(m_Folder.PathOf("meshes.assets")));
        // 1 and 2 are the pathID values given to "Plate" and "Sealed" in kMeshes, so the two have
        // to be changed together.
        m_Plate = Load(1);
        m_Sealed = Load(2);
        ASSERT_NE(m_Plate, nullptr);
        ASSERT_NE(m_Sealed, nullptr);
        // Whatever building and loading logged is dropped, so a test can require an empty log from
        // its first call on.
        m_Log.Clear();
    }

    void TearDown() override
    {
        // Looking each ID up again skips objects that a test destroyed itself.
        for (InstanceID id : m_Made)
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectHighLevel(object);
        // The globals are restored after the objects are destroyed and before the fixture goes
        // away. m_Manager is a member, so leaving its address in place would give the next test a
        // dangling pointer.
        SetPersistentObjectStore(m_PreviousStore);
        SetFileKeyRemapper(m_PreviousRemapper);
    }

    ::Mesh* Load(int64_t pathID)
    {
        // Turns the pair of file name and path ID into the instance ID that loading and later
        // clean-up both use.
        const InstanceID id = m_Manager.InstanceIDForPathObject(S("meshes.assets"), pathID);
        ::Object* object = LoadObjectByInstanceId(id);
        // A failed load and an object of another class both give null, which the assertions in
        // SetUp turn into a failure. Only real meshes are tracked and cast.
        if (object == nullptr || object->GetClassID() != ::Mesh::kClassID)
            return nullptr;
        m_Made.push_back(id);
        return static_cast<::Mesh*>(object);
    }

    Ref<Script::Mesh> Twin(::Mesh* mesh) { return Ref<Script::Mesh>::FromObject(ObjectToScriptingObject(mesh)); }

    // Makes a mesh through the script constructor and tracks it at once. A test may still destroy
    // it early, because TearDown skips IDs it cannot find.
    Ref<Script::Mesh> NewMesh()
    {
        Ref<Script::Mesh> mesh = SR::New<Script::Mesh>();
        m_Made.push_back(mesh->EngineObjectGetInstanceID());
        return mesh;
    }

    // Returns a reference without checking the pointer, so the mesh must still be alive.
    static ::Mesh& Native(const Ref<Script::Mesh>& mesh)
    {
        return *static_cast<::Mesh*>(static_cast<::Object*>(mesh->EngineObjectGetNativePointer()));
    }

    // Allocates a managed array of exactly the given length. Native code that checks counts
    // against the array therefore sees the number of values written at the call.
    template <class T>
    static Ref<SR::ManagedArray<T>> ArrayOf(std::initializer_list<T> values)
    {
        Ref<SR::ManagedArray<T>> array = SR::ManagedArray<T>::New(int32_t(values.size()));
        int32_t i = 0;
        for (const T& value : values)
            (*array)[i++] = value;
        return array;
    }

    // Fills the list through Add, so its count equals the number of values while the storage
    // behind it may be longer. Tests that tamper with _size depend on that difference.
    template <class T>
    static Ref<System::Collections::Generic::List<T>> ListOf(std::initializer_list<T> values)
    {
        Ref<System::Collections::Generic::List<T>> list = System::Collections::Generic::List<T>::New();
        for (const T& value : values)
            list->Add(value);
        return list;
    }

    LogCapture m_Log;
    PathNamePersistentManager m_Manager;
    TempFolder m_Folder;
    IPersistentObjectStore* m_PreviousStore = nullptr;
    IFileKeyRemapper* m_PreviousRemapper = nullptr;
    ::Mesh* m_Plate = nullptr;
    ::Mesh* m_Sealed = nullptr;
    // Instance IDs of everything TearDown has to destroy. A test that creates an object outside
    // NewMesh and Load adds its ID by hand.
    std::vector<InstanceID> m_Made;
};

TEST_F(ScriptMeshTest, AnUnreadableMeshRefusesEveryGuardedCallWithItsMessage)
{
    Ref<Script::Mesh> mesh = Twin(m_Sealed);
    EXPECT_FALSE(mesh->get_isReadable());
    EXPECT_FALSE(mesh->get_canAccess());
    // The vertex count is not guarded: it answers 4 even though the vertices themselves are
    // refused.
    EXPECT_EQ(mesh->get_vertexCount(), 4);
    using Call = std::function<int32_t(Script::Mesh&)>;
    // A call returns the length of the array it got, or a plain 0 for a setter. The message is the
    // part of the expected log text that differs between rows.
    struct Case
    {
        const char* what;
        Call call;
        const char* message;
    };
    // Builds a new index array for each call. The lambdas below hold this by reference, so they
    // may only run inside this test.
    const auto kThree = [] { return ArrayOf<int32_t>({0, 1, 2}); };
    // The message names a group and not the exact member: uv, uv2, uv4 and the list setter all
    // report "uv", and colors32 reports "colors".
    const Case cases[] = {
        {"vertices", [](Script::Mesh& m) { return m.get_vertices()->GetLength(); }, "vertices"},
        {"set vertices", [](Script::Mesh& m) { m.set_vertices(Script::Mesh::VertexArray::New(4)); return 0; }, "vertices"},
        {"vertex list", [](Script::Mesh& m) { m.SetVertices(Vector3List::New()); return 0; }, "vertices"},
        {"normals", [](Script::Mesh& m) { return m.get_normals()->GetLength(); }, "normals"},
        {"set normals", [](Script::Mesh& m) { m.set_normals(Script::Mesh::VertexArray::New(4)); return 0; }, "normals"},
        {"tangents", [](Script::Mesh& m) { return m.get_tangents()->GetLength(); }, "tangents"},
        {"uv", [](Script::Mesh& m) { return m.get_uv()->GetLength(); }, "uv"},
        {"uv4", [](Script::Mesh& m) { return m.get_uv4()->GetLength(); }, "uv"},
        {"set uv2", [](Script::Mesh& m) { m.set_uv2(nullptr); return 0; }, "uv"},
        {"uv list", [](Script::Mesh& m) { m.SetUVs(0, Vector2List::New()); return 0; }, "uv"},
        {"colors", [](Script::Mesh& m) { return m.get_colors()->GetLength(); }, "colors"},
        {"colors32", [](Script::Mesh& m) { m.set_colors32(Script::Mesh::Color32Array::New(4)); return 0; }, "colors"},
        {"triangles", [](Script::Mesh& m) { return m.get_triangles()->GetLength(); }, "triangles"},
        {"set triangles", [&](Script::Mesh& m) { m.set_triangles(kThree()); return 0; }, "triangles"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Log.Clear();
        // For a getter, 0 means an empty array and not null, since the length is read from it. A
        // setter's row returns 0 by itself, so there the log check below is what proves the
        // refusal.
        EXPECT_EQ(c.call(*mesh), 0);
        // Comparing the position with 0 requires the log to begin with this text, so another
        // message ahead of it would fail the row.
        EXPECT_EQ(m_Log.Text().find(std::string("Not allowed to access ") + c.message + " on mesh 'Sealed'"), 0u)
            << m_Log.Text();
    }
    // These members are refused with different wording, "call" plus the method name, where the
    // rows above say "access" plus the data's name. That is why they have their own table and
    // loop.
    const Case calls[] = {
        {"RecalculateBounds", [](Script::Mesh& m) { m.RecalculateBounds(); return 0; }, "RecalculateBounds()"},
        {"RecalculateNormals", [](Script::Mesh& m) { m.RecalculateNormals(); return 0; }, "RecalculateNormals()"},
        {"GetTriangles", [](Script::Mesh& m) { return m.GetTriangles(0)->GetLength(); }, "GetTriangles()"},
        {"SetTriangles", [&](Script::Mesh& m) { m.SetTriangles(kThree(), 0); return 0; }, "SetTriangles()"},
        {"GetIndices", [](Script::Mesh& m) { return m.GetIndices(0)->GetLength(); }, "GetIndices()"},
        {"SetIndices", [&](Script::Mesh& m) { m.SetIndices(kThree(), Script::MeshTopology::Points, 0); return 0; },
         "SetIndices()"},
    };
    for (const Case& c : calls)
    {
        SCOPED_TRACE(c.what);
        m_Log.Clear();
        EXPECT_EQ(c.call(*mesh), 0);
        EXPECT_EQ(m_Log.Text().find(std::string("Not allowed to call ") + c.message + " on mesh 'Sealed'"), 0u)
            << m_Log.Text();
    }
    // Nothing was touched: the kept vertices, the channels, the indices and the flags.
    EXPECT_EQ(m_Sealed->GetVertexCount(), 4u);
    // The getters cannot show this, because they answer empty for an unreadable mesh. The native
    // data is checked instead.
    EXPECT_TRUE(m_Sealed->GetVertexData().HasChannel(kShaderChannelTexCoord0));
    EXPECT_FALSE(m_Sealed->GetVertexData().HasChannel(kShaderChannelNormal));
    EXPECT_FALSE(m_Sealed->GetVertexData().HasChannel(kShaderChannelColor));
    EXPECT_EQ(m_Sealed->GetSubMeshCount(), 1u);
    // The refused getters answer with arrays of their own element class.
    EXPECT_EQ(mesh->get_vertices()->GetRuntimeClass(), Script::Mesh::VertexArray::StaticClass());
    EXPECT_EQ(mesh->get_tangents()->GetRuntimeClass(), Script::Mesh::Vector4Array::StaticClass());
    EXPECT_EQ(mesh->get_triangles()->GetRuntimeClass(), Script::Mesh::IndexArray::StaticClass());

    // Marking dynamic is only for readable meshes, and says nothing.
    m_Log.Clear();
    // All flags are compared and not just the dynamic one, so any change to the unreadable mesh's
    // state would show.
    const uint8_t flags = m_Sealed->GetStateFlags();
    mesh->MarkDynamic();
    EXPECT_EQ(m_Sealed->GetStateFlags(), flags);
    Twin(m_Plate)->MarkDynamic();
    EXPECT_NE(m_Plate->GetStateFlags() & ::Mesh::kDynamic, 0);
    EXPECT_EQ(m_Log.Text(), "");
}

TEST_F(ScriptMeshTest, ChannelsAreCopiedWholeAndAbsentOnesAreEmpty)
{
    Ref<Script::Mesh> mesh = Twin(m_Plate);
    EXPECT_TRUE(mesh->get_isReadable());
    EXPECT_TRUE(mesh->get_canAccess());
    // Every element, whether the channel has a stream of its own or shares one.
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Ref<Script::Mesh::VertexArray> vertices = mesh->get_vertices();
    Ref<Script::Mesh::Vector2Array> uv = mesh->get_uv();
    ASSERT_EQ(vertices->GetLength(), 4);
    ASSERT_EQ(uv->GetLength(), 4);
    // Positions and texture coordinates of the quad hold the same numbers, so one table serves
    // both. Corner 2 must read as (1, 1, 0) and as (1, 1); a wrong stride would mix neighbouring
    // elements.
    for (int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ((*vertices)[i].x, corners[i][0]);
        EXPECT_FLOAT_EQ((*vertices)[i].y, corners[i][1]);
        EXPECT_FLOAT_EQ((*vertices)[i].z, 0.0f);
        EXPECT_FLOAT_EQ((*uv)[i].x, corners[i][0]);
        EXPECT_FLOAT_EQ((*uv)[i].y, corners[i][1]);
    }
    // No normals, one texture-coordinate set: empty arrays, silently.
    EXPECT_EQ(mesh->get_normals()->GetLength(), 0);
    EXPECT_EQ(mesh->get_tangents()->GetLength(), 0);
    EXPECT_EQ(mesh->get_uv2()->GetLength(), 0);
    EXPECT_EQ(mesh->get_uv3()->GetLength(), 0);
    EXPECT_EQ(mesh->get_colors32()->GetLength(), 0);
    EXPECT_EQ(m_Log.Text(), "");

    // Set, then read back through every channel.
    mesh->set_normals(ArrayOf<Script::Vector3>({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}}));
    // As in the other arrays set here, the last element differs from the first, so reading index 3
    // back proves that the copy reached the end with the right element size.
    mesh->set_tangents(ArrayOf<Script::Vector4>({{1, 0, 0, -1}, {1, 0, 0, -1}, {1, 0, 0, -1}, {0, 1, 0, 1}}));
    mesh->set_colors32(ArrayOf<Script::Color32>({{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {1, 2, 3, 4}}));
    mesh->set_uv2(ArrayOf<Script::Vector2>({{0.5f, 0}, {0, 0}, {0, 0}, {0, 0.25f}}));
    EXPECT_FLOAT_EQ((*mesh->get_normals())[0].z, 1.0f);
    EXPECT_FLOAT_EQ((*mesh->get_normals())[3].y, 1.0f);
    // The positions are read once more because four channels were added since, and they must have
    // survived the change to the vertex data.
    EXPECT_FLOAT_EQ((*mesh->get_vertices())[3].y, 1.0f);
    EXPECT_FLOAT_EQ((*mesh->get_vertices())[1].x, 1.0f);
    EXPECT_FLOAT_EQ((*mesh->get_tangents())[3].w, 1.0f);
    // Element 3 is {1, 2, 3, 4}, so its third byte, blue, is 3.
    EXPECT_EQ((*mesh->get_colors32())[3].b, 3);
    // The same channel read as floats: the byte 255 becomes 1.0.
    EXPECT_FLOAT_EQ((*mesh->get_colors())[0].r, 1.0f);
    EXPECT_FLOAT_EQ((*mesh->get_uv2())[3].y, 0.25f);
    Script::Bounds bounds = mesh->get_bounds();
    // The quad spans 0 to 1 in x and y, so its centre is at 0.5 and its extents, which are half
    // sizes, are 0.5.
    EXPECT_FLOAT_EQ(bounds.m_Center.x, 0.5f);
    EXPECT_FLOAT_EQ(bounds.m_Extents.y, 0.5f);
    EXPECT_EQ(m_Log.Text(), "");

    // A null uv removes set 0; the other sets stay.
    mesh->set_uv(nullptr);
    EXPECT_FALSE(m_Plate->GetVertexData().HasChannel(kShaderChannelTexCoord0));
    EXPECT_TRUE(m_Plate->GetVertexData().HasChannel(kShaderChannelTexCoord1));
    EXPECT_EQ(mesh->get_uv()->GetLength(), 0);
    // A wrong length is the engine's to report.
    mesh->set_normals(Script::Mesh::VertexArray::New(3));
    EXPECT_NE(m_Log.Text().find("Mesh.normals is out of bounds"), std::string::npos);
    // Three normals for four vertices are refused, and the four set earlier stay in place.
    EXPECT_EQ(mesh->get_normals()->GetLength(), 4);
}

TEST_F(ScriptMeshTest, ListSettersUseOnlyTheUsedElements)
{
    Ref<Script::Mesh> mesh = NewMesh();
    // Capacity 4, three used: the fourth is never read.
    Ref<Vector3List> positions = ListOf<Script::Vector3>({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {9, 9, 9}});
    // Removing the last element lowers the count to 3 but does not shrink the storage. A setter
    // that went by the storage length would make four vertices.
    positions->RemoveAt(3);
    mesh->SetVertices(positions);
    ASSERT_EQ(mesh->get_vertexCount(), 3);
    // The x values run from 0 to 2, so the half size is 1. Including the removed (9, 9, 9) would
    // have given 4.5.
    EXPECT_FLOAT_EQ(mesh->get_bounds().m_Extents.x, 1.0f);
    mesh->SetNormals(ListOf<Script::Vector3>({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}));
    mesh->SetTangents(ListOf<Script::Vector4>({{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}}));
    mesh->SetColors32(ListOf<Script::Color32>({{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}}));
    mesh->SetTriangles(ListOf<int32_t>({0, 1, 2}), 0);
    EXPECT_EQ(mesh->get_normals()->GetLength(), 3);
    EXPECT_EQ(mesh->get_tangents()->GetLength(), 3);
    // The third colour is {3, 3, 3, 3}; finding 3 in its last byte shows that the list was copied
    // through to its end.
    EXPECT_EQ((*mesh->get_colors32())[2].a, 3);
    ASSERT_EQ(mesh->get_triangles()->GetLength(), 3);
    EXPECT_EQ((*mesh->GetTriangles(0))[2], 2);

    // SetUVs hands over channel 1, two components and the list's count.
    Ref<Vector2List> uvs = ListOf<Script::Vector2>({{0.25f, 0}, {0.5f, 0}, {0.75f, 1}});
    mesh->SetUVs(1, uvs);
    // Channel index 1 is the set that scripts read as uv2, so the native layout is checked here
    // and the values through get_uv2 below.
    const ChannelInfo& channel = Native(mesh).GetVertexData().GetChannel(kShaderChannelTexCoord1);
    EXPECT_EQ(channel.dimension, 2);
    Ref<Script::Mesh::Vector2Array> read = mesh->get_uv2();
    ASSERT_EQ(read->GetLength(), 3);
    EXPECT_FLOAT_EQ((*read)[2].x, 0.75f);
    EXPECT_EQ(m_Log.Text(), "");
    // Unlike the other list setters, SetUVs raises on a null list. The next check makes sure that
    // set 0 was not created on the way.
    EXPECT_EQ(Raised([&] { mesh->SetUVs(0, nullptr); }).first, "NullReferenceException");
    EXPECT_FALSE(Native(mesh).GetVertexData().HasChannel(kShaderChannelTexCoord0));
    // Null lists pass no data, which removes the channel.
    mesh->SetNormals(nullptr);
    EXPECT_FALSE(Native(mesh).GetVertexData().HasChannel(kShaderChannelNormal));
}

TEST_F(ScriptMeshTest, TextureCoordinatesOfOtherDimensionsAndBadCounts)
{
    // Binds the internal call by its signature, so that the test can choose the dimension and
    // count that the public setters work out themselves. The arguments are receiver, array, set
    // index, dimension and count.
    auto setUVs = internal_call_testing::Call<void(ManagedObject*, ScriptingArray*, int32_t, int32_t, int32_t)>(
        "MirelEngine.Mesh::SetUVsInternal(System.Array,System.Int32,System.Int32,System.Int32)");
    Ref<Script::Mesh> plate = Twin(m_Plate);
    Ref<Script::Mesh> sealed = Twin(m_Sealed);
    // Four elements match the quad's four vertices. The last one is nonzero, so a copy that stops
    // early can be seen.
    Ref<Script::Mesh::Vector4Array> four = ArrayOf<Script::Vector4>({{1, 2, 3, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}, {5, 6, 7, 8}});
    // Dimensions 1 and 5 are ignored before the guard: nothing changes and nothing is said.
    for (int32_t dimension : {1, 5, 0, -2})
    {
        SCOPED_TRACE(dimension);
        setUVs(plate.Get(), four.Get(), 0, dimension, 4);
        // The unreadable mesh is included to show the order of checks: were the readable guard
        // first, this call would log a refusal.
        setUVs(sealed.Get(), four.Get(), 0, dimension, 4);
        EXPECT_EQ(m_Plate->GetVertexData().GetChannel(kShaderChannelTexCoord0).dimension, 2);
        EXPECT_EQ(m_Log.Text(), "");
    }
    setUVs(plate.Get(), four.Get(), 2, 4, 4);
    EXPECT_EQ(m_Plate->GetVertexData().GetChannel(kShaderChannelTexCoord2).dimension, 4);
    // Four vertices of four components make 16 floats, and the last of them is the w of element 3,
    // which is 8.
    float values[16] = {};
    m_Plate->GetUV(2, values, 4);
    EXPECT_FLOAT_EQ(values[15], 8.0f);
    // The count must lie within the array, of elements of the dimension: else nothing is read.
    struct Case
    {
        const char* what;
        int32_t dimension;
        int32_t count;
    };
    // The array holds four Vector4 values. A count of 5 runs past its end, -1 is below zero, and
    // dimensions 3 and 2 do not fit elements of four components.
    const Case refused[] = {
        {"count past the array", 4, 5},
        {"negative count", 4, -1},
        {"wider elements than the array's", 3, 4},
        {"narrower elements than the array's", 2, 4},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.what);
        m_Log.Clear();
        // Set 3 has not been written before, so a call that gets through by mistake would show up
        // as a new channel.
        setUVs(plate.Get(), four.Get(), 3, c.dimension, c.count);
        EXPECT_FALSE(m_Plate->GetVertexData().HasChannel(kShaderChannelTexCoord3));
        EXPECT_NE(m_Log.Text().find("Mesh.SetUVs: "), std::string::npos) << m_Log.Text();
    }
    // A count other than the vertex count is the engine's to refuse.
    m_Log.Clear();
    // Three elements of dimension 4 lie within the array, so the array check passes. The mesh has
    // four vertices, so the refusal comes from the later count check, and the message calls set
    // index 3 "uv4".
    setUVs(plate.Get(), four.Get(), 3, 4, 3);
    EXPECT_NE(m_Log.Text().find("Mesh.uv4 is out of bounds"), std::string::npos) << m_Log.Text();
    // A null array removes the set.
    setUVs(plate.Get(), nullptr, 2, 3, 0);
    // The set held dimension 4 and the call passed 3: with a null array, that mismatch does not
    // prevent the removal.
    EXPECT_FALSE(m_Plate->GetVertexData().HasChannel(kShaderChannelTexCoord2));
}

// Lists whose count is beyond their storage (or whose elements are another type's) and other bad
// input through every setter: each is refused or reported, and the mesh keeps what it had.
TEST_F(ScriptMeshTest, HostileListsAndIndicesChangeNothing)
{
    Ref<Script::Mesh> mesh = Twin(m_Plate);
    // The plate is loaded without normals, tangents or colours. Giving it four of each makes a
    // loss visible, because a dropped channel would read back with length 0.
    mesh->set_normals(Script::Mesh::VertexArray::New(4));
    mesh->set_tangents(Script::Mesh::Vector4Array::New(4));
    mesh->set_colors32(Script::Mesh::Color32Array::New(4));
    m_Log.Clear();
    // Sets the count to one more than the storage holds, whatever its length: storage for 4 gets a
    // count of 5. The reference is copied but the list is not, so the caller's own list is
    // changed.
    auto overfull = [](auto list) {
        list->_size = list->_items->GetLength() + 1;
        return list;
    };
    auto vertices = [] { return ListOf<Script::Vector3>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}); };
    using Call = std::function<void(Script::Mesh&)>;
    // The message may appear anywhere in the log, so it can be just the part that identifies the
    // report. The first rows give only the prefix that names the member.
    struct Case
    {
        const char* what;
        Call call;
        const char* message;
    };
    const Case cases[] = {
        {"vertices", [&](Script::Mesh& m) { m.SetVertices(overfull(vertices())); }, "Mesh.vertices: "},
        {"vertices, negative count",
         [&](Script::Mesh& m) {
             Ref<Vector3List> list = vertices();
             list->_size = -1;
             m.SetVertices(list);
         },
         "Mesh.vertices: "},
        {"vertices without storage",
         [&](Script::Mesh& m) {
             Ref<Vector3List> list = Vector3List::New();
             // Four is the mesh's vertex count, so comparing the count with the mesh would find
             // nothing wrong. Only a look at the storage shows that there are no elements.
             list->_size = 4;
             m.SetVertices(list);
         },
         "Mesh.vertices: "},
        {"normals", [&](Script::Mesh& m) { m.SetNormals(overfull(vertices())); }, "Mesh.normals: "},
        {"tangents",
         [&](Script::Mesh& m) { m.SetTangents(overfull(ListOf<Script::Vector4>({{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}))); },
         "Mesh.tangents: "},
        {"colors32",
         [&](Script::Mesh& m) { m.SetColors32(overfull(ListOf<Script::Color32>({{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}))); },
         "Mesh.colors32: "},
        {"triangles", [&](Script::Mesh& m) { m.SetTriangles(overfull(ListOf<int32_t>({0, 1, 2})), 0); }, "Mesh.triangles: "},
        {"uvs", [&](Script::Mesh& m) { m.SetUVs(0, overfull(ListOf<Script::Vector2>({{0, 0}, {0, 0}, {0, 0}, {0, 0}}))); },
         "Mesh.SetUVs: "},
        {"a list of another element type",
         [&](Script::Mesh&) {
             // SetVertices would not accept a list of integers, so the internal call, which takes
             // any object, is used directly.
             auto call = internal_call_testing::Call<void(ManagedObject*, ManagedObject*)>(
                 "MirelEngine.Mesh::SetVerticesInternal(System.Object)");
             // Twelve 4-byte integers take 48 bytes, the same as four vectors of three floats. A
             // check by size alone would accept them, so the element type has to be compared.
             call(mesh.Get(), ListOf<int32_t>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}).Get());
         },
         "Mesh.vertices: "},
        {"not a list",
         [&](Script::Mesh&) {
             auto call = internal_call_testing::Call<void(ManagedObject*, ManagedObject*)>(
                 "MirelEngine.Mesh::SetNormalsInternal(System.Object)");
             // An array is passed where a list is expected. The callee has to look at the object's
             // class before it reads any list fields.
             call(mesh.Get(), reinterpret_cast<ManagedObject*>(Script::Mesh::VertexArray::New(4)));
         },
         "Mesh.normals: the argument is not a list."},
        {"null vertices", [](Script::Mesh& m) { m.set_vertices(nullptr); },
         "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array."},
        {"negative sub-mesh", [](Script::Mesh& m) { m.SetTriangles(ArrayOf<int32_t>({0, 1, 2}), -1); },
         "Failed setting triangles. Submesh index is out of bounds."},
        {"negative sub-mesh, list", [](Script::Mesh& m) { m.SetTriangles(ListOf<int32_t>({0, 1, 2}), -1); },
         "Failed setting triangles. Submesh index is out of bounds."},
        {"negative sub-mesh, indices",
         [](Script::Mesh& m) { m.SetIndices(ArrayOf<int32_t>({0, 1}), Script::MeshTopology::Lines, -1); },
         "Failed setting triangles. Submesh index is out of bounds."},
        {"index past the vertices", [](Script::Mesh& m) { m.SetTriangles(ArrayOf<int32_t>({0, 1, 7}), 0); },
         "Some indices are referencing out of bounds vertices"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Log.Clear();
        // Bad input must end in a log message and a normal return, never in an exception.
        EXPECT_EQ(Raised([&] { c.call(*mesh); }), kNothingRaised);
        EXPECT_NE(m_Log.Text().find(c.message), std::string::npos) << m_Log.Text();
        // The state is checked after each row because all rows share one mesh. Damage is then
        // reported under the row that caused it.
        EXPECT_EQ(m_Plate->GetVertexCount(), 4u);
        EXPECT_EQ(mesh->get_normals()->GetLength(), 4);
        EXPECT_EQ(mesh->get_tangents()->GetLength(), 4);
        EXPECT_EQ(mesh->get_colors32()->GetLength(), 4);
        EXPECT_EQ(mesh->get_uv()->GetLength(), 4);
        // Two triangles of three indices make 6. This also covers the rows that pass bad indices
        // or a bad sub-mesh number.
        EXPECT_EQ(mesh->get_triangles()->GetLength(), 6);
    }
    // Reading a sub-mesh out of range gives empty lists.
    EXPECT_EQ(mesh->GetTriangles(-1)->GetLength(), 0);
    EXPECT_EQ(mesh->GetIndices(5)->GetLength(), 0);
}

TEST_F(ScriptMeshTest, SubMeshesAndTopologies)
{
    Ref<Script::Mesh> mesh = Twin(m_Plate);
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    EXPECT_EQ(mesh->GetTopology(0), Script::MeshTopology::Triangles);
    EXPECT_EQ(m_Log.Text(), "");
    // Covers a negative index, the first index past the single sub-mesh, and the smallest 32-bit
    // integer, which a check of the upper bound alone would let through.
    for (int32_t index : {-1, 1, int32_t(0x80000000)})
    {
        SCOPED_TRACE(index);
        m_Log.Clear();
        EXPECT_EQ(int32_t(mesh->GetTopology(index)), 0);
        EXPECT_EQ(m_Log.Text().find("Failed getting topology. Submesh index is out of bounds."), 0u) << m_Log.Text();
    }
    m_Log.Clear();
    // A negative count is logged and ignored, so the mesh keeps its one sub-mesh.
    mesh->set_subMeshCount(-1);
    EXPECT_EQ(m_Log.Text().find("subMeshCount can't be set to negative value"), 0u) << m_Log.Text();
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    m_Log.Clear();

    // Adds two sub-meshes behind the existing one. They have to exist before SetIndices can fill
    // positions 1 and 2.
    mesh->set_subMeshCount(3);
    // Four indices describe two separate lines, 0 to 1 and 1 to 2. The point list below needs only
    // a single index.
    mesh->SetIndices(ArrayOf<int32_t>({0, 1, 1, 2}), Script::MeshTopology::Lines, 1);
    mesh->SetIndices(ArrayOf<int32_t>({3}), Script::MeshTopology::Points, 2);
    EXPECT_EQ(mesh->get_subMeshCount(), 3);
    EXPECT_EQ(mesh->GetTopology(1), Script::MeshTopology::Lines);
    EXPECT_EQ(mesh->GetTopology(2), Script::MeshTopology::Points);
    Ref<Script::Mesh::IndexArray> lines = mesh->GetIndices(1);
    ASSERT_EQ(lines->GetLength(), 4);
    // Indices come back in the order given: {0, 1, 1, 2} ends in 2.
    EXPECT_EQ((*lines)[3], 2);
    // The triangles setter leaves one sub-mesh of triangles.
    mesh->set_triangles(ArrayOf<int32_t>({3, 2, 1}));
    // The count falls from 3 to 1, so the line and point sub-meshes set above are gone and not
    // merely emptied.
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    EXPECT_EQ(mesh->GetTopology(0), Script::MeshTopology::Triangles);
    Ref<Script::Mesh::IndexArray> triangles = mesh->get_triangles();
    ASSERT_EQ(triangles->GetLength(), 3);
    EXPECT_EQ((*triangles)[0], 3);
    EXPECT_EQ(m_Log.Text(), "");

    // Clear() keeps the channels without vertices (no guard: the sealed mesh too); Clear(false)
    // drops them.
    Twin(m_Sealed)->Clear();
    EXPECT_EQ(m_Sealed->GetVertexCount(), 0u);
    EXPECT_TRUE(m_Sealed->GetVertexData().HasChannel(kShaderChannelTexCoord0));
    mesh->Clear(false);
    EXPECT_EQ(mesh->get_vertexCount(), 0);
    EXPECT_FALSE(m_Plate->GetVertexData().HasChannel(kShaderChannelTexCoord0));
    // Clearing takes away the vertices and channels, but one sub-mesh is still counted.
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
}

TEST_F(ScriptMeshTest, ConstructorCombiningAndSkinning)
{
    Ref<Script::Mesh> made = NewMesh();
    ASSERT_NE(made->EngineObjectGetNativePointer(), nullptr);
    ::Object* native = static_cast<::Object*>(made->EngineObjectGetNativePointer());
    EXPECT_EQ(native->GetInstanceID(), made->EngineObjectGetInstanceID());
    EXPECT_EQ(native->GetClassID(), ::Mesh::kClassID);
    // The link has to work both ways: the native mesh leads back to the very object the
    // constructor returned and not to a second wrapper.
    EXPECT_EQ(ObjectToScriptingObject(native), static_cast<ManagedObject*>(made.Get()));
    EXPECT_TRUE(made->get_isReadable());
    EXPECT_EQ(made->get_vertexCount(), 0);

    // A combine instance keeps a live mesh's id, else 0.
    Script::CombineInstance instance{};
    instance.CombineInstanceSetMesh(Twin(m_Plate));
    EXPECT_EQ(instance.m_MeshInstanceID, m_Plate->GetInstanceID());
    instance.CombineInstanceSetMesh(nullptr);
    EXPECT_EQ(instance.m_MeshInstanceID, 0);
    Ref<Script::Mesh> doomed = NewMesh();
    // The wrapper stays a valid reference after this, but its native mesh is gone. The checks
    // below use it to tell a destroyed mesh from a null one.
    Script::Object::DestroyImmediate(Ref<Script::Object>(doomed.Get()), false);
    instance.CombineInstanceSetMesh(doomed);
    EXPECT_EQ(instance.m_MeshInstanceID, 0);
    // Optimize does nothing, not even on a destroyed mesh.
    EXPECT_EQ(Raised([&] { doomed->Optimize(); }), kNothingRaised);
    // Calls that need the native mesh raise once it is destroyed, in contrast to Optimize above.
    EXPECT_EQ(Raised([&] { doomed->get_vertices(); }).first, "NullReferenceException");
    EXPECT_EQ(Raised([&] { doomed->GetTopology(0); }).first, "NullReferenceException");

    // Two quads, one moved by (2, 0, 0), into two sub-meshes.
    Ref<Script::Mesh::CombineInstanceArray> quads = Script::Mesh::CombineInstanceArray::New(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        Script::Matrix4x4 placement = Script::Matrix4x4GetIdentity();
        // m03 is the x translation: 0 for the first quad and 2 for the second.
        placement.m03 = 2.0f * float(i);
        (*quads)[i].CombineInstanceSetMesh(Twin(m_Plate));
        (*quads)[i].CombineInstanceSetTransform(placement);
    }
    // The false keeps the quads in separate sub-meshes, which gives the count of 2 below. The true
    // applies each instance's matrix.
    made->CombineMeshes(quads, false, true);
    EXPECT_EQ(made->get_subMeshCount(), 2);
    Ref<Script::Mesh::VertexArray> vertices = made->get_vertices();
    ASSERT_EQ(vertices->GetLength(), 8);
    // Vertex 5 is vertex 1 of the second quad, so its x is 1 + 2 = 3.
    EXPECT_FLOAT_EQ((*vertices)[5].x, 3.0f);
    // The second quad's indices are moved past the first quad's four vertices, so its first index,
    // 0, becomes 4.
    EXPECT_EQ((*made->GetTriangles(1))[0], 4);
    // No instances: zero records, an empty mesh.
    made->CombineMeshes(Script::Mesh::CombineInstanceArray::New(0), true, true);
    EXPECT_EQ(made->get_vertexCount(), 0);
    EXPECT_EQ(m_Log.Text(), "");

    // Bone weights and bind poses cross as they are stored.
    Ref<Script::Mesh> mesh = Twin(m_Plate);
    EXPECT_EQ(mesh->get_boneWeights()->GetLength(), 0);
    EXPECT_EQ(mesh->get_bindposes()->GetLength(), 0);
    // One entry per vertex. Only the last is filled in below, so finding it again at index 3
    // checks the position as well as the value.
    Ref<Script::Mesh::BoneWeightArray> weights = Script::Mesh::BoneWeightArray::New(4);
    (*weights)[3].m_Weight0 = 1.0f;
    (*weights)[3].m_BoneIndex0 = 1;
    mesh->set_boneWeights(weights);
    // Two poses cover the bone indices 0 and 1 used by the weights.
    mesh->set_bindposes(ArrayOf<Script::Matrix4x4>({Script::Matrix4x4GetIdentity(), Script::Matrix4x4GetIdentity()}));
    Ref<Script::Mesh::BoneWeightArray> read = mesh->get_boneWeights();
    ASSERT_EQ(read->GetLength(), 4);
    EXPECT_FLOAT_EQ((*read)[3].m_Weight0, 1.0f);
    EXPECT_EQ((*read)[3].m_BoneIndex0, 1);
    // Reading the native array as well shows that the script's m_BoneIndex0 lands in the first
    // slot of the native index array.
    EXPECT_EQ(m_Plate->GetBoneWeights()[3].boneIndex[0], 1);
    EXPECT_EQ(mesh->get_bindposes()->GetLength(), 2);
    EXPECT_EQ(mesh->get_blendShapeCount(), 0);
    // Clearing a mesh that has no blend shapes is allowed and leaves the count at 0.
    mesh->ClearBlendShapes();
    EXPECT_EQ(mesh->get_blendShapeCount(), 0);
}

TEST_F(ScriptMeshTest, StaticBatchPassesAndAdditionalStreams)
{
    // Combining takes two passes with an input array each: this one places the vertices, and the
    // sub-mesh array below places the indices. Both name their source mesh by instance ID.
    Ref<Mirel::ScriptRuntime::ManagedArray<Script::MeshInstance>> meshes =
        Mirel::ScriptRuntime::ManagedArray<Script::MeshInstance>::New(2);
    Ref<Mirel::ScriptRuntime::ManagedArray<Script::SubMeshInstance>> submeshes =
        Mirel::ScriptRuntime::ManagedArray<Script::SubMeshInstance>::New(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        Script::Matrix4x4 placement = Script::Matrix4x4GetIdentity();
        // m13 is the y translation, so the second copy lies 5 higher than the first.
        placement.m13 = 5.0f * float(i);
        (*meshes)[i].meshId = m_Plate->GetInstanceID();
        (*meshes)[i].transform = placement;
        (*meshes)[i].lightmapScaleOffset = Script::Vector4{1, 1, 0, 0};
        (*meshes)[i].realtimeLightmapScaleOffset = Script::Vector4{1, 1, 0, 0};
        (*submeshes)[i].meshId = m_Plate->GetInstanceID();
        (*submeshes)[i].vertexOffset = 4 * i;
        (*submeshes)[i].transform = placement;
    }
    Ref<Script::Mesh> batch = Script::StaticBatchingUtility::InternalCombineVertices(meshes, System::String::New("Batch"));
    ASSERT_FALSE(batch.IsNull());
    // The batch is a new mesh created by the call, so it is added for TearDown to destroy.
    m_Made.push_back(batch->EngineObjectGetInstanceID());
    EXPECT_EQ(batch->get_name()->ToUTF8(), "Batch");
    ASSERT_EQ(batch->get_vertexCount(), 8);
    // Vertex 6 is vertex 2 of the second copy: y is 1 + 5 = 6.
    EXPECT_FLOAT_EQ((*batch->get_vertices())[6].y, 6.0f);
    // Runs second because it writes into the mesh the first pass returned, and its vertex offsets
    // of 0 and 4 refer to the eight vertices already there.
    Script::StaticBatchingUtility::InternalCombineIndices(submeshes, batch);
    ::Mesh& combined = Native(batch);
    // The batch is unreadable after the index pass, so the script getters would refuse it. The
    // rest is therefore checked on the native mesh.
    EXPECT_FALSE(combined.IsReadable());
    EXPECT_TRUE(combined.GetKeepIndices());
    // One sub-mesh per instance, each moved by its vertex offset.
    EXPECT_EQ(combined.GetSubMeshCount(), 2u);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    combined.GetTriangles(indices);
    ASSERT_EQ(indices.size(), 12u);
    // Each quad contributes 6 indices, so index 6 is the first of the second quad: 0 plus its
    // vertex offset of 4.
    EXPECT_EQ(indices[6], 4u);
    EXPECT_EQ(m_Log.Text(), "");
    // A null or destroyed target is refused like any receiver.
    EXPECT_EQ(Raised([&] { Script::StaticBatchingUtility::InternalCombineIndices(submeshes, nullptr); }).first,
              "NullReferenceException");
    // This destroyed mesh serves twice: as a refused target here and as a value for the renderer
    // at the end.
    Ref<Script::Mesh> doomed = NewMesh();
    Script::Object::DestroyImmediate(Ref<Script::Object>(doomed.Get()), false);
    EXPECT_EQ(Raised([&] { Script::StaticBatchingUtility::InternalCombineIndices(submeshes, doomed); }).first,
              "NullReferenceException");

    // A mesh renderer's additional streams: set, read, and cleared by a destroyed mesh.
    ::GameObject& object = CreateGameObjectFromScript("Streams");
    m_Made.push_back(object.GetInstanceID());
    Ref<Script::GameObject> owner = Ref<Script::GameObject>::FromObject(ObjectToScriptingObject(&object));
    owner->AddComponent<Script::MeshRenderer>();
    Ref<Script::MeshRenderer> renderer = owner->GetComponent<Script::MeshRenderer>();
    // A new renderer has no additional streams and answers null, the same answer expected again
    // after the destroyed mesh is set.
    EXPECT_TRUE(renderer->get_additionalVertexStreams().IsNull());
    renderer->set_additionalVertexStreams(Twin(m_Plate));
    EXPECT_EQ(renderer->get_additionalVertexStreams()->EngineObjectGetInstanceID(), m_Plate->GetInstanceID());
    // As a value, a destroyed mesh counts as null: it clears the streams and does not raise,
    // unlike its use as a target above.
    renderer->set_additionalVertexStreams(doomed);
    EXPECT_TRUE(renderer->get_additionalVertexStreams().IsNull());
}
} // namespace
} // namespace mesh_script_tests
