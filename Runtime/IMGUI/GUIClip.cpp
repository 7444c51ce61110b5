/*
 * Keeps a stack of nested clip rectangles for GUI drawing and translates the mouse into the
 * innermost one. Reset lays down a huge bottom entry, Push and Pop work above it, and End takes
 * the last entry off and gives the event its absolute mouse values back. Changes to the stack or
 * the matrix go through Apply, which rederives the event's position and delta from the saved
 * absolute ones, so rounding does not build up over nested clips. The graphics device is touched
 * on repaint events alone.
 */
#include "Runtime/IMGUI/GUIClip.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The offset of 10000 cancels the origin of -10000, so at the bottom of the stack local and
// absolute coordinates coincide.
const GUIClipEntry kTopLevelEntry = {
    Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f),
    Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f),
    Vector2f(10000.0f, 10000.0f),
    Vector2f(0.0f, 0.0f),
    Vector2f(0.0f, 0.0f),
};

// Right and bottom edges are exclusive, so neighbouring rectangles never both claim a point and an
// empty one contains none.
bool Contains(const Rectf& r, const Vector2f& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// Points the device at the clip: the whole target as viewport, and a projection that takes the
// clip's local coordinates through the GUI matrix to the target's pixels, y growing downwards.
void ApplyToDevice(const GUIClipEntry& top, const Matrix4x4f& guiMatrix)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // The active render texture's size, or the back buffer's.
    const float sw = float(device.GetActiveRenderTargetWidth());
    const float sh = float(device.GetActiveRenderTargetHeight());
    if (sw <= 0.0f || sh <= 0.0f)
        return;
    device.SetViewport(RectInt{0, 0, int32_t(sw), int32_t(sh)});
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, sw, sh, 0.0f, -1.0f, 100.0f);
    Matrix4x4f local;
    local.SetIdentity();
    // Subtracting the render offset shifts drawing only; ClipToLocal leaves it out, so mouse
    // coordinates are unaffected.
    local.Get(0, 3) = top.physicalRect.x + top.scrollOffset.x - top.accumulatedRenderOffset.x;
    local.Get(1, 3) = top.physicalRect.y + top.scrollOffset.y - top.accumulatedRenderOffset.y;
    device.SetProjectionMatrix(ortho * guiMatrix * local);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
}
} // namespace


// Treats the point as lying at z = 0 and divides by w, so perspective matrices work too; a w near
// zero yields a default vector instead of a huge one.
Vector2f MapGUIPoint(const Matrix4x4f& m, const Vector2f& p)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    if (std::fabs(w) > 1e-7f)
        return Vector2f(x / w, y / w);
    return Vector2f();
}

// Maps the rectangle's edges to 0.0625 and 0.9375 on each axis. For x = 0 and width 100 the scale
// is 0.00875, so 0 gives 0.0625 and 100 gives 0.9375.
Matrix4x4f MakeGUIClipTextureMatrix(const Rectf& v)
{
    Matrix4x4f m;
    m.SetIdentity();
    const float infinity = std::numeric_limits<float>::infinity();
    m.Get(0, 0) = v.width > 0.0f ? 0.875f / v.width : infinity;
    m.Get(1, 1) = v.height > 0.0f ? 0.875f / v.height : infinity;
    m.Get(0, 3) = 0.0625f - v.x * m.Get(0, 0);
    m.Get(1, 3) = 0.0625f - v.y * m.Get(1, 1);
    m.Get(2, 2) = 0.0f;
    m.Get(2, 3) = 1.0f;
    return m;
}

GUIClipState::GUIClipState()
{
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_ClipTextureMatrix.SetIdentity();
}

void GUIClipState::Reset(InputEvent& event)
{
    m_AbsoluteMousePosition = event.mousePosition;
    m_AbsolutePreviousMousePosition =
        Vector2f(event.mousePosition.x - event.delta.x, event.mousePosition.y - event.delta.y);
    // The matrices and the bottom entry must be in place before Apply, which reads both.
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_Entries.clear();
    m_Entries.push_back(kTopLevelEntry);
    Apply(event);
}

Vector2f GUIClipState::ClipToLocal(const Vector2f& point) const
{
    if (m_Entries.size() == 0)
        return Vector2f();
    const Vector2f q = MapGUIPoint(m_InverseMatrix, point);
    const GUIClipEntry& top = GetTop();
    return Vector2f(q.x - (top.physicalRect.x + top.scrollOffset.x), q.y - (top.physicalRect.y + top.scrollOffset.y));
}

