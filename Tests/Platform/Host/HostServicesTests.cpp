/*
 * Checks the host platform's digest, property list, font, keyboard, sensor, controller and web
 * view code. The event tests share a pattern: a recorder is registered as observer or delegate,
 * input is fed in by a Deliver or Set call or a load request, and the recorder's log or counters
 * are compared afterwards. Much of the state behind these functions is process-wide, so a test
 * that switches a recorded source on switches it off at its end, and the keyboard fixture resets
 * its state after each test.
 */
#include "Platform/Host/HostControllers.h"
#include "Platform/Host/Views/HostControls.h"
#include "Platform/Host/HostSensors.h"
#include "Platform/Host/Views/HostWebView.h"
#include "Platform/Host/Device/InfoPlist.h"
#include "Platform/Host/Digests/Md5.h"
#include "Platform/Host/Device/SystemFonts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

using namespace Mirel::Host;

namespace
{

// Taking the array by reference fixes its length at 16: a pointer or an array of another size does
// not compile.
std::string Hex(const uint8_t (&digest)[16])
{
    std::string text;
    // Two hex digits and the terminating zero. The zero padding keeps a byte such as 0x0c, the
    // first in the digest of "a", as 0c and not c.
    char byte[3];
    for (uint8_t b : digest)
    {
        std::snprintf(byte, sizeof(byte), "%02x", b);
        text += byte;
    }
    return text;
}

TEST(Md5, MatchesTheReferenceVectors)
{
    // MD5 works on 64-byte blocks and appends one marker byte and an 8-byte length, so 55 bytes
    // are the most that fit one block. The 62-character case needs a second block for its padding,
    // the 80-character case for its own bytes.
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // 56 bytes: the length no longer fits the first block.
        {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
    };
    for (const auto& [text, expected] : cases)
    {
        uint8_t digest[16];
        ComputeMd5(text.data(), text.size(), digest);
        EXPECT_EQ(Hex(digest), expected) << text.size();
    }
}

bool ParsePlist(const std::string& text, InfoPlist& plist, std::string& error)
{
    return ParseInfoPlist(text.data(), text.size(), plist, error);
}

TEST(InfoPlist, ReadsTheKeysByKind)
{
    InfoPlist plist;
    std::string error;
    ASSERT_TRUE(ParsePlist(R"({"UIStatusBarHidden": true, "UILaunchStoryboardName": "LaunchScreen",
        "Mirel_LoadingActivityIndicatorStyle": 2,
        "UISupportedInterfaceOrientations": ["UIInterfaceOrientationPortrait"]})",
                           plist, error))
        << error;
    EXPECT_TRUE(plist.GetBool("UIStatusBarHidden", false));
    ASSERT_NE(plist.GetText("UILaunchStoryboardName"), nullptr);
    EXPECT_EQ(*plist.GetText("UILaunchStoryboardName"), "LaunchScreen");
    EXPECT_EQ(plist.GetInteger("Mirel_LoadingActivityIndicatorStyle", -1), 2);
    ASSERT_NE(plist.GetTextList("UISupportedInterfaceOrientations"), nullptr);
    EXPECT_EQ(plist.GetTextList("UISupportedInterfaceOrientations")->size(), 1u);
    // Another kind under the key is no answer.
    EXPECT_EQ(plist.GetText("UIStatusBarHidden"), nullptr);
    EXPECT_EQ(plist.GetInteger("UILaunchStoryboardName", 7), 7);
}

