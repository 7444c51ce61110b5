#pragma once

#include <cstdint>

// What other engine modules may ask of the text system: cached laid-out text, caret queries and a
// width measure. Implemented by the text module (Runtime/Text/TextRenderingModule) and reached
// through GetTextRenderingModule(); null while the text module is not running. Main thread only.

struct Rectf;
struct Vector2f;
namespace TextRenderingPrivate
{
class Font;
struct TextMeshRequest;
struct CachedTextMesh;
} // namespace TextRenderingPrivate

namespace TextRendering
{

class ITextRendering
{
public:
    virtual ~ITextRendering() = default;
    // The cached or newly built laid-out text; a null font in the request is the built-in one.
    virtual TextRenderingPrivate::CachedTextMesh* GetTextMeshGenerator(
        const TextRenderingPrivate::TextMeshRequest& request) = 0;
    virtual void GetCaretPosition(const TextRenderingPrivate::CachedTextMesh& entry, const Rectf& rect,
                                  int32_t index, float& x, float& y) = 0;
    virtual int32_t GetCaretIndex(const TextRenderingPrivate::CachedTextMesh& entry, const Rectf& rect,
                                  const Vector2f& point) = 0;
    virtual void FlushTextMeshGenerators() = 0;
    virtual int32_t GetCharacterIndexAtWidth(TextRenderingPrivate::Font& font, const uint16_t* characters,
                                             int32_t count, int32_t size, int32_t style, float width) = 0;
};

} // namespace TextRendering
