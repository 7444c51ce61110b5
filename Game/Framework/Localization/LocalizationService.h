#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Localization/LanguageTable.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/Collections/ManagedHashSet.h"

// The game's localized-text service: the available language tables by their lower-cased language
// name, the current table, and the lookup the localized texts show. A subclass supplies the table
// of a language (LoadTable); a successful Load makes it current and tells the dependants (the
// localized texts refresh). Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// What the language selection calls to switch the language.
class ILanguageLoader
{
    MIREL_INTERFACE(ILanguageLoader, "Game", "ILanguageLoader")
    virtual bool LoadLanguage(Ref<System::String> language) = 0;
    MIREL_METHOD(LoadLanguage)

protected:
    ~ILanguageLoader() = default;
};

class LocalizationService : public Tarnwell::InjectableBehaviour, public ILanguageLoader
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LocalizationService, Tarnwell::InjectableBehaviour, "Game", "LocalizationService")
    MIREL_IMPLEMENTS(ILanguageLoader)
    LocalizationService() : InjectableBehaviour()
    {
        desktopKeyPrefix = Ref<System::String>(System::String::New(kDesktopKeyPrefix));
        touchKeyPrefix = Ref<System::String>(System::String::New(kTouchKeyPrefix));
        keyPrefix = Ref<System::String>(System::String::New(kKeyPrefix));
    }

    using TableMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<LanguageTable>>;
    using TableList = System::Collections::Generic::List<Ref<LanguageTable>>;
    using KeySet = System::Collections::Generic::HashSet<Ref<System::String>>;

    static constexpr const char* kDesktopKeyPrefix = "desktop.";
    static constexpr const char* kTouchKeyPrefix = "touch.";
    static constexpr const char* kKeyPrefix = "#";
    // What a text shows while no language is loaded, and the error each such lookup logs.
    static constexpr const char* kNoLanguageText = "???";
    static constexpr const char* kNoLanguageError =
        "LocalizationService: a text was asked for before any language was loaded";
    // The player reports the phone platform, so the desktop variants of keys are never looked up.
    static constexpr bool kTouchPlatform = true;

    MIREL_FIELD(Ref<System::String>, desktopKeyPrefix);
    MIREL_FIELD(Ref<System::String>, touchKeyPrefix);
    MIREL_FIELD(Ref<System::String>, keyPrefix);
    MIREL_FIELD_F(Ref<LanguageTable>, currentTable, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TableMap>, languages, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, currentLanguage, Mirel::ScriptRuntime::kFieldPrivate);
    // The same tables in the order they were added: the order the language chooser lists them.
    MIREL_FIELD_F(Ref<TableList>, availableLanguages, Mirel::ScriptRuntime::kFieldPrivate);
    // The lower-cased keys the current table was found to lack, so that a text refreshed every
    // frame warns of its missing key once.
    MIREL_FIELD_F(Ref<KeySet>, missingKeys, Mirel::ScriptRuntime::kFieldPrivate);

    // Makes the table LoadTable supplies current: answers true after remembering the language and
    // notifying the listeners. A failed load clears the current table, keeps the language and
    // logs an error naming it.
    virtual bool Load(Ref<System::String> language);
    bool LoadLanguage(Ref<System::String> language) override { return Load(language); }
    // The table of the language, or null; supplied by the subclass.
    virtual Ref<LanguageTable> LoadTable(Ref<System::String> language) = 0;
    // The current table's text of the key (its lookup, with this service's prefixes). A key the
    // table lacks answers the key itself, with one warning per key and table; without a current
    // table the answer is kNoLanguageText, with kNoLanguageError logged, but for a service that
    // holds no table at all, which answers the key itself (with the same error): there is no
    // language to wait for.
    virtual Ref<System::String> GetText(Ref<System::String> key);
    // The table stored under the lower-cased name, or null.
    Ref<LanguageTable> FindLanguage(Ref<System::String> name);
    // Keeps the table under its lower-cased language name; a second table of a name is refused
    // with an error naming it, and the first stays.
    void AddLanguage(Ref<LanguageTable> table);
    // The tables added, in the order they were added (an empty list before the first).
    Ref<TableList> get_Languages();
    // Whether the text starts with keyPrefix; a null text raises NullReferenceException.
    bool IsKey(Ref<System::String> text);
    Ref<LanguageTable> get_CurrentTable() const { return currentTable; }
    Ref<System::String> get_CurrentLanguage() const { return currentLanguage; }
    MIREL_METHOD(Load)
    MIREL_METHOD(LoadLanguage)
    MIREL_METHOD(LoadTable)
    MIREL_METHOD(GetText)
    MIREL_METHOD(FindLanguage)
    MIREL_METHOD(AddLanguage)
    MIREL_METHOD(get_Languages)
    MIREL_METHOD(IsKey)
    MIREL_METHOD(get_CurrentTable)
    MIREL_METHOD(get_CurrentLanguage)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
