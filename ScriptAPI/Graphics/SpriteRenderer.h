#pragma once

#include "ScriptAPI/Graphics/Renderer.h"

// MirelEngine.SpriteRenderer: the script side of the engine's sprite renderer, which draws one
// sprite with a tint and mirroring. Everything scripts reach of it so far is the renderer's; its
// sprite, tint and flips are set by the native side and by animation clips. Main thread, like
// every script.
namespace MirelEngine
{

class SpriteRenderer : public Renderer
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SpriteRenderer, Renderer, "MirelEngine", "SpriteRenderer")
    SpriteRenderer() {}
};

} // namespace MirelEngine
