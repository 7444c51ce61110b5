// The movie encoder module through its exported entries, opened as the capture kit opens it: one
// video codec and no audio codecs or devices; what it refuses to record (and the files it never
// touches then); each pixel layout and row order read back through the media stack's decoder; the
// real-time pacing with its dropped frames; pause, stop and the freeing of handles; a pipe whose
// reader falls behind.
#include "Tests/TestSupport/DecodedMovie.h"
#include "Tests/TestSupport/FifoReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// The module's exported entries as plain function pointers, filled by name in SetUpTestSuite. The
// types here are the tests' only statement of each signature: looking up a symbol checks its name
// and not its parameters, so a changed export has to be mirrored here by hand. By the tests'
// expectations, a create call returns a handle of zero or more, or a negative number on refusal,
// and the yes-or-no calls return 1 or 0.
struct Encoder
{
    int32_t (*numVideoCodecs)() = nullptr;
    int32_t (*videoCodecName)(int32_t, char*, int32_t) = nullptr;
    int32_t (*numAudioCodecs)() = nullptr;
    int32_t (*audioCodecName)(int32_t, char*, int32_t) = nullptr;
    int32_t (*numAudioDevices)() = nullptr;
    int32_t (*audioDeviceName)(int32_t, char*, int32_t) = nullptr;
    // In order: path, width, height, frame rate, pixel layout, top-down flag, video codec, three
    // values the tests leave at 0, -1 and -1, audio device, audio codec, real-time flag. Create()
    // fills them from Options.
    int32_t (*createFile)(const char16_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                          int32_t, int32_t, int32_t, int32_t) = nullptr;
    int32_t (*createPipe)(const char16_t*, int32_t, int32_t, int32_t, int32_t, int32_t) = nullptr;
    void (*start)(int32_t) = nullptr;
    int32_t (*pause)(int32_t) = nullptr;
    void (*stop)(int32_t) = nullptr;
    void (*freeRecorder)(int32_t) = nullptr;
    int32_t (*isNewFrameDue)(int32_t) = nullptr;
    // No size goes with the pixels, so the buffer must hold a whole frame in the layout and
    // dimensions given at creation.
    int32_t (*encodeFrame)(int32_t, const void*) = nullptr;
    int32_t (*encodeFrameWithAudio)(int32_t, const void*, const float*, uint32_t) = nullptr;
    // Two separate counts: this one is for moments that passed without a frame in real-time
    // pacing, the next for frames handed over but not taken because the pipe was full.
    uint32_t (*dropped)(int32_t) = nullptr;
    uint32_t (*droppedByEncoder)(int32_t) = nullptr;
    uint32_t (*encoded)(int32_t) = nullptr;
    uint32_t (*seconds)(int32_t) = nullptr;
};

// Function is deduced from the field passed in, so the cast takes its signature from Encoder. The
// fatal assertion returns from Bind alone; SetUpTestSuite goes on to the next name, and so one run
// reports every missing export.
template <class Function>
void Bind(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    ASSERT_NE(function, nullptr) << name;
}

// Widens each byte to one unit, which gives valid UTF-16 for ASCII text only; the paths built from
// it must stay within that.
std::u16string Utf16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

class MovieEncoderTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // RTLD_NOW makes an unresolved dependency fail here and not in the middle of a test.
        // RTLD_LOCAL keeps names as general as Start and Stop out of the lookup of other
        // libraries.
        s_Library = dlopen(MIREL_MOVIE_ENCODER, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(s_Library, nullptr) << dlerror();
        Encoder& e = s_Encoder;
        Bind(s_Library, "GetNumAVIVideoCodecs", e.numVideoCodecs);
        Bind(s_Library, "GetAVIVideoCodecName", e.videoCodecName);
        Bind(s_Library, "GetNumAVIAudioCodecs", e.numAudioCodecs);
        Bind(s_Library, "GetAVIAudioCodecName", e.audioCodecName);
        Bind(s_Library, "GetNumAVIAudioInputDevices", e.numAudioDevices);
        Bind(s_Library, "GetAVIAudioInputDeviceName", e.audioDeviceName);
        Bind(s_Library, "CreateRecorderAVI", e.createFile);
        Bind(s_Library, "CreateRecorderPipe", e.createPipe);
        Bind(s_Library, "Start", e.start);
        Bind(s_Library, "Pause", e.pause);
        Bind(s_Library, "Stop", e.stop);
        Bind(s_Library, "FreeRecorder", e.freeRecorder);
        Bind(s_Library, "IsNewFrameDue", e.isNewFrameDue);
        Bind(s_Library, "EncodeFrame", e.encodeFrame);
        Bind(s_Library, "EncodeFrameWithAudio", e.encodeFrameWithAudio);
        Bind(s_Library, "GetNumDroppedFrames", e.dropped);
        Bind(s_Library, "GetNumDroppedEncoderFrames", e.droppedByEncoder);
        Bind(s_Library, "GetNumEncodedFrames", e.encoded);
        Bind(s_Library, "GetEncodedSeconds", e.seconds);
    }

    void SetUp() override
    {
        // Fails the test before its body can call through null pointers.
        ASSERT_NE(s_Library, nullptr);
        // The process id keeps test processes running side by side apart. Clearing the folder
        // first matters because a file left by an earlier process with the same id would make the
        // recorder refuse that path.
        m_Root = fs::temp_directory_path() / ("MovieEncoderTests-" + std::to_string(getpid()));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root);
    }
    void TearDown() override { fs::remove_all(m_Root); }

    // The defaults describe a recording the module accepts, so a test changes just the field it is
    // about. With realTime off, frames are taken as fast as they are handed over.
    struct Options
    {
        int32_t width = 16;
        int32_t height = 16;
        int32_t frameRate = 30;
        int32_t pixelFormat = 0;
        bool topDown = true;
        int32_t videoCodec = -1;
        int32_t audioDevice = -1;
        int32_t audioCodec = -1;
        bool realTime = false;
    };
    int32_t Create(const fs::path& path, const Options& o)
    {
        const std::u16string units = Utf16(path.string());
        return s_Encoder.createFile(units.c_str(), o.width, o.height, o.frameRate, o.pixelFormat, o.topDown ? 1 : 0,
                                    o.videoCodec, 0, -1, -1, o.audioDevice, o.audioCodec, o.realTime ? 1 : 0);
    }
    // Stops before freeing. Callers that decode the result do so after this, when the recording is
    // complete.
    void Finish(int32_t handle)
    {
        s_Encoder.stop(handle);
        s_Encoder.freeRecorder(handle);
    }

    // Static because the library is opened once for the whole suite while gtest builds a new
    // fixture object for each test. The module's table of recorders therefore lives on from test
    // to test, and a test that leaves a handle unfreed shifts the numbers later ones get.
    static inline void* s_Library = nullptr;
    static inline Encoder s_Encoder;
    fs::path m_Root;
};

TEST_F(MovieEncoderTest, OffersOneVideoCodecAndNoSound)
{
    EXPECT_EQ(s_Encoder.numVideoCodecs(), 1);
    char name[257] = {};
    ASSERT_EQ(s_Encoder.videoCodecName(0, name, 256), 1);
    EXPECT_STREQ(name, "Theora");
    // A short buffer gets what fits and its terminator; no codec past the first, no buffer, none.
    char small[4] = {'x', 'x', 'x', 'x'};
    // The size counts the terminator: 3 leaves room for "Th" and a zero. The fourth element lies
    // past the stated size and must keep its 'x'.
    ASSERT_EQ(s_Encoder.videoCodecName(0, small, 3), 1);
    EXPECT_STREQ(small, "Th");
    EXPECT_EQ(small[3], 'x');
    EXPECT_EQ(s_Encoder.videoCodecName(1, name, 256), 0);
    EXPECT_EQ(s_Encoder.videoCodecName(0, nullptr, 256), 0);
    EXPECT_EQ(s_Encoder.videoCodecName(0, name, 0), 0);
    EXPECT_EQ(s_Encoder.numAudioCodecs(), 0);
    EXPECT_EQ(s_Encoder.numAudioDevices(), 0);
    EXPECT_EQ(s_Encoder.audioCodecName(0, name, 256), 0);
    EXPECT_EQ(s_Encoder.audioDeviceName(0, name, 256), 0);
}

