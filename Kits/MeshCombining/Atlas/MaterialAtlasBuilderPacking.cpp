/*
 * Turns a list of texture sets into one atlas per texture property, plus a map from each source
 * material to its rectangle. AssembleAtlases drives the work: it hands the sets to one of three
 * packing modes, then sets the target material's constants and fills the result. The packers read
 * the sizes and flags that PlanTargetSizes writes, so planning has to come first. Rectangles are
 * fractions of the atlas, indexed by set and shared by the properties. Temporary textures gather
 * in scratchTextures, which FinishProperty empties after each property, so a finished atlas must
 * stay out of that list. A single set skips packing, and its own textures serve as the atlases.
 */
#include "Kits/MeshCombining/Atlas/AtlasRectPacker.h"
#include "Kits/MeshCombining/Atlas/MaterialAtlasBuilder.h"
#include "Kits/MeshCombining/Atlas/RenderedAtlasPass.h"
#include "Kits/MeshCombining/MergeUtil.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Mathf.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

// Size planning, the tiling bake, the packing modes and the assembly of a build.
namespace Kits::MeshCombining
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
using Text = Ref<System::String>;
Text T(const std::string& text) { return System::String::New(text.c_str()); }
std::string Name(const Ref<ME::Object>& object) { return MergeUtil::NameOf(object); }
std::string NameOf(const Ref<ME::Texture2D>& texture) { return Name(Ref<ME::Object>(texture.Get())); }
// std::to_string prints six decimals, so a scale of 1.0000001 shows as 1.000000 in a log although
// Exactly treats it as tiled.
std::string VectorText(ME::Vector2 v) { return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")"; }
// Compares without a tolerance: a scale of 0.9999 counts as tiling and sends the texture through
// the bake.
bool Exactly(ME::Vector2 v, float x, float y) { return v.x == x && v.y == y; }

// Gives whole milliseconds, cut rather than rounded, so a step of 0.9 ms reads as 0. The steady
// clock keeps the difference valid when the system time is changed meanwhile.
std::string ElapsedMs(std::chrono::steady_clock::time_point start)
{
    return std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Callers may pass a null callback; every progress report of the build goes through here so that
// they need no check of their own.
void Progress(const Ref<AtlasProgressCallback>& progress, const std::string& message, float value)
{
    if (!progress.IsNull())
        progress->Invoke(T(message), value);
}
} // namespace

// ---- size planning and the tiling bake ----

ME::Vector2 MaterialAtlasBuilder::ScaledSourceSize(const Ref<AtlasSourceEntry>& e)
{
    const float width = float(e->texture->get_width());
    const float height = float(e->texture->get_height());
    // With nothing to bake, the texture keeps its own size even above tilingSizeLimit: the limit
    // applies to tiled textures only. The uv range counts only while bakeOutOfRangeUvs is set.
    if (Exactly(e->materialOffset, 0, 0) && Exactly(e->materialScale, 1, 1) &&
        (!bakeOutOfRangeUvs || (Exactly(e->uvRangeOffset, 0, 0) && Exactly(e->uvRangeScale, 1, 1))))
        return ME::Vector2{width, height};
    if (logLevel >= MergeLogLevel::Debug)
        MergeLog::ReportWarning("The texture " + NameOf(e->texture) + " is tiled: uv range at " +
                                VectorText(e->uvRangeOffset) + " size " + VectorText(e->uvRangeScale));
    // Each repeat adds a full copy of the source. A 512 pixel width with a material scale of 2 and
    // a uv range of 3 asks for 512 * 2 * 3 = 3072 pixels.
    float w = width * e->materialScale.x;
    float h = height * e->materialScale.y;
    if (bakeOutOfRangeUvs)
    {
        w *= e->uvRangeScale.x;
        h *= e->uvRangeScale.y;
    }
    // The lower bound is applied last, so a tiny or negative scale still gives a side of at least
    // 1 pixel. With a limit of 1024, the 3072 above becomes 1024 and the repeats lose detail. Each
    // side is clamped by itself, so the aspect ratio may change.
    w = std::max(std::min(w, float(tilingSizeLimit)), 1.0f);
    h = std::max(std::min(h, float(tilingSizeLimit)), 1.0f);
    return ME::Vector2{w, h};
}

// Returns the source itself when there is nothing to bake, otherwise a scratch texture with the
// repeats drawn out. Callers must not write to or destroy the result as if it were always a copy.
Ref<ME::Texture2D> MaterialAtlasBuilder::BakeTilingIntoTexture(const Ref<AtlasSourceEntry>& e)
{
    // This is the same test as in ScaledSourceSize and has to stay in step with it: if only one of
    // them changed, the planned size and the texture returned here would no longer agree.
    if (Exactly(e->materialOffset, 0, 0) && Exactly(e->materialScale, 1, 1) &&
        (!bakeOutOfRangeUvs || (Exactly(e->uvRangeOffset, 0, 0) && Exactly(e->uvRangeScale, 1, 1))))
        return e->texture;
    const ME::Vector2 size = ScaledSourceSize(e);
    if (logLevel >= MergeLogLevel::Debug)
        MergeLog::ReportWarning("Baking the tiling of " + NameOf(e->texture) + ": uv range at " +
                                VectorText(e->uvRangeOffset) + " size " + VectorText(e->uvRangeScale));
    ME::Vector2 scale = e->materialScale;
    ME::Vector2 offset = e->materialOffset;
    if (bakeOutOfRangeUvs)
    {
        // Scales multiply because the uv range is itself repeated by the material: a range of 3
        // under a material scale of 2 crosses the source 6 times.
        scale = ME::Vector2{scale.x * e->uvRangeScale.x, scale.y * e->uvRangeScale.y};
        offset = ME::Vector2{offset.x + e->uvRangeOffset.x, offset.y + e->uvRangeOffset.y};
    }
    // The texture joins the scratch list, so it lives only until the next DestroyScratchTextures.
    // The casts cut a fractional size, while the sampling below still divides by the uncut one.
    Ref<ME::Texture2D> t = NewScratchTexture(int32_t(size.x), int32_t(size.y), ME::TextureFormat::ARGB32, true);
    // Pixel i samples at offset + scale * i / size. With scale 2, offset 0 and a width of 1024,
    // pixel 256 reads u = 0.5 and pixel 512 reads u = 1, where the second repeat starts.
    for (int32_t i = 0; i < t->get_width(); ++i)
        for (int32_t j = 0; j < t->get_height(); ++j)
            t->SetPixel(i, j,
                        e->texture->GetPixelBilinear(offset.x + scale.x * float(i) / size.x,
                                                     offset.y + scale.y * float(j) / size.y));
    t->Apply();
    return t;
}

