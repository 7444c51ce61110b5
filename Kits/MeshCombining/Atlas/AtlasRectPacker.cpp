/*
 * Packs rectangles into one atlas by trying many candidate sizes and keeping the best result.
 * PackRects turns the sizes into padded items, sorts them and has TryPack insert them into a fresh
 * tree of PackNodes for each candidate; PackTrial::Score then ranks the trials that held
 * everything. The winner stays in bestTrial, from which the positions are collected and which the
 * gizmo drawing reads later. If the winner exceeds the size limit its items are scaled down, and
 * if that makes one too small PackRects calls itself with larger minimum sizes. The results are
 * fractions of the atlas, in the order of the input.
 */
#include "Kits/MeshCombining/Atlas/AtlasRectPacker.h"

#include "ScriptAPI/Graphics/Gizmos.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Math/Vector3.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Kits::MeshCombining
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr float kLn2 = 0.6931472f;
// Depths 0 to 10 are packed and depth 11 is refused, so a call makes at most eleven rounds.
constexpr int32_t kMaxRetries = 10;

float Log2(int32_t x) { return float(std::log(double(x))) / kLn2; }

// Raises two to the exponent and cuts the result to an integer, with 2 as the floor: exponent 3
// gives 8, exponent 0 gives 2.
int32_t PowerOfTwoAtLeastTwo(float exponent)
{
    const double value = std::pow(2.0, double(exponent));
    return value < 2.0 ? 2 : int32_t(value);
}

std::string Number(float value) { return std::to_string(value); }
} // namespace

// ---- nested records ----

Ref<AtlasRectPacker::PackItem> AtlasRectPacker::PackItem::Make(int32_t id, int32_t sourceWidth, int32_t sourceHeight,
                                                               int32_t padding, int32_t minWidth, int32_t minHeight)
{
    // The padding is added on both sides before the minimum applies. With padding 1 and minimum 4,
    // a source of 100 x 50 becomes 102 x 52, and one of 1 x 1 becomes 3 x 3 and is then raised to
    // 4 x 4.
    Ref<PackItem> item(SR::New<PackItem>());
    item->id = id;
    item->width = std::max(sourceWidth + 2 * padding, minWidth);
    item->height = std::max(sourceHeight + 2 * padding, minHeight);
    return item;
}

Ref<AtlasRectPacker::PackItem> AtlasRectPacker::PackItem::CopyOf(const Ref<PackItem>& other)
{
    Ref<PackItem> item(SR::New<PackItem>());
    item->id = other->id;
    item->width = other->width;
    item->height = other->height;
    item->x = other->x;
    item->y = other->y;
    return item;
}

Ref<AtlasRectPacker::PackRect> AtlasRectPacker::PackRect::Make(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Ref<PackRect> rect(SR::New<PackRect>());
    rect->x = x;
    rect->y = y;
    rect->width = width;
    rect->height = height;
    return rect;
}

Ref<AtlasRectPacker::PackNode> AtlasRectPacker::PackNode::Make(const Ref<PackRect>& bounds)
{
    Ref<PackNode> node(SR::New<PackNode>());
    node->children = NodeArray::New(2);
    node->bounds = bounds;
    return node;
}

