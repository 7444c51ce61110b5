#include "Runtime/Files/Archive/ArchiveStorageConverter.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Archive/ArchiveOutputFile.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Archive/ArchiveStorageWriter.h"
#include "Runtime/Files/Compression/Compressor.h"
#include "Runtime/Files/IFileAdapter.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Files/MemoryFileData.h"

#include <algorithm>

ArchiveStorageConverter::ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded)
    : m_Listener(listener), m_Threaded(threaded)
{
    m_IncomingData = MIREL_NEW(RingBufferMemoryFileData, kMemFile, kMemFile, kIncomingBlockSize);
    m_Incoming = MIREL_NEW(MemoryFile, kMemFile, m_IncomingData, kFileModeRead, kMemFile);
    m_Worker.SetName("ArchiveConverter");
}

ArchiveStorageConverter::~ArchiveStorageConverter()
{
    if (m_WorkerStarted)
    {
        // A producer may be waiting for room; nobody consumes any more.
        m_IncomingData->SetBlocking(false);
        m_Worker.WaitForExit(true);
    }
    MIREL_DELETE(m_Output, kMemFile);
    MIREL_DELETE(m_Writer, kMemFile);
    if (m_Reader != nullptr)
    {
        m_Reader->CloseFile();
        m_Reader->Release();
    }
    MIREL_DELETE(m_Incoming, kMemFile);
    m_IncomingData->Release();
}

int ArchiveStorageConverter::AddData(const void* data, uint64_t size)
{
    if (m_Error.load(std::memory_order_acquire))
        return -1;
    if (m_IncomingData->Write(m_Received, size, data) != size)
        return -1;
    m_Received += size;
    if (!m_Threaded)
    {
        const int result = Process();
        if (result < 0)
            m_Error.store(true, std::memory_order_relaxed);
        return result;
    }
    if (!m_WorkerStarted)
    {
        m_Worker.Run(&ArchiveStorageConverter::WorkerEntry, this);
        m_WorkerStarted = true;
    }
    return 0;
}

void* ArchiveStorageConverter::WorkerEntry(void* userData)
{
    ArchiveStorageConverter& converter = *static_cast<ArchiveStorageConverter*>(userData);
    while (!converter.m_Worker.IsQuitSignaled())
    {
        if (converter.Process() < 0)
        {
            converter.m_Error.store(true, std::memory_order_release);
            // Let a producer waiting for room go on: its data will not be read.
            converter.m_IncomingData->SetBlocking(false);
            converter.m_IncomingData->ReleaseBefore(~uint64_t(0));
            break;
        }
        // Caught up with the producer (or done): wait a moment for more data instead of spinning.
        Thread::Sleep(0.001);
    }
    return nullptr;
}

void ArchiveStorageConverter::ReleaseIncomingBefore(uint64_t position)
{
    m_Consumed = position;
    m_IncomingData->ReleaseBefore(position);
}

int ArchiveStorageConverter::Process()
{
    if (!m_HeaderRead.load(std::memory_order_acquire))
    {
        const int result = TryReadHeader();
        if (result != 0)
            return result;
        if (m_Listener != nullptr && !m_Listener->OnHeaderRead(*this, *m_Reader))
            return -1;
    }

    if (!m_DirectoryReported && m_Reader->IsDirectoryKnown())
    {
        m_DirectoryReported = true;
        if (m_Listener != nullptr && !m_Listener->OnDirectoryRead(*this, *m_Reader))
            return -1;
    }

    if (m_Output != nullptr)
    {
        if (!m_CopyBuffer.resize(size_t(kCopyPieceSize)))
            return -1;
        while (m_Processed < m_End)
        {
            const uint64_t want = std::min<uint64_t>(m_End - m_Processed, kCopyPieceSize);
            uint64_t got = 0;
            if (!m_Incoming->ReadAt(m_Processed, want, m_CopyBuffer.data(), &got))
                return -1;
            if (got == 0)
                return 1;
            if (!m_Output->Write(m_CopyBuffer.data(), got))
                return -1;
            m_Processed += got;
            ReleaseIncomingBefore(m_Processed);
        }
        return 0;
    }

    if (m_Writer != nullptr)
    {
        if (!m_CopyBuffer.resize(m_ChunkSize))
            return -1;
        while (m_Processed < m_End)
        {
            const uint64_t want = std::min<uint64_t>(m_End - m_Processed, m_ChunkSize);
            uint64_t got = 0;
            if (!m_Reader->Read(m_Processed, want, m_CopyBuffer.data(), &got))
                return -1;
            if (got == 0)
                return 1;
            if (!m_Writer->AddData(m_CopyBuffer.data(), got))
                return -1;
            m_Processed += got;
            ReleaseIncomingBefore(m_Incoming->Position());
        }
        return 0;
    }

    // OnHeaderRead has to choose the output.
    return -1;
}

