/*
 * Keeps language tables under lower-cased keys, makes one current and translates keys through it.
 * Translate runs LoadLanguages itself, whereas SetLanguage and GetLanguage search just the tables
 * added so far. All of them accept keys in any case, because each lower-cases before it touches a
 * dictionary.
 */
#include "Game/Framework/Localization/LocalizationBase.h"

#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "ScriptAPI/Core/Debug.h"

namespace Game
{

namespace
{
Ref<System::String> Literal(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

void LogError(Ref<System::String> text)
{
    MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(text.Get()));
}
} // namespace

void LocalizationBase::AddTable(Ref<LanguageTable> table)
{
    if (tables.IsNull())
        tables = TableMap::New();
    Ref<System::String> key = table->languageKey->ToLowerInvariant();
    if (tables->ContainsKey(key))
    {
        LogError(System::String::Concat(Literal("A language table of "), Tarnwell::StringHelpers::Quote(key),
                                        Literal(" is loaded already")));
        return;
    }
    tables->Add(key, table);
}

Ref<LanguageTable> LocalizationBase::GetLanguage(Ref<System::String> key)
{
    if (key.IsNull() || tables.IsNull())
        return nullptr;
    Ref<LanguageTable> table;
    if (!tables->TryGetValue(key->ToLowerInvariant(), table))
        return nullptr;
    return table;
}

bool LocalizationBase::SetLanguage(Ref<System::String> key)
{
    Ref<LanguageTable> table = GetLanguage(key);
    // A failed selection returns before any field changes, so the previous language stays current.
    if (table.IsNull())
    {
        LogError(System::String::Concat(Literal("No language table of "), Tarnwell::StringHelpers::Quote(key)));
        return false;
    }
    currentTable = table;
    currentKey = key;
    // Comes after both fields are set, so a listener that translates at once gets the new
    // language.
    NotifyChanged();
    return true;
}

Ref<System::String> LocalizationBase::Translate(Ref<System::String> key)
{
    // Runs on every call, so an override has to cope with being repeated, for instance by
    // returning early once its tables are filled.
    LoadLanguages();
    if (key.IsNull() || currentTable.IsNull() || currentTable->entries.IsNull())
        return key;
    Ref<System::String> text;
    if (!currentTable->entries->TryGetValue(key->Trim()->ToLowerInvariant(), text))
        return key;
    return text;
}

} // namespace Game
