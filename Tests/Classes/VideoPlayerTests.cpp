/*
 * Plays small generated movies through the texture player and the two full-screen players, in a
 * headless shell with a fake engine. A movie is written to a temporary file, loaded in the
 * background, and handed to the player by turns of the main queue, so a test calls SettleLoading
 * before it expects a result. Time comes from a manual clock: a test advances it, then asks for a
 * frame or calls UpdatePlayers to have the movie's end noticed. The full-screen players also pause
 * the game while they exist as the current playback, which the tests follow through HostIsPaused.
 */
#include "Classes/FullScreenVideoPlayer.h"
#include "Classes/GlesHelper.h"
#include "Classes/VideoPlayer.h"
#include "Tests/Classes/ShellTestFixture.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/LoopbackHttpServer.h"
#include "Tests/TestSupport/TheoraTestMovie.h"

#include "Platform/Host/HostScript.h"
#include "Platform/Media/MediaAsset.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

using namespace Mirel::Media;

namespace
{
// Owns a generated movie on disk for the length of a scope. The path is made of the process id and
// the name, so two movies alive in one test need different names, or they would share a file and
// the first destructor would remove it.
class MovieFile
{
public:
    explicit MovieFile(const TheoraTestMovieOptions& options, const std::string& name = "movie.ogv")
    {
        m_Path = (std::filesystem::temp_directory_path() / ("mirel-video-" + std::to_string(::getpid()) + "-" + name)).string();
        // A fatal assertion cannot be used in a constructor, so a failed write is recorded and the
        // object still exists.
        EXPECT_TRUE(WriteTheoraTestMovie(m_Path, options));
    }
    ~MovieFile() { std::remove(m_Path.c_str()); }
    std::string Url() const { return "file://" + m_Path; }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

// Counts the player's callbacks. The flag describes the latest error: whether it came with an
// error object or with null.
struct RecordingDelegate final : VideoPlayerDelegate
{
    void onPlayerReady() override { ++ready; }
    void onPlayerDidFinishPlayingVideo() override { ++finished; }
    void onPlayerError(const VideoPlayerError* error) override
    {
        ++errors;
        errorObject = error != nullptr;
    }
    int ready = 0;
    int finished = 0;
    int errors = 0;
    bool errorObject = false;
};

// The loading thread's answer, then the main-queue turns that carry it to the player.
void SettleLoading()
{
    // Waiting comes first in each round, so that the loader's answer is already queued when the
    // queue is drained. The further rounds settle work that a drained turn starts itself.
    for (int i = 0; i < 3; ++i)
    {
        Asset::WaitForLoadingForTesting();
        Mirel::Host::DrainMainQueue();
    }
}

// Expected grey for a luma value in video range, where 16 is black and 235 white, in fixed point
// with 8 fraction bits. Luma 16 gives 128 >> 8 = 0, 126 gives 32908 >> 8 = 128, and 235 gives
// 65390 >> 8 = 255. It holds for pixels without colour, whose three channels are equal.
uint8_t GreyOf(int y)
{
    const int v = (298 * (y - 16) + 128) >> 8;
    // Values outside video range leave the byte range: luma 255 gives 278 and luma 0 a negative
    // number, so both ends are clamped before the cast.
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One texel of a texture, read through a framebuffer.
uint8_t TexelGreen(uintptr_t texture, int x, int y)
{
    GLuint framebuffer = 0;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(texture), 0);
    uint8_t rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The earlier binding goes back before the framebuffer is deleted, because deleting the bound
    // one would leave the default framebuffer bound instead.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &framebuffer);
    // Green is the second byte in both RGBA and BGRA order, so the result does not depend on a
    // swap of red and blue.
    return rgba[1];
}

// Gives each test a clock it moves by hand. Players read the clock through a shared pointer to
// this fixture's member, so the pointer has to be cleared before the fixture is destroyed.
class VideoPlayerShell : public HeadlessShell
{
protected:
    void SetUp() override { VideoPlayer::SetMediaClockForTesting(&clock); }
    void TearDown() override
    {
        // The order matters: loads still under way are settled while the clock and the shell
        // exist, then the context guard is dropped while the display surface it was made from is
        // still there, and the shell stops last.
        SettleLoading();
        m_Guard.reset();
        VideoPlayer::SetMediaClockForTesting(nullptr);
        HeadlessShell::TearDown();
    }
    // Launches the shell and makes the main display's context current, as in a frame.
    bool LaunchWithContext()
    {
        Launch();
        if (!m_HostStarted)
            return false;
        m_Guard = std::make_unique<ContextCurrentGuard>(controller.mainDisplay()->surface());
        return true;
    }
    // Fatal assertions need a function returning void, so callers learn from m_HostStarted whether
    // the launch worked.
    void LaunchScriptedScreen(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(Mirel::Host::ParseHostScript(text.data(), text.size(), m_ScreenScript, error)) << error;
        // The shell is given a pointer to the script, which is why the script is a member and not
        // a local.
        m_Script = &m_ScreenScript;
        LaunchWithContext();
    }

