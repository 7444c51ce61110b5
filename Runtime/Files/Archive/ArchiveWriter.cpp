/*
 * Writes a whole archive in one call by driving an ArchiveStorageWriter from Create to Finalize,
 * with all files in a single block; the first step that fails ends the call.
 */
#include "Runtime/Files/Archive/ArchiveWriter.h"

#include "Runtime/Files/Archive/ArchiveStorageWriter.h"

bool WriteArchive(const core::string& path, const std::vector<ArchiveWriterFile>& files,
                  const ArchiveWriterSettings& settings, uint32_t* crc)
{
    ArchiveStorageWriter writer;
    if (!writer.Create(path, settings.blockInfoAfterHeader, settings.webSignature))
        return false;
    const bool begun = settings.streamed ? writer.BeginStreamedBlock(settings.compressionType)
                                         : writer.BeginChunkedBlock(settings.compressionType, settings.chunkSize);
    if (!begun)
        return false;

    // Running start of each node in the uncompressed data: files of 10 and 5 bytes get offsets 0
    // and 10.
    uint64_t offset = 0;
    for (const ArchiveWriterFile& file : files)
    {
        if (!writer.AddData(file.data.data(), file.data.size()) ||
            !writer.AddNode(file.path, file.flags, offset, file.data.size()))
            return false;
        offset += file.data.size();
    }
    uint32_t written = 0;
    if (!writer.Finalize(&written))
        return false;
    // Reached only on success, so a failed call leaves crc untouched.
    if (crc != nullptr)
        *crc = written;
    return true;
}
