#include "Runtime/UI/CanvasBatchBuilder.h"

#include "Runtime/Core/Containers/DynamicArray.h"

#include <algorithm>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <limits>

bool CanvasInstructionsBatch(const CanvasInstruction& a, const CanvasInstruction& b)
{
    if (a.materialId != b.materialId || a.clip != b.clip || a.textureId != b.textureId ||
        a.alphaTexture != b.alphaTexture)
        return false;
    if (a.clip == 0)
        return true;
    constexpr float kClipTolerance = 1e-6f;
    return std::fabs(a.clipRect.x - b.clipRect.x) <= kClipTolerance &&
           std::fabs(a.clipRect.y - b.clipRect.y) <= kClipTolerance &&
           std::fabs(a.clipRect.width - b.clipRect.width) <= kClipTolerance &&
           std::fabs(a.clipRect.height - b.clipRect.height) <= kClipTolerance;
}

namespace
{
// Four lanes compared at once: the overlap test is one comparison of a rect high with a rect low.
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

inline Float4 Load4(const float* values)
{
    Float4 v;
    std::memcpy(&v, values, sizeof(v));
    return v;
}

// True when every lane of a is greater than b's.
inline bool AllGreater(Float4 a, Float4 b)
{
#if defined(__SSE__)
    return _mm_movemask_ps(_mm_cmpgt_ps(a, b)) == 0xF;
#else
    const Int4 greater = a > b;
    return (greater[0] & greater[1] & greater[2] & greater[3]) != 0;
#endif
}

// An instruction stored in a lookup cell: which instruction it is and the cell's entry stored
// before it (-1: none). Its rect and depth are read from the instruction and its key, which the
// walk touched a moment ago, instead of copied into every cell it covers.
struct CellEntry
{
    uint32_t instruction;
    int32_t next;
};

// The cell range [first, last] a coordinate range covers: floor(low / cell) to ceil(high / cell) - 1;
// false when it is empty or not finite.
bool CoveredCells(float low, float high, float cellSize, int32_t& first, int32_t& last)
{
    const double a = std::floor(double(low) / cellSize);
    const double b = std::ceil(double(high) / cellSize) - 1.0;
    // Coordinates beyond the int range would cover more cells than any canvas holds.
    constexpr double kLimit = 1 << 30;
    if (!(a <= b) || !(a >= -kLimit) || !(b <= kLimit))
        return false;
    first = int32_t(a);
    last = int32_t(b);
    return true;
}

// The walk's cells decide only which instructions take part (one that covers no cell gets depth 0
// and is not stored). What an instruction's depth is depends on the stored instructions it
// overlaps alone: rects that overlap share an interior point, and with it a cell, and the highest
// of the cells' values is the highest overlapping depth, plus 1 when an instruction at that depth
// cannot batch with it. So the overlapping ones are found on a finer lookup grid, of about the
// elements' own size, whose cells hold a few elements instead of every element of a large cell.
struct LookupGrid
{
    float originX = 0.0f;
    float originY = 0.0f;
    float inverseSize = 1.0f;
    int32_t lastX = 0;
    int32_t lastY = 0;
    // How many instructions will be stored: each covers about 2 x 2 cells of the mean size.
    uint32_t storedCount = 0;

    // Inclusive cell ranges, never empty for finite values: a rect of no width still finds (and is
    // found by) the rects around it.
    static void Range(float low, float high, float origin, float inverseSize, int32_t last, int32_t& first,
                      int32_t& end)
    {
        first = std::clamp(int32_t(std::floor((low - origin) * inverseSize)), 0, last);
        end = std::clamp(int32_t(std::floor((high - origin) * inverseSize)), 0, last);
    }
};

// The lookup grid's cells: a dense table of list heads into one pool of entries, newest first.
class LookupCells
{
public:
    explicit LookupCells(const LookupGrid& grid) : m_Width(grid.lastX + 1)
    {
        const size_t cells = size_t(m_Width) * size_t(grid.lastY + 1);
        m_Heads.resize_uninitialized(cells);
        std::fill(m_Heads.begin(), m_Heads.end(), -1);
        // Room for the usual entries up front, so that a large canvas does not copy the pool over
        // and over while it grows.
        const size_t expected = size_t(grid.storedCount) * 4;
        m_Pool.reserve(expected);
        m_Touched.reserve(std::min(cells, expected));
    }

