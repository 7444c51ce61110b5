#pragma once

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/StripGeometry.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Color.h"

#include <cstdint>

// The line renderer (class 120, renderer type 7): a polyline through positions in world space or
// in its transform's space, drawn as a camera-facing ribbon whose width and colour run from the
// first position to the last.
//
//   line.SetVertexCount(3);
//   line.SetPosition(2, Vector3f(0, 5, 0));  // positions never set stay at the origin
//
// Main thread; its geometry is built in jobs that read only copies.
class LineRenderer : public Renderer, public StripRenderer
{
    MIREL_DECLARE_OBJECT_CLASS(LineRenderer, Renderer, 120)

public:
    explicit LineRenderer(MemoryLabel label);
    ~LineRenderer() override;

    // Adds the preparation to the prepare list of its renderer type; clean-up takes it out.
    static void InitializeClass();
    static void CleanupClass();
    static void PrepareForCamera(BaseRenderer* const* renderers, uint32_t count, Camera& camera);

    void ResetToDefaults() override;
    void InitializeAfterLoad(int awakeMode) override;
    void UpdateTransformInfo() override;
    void UpdateSceneMembership() override;

    bool CanBatch() const override { return true; }
    void Render(int32_t subsetIndex, const ShaderChannelBindings& bindings) override;
    void RenderMultiple(const BatchList& list, const ShaderChannelBindings& bindings) override;

    uint32_t GetStripPointCount() const override { return uint32_t(m_Positions.size()); }
    StripJobBlock* MakeStripBlock() override;

    // A negative count logs and is taken as 0; new positions are the origin.
    void SetVertexCount(int count);
    // An index outside the positions logs and changes nothing.
    void SetPosition(int index, const Vector3f& position);
    void SetColors(const ColorRGBAf& start, const ColorRGBAf& end);

    const dynamic_array<Vector3f>& GetPositions() const { return m_Positions; }
    const LineParameters& GetParameters() const { return m_Parameters; }
    LineParameters& GetWritableParameters() { return m_Parameters; }
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool world) { m_UseWorldSpace = world; }

private:
    LineParameters m_Parameters;
    dynamic_array<Vector3f> m_Positions;
    bool m_UseWorldSpace = false;
};

// The script calls of the line renderer.
void LineRenderer_SetVertexCount(LineRenderer& self, int32_t count);
void LineRenderer_SetPosition(LineRenderer& self, int32_t index, const Vector3f& position);
void LineRenderer_SetColors(LineRenderer& self, const ColorRGBAf& start, const ColorRGBAf& end);
