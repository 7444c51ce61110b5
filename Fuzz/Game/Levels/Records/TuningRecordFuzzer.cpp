// Parses the input, as UTF-8 text, as one tuning line. Whatever the bytes, nothing is raised: the
// line gives a record or none. A line of fewer than six parts gives none, and a record's kind is a
// named material.
#include "Fuzz/FuzzTarget.h"
#include "Game/Levels/Records/SmallRecords.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace tuning_record_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using Game::ParsedTuningRecord;
using SR::Ref;

void RegisterFuzzClasses(SR::AssemblyImage* image)
{
    SR::RegisterEnum<Game::PartMaterial>(image);
    SR::RegisterClass<ParsedTuningRecord>(image);
}
} // namespace tuning_record_fuzz

using namespace tuning_record_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    // The script runtime alone: parsing makes no engine object.
    fuzz::Require(SR::RuntimeApiInitialize("TuningRecordFuzz"));
    SR::RuntimeApiRegisterAssembly("TuningRecordFuzz.dll", &RegisterFuzzClasses);
    fuzz::Require(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "TuningRecordFuzz.dll") != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Ref<System::String> line(System::String::New(text.c_str(), text.size()));
    Ref<ParsedTuningRecord> record = ParsedTuningRecord::Parse(line);
    const std::u16string_view units(line->GetChars(), static_cast<size_t>(line->GetLength()));
    if (std::count(units.begin(), units.end(), ParsedTuningRecord::kSeparator) < ParsedTuningRecord::kPartCount - 1)
        fuzz::Require(record.IsNull());
    if (!record.IsNull())
    {
        const int32_t kind = static_cast<int32_t>(record->get_Kind());
        fuzz::Require(kind >= static_cast<int32_t>(Game::PartMaterial::None) &&
                      kind <= static_cast<int32_t>(Game::PartMaterial::Cable));
    }
    return 0;
}