// Writes a target size into each set and a flag for each property that needs no atlas, then
// returns the padding to pack with. One size per set serves all its properties, because they share
// the set's rectangle.
int32_t MaterialAtlasBuilder::PlanTargetSizes(const Ref<SetList>& sets, const Ref<PropertyList>& properties,
                                              const Ref<FlagArray>& sameColorOnly)
{
    const auto start = std::chrono::steady_clock::now();
    int32_t padding = paddingPixels;
    // A lone set is not packed, so it needs no border. Its target sizes are left as they were, and
    // UseSourcesDirectly does not read them.
    if (sets->Count() == 1)
    {
        padding = 0;
        if (logLevel >= MergeLogLevel::Info)
            MergeLog::ReportInfo(std::string("One texture set only: its textures are used as they are"));
    }
    else
    {
        if (sameColorOnly->GetLength() != properties->Count())
            MergeLog::ReportError(std::string("The same-colour flags do not match the atlas properties"));
        for (int32_t n = 0; n < sets->Count(); ++n)
        {
            const Ref<MaterialTextureSet> s = (*sets)[n];
            if (logLevel >= MergeLogLevel::Debug)
                MergeLog::ReportDebug("Planning set " + std::to_string(n) + " of " + std::to_string(sets->Count()));
            // A set without a live texture keeps this 1 x 1 size, which is enough room for a flat
            // colour and gives the packer a size above zero.
            s->targetWidth = 1;
            s->targetHeight = 1;
            if (s->entries->GetLength() != properties->Count())
                MergeLog::ReportError("Set " + std::to_string(n) + " has " + std::to_string(s->entries->GetLength()) +
                                      " entries for " + std::to_string(properties->Count()) + " properties");
            int32_t w = 1;
            int32_t h = 1;
            for (const Ref<AtlasSourceEntry>& e : *s->entries)
            {
                if (!Exactly(e->materialScale, 1, 1) && logLevel >= MergeLogLevel::Warning)
                    MergeLog::ReportWarning("The texture " + NameOf(e->texture) + " is tiled by " +
                                            VectorText(e->materialScale) + "; its tiling is baked, at most " +
                                            std::to_string(tilingSizeLimit) + " pixels a side");
                if (!Exactly(e->uvRangeScale, 1, 1) && bakeOutOfRangeUvs && logLevel >= MergeLogLevel::Warning)
                    MergeLog::ReportWarning("The uvs over " + NameOf(e->texture) + " span " +
                                            VectorText(e->uvRangeScale) + "; the range is baked, at most " +
                                            std::to_string(tilingSizeLimit) + " pixels a side");
                // Entries without a live texture have no size of their own and do not influence
                // the plan; they follow the size that the other entries decide.
                if (ME::IsAlive(Ref<ME::Object>(e->texture.Get())))
                {
                    const ME::Vector2 size = ScaledSourceSize(e);
                    // The largest area wins, and width and height are taken together from that one
                    // texture. Of 1024 x 64 and 64 x 512 the first wins (65536 against 32768
                    // pixels), so the set is planned at 1024 x 64 and not at 1024 x 512. On equal
                    // areas the earlier entry stays. The 64-bit product keeps large sizes from
                    // overflowing.
                    if (int64_t(size.x * size.y) > int64_t(w) * h)
                    {
                        if (logLevel == MergeLogLevel::Trace)
                            MergeLog::PlainLog("The texture " + NameOf(e->texture) + " of " + VectorText(size) +
                                               " replaces " + std::to_string(w) + " x " + std::to_string(h));
                        w = int32_t(size.x);
                        h = int32_t(size.y);
                    }
                }
            }
            // A power-of-two source keeps a power-of-two footprint once padding goes round it.
            if (shrinkPowerOfTwoSources)
            {
                // The sides are tested separately: with a padding of 4, a set of 512 x 300 becomes
                // 504 x 300, and 504 plus two borders of 4 fills 512 again.
                if (IsExactPowerOfTwo(w))
                    w -= 2 * padding;
                if (IsExactPowerOfTwo(h))
                    h -= 2 * padding;
                // The subtraction can go to zero or below: a width of 4 with a padding of 4 gives
                // -4, which is raised to 1 here.
                w = std::max(w, 1);
                h = std::max(h, 1);
            }
            if (logLevel == MergeLogLevel::Trace)
                MergeLog::PlainLog("Set " + std::to_string(n) + " is planned at " + std::to_string(w) + " x " +
                                   std::to_string(h));
            s->targetWidth = w;
            s->targetHeight = h;
        }
    }
    // Runs for a single set too. A flag ends up true only if no set has a live texture for the
    // property and all their fill colours are equal. The loop stops at the shorter of the two
    // lists, so flags beyond the properties keep their value.
    for (int32_t i = 0; i < properties->Count() && i < sameColorOnly->GetLength(); ++i)
    {
        bool noTexture = true;
        bool sameColor = true;
        for (int32_t a = 0; a < sets->Count(); ++a)
        {
            const Ref<AtlasSourceEntry> ea = (*(*sets)[a]->entries)[i];
            if (ME::IsAlive(Ref<ME::Object>(ea->texture.Get())))
            {
                // One live texture settles the flag as false, so the remaining colours need no
                // comparison. Colours compared before this point do not matter, because noTexture
                // already decides.
                noTexture = false;
                break;
            }
            // Each set is compared only with the later ones, which still covers every pair. Two
            // sets filled white give true; one white and one black give false, and that property
            // gets an atlas.
            for (int32_t b = a + 1; b < sets->Count(); ++b)
                if (!(ea->fillColor == (*(*sets)[b]->entries)[i]->fillColor))
                    sameColor = false;
        }
        (*sameColorOnly)[i] = noTexture && sameColor;
    }
    if (logLevel >= MergeLogLevel::Debug)
        MergeLog::ReportDebug("Planning the sizes took " + ElapsedMs(start) + " ms");
    return padding;
}

