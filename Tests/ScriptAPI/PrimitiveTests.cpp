/*
 * Creates the six primitive game objects and checks their components, meshes, colliders and
 * material, both natively and through the script API. Each test first points the built-in
 * resources at a file, either the full built data or a small one built on the spot, because a
 * primitive's mesh and the fit of its collider come from there. The fixture sets up physics, the
 * module and the persistent manager in that order. It remembers instance IDs of what was made,
 * then destroys those objects and takes the managers down again in TearDown.
 */
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Dynamics/Primitives.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "Tests/Runtime/Dynamics/DynamicsTestSupport.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

// Expected first in the component list of a primitive.
constexpr ClassID kTransformID = 4;

// A small built-in resource file: a cube mesh that is no unit cube (2 by 4 by 6, moved 1 along
// x), a plane mesh of one triangle, and none of the other primitives' meshes.
const char kSmallResources[] = R"({"typeTrees": false, "objects": [
    {"name": "Cube", "class": "Mesh", "pathID": 10202,
     "geometry": {"vertices": [[0, -2, -3], [2, -2, -3], [2, 2, 3], [0, 2, 3]], "subMeshes": [[0, 1, 2, 0, 2, 3]]}},
    {"name": "Plane", "class": "Mesh", "pathID": 10209,
     "geometry": {"vertices": [[0, 0, 0], [0, 0, 1], [1, 0, 0]], "subMeshes": [[0, 1, 2]]}}]})";

