/*
 * Runs an on-screen log viewer opened by a two-finger hold. UpdateTouches follows the gesture and
 * sets the visibility flags; DrawWindow reads them and draws the list, the send panel and the
 * buttons in a scaled reference space. The log entries come from the store made in Awake: LayOut
 * measures the new ones and ScrollByTouch moves the view over them. A send goes from the panel's
 * button through SendLogs to the report, which UpdateTouches polls and UpdateStatus turns into the
 * text on the panel.
 */
#include "Game/Utilities/Logging/LogConsole.h"

#include "Game/Utilities/ExceptionText.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Scene/SceneManager.h"

#include <cmath>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Literal(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// A null text matches nothing, not even an empty literal.
bool SameText(const Ref<System::String>& a, const char* b)
{
    return !a.IsNull() && a->ToUTF8() == b;
}

// Only the position is a fraction; width and height are already reference pixels. The default
// close button lands at (680, 432) with size 110 x 30.
ME::Rect At(ME::Vector2 position, float referenceWidth, float referenceHeight, float width, float height)
{
    return ME::RectCtor(position.x * referenceWidth, position.y * referenceHeight, width, height);
}

// Here the size is a fraction as well: the default send panel becomes x 480, y 0, width 320,
// height 120.
ME::Rect Scaled(const ME::Rect& fractions, float referenceWidth, float referenceHeight)
{
    return ME::RectCtor(fractions.RectGetX() * referenceWidth, fractions.RectGetY() * referenceHeight,
                              fractions.RectGetWidth() * referenceWidth, fractions.RectGetHeight() * referenceHeight);
}
} // namespace

// A scroll finger of -1 stands for none, because 0 is a valid finger id. The pair arrays are
// indexed by touch, target, run (0 current, 1 previous) or tolerance side.
LogConsole::LogConsole()
    : buttonSize{110.0f, 30.0f}
    , closeButtonPos{0.85f, 0.9f}
    , logButtonPos{0.85f, 0.7f}
    , logAreaRect{0.0f, 0.0f, 0.85f, 1.0f}
    , runToggleRect{0.0f, 0.0f, 0.0f, 0.0f}
    , sendPanelRect{0.6f, 0.0f, 0.4f, 0.25f}
    , promptPos{0.65f, 0.0f}
    , sendButtonPos{0.65f, 0.1f}
    , statusPos{0.79f, 0.1f}
    , serverPort(Literal(kDefaultServerPort))
    , serverHost(System::String::Empty())
    , presetText(System::String::Empty())
    , holdSeconds(3.0f)
    , edgeTolerance(PointPair::New(2))
    , referenceWidth(800.0f)
    , referenceHeight(480.0f)
    , userText(System::String::Empty())
    , status(Literal(kIdleText))
    , sendReady(true)
    , contentHeight(IntPair::New(2))
    , laidOutCount(IntPair::New(2))
    , screenWidth(static_cast<float>(ME::Screen::get_width()))
    , screenHeight(static_cast<float>(ME::Screen::get_height()))
    , edgeTargets(PointPair::New(2))
    , touchStart(PointPair::New(2))
    , touches(TouchPair::New(2))
    , scrollFinger(-1)
    , labelStyle(SR::New<ME::GUIStyle>())
    , content(SR::New<ME::GUIContent>())
    , report(SR::New<LogReport>())
{
}

void LogConsole::Awake()
{
    SingletonBase::Awake();
    Ref<System::String> directory = ME::Application::get_persistentDataPath();
    LogFiles::Init(directory);
    LogFiles::PrepareAtStartup();
    store = SR::New<LogStore>(directory);
    // Restores the text SendLogs stored under the same key, or an empty one on first use.
    userText = ME::PlayerPrefs::GetString(Literal(kPreferenceKey), System::String::Empty());
    // The targets are in real screen pixels because they are compared with raw touch positions. On
    // an 800 x 480 screen they lie near (730, 229) and (60, 231).
    if (requireEdgeStart)
    {
        startedOnTargets = false;
        ME::Object::DontDestroyOnLoad(Ref<ME::Object>(get_gameObject()));
        (*edgeTargets)[0] = ME::Vector2{0.9125f * screenWidth, 0.4766f * screenHeight};
        (*edgeTargets)[1] = ME::Vector2{0.075f * screenWidth, 0.48047f * screenHeight};
    }
}

