/*
 * Drives a vehicle's damage scripts with hand-made collisions and raised explosion events, and
 * reads back the material colour, blend shape weights, spawned effects and remaining joints.
 * MakeVehicle wires the whole car while its body is inactive, then wakes it and runs a frame so
 * that the scripts start with their fields set. Tests then call the morpher directly or raise the
 * trigger's events, which reach the morpher while it is enabled. Parts broken off are checked
 * after one more frame. Materials and meshes made here are recorded by the fixture and destroyed
 * in TearDown.
 */
#include "Game/Vehicles/DestructionTrigger.h"
#include "Game/Vehicles/VehicleAxle.h"
#include "Game/Vehicles/VehicleDamage.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"
#include "ScriptAPI/Physics/HingeJoint.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"
#include "Tests/Game/Vehicles/VehicleTestScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vehicle_damage_tests
{
// A vehicle's damage: the effect at an impact's contact, the damage colour on the body's material,
// and the loose parts heavy impacts and the explosion break off.
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::VehicleDamageColor;
using Game::VehicleDamageMorpher;
using ME::Color;
using ME::Vector3;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

class VehicleDamageTest : public bridge_test::BridgeTest
{
protected:
    VehicleDamageTest() : BridgeTest({}) {}

    static void SetUpTestSuite() { OpenAssemblies("VehicleTests.dll", &vehicle_test::RegisterVehicleTestClasses); }

    void SetUp() override
    {
        BridgeTest::SetUp();
        // The inactive parent keeps the spark template asleep. Copies are told apart from it by
        // the name suffix (Clone).
        m_Shelf = MakeGameObject("Prefabs");
        m_Shelf->SetActive(false);
        m_Spark = MakeGameObject("Spark", m_Shelf);
    }

    void TearDown() override
    {
        // The list holds the material made for the renderer and the one the damage colour ended up
        // with, which may be the same object. The check for life keeps it from being destroyed
        // twice.
        for (const Ref<ME::Material>& material : m_Materials)
            if (ME::EngineObjectIsAlive(Ref<ME::Object>(material.Get())))
                ME::Object::DestroyImmediate(Ref<ME::Object>(material.Get()), true);
        m_Materials.clear();
        BridgeTest::TearDown();
        // Meshes are native objects remembered by id, not by pointer: the lookup gives null for
        // one that is already gone, so nothing is destroyed through a stale pointer.
        for (InstanceID id : m_Meshes)
            if (::Object* mesh = FindObjectInInstanceIDMap(id))
                DestroySingleObject(mesh);
        m_Meshes.clear();
    }

    // Root with the destruction trigger; a body with a renderer whose material has the damage
    // colour (0.1, 0, 0, 0), the damage colour and the morpher (channel 1, the spark for heavy
    // impacts); a wheel on a hinge to the body, with its axle, as the loose part.
    // With a skin, the body also has a skinned mesh renderer whose mesh has three blend shapes.
    void MakeVehicle(bool withDamageMesh, bool withSkin = false)
    {
        Ref<ME::GameObject> root = MakeGameObject("Car");
        m_Trigger = AddScript<Game::DestructionTrigger>(root);
        Ref<ME::GameObject> body = MakeGameObject("Body", root);
        // Kept inactive until every field below is assigned, because the scripts read them on
        // waking and starting.
        body->SetActive(false);
        body->AddComponent<ME::Rigidbody>();
        Ref<ME::Renderer> renderer = body->AddComponent<ME::MeshRenderer>();
        m_Materials.push_back(SR::New<ME::Material>(Ref<ME::Shader>()));
        m_Materials.back()->SetColor(Text(VehicleDamageColor::kColorProperty), Color{0.1f, 0.0f, 0.0f, 0.0f});
        renderer->set_material(m_Materials.back());
        if (withSkin)
        {
            m_Skin = body->AddComponent<ME::SkinnedMeshRenderer>();
            m_Skin->set_sharedMesh(MeshWithBlendShapes(3));
        }
        m_Color = AddScript<VehicleDamageColor>(body);
        m_Color->rendererHost = renderer;
        m_Morpher = AddScript<VehicleDamageMorpher>(body);
        // Taken from the fixture, so a test that wants another channel has to set m_MorphChannel
        // before it calls MakeVehicle.
        m_Morpher->morphChannel = m_MorphChannel;
        m_Morpher->useMorph = withSkin;
        m_Morpher->heavyEffect = m_Spark;
        // Without this transform a heavy impact leaves the colour alone, but still spawns its
        // effect and breaks the parts off.
        if (withDamageMesh)
            m_Morpher->damageMesh = body->get_transform();
        m_Wheel = MakeGameObject("Wheel", root);
        m_Wheel->AddComponent<ME::Rigidbody>();
        m_Wheel->AddComponent<ME::HingeJoint>();
        AddScript<Game::VehicleAxle>(m_Wheel);
        m_Morpher->detachables = Ref<VehicleDamageMorpher::ComponentArray>(VehicleDamageMorpher::ComponentArray::New(1));
        (*m_Morpher->detachables)[0] = m_Wheel->get_transform();
        body->SetActive(true);
        // One frame lets the scripts start: the damage colour picks up its material and colour,
        // and a morphing vehicle gets its first weight.
        Frame();
        m_Materials.push_back(m_Color->material);
    }

    // A mesh of one vertex and the given number of blend shapes, each moving that vertex.
    Ref<ME::Mesh> MeshWithBlendShapes(int count)
    {
        auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Meshes.push_back(mesh->GetInstanceID());
        const Vector3f vertex(0, 0, 0);
        mesh->SetVertices(&vertex, 1);
        BlendShapeData shapes;
        // Each shape is one channel with one frame, and each frame owns one entry of the shared
        // vertex list. With a count of 3, shape 2 has firstVertex 2, vertexCount 1 and the offset
        // (0, 0, 3), and its frame applies in full at weight 100.
        for (int i = 0; i < count; ++i)
        {
            BlendShapeVertex moved;
            moved.vertex = Vector3f(0, 0, float(i + 1));
            shapes.vertices.push_back(moved);
            MeshBlendShape frame;
            frame.firstVertex = uint32_t(i);
            frame.vertexCount = 1;
            shapes.shapes.push_back(frame);
            MeshBlendShapeChannel channel;
            channel.frameIndex = i;
            channel.frameCount = 1;
            shapes.channels.push_back(channel);
            shapes.fullWeights.push_back(100.0f);
        }
        EXPECT_TRUE(mesh->SetBlendShapeData(shapes));
        return Ref<ME::Mesh>::FromObject(ObjectToScriptingObject(mesh));
    }

    std::vector<float> Weights()
    {
        std::vector<float> weights;
        // Reads four weights although the mesh has three shapes, so a write past the last shape
        // would not go unnoticed. m_Skin is set only by MakeVehicle with a skin, which has to come
        // first.
        for (int32_t i = 0; i < 4; ++i)
            weights.push_back(m_Skin->GetBlendShapeWeight(i));
        return weights;
    }

    // A collision whose first contact is at (2, 1, 0) with the normal +x.
    static Ref<ME::Collision> Impact()
    {
        // The contact is written straight into the collision's fields, so no physics step is
        // needed and the expected effect position is exact.
        Ref<ME::Collision> collision = SR::New<ME::Collision>();
        collision->m_Contacts = Ref<ME::ContactPointArray>(ME::ContactPointArray::New(1));
        (*collision->m_Contacts)[0].m_Point = Vector3{2.0f, 1.0f, 0.0f};
        (*collision->m_Contacts)[0].m_Normal = Vector3{1.0f, 0.0f, 0.0f};
        return collision;
    }

    // Reads the material itself, not the script's own colour field, so tests can check that the
    // two agree.
    Color MaterialColor() { return m_Color->material->GetColor(Text(VehicleDamageColor::kColorProperty)); }

    static void ExpectColor(Color actual, Color expected)
    {
        EXPECT_NEAR(actual.r, expected.r, 1e-5f);
        EXPECT_NEAR(actual.g, expected.g, 1e-5f);
        EXPECT_NEAR(actual.b, expected.b, 1e-5f);
        EXPECT_NEAR(actual.a, expected.a, 1e-5f);
    }

    // Both the hinge and the axle must be gone. The callers run a frame first, since the removal
    // need not have taken effect when the damage call returns.
    bool WheelIsLoose()
    {
        return !ME::EngineObjectIsAlive(Ref<ME::Object>(m_Wheel->GetComponent<ME::HingeJoint>().Get())) &&
               !ME::EngineObjectIsAlive(Ref<ME::Object>(m_Wheel->GetComponent<Game::VehicleAxle>().Get()));
    }

    Ref<ME::GameObject> m_Shelf;
    Ref<ME::GameObject> m_Spark;
    Ref<Game::DestructionTrigger> m_Trigger;
    Ref<VehicleDamageColor> m_Color;
    Ref<VehicleDamageMorpher> m_Morpher;
    Ref<ME::GameObject> m_Wheel;
    Ref<ME::SkinnedMeshRenderer> m_Skin;
    int32_t m_MorphChannel = 1;
    Mirel::ScriptRuntime::TracedVector<Ref<ME::Material>> m_Materials;
    std::vector<InstanceID> m_Meshes;
};

TEST_F(VehicleDamageTest, HeavyImpactsAddTheChannelsColourEachTimeSpawnTheEffectAndBreakThePartsOff)
{
    MakeVehicle(true);
    // Start took the material's colour.
    ExpectColor(m_Color->color, Color{0.1f, 0.0f, 0.0f, 0.0f});
    m_Morpher->HeavyDamage(Impact());
    m_Morpher->HeavyDamage(Impact());
    // Channel 1 adds 1 to green for each impact: 0 + 1 + 1 = 2. The sum is not clamped to 1, and
    // red keeps its 0.1.
    ExpectColor(MaterialColor(), Color{0.1f, 2.0f, 0.0f, 0.0f});
    ExpectColor(m_Color->color, Color{0.1f, 2.0f, 0.0f, 0.0f});

    Ref<ME::GameObject> spark = ME::GameObject::Find(Text("Spark(Clone)"));
    ASSERT_FALSE(spark.IsNull());
    const Vector3 p = spark->get_transform()->get_position();
    EXPECT_NEAR(p.x, 2.0f, 1e-5f);
    EXPECT_NEAR(p.y, 1.0f, 1e-5f);
    // The effect's own up axis is turned onto the contact normal, so (0, 1, 0) comes out as +x.
    const Vector3 up = spark->get_transform()->get_rotation() * Vector3{0.0f, 1.0f, 0.0f};
    EXPECT_NEAR(up.x, 1.0f, 1e-5f);
    Frame();
    EXPECT_TRUE(WheelIsLoose());
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(VehicleDamageTest, WithoutTheDamageMeshAHeavyImpactOnlySpawnsTheEffectAndBreaksThePartsOff)
{
    MakeVehicle(false);
    m_Morpher->HeavyDamage(Impact());
    ExpectColor(MaterialColor(), Color{0.1f, 0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(ME::GameObject::Find(Text("Spark(Clone)")).IsNull());
    Frame();
    EXPECT_TRUE(WheelIsLoose());
    // A light impact without its effect prefab spawns nothing.
    m_Morpher->heavyEffect = nullptr;
    // The copy from the heavy impact is still in the scene as Spark(Clone). Under the new name, a
    // copy made from now on could not be mistaken for it.
    m_Spark->set_name(Text("Unused"));
    m_Morpher->LightDamage(Impact());
    EXPECT_TRUE(ME::GameObject::Find(Text("Unused(Clone)")).IsNull());
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(VehicleDamageTest, TheExplosionAddsWhiteAndBreaksThePartsOffOnlyWhileTheMorpherIsEnabled)
{
    MakeVehicle(true);
    // The start of the explosion does nothing.
    m_Trigger->Triggered.Raise();
    ExpectColor(MaterialColor(), Color{0.1f, 0.0f, 0.0f, 0.0f});
    // Had the disabled morpher reacted as well, the second explosion would bring red to 2.1 and
    // not 1.1.
    m_Morpher->set_enabled(false);
    m_Trigger->Exploding.Raise();
    ExpectColor(MaterialColor(), Color{0.1f, 0.0f, 0.0f, 0.0f});
    m_Morpher->set_enabled(true);
    m_Trigger->Exploding.Raise();
    ExpectColor(MaterialColor(), Color{1.1f, 1.0f, 1.0f, 1.0f});
    Frame();
    EXPECT_TRUE(WheelIsLoose());
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(VehicleDamageTest, TheSkinShowsTheChannelSlightlyAtStartFullyAfterAHeavyImpactAndEveryShapeAfterTheExplosion)
{
    MakeVehicle(true, true);
    EXPECT_EQ(m_Morpher->skinnedMesh.Get(), m_Skin.Get());
    // Past the mesh's three shapes a weight reads 0.
    EXPECT_EQ(Weights(), (std::vector<float>{0.0f, 0.1f, 0.0f, 0.0f}));
    m_Morpher->HeavyDamage(Impact());
    // Only the morpher's own channel rises to 100 on an impact; shapes 0 and 2 stay at 0 until the
    // explosion raises all three.
    EXPECT_EQ(Weights(), (std::vector<float>{0.0f, 100.0f, 0.0f, 0.0f}));
    m_Trigger->Exploding.Raise();
    EXPECT_EQ(Weights(), (std::vector<float>{100.0f, 100.0f, 100.0f, 0.0f}));
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(VehicleDamageTest, AChannelPastTheMeshsShapesIsLoggedAndMorphsNothing)
{
    // Three shapes have the indices 0 to 2, so 3 is the first one out of range. It is set before
    // the vehicle is made because the first weight is already applied at start.
    m_MorphChannel = 3;
    MakeVehicle(true, true);
    const std::string outOfBounds = "Array index (3) is out of bounds (size=3)";
    // Taking the log here also empties it, so the same message found after the impact must come
    // from a second attempt.
    EXPECT_NE(TakeLog().find(outOfBounds), std::string::npos);
    m_Morpher->HeavyDamage(Impact());
    // All zeros also shows that the channel is not pulled back to the last valid shape.
    EXPECT_EQ(Weights(), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_NE(TakeLog().find(outOfBounds), std::string::npos);
    // Without morphing the skin is not even looked up.
    MakeVehicle(true, false);
    EXPECT_TRUE(m_Morpher->skinnedMesh.IsNull());
    // The channel is still 3, yet nothing is logged: with useMorph off, the weights are not
    // touched at all.
    m_Morpher->HeavyDamage(Impact());
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
} // namespace vehicle_damage_tests
