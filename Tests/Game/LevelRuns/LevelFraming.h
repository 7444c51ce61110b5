#pragma once

// Where a described level's building camera shows a grid point when the level opens, for the host
// scripts that tap and drag on the bridge before the player runs: the camera frames the anchors'
// bounds grown by the controller's margin so that they fill its share of the view on the tighter
// axis (BuildCameraController::FrameBuildArea), looking along world z with the camera's default
// field of view, its zoom within the controller's default range. Grid x runs against the screen's
// x (world x is -2 times grid x); screen points are in points from the top left.
#include "Game/Presentation/Camera/BuildCameraController.h"
#include "Tests/Game/LevelRuns/HostScriptTouches.h"

#include <algorithm>
#include <cmath>

namespace level_framing
{

struct GridBox
{
    float minX, minY, maxX, maxY;
};

// The level camera's field of view (the camera's default) and the controller's default zoom range.
constexpr float kFieldOfView = 60.0f;
constexpr float kZoomMin = 7.0f;
constexpr float kZoomMax = 60.0f;

// W1L1's anchors: the cars' bank at (0, 0), the far bank at (6, 1), the low anchors at (0, -2)
// and (6, -1).
constexpr GridBox kW1L1Anchors{0.0f, -2.0f, 6.0f, 1.0f};

// Pixels a grid unit covers at the framed focus.
inline float PixelsPerGridUnit(GridBox anchors, float width = 960.0f, float height = 540.0f)
{
    const float margin = Game::BuildCameraController::kFrameMargin;
    const float w = anchors.maxX - anchors.minX + 2.0f * margin;
    const float h = anchors.maxY - anchors.minY + 2.0f * margin;
    const float t = std::tan(kFieldOfView * 0.5f * 3.14159265f / 180.0f);
    const float half = std::max(h * 0.5f, w * 0.5f / (width / height)) / Game::BuildCameraController::kFrameFill;
    const float zoom = std::clamp(half / t, kZoomMin, kZoomMax);
    return height * 0.5f / (t * zoom);
}

inline host_script::Point ScreenPoint(GridBox anchors, float gx, float gy, float width = 960.0f,
                                      float height = 540.0f)
{
    const float perUnit = PixelsPerGridUnit(anchors, width, height);
    const float cx = (anchors.minX + anchors.maxX) * 0.5f;
    const float cy = (anchors.minY + anchors.maxY) * 0.5f;
    return {static_cast<int>(std::lround(width * 0.5f - (gx - cx) * perUnit)),
            static_cast<int>(std::lround(height * 0.5f - (gy - cy) * perUnit))};
}

// The same point moved by whole screen points (a screen-sized mark beside it).
inline host_script::Point Offset(host_script::Point p, int dx, int dy)
{
    return {p.x + dx, p.y + dy};
}

} // namespace level_framing