void LogConsole::OnDestroy()
{
    if (!store.IsNull())
        store->Unregister();
    SingletonBase::OnDestroy();
}

bool LogConsole::InActiveScene()
{
    Ref<System::String> name = ME::SceneManagement::SceneManager::GetActiveScene().SceneGetName();
    return System::String::Equals(name, activeSceneName);
}

// Needs two touches down, which both callers check, since touch 1 is read. In holdStart a positive
// value is the start time, 0 means no hold, and -1 marks a hold spoiled by movement.
void LogConsole::StartHold()
{
    holdStart = ME::Time::get_time();
    (*touchStart)[0] = ME::Input::GetTouch(0).TouchGetPosition();
    (*touchStart)[1] = ME::Input::GetTouch(1).TouchGetPosition();
}

void LogConsole::CopyTouches()
{
    (*touches)[0] = ME::Input::GetTouch(0);
    (*touches)[1] = ME::Input::GetTouch(1);
}

// The tolerance may differ per side: element 0 reaches towards larger coordinates, element 1
// towards smaller ones. With centre x 730, plus 20 and minus 40, x from 690 to 750 counts, both
// ends included.
bool LogConsole::OnTarget(const Vector2& point, int32_t target)
{
    const Vector2 centre = (*edgeTargets)[target];
    const Vector2 plus = (*edgeTolerance)[0];
    const Vector2 minus = (*edgeTolerance)[1];
    return point.x >= centre.x - minus.x && point.x <= centre.x + plus.x && point.y >= centre.y - minus.y &&
           point.y <= centre.y + plus.y;
}

void LogConsole::UpdateTouches()
{
    // Stands ahead of the scene test, so a running send is followed to its end even where the
    // console is inactive.
    if (report->IsSending() && report->Poll())
        UpdateStatus();
    if (alwaysActive)
        visible = true;
    if (alwaysActive || InActiveScene())
    {
        touchCount = ME::Input::get_touchCount();
        if (requireEdgeStart)
        {
            if (touchCount == 2)
            {
                // Starts the hold before the target test below, which then sees this gesture's
                // positions instead of the previous one's.
                if (holdStart == 0.0f)
                    StartHold();
                CopyTouches();
            }
            const Vector2 a = (*touchStart)[0];
            const Vector2 b = (*touchStart)[1];
            // Tests where the fingers went down, not where they are now, and accepts them in
            // either order.
            startedOnTargets = (OnTarget(a, 0) && OnTarget(b, 1)) || (OnTarget(a, 1) && OnTarget(b, 0));
        }
        if (touchCount == 2 && holdStart == 0.0f)
        {
            StartHold();
            CopyTouches();
        }
        else if (holdStart > 0.0f && ME::Time::get_time() - holdStart >= holdSeconds)
        {
            // The time has passed but the fingers have changed, so the hold is dropped without
            // opening anything. With a hold of 3 seconds begun at time 10, this branch is first
            // reached at 13.
            if (touchCount != 2)
            {
                holdStart = 0.0f;
            }
            else
            {
                // A hold that began off the targets opens nothing and keeps its start time.
                if (!(requireEdgeStart && !startedOnTargets))
                {
                    visible = true;
                    sendPanelOpen = true;
                    holdStart = 0.0f;
                }
                CopyTouches();
            }
        }
        else if (touchCount == 2)
        {
            CopyTouches();
        }
        else
        {
            holdStart = 0.0f;
        }
        try
        {
            const ME::Touch& first = (*touches)[0];
            const ME::Touch& second = (*touches)[1];
            // Two stationary touches cannot have moved or ended, so the checks are skipped for
            // them.
            if (ME::Input::get_touchCount() == 2 &&
                !(first.TouchGetPhase() == ME::TouchPhase::Stationary &&
                  second.TouchGetPhase() == ME::TouchPhase::Stationary))
            {
                for (int32_t i = 0; i < 2; ++i)
                {
                    const Vector2 at = (*touches)[i].TouchGetPosition();
                    const Vector2 from = (*touchStart)[i];
                    // Measured from the start position on each axis, so slow drift adds up over
                    // several updates. The -1 blocks a new hold until a finger ends or the touch
                    // count changes.
                    if (std::fabs(at.x - from.x) > kMaxHoldMove || std::fabs(at.y - from.y) > kMaxHoldMove)
                        holdStart = -1.0f;
                }
                // Comes after the movement check so that a lifted finger overrides -1 and the next
                // gesture can start at once.
                if (first.TouchGetPhase() == ME::TouchPhase::Ended || second.TouchGetPhase() == ME::TouchPhase::Ended)
                    holdStart = 0.0f;
            }
        }
        catch (const SR::ManagedException& failure)
        {
            // A managed exception from the touch checks is logged, and the update continues.
            ME::Debug::DebugLogMessage(Ref<System::Object>(Literal(ExceptionMessageOf(failure).c_str())));
        }
    }
    // The previous run is read only once it has been selected, and not again while its list holds
    // entries.
    if (showPrevious && !store.IsNull() && store->previous->Count() == 0)
        store->LoadPrevious();
}

