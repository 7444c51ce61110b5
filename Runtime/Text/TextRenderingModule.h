#pragma once

#include "Runtime/Modules/ITextRendering.h"

// The text rendering module: the text slot's implementation and its place in the frame.

class RuntimeCallbackRegistry;

// The text system as an engine module: made when the engine's modules start, it installs itself in
// the text rendering slot and hooks the text caches into the frame (ageing), scene loads and the
// graphics device's lists (flushing, and rebuilding the dynamic font textures). Main thread only.
namespace TextRenderingPrivate
{

class TextRenderingModule : public TextRendering::ITextRendering
{
public:
    CachedTextMesh* GetTextMeshGenerator(const TextMeshRequest& request) override;
    void GetCaretPosition(const CachedTextMesh& entry, const Rectf& rect, int32_t index, float& x,
                          float& y) override;
    int32_t GetCaretIndex(const CachedTextMesh& entry, const Rectf& rect, const Vector2f& point) override;
    void FlushTextMeshGenerators() override;
    int32_t GetCharacterIndexAtWidth(Font& font, const uint16_t* characters, int32_t count, int32_t size,
                                     int32_t style, float width) override;
};

// Adds the module's start-up, unused and shut-down functions to the engine's lifecycle lists;
// registering twice changes nothing.
void RegisterTextRenderingModule(RuntimeCallbackRegistry& registry);
void CreateTextRenderingModule();
void DestroyTextRenderingModule();

// The per-frame step the player loop runs early in the frame: ages the text mesh cache.
void UpdateTextRendering();

} // namespace TextRenderingPrivate
