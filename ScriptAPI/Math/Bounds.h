/*
 * Keeps a box as centre and half-size and derives size, minimum and maximum from them on request.
 * Changes given as corners go through BoundsSetMinMax, which both encapsulate methods rely on to
 * grow the box. Equality comes in two strengths: the operators are tolerant, while
 * BoundsEqualsObject is exact, in step with the hash.
 */
#pragma once

#include "ScriptAPI/Math/Vector3.h"

// MirelEngine.Bounds: an axis-aligned box as centre and half-size, the layout of
// "MirelEngine.Bounds&" and of the engine's stored boxes ("m_Center", "m_Extent"). Inline
// arithmetic; containment is an internal call. Any thread.
namespace MirelEngine
{

struct Bounds
{
    MIREL_VALUE_TYPE(Bounds, "MirelEngine", "Bounds")
    MIREL_FIELD_F(Vector3, m_Center, Mirel::ScriptRuntime::kFieldPrivate);
    // Half the size on each axis. Setters store what they get, so a negative value stays and puts
    // the minimum above the maximum.
    MIREL_FIELD_F(Vector3, m_Extents, Mirel::ScriptRuntime::kFieldPrivate);

    Vector3 BoundsGetCenter() const { return m_Center; }
    void BoundsSetCenter(const Vector3& value) { m_Center = value; }
    Vector3 BoundsGetExtents() const { return m_Extents; }
    void BoundsSetExtents(const Vector3& value) { m_Extents = value; }
    Vector3 BoundsGetSize() const { return m_Extents * 2.0f; }
    void BoundsSetSize(const Vector3& value) { m_Extents = value * 0.5f; }
    Vector3 BoundsGetMin() const { return m_Center - m_Extents; }
    Vector3 BoundsGetMax() const { return m_Center + m_Extents; }
    // The extents come first because the centre is built from them: min x 0 and max x 4 give
    // extent 2, then centre 2.
    void BoundsSetMinMax(const Vector3& min, const Vector3& max)
    {
        m_Extents = (max - min) * 0.5f;
        m_Center = min + m_Extents;
    }
    // Grows the box just enough: centre x 0 with extent 1 and a point at x 3 span -1 to 3, so
    // centre 1 and extent 2. A point already inside leaves the span as it was.
    void BoundsEncapsulatePoint(const Vector3& point)
    {
        BoundsSetMinMax(Vector3Min(BoundsGetMin(), point), Vector3Max(BoundsGetMax(), point));
    }
    void BoundsEncapsulateBounds(const Bounds& other)
    {
        // Two opposite corners are enough, as they carry the lowest and highest value of each
        // axis.
        BoundsEncapsulatePoint(other.m_Center - other.m_Extents);
        BoundsEncapsulatePoint(other.m_Center + other.m_Extents);
    }
    // Faces included.
    bool BoundsContains(const Vector3& point) const
    {
        const Bounds self = *this;
        const Vector3 p = point;
        return s_Contains(BindingOf<Mirel::ScriptRuntime::BindingBounds>(self), BindingOf<Mirel::ScriptRuntime::BindingVector3>(p)) != 0;
    }
    bool BoundsEqualsObject(System::Object* other) const
    {
        const Bounds* that = UnboxExactly<Bounds>(other);
        return that != nullptr && Vector3EqualsExact(m_Center, that->m_Center) && Vector3EqualsExact(m_Extents, that->m_Extents);
    }
    int32_t BoundsGetHashCode() const
    {
        // Without the shift, a box whose centre and extents are equal would hash to 0.
        return m_Center.Vector3GetHashCode() ^ HashShiftLeft(m_Extents.Vector3GetHashCode(), 2);
    }
    Ref<System::String> BoundsToString() const;

    MIREL_BOUND_MEMBER(s_Contains, int32_t(const Mirel::ScriptRuntime::BindingBounds*, const Mirel::ScriptRuntime::BindingVector3*),
                       "MirelEngine.Bounds::INTERNAL_CALL_Internal_Contains(MirelEngine.Bounds&,MirelEngine.Vector3&)");
};
static_assert(sizeof(Bounds) == 24);
MIREL_BINDING_SAME_FIELD(Bounds, m_Center, Mirel::ScriptRuntime::BindingBounds, center);
MIREL_BINDING_SAME_FIELD(Bounds, m_Extents, Mirel::ScriptRuntime::BindingBounds, extents);

// Takes the full size, not the extents: size (2, 4, 6) is stored as (1, 2, 3).
inline Bounds BoundsCtor(const Vector3& center, const Vector3& size)
{
    Bounds bounds;
    bounds.m_Center = center;
    bounds.m_Extents = size * 0.5f;
    return bounds;
}
// Tolerant on centres and extents; != is its negation.
inline bool BoundsEquals(const Bounds& a, const Bounds& b)
{
    return Vector3Equals(a.m_Center, b.m_Center) && Vector3Equals(a.m_Extents, b.m_Extents);
}
inline bool BoundsNotEquals(const Bounds& a, const Bounds& b) { return !BoundsEquals(a, b); }
inline bool operator==(const Bounds& a, const Bounds& b) { return BoundsEquals(a, b); }
inline bool operator!=(const Bounds& a, const Bounds& b) { return BoundsNotEquals(a, b); }

} // namespace MirelEngine