void LogConsole::ToggleAlwaysActive()
{
    Ref<LogConsole> console = get_InstanceIfExists();
    if (console.IsNull())
        ME::Debug::DebugLogWarningMessage(Ref<System::Object>(Literal(kNoConsoleWarning)));
    else
        console->alwaysActive = !console->alwaysActive;
}

void LogConsole::SendLogs()
{
    // Saved before the send, so the text is kept whatever the server answers.
    ME::PlayerPrefs::SetString(Literal(kPreferenceKey), userText);
    report->SendToServer(serverHost, serverPort, userText, extraText);
    // Shows the new state at once instead of waiting for the next poll.
    UpdateStatus();
}

// Sends the preset in place of the typed text and leaves the stored preference alone.
void LogConsole::SendLogsWithPreset()
{
    report->SendToServer(serverHost, serverPort, presetText, extraText);
    UpdateStatus();
}

void LogConsole::UpdateStatus()
{
    if (report->IsSending())
        status = Literal(kSendingText);
    else if (SameText(report->response, kServerSuccessReply))
        status = Literal(kSuccessText);
    else
        status = System::String::Concat(Literal(kFailurePrefix), report->response);
}

// Continues from the count and height of the last call, so each entry is measured once. Two first
// entries of heights 18 and 36 get y 0 and 18 and leave a content height of 54.
void LogConsole::LayOut(int32_t run)
{
    Ref<LogStore::EntryList> list = run == 0 ? store->current : store->previous;
    // Must equal the label width used in DrawWindow, 680 - 20 = 660 by default, or the wrapped
    // lines would not fit the measured heights.
    const float width = logAreaRect.RectGetWidth() * referenceWidth - 20.0f;
    float y = static_cast<float>((*contentHeight)[run]);
    for (int32_t i = (*laidOutCount)[run]; i < list->Count(); ++i)
    {
        // Works on a copy, so the text, height and y last only because the entry is written back
        // at the end of the step.
        LogEntry entry = (*list)[i];
        entry.Format();
        content->set_text(entry.text);
        const float height = labelStyle->CalcHeight(content, width);
        entry.height = height;
        entry.y = y;
        y += height;
        (*contentHeight)[run] = static_cast<int32_t>(y);
        (*list)[i] = entry;
    }
    (*laidOutCount)[run] = list->Count();
}

