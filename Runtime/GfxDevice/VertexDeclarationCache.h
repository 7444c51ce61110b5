#pragma once

#include "Runtime/Core/Memory/LabelStlAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstring>
#include <map>

// The base of every backend's declaration of a vertex layout.
class VertexDeclaration
{
public:
    VertexDeclaration() = default;
    VertexDeclaration(const VertexDeclaration&) = delete;
    VertexDeclaration& operator=(const VertexDeclaration&) = delete;
    virtual ~VertexDeclaration() = default;
};

// The backend's vertex declarations, one per channel layout, made on first use. The base of every
// backend's cache: the backend says how a declaration is made and destroyed. The device's thread.
class VertexDeclarationCache
{
public:
    VertexDeclarationCache() = default;
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;
    // A backend's cache clears itself in its own destructor, while it can still destroy.
    virtual ~VertexDeclarationCache() = default;

    // The declaration of the layout, made now when there is none yet.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout);
    // Destroys every declaration in key order and forgets them.
    void Clear();
    size_t Size() const { return m_Declarations.size(); }

protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

private:
    // Layouts compare as their raw bytes.
    struct LayoutBytesLess
    {
        bool operator()(const VertexChannelsLayout& a, const VertexChannelsLayout& b) const
        {
            return std::memcmp(&a, &b, sizeof(VertexChannelsLayout)) < 0;
        }
    };
    using Allocator = LabelStlAllocator<std::pair<const VertexChannelsLayout, VertexDeclaration*>, kMemVertexData>;
    std::map<VertexChannelsLayout, VertexDeclaration*, LayoutBytesLess, Allocator> m_Declarations;
};
