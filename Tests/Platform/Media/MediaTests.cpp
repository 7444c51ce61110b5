/*
 * Tests the media code from movie bytes up to playback: the Theora reader, media times, asset
 * loading from files and a local HTTP server, the player, the asset reader and the colour
 * conversion. The movies are generated with a known luma for each frame, so decoded pixels can be
 * checked. The player and asset reader tests go the same way: a MovieFile puts a movie on disk,
 * LoadAsset waits for its values, and the object under test is built on the loaded asset. The
 * player's time is moved by hand through ManualMediaClock, so playback does not depend on the
 * host's speed.
 */
#include "Platform/Host/HostApplication.h"
#include "Platform/Media/AssetReader.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaPlayer.h"
#include "Platform/Media/TheoraMovie.h"
#include "Tests/TestSupport/LoopbackHttpServer.h"
#include "Tests/TestSupport/TheoraTestMovie.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Mirel::Media;

namespace
{
std::shared_ptr<const std::vector<uint8_t>> Bytes(std::vector<uint8_t> bytes)
{
    return std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

// The BGRA of a flat grey of luma y with neutral chroma, as the conversion rounds it.
uint8_t GreyOf(int y)
{
    // Fixed-point conversion of video-range luma: 298/256 is about 1.164, and 128 is added to
    // round. Luma 16 gives 0 and 235 gives 65390 >> 8 = 255. Values outside that range are
    // clamped: luma 0 gives -19, which becomes 0.
    const int v = (298 * (y - 16) + 128) >> 8;
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Keeps a movie file on disk for the length of a scope. The process id in the name keeps parallel
// test processes apart; within one process, two files alive together need different names, or they
// would share a path.
class MovieFile
{
public:
    explicit MovieFile(const TheoraTestMovieOptions& options, const char* name = "movie.ogv")
    {
        m_Path = (std::filesystem::temp_directory_path() / ("mirel-media-" + std::to_string(::getpid()) + "-" + name)).string();
        EXPECT_TRUE(WriteTheoraTestMovie(m_Path, options));
    }
    ~MovieFile() { std::remove(m_Path.c_str()); }
    std::string Url() const { return "file://" + m_Path; }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

std::shared_ptr<Asset> LoadAsset(const std::string& url)
{
    std::shared_ptr<Asset> asset = Asset::CreateWithUrl(url);
    if (asset == nullptr)
        return nullptr;
    bool completed = false;
    // completed is captured by reference, so the wait below must see the callback through before
    // this function returns.
    asset->LoadValuesAsynchronously({"tracks", "playable"}, [&completed] { completed = true; });
    Asset::WaitForLoadingForTesting();
    EXPECT_TRUE(completed);
    return asset;
}
} // namespace

TEST(TheoraMovieReader, ReadsTheHeadersAndDecodesEveryFrameInOrder)
{
    TheoraTestMovieOptions options;
    TheoraMovieReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(Bytes(MakeTheoraTestMovie(options)), 4096, error)) << error;
    const TheoraMovieFormat& format = reader.GetFormat();
    EXPECT_EQ(format.pictureWidth, 64u);
    EXPECT_EQ(format.pictureHeight, 36u);
    EXPECT_EQ(format.frameWidth, 64u);
    // The picture is 36 rows high, but Theora codes whole 16-pixel macroblocks, so the coded frame
    // has 48.
    EXPECT_EQ(format.frameHeight, 48u);
    EXPECT_EQ(format.fpsNumerator, 4u);
    EXPECT_EQ(format.fpsDenominator, 1u);
    EXPECT_EQ(format.frameCount, 4);

    ASSERT_TRUE(reader.StartDecoding(error)) << error;
    std::vector<uint8_t> bgra(64 * 36 * 4);
    for (int64_t expected = 0; expected < 4; ++expected)
    {
        int64_t frame = -1;
        ASSERT_TRUE(reader.DecodeNextFrame(frame)) << reader.GetLastError();
        EXPECT_EQ(frame, expected);
        reader.ConvertToBGRA(bgra.data(), 64 * 4);
        // The right half is the frame's flat luma, the left half 20 brighter; lossy coding moves
        // a value by a step or two at most.
        const int luma = TheoraTestMovieLuma(options, static_cast<uint32_t>(frame));
        // Row 18 is the middle of the picture. Columns 48 and 8 lie well inside the right and left
        // halves, away from the edge at column 32, where lossy coding may mix the two values.
        const uint8_t* right = &bgra[(18 * 64 + 48) * 4];
        const uint8_t* left = &bgra[(18 * 64 + 8) * 4];
        EXPECT_NEAR(right[0], GreyOf(luma), 3);
        EXPECT_NEAR(right[2], GreyOf(luma), 3);
        EXPECT_EQ(right[3], 255);
        EXPECT_NEAR(left[1], GreyOf(luma + 20), 3);
    }
    int64_t frame = 0;
    // False alone does not tell the end from a failure; the empty error text checked next marks it
    // as the end of the movie.
    EXPECT_FALSE(reader.DecodeNextFrame(frame));
    EXPECT_EQ(reader.GetLastError(), "");
}

TEST(TheoraMovieReader, RefusesBadFilesAndOversizedFramesBeforeDecoding)
{
    const std::vector<uint8_t> good = MakeTheoraTestMovie({});
    // The identification header's frame size in macroblocks, big-endian at bytes 10 and 12 of its
    // packet, which starts after the first page's 27-byte header and one lacing byte.
    std::vector<uint8_t> huge = good;
    const size_t packet = 28;
    ASSERT_EQ(huge[packet], 0x80);
    // Both sizes become 0xFFFF macroblocks, which is 65535 * 16 = 1048560 pixels each way.
    huge[packet + 10] = 0xFF, huge[packet + 11] = 0xFF, huge[packet + 12] = 0xFF, huge[packet + 13] = 0xFF;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t limit;
        const char* reason;
    };
    const std::vector<uint8_t> garbage(4096, 0x5A);
    const Case cases[] = {
        {"empty", {}, 4096, "no Theora stream"},
        {"garbage", garbage, 4096, "no Theora stream"},
        {"first page only", std::vector<uint8_t>(good.begin(), good.begin() + 100), 4096,
         "the Theora headers are incomplete"},
        {"over the limit", good, 32, "the video size 64x36 exceeds the maximum texture size 32"},
        {"frame of 1048560 squared", huge, Asset::kMaxVideoDimension, ""},
    };
    for (const Case& c : cases)
    {
        TheoraMovieReader reader;
        std::string error;
        EXPECT_FALSE(reader.Open(Bytes(c.bytes), c.limit, error)) << c.name;
        // An empty reason leaves the wording open and just asks for some error text.
        if (*c.reason != 0)
        {
            EXPECT_EQ(error, c.reason) << c.name;
        }
        else
        {
            EXPECT_FALSE(error.empty()) << c.name;
        }
        // A reader whose Open failed must refuse to decode as well.
        EXPECT_FALSE(reader.StartDecoding(error)) << c.name;
    }
}

TEST(MediaTime, ComparesExactlyAndMakesWholeUnits)
{
    // 150/600 and 1/4 are the same time in different units, while 149/600 is less by 1/600. Such a
    // step must not be lost to rounding.
    EXPECT_EQ(MakeMediaTime(150, 600), MakeMediaTime(1, 4));
    EXPECT_LT(MakeMediaTime(149, 600), MakeMediaTime(1, 4));
    EXPECT_EQ(MakeMediaTimeWithSeconds(2.4, 1), MakeMediaTime(2, 1));
    EXPECT_EQ(MakeMediaTimeWithSeconds(2.4, 1).value, 2);
    // 1e300 seconds are far more units than a 64-bit value can hold, so the result is marked
    // invalid instead of carrying a wrong number.
    EXPECT_FALSE(MakeMediaTimeWithSeconds(1e300, 600).IsValid());
    EXPECT_FALSE(MediaTime{}.IsValid());
    EXPECT_EQ(MediaTime{}, MediaTime{});
}

TEST(Asset, LoadsFilesAndStreamsAndTellsWhatIsWrong)
{
    MovieFile movie({});
    MovieFile notMovie({}, "not-a-movie.ogv");
    {
        // Opening with "wb" empties the generated movie, so the file keeps its name and holds only
        // this text.
        FILE* f = std::fopen(notMovie.Path().c_str(), "wb");
        std::fputs("not a movie", f);
        std::fclose(f);
    }
    auto body = std::make_shared<std::string>();
    {
        const std::vector<uint8_t> bytes = MakeTheoraTestMovie({});
        body->assign(bytes.begin(), bytes.end());
    }
    LoopbackHttpServer server(
        [body](const LoopbackHttpServer::Request& request) {
            if (request.target == "/missing")
                return LoopbackHttpServer::Make(404, "Not Found", {}, "");
            return LoopbackHttpServer::Make(200, "OK", {{"Content-Type", "video/ogg"}}, *body);
        },
        {});
    struct Case
    {
        std::string url;
        KeyValueStatus status;
        bool playable;
        bool file;
    };
    // Loaded means that the bytes arrived, not that they are a movie: the text file loads without
    // an error and is merely not playable. A missing file and a 404 answer fail instead.
    const Case cases[] = {
        {movie.Url(), KeyValueStatus::Loaded, true, true},
        {notMovie.Url(), KeyValueStatus::Loaded, false, true},
        {"file:///nonexistent/movie.ogv", KeyValueStatus::Failed, false, true},
        {server.BaseUrl() + "/movie.ogv", KeyValueStatus::Loaded, true, false},
        {server.BaseUrl() + "/missing", KeyValueStatus::Failed, false, false},
    };
    for (const Case& c : cases)
    {
        std::shared_ptr<Asset> asset = LoadAsset(c.url);
        ASSERT_NE(asset, nullptr) << c.url;
        std::string error;
        EXPECT_EQ(asset->StatusOfValue("tracks", &error), c.status) << c.url;
        EXPECT_EQ(error.empty(), c.status == KeyValueStatus::Loaded) << c.url << ": " << error;
        EXPECT_EQ(asset->IsPlayable(), c.playable) << c.url;
        EXPECT_EQ(asset->IsFileUrl(), c.file) << c.url;
        if (c.playable)
        {
            const std::vector<AssetTrack> tracks = asset->TracksWithMediaType(kMediaTypeVideo);
            ASSERT_EQ(tracks.size(), 1u);
            EXPECT_EQ(tracks[0].naturalWidth, 64.0);
            EXPECT_EQ(tracks[0].naturalHeight, 36.0);
            // Four frames at 4 per second make one second.
            EXPECT_EQ(asset->GetDuration(), MakeMediaTime(1, 1));
        }
    }
    EXPECT_EQ(Asset::CreateWithUrl("no scheme"), nullptr);
}

TEST(Player, RunsOnItsClockSeeksAndStopsAtTheEndOnce)
{
    MovieFile movie({});
    std::shared_ptr<Asset> asset = LoadAsset(movie.Url());
    auto item = std::make_shared<PlayerItem>(asset);
    std::vector<PlayerItemStatus> statuses;
    int ends = 0;
    // this serves as the key for RemoveObservers at the end. With true as the last argument the
    // observer also hears the status it finds, so Unknown comes first in the list.
    item->AddStatusObserver(this, [&statuses](PlayerItemStatus s) { statuses.push_back(s); }, true);
    item->AddDidPlayToEndObserver(this, [&ends] { ++ends; });
    ManualMediaClock clock;
    clock.Set(100.0);
    Player player(item, clock);
    // The item settles on the main queue's next turn.
    EXPECT_EQ(item->GetStatus(), PlayerItemStatus::Unknown);
    Mirel::Host::DrainMainQueue();
    EXPECT_EQ(statuses, (std::vector<PlayerItemStatus>{PlayerItemStatus::Unknown, PlayerItemStatus::ReadyToPlay}));

    clock.Advance(0.5);
    EXPECT_EQ(player.GetCurrentTime(), MakeMediaTime(0, 1)); // paused
    player.Play();
    clock.Advance(0.25);
    // The clock moved 0.25 s since Play, and 0.25 * 600 = 150. The half second before Play does
    // not count, nor does the clock's start at 100.
    EXPECT_EQ(player.GetCurrentTime(), MakeMediaTime(150, 600));
    player.Seek(MakeMediaTimeWithSeconds(0.5, 1)); // whole seconds: 0
    EXPECT_EQ(player.GetCurrentTime(), MakeMediaTime(0, 1));
    // 0.9 s after the seek the one-second movie is still running; 0.2 s more makes 1.1, past its
    // end. The player then stops, holds its time at exactly 1 and reports the end once, even when
    // the clock moves on.
    clock.Advance(0.9);
    UpdatePlayers();
    EXPECT_EQ(ends, 0);
    clock.Advance(0.2);
    UpdatePlayers();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player.GetRate(), 0.0f);
    EXPECT_EQ(player.GetCurrentTime(), MakeMediaTime(1, 1));
    clock.Advance(1.0);
    UpdatePlayers();
    EXPECT_EQ(ends, 1);
    // The observers refer to statuses and ends, which are destroyed before item because locals go
    // in reverse order, so the observers are removed first.
    item->RemoveObservers(this);
}