// Places the item in this subtree and returns the node that took it, or null if nothing here can.
// The same childOrder is passed all the way down: with 0, slot 1 gets the piece cut to the item
// and is searched first, and slot 0 gets the remainder.
Ref<AtlasRectPacker::PackNode> AtlasRectPacker::PackNode::Insert(const Ref<PackItem>& item, int32_t childOrder)
{
    const int32_t c = childOrder;
    const int32_t d = 1 - childOrder;
    if (!IsLeaf())
    {
        Ref<PackNode> placed = (*children)[d]->Insert(item, childOrder);
        return placed.IsNull() ? (*children)[c]->Insert(item, childOrder) : placed;
    }
    // A filled leaf is never divided again; null sends the search on to the other branch.
    if (!this->item.IsNull())
        return nullptr;
    const Ref<PackRect>& b = bounds;
    if (b->width < item->width || b->height < item->height)
        return nullptr;
    if (b->width == item->width && b->height == item->height)
    {
        this->item = item;
        return Ref<PackNode>(this);
    }
    // The cut runs across the axis with more space left over, which keeps the larger remainder in
    // one piece. For an item of 30 x 50 in 100 x 60, dw is 70 and dh is 10, so the first cut makes
    // 30 x 60 and 70 x 60. The recursive call cuts the 30 x 60 into 30 x 50 and 30 x 10, and the
    // next one finds an exact match. An exact match was handled above, so neither piece is ever
    // empty.
    const int32_t dw = b->width - item->width;
    const int32_t dh = b->height - item->height;
    if (dh < dw)
    {
        (*children)[d] = Make(PackRect::Make(b->x, b->y, item->width, b->height));
        (*children)[c] = Make(PackRect::Make(b->x + item->width, b->y, b->width - item->width, b->height));
    }
    else
    {
        (*children)[d] = Make(PackRect::Make(b->x, b->y, b->width, item->height));
        (*children)[c] = Make(PackRect::Make(b->x, b->y + item->height, b->width, b->height - item->height));
    }
    return (*children)[d]->Insert(item, childOrder);
}

void AtlasRectPacker::PackTrial::Set(int32_t usedWidth, int32_t usedHeight, const Ref<PackNode>& tree, bool fits,
                                     float fill, float balance)
{
    width = usedWidth;
    height = usedHeight;
    root = tree;
    withinLimit = fits;
    fillRatio = fill;
    aspectBalance = balance;
}

float AtlasRectPacker::PackTrial::Score(bool powerOfTwo)
{
    // With powers of two a fitting trial scores above 2 and an oversized one at most about 1, so
    // fitting decides first. Otherwise fitting is worth only 1 and can be outweighed: fill 0.6 and
    // balance 0.5 within the limit score 2.7, while fill 0.95 and balance 0.9 over the limit score
    // 2.8.
    const float fits = withinLimit ? 1.0f : 0.0f;
    return powerOfTwo ? fillRatio + 2.0f * fits : fits + 2.0f * fillRatio + aspectBalance;
}

// ---- sizes ----

int32_t AtlasRectPacker::NextPowerOfTwo(int32_t x) { return x < 2 ? 2 : PowerOfTwoAtLeastTwo(std::ceil(Log2(x))); }

// Rounds the exponent, not the value, so the switch lies near 90.5 between 64 and 128: 90 gives
// 64, but 91 gives 128 although 64 is closer to it.
int32_t AtlasRectPacker::NearestPowerOfTwo(int32_t x)
{
    return x < 2 ? 2 : PowerOfTwoAtLeastTwo(std::nearbyint(Log2(x)));
}

// Stops once exactly at the limit when a step would jump over it, so the largest allowed size is
// also tried. With step 150 and limit 4096, 4000 goes to 4096 and then on to 4246.
int32_t AtlasRectPacker::GrowSize(int32_t size, int32_t step, int32_t limit)
{
    return (size < limit && limit < size + step) ? limit : size + step;
}

// Widens the caller's width and height to the far edges of the placed items, so both must start at
// zero. Free space beyond the last item does not count.
void AtlasRectPacker::MeasureExtent(const Ref<PackNode>& node, int32_t& width, int32_t& height)
{
    if (node.IsNull())
        return;
    if (!node->item.IsNull())
    {
        width = std::max(width, node->bounds->x + node->item->width);
        height = std::max(height, node->bounds->y + node->item->height);
    }
    MeasureExtent((*node->children)[0], width, height);
    MeasureExtent((*node->children)[1], width, height);
}