// Leaves the scroll view open for the caller, which draws the lines and then ends it.
void LogConsole::ScrollByTouch(const Rect& area, const Rect& view)
{
    Vector2 position = ME::GUI::BeginScrollView(area, scroll, view, false, false);
    const int32_t count = ME::Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const ME::Touch touch = ME::Input::GetTouch(i);
        if (touch.TouchGetPhase() == ME::TouchPhase::Began && scrollFinger == -1)
        {
            const Vector2 at = touch.TouchGetPosition();
            const float x = at.x / guiScale.x;
            // Touch positions count up from the bottom in screen pixels, GUI positions down from
            // the top in reference pixels. On a 1600 x 960 screen with scale 2, a touch at (400,
            // 760) becomes (200, 100).
            const float y = (static_cast<float>(ME::Screen::get_height()) - at.y) / guiScale.y;
            if (x >= area.RectGetX() && x < area.RectGetX() + area.RectGetWidth() && y >= area.RectGetY() &&
                y < area.RectGetY() + area.RectGetHeight())
                scrollFinger = touch.TouchGetFingerId();
        }
        else if (touch.TouchGetFingerId() == scrollFinger)
        {
            // Rescales the movement from the touch's time step to the frame's. With 0.02 and 0.01
            // seconds the factor is 2, and a 10 pixel drag scrolls by 0.3 * 2 * 10 = 6.
            float factor = ME::Time::get_deltaTime() / touch.TouchGetDeltaTime();
            // A zero touch time step makes the division infinite or not a number, which would
            // corrupt the scroll position.
            if (factor == 0.0f || !std::isfinite(factor))
                factor = 1.0f;
            position.y += 0.3f * factor * touch.TouchGetDeltaPosition().y;
            // Frees the slot so that another finger can take over the scrolling.
            if (touch.TouchGetPhase() == ME::TouchPhase::Ended || touch.TouchGetPhase() == ME::TouchPhase::Canceled)
                scrollFinger = -1;
        }
    }
    // The view was already opened with the old position, so a drag shows on the next draw.
    scroll = position;
}