int ArchiveStorageConverter::TryReadHeader()
{
    const uint64_t arrived = m_IncomingData->GetLength();
    if (m_RequiredHeaderBytes == 0)
    {
        if (arrived < kMinSignatureBytes)
            return 1;
        ArchiveHeader header;
        ArchiveBlockTable blockInfo;
        if (!m_Incoming->Seek(0, kFileOriginBegin))
            return 1;
        if (ReadArchiveSignature(*m_Incoming, header) != 0)
            return -1;
        const int result = IsOldStreamedLayout(header) ? ReadOldWebHeader(*m_Incoming, header, blockInfo)
                                                       : ReadFSHeader(*m_Incoming, header);
        if (result != 0)
            return result;
        m_RequiredHeaderBytes = GetRequiredHeaderBytes(header);
    }
    if (arrived < m_RequiredHeaderBytes)
        return 1;

    ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
    FileEntry entry("archive-converter:incoming");
    // The reader keeps the file open until it is released; the adapter does not own the file.
    entry.accessor = MIREL_NEW(IFileAdapter, kMemFile, kMemFile, m_Incoming, false);
    const int result = reader->ReadHeader(entry, 0);
    if (result != 0)
    {
        reader->Release();
        return result;
    }

    m_Reader = reader;
    m_Consumed = m_Incoming->Position();
    m_Processed = 0;
    const dynamic_array<uint64_t>& offsets = reader->GetUncompressedOffsets();
    m_End = offsets.empty() ? 0 : offsets[offsets.size() - 1];
    m_HeaderRead.store(true, std::memory_order_release);
    // Hold a producer on another thread back once it gets far ahead. Without a worker the
    // producer is the consumer too, and waiting for itself would never end.
    if (m_Threaded)
        m_IncomingData->SetBlocking(true);
    return 0;
}

bool ArchiveStorageConverter::NeedsRecompression(uint32_t compressionType) const
{
    for (const ArchiveBlock& block : m_Reader->GetBlocks())
    {
        const uint32_t type = block.flags & kArchiveBlockCompressionTypeMask;
        if ((block.flags & kArchiveBlockStreamed) != 0 && type != kCompressionNone)
            return true;
        if (compressionType != kCompressionLz4 && type != compressionType)
            return true;
        // LZ4 requests take stored, LZ4 and LZ4HC blocks as they are.
        if (compressionType == kCompressionLz4 && (type == kCompressionLzma || type > kCompressionLz4HC))
            return true;
    }
    return false;
}

bool ArchiveStorageConverter::StartConversion(const core::string& outputPath, uint32_t compressionType,
                                              uint32_t chunkSize)
{
    if (m_Output != nullptr || m_Writer != nullptr || m_Reader == nullptr)
        return false;

    if (NeedsRecompression(compressionType))
    {
        m_ChunkSize = chunkSize;
        ArchiveStorageWriter* writer = MIREL_NEW(ArchiveStorageWriter, kMemFile);
        const bool begun = writer->Create(outputPath, false, false) &&
                           (compressionType == kCompressionNone ? writer->BeginStreamedBlock(kCompressionNone)
                                                                : writer->BeginChunkedBlock(compressionType, chunkSize));
        if (!begun)
        {
            MIREL_DELETE(writer, kMemFile);
            return false;
        }
        m_Writer = writer;
        return true;
    }

    ArchiveOutputFile* output = MIREL_NEW(ArchiveOutputFile, kMemFile);
    if (!output->Open(outputPath, kFileModeWrite))
    {
        MIREL_LOG_ERROR("Unable to open archive file for writing: '%s'", outputPath.c_str());
        MIREL_DELETE(output, kMemFile);
        return false;
    }
    m_Output = output;
    // The whole archive is copied as it arrives.
    m_End = m_Reader->GetHeader().totalSize;
    return true;
}

bool ArchiveStorageConverter::Finish(uint32_t* crc)
{
    if (m_WorkerStarted)
    {
        m_Worker.WaitForExit(true);
        m_WorkerStarted = false;
    }
    // A listener that refused the archive is asked only once: a failure the worker (or an earlier
    // AddData) hit stands, rather than a later pass going on past it.
    if (m_Error.load(std::memory_order_acquire))
        return false;
    if (Process() != 0)
    {
        m_Error.store(true, std::memory_order_relaxed);
        return false;
    }

    if (m_Output != nullptr)
    {
        if (!m_Output->Close())
        {
            MIREL_LOG_ERROR("Failed to close archive file after conversion");
            return false;
        }
        if (crc != nullptr)
            *crc = 0;
        return true;
    }
    if (m_Writer != nullptr)
    {
        if (!m_Reader->IsDirectoryKnown())
            return false;
        for (const ArchiveNode& node : m_Reader->GetNodes())
        {
            if (!m_Writer->AddNode(core::string(node.path.c_str()), node.flags, node.offset, node.size))
                return false;
        }
        return m_Writer->Finalize(crc);
    }
    return true;
}

float ArchiveStorageConverter::GetProgress() const
{
    if (!m_HeaderRead.load(std::memory_order_acquire))
        return 0.0f;
    const uint64_t end = m_End;
    return end != 0 ? float(double(m_Processed) / double(end)) : 0.0f;
}

uint64_t ArchiveStorageConverter::GetArchiveSize() const
{
    return m_HeaderRead.load(std::memory_order_acquire) ? m_Reader->GetHeader().totalSize : 0;
}

uint64_t ArchiveStorageConverter::GetUncompressedArchiveSize() const
{
    if (!m_HeaderRead.load(std::memory_order_acquire))
        return 0;
    return m_End + GetHeaderSize(m_Reader->GetHeader()) + GetBlockTableSize(m_Reader->GetBlockInfo()) +
           GetDirectorySize(m_Reader->GetNodes());
}

const ArchiveNodes* ArchiveStorageConverter::GetDirectory() const
{
    if (!m_HeaderRead.load(std::memory_order_acquire) || !m_Reader->IsDirectoryKnown())
        return nullptr;
    return &m_Reader->GetNodes();
}

void ArchiveStorageConverter::SetPriority(int priority)
{
    m_Worker.SetPriority(priority);
}
