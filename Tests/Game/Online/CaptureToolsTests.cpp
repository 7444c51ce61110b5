// The tools over the scene's movie capture: the upload as one multipart form to a loopback https
// server, the converter started without a shell on a movie inside the player-data folder, and the
// path written to the log.
#include "Game/LevelState/CaptureSource.h"
#include "Game/Online/Capture/CaptureTools.h"
#include "Game/Online/OnlineNames.h"
#include "Platform/Host/OpenURL.h"
#include "Platform/UrlLoading/UrlConnection.h"
#include "Runtime/Network/Web/WWWTransport.h"
#include "Runtime/PlayerHost/Boundary/WWWConnectionBridge.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"
#include "Tests/TestSupport/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace capture_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::Online::CaptureConverterLauncher;
using Game::Online::CapturePathLogger;
using Game::Online::CaptureUploader;
using profile_test::Raised;
using profile_test::Text;
using SR::Ref;

std::vector<std::string> g_Opened;
void RecordLaunch(const char* const* argv)
{
    g_Opened.push_back(argv[1] != nullptr ? argv[1] : "");
}

LoopbackHttpServer::Reply UploadRoute(const LoopbackHttpServer::Request& request)
{
    if (request.target == "/broken")
        return LoopbackHttpServer::Make(500, "Internal Server Error", {}, "no");
    return LoopbackHttpServer::Make(200, "OK", {{"X-Capture-Id", "c42"}}, "stored");
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return done();
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

class CaptureToolsTest : public profile_test::SaveFolderTest
{
protected:
    static constexpr WWWConnectionFunctions kShellConnections = {
        &WWWConnectionCreate, &WWWConnectionSend,  &WWWConnectionIsDone,
        &WWWConnectionWait,   &WWWConnectionAbort, &WWWConnectionDestroy,
    };

    void SetUp() override
    {
        SaveFolderTest::SetUp();
        Mirel::Host::SetURLLauncherForTesting(&RecordLaunch);
        g_Opened.clear();
    }
    void TearDown() override
    {
        Mirel::Host::SetURLLauncherForTesting(nullptr);
        CaptureUploader::SetUploadAddressForTesting("");
        CaptureConverterLauncher::SetProgramForTesting("");
        SaveFolderTest::TearDown();
    }

    // A movie of these bytes in the player-data folder, and the scene's capture naming it.
    Ref<Game::CaptureSource> MakeCapture(const std::string& name, const std::string& bytes)
    {
        const std::string folder = m_Root + "/Captures";
        mkdir(folder.c_str(), 0755);
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
        Ref<Game::CaptureSource> source = AddScript<Game::CaptureSource>(MakeGameObject("Capture"));
        source->filePath = Text(folder + "/" + name);
        source->fileName = Text(name);
        return source;
    }
    template <class Tool>
    Ref<Tool> AddTool(const Ref<Game::CaptureSource>& source)
    {
        Ref<Tool> tool = AddScript<Tool>(source->get_gameObject());
        Frames(2);
        EXPECT_EQ(tool->source.Get(), source.Get()) << TakeLog();
        return tool;
    }
};

// The movie goes as the file part of one multipart form, after the id, the three texts, the
// quality and the source and type fields; a good answer's headers are logged one a line, an
// error answer's text alone.
TEST_F(CaptureToolsTest, TheUploadPostsTheMovieAsOneMultipartForm)
{
    LoopbackHttpServer server{&UploadRoute, {true}};
    Mirel::UrlLoading::SetTrustedCertificatesFileForTesting(server.CertificateFile());
    SetWWWConnectionFunctions(&kShellConnections);
    const std::string movie("\x00\x01movie\xFF\r\n--x", 13);
    Ref<CaptureUploader> uploader = AddTool<CaptureUploader>(MakeCapture("run 1.mov", movie));

    for (const char* target : {"/upload", "/broken"})
    {
        SCOPED_TRACE(target);
        CaptureUploader::SetUploadAddressForTesting(server.BaseUrl() + target);
        TakeLog();
        Ref<System::Collections::IEnumerator> routine = uploader->UploadRoutine();
        ASSERT_TRUE(routine->MoveNext());
        ASSERT_EQ(routine->get_Current().Get(), Ref<System::Object>(uploader->request).Get());
        ASSERT_TRUE(WaitFor([&] { return uploader->request->get_isDone(); }, std::chrono::seconds(5)));
        EXPECT_FALSE(routine->MoveNext());
        const std::string log = TakeLog();
        const bool good = std::string(target) == "/upload";
        EXPECT_EQ(log.find(Game::OnlineNames::kCaptureUploadedLine) != std::string::npos, good) << log;
        EXPECT_EQ(log.find("X-CAPTURE-ID: c42") != std::string::npos, good) << log;
    }
    SetWWWConnectionFunctions(nullptr);
    Mirel::UrlLoading::SetTrustedCertificatesFileForTesting({});

    const std::vector<LoopbackHttpServer::Request> received = server.Requests();
    ASSERT_EQ(received.size(), 2u);
    const LoopbackHttpServer::Request& post = received[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/upload");
    ASSERT_NE(post.FindHeader("Content-Type"), nullptr);
    EXPECT_EQ(post.FindHeader("Content-Type")->rfind("multipart/form-data; boundary=", 0), 0u);
    const std::string file = "Content-Type: video/mp4\r\nContent-disposition: form-data; name=\"file\"; "
                             "filename=\"run 1.mov\"\r\n\r\n" + movie + "\r\n";
    EXPECT_NE(post.body.find(file), std::string::npos) << post.body;
    size_t at = 0;
    for (const char* field : {"\"id\"", "\"title\"", "\"tags\"", "\"description\"", "\"quality\"", "\"source\"",
                              "\"type\"", "\"file\""})
    {
        at = post.body.find(std::string("name=") + field, at);
        ASSERT_NE(at, std::string::npos) << field;
    }
    EXPECT_NE(post.body.find("\r\n\r\n200\r\n"), std::string::npos);
}

// The id draws five characters of its alphabet; two generators of one seed (one tick) give one id.
TEST_F(CaptureToolsTest, RandomIdsOfOneSeedAreEqual)
{
    for (const int32_t seed : {0, 7, 123456})
    {
        const std::string id = CaptureUploader::RandomId(Ref<System::Random>(SR::New<System::Random>(seed)))->ToUTF8();
        EXPECT_EQ(id, CaptureUploader::RandomId(Ref<System::Random>(SR::New<System::Random>(seed)))->ToUTF8());
        ASSERT_EQ(id.size(), 5u);
        EXPECT_EQ(id.find_first_not_of(Game::OnlineNames::kCaptureIdAlphabet), std::string::npos) << id;
    }
}

// The converter is started without a shell: a path with spaces, a semicolon and a command after
// it reaches the program as one argument and starts nothing else; the output folder is made and
// the page of converted movies opens.
TEST_F(CaptureToolsTest, TheConverterGetsThePathAsOneArgumentAndNoShell)
{
    char folderTemplate[] = "/tmp/capturelaunchXXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    // A shell would run the commands in the name in the test's own folder: a name holds no slash.
    const std::string markerName = "capture-second-program-" + std::to_string(getpid());
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
    const std::string marker = std::string(here) + "/" + markerName;
    const std::string received = folder + "/arguments";
    const std::string program = folder + "/convert";
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << received
                           << ".tmp' && mv '" << received << ".tmp' '" << received << "'\n";
    chmod(program.c_str(), 0755);
    CaptureConverterLauncher::SetProgramForTesting(program);

    const std::string name = "my run; touch " + markerName + " ; echo $(touch " + markerName + ").mov";
    Ref<CaptureConverterLauncher> launcher = AddTool<CaptureConverterLauncher>(MakeCapture(name, "m"));
    launcher->mode = 0;
    launcher->Launch();
    ASSERT_TRUE(WaitFor([&] { return FileExists(received); }, std::chrono::seconds(5))) << TakeLog();

    const std::string path = m_Root + "/Captures/" + name;
    const std::vector<std::string> expected = launcher->ConverterArguments(path, -1);
    std::vector<std::string> got;
    std::istringstream lines(profile_test::FileText(received));
    for (std::string line; std::getline(lines, line);)
        got.push_back(line);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), path), 1);
    EXPECT_FALSE(FileExists(marker));
    EXPECT_TRUE(FileExists(m_Root + "/Captures/Converted"));
    EXPECT_EQ(g_Opened, std::vector<std::string>{Game::OnlineNames::kConverterWebAddress});
    unlink(marker.c_str());
    std::system(("rm -rf '" + folder + "'").c_str());
}

