/*
 * Turns tutorial command texts into switch values and a popup layer value, and lets controls
 * follow the switches. Apply cuts the text at its colons, Parse turns the keyword into a kind and
 * a switch number, and the outcome lands in a switch field or in keyedValues. Apply only marks the
 * component dirty; Update later sends one NotifyChanged for however many commands came in between.
 * RestrictionBoundSwitch depends on the component and reads its switch again whenever
 * OnDependenciesChanged runs.
 */
#include "Game/Levels/Flow/TutorialRestrictions.h"

#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "ScriptAPI/Core/Debug.h"

#include <cctype>
#include <string>

namespace Game
{
namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

std::string Trimmed(const std::string& text)
{
    // The two ends close in on each other and stop when they meet, so a text of nothing but
    // whitespace gives an empty string.
    size_t begin = 0;
    size_t end = text.size();
    // The cast matters for UTF-8 bytes above 127: a negative char passed to isspace is undefined
    // behaviour.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

void LogError(const char* prefix, Ref<System::String> quoted)
{
    MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(
        System::String::Concat(Text(prefix), Tarnwell::StringHelpers::Quote(quoted)).Get()));
}

enum class Keyword
{
    Unknown,
    Switch,
    All,
    Message,
    Instruction,
    Pointer,
    Reset,
    Refresh,
};

// The 29 keywords, matched exactly: "Allow" with a number written without leading zeros.
Keyword Parse(const std::string& keyword, int32_t& switchId)
{
    if (keyword == "All")
        return Keyword::All;
    if (keyword == "Message")
        return Keyword::Message;
    if (keyword == "Instruction")
        return Keyword::Instruction;
    if (keyword == "Pointer")
        return Keyword::Pointer;
    if (keyword == "Reset")
        return Keyword::Reset;
    if (keyword == "Refresh")
        return Keyword::Refresh;
    static constexpr const char kAllow[] = "Allow";
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (keyword.rfind(kAllow, 0) != 0)
        return Keyword::Unknown;
    // sizeof counts the terminating zero, so 6 - 1 = 5 characters are cut and "Allow12" leaves
    // "12".
    const std::string digits = keyword.substr(sizeof(kAllow) - 1);
    // Two digits at most keep the value below 100, so the sum cannot overflow. "Allow0" passes,
    // "Allow07" does not.
    if (digits.empty() || digits.size() > 2 || (digits.size() > 1 && digits[0] == '0'))
        return Keyword::Unknown;
    int32_t value = 0;
    for (char c : digits)
    {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return Keyword::Unknown;
        value = value * 10 + (c - '0');
    }
    // "Allow22" is the last that passes; "Allow23" is unknown.
    if (value >= TutorialRestrictions::kSwitchCount)
        return Keyword::Unknown;
    switchId = value;
    return Keyword::Switch;
}

bool ParseBool(const std::string& text, bool& value)
{
    // Expects trimmed text, and leaves value untouched when it returns false.
    std::string lower;
    for (char c : text)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "true")
        value = true;
    else if (lower == "false")
        value = false;
    else
        return false;
    return true;
}
} // namespace

Ref<Tarnwell::DependencySet> TutorialRestrictions::DeclareDependencies()
{
    return Combine2(Empty(), Inject<Tarnwell::KeyedValues>(Ref<InjectableBehaviour>(this), keyedValues));
}

bool* TutorialRestrictions::SwitchField(int32_t id)
{
    // The position in the list is the switch number, so the order must hold. If kSwitchCount grew
    // without a new entry here, the last places would be null and read as on.
    bool* const fields[kSwitchCount] = {&allow0,  &allow1,  &allow2,  &allow3,  &allow4,  &allow5,  &allow6,  &allow7,
                                        &allow8,  &allow9,  &allow10, &allow11, &allow12, &allow13, &allow14, &allow15,
                                        &allow16, &allow17, &allow18, &allow19, &allow20, &allow21, &allow22};
    return id >= 0 && id < kSwitchCount ? fields[id] : nullptr;
}

bool TutorialRestrictions::GetSwitch(int32_t id)
{
    bool* field = SwitchField(id);
    return field == nullptr || *field;
}

void TutorialRestrictions::SetSwitch(int32_t id, bool value)
{
    // Does not set dirty: a direct call changes the switch without telling the listeners, unlike
    // Apply.
    if (bool* field = SwitchField(id))
        *field = value;
}

void TutorialRestrictions::SetAll(bool value)
{
    for (int32_t id = 0; id < kSwitchCount; ++id)
        SetSwitch(id, value);
}

void TutorialRestrictions::SetPopupLayer(const char* state)
{
    // All panels share one key, so naming one replaces the one before. Without injected values the
    // call does nothing.
    if (!keyedValues.IsNull())
        keyedValues->SetValue(Text(kPopupLayer), Text(state));
}

void TutorialRestrictions::Apply(Ref<System::String> command)
{
    dirty = true;
    // A null command becomes an empty text and ends as an unknown keyword.
    const std::string text = command.IsNull() ? std::string() : command->ToUTF8();
    const size_t colon = text.find(':');
    const std::string keyword = Trimmed(text.substr(0, colon));
    bool value = true;
    if (colon != std::string::npos)
    {
        const size_t next = text.find(':', colon + 1);
        // Only the text up to a second colon is the value: in "Allow3:false:x" the colons are at 6
        // and 12, which gives 12 - 6 - 1 = 5 characters, "false".
        if (!ParseBool(Trimmed(text.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1)),
                       value))
        {
            LogError(kBadValue, command);
            return;
        }
    }
    int32_t switchId = -1;
    switch (Parse(keyword, switchId))
    {
    case Keyword::Switch: SetSwitch(switchId, value); break;
    case Keyword::All: SetAll(value); break;
    case Keyword::Message: SetPopupLayer(kMessagePanel); break;
    case Keyword::Instruction: SetPopupLayer(kInstructionPanel); break;
    case Keyword::Pointer: SetPopupLayer(kPointerPanel); break;
    case Keyword::Reset: SetPopupLayer(""); break;
    // Nothing to change: the dirty flag set above is the whole effect.
    case Keyword::Refresh: break;
    case Keyword::Unknown: LogError(kUnknownKeyword, Text(keyword.c_str())); break;
    }
}

void TutorialRestrictions::Update()
{
    if (!dirty)
        return;
    // Cleared before the call, so that a command applied by a listener during the notification is
    // kept for the next Update.
    dirty = false;
    NotifyChanged();
}

// --- RestrictionBoundSwitch ---

int32_t RestrictionBoundSwitch::MapSwitchId(int32_t id)
{
    if (id >= 0 && id <= 9)
        return id;
    // Ids 10-12 and 13-15 trade places: id 10 reads switch 13 and id 13 reads switch 10.
    switch (id)
    {
    case 10: return 13;
    case 11: return 14;
    case 12: return 15;
    case 13: return 10;
    case 14: return 11;
    case 15: return 12;
    default: return -1;
    }
}

bool RestrictionBoundSwitch::IsAllowed()
{
    const int32_t id = MapSwitchId(switchId);
    return id < 0 || restrictions.IsNull() || restrictions->GetSwitch(id);
}

Ref<Tarnwell::DependencySet> RestrictionBoundSwitch::DeclareDependencies()
{
    control = GetComponent<MirelEngine::UI::Selectable>();
    return Combine2(Empty(), Inject<TutorialRestrictions>(Ref<InjectableBehaviour>(this), restrictions));
}

void RestrictionBoundSwitch::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    // The object may have no Selectable, or may have lost it since.
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(control.Get())))
        control->set_interactable(IsAllowed());
}

} // namespace Game
