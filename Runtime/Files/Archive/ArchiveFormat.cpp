/*
 * Converts archive headers, block tables and directories between big-endian stream fields and
 * their structures. Reading starts with ReadArchiveSignature, which settles header.signature;
 * ReadFSHeader then takes the current layout, while ReadArchiveLayoutHeader takes the older ones
 * and fills their blocks and nodes in the same pass. Readers continue from where the stream
 * stands, so the order of calls must follow the order of the fields. Their int results are 0 for
 * success, 1 for missing or inconsistent bytes, and -1 for a header they do not accept. The size
 * and offset functions at the end must stay in step with the writers.
 */
#include "Runtime/Files/Archive/ArchiveFormat.h"

#include "Runtime/Files/IFile.h"

#include <cstring>

namespace
{
// Sizes of the fixed parts of stored records, used to bound counts by the bytes that remain.
constexpr uint64_t kBlockRecordSize = 4 + 4 + 2;
// Offset, size, flags and the terminator of an empty path: 21 bytes, the least a node can take.
constexpr uint64_t kNodeRecordMinSize = 8 + 8 + 4 + 1;
constexpr uint64_t kOldEntryMinSize = 1 + 4 + 4;
constexpr uint64_t kSegmentRecordSize = 4 + 4;
// A block's fields lie in two arrays: an 8-byte uncompressed offset in the first, then 16 bytes of
// compressed offset, type and streamed value in the second.
constexpr uint64_t kLayoutBlockRecordSize = 8 + 16;

// The bytes a stream can still give; counts that would need more are refused before anything is
// allocated for them.
uint64_t RemainingBytes(IFile& stream)
{
    // A position at or past the end gives 0 instead of letting the unsigned difference wrap to a
    // huge number.
    const uint64_t size = stream.Size();
    const uint64_t position = stream.Position();
    return position < size ? size - position : 0;
}

bool CountFits(IFile& stream, uint64_t count, uint64_t recordSize)
{
    // Dividing cannot overflow, as multiplying a 64-bit count by the record size could. With 25
    // bytes left and 10-byte records, a count of 2 passes and 3 is refused. Where records hold
    // strings this is just a lower bound, and the reads themselves still have to succeed.
    return count <= RemainingBytes(stream) / recordSize;
}

bool ReadExact(IFile& stream, void* buffer, uint64_t size)
{
    uint64_t count = 0;
    // The count is compared as well, so a read that reports success with fewer bytes still fails.
    return stream.Read(size, buffer, &count) && count == size;
}

bool Skip(IFile& stream, uint64_t size)
{
    // Seek is given an absolute target here, hence the current position is added.
    return stream.Seek(stream.Position() + size, 1);
}

bool WriteExact(IFile& stream, const void* data, uint64_t size)
{
    uint64_t count = 0;
    return stream.Write(size, data, &count) && count == size;
}

bool WriteBigEndianUInt16(IFile& stream, uint16_t value)
{
    const uint8_t bytes[2] = {uint8_t(value >> 8), uint8_t(value)};
    return WriteExact(stream, bytes, sizeof(bytes));
}

bool WriteBigEndianUInt32(IFile& stream, uint32_t value)
{
    // Shifting the bytes out keeps the stored order independent of the platform: 0x01020304 is
    // written as 01 02 03 04.
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return WriteExact(stream, bytes, sizeof(bytes));
}

bool WriteBigEndianUInt64(IFile& stream, uint64_t value)
{
    return WriteBigEndianUInt32(stream, uint32_t(value >> 32)) && WriteBigEndianUInt32(stream, uint32_t(value));
}

// Old streamed archives carry no node flags: serialized files are recognised by their name.
uint32_t OldEntryFlags(const core::file_string& path)
{
    const char* text = path.c_str();
    // The dot is searched after the last slash, so one in a folder name does not count:
    // "data.x/level0" has no extension and is flagged, as is "a/b.assets", while "a/b.dll" gets 0.
    // The comparison is case-sensitive.
    const char* name = std::strrchr(text, '/');
    name = name != nullptr ? name + 1 : text;
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr || std::strcmp(dot + 1, "assets") == 0 || std::strcmp(dot + 1, "sharedAssets") == 0)
        return kArchiveNodeSerializedFile;
    return 0;
}

