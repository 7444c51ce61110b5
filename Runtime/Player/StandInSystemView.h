#pragma once

#include <cstdint>

// The game network's system view and completion banners as this platform's stand-in shows them
// (Platform/Services/GameKitStandIn.h), drawn over the game where the phone draws its own: while
// the view is up, a full-screen page (the achievements with their progress, or the leaderboards'
// title) with a Done button, which takes every touch that begins while it is up; a touch that ends
// on Done finishes the view as the phone's delegate call does. Each completion banner shows as one
// line at the very top for kBannerSeconds, one after another, over whatever is on screen. The view
// speaks the app's language (English or German), as the phone's views do. Main thread.
namespace StandInSystemView
{
constexpr float kBannerSeconds = 3.0f;

// The frame's drawing, after the canvases and the immediate-mode GUI of the display.
void Render(int32_t display);

// A touch at the point (pixels from the top left of a screen of the size) in its phase (0 began
// ... 4 cancelled): true when the view takes it, which it does for the touches that began while it
// was up. `touch` tells touches apart; a touch taken at its start is taken to its end.
bool TakesTouch(const void* touch, int32_t phase, float x, float y, float screenWidth, float screenHeight);

// A key of the host's keyboard (its engine key code, 27 Escape; 0 for a typed character): true when
// the view takes it, which it does for every key while it is up, so that the screen under it acts
// on none. Escape finishes the view as Done does, as the phone's back gesture does on its page.
bool TakesKey(int32_t keyCode);

// The rectangle of the Done button, in pixels from the top left, on a screen of the size.
struct Rect
{
    float x, y, width, height;
};
Rect DoneButtonRect(float screenWidth, float screenHeight);
} // namespace StandInSystemView
