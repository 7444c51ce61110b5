/*
 * Tests the screen manager at two levels: the base class through TestScreen, which records the
 * calls the base makes on its overrides, and ScreenManagerLinux through a fake host reached by
 * callbacks. Requests for a resolution or orientation go in, and the tests check what is stored,
 * what is filled in from the current screen and what arrives at the host. Player settings take a
 * longer path: they are written to a file by a small writer class, read back into a real
 * PlayerSettings and placed in the global manager table, where the screen code finds them. The
 * host callbacks, the settings slot and the screen manager are process-wide, so the fixture resets
 * them after each test.
 */
#include "Runtime/Graphics/ScreenManager.h"

#include "Platform/Host/HostScreen.h"
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/Runtime/Misc/SettingsFileSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// The player settings fields the screen reads, written as the build pipeline writes them.
namespace stored
{
// Used just for writing: the file it produces is read into a PlayerSettings by LoadPlayerSettings.
class ScreenPlayerSettings : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(ScreenPlayerSettings, GlobalGameManager, 129)

public:
    explicit ScreenPlayerSettings(MemoryLabel label) : GlobalGameManager(label) {}

    int32_t defaultScreenOrientation = 4;
    // Indexed in the order of the Transfer calls below: portrait, upside down, landscape right,
    // landscape left. Right comes before left here, whereas among the orientation values landscape
    // left is 3 and landscape right is 4.
    bool autorotate[4] = {true, true, true, true};
};

template <class TransferFunction>
void ScreenPlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The quoted strings are the names given to the stored fields and need not match the C++
    // members, as the autorotate entries show.
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(autorotate[0], "allowedAutorotateToPortrait");
    transfer.Transfer(autorotate[1], "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(autorotate[2], "allowedAutorotateToLandscapeRight");
    transfer.Transfer(autorotate[3], "allowedAutorotateToLandscapeLeft");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(ScreenPlayerSettings)
} // namespace stored

namespace
{
using namespace settings_test;

// A host screen that records what the engine asks of it.
struct FakeHost
{
    int32_t width = 1136;
    int32_t height = 640;
    float dpi = 326.0f;
    bool idleTimer = true;
    int32_t orientation = kLandscapeLeft;
    std::vector<std::pair<int32_t, int32_t>> sizeRequests;
    std::vector<int32_t> orientationRequests;
    int rotationAttempts = 0;

    // The table carries a raw pointer to this object as userData, so the host must neither move
    // nor be destroyed while the callbacks may still be called.
    Mirel::Host::ScreenCallbacks Callbacks()
    {
        Mirel::Host::ScreenCallbacks callbacks;
        callbacks.userData = this;
        // The lambdas capture nothing, which lets them act as plain callbacks; they find their
        // host through the user pointer instead.
        callbacks.getWidth = [](void* user) { return Self(user).width; };
        callbacks.getHeight = [](void* user) { return Self(user).height; };
        callbacks.getDPI = [](void* user) { return Self(user).dpi; };
        callbacks.isIdleTimerEnabled = [](void* user) { return Self(user).idleTimer; };
        callbacks.setIdleTimerEnabled = [](void* user, bool enabled) { Self(user).idleTimer = enabled; };
        callbacks.requestSize = [](void* user, int32_t w, int32_t h) { Self(user).sizeRequests.push_back({w, h}); };
        callbacks.getOrientation = [](void* user) { return Self(user).orientation; };
        callbacks.requestOrientation = [](void* user, int32_t o) { Self(user).orientationRequests.push_back(o); };
        callbacks.attemptRotationToDeviceOrientation = [](void* user) { ++Self(user).rotationAttempts; };
        return callbacks;
    }
    static FakeHost& Self(void* user) { return *static_cast<FakeHost*>(user); }
};

// The base with a fixed 800 x 600 screen, recording the calls its operations make.
class TestScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 800; }
    int32_t GetHeight() const override { return 600; }
    bool SetResolutionImmediate(int32_t width, int32_t height, bool fullscreen, int32_t refreshRate) override
    {
        // Records the completed values before handing them on. The base refuses by returning
        // false, so a test can tell "was called" from "was accepted".
        applied.push_back({width, height, fullscreen, refreshRate});
        return ScreenManager::SetResolutionImmediate(width, height, fullscreen, refreshRate);
    }
    bool CursorDisplayQuery() const override { return query; }
    void ApplyCursorDisplay(bool show) override { cursorDisplays.push_back(show); }
    int32_t GetCursorLockState() const override { return lockState; }
    void SetCursorLockState(int32_t state) override { lockStates.push_back(state); }
    // Sets the protected flag directly, because the base refuses resolution changes and a test
    // still needs to begin in full screen.
    void SetFullscreenFlag(bool fullscreen) { m_IsFullscreen = fullscreen; }

    struct Applied
    {
        int32_t width, height;
        bool fullscreen;
        int32_t refreshRate;
        // Lets a test compare a whole recorded call with its expected values in one EXPECT_EQ.
        bool operator==(const Applied&) const = default;
    };
    std::vector<Applied> applied;
    std::vector<bool> cursorDisplays;
    std::vector<int32_t> lockStates;
    // With these two defaults the cursor counts as visible; a test changes one of them to see it
    // hidden.
    bool query = true;
    int32_t lockState = 0;
};