    ManualMediaClock clock;
    Mirel::Host::HostScript m_ScreenScript;
    std::unique_ptr<ContextCurrentGuard> m_Guard;
};
} // namespace

// A four-frame movie at four frames a second: each request finds the frame after the clock's time,
// the same time twice decodes nothing, and running out of frames gives 0 and frees the textures.
TEST_F(VideoPlayerShell, TextureFramesStepWithTheClock)
{
    if (!LaunchWithContext())
        return;
    TheoraTestMovieOptions options;
    MovieFile movie(options);
    RecordingDelegate delegate;
    VideoPlayer player;
    player.delegate = &delegate;
    ASSERT_TRUE(player.loadVideo(movie.Url()));
    // loadVideo just starts the load; its true result does not yet mean that the movie can play.
    EXPECT_FALSE(player.readyToPlay());
    SettleLoading();
    ASSERT_TRUE(player.readyToPlay());
    EXPECT_EQ(delegate.ready, 1);
    EXPECT_EQ(player.videoSize().width, 64.0);
    EXPECT_EQ(player.videoSize().height, 36.0);
    EXPECT_EQ(player.durationSeconds(), 1.0);

    ASSERT_TRUE(player.playToTexture());
    EXPECT_TRUE(player.isPlaying());
    // At time zero the request time has not moved.
    EXPECT_EQ(player.curFrameTexture(), 0u);
    EXPECT_EQ(player.videoOutput()->GetCopiedSampleCount(), 0u);

    clock.Advance(0.1);
    const uintptr_t first = player.curFrameTexture();
    ASSERT_NE(first, 0u);
    // The frames lie at 0, 0.25, 0.5 and 0.75 seconds. At 0.1 the next one is frame 1, and
    // reaching it takes two copies, frame 0 being read and passed over.
    EXPECT_EQ(player.videoOutput()->GetCopiedSampleCount(), 2u);
    // The margin of 3 allows for losses in coding and rounding in the colour conversion.
    EXPECT_NEAR(TexelGreen(first, 48, 18), GreyOf(TheoraTestMovieLuma(options, 1)), 3);
    EXPECT_EQ(player.curFrameTexture(), first);
    EXPECT_EQ(player.videoOutput()->GetCopiedSampleCount(), 2u);

    clock.Advance(0.2);
    const uintptr_t second = player.curFrameTexture();
    ASSERT_NE(second, 0u);
    // At 0.3 seconds the next frame is the one at 0.5, so a single further copy is enough.
    EXPECT_EQ(player.videoOutput()->GetCopiedSampleCount(), 3u);
    EXPECT_NEAR(TexelGreen(second, 48, 18), GreyOf(TheoraTestMovieLuma(options, 2)), 3);
    EXPECT_EQ(player.videoSize().width, 64.0);

    // The clock now stands at 2.3 seconds, past the last frame at 0.75. Asking again after the end
    // must give 0 again.
    clock.Advance(2.0);
    EXPECT_EQ(player.curFrameTexture(), 0u);
    EXPECT_EQ(player.curFrameTexture(), 0u);
    Mirel::Media::UpdatePlayers();
    // The finish is reported once, although the frames ran out in two requests.
    EXPECT_EQ(delegate.finished, 1);
    EXPECT_FALSE(player.isPlaying());

    player.unloadPlayer();
    EXPECT_FALSE(player.readyToPlay());
    EXPECT_EQ(player.videoSize().width, 0.0);
    EXPECT_EQ(player.curFrameTexture(), 0u);
}

// What each wrong movie prints, and whether the player got ready before it failed.
// Under Metal the frames become textures of the kept Metal device holding each frame's pixels, and
// the movie's size is checked against the Metal device's texture limit, not a GL context's.
TEST_F(VideoPlayerShell, UnderMetalFramesAreMetalTextures)
{
    // The launch chooses the rendering API, so the bundle path and the engine's API list must be
    // set before it. The path is put back at once; the fake engine's settings are reset in
    // TearDown.
    SetMetalBundlePath(MIREL_METAL_FAKE_BUNDLE);
    GetFakeEngineSettings().graphicsAPIs = {16};
    Launch();
    SetMetalBundlePath(nullptr);
    if (!m_HostStarted)
        return;
    ASSERT_EQ(MirelSelectedRenderingAPI(), apiMetal);
    // Declared before the player and so destroyed after it, which keeps the pool in place while
    // the player releases its textures.
    MirelMetal::AutoreleasePool pool(*ShellMetal().bundle);
    TheoraTestMovieOptions options;
    MovieFile movie(options);
    VideoPlayer player;
    ASSERT_TRUE(player.loadVideo(movie.Url()));
    SettleLoading();
    ASSERT_TRUE(player.playToTexture());
    clock.Advance(0.1);
    // Under Metal the returned number is a pointer to the texture object, where under OpenGL ES it
    // is a texture name.
    auto* texture = reinterpret_cast<MirelMetal::MTLTexture*>(player.curFrameTexture());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 64u);
    EXPECT_EQ(texture->height(), 36u);
    EXPECT_EQ(texture->pixelFormat(), MirelMetal::MTLPixelFormatBGRA8Unorm);
    uint8_t bgra[4] = {};
    texture->getBytes(bgra, 4, MirelMetal::MTLRegionMake2D(48, 18, 1, 1), 0);
    EXPECT_NEAR(bgra[1], GreyOf(TheoraTestMovieLuma(options, 1)), 3);
    player.unloadPlayer();
}