// A physics manager and the physics module in their slots, and the built-in resources registered
// over a resource file the test names; every primitive made is destroyed after the test.
class PrimitiveTest : public dynamicstest::PhysicsManagerFixture
{
protected:
    void SetUp() override
    {
        PhysicsManagerFixture::SetUp();
        // The module may already be in its slot before the test. Remembering this lets TearDown
        // remove it only when SetUp installed it.
        m_InstalledModule = GetPhysicsModule() == nullptr;
        if (m_InstalledModule)
            InstallModuleInterface<PhysicsModule, IPhysics>(&SetPhysicsModule, kMemPhysics);
        // UseResourceFile sets its path remap on this manager, so it must exist before a test
        // calls that helper.
        CreatePersistentManager();
    }
    void TearDown() override
    {
        // IDs are kept rather than pointers, so an object that is already gone is just not found
        // in the map and is skipped.
        for (InstanceID id : m_Made)
            if (Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectHighLevel(object);
        // The primitives made the default material for the test; the next asks for a new one.
        DestroySingleObject(Mirel::Material::GetDefaultMaterial());
        // The built-in resources are unloaded and made anew while the persistent manager still
        // exists. The next test then starts without this one's registrations or meshes.
        GetResourceManagerBuiltins().UnloadBuiltinResources();
        DestroyBuiltinResources();
        CreateBuiltinResources();
        CleanupPersistentManager();
        // Undone in the reverse order of SetUp: the module goes before the physics manager it was
        // installed over.
        if (m_InstalledModule)
            UninstallModuleInterface<PhysicsModule, IPhysics>(&GetPhysicsModule, &SetPhysicsModule, kMemPhysics);
        PhysicsManagerFixture::TearDown();
    }

    // The remap must come first, so that the registration at the end finds the given file under
    // the default resource path. Recreating the built-in resources drops whatever was registered
    // over an earlier file.
    void UseResourceFile(const std::string& path)
    {
        GetPersistentManager().SetPathRemap(core::string("library/mirel default resources"), core::string(path.c_str()));
        DestroyBuiltinResources();
        CreateBuiltinResources();
        GetResourceManagerBuiltins().RegisterBuiltinResources();
    }

    // Builds the JSON text above into a resource file in the temporary folder and then registers
    // that file. Building and writing both report their reason through error, which is shown if
    // the step fails.
    void UseSmallResourceFile()
    {
        ASSERT_TRUE(m_Folder.IsValid());
        BuiltContent built;
        std::string error;
        ASSERT_TRUE(BuildContent({{"small.json", "mirel default resources", kSmallResources}}, built, error)) << error;
        ASSERT_TRUE(WriteBuiltContent(built, m_Folder.PathOf(""), error)) << error;
        UseResourceFile(m_Folder.PathOf("mirel default resources"));
    }

    // Returns null for a type that makes nothing, and then records nothing. Objects created in
    // another way have to be added to m_Made by the test itself.
    GameObject* Make(int32_t type)
    {
        GameObject* gameObject = CreatePrimitive(type);
        if (gameObject != nullptr)
            m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    // Gives 0 when the resource is not found. A filter without a mesh also reports 0, so a
    // comparison with this result proves something only if it is known not to be 0.
    static InstanceID BuiltinMesh(const char* name)
    {
        Object* mesh = GetResourceManagerBuiltins().GetBuiltinResource(Mesh::kClassID, name);
        return mesh != nullptr ? mesh->GetInstanceID() : 0;
    }

    // Lists the classes in component order, so a comparison checks the order as well as the set.
    static std::vector<ClassID> ClassesOf(const GameObject& gameObject)
    {
        std::vector<ClassID> classes;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            classes.push_back(gameObject.GetComponentClassIDAtIndex(i));
        return classes;
    }

    // True only if SetUp put the physics module in its slot.
    bool m_InstalledModule = false;
    TempFolder m_Folder;
    // Instance IDs of the objects TearDown has to destroy.
    std::vector<InstanceID> m_Made;
};

// Compares each axis on its own with a tolerance of 1e-5, as bounds and sizes are computed values.
void ExpectVector(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Type numbers 0 to 5 are checked in turn. The cylinder has no collider class of its own and gets
// a capsule, while the plane and the quad use their mesh.
TEST_F(PrimitiveTest, EachTypeOverTheBuiltDataHasItsNameComponentsMeshAndCollider)
{
    UseResourceFile(MIREL_DATA_DIR "/mirel default resources");
    struct Case
    {
        int32_t type;
        const char* name;
        ClassID collider;
        const char* mesh;
        // The built-in mesh's half size.
        Vector3f extent;
    };
    const Case cases[] = {
        {0, "Sphere", SphereCollider::kClassID, "New-Sphere.fbx", {0.5f, 0.5f, 0.5f}},
        {1, "Capsule", CapsuleCollider::kClassID, "New-Capsule.fbx", {0.5f, 1.0f, 0.5f}},
        {2, "Cylinder", CapsuleCollider::kClassID, "New-Cylinder.fbx", {0.5f, 1.0f, 0.5f}},
        {3, "Cube", BoxCollider::kClassID, "Cube.fbx", {0.5f, 0.5f, 0.5f}},
        {4, "Plane", MeshCollider::kClassID, "New-Plane.fbx", {5.0f, 0.0f, 5.0f}},
        {5, "Quad", MeshCollider::kClassID, "Quad.fbx", {0.5f, 0.5f, 0.0f}},
    };
    // Fetched once before the loop, so that all six primitives are compared with the same material
    // instance.
    Mirel::Material* defaultMaterial = Mirel::Material::GetDefaultMaterial();
    ASSERT_NE(defaultMaterial, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each type, so that a message is reported under the primitive that
        // caused it.
        LogCapture log;
        GameObject* primitive = Make(c.type);
        ASSERT_NE(primitive, nullptr);
        EXPECT_EQ(std::string(primitive->GetName()), c.name);
        EXPECT_TRUE(primitive->IsActiveInHierarchy());
        EXPECT_EQ(ClassesOf(*primitive),
                  (std::vector<ClassID>{kTransformID, MeshFilter::kClassID, c.collider, MeshRenderer::kClassID}));

        const InstanceID mesh = BuiltinMesh(c.mesh);
        // Without this stop, a missing mesh would let the two ID checks below pass as 0 equal to
        // 0.
        ASSERT_NE(mesh, 0);
        auto* filter = primitive->QueryComponent<MeshFilter>();
        auto* renderer = primitive->QueryComponent<MeshRenderer>();
        EXPECT_EQ(filter->GetMeshInstanceID(), mesh);
        EXPECT_EQ(renderer->GetSharedMeshID(), mesh);
        const AABB& bounds = filter->GetSharedMesh()->GetBounds();
        ExpectVector(bounds.m_Center, Vector3f(0.0f, 0.0f, 0.0f));
        // The extent is half the size: the plane's 5, 0, 5 means a flat mesh of 10 by 10.
        ExpectVector(bounds.m_Extent, c.extent);

        ASSERT_GE(renderer->GetMaterialCount(), 1);
        EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), defaultMaterial->GetInstanceID());

        // Index 2 is the collider's place in the component list expected above; the casts below
        // rely on that order.
        Component& collider = primitive->GetComponentAtIndex(2);
        switch (c.type)
        {
        case 0:
            EXPECT_EQ(static_cast<SphereCollider&>(collider).GetRadius(), 0.5f);
            break;
        case 1:
        case 2:
            // The values follow the mesh: the y extent of 1.0 gives a height of 2, the x extent of
            // 0.5 gives the radius, and direction 1 is the y axis.
            EXPECT_EQ(static_cast<CapsuleCollider&>(collider).GetHeight(), 2.0f);
            EXPECT_EQ(static_cast<CapsuleCollider&>(collider).GetRadius(), 0.5f);
            EXPECT_EQ(static_cast<CapsuleCollider&>(collider).GetDirection(), 1);
            break;
        case 3:
            // Twice the cube's extent of 0.5 on each axis.
            ExpectVector(static_cast<BoxCollider&>(collider).GetSize(), Vector3f(1.0f, 1.0f, 1.0f));
            break;
        default:
            EXPECT_EQ(static_cast<MeshCollider&>(collider).GetMesh().GetInstanceID(), mesh);
            // Asks the physics module as well, which must name the same mesh as the collider.
            EXPECT_EQ(GetPhysicsModule()->GetMeshColliderMesh(static_cast<MeshCollider&>(collider)), mesh);
            break;
        }
        EXPECT_EQ(log.Text(), "");
    }
}

TEST_F(PrimitiveTest, TypesOutsideTheSixMakeNothing)
{
    UseResourceFile(MIREL_DATA_DIR "/mirel default resources");
    // Counted after the resources are registered, so that their objects are not taken for
    // leftovers. The same count at the end shows that a refused type leaves no half-made object
    // behind.
    const size_t objects = GetInstanceIDMapSize();
    // 6 is the first value past the quad's 5; the others cover negative numbers and both ends of
    // the integer range.
    for (int32_t type : {6, -1, 7, INT_MAX, INT_MIN})
    {
        LogCapture log;
        EXPECT_EQ(Make(type), nullptr) << type;
        EXPECT_EQ(log.Text(), "") << type;
    }
    EXPECT_EQ(GetInstanceIDMapSize(), objects);
}

TEST_F(PrimitiveTest, CollidersFitTheMeshesTheResourcesHold)
{
    UseSmallResourceFile();
    // The box takes the cube mesh's bounds, not its own unit default.
    GameObject* cube = Make(3);
    ASSERT_NE(cube, nullptr);
    auto* box = cube->QueryComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    // The vertices run from 0 to 2 in x, -2 to 2 in y and -3 to 3 in z. That gives the size 2, 4,
    // 6 and a centre of 1, 0, 0.
    ExpectVector(box->GetSize(), Vector3f(2.0f, 4.0f, 6.0f));
    ExpectVector(box->GetCenter(), Vector3f(1.0f, 0.0f, 0.0f));

    // The plane's mesh collider uses the plane mesh, and has a shape of it.
    GameObject* plane = Make(4);
    ASSERT_NE(plane, nullptr);
    auto* meshCollider = plane->QueryComponent<MeshCollider>();
    ASSERT_NE(meshCollider, nullptr);
    EXPECT_EQ(meshCollider->GetMesh().GetInstanceID(), BuiltinMesh("New-Plane.fbx"));
    // The comparison above would also hold if neither side had a mesh, so the ID must not be 0.
    EXPECT_NE(meshCollider->GetMesh().GetInstanceID(), 0);
    EXPECT_FALSE(meshCollider->GetConvex());
}

TEST_F(PrimitiveTest, AMissingMeshStillMakesThePrimitiveWithAnEmptyFilter)
{
    UseSmallResourceFile();
    struct Case
    {
        int32_t type;
        const char* mesh;
    };
    // Three types whose meshes the small file does not hold.
    const Case cases[] = {{0, "New-Sphere.fbx"}, {1, "New-Capsule.fbx"}, {5, "Quad.fbx"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mesh);
        LogCapture log;
        GameObject* primitive = Make(c.type);
        ASSERT_NE(primitive, nullptr);
        // A missing mesh costs no component: transform, filter, collider and renderer are still
        // there, and the renderer keeps the default material.
        EXPECT_EQ(primitive->GetComponentCount(), 4);
        EXPECT_EQ(primitive->QueryComponent<MeshFilter>()->GetMeshInstanceID(), 0);
        EXPECT_EQ(primitive->QueryComponent<MeshRenderer>()->GetSharedMeshID(), 0);
        EXPECT_EQ(primitive->QueryComponent<MeshRenderer>()->GetMaterial(0).GetInstanceID(),
                  Mirel::Material::GetDefaultMaterial()->GetInstanceID());
        // The log must name the mesh that was asked for; other text around the message is allowed.
        EXPECT_NE(log.Text().find(std::string("The resource ") + c.mesh + " could not be loaded from the resource file!"),
                  std::string::npos)
            << log.Text();
    }
}

TEST_F(PrimitiveTest, ScriptsReachItThroughTheInternalCallAndTheScriptAPI)
{
    UseResourceFile(MIREL_DATA_DIR "/mirel default resources");
    auto* call = internal_call_testing::Call<ManagedObject*(int32_t)>("MirelEngine.GameObject::CreatePrimitive");
    ASSERT_NE(call, nullptr);
    ManagedObject* twin = call(3);
    ASSERT_NE(twin, nullptr);
    // The native pointer is taken as an Object first and only then cast down to the game object.
    auto* cube = static_cast<GameObject*>(static_cast<Object*>(ScriptingObjectGetNativePointer(twin)));
    ASSERT_NE(cube, nullptr);
    // Made outside the fixture's Make, so it is recorded by hand for TearDown. The capsule below
    // needs the same.
    m_Made.push_back(cube->GetInstanceID());
    EXPECT_EQ(std::string(cube->GetName()), "Cube");
    EXPECT_EQ(ClassesOf(*cube), (std::vector<ClassID>{kTransformID, MeshFilter::kClassID, BoxCollider::kClassID,
                                                     MeshRenderer::kClassID}));
    // An unknown type reaches scripts as null, not as an exception.
    EXPECT_EQ(call(6), nullptr);
    EXPECT_EQ(call(-1), nullptr);

    // The script API passes its enumeration through unchanged.
    Ref<ME::GameObject> capsule = ME::GameObject::CreatePrimitive(ME::PrimitiveType::Capsule);
    ASSERT_FALSE(capsule.IsNull());
    m_Made.push_back(capsule->EngineObjectGetInstanceID());
    EXPECT_EQ(capsule->get_name()->ToUTF8(), "Capsule");
    Ref<ME::MeshFilter> filter = capsule->GetComponent<ME::MeshFilter>();
    ASSERT_FALSE(filter.IsNull());
    // The script mesh and the built-in one are matched by instance ID, which both sides share.
    EXPECT_EQ(filter->get_sharedMesh()->EngineObjectGetInstanceID(), BuiltinMesh("New-Capsule.fbx"));
    // The cast makes a value past the quad's 5, which must come back as a null reference.
    EXPECT_TRUE(ME::GameObject::CreatePrimitive(ME::PrimitiveType(6)).IsNull());
}
} // namespace