// Gives each test a fresh fake host that is already registered. m_Callbacks is a member, so the
// address passed to SetScreenCallbacks stays valid until TearDown has withdrawn it.
class ScreenManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Callbacks = m_Host.Callbacks();
        Mirel::Host::SetScreenCallbacks(&m_Callbacks);
    }
    void TearDown() override
    {
        Mirel::Host::SetScreenCallbacks(nullptr);
        // Tests that delete their settings themselves set m_Settings to null, which keeps this
        // block from deleting them a second time.
        if (m_Settings != nullptr)
        {
            // The slot is emptied before the object is deleted, so the manager table does not hold
            // a dangling pointer in between.
            SetGlobalManager(kManagerPlayerSettings, nullptr);
            MIREL_DELETE(m_Settings, kMemBaseObject);
        }
        // May run with no manager present, since releasing twice is allowed;
        // OneProcessWideInstance checks that.
        ReleaseScreenManager();
    }

    // Player settings in slot 0, loaded from a file with these fields.
    void LoadPlayerSettings(int32_t defaultOrientation, std::initializer_list<bool> autorotate)
    {
        // Takes at most four flags, as the loop does not check the index; with fewer, the
        // remaining ones stay true. Call it again only after deleting the previous settings,
        // because m_Settings is overwritten.
        stored::ScreenPlayerSettings data(kMemDefault);
        data.defaultScreenOrientation = defaultOrientation;
        int i = 0;
        for (bool allowed : autorotate)
            data.autorotate[i++] = allowed;
        m_Settings = MIREL_NEW(PlayerSettings, kMemBaseObject, kMemBaseObject);
        // A failed ASSERT leaves just this helper, not the calling test. The object is then not in
        // the slot, but m_Settings already owns it, so TearDown still deletes it.
        ASSERT_EQ(ReadFile(WriteFile(data, false), *m_Settings).result, ReadObjectResult::kRead);
        SetGlobalManager(kManagerPlayerSettings, m_Settings);
    }

    FakeHost m_Host;
    Mirel::Host::ScreenCallbacks m_Callbacks{};
    PlayerSettings* m_Settings = nullptr;
};

