#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Files/Compression/Compressor.h"

#include <cstdint>
#include <vector>

// One call that writes a whole archive in the current layout: what the content builder and the
// tests that need archive fixtures use instead of driving ArchiveStorageWriter step by step.
// Writes through the file system, so it needs it created; any thread, one call at a time per path.

// One node of the archive and its bytes.
struct ArchiveWriterFile
{
    core::string path;
    std::vector<uint8_t> data;
    // Node flags: 1 directory, 4 serialized file; other bits are kept as given.
    uint32_t flags = 0;
};

struct ArchiveWriterSettings
{
    // False stores the block info at the end of the archive (header flag 0x80).
    bool blockInfoAfterHeader = true;
    // The "MirelWeb" signature with the current layout (header flag 0x100).
    bool webSignature = false;
    // Compression of the data blocks: stored or LZ4 (chunks LZ4 cannot shrink are stored). There
    // is no compressor for the other types, and asking for one fails.
    uint32_t compressionType = kCompressionNone;
    // One streamed block for all data instead of chunkSize blocks; only stored data can stream.
    bool streamed = false;
    uint32_t chunkSize = 0x20000;
};

// The files' bytes follow one another in the order given, one node per file at its place in the
// uncompressed data. False, with the writer's error logged, when a path repeats or a write fails.
// crc, when given, receives the CRC-32 of all uncompressed data.
bool WriteArchive(const core::string& path, const std::vector<ArchiveWriterFile>& files,
                  const ArchiveWriterSettings& settings, uint32_t* crc = nullptr);