// Copies each node's position into its item. All trials share the same item objects and keep
// positions only in their own trees, so this must run on the winning tree before any item's x or y
// is read.
void AtlasRectPacker::CollectPlaced(const Ref<PackNode>& node, const Ref<ItemList>& into)
{
    if (node.IsNull())
        return;
    if (!node->item.IsNull())
    {
        node->item->x = node->bounds->x;
        node->item->y = node->bounds->y;
        into->Add(node->item);
    }
    CollectPlaced((*node->children)[0], into);
    CollectPlaced((*node->children)[1], into);
}

namespace
{
// Gives -1 when a is the larger, which makes a sort that tests for a negative result put large
// keys first.
template <class Key>
int32_t Descending(Key a, Key b) { return a > b ? -1 : (a < b ? 1 : 0); }
} // namespace

int32_t AtlasRectPacker::CompareByArea(const Ref<PackItem>& a, const Ref<PackItem>& b)
{
    // The product is taken in 64 bits because 50000 x 50000 is already beyond a 32-bit integer.
    return Descending(int64_t(a->width) * a->height, int64_t(b->width) * b->height);
}
int32_t AtlasRectPacker::CompareByHeight(const Ref<PackItem>& a, const Ref<PackItem>& b)
{
    return Descending(a->height, b->height);
}
int32_t AtlasRectPacker::CompareByWidth(const Ref<PackItem>& a, const Ref<PackItem>& b)
{
    return Descending(a->width, b->width);
}
// Negated to sort upwards; the ids are input indices, so this restores the order of the input.
int32_t AtlasRectPacker::CompareById(const Ref<PackItem>& a, const Ref<PackItem>& b) { return -Descending(a->id, b->id); }

// ---- packing ----

bool AtlasRectPacker::TryPack(const Ref<ItemArray>& items, int32_t width, int32_t height, int32_t sizeLimit,
                              Ref<PackTrial>& trial, float totalArea)
{
    if (items.IsNull() || items->GetLength() == 0)
    {
        MergeLog::ReportError(std::string("There are no rectangles to pack into the atlas"));
        return false;
    }
    // Every candidate gets its own tree. The first item without room ends the attempt, and the
    // trial is then left unfilled.
    Ref<PackNode> root = PackNode::Make(PackRect::Make(0, 0, width, height));
    for (const Ref<PackItem>& item : *items)
        if (root->Insert(item, 0).IsNull())
            return false;
    int32_t uw = 0;
    int32_t uh = 0;
    MeasureExtent(root, uw, uh);
    float waste;
    float balance;
    // Rates the atlas that would really be made, with sides rounded up and neither less than half
    // the other: a used area of 900 x 200 under a limit of 4096 counts as 1024 x 512. A side over
    // the limit is held at the limit, so its excess is multiplied back in; otherwise oversized
    // layouts would look better filled than they are.
    if (powerOfTwoSizes)
    {
        int32_t a = std::min(NextPowerOfTwo(uw), sizeLimit);
        int32_t b = std::min(NextPowerOfTwo(uh), sizeLimit);
        if (b < a / 2)
            b = a / 2;
        if (a < b / 2)
            a = b / 2;
        const float t = float(b) * float(a) * std::max(1.0f, float(uw) / float(sizeLimit)) *
                        std::max(1.0f, float(uh) / float(sizeLimit));
        waste = (t - totalArea) / t;
        balance = 1.0f;
    }
    else
    {
        // Without powers of two the used box itself is rated, and the balance is its short side
        // over its long one, 0.5 for 300 x 600.
        const float t = float(uw) * float(uh);
        waste = (t - totalArea) / t;
        balance = uw < uh ? float(uw) / float(uh) : float(uh) / float(uw);
    }
    const bool fits = sizeLimit >= uw && sizeLimit >= uh;
    trial->Set(uw, uh, root, fits, 1.0f - waste, balance);
    if (logLevel >= MergeLogLevel::Debug)
        MergeLog::ReportDebug("Packed into " + std::to_string(uw) + " x " + std::to_string(uh) + ", fill " +
                              Number(trial->fillRatio) + ", aspect " + Number(balance) +
                              (fits ? ", within the limit" : ", over the limit"));
    return true;
}

