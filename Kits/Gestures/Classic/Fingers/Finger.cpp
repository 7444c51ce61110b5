/*
 * Turns the raw phase reports for one finger into a consistent state and into down and up events.
 * UpdatePhase repairs or drops reports that do not fit the present phase, then updates positions
 * and isDown. PostUpdate compares isDown with its value at the previous call and raises the event,
 * so it has to run after the reports it should cover.
 */
#include "Kits/Gestures/Classic/Fingers/Finger.h"

#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdio>

namespace ClassicGestures
{
namespace ME = MirelEngine;

namespace
{
void Warn(const char* text)
{
    ME::Debug::DebugLogWarningMessage(Ref<System::Object>(System::String::New(text)));
}

bool StaysDown(FingerPhase phase)
{
    return phase == FingerPhase::Moved || phase == FingerPhase::Stationary;
}
} // namespace

const char* FingerPhaseName(FingerPhase phase)
{
    switch (phase)
    {
    case FingerPhase::None:
        return "None";
    case FingerPhase::Began:
        return "Began";
    case FingerPhase::Moved:
        return "Moved";
    case FingerPhase::Stationary:
        return "Stationary";
    case FingerPhase::Ended:
        return "Ended";
    }
    return "?";
}

Ref<Finger> Finger::New(int32_t index)
{
    Ref<Finger> finger = Mirel::ScriptRuntime::New<Finger>();
    finger->index = index;
    return finger;
}

Ref<System::String> Finger::ToString()
{
    char text[32];
    std::snprintf(text, sizeof(text), "%s%d", kFingerWord, index);
    return System::String::New(text);
}

// Keeps isDown true exactly while the phase is Began, Moved or Stationary. Repeated Moved or
// Stationary reports pass the checks and update the positions, whereas a repeated None returns
// silently.
void Finger::UpdatePhase(FingerPhase newPhase, ME::Vector2 pos)
{
    const FingerPhase old = phase;
    char text[128];
    if (newPhase == old)
    {
        if (old == FingerPhase::Began || old == FingerPhase::Ended)
        {
            std::snprintf(text, sizeof(text), "Finger %d reported %s twice in a row; the repeat is ignored.", index,
                          FingerPhaseName(old));
            Warn(text);
            return;
        }
        if (old == FingerPhase::None)
            return;
    }
    else if (newPhase == FingerPhase::None && (old == FingerPhase::Began || StaysDown(old)))
    {
        // The source lost the finger without an end: end it here, so that its up still fires.
        std::snprintf(text, sizeof(text), "Finger %d vanished without ending; it ends now.", index);
        Warn(text);
        // Goes one level deep, as the finger is still down and Ended is accepted. The phase stays
        // Ended until a further None report clears it.
        UpdatePhase(FingerPhase::Ended, pos);
        return;
    }
    else if (StaysDown(newPhase) && !isDown)
    {
        // The report's move is dropped: the finger begins where it is seen first.
        std::snprintf(text, sizeof(text), "Finger %d moved without beginning; it begins now.", index);
        Warn(text);
        UpdatePhase(FingerPhase::Began, pos);
        return;
    }
    else if ((newPhase == FingerPhase::Began && isDown) || (newPhase == FingerPhase::Ended && !isDown))
    {
        std::snprintf(text, sizeof(text), "Finger %d went from %s to %s; the report is ignored.", index,
                      FingerPhaseName(old), FingerPhaseName(newPhase));
        Warn(text);
        return;
    }

    switch (newPhase)
    {
    case FingerPhase::None:
        phase = FingerPhase::None;
        break;
    case FingerPhase::Ended:
        // The positions stay where the finger was last seen.
        isDown = false;
        phase = FingerPhase::Ended;
        break;
    case FingerPhase::Began:
        // Start, previous and present position all take the same point, so the first delta and
        // distance are 0.
        startPosition = pos;
        isDown = true;
        startTime = ME::Time::get_time();
        previousPosition = pos;
        position = pos;
        deltaPosition = ME::Vector2{0.0f, 0.0f};
        distanceFromStart = 0.0f;
        phase = FingerPhase::Began;
        break;
    case FingerPhase::Moved:
    case FingerPhase::Stationary:
        // The old position has to be saved before it is overwritten. From a start at (0, 0),
        // reports at (3, 0) and (3, 4) leave a delta of (0, 4) and a distance of 5.
        previousPosition = position;
        position = pos;
        deltaPosition = ME::Vector2Subtract(pos, previousPosition);
        distanceFromStart = ME::Vector3Distance(ME::Vector3{startPosition.x, startPosition.y, 0.0f},
                                                ME::Vector3{position.x, position.y, 0.0f});
        phase = newPhase;
        break;
    }
}

void Finger::PostUpdate()
{
    // Only the states at two successive calls are compared, so several reports in between raise
    // one event at most.
    if (isDown != wasDown)
    {
        if (isDown)
            OnDown.Raise(Ref<Finger>(this));
        else
            OnUp.Raise(Ref<Finger>(this));
    }
    // Set after the event, so handlers still see the earlier value in wasDown.
    wasDown = isDown;
}

} // namespace ClassicGestures
