/*
 * Drives the social network wrapper through login, photo upload, link share, invites and friend
 * requests against a scripted service, and times the toggle view that gets the wrapper injected.
 * The usual run sets a script of answers, starts an operation and steps frames, because answers
 * wait in a queue until they are sent on as script messages. Results are read from the service's
 * journal of requests and from the names the callbacks leave in the fixture's list. The SDK layer
 * and the service keep static state, so it is reset between runs, and taking the journal or the
 * log also empties it.
 */
#include "Game/Online/Invites/DelayedToggleView.h"
#include "Game/Online/Invites/SocialNetworkWrapper.h"
#include "Platform/Services/ServiceAnswers.h"
#include "Platform/Services/ServiceJournal.h"
#include "Platform/Services/SocialNetworkStandIn.h"
#include "Runtime/Mono/Messages/ScriptMessageQueue.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace Services = Mirel::Services;
using Game::Online::SocialNetworkResult;
using Game::Online::SocialNetworkSdk;
using Game::Online::SocialNetworkTextList;
using SR::Ref;
using Tarnwell::FriendRequestSender;
using Tarnwell::SocialAction;
using Tarnwell::SocialNetworkWrapper;

constexpr const char* kAppId = "4242424242";
constexpr const char* kClientToken = "c0ffee-client-token";

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// What the callbacks of one run saw, in order.
struct Seen
{
    std::vector<std::string> calls;
};

class SocialNetworkTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    // Answers left over from before are dropped first, so none can reach the new wrapper. The
    // wrapper gets its settings before its first frame, and the journal and log are emptied last,
    // so a test sees just what it causes itself.
    void SetUp() override
    {
        FrameworkTest::SetUp();
        Services::DiscardWaitingAnswers();
        Services::ResetSocialNetworkStandIn();
        SocialNetworkSdk::Reset();
        m_Wrapper = AddScript<SocialNetworkWrapper>(MakeGameObject("Social"));
        m_Wrapper->appId = Text(kAppId);
        m_Wrapper->clientToken = Text(kClientToken);
        m_Wrapper->isSingleton = true;
        Frame();
        Services::TakeJournal();
        TakeLog();
    }
    void TearDown() override
    {
        // Waiting answers go before the wrapper does: the callbacks hold a plain pointer into this
        // fixture and must not run once it is gone.
        Services::DiscardWaitingAnswers();
        SocialNetworkSdk::Reset();
        m_Wrapper = nullptr;
        FrameworkTest::TearDown();
    }

    void Script(void (*change)(Services::SocialNetworkScript&))
    {
        Services::SocialNetworkScript script;
        change(script);
        Services::SetSocialNetworkScript(script);
    }
    // Frames in which the stand-in's answers reach the SDK layer.
    void ServiceFrames(int count = 8)
    {
        for (int i = 0; i < count; ++i)
        {
            // The order carries an answer through in one turn: the service queues its messages,
            // the queue is sent to the scripts, and the game frame then runs on the new state. An
            // upload from a cold start needs four requests in a row, initialise, log in, read the
            // profile and upload, so the default of eight turns leaves room for the whole chain.
            Services::AdvanceServiceFrame(&QueueScriptMessage);
            SendMessage(GetScriptMessageQueue());
            Frame();
        }
    }
    // The operations of the journal's lines, in order.
    static std::vector<std::string> Operations(const std::vector<std::string>& lines)
    {
        std::vector<std::string> operations;
        // Cuts a line at its first bracket, so "Social.LogIn(...)" gives "Social.LogIn". A line
        // without a bracket is kept whole, as find then answers npos and substr takes everything.
        for (const std::string& line : lines)
            operations.push_back(line.substr(0, line.find('(')));
        return operations;
    }

    Ref<Tarnwell::SocialShareCallback> Success(const char* name)
    {
        // The lambda keeps a pointer to the fixture's list and the bare name pointer, so the name
        // has to be a string literal or live as long as the callback.
        Seen* seen = &m_Seen;
        return Ref<Tarnwell::SocialShareCallback>(Tarnwell::SocialShareCallback::FromLambda(
            [seen, name](Ref<System::String> error, Ref<System::String>) {
                // An error passed to the success callback would be noted as "success+error", so a
                // comparison with plain "success" also proves that the error was null.
                seen->calls.push_back(std::string(name) + (error.IsNull() ? "" : "+error"));
            }));
    }
    Ref<SocialAction> Note(const char* name)
    {
        Seen* seen = &m_Seen;
        return Ref<SocialAction>(SocialAction::FromLambda([seen, name]() { seen->calls.push_back(name); }));
    }
    // The size of 64 comes back in the journal as bytes="64", where the upload test looks for it.
    Ref<Tarnwell::SocialBytes> Image() { return Ref<Tarnwell::SocialBytes>(Tarnwell::SocialBytes::New(64)); }

    Ref<SocialNetworkWrapper> m_Wrapper;
    Seen m_Seen;
};