// The three rows fail at different points. The movie from the server loads and gets ready, but is
// refused as a texture without a delegate error. The text file fails in loading with a null error
// object, and the missing file fails with a real one.
TEST_F(VideoPlayerShell, FailuresPrintTheirCategoryAndReachTheDelegate)
{
    if (!LaunchWithContext())
        return;
    MovieFile movie({});
    MovieFile notMovie({}, "not-a-movie.ogv");
    {
        // Opening for writing empties the generated movie, so that a file with a movie's name
        // holds plain text.
        FILE* f = std::fopen(notMovie.Path().c_str(), "wb");
        std::fputs("no movie here", f);
        std::fclose(f);
    }
    auto body = std::make_shared<std::string>();
    {
        const std::vector<uint8_t> bytes = MakeTheoraTestMovie({});
        body->assign(bytes.begin(), bytes.end());
    }
    // The handler captures the shared pointer by value, so the movie's bytes live as long as the
    // server can be asked for them.
    LoopbackHttpServer server(
        [body](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Make(200, "OK", {}, *body); }, {});
    struct Case
    {
        std::string url;
        bool ready;
        // Searched for as a part of the log. The last row gives just the start of the line and
        // leaves the rest of the message open.
        std::string printed;
        int errors;
        bool errorObject;
    };
    const Case cases[] = {
        {server.BaseUrl() + "/movie.ogv", true, "non-file url. no video to texture.\n", 0, false},
        {notMovie.Url(), false, "[prepareAsset]Error: Item cannot be played\n", 1, false},
        {"file:///nonexistent/movie.ogv", false, "[prepareAsset]Error: ", 1, true},
    };
    for (const Case& c : cases)
    {
        // A new capture for each row, so that one row's message cannot satisfy the next row's
        // check.
        LogCapture log;
        RecordingDelegate delegate;
        VideoPlayer player;
        player.delegate = &delegate;
        ASSERT_TRUE(player.loadVideo(c.url));
        SettleLoading();
        EXPECT_EQ(player.readyToPlay(), c.ready) << c.url;
        // Called before the log is examined, because the first row's message belongs to this
        // refusal and not to the load.
        EXPECT_FALSE(player.playToTexture()) << c.url;
        EXPECT_NE(log.Text().find(c.printed), std::string::npos) << c.url << " printed: " << log.Text();
        EXPECT_EQ(delegate.errors, c.errors) << c.url;
        EXPECT_EQ(delegate.errorObject, c.errorObject) << c.url;
        EXPECT_EQ(player.curFrameTexture(), 0u);
    }
}

