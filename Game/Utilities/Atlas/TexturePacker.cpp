/*
 * Packs rectangles into a bin by tracking the largest free rectangles, which may overlap one
 * another, and builds a texture atlas on top of that. FindPosition only scores candidates and
 * changes nothing; PlaceRect commits one by cutting it out of the free list and recording it as
 * used. Both insert methods go through these two in that order, which keeps the free and used
 * lists consistent. PackTextures starts a fresh packer for each atlas size it tries and touches
 * the atlas only once all textures have a place.
 */
#include "Game/Utilities/Atlas/TexturePacker.h"

#include "Platform/ScriptRuntime/ManagedException.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::Rect;
using MirelEngine::RectCtor;

namespace
{
// The score for "fits nowhere". Lower scores are better, so a real position beats it.
constexpr int32_t kWorst = std::numeric_limits<int32_t>::max();

int32_t Int(float value)
{
    // Drops the fraction, so 10.9 becomes 10. Whole numbers up to 2^24 are exact in a float and
    // come back unchanged.
    return static_cast<int32_t>(value);
}

// The length the spans [a1, a2] and [b1, b2] share; 0 when they do not meet.
int32_t CommonIntervalLength(int32_t a1, int32_t a2, int32_t b1, int32_t b2)
{
    // [5, 15] and [0, 10] share 5; spans that only touch, such as [0, 10] and [10, 20], also give
    // 0.
    if (a2 < b1 || b2 < a1)
        return 0;
    return std::min(a2, b2) - std::max(a1, b1);
}

// Bounds included.
bool IsContainedIn(const Rect& a, const Rect& b)
{
    return a.m_XMin >= b.m_XMin && a.m_YMin >= b.m_YMin && a.m_XMin + a.m_Width <= b.m_XMin + b.m_Width &&
           a.m_YMin + a.m_Height <= b.m_YMin + b.m_Height;
}
} // namespace

TexturePacker::TexturePacker(int32_t width, int32_t height, bool rotations)
    : usedRectangles(RectList::New()), freeRectangles(RectList::New())
{
    // Init clears both lists, so they have to exist by now; the member initialisers above create
    // them.
    Init(width, height, rotations);
}

void TexturePacker::Init(int32_t width, int32_t height, bool rotations)
{
    binWidth = width;
    binHeight = height;
    allowRotations = rotations;
    usedRectangles->Clear();
    freeRectangles->Clear();
    // An empty bin is one free rectangle covering all of it; later free rectangles are cut from
    // this one.
    freeRectangles->Add(RectCtor(0, 0, float(width), float(height)));
}

Rect TexturePacker::Insert(int32_t width, int32_t height, FreeRectChoice method)
{
    int32_t score1 = kWorst;
    int32_t score2 = kWorst;
    const Rect node = FindPosition(width, height, method, score1, score2);
    // A height of 0 means no free rectangle was large enough. The caller gets that empty rectangle
    // and the packer's state is unchanged.
    if (node.m_Height == 0)
        return node;
    PlaceRect(node);
    return node;
}

void TexturePacker::InsertAll(Ref<RectList> rects, Ref<RectList> dst, FreeRectChoice method)
{
    // Each round scores all remaining sizes against the current free list and places the best one,
    // so dst ends up in order of placement, not of input. The input list is consumed: what is left
    // in it afterwards did not fit. The two must be different lists, since this clears dst before
    // rects is read.
    dst->Clear();
    while (rects->Count() > 0)
    {
        int32_t bestScore1 = kWorst;
        int32_t bestScore2 = kWorst;
        int32_t bestIndex = -1;
        Rect bestNode = RectCtor(0, 0, 0, 0);
        for (int32_t i = 0; i < rects->Count(); ++i)
        {
            int32_t score1 = kWorst;
            int32_t score2 = kWorst;
            const Rect& size = (*rects)[i];
            const Rect node = FindPosition(Int(size.m_Width), Int(size.m_Height), method, score1, score2);
            // The second score only breaks ties of the first; on a full tie the earlier entry
            // stays. A size that fits nowhere scores kWorst twice and so can never be chosen.
            if (score1 < bestScore1 || (score1 == bestScore1 && score2 < bestScore2))
            {
                bestScore1 = score1;
                bestScore2 = score2;
                bestNode = node;
                bestIndex = i;
            }
        }
        // None of the remaining sizes fits, and free space only shrinks, so further rounds could
        // not help.
        if (bestIndex == -1)
            return;
        PlaceRect(bestNode);
        dst->Add(bestNode);
        rects->RemoveAt(bestIndex);
    }
}

