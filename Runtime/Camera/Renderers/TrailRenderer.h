#pragma once

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/StripGeometry.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Color.h"

#include <cstdint>

// The trail renderer: a ribbon drawn behind a moving object through its recent positions.

struct TrailPoint
{
    Vector3f position;
    float time;
};

// The trail renderer (class 96, renderer type 6): samples its object's world position into a
// time-stamped ring while the transform moves, drops points older than m_Time seconds and draws
// the ribbon from the object back through the points, its widths and five-colour gradient running
// from head to tail. With autodestruct the object goes once its trail has run out (play mode).
// Its bounds accumulate every point ever taken, from the world origin on. Main thread.
class TrailRenderer : public Renderer, public StripRenderer
{
    MIREL_DECLARE_OBJECT_CLASS(TrailRenderer, Renderer, 96)

public:
    explicit TrailRenderer(MemoryLabel label);
    ~TrailRenderer() override;

    // The "OnTransformChanged" handler and the preparation in its type's prepare list.
    static void InitializeClass();
    static void CleanupClass();
    static void PrepareForCamera(BaseRenderer* const* renderers, uint32_t count, Camera& camera);

    void ResetToDefaults() override;
    void UpdateTransformInfo() override;
    // The renderer's membership, then UpdateTrail at the current game time.
    void UpdateSceneMembership() override;
    // Expires points older than m_Time at now, samples the position when moved, schedules the
    // autodestruct and stays on the update list.
    void UpdateTrail(float now);

    bool CanBatch() const override { return true; }
    void Render(int32_t subsetIndex, const ShaderChannelBindings& bindings) override;
    void RenderMultiple(const BatchList& list, const ShaderChannelBindings& bindings) override;

    // The live points plus the object's position, or 0 with fewer than 2 live points.
    uint32_t GetStripPointCount() const override { return m_PointCount >= 2 ? uint32_t(m_PointCount) + 1 : 0; }
    StripJobBlock* MakeStripBlock() override;

    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    float GetStartWidth() const { return m_Parameters.startWidth; }
    void SetStartWidth(float width) { m_Parameters.startWidth = width; }
    float GetEndWidth() const { return m_Parameters.endWidth; }
    void SetEndWidth(float width) { m_Parameters.endWidth = width; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool on) { m_Autodestruct = on; }
    const ColorRGBA32* GetColors() const { return m_Colors; }
    void SetColor(int index, ColorRGBA32 color) { m_Colors[index] = color; }

    // The ring as stored: its length, the newest and oldest index and the live count.
    const dynamic_array<TrailPoint>& GetRing() const { return m_Points; }
    int32_t GetHead() const { return m_Head; }
    int32_t GetTail() const { return m_Tail; }
    int32_t GetPointCount() const { return m_PointCount; }
    bool HasShownTrail() const { return m_HasShownTrail; }
    const Vector3f& GetBoundsMin() const { return m_BoundsMin; }
    const Vector3f& GetBoundsMax() const { return m_BoundsMax; }
    // What the "OnTransformChanged" message sets: the next update samples the position.
    void SetMoved() { m_WasMoved = true; }

private:
    void AddPoint(const Vector3f& position, float now);

    bool m_WasMoved = false;
    bool m_HasShownTrail = false;
    dynamic_array<TrailPoint> m_Points;
    int32_t m_Head = 0;
    int32_t m_Tail = 0;
    int32_t m_PointCount = 0;
    Vector3f m_BoundsMin{0.0f, 0.0f, 0.0f};
    Vector3f m_BoundsMax{0.0f, 0.0f, 0.0f};
    ColorRGBA32 m_Colors[5];
    LineParameters m_Parameters;
    float m_Time = 0.0f;
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;
};

// The script calls of the trail renderer: plain field access.
float TrailRenderer_get_time(const TrailRenderer& self);
void TrailRenderer_set_time(TrailRenderer& self, float value);
float TrailRenderer_get_startWidth(const TrailRenderer& self);
void TrailRenderer_set_startWidth(TrailRenderer& self, float value);
float TrailRenderer_get_endWidth(const TrailRenderer& self);
void TrailRenderer_set_endWidth(TrailRenderer& self, float value);
