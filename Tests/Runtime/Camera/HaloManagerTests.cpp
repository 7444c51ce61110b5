/*
 * Checks how halos are registered, turned into vertex jobs and written out. A halo is added first
 * and then filled in through its handle. PrepareJobs leaves out halos by layer and distance and
 * splits the rest into jobs, and WriteHaloVertices fills the buffer a job's output points to. Here
 * RunJob supplies that buffer, so the vertices can be read back.
 */
#include "Runtime/Camera/HaloManager.h"


#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<int32_t> Handles(const HaloManager& manager)
{
    std::vector<int32_t> handles;
    for (const HaloManager::Halo& halo : manager.GetHalos())
        handles.push_back(halo.handle);
    return handles;
}
} // namespace

// A new handle is the last halo's plus one, or 1 when there are none. Deleting the last halo
// therefore frees its handle for reuse, while a gap in the middle stays: after 1 and 3 comes 4,
// not 2. Deleting an unknown handle changes nothing.
TEST(HaloManager, HandlesFollowTheLastHalo)
{
    HaloManager manager;
    EXPECT_EQ(manager.AddHalo(), 1);
    EXPECT_EQ(manager.AddHalo(), 2);
    EXPECT_EQ(manager.AddHalo(), 3);
    manager.DeleteHalo(3);
    EXPECT_EQ(manager.AddHalo(), 3);
    manager.DeleteHalo(2);
    EXPECT_EQ(Handles(manager), (std::vector<int32_t> {1, 3}));
    EXPECT_EQ(manager.AddHalo(), 4);
    manager.DeleteHalo(9);
    EXPECT_EQ(Handles(manager), (std::vector<int32_t> {1, 3, 4}));
    for (int32_t handle : {1, 3, 4})
        manager.DeleteHalo(handle);
    EXPECT_EQ(manager.AddHalo(), 1);
}

TEST(HaloManager, UpdateStoresByHandleAndNewHalosStartNeutral)
{
    HaloManager manager;
    const int32_t first = manager.AddHalo();
    const int32_t second = manager.AddHalo();
    const HaloManager::Halo* fresh = manager.FindHalo(first);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->color, ColorRGBA32(0, 0, 0, 255));
    EXPECT_EQ(fresh->size, 1.0f);
    EXPECT_EQ(fresh->layerMask, 1u);

    manager.UpdateHalo(second, Vector3f(1, 2, 3), ColorRGBA32(10, 20, 30, 40), 8u, 2.5f);
    // Handle 7 was never given out: the update must neither create a halo nor touch the existing
    // ones.
    manager.UpdateHalo(7, Vector3f(9, 9, 9), ColorRGBA32(1, 1, 1, 1), 2u, 9.0f);
    const HaloManager::Halo* updated = manager.FindHalo(second);
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(updated->position.y, 2.0f);
    EXPECT_EQ(updated->color, ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(updated->layerMask, 8u);
    EXPECT_EQ(updated->size, 2.5f);
    EXPECT_EQ(manager.FindHalo(first)->size, 1.0f);
    EXPECT_EQ(manager.FindHalo(7), nullptr);
}

namespace
{
// Mirrors the layout the job writes, 24 bytes a vertex, the stride checked further down. Changing
// the order or size of a field would misread every vertex after the first.
struct HaloVertexBytes
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};

// Runs the job on its own and returns the vertices it wrote.
std::vector<HaloVertexBytes> RunJob(GeometryJobData& job)
{
    std::vector<HaloVertexBytes> vertices(job.vertexCount);
    GeometryJobOutput output;
    output.vertices = vertices.data();
    output.vertexSize = job.vertexCount;
    job.output = &output;
    WriteHaloVertices(&job);
    // The output is a local of this function, so the job must not keep pointing to it after the
    // return.
    job.output = nullptr;
    return vertices;
}
} // namespace

