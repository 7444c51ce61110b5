/*
 * Turns the text of a test script into a HostScript, refusing the whole text at its first fault.
 * ReadHostScriptFile loads the bytes and hands them to ParseHostScript, which walks the lines,
 * sets text and remote payloads aside, strips comments and splits the rest into fields.
 * ParseEventLine then picks the event by its second field and passes sensor and pad lines to
 * helpers of their own. The helpers share no state: they fill the event they are given and return
 * false, and the line parsers also name a reason, to which ParseHostScript adds the line number.
 * Checks that need the whole script, such as tick order and the scaled screen size, stay in
 * ParseHostScript.
 */
#include "Platform/Host/HostScript.h"

#include "Platform/Host/Device/PropertyList.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace Mirel::Host
{
namespace
{

// Splits a line at blanks and tabs; at most a handful of fields are ever meaningful.
constexpr size_t kMaxFields = 8;

// The fields are views into line, so they last only as long as the script text. Entries past the
// returned count are left as the caller made them.
size_t SplitFields(std::string_view line, std::string_view (&fields)[kMaxFields], bool& tooMany)
{
    size_t count = 0;
    tooMany = false;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        // Blanks at the end of the line reach this point with nothing behind them; without the
        // break they would add an empty field.
        if (i >= line.size())
            break;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        // Tested only once another field has been found, so eight fields followed by blanks still
        // pass and the ninth field is what sets tooMany. The longest events, such as motion
        // attitude, need seven.
        if (count == kMaxFields)
        {
            tooMany = true;
            return count;
        }
        fields[count++] = line.substr(start, i - start);
    }
    return count;
}

// Decimal digits only, without a sign; leading zeros are allowed within the 20 characters. value
// is written only on success.
bool ParseUnsigned(std::string_view text, uint64_t max, uint64_t& value)
{
    if (text.empty() || text.size() > 20)
        return false;
    uint64_t result = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        // Comparing with max after each digit also prevents overflow: result is at most max before
        // the next multiplication, and the callers' largest max is 100000000. With max 15, "16"
        // gives 1, then 16, and is refused.
        result = result * 10 + static_cast<uint64_t>(c - '0');
        if (result > max)
            return false;
    }
    value = result;
    return true;
}

// Accepts a plain or exponent decimal from minValue to maxValue, both ends included. value is
// written only on success.
bool ParseFloat(std::string_view text, float minValue, float maxValue, float& value)
{
    if (text.empty() || text.size() > 32)
        return false;
    // strtod needs a terminated string and a view has no terminator, hence the copy; 32 characters
    // and the NUL just fill the buffer.
    char buffer[33];
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Keeps out forms strtod would otherwise take: leading white space, hexadecimal such as
        // "0x10", "inf" and "nan".
        const char c = buffer[i];
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    }
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value must be
    // removed first.
    errno = 0;
    const double parsed = std::strtod(buffer, &end);
    // The end test refuses text that is numeric only in part: "1.2.3" stops at the second point,
    // and "-" converts nothing. The range is compared in double, before the value is narrowed.
    if (end != buffer + text.size() || errno != 0 || !std::isfinite(parsed) || parsed < minValue || parsed > maxValue)
        return false;
    value = static_cast<float>(parsed);
    return true;
}

bool ParseDouble(std::string_view text, double limit, double& value)
{
    float unused = 0.0f;
    // The same characters as a float; then the full precision.
    if (!ParseFloat(text, -3.0e38f, 3.0e38f, unused))
        return false;
    char buffer[33];
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    // Converted again from the text because a float would lose digits of, say, a latitude. The end
    // pointer and errno need no second look: the same characters have just passed ParseFloat.
    const double parsed = std::strtod(buffer, nullptr);
    if (parsed < -limit || parsed > limit)
        return false;
    value = parsed;
    return true;
}

// The caller must have checked that count fields exist and that values has room for them. Values
// before a bad one are already written, which does no harm as a refused event is dropped.
bool ParseValues(const std::string_view* fields, size_t count, double* values)
{
    for (size_t i = 0; i < count; ++i)
        if (!ParseDouble(fields[i], kMaxScriptSensorValue, values[i]))
            return false;
    return true;
}

