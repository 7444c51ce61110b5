/*
 * Drives the log console frame by frame with simulated fingers, passes GUI events through its
 * window, and sends its report to a server thread on the loopback interface. The base fixture
 * feeds touches from one global list and creates the console; the window and report fixtures build
 * on it. Tests change the fingers or the console's fields, run frames or passes, and then read the
 * console's fields back. The network tests use real sockets and real time, so their limits are in
 * wall-clock seconds.
 */
#include "Game/Utilities/Logging/LogConsole.h"
#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"
#include "Platform/Services/NativeLogLine.h"
#include "Runtime/Mono/InternalCalls/Input/InputBindings.h"
#include "ScriptAPI/Assets/ScriptableObject.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Scene/SceneManager.h"
#include "Tests/ScriptAPI/IMGUI/ScriptGUITestSupport.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Mirel::ScriptRuntime::Ref;
using Game::LogConsole;
using Game::LogReport;
using profile_test::Text;
using Clock = std::chrono::steady_clock;

// The fingers on the screen this frame.
std::vector<Mirel::ScriptRuntime::BindingTouch> g_Fingers;

// Swallows the lines that would go to the system log while these tests run.
void QuietSystemLog(const char*) {}

// The record starts zeroed, so fields not set here are 0. The time step is a sixtieth of a second.
Mirel::ScriptRuntime::BindingTouch Finger(int32_t id, float x, float y, int32_t phase)
{
    Mirel::ScriptRuntime::BindingTouch touch{};
    touch.fingerId = id;
    touch.position = {x, y};
    touch.phase = phase;
    touch.timeDelta = 1.0f / 60.0f;
    return touch;
}

constexpr int32_t kBegan = 0;
constexpr int32_t kMoved = 1;
constexpr int32_t kStationary = 2;

// Installs global hooks for touches and the system log, so setup and teardown must stay paired or
// later tests would inherit them.
class LogConsoleTest : public profile_test::SaveFolderTest
{
protected:
    void SetUp() override
    {
        SaveFolderTest::SetUp();
        Mirel::Services::SetSystemLogSink(&QuietSystemLog);
        // Both callbacks look at g_Fingers each time they are called, so a test changes the
        // touches just by assigning the list before a frame.
        InputTouchSource source;
        source.touchCount = [] { return static_cast<int32_t>(g_Fingers.size()); };
        source.copyTouch = [](int32_t index, void* record) {
            // An index outside the list reports failure and leaves the record untouched.
            if (index < 0 || index >= static_cast<int32_t>(g_Fingers.size()))
                return false;
            std::memcpy(record, &g_Fingers[static_cast<size_t>(index)], kManagedTouchSize);
            return true;
        };
        SetInputTouchSource(source);
        g_Fingers.clear();
        // This flag is static and outlives a test, so it is cleared before the console is created.
        Game::LogFiles::currentStarted = false;
        m_Console = AddScript<LogConsole>(MakeGameObject("Console"));
        // The console reacts only while this name matches the active scene, so it is set to the
        // scene the test runs in.
        m_Console->activeSceneName = MirelEngine::SceneManagement::SceneManager::GetActiveScene().SceneGetName();
    }
    void TearDown() override
    {
        g_Fingers.clear();
        SetInputTouchSource({});
        // The store can still be null, for example when a test ends before the console has made
        // one.
        if (!m_Console->store.IsNull())
            m_Console->store->Unregister();
        Mirel::Services::SetSystemLogSink(nullptr);
        SaveFolderTest::TearDown();
    }

    // Both fingers down, then held for the given number of frames at their positions.
    void Hold(int frames, float dx = 0.0f, float dy = 0.0f)
    {
        // The first frame reports both fingers as just begun; without it the console would see
        // touches that never started. The loop's frames come on top, so Hold(170) runs 171 frames.
        g_Fingers = {Finger(1, 100, 100, kBegan), Finger(2, 600, 300, kBegan)};
        Frame();
        for (int i = 0; i < frames; ++i)
        {
            // The first finger stands at its shifted place from the loop's first frame, but the
            // moved phase is reported once, on the second. The other finger never moves.
            const bool moving = i == 1 && (dx != 0.0f || dy != 0.0f);
            g_Fingers = {Finger(1, 100 + dx, 100 + dy, moving ? kMoved : kStationary), Finger(2, 600, 300, kStationary)};
            Frame();
        }
    }

    Ref<LogConsole> m_Console;
};