// Replaces the nodes with count records from the stream. A failure part way leaves the nodes read
// so far and a partly filled last one, so the list is usable only when the result is 0.
int ReadNodes(IFile& stream, uint32_t count, ArchiveNodes& nodes)
{
    if (!CountFits(stream, count, kNodeRecordMinSize))
        return 1;
    nodes.clear();
    nodes.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        ArchiveNode& node = nodes.emplace_back();
        if (!ReadBigEndianUInt64(stream, node.offset) || !ReadBigEndianUInt64(stream, node.size) ||
            !ReadBigEndianUInt32(stream, node.flags) || !ReadNullTerminatedString(stream, node.path))
            return 1;
    }
    return 0;
}

// Follows two stored positions, first to the header and from there to the directory, then reads
// the nodes and the blocks behind them. The version must match exactly; a different one gives -1,
// unlike ReadFSHeader, which also takes lower versions.
int ReadIntermediateLayout(IFile& stream, ArchiveHeader& header, ArchiveBlockTable& blockInfo, ArchiveNodes& nodes)
{
    uint64_t headerPosition = 0;
    if (!ReadBigEndianUInt64(stream, headerPosition) || !stream.Seek(headerPosition, 1))
        return 1;
    if (!ReadBigEndianUInt32(stream, header.formatVersion))
        return 1;
    if (header.formatVersion != kArchiveLayoutFormatVersion)
        return -1;
    // Counted from the header's position, not from the start of the stream: a header at 1000 with
    // a directory position of 200 puts the directory at 1200.
    uint32_t directoryPosition = 0;
    if (!ReadNullTerminatedString(stream, header.engineVersion) || !ReadNullTerminatedString(stream, header.revision) ||
        !Skip(stream, 16 + 4 + 4) || !ReadBigEndianUInt32(stream, directoryPosition) ||
        !stream.Seek(headerPosition + directoryPosition, 1))
        return 1;

    uint32_t dataOffset = 0;
    uint32_t nodeCount = 0;
    if (!ReadBigEndianUInt32(stream, dataOffset) || !ReadBigEndianUInt32(stream, nodeCount))
        return 1;
    if (const int result = ReadNodes(stream, nodeCount, nodes); result != 0)
        return result;

    uint32_t blockCount = 0;
    if (!ReadBigEndianUInt32(stream, blockCount))
        return 1;
    blockInfo.blocks.clear();
    if (blockCount > 0)
    {
        // One record more than there are blocks, because the last one marks where the final block
        // ends. Widening before the addition keeps the largest 32-bit count from wrapping to 0.
        // With no blocks, no end record is read either.
        const uint64_t records = uint64_t(blockCount) + 1;
        if (!CountFits(stream, records, kLayoutBlockRecordSize))
            return 1;
        dynamic_array<uint64_t> offsets(kMemTempAlloc);
        if (!offsets.resize(size_t(records)) || !blockInfo.blocks.resize(blockCount))
            return 1;
        // The uncompressed offsets of all records come first in the stream, so they are kept until
        // the second array supplies the matching compressed offsets.
        for (uint64_t& offset : offsets)
        {
            if (!ReadBigEndianUInt64(stream, offset))
                return 1;
        }
        uint64_t previousCompressed = 0;
        // Record i closes block i - 1 and opens block i. Uncompressed offsets 0, 100 and 250
        // describe two blocks of 100 and 150 bytes.
        for (uint64_t i = 0; i < records; ++i)
        {
            uint64_t compressedOffset = 0;
            uint32_t type = 0;
            uint32_t streamed = 0;
            if (!ReadBigEndianUInt64(stream, compressedOffset) || !ReadBigEndianUInt32(stream, type) ||
                !ReadBigEndianUInt32(stream, streamed))
                return 1;
            if (i > 0)
            {
                // Block sizes are differences of stored offsets: offsets that run backwards or
                // leave more than a block can hold describe no archive this engine wrote.
                const uint64_t uncompressed = offsets[i] - offsets[i - 1];
                // When offsets run backwards these unsigned differences wrap, which is well
                // defined; the order tests below refuse them before either value is stored.
                const uint64_t compressed = compressedOffset - previousCompressed;
                if (offsets[i] < offsets[i - 1] || compressedOffset < previousCompressed || uncompressed > UINT32_MAX ||
                    compressed > UINT32_MAX)
                    return 1;
                ArchiveBlock& block = blockInfo.blocks[i - 1];
                block.uncompressedSize = uint32_t(uncompressed);
                block.compressedSize = uint32_t(compressed);
            }
            // Flags belong to the block that starts at this record, while sizes go to the one
            // before it. The end record has no block of its own, so its type and streamed value
            // are dropped.
            if (i < blockCount)
                blockInfo.blocks[i].flags = uint16_t((type & kArchiveBlockCompressionTypeMask) |
                                                     ((streamed & 1) != 0 ? kArchiveBlockStreamed : 0));
            previousCompressed = compressedOffset;
        }
    }
    // This layout has no separate block info size; the field carries the data offset instead, and
    // GetDataOffset returns it as such for this signature.
    header.compressedBlockInfoSize = dataOffset;
    header.uncompressedBlockInfoSize = dataOffset;
    header.flags = kArchiveDirectoryInBlockInfo;
    return 0;
}
}