// ---- texture operations ----

Ref<ME::Texture2D> MaterialAtlasBuilder::NewScratchTexture(int32_t width, int32_t height, ME::TextureFormat format,
                                                           bool mipChain)
{
    // The texture is registered as scratch in the same call that creates it, so callers need not
    // destroy it, but they must not keep it past the end of the current property. It starts out
    // fully transparent.
    Ref<ME::Texture2D> texture(SR::New<ME::Texture2D>(width, height, format, mipChain));
    MergeUtil::PaintTexture(texture, ME::Color{0, 0, 0, 0});
    scratchTextures->Add(texture);
    return texture;
}

// Resamples to exactly width x height and leaves the input untouched. The input may be a source
// texture that belongs to the caller's project, so only the new texture goes on the scratch list.
Ref<ME::Texture2D> MaterialAtlasBuilder::ResizeIntoScratch(const Ref<ME::Texture2D>& texture, int32_t width,
                                                           int32_t height)
{
    Ref<ME::Texture2D> resized = MergeUtil::ResampleBilinear(texture, width, height);
    scratchTextures->Add(resized);
    return resized;
}

// Gives a duplicate that may be altered freely and that disappears with the other scratch
// textures.
Ref<ME::Texture2D> MaterialAtlasBuilder::ScratchCopyOf(const Ref<ME::Texture2D>& texture)
{
    Ref<ME::Texture2D> copy = MergeUtil::DuplicateTexture(texture);
    scratchTextures->Add(copy);
    return copy;
}

// Builds an atlas for a further property from rectangles that were packed earlier. Texture i goes
// into rectangle i, so both arrays must be in set order, and width and height must be those of the
// atlas the rectangles came from.
Ref<ME::Texture2D> MaterialAtlasBuilder::AssembleAtlasFromRects(const Ref<TextureArray>& textures,
                                                                const Ref<RectArray>& rects, int32_t width,
                                                                int32_t height)
{
    // The atlas is created directly and not through NewScratchTexture: FinishProperty destroys
    // whatever is on the scratch list, and this texture has to outlive it.
    Ref<ME::Texture2D> atlas(SR::New<ME::Texture2D>(width, height, ME::TextureFormat::ARGB32, true));
    MergeUtil::PaintTexture(atlas, ME::Color{0, 0, 0, 0});
    for (int32_t i = 0; i < rects->GetLength(); ++i)
    {
        const ME::Rect r = (*rects)[i];
        // Fractions become pixels by rounding, because a product such as 255.99998 would lose a
        // pixel if it were cut. In an atlas 1024 wide, an m_XMin of 0.25 gives column 256.
        const int32_t x = ME::MathfRoundToInt(float(width) * r.m_XMin);
        const int32_t y = ME::MathfRoundToInt(float(height) * r.m_YMin);
        const int32_t w = ME::MathfRoundToInt(float(width) * r.m_Width);
        const int32_t h = ME::MathfRoundToInt(float(height) * r.m_Height);
        Ref<ME::Texture2D> t = (*textures)[i];
        // SetPixels writes a block of w x h and needs exactly that many colours. The rectangle can
        // differ from the texture, for instance when the packer shrank the first property's
        // textures to fit.
        if (t->get_width() != w || t->get_height() != h)
        {
            t = MergeUtil::ResampleBilinear(t, w, h);
            scratchTextures->Add(t);
        }
        atlas->SetPixels(x, y, w, h, t->GetPixels());
    }
    atlas->Apply();
    return atlas;
}

