#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Localization/LocalizationService.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"

#include <cstdint>

// Two full-screen dialogs drawn in the immediate-mode GUI pass: a message with two buttons that
// reports which one was pressed, and a message with one button that, once pressed, shows a
// waiting line for a fixed time and then closes itself. Their texts come from the localized-text
// service by fixed keys and follow a newly loaded language. The message takes the top three
// quarters of the screen, the buttons or the waiting line the bottom quarter; the font size is the
// screen height over 20. Callers pass in small holders and read them once the done flag is set.
// Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// A signed 32-bit value the message dialog writes its answer into: 0 left, 1 right.
class DialogResultHolder final : public System::Object
{
    MIREL_CLASS(DialogResultHolder, System::Object, "Game", "DialogResultHolder")
    MIREL_FIELD(int32_t, value) = 0;
};

// A flag a dialog sets once it is done.
class DialogDoneHolder final : public System::Object
{
    MIREL_CLASS(DialogDoneHolder, System::Object, "Game", "DialogDoneHolder")
    MIREL_FIELD(bool, value) = false;
};

inline constexpr uint32_t kStyleFieldFlags =
    Mirel::ScriptRuntime::kFieldPublic | Mirel::ScriptRuntime::kFieldNotSerialized;

// The shared layout of both dialogs.
struct ImguiDialogLayout
{
    static constexpr int32_t kFontDivisor = 20;
    static constexpr float kMessageShare = 0.75f;
    // Middle centre.
    static constexpr int32_t kAlignment = 4;

    // Screen height / 20, integer division.
    static int32_t FontSize(int32_t screenHeight) { return screenHeight / kFontDivisor; }
    static float MessageHeight(float screenHeight) { return kMessageShare * screenHeight; }
    static float RowHeight(float screenHeight) { return screenHeight - kMessageShare * screenHeight; }
    // A copy of the skin's style with the dialogs' alignment, word wrap and font size.
    static Ref<MirelEngine::GUIStyle> MakeStyle(Ref<MirelEngine::GUIStyle> skinStyle);
    // Makes the message (from the skin's box) and button styles that are not made yet.
    static void EnsureStyles(Ref<MirelEngine::GUIStyle>& messageStyle, Ref<MirelEngine::GUIStyle>& buttonStyle);
    // The message over the whole width and the top share of the screen.
    static void MessageLabel(Ref<System::String> text, Ref<MirelEngine::GUIStyle> style);
};

class ImguiMessageDialog : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ImguiMessageDialog, Tarnwell::InjectableBehaviour, "Game", "ImguiMessageDialog")
    ImguiMessageDialog() : InjectableBehaviour() {}

    static constexpr const char* kMessageKey = "DialogMessage";
    static constexpr const char* kFirstButtonKey = "DialogFirstButton";
    static constexpr const char* kSecondButtonKey = "DialogSecondButton";

    MIREL_FIELD(Ref<System::String>, messageText);
    MIREL_FIELD(Ref<System::String>, firstButtonText);
    MIREL_FIELD(Ref<System::String>, secondButtonText);
    // Made from the skin at the first draw; a stored style would come back as a blank one, so
    // they are not stored with the scene.
    MIREL_FIELD_F(Ref<MirelEngine::GUIStyle>, messageStyle, kStyleFieldFlags);
    MIREL_FIELD_F(Ref<MirelEngine::GUIStyle>, buttonStyle, kStyleFieldFlags);
    MIREL_FIELD(bool, visible) = false;
    MIREL_FIELD(Ref<DialogResultHolder>, resultHolder);
    MIREL_FIELD(Ref<DialogDoneHolder>, doneHolder);
    MIREL_FIELD_F(Ref<LocalizationService>, texts, Mirel::ScriptRuntime::kFieldPrivate);

    // Keeps both holders (replacing earlier ones) and shows the dialog; neither is reset.
    void Show(Ref<DialogResultHolder> result, Ref<DialogDoneHolder> done);
    // Creates the styles from the current skin when missing, then draws while visible. A press
    // with a missing holder raises NullReferenceException.
    void OnGUI();
    MIREL_METHOD(Show)
    MIREL_METHOD(OnGUI)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    // The three texts again, so a newly loaded language reaches the dialog.
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)

private:
    void Answer(int32_t which);
};

class ImguiWaitDialog : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ImguiWaitDialog, Tarnwell::InjectableBehaviour, "Game", "ImguiWaitDialog")
    ImguiWaitDialog() : InjectableBehaviour() {}

    static constexpr const char* kMessageKey = "WaitMessage";
    static constexpr const char* kButtonKey = "WaitButton";
    static constexpr const char* kWaitingKey = "WaitWaiting";
    static constexpr const char* kSeparator = " ";
    static constexpr const char* kDot = ".";
    static constexpr int64_t kWaitSeconds = 10;

    MIREL_FIELD(Ref<System::String>, messageText);
    MIREL_FIELD(Ref<System::String>, buttonText);
    MIREL_FIELD(Ref<System::String>, waitingText);
    // Made from the skin at the first draw; a stored style would come back as a blank one, so
    // they are not stored with the scene.
    MIREL_FIELD_F(Ref<MirelEngine::GUIStyle>, messageStyle, kStyleFieldFlags);
    MIREL_FIELD_F(Ref<MirelEngine::GUIStyle>, buttonStyle, kStyleFieldFlags);
    MIREL_FIELD(bool, visible) = false;
    MIREL_FIELD(Ref<DialogDoneHolder>, doneHolder);
    MIREL_FIELD_F(Ref<LocalizationService>, texts, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(bool, waiting) = false;
    // The wait's length and its two instants, in UTC ticks of 100 ns.
    MIREL_FIELD(int64_t, waitDuration) = 0;
    MIREL_FIELD(int64_t, deadline) = 0;
    MIREL_FIELD(int64_t, waitStart) = 0;

    void Show(Ref<DialogDoneHolder> done);
    void OnGUI();
    // The waiting line for the time elapsed since the press: the waiting text, the separator and
    // (seconds component mod 3) + 1 dots; a negative elapsed time counts as 0.
    Ref<System::String> WaitingLine(int64_t elapsedTicks);
    MIREL_METHOD(Show)
    MIREL_METHOD(OnGUI)
    MIREL_METHOD(WaitingLine)

    // Sets the wait to 10 seconds and declares the localized-text service.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