float TexturePacker::Occupancy()
{
    int64_t used = 0;
    // Summed in 64 bits, since areas of large bins can exceed 32. One 64 x 64 rectangle in a 128 x
    // 128 bin gives 0.25.
    for (const Rect& rect : *usedRectangles)
        used += int64_t(Int(rect.m_Width)) * Int(rect.m_Height);
    return float(used) / float(int64_t(binWidth) * binHeight);
}

Rect TexturePacker::FindPosition(int32_t width, int32_t height, FreeRectChoice method, int32_t& score1, int32_t& score2)
{
    Rect best = RectCtor(0, 0, 0, 0);
    int32_t best1 = kWorst;
    int32_t best2 = kWorst;
    int32_t bestContact = -1;
    // One candidate, upright (w x h) or turned; replaces the best only when strictly better.
    auto consider = [&](const Rect& free, int32_t w, int32_t h) {
        // An exact fit passes. From here on both leftovers, dx and dy, are 0 or more.
        if (float(w) > free.m_Width || float(h) > free.m_Height)
            return;
        const int32_t dx = std::abs(Int(free.m_Width) - w);
        const int32_t dy = std::abs(Int(free.m_Height) - h);
        int32_t first = 0;
        int32_t second = 0;
        switch (method)
        {
        // A 90 x 20 size in a 100 x 50 free rectangle leaves dx = 10 and dy = 30: this rule scores
        // (10, 30), the long-side rule (30, 10), and the area rule 5000 - 1800 = 3200 with 10 as
        // tie-breaker.
        case FreeRectChoice::BestShortSideFit:
            first = std::min(dx, dy);
            second = std::max(dx, dy);
            break;
        case FreeRectChoice::BestLongSideFit:
            first = std::max(dx, dy);
            second = std::min(dx, dy);
            break;
        case FreeRectChoice::BestAreaFit:
            first = Int(free.m_Width) * Int(free.m_Height) - w * h;
            second = std::min(dx, dy);
            break;
        case FreeRectChoice::BottomLeftRule:
            // The lowest upper edge wins, then the smallest x.
            first = Int(free.m_YMin) + h;
            second = Int(free.m_XMin);
            break;
        case FreeRectChoice::ContactPointRule:
        {
            const int32_t x = Int(free.m_XMin);
            const int32_t y = Int(free.m_YMin);
            const int32_t contact = ContactPointScore(x, y, w, h);
            // This rule maximises, so it keeps its own best value and returns before the shared
            // comparison below. Starting from -1 lets a position with no contact at all still be
            // accepted.
            if (contact > bestContact)
            {
                bestContact = contact;
                best = RectCtor(float(x), float(y), float(w), float(h));
            }
            return;
        }
        }
        if (first < best1 || (first == best1 && second < best2))
        {
            best1 = first;
            best2 = second;
            best = RectCtor(free.m_XMin, free.m_YMin, float(w), float(h));
        }
    };
    for (const Rect& free : *freeRectangles)
    {
        consider(free, width, height);
        // A turned placement shows only in the result, whose width and height are swapped against
        // the request.
        if (allowRotations)
            consider(free, height, width);
    }
    if (method == FreeRectChoice::ContactPointRule)
    {
        // Larger contact is better: negated, so that smaller is better as for the other rules.
        best1 = -bestContact;
        best2 = kWorst;
    }
    // No candidate was accepted, so the scores are reset for every rule; the contact rule would
    // otherwise report 1, from its initial -1, for a size that does not fit.
    if (best.m_Height == 0)
    {
        best1 = kWorst;
        best2 = kWorst;
    }
    score1 = best1;
    score2 = best2;
    return best;
}

