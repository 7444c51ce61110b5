#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/Archive/ArchiveFormat.h"
#include "Runtime/Files/FileEntry.h"

#include <atomic>
#include <cstdint>

// The archive converter that rewrites an arriving archive, piece by piece, in the requested compression.

class ArchiveOutputFile;
class ArchiveStorageConverter;
class ArchiveStorageReader;
class ArchiveStorageWriter;
class MemoryFile;
class RingBufferMemoryFileData;

// Told by the converter once the header of the incoming archive is read, and once its directory
// is known. Called on the thread that runs the conversion; a false answer fails it.
class IArchiveStorageConverterListener
{
public:
    virtual ~IArchiveStorageConverterListener() = default;
    // The place to call StartConversion.
    virtual bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;
    virtual bool OnDirectoryRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;
};

// Takes an archive piece by piece as it arrives (a bundle downloading) and writes it out as it
// goes: copied unchanged when its blocks already suit the requested compression, else decompressed
// and written again through an ArchiveStorageWriter. Incoming bytes are kept only until written.
//
// The producer calls AddData from one thread. Threaded, a worker thread of the converter does all
// reading, decompression and writing, and the producer only appends; otherwise AddData does the
// work itself. Finish and destruction join the worker first.
class ArchiveStorageConverter
{
public:
    static constexpr uint64_t kIncomingBlockSize = 64 * 1024;
    // Enough for any signature and the start of a header.
    static constexpr uint64_t kMinSignatureBytes = 13;
    static constexpr uint64_t kCopyPieceSize = 0x8000;

    ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded);
    ~ArchiveStorageConverter();
    ArchiveStorageConverter(const ArchiveStorageConverter&) = delete;
    ArchiveStorageConverter& operator=(const ArchiveStorageConverter&) = delete;

    // 0 accepted, -1 failure. Not threaded: the result of the processing step it runs, where 1
    // means that more data is needed.
    int AddData(const void* data, uint64_t size);
    // Chooses copy or recompression; meant for OnHeaderRead.
    bool StartConversion(const core::string& outputPath, uint32_t compressionType, uint32_t chunkSize);
    // False when the archive did not arrive completely or the output could not be finished. crc
    // receives the CRC-32 of the uncompressed data when recompressed, else 0.
    bool Finish(uint32_t* crc);

    float GetProgress() const;
    uint64_t GetArchiveSize() const;
    // The size of the same archive written with stored blocks.
    uint64_t GetUncompressedArchiveSize() const;
    // Null until the directory is known.
    const ArchiveNodes* GetDirectory() const;
    ArchiveStorageReader* GetReader() const { return m_Reader; }
    void SetPriority(int priority);

    // 0 done for now or finished, 1 needs more incoming data, -1 failure.
    int Process();

private:
    int TryReadHeader();
    bool NeedsRecompression(uint32_t compressionType) const;
    void ReleaseIncomingBefore(uint64_t position);
    static void* WorkerEntry(void* converter);

    IArchiveStorageConverterListener* m_Listener;
    RingBufferMemoryFileData* m_IncomingData = nullptr;
    MemoryFile* m_Incoming = nullptr;
    uint64_t m_Received = 0;
    uint64_t m_Consumed = 0;
    ArchiveStorageReader* m_Reader = nullptr;
    uint64_t m_RequiredHeaderBytes = 0;
    // Read by the progress queries on other threads while the worker writes them.
    std::atomic<uint64_t> m_Processed{0};
    std::atomic<uint64_t> m_End{0};
    std::atomic<bool> m_HeaderRead{false};
    bool m_DirectoryReported = false;
    ArchiveOutputFile* m_Output = nullptr;
    ArchiveStorageWriter* m_Writer = nullptr;
    dynamic_array<uint8_t> m_CopyBuffer{kMemFile};
    uint32_t m_ChunkSize = 0;
    Thread m_Worker;
    bool m_Threaded;
    bool m_WorkerStarted = false;
    std::atomic<bool> m_Error{false};
};