// The track's size comes from the file: one wider than the device's textures is refused before
// the reader exists.
TEST_F(VideoPlayerShell, MovieWiderThanTheTextureLimitIsRefused)
{
    if (!LaunchWithContext())
        return;
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    if (maxTexture <= 0 || maxTexture >= 32768)
        GTEST_SKIP() << "the device's texture limit is " << maxTexture;
    TheoraTestMovieOptions options;
    // Just over the limit: with a limit of 16384 the movie is 16400 wide, and the line expected
    // below says that 16400x16 exceeds 16384. One frame, 16 high, keeps such a wide movie small.
    options.width = static_cast<uint32_t>(maxTexture) + 16;
    options.height = 16;
    options.frames = 1;
    MovieFile movie(options, "wide.ogv");
    LogCapture log;
    RecordingDelegate delegate;
    VideoPlayer player;
    player.delegate = &delegate;
    ASSERT_TRUE(player.loadVideo(movie.Url()));
    SettleLoading();
    // Loading does not look at the limit; the refusal comes from playToTexture, and the missing
    // video output shows that it came before the reader was set up.
    ASSERT_TRUE(player.readyToPlay());
    EXPECT_FALSE(player.playToTexture());
    EXPECT_EQ(player.videoOutput(), nullptr);
    EXPECT_NE(log.Text().find("[prepareReader]Error: the video size " + std::to_string(options.width) +
                              "x16 exceeds the maximum texture size " + std::to_string(maxTexture)),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(delegate.errors, 1);
    EXPECT_EQ(player.curFrameTexture(), 0u);
}

TEST_F(VideoPlayerShell, SeeksGoToWholeSecondsAndTimestampsSetTheFrameTimes)
{
    if (!LaunchWithContext())
        return;
    TheoraTestMovieOptions options;
    // Twelve frames at four a second last 3 seconds, so the seek to 2.4 falls inside the movie and
    // lands on 2.
    options.frames = 12;
    MovieFile movie(options);
    VideoPlayer player;
    ASSERT_TRUE(player.loadVideo(movie.Url()));
    SettleLoading();
    ASSERT_TRUE(player.playToTexture());
    player.pause();
    EXPECT_FALSE(player.isPlaying());
    player.seekTo(2.4f);
    EXPECT_EQ(player.player()->GetCurrentTime(), MakeMediaTime(2, 1));
    player.resume();
    EXPECT_TRUE(player.isPlaying());
    player.rewind();
    EXPECT_EQ(player.player()->GetCurrentTime(), MakeMediaTime(0, 1));
    EXPECT_TRUE(player.setAudioVolume(0.5f));
    player.unloadPlayer();
    // Setting the volume succeeds while a movie is loaded and reports false once it is unloaded.
    EXPECT_FALSE(player.setAudioVolume(0.5f));
}

// Fill is chosen by proportion and not by size: 640 by 360 matches 1280 by 720, as 640 * 720 = 360
// * 1280, while 640 by 480 does not. A portrait movie does not match a landscape screen, and a
// size of zero on either side gives no fill. The address test wants a file scheme, so a bare file
// name is refused.
TEST(VideoPlayer, AspectFillOnlyForTheScreensShapeAndPlaysToTextureOnlyFromFiles)
{
    struct Case
    {
        VideoSize video;
        VideoSize screen;
        bool fill;
    };
    const Case cases[] = {
        {{1280, 720}, {1280, 720}, true}, {{640, 360}, {1280, 720}, true}, {{640, 480}, {1280, 720}, false},
        {{640, 480}, {1024, 768}, true},  {{720, 1280}, {1280, 720}, false}, {{0, 0}, {1280, 720}, false},
        {{1280, 720}, {0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoPlayer::CheckScalingModeAspectFill(c.video, c.screen), c.fill)
            << c.video.width << "x" << c.video.height << " on " << c.screen.width << "x" << c.screen.height;
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture("file:///movie.ogv"));
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture("http://127.0.0.1/movie.ogv"));
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture("movie.ogv"));
}

