#pragma once

// The golden lit frame and its independent evaluation, shared by the camera's GLES test (which
// builds the scene from engine objects) and the player's test (which renders the "GoldenLit" scene
// of the built data, whose content holds the same figures): a 320 x 200 camera with a
// solid clear, one directional light, flat ambient, two boxes on a ground plane, every object drawn
// as albedo x (ambient + light x max(0, n . l)). The evaluation casts a ray through every pixel
// centre against the boxes, shades the nearest hit with that formula and compares it with the
// rendered pixels within 3/255 per channel, leaving out pixels within 2 of a silhouette.
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace golden_lit
{
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 200;

// An axis-aligned box of the scene: its centre, half size and albedo.
struct Box
{
    Vector3f center;
    Vector3f extent;
    std::array<float, 3> albedo;
};

// The ground plane (a thin box) and the two boxes on it.
inline const std::vector<Box>& Boxes()
{
    static const std::vector<Box> boxes = {
        {{0.0f, -0.05f, 0.0f}, {30.0f, 0.05f, 30.0f}, {0.6f, 0.6f, 0.55f}},
        {{-1.5f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {0.8f, 0.3f, 0.2f}},
        {{2.0f, 0.75f, 3.5f}, {0.75f, 0.75f, 1.25f}, {0.2f, 0.4f, 0.9f}},
    };
    return boxes;
}

// The camera: its place, its rotation as Euler angles in radians, its vertical field of view in
// degrees, far plane and clear colour.
inline const Vector3f kCameraPosition(0.0f, 3.0f, -8.0f);
inline const Vector3f kCameraEuler(0.3f, 0.0f, 0.0f);
constexpr float kFieldOfView = 50.0f;
constexpr float kFarClip = 100.0f;
constexpr std::array<float, 3> kBackground = {0.1f, 0.1f, 0.3f};
// The flat ambient colour of the render settings.
constexpr std::array<float, 3> kAmbientColor = {0.2f, 0.22f, 0.25f};
// The directional light's rotation (Euler angles in radians) and its two colours: a warm white,
// and a red one that may change only the red channel of lit pixels.
inline const Vector3f kLightEuler(0.9f, -0.6f, 0.0f);
constexpr std::array<float, 3> kWhiteLight = {1.0f, 0.95f, 0.85f};
constexpr std::array<float, 3> kRedLight = {1.0f, 0.0f, 0.0f};

// What the evaluation needs of the rendered view: the eye, its rotation, the projection's x and y
// scales (the matrix's [0][0] and [1][1]), the unit direction towards the light, the light's
// colour as the shader gets it and the ambient term it adds.
struct View
{
    Vector3f origin;
    Quaternionf rotation;
    float projectionX = 1.0f;
    float projectionY = 1.0f;
    Vector3f toLight;
    std::array<float, 3> lightColor = {0.0f, 0.0f, 0.0f};
    std::array<float, 3> ambient = {0.0f, 0.0f, 0.0f};
};

// The nearest box a ray meets, -1 for none, and the face's outward normal.
struct Hit
{
    int32_t box = -1;
    Vector3f normal;
};

// The ray through the point (px, py) of the frame, pixels from its bottom left.
inline Hit Cast(const View& view, float px, float py)
{
    const std::vector<Box>& boxes = Boxes();
    const float x = (px / kWidth * 2.0f - 1.0f) / view.projectionX;
    const float y = (py / kHeight * 2.0f - 1.0f) / view.projectionY;
    const Vector3f direction = RotateVectorByQuat(view.rotation, Vector3f(x, y, 1.0f));
    Hit hit;
    float nearest = std::numeric_limits<float>::infinity();
    for (size_t b = 0; b < boxes.size(); ++b)
    {
        float enter = 0.0f;
        float leave = nearest;
        int32_t enterAxis = -1;
        bool missed = false;
        for (int32_t axis = 0; axis < 3 && !missed; ++axis)
        {
            const float o = (&view.origin.x)[axis] - (&boxes[b].center.x)[axis];
            const float d = (&direction.x)[axis];
            const float e = (&boxes[b].extent.x)[axis];
            if (std::fabs(d) < 1e-9f)
            {
                missed = std::fabs(o) > e;
                continue;
            }
            float t0 = (-e - o) / d;
            float t1 = (e - o) / d;
            if (t0 > t1)
                std::swap(t0, t1);
            if (t0 > enter)
            {
                enter = t0;
                enterAxis = axis;
            }
            leave = std::min(leave, t1);
            missed = enter > leave;
        }
        if (missed || enterAxis < 0 || enter >= nearest)
            continue;
        nearest = enter;
        hit.box = int32_t(b);
        hit.normal = Vector3f(0, 0, 0);
        (&hit.normal.x)[enterAxis] = (&direction.x)[enterAxis] < 0 ? 1.0f : -1.0f;
    }
    return hit;
}

// Whether the pixel lies within 2 of a silhouette or a crease: a ray within 2 pixels meets
// another box or face.
inline bool NearEdge(const View& view, int32_t px, int32_t py, const Hit& centre)
{
    for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx)
        {
            const Hit near = Cast(view, px + 0.5f + dx, py + 0.5f + dy);
            if (near.box != centre.box || !(near.normal == centre.normal))
                return true;
        }
    return false;
}

struct Comparison
{
    int32_t compared = 0;
    int32_t wrong = 0;
    // Compared pixels the light reaches (n . l above 0.05).
    int32_t lit = 0;
    std::string firstWrong;
};

// The frame (RGBA, 8 bits a channel, the bottom row first) against the evaluation.
inline Comparison Compare(const View& view, const std::vector<uint8_t>& pixels)
{
    Comparison result;
    if (pixels.size() != size_t(kWidth) * kHeight * 4)
    {
        result.wrong = 1;
        result.firstWrong = "the frame has " + std::to_string(pixels.size()) + " bytes";
        return result;
    }
    for (int32_t py = 0; py < kHeight; ++py)
        for (int32_t px = 0; px < kWidth; ++px)
        {
            const Hit centre = Cast(view, px + 0.5f, py + 0.5f);
            if (NearEdge(view, px, py, centre))
                continue;
            float expected[3] = {kBackground[0], kBackground[1], kBackground[2]};
            if (centre.box >= 0)
            {
                const float d = std::max(0.0f, Dot(centre.normal, view.toLight));
                result.lit += d > 0.05f ? 1 : 0;
                for (int32_t ch = 0; ch < 3; ++ch)
                    expected[ch] = std::min(1.0f, Boxes()[size_t(centre.box)].albedo[size_t(ch)] *
                                                      (view.ambient[size_t(ch)] + view.lightColor[size_t(ch)] * d));
            }
            const uint8_t* p = &pixels[(size_t(py) * kWidth + size_t(px)) * 4];
            ++result.compared;
            bool bad = false;
            for (int32_t ch = 0; ch < 3; ++ch)
                bad = bad || std::abs(int32_t(p[ch]) - int32_t(std::lround(expected[ch] * 255.0f))) > 3;
            if (bad && result.wrong++ == 0)
                result.firstWrong = std::to_string(px) + "," + std::to_string(py) + ": " + std::to_string(p[0]) + " " +
                                    std::to_string(p[1]) + " " + std::to_string(p[2]) + " expected " +
                                    std::to_string(expected[0] * 255) + " " + std::to_string(expected[1] * 255) + " " +
                                    std::to_string(expected[2] * 255);
        }
    return result;
}

// Of the pixels on a box face turned from the light, how many changed green or blue by more than
// a step between two frames that differ only in the light's colour (their green and blue are the
// ambient's share alone).
inline int32_t UnlitGreenBlueChanges(const View& view, const std::vector<uint8_t>& pixels,
                                     const std::vector<uint8_t>& previous)
{
    if (pixels.size() != previous.size() || pixels.size() != size_t(kWidth) * kHeight * 4)
        return -1;
    int32_t changed = 0;
    for (int32_t py = 0; py < kHeight; ++py)
        for (int32_t px = 0; px < kWidth; ++px)
        {
            const Hit centre = Cast(view, px + 0.5f, py + 0.5f);
            if (centre.box < 0 || Dot(centre.normal, view.toLight) > 0.0f)
                continue;
            const size_t i = (size_t(py) * kWidth + size_t(px)) * 4;
            changed += std::abs(int32_t(pixels[i + 1]) - int32_t(previous[i + 1])) > 1 ||
                               std::abs(int32_t(pixels[i + 2]) - int32_t(previous[i + 2])) > 1
                           ? 1
                           : 0;
        }
    return changed;
}

} // namespace golden_lit