TEST_F(MovieEncoderTest, RefusesWhatItCannotRecordAndTouchesNoFile)
{
    struct Case
    {
        const char* what;
        Options options;
    };
    // Builds the default options with one change applied, so each row below shows only what makes
    // it unacceptable.
    auto with = [](auto change) {
        Options o;
        change(o);
        return o;
    };
    // Each row departs from an accepted recording in one respect, so the refusal can be put down
    // to it. The rate of 1001 is one above the 1000 that the real-time test records with.
    const Case cases[] = {
        {"no width", with([](Options& o) { o.width = 0; })},
        {"negative height", with([](Options& o) { o.height = -4; })},
        {"too wide", with([](Options& o) { o.width = 8193; })},
        {"no frame rate", with([](Options& o) { o.frameRate = 0; })},
        {"too fast", with([](Options& o) { o.frameRate = 1001; })},
        {"unknown layout", with([](Options& o) { o.pixelFormat = 3; })},
        {"packed odd width", with([](Options& o) {
             // Needs two changes, since an odd width is a problem only in this layout: four bytes
             // carry two pixels, and 15 pixels would end in half a group.
             o.pixelFormat = 2;
             o.width = 15;
         })},
        {"second codec", with([](Options& o) { o.videoCodec = 1; })},
        {"audio device", with([](Options& o) { o.audioDevice = 0; })},
        {"audio codec", with([](Options& o) { o.audioCodec = 0; })},
    };
    for (const Case& c : cases)
    {
        const fs::path path = m_Root / (std::string(c.what) + ".ogv");
        EXPECT_LT(Create(path, c.options), 0) << c.what;
        EXPECT_FALSE(fs::exists(path)) << c.what;
    }

    // No path, an empty one, an unpaired surrogate, a missing folder.
    EXPECT_LT(s_Encoder.createFile(nullptr, 16, 16, 30, 0, 1, -1, 0, -1, -1, -1, -1, 0), 0);
    const char16_t empty[] = {0};
    EXPECT_LT(s_Encoder.createFile(empty, 16, 16, 30, 0, 1, -1, 0, -1, -1, -1, -1, 0), 0);
    std::u16string broken = Utf16((m_Root / "a").string());
    // The string's terminator follows this high surrogate, so its low half never comes and the
    // path has no valid conversion.
    broken += char16_t(0xD800);
    EXPECT_LT(s_Encoder.createFile(broken.c_str(), 16, 16, 30, 0, 1, -1, 0, -1, -1, -1, -1, 0), 0);
    EXPECT_LT(Create(m_Root / "missing" / "a.ogv", Options{}), 0);

    // An existing file, or a link, is neither replaced nor written through.
    const fs::path existing = m_Root / "kept.ogv";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // recorder is asked for the same path.
    std::ofstream(existing) << "kept";
    EXPECT_LT(Create(existing, Options{}), 0);
    const fs::path link = m_Root / "link.ogv";
    // The target does not exist. An ordinary open for writing would follow the link and create it,
    // which the check after the refusal would reveal.
    fs::create_symlink(m_Root / "target.ogv", link);
    EXPECT_LT(Create(link, Options{}), 0);
    EXPECT_FALSE(fs::exists(m_Root / "target.ogv"));
    std::ifstream in(existing);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "kept");

    // A pipe recorder needs an existing pipe with a reader: a plain file or no reader gives none.
    const std::u16string plain = Utf16(existing.string());
    // This file exists, so it is refused for not being a pipe and not for being missing.
    EXPECT_LT(s_Encoder.createPipe(plain.c_str(), 16, 16, 30, 0, 1), 0);
    const fs::path fifo = m_Root / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::u16string fifoUnits = Utf16(fifo.string());
    // A blocking open of a pipe for writing waits until a reader comes. With none here, the call
    // has to return a refusal, or the test would hang.
    EXPECT_LT(s_Encoder.createPipe(fifoUnits.c_str(), 16, 16, 30, 0, 1), 0);
}