TEST_F(ScreenManagerTest, BaseDefaults)
{
    TestScreen screen;
    // For the four requested values, -1 means "not asked for"; 0 is a real value.
    EXPECT_EQ(screen.GetRequestedWidth(), -1);
    EXPECT_EQ(screen.GetRequestedHeight(), -1);
    EXPECT_EQ(screen.GetRequestedFullscreen(), -1);
    EXPECT_EQ(screen.GetRequestedRefreshRate(), -1);
    EXPECT_FALSE(screen.HasPendingResolution());
    EXPECT_TRUE(screen.GetShowCursor());
    EXPECT_FALSE(screen.IsCursorInsideWindow());
    EXPECT_FALSE(screen.IsFullscreen());
    EXPECT_EQ(screen.GetAllowedOrientations(), 0u);
    EXPECT_EQ(screen.GetScreenOrientation(), kPortrait);
    EXPECT_EQ(screen.GetRequestedOrientation(), 0);
    EXPECT_EQ(screen.GetDPI(), 0.0f);
    EXPECT_EQ(screen.GetSleepTimeout(), -1);
    EXPECT_TRUE(screen.GetResolutions().empty());
    EXPECT_EQ(screen.GetCurrentResolution(), (Resolution{800, 600, 0}));
    EXPECT_EQ(screen.GetCurrentRefreshRate(), 0);
    EXPECT_FALSE(screen.IsStereoRendering());
    // The qualified name bypasses the recording override of TestScreen and reaches the base's own
    // answer, which is a refusal. The two calls below are qualified for the same reason.
    EXPECT_FALSE(screen.ScreenManager::SetResolutionImmediate(640, 480, true, 60));
    EXPECT_TRUE(screen.ScreenManager::CursorDisplayQuery());
    EXPECT_EQ(screen.ScreenManager::GetCursorLockState(), 0);

    // The base stores orientations as given.
    screen.RequestOrientation(kLandscapeRight);
    screen.SetScreenOrientation(kPortraitUpsideDown);
    EXPECT_EQ(screen.GetRequestedOrientation(), kLandscapeRight);
    EXPECT_EQ(screen.GetScreenOrientation(), kPortraitUpsideDown);
}

