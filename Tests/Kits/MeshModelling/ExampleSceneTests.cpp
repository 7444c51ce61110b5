/*
 * Drives two mesh examples through a real scene and checks the vertex positions they leave behind.
 * Each test builds its objects, disables the script and then calls Start and the per-frame methods
 * by hand, so the number of steps is exact. The face picker is fed pointer and key input and
 * judged by how many vertices lie at a given z. The pulsing sphere is fed silence or a
 * hand-written spectrum, and its displaced positions are compared with its rest positions. Both
 * depend on Start having run first, because it creates the meshes that the checks read.
 */
#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/Examples/AudioPulseSphereExample.h"
#include "Kits/MeshModelling/Examples/FacePickerExample.h"
#include "Kits/MeshModelling/MeshFace.h"
#include "Kits/MeshModelling/VertexGroup.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Audio/AudioSource.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/LineRenderer.h"
#include "ScriptAPI/Math/Vector3.h"
#include "Tests/Kits/MeshModelling/ExampleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace mesh_test::example_scenes
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Kits::MeshModelling::AudioPulseSphereExample;
using Kits::MeshModelling::EditableMesh;
using Kits::MeshModelling::FacePickerExample;
using Kits::MeshModelling::FaceRef;
using Kits::MeshModelling::MeshFace;
using ME::Vector3;

// Every group's members at one place: the model has no gaps.
void ExpectGroupsWhole(const Ref<EditableMesh>& mesh)
{
    // Each member is compared with the group's first one. An empty group never enters the inner
    // loop, so index 0 is not read from it.
    for (const auto& group : *mesh->positionGroups)
        for (int32_t member : *group->indices)
            ExpectNear((*mesh->positions)[member], (*mesh->positions)[(*group->indices)[0]], 1e-5f);
}

// Counts stored vertices, not distinct corners, and applies no transform. The 1e-4 tolerance keeps
// the preview's -0.51 apart from the cube's -0.5.
int32_t CountAtZ(const Ref<EditableMesh>& mesh, float z)
{
    int32_t count = 0;
    for (const Vector3& p : *mesh->positions)
        count += std::fabs(p.z - z) < 1e-4f ? 1 : 0;
    return count;
}

TEST_F(ExampleTest, AFaceIsHighlightedByTheFirstClickAndPushedOutByEachFurtherOne)
{
    MakeMainCamera(Vector3{0.0f, 0.0f, -5.0f});
    Ref<FacePickerExample> picker = AddScript<FacePickerExample>(Keep(MakeGameObject("Picker")));
    picker->set_enabled(false); // the test runs its frames' updates
    picker->Start();
    Ref<EditableMesh> cube = picker->selection->pickedMesh;
    Keep(cube->get_gameObject());
    // Later counts build on this 12, so the test stops here if the starting cube differs.
    ASSERT_EQ(CountAtZ(cube, -0.5f), 12); // the front face's corners, each three vertices

    // The first release over the cube's front face only highlights it.
    Pointer(kScreenWidth / 2.0f, kScreenHeight / 2.0f, true);
    picker->Update();
    ASSERT_TRUE(picker->selection->IsComplete());
    ASSERT_FALSE(picker->preview.IsNull());
    Keep(picker->preview->get_gameObject());
    // Highlighting must leave the cube itself unedited.
    EXPECT_EQ(CountAtZ(cube, -0.5f), 12);
    for (const Vector3& p : *picker->preview->positions)
        EXPECT_NEAR(p.z, -0.51f, 1e-4f); // laid just in front

    // Each further release on it pushes it 0.5 along its outward normal, the corners with it.
    for (float z : {-1.0f, -1.5f})
    {
        // The pointer input is given anew before each Update, so one pass makes one push: -0.5 to
        // -1.0, then to -1.5.
        Pointer(kScreenWidth / 2.0f, kScreenHeight / 2.0f, true);
        picker->Update();
        Keep(picker->preview->get_gameObject());
        EXPECT_EQ(CountAtZ(cube, z), 12) << z;
        EXPECT_EQ(CountAtZ(cube, 0.5f), 12) << z; // the back stays
        ExpectGroupsWhole(cube);
    }
    // Shift pulls it back in.
    Key(FacePickerExample::kShiftKey, true);
    Pointer(kScreenWidth / 2.0f, kScreenHeight / 2.0f, true);
    picker->Update();
    Keep(picker->preview->get_gameObject());
    EXPECT_EQ(CountAtZ(cube, -1.0f), 12);

    // Starting over replaces the cube.
    picker->StartOver();
    // A frame has to run before the old cube is tested for being gone.
    Frame();
    // The local reference is still held, so this asks whether the engine object lives, not whether
    // the reference is null.
    EXPECT_FALSE(ME::EngineObjectIsAlive(Ref<ME::Object>(cube)));
    Keep(picker->selection->pickedMesh->get_gameObject());
    EXPECT_FALSE(picker->selection->IsComplete());
}

