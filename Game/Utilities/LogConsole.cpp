/*
 * Sets the console's layout defaults and allocates its arrays and GUI objects, then ties the log
 * capture to the component's life: waking prepares the files and creates the store, destruction
 * unregisters it.
 */
#include "Game/Utilities/LogConsole.h"

#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Screen.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::String> Literal(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}
} // namespace

// With these defaults the close button's corner lies at 0.85 * 800 = 680 and 0.9 * 480 = 432
// reference pixels.
LogConsole::LogConsole()
    : buttonWidth(110.0f)
    , buttonHeight(30.0f)
    , referenceWidth(800.0f)
    , referenceHeight(480.0f)
    , closeButtonPosition{0.85f, 0.9f}
    , toggleButtonPosition{0.85f, 0.7f}
    , logArea{0.0f, 0.0f, 0.85f, 1.0f}
    , optionsPanel{0.6f, 0.0f, 0.4f, 0.25f}
    , panelLabelPosition{0.65f, 0.0f}
    , panelButtonPosition{0.65f, 0.1f}
    , panelStatusPosition{0.79f, 0.1f}
    , openHoldSeconds(3.0f)
    , screenWidth(MirelEngine::Screen::get_width())
    , screenHeight(MirelEngine::Screen::get_height())
    , scrollFingerId(-1)
    , statusText(Literal(kStatusText))
    , fieldText(System::String::Empty())
    , sendSubject(Literal(kSubject))
    , sendBody(Literal(kBody))
    , panelButtonEnabled(true)
    , zoneCentres(PointPair::New(2))
    , zoneHalfSizes(PointPair::New(2))
    , touchStarts(PointPair::New(2))
    , lastTouches(TouchPair::New(2))
    , lineStyle(SR::New<MirelEngine::GUIStyle>())
    , lineContent(SR::New<MirelEngine::GUIContent>())
{
}

void LogConsole::Awake()
{
    SingletonBase::Awake();
    Ref<System::String> directory = MirelEngine::Application::get_persistentDataPath();
    // The directory is handed over first because the startup step takes no path of its own.
    LogFiles::Init(directory);
    LogFiles::PrepareAtStartup();
    store = SR::New<LogStore>(directory);
}

void LogConsole::OnDestroy()
{
    // The store is still null when Awake never ran or raised before its last line.
    if (!store.IsNull())
        store->Unregister();
    SingletonBase::OnDestroy();
}

} // namespace Game