// The position in names becomes the value, so a list for an enum must follow the enum's order.
// "user" is entry 2 of kMotionNames and gives ScriptMotion::User. The match is exact, case
// included.
template <class Enum, size_t N>
bool ParseName(std::string_view text, const char* const (&names)[N], Enum& value)
{
    for (size_t i = 0; i < N; ++i)
        if (text == names[i])
        {
            value = static_cast<Enum>(i);
            return true;
        }
    return false;
}

// The order of the lists up to kPadActionNames is that of the matching enums in the header; insert
// or move a name only together with its enumerator.
constexpr const char* kKeyNames[] = {"return", "escape", "backspace"};
constexpr const char* kAdvertNames[] = {"banner", "interstitial"};
constexpr const char* kAdvertAnswerNames[] = {"loaded", "failed", "tap", "done"};
constexpr const char* kAdSdkAnswerNames[] = {"loaded", "failed", "shown", "closed", "reward"};
constexpr const char* kMotionNames[] = {"rate", "gravity", "user", "attitude"};
constexpr const char* kPadActionNames[] = {"connect", "disconnect", "button", "axis"};
// The button and axis lists have no enum: the index itself is stored in padControl, so "pause" is
// 12. Reordering them changes what the reader of the event sees.
constexpr const char* kPadButtonNames[] = {"a",         "b",         "x",        "y",        "up",       "down",  "left",
                                           "right",     "lshoulder", "rshoulder", "ltrigger", "rtrigger", "pause"};
constexpr const char* kPadAxisNames[] = {"leftx", "lefty", "rightx", "righty"};

// Whole UTF-8 sequences only (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        uint32_t code = 0;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        // The lead byte ranges already exclude stray continuation bytes (80 to BF), C0 and C1,
        // which could only start overlong pairs, and F5 upwards, which would pass U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF)
        {
            length = 2;
            code = c & 0x1Fu;
        }
        else if (c >= 0xE0 && c <= 0xEF)
        {
            length = 3;
            code = c & 0x0Fu;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            length = 4;
            code = c & 0x07u;
        }
        else
            return false;
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC starts with 0x02, becomes 0x82, then
            // 0x20AC.
            code = (code << 6) | (next & 0x3Fu);
        }
        // Two-byte sequences need no test here, since C2 is the lowest lead and gives at least
        // 0x80. E0 80 80 comes out as 0 and is refused as overlong, ED A0 80 as 0xD800, a
        // surrogate.
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

// Call it only for accel, motion, location or heading: the last branch takes any word other than
// location as heading.
bool ParseSensorLine(const std::string_view (&f)[kMaxFields], size_t n, ScriptEvent& event, const char*& error)
{
    const std::string_view kind = f[1];
    if (kind == "accel")
    {
        event.kind = ScriptEventKind::Accel;
        if (n != 5 || !ParseValues(f + 2, 3, event.values))
        {
            error = "accel takes <x> <y> <z>";
            return false;
        }
        return true;
    }
    if (kind == "motion")
    {
        event.kind = ScriptEventKind::Motion;
        if (n < 3 || !ParseName(f[2], kMotionNames, event.motion))
        {
            error = "motion takes rate, gravity, user or attitude";
            return false;
        }
        // Attitude is a quaternion, so its line has 3 + 4 = 7 fields; the other three kinds have
        // 6.
        const size_t count = event.motion == ScriptMotion::Attitude ? 4 : 3;
        if (n != 3 + count || !ParseValues(f + 3, count, event.values))
        {
            error = "bad motion values";
            return false;
        }
        return true;
    }
    event.kind = kind == "location" ? ScriptEventKind::Location : ScriptEventKind::Heading;
    if (n != 7 || !ParseValues(f + 2, 5, event.values))
    {
        error = kind == "location" ? "location takes <lat> <lon> <alt> <hacc> <vacc>"
                                   : "heading takes <magnetic> <true> <x> <y> <z>";
        return false;
    }
    return true;
}