// A movie outside the player-data folder is refused before anything starts or opens.
TEST_F(CaptureToolsTest, TheConverterRefusesAMovieOutsideThePlayerDataFolder)
{
    CaptureConverterLauncher::SetProgramForTesting("/bin/false-converter-that-must-not-run");
    Ref<Game::CaptureSource> source = MakeCapture("a.mov", "m");
    Ref<CaptureConverterLauncher> launcher = AddTool<CaptureConverterLauncher>(source);
    for (const std::string& path : {std::string("/etc/passwd"), m_Root + "/../outside.mov", std::string("../x.mov")})
    {
        SCOPED_TRACE(path);
        source->filePath = Text(path);
        EXPECT_EQ(Raised([&] { launcher->Launch(); }), "ArgumentException");
        EXPECT_EQ(TakeLog().find(Game::OnlineNames::kConverterStartLine), std::string::npos);
    }
    EXPECT_TRUE(g_Opened.empty());
}

// The whole movie and part 3 differ only in the part's texts; a mode outside 0 to 2 leaves the
// quality out and still names an output.
TEST_F(CaptureToolsTest, ConverterArgumentsDifferOnlyInThePartTexts)
{
    Ref<CaptureConverterLauncher> launcher = AddScript<CaptureConverterLauncher>(MakeGameObject("Launcher"));
    const std::string path = "/data/Captures/run.mov";
    const std::vector<std::string> whole = launcher->ConverterArguments(path, -1);
    const std::vector<std::string> part = launcher->ConverterArguments(path, 3);
    const std::vector<std::string> expectedWhole = {"--overwrite", "--input", path, "--quality=medium",
                                                    "/data/Captures/Converted/run.mov_medium.mp4", "--report",
                                                    "/data/Captures/Converted/run.mov_medium.mp4"};
    const std::vector<std::string> expectedPart = {"--overwrite", "--part", "3", "--input", path, "--quality=medium",
                                                   "/data/Captures/Converted/run.mov_medium_part3.mp4", "--report",
                                                   "/data/Captures/Converted/run.mov_medium_part3.mp4"};
    EXPECT_EQ(whole, expectedWhole);
    EXPECT_EQ(part, expectedPart);
    launcher->mode = 5;
    EXPECT_EQ(launcher->ConverterArguments(path, 3),
              (std::vector<std::string>{"--overwrite", "--part", "3", "--input", path,
                                        "/data/Captures/Converted/run.mov.mp4", "--report",
                                        "/data/Captures/Converted/run.mov.mp4"}));
}

