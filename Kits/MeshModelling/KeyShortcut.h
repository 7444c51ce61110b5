#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/IMGUI/EventModifiers.h"
#include "ScriptAPI/Input/KeyCode.h"

#include <cstdint>
#include <string>

// One keyboard shortcut of the kit's editing tools (an action, its description, a key and the
// modifiers to hold), the kit's default table of fourteen, and the stored text of a list:
// fields split at "-", modifier names at ",", entries at "*". Names that match no value read as
// 0; an entry of fewer than four fields raises IndexOutOfRangeException. Main thread, like every
// script.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

class KeyShortcut final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(KeyShortcut, System::Object, "Kits.MeshModelling", "KeyShortcut")
    using KeyCode = MirelEngine::KeyCode;
    using EventModifiers = MirelEngine::EventModifiers;
    using ShortcutArray = Mirel::ScriptRuntime::ManagedArray<Ref<KeyShortcut>>;

    static constexpr const char* kFieldSeparator = "-";
    static constexpr const char* kModifierSeparator = ",";
    static constexpr const char* kEntrySeparator = "*";

    KeyShortcut() = default;
    KeyShortcut(Ref<System::String> actionName, Ref<System::String> text, KeyCode shortcutKey,
                EventModifiers held)
        : action(actionName)
        , description(text)
        , key(shortcutKey)
        , modifiers(held)
    {
    }
    // Read from the stored text of one shortcut.
    explicit KeyShortcut(Ref<System::String> stored);

    MIREL_FIELD(Ref<System::String>, action);
    MIREL_FIELD(Ref<System::String>, description);
    MIREL_FIELD(KeyCode, key) = KeyCode::None;
    MIREL_FIELD(EventModifiers, modifiers) = EventModifiers::None;

    bool Matches(KeyCode k, EventModifiers m) const { return key == k && modifiers == m; }
    static int32_t IndexOfShortcut(Ref<ShortcutArray> list, KeyCode k, EventModifiers m);
    static Ref<ShortcutArray> DefaultShortcuts();
    // The defaults for a null text or one of fewer than three characters.
    static Ref<ShortcutArray> ParseShortcuts(Ref<System::String> text);
    static Ref<System::String> ShortcutsToString(Ref<ShortcutArray> list);
    // The stored text: the fields joined by "-", the modifiers by their names.
    Ref<System::String> ToString() override;
    static std::string ModifierNames(EventModifiers m);
};

} // namespace Kits::MeshModelling