TEST(AssetReader, HandsOutFramesInTheirRangeAndRefillsFreeBuffers)
{
    TheoraTestMovieOptions options;
    options.frames = 6;
    MovieFile movie(options);
    std::shared_ptr<Asset> asset = LoadAsset(movie.Url());
    std::string error;
    std::unique_ptr<AssetReader> reader = AssetReader::Create(asset, error);
    ASSERT_NE(reader, nullptr) << error;
    // Five quarter seconds of six frames.
    reader->SetTimeRange(MakeMediaTime(0, 1), MakeMediaTime(5, 4));
    AssetReaderTrackOutput output(asset->TracksWithMediaType(kMediaTypeVideo)[0], PixelBuffer::kPixelFormat32BGRA);
    // The same track with another pixel format code, so the refusal rests on the format alone.
    AssetReaderTrackOutput wrongFormat(asset->TracksWithMediaType(kMediaTypeVideo)[0], 0x79343230);
    EXPECT_FALSE(reader->CanAddOutput(wrongFormat));
    ASSERT_TRUE(reader->CanAddOutput(output));
    reader->AddOutput(&output);
    EXPECT_FALSE(reader->CanAddOutput(output));
    ASSERT_TRUE(reader->StartReading()) << reader->GetError();

    // A bare pointer, used just for comparison: holding the shared buffer would keep it in use,
    // and it could not be filled again for the next frame.
    const PixelBuffer* previous = nullptr;
    // The frames start at 0, 1/4, 2/4, 3/4 and 4/4. The sixth would start at 5/4, where the range
    // ends, so it is left out and the next copy gives null.
    for (int i = 0; i < 5; ++i)
    {
        std::shared_ptr<SampleBuffer> sample = output.CopyNextSampleBuffer();
        ASSERT_NE(sample, nullptr) << i;
        EXPECT_EQ(sample->presentationTime, MakeMediaTime(i, 4));
        ASSERT_NE(sample->imageBuffer, nullptr);
        EXPECT_EQ(sample->imageBuffer->width, 64u);
        EXPECT_EQ(sample->imageBuffer->bytesPerRow, 256u);
        if (previous != nullptr)
        {
            EXPECT_EQ(sample->imageBuffer.get(), previous) << "a released buffer is filled again";
        }
        previous = sample->imageBuffer.get();
    }
    EXPECT_EQ(output.CopyNextSampleBuffer(), nullptr);
    EXPECT_EQ(reader->GetStatus(), AssetReaderStatus::Completed);

    // A movie larger than the reader may decode fails to start.
    std::unique_ptr<AssetReader> small = AssetReader::Create(asset, error);
    // The limit takes effect when reading starts, so it can still be set after Create; the movie's
    // width of 64 exceeds 32.
    small->maxVideoDimension = 32;
    EXPECT_FALSE(small->StartReading());
    EXPECT_EQ(small->GetStatus(), AssetReaderStatus::Failed);
    EXPECT_NE(small->GetError().find("exceeds the maximum texture size 32"), std::string::npos);
}

