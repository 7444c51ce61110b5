/*
 * Exercises three example scripts of the kit: the shape spawner, the rainbow cube and the orbit
 * camera. The tests add a script to a kept object, call Start themselves and, where input matters,
 * prepare an input frame and call Update, then read the script's public fields and the scene. The
 * order matters, because an Update sees just the input frame prepared before it.
 */
#include "Kits/MeshModelling/ColorConversion.h"
#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/Examples/BasicExamples.h"
#include "Kits/MeshModelling/Examples/ShapeSpawnerExample.h"
#include "Kits/MeshModelling/VertexGroup.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Input/InputManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "Tests/Kits/MeshModelling/ExampleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace mesh_test::examples
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Kits::MeshModelling::ColorConversion;
using Kits::MeshModelling::EditableMesh;
using Kits::MeshModelling::OrbitCameraExample;
using Kits::MeshModelling::RainbowCubeExample;
using Kits::MeshModelling::ShapeSpawnerExample;
using Kits::MeshModelling::SpawnShape;
using ME::Vector3;

TEST_F(ExampleTest, TheSpawnerDropsOneBodyPerReleaseOutsideItsWindowAndClearsThemAll)
{
    MakeMainCamera(Vector3{0.0f, 0.0f, -10.0f});
    Ref<ShapeSpawnerExample> spawner = AddScript<ShapeSpawnerExample>(Keep(MakeGameObject("Spawner")));
    spawner->set_enabled(false); // the test runs its frames' updates
    spawner->prefab = Keep(MakeGameObject("Plain prefab"));
    spawner->Start();
    EXPECT_EQ(spawner->selectedShape, SpawnShape::Cube); // the prefab is no editable mesh

    // The cases run in order against one spawner, so spawned is the running total after the case,
    // not the number it adds.
    struct Case
    {
        float x;
        // GUI y runs the other way, as the screen height minus this value: 768 - 718 = 50 in the
        // first case and 768 - 300 = 468 in the next two.
        float y; // from the bottom, as the pointer reports it
        bool release;
        int32_t spawned;
    };
    const Case cases[] = {
        {50.0f, kScreenHeight - 50.0f, true, 0}, // inside the window (GUI y 50)
        {600.0f, 300.0f, false, 0},              // outside, no release
        {600.0f, 300.0f, true, 1},
        {700.0f, 200.0f, true, 2},
    };
    for (const Case& c : cases)
    {
        Pointer(c.x, c.y, c.release);
        spawner->Update();
        // This stops the test on a mismatch, because the loop further down reads items 0 and 1 and
        // needs both to exist.
        ASSERT_EQ(spawner->spawnedObjects->get_Count(), c.spawned) << c.x << "," << c.y;
    }
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<ME::GameObject> body = spawner->spawnedObjects->get_Item(i);
        EXPECT_FALSE(body->GetComponent<ME::Rigidbody>().IsNull());
        EXPECT_FALSE(body->GetComponent<EditableMesh>().IsNull());
    }
    // The bodies are copied out first, as ClearSpawned empties the list and the life check still
    // needs them.
    Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>> spawned = {spawner->spawnedObjects->get_Item(0), spawner->spawnedObjects->get_Item(1)};
    spawner->ClearSpawned();
    Frame();
    EXPECT_EQ(spawner->spawnedObjects->get_Count(), 0);
    for (const Ref<ME::GameObject>& body : spawned)
        EXPECT_FALSE(ME::EngineObjectIsAlive(Ref<ME::Object>(body)));

    // Each shape kind makes its object; a prefab carrying the editable mesh keeps the first choice.
    for (SpawnShape shape : {SpawnShape::Cylinder, SpawnShape::Pipe})
    {
        spawner->selectedShape = shape;
        Ref<ME::GameObject> made = Keep(spawner->MakeShape());
        EXPECT_FALSE(made->GetComponent<EditableMesh>().IsNull()) << int32_t(shape);
    }
    Ref<ShapeSpawnerExample> keeping = AddScript<ShapeSpawnerExample>(Keep(MakeGameObject("Keeping")));
    keeping->prefab = Keep(MakeGameObject("Mesh prefab"));
    // The mesh goes on the prefab before Start, because Start picks the shape from what the prefab
    // carries: Prefab with an EditableMesh, Cube without one, as with the first spawner.
    AddScript<EditableMesh>(keeping->prefab);
    keeping->Start();
    EXPECT_EQ(keeping->selectedShape, SpawnShape::Prefab);
}

