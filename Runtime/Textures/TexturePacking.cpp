/*
 * Packs a list of textures into one atlas and reports where each one landed. PackTextures strips
 * nulls and repeats, BuildTextureAtlas settles size and format, and PackTextureTree finds the
 * places; the copy then moves whole DXT blocks or converted texels, as the mode says. The atlas is
 * resized only once a tree holds every entry, so a layout that does not fit costs tree work and no
 * texel copies. Entries are sorted for placement, and each keeps its list index so that its
 * rectangle returns in the caller's order.
 */
#include "Runtime/Textures/TexturePacking.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int32_t kMaxShrinkRounds = 100;
// kNoMode sends texels through CopyUncompressed, which can scale and convert. The other two copy
// compressed blocks and need every entry at its texture's full size.
constexpr int32_t kNoMode = 0, kDXT1Mode = 1, kDXT5Mode = 2;

// Values of 1 or less give 1 and values above 2^30 give 2^30, so the shift cannot overflow; 110
// gives 128.
int32_t NextPowerOfTwo(int32_t value)
{
    int32_t power = 1;
    while (power < value && power < (1 << 30))
        power <<= 1;
    return power;
}

// For non-negative values: 31 becomes 32, and 32 stays.
int32_t AlignUp4(int32_t value)
{
    return (value + 3) & ~3;
}

// A width (or height) above the maximum is halved at least once, until the half fits or the value
// is 9 or less.
bool ClampEdge(int32_t& edge, int32_t max)
{
    // The result is a repeated half, not the maximum itself: 3000 against 1024 goes to 1500, then
    // 750.
    if (edge <= max || edge <= 4)
        return false;
    do
        edge /= 2;
    while (edge > max && edge > 9);
    return true;
}

// One distinct texture on its way into the atlas. Width and height are the size it takes there,
// which clamping and shrink rounds can make smaller than the texture.
struct Entry
{
    Texture2D* texture;
    int32_t unique; // index into the unique list and the sizes
    int32_t width;
    int32_t height;
    // Valid only for the tree as last filled: each Reset drops the nodes, and the next round
    // assigns it again.
    int32_t leaf = -1;
};

// Copies blocks level by level without scaling, so the entry must still have its texture's own
// size. An unreadable source is logged and its area stays zero, while the atlas as a whole still
// succeeds.
void CopyCompressed(Texture2D& atlas, const Entry& entry, const PackTextureTree& tree, int32_t atlasFormat)
{
    Texture2D& texture = *entry.texture;
    SharedTextureData* source = texture.GetSharedData();
    if (source == nullptr || !source->HasPixels())
    {
        MIREL_LOG_ERROR("Could not read texture data for texture '%s'. Make sure that Read/Write access is enabled in "
                        "the texture importer advanced settings\n",
                        texture.GetName());
        return;
    }
    SharedTextureData& target = *atlas.GetSharedData();
    const Rectf& node = tree.GetNode(entry.leaf).rect;
    int32_t x = int32_t(node.x), y = int32_t(node.y), nodeWidth = int32_t(node.width), nodeHeight = int32_t(node.height);
    int32_t w = source->GetWidth(), h = source->GetHeight(), W = target.GetWidth(), H = target.GetHeight();
    const int32_t levels = std::min(texture.GetMipmapCount(), atlas.GetMipmapCount());
    const int32_t sourceFormat = source->GetFormat();
    const size_t blockBytes = atlasFormat == kTexFormatDXT1 ? 8 : 16;
    for (int32_t level = 0; level < levels; ++level)
    {
        const uint8_t* from = source->GetLevelData(0, level);
        uint8_t* levelStart = target.GetLevelData(0, level);
        if (from == nullptr || levelStart == nullptr || x + w > W || y + h > H)
            break;
        // Positions count in 4 x 4 blocks. With DXT1, W = 64, x = 8 and y = 4 the offset is (1 *
        // 16 + 2) * 8 = 144 bytes.
        uint8_t* to = levelStart + (size_t(y / 4) * size_t(W / 4) + size_t(x / 4)) * blockBytes;
        // Formats differ only when a DXT5 texture made the whole atlas DXT5 and this source is
        // DXT1.
        if (sourceFormat == atlasFormat)
            CopyBlockRows(atlasFormat, from, w, h, to, W, H - y, false);
        else
            ExpandDXT1BlocksToDXT5(from, w, h, to, W);
        // The next level can be copied only if its corner still falls on a block boundary. A node
        // at x = 40 is copied at 40 and 20, then stops, because 10 lies inside a block.
        if ((x / 2) % 4 != 0 || (y / 2) % 4 != 0 || nodeHeight < 8 || nodeWidth < 8)
            break;
        x /= 2;
        y /= 2;
        nodeWidth /= 2;
        nodeHeight /= 2;
        // A compressed level holds at least one whole block, so the edges stop at 4 instead of
        // reaching 1.
        w = std::max(w / 2, 4);
        h = std::max(h / 2, 4);
        W = std::max(W / 2, 4);
        H = std::max(H / 2, 4);
    }
}

