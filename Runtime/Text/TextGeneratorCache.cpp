/*
 * Lays out text once per distinct set of parameters and keeps the result as a mesh, its bounds and
 * its caret positions. Get normalises a request, searches the entries for an equal one and
 * otherwise has Generate build a new one; each successful call stamps the entry with the frame,
 * which Age compares later. The static helpers work on a finished entry: they place its block in a
 * rectangle and convert between caret indices and points. Entries belong to the cache, so a
 * pointer from Get lasts only until Age or Flush removes its entry.
 */
#include "Runtime/Text/TextGeneratorCache.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"

#include <algorithm>
#include <cmath>

namespace TextRenderingPrivate
{
namespace
{
// An entry last used on frame 10 survives Age(15), as 15 - 10 is not above 5, and goes at Age(16).
constexpr int32_t kMaxUnusedFrames = 5;
constexpr uint32_t kHideAndDontSave = 61;

std::unique_ptr<TextGeneratorCache> s_Cache;

float LineHeightOf(const Font& font, int32_t size)
{
    // Size 0 means the font's own size. A font size of 0 also ends here, which keeps it out of the
    // division below. Otherwise the spacing scales: size 32 on a font of size 16 with spacing 18
    // gives 36.
    if (size == 0 || font.GetFontSize() == 0)
        return font.GetLineSpacing();
    return float(std::min(size, 500)) * font.GetLineSpacing() / float(font.GetFontSize());
}
} // namespace

Font* GetBuiltinTextFont()
{
    static InstanceID s_DefaultFont = 0;
    // The id stays 0 until a lookup succeeds, so a call made too early or a failed lookup does not
    // stop later calls from trying again.
    if (s_DefaultFont == 0)
    {
        BuiltinResources& builtins = GetResourceManagerBuiltins();
        if (!builtins.IsRegistered())
            return nullptr;
        Object* font = builtins.GetBuiltinResource(Font::kClassID, "Arial.ttf");
        s_DefaultFont = font != nullptr ? font->GetInstanceID() : 0;
    }
    // Going through the id on each call means a destroyed font is looked up afresh rather than
    // reached through a stale pointer.
    return dynamic_cast<Font*>(DereferenceInstanceID(s_DefaultFont));
}

CachedTextMesh::~CachedTextMesh()
{
    // The pointer may already be dangling, so it is only compared with what the map returns and is
    // not followed until they match.
    if (mesh != nullptr && FindObjectInInstanceIDMap(meshInstanceID) == mesh)
        DestroySingleObject(mesh);
}

TextGeneratorCache& GetTextGeneratorCache()
{
    if (!s_Cache)
        s_Cache = std::make_unique<TextGeneratorCache>();
    return *s_Cache;
}

void DestroyTextGeneratorCache()
{
    s_Cache.reset();
}

CachedTextMesh* TextGeneratorCache::Get(const TextMeshRequest& request, int32_t frame)
{
    Font* font = request.font != nullptr ? request.font : GetBuiltinTextFont();
    if (font == nullptr)
        return nullptr;
    int32_t size = request.fontSize;
    int32_t style = request.fontStyle;
    if (!font->IsDynamic())
    {
        // Fonts that are not dynamic ignore both overrides. Zeroing them before the search lets
        // requests that differ only there share one entry.
        size = 0;
        style = 0;
    }
    else
    {
        size = std::min(size, kMaxFontSize);
    }
    int32_t anchor = request.anchor;
    int32_t alignment = request.alignment;
    // The anchors run three to a row, so the remainder is the column: anchor 5 gives 5 % 3 = 2.
    // With kAnyAnchor there is no column to take, and the alignment stays 3.
    if (alignment == kAlignmentOfAnchor && anchor >= 0 && anchor <= 8)
        alignment = anchor % 3;
    const InstanceID fontID = font->GetInstanceID();
    for (const std::unique_ptr<CachedTextMesh>& entry : m_Entries)
    {
        const CachedTextMesh& e = *entry;
        // A request for any anchor skips the alignment test too, so it can return an entry laid
        // out with another alignment. The text is compared last, after the cheaper fields have
        // ruled out most entries.
        if (e.fontInstanceID == fontID && (anchor == kAnyAnchor || (e.anchor == anchor && e.alignment == alignment)) &&
            e.wrapWidth == request.wrapWidth && e.tabSize == request.tabSize && e.lineSpacing == request.lineSpacing &&
            e.fontSize == size && e.pixelScale == request.pixelScale && e.fontStyle == style &&
            e.richText == request.richText && e.pixelCorrect == request.pixelCorrect && e.color == request.color &&
            e.text == request.text)
        {
            entry->lastUsedFrame = frame;
            return entry.get();
        }
    }
    // This sits after the search, so a reused entry does not log the warning again.
    if (!font->IsDynamic() && (request.fontSize != 0 || request.fontStyle != 0))
        LogMessage("Font size and style overrides are only supported for dynamic fonts.", 0, "", 0,
                   kLogScriptingWarning, fontID, 0, 0);
    auto entry = std::make_unique<CachedTextMesh>();
    entry->fontInstanceID = fontID;
    // An entry needs a real anchor for GetBlockOffset, so "any" is stored as 0, the first row and
    // column.
    entry->anchor = anchor == kAnyAnchor ? 0 : anchor;
    entry->alignment = alignment;
    entry->pixelCorrect = request.pixelCorrect;
    entry->wrapWidth = request.wrapWidth;
    entry->lineSpacing = request.lineSpacing;
    entry->tabSize = request.tabSize;
    entry->richText = request.richText;
    entry->fontSize = size;
    entry->pixelScale = request.pixelScale;
    entry->fontStyle = style;
    entry->color = request.color;
    entry->text = request.text;
    Generate(*entry, *font);
    entry->lastUsedFrame = frame;
    // The vector holds pointers, so growing it moves those and not the entries; what earlier calls
    // returned stays valid.
    m_Entries.push_back(std::move(entry));
    return m_Entries.back().get();
}

void TextGeneratorCache::Generate(CachedTextMesh& entry, Font& font)
{
    // Four vertices for each UTF-16 unit plus one spare quad: a text of 2 units gets room for 12.
    // The generator works on this buffer, so it has to outlive it.
    std::vector<UIVertex> vertices(entry.text.size() * 4 + 4);
    TextMeshGenerator::Settings settings;
    settings.color = entry.color;
    settings.fontSize = entry.fontSize;
    settings.wrapWidth = entry.wrapWidth;
    settings.richText = entry.richText;
    settings.fontStyle = entry.fontStyle;
    settings.lineSpacing = entry.lineSpacing;
    settings.pixelScale = entry.pixelScale;
    settings.alignment = entry.alignment;
    // Stored tab sizes come from scene files: NaN is none, and the whole number is kept in range.
    const float tab = entry.tabSize;
    // Converting NaN or a float beyond int32_t is undefined in C++, hence the test and the clamp
    // before the cast. 4.9 becomes 4.
    settings.tabSize = tab == tab ? int32_t(std::clamp(tab, -65536.0f, 65536.0f)) : 0;
    settings.pixelCorrect = entry.pixelCorrect;
    TextMeshGenerator generator(entry.text, font, settings, vertices);
    generator.Prepare();
    generator.Layout();
    entry.bounds = generator.GetBounds();

    if (entry.mesh == nullptr)
    {
        entry.mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        entry.meshInstanceID = entry.mesh != nullptr ? entry.mesh->GetInstanceID() : 0;
        if (entry.mesh != nullptr)
        {
            entry.mesh->ResetToDefaults();
            entry.mesh->InitializeAfterLoad(0);
            entry.mesh->SetHideFlags(kHideAndDontSave);
        }
    }
    else
    {
        entry.mesh->Clear(false);
    }
    if (entry.mesh != nullptr)
    {
        // 65532 is 16383 whole quads, so the highest vertex index is 65531 and fits the 16-bit
        // indices used below.
        const uint32_t count = uint32_t(std::min(generator.GetVertexCount(), 65532));
        std::vector<Vector3f> positions(count);
        std::vector<ColorRGBA32> colors(count);
        std::vector<float> uv(size_t(count) * 2);
        for (uint32_t v = 0; v < count; ++v)
        {
            positions[v] = vertices[v].position;
            colors[v] = vertices[v].color;
            uv[2 * v] = vertices[v].uv0.x;
            uv[2 * v + 1] = vertices[v].uv0.y;
        }
        Mesh& mesh = *entry.mesh;
        mesh.SetVertices(positions.data(), count);
        mesh.SetColors32(colors.data(), count);
        mesh.SetUV(0, uv.data(), count);
        mesh.SetSubMeshCount(uint32_t(generator.GetMaterialCount()), false);
        for (int32_t m = 0; m < generator.GetMaterialCount(); ++m)
        {
            const std::vector<uint16_t>& indices = generator.GetIndices(m);
            // An empty list still leaves its submesh in place, so submesh numbers keep matching
            // the generator's material numbers.
            if (!indices.empty())
                mesh.SetTriangles(indices.data(), uint32_t(indices.size()), uint32_t(m), kPrimitiveTriangles,
                                  Mesh::kSource16Bit | Mesh::kKeepBounds);
        }
        const Rectf& b = entry.bounds;
        // The triangles were set with kKeepBounds, so the box comes from the layout: (0, 0, 100,
        // 20) gives centre (50, 10) and half size (50, 10).
        mesh.SetBounds(AABB(Vector3f(b.x + b.width * 0.5f, b.y + b.height * 0.5f, 0.0f),
                            Vector3f(b.width * 0.5f, b.height * 0.5f, 0.0f)));
    }
    // Only the first GetCaretCount() carets are copied; they must be taken before the generator
    // goes out of scope.
    entry.carets.assign(generator.GetCarets().begin(), generator.GetCarets().begin() + generator.GetCaretCount());
}

void TextGeneratorCache::Age(int32_t frame)
{
    // Walking backwards keeps the indices still to be visited unchanged when an entry is erased.
    for (size_t i = m_Entries.size(); i-- > 0;)
    {
        if (frame - m_Entries[i]->lastUsedFrame > kMaxUnusedFrames)
            m_Entries.erase(m_Entries.begin() + std::ptrdiff_t(i));
    }
}

void TextGeneratorCache::Flush()
{
    m_Entries.clear();
}

Vector2f TextGeneratorCache::GetBlockOffset(const CachedTextMesh& entry, const Rectf& rect)
{
    if (entry.anchor < 0 || entry.anchor > 8)
        return Vector2f(0.0f, 0.0f);
    // Anchor 5 is column 2, row 1. Only y takes off the block's size: for y 10, height 100 and a
    // block of 20, the middle row gives (10 + 110 - 20) / 2 = 50.
    const int32_t column = entry.anchor % 3;
    const int32_t row = entry.anchor / 3;
    const float blockHeight = entry.bounds.height;
    float x = column == 0 ? rect.x : column == 1 ? rect.x + rect.width * 0.5f : rect.x + rect.width;
    float y = row == 0   ? rect.y
              : row == 1 ? (rect.y + (rect.y + rect.height) - blockHeight) * 0.5f
                         : rect.y + rect.height - blockHeight;
    if (entry.pixelCorrect)
    {
        x = std::floor(x + 0.5f);
        y = std::floor(y + 0.5f);
    }
    return Vector2f(x, y);
}

Vector2f TextGeneratorCache::GetCaretPosition(const CachedTextMesh& entry, const Rectf& rect, int32_t index)
{
    if (entry.carets.empty())
        return GetBlockOffset(entry, rect);
    int32_t n = std::max(index, 0);
    n = std::min(n, int32_t(entry.text.size()));
    // 16382 is the largest index whose quad still ends within 65535: 16382 * 4 + 4 is 65532, the
    // next would give 65536. The 64-bit product cannot overflow.
    if (int64_t(n) * 4 + 4 > 65535)
        n = 16382;
    n = std::min(n, int32_t(entry.carets.size()) - 1);
    const Vector2f offset = GetBlockOffset(entry, rect);
    return Vector2f(entry.carets[size_t(n)].x + offset.x, entry.carets[size_t(n)].y + offset.y);
}

int32_t TextGeneratorCache::GetCaretIndex(const CachedTextMesh& entry, const Rectf& rect, const Vector2f& point)
{
    const Vector2f offset = GetBlockOffset(entry, rect);
    const Vector2f q(point.x - offset.x, point.y - offset.y);
    Object* object = DereferenceInstanceID(entry.fontInstanceID);
    const Font* font = dynamic_cast<Font*>(object);
    // Without its font the height is 0. No caret then counts as being on the point's line, and the
    // search ends on the last caret whose y is not below the point.
    float h = font != nullptr ? LineHeightOf(*font, entry.fontSize) : 0.0f;
    if (entry.pixelCorrect)
        h = std::floor(h + 0.5f);
    const float o = q.y - h;
    const std::vector<Vector2f>& c = entry.carets;
    const int32_t n = int32_t(c.size());
    int32_t lo = 0;
    int32_t hi = n - 1;
    // Binary search, which needs the carets ordered by line and then by x. A caret's y is the top
    // of its line: with h 20 and t 40, points from 40 up to but not including 60 are on that line.
    while (lo <= hi)
    {
        const int32_t mid = (lo + hi) / 2;
        const float t = c[size_t(mid)].y;
        if (o >= t)
        {
            lo = mid + 1;
        }
        else if (q.y < t)
        {
            hi = mid - 1;
        }
        else
        {
            const int32_t nextIndex = std::min(mid + 1, n - 1);
            // The border between two carets is halfway: between x 10 and x 20 a point at 14 picks
            // the first, one at 16 the second. At a line's end there is no neighbour, and a far
            // value stands in for it.
            const float right = c[size_t(nextIndex)].y == t ? c[size_t(nextIndex)].x : 10000.0f;
            if (q.x > (c[size_t(mid)].x + right) * 0.5f)
            {
                lo = mid + 1;
                continue;
            }
            // lo + hi below 2 means mid is 0, which has no predecessor, so it is compared with
            // itself.
            const int32_t previousIndex = lo + hi < 2 ? 0 : mid - 1;
            const float left = c[size_t(previousIndex)].y == t ? c[size_t(previousIndex)].x : -10000.0f;
            if (q.x < (c[size_t(mid)].x + left) * 0.5f)
            {
                hi = mid - 1;
                continue;
            }
            return mid;
        }
    }
    // When the ranges cross, hi is the last caret before the point. It is -1 for a point before
    // the first caret and for an entry without carets, and both give 0.
    return std::max(hi, 0);
}

} // namespace TextRenderingPrivate