// True for a web signature only while ReadArchiveSignature has left it in place; web archives of
// the current version have been renamed to the FS signature by then.
bool IsOldStreamedLayout(const ArchiveHeader& header)
{
    return header.signature == kArchiveSignatureWeb || header.signature == kArchiveSignatureRaw;
}

bool ReadBigEndianUInt16(IFile& stream, uint16_t& value)
{
    uint8_t bytes[2];
    if (!ReadExact(stream, bytes, sizeof(bytes)))
        return false;
    // The value is assigned after the read succeeded, so a failed read leaves the caller's
    // variable as it was. The wider readers below do the same.
    value = uint16_t((bytes[0] << 8) | bytes[1]);
    return true;
}

bool ReadBigEndianUInt32(IFile& stream, uint32_t& value)
{
    uint8_t bytes[4];
    if (!ReadExact(stream, bytes, sizeof(bytes)))
        return false;
    // The bytes are widened to unsigned first: a byte of 0x80 or more promoted to int and shifted
    // by 24 would not fit a signed 32-bit value.
    value = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    return true;
}

bool ReadBigEndianUInt64(IFile& stream, uint64_t& value)
{
    uint32_t high = 0;
    uint32_t low = 0;
    if (!ReadBigEndianUInt32(stream, high) || !ReadBigEndianUInt32(stream, low))
        return false;
    value = (uint64_t(high) << 32) | low;
    return true;
}

// Reads byte by byte so that the stream ends up just behind the terminator, where the next field
// begins. When the stream ends first the result is false and value keeps the characters read so
// far.
bool ReadNullTerminatedString(IFile& stream, core::file_string& value)
{
    value.clear();
    for (;;)
    {
        char c = 0;
        uint64_t count = 0;
        if (!stream.Read(1, &c, &count) || count != 1)
            return false;
        if (c == 0)
            return true;
        value.append(&c, 1);
    }
}

bool WriteNullTerminatedString(IFile& stream, const char* text)
{
    // The extra byte is the terminator, which ReadNullTerminatedString needs to find the end.
    return WriteExact(stream, text, std::strlen(text) + 1);
}

// Reads from the current position and does not go back, so a caller that wants to parse the
// archive afterwards must seek to its start again.
bool IsArchiveFile(IFile& stream)
{
    core::file_string signature;
    ReadNullTerminatedString(stream, signature);
    return signature == kArchiveSignatureFS || signature == kArchiveSignatureWeb ||
           signature == kArchiveSignatureRaw || signature == kArchiveSignatureArchive;
}

