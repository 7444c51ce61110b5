/*
 * Checks the text scripts that drive the host in place of a person and a device. ParseHostScript
 * turns lines of the form tick, event, arguments into a HostScript, or refuses the text with a
 * line number and reason. TakeScriptEvents then hands over the events due by a given tick as
 * backend events, with a caller-held index marking the next one. The wheel test goes one step
 * further and ticks WheelPinch pass by pass to see the finger events it makes.
 */
#include "Platform/Host/HostScript.h"

#include "Platform/Host/HostBackend.h"
#include "Platform/Host/HostWheelPinch.h"

#include <gtest/gtest.h>

#include <string>

using namespace Mirel::Host;

namespace
{

// Passes the length explicitly instead of relying on a terminator, so that a NUL inside the text
// reaches the parser and can be refused.
bool Parse(const std::string& text, HostScript& script, std::string& error)
{
    return ParseHostScript(text.data(), text.size(), script, error);
}

TEST(HostScript, ReadsEveryEventKind)
{
    // The layout varies on purpose: a CRLF ending, a blank line, a tab as separator and a comment
    // after the arguments all have to be accepted. Several events may share a tick, as the two at
    // tick 3 do.
    const std::string text = "# header\r\n"
                             "screen 320 200 2\n"
                             "\n"
                             "3 touch 7 began 1.5 -2 # comment\n"
                             "3\ttouch 7 moved 4 5\n"
                             "4 touch 7 stationary 4 5\n"
                             "5 touch 7 ended 4 5\n"
                             "5 touch 8 cancelled 0 0\n"
                             "6 focus off\n"
                             "6 focus on\n"
                             "7 pause on\n"
                             "8 background\n"
                             "9 foreground\n"
                             "9 memorywarning\n"
                             "10 quit\n";
    HostScript script;
    std::string error;
    ASSERT_TRUE(Parse(text, script, error)) << error;
    EXPECT_EQ(script.screenWidth, 320.0f);
    EXPECT_EQ(script.screenHeight, 200.0f);
    EXPECT_EQ(script.screenScale, 2.0f);
    // The header, the blank line and the screen line without a tick add no event, which leaves
    // twelve of the fifteen lines.
    ASSERT_EQ(script.events.size(), 12u);
    const ScriptEvent& first = script.events[0];
    EXPECT_EQ(first.tick, 3u);
    EXPECT_EQ(first.kind, ScriptEventKind::Touch);
    EXPECT_EQ(first.finger, 7);
    EXPECT_EQ(first.phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(first.x, 1.5f);
    EXPECT_FLOAT_EQ(first.y, -2.0f);
    // Index 4 is finger 8's cancelled touch, the last of the five touch lines; the focus lines
    // follow from index 5.
    EXPECT_EQ(script.events[4].phase, TouchPhase::Cancelled);
    EXPECT_EQ(script.events[5].kind, ScriptEventKind::Focus);
    EXPECT_FALSE(script.events[5].on);
    EXPECT_TRUE(script.events[6].on);
    EXPECT_EQ(script.events[7].kind, ScriptEventKind::Pause);
    EXPECT_EQ(script.events[11].kind, ScriptEventKind::Quit);
}

TEST(HostScript, RefusesBadLinesWithTheirNumber)
{
    const std::pair<std::string, std::string> cases[] = {
        {"1 jump", "line 1: unknown event"},
        {"x quit", "line 1: bad tick"},
        {"-1 quit", "line 1: bad tick"},
        {"200000000 quit", "line 1: bad tick"},
        {"1 quit\n\n0 quit", "line 3: tick goes backwards"},
        {"1 touch 1024 began 0 0", "line 1: bad finger"},
        {"1 touch 1 press 0 0", "line 1: bad touch phase"},
        {"1 touch 1 began nan 0", "line 1: bad touch position"},
        {"1 touch 1 began 1e30 0", "line 1: bad touch position"},
        {"1 touch 1 began 0", "line 1: touch takes <finger> <phase> <x> <y>"},
        {"1 focus maybe", "line 1: expected on or off"},
        {"1 quit now", "line 1: unexpected arguments"},
        {"1 quit\nscreen 10 10", "line 2: screen must come before every event"},
        {"screen 0 10", "line 1: bad screen size"},
        {"screen 10000 10000 4", "line 1: screen too large"},
        {"1 a b c d e f g h i", "line 1: too many fields"},
        // Appended rather than added: gcc 12 at -O1 sees a false overflow in the sum's copy.
        {std::string(300, ' ').append("1 quit"), "line 1: line too long"},
        {std::string("1 quit\0", 7), "line 1: NUL character"},
        {"1", "line 1: missing event"},
        {"1 mouse began 0", "line 1: mouse takes <phase> <x> <y>"},
        {"1 mouse 0 began 0 0", "line 1: mouse takes <phase> <x> <y>"},
        {"1 mouse press 0 0", "line 1: bad touch phase"},
        {"1 mouse moved 0 inf", "line 1: bad touch position"},
        {"1 wheel 0 0", "line 1: wheel takes <x> <y> <steps>, steps -100 ... 100"},
        {"1 wheel 0 0 101", "line 1: wheel takes <x> <y> <steps>, steps -100 ... 100"},
        {"1 wheel nan 0 1", "line 1: wheel takes <x> <y> <steps>, steps -100 ... 100"},
        {"1 screen 640", "line 1: screen takes <width> <height>"},
        {"1 screen 640 480 2", "line 1: screen takes <width> <height>"},
        {"1 screen 0 480", "line 1: bad screen size"},
        {"1 screen 640 nan", "line 1: bad screen size"},
        {"screen 100 100 4\n1 screen 5000 100", "line 2: screen too large"},
    };
    for (const auto& [text, expected] : cases)
    {
        HostScript script;
        // A leftover event goes in first, so the empty list checked below proves that a refused
        // parse clears what the script held before.
        script.events.push_back({});
        std::string error;
        EXPECT_FALSE(Parse(text, script, error)) << text;
        EXPECT_EQ(error, expected) << text;
        EXPECT_TRUE(script.events.empty());
    }
}

// A screen line with a tick is the window resized, as a desktop window is: the host hears it as
// the window's own resize, in points, the scale the first line gave kept.
TEST(HostScript, AScreenLineWithATickIsAWindowResize)
{
    HostScript script;
    std::string error;
    // The first screen line has no tick and sets the starting size and scale; the two with ticks
    // become events and leave that starting size alone.
    ASSERT_TRUE(Parse("screen 640 480 2\n5 screen 960 540\n9 screen 320.5 200\n", script, error)) << error;
    EXPECT_EQ(script.screenWidth, 640.0f);
    EXPECT_EQ(script.screenScale, 2.0f);
    ASSERT_EQ(script.events.size(), 2u);
    EXPECT_EQ(script.events[0].kind, ScriptEventKind::Screen);
    EXPECT_EQ(script.events[0].tick, 5u);

    std::vector<Detail::BackendEvent> events;
    // Index of the next event to hand over; it starts at 0 and is passed by reference beside the
    // list that receives the events.
    size_t next = 0;
    // The tick is an inclusive bound: asking for 9 yields the resize of tick 5 and also that of
    // tick 9.
    Detail::TakeScriptEvents(script, 9, next, events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Detail::BackendEvent::Resize);
    EXPECT_EQ(events[0].x, 960.0f);
    EXPECT_EQ(events[0].y, 540.0f);
    // The fraction survives, so sizes are not rounded to whole points on the way.
    EXPECT_EQ(events[1].x, 320.5f);
    EXPECT_EQ(events[1].y, 200.0f);
}

// The mouse's lines reach the host as the window's mouse does: a pointer of the mouse type beside
// the script's fingers, with the same phases.
TEST(HostScript, MouseLinesAreAPointerOfTheMouseTypeBesideTheFingers)
{
    // A mouse line names no finger, and the mouse goes down in the same tick as finger 0 to show
    // that the two stay separate pointers.
    const std::string text = "2 mouse began 10 20\n"
                             "2 touch 0 began 5 5\n"
                             "3 mouse moved 11.5 21\n"
                             "4 mouse ended 12 22\n";
    HostScript script;
    std::string error;
    ASSERT_TRUE(Parse(text, script, error)) << error;
    ASSERT_EQ(script.events.size(), 4u);
    EXPECT_EQ(script.events[0].kind, ScriptEventKind::Mouse);
    EXPECT_EQ(script.events[2].phase, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(script.events[2].x, 11.5f);

    std::vector<Detail::BackendEvent> events;
    size_t next = 0;
    // One call with the last tick collects the events of ticks 2, 3 and 4 together, in script
    // order.
    Detail::TakeScriptEvents(script, 4, next, events);
    // Has to stop the test on a mismatch, because the loop below indexes both this list and the
    // four expected entries.
    ASSERT_EQ(events.size(), 4u);
    struct Expected
    {
        int64_t finger;
        int32_t type;
        TouchPhase phase;
        float x, y;
    };
    // The mouse has its own finger number and touch type throughout, while the script's finger 0
    // keeps number 0 and the direct type.
    const Expected expected[] = {
        {Detail::kScriptMouseFinger, kTouchTypeMouse, TouchPhase::Began, 10.0f, 20.0f},
        {0, kTouchTypeDirect, TouchPhase::Began, 5.0f, 5.0f},
        {Detail::kScriptMouseFinger, kTouchTypeMouse, TouchPhase::Moved, 11.5f, 21.0f},
        {Detail::kScriptMouseFinger, kTouchTypeMouse, TouchPhase::Ended, 12.0f, 22.0f},
    };
    for (size_t i = 0; i < events.size(); ++i)
    {
        // Adds the index to failure messages, since the checks in the loop do not name the event
        // themselves.
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].kind, Detail::BackendEvent::Finger);
        EXPECT_EQ(events[i].finger, expected[i].finger);
        EXPECT_EQ(events[i].touchType, expected[i].type);
        EXPECT_EQ(events[i].phase, expected[i].phase);
        EXPECT_FLOAT_EQ(events[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(events[i].y, expected[i].y);
    }
}

TEST(HostScript, ReadsTheServiceLines)
{
    // Text and remote lines keep the rest of the line as it stands, so a # there starts no
    // comment. One space ends the word text and a second belongs to the typed text. Blanks and
    // tabs before the tick are skipped.
    const std::string text = "1 text  Hello # not a comment\n"
                             "\t2 key backspace\n"
                             "  2 text x\n"
                             "2 key ctrl+a\n"
                             "3 accel 0.5 -1 9.75\n"
                             "3 motion attitude 0 0 0.5 0.5\n"
                             "3 motion user 1 2 3\n"
                             "4 location 52.5 13.25 34 5 10\n"
                             "4 heading 10 12 1 2 3\n"
                             "5 pad 1 connect\n"
                             "5 pad 1 button pause down\n"
                             "6 pad 1 axis lefty -0.5\n"
                             "7 pad 15 disconnect\n"
                             "8 rotate 4\n"
                             "9 remote {\"aps\": {\"badge\": 3}, \"id\": \"#x\"}\n";
    HostScript script;
    std::string error;
    ASSERT_TRUE(Parse(text, script, error)) << error;
    ASSERT_EQ(script.events.size(), 15u);
    // Set by the accel, motion and location lines; the plain script at the end of the test shows
    // both flags false without them.
    EXPECT_TRUE(script.hasMotion);
    EXPECT_TRUE(script.hasLocation);
    // A reference, so the erase further down shortens the script's own list.
    std::vector<ScriptEvent>& e = script.events;
    EXPECT_EQ(e[0].kind, ScriptEventKind::Text);
    EXPECT_EQ(e[0].text, " Hello # not a comment");
    EXPECT_EQ(e[1].key, ScriptKey::Backspace);
    EXPECT_EQ(e[2].text, "x");
    EXPECT_EQ(e[3].kind, ScriptEventKind::Key);
    // ctrl+a becomes key code 97, the lowercase letter's character code, with modifier value 2.
    EXPECT_EQ(e[3].keyCode, 97);
    EXPECT_EQ(e[3].modifiers, 2);
    // A named key such as backspace is told apart by its key field and leaves the key code at 0.
    EXPECT_EQ(e[1].keyCode, 0);
    // Drops the text x and ctrl+a events, already checked, so every later index falls by two: the
    // accel line moves from 4 to 2 and the remote line from 14 to 12.
    e.erase(e.begin() + 2, e.begin() + 4);
    EXPECT_EQ(e[2].kind, ScriptEventKind::Accel);
    EXPECT_EQ(e[2].values[2], 9.75);
    EXPECT_EQ(e[3].motion, ScriptMotion::Attitude);
    // Attitude takes four numbers where the other motion line here takes three, so the fourth
    // value is checked.
    EXPECT_EQ(e[3].values[3], 0.5);
    EXPECT_EQ(e[4].motion, ScriptMotion::User);
    EXPECT_EQ(e[5].kind, ScriptEventKind::Location);
    EXPECT_EQ(e[5].values[0], 52.5);
    EXPECT_EQ(e[6].kind, ScriptEventKind::Heading);
    EXPECT_EQ(e[7].padAction, ScriptPadAction::Connect);
    EXPECT_EQ(e[8].padAction, ScriptPadAction::Button);
    EXPECT_EQ(e[8].padControl, 12); // pause, the last button name
    EXPECT_TRUE(e[8].on);
    EXPECT_EQ(e[9].padControl, 1);
    EXPECT_EQ(e[9].padValue, -0.5f);
    // 15 is accepted here, while the refusal cases turn down 16.
    EXPECT_EQ(e[10].pad, 15);
    EXPECT_EQ(e[11].kind, ScriptEventKind::Rotate);
    EXPECT_EQ(e[11].orientation, 4);
    EXPECT_EQ(e[12].kind, ScriptEventKind::Remote);
    // The JSON text comes through unchanged, including its inner spaces and the # inside a string.
    EXPECT_EQ(e[12].text, "{\"aps\": {\"badge\": 3}, \"id\": \"#x\"}");

    // A fresh script, so that the flags set by the long text cannot carry over into this check.
    HostScript plain;
    ASSERT_TRUE(Parse("1 quit", plain, error));
    EXPECT_FALSE(plain.hasMotion);
    EXPECT_FALSE(plain.hasLocation);
}

TEST(HostScript, RefusesBadServiceLines)
{
    // Without a following space, text is not recognised as an event at all; with one it is, but
    // the empty text is refused. 0xC3 must be followed by a continuation byte and ( is none, while
    // ED A0 80 would encode the surrogate U+D800, which UTF-8 forbids. Numbers need more than
    // being finite: 1e9 is refused as an acceleration. Valid JSON is not enough for remote either,
    // since an array or a string is no object.
    const std::pair<std::string, std::string> cases[] = {
        {"1 text", "line 1: unknown event"},
        {"1 text ", "line 1: text takes UTF-8 text"},
        {"1 text \xC3(", "line 1: text takes UTF-8 text"},
        {"1 text \xED\xA0\x80", "line 1: text takes UTF-8 text"},
        {"1 key enter", "line 1: key takes return, escape, backspace or ctrl+ and a letter"},
        {"1 key ctrl+A", "line 1: key takes return, escape, backspace or ctrl+ and a letter"},
        {"1 key ctrl+ab", "line 1: key takes return, escape, backspace or ctrl+ and a letter"},
        {"1 accel 1 2", "line 1: accel takes <x> <y> <z>"},
        {"1 accel 1 2 inf", "line 1: accel takes <x> <y> <z>"},
        {"1 accel 1 2 1e9", "line 1: accel takes <x> <y> <z>"},
        {"1 motion spin 1 2 3", "line 1: motion takes rate, gravity, user or attitude"},
        {"1 motion attitude 1 2 3", "line 1: bad motion values"},
        {"1 location 1 2 3 4", "line 1: location takes <lat> <lon> <alt> <hacc> <vacc>"},
        {"1 heading 1 2 3 4 x", "line 1: heading takes <magnetic> <true> <x> <y> <z>"},
        {"1 pad 16 connect", "line 1: bad pad index"},
        {"1 pad -1 connect", "line 1: bad pad index"},
        {"1 pad 0 plug", "line 1: pad takes connect, disconnect, button or axis"},
        {"1 pad 0 connect now", "line 1: unexpected arguments"},
        {"1 pad 0 button start down", "line 1: pad button takes <name> down|up"},
        {"1 pad 0 button a pressed", "line 1: pad button takes <name> down|up"},
        {"1 pad 0 axis leftx 1.5", "line 1: pad axis takes <name> <value from -1 to 1>"},
        {"1 pad 0 axis ltrigger 1", "line 1: pad axis takes <name> <value from -1 to 1>"},
        {"1 rotate", "line 1: rotate takes 1, 2, 3 or 4"},
        {"1 rotate 0", "line 1: rotate takes 1, 2, 3 or 4"},
        {"1 rotate 5", "line 1: rotate takes 1, 2, 3 or 4"},
        {"1 rotate -1", "line 1: rotate takes 1, 2, 3 or 4"},
        {"1 rotate 1 2", "line 1: rotate takes 1, 2, 3 or 4"},
        {"1 remote", "line 1: unknown event"},
        {"1 remote [1, 2]", "line 1: remote takes a JSON object"},
        {"1 remote {\"a\": ", "line 1: remote takes a JSON object"},
        {"1 remote \"text\"", "line 1: remote takes a JSON object"},
    };
    for (const auto& [text, expected] : cases)
    {
        HostScript script;
        std::string error;
        EXPECT_FALSE(Parse(text, script, error)) << text;
        EXPECT_EQ(error, expected) << text;
    }
}

TEST(HostScript, MissingFileIsReported)
{
    HostScript script;
    std::string error;
    EXPECT_FALSE(ReadHostScriptFile("/nonexistent/script.txt", script, error));
    // Searches for the message instead of comparing it whole, so more text may stand around it;
    // the path has to be named.
    EXPECT_NE(error.find("cannot open /nonexistent/script.txt"), std::string::npos);
}

TEST(HostScript, ReadsAndRefusesAdvertLines)
{
    HostScript script;
    std::string error;
    // An advert line names the kind of advert first and what happens to it second; both
    // interstitial lines share tick 2 and keep their order.
    ASSERT_TRUE(Parse("1 ad banner loaded\n2 ad interstitial tap\n2 ad interstitial done\n3 ad banner failed\n", script,
                      error))
        << error;
    ASSERT_EQ(script.events.size(), 4u);
    EXPECT_EQ(script.events[0].kind, ScriptEventKind::Ad);
    EXPECT_EQ(script.events[0].advert, ScriptAdvert::Banner);
    EXPECT_EQ(script.events[0].advertAnswer, ScriptAdvertAnswer::Loaded);
    EXPECT_EQ(script.events[1].advert, ScriptAdvert::Interstitial);
    EXPECT_EQ(script.events[1].advertAnswer, ScriptAdvertAnswer::Tap);
    EXPECT_EQ(script.events[2].advertAnswer, ScriptAdvertAnswer::Done);
    EXPECT_EQ(script.events[3].advertAnswer, ScriptAdvertAnswer::Failed);

    // One message covers a missing word, an unknown word, a surplus word and wrong letter case, so
    // the loop needs no expected text per line.
    const char* const kRefusal = "line 1: ad takes banner or interstitial, then loaded, failed, tap or done";
    for (const char* text : {"1 ad", "1 ad banner", "1 ad video loaded", "1 ad banner shown", "1 ad banner tap now",
                             "1 ad Banner loaded"})
    {
        // The script still holds the four events of the successful parse above; only the result
        // and the message are checked here.
        EXPECT_FALSE(Parse(text, script, error)) << text;
        EXPECT_EQ(error, kRefusal) << text;
    }
}

TEST(HostScript, ReadsAndRefusesAdvertisingSdkLines)
{
    HostScript script;
    std::string error;
    // The location is free text kept with its letter case, and the third line shows that dots,
    // hyphens, underscores and digits may be part of it.
    ASSERT_TRUE(Parse("1 ads Level loaded\n2 ads MoreApps closed\n3 ads a.b-c_9 reward\n", script, error)) << error;
    ASSERT_EQ(script.events.size(), 3u);
    EXPECT_EQ(script.events[0].kind, ScriptEventKind::AdSdk);
    EXPECT_EQ(script.events[0].text, "Level");
    EXPECT_EQ(script.events[0].adSdkAnswer, ScriptAdSdkAnswer::Loaded);
    EXPECT_EQ(script.events[1].adSdkAnswer, ScriptAdSdkAnswer::Closed);
    EXPECT_EQ(script.events[2].text, "a.b-c_9");
    EXPECT_EQ(script.events[2].adSdkAnswer, ScriptAdSdkAnswer::Reward);

    // One byte over the limit, to be refused; the last check of the test takes a location of
    // exactly the limit and must succeed.
    const std::string longLocation(kMaxScriptAdLocation + 1, 'x');
    // The entries are spelled as std::string because the last one is a concatenation, and a braced
    // list in a range for needs a single element type.
    for (const std::string& text : {std::string("1 ads"), std::string("1 ads Level"), std::string("1 ads Level done"),
                                   std::string("1 ads Level shown now"), "1 ads " + longLocation + " shown"})
    {
        EXPECT_FALSE(Parse(text.c_str(), script, error)) << text;
        EXPECT_EQ(error, "line 1: ads takes a location of 1 to 64 bytes, then loaded, failed, shown, closed or reward")
            << text;
    }
    EXPECT_TRUE(Parse(("1 ads " + std::string(kMaxScriptAdLocation, 'x') + " shown").c_str(), script, error)) << error;
}

// A wheel line reaches the host as the window's wheel does; the host turns it into two fingers
// about the pointer that go down, hold a pass, move apart (away) or together (towards) by the
// turn's steps over four passes and lift, adding turns that come while they are down.
TEST(HostScript, AWheelTurnIsAShortTwoFingerPinchAboutThePointer)
{
    HostScript script;
    std::string error;
    // The steps may be fractional, and a single wheel line stays a single event; it is the pinch
    // below that spreads it over passes.
    ASSERT_TRUE(Parse("2 wheel 300 200 1.5\n", script, error)) << error;
    ASSERT_EQ(script.events.size(), 1u);
    EXPECT_EQ(script.events[0].kind, ScriptEventKind::Wheel);
    std::vector<Detail::BackendEvent> events;
    size_t next = 0;
    Detail::TakeScriptEvents(script, 2, next, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Detail::BackendEvent::Wheel);
    EXPECT_FLOAT_EQ(events[0].steps, 1.5f);

    using Pinch = Detail::WheelPinch;
    // One pinch from touch to lift, with the distance between the two fingers expected at its end.
    struct Case
    {
        const char* name;
        float steps, moreSteps; // the second turn comes in the second moving pass
        float endGap;
    };
    // Each step changes the gap by kGapPerStep, widening for positive steps and narrowing for
    // negative ones. Two turns add up: 1 + 2 steps end where 3 would. A turn of -100 stops at
    // kMinGap, so the fingers neither meet nor cross.
    const Case cases[] = {
        {"away", 2.0f, 0.0f, Pinch::kStartGap + 2.0f * Pinch::kGapPerStep},
        {"towards", -3.0f, 0.0f, Pinch::kStartGap - 3.0f * Pinch::kGapPerStep},
        {"two turns", 1.0f, 2.0f, Pinch::kStartGap + 3.0f * Pinch::kGapPerStep},
        {"closing past the least gap", -100.0f, 0.0f, Pinch::kMinGap},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new pinch for each case, so no gap or finger state carries over from the one before.
        Pinch pinch;
        pinch.Turn(300.0f, 200.0f, c.steps);
        std::vector<std::vector<Detail::BackendEvent>> passes;
        // Pass 0 runs whatever IsDown says; after it the loop goes on only while the fingers are
        // down. The cap of 20 ends the loop if they never lift, and the check for Ended below then
        // fails.
        for (int pass = 0; pass < 20 && (pass == 0 || pinch.IsDown()); ++pass)
        {
            // Pass 0 puts the fingers down, so pass 2 is the second one with the Moved phase. The
            // far-off position 999, 999 would shift the pinch if a later turn could move its
            // centre.
            if (pass == 2 && c.moreSteps != 0.0f)
                pinch.Turn(999.0f, 999.0f, c.moreSteps);
            passes.emplace_back();
            pinch.Tick(passes.back());
        }
        // Guards front and back below, and makes sure that at least one pass lies between going
        // down and lifting.
        ASSERT_GE(passes.size(), 3u);
        ASSERT_EQ(passes.front().size(), 2u);
        EXPECT_EQ(passes.front()[0].phase, TouchPhase::Began);
        // The first finger is the left one, so second minus first gives a positive gap.
        EXPECT_FLOAT_EQ(passes.front()[1].x - passes.front()[0].x, Pinch::kStartGap);
        const std::vector<Detail::BackendEvent>& last = passes.back();
        ASSERT_EQ(last.size(), 2u);
        EXPECT_EQ(last[0].phase, TouchPhase::Ended);
        EXPECT_EQ(last[0].finger, Pinch::kFirstFinger);
        EXPECT_EQ(last[1].finger, Pinch::kSecondFinger);
        // About the pointer of the first turn, on its row.
        EXPECT_FLOAT_EQ((last[0].x + last[1].x) * 0.5f, 300.0f);
        // The row stays at 200 although the second turn was given 999.
        EXPECT_FLOAT_EQ(last[0].y, 200.0f);
        // Compared with a tolerance, as the end gap comes out of float arithmetic on two
        // positions.
        EXPECT_NEAR(last[1].x - last[0].x, c.endGap, 1e-3f);
        // The first and last passes are left out, being Began and Ended. Writing i + 1 < size
        // avoids subtracting from an unsigned size.
        for (size_t i = 1; i + 1 < passes.size(); ++i)
            for (const Detail::BackendEvent& e : passes[i])
                EXPECT_EQ(e.phase, TouchPhase::Moved) << "pass " << i;
    }
    Pinch idle;
    // A turn of zero steps must not put the fingers down, so the following tick adds no event.
    idle.Turn(0.0f, 0.0f, 0.0f);
    std::vector<Detail::BackendEvent> none;
    idle.Tick(none);
    EXPECT_TRUE(none.empty());
}

} // namespace