// Checks a pad line by itself only. Whether the pad was connected by an earlier line is not looked
// at.
bool ParsePadLine(const std::string_view (&f)[kMaxFields], size_t n, ScriptEvent& event, const char*& error)
{
    event.kind = ScriptEventKind::Pad;
    uint64_t pad = 0;
    // The count is tested first, so both the index and the action field exist from here on.
    // Indices run from 0 to 15, which makes the cast to int32_t lossless.
    if (n < 4 || !ParseUnsigned(f[2], static_cast<uint64_t>(kMaxScriptPad), pad))
    {
        error = "bad pad index";
        return false;
    }
    event.pad = static_cast<int32_t>(pad);
    if (!ParseName(f[3], kPadActionNames, event.padAction))
    {
        error = "pad takes connect, disconnect, button or axis";
        return false;
    }
    switch (event.padAction)
    {
    case ScriptPadAction::Connect:
    case ScriptPadAction::Disconnect:
        if (n != 4)
        {
            error = "unexpected arguments";
            return false;
        }
        return true;
    case ScriptPadAction::Button:
        // padControl is an index into kPadButtonNames here and into kPadAxisNames for an axis, so
        // it can be read only together with padAction.
        if (n != 6 || !ParseName(f[4], kPadButtonNames, event.padControl) || (f[5] != "down" && f[5] != "up"))
        {
            error = "pad button takes <name> down|up";
            return false;
        }
        event.on = f[5] == "down";
        return true;
    case ScriptPadAction::Axis:
        if (n != 6 || !ParseName(f[4], kPadAxisNames, event.padControl) || !ParseFloat(f[5], -1.0f, 1.0f, event.padValue))
        {
            error = "pad axis takes <name> <value from -1 to 1>";
            return false;
        }
        return true;
    }
    return true;
}

bool ParseOnOff(std::string_view text, bool& on)
{
    if (text == "on")
        on = true;
    else if (text == "off")
        on = false;
    else
        return false;
    return true;
}

// Each name carries its phase, so unlike the lists for ParseName this table does not depend on the
// enum's order.
bool ParsePhase(std::string_view text, TouchPhase& phase)
{
    static const struct
    {
        const char* name;
        TouchPhase phase;
    } kPhases[] = {{"began", TouchPhase::Began},
                   {"moved", TouchPhase::Moved},
                   {"stationary", TouchPhase::Stationary},
                   {"ended", TouchPhase::Ended},
                   {"cancelled", TouchPhase::Cancelled}};
    for (const auto& entry : kPhases)
        if (text == entry.name)
        {
            phase = entry.phase;
            return true;
        }
    return false;
}

// A touch's or the mouse's "<phase> <x> <y>".
bool ParsePointer(const std::string_view* f, ScriptEvent& event, const char*& error)
{
    // f points at the phase, which is field 3 of a touch line and field 2 of a mouse line. Three
    // fields are read without a count, so both callers check theirs first.
    if (!ParsePhase(f[0], event.phase))
    {
        error = "bad touch phase";
        return false;
    }
    if (!ParseFloat(f[1], -kMaxScriptCoordinate, kMaxScriptCoordinate, event.x) ||
        !ParseFloat(f[2], -kMaxScriptCoordinate, kMaxScriptCoordinate, event.y))
    {
        error = "bad touch position";
        return false;
    }
    return true;
}

