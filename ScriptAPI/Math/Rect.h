/*
 * Describes a 2D rectangle by a corner and a size, and works out the far edges and the centre by
 * addition when asked. Setting x, y or the position therefore moves the whole rectangle, while the
 * edge setters resize it. Negative sizes are stored as given; the plain containment and overlap
 * tests take the sizes as they are, and only the overlap test with allowInverse reorders them, on
 * copies. The operators compare fields exactly, whereas the boxed comparison also accepts two NaN
 * fields as equal.
 */
#pragma once

#include "ScriptAPI/Math/Vector3.h"

// MirelEngine.Rect: x, y (the minimum corner when the size is not negative), width and height;
// the layout of "MirelEngine.Rect&". Inline and without allocation but for the text form. Any
// thread.
namespace MirelEngine
{

struct Rect
{
    MIREL_VALUE_TYPE(Rect, "MirelEngine", "Rect")
    MIREL_FIELD_F(float, m_XMin, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_YMin, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_Width, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, m_Height, Mirel::ScriptRuntime::kFieldPrivate);

    float RectGetX() const { return m_XMin; }
    // Moves the rectangle: the width is kept, so the right edge shifts by the same amount.
    // RectSetXMin is the one that resizes.
    void RectSetX(float value) { m_XMin = value; }
    float RectGetY() const { return m_YMin; }
    void RectSetY(float value) { m_YMin = value; }
    float RectGetWidth() const { return m_Width; }
    void RectSetWidth(float value) { m_Width = value; }
    float RectGetHeight() const { return m_Height; }
    void RectSetHeight(float value) { m_Height = value; }
    Vector2 RectGetPosition() const { return Vector2{m_XMin, m_YMin}; }
    void RectSetPosition(const Vector2& value)
    {
        m_XMin = value.x;
        m_YMin = value.y;
    }
    Vector2 RectGetSize() const { return Vector2{m_Width, m_Height}; }
    // Also right for a negative size: x = 10 with width -4 gives 8.
    Vector2 RectGetCenter() const { return Vector2{m_XMin + m_Width * 0.5f, m_YMin + m_Height * 0.5f}; }
    Vector2 RectGetMin() const { return Vector2{m_XMin, m_YMin}; }
    // The corner opposite the stored one; with a negative size it lies below RectGetMin.
    Vector2 RectGetMax() const { return Vector2{m_XMin + m_Width, m_YMin + m_Height}; }
    float RectGetXMin() const { return m_XMin; }
    float RectGetYMin() const { return m_YMin; }
    float RectGetXMax() const { return m_XMin + m_Width; }
    float RectGetYMax() const { return m_YMin + m_Height; }
    // The opposite edge stays where it was.
    void RectSetXMin(float value)
    {
        // The width has to be computed first, while m_XMin still holds the old edge. With x = 2
        // and width 10 the right edge is 12; setting 5 leaves width 7, and setting 15 gives width
        // -3.
        m_Width = (m_Width + m_XMin) - value;
        m_XMin = value;
    }
    void RectSetYMin(float value)
    {
        m_Height = (m_Height + m_YMin) - value;
        m_YMin = value;
    }
    // The minimum edge stays; a value below it gives a negative width.
    void RectSetXMax(float value) { m_Width = value - m_XMin; }
    void RectSetYMax(float value) { m_Height = value - m_YMin; }
    // Half-open: the minimum edges are inside, the maximum edges are not.
    bool RectContains(const Vector2& point) const
    {
        // With x = 0 and width 10, 0 is inside and 10 is not, so rectangles laid side by side do
        // not both claim the shared edge. A width or height of zero or less contains no point.
        return point.x >= m_XMin && point.x < m_XMin + m_Width && point.y >= m_YMin && point.y < m_YMin + m_Height;
    }
    bool RectContainsVector3(const Vector3& point) const { return RectContains(Vector2{point.x, point.y}); }
    // Strict on every side: touching edges do not overlap.
    bool RectOverlaps(const Rect& other) const
    {
        // An empty rectangle strictly inside another still overlaps it: a zero width at 5 against
        // 0 to 10 passes, as 5 < 10 and 5 > 0.
        return other.m_XMin < m_XMin + m_Width && other.m_XMin + other.m_Width > m_XMin &&
               other.m_YMin + other.m_Height > m_YMin && other.m_YMin < m_YMin + m_Height;
    }
    bool RectOverlapsInverse(const Rect& other, bool allowInverse) const
    {
        if (!allowInverse)
            return RectOverlaps(other);
        // Both operands need ordering, since the edge comparisons expect the minimum edge to be
        // the smaller one on either side.
        return Ordered().RectOverlaps(other.Ordered());
    }
    bool RectEqualsObject(System::Object* other) const
    {
        const Rect* that = UnboxExactly<Rect>(other);
        return that != nullptr && FloatEqualsExact(m_XMin, that->m_XMin) && FloatEqualsExact(m_YMin, that->m_YMin) &&
               FloatEqualsExact(m_Width, that->m_Width) && FloatEqualsExact(m_Height, that->m_Height);
    }
    // Note the order x, width, y, height.
    int32_t RectGetHashCode() const
    {
        return FloatBits(m_XMin) ^ HashShiftLeft(FloatBits(m_Width), 2) ^ HashShiftRight(FloatBits(m_YMin), 2) ^
               HashShiftRight(FloatBits(m_Height), 1);
    }
    Ref<System::String> RectToString() const;

private:
    // With non-negative width and height: an inverted side is flipped around.
    Rect Ordered() const
    {
        Rect r = *this;
        // True when the far edge lies below the stored one. With x = 10 and width -4 the edges are
        // 10 and 6, and the result is x = 6 with width 4.
        if (r.m_XMin > r.m_XMin + r.m_Width)
        {
            // The old corner becomes the far edge, so it must be kept before m_XMin is
            // overwritten.
            const float old = r.m_XMin;
            r.m_XMin = r.m_XMin + r.m_Width;
            r.m_Width = old - r.m_XMin;
        }
        if (r.m_YMin > r.m_YMin + r.m_Height)
        {
            const float old = r.m_YMin;
            r.m_YMin = r.m_YMin + r.m_Height;
            r.m_Height = old - r.m_YMin;
        }
        return r;
    }
};
static_assert(sizeof(Rect) == 16);
MIREL_BINDING_SAME_FIELD(Rect, m_XMin, Mirel::ScriptRuntime::BindingRect, x);
MIREL_BINDING_SAME_FIELD(Rect, m_Height, Mirel::ScriptRuntime::BindingRect, height);

inline Rect RectCtor(float x, float y, float width, float height)
{
    Rect r;
    r.m_XMin = x;
    r.m_YMin = y;
    r.m_Width = width;
    r.m_Height = height;
    return r;
}
inline Rect RectCopy(const Rect& source) { return source; }
// Edges to size: (2, 3, 12, 8) gives width 10 and height 5. Swapped edges are not reordered and
// give a negative size.
inline Rect RectMinMaxRect(float xmin, float ymin, float xmax, float ymax) { return RectCtor(xmin, ymin, xmax - xmin, ymax - ymin); }
// Exact: a NaN field is unequal to itself.
inline bool RectEquals(const Rect& a, const Rect& b)
{
    return a.RectGetX() == b.RectGetX() && a.RectGetY() == b.RectGetY() && a.RectGetWidth() == b.RectGetWidth() &&
           a.RectGetHeight() == b.RectGetHeight();
}
// The exact opposite of RectEquals, also for NaN: such a field makes this true and the other
// false.
inline bool RectNotEquals(const Rect& a, const Rect& b)
{
    return a.RectGetX() != b.RectGetX() || a.RectGetY() != b.RectGetY() || a.RectGetWidth() != b.RectGetWidth() ||
           a.RectGetHeight() != b.RectGetHeight();
}
inline bool operator==(const Rect& a, const Rect& b) { return RectEquals(a, b); }
inline bool operator!=(const Rect& a, const Rect& b) { return RectNotEquals(a, b); }

} // namespace MirelEngine