TEST(InfoPlist, RefusesWhatIsNotAPropertyList)
{
    // In the mixed list the first entry is a valid text, yet the 2 after it refuses the whole
    // input. The last case is nothing but spaces, one byte over the limit; its message is about
    // the size and not about JSON, so the size is checked before the content.
    const std::pair<std::string, const char*> cases[] = {
        {"", "not a JSON object"},
        {"[1]", "not a JSON object"},
        {R"({"a": 1,})", "not a JSON object"},
        {R"({"a": 1.5})", "\"a\": a value must be a boolean, an integer, a text or a list of texts"},
        {R"({"a": null})", "\"a\": a value must be a boolean, an integer, a text or a list of texts"},
        {R"({"a": {"b": 1}})", "\"a\": a value must be a boolean, an integer, a text or a list of texts"},
        {R"({"a": [[1]]})", "values nest too deeply"},
        {R"({"a": ["x", 2]})", "\"a\": every entry must be a text"},
        {"{\"a\": \"" + std::string(5000, 'x') + "\"}", "\"a\": text too long"},
        {std::string(kMaxInfoPlistBytes + 1, ' '), "file too large"},
    };
    for (const auto& [text, expected] : cases)
    {
        InfoPlist plist;
        // A leftover from an earlier read. A refused parse must clear it, so that a caller never
        // goes on with old values.
        plist.values["old"] = {};
        std::string error;
        EXPECT_FALSE(ParsePlist(text, plist, error)) << text.substr(0, 40);
        EXPECT_EQ(error, expected) << text.substr(0, 40);
        EXPECT_TRUE(plist.values.empty());
    }
}

TEST(InfoPlist, AMissingFileIsAnEmptyList)
{
    InfoPlist plist;
    std::string error;
    EXPECT_TRUE(ReadInfoPlistFile("/nonexistent/Info.json", plist, error)) << error;
    EXPECT_TRUE(plist.values.empty());
}

TEST(SystemFonts, AMatchCarriesTheAskedFamilyAndItsWholePath)
{
    SystemFontMatch match;
    if (!MatchSystemFont("DejaVu Sans", kFontTraitBold, match))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    EXPECT_EQ(match.familyName, "DejaVu Sans");
    EXPECT_TRUE(match.bold);
    EXPECT_FALSE(match.italic);
    EXPECT_TRUE(std::filesystem::exists(match.path)) << match.path;
    // fontconfig answers every family with some font; a family nobody has is no match.
    EXPECT_FALSE(MatchSystemFont("No Such Family Anywhere", 0, match));
    // match still held the path found by the first lookup; a failed lookup has to clear it, or a
    // caller could open the wrong font.
    EXPECT_TRUE(match.path.empty());
    EXPECT_FALSE(MatchSystemFont("", 0, match));
}

// Each callback appends one word and a space to log, so a single string comparison checks which
// notifications came and in what order.
class KeyboardRecorder : public KeyboardObserver
{
public:
    void KeyboardDidShow(const Rect& frame) override
    {
        log += "show ";
        shown = frame;
    }
    void KeyboardWillHide() override { log += "willhide "; }
    void KeyboardDidHide() override { log += "hide "; }
    void KeyboardDidChangeFrame(const Rect&) override { log += "frame "; }
    void TextFieldDidEndEditing(TextField*) override { log += "end "; }
    std::string log;
    Rect shown;
};

// gtest builds a new fixture, and so a new recorder, for each test, while the keyboard state is
// kept outside it. TearDown resets that state while the recorder is still alive.
class HostKeyboard : public testing::Test
{
protected:
    void SetUp() override { AddKeyboardObserver(&recorder); }
    void TearDown() override { ResetKeyboardForTesting(); }
    KeyboardRecorder recorder;
};

TEST_F(HostKeyboard, NotificationsArriveAtTheNextDelivery)
{
    TextField field;
    ASSERT_TRUE(field.BecomeFirstResponder());
    EXPECT_TRUE(IsSystemKeyboardVisible());
    EXPECT_EQ(recorder.log, "");
    DeliverKeyboardNotifications();
    EXPECT_EQ(recorder.log, "frame show ");
    EXPECT_GT(recorder.shown.height, 0.0f);
    EXPECT_EQ(recorder.shown.y + recorder.shown.height, 480.0f); // the bottom of the screen

    recorder.log.clear();
    field.ResignFirstResponder();
    // The end of editing is reported inside ResignFirstResponder itself; the three keyboard
    // notifications wait for the next delivery and come after it.
    EXPECT_EQ(recorder.log, "end ");
    DeliverKeyboardNotifications();
    EXPECT_EQ(recorder.log, "end willhide frame hide ");
    EXPECT_FALSE(IsSystemKeyboardVisible());
}

class RefuseDigits : public TextFieldDelegate
{
public:
    bool TextFieldShouldChange(TextField*, size_t, size_t, const std::string& replacement) override
    {
        return replacement.find_first_of("0123456789") == std::string::npos;
    }
    bool TextFieldShouldReturn(TextField*) override
    {
        ++returns;
        return true;
    }
    int returns = 0;
};