// One line's event; the reason of a refusal goes to error.
bool ParseEventLine(const std::string_view (&f)[kMaxFields], size_t n, ScriptEvent& event, const char*& error)
{
    // f[0] exists because lines without fields are skipped before the call. The tick is judged
    // first, so a line with a bad tick and an unknown event reports the tick.
    if (!ParseUnsigned(f[0], kMaxScriptTick, event.tick))
    {
        error = "bad tick";
        return false;
    }
    if (n < 2)
    {
        error = "missing event";
        return false;
    }
    const std::string_view kind = f[1];
    // The field count of the events without arguments, such as quit, which are checked together at
    // the end of the function.
    size_t expected = 2;
    if (kind == "touch")
    {
        event.kind = ScriptEventKind::Touch;
        expected = 6;
        if (n != expected)
        {
            error = "touch takes <finger> <phase> <x> <y>";
            return false;
        }
        uint64_t finger = 0;
        if (!ParseUnsigned(f[2], kMaxScriptFinger, finger))
        {
            error = "bad finger";
            return false;
        }
        event.finger = static_cast<int32_t>(finger);
        return ParsePointer(f + 3, event, error);
    }
    if (kind == "mouse")
    {
        event.kind = ScriptEventKind::Mouse;
        if (n != 5)
        {
            error = "mouse takes <phase> <x> <y>";
            return false;
        }
        return ParsePointer(f + 2, event, error);
    }
    if (kind == "wheel")
    {
        event.kind = ScriptEventKind::Wheel;
        if (n != 5 || !ParseFloat(f[2], -kMaxScriptCoordinate, kMaxScriptCoordinate, event.x) ||
            !ParseFloat(f[3], -kMaxScriptCoordinate, kMaxScriptCoordinate, event.y) ||
            !ParseFloat(f[4], -kMaxScriptWheelSteps, kMaxScriptWheelSteps, event.wheelSteps))
        {
            error = "wheel takes <x> <y> <steps>, steps -100 ... 100";
            return false;
        }
        return true;
    }
    if (kind == "focus" || kind == "pause")
    {
        event.kind = kind == "focus" ? ScriptEventKind::Focus : ScriptEventKind::Pause;
        if (n != 3 || !ParseOnOff(f[2], event.on))
        {
            error = "expected on or off";
            return false;
        }
        return true;
    }
    if (kind == "key")
    {
        event.kind = ScriptEventKind::Key;
        // ctrl+<letter>: the letter's key with Control held.
        if (n == 3 && f[2].size() == 6 && f[2].substr(0, 5) == "ctrl+" && f[2][5] >= 'a' && f[2][5] <= 'z')
        {
            event.keyCode = f[2][5];
            event.modifiers = 2;
            return true;
        }
        // keyCode stays 0 for a named key, which tells the reader of the event to use key instead.
        if (n != 3 || !ParseName(f[2], kKeyNames, event.key))
        {
            error = "key takes return, escape, backspace or ctrl+ and a letter";
            return false;
        }
        return true;
    }
    if (kind == "ad")
    {
        event.kind = ScriptEventKind::Ad;
        if (n != 4 || !ParseName(f[2], kAdvertNames, event.advert) || !ParseName(f[3], kAdvertAnswerNames, event.advertAnswer))
        {
            error = "ad takes banner or interstitial, then loaded, failed, tap or done";
            return false;
        }
        return true;
    }
    if (kind == "ads")
    {
        event.kind = ScriptEventKind::AdSdk;
        if (n != 4 || f[2].empty() || f[2].size() > kMaxScriptAdLocation ||
            !ParseName(f[3], kAdSdkAnswerNames, event.adSdkAnswer))
        {
            error = "ads takes a location of 1 to 64 bytes, then loaded, failed, shown, closed or reward";
            return false;
        }
        // Allows '!' to '~' only. The cast makes bytes from 0x80 up compare as large numbers
        // whether or not char is signed.
        for (const char c : f[2])
            if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7e)
            {
                error = "bad ads location";
                return false;
            }
        event.text = std::string(f[2]);
        return true;
    }
    if (kind == "screen")
    {
        event.kind = ScriptEventKind::Screen;
        if (n != 4)
        {
            error = "screen takes <width> <height>";
            return false;
        }
        // Only the size in points is limited here. The scale belongs to the script, so
        // ParseHostScript checks the size in pixels afterwards.
        if (!ParseFloat(f[2], 1.0f, kMaxScriptScreenSize, event.x) ||
            !ParseFloat(f[3], 1.0f, kMaxScriptScreenSize, event.y))
        {
            error = "bad screen size";
            return false;
        }
        return true;
    }
    if (kind == "rotate")
    {
        event.kind = ScriptEventKind::Rotate;
        uint64_t orientation = 0;
        // ParseUnsigned has an upper bound only, so 0 has to be excluded separately.
        if (n != 3 || !ParseUnsigned(f[2], 4, orientation) || orientation == 0)
        {
            error = "rotate takes 1, 2, 3 or 4";
            return false;
        }
        event.orientation = static_cast<int32_t>(orientation);
        return true;
    }
    if (kind == "accel" || kind == "motion" || kind == "location" || kind == "heading")
        return ParseSensorLine(f, n, event, error);
    if (kind == "pad")
        return ParsePadLine(f, n, event, error);
    if (kind == "background")
        event.kind = ScriptEventKind::Background;
    else if (kind == "foreground")
        event.kind = ScriptEventKind::Foreground;
    else if (kind == "memorywarning")
        event.kind = ScriptEventKind::MemoryWarning;
    else if (kind == "quit")
        event.kind = ScriptEventKind::Quit;
    else
    {
        error = "unknown event";
        return false;
    }
    // Reached only by the four words without arguments: "5 quit now" has three fields and is
    // refused.
    if (n != expected)
    {
        error = "unexpected arguments";
        return false;
    }
    return true;
}

} // namespace

