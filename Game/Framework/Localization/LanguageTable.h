#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// One language's texts, keyed by the trimmed, lower-cased key. Built by the language table loader
// from a text asset read through the tab-separated table (TabSeparatedTable: rows end at CR LF, a
// lone LF or CR is text; cells are separated by tabs; a quoted cell loses its first and last unit
// and doubled double quotes become one). A row's first cell is the key, its second the value; further
// cells are ignored, rows of fewer than two cells are skipped. Values are kept as written:
// backslash escapes are decoded by the texts that show them. Owned by its localization service,
// whose key prefixes drive the variant lookup. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LocalizationService;

class LanguageTable final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LanguageTable, System::Object, "Game", "LanguageTable")

    using EntryMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>;

    // Longer texts are refused whole (an error naming the language), before any row is read.
    static constexpr int32_t kMaxTextLength = 1 << 24;

    // The service may be null (a table read on its own): its lookups then try the key alone.
    LanguageTable(Ref<LocalizationService> owner, Ref<System::String> languageName);

    Ref<System::String> get_Name() const { return name; }
    Ref<EntryMap> get_Entries() const { return entries; }
    MIREL_METHOD(get_Name)
    MIREL_METHOD(get_Entries)

    // Reads every row of the text into the table. A key or value cell that reads as one double
    // quote (a lone quote, which cannot lose a first and a last unit, or the quoted form of one)
    // is skipped with an error naming the language and the line, and the rest is read. A null text
    // reads as empty.
    void Load(Ref<System::String> text);
    // Adds one entry: an empty key is skipped; the key is trimmed (a warning names the language and
    // the key as written when that changed it) and lower-cased without culture rules; a key already
    // present logs an error naming both and keeps the first value.
    void AddEntry(Ref<System::String> key, Ref<System::String> value);
    void Clear();
    // The text of a key by the owning service's prefixes on the platform the player reports; null
    // when the table has none (the service decides what a missing key shows).
    Ref<System::String> Lookup(Ref<System::String> key);
    // The text of a key: on a platform without touch first the desktop variant (the desktop prefix
    // and the key without its key prefix), then on every platform the touch variant, then the key
    // itself, each trimmed and lower-cased without culture rules. Null when none is present.
    Ref<System::String> LookupWithPrefixes(Ref<System::String> key, Ref<System::String> desktopKeyPrefix,
                                           Ref<System::String> touchKeyPrefix, Ref<System::String> keyPrefix,
                                           bool touchPlatform);
    MIREL_METHOD(Load)
    MIREL_METHOD(AddEntry)
    MIREL_METHOD(Clear)
    MIREL_METHOD(Lookup)
    MIREL_METHOD(LookupWithPrefixes)

    MIREL_FIELD(Ref<EntryMap>, entries);
    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(Ref<LocalizationService>, localization);
};

} // namespace Game

// The table's record names its owner's class, which must be complete wherever the record is made:
// the service's header comes with the table's (it includes this one first).
#include "Game/Framework/Localization/LocalizationService.h"
