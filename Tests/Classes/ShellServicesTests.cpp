// The engine's side of the shell's services, over the real engine and shell: the scripts'
// keyboard, the web view, opening URLs and the device facts.
#include "Classes/UI/Keyboard.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Player/WebViewController.h"
#include "Runtime/PlayerHost/Boundary/HostInterface.h"
#include "Runtime/PlayerHost/ShellServices.h"
#include "Runtime/PlayerHost/TouchScreenKeyboard.h"

#include "Platform/Host/OpenURL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Mirel::Host;

namespace
{

// Counts show notifications. It is registered by address, so a test has to unregister it before it
// goes out of scope.
class KeyboardShowCounter : public KeyboardObserver
{
public:
    void KeyboardDidShow(const Rect&) override { ++shows; }
    int shows = 0;
};

// Both constructors run before the pending request is applied, so the two requests must collapse
// into one show, and the later keyboard's text is the one that remains.
TEST(TouchScreenKeyboard, OpeningTwiceBeforeARepaintShowsItOnce)
{
    View root;
    root.bounds = {640.0f, 480.0f};
    SetWindowRootView(&root);
    KeyboardShowCounter counter;
    AddKeyboardObserver(&counter);
    {
        TouchScreenKeyboard first("one", 0, true, false, false, false, "hint");
        TouchScreenKeyboard second("two", 42, true, false, false, false, nullptr);
        // The type asked for was 42, which reads back as 0.
        EXPECT_EQ(second.GetKeyboardType(), 0);
        EXPECT_TRUE(IsKeyboardShowPending());
        EXPECT_TRUE(second.IsActive()); // requested
        HostApplyPendingKeyboard();
        // The second call finds the request already used up; a repeat show would make the count
        // below 2.
        HostApplyPendingKeyboard();
        EXPECT_FALSE(IsKeyboardShowPending());
        DeliverKeyboardNotifications();
        EXPECT_EQ(counter.shows, 1);
        EXPECT_EQ(std::string(second.GetText().c_str()), "two");
        second.SetText("typed");
        EXPECT_EQ(std::string(second.GetText().c_str()), "typed");
        // A loaded level closes it.
        InstallKeyboardLevelLoadHide(true);
        // The level-load hook is installed just around this call, so the global callback list is
        // left without it for later tests.
        GetGlobalCallbacks().levelLoaded.Invoke();
        InstallKeyboardLevelLoadHide(false);
        EXPECT_TRUE(second.IsDone());
        EXPECT_FALSE(second.IsActive());
        EXPECT_FALSE(second.WasCanceled());
    }
    RemoveKeyboardObserver(&counter);
    KeyboardDelegate::DestroyInstanceForTesting();
    ResetKeyboardForTesting();
    SetWindowRootView(nullptr);
}

// The load fails on the main queue, and the error page quotes the address it was given, so script
// text in that address must arrive escaped.
TEST(WebViewController, AFailedLoadShowsTheEscapedErrorAndCloseResumesThePlayer)
{
    View window;
    SetWindowRootView(&window);
    // Pausing first gives the close button something to undo; without it the running state at the
    // end would prove nothing.
    SetPlayerPause(kPlayerPaused, false);
    {
        WebViewController controller;
        EXPECT_EQ(controller.closeButton()->title, "Close");
        controller.load("javascript:<script>alert('x')</script>");
        EXPECT_EQ(window.GetSubviews().size(), 2u);
        EXPECT_FALSE(IsStatusBarHidden());
        DrainMainQueue();
        const std::string& page = controller.webView()->GetHTML();
        // With start position 0, rfind can match just at the beginning, so this is a prefix test.
        EXPECT_EQ(page.rfind("<html><center><font size=+5 color='red'>An error occurred:<br>", 0), 0u) << page;
        EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"), std::string::npos) << page;
        EXPECT_EQ(page.find("<script>"), std::string::npos);
        controller.closeButton()->Tap();
        EXPECT_TRUE(window.GetSubviews().empty());
        EXPECT_TRUE(IsStatusBarHidden());
        EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    }
    // A "%@" in the description is text, not a place for another substitution.
    EXPECT_EQ(MakeWebViewErrorPage("50%@ & %s"),
              "<html><center><font size=+5 color='red'>An error occurred:<br>50%@ &amp; %s</font></center></html>");
    SetWindowRootView(nullptr);
    SetStatusBarHidden(false);
}

// The argument strings of the current case's launch; empty means nothing was launched.
std::vector<std::string> g_Launched;

// Walks argv up to its terminating null and copies each string, so the test does not depend on how
// long the caller keeps them.
void RecordLaunch(const char* const* argv)
{
    for (; *argv != nullptr; ++argv)
        g_Launched.push_back(*argv);
}

// The https row alone reaches the launcher. The http row has a web scheme too, but is refused with
// a newline at its end.
TEST(ShellServices, OpenURLPassesOnlyWebAddresses)
{
    SetURLLauncherForTesting(&RecordLaunch);
    const std::pair<const char*, bool> cases[] = {
        {"file:///etc/passwd", false}, {"https://example.com/x?y=1", true}, {"sh -c 'rm -rf ~'", false},
        {"http://a.b/\n", false},      {nullptr, false},
    };
    for (const auto& [url, opened] : cases)
    {
        g_Launched.clear();
        HostOpenURL(url);
        // A null char pointer must not be streamed, so the null row gets a printable name.
        EXPECT_EQ(!g_Launched.empty(), opened) << (url != nullptr ? url : "(null)");
    }
    SetURLLauncherForTesting(nullptr);
}

// The MD5 digest of "abc" starts with 0x90 and ends with 0x72. Comparing a call with itself checks
// that the answer stays the same between calls.
TEST(ShellServices, DeviceFacts)
{
    uint8_t digest[16] = {};
    EXPECT_TRUE(ComputeMD5("abc", 3, digest));
    EXPECT_EQ(digest[0], 0x90);
    EXPECT_EQ(digest[15], 0x72);
    EXPECT_STRNE(GetProcessorArchitecture(), "");
    EXPECT_GT(GetSystemMemoryMB(), 0);
    EXPECT_EQ(GetSystemMemoryMB(), GetSystemMemoryMB());
    const int language = GetSystemLanguageNumber();
    EXPECT_TRUE(language >= 0 && language <= 42);
    EXPECT_EQ(HostGetProcessorCount(), HostGetProcessorCount());
}

} // namespace