// Draws one entry into the pixel buffer, which is indexed by row and then by column. Tiling, uv
// range and resizing are all done by one sampling step, so no baked or resized copy is needed. x,
// y, w and h describe the image without its border, and w and h must be at least 1 for the border
// copies to read valid pixels.
void MaterialAtlasBuilder::CopyEntryIntoAtlasPixels(const Ref<AtlasSourceEntry>& e, int32_t x, int32_t y, int32_t w,
                                                    int32_t h, bool bakeRanges, const Ref<PixelRows>& pixels,
                                                    const Ref<AtlasProgressCallback>& progress)
{
    if (logLevel >= MergeLogLevel::Debug)
        MergeLog::ReportDebug("Copying " + NameOf(e->texture) + " to " + std::to_string(x) + ", " + std::to_string(y) +
                              " size " + std::to_string(w) + " x " + std::to_string(h));
    ME::Vector2 scale = e->materialScale;
    ME::Vector2 offset = e->materialOffset;
    if (bakeRanges)
    {
        scale = ME::Vector2{scale.x * e->uvRangeScale.x, scale.y * e->uvRangeScale.y};
        offset = ME::Vector2{offset.x + e->uvRangeOffset.x, offset.y + e->uvRangeOffset.y};
    }
    Ref<ME::Texture2D> src = e->texture;
    // Without a live texture a small flat one stands in, so the sampling loop needs no second
    // path: any coordinate returns fillColor. It is a scratch texture and goes when the property
    // is finished.
    if (!ME::IsAlive(Ref<ME::Object>(src.Get())))
    {
        src = NewScratchTexture(16, 16, ME::TextureFormat::ARGB32, true);
        MergeUtil::PaintTexture(src, e->fillColor);
    }
    for (int32_t i = 0; i < w; ++i)
    {
        Progress(progress, "Copying pixels: " + std::to_string(100.0f * float(i) / float(w)) + " %", 0.2f);
        for (int32_t j = 0; j < h; ++j)
            (*(*pixels)[y + j])[x + i] =
                src->GetPixelBilinear(offset.x + scale.x * float(i) / float(w), offset.y + scale.y * float(j) / float(h));
    }
    // The border is written outside the rectangle, so the packing must leave this many pixels free
    // on all four sides. Less room would overwrite a neighbour or index past the rows.
    const int32_t p = paddingPixels;
    // Repeats the bottom and top rows outwards, so that filtering at the edge of the image blends
    // with its own colour and not with the neighbour's. This has to come after the image is
    // copied, since it reads the finished edge pixels.
    for (int32_t i = 0; i < w; ++i)
        for (int32_t d = 1; d <= p; ++d)
        {
            (*(*pixels)[y - d])[x + i] = (*(*pixels)[y])[x + i];
            (*(*pixels)[y + h - 1 + d])[x + i] = (*(*pixels)[y + h - 1])[x + i];
        }
    // Does the same for the left and right columns. With x = 10, w = 4 and a padding of 2, columns
    // 8 and 9 take column 10, and columns 14 and 15 take column 13.
    for (int32_t j = 0; j < h; ++j)
        for (int32_t d = 1; d <= p; ++d)
        {
            (*(*pixels)[y + j])[x - d] = (*(*pixels)[y + j])[x];
            (*(*pixels)[y + j])[x + w - 1 + d] = (*(*pixels)[y + j])[x + w - 1];
        }
    // The two loops before leave the four corner squares of the border empty; each is filled with
    // the nearest corner pixel of the image. Here d counts columns and c counts rows.
    for (int32_t d = 1; d <= p; ++d)
        for (int32_t c = 1; c <= p; ++c)
        {
            (*(*pixels)[y - c])[x - d] = (*(*pixels)[y])[x];
            (*(*pixels)[y + h - 1 + c])[x - d] = (*(*pixels)[y + h - 1])[x];
            (*(*pixels)[y + h - 1 + c])[x + w - 1 + d] = (*(*pixels)[y + h - 1])[x + w - 1];
            (*(*pixels)[y - c])[x + w - 1 + d] = (*(*pixels)[y])[x + w - 1];
        }
}

// ---- packing modes ----

Ref<MaterialAtlasBuilder::RectArray> MaterialAtlasBuilder::UseSourcesDirectly(const Ref<SetList>& sets,
                                                                              const Ref<PropertyList>& properties,
                                                                              const Ref<ME::Material>& targetMaterial,
                                                                              const Ref<TextureArray>& atlases)
{
    if (logLevel >= MergeLogLevel::Debug)
        MergeLog::ReportDebug(std::string("One texture set: its textures serve as the atlases"));
    // The one rectangle covers the whole texture, so uvs mapped through it stay as they are.
    Ref<RectArray> rects = RectArray::New(1);
    (*rects)[0] = ME::RectCtor(0, 0, 1, 1);
    const Ref<MaterialTextureSet> set = (*sets)[0];
    for (int32_t i = 0; i < properties->Count(); ++i)
    {
        const Ref<AtlasSourceEntry> e = (*set->entries)[i];
        (*atlases)[i] = e->texture;
        const Text name = (*properties)[i]->propertyName;
        targetMaterial->SetTexture(name, Ref<ME::Texture>(e->texture.Get()));
        targetMaterial->SetTextureScale(name, e->materialScale);
        targetMaterial->SetTextureOffset(name, e->materialOffset);
    }
    return rects;
}

// Ends the work on one property in each packing mode. The atlas is null for a property that was
// skipped, and the slot in atlases then stays null as well.
void MaterialAtlasBuilder::FinishProperty(int32_t i, const Ref<ME::Texture2D>& atlas,
                                          const Ref<AtlasProgressCallback>& progress,
                                          const Ref<PropertyList>& properties, const Ref<ME::Material>& targetMaterial,
                                          const Ref<TextureArray>& atlases, const Ref<AtlasEditorServices>& editor)
{
    (*atlases)[i] = atlas;
    const Ref<AtlasTextureProperty> property = (*properties)[i];
    if (packingMode != AtlasPackingMode::EnginePacker)
        Progress(progress, "Finished the atlas of " + property->propertyName->ToUTF8(), 0.04f);
    // Exactly one side assigns the atlas: SaveAtlas receives the target material for that purpose,
    // otherwise the texture is set here.
    if (!editor.IsNull() && handAtlasesToEditor)
        editor->SaveAtlas(atlas, property, i, targetMaterial);
    else
        targetMaterial->SetTexture(property->propertyName, Ref<ME::Texture>(atlas.Get()));
    // The tiling is already part of the atlas pixels. Any scale or offset left on the material
    // would apply it a second time and move the uvs out of their rectangles.
    targetMaterial->SetTextureOffset(property->propertyName, ME::Vector2{0, 0});
    targetMaterial->SetTextureScale(property->propertyName, ME::Vector2{1, 1});
    // This must be the last step: the textures prepared for this property are of no use once the
    // atlas is complete, and freeing them here keeps the peak to one property's worth.
    DestroyScratchTextures();
}