// Leaves the stream just behind the signature, where the header readers expect it. The result is 0
// or -1; a stream too short for a known signature also gives -1.
int ReadArchiveSignature(IFile& stream, ArchiveHeader& header)
{
    // A short read leaves a partial signature, which the comparisons below refuse.
    ReadNullTerminatedString(stream, header.signature);
    if (header.signature == kArchiveSignatureFS)
        return 0;
    if (header.signature == kArchiveSignatureWeb)
    {
        // Version 6 of the web signature is the current layout; the version is read again by
        // whichever header reader follows.
        const uint64_t position = stream.Position();
        ReadBigEndianUInt32(stream, header.formatVersion);
        if (header.formatVersion == kArchiveFormatVersion)
        {
            // From here on the archive is handled as an FS one, and the flag alone remembers the
            // signature that was stored. WriteFSHeader and GetHeaderSize depend on that flag.
            header.signature = kArchiveSignatureFS;
            header.flags |= kArchiveWebSignature;
        }
        stream.Seek(position, 1);
        header.flags &= ~uint32_t(0x7F);
        return 0;
    }
    if (header.signature == kArchiveSignatureArchive || header.signature == kArchiveSignatureRaw)
    {
        header.flags = (header.flags & ~uint32_t(0x7F)) | kArchiveDirectoryInBlockInfo;
        return 0;
    }
    return -1;
}

// Expects the stream behind the signature. The stored flags replace those ReadArchiveSignature
// set, so the web flag must be among the stored ones to survive; WriteFSHeader writes the flags
// whole and thereby keeps it.
int ReadFSHeader(IFile& stream, ArchiveHeader& header)
{
    if (!(header.signature == kArchiveSignatureFS))
        return -1;
    if (!ReadBigEndianUInt32(stream, header.formatVersion))
        return 1;
    if (header.formatVersion > kArchiveFormatVersion)
        return -1;
    if (!ReadNullTerminatedString(stream, header.engineVersion) || !ReadNullTerminatedString(stream, header.revision) ||
        !ReadBigEndianUInt64(stream, header.totalSize) ||
        !ReadBigEndianUInt32(stream, header.compressedBlockInfoSize) ||
        !ReadBigEndianUInt32(stream, header.uncompressedBlockInfoSize) || !ReadBigEndianUInt32(stream, header.flags))
        return 1;
    if (header.compressedBlockInfoSize > header.uncompressedBlockInfoSize)
        return -1;
    return 0;
}

// Describes the whole data as one block, whatever the number of segments. Which fields are present
// depends on the version, so each conditional read or skip must keep its place or the later fields
// are misread.
int ReadOldWebHeader(IFile& stream, ArchiveHeader& header, ArchiveBlockTable& blockInfo)
{
    uint32_t dataOffset = 0;
    uint32_t segmentLimit = 0;
    uint32_t segmentCount = 0;
    if (!ReadBigEndianUInt32(stream, header.formatVersion) || !ReadNullTerminatedString(stream, header.engineVersion) ||
        !ReadNullTerminatedString(stream, header.revision))
        return 1;
    if (header.formatVersion >= 4 && !Skip(stream, 16 + 4))
        return 1;
    if (!Skip(stream, 4) || !ReadBigEndianUInt32(stream, dataOffset) || !ReadBigEndianUInt32(stream, segmentLimit) ||
        !ReadBigEndianUInt32(stream, segmentCount))
        return 1;
    if (segmentLimit > segmentCount || !CountFits(stream, segmentCount, kSegmentRecordSize))
        return 1;
    // Only the last segment matters: its ends are the sizes of the one block.
    uint32_t compressedEnd = 0;
    uint32_t uncompressedEnd = 0;
    for (uint32_t i = 0; i < segmentCount; ++i)
    {
        if (!ReadBigEndianUInt32(stream, compressedEnd) || !ReadBigEndianUInt32(stream, uncompressedEnd))
            return 1;
    }
    // Stays 0 for version 1, which stores no total size.
    uint32_t totalSize = 0;
    if (header.formatVersion >= 2 && !ReadBigEndianUInt32(stream, totalSize))
        return 1;
    if (header.formatVersion >= 3 && !Skip(stream, 4))
        return 1;

    header.totalSize = totalSize;
    header.compressedBlockInfoSize = dataOffset;
    header.uncompressedBlockInfoSize = dataOffset;
    header.flags = 0;
    const bool web = header.signature == kArchiveSignatureWeb;
    std::memset(blockInfo.reserved, 0, sizeof(blockInfo.reserved));
    blockInfo.blocks.clear();
    ArchiveBlock block;
    block.uncompressedSize = uncompressedEnd;
    block.compressedSize = compressedEnd;
    // The low bit marks the web signature's block; a raw one carries the streamed flag alone.
    block.flags = uint16_t(kArchiveBlockStreamed | (web ? 1 : 0));
    if (!blockInfo.blocks.resize(1, block))
        return 1;
    return 0;
}