// Parses into a local result and moves it to script only after the last line, so a refusal leaves
// script at its defaults. An empty text succeeds, with no events and the default screen.
bool ParseHostScript(const char* text, size_t length, HostScript& script, std::string& error)
{
    script = HostScript{};
    error.clear();
    if (length > kMaxScriptBytes)
    {
        error = "line 0: script too large";
        return false;
    }

    HostScript result;
    size_t lineNumber = 0;
    size_t pos = 0;
    bool sawEvent = false;
    // Captures lineNumber by reference, so the message names the line being read at the moment of
    // the failure.
    auto fail = [&](const char* reason) {
        error = "line " + std::to_string(lineNumber) + ": " + reason;
        return false;
    };

    while (pos < length)
    {
        ++lineNumber;
        size_t end = pos;
        while (end < length && text[end] != '\n')
            ++end;
        std::string_view line(text + pos, end - pos);
        // Steps over the newline. A last line without one sets pos to length + 1, which ends the
        // loop as well.
        pos = end + 1;

        // Drops the carriage return of a CRLF ending before the length is checked and before a
        // payload is cut out, so it neither counts nor ends up in typed text.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > kMaxScriptLineLength)
            return fail("line too long");
        if (line.find('\0') != std::string_view::npos)
            return fail("NUL character");
        // "<tick> text <rest>" types the rest of the line as it stands, '#' included.
        std::string_view typed;
        // The search for text and remote must come before comments are stripped and fields split,
        // because a payload may hold '#', runs of blanks and any number of words.
        bool isText = false;
        bool isRemote = false; // "<tick> remote <JSON>" takes the rest of the line the same way
        {
            const size_t tickStart = line.find_first_not_of(" \t");
            const size_t tickEnd = tickStart != std::string_view::npos ? line.find_first_of(" \t", tickStart)
                                                                        : std::string_view::npos;
            if (tickEnd != std::string_view::npos)
            {
                const size_t kindStart = line.find_first_not_of(" \t", tickEnd);
                // A '#' before the keyword means it stands inside a comment, as in "# text hello";
                // without any '#', find returns npos, which is larger than every position.
                if (kindStart != std::string_view::npos && line.compare(kindStart, 5, "text ") == 0 &&
                    line.find('#') > kindStart)
                {
                    isText = true;
                    // Takes exactly one blank off, so further blanks are typed. "30 text a #1" has
                    // kindStart 3: typed becomes "a #1" and line is cut to "30 text", which splits
                    // into the two fields expected below.
                    typed = line.substr(kindStart + 5);
                    line = line.substr(0, kindStart + 4);
                }
                else if (kindStart != std::string_view::npos && line.compare(kindStart, 7, "remote ") == 0 &&
                         line.find('#') > kindStart)
                {
                    isRemote = true;
                    typed = line.substr(kindStart + 7);
                    line = line.substr(0, kindStart + 6);
                }
            }
        }
        const size_t hash = line.find('#');
        if (hash != std::string_view::npos)
            line = line.substr(0, hash);

        std::string_view fields[kMaxFields];
        bool tooMany = false;
        const size_t n = SplitFields(line, fields, tooMany);
        if (tooMany)
            return fail("too many fields");
        // Blank and comment lines end here; they are already counted, so line numbers in errors
        // match the file.
        if (n == 0)
            continue;

        // The one line without a tick, hence recognised by its first field. "<tick> screen" goes
        // to ParseEventLine as a resize event.
        if (fields[0] == "screen")
        {
            if (sawEvent)
                return fail("screen must come before every event");
            if (n != 3 && n != 4)
                return fail("screen takes <width> <height> [<scale>]");
            if (!ParseFloat(fields[1], 1.0f, kMaxScriptScreenSize, result.screenWidth) ||
                !ParseFloat(fields[2], 1.0f, kMaxScriptScreenSize, result.screenHeight))
                return fail("bad screen size");
            if (n == 4 && !ParseFloat(fields[3], 0.25f, 8.0f, result.screenScale))
                return fail("bad screen scale");
            // Width and height are in points, the limit applies to pixels: 8192 at scale 2 gives
            // 16384 and passes, 8193 does not.
            if (result.screenWidth * result.screenScale > kMaxScriptScreenSize ||
                result.screenHeight * result.screenScale > kMaxScriptScreenSize)
                return fail("screen too large");
            // Set for the screen line too, so a second one is refused. The scale therefore cannot
            // change once an event has been checked against it.
            sawEvent = true;
            continue;
        }

        if (result.events.size() == kMaxScriptEvents)
            return fail("too many events");
        // A fresh event for each line, so fields its kind does not use keep their defaults.
        ScriptEvent event;
        const char* reason = nullptr;
        if (isText)
        {
            if (n != 2 || !ParseUnsigned(fields[0], kMaxScriptTick, event.tick))
                return fail("bad tick");
            if (typed.empty() || !IsValidUtf8(typed))
                return fail("text takes UTF-8 text");
            event.kind = ScriptEventKind::Text;
            event.text.assign(typed.data(), typed.size());
        }
        else if (isRemote)
        {
            if (n != 2 || !ParseUnsigned(fields[0], kMaxScriptTick, event.tick))
                return fail("bad tick");
            // Only a JSON object within the payload limits; what it holds is the receiver's.
            PlistValue payload;
            std::string jsonError;
            if (!PlistFromJson(typed.data(), typed.size(), payload, jsonError) || payload.kind != PlistValue::Dictionary)
                return fail("remote takes a JSON object");
            event.kind = ScriptEventKind::Remote;
            // The parsed payload served only as a check; the event keeps the JSON text exactly as
            // written.
            event.text.assign(typed.data(), typed.size());
        }
        else if (!ParseEventLine(fields, n, event, reason))
            return fail(reason);
        // A resize keeps the scale of the screen line, so its pixel size is tested with that
        // scale, or with 1 if there was no such line.
        if (event.kind == ScriptEventKind::Screen && (event.x * result.screenScale > kMaxScriptScreenSize ||
                                                      event.y * result.screenScale > kMaxScriptScreenSize))
            return fail("screen too large");
        if (event.kind == ScriptEventKind::Accel || event.kind == ScriptEventKind::Motion)
            result.hasMotion = true;
        if (event.kind == ScriptEventKind::Location || event.kind == ScriptEventKind::Heading)
            result.hasLocation = true;
        // Equal ticks are allowed and stay in file order: 10, 10, 12 passes, 10, 9 does not. This
        // is what keeps events sorted without a sort.
        if (!result.events.empty() && event.tick < result.events.back().tick)
            return fail("tick goes backwards");
        result.events.push_back(event);
        sawEvent = true;
    }

    script = std::move(result);
    return true;
}

// Failures to open or read give a message with the path instead of a line number; faults in the
// content come from ParseHostScript.
bool ReadHostScriptFile(const char* path, HostScript& script, std::string& error)
{
    script = HostScript{};
    // Binary mode hands over the bytes unchanged; the parser deals with CRLF itself.
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
    {
        error = std::string("cannot open ") + path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    {
        // Tested before the append, so the text in memory never exceeds kMaxScriptBytes, however
        // long the file is. The message is the one ParseHostScript gives for the same fault.
        if (text.size() + got > kMaxScriptBytes)
        {
            std::fclose(file);
            error = "line 0: script too large";
            return false;
        }
        text.append(buffer, got);
    }
    // fread returns 0 both at the end of the file and on an error, so ferror has to tell them
    // apart, and it must be asked before fclose ends the stream. Otherwise a script cut short by a
    // read error could pass as complete.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError)
    {
        error = std::string("cannot read ") + path;
        return false;
    }
    return ParseHostScript(text.data(), text.size(), script, error);
}

} // namespace Mirel::Host
