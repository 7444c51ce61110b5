/*
 * Tests the parts of the capture tool that need no rendering: its projection and index arithmetic,
 * file writing, estimates, path and address checks, and the upload. Written files land in
 * temporary folders and are read back through the managed file API, the JPEG also through libjpeg.
 * Uploads go to loopback servers, whose recorded requests are then inspected. The upload fixture
 * installs a certificate file and a connection table for the whole process and withdraws both
 * afterwards. Where a test steps the upload routine by hand, it must wait for the request to
 * finish between the first and second step.
 */
#include "Kits/Splines/Tools/ImageUploadRoutine.h"
#include "Kits/Splines/Tools/TiledScreenshot.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/System/ManagedIO.h"
#include "Platform/UrlLoading/UrlConnection.h"
#include "Runtime/Network/Web/WWWTransport.h"
#include "Runtime/PlayerHost/Boundary/WWWConnectionBridge.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Network/WWW.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/LoopbackHttpServer.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// The tiled screenshot tool: projections, jitter offsets, the tile layout, the TGA file, the
// restored settings and the upload address.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;
using ByteArray = SR::ManagedArray<uint8_t>;

using TiledScreenshotLayout = SplineTest;
using TiledScreenshotCapture = SplineTest;
using TiledScreenshotUpload = SplineTest;

// The target chooses the outcome: /broken is answered with status 500 for the failure path, and
// other targets get 200.
LoopbackHttpServer::Reply UploadRoute(const LoopbackHttpServer::Request& request)
{
    if (request.target == "/broken")
        return LoopbackHttpServer::Make(500, "Internal Server Error", {}, "no");
    return LoopbackHttpServer::Make(200, "OK", {}, "stored");
}

// Uploads over the shell's connections to a loopback https server whose authority is trusted.
class TiledScreenshotUploadPost : public SplineTest
{
protected:
    // The entries are matched by position, so their order must follow the struct. The table is
    // static, so the pointer handed over in SetUp does not depend on one fixture object.
    static constexpr WWWConnectionFunctions kShellConnections = {
        &WWWConnectionCreate, &WWWConnectionSend,  &WWWConnectionIsDone,
        &WWWConnectionWait,   &WWWConnectionAbort, &WWWConnectionDestroy,
    };
    // Constructed with the fixture, so SetUp can already ask for its certificate file, and
    // destroyed only after TearDown has withdrawn that file.
    LoopbackHttpServer server{&UploadRoute, {true}};
    void SetUp() override
    {
        SplineTest::SetUp();
        // Both settings must be in place before a test opens its first connection.
        Mirel::UrlLoading::SetTrustedCertificatesFileForTesting(server.CertificateFile());
        SetWWWConnectionFunctions(&kShellConnections);
    }
    void TearDown() override
    {
        // Undone in reverse order and before the base class, so later suites do not inherit the
        // connections or the extra authority.
        SetWWWConnectionFunctions(nullptr);
        Mirel::UrlLoading::SetTrustedCertificatesFileForTesting({});
        SplineTest::TearDown();
    }
    // The requests a server received once count arrived or a few seconds passed.
    static std::vector<LoopbackHttpServer::Request> Received(const LoopbackHttpServer& from, size_t count,
                                                              std::chrono::milliseconds wait)
    {
        // Returns as soon as enough requests are there, otherwise when the wait is over with
        // whatever arrived, so callers check the size. The steady clock keeps the deadline free of
        // changes to the system time.
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (from.Requests().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return from.Requests();
    }
};

Ref<System::String> ShotText(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.data(), text.size()));
}

// Returns an empty string when the folder cannot be made, which the callers assert on. The caller
// also removes the folder.
std::string TempFolder()
{
    char path[] = "/tmp/tiledshotXXXXXX";
    return mkdtemp(path) != nullptr ? std::string(path) : std::string();
}

