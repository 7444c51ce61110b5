// The recorder over the sharing service's stand-in and the service the game talks to: commands
// and their order in the service's journal, the notifications turned into state and events, the
// device check asked once and kept whole, and the service's connection to the provider's
// recorder, without one, and again.
#include "Game/Replay/Video/VideoRecorderProvider.h"
#include "Game/Replay/Video/VideoRecordingService.h"
#include "Game/Replay/Video/VideoRecordingWrapper.h"
#include "Game/Replay/Video/VideoSharingLayer.h"
#include "Platform/Services/ServiceJournal.h"
#include "Platform/Services/VideoCapture.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/SystemInfo.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace video_service_test
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;

// The events a recorder raised, as letters: R ready, N not ready, S started, T stopped, U upload
// completed, F failed.
class EventTrace final : public System::Object
{
    MIREL_CLASS(EventTrace, System::Object, "VideoRecordingServiceTests", "EventTrace")
    std::string trace;
    // One handler serves both directions of the readiness change, so the letter comes from the
    // argument: a report of true leaves R and a report of false leaves N.
    void OnReady(bool ready) { trace += ready ? "R" : "N"; }
    void OnStarted() { trace += "S"; }
    void OnStopped() { trace += "T"; }
    void OnUploaded() { trace += "U"; }
    // The reason text is dropped on purpose: a trace records that a failure was raised and at what
    // point among the other events, not why.
    void OnFailed(Ref<System::String> reason)
    {
        static_cast<void>(reason);
        trace += "F";
    }
    MIREL_METHOD(OnReady)
    MIREL_METHOD(OnStarted)
    MIREL_METHOD(OnStopped)
    MIREL_METHOD(OnUploaded)
    MIREL_METHOD(OnFailed)
};