TEST_F(LogConsoleTest, TwoFingersHeldThreeSecondsOpenTheSendPanelAndLiftingEarlyResets)
{
    // At a sixtieth of a second a frame, these 171 frames last 2.85 seconds, just short of three.
    // The later Hold(185) runs 186 frames, or 3.1 seconds.
    Hold(170);
    EXPECT_FALSE(m_Console->visible) << "not before the hold time";
    g_Fingers.pop_back(); // a finger lifts
    Frame();
    // Zero means that no hold is running, so the next pair of fingers starts counting from the
    // beginning.
    EXPECT_EQ(m_Console->holdStart, 0.0f);
    Hold(185);
    EXPECT_TRUE(m_Console->visible);
    EXPECT_TRUE(m_Console->sendPanelOpen);
    EXPECT_FALSE(m_Console->listOpen);
}

TEST_F(LogConsoleTest, AMoveOfTwoHundredPixelsKeepsTheHoldAndOneMoreCancelsItUntilAFingerLifts)
{
    struct Case
    {
        float dx, dy;
        bool opens;
    };
    // The limit applies in both directions along each axis and includes 200 itself: 200 still
    // opens the console and 201 cancels the hold.
    const Case cases[] = {{200, 0, true}, {0, -200, true}, {201, 0, false}, {0, 201, false}, {-201, 0, false}};
    for (const Case& c : cases)
    {
        m_Console->visible = false;
        // A frame without fingers clears what the previous row left behind. After a cancelled row
        // the hold would otherwise stay cancelled.
        g_Fingers.clear();
        Frame();
        Hold(185, c.dx, c.dy);
        EXPECT_EQ(m_Console->visible, c.opens) << c.dx << "," << c.dy;
        if (!c.opens)
        {
            // A negative start marks a cancelled hold, as distinct from the zero of an idle one.
            // It stays negative while both fingers remain down, so waiting longer cannot open the
            // console.
            EXPECT_LT(m_Console->holdStart, 0.0f) << "cancelled while the fingers stay";
        }
    }
    // After a cancel, lifting a finger lets a new hold open the console.
    g_Fingers.pop_back();
    Frame();
    Hold(185);
    EXPECT_TRUE(m_Console->visible);
}

TEST_F(LogConsoleTest, ThreeFingersAtTheHoldTimeResetTheHold)
{
    Hold(170);
    g_Fingers.push_back(Finger(3, 400, 200, kBegan));
    // These frames carry the count to 186, past the hold time, with three fingers down. The start
    // returns to zero, so this is a reset and not a cancel.
    for (int i = 0; i < 15; ++i)
        Frame();
    EXPECT_FALSE(m_Console->visible);
    EXPECT_EQ(m_Console->holdStart, 0.0f);
    // Outside its scene the console does not react.
    m_Console->activeSceneName = Text("Elsewhere");
    g_Fingers.clear();
    Frame();
    // The same hold opens the console in its own scene, so only the scene name can explain the
    // result.
    Hold(185);
    EXPECT_FALSE(m_Console->visible);
}

// --- The console's window ---

