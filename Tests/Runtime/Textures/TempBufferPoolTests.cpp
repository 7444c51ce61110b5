#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Graphics/CurrentCameraView.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Tests/Runtime/Textures/RenderTextureTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <string>

namespace
{
// A pool of its own on the render-texture test device; what it still holds goes afterwards.
class TempBufferPoolTest : public RenderTextureTest
{
protected:
    void TearDown() override
    {
        m_Pool.DestroyAll();
        SetCurrentCameraView(nullptr);
        RenderTextureTest::TearDown();
    }
    RenderTexture* Get(int32_t width = 256, int32_t height = 256, uint32_t flags = 0, int32_t antiAliasing = 1)
    {
        return m_Pool.GetTempBuffer(width, height, 2, 7, flags, 0, antiAliasing);
    }
    static bool Alive(InstanceID id) { return FindObjectInInstanceIDMap(id) != nullptr; }

    TempBufferPool m_Pool;
};

// Released and asked for again: the same texture, its sampler back to clamp without anisotropy.
TEST_F(TempBufferPoolTest, ReleaseThenRequestReusesTheTexture)
{
    RenderTexture* first = Get();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsCreated());
    EXPECT_EQ(first->GetColorFormat(), 20);
    first->SetWrapMode(0);
    first->SetAnisoLevel(9);
    m_Pool.ReleaseTempBuffer(first);
    EXPECT_EQ(m_Pool.GetFreeCount(), 1u);
    RenderTexture* again = Get();
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->GetWrapMode(), 1);
    EXPECT_EQ(again->GetAnisoLevel(), 0);
    EXPECT_EQ(m_Pool.GetFreeCount(), 0u);
    EXPECT_EQ(m_Pool.GetCreatedCount(), 1);
    // Another description never matches it.
    m_Pool.ReleaseTempBuffer(again);
    EXPECT_NE(Get(128, 256), first);
}

// Two requests without a release make two, named after the pool's count and the size.
TEST_F(TempBufferPoolTest, NewTexturesAreNamedByCount)
{
    RenderTexture* first = Get();
    RenderTexture* second = Get();
    ASSERT_NE(first, second);
    EXPECT_STREQ(first->GetName(), "TempBuffer 1 256x256");
    EXPECT_STREQ(second->GetName(), "TempBuffer 2 256x256");
    EXPECT_EQ(m_Pool.GetTakenCount(), 2u);
}

// A size below 1 comes from the camera rendering now: negative divides, zero takes it whole.
TEST_F(TempBufferPoolTest, CameraSizedRequests)
{
    EXPECT_EQ(Get(-2, 0), nullptr);
    CurrentCameraView camera;
    camera.pixelRect = {0, 0, 1024, 768};
    camera.isRendering = true;
    SetCurrentCameraView(&camera);
    RenderTexture* texture = Get(-2, 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), 512);
    EXPECT_EQ(texture->GetHeight(), 768);
    // A cube needs its own size.
    EXPECT_EQ(Get(0, 0, TempBufferPool::kCubeMap), nullptr);
}

// Invalid requests answer null without a word.
TEST_F(TempBufferPoolTest, InvalidRequestsGiveNull)
{
    LogCapture log;
    EXPECT_EQ(Get(256, 256, 0, 3), nullptr);
    EXPECT_EQ(Get(256, 128, TempBufferPool::kCubeMap), nullptr);
    EXPECT_EQ(Get(96, 96, TempBufferPool::kCubeMap), nullptr);
    EXPECT_EQ(log.Text(), "");
    RenderTexture* cube = Get(64, 64, TempBufferPool::kCubeMap);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetDimension(), 4);
}