    void Empty()
    {
        for (uint32_t cell : m_Touched)
            m_Heads[cell] = -1;
        m_Touched.clear();
        m_Pool.clear();
    }
    int32_t Head(int32_t x, int32_t y) const { return m_Heads[size_t(y) * size_t(m_Width) + size_t(x)]; }
    const CellEntry& Entry(int32_t index) const { return m_Pool[size_t(index)]; }
    void Add(int32_t x, int32_t y, CellEntry entry)
    {
        const uint32_t cell = uint32_t(y) * uint32_t(m_Width) + uint32_t(x);
        if (m_Heads[cell] < 0)
            m_Touched.push_back(cell);
        entry.next = m_Heads[cell];
        m_Heads[cell] = int32_t(m_Pool.size());
        m_Pool.push_back(entry);
    }

private:
    int32_t m_Width;
    dynamic_array<int32_t> m_Heads{kMemTempJobAlloc};
    dynamic_array<uint32_t> m_Touched{kMemTempJobAlloc};
    dynamic_array<CellEntry> m_Pool{kMemTempJobAlloc};
};

// Whether a normal instruction covers a cell of the walk's grid: those alone are stored.
bool CoversWalkCell(const CanvasInstruction& n, float cell)
{
    int32_t x0, x1, y0, y1;
    // Ceilings through the negated components of rect low.
    return n.flat != 0 && n.nestedCanvas == 0 && CoveredCells(n.rectLow[0], -n.rectLow[2], cell, x0, x1) &&
           CoveredCells(n.rectLow[1], -n.rectLow[3], cell, y0, y1);
}

// Lookup cells of the mean size of the instructions that will be stored, but at most 256 a side of
// their bounds, so that no instruction covers more than 257 x 257 of them. Any grid gives the same
// depths: an instruction outside it is held to its edge cells.
LookupGrid MakeLookupGrid(const CanvasLookupExtents& extents)
{
    LookupGrid grid;
    if (extents.count == 0)
        return grid;
    constexpr double kMaxCellsASide = 256.0;
    const double minX = extents.minX, minY = extents.minY, maxX = extents.maxX, maxY = extents.maxY;
    const double span = std::max(maxX - minX, maxY - minY);
    double size = std::max(extents.extentSum / (2.0 * extents.count), span / kMaxCellsASide);
    if (!(size > 0.0) || !std::isfinite(size))
        size = std::max(span, 1.0);
    grid.storedCount = extents.count;
    grid.originX = extents.minX;
    grid.originY = extents.minY;
    grid.inverseSize = float(1.0 / size);
    grid.lastX = int32_t(std::clamp(std::floor((maxX - minX) / size), 0.0, kMaxCellsASide));
    grid.lastY = int32_t(std::clamp(std::floor((maxY - minY) / size), 0.0, kMaxCellsASide));
    return grid;
}

inline bool KeyLess(const CanvasBatchKey& a, const CanvasBatchKey& b)
{
    for (int f = 0; f < 3; ++f)
        if (a.fields[f] != b.fields[f])
            return a.fields[f] < b.fields[f];
    return a.instructionIndex < b.instructionIndex;
}

// Below this many keys a comparison sort costs less than the radix passes' tables.
constexpr uint32_t kMinRadixSortKeys = 512;

// Sorts keys made in instruction order. A stable radix sort by bytes, least significant first, that
// leaves out every byte in which all keys agree (differing holds the bits in which some key differs
// from the first): the ties keep instruction order, as the total order asks, and the time grows
// with the count alone. Returns where the sorted keys are: keys or scratch.
const CanvasBatchKey* SortKeys(CanvasBatchKey* keys, CanvasBatchKey* scratch, uint32_t count,
                               const uint32_t differing[3])
{
    if (count < kMinRadixSortKeys)
    {
        std::sort(keys, keys + count, KeyLess);
        return keys;
    }
    CanvasBatchKey* from = keys;
    CanvasBatchKey* to = scratch;
    uint32_t offsets[256];
    for (int f = 2; f >= 0; --f)
        for (int byte = 0; byte < 4; ++byte)
        {
            const int shift = byte * 8;
            if (((differing[f] >> shift) & 0xFFu) == 0)
                continue;
            std::fill(offsets, offsets + 256, 0u);
            for (uint32_t i = 0; i < count; ++i)
                ++offsets[(from[i].fields[f] >> shift) & 0xFFu];
            uint32_t sum = 0;
            for (uint32_t& offset : offsets)
            {
                const uint32_t bucket = offset;
                offset = sum;
                sum += bucket;
            }
            for (uint32_t i = 0; i < count; ++i)
                to[offsets[(from[i].fields[f] >> shift) & 0xFFu]++] = from[i];
            std::swap(from, to);
        }
    return from;
}
} // namespace

void CanvasLookupExtents::Add(const CanvasInstruction& n)
{
    if (n.flat == 0 || n.nestedCanvas != 0)
        return;
    const float lowX = n.rectLow[0], lowY = n.rectLow[1], highX = -n.rectLow[2], highY = -n.rectLow[3];
    // Rects beyond this cover no cell of the walk's grid at the smallest cell size.
    constexpr float kLimit = float(1 << 30);
    if (!(lowX <= highX && lowY <= highY && lowX >= -kLimit && lowY >= -kLimit && highX <= kLimit &&
          highY <= kLimit))
        return;
    extentSum += double(highX - lowX) + double(highY - lowY);
    ++count;
    minX = std::min(minX, lowX);
    minY = std::min(minY, lowY);
    maxX = std::max(maxX, highX);
    maxY = std::max(maxY, highY);
}

