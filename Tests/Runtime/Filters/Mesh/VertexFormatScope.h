#pragma once

// The meshes' vertex formats for a test whose main does not start them (the device tests' main
// starts only the device's layers): made with the scope unless they exist, and gone with it, so
// that no format keeps declarations of a device the test has deleted.
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Filters/Mesh/VertexFormat.h"

#include <memory>

class VertexFormatScope
{
public:
    VertexFormatScope() : m_Registry(std::make_unique<RuntimeCallbackRegistry>())
    {
        if (GetVertexFormatCache() != nullptr)
            return;
        RegisterMeshVertexFormatManagerModule(*m_Registry);
        m_Registry->RunInitializeCallbacks();
    }
    ~VertexFormatScope() { m_Registry->RunCleanupCallbacks(); }
    VertexFormatScope(const VertexFormatScope&) = delete;
    VertexFormatScope& operator=(const VertexFormatScope&) = delete;

private:
    std::unique_ptr<RuntimeCallbackRegistry> m_Registry;
};
