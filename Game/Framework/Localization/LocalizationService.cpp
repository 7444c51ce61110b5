/*
 * Holds the language tables, selects one and answers texts from it, with the key itself as the
 * fallback for a missing entry. Adding a table does not select it: GetText has a table to read
 * only after a Load that succeeded. Each missing key is remembered, so it is warned about once
 * until the next Load.
 */
#include "Game/Framework/Localization/LocalizationService.h"

#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Platform/ScriptRuntime/ManagedException.h"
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

void LocalizationService::AddLanguage(Ref<LanguageTable> table)
{
    if (languages.IsNull())
        languages = TableMap::New();
    Ref<System::String> name = table->name->ToLowerInvariant();
    // Refusing here, before either collection is touched, keeps a duplicate out of both the
    // dictionary and the list.
    if (languages->ContainsKey(name))
    {
        LogError(System::String::Concat(Literal("A language table of "), Tarnwell::StringHelpers::Quote(name),
                                        Literal(" is loaded already")));
        return;
    }
    languages->Add(name, table);
    get_Languages()->Add(table);
}

// Creates the list on first use, so callers get an empty list and not null. They receive the list
// itself: a change made to it shows here but does not reach the dictionary FindLanguage searches.
Ref<LocalizationService::TableList> LocalizationService::get_Languages()
{
    if (availableLanguages.IsNull())
        availableLanguages = TableList::New();
    return availableLanguages;
}

Ref<LanguageTable> LocalizationService::FindLanguage(Ref<System::String> name)
{
    if (name.IsNull() || languages.IsNull())
        return nullptr;
    Ref<LanguageTable> table;
    if (!languages->TryGetValue(name->ToLowerInvariant(), table))
        return nullptr;
    return table;
}

bool LocalizationService::Load(Ref<System::String> language)
{
    // Assigned before the result is checked: when no table is found, the previous one is dropped
    // and GetText takes its no-language path, while currentLanguage keeps its earlier value.
    currentTable = LoadTable(language);
    // The remembered keys were missing from the previous table; the new one must be able to warn
    // about them again.
    if (!missingKeys.IsNull())
        missingKeys->Clear();
    if (currentTable.IsNull())
    {
        LogError(System::String::Concat(Literal("No language table of "), Tarnwell::StringHelpers::Quote(language)));
        return false;
    }
    currentLanguage = language;
    // The table and the language are both set by now, so listeners that ask for texts get the new
    // ones.
    NotifyChanged();
    return true;
}

Ref<System::String> LocalizationService::GetText(Ref<System::String> key)
{
    if (currentTable.IsNull())
    {
        LogError(Literal(kNoLanguageError));
        // With no tables at all the key is shown; with tables present but none selected, a fixed
        // text is shown instead.
        if (languages.IsNull() || languages->Count() == 0)
            return key;
        return Literal(kNoLanguageText);
    }
    if (key.IsNull())
        return key;
    Ref<System::String> text = currentTable->LookupWithPrefixes(key, desktopKeyPrefix, touchKeyPrefix, keyPrefix, kTouchPlatform);
    if (!text.IsNull())
        return text;
    if (missingKeys.IsNull())
        missingKeys = KeySet::New();
    // Add answers false for a key already in the set, which silences repeats. The key is
    // normalised as the tables do it, so "Play" and " play " give one warning between them.
    if (missingKeys->Add(key->Trim()->ToLowerInvariant()))
        MirelEngine::Debug::DebugLogWarningMessage(Ref<System::Object>(
            System::String::Concat(Literal("Language table "), Tarnwell::StringHelpers::Quote(currentTable->name),
                                   Literal(" has no text of key "), Tarnwell::StringHelpers::Quote(key))
                .Get()));
    return key;
}

bool LocalizationService::IsKey(Ref<System::String> text)
{
    // A null text raises an exception here, whereas GetText hands a null key back.
    if (text.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    return text->StartsWith(keyPrefix);
}

} // namespace Game