// Top half red, bottom half blue, in the layout's bytes, rows in the order asked for.
std::vector<uint8_t> TwoBands(int32_t width, int32_t height, int32_t pixelFormat, bool topDown)
{
    // In layout 2 one four-byte group covers two pixels: a row 38 pixels wide is 19 groups, or 76
    // bytes, against 152 in the other layouts.
    const int32_t texels = pixelFormat == 2 ? width / 2 : width;
    std::vector<uint8_t> pixels(size_t(texels) * height * 4);
    for (int32_t row = 0; row < height; ++row)
    {
        // Turns the row's place in memory into its distance from the top of the picture. With 22
        // rows stored bottom-up, memory row 0 is picture row 21 and blue, while memory row 11 is
        // picture row 10 and red.
        const int32_t fromTop = topDown ? row : height - 1 - row;
        const bool red = fromTop < height / 2;
        for (int32_t x = 0; x < texels; ++x)
        {
            uint8_t* p = &pixels[(size_t(row) * texels + x) * 4];
            // The explicit count of 4 matters: the literals hold zero bytes, at which a string
            // copy would stop.
            if (pixelFormat == 0)
                std::copy_n(red ? "\xff\x00\x00\xff" : "\x00\x00\xff\xff", 4, p);
            else if (pixelFormat == 1)
                std::copy_n(red ? "\x00\x00\xff\xff" : "\xff\x00\x00\xff", 4, p);
            else // Y0 Cb Y1 Cr of pure red and pure blue
                std::copy_n(red ? "\x52\x5a\x52\xf0" : "\x29\xf0\x29\x6e", 4, p);
        }
    }
    return pixels;
}

TEST_F(MovieEncoderTest, EachLayoutAndRowOrderReadsBackThroughTheDecoder)
{
    struct Case
    {
        int32_t pixelFormat;
        bool topDown;
    };
    // An odd size, so that the picture lies inside a larger coded frame and its chroma is partial.
    constexpr int32_t kWidth = 38;
    // Theora codes whole 16-pixel blocks, so 38 by 22 is carried in a 48 by 32 frame and the
    // decoder has to crop it. The width still divides by two, as layout 2 requires.
    constexpr int32_t kHeight = 22;
    for (const Case c : {Case{0, true}, Case{0, false}, Case{1, true}, Case{1, false}, Case{2, true}, Case{2, false}})
    {
        SCOPED_TRACE(testing::Message() << "format " << c.pixelFormat << (c.topDown ? " top-down" : " bottom-up"));
        const fs::path path = m_Root / ("bands" + std::to_string(c.pixelFormat) + (c.topDown ? "t" : "b") + ".ogv");
        Options options;
        options.width = kWidth;
        options.height = kHeight;
        options.pixelFormat = c.pixelFormat;
        options.topDown = c.topDown;
        const int32_t handle = Create(path, options);
        ASSERT_GE(handle, 0);
        const std::vector<uint8_t> pixels = TwoBands(kWidth, kHeight, c.pixelFormat, c.topDown);
        s_Encoder.start(handle);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s_Encoder.encodeFrame(handle, pixels.data()), 1);
        EXPECT_EQ(s_Encoder.encoded(handle), 3u);
        Finish(handle);

        const test::DecodedMovie movie = test::DecodeMovieFile(path);
        ASSERT_EQ(movie.pictures.size(), 3u);
        EXPECT_EQ(movie.format.pictureWidth, uint32_t(kWidth));
        EXPECT_EQ(movie.format.pictureHeight, uint32_t(kHeight));
        EXPECT_EQ(movie.format.frameCount, 3);
        EXPECT_EQ(movie.format.fpsNumerator / movie.format.fpsDenominator, 30u);
        // Points at the four bytes of one pixel in the last decoded picture, whose rows run from
        // the top whatever order went in. Byte 2 is red and byte 0 is blue.
        const auto at = [&](int32_t x, int32_t y) { return &movie.pictures.back()[(size_t(y) * kWidth + x) * 4]; };
        // Columns 1, 19 and 37: near the left edge, the middle and the very last one, where a
        // wrong crop or badly filled padding would show.
        for (const int32_t x : {1, kWidth / 2, kWidth - 1})
        {
            // Row 2 is well inside the red half, which ends at row 10, and row 21 is the last of
            // the blue. Swapped rows or swapped red and blue would both fail the checks below.
            const uint8_t* top = at(x, 2);
            const uint8_t* bottom = at(x, kHeight - 1);
            // Bounds and not exact values, because the codec is lossy and the colours pass through
            // a conversion.
            EXPECT_GT(top[2], 200) << x;
            EXPECT_LT(top[0], 60) << x;
            EXPECT_GT(bottom[0], 200) << x;
            EXPECT_LT(bottom[2], 60) << x;
        }
    }
}