void LogConsole::DrawWindow()
{
    if (!visible)
        return;
    // Depth and matrix are shared GUI state; both are saved here and put back at the end for
    // whatever draws next.
    const int32_t depth = ME::GUI::get_depth();
    ME::GUI::set_depth(0);
    guiScale = ME::Vector3{screenWidth / referenceWidth, screenHeight / referenceHeight, 1.0f};
    // Made on the first draw because the skin is available only during GUI drawing. The styles are
    // copies, so the font sizes set below do not alter the skin.
    if (buttonStyle.IsNull())
    {
        Ref<ME::GUISkin> skin = ME::GUI::get_skin();
        buttonStyle = SR::New<ME::GUIStyle>(skin->get_button());
        textFieldStyle = SR::New<ME::GUIStyle>(skin->get_textField());
        toggleStyle = SR::New<ME::GUIStyle>(skin->get_toggle());
    }
    buttonStyle->set_fontSize(fontSize);
    textFieldStyle->set_fontSize(fontSize);
    toggleStyle->set_fontSize(fontSize);
    const ME::Matrix4x4 matrix = ME::GUI::get_matrix();
    ME::GUI::set_matrix(ME::Matrix4x4::TRS(ME::Vector3{0.0f, 0.0f, 0.0f}, ME::QuaternionIdentity(), guiScale));
    const float w = buttonSize.x;
    const float h = buttonSize.y;
    // Outside the active scene everything is closed and reset, so the console comes back in its
    // idle state.
    if (!alwaysActive && !InActiveScene())
    {
        sendReady = true;
        visible = false;
        sendPanelOpen = false;
        listOpen = false;
        status = Literal(kIdleText);
    }
    else
    {
        ME::GUI::Box(ME::RectCtor(0.0f, 0.0f, referenceWidth, referenceHeight), System::String::Empty());
        if (ME::GUI::Button(At(logButtonPos, referenceWidth, referenceHeight, w, h),
                            Literal(listOpen ? kHideListLabel : kShowListLabel), buttonStyle))
        {
            // One press flips both flags, so with the panel open and the list closed the two trade
            // places.
            listOpen = !listOpen;
            sendPanelOpen = !sendPanelOpen;
            status = Literal(kIdleText);
        }
        if (listOpen && !store.IsNull())
        {
            // Fixed before the toggle can change showPrevious, so layout, view height and lines in
            // this pass belong to the same run.
            const int32_t run = showPrevious ? 1 : 0;
            labelStyle->set_name(Literal(kLabelStyleName));
            LayOut(run);
            const Rect toggle = Scaled(runToggleRect, referenceWidth, referenceHeight);
            ME::GUI::Box(toggle, System::String::Empty());
            showPrevious = ME::GUI::Toggle(toggle, showPrevious,
                                           Literal(showPrevious ? kPreviousRunLabel : kCurrentRunLabel), toggleStyle);
            const Rect area = Scaled(logAreaRect, referenceWidth, referenceHeight);
            // Narrower than the area by 20, which leaves room for the vertical scrollbar.
            const Rect view = ME::RectCtor(area.RectGetX(), area.RectGetY(), area.RectGetWidth() - 20.0f,
                                                 static_cast<float>((*contentHeight)[run]));
            ME::GUI::Box(area, System::String::Empty());
            ME::GUI::Box(area, System::String::Empty());
            ScrollByTouch(area, view);
            Ref<LogStore::EntryList> list = run == 1 ? store->previous : store->current;
            for (int32_t i = 0; i < list->Count(); ++i)
            {
                LogEntry entry = (*list)[i];
                entry.Format();
                // The stored y counts from the top of the content, and the view begins at the
                // area's corner, so that corner is added.
                ME::GUI::Label(ME::RectCtor(area.RectGetX(), area.RectGetY() + entry.y, area.RectGetWidth() - 20.0f,
                                                  entry.height),
                               entry.text, labelStyle);
            }
            // Closes the view begun in ScrollByTouch and is needed even when the list is empty.
            ME::GUI::EndScrollView();
        }
        if (sendPanelOpen)
        {
            ME::GUI::Box(Scaled(sendPanelRect, referenceWidth, referenceHeight), System::String::Empty());
            ME::GUI::Label(At(promptPos, referenceWidth, referenceHeight, w, h), Literal(kPromptLabel), labelStyle);
            ME::Rect field = At(promptPos, referenceWidth, referenceHeight, 1.5f * w, h);
            // Shifts the field past the prompt: 520 + 110 = 630 by default, with a width of 165.
            field.RectSetX(field.RectGetX() + w);
            userText = ME::GUI::TextField(field, userText, textFieldStyle);
            ME::GUI::Label(At(statusPos, referenceWidth, referenceHeight, 1.5f * w, 2.0f * h), status, labelStyle);
            // Disabled while a send runs and after one that succeeded, until the console closes.
            const auto holdsButton = [this] {
                return SameText(status, kSuccessText) || SameText(status, kIdleText) || SameText(status, kSendingText);
            };
            bool disabled = false;
            if (!sendReady)
            {
                if (holdsButton())
                {
                    ME::GUI::set_enabled(false);
                    disabled = true;
                }
                else
                {
                    // A failure text is none of the three held ones, so the button becomes usable
                    // again for another try.
                    sendReady = true;
                }
            }
            if (ME::GUI::Button(At(sendButtonPos, referenceWidth, referenceHeight, 0.8f * w, h), Literal(kSendLabel),
                                buttonStyle))
            {
                SendLogs();
                // The button can be pressed only while sendReady is true, so the flip marks the
                // send as started.
                sendReady = !sendReady;
            }
            // The enabled flag applies to all later controls, so without this the close button
            // would be dead too.
            if (disabled)
                ME::GUI::set_enabled(true);
        }
        if (ME::GUI::Button(At(closeButtonPos, referenceWidth, referenceHeight, w, h), Literal(kCloseLabel),
                            buttonStyle))
        {
            // The list and panel flags stay as they are, so reopening shows the same parts.
            visible = false;
            sendReady = true;
        }
    }
    ME::GUI::set_matrix(matrix);
    ME::GUI::set_depth(depth);
}

} // namespace Game