// Handed to OpenAssemblies by SetUpTestSuite, which runs ahead of the first SetUp, so EventTrace
// is registered by the time SR::New creates one.
void RegisterVideoServiceTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<EventTrace>(image);
}
} // namespace video_service_test

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace Services = Mirel::Services;
using Game::VideoRecorderHandler;
using Game::VideoRecordingService;
using Game::VideoRecordingWrapper;
using Game::VideoSharingLayer;
using SR::Ref;
using video_service_test::EventTrace;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// The service's answers and its journal are reached through free functions and outlive a single
// test, so the fixture sets the answers before a test and puts them back after it.
class VideoRecordingServiceTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite()
    {
        OpenAssemblies("VideoRecordingServiceTests.dll", &video_service_test::RegisterVideoServiceTestClasses);
    }

    // Both answers start as true, so a test sees a supporting service unless it changes them
    // itself. The trace is new for each test, which keeps letters from one test out of the next.
    void SetUp() override
    {
        FrameworkTest::SetUp();
        Services::SetVideoSharingAnswers(true, true);
        m_Trace = SR::New<EventTrace>();
    }

    // The journal is emptied last, so lines written while the base fixture takes the scene down
    // are dropped too and the next test starts with an empty one.
    void TearDown() override
    {
        Services::SetVideoSharingAnswers(false, false);
        FrameworkTest::TearDown();
        Services::TakeJournal();
    }

    // A wrapper (and a service over it through a provider, when asked) on an object woken up.
    Ref<VideoRecordingWrapper> Wrapper(bool withService = false, Ref<SR::ManagedArray<Ref<System::String>>> excluded = nullptr)
    {
        Ref<ME::GameObject> object = MakeGameObject("Recording");
        // The object stays inactive while its components are added, which puts off their waking
        // until the exclusion list and the provider's wrapper are set. Activating it earlier would
        // let them wake with unset fields.
        object->SetActive(false);
        Ref<VideoRecordingWrapper> wrapper = AddScript<VideoRecordingWrapper>(object);
        // A null argument leaves the component's own list alone, while an empty array replaces it.
        // The two are different cases.
        if (!excluded.IsNull())
            wrapper->excludedDeviceModels = excluded;
        if (withService)
        {
            // The provider must hold the wrapper before the object is activated, because the
            // service gets its recorder through it.
            AddScript<Game::VideoRecorderProvider>(object)->wrapper = wrapper;
            m_Service = AddScript<VideoRecordingService>(object);
        }
        object->SetActive(true);
        // Startup has finished by the end of these frames, and what it wrote is thrown away. Lines
        // read later therefore come from the test's own calls; the availability test depends on
        // this, as the log line it looks for must come from its first IsAvailable call.
        Frames(2);
        Services::TakeJournal();
        TakeLog();
        return wrapper;
    }

    // A template because the wrapper and the service share the same event names without this code
    // needing a common type. Listen to one of them per test: the service raises the wrapper's
    // events again, so listening to both would put two letters in the trace for one report.
    template <class Recorder>
    void Listen(const Ref<Recorder>& recorder)
    {
        recorder->add_ReadyForRecordingChanged(
            Game::VideoRecordingWrapper::ReadyHandler::Bind<&EventTrace::OnReady>(m_Trace));
        recorder->add_RecordingStarted(VideoRecorderHandler::Bind<&EventTrace::OnStarted>(m_Trace));
        recorder->add_RecordingStopped(VideoRecorderHandler::Bind<&EventTrace::OnStopped>(m_Trace));
        recorder->add_UploadCompleted(VideoRecorderHandler::Bind<&EventTrace::OnUploaded>(m_Trace));
        recorder->add_RecordingFailed(Game::RecordingFailedHandler::Bind<&EventTrace::OnFailed>(m_Trace));
    }

    // The service's command lines since the last call, without the initialisation's queries.
    static std::vector<std::string> Commands()
    {
        // Taking the journal empties it, so the filtered queries are gone as well and a later look
        // cannot find them. A test that wants to see the queries reads the journal directly
        // instead. Searching backwards from position 0 can match at the start alone, which makes
        // it a prefix test: "VideoSharing.IsSupported(...)" is dropped and
        // "VideoSharing.StartRecording()" is kept.
        std::vector<std::string> commands;
        for (const std::string& line : Services::TakeJournal())
            if (line.rfind("VideoSharing.Is", 0) != 0 && line.rfind("VideoSharing.ExcludeSingleCore", 0) != 0)
                commands.push_back(line);
        return commands;
    }

    Ref<EventTrace> m_Trace;
    // Set by Wrapper(true) and null in tests that ask for the wrapper alone.
    Ref<VideoRecordingService> m_Service;
};

TEST_F(VideoRecordingServiceTest, CommandsFollowTheRecordingStateAndReachTheServiceInOrder)
{
    Ref<VideoRecordingWrapper> wrapper = Wrapper();
    Listen(wrapper);
    // The first command also triggers the device check, so three queries come before
    // StartRecording in the journal. This is why the raw journal is compared here and not the
    // filtered commands.
    wrapper->StartRecording();
    EXPECT_EQ(Services::TakeJournal(), (std::vector<std::string>{"VideoSharing.ExcludeSingleCore(exclude=\"false\")",
                                                                  "VideoSharing.IsRecordingSupported(answer=\"true\")",
                                                                  "VideoSharing.IsSupported(answer=\"true\")",
                                                                  "VideoSharing.StartRecording()"}));
    EXPECT_TRUE(wrapper->IsStopped()) << "the state follows the service's report";
    // The static Notify calls play the service's part: they deliver the reports that a real
    // recording would send back.
    VideoSharingLayer::NotifyRecordingStarted();
    EXPECT_TRUE(wrapper->IsRecording());
    EXPECT_TRUE(wrapper->HasRecording());
    // Already recording, so this sends nothing; the command list below begins with the pause. The
    // pause then changes the state at once, without waiting for a report as a start does.
    wrapper->StartRecording();
    wrapper->PauseRecording();
    EXPECT_TRUE(wrapper->IsPaused());
    // From the paused state the same call sends ResumeRecording instead of StartRecording.
    wrapper->StartRecording();
    EXPECT_TRUE(wrapper->IsPaused()) << "a resume waits for the service's report";
    // A recording that is still open is stopped for sharing: this call accounts for StopRecording
    // and the first ShowSharing in the list below. The call made after the stop report adds just a
    // second ShowSharing.
    wrapper->ShowSharing();
    VideoSharingLayer::NotifyRecordingStopped();
    EXPECT_TRUE(wrapper->IsStopped());
    wrapper->ShowSharing();
    wrapper->SetMetadata(SR::New<Game::VideoMetadata>());
    EXPECT_EQ(Commands(), (std::vector<std::string>{"VideoSharing.PauseRecording()", "VideoSharing.ResumeRecording()",
                                                     "VideoSharing.StopRecording()", "VideoSharing.ShowSharing()",
                                                     "VideoSharing.ShowSharing()",
                                                     "VideoSharing.MergeMetadata(entries=\"0\")"}));
    // One start report and one stop report give one letter each. Pausing, asking to resume,
    // sharing and setting metadata raise no event.
    EXPECT_EQ(m_Trace->trace, "ST");
}