using Lines = std::vector<std::string>;

TEST_F(SocialNetworkTest, LoginBeforeInitialisationInitialisesThenLogsInOnceAlsoWhenAnsweredTwice)
{
    // With 2, the service gives its answers twice. The journal has to stay the same: a repeated
    // initialise answer must not start a second login, nor a repeated login answer a second
    // profile request.
    for (int answers : {1, 2})
    {
        SCOPED_TRACE(answers);
        SocialNetworkSdk::Reset();
        Services::SetSocialNetworkScript(Services::SocialNetworkScript{.answers = answers});
        m_Wrapper->Login();
        ServiceFrames();
        EXPECT_EQ(Operations(Services::TakeJournal()),
                  (Lines{"Social.Initialize", "Social.LogIn", "Social.GraphRequest"}));
        // The name arrives with the graph request that follows the login, so it also shows that
        // the profile's answer was taken in.
        EXPECT_EQ(m_Wrapper->get_UserName()->ToUTF8(), "Ada Builder");
        EXPECT_FALSE(m_Wrapper->get_IsInitialising());
    }
}

TEST_F(SocialNetworkTest, WithoutTheSceneSettingsNothingStarts)
{
    // The cast gives both list elements one type; with a bare nullptr the loop's list could not be
    // deduced.
    for (const char* token : {"", static_cast<const char*>(nullptr)})
    {
        // The null case clears the field itself instead of building a string from a null pointer.
        m_Wrapper->clientToken = token == nullptr ? nullptr : Text(token);
        m_Wrapper->Login();
        ServiceFrames();
        // An empty journal means that not even the initialise request went out; the refusal shows
        // in the log alone.
        EXPECT_TRUE(Services::TakeJournal().empty());
        EXPECT_NE(TakeLog().find(SocialNetworkWrapper::kNoSettingsLine), std::string::npos);
        EXPECT_FALSE(SocialNetworkWrapper::IsInitialized());
    }
}

TEST_F(SocialNetworkTest, UploadWhileLoggedOutLogsInReadsTheProfileUploadsAndSucceedsOnce)
{
    for (int answers : {1, 2})
    {
        SCOPED_TRACE(answers);
        SocialNetworkSdk::Reset();
        Services::SetSocialNetworkScript(Services::SocialNetworkScript{.answers = answers});
        m_Seen.calls.clear();
        m_Wrapper->UploadPhoto(Image(), Text("My bridge"), Success("success"), Note("failure"));
        ServiceFrames();
        const Lines journal = Services::TakeJournal();
        // The two graph requests differ in purpose: the first reads the profile after the login,
        // the second carries the photo. That is why the details are checked on journal[3].
        EXPECT_EQ(Operations(journal),
                  (Lines{"Social.Initialize", "Social.LogIn", "Social.GraphRequest", "Social.GraphRequest"}));
        // An assert, because the checks below index the fourth line and would read past the end of
        // a shorter journal.
        ASSERT_EQ(journal.size(), 4u);
        EXPECT_NE(journal[3].find(Services::kSocialNetworkPhotoPath), std::string::npos) << journal[3];
        EXPECT_NE(journal[3].find("captionField=\"message\", caption=\"My bridge\", imageField=\"source\", "
                                  "fileName=\"bridge.png\", bytes=\"64\""),
                  std::string::npos)
            << journal[3];
        EXPECT_EQ(m_Seen.calls, Lines{"success"});
    }
}

