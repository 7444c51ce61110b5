#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Math/Rect.h"

#include <cstdint>

// A maximal-rectangles bin packer, and the packing of textures into one atlas with it. The bin
// keeps its maximal free rectangles: each placement picks a free rectangle by one of five rules,
// splits every free rectangle the placed one overlaps and drops free rectangles that lie inside
// others. PackTextures grows the atlas from 4 x 4 until the textures fit (best area fit, never
// turned), copies each texture in and gives each one's rectangle as fractions of the atlas; y = 0
// is the bottom row. Main thread (the texture calls).
namespace Game
{
using Mirel::ScriptRuntime::Ref;

enum class FreeRectChoice : int32_t
{
    BestShortSideFit = 0,
    BestLongSideFit = 1,
    BestAreaFit = 2,
    BottomLeftRule = 3,
    ContactPointRule = 4,
};
MIREL_ENUM(FreeRectChoice, "Game", "FreeRectChoice")
MIREL_ENUM_VALUES(FreeRectChoice, {"BestShortSideFit", FreeRectChoice::BestShortSideFit},
                  {"BestLongSideFit", FreeRectChoice::BestLongSideFit}, {"BestAreaFit", FreeRectChoice::BestAreaFit},
                  {"BottomLeftRule", FreeRectChoice::BottomLeftRule},
                  {"ContactPointRule", FreeRectChoice::ContactPointRule})

// One texture's place in the bin, padding included, and which sides were padded.
struct PackedTexture
{
    MIREL_VALUE_TYPE(PackedTexture, "Game", "PackedTexture")
    MIREL_FIELD(MirelEngine::Rect, rect);
    MIREL_FIELD(bool, paddedX);
    MIREL_FIELD(bool, paddedY);
};

class TexturePacker final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TexturePacker, System::Object, "Game", "TexturePacker")
    using RectList = System::Collections::Generic::List<MirelEngine::Rect>;
    using RectArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Rect>;
    using TextureArray = Mirel::ScriptRuntime::ManagedArray<Ref<MirelEngine::Texture2D>>;

    TexturePacker() = default;
    TexturePacker(int32_t width, int32_t height, bool rotations);

    MIREL_FIELD(int32_t, binWidth) = 0;
    MIREL_FIELD(int32_t, binHeight) = 0;
    MIREL_FIELD(bool, allowRotations) = false;
    // Placed so far, in placement order; and the maximal free rectangles.
    MIREL_FIELD(Ref<RectList>, usedRectangles);
    MIREL_FIELD(Ref<RectList>, freeRectangles);

    // An empty bin: one free rectangle over all of it.
    void Init(int32_t width, int32_t height, bool rotations);
    // The placed rectangle; one of height 0, the bin unchanged, when it fits nowhere.
    MirelEngine::Rect Insert(int32_t width, int32_t height, FreeRectChoice method);
    // Places the sizes best first (ties: the earlier), each into dst as placed and out of rects;
    // stops when none of the rest fits anywhere.
    void InsertAll(Ref<RectList> rects, Ref<RectList> dst, FreeRectChoice method);
    // The placed area over the bin's.
    float Occupancy();
    MIREL_METHOD(Init)
    MIREL_METHOD(Insert)
    MIREL_METHOD(InsertAll)
    MIREL_METHOD(Occupancy)

    // Resizes the atlas to the smallest power-of-two bin the textures fit in (padding pixels right
    // of and above each), clears it, copies every texture in and applies it; one rectangle per
    // texture (a zero one for a null entry), or null, the atlas untouched, when the bin would need
    // a side above maxSize.
    static Ref<RectArray> PackTextures(Ref<MirelEngine::Texture2D> atlas, Ref<TextureArray> textures, int32_t padding,
                                       int32_t maxSize);
    MIREL_METHOD(PackTextures)

private:
    // The best position by the rule, with its two scores (smaller is better; the contact rule's
    // first score negated); height 0 and both scores the largest int32 when nothing fits.
    MirelEngine::Rect FindPosition(int32_t width, int32_t height, FreeRectChoice method, int32_t& score1,
                                   int32_t& score2);
    int32_t ContactPointScore(int32_t x, int32_t y, int32_t width, int32_t height);
    void PlaceRect(const MirelEngine::Rect& node);
    bool SplitFreeNode(MirelEngine::Rect freeNode, const MirelEngine::Rect& usedNode);
    void PruneFreeList();
};

} // namespace Game