// Each pixel against the formula, for the chroma layouts and an odd width whose last pixel has a
// chroma sample of its own.
TEST(ConvertYCbCrToBGRA, EveryLayoutMatchesTheFormula)
{
    struct Case
    {
        int shiftX, shiftY;
        uint32_t width, height;
    };
    const Case cases[] = {{1, 1, 7, 3}, {1, 0, 5, 2}, {0, 0, 3, 2}, {1, 1, 1, 1}};
    for (const Case& c : cases)
    {
        // Rounded up, so an odd last column or row gets a chroma sample: width 7 gives (7 + 1) >>
        // 1 = 4 samples, and x = 6 uses sample 3.
        const uint32_t cw = (c.width + (1u << c.shiftX) - 1) >> c.shiftX;
        const uint32_t ch = (c.height + (1u << c.shiftY) - 1) >> c.shiftY;
        std::vector<uint8_t> y(c.width * c.height), cb(cw * ch), cr(cw * ch);
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = static_cast<uint8_t>(i * 37 % 256);
        for (size_t i = 0; i < cb.size(); ++i)
        {
            cb[i] = static_cast<uint8_t>(i * 91 % 256);
            cr[i] = static_cast<uint8_t>(255 - i * 53 % 256);
        }
        // The four extra bytes lie past the last row. Their 0xEE differs from the 255 written as
        // alpha, so an overrun into the final byte would show.
        std::vector<uint8_t> bgra(c.width * c.height * 4 + 4, 0xEE);
        ConvertYCbCrToBGRA(y.data(), c.width, cb.data(), cw, cr.data(), cw, c.shiftX, c.shiftY, c.width, c.height,
                           bgra.data(), c.width * 4);
        auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
        for (uint32_t row = 0; row < c.height; ++row)
            for (uint32_t x = 0; x < c.width; ++x)
            {
                const size_t ci = (row >> c.shiftY) * cw + (x >> c.shiftX);
                // For the first pixel, y 0, cb 0 and cr 255 make k = -4640, d = -128 and e = 127.
                // Blue and green fall below 0 and are clamped; red is (-4640 + 51943) >> 8 = 184.
                const int k = 298 * (y[row * c.width + x] - 16) + 128;
                const int d = cb[ci] - 128, e = cr[ci] - 128;
                const uint8_t* p = &bgra[(row * c.width + x) * 4];
                ASSERT_EQ(p[0], clamp((k + 516 * d) >> 8)) << c.width << " " << x << "," << row;
                ASSERT_EQ(p[1], clamp((k - 100 * d - 208 * e) >> 8));
                ASSERT_EQ(p[2], clamp((k + 409 * e) >> 8));
                ASSERT_EQ(p[3], 255);
            }
        EXPECT_EQ(bgra.back(), 0xEE) << "nothing written past the rows";
    }
}