TEST_F(TiledScreenshotLayout, ProjectionsShiftByFractionsOfAPixel)
{
    // A window 4 wide and 2 high at near distance 1 gives m00 = 2 * 1 / 4 and m11 = 2 * 1 / 2.
    // With far distance 3, m22 = -(3 + 1) / (3 - 1) = -2 and m23 = -2 * 3 * 1 / (3 - 1) = -3. m02
    // is 0 because left and right cancel out.
    const ME::Matrix4x4 m = TiledScreenshot::OffCenterPerspective(-2, 2, -1, 1, 1, 3);
    EXPECT_FLOAT_EQ(m.m00, 0.5f);
    EXPECT_FLOAT_EQ(m.m11, 1.0f);
    EXPECT_FLOAT_EQ(m.m02, 0.0f);
    EXPECT_FLOAT_EQ(m.m22, -2.0f);
    EXPECT_FLOAT_EQ(m.m23, -3.0f);
    EXPECT_FLOAT_EQ(m.m32, -1.0f);
    EXPECT_FLOAT_EQ(m.m33, 0.0f);
    // Half a pixel of a 4-wide view 100 pixels across moves the window by 0.02.
    const ME::Matrix4x4 j = TiledScreenshot::JitteredPerspective(-2, 2, -1, 1, 1, 3, 0.5f, 0.0f, 100, 50);
    // The window now runs from -2.02 to 1.98, so m02 = -0.04 / 4 = -0.01. The vertical offset is
    // 0, which leaves m12 at 0.
    EXPECT_FLOAT_EQ(j.m02, (-2.02f + 1.98f) / 4.0f);
    EXPECT_FLOAT_EQ(j.m12, 0.0f);

    // N = 2: tile (0, 0) fills the odd pixels, tile (1, 1) the even ones; rows count from the bottom.
    const int32_t w = 3;
    // A tile is 3 wide, so an output row has 6 pixels. Column is x * 2 + (1 - tile x) and row is y
    // * 2 + (1 - tile y): pixel (2, 1) of tile (0, 0) lands in column 5 of row 3, at index 23.
    EXPECT_EQ(TiledScreenshot::OutputIndex(0, 0, 0, 0, 2, w), 1 * 6 + 1);
    EXPECT_EQ(TiledScreenshot::OutputIndex(2, 1, 0, 0, 2, w), 3 * 6 + 5);
    EXPECT_EQ(TiledScreenshot::OutputIndex(2, 1, 1, 1, 2, w), 2 * 6 + 4);
    EXPECT_EQ(TiledScreenshot::OutputIndex(1, 0, 1, 0, 2, w), 1 * 6 + 2);
    // With a single tile the mapping is the plain y * width + x.
    EXPECT_EQ(TiledScreenshot::OutputIndex(4, 2, 0, 0, 1, 5), 2 * 5 + 4);
}