// The path logger writes the path with backslashes as slashes; without an injected capture every
// tool fails as a null reference.
TEST_F(CaptureToolsTest, ThePathIsLoggedAndAMissingSourceIsANullReference)
{
    Ref<Game::CaptureSource> source = MakeCapture("b.mov", "m");
    Ref<CapturePathLogger> logger = AddTool<CapturePathLogger>(source);
    source->filePath = Text("C:\\captures\\b.mov");
    TakeLog();
    logger->LogPath();
    EXPECT_NE(TakeLog().find("CapturePathLogger: C:/captures/b.mov (captured movie)"), std::string::npos);

    Ref<ME::GameObject> bare = MakeGameObject("Bare");
    Ref<CaptureUploader> uploader = AddScript<CaptureUploader>(bare);
    Ref<CaptureConverterLauncher> launcher = AddScript<CaptureConverterLauncher>(bare);
    Ref<CapturePathLogger> bareLogger = AddScript<CapturePathLogger>(bare);
    EXPECT_EQ(Raised([&] { uploader->UploadRoutine()->MoveNext(); }), "NullReferenceException");
    EXPECT_EQ(Raised([&] { launcher->Launch(2); }), "NullReferenceException");
    EXPECT_EQ(Raised([&] { bareLogger->LogPath(); }), "NullReferenceException");
    TakeLog();
}

} // namespace capture_test