TEST_F(ExampleTest, TheRainbowCubeGivesEachCornerItsOwnHue)
{
    Ref<RainbowCubeExample> example = AddScript<RainbowCubeExample>(Keep(MakeGameObject("Rainbow")));
    example->Start();
    Ref<EditableMesh> cube = example->cube;
    // Start makes the cube, not the test, so its game object is registered for teardown
    // separately.
    Keep(cube->get_gameObject());
    ASSERT_EQ(cube->positionGroups->GetLength(), 8);
    std::vector<ME::Color> meshColors = VectorOf(cube->CurrentMesh()->get_colors());
    // The loops below index the colours by vertex number, so there has to be one colour per
    // vertex.
    ASSERT_EQ(int32_t(meshColors.size()), cube->VertexCount());
    for (int32_t i = 0; i < 8; ++i)
    {
        // Eight corners share the 360 degree circle in steps of 45: group 0 has hue 0, group 2 has
        // 90 and group 7 has 315. The exact comparison holds only while the script gets its
        // colours from the same conversion and the same hues.
        const ME::Color expected = ColorConversion::HsvToRgb(45.0f * float(i), 1.0f, 1.0f);
        for (int32_t vertex : *(*cube->positionGroups)[i]->indices)
        {
            EXPECT_EQ(meshColors[size_t(vertex)].r, expected.r) << i;
            EXPECT_EQ(meshColors[size_t(vertex)].g, expected.g) << i;
            EXPECT_EQ(meshColors[size_t(vertex)].b, expected.b) << i;
        }
    }
}

TEST_F(ExampleTest, TheOrbitCameraStopsDriftingAfterAStillDragAndZoomsWithinItsRange)
{
    Ref<ME::GameObject> object = Keep(MakeGameObject("Orbit"));
    object->get_transform()->set_position(Vector3{0.0f, 0.0f, -50.0f});
    Ref<OrbitCameraExample> orbit = AddScript<OrbitCameraExample>(object);
    orbit->Start();
    // The start distance is the length of the start position, |(0, 0, -50)| = 50, with the origin
    // as the orbit's centre.
    EXPECT_FLOAT_EQ(orbit->orbitDistance, 50.0f);

    // Held without moving: the drift direction becomes (0, 0).
    Button(0, true);
    orbit->Update();
    EXPECT_EQ(orbit->idleDirection.x, 0.0f);
    EXPECT_EQ(orbit->idleDirection.y, 0.0f);
    Button(0, false);
    // Read after the release and before the Update, since any drift left from the drag would move
    // the camera in that Update.
    const Vector3 before = object->get_transform()->get_position();
    orbit->Update();
    ExpectNear(object->get_transform()->get_position(), before, 1e-4f);
    // A start distance outside [10, 40] stays until the first scroll, which clamps it.
    EXPECT_FLOAT_EQ(orbit->orbitDistance, 50.0f);
    // Both zoom directions are tried; the test fixes the range and leaves the step size open.
    for (float scroll : {1.0f, 1.0f, 1.0f, -1.0f, -1.0f})
    {
        Scroll(scroll);
        orbit->Update();
        EXPECT_GE(orbit->orbitDistance, 10.0f);
        EXPECT_LE(orbit->orbitDistance, 40.0f);
        // The camera itself has to stand at the new distance, so a change to the field alone would
        // fail here.
        EXPECT_NEAR(ME::Vector3MagnitudeStatic(object->get_transform()->get_position()), orbit->orbitDistance, 1e-3f);
    }
}
} // namespace
} // namespace mesh_test::examples