TEST_F(HostKeyboard, TypedTextGoesToTheFirstResponderThroughItsDelegate)
{
    RefuseDigits refuse;
    TextField field;
    field.delegate = &refuse;
    DeliverTextInput("lost"); // no responder yet
    field.BecomeFirstResponder();
    DeliverTextInput("ab");
    // The delegate refuses this one, so the field stays at "ab".
    DeliverTextInput("1");
    DeliverTextInput("\xC3\xA9"); // é
    EXPECT_EQ(field.text, "ab\xC3\xA9");
    // The last character is two bytes in UTF-8, and one Backspace must remove both; taking a
    // single byte would leave a broken sequence.
    DeliverKeyboardKey(KeyboardKey::Backspace);
    EXPECT_EQ(field.text, "ab");
    DeliverKeyboardKey(KeyboardKey::Return);
    EXPECT_EQ(refuse.returns, 1);

    TextView view;
    // There is one first responder at a time: making the view the responder takes the role from
    // the field, without a call to the field's ResignFirstResponder.
    view.BecomeFirstResponder();
    EXPECT_FALSE(field.IsFirstResponder());
    DeliverKeyboardKey(KeyboardKey::Return);
    EXPECT_EQ(view.text, "\n");
    DeliverKeyboardKey(KeyboardKey::Escape);
    EXPECT_EQ(GetFirstResponder(), nullptr);
}

TEST(HostSensors, AccelerometerSamplesArriveOnTheQueueThread)
{
    SetRecordedMotionSource(false);
    EXPECT_EQ(CreateMotionManager(), nullptr);
    SetRecordedMotionSource(true);
    MotionManager* manager = CreateMotionManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(CreateMotionManager(), nullptr); // one at a time
    OperationQueue queue;
    // The handler writes these on the queue's thread while the test reads them here, hence the
    // atomics. lastTime can be a plain double: it is written before samples is incremented and
    // read after samples was seen as 2, which orders the two accesses.
    std::atomic<int> samples{0};
    std::atomic<bool> onMainThread{false};
    const std::thread::id main = std::this_thread::get_id();
    double lastTime = 0.0;
    manager->StartAccelerometerUpdates(&queue, [&](const AccelerometerSample& sample) {
        if (std::this_thread::get_id() == main)
            onMainThread = true;
        lastTime = sample.timestamp;
        ++samples;
    });
    DeliverAccelerometerSample(1, 0, 0, 0.5);
    DeliverAccelerometerSample(0, 1, 0, 0.75);
    WaitForAccelerometerDelivery();
    EXPECT_EQ(samples.load(), 2);
    EXPECT_FALSE(onMainThread.load());
    EXPECT_EQ(lastTime, 0.75);
    EXPECT_EQ(manager->GetGyroData(), nullptr);
    manager->StartGyroUpdates();
    SetRecordedGyroRate({1, 2, 3});
    ASSERT_NE(manager->GetGyroData(), nullptr);
    EXPECT_EQ(manager->GetGyroData()->y, 2.0);
    // The handler refers to locals of this test, so updates stop before those go out of scope. The
    // sample delivered next must not raise the count.
    manager->StopAccelerometerUpdates();
    DeliverAccelerometerSample(1, 1, 1, 1.0);
    EXPECT_EQ(samples.load(), 2);
    delete manager;
    SetRecordedMotionSource(false);
}

class LocationRecorder : public LocationManagerDelegate
{
public:
    void DidUpdateLocations(LocationManager*, const std::vector<Location>& locations) override
    {
        latitude = locations.back().latitude;
    }
    void DidFail(LocationManager*) override { ++failures; }
    double latitude = 0.0;
    int failures = 0;
};

TEST(HostSensors, LocationReachesOnlyUpdatingManagers)
{
    SetRecordedLocationSource(true);
    LocationRecorder recorder;
    {
        LocationManager manager;
        manager.delegate = &recorder;
        Location location;
        location.latitude = 52.5;
        DeliverLocation(location);
        // Still the initial 0.0: having a delegate is not enough, the manager must also have been
        // started.
        EXPECT_EQ(recorder.latitude, 0.0);
        manager.StartUpdatingLocation();
        DeliverLocation(location);
        EXPECT_EQ(recorder.latitude, 52.5);
        DeliverLocationFailure();
        EXPECT_EQ(recorder.failures, 1);
    }
    // The manager is gone: nothing reaches its delegate.
    DeliverLocationFailure();
    EXPECT_EQ(recorder.failures, 1);
    SetRecordedLocationSource(false);
}

