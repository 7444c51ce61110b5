#pragma once

#include <cstdint>

class Mesh;
class ShaderPropertySheet;

// What a mesh renderer answers the batched draw: its mesh, the static batch it belongs to, the
// value passed on to a static-batch draw, the mesh of its additional vertex streams and its own
// property overrides. Main thread; it owns none of them.
class MeshRenderer
{
public:
    Mesh* GetMesh() const { return m_Mesh; }
    void SetMesh(Mesh* mesh) { m_Mesh = mesh; }
    // The combined mesh's instance id when the renderer belongs to a static batch, else 0.
    int32_t GetStaticBatchID() const { return m_StaticBatchID; }
    int32_t GetStaticBatchValue() const { return m_StaticBatchValue; }
    void SetStaticBatch(int32_t id, int32_t value)
    {
        m_StaticBatchID = id;
        m_StaticBatchValue = value;
    }
    Mesh* GetAdditionalVertexStreams() const { return m_AdditionalVertexStreams; }
    void SetAdditionalVertexStreams(Mesh* mesh) { m_AdditionalVertexStreams = mesh; }
    const ShaderPropertySheet* GetCustomProperties() const { return m_CustomProperties; }
    void SetCustomProperties(const ShaderPropertySheet* properties) { m_CustomProperties = properties; }

private:
    Mesh* m_Mesh = nullptr;
    Mesh* m_AdditionalVertexStreams = nullptr;
    const ShaderPropertySheet* m_CustomProperties = nullptr;
    int32_t m_StaticBatchID = 0;
    int32_t m_StaticBatchValue = 0;
};
