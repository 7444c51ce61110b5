/*
 * Drives two test components through real engine frames and reads the outcome from the merged
 * mesh. One hides and shows objects at fixed frame numbers, seen as a change in index count; the
 * other rescales the uvs of one object each frame, seen in the merged uv array. Both tests set the
 * component's fields before the first frame runs, as the component works from them during the
 * frame.
 */
#include "Kits/MeshCombining/Components/MergeTestComponents.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "Tests/Kits/MeshCombining/MeshCombiningTestSupport.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace merge_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::MeshCombining;

class MergeTestComponents : public MergeTest
{
protected:
    // Each call builds a fresh component on its own object. It shares the fixture's atlas, whose
    // full unit rectangle leaves source uvs unscaled, and puts out a mesh only, so results are
    // read from mergedMesh.
    Ref<SingleMeshMergeComponent> Merging()
    {
        Ref<ME::GameObject> holder = MakeGameObject("Merging");
        Ref<SingleMeshMergeComponent> merging = holder->AddComponent<SingleMeshMergeComponent>();
        merging->set_atlasResult(m_Atlas);
        merging->get_merger()->set_outputMode(MergeOutputMode::MeshOnly);
        return merging;
    }
    // Runs frames until the engine's frame count is `frame`.
    void RunUntilFrame(int32_t frame)
    {
        // The count only moves forward, so a target already passed could not be reached. The
        // assertion ends this helper alone; the calling test goes on with its failure recorded.
        ASSERT_LE(ME::Time::get_frameCount(), frame);
        while (ME::Time::get_frameCount() < frame)
            Frame();
    }
    static int32_t Indices(const Ref<SingleMeshMergeComponent>& merging)
    {
        return merging->merger->mergedMesh->get_triangles()->GetLength();
    }
};

TEST_F(MergeTestComponents, TheToggleHidesAtFrameOneHundredAndShowsAtTwoHundredOnly)
{
    Ref<ME::GameObject> kept = Source(6, "Kept");
    Ref<ME::GameObject> toggled = Source(9, "Toggled");
    Ref<SingleMeshMergeComponent> merging = Merging();
    ASSERT_TRUE(merging->AddAndRemove(Objects({kept, toggled}), nullptr, false));
    // AddAndRemove alone does not fill the mesh; this write puts in the 6 + 9 = 15 indices
    // expected at frame 99.
    merging->WriteMesh(nullptr);
    Ref<VisibilityToggleTestComponent> toggle = MakeGameObject("Toggle")->AddComponent<VisibilityToggleTestComponent>();
    toggle->mergeComponent = merging;
    toggle->testObjects = Objects({toggled});
    struct Step
    {
        int32_t frame;
        int32_t indices;
    };
    // Frames must ascend. The 9 indices of the toggled object leave at 100 (15 - 9 = 6) and return
    // at 200; the neighbours 99, 101, 199 and 201 catch a switch that is early, late or repeated.
    for (const Step step : {Step{99, 15}, Step{100, 6}, Step{101, 6}, Step{199, 6}, Step{200, 15}, Step{201, 15}})
    {
        SCOPED_TRACE(step.frame);
        RunUntilFrame(step.frame);
        EXPECT_EQ(Indices(merging), step.indices);
    }
}

TEST_F(MergeTestComponents, TheScrolledUvsAreTheStartUvsTimesTheSineOfTheTime)
{
    Ref<ME::GameObject> still = Source(3, "Still");
    Ref<ME::GameObject> animated = Source(6, "Animated");
    Ref<SingleMeshMergeComponent> merging = Merging();
    Ref<UvScrollTestComponent> scroll = MakeGameObject("Scroll")->AddComponent<UvScrollTestComponent>();
    scroll->mergeComponent = Ref<MeshMergeComponentBase>(merging.Get());
    scroll->testObjects = Objects({still});
    scroll->animatedObject = animated;
    // Taken before any frame runs. Each frame is compared with these values times the current
    // sine, so a factor applied on top of the previous frame's result would fail from the second
    // frame on.
    const Ref<ME::Mesh::Vector2Array> start = animated->GetComponent<ME::MeshFilter>()->get_sharedMesh()->get_uv();
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame();
        EXPECT_EQ(merging->MergedObjectCount(), 2);
        const float factor = std::sin(ME::Time::get_time());
        const Ref<ME::Mesh::Vector2Array> merged = merging->merger->mergedMesh->get_uv();
        // Three still vertices plus six animated ones; the loop below reads up to index 3 + 5 = 8,
        // so a shorter array must stop the test here.
        ASSERT_EQ(merged->GetLength(), 9);
        // The animated object follows the still one in the merged mesh.
        for (int32_t i = 0; i < 6; ++i)
        {
            EXPECT_NEAR((*merged)[3 + i].x, (*start)[i].x * factor, 1e-5f) << frame << " " << i;
            EXPECT_NEAR((*merged)[3 + i].y, (*start)[i].y * factor, 1e-5f) << frame << " " << i;
        }
    }
    EXPECT_EQ(scroll->startUvs->GetLength(), 6);
    // The frames ran at times whose sine is not zero, so the uvs did move.
    EXPECT_GT(std::fabs(std::sin(ME::Time::get_time())), 0.01f);
}

} // namespace
} // namespace merge_test