// The movie player pauses the game, switches aspect fit to fill for a movie of the screen's shape,
// and a touch that ends on its cancel view ends the movie and resumes the game.
TEST_F(VideoPlayerShell, MoviePlayerPausesFillsByShapeAndEndsOnATouch)
{
    LaunchScriptedScreen("screen 1280 720\n");
    if (!m_HostStarted)
        return;
    struct Case
    {
        uint32_t width, height;
        int64_t scaling;
    };
    // Scaling mode 1 is aspect fit and 2 is fill. Both playbacks are created with 1: the 64 by 36
    // movie has the 16 to 9 shape of the screen and changes to 2, the 64 by 48 movie keeps 1.
    const Case cases[] = {{64, 36, 2}, {64, 48, 1}};
    for (const Case& c : cases)
    {
        TheoraTestMovieOptions options;
        options.width = c.width;
        options.height = c.height;
        MovieFile movie(options);
        ASSERT_FALSE(HostIsPaused());
        auto playback = std::make_unique<MPVideoPlayback>(movie.Url(), 0x000000FFu, 0, 1, true);
        EXPECT_TRUE(HostIsPaused());
        EXPECT_EQ(MPVideoPlayback::currentMoviePlayback, playback.get());
        EXPECT_EQ(playback->moviePlayer, nullptr); // the next turn starts it
        SettleLoading();
        ASSERT_NE(playback->moviePlayer, nullptr);
        EXPECT_EQ(playback->moviePlayer->scalingMode, c.scaling) << c.width << "x" << c.height;
        ASSERT_NE(playback->cancelOnTouchView, nullptr);
        EXPECT_EQ(playback->cancelOnTouchView->GetSuperview(), controller.rootView());
        // The cancel view is as wide as the root view, so the touch at 100, 100 below falls on it.
        EXPECT_EQ(playback->cancelOnTouchView->bounds.width, controller.rootView()->bounds.width);
        EXPECT_TRUE(playback->moviePlayer->IsPlaying());

        // A touch that only begins does nothing; its end does.
        Mirel::Host::DeliverFingerEvent(0, Mirel::Host::TouchPhase::Began, 100.0f, 100.0f);
        EXPECT_NE(MPVideoPlayback::currentMoviePlayback, nullptr);
        Mirel::Host::DeliverFingerEvent(0, Mirel::Host::TouchPhase::Ended, 100.0f, 100.0f);
        EXPECT_EQ(MPVideoPlayback::currentMoviePlayback, nullptr);
        EXPECT_FALSE(HostIsPaused());
        // The playback has ended but the test still owns the object, so its members can be
        // examined until the reset below.
        EXPECT_EQ(playback->moviePlayer, nullptr);
        playback.reset();
        // Runs the turns still queued after the playback is destroyed; they must cope with its
        // absence.
        Mirel::Host::DrainMainQueue();
        // Other views may remain under the root, but the topmost must not take touches, which
        // shows that the cancel view is gone.
        EXPECT_TRUE(controller.rootView()->GetSubviews().empty() ||
                    controller.rootView()->GetSubviews().back()->TakesTouches() == false);
    }
}