class PulseSphereTest : public ExampleTest
{
protected:
    // The notice, ring and curve are assigned before Start, and ico is read only after it. The
    // audio source gets no clip.
    Ref<AudioPulseSphereExample> MakeSphere()
    {
        Ref<ME::GameObject> object = Keep(MakeGameObject("Pulse"));
        object->AddComponent<ME::AudioSource>();
        Ref<AudioPulseSphereExample> sphere = AddScript<AudioPulseSphereExample>(object);
        sphere->set_enabled(false); // the test runs its frames' updates
        sphere->missingClipNotice = Keep(MakeGameObject("No clip"));
        // Hidden beforehand, so finding it active later shows that Start turned it on.
        sphere->missingClipNotice->SetActive(false);
        sphere->waveformRing = Keep(MakeGameObject("Ring"))->AddComponent<ME::LineRenderer>();
        sphere->frequencyCurve = Ref<ME::AnimationCurve>(SR::New<ME::AnimationCurve>()); // 0: weight 0.5
        sphere->Start();
        Keep(sphere->ico->get_gameObject());
        return sphere;
    }
};

TEST_F(PulseSphereTest, InSilenceTheSphereRestsAtMinusTheBounceWithItsFacesInPlace)
{
    Ref<AudioPulseSphereExample> sphere = MakeSphere();
    EXPECT_TRUE(sphere->missingClipNotice->get_activeSelf());
    ASSERT_EQ(sphere->faceRefs->GetLength(), 320);
    // Several silent frames show that nothing drifts as updates repeat.
    for (int32_t frame = 0; frame < 3; ++frame)
        sphere->Update();
    EXPECT_FLOAT_EQ(sphere->icoTransform->get_position().y, -4.0f);
    std::vector<Vector3> meshVertices = VectorOf(sphere->engineMesh->get_vertices());
    // Equal sizes make the indexing into restPositions below valid.
    ASSERT_EQ(meshVertices.size(), size_t(sphere->restPositions->GetLength()));
    for (size_t i = 0; i < meshVertices.size(); ++i)
        ExpectNear(meshVertices[i], (*sphere->restPositions)[int32_t(i)]);
    for (int32_t j : {0, 256, 1023})
        EXPECT_NEAR(ME::Vector3MagnitudeStatic(sphere->RingPoint(j)), 20.0f, 1e-4f) << j;
}

TEST_F(PulseSphereTest, AOneFrameBandSpikeMovesItsTenFacesHalfwayAndTheWallsStretch)
{
    Ref<AudioPulseSphereExample> sphere = MakeSphere();
    // Bin 1 is read by faces 10 to 19; a spike of 0.2 this frame only.
    (*sphere->spectrum)[1] = 0.2f;
    sphere->Animate();
    // The frame before was silent, so the mean is (0.2 + 0) / 2 = 0.1; times 0.5 and 30 that gives
    // 1.5.
    const float expected = 0.2f * 0.5f * 0.5f * 30.0f; // two-frame mean, weight 0.5, gain 30
    for (int32_t i = 0; i < 320; ++i)
    {
        const FaceRef& entry = (*sphere->faceRefs)[i];
        const int32_t corner = (*entry.face->uniqueIndices)[0];
        const Vector3 moved = ME::Vector3Subtract((*sphere->displacedPositions)[corner], (*sphere->restPositions)[corner]);
        // Only movement along the face's own normal is measured, at one corner per face.
        const float along = ME::Vector3Dot(moved, entry.faceNormal);
        EXPECT_NEAR(along, (i >= 10 && i < 20) ? expected : 0.0f, 1e-4f) << i;
    }
    // The face's corners carry every vertex of their groups: the side walls' tops move too.
    const FaceRef& moved = (*sphere->faceRefs)[10];
    // A longer vertexIndices means it also holds vertices outside the face itself. Each must move
    // by the same 1.5, or a gap would open at the edge.
    EXPECT_GT(moved.vertexIndices->GetLength(), moved.face->uniqueIndices->GetLength());
    for (int32_t v : *moved.vertexIndices)
        EXPECT_NEAR(ME::Vector3Dot(ME::Vector3Subtract((*sphere->displacedPositions)[v], (*sphere->restPositions)[v]),
                                   moved.faceNormal),
                    expected, 1e-4f);
}
} // namespace
} // namespace mesh_test::example_scenes
