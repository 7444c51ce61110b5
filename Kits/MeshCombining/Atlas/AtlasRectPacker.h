#pragma once

#include "Kits/MeshCombining/MergeLog.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

// Places rectangles of given pixel sizes in one texture atlas: candidate atlas sizes are tried with
// a binary split tree (largest first), the best filled one wins, an atlas over the size limit is
// shrunk proportionally, and the search is repeated with larger minimum sizes when shrinking would
// make a rectangle too small. Answers normalised rectangles in input order. Plain script object;
// the best attempt is kept across calls on the same packer. Main thread.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

class AtlasRectPacker : public System::Object
{
    MIREL_CLASS(AtlasRectPacker, System::Object, "Kits.MeshCombining", "AtlasRectPacker")
    class PackItem;
    class PackRect;
    class PackNode;
    class PackTrial;
    using SizeList = System::Collections::Generic::List<MirelEngine::Vector2>;
    using RectArray = MirelEngine::Texture2D::RectArray;
    using ItemArray = System::TypeArrayOf<PackItem>;
    using ItemList = System::Collections::Generic::List<Ref<PackItem>>;

    MIREL_FIELD(MergeLogLevel, logLevel) = MergeLogLevel::Info;
    MIREL_FIELD(Ref<PackTrial>, bestTrial);
    MIREL_FIELD(bool, powerOfTwoSizes) = true;

    Ref<RectArray> PackRects(const Ref<SizeList>& sizes, int32_t sizeLimit, int32_t padding, int32_t minItemWidth,
                             int32_t minItemHeight, int32_t shrinkWidth, int32_t shrinkHeight, int32_t& atlasWidth,
                             int32_t& atlasHeight, int32_t depth);
    // Minimum sizes and shrink thresholds all 2 × padding + 2.
    Ref<RectArray> PackRects(const Ref<SizeList>& sizes, int32_t sizeLimit, int32_t padding, int32_t& atlasWidth,
                             int32_t& atlasHeight);
    bool TryPack(const Ref<ItemArray>& items, int32_t width, int32_t height, int32_t sizeLimit, Ref<PackTrial>& trial,
                 float totalArea);

    // The packer's own rounding: anything below 2 becomes 2 (unlike the engine's, where 1 stays 1).
    static int32_t NextPowerOfTwo(int32_t x);
    static int32_t NearestPowerOfTwo(int32_t x);
    // Lands exactly on the limit when a step would pass it.
    static int32_t GrowSize(int32_t size, int32_t step, int32_t limit);
    static void MeasureExtent(const Ref<PackNode>& node, int32_t& width, int32_t& height);
    static void CollectPlaced(const Ref<PackNode>& node, const Ref<ItemList>& into);

    // Item orders: each answers -1, 0 or 1.
    static int32_t CompareByArea(const Ref<PackItem>& a, const Ref<PackItem>& b);
    static int32_t CompareByHeight(const Ref<PackItem>& a, const Ref<PackItem>& b);
    static int32_t CompareByWidth(const Ref<PackItem>& a, const Ref<PackItem>& b);
    static int32_t CompareById(const Ref<PackItem>& a, const Ref<PackItem>& b);

    void DrawGizmos();
    static void DrawNodeGizmos(const Ref<PackNode>& node);
    static Ref<MirelEngine::Texture2D> MakeSolidTexture(int32_t width, int32_t height, MirelEngine::Color colour);
    // 32 random sizes packed at Trace level, to see the packer at work.
    Ref<RectArray> SelfCheck();
};

// One rectangle to place: its size with padding and minimums, and its corner once placed.
class AtlasRectPacker::PackItem final : public System::Object
{
    MIREL_NESTED_CLASS(PackItem, System::Object, AtlasRectPacker, "PackItem")
    static Ref<PackItem> Make(int32_t id, int32_t sourceWidth, int32_t sourceHeight, int32_t padding, int32_t minWidth,
                              int32_t minHeight);
    static Ref<PackItem> CopyOf(const Ref<PackItem>& other);
    MIREL_FIELD(int32_t, id) = 0;
    MIREL_FIELD(int32_t, width) = 0;
    MIREL_FIELD(int32_t, height) = 0;
    MIREL_FIELD(int32_t, x) = 0;
    MIREL_FIELD(int32_t, y) = 0;
};

class AtlasRectPacker::PackRect final : public System::Object
{
    MIREL_NESTED_CLASS(PackRect, System::Object, AtlasRectPacker, "PackRect")
    static Ref<PackRect> Make(int32_t x, int32_t y, int32_t width, int32_t height);
    MIREL_FIELD(int32_t, x) = 0;
    MIREL_FIELD(int32_t, y) = 0;
    MIREL_FIELD(int32_t, width) = 0;
    MIREL_FIELD(int32_t, height) = 0;
};

// A node of the split tree: a leaf when either child is missing; an occupied leaf holds an item.
class AtlasRectPacker::PackNode final : public System::Object
{
    MIREL_NESTED_CLASS(PackNode, System::Object, AtlasRectPacker, "PackNode")
    using NodeArray = System::TypeArrayOf<PackNode>;
    static Ref<PackNode> Make(const Ref<PackRect>& bounds);
    MIREL_FIELD(Ref<NodeArray>, children);
    MIREL_FIELD(Ref<PackRect>, bounds);
    MIREL_FIELD(Ref<PackItem>, item);

    bool IsLeaf() { return (*children)[0].IsNull() || (*children)[1].IsNull(); }
    // The node that took the item, or null; `childOrder` is 0 for every caller of the kit.
    Ref<PackNode> Insert(const Ref<PackItem>& item, int32_t childOrder);
};

// One packing attempt: the extent used, its tree, and how well it fills its atlas.
class AtlasRectPacker::PackTrial final : public System::Object
{
    MIREL_NESTED_CLASS(PackTrial, System::Object, AtlasRectPacker, "PackTrial")
    MIREL_FIELD(int32_t, width) = 0;
    MIREL_FIELD(int32_t, height) = 0;
    MIREL_FIELD(Ref<PackNode>, root);
    MIREL_FIELD(bool, withinLimit) = false;
    MIREL_FIELD(float, fillRatio) = 0;
    MIREL_FIELD(float, aspectBalance) = 0;

    void Set(int32_t usedWidth, int32_t usedHeight, const Ref<PackNode>& tree, bool fits, float fill, float balance);
    float Score(bool powerOfTwo);
};

} // namespace Kits::MeshCombining