// The console on the GUI module with a fixed-width text measure and a skin of the test's own, on
// an 800 by 480 screen (one reference unit a pixel); each pass runs the window for one event.
class LogConsoleWindowTest : public LogConsoleTest
{
protected:
    void SetUp() override
    {
        LogConsoleTest::SetUp();
        // Creates the GUI module only when none exists yet, and remembers that, so teardown
        // destroys only a module this fixture made.
        m_OwnModule = !HaveGUIStates();
        if (m_OwnModule)
            CreateIMGUIModule();
        SetGUIStyleMedia(&m_Media);
        MirelEngine::Event::Internal_MakeMasterEventCurrent(0);
        m_Skin = MirelEngine::ScriptableObject::CreateInstance<MirelEngine::GUISkin>();
        m_Skin->Apply();
        // Fixes the size by hand so that the click positions in the test can be worked out from
        // it.
        m_Console->screenWidth = 800.0f;
        m_Console->screenHeight = 480.0f;
    }
    void TearDown() override
    {
        // Lets go of a control that a broken-off click may still hold, so that it does not capture
        // the mouse in a later test.
        MirelEngine::GUIUtility::set_hotControl(0);
        if (!m_Skin.IsNull())
            MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(m_Skin.Get()), false);
        // The media is a member of this fixture, so the global pointer to it must be cleared
        // before the fixture goes away.
        SetGUIStyleMedia(nullptr);
        if (m_OwnModule)
            DestroyIMGUIModule();
        LogConsoleTest::TearDown();
    }

    // Runs one complete GUI event: set up the event, reset the clip with it, open the object's
    // state, then draw between BeginGUI and EndGUI. The skin is set inside that pair, and the
    // closing calls mirror the opening ones in reverse.
    void Pass(int32_t type, Vector2f mouse)
    {
        GUIState& state = GetGUIState();
        InputEvent& event = state.GetEvent();
        InitInputEvent(event, 0);
        event.SetType(type);
        event.mousePosition = mouse;
        state.m_Clip.Reset(event);
        BeginGUIObject(state, m_Object);
        MirelEngine::GUIUtility::BeginGUI(0, 7001, 1);
        MirelEngine::GUI::set_skin(m_Skin);
        m_Console->DrawWindow();
        MirelEngine::GUIUtility::EndGUI(1);
        EndGUIObject(state);
    }
    // Layout comes before repaint because the repaint places controls from what the layout pass
    // worked out.
    void Draw()
    {
        Pass(kEventLayout, {});
        Pass(kEventRepaint, {});
    }
    // A button needs press and release at the same place, and each mouse event gets its own layout
    // pass first.
    void Click(Vector2f at)
    {
        Pass(kEventLayout, at);
        Pass(kEventMouseDown, at);
        Pass(kEventLayout, at);
        Pass(kEventMouseUp, at);
    }

    ScriptGUITesting::MonospaceMedia m_Media;
    // Shared by every pass of a test, so what one layout pass stores is there for the event that
    // follows it.
    ObjectGUIState m_Object;
    Ref<MirelEngine::GUISkin> m_Skin;
    bool m_OwnModule = false;
};

// The list button opens the list and the send panel together, the list lays every captured line
// out once, one below the other, and the close button hides the console ready to send again.
TEST_F(LogConsoleWindowTest, TheListButtonShowsTheLaidOutLinesAndCloseHidesTheConsole)
{
    for (const char* line : {"first line", "second line", "third line"})
        MirelEngine::Application::ApplicationCallLogCallback(System::String::New(line), System::String::New(""),
                                                              MirelEngine::LogType::Log, true);
    m_Console->visible = true;
    m_Console->alwaysActive = true;
    Draw();
    EXPECT_FALSE(m_Console->listOpen);
    // The list button's middle: (0.85, 0.7) of the reference size, plus half a button.
    Click({680.0f + 55.0f, 336.0f + 15.0f});
    EXPECT_TRUE(m_Console->listOpen);
    EXPECT_TRUE(m_Console->sendPanelOpen);
    Draw();
    const int32_t lines = m_Console->store->current->Count();
    // Stops on a wrong count, since the loop below indexes the store by it.
    ASSERT_EQ(lines, 3);
    EXPECT_EQ((*m_Console->laidOutCount)[0], lines);
    float below = 0.0f;
    for (int32_t i = 0; i < lines; ++i)
    {
        const Game::LogEntry entry = (*m_Console->store->current)[i];
        // Each line must start exactly where the heights above it end: the first at 0, the second
        // at the first's height, and so on.
        EXPECT_EQ(entry.y, below) << i;
        EXPECT_GT(entry.height, 0.0f) << i;
        below += entry.height;
    }
    EXPECT_EQ((*m_Console->contentHeight)[0], static_cast<int32_t>(below));
    // A second pass measures nothing again.
    Draw();
    // If lines were laid out again on each pass, the total would have grown by now.
    EXPECT_EQ((*m_Console->contentHeight)[0], static_cast<int32_t>(below));

    // Cleared first, so that the true value below can only come from the close button, whose top
    // is at 0.9 * 480 = 432.
    m_Console->sendReady = false;
    Click({680.0f + 55.0f, 432.0f + 15.0f});
    EXPECT_FALSE(m_Console->visible);
    EXPECT_TRUE(m_Console->sendReady);
    // Outside its scene an open console closes at its next pass.
    m_Console->visible = true;
    m_Console->alwaysActive = false;
    m_Console->activeSceneName = Text("Elsewhere");
    Draw();
    EXPECT_FALSE(m_Console->visible);
    EXPECT_FALSE(m_Console->listOpen);
}

// --- The report to the support server ---

