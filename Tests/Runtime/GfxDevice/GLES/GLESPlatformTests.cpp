#include "Runtime/GfxDevice/GLES/GLESPlatform.h"

#include "Tests/Runtime/GfxDevice/GLES/HeadlessGLESPlatform.h"

#include <gtest/gtest.h>

namespace
{
// The suite's own table for one test; the main's headless platform is back afterwards.
class GLESPlatform : public testing::Test
{
protected:
    void TearDown() override { InstallHeadlessGLESPlatform(); }
};

int s_Presents = 0;
} // namespace

// A platform that fills only some entries: the empty ones answer as a platform with nothing of its
// own, which the device's start, context switches, loss check and shut-down rely on, and the
// filled ones are the platform's.
TEST_F(GLESPlatform, EmptyEntriesAnswerNeutrallyAndFilledOnesAreCalled)
{
    GLESPlatformFunctions platform;
    platform.requestedGraphicsAPI = [] { return int32_t{2}; };
    platform.presentFrame = [] { ++s_Presents; };
    SetGLESPlatform(platform);

    EXPECT_FALSE(AcquireMainGLContext(3));
    EXPECT_FALSE(MakeMainGLContextCurrent());
    EXPECT_EQ(GetCurrentPlatformGLContext(), nullptr);
    bool lost = true;
    EXPECT_TRUE(IsGLContextLost(&lost));
    EXPECT_FALSE(lost);
    EXPECT_TRUE(IsGLContextLost(nullptr));
    ClearCurrentGLContext();
    DestroyShellBlitHelper();

    EXPECT_EQ(GetRequestedGraphicsAPI(), 2);
    s_Presents = 0;
    PresentDisplayFrame();
    EXPECT_EQ(s_Presents, 1);

    SetGLESPlatform(GLESPlatformFunctions{});
    EXPECT_EQ(GetRequestedGraphicsAPI(), 0) << "a later table replaces the whole of the earlier one";
}
