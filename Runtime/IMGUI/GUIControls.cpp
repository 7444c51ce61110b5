/*
 * Handles one event at a time for labels, buttons and toggles. Buttons and toggles share
 * ButtonLogic, which keeps a press alive between events in the hot control id: a mouse down inside
 * claims it, and drag and mouse up act only for its holder. Whatever a control consumes is marked
 * used on the state's event.
 */
#include "Runtime/IMGUI/GUIControls.h"

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"

namespace
{
bool Contains(const Rectf& r, const Vector2f& p)
{
    // The right and bottom edges are excluded: x 10 with width 20 takes 10 up to just below 30, so
    // touching controls don't both claim the shared edge.
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

bool ButtonLogic(GUIState& state, const Rectf& rect, int32_t id, bool on, const GUIContent& content, const GUIStyle& style)
{
    InputEvent& event = state.GetEvent();
    int32_t& hot = state.m_IDs->hotControl;
    bool clicked = false;
    switch (GetEventTypeForControl(state, event, id))
    {
    case kEventMouseDown:
        if (Contains(rect, event.mousePosition))
        {
            hot = id;
            event.SetType(kEventUsed);
        }
        break;
    case kEventMouseUp:
        if (hot == id)
        {
            // Released even when the mouse is outside, else the control would stay hot; only the
            // click depends on the position.
            hot = 0;
            event.SetType(kEventUsed);
            clicked = Contains(rect, event.mousePosition);
        }
        break;
    case kEventMouseDrag:
        if (hot == id)
            event.SetType(kEventUsed);
        break;
    case kEventKeyDown:
        if (event.character == 32 && state.m_KeyboardControl == id)
        {
            event.SetType(kEventUsed);
            clicked = true;
        }
        break;
    case kEventRepaint:
        style.Draw(state, rect, content, id, on);
        break;
    default:
        break;
    }
    if (clicked)
        state.m_Changed = 1;
    return clicked;
}
} // namespace

void DoLabel(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    const InputEvent& event = state.GetEvent();
    if (event.GetType() != kEventRepaint)
        return;
    style.Draw(state, rect, content, false, false, false, false);
    // The rectangle may reach past the visible clip, so both tests are needed. A later label that
    // passes them replaces the tooltip.
    if (!content.tooltip.empty() && Contains(rect, event.mousePosition) && state.m_Clip.IsMouseInside())
        state.m_MouseTooltip = content.tooltip;
}

bool DoButton(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    const int32_t id = GetControlID(state, kGUIButtonHint, kGUIFocusPassive, &rect);
    return ButtonLogic(state, rect, id, false, content, style);
}

bool DoToggle(GUIState& state, const Rectf& rect, int32_t controlID, bool value, const GUIContent& content,
              const GUIStyle& style)
{
    return ButtonLogic(state, rect, controlID, value, content, style) ? !value : value;
}
