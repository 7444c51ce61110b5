// The GI kit in null mode behind the engine's output textures: a system stepped on two workers
// writes zeros into its region of an atlas and sets its output flags, a probe set zeros its
// records; and the texture allocator's cube maps live as long as the allocator.
#include "Platform/GIKit/UpdateManager.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/GI/Enlighten/MirelGPUTexture.h"
#include "Tests/Platform/GIKit/GIKitTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
namespace Geo = GIKit::Geo;
namespace Kit = GIKit::Enlighten;

// Registered during static initialisation, so the engine classes are set up before the first test
// runs. GoogleTest takes ownership of the environment and deletes it.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);

// An 8 x 8 atlas of 4-byte texels; the system's 4 x 2 outputs sit at texel (2, 3).
constexpr int32_t kAtlasSize = 8;
constexpr int32_t kRowBytes = kAtlasSize * 4;

// Hands the kit output textures that point straight into the test's atlas. The vector is borrowed:
// it must outlive the system and must not be resized while those textures are in use, or their
// pixel pointers dangle.
class AtlasSystem : public Kit::CpuSystem
{
public:
    explicit AtlasSystem(std::vector<uint8_t>* atlas) : m_Atlas(atlas) {}
    Kit::IGpuTexture* CreateOutputTexture(int32_t index, int32_t type) override
    {
        // Row 3 times 32 bytes plus column 2 times 4 bytes starts output 0 at byte 104. Any other
        // index gets null pixels. The full atlas row is passed as the pitch below, so the second
        // output row starts 32 bytes on, not 16.
        uint8_t* pixels = index == 0 ? m_Atlas->data() + 3 * kRowBytes + 2 * 4 : nullptr;
        return CreateMirelGPUTexture(CreateMirelGPUTextureUpdater(type, kRowBytes, pixels, 4, 2, 1, 5, index));
    }

private:
    std::vector<uint8_t>* m_Atlas;
};

class AtlasManager : public Kit::MultithreadCpuUpdateManager
{
public:
    AtlasManager(const Kit::UpdateManagerProperties& properties, std::vector<uint8_t>* atlas)
        : MultithreadCpuUpdateManager(properties, nullptr), m_Atlas(atlas)
    {
    }
    // The hook through which AllocateSystem yields an AtlasSystem, passing on the same borrowed
    // atlas.
    Kit::CpuSystem* CreateSystemObject() override { return Geo::GeoNew<AtlasSystem>(m_Atlas); }

private:
    std::vector<uint8_t>* m_Atlas;
};

TEST(GINullSolver, AStepWritesZerosIntoTheSystemsRegionAndSetsItsFlag)
{
    // A non-zero fill, so that a written zero can be told from an untouched byte.
    std::vector<uint8_t> atlas(size_t(kRowBytes * kAtlasSize), 0xCD);
    MirelGPUTextureAllocator allocator;
    Kit::UpdateManagerProperties properties;
    properties.textureAllocator = &allocator;
    auto* group = new gikit_test::ThreadPerTaskGroup(2);
    properties.threadGroup = group;
    properties.solver = Kit::SolverMode::kNull;
    AtlasManager* manager = Geo::GeoNew<AtlasManager>(properties, &atlas);

    Kit::RadSystemCore core;
    core.guid = {11, 12};
    core.outputWidth = 4;
    core.outputHeight = 2;
    core.outputCount = 2; // output 1 has no atlas: nothing is written for it
    Kit::BaseSystem* system = manager->AllocateSystem(&core, nullptr, nullptr, 1);
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(manager->EnqueueAddSystem(system));

    Kit::RadProbeSetCore probeCore;
    probeCore.guid = {13, 14};
    probeCore.probeCount = 1;
    probeCore.coefficientCount = 9;
    // One probe of 9 coefficients with 3 floats each takes 27 floats; the 28th is a guard that
    // must keep its 1.0 to show that zeroing stops at the record's end.
    std::vector<float> record(28, 1.0f);
    float positions[4] = {};
    ASSERT_TRUE(manager->EnqueueAddProbeSet(manager->AllocateProbeSet(&probeCore, 0, positions, 9, record.data())));

    manager->Update();
    manager->FlushCommands();
    EXPECT_EQ(group->threadIds.size(), 2u);

    for (int32_t y = 0; y < kAtlasSize; ++y)
        for (int32_t x = 0; x < kAtlasSize; ++x)
        {
            // Half-open bounds from origin (2, 3) and size 4 x 2: x 2 to 5, y 3 to 4. A wrong
            // pitch or offset would show up as a changed 0xCD outside or a leftover one inside.
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
            for (int32_t c = 0; c < 4; ++c)
                EXPECT_EQ(atlas[size_t(y * kRowBytes + x * 4 + c)], inside ? 0 : 0xCD) << x << "," << y;
        }
    auto* added = static_cast<Kit::CpuSystem*>(manager->GetWorker().FindSystem(core.guid));
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->IsOutputUpdated(0));
    EXPECT_FALSE(added->IsOutputUpdated(1));
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(record[size_t(i)], 0.0f) << i;
    EXPECT_EQ(record[27], 1.0f);

    manager->Release();
}

TEST(GINullSolver, TheAllocatorKeepsItsCubeMapsAndDestroysThemWithItself)
{
    // Kept outside the block as an id, not a pointer, so the lookup after the allocator's
    // destruction touches no freed object.
    int32_t id = 0;
    {
        MirelGPUTextureAllocator allocator;
        EXPECT_EQ(allocator.AllocateCubeMapTexture(8), nullptr) << "the kit gets no handle";
        ASSERT_EQ(allocator.GetCubemaps().size(), 1u);
        id = allocator.GetCubemaps()[0];
        EXPECT_NE(InstanceIDToObject(id, 0), nullptr);

        LogCapture log;
        // Success returns null too, so only the log line and the unchanged list size reveal the
        // failure.
        EXPECT_EQ(allocator.AllocateCubeMapTexture(0), nullptr);
        EXPECT_EQ(CountOf(log.Text(), "Error allocating texture for dynamic cubemap."), 1u) << log.Text();
        EXPECT_EQ(allocator.GetCubemaps().size(), 1u);
    }
    EXPECT_EQ(InstanceIDToObject(id, 0), nullptr);
}

} // namespace