// Copies with format conversion, and with bilinear scaling where sizes differ. The scratch buffer
// is shared by successive calls and belongs to the caller, who frees it.
void CopyUncompressed(Texture2D& atlas, const Entry& entry, const PackTextureTree& tree, int32_t padding,
                      ImageBuffer& scratch)
{
    Texture2D& texture = *entry.texture;
    const Rectf& node = tree.GetNode(entry.leaf).rect;
    int32_t u = entry.width, v = entry.height;
    // The leaf includes the padding, which is taken off here, and the copy never exceeds the
    // entry's size.
    int32_t copyWidth = std::min(int32_t(node.width) - padding > 1 ? int32_t(node.width) - padding : 1, u);
    int32_t copyHeight = std::min(int32_t(node.height) - padding > 1 ? int32_t(node.height) - padding : 1, v);
    int32_t x = int32_t(node.x), y = int32_t(node.y);
    const int32_t levels = std::min(atlas.GetMipmapCount(), texture.GetMipmapCount());
    for (int32_t level = 0; level < levels; ++level)
    {
        ImageBuffer atlasView;
        if (!atlas.GetWritableImage(atlasView, 0, level))
            break;
        // A window onto the atlas level, so copying into it writes the atlas directly.
        ImageBuffer destination = atlasView.GetSubImage(x, y, copyWidth, copyHeight);
        ImageBuffer sourceView;
        if (texture.GetWritableImage(sourceView, 0, level))
        {
            const bool sameSize =
                sourceView.GetWidth() == destination.GetWidth() && sourceView.GetHeight() == destination.GetHeight();
            destination.CopyFrom(sourceView, false, sameSize ? kImageCopyConvert : kImageCopyBilinear);
        }
        else
        {
            // Without direct access to the source level, the texture is extracted at this level's
            // size and copied from there.
            scratch.Reformat(u, v, kTexFormatRGBA32, false);
            if (texture.ExtractImage(scratch, 2, true, 0))
            {
                const bool sameSize = u == destination.GetWidth() && v == destination.GetHeight();
                destination.CopyFrom(scratch, false, sameSize ? kImageCopyConvert : kImageCopyBilinear);
            }
        }
        x /= 2;
        y /= 2;
        copyWidth /= 2;
        copyHeight /= 2;
        u = std::max(u / 2, 1);
        v = std::max(v / 2, 1);
        // Unlike u and v, the copied size may halve to nothing: a 16 x 4 entry fills 16 x 4, 8 x 2
        // and 4 x 1, then ends.
        if (copyWidth == 0 || copyHeight == 0)
            break;
    }
}
} // namespace

void PackTextureTree::Reset(float width, float height)
{
    m_Nodes.clear();
    Node root;
    root.rect = Rectf(0.0f, 0.0f, width, height);
    m_Nodes.push_back(root);
}

// Searches depth first, left before right. A free leaf that passes the size test always takes the
// rectangle, after at most two cuts when padding is not negative.
int32_t PackTextureTree::Insert(int32_t node, bool alignToBlocks, int32_t width, int32_t height, int32_t padding)
{
    while (true)
    {
        // A copy, not a reference: the push_back calls below and the recursive insert can
        // reallocate the node list.
        const Node current = m_Nodes[size_t(node)];
        if (current.left >= 0)
        {
            const int32_t found = Insert(current.left, alignToBlocks, width, height, padding);
            return found >= 0 ? found : Insert(current.right, alignToBlocks, width, height, padding);
        }
        const float w = float(width), h = float(height), pad = float(padding);
        // The half texel absorbs float rounding, so that an exact fit is not refused.
        if (current.occupied || current.rect.width - pad + 0.5f < w || current.rect.height - pad + 0.5f < h)
            return -1;
        const float dw = current.rect.width - w, dh = current.rect.height - h;
        // A leaf is taken whole once the leftover is too small to be worth cutting; in block mode,
        // less than one block on both axes also counts.
        if ((dw <= 2.0f * pad && dh <= 2.0f * pad) || (alignToBlocks && dw < 4.0f && dh < 4.0f))
        {
            m_Nodes[size_t(node)].occupied = true;
            return node;
        }
        Node left, right;
        const Rectf& r = current.rect;
        // Cuts across the axis with more left over. Placing 32 x 16 without padding in 64 x 64
        // first cuts off a 64 x 16 strip, then halves that strip into 32 x 16 parts.
        if (dw > dh)
        {
            int32_t offset = int32_t(w + pad);
            if (alignToBlocks)
                offset = AlignUp4(offset);
            // The left part keeps the unrounded width. With w = 30 and padding 1 it is 31 wide
            // while the right part starts at 32, leaving one column unused.
            left.rect = Rectf(r.x, r.y, w + pad, r.height);
            right.rect = Rectf(r.x + float(offset), r.y, (r.x + r.width) - (r.x + float(offset)), r.height);
        }
        else
        {
            int32_t offset = int32_t(h + pad);
            if (alignToBlocks)
                offset = AlignUp4(offset);
            left.rect = Rectf(r.x, r.y, r.width, h + pad);
            right.rect = Rectf(r.x, r.y + float(offset), r.width, (r.y + r.height) - (r.y + float(offset)));
        }
        const int32_t leftIndex = int32_t(m_Nodes.size());
        m_Nodes.push_back(left);
        m_Nodes.push_back(right);
        m_Nodes[size_t(node)].left = leftIndex;
        m_Nodes[size_t(node)].right = leftIndex + 1;
        // Continues in the left part, which was cut to fit this rectangle along one axis.
        node = leftIndex;
    }
}

