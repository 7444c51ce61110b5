// One 1280 x 720 movie frame through the video player's texture mode (the clock moves one frame,
// curFrameTexture decodes the packet, converts it to BGRA and uploads it) against libtheora's
// decode and YCbCr output of the same packet plus a glTexSubImage2D of the same BGRA bytes, in the
// same iterations. The movie is a smooth moving gradient (cheap to decode, so the conversion
// weighs most) or noise (the decoder's worst case).
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/HeadlessGLContext.h"
#include "Classes/VideoPlayer.h"
#include "Tests/TestSupport/TheoraTestMovie.h"

#include "Platform/Host/HostGLES.h"
#include "Platform/Host/HostGraphics.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/TheoraMovie.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr uint32_t kFrames = 24;
constexpr uint32_t kFps = 24;

void Settle()
{
    for (int i = 0; i < 3; ++i)
    {
        Mirel::Media::Asset::WaitForLoadingForTesting();
        Mirel::Host::DrainMainQueue();
    }
}

void VideoFrameToTexture(benchmark::State& state)
{
    HeadlessGLContext context(state);
    if (!context.Ready())
        return;
    TheoraTestMovieOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.frames = kFrames;
    options.fpsNumerator = kFps;
    options.pattern = state.range(0) == 0 ? TheoraTestMovieOptions::Pattern::MovingGradient
                                          : TheoraTestMovieOptions::Pattern::Noise;
    const std::vector<uint8_t> bytes = MakeTheoraTestMovie(options);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("mirel-frame-bench-" + std::to_string(::getpid()) + ".ogv")).string();
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    Mirel::Media::ManualMediaClock clock;
    VideoPlayer::SetMediaClockForTesting(&clock);
    auto player = std::make_unique<VideoPlayer>();
    auto startOurs = [&] {
        player->unloadPlayer();
        clock.Set(0.0);
        player->loadVideo("file://" + path);
        Settle();
        player->playToTexture();
        // The first request at time zero only marks the time.
        player->curFrameTexture();
    };

    auto movieBytes = std::make_shared<const std::vector<uint8_t>>(bytes);
    Mirel::Media::TheoraMovieReader reference;
    std::string error;
    std::vector<uint8_t> bgra(size_t{kWidth} * kHeight * 4);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, kWidth, kHeight, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, bgra.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    auto startReference = [&] {
        reference.Open(movieBytes, 4096, error);
        reference.StartDecoding(error);
        // Ours reads one frame ahead; so does the reference.
        int64_t frame = 0;
        reference.DecodeNextFrame(frame);
    };

    startOurs();
    startReference();
    reference.ConvertToBGRA(bgra.data(), kWidth * 4);
    uint32_t left = kFrames - 2;
    BenchmarkComparison comparison(
        state, {.ours = "curFrameTexture", .reference = "decode_upload", .unitsPerRound = 1, .unit = BenchmarkUnit::kMicroseconds});
    for (auto _ : state)
    {
        if (left == 0)
        {
            state.PauseTiming();
            startOurs();
            startReference();
            left = kFrames - 2;
            state.ResumeTiming();
        }
        --left;
        clock.Advance(1.0 / kFps);
        comparison.TimeOurs([&] {
            benchmark::DoNotOptimize(player->curFrameTexture());
            glFinish();
        });
        comparison.TimeReference([&] {
            int64_t frame = 0;
            reference.DecodeNextFrame(frame);
            benchmark::DoNotOptimize(reference.GetYCbCr());
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_BGRA_EXT, GL_UNSIGNED_BYTE, bgra.data());
            glBindTexture(GL_TEXTURE_2D, 0);
            glFinish();
        });
    }
    comparison.Report();
    glDeleteTextures(1, &texture);
    player.reset();
    VideoPlayer::SetMediaClockForTesting(nullptr);
    std::remove(path.c_str());
}
} // namespace

BENCHMARK(VideoFrameToTexture)->Arg(0)->Arg(1)->ArgName("noise")->Unit(benchmark::kMillisecond)->Iterations(220);