// Prepares every texture at its set's planned size, lets the engine pack the first property that
// needs an atlas, and copies the later ones into the same rectangles.
Ref<MaterialAtlasBuilder::RectArray> MaterialAtlasBuilder::PackWithEnginePacker(
    const Ref<AtlasProgressCallback>& progress, int32_t n, const Ref<SetList>& sets, const Ref<PropertyList>& properties,
    const Ref<FlagArray>& sameColorOnly, const Ref<ME::Material>& targetMaterial, const Ref<TextureArray>& atlases,
    const Ref<AtlasEditorServices>& editor, int32_t padding)
{
    if (sets->Count() == 1)
        return UseSourcesDirectly(sets, properties, targetMaterial, atlases);
    Ref<RectArray> rects;
    // Holds the size of the packed atlas for the later properties; it is replaced as soon as the
    // first one is packed.
    int32_t W = 1;
    int32_t H = 1;
    for (int32_t i = 0; i < n; ++i)
    {
        Ref<ME::Texture2D> atlas;
        const std::string propertyName = (*properties)[i]->propertyName->ToUTF8();
        if (!(*sameColorOnly)[i])
        {
            if (logLevel >= MergeLogLevel::Debug)
                MergeLog::ReportWarning("Preparing property " + std::to_string(i) + " with " +
                                        std::to_string(scratchTextures->Count()) + " temporary textures");
            Ref<TextureArray> textures = TextureArray::New(sets->Count());
            int64_t area = 0;
            for (int32_t k = 0; k < sets->Count(); ++k)
            {
                const Ref<MaterialTextureSet> s = (*sets)[k];
                // The planned size is the same for each property of the set. This makes the
                // rectangles found for one property fit the textures of the next.
                const int32_t tw = s->targetWidth;
                const int32_t th = s->targetHeight;
                const Ref<AtlasSourceEntry> e = (*s->entries)[i];
                if (!ME::IsAlive(Ref<ME::Object>(e->texture.Get())))
                    e->texture = NewScratchTexture(tw, th, ME::TextureFormat::ARGB32, true);
                Progress(progress, "Preparing " + NameOf(e->texture), 0.01f);
                if (!editor.IsNull())
                    editor->PrepareForReading(e->texture, true, true);
                // For an untiled entry this is still the source texture. If its size fits too, the
                // source itself goes to the packer and, not being scratch, survives the cleanup.
                Ref<ME::Texture2D> t = BakeTilingIntoTexture(e);
                if (t->get_width() != tw || t->get_height() != th)
                {
                    Progress(progress, "Resizing " + NameOf(t), 0.01f);
                    if (logLevel >= MergeLogLevel::Debug)
                        MergeLog::ReportWarning("Resizing for " + propertyName + ": " + std::to_string(t->get_width()) +
                                                " x " + std::to_string(t->get_height()) + " to " + std::to_string(tw) +
                                                " x " + std::to_string(th));
                    if (!editor.IsNull())
                        editor->PrepareForReading(t, true, true);
                    t = ResizeIntoScratch(t, tw, th);
                }
                // The entry now points at the prepared texture, which may be scratch and is then
                // destroyed in FinishProperty. Code that needs the original texture has to read it
                // before packing, as the report in AssembleAtlases does.
                e->texture = t;
                (*textures)[k] = t;
                area += int64_t(t->get_width()) * t->get_height();
            }
            // The sum is kept in 64 bits and capped, because the editor service takes 32: 40000 x
            // 60000 pixels are 2.4 billion, above the limit of 2147483647.
            if (!editor.IsNull())
                editor->CheckAtlasArea(int32_t(std::min<int64_t>(area, INT32_MAX)));
            // Estimates the side of a square that holds all the textures without gaps or padding.
            // Four textures of 1024 x 1024 give the root of 4194304, which is 2048. The warning
            // starts at 3500, somewhat below the 4096 passed to the packer, since real packing
            // needs more room.
            const float side = std::sqrt(float(area));
            if (side > 3500 && logLevel >= MergeLogLevel::Warning)
                MergeLog::ReportWarning("The atlas will be about " + std::to_string(int32_t(side)) +
                                        " pixels a side; the textures may be shrunk to fit");
            Progress(progress, "Packing " + propertyName, 0.25f);
            // The first property packed sets the rectangles for all the others: property 0 may
            // need no atlas while a later one does.
            if (rects.IsNull())
            {
                Progress(progress, "Packing an atlas of about " + std::to_string(int32_t(side)) + " pixels", 0.1f);
                if (logLevel >= MergeLogLevel::Info)
                    MergeLog::ReportInfo("Packing an atlas of about " + std::to_string(int32_t(side)) + " pixels a side");
                // The initial 1 x 1 is only a placeholder: PackTextures gives the texture its real
                // size, so W and H can be read only after that call.
                atlas = Ref<ME::Texture2D>(SR::New<ME::Texture2D>(1, 1, ME::TextureFormat::ARGB32, true));
                rects = atlas->PackTextures(textures, padding, 4096, false);
                W = atlas->get_width();
                H = atlas->get_height();
                if (logLevel >= MergeLogLevel::Info)
                    MergeLog::ReportInfo("The atlas is " + std::to_string(W) + " x " + std::to_string(H));
                atlas->Apply();
            }
            else
            {
                Progress(progress, "Copying " + propertyName + " into the atlas", 0.1f);
                atlas = AssembleAtlasFromRects(textures, rects, W, H);
            }
        }
        FinishProperty(i, atlas, progress, properties, targetMaterial, atlases, editor);
        // The property's prepared textures are gone: their managed side goes before the next one.
        SR::RuntimeApiCollect();
    }
    return rects;
}

// Packs the planned set sizes into one layout and returns the atlas size through W and H. Sizes
// are added in set order, and the callers rely on rectangle k belonging to set k.
Ref<MaterialAtlasBuilder::RectArray> MaterialAtlasBuilder::PackSetRects(const Ref<SetList>& sets, int32_t padding,
                                                                        int32_t& W, int32_t& H)
{
    Ref<AtlasRectPacker::SizeList> sizes(AtlasRectPacker::SizeList::New());
    for (int32_t k = 0; k < sets->Count(); ++k)
        sizes->Add(ME::Vector2{float((*sets)[k]->targetWidth), float((*sets)[k]->targetHeight)});
    Ref<AtlasRectPacker> packer(SR::New<AtlasRectPacker>());
    packer->powerOfTwoSizes = packerPowerOfTwo;
    // The lower limit is two borders plus 2 pixels, so that an image always has something left
    // between its borders: a padding of 2 gives 6.
    const int32_t least = 2 * padding + 2;
    Ref<RectArray> rects = packer->PackRects(sizes, atlasDimensionLimit, padding, least, least, least, least, W, H, 0);
    if (logLevel >= MergeLogLevel::Debug)
        MergeLog::ReportDebug("The atlas is " + std::to_string(W) + " x " + std::to_string(H) + " (limit " +
                              std::to_string(atlasDimensionLimit) + ")");
    return rects;
}

