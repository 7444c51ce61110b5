#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>
#include <string>

// The modelling kit's axis-aligned rectangle in two dimensions, built around a set of points (the
// texture projection's coordinates, a polygon's outline) for their centre and size and for
// containment and overlap tests. The setters of Size keep the extents at half the size; the
// setter of Extents changes them alone. Main thread, like every script.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

class BoundingRect2D final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BoundingRect2D, System::Object, "Kits.MeshModelling", "BoundingRect2D")
    using Vector2 = MirelEngine::Vector2;
    using PointArray = Mirel::ScriptRuntime::ManagedArray<Vector2>;
    using IndexArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;

    BoundingRect2D() = default;
    BoundingRect2D(Vector2 rectCenter, Vector2 rectSize);
    // The box of all points; of none, the zero rectangle at the origin.
    explicit BoundingRect2D(Ref<PointArray> points);
    // The first point is taken whenever there is one, so a count below 2 gives a zero-size box.
    BoundingRect2D(Ref<PointArray> points, int32_t count);
    BoundingRect2D(Ref<PointArray> points, Ref<IndexArray> indices);

    MIREL_FIELD(Vector2, center) = Vector2{0.0f, 0.0f};
    MIREL_FIELD_F(Vector2, size, Mirel::ScriptRuntime::kFieldPrivate) = Vector2{0.0f, 0.0f};
    MIREL_FIELD_F(Vector2, extents, Mirel::ScriptRuntime::kFieldPrivate) = Vector2{0.0f, 0.0f};

    Vector2 get_Size() const { return size; }
    void set_Size(Vector2 value);
    Vector2 get_Extents() const { return extents; }
    void set_Extents(Vector2 value) { extents = value; }
    // Top-left, top-right, bottom-left, bottom-right with y up.
    Ref<PointArray> Corners() const;
    // Borders included.
    bool ContainsPoint(Vector2 p) const;
    bool IntersectsSegment(Vector2 p0, Vector2 p1) const;
    // Strict overlap: rectangles that only touch do not intersect.
    bool Intersects(const BoundingRect2D& other) const;
    static Vector2 CenterOf(Ref<PointArray> points, int32_t count);
    static Vector2 CenterOf(Ref<PointArray> points);
    std::string Text() const;
    Mirel::ScriptRuntime::Ref<System::String> ToString() override;

private:
    void FitFirst(Ref<PointArray> points, int32_t count);
};

} // namespace Kits::MeshModelling