TEST_F(ScreenManagerTest, PendingResolutionsApplyOnceWithTheMissingValuesFromTheScreen)
{
    using Applied = TestScreen::Applied;
    // A value of -1 is taken from the screen: {-1, 720, -1, 30} on a windowed 800 x 600 screen
    // becomes 800 x 720, windowed, at 30. Zeros are kept, so {0, 0, -1, 0} arrives as 0 x 0. For
    // full screen, 1 is on, -1 keeps the current state and a value such as 7 is off.
    struct Case { int32_t width, height, fullscreen, refresh; bool currentlyFullscreen; Applied expected; };
    const Case cases[] = {
        {-1, -1, 1, -1, false, {800, 600, true, 0}},
        {-1, -1, 0, -1, true, {800, 600, false, 0}},
        {-1, -1, 7, -1, true, {800, 600, false, 0}},
        {1024, -1, -1, -1, true, {1024, 600, true, 0}},
        {-1, 720, -1, 30, false, {800, 720, false, 30}},
        {0, 0, -1, 0, false, {0, 0, false, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.height << " " << c.fullscreen << " " << c.refresh);
        // A new screen per case keeps requests and recorded calls from carrying over.
        TestScreen screen;
        screen.SetFullscreenFlag(c.currentlyFullscreen);
        // Nothing pending: nothing is called.
        EXPECT_FALSE(screen.ApplyPendingResolution());
        EXPECT_TRUE(screen.applied.empty());

        screen.RequestResolution(c.width, c.height, c.fullscreen, c.refresh);
        // Returns true because a request was pending and has been passed on, although
        // SetResolutionImmediate itself returned false.
        EXPECT_TRUE(screen.ApplyPendingResolution());
        // ASSERT rather than EXPECT, since the next line indexes the first element.
        ASSERT_EQ(screen.applied.size(), 1u);
        EXPECT_EQ(screen.applied[0], c.expected);
        EXPECT_FALSE(screen.HasPendingResolution());
        EXPECT_EQ(screen.GetRequestedWidth(), -1);
        EXPECT_EQ(screen.GetRequestedFullscreen(), -1);
        // Spent even though the base refused it.
        EXPECT_FALSE(screen.ApplyPendingResolution());
        EXPECT_EQ(screen.applied.size(), 1u);
    }
}

TEST_F(ScreenManagerTest, RerequestCompletesTheRequestAndLeavesItPending)
{
    TestScreen screen;
    screen.SetFullscreenFlag(true);
    // With nothing pending, each of the four values is filled in from the screen: 800, 600, full
    // screen as 1 and a rate of 0. SetResolutionImmediate is not called yet; that waits for
    // ApplyPendingResolution.
    screen.RerequestResolution();
    EXPECT_TRUE(screen.applied.empty());
    EXPECT_EQ(screen.GetRequestedWidth(), 800);
    EXPECT_EQ(screen.GetRequestedHeight(), 600);
    EXPECT_EQ(screen.GetRequestedFullscreen(), 1);
    EXPECT_EQ(screen.GetRequestedRefreshRate(), 0);

    // A request already pending keeps its values; a full-screen value other than 1 becomes off.
    screen.RequestResolution(1280, -1, 7, -1);
    screen.RerequestResolution();
    EXPECT_EQ(screen.GetRequestedWidth(), 1280);
    EXPECT_EQ(screen.GetRequestedHeight(), 600);
    // The screen is still in full screen, so this 0 comes from the 7 in the request and not from
    // the current state.
    EXPECT_EQ(screen.GetRequestedFullscreen(), 0);
    EXPECT_TRUE(screen.ApplyPendingResolution());
    EXPECT_EQ(screen.applied.back(), (TestScreen::Applied{1280, 600, false, 0}));
}

TEST_F(ScreenManagerTest, CursorStateAndTheCursorDisplay)
{
    // A false query or a lock state of 1 hides the cursor, while lock states 0 and 2 leave it
    // shown in these cases. Being outside the window does not hide it: {true, 0, false} still
    // shows.
    struct Case { bool query; int32_t lock; bool inside; bool shown; };
    const Case cases[] = {
        {true, 0, true, true}, {true, 0, false, true}, {true, 1, true, false},
        {false, 0, true, false}, {true, 2, false, true},
    };
    for (const Case& c : cases)
    {
        TestScreen screen;
        // Query and lock state are set first, because SetCursorInsideWindow works out the cursor
        // display during the call.
        screen.query = c.query;
        screen.lockState = c.lock;
        screen.SetCursorInsideWindow(c.inside);
        EXPECT_EQ(screen.IsCursorInsideWindow(), c.inside);
        // A list of one element also proves that the display was applied exactly once.
        EXPECT_EQ(screen.cursorDisplays, std::vector<bool>{c.shown});
    }

    TestScreen screen;
    screen.SetShowCursor(true);
    EXPECT_TRUE(screen.GetShowCursor());
    // Showing the cursor leaves the lock alone; hiding it is what resets the lock.
    EXPECT_TRUE(screen.lockStates.empty());
    // Hiding (the player pausing or shutting down) also unlocks.
    screen.SetShowCursor(false);
    EXPECT_FALSE(screen.GetShowCursor());
    // The braces make a list holding one 0, the unlocked state, not an empty list.
    EXPECT_EQ(screen.lockStates, std::vector<int32_t>{0});
}

TEST_F(ScreenManagerTest, AllowedOrientationsAndTheDefaultOrientation)
{
    TestScreen screen;
    screen.SetAllowedOrientation(kAllowPortrait, true);
    // Repeating an allowed orientation leaves the mask unchanged but still counts as one of the
    // four rotation attempts expected below.
    screen.SetAllowedOrientation(kAllowPortrait, true);
    screen.SetAllowedOrientation(kAllowLandscapeRight, true);
    // The mask has one bit per orientation: portrait is 1 and landscape right is 8, giving 9.
    // Clearing portrait then leaves 8.
    EXPECT_EQ(screen.GetAllowedOrientations(), 9u);
    screen.SetAllowedOrientation(kAllowPortrait, false);
    EXPECT_EQ(screen.GetAllowedOrientations(), 8u);
    EXPECT_FALSE(screen.IsOrientationAllowed(kPortrait));
    EXPECT_TRUE(screen.IsOrientationAllowed(kLandscapeRight));
    // Automatic rotation is a mode and not an orientation with a bit of its own, so it is reported
    // as not allowed even with landscape right still in the mask.
    EXPECT_FALSE(screen.IsOrientationAllowed(kAutoRotation));
    // Every change asks the platform to look at its orientation again.
    EXPECT_EQ(m_Host.rotationAttempts, 4);

    // Setting and orientation are numbered differently: 0, 1, 2, 3 become 1, 2, 4, 3, with the
    // landscape pair swapped. Out-of-range values such as -1 and 5 leave 0. So does 4 on the base,
    // while the Linux screen turns 4 into kAutoRotation, as the start-up test below shows.
    struct Case { int32_t value; int32_t requested; };
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{2, 4}, Case{3, 3}, Case{4, 0}, Case{-1, 0}, Case{5, 0}})
    {
        TestScreen fresh;
        fresh.ApplyDefaultOrientation(c.value);
        EXPECT_EQ(fresh.GetRequestedOrientation(), c.requested) << c.value;
    }
}

