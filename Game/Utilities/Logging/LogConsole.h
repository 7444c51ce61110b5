#pragma once

#include "Game/Framework/Injection/Singleton.h"
#include "Game/Utilities/Logging/LogReport.h"
#include "Game/Utilities/Logging/LogStore.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/IMGUI/GUIContent.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/Input/Touch.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

// The support console: starts the log capture in Awake, stays hidden until two fingers are held
// still (within 200 px) for holdSeconds, then shows a scrolling list of this or the last run's
// lines and a panel that sends a typed text with the logs to the support server its settings name
// (LogReport); the status line shows the outcome, polled each frame while the send runs. Laid out
// on a reference screen of referenceWidth x referenceHeight stretched to the real one; positions
// are fractions of the reference size, sizes reference units. Main thread.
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
    using IntPair = Mirel::ScriptRuntime::ManagedArray<int32_t>;

    static constexpr float kMaxHoldMove = 200.0f;
    static constexpr const char* kIdleText = "Describe the problem and send the log.";
    static constexpr const char* kSendingText = "Sending...";
    static constexpr const char* kSuccessText = "Thank you, the log was sent.";
    static constexpr const char* kFailurePrefix = "Not sent: ";
    static constexpr const char* kServerSuccessReply = "OK";
    static constexpr const char* kPreferenceKey = "LogConsoleText";
    static constexpr const char* kShowListLabel = "Log";
    static constexpr const char* kHideListLabel = "Send";
    static constexpr const char* kPreviousRunLabel = "Previous run";
    static constexpr const char* kCurrentRunLabel = "This run";
    static constexpr const char* kSendLabel = "Send";
    static constexpr const char* kCloseLabel = "Close";
    static constexpr const char* kPromptLabel = "Problem:";
    static constexpr const char* kLabelStyleName = "LogConsoleLabel";
    static constexpr const char* kNoConsoleWarning = "There is no log console to switch.";
    // No support server unless the scene names one.
    static constexpr const char* kDefaultServerPort = "7401";

    // Settings.
    MIREL_FIELD(Vector2, buttonSize);
    MIREL_FIELD(Vector2, closeButtonPos);
    MIREL_FIELD(Vector2, logButtonPos);
    // Log lines are laid out 20 reference units narrower than the area.
    MIREL_FIELD(Rect, logAreaRect);
    MIREL_FIELD(Rect, runToggleRect);
    MIREL_FIELD(Rect, sendPanelRect);
    // The text field (1.5 button widths by one button height) starts one button width to the right
    // of the prompt; the send button is 0.8 button widths wide; the status 1.5 by 2 buttons.
    MIREL_FIELD(Vector2, promptPos);
    MIREL_FIELD(Vector2, sendButtonPos);
    MIREL_FIELD(Vector2, statusPos);
    MIREL_FIELD(int32_t, fontSize) = 0;
    MIREL_FIELD(Ref<System::String>, activeSceneName);
    MIREL_FIELD(bool, alwaysActive) = false;
    MIREL_FIELD(Ref<System::String>, serverPort);
    MIREL_FIELD(Ref<System::String>, serverHost);
    MIREL_FIELD(Ref<System::String>, presetText);
    MIREL_FIELD(Ref<System::String>, extraText);
    MIREL_FIELD(float, holdSeconds) = 0.0f;
    MIREL_FIELD(bool, requireEdgeStart) = false;
    // Element 0: each target's extent toward +x and +y; element 1: toward -x and -y (pixels).
    MIREL_FIELD(Ref<PointPair>, edgeTolerance);
    MIREL_FIELD(float, referenceWidth) = 0.0f;
    MIREL_FIELD(float, referenceHeight) = 0.0f;

    // Run-time state.
    MIREL_FIELD(Ref<System::String>, userText);
    MIREL_FIELD(Ref<System::String>, status);
    MIREL_FIELD(bool, sendReady) = false;
    MIREL_FIELD(bool, visible) = false;
    MIREL_FIELD(bool, sendPanelOpen) = false;
    MIREL_FIELD(bool, listOpen) = false;
    MIREL_FIELD(bool, showPrevious) = false;
    MIREL_FIELD(Vector2, scroll);
    // Index 0 this run, 1 the previous one.
    MIREL_FIELD(Ref<IntPair>, contentHeight);
    MIREL_FIELD(Ref<IntPair>, laidOutCount);
    MIREL_FIELD(float, screenWidth) = 0.0f;
    MIREL_FIELD(float, screenHeight) = 0.0f;
    MIREL_FIELD(MirelEngine::Vector3, guiScale);
    MIREL_FIELD(Ref<PointPair>, edgeTargets);
    MIREL_FIELD(Ref<PointPair>, touchStart);
    MIREL_FIELD(Ref<TouchPair>, touches);
    MIREL_FIELD(int32_t, touchCount) = 0;
    // Seconds; 0 no hold under way, negative cancelled until a finger lifts.
    MIREL_FIELD(float, holdStart) = 0.0f;
    MIREL_FIELD(bool, startedOnTargets) = false;
    MIREL_FIELD(int32_t, scrollFinger) = 0;
    MIREL_FIELD(Ref<MirelEngine::GUIStyle>, labelStyle);
    // Copies of the skin's styles, made on the first GUI pass.
    MIREL_FIELD(Ref<MirelEngine::GUIStyle>, buttonStyle);
    MIREL_FIELD(Ref<MirelEngine::GUIStyle>, textFieldStyle);
    MIREL_FIELD(Ref<MirelEngine::GUIStyle>, toggleStyle);
    MIREL_FIELD(Ref<MirelEngine::GUIContent>, content);
    // Made in Awake.
    MIREL_FIELD(Ref<LogStore>, store);
    MIREL_FIELD(Ref<LogReport>, report);

    // Prepares the log files and starts the capture.
    void Awake();
    // The opening gesture, the loading of the previous run and the poll of a send under way.
    void Update() { UpdateTouches(); }
    void UpdateTouches();
    void OnGUI() { DrawWindow(); }
    void DrawWindow();
    // Ends the capture.
    void OnDestroy();
    static void ToggleAlwaysActive();
    void ToggleAlwaysActiveHere() { alwaysActive = !alwaysActive; }
    void SendLogs();
    void SendLogsWithPreset();
    // The status for the report's answer once the send has ended; "Sending..." while it runs.
    void UpdateStatus();
    MIREL_METHOD(UpdateTouches)
    MIREL_METHOD(DrawWindow)
    MIREL_METHOD(ToggleAlwaysActive)
    MIREL_METHOD(ToggleAlwaysActiveHere)
    MIREL_METHOD(SendLogs)
    MIREL_METHOD(SendLogsWithPreset)
    MIREL_METHOD(UpdateStatus)

private:
    bool InActiveScene();
    void StartHold();
    void CopyTouches();
    bool OnTarget(const Vector2& point, int32_t target);
    void LayOut(int32_t run);
    void ScrollByTouch(const Rect& area, const Rect& view);
};

} // namespace Game
