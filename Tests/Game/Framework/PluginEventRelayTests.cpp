/*
 * Drives a relay component through the host's script message queue and checks which events it
 * raises, in what order, and what state it is left in. Handlers append one letter per event to a
 * shared trace string, so a single string comparison covers both the events and their order. A
 * queued message has no effect until the queue is pumped, and answers from the platform services
 * first need a service frame to reach that queue. The last tests leave messages aside and check
 * number parsing, the preview square and touch conversion against a fixed 1136 x 640 screen.
 */
#include "Game/Framework/Components/PluginEventRelay.h"
#include "Game/Framework/Components/TouchInputHelpers.h"
#include "Platform/Host/HostScreen.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/Services/PluginRelaySender.h"
#include "Platform/Services/ServiceAnswers.h"
#include "Platform/Services/ServiceJournal.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Mono/Messages/ScriptMessageQueue.h"
#include "ScriptAPI/Core/Time.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;
using Tarnwell::PluginEventRelay;
using Tarnwell::PreviewCorner;
using Tarnwell::RelayCodeHandler;
using Tarnwell::RelayHandler;

// A phone screen of 1136 x 640 pixels.
const Mirel::Host::ScreenCallbacks kPhoneScreen = {
    nullptr,
    [](void*) -> int32_t { return 1136; },
    [](void*) -> int32_t { return 640; },
    [](void*) { return 326.0f; },
    [](void*) { return true; },
    [](void*, bool) {},
    [](void*, int32_t, int32_t) {},
    [](void*) -> int32_t { return 3; },
    [](void*, int32_t) {},
    [](void*) {},
};

// Gives each test a fresh relay with its plain events already wired to the trace. The two events
// that carry a code are left unwired, because having a handler there changes what the relay does
// with the text.
class PluginEventRelayTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The callbacks go in before the screen manager is created, so it is this phone screen
        // that the preview and touch tests measure against.
        Mirel::Host::SetScreenCallbacks(&kPhoneScreen);
        CreateScreenManager();
        m_Relay = AddScript<PluginEventRelay>(MakeGameObject("Relay"));
        m_Trace.clear();
        // Each event writes its letter, the codes their numbers.
        Ref<PluginEventRelay> relay = m_Relay;
        // The handlers hold a bare pointer into the fixture, so the relay must not raise events
        // once the test object is gone.
        std::string* trace = &m_Trace;
        relay->RunStarted += RelayHandler::FromLambda([trace] { *trace += "S"; });
        relay->RunEnded += RelayHandler::FromLambda([trace] { *trace += "E"; });
        relay->FollowUpRequested += RelayHandler::FromLambda([trace] { *trace += "F"; });
        relay->NoticeA += RelayHandler::FromLambda([trace] { *trace += "A"; });
        relay->NoticeB += RelayHandler::FromLambda([trace] { *trace += "B"; });
        relay->StartRequested += RelayHandler::FromLambda([trace] { *trace += "r"; });
        relay->SecondaryRequested += RelayHandler::FromLambda([trace] { *trace += "s"; });
        relay->StopRequested += RelayHandler::FromLambda([trace] { *trace += "t"; });
    }

    void TearDown() override
    {
        // Reverse order of the set-up: the screen manager goes while its callbacks are still
        // installed, and the base fixture is torn down last.
        ReleaseScreenManager();
        Mirel::Host::SetScreenCallbacks(nullptr);
        FrameworkTest::TearDown();
    }

    // Kept out of SetUp because the relay parses the text of a result or a close only when someone
    // listens. A code is written after its letter, so a result of 42 adds "R42" and a close with 7
    // adds "C7".
    void ListenToCodes()
    {
        std::string* trace = &m_Trace;
        m_Relay->ResultReceived += RelayCodeHandler::FromLambda([trace](int32_t code) {
            *trace += "R" + std::to_string(code);
        });
        m_Relay->Closed += RelayCodeHandler::FromLambda([trace](int32_t code) { *trace += "C" + std::to_string(code); });
    }

    // Through the native-to-script queue, as an outside sender's message arrives.
    static void Send(const char* method, const char* text = "")
    {
        // The message is addressed by object name, so it arrives only because the relay renamed
        // its object on waking. A failed assertion here leaves this helper only; the calling test
        // carries on.
        ASSERT_TRUE(QueueScriptMessage(PluginEventRelay::kObjectName, method, text));
        // Pumping at once means the relay has handled the message by the time Send returns, so
        // callers can check its state on the next line.
        SendMessage(GetScriptMessageQueue());
    }

    Ref<PluginEventRelay> m_Relay;
    std::string m_Trace;
};

