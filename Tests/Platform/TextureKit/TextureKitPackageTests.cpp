// Our graph package and linked block formats: what the writers make reads back as it was, and
// each fault in the bytes is refused by the reader (and by the kit calls that read them) before
// anything is built on it.
#include "Platform/TextureKit/EvaluatorKit.h"
#include "Platform/TextureKit/GraphPackage.h"
#include "Tests/Platform/TextureKit/TextureKitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace Mirel::TextureKit
{
namespace
{
using namespace Testing;

// Field offsets within the little-endian records.
constexpr size_t kNode0 = kPackageHeaderSize;
// A node's uid is at offset 0, so Node(i) alone addresses it. The gaps give the array lengths:
// sources run from 16 to 28 and ints from 28 to 40, three four-byte slots apiece. A later element
// is reached by adding 4 per index, so kNodeFloats + 28 is floats[7].
constexpr size_t kNodeKind = 4, kNodeFlags = 8, kNodeType = 12, kNodeSources = 16, kNodeInts = 28, kNodeFloats = 40;

// Overwrites four bytes in place and leaves the size alone. The caller must leave room for four
// bytes at the offset, as nothing here checks it; memcpy lets the offset be unaligned. The value
// goes in with the host's byte order, which agrees with the records on a little-endian host.
void Put(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    std::memcpy(&bytes[offset], &value, 4);
}

void PutFloat(std::vector<uint8_t>& bytes, size_t offset, float value)
{
    std::memcpy(&bytes[offset], &value, 4);
}

// Outputs follow the nodes without a gap, so with the fixture's six nodes Node(6) is the start of
// the first output record and Node(6) + kOutputRecordSize that of the second. The fault cases
// below rely on this.
size_t Node(size_t index)
{
    return kNode0 + index * kNodeRecordSize;
}

// Nodes: 1 gradient, 2 noise, 3 blend(1, 2), 4 levels(3), 5 output size input, 6 constant input;
// outputs 100 of 4 and 101 of 6.
GraphPackage Fixture()
{
    const float a[4] = {0, 0, 0, 1}, b[4] = {1, 1, 1, 1};
    GraphNode levels;
    levels.uid = 4;
    levels.kind = NodeKind::kLevels;
    levels.sources[0] = 3;
    // Keeps the range of the levels node from being empty: putting 0 here is the "levels over an
    // empty range" fault below.
    levels.floats[1] = 1.0f;
    levels.floats[3] = 1.0f;
    // The nodes stand in dependency order, because a source must come before the node that reads
    // it: blend 3 reads 1 and 2, levels 4 reads 3. The -7 and the -0.0f are there for their signs,
    // which the round-trip test looks for.
    GraphPackage package = Package(
        4, 3,
        {Gradient(1, a, b, 1), Noise(2, -7, 3), Blend(3, 1, 2, 0, BlendMode::kAdd, 0.5f), levels, OutputSize(5, 4, 3),
         Input(Constant(6, 0.25f, -0.0f, 2.0f, 1.0f), kInputFloat1 + 1)},
        {});
    GraphOutput first, second;
    first.uid = 100;
    first.sourceUid = 4;
    first.mipCount = 0;
    second.uid = 101;
    second.sourceUid = 6;
    second.flags = kOutputHidden;
    package.outputs = {first, second};
    return package;
}

TEST(TextureKitPackage, WrittenPackagesAndBlocksReadBackAsTheyWere)
{
    const std::vector<uint8_t> bytes = WriteGraphPackage(Fixture());
    EXPECT_EQ(bytes.size(), kPackageHeaderSize + 6 * kNodeRecordSize + 2 * kOutputRecordSize);
    GraphPackage read;
    std::string error;
    ASSERT_TRUE(ReadGraphPackage(bytes.data(), bytes.size(), read, &error)) << error;
    // Equal bytes can't reveal a value that the writer itself drops, since both writes would drop
    // it alike. The two checks that follow therefore look at the read nodes directly.
    EXPECT_EQ(WriteGraphPackage(read), bytes);
    EXPECT_EQ(read.nodes[1].ints[0], -7);
    // -0.0f compares equal to 0.0f, so the sign bit is what tells them apart.
    EXPECT_TRUE(std::signbit(read.nodes[5].floats[1]));

    LinkedBlock block;
    block.graphs = {read, Package(1, 1, {Constant(9, 1, 1, 1, 1)}, {})};
    block.graphs[1].outputs = {GraphOutput{300, 9, 1, 0}};
    FormattedOutput formatted;
    formatted.uid = 400;
    // A zero-based index into block.graphs: 1 is the second graph, which owns the output 300 that
    // the shuffle reads.
    formatted.graph = 1;
    formatted.format = kFormatDXT5;
    formatted.mipCount = 0;
    // The channels get different values, so mixing them up would change the bytes: c = 2 becomes
    // source 300, channel 1, low level 0.5, high level 1.
    for (uint32_t c = 0; c < 4; ++c)
        formatted.shuffle.channels[c] = {300, 3 - c, 0.25f * c, 1.0f};
    formatted.shuffle.levelsApply = 1;
    block.formatted = {formatted};
    const std::vector<uint8_t> linked = WriteLinkedBlock(block);
    LinkedBlock readBlock;
    ASSERT_TRUE(ReadLinkedBlock(linked.data(), linked.size(), readBlock, &error)) << error;
    EXPECT_EQ(WriteLinkedBlock(readBlock), linked);
}

TEST(TextureKitPackage, TheReaderRefusesEachFault)
{
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        Edit edit;
    };
    // The header has its version at 4, width at 8, node count at 16 and output count at 20. Huge
    // counts would slip past a size check done in 32 bits: 0x10000000 records of 16 bytes come to
    // 2^32, which wraps to 0. A side of 2^kMaxLog2Size has a full chain of kMaxLog2Size + 1 mips,
    // hence the + 2 in the mip count case.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"cut header", [](auto& b) { b.resize(kPackageHeaderSize - 1); }},
        {"cut record", [](auto& b) { b.pop_back(); }},
        {"trailing byte", [](auto& b) { b.push_back(0); }},
        {"magic", [](auto& b) { b[0] = 'X'; }},
        {"version", [](auto& b) { Put(b, 4, 2); }},
        {"width", [](auto& b) { Put(b, 8, kMaxLog2Size + 1); }},
        {"node count past the bytes", [](auto& b) { Put(b, 16, 7); }},
        {"node count beyond the limit", [](auto& b) { Put(b, 16, 0xFFFFFFFF); }},
        {"output count beyond the limit", [](auto& b) { Put(b, 20, 0x10000000); }},
        {"node uid 0", [](auto& b) { Put(b, Node(0), 0); }},
        {"node uid twice", [](auto& b) { Put(b, Node(1), 1); }},
        {"unknown kind", [](auto& b) { Put(b, Node(0) + kNodeKind, 10); }},
        {"kind 0", [](auto& b) { Put(b, Node(0) + kNodeKind, 0); }},
        {"unknown flag", [](auto& b) { Put(b, Node(0) + kNodeFlags, 2); }},
        {"type on no input", [](auto& b) { Put(b, Node(0) + kNodeType, kInputFloat4); }},
        {"constant of the image type", [](auto& b) { Put(b, Node(5) + kNodeType, kInputImage); }},
        {"constant of an unsettable type", [](auto& b) { Put(b, Node(5) + kNodeType, 6); }},
        {"output size of a float type", [](auto& b) { Put(b, Node(4) + kNodeType, kInputFloat1 + 1); }},
        {"output size out of range", [](auto& b) { Put(b, Node(4) + kNodeInts + 4, kMaxLog2Size + 1); }},
        {"gradient axis", [](auto& b) { Put(b, Node(0) + kNodeInts, 2); }},
        {"noise without cells", [](auto& b) { Put(b, Node(1) + kNodeInts + 4, 0); }},
        {"noise cells beyond the limit", [](auto& b) { Put(b, Node(1) + kNodeInts + 4, kMaxLatticeCells + 1); }},
        {"blend mode", [](auto& b) { Put(b, Node(2) + kNodeInts, 3); }},
        {"blend without its second source", [](auto& b) { Put(b, Node(2) + kNodeSources + 4, 0); }},
        {"source read before it is made", [](auto& b) { Put(b, Node(2) + kNodeSources, 4); }},
        {"source of itself", [](auto& b) { Put(b, Node(2) + kNodeSources, 3); }},
        {"source of no node", [](auto& b) { Put(b, Node(2) + kNodeSources + 8, 77); }},
        {"source on a node that takes none", [](auto& b) { Put(b, Node(1) + kNodeSources, 1); }},
        {"levels over an empty range", [](auto& b) { PutFloat(b, Node(3) + kNodeFloats + 4, 0.0f); }},
        {"value not finite", [nan](auto& b) { PutFloat(b, Node(0) + kNodeFloats + 28, nan); }},
        {"value infinite", [](auto& b) { PutFloat(b, Node(2) + kNodeFloats, INFINITY); }},
        {"output uid 0", [](auto& b) { Put(b, Node(6), 0); }},
        {"output uid of an input", [](auto& b) { Put(b, Node(6), 6); }},
        {"output uid twice", [](auto& b) { Put(b, Node(6) + kOutputRecordSize, 100); }},
        {"output of no node", [](auto& b) { Put(b, Node(6) + 4, 55); }},
        {"output of the output size", [](auto& b) { Put(b, Node(6) + 4, 5); }},
        {"output mip count", [](auto& b) { Put(b, Node(6) + 8, kMaxLog2Size + 2); }},
        {"output flag", [](auto& b) { Put(b, Node(6) + 12, 2); }},
    };
    const std::vector<uint8_t> good = WriteGraphPackage(Fixture());
    auto kit = CreateEvaluatorKit();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that edits don't add up and a refusal can be put down to
        // the one fault named in the trace.
        std::vector<uint8_t> bytes = good;
        c.edit(bytes);
        // Starts out filled, so the emptiness check below proves that a failed read clears what
        // the caller passed in, rather than leaving it as it was.
        GraphPackage read = Fixture();
        std::string error;
        EXPECT_FALSE(ReadGraphPackage(bytes.data(), bytes.size(), read, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(read.nodes.empty() && read.outputs.empty());
        // A new linker handle per case keeps one refused push from affecting the next.
        LinkPass pass(*kit);
        EXPECT_EQ(kit->PushAssembly(pass.handle, bytes.data(), bytes.size()), EvaluatorCode::kBadPackage);
    }
}

TEST(TextureKitPackage, TheLinkedBlockReaderRefusesEachFault)
{
    // Two graphs of one output each, and a formatted output of the second.
    LinkedBlock block;
    // The output uids 100, 200 and the formatted 300 must all differ, because they share one space
    // across the whole block: the cases below reuse 100 in the second graph and 200 for the
    // formatted output, and both are refused.
    block.graphs = {Package(1, 1, {Constant(1, 1, 0, 0, 1)}, {}), Package(1, 1, {Constant(1, 0, 1, 0, 1)}, {})};
    block.graphs[0].outputs = {GraphOutput{100, 1, 1, 0}};
    block.graphs[1].outputs = {GraphOutput{200, 1, 1, 0}};
    FormattedOutput formatted;
    formatted.uid = 300;
    formatted.graph = 1;
    for (uint32_t c = 0; c < 4; ++c)
        formatted.shuffle.channels[c] = {200, c, 0.0f, 1.0f};
    block.formatted = {formatted};
    const std::vector<uint8_t> good = WriteLinkedBlock(block);
    const size_t graphSize = kPackageHeaderSize + kNodeRecordSize + kOutputRecordSize;
    // A block is its header, then each graph as a four-byte size and its package, then the
    // formatted records. This offset skips the first graph and the second one's size, so it points
    // at the second package itself.
    const size_t secondGraph = kLinkedHeaderSize + 4 + graphSize + 4;
    const size_t record = kLinkedHeaderSize + 2 * (4 + graphSize);
    // The cases write at offsets worked out by hand. If the layout changed, they would hit other
    // fields or run past the end, so the test stops here instead.
    ASSERT_EQ(good.size(), record + kFormattedRecordSize);

    using Edit = std::function<void(std::vector<uint8_t>&)>;
    struct Case
    {
        const char* name;
        Edit edit;
    };
    // A formatted record holds uid, graph, format and mip count at 0, 4, 8 and 12, then four
    // 16-byte channels from 16, then the levels flag at 16 + 64. So record + 16 + 16 + 4 is the
    // channel number of the second channel. Source 100 exists in the block but belongs to graph 0,
    // while the record names graph 1, which is why it is refused.
    const Case cases[] = {
        {"cut header", [](auto& b) { b.resize(kLinkedHeaderSize - 1); }},
        {"magic", [](auto& b) { b[3] = 'G'; }},
        {"version", [](auto& b) { Put(b, 4, 0); }},
        {"graph count beyond the limit", [](auto& b) { Put(b, 8, kMaxGraphs + 1); }},
        {"graph count past the bytes", [](auto& b) { Put(b, 8, 3); }},
        {"formatted count past the bytes", [](auto& b) { Put(b, 12, 0x40000000); }},
        {"graph size past the bytes", [](auto& b) { Put(b, kLinkedHeaderSize, 0xFFFFFFF0); }},
        {"graph size short of its package", [](auto& b) { Put(b, kLinkedHeaderSize, graphSize - 1); }},
        {"a graph that is no package", [=](auto& b) { b[kLinkedHeaderSize + 4] = 'Q'; }},
        {"output uid in two graphs", [=](auto& b) { Put(b, secondGraph + kPackageHeaderSize + kNodeRecordSize, 100); }},
        {"trailing byte", [](auto& b) { b.push_back(0); }},
        {"formatted uid taken", [=](auto& b) { Put(b, record, 200); }},
        {"formatted of no graph", [=](auto& b) { Put(b, record + 4, 2); }},
        {"formatted format", [=](auto& b) { Put(b, record + 8, 3); }},
        {"formatted mip count", [=](auto& b) { Put(b, record + 12, kMaxLog2Size + 2); }},
        {"shuffle of another graph's output", [=](auto& b) { Put(b, record + 16, 100); }},
        {"shuffle channel", [=](auto& b) { Put(b, record + 16 + 16 + 4, 4); }},
        {"shuffle level not finite", [=](auto& b) { PutFloat(b, record + 16 + 8, NAN); }},
        {"levels flag", [=](auto& b) { Put(b, record + 16 + 64, 2); }},
    };
    auto kit = CreateEvaluatorKit();
    LinkPass pass(*kit);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.edit(bytes);
        LinkedBlock read;
        std::string error;
        EXPECT_FALSE(ReadLinkedBlock(bytes.data(), bytes.size(), read, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(read.graphs.empty() && read.formatted.empty());
        // Null beforehand, so the last check shows that a refused init hands out no handle.
        EngineHandle* engine = nullptr;
        EXPECT_EQ(kit->InitEngineHandle(&engine, pass.engineContext, bytes.data(), bytes.size()),
                  EvaluatorCode::kBadLinkedData);
        EXPECT_EQ(engine, nullptr);
    }
}
} // namespace
} // namespace Mirel::TextureKit