TEST_F(ScreenManagerTest, AutorotationSettingsComeFromThePlayerSettings)
{
    // Without player settings nothing is copied.
    TestScreen before;
    before.ApplyAutorotationSettings();
    EXPECT_EQ(before.GetAllowedOrientations(), 0u);
    EXPECT_EQ(m_Host.rotationAttempts, 0);

    // Player-settings order: portrait, upside down, landscape right, landscape left.
    LoadPlayerSettings(4, {false, false, false, true});
    TestScreen screen;
    // Portrait is allowed beforehand to show that applying the settings also clears bits: the file
    // denies portrait, and just landscape left remains.
    screen.SetAllowedOrientation(kAllowPortrait, true);
    screen.ApplyAutorotationSettings();
    EXPECT_EQ(screen.GetAllowedOrientations(), uint32_t(kAllowLandscapeLeft));
    // Takes the first settings out of the slot and deletes them before the next load overwrites
    // m_Settings, which would otherwise leak them.
    SetGlobalManager(kManagerPlayerSettings, nullptr);
    MIREL_DELETE(m_Settings, kMemBaseObject);
    m_Settings = nullptr;

    LoadPlayerSettings(4, {true, false, true, false});
    screen.ApplyAutorotationSettings();
    EXPECT_EQ(screen.GetAllowedOrientations(), uint32_t(kAllowPortrait | kAllowLandscapeRight));
}

TEST_F(ScreenManagerTest, OneProcessWideInstance)
{
    // Holds because TearDown releases the manager after each test.
    EXPECT_EQ(GetScreenManager(), nullptr);
    CreateScreenManager();
    ScreenManager* screen = GetScreenManager();
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(dynamic_cast<ScreenManagerLinux*>(screen), nullptr);
    // A second create keeps the existing instance, so pointers already handed out stay valid.
    CreateScreenManager();
    EXPECT_EQ(GetScreenManager(), screen);
    ReleaseScreenManager();
    EXPECT_EQ(GetScreenManager(), nullptr);
    // Releasing when there is no manager must do nothing, which TearDown relies on.
    ReleaseScreenManager();
}