TEST(HaloManager, HalosNearerThanTheirSizeAreSkippedAndTheNearOnesFade)
{
    struct Case
    {
        float z;
        bool drawn;
        uint8_t faded; // a channel byte of 255
    };
    // The view looks down -z, so the distance is -z. At size 1 the fade rises from 0 at distance 1
    // to full at 2: 1.5 gives 0.5 x 255 = 127.5, rounded to 128. A positive z lies behind the
    // camera.
    const Case cases[] = {{-0.9f, false, 0}, {-1.0f, true, 0}, {-1.5f, true, 128}, {-2.0f, true, 255},
                          {-5.0f, true, 255}, {0.5f, false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.z);
        HaloManager manager;
        const int32_t handle = manager.AddHalo();
        manager.UpdateHalo(handle, Vector3f(0.0f, 0.0f, c.z), ColorRGBA32(255, 255, 255, 255), 1u, 1.0f);
        std::vector<GeometryJobData> jobs;
        // The identity matrix makes world positions view positions, so the z of each case is used
        // as it stands.
        const uint32_t total = manager.PrepareJobs(Matrix4x4f::Identity(), 1u, false, 0, jobs);
        ASSERT_EQ(jobs.size(), c.drawn ? 1u : 0u);
        if (!c.drawn)
            continue;
        EXPECT_EQ(total, 21u);
        const std::vector<HaloVertexBytes> vertices = RunJob(jobs[0]);
        EXPECT_EQ(vertices[0].color, ColorRGBA32(c.faded, c.faded, c.faded, c.faded));
        // C, C, L, C, BL ... TL, C, L, C, C; the centre pulled a third of the size forward.
        EXPECT_FLOAT_EQ(vertices[0].z, c.z + 0.333f);
        EXPECT_EQ(vertices[2].x, -1.0f);
        EXPECT_EQ(vertices[2].u, 0.0f);
        EXPECT_EQ(vertices[2].v, 0.5f);
        EXPECT_EQ(vertices[18].x, -1.0f);
        EXPECT_EQ(vertices[20].u, 0.5f);
    }
}

TEST(HaloManager, HalosGoIntoJobsOfSixtyFourByLayer)
{
    HaloManager manager;
    for (int32_t i = 0; i < 66; ++i)
    {
        const int32_t handle = manager.AddHalo();
        // The last one lies on a layer the camera does not show.
        manager.UpdateHalo(handle, Vector3f(float(i), 0.0f, 10.0f), ColorRGBA32(128, 128, 128, 255),
                           i == 65 ? 4u : 1u, 1.0f);
    }
    // The camera looks down -z from z = 20.
    Matrix4x4f worldToCamera;
    worldToCamera.SetTranslate(Vector3f(0.0f, 0.0f, -20.0f));
    std::vector<GeometryJobData> jobs;
    // Layer mask 3 shares no bit with the last halo's 4, which leaves 65 halos: 64 x 21 = 1344
    // vertices in the first job and 21 in the second. All lie 10 in front of the camera, too far
    // to fade.
    const uint32_t total = manager.PrepareJobs(worldToCamera, 3u, true, 7, jobs);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].vertexCount, 1344u);
    EXPECT_EQ(jobs[1].vertexCount, 21u);
    EXPECT_EQ(jobs[0].fence, 7u);
    EXPECT_EQ(jobs[0].vertexStride, 24u);
    EXPECT_EQ(total, 1365u);
    // PrepareJobs stores the view position in the manager's own halo, here 10 - 20 = -10, so it
    // can be read only after that call.
    EXPECT_EQ(manager.GetHalos()[3].viewPosition.z, -10.0f);
    // In linear colour space a byte of 128 becomes 55; alpha keeps its value.
    const std::vector<HaloVertexBytes> last = RunJob(jobs[1]);
    EXPECT_EQ(last[0].color, ColorRGBA32(55, 55, 55, 255));
    // The second job holds the halo with i = 64, and its first vertex is the centre, so x shows
    // that halos keep their order across jobs.
    EXPECT_EQ(last[0].x, 64.0f);
    FreeHaloJobs(jobs);
}
