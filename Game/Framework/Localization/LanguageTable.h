#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// One language's texts, keyed by the trimmed, lower-cased key. Built by the language table loader
// from a text asset in the tab-separated form: rows end at CR LF (a lone LF or CR is text), cells
// are separated by tabs, a cell that starts with a double quote loses its first and last unit and
// doubled double quotes become one. A row's first cell is the key, its second the value; further
// cells are ignored, rows of fewer than two cells are skipped. Values are kept as written:
// backslash escapes are decoded by the texts that show them. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LanguageTable final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LanguageTable, System::Object, "Game", "LanguageTable")

    using EntryMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>;

    // Longer texts are refused whole (an error naming the language), before any row is read.
    static constexpr int32_t kMaxTextLength = 1 << 24;

    LanguageTable(Ref<Tarnwell::InjectableBehaviour> ownerLoader, Ref<System::String> key);

    // Reads every row of the text into the table. A key or value cell that is one double quote
    // alone cannot lose a first and a last unit: that entry is skipped with an error naming the
    // language and the line, and the rest is read. A null text reads as empty.
    void Parse(Ref<System::String> text);
    // Adds one entry: an empty key is skipped; the key is trimmed (a warning names the language and
    // the key as written when that changed it) and lower-cased without culture rules; a key already
    // present logs an error naming both and keeps the first value.
    void Add(Ref<System::String> key, Ref<System::String> value);
    // The text of a key: on a platform without touch first the desktop variant (the desktop prefix
    // and the key without its key prefix), then on every platform the touch variant, then the key
    // itself, each trimmed and lower-cased without culture rules. Null when none is present.
    Ref<System::String> Lookup(Ref<System::String> key, Ref<System::String> desktopKeyPrefix,
                               Ref<System::String> touchKeyPrefix, Ref<System::String> keyPrefix,
                               bool touchPlatform);
    MIREL_METHOD(Parse)
    MIREL_METHOD(Add)
    MIREL_METHOD(Lookup)

    MIREL_FIELD(Ref<EntryMap>, entries);
    MIREL_FIELD(Ref<System::String>, languageKey);
    MIREL_FIELD(Ref<Tarnwell::InjectableBehaviour>, owner);
};

} // namespace Game
