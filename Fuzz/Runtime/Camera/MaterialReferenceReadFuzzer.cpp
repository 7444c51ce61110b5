// Reads the input as one stored material reference, the form every material slot of the renderers,
// the projector, the render settings and the sky shares: the first byte picks the read (bit 0:
// native or byte-swapped, as the stored-read kinds) and whether the stream holds file keys (bit 1,
// the transfer's file-reference option) through a stand-in persistent side. The id read must be
// the stored id field without file keys and no object for a path id of 0 with them, and writing it
// and reading that back must give the same id.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace Mirel
{
class Material;
}

namespace
{
// The persistent side as a file that references files 1 and 2: instance id n lives in file 1 at
// path n; a path id outside the id range names no object.
class StandInFileKeys final : public IFileKeyRemapper
{
public:
    void InstanceIDToFileKey(InstanceID instanceID, int32_t& fileID, int64_t& pathID) override
    {
        fileID = 1;
        pathID = instanceID;
    }
    InstanceID FileKeyToInstanceID(int32_t fileID, int64_t pathID) override
    {
        if ((fileID != 1 && fileID != 2) || pathID < INT32_MIN || pathID > INT32_MAX)
            return 0;
        return fileID == 1 ? InstanceID(pathID) : 0;
    }
};

StandInFileKeys s_Keys;

template <bool kSwap>
InstanceID ReadReference(const dynamic_array<uint8_t>& input, uint32_t options)
{
    MemoryCacheReader source(input);
    StreamedBinaryRead<kSwap> transfer(options, kMemDefault);
    transfer.Init(source, 0, input.size());
    PPtr<Mirel::Material> reference(-12345);
    transfer.Transfer(reference, "m_Material");
    return reference.GetInstanceID();
}

int32_t StoredFileID(const dynamic_array<uint8_t>& input, bool swapped)
{
    uint8_t bytes[4] = {};
    std::memcpy(bytes, input.data(), 4);
    if (swapped)
    {
        std::swap(bytes[0], bytes[3]);
        std::swap(bytes[1], bytes[2]);
    }
    int32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    SetFileKeyRemapper(&s_Keys);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    const bool swapped = (selector & 1) == fuzz::kSwappedRead; // else fuzz::kBinaryRead
    const uint32_t options = (selector & 2) != 0 ? kReadWriteFromSerializedFile : kNoTransferOptions;
    const InstanceID id = swapped ? ReadReference<true>(input, options) : ReadReference<false>(input, options);

    if (input.size() >= 12)
    {
        int64_t pathID = 0;
        std::memcpy(&pathID, input.data() + 4, 8);
        if (options == kNoTransferOptions)
            fuzz::Require(id == StoredFileID(input, swapped));
        else if (pathID == 0)
            fuzz::Require(id == 0);
    }

    // Written and read back natively under the same option: the same id.
    dynamic_array<uint8_t> written;
    {
        MemoryCacheWriter sink(written);
        BinaryWriteTransfer transfer(options);
        transfer.Begin(sink);
        PPtr<Mirel::Material> reference(id);
        transfer.Transfer(reference, "m_Material");
        fuzz::Require(transfer.Finish());
    }
    fuzz::Require(written.size() == 12);
    if (options == kNoTransferOptions)
    {
        int64_t pathID = -1;
        std::memcpy(&pathID, written.data() + 4, 8);
        fuzz::Require(pathID == 0);
    }
    fuzz::Require(ReadReference<false>(written, options) == id);
    return 0;
}