TEST_F(ScreenManagerTest, LinuxScreenTakesTheDeviceFactsFromTheHost)
{
    ScreenManagerLinux screen;
    EXPECT_EQ(screen.GetWidth(), 1136);
    EXPECT_EQ(screen.GetHeight(), 640);
    EXPECT_EQ(screen.GetDPI(), 326.0f);
    // The fake host supplies no refresh rate, so the 60 comes from the Linux screen itself; the
    // base reports 0.
    EXPECT_EQ(screen.GetCurrentResolution(), (Resolution{1136, 640, 60}));
    EXPECT_EQ(screen.GetCurrentRefreshRate(), 60);
    // Changing the host shows that the size is asked for on each read and not cached, as long as
    // no shell report has set one.
    m_Host.width = 2048;
    EXPECT_EQ(screen.GetWidth(), 2048);

    // The Linux screen keeps no timeout of its own. Setting -1 turns the host's idle timer off and
    // the other values turn it on; reading gives -1 for off and 15 for on. Setting 30 therefore
    // reads back as 15.
    struct SleepCase { int32_t set; bool idleTimer; int32_t timeout; };
    for (const SleepCase& c : {SleepCase{-1, false, -1}, SleepCase{0, true, 15}, SleepCase{30, true, 15},
                               SleepCase{-2, true, 15}})
    {
        // Starts from the opposite state, so the expected value can appear only if SetSleepTimeout
        // writes it.
        m_Host.idleTimer = !c.idleTimer;
        screen.SetSleepTimeout(c.set);
        EXPECT_EQ(m_Host.idleTimer, c.idleTimer) << c.set;
        EXPECT_EQ(screen.GetSleepTimeout(), c.timeout) << c.set;
    }

    // The host owns the orientation: requests go to it, reads come from it, writes are refused.
    screen.RequestOrientation(kPortrait);
    EXPECT_EQ(screen.GetRequestedOrientation(), kPortrait);
    EXPECT_EQ(m_Host.orientationRequests, std::vector<int32_t>{kPortrait});
    m_Host.orientation = kPortraitUpsideDown;
    EXPECT_EQ(screen.GetScreenOrientation(), kPortraitUpsideDown);
    // Capture begins just before the refused write, so the text compared below holds that one
    // message.
    const LogCapture log;
    screen.SetScreenOrientation(kLandscapeLeft);
    EXPECT_EQ(log.Text(), "DO NOT CALL ScreenManagerLinux::SetScreenOrientation\n");
    EXPECT_EQ(screen.GetScreenOrientation(), kPortraitUpsideDown);
}

TEST_F(ScreenManagerTest, LinuxResolutionRequestsReachTheHostInTheOrientationsOrder)
{
    // The requested orientation decides which side goes first: portrait with 1024 x 768 reaches
    // the host as 768 x 1024, while landscape left turns 768 x 1024 into 1024 x 768. A size
    // already in the right order passes through unchanged.
    struct Case { int32_t requested; int32_t current; int32_t width, height; std::pair<int32_t, int32_t> host; };
    // kAutoRotation and kOrientationUnknown must stay distinct: with the device in portrait, 1024
    // x 768 is swapped for the first and left as given for the second.
    const Case cases[] = {
        {kPortrait, kLandscapeLeft, 1024, 768, {768, 1024}},
        {kPortraitUpsideDown, kPortrait, 768, 1024, {768, 1024}},
        {kLandscapeLeft, kPortrait, 768, 1024, {1024, 768}},
        {kLandscapeRight, kPortrait, 1024, 768, {1024, 768}},
        // Automatic rotation: the current orientation decides.
        {kAutoRotation, kPortrait, 1024, 768, {768, 1024}},
        {kAutoRotation, kLandscapeRight, 768, 1024, {1024, 768}},
        {kAutoRotation, kLandscapeRight, 1024, 768, {1024, 768}},
        // No orientation requested yet, and squares: as given.
        {kOrientationUnknown, kPortrait, 1024, 768, {1024, 768}},
        {kPortrait, kPortrait, 500, 500, {500, 500}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.requested << " " << c.current << " " << c.width << "x" << c.height);
        // A local host replaces the fixture's for this case, so its list of size requests starts
        // empty.
        FakeHost host;
        host.orientation = c.current;
        const Mirel::Host::ScreenCallbacks callbacks = host.Callbacks();
        Mirel::Host::SetScreenCallbacks(&callbacks);
        ScreenManagerLinux screen;
        // kOrientationUnknown stands for never having asked, so the call is left out instead of
        // passing that value.
        if (c.requested != kOrientationUnknown)
            screen.RequestOrientation(c.requested);
        // The host hears of the size during this call, before ApplyPendingResolution runs.
        screen.RequestResolution(c.width, c.height, 1, 60);
        EXPECT_EQ(host.sizeRequests, (std::vector<std::pair<int32_t, int32_t>>{c.host}));
        // The pending request itself keeps the values as asked.
        EXPECT_EQ(screen.GetRequestedWidth(), c.width);
        EXPECT_EQ(screen.GetRequestedHeight(), c.height);
        EXPECT_TRUE(screen.ApplyPendingResolution());
        EXPECT_FALSE(screen.HasPendingResolution());
        // Unlike the base, the Linux screen accepts an immediate change.
        EXPECT_TRUE(screen.SetResolutionImmediate(1, 1, false, 60));
    }
}

