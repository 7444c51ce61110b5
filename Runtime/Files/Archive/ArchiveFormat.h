#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

#include <cstdint>
#include <vector>

// The archive file format: its records, and the reading and writing of their stored form.

class IFile;

// The archive file format: the records that describe an opened archive, and the functions that
// read and write their stored form. Every stored integer is big-endian, strings end with one zero
// byte, fields are packed. Stateless functions; any thread, one stream per call.
//
// Read functions answer 0 on success, 1 when the stream runs short (or a count claims more than
// the stream can still hold) and -1 for a format the engine does not read. They log nothing; the
// storage reader reports the -1 cases.

constexpr const char kArchiveSignatureFS[] = "MirelFS";
constexpr const char kArchiveSignatureWeb[] = "MirelWeb";
constexpr const char kArchiveSignatureRaw[] = "MirelRaw";
constexpr const char kArchiveSignatureArchive[] = "MirelArchive";

// The newest current-layout version; the only version of the intermediate layout.
constexpr uint32_t kArchiveFormatVersion = 6;
constexpr uint32_t kArchiveLayoutFormatVersion = 5;

enum ArchiveFlags : uint32_t
{
    kArchiveCompressionTypeMask = 0x3F,
    kArchiveDirectoryInBlockInfo = 0x40,
    kArchiveBlockInfoAtEnd = 0x80,
    kArchiveWebSignature = 0x100,
};

enum ArchiveBlockFlags : uint16_t
{
    kArchiveBlockCompressionTypeMask = 0x3F,
    kArchiveBlockStreamed = 0x40,
};

enum ArchiveNodeFlags : uint32_t
{
    kArchiveNodeDirectory = 1,
    kArchiveNodeSerializedFile = 4,
};

// The header of an archive as read, whatever its layout. The old streamed and intermediate
// layouts keep their data offset in both block-info size fields.
struct ArchiveHeader
{
    core::file_string signature = kArchiveSignatureFS;
    uint32_t formatVersion = kArchiveFormatVersion;
    core::file_string engineVersion = "5.x.x";
    core::file_string revision = "5.3.7f1";
    uint64_t totalSize = 0;
    uint32_t compressedBlockInfoSize = 0;
    uint32_t uncompressedBlockInfoSize = 0;
    uint32_t flags = 0;
};

struct ArchiveBlock
{
    uint32_t uncompressedSize = 0;
    uint32_t compressedSize = 0;
    uint16_t flags = 0;
};

struct ArchiveBlockTable
{
    uint8_t reserved[16] = {};
    dynamic_array<ArchiveBlock> blocks{kMemFile};
};

// One named file (or directory) of an archive: a range of the uncompressed data.
struct ArchiveNode
{
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t flags = 0;
    core::file_string path;
};

using ArchiveNodes = std::vector<ArchiveNode>;

// Whether the header layout is one of the old streamed ones ("MirelWeb" below version 6,
// "MirelRaw"), after ReadArchiveSignature has turned a version-6 web signature into "MirelFS".
bool IsOldStreamedLayout(const ArchiveHeader& header);

bool ReadBigEndianUInt16(IFile& stream, uint16_t& value);
bool ReadBigEndianUInt32(IFile& stream, uint32_t& value);
bool ReadBigEndianUInt64(IFile& stream, uint64_t& value);
// Reads byte by byte up to the zero byte; the text read so far stays in value on failure.
bool ReadNullTerminatedString(IFile& stream, core::file_string& value);
bool WriteNullTerminatedString(IFile& stream, const char* text);

// Reads up to the first zero byte (or the end) and answers whether it is an archive signature.
bool IsArchiveFile(IFile& stream);

int ReadArchiveSignature(IFile& stream, ArchiveHeader& header);
// The current layout, after the signature.
int ReadFSHeader(IFile& stream, ArchiveHeader& header);
// The old streamed layouts, after the signature: the header and the one block holding all data.
int ReadOldWebHeader(IFile& stream, ArchiveHeader& header, ArchiveBlockTable& blockInfo);
// "MirelArchive": the intermediate layout with its nodes and blocks. "MirelRaw": the old
// streamed header and the directory that opens its data. archiveStart is where the signature
// begins; the intermediate layout's own positions count from the start of the file.
int ReadArchiveLayoutHeader(IFile& stream, uint64_t archiveStart, ArchiveHeader& header,
                            ArchiveBlockTable& blockInfo, ArchiveNodes& nodes);
int ReadBlockTable(IFile& stream, ArchiveBlockTable& blockInfo);
int ReadDirectory(IFile& stream, ArchiveNodes& nodes);
int ReadOldDirectory(IFile& stream, ArchiveNodes& nodes);

// The current layout; false when a write is short.
bool WriteFSHeader(IFile& stream, const ArchiveHeader& header);
bool WriteBlockTable(IFile& stream, const ArchiveBlockTable& blockInfo);
bool WriteDirectory(IFile& stream, const ArchiveNodes& nodes);

uint64_t GetHeaderSize(const ArchiveHeader& header);
uint64_t GetBlockTableSize(const ArchiveBlockTable& blockInfo);
uint64_t GetDirectorySize(const ArchiveNodes& nodes);
// kArchiveUnknownOffset when the block info lies at the end of an archive of unknown size.
constexpr uint64_t kArchiveUnknownOffset = ~uint64_t(0);
uint64_t GetBlockInfoOffset(const ArchiveHeader& header);
uint64_t GetDataOffset(const ArchiveHeader& header);
uint64_t GetRequiredHeaderBytes(const ArchiveHeader& header);