// The end of the movie finishes the movie player too; a movie that is no movie ends at once.
TEST_F(VideoPlayerShell, MoviePlayerEndsAtTheMoviesEndOrWhenItCannotPlay)
{
    if (!LaunchWithContext())
        return;
    MovieFile movie({});
    auto playback = std::make_unique<MPVideoPlayback>(movie.Url(), 0x000000FFu, 0, 1, false);
    SettleLoading();
    ASSERT_NE(playback->moviePlayer, nullptr);
    EXPECT_EQ(playback->moviePlayer->GetView()->GetSuperview(), controller.rootView());
    // The default movie lasts one second, so this passes its end, and the update that follows lets
    // the player notice it.
    clock.Advance(1.5);
    Mirel::Media::UpdatePlayers();
    EXPECT_EQ(MPVideoPlayback::currentMoviePlayback, nullptr);
    EXPECT_FALSE(HostIsPaused());

    auto broken = std::make_unique<MPVideoPlayback>("file:///nonexistent/movie.ogv", 0x000000FFu, 0, 1, false);
    // The game is paused on construction, before it is known whether the movie can play, so a
    // failed load has to resume it too.
    EXPECT_TRUE(HostIsPaused());
    SettleLoading();
    EXPECT_EQ(MPVideoPlayback::currentMoviePlayback, nullptr);
    EXPECT_FALSE(HostIsPaused());
}

// The player view controller is presented once the movie is ready, with the gravity switched for a
// movie of the screen's shape; the end of the movie, or the user's dismissal, ends it.
TEST_F(VideoPlayerShell, PlayerViewControllerPresentsWhenReadyAndEndsWithTheMovie)
{
    LaunchScriptedScreen("screen 1280 720\n");
    if (!m_HostStarted)
        return;
    AVKitVideoPlayback::InitClass();
    ASSERT_TRUE(AVKitVideoPlayback::IsSupported());
    MovieFile movie({});
    // One round for each way of ending. Both must leave the same state: no current playback, the
    // game running and the root controller on top again.
    for (const bool byDismissal : {false, true})
    {
        auto playback =
            std::make_unique<AVKitVideoPlayback>(movie.Url(), 0x000000FFu, true, kVideoGravityResizeAspect, false);
        EXPECT_TRUE(HostIsPaused());
        SettleLoading();
        ASSERT_NE(playback->videoViewController, nullptr);
        EXPECT_EQ(controller.topMostController(), playback->videoViewController.get());
        // It was created with plain aspect fit; the default movie of 64 by 36 has the screen's
        // shape, so the gravity has changed to fill.
        EXPECT_EQ(playback->videoViewController->videoGravity, kVideoGravityResizeAspectFill);
        EXPECT_EQ(playback->videoViewController->SupportedInterfaceOrientations(),
                  ShellRootViewController()->SupportedInterfaceOrientations());
        ASSERT_NE(playback->videoPlayer, nullptr);
        EXPECT_TRUE(playback->videoPlayer->isPlaying());
        if (byDismissal)
            playback->videoViewController->Dismiss();
        else
        {
            clock.Advance(1.5);
            Mirel::Media::UpdatePlayers();
        }
        EXPECT_EQ(AVKitVideoPlayback::currentMoviePlayback, nullptr);
        EXPECT_FALSE(HostIsPaused());
        EXPECT_EQ(controller.topMostController(), controller.rootViewController());
        // Queued turns are run while this round's playback still exists, so that none is left for
        // the next round.
        Mirel::Host::DrainMainQueue();
    }
}