int32_t TexturePacker::ContactPointScore(int32_t x, int32_t y, int32_t width, int32_t height)
{
    int32_t score = 0;
    // Counts the length of the node's edges that lie on the bin's border. In a 100 x 100 bin, a 20
    // x 10 node at (0, 0) gets 10 for its left edge and 20 for its bottom edge, 30 in all. A node
    // spanning the full width still counts its height once.
    if (x == 0 || x + width == binWidth)
        score += height;
    if (y == 0 || y + height == binHeight)
        score += width;
    for (const Rect& used : *usedRectangles)
    {
        const int32_t ux = Int(used.m_XMin);
        const int32_t uy = Int(used.m_YMin);
        const int32_t uw = Int(used.m_Width);
        const int32_t uh = Int(used.m_Height);
        // Neighbours count only along the shared part of the edge: a used rectangle starting at x
        // = 20 with y from 5 to 15 adds 5 to that node's score.
        if (ux == x + width || ux + uw == x)
            score += CommonIntervalLength(uy, uy + uh, y, y + height);
        if (uy == y + height || uy + uh == y)
            score += CommonIntervalLength(ux, ux + uw, x, x + width);
    }
    return score;
}

void TexturePacker::PlaceRect(const Rect& node)
{
    // Parts appended in this pass lie outside the node, so the pass does not visit them.
    int32_t toProcess = freeRectangles->Count();
    // Each free rectangle that overlaps the node is replaced by its remaining parts. Removing
    // entry i moves the next one into its place, so both the index and the count step back.
    for (int32_t i = 0; i < toProcess; ++i)
    {
        if (SplitFreeNode((*freeRectangles)[i], node))
        {
            freeRectangles->RemoveAt(i);
            --i;
            --toProcess;
        }
    }
    // Splitting several overlapping free rectangles can yield parts that lie inside others; they
    // are dropped here so that the list stays small and free of duplicates.
    PruneFreeList();
    usedRectangles->Add(node);
}

// Taken by value: adding parts may move the list's storage.
bool TexturePacker::SplitFreeNode(Rect freeNode, const Rect& usedNode)
{
    const float fx = freeNode.m_XMin;
    const float fy = freeNode.m_YMin;
    const float fw = freeNode.m_Width;
    const float fh = freeNode.m_Height;
    const float ux = usedNode.m_XMin;
    const float uy = usedNode.m_YMin;
    const float uw = usedNode.m_Width;
    const float uh = usedNode.m_Height;
    // Rectangles that only share an edge do not overlap, so the free one stays whole.
    if (ux >= fx + fw || ux + uw <= fx || uy >= fy + fh || uy + uh <= fy)
        return false;
    // Up to four parts remain, each spanning the full width or full height of the free rectangle,
    // so they overlap at the corners. Taking a 30 x 20 node at (0, 0) out of a free 100 x 100
    // leaves (0, 20, 100, 80) here and (30, 0, 70, 100) below.
    if (ux < fx + fw && ux + uw > fx)
    {
        if (uy > fy && uy < fy + fh)
            freeRectangles->Add(RectCtor(fx, fy, fw, uy - fy));
        if (uy + uh < fy + fh)
            freeRectangles->Add(RectCtor(fx, uy + uh, fw, fy + fh - (uy + uh)));
    }
    if (uy < fy + fh && uy + uh > fy)
    {
        if (ux > fx && ux < fx + fw)
            freeRectangles->Add(RectCtor(fx, fy, ux - fx, fh));
        if (ux + uw < fx + fw)
            freeRectangles->Add(RectCtor(ux + uw, fy, fx + fw - (ux + uw), fh));
    }
    return true;
}

void TexturePacker::PruneFreeList()
{
    for (int32_t i = 0; i < freeRectangles->Count(); ++i)
    {
        for (int32_t j = i + 1; j < freeRectangles->Count(); ++j)
        {
            // Of two identical rectangles the earlier goes and the later stays. The break is
            // needed because entry i is now a different rectangle, which has to be compared from
            // the start.
            if (IsContainedIn((*freeRectangles)[i], (*freeRectangles)[j]))
            {
                freeRectangles->RemoveAt(i);
                --i;
                break;
            }
            if (IsContainedIn((*freeRectangles)[j], (*freeRectangles)[i]))
            {
                freeRectangles->RemoveAt(j);
                --j;
            }
        }
    }
}

