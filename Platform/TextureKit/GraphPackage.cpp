/*
 * Turns graph packages and linked blocks into little-endian bytes and back, refusing input that
 * breaks the format's rules. Both readers wrap the bytes in a bounds-checked cursor and pass each
 * graph through one shared parser, so a graph inside a block meets the same rules as one on its
 * own. Counts are checked against fixed limits or the remaining bytes before anything is allocated
 * from them, and the record sections must fit exactly before their fields are read. The writers
 * emit fields in the order the readers consume them and check nothing, so the two sides have to
 * change together.
 */
#include "Platform/TextureKit/GraphPackage.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Mirel::TextureKit
{
namespace
{
constexpr char kPackageMagic[4] = {'M', 'T', 'X', 'G'};
constexpr char kLinkedMagic[4] = {'M', 'T', 'X', 'L'};
constexpr uint32_t kLinkedVersion = 1;

class Writer
{
public:
    void Bytes(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), p, p + size);
    }
    // Shifts the low byte out first, so the result does not depend on the host's byte order:
    // 0x01020304 becomes 04 03 02 01.
    void U32(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            m_Bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
    // Writes the float's bit pattern through U32, so a value comes back bit for bit instead of
    // through a rounding conversion.
    void F32(float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        U32(bits);
    }
    // Hands out the member itself and clears nothing. The callers move from it as their last use
    // of the writer.
    std::vector<uint8_t>& Take() { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

// Every read is checked against the bytes that remain; the first miss sticks.
class Reader
{
public:
    // Null data counts as zero bytes, so a read of one byte or more fails before the pointer is
    // used.
    Reader(const void* data, size_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(data ? size : 0) {}
    size_t Remaining() const { return m_Size - m_Offset; }
    bool Take(void* out, size_t size)
    {
        // Comparing with what remains, rather than adding size to the offset, cannot overflow. A
        // refused read leaves both out and the offset as they were.
        if (size > Remaining())
            return false;
        std::memcpy(out, m_Data + m_Offset, size);
        m_Offset += size;
        return true;
    }
    bool U32(uint32_t& value)
    {
        uint8_t b[4];
        if (!Take(b, 4))
            return false;
        // Each byte is widened to uint32_t before its shift; a plain uint8_t would promote to int,
        // and a high byte of 0x80 or more would reach the sign bit.
        value = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
        return true;
    }
    bool I32(int32_t& value)
    {
        uint32_t bits = 0;
        if (!U32(bits))
            return false;
        value = static_cast<int32_t>(bits);
        return true;
    }
    bool F32(float& value)
    {
        uint32_t bits = 0;
        if (!U32(bits))
            return false;
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    const uint8_t* Here() const { return m_Data + m_Offset; }
    // Unchecked, unlike Take: the caller must already have compared size with Remaining(), or the
    // offset passes the end and Remaining() wraps to a huge number.
    void Skip(size_t size) { m_Offset += size; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Offset = 0;
};

// Returns false every time, so a check can report and leave in one statement. A null error means
// the caller does not want the text.
bool Fail(std::string* error, const char* what)
{
    if (error != nullptr)
        *error = what;
    return false;
}

// Tells only the output size apart, so an unknown kind would count as an image; ask it about kinds
// that CheckNode has accepted.
bool IsImageNode(NodeKind kind)
{
    return kind != NodeKind::kOutputSize;
}

// How many sources a kind must have, and may have.
void SourceCounts(NodeKind kind, int& required, int& allowed)
{
    switch (kind)
    {
    case NodeKind::kBlend:
        required = 2;
        allowed = 3;
        return;
    case NodeKind::kLevels:
    case NodeKind::kHeightToNormal:
        required = allowed = 1;
        return;
    default:
        required = allowed = 0;
        return;
    }
}

// Judges a node by its own fields and returns null when they hold, else a message literal. Sources
// and UIDs need the nodes read before it, so ReadPackageBody checks those.
const char* CheckNode(const GraphNode& node)
{
    // All eight floats are tested, even those the kind does not use. This has to precede the
    // levels test below, where a NaN would compare as different and pass.
    for (float value : node.floats)
        if (!std::isfinite(value))
            return "a node value is not finite";
    const bool input = (node.flags & kNodeIsInput) != 0;
    if ((node.flags & ~kNodeIsInput) != 0)
        return "unknown node flags";
    if (!input && node.inputType != 0)
        return "an input type on a node that is no input";
    // The kind is a raw number from the input and may match no enumerator; such a value falls
    // through the switch to the last return.
    switch (node.kind)
    {
    case NodeKind::kConstant:
        // The image type is settable but belongs to kImageInput, so it is refused here. A constant
        // without the input flag has already been held to type 0.
        if (input && (!IsSettableInputType(node.inputType) || node.inputType == kInputImage))
            return "a constant input of a type it cannot take";
        return nullptr;
    case NodeKind::kGradient:
        return node.ints[0] == 0 || node.ints[0] == 1 ? nullptr : "a gradient along no axis";
    case NodeKind::kNoise:
        // The lattice is indexed modulo this count, so 0 must not pass. 1 and 4096 are accepted,
        // 4097 is not.
        return node.ints[1] >= 1 && node.ints[1] <= static_cast<int32_t>(kMaxLatticeCells) ? nullptr
                                                                                           : "noise lattice out of range";
    case NodeKind::kBlend:
        return node.ints[0] >= 0 && node.ints[0] <= 2 ? nullptr : "an unknown blend mode";
    case NodeKind::kLevels:
        // The levels formula divides by high minus low. Only equality is refused; an inverted
        // range such as low 1, high 0 passes.
        return node.floats[1] != node.floats[0] ? nullptr : "levels over an empty input range";
    case NodeKind::kHeightToNormal:
        return nullptr;
    case NodeKind::kImageInput:
        return input && node.inputType == kInputImage ? nullptr : "an image input that is no image input";
    // A baked time or output size is no input any more.
    case NodeKind::kTime:
        return !input || node.inputType == kInputFloat1 ? nullptr : "a time input that is no float input";
    case NodeKind::kOutputSize:
        if (input && node.inputType != kInputInteger2)
            return "an output size that is no integer pair input";
        return node.ints[0] >= 0 && node.ints[0] <= static_cast<int32_t>(kMaxLog2Size) && node.ints[1] >= 0 &&
                       node.ints[1] <= static_cast<int32_t>(kMaxLog2Size)
                   ? nullptr
                   : "an output size out of range";
    }
    return "an unknown node kind";
}

// Parses one package from a reader that must span exactly size bytes. On failure out may be partly
// filled; both callers clear it.
bool ReadPackageBody(Reader& reader, size_t size, GraphPackage& out, std::string* error)
{
    char magic[4];
    uint32_t version = 0, nodeCount = 0, outputCount = 0;
    if (size < kPackageHeaderSize || !reader.Take(magic, 4) || !reader.U32(version) || !reader.U32(out.log2Width) ||
        !reader.U32(out.log2Height) || !reader.U32(nodeCount) || !reader.U32(outputCount))
        return Fail(error, "a package shorter than its header");
    if (std::memcmp(magic, kPackageMagic, 4) != 0)
        return Fail(error, "not a graph package");
    if (version != kPackageVersion)
        return Fail(error, "an unknown package version");
    if (out.log2Width > kMaxLog2Size || out.log2Height > kMaxLog2Size)
        return Fail(error, "a graph size out of range");
    if (nodeCount > kMaxNodes || outputCount > kMaxOutputs)
        return Fail(error, "too many nodes or outputs");
    // The 64-bit products cannot overflow, and the header test above keeps the subtraction from
    // wrapping. Two nodes and one output need 2 * 72 + 16 = 160 bytes after the header, so 184 in
    // total. Once this holds, the record reads below cannot run short, which is why their results
    // are ignored.
    if (uint64_t{nodeCount} * kNodeRecordSize + uint64_t{outputCount} * kOutputRecordSize !=
        size - kPackageHeaderSize)
        return Fail(error, "records that do not fill the package");

    // Holds the nodes read so far. A node is added only at the end of its own pass, so it cannot
    // name itself as a source.
    std::unordered_map<uint32_t, NodeKind> kinds;
    // Input nodes and outputs share one set of UIDs. Nodes that are no inputs stay out of it, so
    // an output may carry the same UID as such a node.
    std::unordered_set<uint32_t> interfaceUids;
    bool hasOutputSize = false;
    out.nodes.resize(nodeCount);
    for (GraphNode& node : out.nodes)
    {
        uint32_t kind = 0;
        reader.U32(node.uid);
        reader.U32(kind);
        node.kind = static_cast<NodeKind>(kind);
        reader.U32(node.flags);
        reader.U32(node.inputType);
        for (uint32_t& source : node.sources)
            reader.U32(source);
        for (int32_t& value : node.ints)
            reader.I32(value);
        for (float& value : node.floats)
            reader.F32(value);
        if (node.uid == 0 || kinds.count(node.uid) != 0)
            return Fail(error, "a node UID that is 0 or taken");
        if (const char* fault = CheckNode(node))
            return Fail(error, fault);
        if (node.kind == NodeKind::kOutputSize)
        {
            if (hasOutputSize)
                return Fail(error, "a second output size");
            hasOutputSize = true;
        }
        int required = 0, allowed = 0;
        SourceCounts(node.kind, required, allowed);
        // Walks all three slots. For a blend, slots 0 and 1 must be set and slot 2, the mask, may
        // be 0; for a gradient any non-zero slot is refused.
        for (int i = 0; i < 3; ++i)
        {
            const uint32_t source = node.sources[i];
            if (source == 0)
            {
                if (i < required)
                    return Fail(error, "a node without its sources");
                continue;
            }
            if (i >= allowed)
                return Fail(error, "a source on a node that takes none there");
            auto it = kinds.find(source);
            // Sources come first: this keeps the graph free of cycles.
            if (it == kinds.end() || !IsImageNode(it->second))
                return Fail(error, "a source that is no earlier image node");
        }
        kinds.emplace(node.uid, node.kind);
        if ((node.flags & kNodeIsInput) != 0)
            interfaceUids.insert(node.uid);
    }
    out.outputs.resize(outputCount);
    for (GraphOutput& output : out.outputs)
    {
        reader.U32(output.uid);
        reader.U32(output.sourceUid);
        reader.U32(output.mipCount);
        reader.U32(output.flags);
        // The insert both tests and records the UID, so it catches a clash with an input as well
        // as with an earlier output.
        if (output.uid == 0 || !interfaceUids.insert(output.uid).second)
            return Fail(error, "an output UID that is 0 or taken");
        auto it = kinds.find(output.sourceUid);
        if (it == kinds.end() || !IsImageNode(it->second))
            return Fail(error, "an output of no image node");
        // The largest side is 2^11 = 2048, whose full chain down to 1 has 12 levels. The limit is
        // the format's, not this graph's size, so a small graph may state more levels than it has.
        if (output.mipCount > kMaxLog2Size + 1)
            return Fail(error, "an output mip count out of range");
        if ((output.flags & ~kOutputHidden) != 0)
            return Fail(error, "unknown output flags");
    }
    return true;
}

// Mirrors ReadPackageBody field by field. A new field needs a change in both, and in the record
// size constants that the exact-fit test relies on.
void WritePackage(Writer& writer, const GraphPackage& package)
{
    writer.Bytes(kPackageMagic, 4);
    writer.U32(kPackageVersion);
    writer.U32(package.log2Width);
    writer.U32(package.log2Height);
    writer.U32(static_cast<uint32_t>(package.nodes.size()));
    writer.U32(static_cast<uint32_t>(package.outputs.size()));
    for (const GraphNode& node : package.nodes)
    {
        writer.U32(node.uid);
        writer.U32(static_cast<uint32_t>(node.kind));
        writer.U32(node.flags);
        writer.U32(node.inputType);
        for (uint32_t source : node.sources)
            writer.U32(source);
        for (int32_t value : node.ints)
            writer.U32(static_cast<uint32_t>(value));
        for (float value : node.floats)
            writer.F32(value);
    }
    for (const GraphOutput& output : package.outputs)
    {
        writer.U32(output.uid);
        writer.U32(output.sourceUid);
        writer.U32(output.mipCount);
        writer.U32(output.flags);
    }
}

// Tells whether the id is recognised, not whether it can be encoded: PVRTC4 and ETC1 pass here,
// though BuildMipChain's contract does not list them.
bool IsKnownFormat(uint32_t format)
{
    return format == kFormatRGBA8 || format == kFormatDXT1 || format == kFormatPVRTC4 || format == kFormatETC1 ||
           format == kFormatDXT5;
}
} // namespace

// Leans on the numeric order of the constants: everything from 0 up to kInputFloat4 passes, as
// does the whole run from kInputInteger2 to kInputInteger4. A type added inside either range is
// accepted without a change here.
bool IsSettableInputType(uint32_t type)
{
    return type <= kInputFloat4 || type == kInputInteger1 || type == kInputImage ||
           (type >= kInputInteger2 && type <= kInputInteger4);
}

std::vector<uint8_t> WriteGraphPackage(const GraphPackage& package)
{
    Writer writer;
    WritePackage(writer, package);
    // Take returns an lvalue reference, so without the move the whole buffer would be copied.
    return std::move(writer.Take());
}

std::vector<uint8_t> WriteLinkedBlock(const LinkedBlock& block)
{
    Writer writer;
    writer.Bytes(kLinkedMagic, 4);
    writer.U32(kLinkedVersion);
    writer.U32(static_cast<uint32_t>(block.graphs.size()));
    writer.U32(static_cast<uint32_t>(block.formatted.size()));
    for (const GraphPackage& graph : block.graphs)
    {
        // The graph goes into its own buffer first because its byte size has to precede it in the
        // block.
        const std::vector<uint8_t> bytes = WriteGraphPackage(graph);
        writer.U32(static_cast<uint32_t>(bytes.size()));
        writer.Bytes(bytes.data(), bytes.size());
    }
    for (const FormattedOutput& formatted : block.formatted)
    {
        writer.U32(formatted.uid);
        writer.U32(formatted.graph);
        writer.U32(formatted.format);
        writer.U32(formatted.mipCount);
        for (const ShuffleChannel& channel : formatted.shuffle.channels)
        {
            writer.U32(channel.sourceUid);
            writer.U32(channel.sourceChannel);
            writer.F32(channel.levelLow);
            writer.F32(channel.levelHigh);
        }
        writer.U32(formatted.shuffle.levelsApply);
    }
    return std::move(writer.Take());
}

bool ReadGraphPackage(const void* bytes, size_t size, GraphPackage& out, std::string* error)
{
    out = {};
    if (bytes == nullptr)
        return Fail(error, "no bytes");
    Reader reader(bytes, size);
    // The reader and size cover the same bytes, so anything left over after the last record fails
    // the exact-fit test.
    if (!ReadPackageBody(reader, size, out, error))
    {
        out = {};
        return false;
    }
    return true;
}

bool ReadLinkedBlock(const void* bytes, size_t size, LinkedBlock& out, std::string* error)
{
    out = {};
    // Clears out before reporting, so no return below leaves graphs from a half-read block behind.
    auto fail = [&](const char* what) {
        out = {};
        return Fail(error, what);
    };
    if (bytes == nullptr)
        return fail("no bytes");
    Reader reader(bytes, size);
    char magic[4];
    uint32_t version = 0, graphCount = 0, formattedCount = 0;
    if (!reader.Take(magic, 4) || !reader.U32(version) || !reader.U32(graphCount) || !reader.U32(formattedCount))
        return fail("a linked block shorter than its header");
    if (std::memcmp(magic, kLinkedMagic, 4) != 0)
        return fail("not a linked block");
    if (version != kLinkedVersion)
        return fail("an unknown linked block version");
    if (graphCount > kMaxGraphs)
        return fail("too many graphs");
    // Bounds the count by the input before any graph is parsed: 3 records need at least 3 * 84 =
    // 252 remaining bytes. The exact test has to wait until the graphs have been consumed.
    if (uint64_t{formattedCount} * kFormattedRecordSize > reader.Remaining())
        return fail("more formatted outputs than bytes");

    // Every input and output UID the engine offers is one of a kind across the block.
    std::unordered_set<uint32_t> uids;
    // Output UIDs by graph index, so a shuffle channel can be held to the outputs of its own
    // graph.
    std::vector<std::unordered_set<uint32_t>> outputsOf(graphCount);
    out.graphs.resize(graphCount);
    for (uint32_t g = 0; g < graphCount; ++g)
    {
        uint32_t graphSize = 0;
        if (!reader.U32(graphSize) || graphSize > reader.Remaining())
            return fail("a graph larger than the bytes that remain");
        // A reader limited to this graph's bytes keeps its records from running into the next one.
        // The inner message is dropped; the caller sees only the general one below.
        Reader graphReader(reader.Here(), graphSize);
        std::string graphError;
        if (!ReadPackageBody(graphReader, graphSize, out.graphs[g], &graphError))
            return fail("a graph that is no package");
        reader.Skip(graphSize);
        // Only input nodes are registered, so the UIDs of other nodes may repeat from graph to
        // graph.
        for (const GraphNode& node : out.graphs[g].nodes)
            if ((node.flags & kNodeIsInput) != 0 && !uids.insert(node.uid).second)
                return fail("a UID taken twice");
        for (const GraphOutput& output : out.graphs[g].outputs)
        {
            if (!uids.insert(output.uid).second)
                return fail("a UID taken twice");
            outputsOf[g].insert(output.uid);
        }
    }
    // From here the remaining bytes are exactly the formatted records, so the unchecked reads
    // below cannot run short.
    if (reader.Remaining() != uint64_t{formattedCount} * kFormattedRecordSize)
        return fail("formatted records that do not fill the block");
    out.formatted.resize(formattedCount);
    for (FormattedOutput& formatted : out.formatted)
    {
        reader.U32(formatted.uid);
        reader.U32(formatted.graph);
        reader.U32(formatted.format);
        reader.U32(formatted.mipCount);
        for (ShuffleChannel& channel : formatted.shuffle.channels)
        {
            reader.U32(channel.sourceUid);
            reader.U32(channel.sourceChannel);
            reader.F32(channel.levelLow);
            reader.F32(channel.levelHigh);
        }
        reader.U32(formatted.shuffle.levelsApply);
        if (formatted.uid == 0 || !uids.insert(formatted.uid).second)
            return fail("a formatted UID that is 0 or taken");
        // Must come before the channel loop, which indexes outputsOf with this value.
        if (formatted.graph >= graphCount)
            return fail("a formatted output of no graph");
        if (!IsKnownFormat(formatted.format) || formatted.mipCount > kMaxLog2Size + 1 ||
            formatted.shuffle.levelsApply > 1)
            return fail("a formatted output's format, mip count or levels flag out of range");
        // All four channels must name an output, and 0 never matches because output UIDs are
        // non-zero. The lookup uses outputsOf rather than uids, so a formatted output cannot draw
        // on another formatted one. The levels must be finite even when levelsApply is 0.
        for (const ShuffleChannel& channel : formatted.shuffle.channels)
            if (outputsOf[formatted.graph].count(channel.sourceUid) == 0 || channel.sourceChannel > 3 ||
                !std::isfinite(channel.levelLow) || !std::isfinite(channel.levelHigh))
                return fail("a shuffle channel of no output of its graph");
    }
    return true;
}
} // namespace Mirel::TextureKit