// The shell's view reports its size: the orientation is corrected to the size's shape unless a
// fixed orientation is requested, and a script's request decides the size the engine renders at.
TEST_F(ScreenManagerTest, LinuxShellReportsSetTheCurrentSizeAndOrientation)
{
    // When shape and report disagree, portrait pairs with landscape left and upside down with
    // landscape right. A wide 2048 x 1536 reported as portrait thus becomes landscape left, and a
    // tall 1536 x 2048 reported as landscape right becomes portrait.
    struct Case { int32_t requested; int32_t width, height, reported; int32_t current; };
    const Case cases[] = {
        {kAutoRotation, 2048, 1536, kPortrait, kLandscapeLeft},
        {kAutoRotation, 2048, 1536, kPortraitUpsideDown, kLandscapeRight},
        {kAutoRotation, 1536, 2048, kLandscapeRight, kPortrait},
        {kAutoRotation, 1536, 2048, kLandscapeLeft, kPortraitUpsideDown},
        {kAutoRotation, 1536, 2048, kPortrait, kPortrait},
        // A fixed request replaces what the shell reports; no request keeps the corrected report.
        {kLandscapeRight, 1536, 2048, kPortrait, kLandscapeRight},
        {kOrientationUnknown, 2048, 1536, kPortrait, kLandscapeLeft},
        // Orientation 0 changes nothing else.
        {kAutoRotation, 2048, 1536, kOrientationUnknown, kOrientationUnknown},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.requested << " " << c.width << "x" << c.height << " " << c.reported);
        ScreenManagerLinux screen;
        if (c.requested != kOrientationUnknown)
            screen.RequestOrientation(c.requested);
        // The return value is the orientation after correction, which can differ from the one
        // reported.
        EXPECT_EQ(screen.SetScreenSizeFromShell(c.width, c.height, c.reported), c.current);
        EXPECT_EQ(screen.IsAutoRotationRequested(), c.requested == kAutoRotation);
        // A report without an orientation is dropped whole, size included: the width is still the
        // host's 1136, not 2048.
        if (c.current == kOrientationUnknown)
        {
            // The host still answers.
            EXPECT_EQ(screen.GetWidth(), m_Host.width);
            continue;
        }
        EXPECT_EQ(screen.GetScreenOrientation(), c.current);
        // The size is taken as reported even where a fixed request overrides the orientation:
        // landscape right keeps 1536 x 2048.
        EXPECT_EQ(screen.GetWidth(), c.width);
        EXPECT_EQ(screen.GetHeight(), c.height);
        // The shell gets a concrete orientation while rotation is automatic, namely the current
        // one. Otherwise it gets the request itself, which is kOrientationUnknown when none was
        // made.
        EXPECT_EQ(screen.GetRequestedOrientationForShell(), c.requested == kAutoRotation ? c.current : c.requested);
    }

    // A landscape request made in portrait is kept in portrait order, and the next report renders
    // at it; the shell's rebuilt surface then sets the size.
    ScreenManagerLinux screen;
    screen.RequestOrientation(kPortrait);
    screen.SetScreenSizeFromShell(1536, 2048, kPortrait);
    screen.RequestResolution(1024, 768, 1, 60);
    int32_t width = 0, height = 0;
    screen.GetSizeForShell(&width, &height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(768, 1024));
    // The request does not change the rendered size by itself; the width stays at 1536 until the
    // shell reports again.
    EXPECT_EQ(screen.GetWidth(), 1536);
    // The same 1536 x 2048 report now yields 768 x 1024, because the pending script request takes
    // precedence over the reported size.
    screen.SetScreenSizeFromShell(1536, 2048, kPortrait);
    EXPECT_EQ(std::make_pair(screen.GetWidth(), screen.GetHeight()), std::make_pair(768, 1024));
    // Turning to landscape turns the request with it.
    screen.RequestOrientation(kLandscapeLeft);
    screen.GetSizeForShell(&width, &height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(1024, 768));
    // Sets the size directly, without an orientation and without another shell report.
    screen.SetCurrentSize(1024, 768);
    EXPECT_EQ(std::make_pair(screen.GetWidth(), screen.GetHeight()), std::make_pair(1024, 768));
}