TEST_F(SocialNetworkTest, AFailedOperationCallsItsFailureOnceAndTheNextStartsClean)
{
    // All three scripts answer twice, so a failure handled once per answer would be noted twice.
    // In the "login refused" case the share itself is never at fault: the refused login has to end
    // it through the same failure callback.
    struct Case
    {
        const char* name;
        Services::SocialNetworkScript script;
        bool share;
    } const cases[] = {
        {"share error", {.shareError = "(#200) The user hasn't authorised the application.", .answers = 2}, true},
        {"upload error", {.uploadError = "(#324) Requires upload file.", .answers = 2}, false},
        {"login refused", {.logsIn = false, .answers = 2}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SocialNetworkSdk::Reset();
        Services::SetSocialNetworkScript(c.script);
        m_Seen.calls.clear();
        if (c.share)
            m_Wrapper->ShareLink(Text("A bridge"), Text("https://example.org/bridge"), Text("Bridge"),
                                 Text("https://example.org/bridge.png"), Text("Caption"), Success("success"),
                                 Note("failure"));
        else
            m_Wrapper->UploadPhoto(Image(), Text("My bridge"), Success("success"), Note("failure"));
        ServiceFrames();
        EXPECT_EQ(m_Seen.calls, Lines{"failure"});

        // The second half repeats a share with a script that succeeds. Callbacks left pending by
        // the failed operation, or by its second answer, would add a stray "failure" to the list.
        Services::SetSocialNetworkScript(Services::SocialNetworkScript{});
        SocialNetworkSdk::Reset();
        m_Seen.calls.clear();
        m_Wrapper->ShareLink(Text("A bridge"), Text("https://example.org/bridge"), Text("Bridge"),
                             Text("https://example.org/bridge.png"), Text("Caption"), Success("success"),
                             Note("failure"));
        ServiceFrames();
        EXPECT_EQ(m_Seen.calls, Lines{"success"});
    }
}

// A result handed in twice, as an SDK that calls its handler again would: the callbacks ran once.
TEST_F(SocialNetworkTest, AResultDeliveredTwiceRunsNoCallbackAgain)
{
    Ref<SocialNetworkResult> ok = SR::New<SocialNetworkResult>();
    ok->RawResult = Text("{\"id\":\"1\"}");
    // The two results differ in what they carry: this one has an Error and takes the failure path,
    // the other just a RawResult and takes the success path.
    Ref<SocialNetworkResult> failed = SR::New<SocialNetworkResult>();
    failed->Error = Text("(#1) An unknown error occurred");
    for (Ref<SocialNetworkResult> result : {ok, failed})
    {
        m_Seen.calls.clear();
        m_Wrapper->UploadPhoto(Image(), Text("My bridge"), Success("upload success"), Note("upload failure"));
        // The result is handed to the handler directly, with no service frames in between, so the
        // number of deliveries is exactly two. The first must use up the stored callbacks, leaving
        // the second with nothing to run.
        m_Wrapper->OnPhotoResult(result);
        m_Wrapper->OnPhotoResult(result);
        m_Wrapper->ShareLink(Text("d"), Text("l"), Text("n"), Text("p"), Text("c"), Success("share success"),
                             Note("share failure"));
        m_Wrapper->OnShareResult(result);
        m_Wrapper->OnShareResult(result);
        // Both operations are over by now, so a login answer must find no callback to run, whether
        // it succeeded or failed.
        m_Wrapper->OnLoginResult(result);
        if (result.Get() == ok.Get())
            EXPECT_EQ(m_Seen.calls, (Lines{"upload success", "share success"}));
        else
            EXPECT_EQ(m_Seen.calls, (Lines{"upload failure", "share failure"}));
    }
    // The uploads and shares above also went through the wrapper's normal start, so answers may
    // still wait for operations this test has already ended.
    Services::DiscardWaitingAnswers();
}

TEST_F(SocialNetworkTest, InviteBeforeInitialisationRequestsOnceInitialisedAndRunsOnlyItsOutcome)
{
    struct Case
    {
        const char* name;
        Services::SocialNetworkScript script;
        const char* outcome;
    } const cases[] = {
        {"cancelled", {.requestCancelled = true, .answers = 2}, "cancel"},
        {"sent", {.answers = 2}, "success 100000000000002"},
        {"error", {.requestError = "(#4201) Dialog closed", .answers = 2}, "error (#4201) Dialog closed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SocialNetworkSdk::Reset();
        Services::SetSocialNetworkScript(c.script);
        Services::TakeJournal();
        m_Seen.calls.clear();
        Seen* seen = &m_Seen;
        m_Wrapper->InviteFriends(
            Text("Build with me"),
            Ref<Tarnwell::SocialRecipientsCallback>(Tarnwell::SocialRecipientsCallback::FromLambda(
                [seen](Ref<SocialNetworkTextList> to) {
                    // Joins the recipients to the word, so that one recipient gives "success
                    // 100000000000002" and an empty list would give "success" alone.
                    std::string line = "success";
                    for (int32_t i = 0; i < to->get_Count(); ++i)
                        line += " " + to->get_Item(i)->ToUTF8();
                    seen->calls.push_back(line);
                })),
            Note("cancel"),
            Ref<Tarnwell::SocialErrorCallback>(Tarnwell::SocialErrorCallback::FromLambda(
                [seen](Ref<System::String> error) { seen->calls.push_back("error " + error->ToUTF8()); })));
        ServiceFrames();
        EXPECT_EQ(Operations(Services::TakeJournal()), (Lines{"Social.Initialize", "Social.AppRequest"}));
        EXPECT_EQ(m_Seen.calls, Lines{c.outcome});
    }
}

TEST_F(SocialNetworkTest, FriendRequestsNeedALoginAndRecipients)
{
    Seen* seen = &m_Seen;
    Ref<Tarnwell::SocialRequestCallback> onSuccess(Tarnwell::SocialRequestCallback::FromLambda(
        [seen](Ref<System::String> id, Ref<SocialNetworkTextList> to) {
            seen->calls.push_back("success " + id->ToUTF8() + " " + std::to_string(to->get_Count()));
        }));

    // Logged out without a login action: an error, and nothing is requested.
    Ref<FriendRequestSender> unable = FriendRequestSender::New(nullptr);
    unable->Send(onSuccess, Note("failure"));
    // Two turns are enough here, as no request goes out whose answer would have to be awaited.
    ServiceFrames(2);
    EXPECT_NE(TakeLog().find(FriendRequestSender::kNoLoginLine), std::string::npos);
    EXPECT_TRUE(Services::TakeJournal().empty());

    struct Case
    {
        const char* name;
        std::vector<std::string> recipients;
        const char* outcome;
    } const cases[] = {
        {"two recipients", {"100000000000002", "100000000000003"}, "success 900000000000001 2"},
        {"no recipient", {}, "failure"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Services::SocialNetworkScript script;
        script.recipients = c.recipients;
        Services::SetSocialNetworkScript(script);
        SocialNetworkSdk::Reset();
        m_Seen.calls.clear();
        m_Wrapper->Login();
        ServiceFrames();
        // Stops here if the login did not come through; Send would otherwise take the logged-out
        // path checked above and say nothing about recipients.
        ASSERT_TRUE(SocialNetworkSdk::get_IsLoggedIn());
        FriendRequestSender::New(nullptr)->Send(onSuccess, Note("failure"));
        ServiceFrames();
        EXPECT_EQ(m_Seen.calls, Lines{c.outcome});
    }
}

TEST_F(SocialNetworkTest, TheJournalHoldsNoTokenOrUserIdInClear)
{
    // A default script, the same as the one in force since SetUp, so its access token and user id
    // are the values the calls below really carry.
    const Services::SocialNetworkScript script;
    m_Wrapper->UploadPhoto(Image(), Text("My bridge"), Success("success"), Note("failure"));
    ServiceFrames();
    m_Wrapper->ShareLink(Text("A bridge"), Text("https://example.org/bridge"), Text("Bridge"),
                         Text("https://example.org/bridge.png"), Text("Caption"), Success("success"), Note("failure"));
    ServiceFrames();
    // Destroying the wrapper's object logs out, which adds the final Social.LogOut line. It has to
    // happen before the journal is taken.
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(m_Wrapper->get_gameObject().Get()), false);
    const Lines journal = Services::TakeJournal();
    // Initialise and login appear once although two operations ran: the share finds the session of
    // the upload still open and goes straight to Social.FeedShare.
    EXPECT_EQ(Operations(journal), (Lines{"Social.Initialize", "Social.LogIn", "Social.GraphRequest",
                                          "Social.GraphRequest", "Social.FeedShare", "Social.LogOut"}));
    EXPECT_EQ(m_Seen.calls, (Lines{"success", "success"}));
    for (const std::string& line : journal)
        for (const std::string& secret : {std::string(kClientToken), script.accessToken, script.userId})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    // The marker in the initialise line shows that the value was replaced, not merely left out of
    // the journal.
    EXPECT_NE(journal[0].find(Services::kRedactedText), std::string::npos) << journal[0];
    EXPECT_EQ(TakeLog().find(kClientToken), std::string::npos);
}

// The frames until the view is shown, a toggle asked for after it was injected; -1 for none in
// two seconds of frames.
TEST_F(SocialNetworkTest, DelayedToggleViewShowsAfterItsDelayInRealTime)
{
    // Two seconds are 120 frames, so 60 make a second. The 11 to 14 frames of the first case fit a
    // base delay of 0.2 s, or 12 frames; 0.1 s more makes 18, and -0.2 s leaves no wait beyond a
    // frame or so. The half time scale proves real time: in scaled time the first wait would take
    // about 24 frames. Bounds of -1 mark the held view, which must not show at all.
    struct Case
    {
        float extraDelay;
        float timeScale;
        bool hold;
        int fewest;
        int most;
    } const cases[] = {
        {0.0f, 0.5f, false, 11, 14},
        {0.1f, 1.0f, false, 18, 21},
        {-0.2f, 1.0f, false, 1, 3},
        {0.0f, 1.0f, true, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.extraDelay << " " << c.timeScale << " " << c.hold);
        Ref<Tarnwell::DelayedToggleView> view = AddScript<Tarnwell::DelayedToggleView>(MakeGameObject("Toggle"));
        view->extraDelay = c.extraDelay;
        view->hold = c.hold;
        // The service is injected during the first frames, and the toggle is asked for after that,
        // so the frames counted below hold the delay alone.
        Frames(2);
        ASSERT_EQ(view->service.Get(), m_Wrapper.Get());
        m_Time->SetTimeScale(c.timeScale);
        view->ToggleAfterDelay(true);
        int frames = 0;
        while (!view->shown && frames < 120)
        {
            Frame();
            ++frames;
        }
        // Restored before the checks, so the next case sets up its view at normal speed.
        m_Time->SetTimeScale(1.0f);
        if (c.fewest < 0)
            EXPECT_FALSE(view->shown);
        else
        {
            EXPECT_GE(frames, c.fewest);
            EXPECT_LE(frames, c.most);
        }
    }
}

// Disabled while it waits, the view starts its wait again from the beginning when it is enabled.
TEST_F(SocialNetworkTest, DelayedToggleViewWaitsAgainAfterItIsEnabledAgain)
{
    Ref<MirelEngine::GameObject> object = MakeGameObject("Toggle");
    Ref<Tarnwell::DelayedToggleView> view = AddScript<Tarnwell::DelayedToggleView>(object);
    Frames(2);
    // Set by hand to stand for a view already on screen. Asking to hide clears it at once, while
    // hidden follows after the delay.
    view->shown = true;
    view->ToggleAfterDelay(false);
    EXPECT_FALSE(view->shown);
    // Eight frames use up part of a wait of about 12, so the view is switched off in the middle of
    // it.
    Frames(8);
    object->SetActive(false);
    // Thirty frames are longer than the whole delay, so hidden staying false shows that the wait
    // does not run on while the object is inactive.
    Frames(30);
    EXPECT_FALSE(view->hidden);
    object->SetActive(true);
    int frames = 0;
    while (!view->hidden && frames < 120)
    {
        Frame();
        ++frames;
    }
    // A wait that resumed would need about 4 more frames after the 8 already spent. At least 12
    // shows that it began again in full.
    EXPECT_GE(frames, 12);
    EXPECT_LE(frames, 15);
}
} // namespace
