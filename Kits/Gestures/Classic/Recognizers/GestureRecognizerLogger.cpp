/*
 * Subscribes to a recognizer's state changes while the component is enabled and writes each one to
 * the debug log. Awake settles which recognizer is used, OnEnable and OnDisable add and remove the
 * handler, and StateChanged builds the line from the sender's previous and current state.
 */
#include "Kits/Gestures/Classic/Recognizers/GestureRecognizerLogger.h"

#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/Text/TextFormatting.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace ClassicGestures
{
namespace
{
const char* StateName(RecognizerState state)
{
    switch (state)
    {
    case RecognizerState::Ready:
        return "Ready";
    case RecognizerState::InProgress:
        return "InProgress";
    case RecognizerState::Failed:
        return "Failed";
    case RecognizerState::Recognized:
        return "Recognized";
    }
    return "?";
}

std::string StateText(RecognizerState state)
{
    const char* name = StateName(state);
    // A value outside the enum is printed as its number, so 7 gives "7". This relies on no real
    // state name starting with a question mark.
    return name[0] != '?' ? std::string(name) : std::to_string(static_cast<int32_t>(state));
}
} // namespace

void GestureRecognizerLogger::Awake()
{
    // Has to run before OnEnable, which subscribes to nothing while the recognizer is unset.
    if (!recognizer)
        recognizer = GetComponent<GestureRecognizer>();
}

void GestureRecognizerLogger::OnEnable()
{
    if (recognizer)
        recognizer->add_OnStateChanged(
            SourceEventHandler<GestureRecognizer>::Bind<&GestureRecognizerLogger::StateChanged>(
                Ref<GestureRecognizerLogger>(this)));
}

void GestureRecognizerLogger::OnDisable()
{
    // Binds the same method and object as OnEnable, so the removal names the handler added there.
    if (recognizer)
        recognizer->remove_OnStateChanged(
            SourceEventHandler<GestureRecognizer>::Bind<&GestureRecognizerLogger::StateChanged>(
                Ref<GestureRecognizerLogger>(this)));
}

void GestureRecognizerLogger::StateChanged(Ref<GestureRecognizer> sender)
{
    const std::string line = std::string("Gesture recognizer ") + sender->ToString()->ToUTF8() + " changed from " +
                             StateText(sender->get_PreviousState()) + " to " + StateText(sender->get_State());
    MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(line.c_str())));
}

} // namespace ClassicGestures
