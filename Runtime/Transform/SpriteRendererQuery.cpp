/*
 * Holds a single global query pointer that QuerySpriteRendererSprite forwards to, answering false
 * while it is null; the setter replaces the pointer without deleting the old one.
 */
#include "Runtime/Transform/SpriteRendererQuery.h"

namespace
{
ISpriteRendererQuery* s_SpriteRendererQuery = nullptr;
}

ISpriteRendererQuery* GetSpriteRendererQuery()
{
    return s_SpriteRendererQuery;
}

void SetSpriteRendererQuery(ISpriteRendererQuery* query)
{
    s_SpriteRendererQuery = query;
}

bool QuerySpriteRendererSprite(const Component& spriteRenderer, SpriteRendererSprite& out)
{
    return s_SpriteRendererQuery != nullptr && s_SpriteRendererQuery->GetSprite(spriteRenderer, out);
}