// Needs non-null textures. The entries change through clamping and shrinking; the source textures
// keep their sizes.
bool BuildTextureAtlas(Texture2D& atlas, int32_t maxSize, const std::vector<Texture2D*>& textures,
                       std::vector<Rectf>& rects, int32_t padding, uint32_t extraFlags)
{
    // The floor of 8 also keeps the first width above zero, which the height calculation divides
    // by.
    const int32_t max = std::max(maxSize, 8);
    std::vector<Entry> entries;
    entries.reserve(textures.size());
    int32_t mode = kDXT1Mode;
    bool sixteenBit = true, anyMips = false, anyWithoutMips = false;
    for (size_t i = 0; i < textures.size(); ++i)
    {
        Texture2D* texture = textures[i];
        Entry entry {texture, int32_t(i), texture->GetWidth(), texture->GetHeight()};
        // Both calls are made before the test, since a short-circuited condition would leave the
        // height unclamped. Either clamp rules out block copies, which cannot scale.
        const bool clampedWidth = ClampEdge(entry.width, max);
        const bool clampedHeight = ClampEdge(entry.height, max);
        if (clampedWidth || clampedHeight)
            mode = kNoMode;
        const int32_t format = texture->GetFormat();
        // The mode only moves from DXT1 to DXT5 or to none; a later DXT5 texture cannot bring
        // block copying back.
        if (format == kTexFormatDXT5 && mode == kDXT1Mode)
            mode = kDXT5Mode;
        else if (format != kTexFormatDXT1 && format != kTexFormatDXT5)
            mode = kNoMode;
        sixteenBit = sixteenBit && (format == kTexFormatARGB4444 || format == kTexFormatRGBA4444);
        (texture->HasMipMaps() ? anyMips : anyWithoutMips) = true;
        entries.push_back(entry);
    }
    if (anyMips && anyWithoutMips)
        mode = kNoMode;
    // Large areas go first, while the tree still has large free leaves. The 64-bit product avoids
    // overflow.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return int64_t(a.width) * a.height > int64_t(b.width) * b.height;
    });

    int64_t total = 0;
    for (const Entry& entry : entries)
        total += int64_t(entry.width) * entry.height;
    // Starts near a square of the total area: three 64 x 64 textures total 12288 texels, whose
    // root 110 gives width 128, and 12288 / 128 = 96 gives height 128.
    int32_t width = std::min(NextPowerOfTwo(int32_t(std::min<int64_t>(int64_t(std::sqrt(double(total))), 1 << 30))), max);
    int32_t height = std::min(NextPowerOfTwo(int32_t(std::min<int64_t>(total / width, 1 << 30))), max);

    PackTextureTree tree;
    int32_t shrinks = 0;
    while (true)
    {
        // Each round places everything anew, because nodes cut for the previous size cannot be
        // reused.
        tree.Reset(float(width), float(height));
        bool placed = true;
        for (Entry& entry : entries)
        {
            entry.leaf = tree.Insert(tree.Root(), mode != kNoMode, entry.width, entry.height, padding);
            if (entry.leaf < 0)
            {
                placed = false;
                break;
            }
        }
        if (placed)
            break;
        if (width == max && height == max)
        {
            // At full size the entries shrink instead, 100 x 50 to 75 x 37 for example, while
            // those with an edge of 4 or less keep their size. Scaled entries need the texel copy,
            // hence the mode change.
            for (Entry& entry : entries)
                if (entry.width > 4 && entry.height > 4)
                {
                    entry.width = entry.width * 3 / 4;
                    entry.height = entry.height * 3 / 4;
                }
            mode = kNoMode;
            if (++shrinks >= kMaxShrinkRounds)
                return false;
        }
        // Growth stops at the maximum, which need not be a power of two: doubling past it would
        // make an atlas larger than asked for (or never reach the shrinking rounds).
        else if (width == max)
            height = std::min(height * 2, max);
        else if (height == max)
            width = std::min(width * 2, max);
        else if (width >= height)
            height = std::min(height * 2, max);
        else
            width = std::min(width * 2, max);
    }

    const GraphicsCapabilities& caps = GetGraphicsCaps();
    int32_t format = kTexFormatARGB32;
    if (mode == kDXT1Mode)
        format = kTexFormatDXT1;
    else if (mode == kDXT5Mode)
        format = kTexFormatDXT5;
    else if (sixteenBit && caps.textureFormatSupport[kTexFormatARGB4444])
        format = kTexFormatARGB4444;
    else if (sixteenBit && caps.textureFormatSupport[kTexFormatRGBA4444])
        format = kTexFormatRGBA4444;
    // One texture with mip maps is enough to give the atlas a chain.
    if (!atlas.Resize(width, height, format, extraFlags | (anyMips ? uint32_t(kTextureCreateMipMaps) : 0u), 1, -1,
                      nullptr))
    {
        LogTextureError("Unable to init atlas texture", atlas.GetInstanceID());
        return false;
    }
    // Unsharing precedes the clear and the copies, which write straight into the data. The zeros
    // remain in padding and unused areas.
    atlas.UnshareData();
    if (SharedTextureData* data = atlas.GetSharedData())
        std::memset(data->GetData(), 0, data->GetDataSize());

    rects.assign(textures.size(), Rectf());
    ImageBuffer scratch;
    for (const Entry& entry : entries)
    {
        const Rectf& node = tree.GetNode(entry.leaf).rect;
        // Indexed by the stored position, because sorting changed the order of the entries.
        Rectf& rect = rects[size_t(entry.unique)];
        rect.x = node.x / float(width);
        rect.y = node.y / float(height);
        // Excludes the padding. A 32-wide entry at x = 64 in a 128-wide atlas gets x = 0.5 and
        // width 96 / 128 - 0.5 = 0.25.
        rect.width = (float(entry.width) + node.x) / float(width) - rect.x;
        rect.height = (float(entry.height) + node.y) / float(height) - rect.y;
        if (mode != kNoMode)
            CopyCompressed(atlas, entry, tree, format);
        else
            CopyUncompressed(atlas, entry, tree, padding, scratch);
    }
    // An image buffer does not free its own block.
    scratch.FreePixels();
    return true;
}

