/*
 * Looks a layout up in a map, asks the derived cache for a declaration on a miss, and keeps what
 * came back, a null included, until Clear.
 */
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    const auto it = m_Declarations.find(layout);
    if (it != m_Declarations.end())
        return it->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(layout);
    m_Declarations.emplace(layout, declaration);
    return declaration;
}

void VertexDeclarationCache::Clear()
{
    for (const auto& [layout, declaration] : m_Declarations)
        DestroyVertexDeclaration(declaration);
    m_Declarations.clear();
}