Ref<AtlasRectPacker::RectArray> AtlasRectPacker::PackRects(const Ref<SizeList>& sizes, int32_t sizeLimit,
                                                           int32_t padding, int32_t& atlasWidth, int32_t& atlasHeight)
{
    // Leaves at least two pixels inside the padding: with padding 1 the smallest item is 4 x 4.
    const int32_t least = 2 * padding + 2;
    return PackRects(sizes, sizeLimit, padding, least, least, least, least, atlasWidth, atlasHeight, 0);
}

Ref<AtlasRectPacker::RectArray> AtlasRectPacker::PackRects(const Ref<SizeList>& sizes, int32_t sizeLimit,
                                                           int32_t padding, int32_t minItemWidth, int32_t minItemHeight,
                                                           int32_t shrinkWidth, int32_t shrinkHeight, int32_t& atlasWidth,
                                                           int32_t& atlasHeight, int32_t depth)
{
    if (logLevel >= MergeLogLevel::Debug)
        MergeLog::PlainLog("Packing " + std::to_string(sizes->Count()) + " rectangles: limit " +
                           std::to_string(sizeLimit) + ", padding " + std::to_string(padding) + ", minimum " +
                           std::to_string(minItemWidth) + " x " + std::to_string(minItemHeight) + ", shrink threshold " +
                           std::to_string(shrinkWidth) + " x " + std::to_string(shrinkHeight) + ", depth " +
                           std::to_string(depth));
    if (depth > kMaxRetries)
    {
        MergeLog::ReportError(std::string("The atlas packing was retried too often; no atlas is made"));
        atlasWidth = atlasHeight = 0;
        return RectArray::New(0);
    }

    const int32_t count = sizes->Count();
    Ref<ItemArray> items = ItemArray::New(count);
    float area = 0;
    int32_t maxW = 0;
    int32_t maxH = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const ME::Vector2 size = (*sizes)[i];
        // The index becomes the id that later ties the item to its source size. Fractions of a
        // pixel in the size are dropped.
        Ref<PackItem> item = PackItem::Make(i, int32_t(size.x), int32_t(size.y), padding, minItemWidth, minItemHeight);
        (*items)[i] = item;
        area += float(item->width) * float(item->height);
        maxW = std::max(maxW, item->width);
        maxH = std::max(maxH, item->height);
    }

    // Tall items go in height first, wide ones width first, the rest largest area first.
    const float ratio = maxW == 0 ? 0.0f : float(maxH) / float(maxW);
    int32_t (*order)(const Ref<PackItem>&, const Ref<PackItem>&) = &CompareByArea;
    const char* orderName = "area";
    if (ratio > 2.0f)
        order = &CompareByHeight, orderName = "height";
    else if (ratio < 0.5f)
        order = &CompareByWidth, orderName = "width";
    if (logLevel >= MergeLogLevel::Debug)
        MergeLog::ReportDebug(std::string("Ordering the rectangles by ") + orderName);
    // A stable sort keeps equal items in input order, so the same input gives the same layout.
    std::stable_sort(items->begin(), items->end(),
                     [order](const Ref<PackItem>& a, const Ref<PackItem>& b) { return order(a, b) < 0; });

    // The side of a square holding the total padded area, 1000 for an area of 1000000. The search
    // starts around it.
    const int32_t s = int32_t(std::sqrt(area));
    int32_t startW;
    int32_t startH;
    if (powerOfTwoSizes)
        startW = startH = NearestPowerOfTwo(s);
    else
    {
        // A square narrower than the widest item or lower than the highest one can never work, so
        // that side starts at the item's size and the other at what the area still needs. With
        // area 10000 and an item 400 wide, the start is 400 wide and 25 high, or higher if an item
        // demands it.
        startW = startH = s;
        if (s < maxW)
        {
            startH = std::max(int32_t(std::ceil(area / float(maxW))), maxH);
            startW = maxW;
        }
        if (s < maxH)
        {
            startW = std::max(int32_t(std::ceil(area / float(maxH))), maxW);
            startH = maxH;
        }
    }
    if (startW == 0)
        startW = 1;
    if (startH == 0)
        startH = 1;
    // Steps are 15 percent of the start size but at least 1, as a start of 5 would otherwise give
    // a step of 0 and the candidate would never grow.
    const int32_t stepW = std::max(1, int32_t(float(startW) * 0.15f));
    const int32_t stepH = std::max(1, int32_t(float(startH) * 0.15f));
    // Ends the search at a thousand times the square's side; 64 bits keep the product from
    // overflowing.
    const int64_t bound = int64_t(s) * 1000;

    // For each height the width grows until the items first fit, which yields one trial per
    // height, from low and wide to higher and narrower. Once a height works at the starting width
    // with no failed try, greater heights could gain nothing in width and the search ends.
    for (int32_t h = startH; h < bound;)
    {
        int32_t tries = 0;
        for (int32_t w = startW; w < bound;)
        {
            Ref<PackTrial> trial(SR::New<PackTrial>());
            if (logLevel == MergeLogLevel::Trace)
                MergeLog::PlainLog("Trying " + std::to_string(w) + " x " + std::to_string(h));
            if (TryPack(items, w, h, sizeLimit, trial, area))
            {
                // Only a strictly better score replaces the best, so on a tie the lower candidate
                // tried earlier stays.
                if (bestTrial.IsNull() || trial->Score(powerOfTwoSizes) > bestTrial->Score(powerOfTwoSizes))
                    bestTrial = trial;
                break;
            }
            // Powers of two double up to the limit; from there on both modes grow by the fixed
            // step.
            w = (powerOfTwoSizes && w < sizeLimit) ? w * 2 : GrowSize(w, stepW, sizeLimit);
            if (logLevel >= MergeLogLevel::Debug)
                MergeLog::ReportDebug("Widening the candidate to " + std::to_string(w));
            ++tries;
        }
        h = (powerOfTwoSizes && h < sizeLimit) ? h * 2 : GrowSize(h, stepH, sizeLimit);
        if (logLevel >= MergeLogLevel::Debug)
            MergeLog::ReportDebug("Raising the candidate to " + std::to_string(h));
        if (tries == 0)
            break;
    }

    // An empty size list also ends here on a new packer: its area is 0, so the bound is 0 and the
    // loops never run.
    if (bestTrial.IsNull())
    {
        MergeLog::ReportError(std::string("No atlas size holds the rectangles; no atlas is made"));
        atlasWidth = atlasHeight = 0;
        return RectArray::New(0);
    }

    if (powerOfTwoSizes)
    {
        // Must follow the same rounding and half-side rule as TryPack, or the trial would have
        // been scored for a different atlas than the one returned.
        atlasWidth = std::min(NextPowerOfTwo(bestTrial->width), sizeLimit);
        atlasHeight = std::min(NextPowerOfTwo(bestTrial->height), sizeLimit);
        if (atlasHeight < atlasWidth / 2)
            atlasHeight = atlasWidth / 2;
        if (atlasWidth < atlasHeight / 2)
            atlasWidth = atlasHeight / 2;
    }
    else
    {
        atlasWidth = bestTrial->width;
        atlasHeight = bestTrial->height;
    }
    if (logLevel >= MergeLogLevel::Debug)
        MergeLog::ReportDebug("Atlas size " + std::to_string(atlasWidth) + " x " + std::to_string(atlasHeight));

    Ref<ItemList> placed(ItemList::New());
    CollectPlaced(bestTrial->root, placed);
    std::stable_sort(placed->begin(), placed->end(),
                     [](const Ref<PackItem>& a, const Ref<PackItem>& b) { return CompareById(a, b) < 0; });
    // TryPack accepts only trees that took every item, so the two counts should agree.
    if (placed->Count() != count)
        MergeLog::ReportError("Placed " + std::to_string(placed->Count()) + " of " + std::to_string(count) +
                              " rectangles in the atlas");

    bool retry = false;
    int32_t minW = minItemWidth;
    int32_t minH = minItemHeight;
    if (bestTrial->width > sizeLimit)
    {
        const float j = float(sizeLimit) / float(bestTrial->width);
        if (logLevel >= MergeLogLevel::Warning)
            MergeLog::ReportWarning("The atlas is wider than the limit; shrinking the rectangles by " + Number(j));
        for (const Ref<PackItem>& item : *placed)
        {
            // The threshold stays fixed through all rounds while the minimum grows. With limit
            // 4096 and a used width of 5000, j is 0.8192; an item 4 wide would shrink to about
            // 3.3, below a threshold of 4, so the minimum becomes 4 / 0.8192 rounded up, which is
            // 5.
            if (float(shrinkWidth) > j * float(item->width))
            {
                minW = int32_t(std::ceil(float(minItemWidth) / j));
                retry = true;
                if (logLevel >= MergeLogLevel::Debug)
                    MergeLog::ReportDebug("A rectangle would become too narrow; packing again");
            }
            // Both edges are scaled and cut to integers, and the width is their difference, so
            // neighbours still meet without overlap. At j 0.8192 an item from 1000 to 1500 comes
            // to lie from 819 to 1228, and one that began at 1500 now begins at 1228.
            const int32_t x0 = int32_t(j * float(item->x));
            item->width = int32_t(j * float(item->x + item->width)) - x0;
            item->x = x0;
        }
        atlasWidth = sizeLimit;
    }
    if (bestTrial->height > sizeLimit)
    {
        // The height has its own factor, so a layout that is only too high is squeezed in that
        // direction alone.
        const float j = float(sizeLimit) / float(bestTrial->height);
        if (logLevel >= MergeLogLevel::Warning)
            MergeLog::ReportWarning("The atlas is higher than the limit; shrinking the rectangles by " + Number(j));
        for (const Ref<PackItem>& item : *placed)
        {
            if (float(shrinkHeight) > j * float(item->height))
            {
                minH = int32_t(std::ceil(float(minItemHeight) / j));
                retry = true;
                if (logLevel >= MergeLogLevel::Debug)
                    MergeLog::ReportDebug("A rectangle would become too low; packing again");
            }
            const int32_t y0 = int32_t(j * float(item->y));
            item->height = int32_t(j * float(item->y + item->height)) - y0;
            item->y = y0;
        }
        atlasHeight = sizeLimit;
    }
    if (retry)
    {
        if (logLevel >= MergeLogLevel::Debug)
            MergeLog::ReportDebug(std::string("Packing again with larger minimum sizes"));
        // Without this reset the oversized trial of this round would compete with those of the
        // next. The next round starts from the original sizes, so the items scaled above are
        // discarded.
        bestTrial = nullptr;
        return PackRects(sizes, sizeLimit, padding, minW, minH, shrinkWidth, shrinkHeight, atlasWidth, atlasHeight,
                         depth + 1);
    }

    const float W = float(atlasWidth);
    const float H = float(atlasHeight);
    const float p = float(padding);
    Ref<RectArray> rects = RectArray::New(placed->Count());
    for (int32_t i = 0; i < placed->Count(); ++i)
    {
        // The padding is taken off again, so the rectangle covers only the inner part of the item.
        // An item 102 wide at x 0 with padding 1 in an atlas of 1024 gives x 1/1024 and width
        // 100/1024.
        const Ref<PackItem>& item = (*placed)[i];
        (*rects)[i] = ME::RectCtor((float(item->x) + p) / W, (float(item->y) + p) / H,
                               float(item->width) / W - 2.0f * p / W, float(item->height) / H - 2.0f * p / H);
        if (logLevel >= MergeLogLevel::Debug)
            MergeLog::ReportDebug("Rectangle " + std::to_string(i) + " (item " + std::to_string(item->id) + ") at " +
                                  std::to_string(item->x) + ", " + std::to_string(item->y) + " size " +
                                  std::to_string(item->width) + " x " + std::to_string(item->height) + " padding " +
                                  std::to_string(padding));
    }
    if (logLevel >= MergeLogLevel::Debug)
        MergeLog::ReportDebug(std::string("Packing done"));
    return rects;
}

