#pragma once

// The immediate-mode controls whose logic is native: label, button and toggle.
#include "Runtime/Math/Rect.h"

#include <cstdint>

class GUIState;
class GUIStyle;
struct GUIContent;

// The button's control-id hint.
constexpr int32_t kGUIButtonHint = 2001146706;

// Draws the style on repaint; a tooltip under the mouse becomes the mouse tooltip.
void DoLabel(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
// True when clicked: mouse up inside after a mouse down inside, or Space while focused.
bool DoButton(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
// The value, inverted when clicked.
bool DoToggle(GUIState& state, const Rectf& rect, int32_t controlID, bool value, const GUIContent& content,
              const GUIStyle& style);
