// Reads the input as a stored type tree (blob form) and the stored fields it describes, through the
// converting read of one of the test assembly's scripts, the way the persistent manager reads a
// script component whose stored layout differs from its class's. The first byte chooses the
// script; then a little-endian 32-bit length and that many bytes of tree; the rest is the data.
// Whatever the tree and the bytes, the read stays inside them, and no array or list it makes
// outgrows the data: every stored element takes at least one byte.
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/Runtime/Mono/ScriptFieldFuzzSupport.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/ConversionFunctions.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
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
    {&FieldTestGame::AllLists::StaticClass, &NewScript<FieldTestGame::AllLists>},
};

// A format version of the blob form.
constexpr int kTreeFormatVersion = 17;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    StartScriptFieldTestRuntime();
    if (FindConversion("int", "float") == nullptr)
        RegisterPrimitiveConversions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t leading[5];
    if (!fuzz::TakeLeading(data, size, leading))
        return 0;
    uint32_t treeSize;
    std::memcpy(&treeSize, leading + 1, sizeof(treeSize));
    if (treeSize > size)
        return 0;
    TypeTree tree;
    const uint8_t* cursor = data;
    if (!TypeTree::ReadStored(tree, cursor, data + treeSize, kTreeFormatVersion, false) || tree.GetNodeCount() == 0)
        return 0;
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data + treeSize, size - treeSize);
    // The wrappers of earlier inputs are garbage by now.
    FieldTestEngine::ReleaseNativeValues();

    const Target& target = kTargets[leading[0] % std::size(kTargets)];
    RuntimeClass* klass = target.klass();
    MonoScriptCache* record = AcquireScriptCache(klass, false, nullptr);
    System::Object* object = target.make();
    {
        MemoryCacheReader source(input);
        TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
        read.Init(source, 0, input.size(), tree.Root());
        ConversionFunction conversion;
        if (read.BeginTransfer(tree.Root().GetName(), ScriptingClassGetName(klass), &conversion,
                               kAcceptAnyTypeNameMetaFlag) != TypeTreeConvertingRead::kNotFound)
        {
            TransferScriptFields(read, object, klass, record);
            read.EndTransfer();
        }
    }
    script_field_fuzz::CheckContainers(object, input.size());
    record->Release();
    return 0;
}