// A second release, or one of a texture the pool never gave, logs and changes nothing.
TEST_F(TempBufferPoolTest, ForeignReleaseIsAnError)
{
    RenderTexture* texture = Get();
    m_Pool.ReleaseTempBuffer(texture);
    LogCapture log;
    m_Pool.ReleaseTempBuffer(texture);
    EXPECT_NE(log.Text().find("Attempting to release RenderTexture that were not gotten as a temp buffer"),
              std::string::npos);
    EXPECT_EQ(m_Pool.GetFreeCount(), 1u);
    m_Pool.ReleaseTempBuffer(nullptr);
    EXPECT_EQ(m_Pool.GetFreeCount(), 1u);
}

// Released and not asked for again, a texture survives 15 ticks and dies at the 16th; one held
// survives every tick; age 0 takes everything released before the tick.
TEST_F(TempBufferPoolTest, UnusedTexturesAgeOut)
{
    RenderTexture* released = Get();
    RenderTexture* held = Get(128, 128);
    const InstanceID releasedID = released->GetInstanceID();
    const InstanceID heldID = held->GetInstanceID();
    m_Pool.ReleaseTempBuffer(released);
    for (int tick = 1; tick <= 15; ++tick)
    {
        m_Pool.CleanupUnused(15);
        ASSERT_TRUE(Alive(releasedID)) << tick;
    }
    m_Pool.CleanupUnused(15);
    EXPECT_FALSE(Alive(releasedID));
    EXPECT_TRUE(Alive(heldID));
    EXPECT_EQ(m_Pool.GetFreeCount(), 0u);

    m_Pool.ReleaseTempBuffer(held);
    m_Pool.CleanupUnused(0);
    EXPECT_FALSE(Alive(heldID));
}

// A free texture destroyed elsewhere never matches and still ages out.
TEST_F(TempBufferPoolTest, DestroyedFreeTexturesNeverMatch)
{
    RenderTexture* texture = Get();
    m_Pool.ReleaseTempBuffer(texture);
    DestroySingleObject(texture);
    RenderTexture* fresh = Get();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(m_Pool.GetCreatedCount(), 2);
    m_Pool.CleanupUnused(0);
    EXPECT_EQ(m_Pool.GetFreeCount(), 0u);
}

// A handed-out texture destroyed instead of released is forgotten at the next tick; the pool's
// other textures are untouched.
TEST_F(TempBufferPoolTest, DestroyedTakenTexturesAreForgotten)
{
    RenderTexture* kept = Get();
    RenderTexture* doomed = Get();
    DestroySingleObject(doomed);
    m_Pool.CleanupUnused(15);
    EXPECT_EQ(m_Pool.GetTakenCount(), 1u);
    m_Pool.ReleaseTempBuffer(kept);
    EXPECT_EQ(m_Pool.GetTakenCount(), 0u);
    EXPECT_EQ(m_Pool.GetFreeCount(), 1u);
    EXPECT_EQ(Get(), kept);
}

// A lazy request is not created; reused, its contents are discarded and it is marked script-made.
TEST_F(TempBufferPoolTest, LazyRequestsCreateLater)
{
    RenderTexture* texture = Get(256, 256, TempBufferPool::kCreateLazily);
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_TRUE(texture->GetCreatedFromScript());
    ASSERT_TRUE(texture->Create());
    m_Pool.ReleaseTempBuffer(texture);
    m_Device.ClearCalls();
    EXPECT_EQ(Get(256, 256, TempBufferPool::kCreateLazily), texture);
    EXPECT_EQ(m_Device.CallsOf("DiscardContents").size(), 2u);
}

// DestroyAll takes the handed-out textures as well as the free ones.
TEST_F(TempBufferPoolTest, DestroyAllTakesEverything)
{
    const InstanceID taken = Get()->GetInstanceID();
    RenderTexture* freeTexture = Get();
    const InstanceID freed = freeTexture->GetInstanceID();
    m_Pool.ReleaseTempBuffer(freeTexture);
    m_Pool.DestroyAll();
    EXPECT_FALSE(Alive(taken));
    EXPECT_FALSE(Alive(freed));
    EXPECT_EQ(m_Pool.GetTakenCount(), 0u);
    EXPECT_EQ(m_Pool.GetFreeCount(), 0u);
}
} // namespace