// For textures A, null, A, B the unique list is A, B and the indices are 0, -1, 0, 1: both A slots
// get the same rectangle and the null slot a default one.
bool Texture2D::PackTextures(Texture2D& atlas, int32_t maxAtlasSize, int32_t count, Texture2D* const* textures,
                             Rectf* rectsOut, int32_t padding, bool uploadWhenDone, bool makeNoLongerReadable)
{
    if (count < 0 || (count > 0 && (textures == nullptr || rectsOut == nullptr)))
        return false;
    const int32_t maxSize = std::min(maxAtlasSize, GetGraphicsCaps().maxTextureSize);
    std::vector<Texture2D*> unique;
    std::vector<int32_t> indices(size_t(count), -1);
    for (int32_t i = 0; i < count; ++i)
    {
        Texture2D* texture = textures[i];
        if (texture == nullptr)
            continue;
        const auto found = std::find(unique.begin(), unique.end(), texture);
        // When nothing was found, this distance equals the list's size, which is the index the
        // texture gets from the push below.
        indices[size_t(i)] = int32_t(found - unique.begin());
        if (found == unique.end())
            unique.push_back(texture);
    }
    std::vector<Rectf> rects;
    if (!unique.empty() && !BuildTextureAtlas(atlas, maxSize, unique, rects, padding, 0))
        return false;
    // Written only after packing succeeded, so a false result leaves the caller's rectangles as
    // they were.
    for (int32_t i = 0; i < count; ++i)
        rectsOut[i] = indices[size_t(i)] >= 0 ? rects[size_t(indices[size_t(i)])] : Rectf();
    if (uploadWhenDone)
    {
        // A compressed atlas keeps the levels that were copied as blocks.
        if (!IsCompressedTextureFormat(atlas.GetFormat()))
            atlas.UpdateMips();
        if (makeNoLongerReadable)
        {
            atlas.m_IsReadable = false;
            atlas.m_Unreloadable = false;
        }
        atlas.InitializeAfterLoad(0);
    }
    return true;
}
