#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The text mesh cache: laid-out text kept as meshes for the legacy text paths.

class Mesh;
namespace TextRenderingPrivate
{
class Font;
}

// Laid-out text kept as meshes for the legacy text paths (screen text, text meshes, GUI styles):
// the first request of a text and its parameters lays it out and builds a mesh; equal requests
// reuse it; entries not asked for during more than 5 frames are destroyed. Main thread only.
namespace TextRenderingPrivate
{

// Anchor 9 matches any anchor; alignment 3 takes the anchor's column.
constexpr int32_t kAnyAnchor = 9;
constexpr int32_t kAlignmentOfAnchor = 3;

struct TextMeshRequest
{
    std::u16string text;
    // Null: the built-in "Arial.ttf".
    Font* font = nullptr;
    int32_t anchor = 0;
    int32_t alignment = 0;
    bool richText = false;
    bool pixelCorrect = true;
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t fontSize = 0;
    float wrapWidth = 0.0f;
    float tabSize = 4.0f;
    float lineSpacing = 1.0f;
    float pixelScale = 1.0f;
    int32_t fontStyle = 0;
};

struct CachedTextMesh
{
    CachedTextMesh() = default;
    CachedTextMesh(const CachedTextMesh&) = delete;
    CachedTextMesh& operator=(const CachedTextMesh&) = delete;
    ~CachedTextMesh();

    Mesh* mesh = nullptr;
    // The mesh's id: the player's clean-up destroys every object before the cache goes, so the
    // cache destroys only a mesh the id still names.
    InstanceID meshInstanceID = 0;
    InstanceID fontInstanceID = 0;
    Rectf bounds;
    int32_t anchor = 0;
    bool pixelCorrect = true;
    float wrapWidth = 0.0f;
    int32_t alignment = 0;
    float lineSpacing = 1.0f;
    float tabSize = 4.0f;
    bool richText = false;
    int32_t fontSize = 0;
    float pixelScale = 1.0f;
    int32_t fontStyle = 0;
    ColorRGBA32 color;
    std::u16string text;
    std::vector<Vector2f> carets;
    int32_t lastUsedFrame = 0;
};

class TextGeneratorCache
{
public:
    ~TextGeneratorCache() { Flush(); }

    // The entry for the request, made on a miss; stamped with the frame. Null when there is no font.
    CachedTextMesh* Get(const TextMeshRequest& request, int32_t frame);
    // Destroys the entries last used more than 5 frames before frame.
    void Age(int32_t frame);
    void Flush();
    size_t GetEntryCount() const { return m_Entries.size(); }

    // Where the layout's origin goes inside the rectangle for the entry's anchor (y down).
    static Vector2f GetBlockOffset(const CachedTextMesh& entry, const Rectf& rect);
    static Vector2f GetCaretPosition(const CachedTextMesh& entry, const Rectf& rect, int32_t index);
    static int32_t GetCaretIndex(const CachedTextMesh& entry, const Rectf& rect, const Vector2f& point);

private:
    void Generate(CachedTextMesh& entry, Font& font);

    std::vector<std::unique_ptr<CachedTextMesh>> m_Entries;
};

// The built-in "Arial.ttf", looked up once (again while the built-in resources are not there) and
// remembered by instance id; null when there is none.
Font* GetBuiltinTextFont();

// The process-wide cache, made on first use.
TextGeneratorCache& GetTextGeneratorCache();
void DestroyTextGeneratorCache();

} // namespace TextRenderingPrivate
