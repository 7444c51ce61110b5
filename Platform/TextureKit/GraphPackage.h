#pragma once

// Our own texture graph package format and the evaluator's linked block, with their readers and
// writers. A package is one graph: nodes in evaluation order (each node's sources come before it)
// and the outputs that read them. A linked block is what the evaluator's linker makes of several
// packages: their graphs with renumbered UIDs and baked inputs, and the formatted outputs built on
// them. Both are outside bytes (a linked block is cached with the package that made it), so the
// readers check every count and size against the bytes that remain and every reference against
// what came before it, and refuse the whole input on the first fault.
//
// Package, little-endian:
//   "MTXG", u32 version (1), u32 log2 width, u32 log2 height, u32 node count, u32 output count;
//   node records of 72 bytes: u32 uid, u32 kind, u32 flags, u32 input type, u32 sources[3],
//   i32 ints[3], f32 floats[8];
//   output records of 16 bytes: u32 uid, u32 source node uid, u32 mip count, u32 flags.
// Linked block:
//   "MTXL", u32 version (1), u32 graph count, u32 formatted count; per graph u32 size and that many
//   package bytes; formatted records of 84 bytes: u32 uid, u32 graph index, u32 format, u32 mip
//   count, then the shuffle record (four channels of u32 uid, u32 channel, f32 low, f32 high; u32
//   levels flag).

#include "Platform/TextureKit/TextureKit.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Mirel::TextureKit
{
// What a node computes; every node gives an RGBA image of floats at its graph's size.
enum class NodeKind : uint32_t
{
    // floats[0..3]: its colour. An input node when kNodeIsInput (float or integer types).
    kConstant = 1,
    // floats[0..3] at the first texel centre to floats[4..7] at the last; ints[0]: 0 along x, 1 along y.
    kGradient = 2,
    // Tileable value noise in grey: ints[0] seed, ints[1] lattice cells per side (1..4096).
    kNoise = 3,
    // sources: background, foreground, optional mask (its red); ints[0] mode (BlendMode);
    // floats[0] opacity.
    kBlend = 4,
    // sources: one; floats[0..3]: input low, input high, output low, output high, on red, green
    // and blue (alpha passes).
    kLevels = 5,
    // sources: one height (its red); floats[0] intensity. Wraps at the edges.
    kHeightToNormal = 6,
    // Always an input of the image type; until one is set, floats[0..3] as a colour.
    kImageInput = 7,
    // The "$time" input, float1: grey of the fraction of floats[0].
    kTime = 8,
    // The "$outputsize" input, integer2: ints[0], ints[1] the log2 width and height of its graph's
    // outputs. Not an image: no node reads it.
    kOutputSize = 9,
};

enum class BlendMode : int32_t
{
    kCopy = 0,
    kMultiply = 1,
    kAdd = 2,
};

// Node flags: the node is one of the engine's inputs (its UID an input UID).
inline constexpr uint32_t kNodeIsInput = 1;
// Output flags: kept for formatted outputs only, not offered by the engine.
inline constexpr uint32_t kOutputHidden = 1;

// Graph sizes are powers of two up to this.
inline constexpr uint32_t kMaxLog2Size = 11;
inline constexpr uint32_t kMaxNodes = 4096;
inline constexpr uint32_t kMaxOutputs = 1024;
inline constexpr uint32_t kMaxGraphs = 256;
inline constexpr uint32_t kMaxLatticeCells = 4096;

inline constexpr uint32_t kPackageVersion = 1;
inline constexpr size_t kPackageHeaderSize = 24;
inline constexpr size_t kNodeRecordSize = 72;
inline constexpr size_t kOutputRecordSize = 16;
inline constexpr size_t kLinkedHeaderSize = 16;
inline constexpr size_t kFormattedRecordSize = 16 + 68;

struct GraphNode
{
    uint32_t uid = 0;
    NodeKind kind = NodeKind::kConstant;
    uint32_t flags = 0;
    uint32_t inputType = 0;
    // Source node UIDs; 0 when unused.
    uint32_t sources[3] = {};
    int32_t ints[3] = {};
    float floats[8] = {};
};

struct GraphOutput
{
    uint32_t uid = 0;
    uint32_t sourceUid = 0;
    // 0: the full chain.
    uint32_t mipCount = 1;
    uint32_t flags = 0;
};

struct GraphPackage
{
    uint32_t log2Width = 6;
    uint32_t log2Height = 6;
    std::vector<GraphNode> nodes;
    std::vector<GraphOutput> outputs;
};

// An output formatted by the linker: a new UID whose channels come from outputs of one graph.
struct FormattedOutput
{
    uint32_t uid = 0;
    uint32_t graph = 0;
    uint32_t format = kFormatRGBA8;
    uint32_t mipCount = 1;
    ShuffleRecord shuffle;
};

struct LinkedBlock
{
    std::vector<GraphPackage> graphs;
    std::vector<FormattedOutput> formatted;
};

// True for an input type this format carries (floats, integers, the image).
bool IsSettableInputType(uint32_t type);

// The writers take a package or block the reader would accept (the tests' and content builder's
// own data); they do not check.
std::vector<uint8_t> WriteGraphPackage(const GraphPackage& package);
std::vector<uint8_t> WriteLinkedBlock(const LinkedBlock& block);

// False, with what was wrong in error, on any fault; out is then left empty.
bool ReadGraphPackage(const void* bytes, size_t size, GraphPackage& out, std::string* error = nullptr);
bool ReadLinkedBlock(const void* bytes, size_t size, LinkedBlock& out, std::string* error = nullptr);
} // namespace Mirel::TextureKit
