#pragma once

#include "Game/Framework/Injection/Singleton.h"
#include "Game/Utilities/LogStore.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/IMGUI/GUIContent.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/Input/Touch.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"

// The debug console: an on-screen view of the captured log with a small options panel, opened by
// holding two touches on its opening zones. Laid out on a reference screen of 800 x 480 that is
// scaled to the real one; positions are fractions of the reference width and height, sizes are
// reference pixels. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LogConsole final : public Tarnwell::SingletonComponent<LogConsole>
{
    using SingletonBase = Tarnwell::SingletonComponent<LogConsole>;
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LogConsole, SingletonBase, "Game", "LogConsole")
    LogConsole();

    using Vector2 = MirelEngine::Vector2;
    using Rect = MirelEngine::Rect;
    using PointPair = Mirel::ScriptRuntime::ManagedArray<Vector2>;
    using TouchPair = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Touch>;

    static constexpr const char* kStatusText = "Send the log";
    static constexpr const char* kSubject = "Log";
    static constexpr const char* kBody = "The captured log is attached.";

    MIREL_FIELD(float, buttonWidth) = 0.0f;
    MIREL_FIELD(float, buttonHeight) = 0.0f;
    MIREL_FIELD(float, referenceWidth) = 0.0f;
    MIREL_FIELD(float, referenceHeight) = 0.0f;
    MIREL_FIELD(Vector2, closeButtonPosition);
    MIREL_FIELD(Vector2, toggleButtonPosition);
    // Log lines are laid out 20 reference pixels narrower than the area.
    MIREL_FIELD(Rect, logArea);
    MIREL_FIELD(Rect, optionsPanel);
    // The panel's text field (1.5 button widths by one button height) starts one button width to
    // the right of the label; its button is 0.8 button widths by one button height; its status box
    // 1.5 button widths by two button heights.
    MIREL_FIELD(Vector2, panelLabelPosition);
    MIREL_FIELD(Vector2, panelButtonPosition);
    MIREL_FIELD(Vector2, panelStatusPosition);
    // How long two touches must be held on the opening zones.
    MIREL_FIELD(float, openHoldSeconds) = 0.0f;
    MIREL_FIELD(int32_t, screenWidth) = 0;
    MIREL_FIELD(int32_t, screenHeight) = 0;
    MIREL_FIELD(int32_t, scrollFingerId) = 0;
    MIREL_FIELD(Ref<System::String>, statusText);
    // Loaded from and saved to the player preferences by the panel.
    MIREL_FIELD(Ref<System::String>, fieldText);
    // What the panel's button hands to the log processing with the captured log.
    MIREL_FIELD(Ref<System::String>, sendSubject);
    MIREL_FIELD(Ref<System::String>, sendBody);
    MIREL_FIELD(bool, panelButtonEnabled) = false;
    MIREL_FIELD(Ref<PointPair>, zoneCentres);
    MIREL_FIELD(Ref<PointPair>, zoneHalfSizes);
    MIREL_FIELD(Ref<PointPair>, touchStarts);
    MIREL_FIELD(Ref<TouchPair>, lastTouches);
    // The style of the log lines and labels, and the content each log line is measured with.
    MIREL_FIELD(Ref<MirelEngine::GUIStyle>, lineStyle);
    MIREL_FIELD(Ref<MirelEngine::GUIContent>, lineContent);
    // Made in Awake.
    MIREL_FIELD(Ref<LogStore>, store);

    // Prepares the log files and starts the capture.
    void Awake();
    // Ends the capture.
    void OnDestroy();
};

} // namespace Game