int ReadArchiveLayoutHeader(IFile& stream, uint64_t archiveStart, ArchiveHeader& header,
                            ArchiveBlockTable& blockInfo, ArchiveNodes& nodes)
{
    if (header.signature == kArchiveSignatureArchive)
        return ReadIntermediateLayout(stream, header, blockInfo, nodes);
    if (const int result = ReadOldWebHeader(stream, header, blockInfo); result != 0)
        return result;
    // ReadOldWebHeader has just put the data offset into compressedBlockInfoSize, and it counts
    // from the archive's start. The old directory is read from there, so this seek has to come
    // between the two readers.
    if (!stream.Seek(archiveStart + header.compressedBlockInfoSize, 1))
        return 1;
    return ReadOldDirectory(stream, nodes);
}

int ReadBlockTable(IFile& stream, ArchiveBlockTable& blockInfo)
{
    uint32_t count = 0;
    if (!ReadExact(stream, blockInfo.reserved, sizeof(blockInfo.reserved)) || !ReadBigEndianUInt32(stream, count))
        return 1;
    // The count is bounded before the resize, so a damaged one cannot request memory for records
    // the stream does not hold.
    if (!CountFits(stream, count, kBlockRecordSize) || !blockInfo.blocks.resize(count))
        return 1;
    for (ArchiveBlock& block : blockInfo.blocks)
    {
        if (!ReadBigEndianUInt32(stream, block.uncompressedSize) || !ReadBigEndianUInt32(stream, block.compressedSize) ||
            !ReadBigEndianUInt16(stream, block.flags))
            return 1;
    }
    return 0;
}

int ReadDirectory(IFile& stream, ArchiveNodes& nodes)
{
    uint32_t count = 0;
    if (!ReadBigEndianUInt32(stream, count))
        return 1;
    return ReadNodes(stream, count, nodes);
}

// Unlike ReadNodes, the path comes first and offset and size are 32-bit. They pass through locals
// because the node's fields are 64-bit.
int ReadOldDirectory(IFile& stream, ArchiveNodes& nodes)
{
    uint32_t count = 0;
    if (!ReadBigEndianUInt32(stream, count))
        return 1;
    if (!CountFits(stream, count, kOldEntryMinSize))
        return 1;
    nodes.clear();
    nodes.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        ArchiveNode& node = nodes.emplace_back();
        uint32_t offset = 0;
        uint32_t size = 0;
        if (!ReadNullTerminatedString(stream, node.path) || !ReadBigEndianUInt32(stream, offset) ||
            !ReadBigEndianUInt32(stream, size))
            return 1;
        node.offset = offset;
        node.size = size;
        node.flags = OldEntryFlags(node.path);
    }
    return 0;
}

bool WriteFSHeader(IFile& stream, const ArchiveHeader& header)
{
    // Decided by the flag and not by header.signature, which reads as FS for a web archive after
    // ReadArchiveSignature.
    const bool web = (header.flags & kArchiveWebSignature) != 0;
    return WriteNullTerminatedString(stream, web ? kArchiveSignatureWeb : kArchiveSignatureFS) &&
           WriteBigEndianUInt32(stream, header.formatVersion) &&
           WriteNullTerminatedString(stream, header.engineVersion.c_str()) &&
           WriteNullTerminatedString(stream, header.revision.c_str()) && WriteBigEndianUInt64(stream, header.totalSize) &&
           WriteBigEndianUInt32(stream, header.compressedBlockInfoSize) &&
           WriteBigEndianUInt32(stream, header.uncompressedBlockInfoSize) && WriteBigEndianUInt32(stream, header.flags);
}