TEST_F(PluginEventRelayTest, WakingRegistersAndTakesTheFixedName)
{
    EXPECT_EQ(PluginEventRelay::get_Instance().Get(), m_Relay.Get());
    // The fixture named the object "Relay"; finding the fixed name here shows that waking
    // overwrote it.
    EXPECT_EQ(m_Relay->get_gameObject()->get_name()->ToUTF8(), PluginEventRelay::kObjectName);
    // A later relay replaces the earlier one.
    Ref<PluginEventRelay> later = AddScript<PluginEventRelay>(MakeGameObject("Later"));
    EXPECT_EQ(PluginEventRelay::get_Instance().Get(), later.Get());
}

// The platform's stand-in sender, reached the way scripts reach it: its answers arrive a frame
// later through the message queue, at the relay's name, and only at its entries.
TEST_F(PluginEventRelayTest, TheStandInSenderAnswersTheRelayAFrameLater)
{
    // Sender and relay each have their own constant for the name, and a difference between them
    // would leave every answer undelivered.
    EXPECT_STREQ(PluginEventRelay::kObjectName, Mirel::Services::kPluginRelayObjectName);
    static SR::InternalCallSite<int32_t(System::String*, System::String*)> send(
        "Mirel.Services.PluginRelaySender::Send(System.String,System.String)");
    ListenToCodes();
    // Discards whatever is in the journal so far, since the comparison at the end is against the
    // exact list of calls.
    Mirel::Services::TakeJournal();
    EXPECT_NE(send(System::String::New("OnRunStarted"), System::String::New("")), 0);
    EXPECT_NE(send(System::String::New("OnResult"), System::String::New("42")), 0);
    // A nonzero return means accepted. "Awake" is not one of the relay's entries and is refused
    // with a journal line, while a null entry or a null text returns 0 and leaves no line.
    EXPECT_EQ(send(System::String::New("Awake"), System::String::New("")), 0);
    EXPECT_EQ(send(nullptr, System::String::New("")), 0);
    EXPECT_EQ(send(System::String::New("OnClosed"), nullptr), 0);
    // This pump proves the delay: the accepted answers are still held by the service and not yet
    // in the queue, so the trace stays empty.
    SendMessage(GetScriptMessageQueue());
    EXPECT_EQ(m_Trace, "");
    // Two steps are needed: the service frame hands the held answers to the queue, and the pump
    // then delivers them to the relay.
    Mirel::Services::AdvanceServiceFrame(&QueueScriptMessage);
    SendMessage(GetScriptMessageQueue());
    EXPECT_EQ(m_Trace, "SR42");
    // The run start made the relay busy and the result after it ended that, without any run-ended
    // message.
    EXPECT_FALSE(m_Relay->isBusy);
    EXPECT_EQ(Mirel::Services::TakeJournal(),
              (std::vector<std::string>{"PluginRelaySender.Send(entry=\"OnRunStarted\", text=\"\")",
                                        "PluginRelaySender.Send(entry=\"OnResult\", text=\"42\")",
                                        "PluginRelaySender.Refused(entry=\"Awake\", text=\"\")"}));
    EXPECT_EQ(TakeLog(), "");
}

