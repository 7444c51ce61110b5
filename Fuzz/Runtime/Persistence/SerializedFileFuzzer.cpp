// Opens the input as a serialized file (options 0 and built-in resources) and reads every object
// of its table into a small class holding every stored width, a string and an array, whatever class
// the table names. Nothing may crash or allocate beyond the input, and a read that was not flagged
// corrupted must leave values no larger than the input.
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/Core/Initialization/RuntimeInitialize.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Player/RuntimeModules.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferOptions.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
int DropPrint(int, const char*, va_list)
{
    return 0;
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

// Outside the anonymous namespace: the class's id constant is used only through the registry's
// macros, which an internal class would have reported as unused.
class FuzzSample : public Object
{
    MIREL_DECLARE_OBJECT_CLASS(FuzzSample, Object, 326)

public:
    explicit FuzzSample(MemoryLabel label) : Object(label) {}

    int32_t m_Count = 0;
    core::string m_Name;
    std::vector<int16_t> m_Values;
    bool m_Enabled = false;
    int64_t m_Big = 0;
    double m_Scale = 0;
};

template <class TransferFunction>
void FuzzSample::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Count);
    TRANSFER(m_Name);
    TRANSFER(m_Values);
    TRANSFER(m_Enabled);
    transfer.Align();
    TRANSFER(m_Big);
    TRANSFER(m_Scale);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(FuzzSample)

namespace
{
void OpenAndReadAll(const dynamic_array<uint8_t>& input, uint32_t options)
{
    AssetDataFile file;
    if (file.Open(std::make_unique<MemoryCacheReader>(input), "fuzz.assets", options) != kSerializedFileOpened)
        return;
    Require(file.GetObjects().size() <= input.size());
    Require(file.GetExternalCount() <= input.size());
    for (const ObjectEntry& entry : file.GetObjects())
    {
        Require(uint64_t(entry.byteStart) + entry.byteSize <= input.size());
        FuzzSample* sample = MIREL_NEW(FuzzSample, kMemBaseObject, kMemBaseObject);
        sample->SetClassBits();
        const TypeTree* tree = nullptr;
        bool throughTree = false;
        const ReadObjectResult result = file.ReadObject(entry.pathID, 1, true, &tree, &throughTree, *sample);
        Require(result != ReadObjectResult::kNotFound || !throughTree);
        if (result == ReadObjectResult::kRead)
            Require(sample->m_Name.size() <= input.size() && sample->m_Values.size() <= input.size());
        MIREL_DELETE(sample, kMemBaseObject);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    SetupCommandLine(*argc, *argv);
    RegisterRuntimeModules();
    RuntimeInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Quiet = (SetLogPrintHook(&DropPrint), true);
    (void)s_Quiet;
    dynamic_array<uint8_t> input;
    input.assign(data, data + size);
    OpenAndReadAll(input, 0);
    OpenAndReadAll(input, kBuiltinResourceFile);
    return 0;
}