void CanvasLookupExtents::Merge(const CanvasLookupExtents& other)
{
    extentSum += other.extentSum;
    count += other.count;
    minX = std::min(minX, other.minX);
    minY = std::min(minY, other.minY);
    maxX = std::max(maxX, other.maxX);
    maxY = std::max(maxY, other.maxY);
}

void CanvasBatchOrder(const CanvasInstruction* instructions, uint32_t count, uint32_t* order, int32_t cellSize,
                      int32_t* outDepths, const CanvasLookupExtents* extents)
{
    if (count == 0)
        return;
    const float cell = float(std::max(cellSize, 1));
    // The keys and the radix sort's scratch in one block.
    dynamic_array<CanvasBatchKey> keys(kMemTempJobAlloc);
    keys.resize_uninitialized(size_t(count) * (count < kMinRadixSortKeys ? 1 : 2));
    CanvasLookupExtents measured;
    if (extents == nullptr)
    {
        for (uint32_t i = 0; i < count; ++i)
            measured.Add(instructions[i]);
        extents = &measured;
    }
    const LookupGrid lookup = MakeLookupGrid(*extents);
    LookupCells grid(lookup);
    int32_t base = 0;
    int32_t maxDepth = 0;
    // The depth of the special run the walk is in, or -1 after a normal instruction.
    int32_t lastSpecial = -1;
    bool gridUsed = false;
    uint32_t differing[3] = {};
    for (uint32_t i = 0; i < count; ++i)
    {
        const CanvasInstruction& n = instructions[i];
        int32_t depth;
        if (n.flat == 0 || n.nestedCanvas != 0)
        {
            // Keeps its place in hierarchy order: nothing is reordered across it.
            depth = lastSpecial >= 0 ? lastSpecial + 1 : maxDepth + 1;
            lastSpecial = depth;
        }
        else
        {
            if (lastSpecial >= 0)
            {
                if (gridUsed)
                    grid.Empty();
                gridUsed = false;
                base = lastSpecial + 1;
                lastSpecial = -1;
            }
            int32_t d = 0;
            // Only the normal instructions that cover a cell of the walk's grid are stored.
            if (CoversWalkCell(n, cell))
            {
                int32_t x0, x1, y0, y1;
                LookupGrid::Range(n.rectLow[0], -n.rectLow[2], lookup.originX, lookup.inverseSize, lookup.lastX, x0,
                                  x1);
                LookupGrid::Range(n.rectLow[1], -n.rectLow[3], lookup.originY, lookup.inverseSize, lookup.lastY, y0,
                                  y1);
                const Float4 high = Load4(n.rectHigh);
                // Depths here are the stored instructions' final ones: all of them have this
                // run's base.
                int32_t highest = -1;
                bool blocked = false;
                for (int32_t y = y0; y <= y1; ++y)
                    for (int32_t x = x0; x <= x1; ++x)
                    {
                        for (int32_t e = grid.Head(x, y); e >= 0;)
                        {
                            const CellEntry& s = grid.Entry(e);
                            e = s.next;
                            const int32_t storedDepth = int32_t(keys[s.instruction].fields[0]);
                            const CanvasInstruction& other = instructions[s.instruction];
                            // Strict on all four sides: rects that only touch do not overlap.
                            if (storedDepth < highest || (storedDepth == highest && blocked) ||
                                !AllGreater(high, Load4(other.rectLow)))
                                continue;
                            const bool batches = CanvasInstructionsBatch(other, n);
                            if (storedDepth > highest)
                            {
                                highest = storedDepth;
                                blocked = !batches;
                            }
                            else if (!batches)
                                blocked = true;
                        }
                    }
                if (highest >= 0)
                    d = (blocked ? highest + 1 : highest) - base;
                for (int32_t y = y0; y <= y1; ++y)
                    for (int32_t x = x0; x <= x1; ++x)
                        grid.Add(x, y, CellEntry{i, -1});
                gridUsed = true;
            }
            depth = base + d;
            maxDepth = std::max(maxDepth, depth);
        }
        CanvasBatchKey& key = keys[i];
        key.fields[0] = uint32_t(depth);
        key.fields[1] = uint32_t(n.materialId) ^ 0x80000000u;
        key.fields[2] = uint32_t(n.textureId);
        key.instructionIndex = i;
        for (int f = 0; f < 3; ++f)
            differing[f] |= key.fields[f] ^ keys[0].fields[f];
        if (outDepths != nullptr)
            outDepths[i] = depth;
    }
    const CanvasBatchKey* sortedKeys = SortKeys(keys.data(), keys.data() + count, count, differing);
    for (uint32_t i = 0; i < count; ++i)
        order[i] = sortedKeys[i].instructionIndex;
}

void CanvasBatchBuilder(const CanvasInstruction* instructions, uint32_t count, CanvasInstruction* sorted,
                        int32_t cellSize, int32_t* outDepths)
{
    dynamic_array<uint32_t> order(kMemTempJobAlloc);
    order.resize_uninitialized(count);
    CanvasBatchOrder(instructions, count, order.data(), cellSize, outDepths);
    for (uint32_t i = 0; i < count; ++i)
        sorted[i] = instructions[order[i]];
}