// ---- display and checks ----

void AtlasRectPacker::DrawNodeGizmos(const Ref<PackNode>& node)
{
    // The y values are negated, so the atlas is drawn downwards from the origin. A node's outline
    // uses the colour set by its parent before the call, red for slot 0 and green for slot 1; the
    // root takes whatever colour is current.
    const Ref<PackRect>& b = node->bounds;
    ME::Gizmos::DrawWireCube(ME::Vector3{float(b->x) + float(b->width) / 2, -float(b->y) - float(b->height) / 2, 0},
                             ME::Vector3{float(b->width), float(b->height), 0});
    if (!node->item.IsNull())
    {
        ME::Gizmos::set_color(ME::Color{0, 0, 1, 1});
        // The position comes from the node but the size from the item, so after scaling to the
        // limit the blue fill is smaller than its outline.
        const Ref<PackItem>& item = node->item;
        ME::Gizmos::DrawCube(
            ME::Vector3{float(b->x) + float(item->width) / 2, -float(b->y) - float(item->height) / 2, 0},
            ME::Vector3{float(item->width), float(item->height), 0});
    }
    if (!(*node->children)[0].IsNull())
    {
        ME::Gizmos::set_color(ME::Color{1, 0, 0, 1});
        DrawNodeGizmos((*node->children)[0]);
    }
    if (!(*node->children)[1].IsNull())
    {
        ME::Gizmos::set_color(ME::Color{0, 1, 0, 1});
        DrawNodeGizmos((*node->children)[1]);
    }
}

