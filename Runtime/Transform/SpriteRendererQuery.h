#pragma once

#include "Runtime/Math/Vector3.h"

// How a rect transform asks a sprite renderer on its game object about the sprite it shows.

class Component;

// What a rect transform's reset reads of the sprite that a sprite renderer on its game object
// shows: the sprite's rectangle in pixels, its pixels per unit and its bounds.
struct SpriteRendererSprite
{
    float rectWidth = 0.0f;
    float rectHeight = 0.0f;
    float pixelsPerUnit = 0.0f;
    Vector3f boundsCenter;
    Vector3f boundsExtent;
};

// The seam through which the object model asks the sprite classes, which live in a layer above it,
// about a sprite renderer's sprite. The sprite classes install their implementation at start-up;
// until then no sprite renderer shows a sprite. Main thread.
class ISpriteRendererQuery
{
public:
    virtual ~ISpriteRendererQuery() = default;
    // False when the renderer shows no sprite (none set, or it no longer exists); else fills out.
    virtual bool GetSprite(const Component& spriteRenderer, SpriteRendererSprite& out) = 0;
};

// Null until the sprite classes install one.
ISpriteRendererQuery* GetSpriteRendererQuery();
void SetSpriteRendererQuery(ISpriteRendererQuery* query);

// The sprite of the renderer through the installed query; false without one.
bool QuerySpriteRendererSprite(const Component& spriteRenderer, SpriteRendererSprite& out);
