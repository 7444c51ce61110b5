#include "Runtime/UI/CanvasBatchBuilder.h"

#include "Runtime/Core/Containers/DynamicArray.h"

#include <algorithm>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <vector>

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

// An instruction stored in a cell: its rect low (what a later rect high is compared with), its
// depth and which instruction it is.
struct CellEntry
{
    Float4 rectLow;
    int32_t depth;
    uint32_t instruction;
};

// The grid's cells: a table from cell coordinates to a list of entries. Cells are only ever added
// until the grid is emptied; the lists keep their memory across empties.
class DepthGrid
{
public:
    DepthGrid() = default;
    DepthGrid(const DepthGrid&) = delete;
    DepthGrid& operator=(const DepthGrid&) = delete;
    ~DepthGrid() = default;

    void Empty()
    {
        for (uint32_t i = 0; i < m_UsedCells; ++i)
            m_Cells[i].entries.clear();
        m_UsedCells = 0;
        std::fill(m_Slots.begin(), m_Slots.end(), kNoCell);
    }

    // The entries of a cell, or null when the cell holds none.
    dynamic_array<CellEntry>* Find(int32_t x, int32_t y)
    {
        if (m_Slots.empty())
            return nullptr;
        for (uint32_t slot = Hash(x, y) & m_Mask;; slot = (slot + 1) & m_Mask)
        {
            const uint32_t cell = m_Slots[slot];
            if (cell == kNoCell)
                return nullptr;
            if (m_Cells[cell].x == x && m_Cells[cell].y == y)
                return &m_Cells[cell].entries;
        }
    }

    dynamic_array<CellEntry>& FindOrAdd(int32_t x, int32_t y)
    {
        if ((m_UsedCells + 1) * 2 > m_Slots.size())
            Rehash(m_Slots.empty() ? 64 : m_Slots.size() * 2);
        uint32_t slot = Hash(x, y) & m_Mask;
        for (;; slot = (slot + 1) & m_Mask)
        {
            const uint32_t cell = m_Slots[slot];
            if (cell == kNoCell)
                break;
            if (m_Cells[cell].x == x && m_Cells[cell].y == y)
                return m_Cells[cell].entries;
        }
        if (m_UsedCells == m_Cells.size())
            m_Cells.emplace_back();
        Cell& cell = m_Cells[m_UsedCells];
        cell.x = x;
        cell.y = y;
        m_Slots[slot] = m_UsedCells++;
        return cell.entries;
    }

private:
    static constexpr uint32_t kNoCell = 0xFFFFFFFFu;

    struct Cell
    {
        int32_t x = 0;
        int32_t y = 0;
        dynamic_array<CellEntry> entries{kMemTempJobAlloc};
    };

    static uint32_t Hash(int32_t x, int32_t y)
    {
        uint32_t h = uint32_t(x) * 0x9E3779B1u ^ (uint32_t(y) + 0x7F4A7C15u) * 0x85EBCA77u;
        return h ^ (h >> 15);
    }

    void Rehash(size_t slotCount)
    {
        m_Slots.resize_uninitialized(slotCount);
        std::fill(m_Slots.begin(), m_Slots.end(), kNoCell);
        m_Mask = uint32_t(slotCount - 1);
        for (uint32_t cell = 0; cell < m_UsedCells; ++cell)
        {
            uint32_t slot = Hash(m_Cells[cell].x, m_Cells[cell].y) & m_Mask;
            while (m_Slots[slot] != kNoCell)
                slot = (slot + 1) & m_Mask;
            m_Slots[slot] = cell;
        }
    }

    std::vector<Cell> m_Cells;
    dynamic_array<uint32_t> m_Slots{kMemTempJobAlloc};
    uint32_t m_UsedCells = 0;
    uint32_t m_Mask = 0;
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
} // namespace

void CanvasBatchBuilder(const CanvasInstruction* instructions, uint32_t count, CanvasInstruction* sorted,
                        int32_t cellSize, int32_t* outDepths)
{
    if (count == 0)
        return;
    const float cell = float(std::max(cellSize, 1));
    dynamic_array<CanvasBatchKey> keys(kMemTempJobAlloc);
    keys.resize_uninitialized(count);
    DepthGrid grid;
    int32_t base = 0;
    int32_t maxDepth = 0;
    // The depth of the special run the walk is in, or -1 after a normal instruction.
    int32_t lastSpecial = -1;
    bool gridUsed = false;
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
            int32_t x0, x1, y0, y1;
            // Ceilings through the negated components of rect low.
            const bool covers = CoveredCells(n.rectLow[0], -n.rectLow[2], cell, x0, x1) &&
                                CoveredCells(n.rectLow[1], -n.rectLow[3], cell, y0, y1);
            int32_t d = 0;
            const Float4 high = Load4(n.rectHigh);
            if (covers)
            {
                for (int32_t y = y0; y <= y1; ++y)
                    for (int32_t x = x0; x <= x1; ++x)
                    {
                        const dynamic_array<CellEntry>* entries = grid.Find(x, y);
                        if (entries == nullptr)
                            continue;
                        int32_t highest = -1;
                        bool blocked = false;
                        for (const CellEntry& s : *entries)
                        {
                            // Strict on all four sides: rects that only touch do not overlap.
                            if (!AllGreater(high, s.rectLow) || s.depth < highest)
                                continue;
                            const bool batches = CanvasInstructionsBatch(instructions[s.instruction], n);
                            if (s.depth > highest)
                            {
                                highest = s.depth;
                                blocked = !batches;
                            }
                            else if (!batches)
                                blocked = true;
                        }
                        if (highest >= 0)
                            d = std::max(d, blocked ? highest + 1 : highest);
                    }
                CellEntry stored;
                stored.rectLow = Load4(n.rectLow);
                stored.depth = d;
                stored.instruction = i;
                for (int32_t y = y0; y <= y1; ++y)
                    for (int32_t x = x0; x <= x1; ++x)
                        grid.FindOrAdd(x, y).push_back(stored);
                gridUsed = true;
            }
            depth = base + d;
            maxDepth = std::max(maxDepth, depth);
        }
        keys[i] = {int32_t(i), depth, n.materialId, uint32_t(n.textureId)};
        if (outDepths != nullptr)
            outDepths[i] = depth;
    }
    std::sort(keys.begin(), keys.end(), [](const CanvasBatchKey& a, const CanvasBatchKey& b) {
        if (a.depth != b.depth)
            return a.depth < b.depth;
        if (a.materialId != b.materialId)
            return a.materialId < b.materialId;
        if (a.textureId != b.textureId)
            return a.textureId < b.textureId;
        return a.instructionIndex < b.instructionIndex;
    });
    for (uint32_t i = 0; i < count; ++i)
        sorted[i] = instructions[keys[i].instructionIndex];
}