TEST_F(TiledScreenshotLayout, TgaFilesHaveTheEighteenByteHeaderAndRefuseOversizedSides)
{
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    struct Case
    {
        int32_t width, height;
        bool written;
    };
    // 32767 is the longest side accepted. The limit is tried on the width and on the height, and a
    // side of 0 is refused as well.
    const Case cases[] = {{4, 2, true}, {32767, 1, true}, {32768, 1, false}, {1, 40000, false}, {0, 5, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string path = folder + "/shot.tga";
        // The cases share one path, so a leftover file would make the Exists check below speak for
        // an earlier case.
        std::remove(path.c_str());
        const int64_t count = c.written ? int64_t(c.width) * c.height * 3 : 3;
        Ref<ByteArray> pixels = ByteArray::New(int32_t(count));
        // The value wraps at 256, which gives neighbouring bytes different values and makes a
        // swapped channel visible.
        for (int64_t i = 0; i < count; ++i)
            (*pixels)[int32_t(i)] = uint8_t(i);
        EXPECT_EQ(TiledScreenshot::WriteTga(ShotText(path), c.width, c.height, pixels), c.written);
        EXPECT_EQ(System::IO::File::Exists(ShotText(path)), c.written);
        if (!c.written)
            continue;
        Ref<ByteArray> file = System::IO::File::ReadAllBytes(ShotText(path));
        // The 4 x 2 case gives 18 + 24 = 42 bytes. The assertion also guards the header reads that
        // follow.
        ASSERT_EQ(file->GetLength(), 18 + count);
        const uint8_t* h = file->Data();
        EXPECT_EQ(h[2], 2);
        // Sides are stored with the low byte first: 32767 is 0xFF, then 0x7F.
        EXPECT_EQ(h[12] | h[13] << 8, c.width);
        EXPECT_EQ(h[14] | h[15] << 8, c.height);
        EXPECT_EQ(h[16], 24);
        EXPECT_EQ(h[17], 0);
        // Payload byte 5 is the last channel of the second pixel. Were red and blue swapped on
        // writing it would hold 3, so the caller's bytes go out in the order given.
        EXPECT_EQ(h[18 + 5], 5);
        std::remove(path.c_str());
    }
    // A pixel array of the wrong size writes nothing either.
    EXPECT_FALSE(TiledScreenshot::WriteTga(ShotText(folder + "/short.tga"), 2, 2, ByteArray::New(5)));
    // rmdir removes only an empty folder, which is why each written case deletes its file first.
    rmdir(folder.c_str());
}

// Prepare and the captures set the engine's quality settings and render, which this suite's
// engine has neither of; the game's headless player runs them.
TEST_F(TiledScreenshotCapture, EstimatesAndTheJpegQualityClamp)
{
    Ref<TiledScreenshot> shot = AddScript<TiledScreenshot>(MakeGameObject("Shot"));
    EXPECT_TRUE(shot->uploadUrl->ToUTF8().empty());
    // With the default settings the estimate is 8 renders.
    shot->UpdateEstimateOnly();
    EXPECT_EQ(shot->renderCount, 8);
    shot->depthOfField = true;
    shot->scale = 2;
    shot->UpdateEstimateOnly();
    // Scale 2 means 2 * 2 = 4 tiles, and depth of field multiplies the 8 renders of a tile by
    // another 8, which makes 256. At 0.41 seconds each that is 104.96 seconds.
    EXPECT_EQ(shot->renderCount, 2 * 2 * 8 * 8);
    EXPECT_FLOAT_EQ(shot->estimatedSeconds, 256 * 0.41f);

    // Without the game's encoder nothing is written; the quality is held to 0..100 all the same.
    const TiledScreenshot::JpegEncodeFunction encoder = TiledScreenshot::jpegEncoder;
    TiledScreenshot::jpegEncoder = nullptr;
    shot->jpegQuality = 150.0f;
    shot->EncodeAndSave(ShotText("/tmp/never-written.jpg"), 1, 1, TiledScreenshot::ColorArray::New(1));
    TiledScreenshot::jpegEncoder = encoder;
    // The clamped value is stored in the field itself: 150 became 100 although no encoder ran.
    EXPECT_EQ(shot->jpegQuality, 100.0f);
    EXPECT_FALSE(System::IO::File::Exists(ShotText("/tmp/never-written.jpg")));

    // The folder part and the base name may not climb out of their folder.
    std::string folder;
    // The result tells whether folder and base name are acceptable; the folder itself comes back
    // through the argument.
    EXPECT_TRUE(shot->FolderPart(folder));
    shot->fileBaseName = ShotText("../shot");
    // The folder has not changed since the accepted call, so the refusal comes from the base name
    // alone.
    EXPECT_FALSE(shot->FolderPart(folder));
    shot->fileBaseName = ShotText("shot");
    // This path is refused for its ".." step even though it starts in an ordinary folder.
    setenv("MIREL_TILED_SHOT_TEST_FOLDER", "/tmp/../etc/", 1);
    shot->folderVariable = ShotText("MIREL_TILED_SHOT_TEST_FOLDER");
    EXPECT_FALSE(shot->FolderPart(folder));
    setenv("MIREL_TILED_SHOT_TEST_FOLDER", "/tmp/shots/", 1);
    EXPECT_TRUE(shot->FolderPart(folder));
    EXPECT_EQ(folder, "/tmp/shots/");
    unsetenv("MIREL_TILED_SHOT_TEST_FOLDER");
    // The component still names the variable, but it is no longer set. That is accepted and gives
    // an empty folder, overwriting the "/tmp/shots/" left in the argument by the call before.
    EXPECT_TRUE(shot->FolderPart(folder));
    EXPECT_EQ(folder, "");
}

TEST_F(TiledScreenshotUpload, OnlyAnHttpsAddressIsPostedAndTheRoutineCannotRestart)
{
    struct Case
    {
        const char* url;
        bool accepted;
    };
    // The refused addresses are an empty one, plain http, https without a host, and another
    // scheme. The accepted one shows that a port and a path are allowed.
    const Case cases[] = {{"", false},
                          {"http://127.0.0.1/upload", false},
                          {"https://", false},
                          {"ftp://example.invalid/x", false},
                          {"https://127.0.0.1:8443/upload", true}};
    for (const Case& c : cases)
        EXPECT_EQ(TiledScreenshot::IsUploadAddress(ShotText(c.url)), c.accepted) << c.url;
    // A null string is refused like a bad address and does not throw.
    EXPECT_FALSE(TiledScreenshot::IsUploadAddress(Ref<System::String>()));

    Ref<TiledScreenshot> shot = AddScript<TiledScreenshot>(MakeGameObject("Shot"));
    Ref<ImageUploadRoutine> routine(
        SR::New<ImageUploadRoutine>(ByteArray::New(4), ShotText("https://127.0.0.1/x"), ShotText("a.jpg"), false));
    EXPECT_THROW(routine->Reset(), SR::ManagedException);
    // Disposing before the first step sets the state to -1. MoveNext then reports the end without
    // creating a request, so nothing is sent.
    routine->Dispose();
    EXPECT_EQ(routine->state, -1);
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_TRUE(routine->request.IsNull());
    // Seen through the plain enumerator interface, the routine made by the component refuses a
    // restart too. It is never stepped here.
    Ref<System::Collections::IEnumerator> a =
        shot->CreateUploadRoutineA(ByteArray::New(1), ShotText("https://127.0.0.1/x"), ShotText("b.jpg"));
    EXPECT_THROW(a->Reset(), SR::ManagedException);
}

// The game hands the kit its JPEG encoder: a saved screenshot decodes with the installed decoder at
// its size, red over blue as drawn (rows bottom first).
TEST_F(TiledScreenshotCapture, TheJpegFormDecodesWithTheInstalledDecoder)
{
    ASSERT_NE(TiledScreenshot::jpegEncoder, nullptr);
    Ref<TiledScreenshot> shot = AddScript<TiledScreenshot>(MakeGameObject("Shot"));
    constexpr int32_t kWidth = 16;
    constexpr int32_t kHeight = 16;
    Ref<TiledScreenshot::ColorArray> colours(TiledScreenshot::ColorArray::New(kWidth * kHeight));
    // Row 0 is the bottom of the picture: rows 0 to 7 are blue and rows 8 to 15 are red.
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            (*colours)[y * kWidth + x] = y < kHeight / 2 ? ME::Color{0.0f, 0.0f, 1.0f, 1.0f} : ME::Color{1.0f, 0.0f, 0.0f, 1.0f};
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/shot.jpg";
    shot->jpegQuality = 90.0f;
    shot->EncodeAndSave(ShotText(path), kWidth, kHeight, colours);
    Ref<ByteArray> file = System::IO::File::ReadAllBytes(ShotText(path));
    ASSERT_FALSE(file.IsNull());

    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    // The decoder reads directly from the managed array, so the file reference must stay alive
    // until the decompressor is destroyed.
    jpeg_mem_src(&info, file->Data(), static_cast<unsigned long>(file->GetLength()));
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    // Must come after the header, which sets the default, and before the start, which fixes the
    // output format.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    EXPECT_EQ(int32_t(info.output_width), kWidth);
    EXPECT_EQ(int32_t(info.output_height), kHeight);
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    while (info.output_scanline < info.output_height)
    {
        // Rows stay in file order, the top one first, so the checks below index from the top.
        JSAMPROW row = rgb.data() + size_t(info.output_scanline) * kWidth * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // The file's first row is the picture's top: red; its last the bottom: blue.
    EXPECT_GT(rgb[(2 * kWidth + 8) * 3 + 0], 200);
    // Rows 2 and 13 lie away from the colour change between rows 7 and 8, and wide limits allow
    // for JPEG loss. The red sample starts at byte (2 * 16 + 8) * 3 = 120.
    EXPECT_LT(rgb[(2 * kWidth + 8) * 3 + 2], 60);
    EXPECT_GT(rgb[(13 * kWidth + 8) * 3 + 2], 200);
    EXPECT_LT(rgb[(13 * kWidth + 8) * 3 + 0], 60);
    std::remove(path.c_str());
    rmdir(folder.c_str());
}
} // namespace
} // namespace spline_test

