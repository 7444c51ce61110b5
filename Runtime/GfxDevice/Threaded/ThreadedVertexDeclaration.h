#pragma once

// The device client's vertex declarations and their cache.
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

// What the device client hands out for a vertex layout: the backend's declaration is asked for at
// most once per layout (createRequested, the client's) and kept in `real` by the side that asks
// (the render worker while the client records, the client while it forwards). Lives until the
// client's cache is destroyed; the backend owns the declaration behind it.
class ThreadedVertexDeclaration final : public VertexDeclaration
{
public:
    VertexDeclaration* real = nullptr;
    bool createRequested = false;
};

inline VertexDeclaration* RealDeclarationOf(VertexDeclaration* declaration)
{
    return declaration != nullptr ? static_cast<ThreadedVertexDeclaration*>(declaration)->real : nullptr;
}

// One ThreadedVertexDeclaration per distinct layout (compared as bytes). The client's thread.
class ThreadedVertexDeclarationCache final : public VertexDeclarationCache
{
public:
    ThreadedVertexDeclarationCache() = default;
    ~ThreadedVertexDeclarationCache() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};
