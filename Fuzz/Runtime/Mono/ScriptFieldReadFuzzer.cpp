// Reads the input as the stored script fields of one of the test assembly's scripts through the
// class's cached command list, the way a script component's read hands them over. The first two
// bytes are an option word (little-endian): its low byte chooses the script, bit 9 reads the rest
// as a file of the other byte order. Whatever the bytes, the read stays inside them, and no array, list or string it makes
// outgrows them: every stored element takes at least one byte.
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/Runtime/Mono/ScriptFieldFuzzSupport.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Tests/Runtime/Mono/ScriptFieldTestScripts.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;

using script_field_fuzz::NewScript;
using script_field_fuzz::Target;
const Target kTargets[] = {
    {&FieldTestGame::AllKinds::StaticClass, &NewScript<FieldTestGame::AllKinds>},
    {&FieldTestGame::AllArrays::StaticClass, &NewScript<FieldTestGame::AllArrays>},
    {&FieldTestGame::Receiver::StaticClass, &NewScript<FieldTestGame::Receiver>},
    {&FieldTestGame::Cycle::StaticClass, &NewScript<FieldTestGame::Cycle>},
    {&FieldTestGame::AllLists::StaticClass, &NewScript<FieldTestGame::AllLists>},
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    StartScriptFieldTestRuntime();
    return 0;
}

namespace
{
template <class Transfer>
void ReadFields(const dynamic_array<uint8_t>& input, System::Object* object, RuntimeClass* klass,
                MonoScriptCache* record)
{
    MemoryCacheReader source(input);
    Transfer transfer(kNoTransferOptions, kMemDefault);
    transfer.Init(source, 0, input.size());
    TransferScriptFields(transfer, object, klass, record);
    fuzz::Require(transfer.GetCachedReader().GetPosition() <= input.size());
}

constexpr uint16_t kSwappedReadOption = 1u << 9;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t leading[2];
    if (!fuzz::TakeLeading(data, size, leading))
        return 0;
    const uint8_t selector = leading[0];
    const uint16_t options = uint16_t(leading[0] | (leading[1] << 8));
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    // The wrappers of earlier inputs are garbage by now.
    FieldTestEngine::ReleaseNativeValues();

    const Target& target = kTargets[selector % std::size(kTargets)];
    MonoScriptCache* record = AcquireScriptCache(target.klass(), false, nullptr);
    System::Object* object = target.make();
    if (options & kSwappedReadOption)
        ReadFields<SwappedBinaryReadTransfer>(input, object, target.klass(), record);
    else
        ReadFields<BinaryReadTransfer>(input, object, target.klass(), record);
    script_field_fuzz::CheckContainers(object, input.size());
    record->Release();
    return 0;
}