TEST_F(MovieEncoderTest, RealTimePacesFramesAndCountsTheMomentsMissed)
{
    Options options;
    options.realTime = true;
    // The two rates sit at opposite ends: moments a millisecond apart, which any sleep will miss,
    // and moments a second apart, so that the next cannot come within the few calls made on the
    // slow recorder.
    options.frameRate = 1000;
    const int32_t fast = Create(m_Root / "fast.ogv", options);
    options.frameRate = 1;
    const int32_t slow = Create(m_Root / "slow.ogv", options);
    ASSERT_GE(fast, 0);
    ASSERT_GE(slow, 0);
    const std::vector<uint8_t> pixels = TwoBands(16, 16, 0, true);
    EXPECT_EQ(s_Encoder.isNewFrameDue(slow), 0) << "not before the start";
    EXPECT_EQ(s_Encoder.encodeFrame(slow, pixels.data()), 0);
    s_Encoder.start(slow);
    s_Encoder.start(fast);
    EXPECT_EQ(s_Encoder.isNewFrameDue(slow), 1) << "the first frame at once";
    EXPECT_EQ(s_Encoder.encodeFrame(slow, pixels.data()), 1);
    EXPECT_EQ(s_Encoder.isNewFrameDue(slow), 0) << "the second a second later";
    EXPECT_EQ(s_Encoder.dropped(slow), 0u);

    // At 1,000 frames a second, 30 ms without a frame leave at least 25 moments missed.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The sleep lasts at least 30 ms, so about 30 moments have gone by since the start and a
    // single frame is taken. A busy machine only adds to the missed ones, which is why the count
    // has a lower bound and no upper one.
    EXPECT_EQ(s_Encoder.isNewFrameDue(fast), 1);
    EXPECT_EQ(s_Encoder.encodeFrame(fast, pixels.data()), 1);
    EXPECT_GE(s_Encoder.dropped(fast), 25u);
    // Missed moments are counted as dropped and not made up with repeated frames.
    EXPECT_EQ(s_Encoder.encoded(fast), 1u);

    // Paused, nothing is due and nothing is taken.
    EXPECT_EQ(s_Encoder.pause(fast), 1);
    EXPECT_EQ(s_Encoder.isNewFrameDue(fast), 0);
    EXPECT_EQ(s_Encoder.encodeFrame(fast, pixels.data()), 0);
    EXPECT_EQ(s_Encoder.encoded(fast), 1u);
    Finish(fast);
    Finish(slow);
}

