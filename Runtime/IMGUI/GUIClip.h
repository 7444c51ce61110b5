#pragma once

// The immediate-mode GUI's clip stack: nested clip rectangles of groups, scroll views and
// windows, the GUI matrix, and the mapping of the current event into the innermost clip.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

// One clip: its area in top-level coordinates (cut to its parent), the rectangle it was pushed
// with, its scroll (corrected when cut on the left or top) and the offsets accumulated from the
// parents.
struct GUIClipEntry
{
    Rectf physicalRect;
    Rectf pushedRect;
    Vector2f scrollOffset;
    Vector2f accumulatedScroll;
    Vector2f accumulatedRenderOffset;
};

// One display's clip stack (owned by its GUIState). Every change re-maps the given event's mouse
// position and delta into the top clip; on a repaint it also computes the clip-texture matrix
// that cuts drawing off at the visible rectangle. Main thread.
class GUIClipState
{
public:
    GUIClipState();

    // Starts a pass: remembers the event's absolute mouse position, identity matrix, only the
    // top-level clip.
    void Reset(InputEvent& event);
    void Push(InputEvent& event, const Rectf& rect, Vector2f scrollOffset, const Vector2f& renderOffset,
              bool resetOffset);
    void Pop(InputEvent& event);
    // Closes a pass: checks that pushes and pops balanced, removes the top-level clip and gives
    // the event back its absolute mouse position.
    void End(InputEvent& event);
    // Empties the stack without a word (after an exception in GUI code).
    void Clear() { m_Entries.clear(); }

    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    // A matrix without inverse is refused with an error.
    void SetMatrix(InputEvent& event, const Matrix4x4f& matrix);

    Vector2f ClipToLocal(const Vector2f& point) const;
    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    bool IsMouseInside() const { return m_MouseInside != 0; }
    const Vector2f& GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }
    size_t GetCount() const { return m_Entries.size(); }
    const GUIClipEntry& GetTop() const { return m_Entries[m_Entries.size() - 1]; }
    // The matrix that maps GUI coordinates onto the clip texture's opaque texels for the visible
    // rectangle; set on every repaint apply, when the device is also pointed at the clip.
    const Matrix4x4f& GetClipTextureMatrix() const { return m_ClipTextureMatrix; }

private:
    void Apply(InputEvent& event);

    dynamic_array<GUIClipEntry> m_Entries{kMemDynamicArray};
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_AbsolutePreviousMousePosition;
    Rectf m_VisibleRect;
    int32_t m_MouseInside = 0;
    Matrix4x4f m_ClipTextureMatrix;
};

// Maps a point by the matrix as (x, y, 0, 1) with the perspective divide; (0, 0) when w is 0.
Vector2f MapGUIPoint(const Matrix4x4f& matrix, const Vector2f& point);
// The clip-texture matrix for a visible rectangle: GUI draws give each vertex its place on the clip
// texture through it.
Matrix4x4f MakeGUIClipTextureMatrix(const Rectf& visible);
