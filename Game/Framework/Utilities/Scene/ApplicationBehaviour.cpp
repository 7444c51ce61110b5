/*
 * Holds the parts of ApplicationBehaviour<T> that do not depend on T: the log lines, the engine's
 * quit call and the play-state test.
 */
#include "Game/Framework/Utilities/Scene/ApplicationBehaviour.h"

#include "Game/Framework/Injection/PersistentSingleton.h"
#include "Game/Framework/Utilities/Text/InvariantText.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"

namespace Tarnwell
{
namespace ApplicationDetail
{
namespace
{
void Info(Ref<System::String> text)
{
    MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(text.Get()));
}
} // namespace

void LogQuitting()
{
    Info(System::String::New("Application is quitting"));
}

void LogStateChange(bool active)
{
    Info(System::String::Concat(DateFormat::ToIsoDate(System::DateTime::get_UtcNow()),
                                System::String::New(active ? " Application became active" : " Application became inactive")));
}

void Quit()
{
    Info(System::String::New("Application quit requested"));
    // Only managed exceptions end here, as an error line with their message; any other C++
    // exception still leaves the function.
    try
    {
        MirelEngine::Application::Quit();
    }
    catch (const Mirel::ScriptRuntime::ManagedException& raised)
    {
        MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(raised.GetException()->get_Message().Get()));
    }
}

// OnApplicationQuit calls this before BeforeQuit, so the hooks and subscribers already run with
// the flag set.
void MarkQuitting()
{
    PersistentSingleton::SetQuitting();
}

bool IsPlaying()
{
    return MirelEngine::Application::get_isPlaying();
}
} // namespace ApplicationDetail
} // namespace Tarnwell
