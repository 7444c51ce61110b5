/*
 * Holds the bridge's contact state in statics and passes events to subscribers. TranslatePhase
 * turns one raw phase into pending events, and the Raise methods hand a single event to the
 * handlers; the two steps are not linked here, so a feeder has to take the pending events and
 * raise them itself. Methods that use the arrays call EnsureInitialised first, so any of them may
 * be the first call.
 */
#include "Kits/Gestures/Classic/Input/TouchInputBridge.h"

#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Time.h"

#include <cstdio>
#include <string>

namespace ClassicGestures
{
namespace ME = MirelEngine;

namespace
{
constexpr const char* kLogPrefix = "[TouchInputBridge] ";
constexpr const char* kLogSeparator = " | ";

// The result may point into buffer, so the caller's buffer must outlive its use. Sixteen
// characters hold any int32_t, whose longest text, -2147483648, takes eleven and the terminator.
const char* KindName(int32_t kind, char (&buffer)[16])
{
    switch (kind)
    {
    case TouchInputBridge::kDown:
        return "Down";
    case TouchInputBridge::kMoved:
        return "Moved";
    case TouchInputBridge::kUp:
        return "Up";
    default:
        std::snprintf(buffer, sizeof(buffer), "%d", kind);
        return buffer;
    }
}

// The prefix, the engine time, the separator, then the parts.
void LogLine(const std::string& parts, bool warning)
{
    // At time 12.3456 a line reads "[TouchInputBridge] 12.346 | the up was missing".
    char head[64];
    std::snprintf(head, sizeof(head), "%s%.3f%s", kLogPrefix, static_cast<double>(ME::Time::get_time()), kLogSeparator);
    Ref<System::Object> text(System::String::New((head + parts).c_str()));
    if (warning)
        ME::Debug::DebugLogWarningMessage(text);
    else
        ME::Debug::DebugLogMessage(text);
}

// The finger number or value arrives as a float so that one format serves both; %g prints finger 3
// as "3", without decimals.
void LogEvent(const char* sourceLabel, const Ref<InputEvent>& event, const char* sourceLabelName, float source)
{
    char kindBuffer[16];
    char text[160];
    std::snprintf(text, sizeof(text), "kind %s position (%.1f, %.1f) %s %g", KindName(event->kind, kindBuffer),
                  static_cast<double>(event->position.x), static_cast<double>(event->position.y), sourceLabelName,
                  static_cast<double>(source));
    LogLine(std::string(sourceLabel) + text, false);
}

// Uses pendingEvents without a set-up check; its caller, TranslatePhase, has already made one.
void Append(int32_t kind, float x, float y)
{
    TouchInputBridge::pendingEvents->Add(InputEvent::New(kind, x, y));
}
} // namespace

Ref<InputEvent> InputEvent::New(int32_t kind, float x, float y)
{
    Ref<InputEvent> event = Mirel::ScriptRuntime::New<InputEvent>();
    event->kind = kind;
    event->position = ME::Vector2{x, y};
    return event;
}

void TouchInputBridge::EnsureInitialised()
{
    // sourceEnabled doubles as the mark that set-up has begun. It has to be assigned before
    // Refresh is called below, because Refresh calls back into this method and would otherwise
    // recurse without end.
    if (!sourceEnabled.IsNull())
        return;
    sourceEnabled = BoolArray::New(kSourceCount);
    (*sourceEnabled)[2] = true;
    fingerDown = BoolArray::New(kFingerSlots);
    fingerPosition = PositionArray::New(kFingerSlots);
    pendingEvents = EventList::New();
    Refresh();
}

// The result depends on flags 0 and 1 alone, not on the mode: it is false after set-up and true
// once either is enabled, although the mode stays 0.
bool TouchInputBridge::Refresh()
{
    EnsureInitialised();
    mode = 0;
    // Asked as the platforms that have a source ask it; nothing here depends on the answer.
    (void)ME::Application::get_isEditor();
    return (*sourceEnabled)[0] || (*sourceEnabled)[1];
}

bool TouchInputBridge::IsActive()
{
    EnsureInitialised();
    return mode == 1;
}

bool TouchInputBridge::GetSourceEnabled(int32_t index)
{
    EnsureInitialised();
    return (*sourceEnabled)[index];
}

void TouchInputBridge::SetSourceEnabled(int32_t index, bool value)
{
    EnsureInitialised();
    if ((*sourceEnabled)[index] == value)
        return;
    (*sourceEnabled)[index] = value;
    Refresh();
}

bool TouchInputBridge::get_logTranslation()
{
    return logTranslation;
}

void TouchInputBridge::set_logTranslation(bool value)
{
    logTranslation = value;
}

bool TouchInputBridge::get_logEvents()
{
    return logEvents;
}

void TouchInputBridge::set_logEvents(bool value)
{
    logEvents = value;
}

bool TouchInputBridge::IsFingerDown(int32_t slot)
{
    EnsureInitialised();
    return (*fingerDown)[slot];
}

ME::Vector2 TouchInputBridge::GetFingerPosition(int32_t slot)
{
    EnsureInitialised();
    return (*fingerPosition)[slot];
}

bool TouchInputBridge::PointerPresent()
{
    return pointerPresent;
}

ME::Vector2 TouchInputBridge::GetPointerPosition()
{
    return pointerPosition;
}

// Leaves the pointer present at the origin rather than absent, so ContactCount includes it from
// here on.
void TouchInputBridge::ResetPointer()
{
    pointerPresent = true;
    pointerPosition = ME::Vector2{0.0f, 0.0f};
}

int32_t TouchInputBridge::ContactCount()
{
    EnsureInitialised();
    int32_t count = pointerPresent ? 1 : 0;
    for (int32_t i = 0; i < kFingerSlots; ++i)
        count += (*fingerDown)[i] ? 1 : 0;
    return count;
}

void TouchInputBridge::TranslatePhase(bool& down, int32_t phase, float x, float y, float previousX, float previousY)
{
    EnsureInitialised();
    // Each call discards the previous result, so the events must be used before the next contact
    // is translated. One call leaves none, one or two.
    pendingEvents->Clear();
    switch (phase)
    {
    // Ends a contact that was down without logging a warning; one that is already up yields
    // nothing.
    case 0:
        if (down)
            Append(kUp, x, y);
        down = false;
        break;
    case 1:
        if (down)
        {
            if (logTranslation)
                LogLine("the up was missing", true);
            // The old contact ends where it last was, not at the new point. A contact down at (10,
            // 20) that reports phase 1 at (50, 60) yields up at (10, 20), then down at (50, 60).
            Append(kUp, previousX, previousY);
        }
        Append(kDown, x, y);
        down = true;
        break;
    case 2:
        if (!down)
        {
            if (logTranslation)
                LogLine("the down was missing", true);
            // A move on a contact that is not down first gets a down at the same point, so
            // handlers see a start before the move.
            Append(kDown, x, y);
        }
        Append(kMoved, x, y);
        down = true;
        break;
    case 3:
        if (down)
            Append(kUp, x, y);
        else if (logTranslation)
            LogLine("an up without a down", true);
        down = false;
        break;
    default:
        // Other phases become the event's kind as they are and leave the down flag alone.
        Append(phase, x, y);
        break;
    }
}

// Only notifies. fingerDown and fingerPosition are not updated here, yet ExternalPointerGestures
// reads them once a finger's queue is empty.
void TouchInputBridge::RaiseFingerEvent(Ref<InputEvent> event, int32_t finger)
{
    if (logEvents)
        LogEvent("finger event ", event, "finger", static_cast<float>(finger));
    FingerEvent.Raise(event->kind, finger, event->position);
}

void TouchInputBridge::RaisePointerEvent(Ref<InputEvent> event, float value)
{
    if (logEvents)
        LogEvent("pointer event ", event, "value", value);
    PointerEvent.Raise(event->kind, event->position, value);
}

void TouchInputBridge::add_FingerEvent(Ref<BridgeFingerEventHandler> handler)
{
    FingerEvent += handler.Get();
}

void TouchInputBridge::remove_FingerEvent(Ref<BridgeFingerEventHandler> handler)
{
    FingerEvent -= handler.Get();
}

void TouchInputBridge::add_PointerEvent(Ref<BridgePointerEventHandler> handler)
{
    PointerEvent += handler.Get();
}

void TouchInputBridge::remove_PointerEvent(Ref<BridgePointerEventHandler> handler)
{
    PointerEvent -= handler.Get();
}

} // namespace ClassicGestures