// Lets a component on a temporary object draw each atlas. The layout is computed once before the
// loop, outside the try block, so a failure in the packing itself reaches the caller.
Ref<MaterialAtlasBuilder::RectArray> MaterialAtlasBuilder::PackWithRenderedRectPacker(
    const Ref<AtlasProgressCallback>& progress, int32_t n, const Ref<SetList>& sets, const Ref<PropertyList>& properties,
    const Ref<FlagArray>& sameColorOnly, const Ref<ME::Material>& targetMaterial, const Ref<TextureArray>& atlases,
    const Ref<AtlasEditorServices>& editor, int32_t padding)
{
    if (sets->Count() == 1)
        return UseSourcesDirectly(sets, properties, targetMaterial, atlases);
    int32_t W = 0;
    int32_t H = 0;
    Ref<RectArray> rects = PackSetRects(sets, padding, W, H);
    // One object serves all properties; the component and the camera are removed together with it
    // at the end.
    Ref<ME::GameObject> drawing(SR::New<ME::GameObject>(T("Atlas drawing")));
    Ref<RenderedAtlasComponent> component = drawing->AddComponent<RenderedAtlasComponent>();
    drawing->AddComponent<ME::Camera>();
    // The try block surrounds the whole loop, so a managed failure ends the drawing for all later
    // properties too. FinishProperty is then skipped for the failing one, and its scratch textures
    // stay until AssembleAtlases cleans up.
    try
    {
        for (int32_t i = 0; i < n; ++i)
        {
            Ref<ME::Texture2D> atlas;
            const Ref<AtlasTextureProperty> property = (*properties)[i];
            const std::string propertyName = property->propertyName->ToUTF8();
            if (!(*sameColorOnly)[i])
            {
                // What the last property left behind goes before this one is drawn.
                SR::RuntimeApiCollect();
                Progress(progress, "Drawing the atlas of " + propertyName, 0.01f);
                if (logLevel >= MergeLogLevel::Debug)
                    MergeLog::ReportDebug("Drawing the atlas of " + propertyName +
                                          (property->storesNormals ? " (normal maps)" : ""));
                // The component is reused, so its whole input is set again before each RenderAtlas
                // call. propertyIndex and storesNormals change from one property to the next and
                // would otherwise describe the previous one.
                component->logLevel = logLevel;
                component->atlasWidth = W;
                component->atlasHeight = H;
                component->paddingPixels = padding;
                component->rects = rects;
                component->textureSets = sets;
                component->propertyIndex = i;
                component->storesNormals = property->storesNormals;
                atlas = component->RenderAtlas(Ref<MaterialAtlasBuilder>(this));
                if (logLevel >= MergeLogLevel::Debug && !atlas.IsNull())
                    MergeLog::ReportDebug("The atlas of " + propertyName + " is " + std::to_string(atlas->get_width()) +
                                          " x " + std::to_string(atlas->get_height()) + ", id " +
                                          std::to_string(atlas->EngineObjectGetInstanceID()));
            }
            else if (logLevel >= MergeLogLevel::Debug)
                MergeLog::ReportDebug("No atlas for " + propertyName + ": every set has the same colour");
            FinishProperty(i, atlas, progress, properties, targetMaterial, atlases, editor);
        }
    }
    catch (const SR::ManagedException& failure)
    {
        // The remaining properties keep no atlas; the build goes on with those made.
        System::Exception* exception = failure.GetException();
        // The exception object can be null, and so can the text it returns; both cases fall back
        // to the fixed message below.
        const Ref<System::String> text = exception == nullptr ? Ref<System::String>() : exception->ToString();
        MergeLog::PlainError(text.IsNull() ? std::string("Drawing an atlas failed") : text->ToUTF8());
    }
    // Placed after the catch so that the object goes away whether the loop finished or failed. The
    // rectangles are still returned, because they were computed before any drawing.
    MergeUtil::DestroyByMode(Ref<ME::Object>(drawing.Get()));
    return rects;
}

