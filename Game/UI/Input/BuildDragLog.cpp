/*
 * Turns each build drag message into one line of the engine's log.
 */
#include "Game/UI/Input/BuildDragLog.h"

#include "Game/UI/Input/GestureRecords.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Time.h"

#include <cstdio>

namespace Game
{

void BuildDragLog::OnBuildDrag(Ref<System::Object> gesture)
{
    Ref<BuildDragGesture> drag = Mirel::ScriptRuntime::RefCast<BuildDragGesture>(gesture);
    if (drag.IsNull())
        return;
    // A fixed buffer suffices for the short line, since snprintf cuts longer text to fit and still
    // terminates it. The %g format drops trailing zeros, so a move of 2.0 prints as 2.
    char line[128];
    std::snprintf(line, sizeof(line), "%sframe %d state %d move %g %g", kLinePrefix,
                  static_cast<int>(MirelEngine::Time::get_frameCount()), static_cast<int>(drag->get_State()),
                  drag->DeltaMove.x, drag->DeltaMove.y);
    MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(line)));
}

} // namespace Game