// Mirrors ReadBlockTable field by field. A failure leaves what was already written in the stream.
bool WriteBlockTable(IFile& stream, const ArchiveBlockTable& blockInfo)
{
    if (!WriteExact(stream, blockInfo.reserved, sizeof(blockInfo.reserved)) ||
        !WriteBigEndianUInt32(stream, uint32_t(blockInfo.blocks.size())))
        return false;
    for (const ArchiveBlock& block : blockInfo.blocks)
    {
        if (!WriteBigEndianUInt32(stream, block.uncompressedSize) || !WriteBigEndianUInt32(stream, block.compressedSize) ||
            !WriteBigEndianUInt16(stream, block.flags))
            return false;
    }
    return true;
}

bool WriteDirectory(IFile& stream, const ArchiveNodes& nodes)
{
    if (!WriteBigEndianUInt32(stream, uint32_t(nodes.size())))
        return false;
    for (const ArchiveNode& node : nodes)
    {
        if (!WriteBigEndianUInt64(stream, node.offset) || !WriteBigEndianUInt64(stream, node.size) ||
            !WriteBigEndianUInt32(stream, node.flags) || !WriteNullTerminatedString(stream, node.path.c_str()))
            return false;
    }
    return true;
}

uint64_t GetHeaderSize(const ArchiveHeader& header)
{
    const uint64_t strings = header.engineVersion.size() + header.revision.size();
    // The web form reserves one zero byte more than its fields take.
    if ((header.flags & kArchiveWebSignature) != 0)
        return strings + 36;
    // The 27 bytes are three string terminators, the 4-byte version, the 8-byte total size and
    // three 4-byte fields. The web form above uses a fixed 36 because header.signature does not
    // hold the name that is written.
    return header.signature.size() + strings + 27;
}

uint64_t GetBlockTableSize(const ArchiveBlockTable& blockInfo)
{
    // 20 bytes for the reserved part and the count, then 10 for each block: three blocks take 50.
    return 20 + kBlockRecordSize * blockInfo.blocks.size();
}

uint64_t GetDirectorySize(const ArchiveNodes& nodes)
{
    // The 4 bytes are the count. A node adds its path and 21 bytes, so a single node with a
    // 10-character path makes 35.
    uint64_t size = 4;
    for (const ArchiveNode& node : nodes)
        size += node.path.size() + 21;
    return size;
}

uint64_t GetBlockInfoOffset(const ArchiveHeader& header)
{
    if ((header.flags & kArchiveBlockInfoAtEnd) == 0)
        return GetHeaderSize(header);
    // With the block info at the end, its place follows from the total size. A total of 1000 and
    // 80 compressed bytes give 920; a total of 0 means the size is not known yet.
    if (header.totalSize == 0)
        return kArchiveUnknownOffset;
    return header.totalSize - header.compressedBlockInfoSize;
}

uint64_t GetDataOffset(const ArchiveHeader& header)
{
    if (header.signature == kArchiveSignatureArchive || IsOldStreamedLayout(header))
        return header.compressedBlockInfoSize;
    const uint64_t headerSize = GetHeaderSize(header);
    // Block info at the end leaves the data directly behind the header; otherwise the data starts
    // after both.
    if ((header.flags & kArchiveBlockInfoAtEnd) != 0)
        return headerSize;
    return headerSize + header.compressedBlockInfoSize;
}

uint64_t GetRequiredHeaderBytes(const ArchiveHeader& header)
{
    // Tested first so that kArchiveUnknownOffset does not enter the sum below; 0 tells the caller
    // that the amount cannot be given.
    if ((header.flags & kArchiveBlockInfoAtEnd) != 0 && header.totalSize == 0)
        return 0;
    if (IsOldStreamedLayout(header))
        return header.compressedBlockInfoSize;
    // A 60-byte header followed by 100 bytes of block info needs 160. With the info at the end the
    // sum is the archive's total size.
    return GetBlockInfoOffset(header) + header.compressedBlockInfoSize;
}
