// Opens the input as a serialized file (options 0 and built-in resources) and reads every object
// of its table into a small class holding every stored width, a string and an array, whatever class
// the table names. Nothing may crash or allocate beyond the input, and a read that was not flagged
// corrupted must leave values no larger than the input.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferOptions.h"

#include <cstdint>
#include <memory>
#include <vector>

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
    fuzz::Require(file.GetObjects().size() <= input.size());
    fuzz::Require(file.GetExternalCount() <= input.size());
    for (const ObjectEntry& entry : file.GetObjects())
    {
        fuzz::Require(uint64_t(entry.byteStart) + entry.byteSize <= input.size());
        FuzzSample* sample = MIREL_NEW(FuzzSample, kMemBaseObject, kMemBaseObject);
        sample->SetClassBits();
        const TypeTree* tree = nullptr;
        bool throughTree = false;
        const ReadObjectResult result = file.ReadObject(entry.pathID, 1, true, &tree, &throughTree, *sample);
        fuzz::Require(result != ReadObjectResult::kNotFound || !throughTree);
        if (result == ReadObjectResult::kRead)
            fuzz::Require(sample->m_Name.size() <= input.size() && sample->m_Values.size() <= input.size());
        MIREL_DELETE(sample, kMemBaseObject);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    OpenAndReadAll(input, 0);
    OpenAndReadAll(input, kBuiltinResourceFile);
    return 0;
}
