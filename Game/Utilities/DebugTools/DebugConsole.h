#pragma once

#include "Game/Framework/Utilities/Scene/ApplicationBehaviour.h"
#include "Game/Utilities/DebugOverlay.h"
#include "Game/Utilities/DebugTools/ConsoleCommands.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/IMGUI/GUIContent.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

// The developers' console window: a full-screen immediate-mode view of the console members the
// command registry finds on tagged game objects (watches, commands with parameter fields, custom
// drawers, one fold-out entry per component), a fold-out list of the captured log messages, and a
// column of buttons on the right (close, see-through, to top, to end). It draws only where the
// scene's debug overlay enables the tools. Hidden after its awake; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// One captured log message; display is built on first use.
class ConsoleMessage final : public System::Object
{
    MIREL_CLASS(ConsoleMessage, System::Object, "Game", "ConsoleMessage")
    MIREL_FIELD(Ref<System::String>, text);
    MIREL_FIELD(Ref<System::String>, stackTrace);
    MIREL_FIELD(int32_t, type) = 3;
    MIREL_FIELD(Ref<System::String>, display);

    Ref<System::String> GetDisplay();
    MIREL_METHOD(GetDisplay)
};

class DebugConsole : public Tarnwell::SingletonBehaviour<DebugConsole>
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DebugConsole, Tarnwell::SingletonBehaviour<DebugConsole>, "Game", "DebugConsole")
    // The base is default-initialised, not value-initialised: zeroing it would clear the engine
    // binding the twin already holds.
    DebugConsole();

    using TagList = System::Collections::Generic::List<Ref<System::String>>;
    using MessageList = System::Collections::Generic::List<Ref<ConsoleMessage>>;
    using SourceList = System::Collections::Generic::List<Ref<ComponentCommands>>;
    using FoldoutMap = System::Collections::Generic::Dictionary<Ref<System::String>, bool>;

    static constexpr float kSeeThrough = 0.3f;
    static constexpr const char* kStartedText = ": console ready";
    static constexpr const char* kQualityPrefix = "Quality level: ";
    static constexpr const char* kKeySeparator = "/";
    static constexpr const char* kOpenPrefix = "- ";
    static constexpr const char* kClosedPrefix = "+ ";
    static constexpr const char* kLogTitle = "Log";
    static constexpr const char* kWatchPrefix = ": ";
    static constexpr const char* kParameterSeparator = " ";
    static constexpr const char* kResultPrefix = "Result ";
    static constexpr const char* kResultNone = "(none) ";
    static constexpr const char* kResultOpen = "= ";
    static constexpr const char* kResultClose = ": ";
    static constexpr const char* kCloseCaption = "Close";
    static constexpr const char* kSeeThroughCaption = "See-through";
    static constexpr const char* kTopCaption = "Top";
    static constexpr const char* kEndCaption = "End";

    MIREL_FIELD(MirelEngine::Vector2, scroll);
    MIREL_FIELD(int32_t, trackedFinger) = -1;
    MIREL_FIELD(Ref<TagList>, tags);
    MIREL_FIELD(bool, logOpen) = true;
    MIREL_FIELD(float, opacity) = 1.0f;
    MIREL_FIELD(int32_t, screenWidth) = 0;
    MIREL_FIELD(int32_t, screenHeight) = 0;
    MIREL_FIELD(Ref<CommandRegistry>, registry);
    MIREL_FIELD(Ref<MessageList>, messages);
    MIREL_FIELD(Ref<MirelEngine::GUIStyle>, panelBackStyle);
    MIREL_FIELD(Ref<MirelEngine::GUIStyle>, headerStyle);
    MIREL_FIELD(Ref<SourceList>, sources);
    MIREL_FIELD(bool, stylesBuilt) = false;
    MIREL_FIELD(Ref<FoldoutMap>, foldouts);
    MIREL_FIELD(Ref<MirelEngine::GUIContent>, content);
    MIREL_FIELD_F(Ref<MirelEngine::LogCallback>, listener, Mirel::ScriptRuntime::kFieldPrivate);

    // Shared by every console.
    MIREL_STATIC_FIELD(Ref<MirelEngine::GUIStyle>, textStyle);
    MIREL_STATIC_FIELD(Ref<MirelEngine::GUIStyle>, messageStyle);
    MIREL_STATIC_FIELD(Ref<MirelEngine::GUIStyle>, fieldStyle);
    MIREL_STATIC_FIELD(Ref<MirelEngine::GUIStyle>, buttonStyle);
    MIREL_STATIC_FIELD(Ref<MirelEngine::GUIStyle>, resultLabelStyle);
    MIREL_STATIC_FIELD(Ref<MirelEngine::GUIStyle>, resultTextStyle);
    MIREL_STATIC_FIELD(Ref<MirelEngine::GUIStyle>, watchNameStyle);
    MIREL_STATIC_FIELD(Ref<MirelEngine::GUIStyle>, watchValueStyle);

    // 1 / ((1/o - 1) * 0.25 + 1) for o > 0, else 0: the text alpha of an opacity.
    static float TextAlpha(float opacity);

    void Awake();
    void OnDestroyEx() override;
    void OnGUI();
    void AddMessage(Ref<System::String> text, Ref<System::String> stackTrace, MirelEngine::LogType type);
    void RebuildCommands();
    void BuildStyles();
    float MeasureContentHeight();
    float MeasureEntry(Ref<ComponentCommands> entry);
    MIREL_METHOD(AddMessage)
    MIREL_METHOD(RebuildCommands)
    MIREL_METHOD(BuildStyles)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

private:
    Ref<System::String> EntryKey(const Ref<ComponentCommands>& entry);
    Ref<System::String> HeaderText(const Ref<ComponentCommands>& entry, bool open);
    float MembersHeight(const Ref<ComponentCommands>& entry, float width);
    float MessagesHeight();
    LayoutCursor DrawEntry(LayoutCursor cursor, Ref<ComponentCommands> entry);
    LayoutCursor DrawWatch(LayoutCursor cursor, const Ref<ComponentCommands>& entry, Ref<System::String> name,
                           Ref<System::String> valueText);
    LayoutCursor DrawCommand(LayoutCursor cursor, const Ref<ComponentCommands>& entry, Ref<CommandEntry> command);
    void DrawMessages(LayoutCursor cursor);
    void DrawButtons();
    // Drags the main view with the first finger that begins inside it, until that finger lifts.
    void ScrollWithTouches(const MirelEngine::Rect& view, float screenHeight);
    Ref<MirelEngine::GUIContent> Content(Ref<System::String> text);
};

} // namespace Game