TEST_F(ScreenManagerTest, StartUpCopiesThePlayerSettingsOrientations)
{
    // Nothing without a screen manager or without player settings.
    ApplyPlayerSettingsToScreen();
    // The first call ran without a manager, the next one has a manager but no settings. Both must
    // return quietly, and the mask stays 0.
    CreateScreenManager();
    ApplyPlayerSettingsToScreen();
    EXPECT_EQ(GetScreenManager()->GetAllowedOrientations(), 0u);
    ReleaseScreenManager();

    // Values outside the known settings, such as 9 and -1, request nothing: the orientation stays
    // unknown and the host receives no call.
    struct Case { int32_t defaultOrientation; int32_t requested; };
    for (const Case& c : {Case{4, kAutoRotation}, Case{0, kPortrait}, Case{1, kPortraitUpsideDown},
                          Case{2, kLandscapeRight}, Case{3, kLandscapeLeft}, Case{9, kOrientationUnknown},
                          Case{-1, kOrientationUnknown}})
    {
        SCOPED_TRACE(c.defaultOrientation);
        LoadPlayerSettings(c.defaultOrientation, {false, true, false, true});
        // A new manager per case, so an orientation requested by the previous case cannot satisfy
        // this one.
        CreateScreenManager();
        // The host is shared by the cases, so its list is emptied for the count below to cover
        // this case alone.
        m_Host.orientationRequests.clear();
        ApplyPlayerSettingsToScreen();
        ScreenManager& screen = *GetScreenManager();
        // The flags {false, true, false, true} follow the settings order, so they allow upside
        // down and landscape left whatever the default orientation is.
        EXPECT_EQ(screen.GetAllowedOrientations(), uint32_t(kAllowPortraitUpsideDown | kAllowLandscapeLeft));
        EXPECT_EQ(screen.GetRequestedOrientation(), c.requested);
        EXPECT_EQ(m_Host.orientationRequests.size(), c.requested == kOrientationUnknown ? 0u : 1u);
        ReleaseScreenManager();
        // The settings go in the same order as in TearDown, slot first and object second, and the
        // null pointer keeps TearDown from deleting them again after the last case.
        SetGlobalManager(kManagerPlayerSettings, nullptr);
        MIREL_DELETE(m_Settings, kMemBaseObject);
        m_Settings = nullptr;
    }
}
} // namespace