// Builds each atlas pixel by pixel in managed memory and then writes it to a texture. Unlike the
// engine mode it leaves the entries' textures in place, because CopyEntryIntoAtlasPixels samples
// the sources directly.
Ref<MaterialAtlasBuilder::RectArray> MaterialAtlasBuilder::PackWithRectPacker(
    const Ref<AtlasProgressCallback>& progress, int32_t n, const Ref<SetList>& sets, const Ref<PropertyList>& properties,
    const Ref<FlagArray>& sameColorOnly, const Ref<ME::Material>& targetMaterial, const Ref<TextureArray>& atlases,
    const Ref<AtlasEditorServices>& editor, int32_t padding)
{
    if (sets->Count() == 1)
        return UseSourcesDirectly(sets, properties, targetMaterial, atlases);
    int32_t W = 0;
    int32_t H = 0;
    Ref<RectArray> rects = PackSetRects(sets, padding, W, H);
    for (int32_t i = 0; i < n; ++i)
    {
        Ref<ME::Texture2D> atlas;
        const std::string propertyName = (*properties)[i]->propertyName->ToUTF8();
        if (!(*sameColorOnly)[i])
        {
            // The last property's pixel rows go before this one's are made: one atlas of managed
            // colours at a time.
            SR::RuntimeApiCollect();
            Progress(progress, "Building the atlas of " + propertyName, 0.01f);
            // One array per row, filled with transparent black, so the gaps between the rectangles
            // have a defined colour.
            Ref<PixelRows> pixels = PixelRows::New(H);
            for (int32_t r = 0; r < H; ++r)
            {
                (*pixels)[r] = ColorArray::New(W);
                std::fill((*pixels)[r]->begin(), (*pixels)[r]->end(), ME::Color{0, 0, 0, 0});
            }
            for (int32_t k = 0; k < sets->Count(); ++k)
            {
                const Ref<AtlasSourceEntry> e = (*(*sets)[k]->entries)[i];
                const ME::Rect rect = (*rects)[k];
                if (logLevel == MergeLogLevel::Trace)
                    MergeLog::ReportTrace("Placing " +
                                          (e->texture.IsNull() ? std::string("(a fill colour)") : NameOf(e->texture)) +
                                          " for " + propertyName);
                // Uses the same rounding as AssembleAtlasFromRects. An m_Width of 0.1 in an atlas
                // 1024 wide is 102.4 and gives 102 columns.
                const int32_t x = ME::MathfRoundToInt(rect.m_XMin * float(W));
                const int32_t y = ME::MathfRoundToInt(rect.m_YMin * float(H));
                const int32_t w = ME::MathfRoundToInt(rect.m_Width * float(W));
                const int32_t h = ME::MathfRoundToInt(rect.m_Height * float(H));
                if (w == 0 || h == 0)
                    MergeLog::ReportError("The area of set " + std::to_string(k) + " in the atlas is empty");
                if (!editor.IsNull())
                    editor->PrepareForReading(e->texture, true, true);
                Progress(progress, "Copying " + NameOf(e->texture), 0.02f);
                CopyEntryIntoAtlasPixels(e, x, y, w, h, bakeOutOfRangeUvs, pixels, progress);
            }
            Progress(progress, "Writing the atlas of " + propertyName, 0.03f);
            atlas = Ref<ME::Texture2D>(SR::New<ME::Texture2D>(W, H, ME::TextureFormat::ARGB32, true));
            // Writes one row per call as a block of W x 1, so the buffer never has to be joined
            // into a single array of W * H colours.
            for (int32_t r = 0; r < H; ++r)
            {
                atlas->SetPixels(0, r, W, 1, (*pixels)[r]);
                // Let go of each row once written: a stale copy of the buffer's reference (a
                // stack slot the collector scans conservatively) then keeps no rows alive for the
                // next property's collection.
                (*pixels)[r] = nullptr;
            }
            atlas->Apply();
            if (logLevel >= MergeLogLevel::Debug)
                MergeLog::ReportDebug("The atlas of " + propertyName + " is " + std::to_string(atlas->get_width()) +
                                      " x " + std::to_string(atlas->get_height()));
        }
        else if (logLevel >= MergeLogLevel::Debug)
            MergeLog::ReportDebug("No atlas for " + propertyName + ": every set has the same colour");
        FinishProperty(i, atlas, progress, properties, targetMaterial, atlases, editor);
    }
    return rects;
}

// ---- assembly ----

void MaterialAtlasBuilder::SetResultMaterialConstants(const Ref<ME::Material>& mat, const Ref<PropertyList>& properties,
                                                      const Ref<SetList>& sets, const Ref<AtlasEditorServices>& editor)
{
    if (!ME::IsAlive(Ref<ME::Object>(mat.Get())) || properties.IsNull())
        return;
    // Runs one write at once and swallows only managed exceptions; any other C++ exception still
    // leaves the method.
    auto attempt = [](auto&& write) {
        try
        {
            write();
        }
        catch (const SR::ManagedException&)
        {
            // Each constant is set on its own; one that fails leaves the others.
        }
    };
    const Ref<PropertyArray> standard = StandardTextureProperties();
    for (int32_t i = 0; i < properties->Count(); ++i)
    {
        const Text name = (*properties)[i]->propertyName;
        // The property is looked up by name, and its index in the standard list selects the case
        // below. The numbers 0, 1, 9, 16 and 17 therefore depend on the order of
        // StandardTextureProperties, and reordering that list means changing them too. A property
        // outside the list keeps -1 and sets nothing.
        int32_t entry = -1;
        for (int32_t s = 0; s < standard->GetLength(); ++s)
            if (System::String::Equals((*standard)[s]->propertyName, name))
                entry = s;
        if (entry == 0)
            attempt([&] {
                // The material has a single colour for all sets, so the first set's value is used.
                // The HasProperty test here and below skips shaders that lack the constant.
                if (mat->HasProperty(T(kMainColor)))
                    mat->SetColor(T(kMainColor), (*(*sets)[0]->entries)[i]->materialColor);
            });
        else if (entry == 1)
            attempt([&] {
                if (mat->HasProperty(T(kFloatN1)))
                    mat->SetFloat(T(kFloatN1), 1.0f);
            });
        else if (entry == 9)
            attempt([&] {
                if (mat->HasProperty(T(kFloatN2)))
                    mat->SetFloat(T(kFloatN2), 0.02f);
            });
        else if (entry == 16)
            attempt([&] {
                if (mat->HasProperty(T(kFloatN3)))
                    mat->SetFloat(T(kFloatN3), 1.0f);
            });
        else if (entry == 17)
        {
            // Two separate attempts, so that a failure to set the colour does not keep the float
            // from being set.
            attempt([&] {
                if (mat->HasProperty(T(kColorC2)))
                    mat->SetColor(T(kColorC2), ME::Color{1, 1, 1, 1});
            });
            attempt([&] {
                if (mat->HasProperty(T(kFloatF)))
                    mat->SetFloat(T(kFloatF), 1.0f);
            });
        }
    }
    if (!editor.IsNull())
        editor->MaterialConstantsSet();
}