// A support server on 127.0.0.1: takes one connection, reads the lines of one send (through the
// current log's closing marker) and answers with its line, or closes without one.
class LoopbackServer
{
public:
    // The backlog is a parameter because one test needs a queue that fills up quickly.
    explicit LoopbackServer(int backlog = 4)
    {
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // No port was set, so the system picks a free one and getsockname reads it back. Tests can
        // then run side by side without agreeing on a number.
        bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_Listener, backlog);
        socklen_t size = sizeof(address);
        getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_Port = ntohs(address.sin_port);
    }
    // The thread uses the listener, so it is joined before the socket closes. After Answer the
    // join waits until a client has connected and its send has ended.
    ~LoopbackServer()
    {
        if (m_Thread.joinable())
            m_Thread.join();
        for (int fd : m_Fillers)
            close(fd);
        close(m_Listener);
    }

    void Answer(std::string reply)
    {
        // The reply is captured by value, because the thread goes on after Answer has returned.
        m_Thread = std::thread([this, reply] {
            const int fd = accept(m_Listener, nullptr, nullptr);
            char buffer[4096];
            const std::string end = std::string(LogReport::kCurrentLogMarker) + "\n";
            while (true)
            {
                const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    break;
                m_Received.append(buffer, static_cast<size_t>(n));
                // Searches everything received so far, as a marker can be split between two reads.
                // The end marker also closes the previous log, so it counts only when found after
                // the current log's marker.
                const size_t current = m_Received.find(end);
                if (current != std::string::npos &&
                    m_Received.find(std::string(LogReport::kEndOfLogMarker) + "\n", current) != std::string::npos)
                    break;
            }
            // MSG_NOSIGNAL keeps a client that has already gone from ending the test process with
            // a signal. An empty reply sends nothing, so the client sees only the close.
            send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(fd);
        });
    }
    // Fills the accept queue, so that the next connection's handshake gets no answer.
    void Fill()
    {
        // The sockets do not block, so connect returns at once even when the queue is full. They
        // stay open in m_Fillers until the destructor, which keeps the queue occupied.
        for (int i = 0; i < 3; ++i)
        {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(m_Port);
            connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            m_Fillers.push_back(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Joining first means the thread has finished writing the text, which no lock guards.
    std::string Received()
    {
        if (m_Thread.joinable())
            m_Thread.join();
        return m_Received;
    }
    Ref<System::String> Port() const { return Text(std::to_string(m_Port)); }

private:
    int m_Listener = -1;
    int m_Port = 0;
    std::thread m_Thread;
    std::string m_Received;
    std::vector<int> m_Fillers;
};

class LogReportTest : public LogConsoleTest
{
protected:
    // Frames until the send has ended; the longest frame in milliseconds.
    double FramesUntilSent(double limitSeconds = 8.0)
    {
        double longest = 0.0;
        const auto start = Clock::now();
        // The time limit keeps a send that never ends from hanging the test; the caller's check of
        // the status then fails instead.
        while (m_Console->report->IsSending() &&
               std::chrono::duration<double>(Clock::now() - start).count() < limitSeconds)
        {
            // Only the frame itself is timed. The sleep after it gives the server thread time and
            // does not count towards the longest frame.
            const auto before = Clock::now();
            Frame();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - before).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return longest;
    }
    std::string Status() const { return m_Console->status->ToUTF8(); }
};

TEST_F(LogReportTest, ALoopbackServerReceivesTheMarkersTheReportAndBothFilesAndItsAnswerReachesTheStatus)
{
    MirelEngine::Application::ApplicationCallLogCallback(System::String::New("push token: 7f3a9c"),
                                                          System::String::Empty(), MirelEngine::LogType::Log, true);
    MirelEngine::Application::ApplicationCallLogCallback(System::String::New("second line"), System::String::Empty(),
                                                          MirelEngine::LogType::Log, true);
    {
        std::ofstream previous(m_Root + "/Logs/previous.log", std::ios::binary);
        // A byte order mark and mixed line endings go in, so the checks below can show that both
        // are normalised on the way out.
        previous << "\xEF\xBB\xBF" "last run\r\nits end\n";
    }
    LoopbackServer server;
    server.Answer("OK\n");
    m_Console->serverHost = Text("127.0.0.1");
    m_Console->serverPort = server.Port();
    m_Console->extraText = Text("build 7");
    m_Console->userText = Text("The bridge fell");
    m_Console->SendLogs();
    // Read before any frame has run, so SendLogs must set this text itself and leave the outcome
    // to later frames.
    EXPECT_EQ(Status(), LogConsole::kSendingText);
    FramesUntilSent();
    EXPECT_EQ(Status(), LogConsole::kSuccessText);

    const std::string received = server.Received();
    // Searching backwards from position 0 can match only at the start, so this checks the opening
    // of the send: the mark, the user's text, the extra text, then the report.
    EXPECT_EQ(received.rfind("\xEF\xBB\xBF" "The bridge fell\nbuild 7\nMessage: The bridge fell\r\n", 0), 0u)
        << received;
    const std::string previous = std::string(LogReport::kPreviousLogMarker) + "\n";
    const std::string current = std::string(LogReport::kCurrentLogMarker) + "\n";
    const std::string end = std::string(LogReport::kEndOfLogMarker) + "\n";
    const size_t p = received.find(previous);
    const size_t c = received.find(current);
    ASSERT_NE(p, std::string::npos);
    ASSERT_NE(c, std::string::npos);
    // The first end marker after the previous log's opening is also the first in the whole send,
    // so none comes earlier.
    EXPECT_EQ(received.find(end, p), received.find(end)) << "the previous log closes before the current opens";
    EXPECT_LT(received.find(end), c);
    EXPECT_NE(received.find("Extra: build 7\r\n"), std::string::npos);
    EXPECT_NE(received.find(previous + "last run\nits end\n" + end), std::string::npos) << received;
    // The token's value is replaced by asterisks while the words before it stay readable.
    EXPECT_NE(received.find(current + "push token: ********\nsecond line\n" + end), std::string::npos) << received;
    EXPECT_EQ(received.find("7f3a9c"), std::string::npos) << "the token never leaves";
}

TEST_F(LogReportTest, AnUnansweredConnectTimesOutAfterFiveSecondsWithoutHoldingAFrame)
{
    LoopbackServer server(0);
    // With the queue full the connection is neither accepted nor refused, which is the case that
    // must run into the timeout.
    server.Fill();
    m_Console->serverHost = Text("127.0.0.1");
    m_Console->serverPort = server.Port();
    const auto start = Clock::now();
    m_Console->SendLogs();
    const double startMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Starting the send must return at once; a connect that blocked here would hold the game for
    // the whole timeout.
    EXPECT_LT(startMs, 50.0);
    const double longest = FramesUntilSent();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(longest, 50.0);
    // The range leaves room around five seconds for slow machines, and stays below the eight at
    // which FramesUntilSent gives up, so the report itself must have ended the wait.
    EXPECT_GE(elapsed, 4.9);
    EXPECT_LT(elapsed, 7.0);
    EXPECT_EQ(Status(), std::string(LogConsole::kFailurePrefix) + LogReport::kTimeoutText);
}

TEST_F(LogReportTest, BadSettingsFailAtOnceAndAServerThatClosesWithoutALineIsAFailedSend)
{
    struct Case
    {
        const char* host;
        const char* port;
    };
    // A port with a letter in it, an empty one, one above 65535, and an empty host.
    const Case cases[] = {{"127.0.0.1", "70x"}, {"127.0.0.1", ""}, {"127.0.0.1", "99999"}, {"", "7401"}};
    for (const Case& c : cases)
    {
        m_Console->serverHost = Text(c.host);
        m_Console->serverPort = Text(c.port);
        m_Console->SendLogs();
        // No frame has run since SendLogs, so bad settings must be refused inside that call.
        EXPECT_FALSE(m_Console->report->IsSending());
        EXPECT_EQ(Status(), std::string(LogConsole::kFailurePrefix) + LogReport::kFailureText) << c.port;
    }
    // A server that reads the send and closes: no reply, not a success.
    LoopbackServer server;
    server.Answer("");
    m_Console->serverHost = Text("127.0.0.1");
    m_Console->serverPort = server.Port();
    m_Console->SendLogs();
    FramesUntilSent();
    // Here the status is the prefix alone, because the server gave no line to show after it. A
    // refused connection, checked below, adds the general failure text.
    EXPECT_EQ(Status(), LogConsole::kFailurePrefix);
    // A port nothing listens on refuses the connection.
    m_Console->serverPort = Text("1");
    m_Console->SendLogs();
    FramesUntilSent();
    EXPECT_EQ(Status(), std::string(LogConsole::kFailurePrefix) + LogReport::kFailureText);
}

} // namespace