TEST_F(VideoRecordingServiceTest, AnUploadClearsTheRecordingAndItsEndRaisesOnlyUploadCompleted)
{
    Ref<VideoRecordingWrapper> wrapper = Wrapper();
    Listen(wrapper);
    VideoSharingLayer::NotifyRecordingStarted();
    VideoSharingLayer::NotifyRecordingStopped();
    EXPECT_TRUE(wrapper->HasRecording()) << "kept after the stop, for sharing";
    // Drops the "ST" of the two reports above, so the comparisons below see just what the upload
    // raises.
    m_Trace->trace.clear();
    VideoSharingLayer::NotifyUploadStarted(7);
    EXPECT_FALSE(wrapper->HasRecording());
    EXPECT_EQ(m_Trace->trace, "");
    VideoSharingLayer::NotifyUploadCompleted(7);
    EXPECT_EQ(m_Trace->trace, "U");
    // Losing readiness changes the support query as well as raising the event, so N is appended to
    // the U already there.
    VideoSharingLayer::NotifyReadyForRecording(false);
    EXPECT_FALSE(wrapper->IsRecordingSupported());
    EXPECT_EQ(m_Trace->trace, "UN");
}

// The device check runs once; its first answer holds for the component's life, whatever the
// service answers later.
TEST_F(VideoRecordingServiceTest, TheFirstAvailabilityAnswerIsKept)
{
    // Read from the running machine, so the "model listed" case matches on whatever device the
    // test runs.
    const Ref<System::String> model = ME::SystemInfo::get_deviceModel();
    // An empty list gives an array of length zero, not null, so Wrapper does assign it.
    auto list = [](std::vector<Ref<System::String>> entries) {
        Ref<SR::ManagedArray<Ref<System::String>>> array(
            SR::ManagedArray<Ref<System::String>>::New(int32_t(entries.size())));
        for (size_t i = 0; i < entries.size(); ++i)
            (*array)[int32_t(i)] = entries[i];
        return array;
    };
    // The service gives serviceFirst while the component wakes and is first asked, and
    // serviceLater afterwards. The expected value applies to both questions.
    struct Case
    {
        const char* name;
        Ref<SR::ManagedArray<Ref<System::String>>> excluded;
        bool serviceFirst, serviceLater, expected;
        const char* log;
    };
    // The first two rows flip the service in opposite directions, so neither a kept true nor a
    // kept false can pass by luck. In the last two the service stays on, so the list alone
    // decides: a matching model excludes the device, while empty and null entries match nothing.
    const Case cases[] = {
        {"empty list, service off, then on", list({}), false, true, false, VideoRecordingWrapper::kNotExcluded},
        {"empty list, service on, then off", list({}), true, false, true, VideoRecordingWrapper::kNotExcluded},
        {"model listed", list({Text("Other"), model}), true, true, false, VideoRecordingWrapper::kExcludedAfter},
        {"empty and null entries", list({Text(""), nullptr}), true, true, true, VideoRecordingWrapper::kNotExcluded},
    };
    for (const Case& c : cases)
    {
        Services::SetVideoSharingAnswers(c.serviceFirst, c.serviceFirst);
        Ref<VideoRecordingWrapper> wrapper = Wrapper(false, c.excluded);
        EXPECT_EQ(wrapper->IsAvailable(), c.expected) << c.name;
        EXPECT_NE(TakeLog().find(c.log), std::string::npos) << c.name;
        Services::SetVideoSharingAnswers(c.serviceLater, c.serviceLater);
        // Emptied between the two questions, so an empty journal after the second one shows that
        // the kept answer was used and the service was not asked again.
        Services::TakeJournal();
        EXPECT_EQ(wrapper->IsAvailable(), c.expected) << c.name << ", later";
        EXPECT_EQ(Services::TakeJournal(), std::vector<std::string>{}) << c.name << ": asked again";
    }
}