Ref<TexturePacker::RectArray> TexturePacker::PackTextures(Ref<MirelEngine::Texture2D> atlas, Ref<TextureArray> textures,
                                                          int32_t padding, int32_t maxSize)
{
    const int32_t count = textures->GetLength();
    int64_t area = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!(*textures)[i].IsNull())
            area += int64_t((*textures)[i]->get_width()) * (*textures)[i]->get_height();
    }
    int64_t width = 4;
    int64_t height = 4;
    // Finds the first size whose area could hold the textures, doubling the width first: an area
    // of 100 goes 4 x 4, 8 x 4, 8 x 8, 16 x 8. Padding and shape are not counted, so the packing
    // below may still need a larger one.
    while (width * height < area)
    {
        if (width > height)
            height *= 2;
        else
            width *= 2;
    }
    if (width > maxSize || height > maxSize)
        return nullptr;

    using PackedArray = Mirel::ScriptRuntime::ManagedArray<PackedTexture>;
    Ref<TexturePacker> packer;
    Ref<PackedArray> packed;
    for (;;)
    {
        // A larger atlas starts again from nothing, as positions from the smaller try are
        // discarded. Rotation is off because the pixels are copied upright further down.
        packer = SR::New<TexturePacker>(int32_t(width), int32_t(height), false);
        packed = PackedArray::New(count);
        bool fitted = true;
        for (int32_t i = 0; i < count && fitted; ++i)
        {
            Ref<MirelEngine::Texture2D> texture = (*textures)[i];
            if (texture.IsNull())
                continue;
            const int32_t w = texture->get_width();
            const int32_t h = texture->get_height();
            // Padding is given up only where the texture would not fit with it: first on both
            // sides, then on the width alone, the height alone, and finally none. The flags record
            // which sides got it.
            const struct
            {
                int32_t w, h;
                bool padX, padY;
            } tries[] = {{w + padding, h + padding, true, true},
                         {w + padding, h, true, false},
                         {w, h + padding, false, true},
                         {w, h, false, false}};
            fitted = false;
            for (const auto& size : tries)
            {
                const Rect placed = packer->Insert(size.w, size.h, FreeRectChoice::BestAreaFit);
                if (placed.m_Height != 0)
                {
                    (*packed)[i] = PackedTexture{placed, size.padX, size.padY};
                    fitted = true;
                    break;
                }
            }
        }
        if (fitted)
            break;
        // The shorter side (the width of a square) doubles; where that passes the limit the other
        // side doubles instead, and where both would pass it the textures need a larger atlas than
        // allowed. Packing the bin turned would keep a side over the limit, so it is never done.
        int64_t& shorter = width <= height ? width : height;
        int64_t& longer = width <= height ? height : width;
        if (shorter * 2 <= maxSize)
            shorter *= 2;
        else if (longer * 2 <= maxSize)
            longer *= 2;
        else
            return nullptr;
    }

    const int32_t binW = packer->binWidth;
    const int32_t binH = packer->binHeight;
    // All failures have returned by now, so a null result leaves the atlas as it was.
    atlas->Resize(binW, binH);
    // Fills the whole atlas with the new array's default colour, so padding and unused space do
    // not show earlier content.
    atlas->SetPixels(MirelEngine::Texture2D::ColorArray::New(binW * binH));
    Ref<RectArray> result = RectArray::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<MirelEngine::Texture2D> texture = (*textures)[i];
        // A null texture keeps its index but its result entry is not written, so result[i] still
        // belongs to textures[i].
        if (texture.IsNull())
            continue;
        const PackedTexture& entry = (*packed)[i];
        const int32_t padW = entry.paddedX ? padding : 0;
        const int32_t padH = entry.paddedY ? padding : 0;
        const Rect& rect = entry.rect;
        // Takes the padding off again, leaving the texture's own size, which must match the pixels
        // copied. The result holds fractions of the atlas: a block 32 wide at x = 64 in a 256-wide
        // atlas gets x 0.25 and width 0.125.
        const int32_t blockW = Int(rect.m_Width) - padW;
        const int32_t blockH = Int(rect.m_Height) - padH;
        atlas->SetPixels(Int(rect.m_XMin), Int(rect.m_YMin), blockW, blockH, texture->GetPixels());
        (*result)[i] = RectCtor(rect.m_XMin / float(binW), rect.m_YMin / float(binH), float(blockW) / float(binW),
                                float(blockH) / float(binH));
    }
    atlas->Apply();
    return result;
}

} // namespace Game
