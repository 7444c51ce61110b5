// Parses the input, as UTF-8 text, as a language table (LanguageTable.Parse). Whatever the bytes,
// nothing crashes or throws, every stored key is trimmed and lower-cased, and there are no more
// entries than CR LF-separated rows.
#include "Fuzz/FuzzTarget.h"
#include "Game/GameAssembly.h"
#include "Game/Levels/LanguageTable.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCalls/RegisterAllInternalCalls.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "Tests/TestSupport/EngineTwinLookups.h"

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
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    FillManagerClassIds();
    fuzz::Require(SR::RuntimeApiInitialize("LanguageTableFuzz"));
    MirelEngine::RegisterScriptAPIAssembly();
    fuzz::Require(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "MirelEngine.dll") != nullptr);
    SetScriptingManagerLookups(&test_support::kEngineTwinLookups);
    RegisterAllInternalCalls();
    GetCommonScriptingClasses();
    Game::RegisterGameAssembly();
    fuzz::Require(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), Game::kGameAssemblyName) != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Ref<Game::LanguageTable> table =
        SR::New<Game::LanguageTable>(nullptr, Ref<System::String>(System::String::New("fuzz")));
    table->Parse(Ref<System::String>(System::String::New(text.data(), text.size())));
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
