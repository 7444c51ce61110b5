// Treats the input as an archive arriving piece by piece: the first bytes choose the requested
// compression and the sizes of the pieces, the rest is the archive. Whatever the bytes and however
// they are cut, the converter may only refuse, wait for more, or write an archive to memory; it
// must never read or write outside its buffers or hang.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Files/Archive/ArchiveStorageConverter.h"
#include "Runtime/Files/Compression/Compressor.h"
#include "Runtime/Files/FileSystem.h"

#include <algorithm>
#include <cstdint>

namespace
{
const char kOutputPath[] = "mem:/converter-fuzz/out.bin";

class FuzzListener : public IArchiveStorageConverterListener
{
public:
    explicit FuzzListener(uint32_t type) : m_Type(type) {}
    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        return converter.StartConversion(kOutputPath, m_Type, 0x8000);
    }
    bool OnDirectoryRead(ArchiveStorageConverter&, ArchiveStorageReader&) override { return true; }

private:
    uint32_t m_Type;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kLogPrinted);
    CreateFileSystem();
    fuzz::Require(GetFileSystem().AcquireMemoryFileSystem() != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t choice[3];
    if (!fuzz::TakeLeading(data, size, choice))
        return 0;
    const uint32_t type = (choice[0] & 1) != 0 ? kCompressionLz4 : kCompressionNone;
    uint32_t pieceState = uint32_t(choice[1]) << 8 | choice[2];

    FuzzListener listener(type);
    {
        ArchiveStorageConverter converter(&listener, false);
        size_t at = 0;
        int result = 0;
        while (at < size && result >= 0)
        {
            // A small generator: pieces from 1 byte to a few blocks of the incoming buffer.
            pieceState = pieceState * 1103515245u + 12345u;
            const size_t piece = std::min<size_t>(size - at, 1 + (pieceState >> 16) % ((pieceState & 1) != 0 ? 17 : 70000));
            result = converter.AddData(data + at, piece);
            at += piece;
        }
        if (result >= 0)
        {
            uint32_t crc = 0;
            converter.Finish(&crc);
        }
        converter.GetProgress();
        converter.GetArchiveSize();
        converter.GetUncompressedArchiveSize();
        converter.GetDirectory();
    }
    return 0;
}