// The capture stand-in drives a run: started and ended a frame after each call, and the pending
// follow-up leaves with the end.
TEST_F(PluginEventRelayTest, TheVideoCaptureStandInStartsAndEndsARun)
{
    static SR::InternalCallSite<void()> start("Mirel.Services.VideoCapture::StartCapture()");
    static SR::InternalCallSite<void()> stop("Mirel.Services.VideoCapture::StopCapture()");
    // With automatic follow-ups off, the F in the final trace can come only from the request made
    // during the run.
    m_Relay->autoFollowUp = false;
    Mirel::Services::TakeJournal();
    start();
    SendMessage(GetScriptMessageQueue());
    EXPECT_FALSE(m_Relay->isBusy);
    Mirel::Services::AdvanceServiceFrame(&QueueScriptMessage);
    SendMessage(GetScriptMessageQueue());
    EXPECT_TRUE(m_Relay->isBusy);
    // The relay is busy here, so the request is stored instead of raised. It comes out after the
    // end event, which gives "SEF" and not "SFE".
    m_Relay->RequestFollowUpWhenIdle();
    stop();
    Mirel::Services::AdvanceServiceFrame(&QueueScriptMessage);
    SendMessage(GetScriptMessageQueue());
    EXPECT_EQ(m_Trace, "SEF");
    EXPECT_FALSE(m_Relay->isBusy);
    // The journal shows that each capture call sends its answer through the same sender entries
    // that scripts use, one send after each call.
    EXPECT_EQ(Mirel::Services::TakeJournal(),
              (std::vector<std::string>{"VideoCapture.StartCapture()",
                                        "PluginRelaySender.Send(entry=\"OnRunStarted\", text=\"\")",
                                        "VideoCapture.StopCapture()",
                                        "PluginRelaySender.Send(entry=\"OnRunEnded\", text=\"\")"}));
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(PluginEventRelayTest, FollowUpsWaitForTheEndOfARun)
{
    m_Relay->autoFollowUp = false;
    // An idle relay raises the follow-up at once, so the trace already holds "F" before any run
    // starts.
    m_Relay->RequestFollowUpWhenIdle();
    EXPECT_EQ(m_Trace, "F");
    Send("OnRunStarted");
    EXPECT_TRUE(m_Relay->isBusy);
    m_Relay->RequestFollowUpWhenIdle();
    // A second request during the same run changes nothing: pending is a flag and not a count, so
    // the end of the run adds a single F.
    m_Relay->RequestFollowUpWhenIdle();
    EXPECT_TRUE(m_Relay->followUpPending);
    Send("OnRunEnded");
    EXPECT_EQ(m_Trace, "FSEF");
    EXPECT_FALSE(m_Relay->isBusy);
    EXPECT_FALSE(m_Relay->followUpPending);
    // Nothing pending, no automatic follow-up: the end alone.
    Send("OnRunEnded");
    EXPECT_EQ(m_Trace, "FSEFE");
    // With the automatic setting on, an end raises a follow-up although none was requested, and
    // the trace grows by "EF".
    m_Relay->autoFollowUp = true;
    Send("OnRunEnded");
    EXPECT_EQ(m_Trace, "FSEFEEF");
    // These three requests are raised directly, without the queue, and add the lower-case letters
    // r, s and t.
    m_Relay->RequestStart();
    m_Relay->RequestSecondary();
    m_Relay->RequestStop();
    Send("OnNoticeA");
    Send("OnNoticeB");
    EXPECT_EQ(m_Trace, "FSEFEEFrstAB");
}

TEST_F(PluginEventRelayTest, ClosingDropsThePendingFollowUpAndAResultKeepsIt)
{
    ListenToCodes();
    m_Relay->autoFollowUp = false;
    Send("OnRunStarted");
    m_Relay->RequestFollowUpWhenIdle();
    // Spaces around the number are accepted, so the handler gets -12. The result ends the busy
    // state but raises no F and leaves the request pending.
    Send("OnResult", " -12 ");
    EXPECT_FALSE(m_Relay->isBusy);
    EXPECT_TRUE(m_Relay->followUpPending);
    Send("OnRunStarted");
    Send("OnClosed", "7");
    EXPECT_FALSE(m_Relay->isBusy);
    EXPECT_FALSE(m_Relay->followUpPending);
    // A run end is what would release a pending follow-up. Only E is added, so closing really
    // discarded the request and did not just delay it.
    Send("OnRunEnded");
    EXPECT_EQ(m_Trace, "SR-12SC7E");
}

TEST_F(PluginEventRelayTest, ABadNumberWarnsOnceAndRaisesNothing)
{
    // Without handlers the text is not parsed, so nothing is logged either.
    Send("OnRunStarted");
    Send("OnResult", "x");
    EXPECT_FALSE(m_Relay->isBusy);
    EXPECT_EQ(TakeLog(), "");

    ListenToCodes();
    // Each text fails for its own reason: not a digit, one above the largest int32, empty, two
    // numbers, and a hexadecimal prefix.
    for (const char* text : {"x", "2147483648", "", "1 2", "0x10"})
    {
        SCOPED_TRACE(text);
        m_Relay->RequestFollowUpWhenIdle();
        Send("OnRunStarted");
        // Asked while busy, so it becomes the pending flag that tells the two messages apart
        // below: a result keeps it, a close clears it.
        m_Relay->RequestFollowUpWhenIdle();
        // Only "x" goes out as a result. For the empty text, text[0] is the terminating zero, so
        // it is sent as a close like the others.
        Send(text[0] == 'x' ? "OnResult" : "OnClosed", text);
        // The flags change before the parse and stay changed.
        EXPECT_FALSE(m_Relay->isBusy);
        EXPECT_EQ(m_Relay->followUpPending, text[0] == 'x');
        const std::string log = TakeLog();
        EXPECT_NE(log.find(std::string(PluginEventRelay::kBadNumberText) + "\"" + text + "\""), std::string::npos) << log;
        // First and last match at the same position means the warning was logged exactly once.
        EXPECT_EQ(log.find(PluginEventRelay::kBadNumberText), log.rfind(PluginEventRelay::kBadNumberText)) << log;
    }
    // Idle at each start, so each follow-up request before it is raised at once.
    EXPECT_EQ(m_Trace, "SFSFSFSFSFS");
}

TEST_F(PluginEventRelayTest, ParsesTheInvariantInt32Form)
{
    struct Case
    {
        const char* text;
        bool parsed;
        int32_t value;
    };
    // The limits are tested on both sides: -2147483648 parses and -2147483649 does not. White
    // space around the number, a single sign and leading zeros are allowed; a decimal point, an
    // exponent, thousands separators and non-ASCII digits are not.
    const Case cases[] = {
        {"0", true, 0},           {"+7", true, 7},           {"\t-2147483648\r\n", true, INT32_MIN},
        {"2147483647", true, INT32_MAX}, {"007", true, 7},   {"-2147483649", false, 0},
        {"99999999999999999999", false, 0}, {"", false, 0}, {" ", false, 0},
        {"-", false, 0},          {"+-1", false, 0},         {"1.0", false, 0},
        {"1e3", false, 0},        {"1,000", false, 0},       {"\xD9\xA3", false, 0}, // an Arabic-Indic three
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starting from -1 makes the failing cases meaningful: the expected 0 must have been
        // written by the failed parse itself.
        int32_t value = -1;
        EXPECT_EQ(PluginEventRelay::TryParseInteger(System::String::New(c.text), value), c.parsed);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(PluginEventRelay::ParseInteger(System::String::New(c.text)), c.value);
        // The log is read after both calls, so this says that a good number logs nothing and a bad
        // one leaves a message.
        EXPECT_EQ(TakeLog().empty(), c.parsed);
    }
    int32_t value = -1;
    // A null string fails like bad text and does not raise; ParseInteger turns it into 0.
    EXPECT_FALSE(PluginEventRelay::TryParseInteger(nullptr, value));
    EXPECT_EQ(PluginEventRelay::ParseInteger(nullptr), 0);
}

TEST_F(PluginEventRelayTest, ThePreviewSquareFollowsItsCorner)
{
    EXPECT_FLOAT_EQ(m_Relay->GetPreviewSide(), 64.0f);
    struct Case
    {
        PreviewCorner corner;
        float x, y;
    };
    // The side of 64 is subtracted on the far edges, and the offset is then added with its own
    // sign in every corner. For MaxXMaxY that gives 1136 - 64 + 10 = 1082 and 640 - 64 + 20 = 596.
    const Case cases[] = {
        {PreviewCorner::MinXMinY, 10, 20},
        {PreviewCorner::MaxXMinY, 1136 - 64 + 10, 20},
        {PreviewCorner::MinXMaxY, 10, 640 - 64 + 20},
        {PreviewCorner::MaxXMaxY, 1136 - 64 + 10, 640 - 64 + 20},
        {PreviewCorner::Absolute, 10, 20},
    };
    m_Relay->previewOffset = {10.0f, 20.0f};
    for (const Case& c : cases)
    {
        m_Relay->previewCorner = c.corner;
        const MirelEngine::Vector2 position = m_Relay->GetPreviewPosition();
        EXPECT_FLOAT_EQ(position.x, c.x) << int(c.corner);
        EXPECT_FLOAT_EQ(position.y, c.y) << int(c.corner);
    }
    // Without relative sizing the side is 100, seen from the position: 1136 - 100 = 1036 and 640 -
    // 100 = 540.
    m_Relay->useRelativeSize = false;
    m_Relay->previewCorner = PreviewCorner::MaxXMaxY;
    m_Relay->previewOffset = {0.0f, 0.0f};
    const MirelEngine::Vector2 fixed = m_Relay->GetPreviewPosition();
    EXPECT_FLOAT_EQ(fixed.x, 1036.0f);
    EXPECT_FLOAT_EQ(fixed.y, 540.0f);
}

TEST_F(PluginEventRelayTest, TouchesConvertToTopLeftAndPerFrameMotion)
{
    // A frame has to pass first so that the delta time is positive; the cases below are built from
    // it.
    Frame();
    MirelEngine::Touch touch{};
    touch.m_Position = {100.0f, 40.0f};
    touch.m_PositionDelta = {3.0f, -6.0f};
    const MirelEngine::Vector2 topLeft = Tarnwell::TouchInputHelpers::ToTopLeftPosition(touch);
    EXPECT_FLOAT_EQ(topLeft.x, 100.0f);
    // Only y is flipped, against the screen height: 640 - 40 = 600.
    EXPECT_FLOAT_EQ(topLeft.y, 600.0f);
    struct Case
    {
        float timeDelta;
        float scale;
    };
    const float frame = MirelEngine::Time::get_deltaTime();
    ASSERT_GT(frame, 0.0f);
    // The motion is multiplied by frame time over touch time, so half a frame gives 2. Zero, NaN
    // and infinity fall back to 1 and leave the motion as it is, while a negative time is still
    // divided and gives -1.
    const Case cases[] = {
        {frame / 2.0f, 2.0f}, {0.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f},
        {std::numeric_limits<float>::infinity(), 1.0f}, {-frame, -1.0f},
    };
    for (const Case& c : cases)
    {
        touch.m_TimeDelta = c.timeDelta;
        const MirelEngine::Vector2 delta = Tarnwell::TouchInputHelpers::FrameScaledDelta(touch);
        EXPECT_NEAR(delta.x, 3.0f * c.scale, 1e-4f) << c.timeDelta;
        // Unlike the position, the motion keeps the sign of its y: -6 stays -6 at scale 1.
        EXPECT_NEAR(delta.y, -6.0f * c.scale, 1e-4f) << c.timeDelta;
    }
}
} // namespace