// Runs the last stage of a build, from the planned sets to the filled result. sameColorOnly and
// padding are the output of PlanTargetSizes for the same sets and properties.
void MaterialAtlasBuilder::AssembleAtlases(const Ref<AtlasProgressCallback>& progress, const Ref<SetList>& sets,
                                           const Ref<PropertyList>& properties, const Ref<FlagArray>& sameColorOnly,
                                           int32_t padding, const Ref<AtlasEditorServices>& editor,
                                           const Ref<AtlasBuildResult>& result, const Ref<ME::Material>& targetMaterial)
{
    const auto start = std::chrono::steady_clock::now();
    const int32_t n = properties->Count();
    // The report is put together before packing, while the entries still hold their original
    // textures. The engine packer replaces them with prepared ones that are destroyed along the
    // way, so their names and sizes could not be read later.
    std::string report;
    if (n >= 1)
    {
        report += "Texture sets of the atlas bake:\n";
        for (int32_t k = 0; k < sets->Count(); ++k)
        {
            const Ref<MaterialTextureSet> s = (*sets)[k];
            report += "Set " + std::to_string(k) + "\n";
            report += "  planned at " + std::to_string(s->targetWidth) + " x " + std::to_string(s->targetHeight) + "\n";
            for (int32_t i = 0; i < n && i < s->entries->GetLength(); ++i)
            {
                const Ref<AtlasSourceEntry> e = (*s->entries)[i];
                const std::string propertyName = (*properties)[i]->propertyName->ToUTF8();
                if (ME::IsAlive(Ref<ME::Object>(e->texture.Get())))
                {
                    report += "  " + propertyName + ": " + NameOf(e->texture) + " " +
                              std::to_string(e->texture->get_width()) + " x " + std::to_string(e->texture->get_height());
                    // Tiling and uv range are listed only when they differ from the identity,
                    // which keeps the lines of plain textures short.
                    if (!Exactly(e->materialScale, 1, 1) || !Exactly(e->materialOffset, 0, 0))
                        report += " tiling " + VectorText(e->materialScale) + " offset " + VectorText(e->materialOffset);
                    if (!Exactly(e->uvRangeScale, 1, 1) || !Exactly(e->uvRangeOffset, 0, 0))
                        report += " uv range " + VectorText(e->uvRangeScale) + " at " + VectorText(e->uvRangeOffset);
                    report += "\n";
                }
                else
                {
                    report += "  " + propertyName + ": no texture, ";
                    if ((*sameColorOnly)[i])
                        report += "every set has the same colour\n";
                    else
                    {
                        const ME::Color c = e->fillColor;
                        report += "filled with (" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " +
                                  std::to_string(c.b) + ", " + std::to_string(c.a) + ")\n";
                    }
                }
            }
            report += "\n  materials: ";
            for (int32_t m = 0; m < s->materials->Count(); ++m)
                report += Name(Ref<ME::Object>((*s->materials)[m].Get())) + ", ";
            report += "\n";
        }
    }
    Progress(progress, "Packing the atlases", 0.1f);
    // The collection of the texture sets leaves garbage the packing should not grow past.
    SR::RuntimeApiCollect();
    // One slot per property. The packing modes fill the slots, and a slot that stays null means
    // the property has no atlas.
    Ref<TextureArray> atlases = TextureArray::New(n);
    if (logLevel >= MergeLogLevel::Debug)
        MergeLog::ReportDebug("Preparing the assembly took " + ElapsedMs(start) + " ms");
    Ref<RectArray> rects;
    // Every mode takes the same arguments and returns rectangles in set order. Any value other
    // than the two tested here selects the rendered mode.
    if (packingMode == AtlasPackingMode::RectPacker)
        rects = PackWithRectPacker(progress, n, sets, properties, sameColorOnly, targetMaterial, atlases, editor, padding);
    else if (packingMode == AtlasPackingMode::EnginePacker)
        rects = PackWithEnginePacker(progress, n, sets, properties, sameColorOnly, targetMaterial, atlases, editor,
                                     padding);
    else
        rects = PackWithRenderedRectPacker(progress, n, sets, properties, sameColorOnly, targetMaterial, atlases, editor,
                                           padding);
    // Marks the end of packing, so that the time logged for setting up the result leaves the
    // packing out.
    const auto packed = std::chrono::steady_clock::now();
    SetResultMaterialConstants(targetMaterial, properties, sets, editor);
    Progress(progress, "Recording the material rectangles", 0.7f);
    std::string sizes = "Atlases:\n";
    for (int32_t i = 0; i < n; ++i)
    {
        const std::string propertyName = (*properties)[i]->propertyName->ToUTF8();
        // A property with a null atlas and no flag, as after a failed drawing, gets no line in the
        // list.
        if (!(*atlases)[i].IsNull())
            sizes += "  " + propertyName + ": " + std::to_string((*atlases)[i]->get_height()) + " high, " +
                     std::to_string((*atlases)[i]->get_width()) + " wide\n";
        else if ((*sameColorOnly)[i])
            sizes += "  " + propertyName + ": skipped, every set has the same colour\n";
    }
    report += sizes;
    // All materials of a set share its rectangle, since they were merged into the same entries.
    Ref<AtlasBuildResult::RectMap> materialRects(AtlasBuildResult::RectMap::New());
    for (int32_t k = 0; k < sets->Count(); ++k)
        for (int32_t m = 0; m < (*sets)[k]->materials->Count(); ++m)
        {
            const Ref<ME::Material> material = (*(*sets)[k]->materials)[m];
            // Add throws on a key that is already present, so a material that occurs in several
            // sets is kept once, with the rectangle of the first set that lists it.
            if (!materialRects->ContainsKey(material))
                materialRects->Add(material, (*rects)[k]);
        }
    if (result.IsNull())
        SR::Raise<System::NullReferenceException>("The atlas build has no result to fill");
    // atlasTextures and propertyNames both follow the order of properties, so index i means the
    // same property in each.
    result->atlasTextures = atlases;
    result->materialRects = materialRects;
    result->propertyNames = AtlasTextureProperty::NamesOf(properties);
    Progress(progress, "Cleaning up", 0.8f);
    // Most scratch textures are gone by now; this removes what an interrupted drawing left behind.
    // It touches neither the atlases nor the sources, as they are not on the list.
    DestroyScratchTextures();
    if (!editor.IsNull())
        editor->EndBuild(progress);
    if (logLevel >= MergeLogLevel::Info)
        MergeLog::ReportInfo(report);
    if (logLevel >= MergeLogLevel::Debug)
    {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - packed).count();
        MergeLog::ReportDebug("Setting up the result took " + std::to_string(ms) + " ms");
        MergeLog::ReportDebug("The assembly took " + ElapsedMs(start) + " ms");
    }
}

} // namespace Kits::MeshCombining