TEST_F(MovieEncoderTest, PauseStopAndFreeFollowTheHandle)
{
    const std::vector<uint8_t> pixels = TwoBands(16, 16, 0, true);
    Options options;
    options.frameRate = 10;
    const int32_t handle = Create(m_Root / "life.ogv", options);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(s_Encoder.encodeFrame(handle, pixels.data()), 0) << "not started";
    s_Encoder.start(handle);
    // Real-time pacing is off, so twelve frames in a row are all taken. A null sound buffer with a
    // count of zero is accepted.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(s_Encoder.encodeFrameWithAudio(handle, pixels.data(), nullptr, 0), 1);
    EXPECT_EQ(s_Encoder.encodeFrame(handle, nullptr), 0) << "no pixels";
    s_Encoder.pause(handle);
    EXPECT_EQ(s_Encoder.encodeFrame(handle, pixels.data()), 0);
    s_Encoder.start(handle);
    EXPECT_EQ(s_Encoder.encodeFrame(handle, pixels.data()), 1);
    EXPECT_EQ(s_Encoder.encoded(handle), 13u);
    // Whole seconds, rounded down: 12 frames before the pause and 1 after make 13, and 13 at 10 a
    // second is 1.3. The refused calls between them add nothing.
    EXPECT_EQ(s_Encoder.seconds(handle), 1u);
    s_Encoder.stop(handle);
    EXPECT_EQ(s_Encoder.encodeFrame(handle, pixels.data()), 0) << "stopped";
    s_Encoder.start(handle);
    EXPECT_EQ(s_Encoder.isNewFrameDue(handle), 0) << "a stopped recorder stays stopped";
    EXPECT_EQ(s_Encoder.encoded(handle), 13u) << "the counts stay until the handle is freed";
    s_Encoder.freeRecorder(handle);
    EXPECT_EQ(s_Encoder.encoded(handle), 0u);
    EXPECT_EQ(s_Encoder.encodeFrame(handle, pixels.data()), 0);
    s_Encoder.freeRecorder(handle); // a second free, and unknown handles, do nothing
    s_Encoder.freeRecorder(-1);
    // 1048576 is far beyond the 64 slots, so the handle must be range-checked before it is used as
    // an index.
    s_Encoder.stop(1 << 20);
    // The file holds exactly the frames reported as encoded; the refused ones left no picture.
    EXPECT_EQ(test::DecodeMovieFile(m_Root / "life.ogv").pictures.size(), 13u);

    // Handles are table slots: the 65th recorder at once is refused, and a freed slot is taken again.
    std::vector<int32_t> handles;
    for (int i = 0; i < 64; ++i)
    {
        handles.push_back(Create(m_Root / ("many" + std::to_string(i) + ".ogv"), options));
        // Expecting handle i on turn i needs an empty table at the start, with the lowest free
        // slot given out first. It therefore also shows that the recorder above, and those of
        // earlier tests in this process, gave their slots back.
        ASSERT_EQ(handles.back(), i);
    }
    EXPECT_LT(Create(m_Root / "one-more.ogv", options), 0);
    s_Encoder.freeRecorder(handles[5]);
    // With all 64 slots in use, the one just freed is the only one that can be given.
    EXPECT_EQ(Create(m_Root / "again.ogv", options), 5);
    // Entry 5 of the list now names the recorder made just above, so this loop frees that one too
    // and leaves the table empty.
    for (int32_t h : handles)
        Finish(h);
}
// A reader that takes nothing for a while: the pipe fills, and the frames that find it full are
// dropped whole and counted instead of holding the caller (and, with it, the library's lock).
// Once the reader drains it, what it got is one stream of the frames taken.
TEST_F(MovieEncoderTest, APipeWhoseReaderFallsBehindDropsWholeFramesWithoutBlocking)
{
    // One frame is 128 * 128 * 4 = 65536 bytes before encoding. Noise compresses poorly, so 24
    // frames are enough to fill the pipe while nobody reads.
    constexpr int32_t kSide = 128;
    constexpr int kFrames = 24;
    const fs::path fifo = m_Root / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reader has to exist before the recorder is created, as a pipe without one is refused.
    test::FifoReader reader(fifo);
    ASSERT_TRUE(reader.IsOpen());
    const std::u16string units = Utf16(fifo.string());
    const int32_t handle = s_Encoder.createPipe(units.c_str(), kSide, kSide, 30, 0, 1);
    ASSERT_GE(handle, 0);
    // Noise, new in every frame, so that each frame takes far more than a little of the pipe.
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    // A fixed seed gives the same noise on every run. The loop keeps the top byte of each step
    // because the low bits of such a generator repeat after a short period.
    uint32_t seed = 12345;
    // Longer than the one second allowed for the loop below: a single call that waited for the
    // reader would push the elapsed time past that limit.
    constexpr auto kStall = std::chrono::milliseconds(1500);
    const auto start = std::chrono::steady_clock::now();
    reader.Start(kStall);
    s_Encoder.start(handle);
    int taken = 0;
    for (int f = 0; f < kFrames; ++f)
    {
        for (uint8_t& byte : pixels)
            byte = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
        // Without real-time pacing a frame is due at every turn, even while the pipe is full; the
        // drop shows only in what encodeFrame returns.
        EXPECT_EQ(s_Encoder.isNewFrameDue(handle), 1);
        taken += s_Encoder.encodeFrame(handle, pixels.data());
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0)
        << "the frames waited for the reader";
    // Shows that the pipe did fill; without a drop the checks after it would prove little. Every
    // frame must then be in exactly one of the two counts.
    EXPECT_GT(s_Encoder.droppedByEncoder(handle), 0u);
    EXPECT_EQ(s_Encoder.droppedByEncoder(handle) + uint32_t(taken), uint32_t(kFrames));
    EXPECT_EQ(s_Encoder.encoded(handle), uint32_t(taken));
    // The reader back, the stop hands it the rest.
    std::this_thread::sleep_until(start + kStall);
    Finish(handle);

    const test::DecodedMovie movie = test::DecodeMovieBytes(reader.Finish());
    EXPECT_TRUE(movie.opened) << movie.error;
    EXPECT_EQ(movie.format.pictureWidth, uint32_t(kSide));
    // A frame cut short in the pipe would damage the stream or change this number, so equality
    // shows that drops happened only between whole frames.
    EXPECT_EQ(movie.pictures.size(), size_t(taken));
}
} // namespace