void GUIClipState::Push(InputEvent& event, const Rectf& r, Vector2f s, const Vector2f& o, bool resetOffset)
{
    if (m_Entries.size() == 0)
    {
        MIREL_LOG_ERROR("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipEntry parent = GetTop();
    const Rectf& p = parent.physicalRect;
    float left = r.x + p.x + parent.scrollOffset.x;
    float top = r.y + p.y + parent.scrollOffset.y;
    float right = p.x + r.x + r.width + parent.scrollOffset.x;
    float bottom = p.y + r.y + r.height + parent.scrollOffset.y;
    // Cutting off the left part moves the loss into the scroll, so local zero stays at the pushed
    // edge. With a parent at 100 and an edge at 70, left becomes 100 and s.x drops by 30; the
    // first visible local x is then 30.
    if (left < p.x)
    {
        s.x += left - p.x;
        left = p.x;
    }
    if (top < p.y)
    {
        s.y += top - p.y;
        top = p.y;
    }
    // A rectangle wholly outside its parent collapses to zero size instead of going negative.
    right = std::max(std::min(right, p.x + p.width), left);
    bottom = std::max(std::min(bottom, p.y + p.height), top);
    float width = right - left;
    float height = bottom - top;

    GUIClipEntry entry;
    entry.pushedRect = r;
    if (!resetOffset)
    {
        entry.physicalRect = Rectf(left, top, width, height);
        entry.scrollOffset = s;
        entry.accumulatedRenderOffset = Vector2f(parent.accumulatedRenderOffset.x + o.x,
                                                 parent.accumulatedRenderOffset.y + o.y);
    }
    else
    {
        // The small term keeps the division finite for a scale of zero.
        const float kx = 1.0f / (m_Matrix.Get(0, 0) + 1e-6f);
        const float ky = 1.0f / (m_Matrix.Get(1, 1) + 1e-6f);
        // Shrinks about the centre: at scale 2 a width of 200 becomes 100 and left moves by 50.
        left += width * (1.0f - kx) * 0.5f;
        top += height * (1.0f - ky) * 0.5f;
        width *= kx;
        height *= ky;
        s = Vector2f(kx * m_Matrix.Get(0, 3), ky * m_Matrix.Get(1, 3));
        entry.physicalRect = Rectf(left, top, width, height);
        entry.scrollOffset = s;
        // Holds the entry's own origin, so in ApplyToDevice everything but -o cancels; the
        // parent's render offset is not inherited.
        entry.accumulatedRenderOffset = Vector2f(left + s.x + o.x, top + s.y + o.y);
    }
    entry.accumulatedScroll = Vector2f(parent.accumulatedScroll.x + s.x, parent.accumulatedScroll.y + s.y);
    m_Entries.push_back(entry);
    Apply(event);
}

void GUIClipState::Pop(InputEvent& event)
{
    // The bottom entry may not be popped here; only End removes it.
    if (m_Entries.size() < 2)
    {
        MIREL_LOG_ERROR("Invalid GUIClip stack popping");
        return;
    }
    m_Entries.resize_uninitialized(m_Entries.size() - 1);
    Apply(event);
}

void GUIClipState::End(InputEvent& event)
{
    // Imbalance goes unreported for ignored and used events, but the entry is still removed below.
    const int32_t type = event.GetType();
    if (type != kEventIgnore && type != kEventUsed)
    {
        if (m_Entries.size() == 0)
        {
            MIREL_LOG_ERROR("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
        if (m_Entries.size() >= 2)
            MIREL_LOG_ERROR("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    if (m_Entries.size() == 0)
        return;
    m_Entries.resize_uninitialized(m_Entries.size() - 1);
    event.mousePosition = m_AbsoluteMousePosition;
    event.delta = Vector2f(m_AbsoluteMousePosition.x - m_AbsolutePreviousMousePosition.x,
                           m_AbsoluteMousePosition.y - m_AbsolutePreviousMousePosition.y);
}

void GUIClipState::SetMatrix(InputEvent& event, const Matrix4x4f& matrix)
{
    // Inverts into a local first, so a singular matrix leaves the current pair untouched and
    // matching.
    Matrix4x4f inverse;
    if (!Matrix4x4f::Invert(matrix, inverse))
    {
        MIREL_LOG_ERROR("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did "
                        "you scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    // With an empty stack the matrix is only stored, since Apply needs a top entry.
    if (m_Entries.size() != 0)
        Apply(event);
}

void GUIClipState::Apply(InputEvent& event)
{
    const GUIClipEntry& top = GetTop();
    event.mousePosition = ClipToLocal(m_AbsoluteMousePosition);
    // The test runs in the space of physicalRect, after the inverse matrix but before the clip's
    // origin is subtracted.
    m_MouseInside = Contains(top.physicalRect, MapGUIPoint(m_InverseMatrix, m_AbsoluteMousePosition)) ? 1 : 0;
    // A wheel event's delta is not pointer movement, so it is kept. Otherwise both positions are
    // mapped and subtracted, which makes the delta follow the matrix: at scale 2 it halves.
    if (event.GetType() != kEventScrollWheel)
    {
        const Vector2f previous = ClipToLocal(m_AbsolutePreviousMousePosition);
        event.delta = Vector2f(event.mousePosition.x - previous.x, event.mousePosition.y - previous.y);
    }
    m_VisibleRect = Rectf(-top.scrollOffset.x, -top.scrollOffset.y, top.physicalRect.width, top.physicalRect.height);
    if (event.GetType() == kEventRepaint)
    {
        m_ClipTextureMatrix = MakeGUIClipTextureMatrix(m_VisibleRect);
        ApplyToDevice(top, m_Matrix);
    }
}