TEST(HostControllers, VirtualControllersJoinReadAndLeave)
{
    if (!AreControllersAvailable())
        GTEST_SKIP() << "SDL game controllers are unavailable";
    ASSERT_TRUE(ConnectVirtualController(0));
    ASSERT_TRUE(ConnectVirtualController(1));
    ASSERT_EQ(GetControllers().size(), 2u);
    int pauses = 0;
    GetControllers()[1]->controllerPausedHandler = [&](GameController*) { ++pauses; };
    SetVirtualButton(1, VirtualButton::A, true);
    SetVirtualButton(1, VirtualButton::RightTrigger, true);
    SetVirtualAxis(1, VirtualAxis::LeftY, 0.5f);
    SetVirtualButton(1, VirtualButton::Pause, true);
    const std::vector<GameController*>& list = GetControllers();
    ASSERT_EQ(list.size(), 2u);
    const ExtendedGamepad* pad = list[1]->GetExtendedGamepad();
    EXPECT_EQ(pad->buttonA, 1.0f);
    EXPECT_EQ(pad->buttonB, 0.0f);
    EXPECT_EQ(pad->rightTrigger, 1.0f);
    EXPECT_EQ(pad->leftTrigger, 0.0f);
    // SDL keeps an axis as a 16-bit integer, so 0.5 may come back slightly off; the buttons and
    // triggers set above are exactly 0 or 1.
    EXPECT_NEAR(pad->leftThumbstick.y, 0.5f, 1e-3f);
    EXPECT_EQ(list[0]->GetExtendedGamepad()->buttonA, 0.0f);
    EXPECT_EQ(pauses, 1);
    GetControllers(); // still held: no second press
    EXPECT_EQ(pauses, 1);
    DisconnectVirtualController(0);
    ASSERT_EQ(GetControllers().size(), 1u);
    // The list closes up when a controller leaves: index 0 now holds the one that was at 1,
    // recognisable by its pressed A button. An index kept from before the change may mean another
    // controller.
    EXPECT_EQ(GetControllers()[0]->GetExtendedGamepad()->buttonA, 1.0f);
    ShutdownControllers();
    EXPECT_TRUE(GetControllers().empty());
}

class LoadRecorder : public WebViewDelegate
{
public:
    void WebViewDidFinishLoad(WebView*) override { log += "finish "; }
    void WebViewDidFailLoad(WebView*, const std::string& description) override
    {
        log += "fail ";
        error = description;
    }
    std::string log;
    std::string error;
};

TEST(HostWebView, RecordsWebPagesAndFailsEverythingElse)
{
    ClearRecordedWebPages();
    LoadRecorder recorder;
    WebView view;
    view.delegate = &recorder;
    view.LoadRequest("https://example.com/a");
    EXPECT_EQ(recorder.log, ""); // on a later pass
    DrainMainQueue();
    EXPECT_EQ(recorder.log, "finish ");
    ASSERT_EQ(GetRecordedWebPages().size(), 1u);
    EXPECT_EQ(GetRecordedWebPages()[0], "https://example.com/a");

    view.LoadRequest("file:///etc/passwd");
    DrainMainQueue();
    EXPECT_EQ(recorder.log, "finish fail ");
    EXPECT_NE(recorder.error.find("file:///etc/passwd"), std::string::npos);
    EXPECT_EQ(GetRecordedWebPages().size(), 1u);

    // A view gone before its load runs hears nothing.
    auto* gone = new WebView;
    gone->delegate = &recorder;
    gone->LoadRequest("https://example.com/b");
    // The load is already queued when the view is deleted, so the queued work must find out that
    // its view is gone rather than use the pointer.
    delete gone;
    DrainMainQueue();
    EXPECT_EQ(recorder.log, "finish fail ");
    ClearRecordedWebPages();
}

} // namespace
