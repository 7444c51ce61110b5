/*
 * Turns shortcuts into one line of text and back, and builds the default list that stands in when
 * the stored text is too short. ParseShortcuts cuts the text into entries and hands each to the
 * constructor, which cuts it into fields and looks key and modifiers up by name. ShortcutsToString
 * goes the other way through ToString and ModifierNames, so a change to separators or field order
 * must be made on both sides.
 */
#include "Kits/MeshModelling/KeyShortcut.h"

#include "Kits/MeshModelling/KitUtility.h"
#include "Platform/ScriptRuntime/ManagedException.h"

#include <vector>

namespace Kits::MeshModelling
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::EventModifiers;
using MirelEngine::KeyCode;

namespace
{
// Gives one part more than there are separators, empty ones included: "a--b" at '-' gives "a", ""
// and "b", and an empty text gives one empty part.
std::vector<std::string> SplitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start))
    {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

Ref<System::String> Managed(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}

struct DefaultRow
{
    const char* action;
    const char* description;
    int32_t key;
    int32_t modifiers;
};

// Row order is the order of the default list, which IndexOfShortcut searches from the front.
const DefaultRow kDefaults[] = {
    {"Deselect", "Clear the selection", 27, 0},
    {"Grab", "Move the selection", 103, 0},
    {"Hide", "Hide the selection", 104, 0},
    {"Turn", "Rotate the selection", 116, 0},
    {"Orbit", "Orbit the view about the selection", 111, 0},
    {"Copy", "Duplicate the selection", 99, 0},
    {"Merge", "Weld the selected vertices", 109, 0},
    {"Bevel", "Bevel the selected edges", 98, 0},
    {"Push", "Push the selected faces out", 112, 0},
    {"Join", "Join the selected objects", 106, 8},
    {"Delete", "Delete the selected faces", 8, 64},
    {"Harden", "Give the selected faces hard edges", 104, 0},
    {"Smooth", "Give the selected faces smooth edges", 106, 0},
    {"Knife", "Cut the selected faces", 107, 0},
};
} // namespace

KeyShortcut::KeyShortcut(Ref<System::String> stored)
{
    const std::vector<std::string> parts = SplitAt(stored->ToUTF8(), kFieldSeparator[0]);
    // Parts beyond the fourth are not read.
    if (parts.size() < 4)
        SR::Raise<System::IndexOutOfRangeException>();
    action = Managed(parts[0]);
    description = Managed(parts[1]);
    key = KitUtility::ParseEnum(parts[2], KeyCode::None);
    int32_t held = 0;
    // The names are combined bit by bit, so their order and repeats do not matter, and an unknown
    // name adds nothing.
    for (const std::string& name : SplitAt(parts[3], kModifierSeparator[0]))
        held |= int32_t(KitUtility::ParseEnum(name, EventModifiers::None));
    modifiers = EventModifiers(held);
}

// The first exact match wins. In the default list key 106 gives index 9 with modifiers 8 but index
// 12 with modifiers 0, because extra held modifiers rule a match out.
int32_t KeyShortcut::IndexOfShortcut(Ref<ShortcutArray> list, KeyCode k, EventModifiers m)
{
    for (int32_t i = 0; i < list->GetLength(); ++i)
        if ((*list)[i]->Matches(k, m))
            return i;
    return -1;
}

// Every call makes a new array with new objects, so changing a returned shortcut leaves the table
// as it was.
Ref<KeyShortcut::ShortcutArray> KeyShortcut::DefaultShortcuts()
{
    const int32_t count = int32_t(sizeof(kDefaults) / sizeof(kDefaults[0]));
    Ref<ShortcutArray> list(ShortcutArray::New(count));
    for (int32_t i = 0; i < count; ++i)
        (*list)[i] = Ref<KeyShortcut>(SR::New<KeyShortcut>(Managed(kDefaults[i].action),
                                                          Managed(kDefaults[i].description),
                                                          KeyCode(kDefaults[i].key),
                                                          EventModifiers(kDefaults[i].modifiers)));
    return list;
}

Ref<KeyShortcut::ShortcutArray> KeyShortcut::ParseShortcuts(Ref<System::String> text)
{
    // A full entry needs three field separators, so a shorter text cannot hold even one.
    if (text.IsNull() || text->GetLength() < 3)
        return DefaultShortcuts();
    const std::vector<std::string> entries = SplitAt(text->ToUTF8(), kEntrySeparator[0]);
    Ref<ShortcutArray> list(ShortcutArray::New(int32_t(entries.size())));
    // An exception from one entry leaves the whole call without a result.
    for (size_t i = 0; i < entries.size(); ++i)
        (*list)[int32_t(i)] = Ref<KeyShortcut>(SR::New<KeyShortcut>(Managed(entries[i])));
    return list;
}

Ref<System::String> KeyShortcut::ShortcutsToString(Ref<ShortcutArray> list)
{
    std::string text;
    // The separator goes between entries only, since a trailing one would read back as an extra,
    // empty entry. An empty list gives an empty text, which ParseShortcuts answers with the
    // defaults.
    for (int32_t i = 0; i < list->GetLength(); ++i)
        text += (i > 0 ? kEntrySeparator : "") + (*list)[i]->ToString()->ToUTF8();
    return Managed(text);
}

std::string KeyShortcut::ModifierNames(EventModifiers m)
{
    std::string names;
    // A zero value is passed over because its test would hold for any m. A value of several bits
    // is named only when m has all of them: with m at 72, values 8 and 64 both pass.
    for (const auto& entry : MirelEnumValues(static_cast<EventModifiers*>(nullptr)))
        if (int32_t(entry.value) != 0 && (int32_t(m) & int32_t(entry.value)) == int32_t(entry.value))
            names += (names.empty() ? "" : kModifierSeparator) + std::string(entry.name);
    return names.empty() ? std::string("None") : names;
}

Ref<System::String> KeyShortcut::ToString()
{
    // The number stays as the text when no enumerator has this value; otherwise the first matching
    // name replaces it.
    std::string keyName = std::to_string(int32_t(key));
    for (const auto& entry : MirelEnumValues(static_cast<KeyCode*>(nullptr)))
        if (entry.value == key)
        {
            keyName = entry.name;
            break;
        }
    // A null action or description is written as empty text, which keeps the field count at four.
    return Managed((action.IsNull() ? std::string() : action->ToUTF8()) + kFieldSeparator +
                   (description.IsNull() ? std::string() : description->ToUTF8()) + kFieldSeparator + keyName +
                   kFieldSeparator + ModifierNames(modifiers));
}

} // namespace Kits::MeshModelling