namespace spline_test
{
namespace
{
// The tool's upload posts the encoded screenshot as the file part "image" of a multipart form;
// a plain http address posts nothing.
TEST_F(TiledScreenshotUploadPost, TheJpegGoesAsTheImageFileOfAMultipartForm)
{
    ASSERT_NE(TiledScreenshot::jpegEncoder, nullptr);
    Ref<TiledScreenshot> shot = AddScript<TiledScreenshot>(MakeGameObject("Shot"));
    // The picture is 8 x 8 while the file name below says 16x16: the name must reach the server as
    // given and is not made from the size.
    Ref<TiledScreenshot::ColorArray> colours(TiledScreenshot::ColorArray::New(8 * 8));
    shot->uploadUrl = ShotText(server.BaseUrl() + "/upload");
    shot->EncodeAndUpload(ShotText("shot_16x16.jpg"), 8, 8, colours);
    // The request may arrive after the call has returned, so the server is polled for up to five
    // seconds.
    const std::vector<LoopbackHttpServer::Request> received = Received(server, 1, std::chrono::seconds(5));
    // Exactly one request is expected, and the element read below must exist.
    ASSERT_EQ(received.size(), 1u);
    const LoopbackHttpServer::Request& post = received[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/upload");
    ASSERT_NE(post.FindHeader("Content-Type"), nullptr);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix; the boundary after it is free to vary.
    EXPECT_EQ(post.FindHeader("Content-Type")->rfind("multipart/form-data; boundary=", 0), 0u);
    // The text runs across the blank line into FF D8, the marker that opens a JPEG, so the image
    // bytes must follow the part's headers directly and unencoded.
    const std::string part = "Content-Type: image/jpeg\r\nContent-disposition: form-data; name=\"image\"; "
                             "filename=\"shot_16x16.jpg\"\r\n\r\n\xFF\xD8";
    EXPECT_NE(post.body.find(part), std::string::npos) << post.body.substr(0, 600);
    EXPECT_NE(post.body.find("name=\"source\""), std::string::npos);

    // This second server speaks plain http, so its address must be turned down before a connection
    // is made.
    LoopbackHttpServer plain{&UploadRoute, {}};
    // Started after the accepted upload, so that the log holds only what the refused one prints.
    LogCapture log;
    shot->uploadUrl = ShotText(plain.BaseUrl() + "/upload");
    shot->EncodeAndUpload(ShotText("shot_16x16.jpg"), 8, 8, colours);
    // No request should come, so the full 300 milliseconds pass before the list is taken as empty.
    EXPECT_TRUE(Received(plain, 1, std::chrono::milliseconds(300)).empty());
    EXPECT_NE(log.Text().find(TiledScreenshot::kBadUploadUrl), std::string::npos) << log.Text();
}

// An error answer logs the failure and the error text as two lines and ends the routine; a
// complete upload waits five seconds first.
TEST_F(TiledScreenshotUploadPost, AnErrorAnswerLogsTwoLinesAndASuccessWaits)
{
    struct Case
    {
        const char* target;
        bool waits;
    };
    // The flag is what the second step must return: false when the routine ends on the error, true
    // when it pauses after a complete upload.
    for (const Case& c : {Case{"/broken", false}, Case{"/upload", true}})
    {
        SCOPED_TRACE(c.target);
        LogCapture log;
        Ref<ImageUploadRoutine> routine(SR::New<ImageUploadRoutine>(
            ByteArray::New(3), ShotText(server.BaseUrl() + c.target), ShotText("a.jpg"), false));
        // The first step creates the request and yields; the answer is handled only in the second.
        ASSERT_TRUE(routine->MoveNext());
        ASSERT_FALSE(routine->request.IsNull());
        // Nothing else drives this routine, so the test waits for the request itself, with a limit
        // that turns a lost answer into a failure.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!routine->request->get_isDone() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(routine->request->get_isDone());
        // Drops what was printed while the request ran, so the count below covers the second step
        // alone.
        log.Clear();
        EXPECT_EQ(routine->MoveNext(), c.waits);
        const std::vector<LogCapture::Print> prints = log.Prints();
        if (c.waits)
        {
            EXPECT_TRUE(prints.empty()) << log.Text();
            // The pause is only an object describing five seconds. Stepping by hand does not wait
            // for it, so the next step follows at once and must end the routine.
            Ref<ME::WaitForSeconds> wait = SR::RefCast<ME::WaitForSeconds>(routine->get_Current());
            ASSERT_FALSE(wait.IsNull());
            EXPECT_FLOAT_EQ(wait->m_Seconds, 5.0f);
            EXPECT_FALSE(routine->MoveNext());
            continue;
        }
        // The routine still holds its request after the failing step, so the logged text can be
        // compared with the request's own error.
        const std::string error = routine->request->get_error()->ToUTF8();
        EXPECT_FALSE(error.empty());
        ASSERT_EQ(prints.size(), 2u) << log.Text();
        // Only the first line of a print is compared, so lines that follow it do not matter.
        // Without a line break the whole text is taken.
        EXPECT_EQ(prints[0].text.substr(0, prints[0].text.find('\n')), "Screenshot upload failed");
        EXPECT_EQ(prints[1].text.substr(0, prints[1].text.find('\n')), error);
        // A finished routine keeps returning false when it is stepped again.
        EXPECT_FALSE(routine->MoveNext());
    }
}
} // namespace
} // namespace spline_test
