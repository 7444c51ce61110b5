// Parses the input, as UTF-8 text, as a language table (LanguageTable.Load). Whatever the bytes,
// nothing crashes or throws, every stored key is trimmed and lower-cased, and there are no more
// entries than CR LF-separated rows.
#include "Fuzz/GameFuzzTarget.h"
#include "Game/Framework/Localization/LanguageTable.h"

#include <cstdint>
#include <string>

namespace language_table_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;

int32_t CountRows(const std::string& text)
{
    int32_t rows = 1;
    for (size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] == '\r' && text[i + 1] == '\n')
            ++rows;
    }
    return rows;
}
} // namespace language_table_fuzz

using namespace language_table_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartGameScripts(argc, argv, "LanguageTableFuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Ref<Game::LanguageTable> table =
        SR::New<Game::LanguageTable>(nullptr, Ref<System::String>(System::String::New("fuzz")));
    table->Load(Ref<System::String>(System::String::New(text.data(), text.size())));
    Ref<Game::LanguageTable::EntryMap> entries = table->entries;
    fuzz::Require(entries->Count() <= CountRows(text));
    for (int32_t i = 0; i < entries->count; ++i)
    {
        if ((*entries->hashes)[i] < 0)
            continue;
        Ref<System::String> key = (*entries->keys)[i];
        fuzz::Require(System::String::Equals(key, key->Trim()->ToLowerInvariant()));
    }
    return 0;
}
