/*
 * Fills a dictionary from tab-separated text and answers key lookups from it. Load splits the text
 * into rows and passes each usable pair to AddEntry, which trims and lower-cases the key before
 * storing it. The lookups put their candidates through the same two steps, so a change to one side
 * must be made on the other or stored keys stop matching. Lookup only supplies the owner's
 * prefixes and the platform; LookupWithPrefixes does the search.
 */
#include "Game/Framework/Localization/LanguageTable.h"

#include "Game/Framework/Localization/LocalizationService.h"
#include "Game/Framework/Utilities/Data/TabSeparatedTable.h"

#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using Tarnwell::StringHelpers;

namespace
{
constexpr char16_t kQuote = u'"';

Ref<System::String> Literal(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

void LogError(Ref<System::String> text)
{
    MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(text.Get()));
}

// The table's reading of a cell written as one double quote alone, which has no first and last
// unit to lose.
bool IsLoneQuote(const Ref<System::String>& cell)
{
    return cell->m_Length == 1 && cell->m_FirstChar == kQuote;
}
} // namespace

LanguageTable::LanguageTable(Ref<LocalizationService> owner, Ref<System::String> languageName)
    : entries(EntryMap::New())
    , name(languageName)
    , localization(owner)
{
}

// Adds to the entries already held and clears nothing, so a second text cannot replace the value
// of a key that the first one gave.
void LanguageTable::Load(Ref<System::String> text)
{
    if (text.IsNull())
        return;
    const int32_t length = text->m_Length;
    // The limit is 16,777,216 UTF-16 units; a text of exactly that length is still read.
    if (length > kMaxTextLength)
    {
        LogError(System::String::Concat(Literal("Language table "), StringHelpers::Quote(name),
                                        Literal(" is too long to read")));
        return;
    }
    Ref<TabSeparatedTable> table = SR::New<TabSeparatedTable>(text);
    const int32_t rowCount = table->get_RowCount();
    for (int32_t row = 0; row < rowCount; ++row)
    {
        Ref<TabSeparatedTable::Row> cells = table->GetRow(row);
        if (cells->GetLength() < 2)
            continue;
        Ref<System::String> key = (*cells)[0];
        Ref<System::String> value = (*cells)[1];
        if (IsLoneQuote(key) || IsLoneQuote(value))
        {
            const std::string line = std::to_string(row + 1);
            LogError(System::String::Concat(Literal("Language table "), StringHelpers::Quote(name),
                                            Literal(": a cell of one double quote on line "), Literal(line.c_str())));
            continue;
        }
        AddEntry(key, value);
    }
}

void LanguageTable::AddEntry(Ref<System::String> key, Ref<System::String> value)
{
    if (System::String::IsNullOrEmpty(key))
        return;
    Ref<System::String> trimmed = key->Trim();
    // Trimming can only remove units, so a different length means exactly that the key changed.
    if (trimmed->m_Length != key->m_Length)
    {
        MirelEngine::Debug::DebugLogWarningMessage(Ref<System::Object>(
            System::String::Concat(Literal("Language table "), StringHelpers::Quote(name),
                                   Literal(": white space around key "), StringHelpers::Quote(key))
                .Get()));
    }
    // Culture rules would make the stored key depend on the device: under Turkish rules "TITLE"
    // lower-cases to a dotless i and a lookup of "title" would miss it.
    Ref<System::String> stored = trimmed->ToLowerInvariant();
    // Tested first because Add raises an exception on a key already present. "Play" and "PLAY "
    // both become "play", so whichever comes second is refused here.
    if (entries->ContainsKey(stored))
    {
        LogError(System::String::Concat(Literal("Language table "), StringHelpers::Quote(name),
                                        Literal(": duplicate key "), StringHelpers::Quote(key)));
        return;
    }
    entries->Add(stored, value);
}

void LanguageTable::Clear()
{
    // Empties the dictionary in place, so whoever holds it from get_Entries sees it empty too.
    entries->Clear();
}

Ref<System::String> LanguageTable::Lookup(Ref<System::String> key)
{
    if (localization.IsNull())
        return LookupWithPrefixes(key, nullptr, nullptr, nullptr, LocalizationService::kTouchPlatform);
    return LookupWithPrefixes(key, localization->desktopKeyPrefix, localization->touchKeyPrefix,
                              localization->keyPrefix, LocalizationService::kTouchPlatform);
}

Ref<System::String> LanguageTable::LookupWithPrefixes(Ref<System::String> key, Ref<System::String> desktopKeyPrefix,
                                                      Ref<System::String> touchKeyPrefix,
                                                      Ref<System::String> keyPrefix, bool touchPlatform)
{
    if (key.IsNull() || entries.IsNull())
        return nullptr;
    // Two forms are kept: the trimmed key, with its key prefix, for the last step, and the bare
    // one for the variants. With key prefix "ui_" and touch prefix "touch_", " ui_Play " gives
    // "ui_Play" and "Play", which are looked up as "touch_play" and then "ui_play".
    Ref<System::String> trimmed = key->Trim();
    Ref<System::String> bare = trimmed;
    // The comparison is ordinal and runs before lower-casing, so case counts: "ui_" is not removed
    // from "UI_Play".
    if (!keyPrefix.IsNull() && keyPrefix->m_Length > 0 &&
        bare->StartsWith(keyPrefix, System::StringComparison::Ordinal))
        bare = bare->Substring(keyPrefix->m_Length);
    // Filled by the find lambda through its reference capture; it is returned only after a find
    // that succeeded.
    Ref<System::String> text;
    auto find = [&](const Ref<System::String>& prefix, const Ref<System::String>& rest) {
        Ref<System::String> candidate = prefix.IsNull() ? rest : System::String::Concat(prefix, rest);
        return entries->TryGetValue(candidate->ToLowerInvariant(), text);
    };
    if (!touchPlatform && !desktopKeyPrefix.IsNull() && find(desktopKeyPrefix, bare))
        return text;
    if (!touchKeyPrefix.IsNull() && find(touchKeyPrefix, bare))
        return text;
    if (find(nullptr, trimmed))
        return text;
    return nullptr;
}

} // namespace Game