// Draws nothing until a packing has left a best trial.
void AtlasRectPacker::DrawGizmos()
{
    if (!bestTrial.IsNull())
        DrawNodeGizmos(bestTrial->root);
}

Ref<ME::Texture2D> AtlasRectPacker::MakeSolidTexture(int32_t width, int32_t height, ME::Color colour)
{
    Ref<ME::Texture2D> texture(SR::New<ME::Texture2D>(width, height));
    Ref<ME::Texture2D::ColorArray> pixels = ME::Texture2D::ColorArray::New(width * height);
    std::fill(pixels->begin(), pixels->end(), colour);
    texture->SetPixels(pixels);
    texture->Apply();
    return texture;
}

// Packs 32 random, mostly tall rectangles and leaves the packer in power-of-two mode with trace
// logging. At an average of about 1086 x 5430 they cover roughly eleven times the 4096 x 4096
// limit, so the scaling steps are normally exercised too.
Ref<AtlasRectPacker::RectArray> AtlasRectPacker::SelfCheck()
{
    Ref<SizeList> sizes(SizeList::New());
    for (int32_t i = 0; i < 32; ++i)
        sizes->Add(ME::Vector2{float(ME::Random::Range(126, 2046)), float(5 * ME::Random::Range(126, 2046))});
    powerOfTwoSizes = true;
    logLevel = MergeLogLevel::Trace;
    int32_t width = 0;
    int32_t height = 0;
    return PackRects(sizes, 4096, 1, 4, 4, 4, 4, width, height, 0);
}

} // namespace Kits::MeshCombining