TEST_F(VideoRecordingServiceTest, TheServiceForwardsReRaisesAndReconnectsWithoutDoubleEvents)
{
    Ref<VideoRecordingWrapper> wrapper = Wrapper(true);
    // The service found its recorder while waking, before the explicit Connect calls below.
    ASSERT_EQ(m_Service->get_Current().Get(), static_cast<Game::VideoRecorderBehaviour*>(wrapper.Get()));
    Listen(m_Service);
    m_Service->StopStartedRecording(false);
    EXPECT_EQ(Commands(), std::vector<std::string>{}) << "nothing was started through the service";
    // Connecting again must not add a second set of subscriptions; if it did, the trace below
    // would hold doubled letters instead of "STUR".
    m_Service->Connect();
    m_Service->Connect();
    m_Service->StartRecording();
    // The reports reach the wrapper, whose events the service raises again to the trace.
    VideoSharingLayer::NotifyRecordingStarted();
    EXPECT_TRUE(m_Service->IsRecording());
    VideoSharingLayer::NotifyRecordingStopped();
    VideoSharingLayer::NotifyUploadCompleted(1);
    VideoSharingLayer::NotifyReadyForRecording(true);
    EXPECT_EQ(m_Trace->trace, "STUR");
    // Both calls send StopRecording although the stop was reported above. Neither that report nor
    // a call with false makes the service forget that a recording was started through it.
    m_Service->StopStartedRecording(false);
    m_Service->StopStartedRecording(false);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"VideoSharing.StartRecording()", "VideoSharing.StopRecording()",
                                                     "VideoSharing.StopRecording()"}));
}

// Without a provider the service records nothing: no call reaches anything, the queries answer
// false, and whether it is there at all is the scene's switch.
TEST_F(VideoRecordingServiceTest, WithoutAProviderTheServiceRecordsNothing)
{
    Ref<ME::GameObject> object = MakeGameObject("Service");
    object->SetActive(false);
    Ref<VideoRecordingService> service = AddScript<VideoRecordingService>(object);
    // Set before the object is activated. With no recorder to ask, IsSupported below answers from
    // this switch, while IsAvailable stays false.
    service->available = true;
    object->SetActive(true);
    Frames(2);
    EXPECT_TRUE(service->get_Current().IsNull());
    Services::TakeJournal();
    Listen(service);
    service->StartRecording();
    service->PauseRecording();
    service->StopRecording();
    service->ShowSharing();
    service->SetMetadata(SR::New<Game::VideoMetadata>());
    service->StopStartedRecording(false);
    service->Connect();
    EXPECT_TRUE(service->IsSupported());
    EXPECT_FALSE(service->IsAvailable() || service->IsRecordingSupported() || service->HasRecording() || service->IsRecording() ||
                 service->IsPaused());
    // Stopped is the resting state without a recorder, so this query answers true while the
    // recording and paused queries answer false.
    EXPECT_TRUE(service->IsStopped());
    EXPECT_EQ(Services::TakeJournal(), std::vector<std::string>{});
    EXPECT_EQ(m_Trace->trace, "");
}
} // namespace
