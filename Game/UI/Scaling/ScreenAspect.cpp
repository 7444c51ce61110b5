/*
 * Names the screen's aspect ratio as a kind, and fits an object's width to a camera's aspect.
 * Classification tries exact pixel sizes, then close bands, then the nearest candidate, so an
 * earlier stage overrides a later one. The scaler does not use the kinds: it reads the aspect from
 * its camera and becomes that camera's child.
 */
#include "Game/UI/Scaling/ScreenAspect.h"

#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Quaternion.h"

#include <cmath>
#include <cstdio>

namespace Game
{
namespace ME = MirelEngine;

namespace
{
// Which kind each close-match band names, in the order they are tried, and which kind each
// fallback ratio stands for.
constexpr AspectRatioKind kBandKinds[] = {AspectRatioKind::Ratio4x3,  AspectRatioKind::Ratio5x4,
                                          AspectRatioKind::Ratio5x3,  AspectRatioKind::Ratio16x9,
                                          AspectRatioKind::Ratio16x10, AspectRatioKind::Ratio3x2};
// Both kind arrays are indexed alongside kCandidates, so the order of all three must change
// together.
constexpr AspectRatioKind kCandidateKinds[ScreenAspect::kCandidateCount] = {
    AspectRatioKind::Ratio4x3,   AspectRatioKind::Ratio5x4, AspectRatioKind::Ratio5x3, AspectRatioKind::Ratio16x9,
    AspectRatioKind::Ratio16x10, AspectRatioKind::Ratio3x2, AspectRatioKind::None};

// The value passes through a variable argument list, so its type must fit the format; this is why
// Classify casts to double and int. Text beyond 95 characters is cut.
void LogLine(const char* format, auto value)
{
    char line[96];
    std::snprintf(line, sizeof line, format, value);
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(line)));
}
} // namespace

AspectRatioKind ScreenAspect::ClassifySize(int32_t width, int32_t height)
{
    // Exact sizes must come first: 800 by 480 has the ratio 5:3, so the ratio alone could not tell
    // it from Ratio5x3.
    if (width == 1024 && height == 600)
        return AspectRatioKind::Pixels1024x600;
    if (width == 800 && height == 480)
        return AspectRatioKind::Pixels800x480;
    // Width over height depends on the orientation: 1920 by 1080 gives 1.78, 1080 by 1920 gives
    // 0.56.
    const float aspect = float(width) / float(height);
    for (size_t i = 0; i < std::size(kBandKinds); ++i)
    {
        if (std::fabs(kCandidates[i] - aspect) < kBand)
            return kBandKinds[i];
    }
    // A screen without height gives no number, which is nearest to nothing.
    int32_t nearest = -1;
    float best = INFINITY;
    for (int32_t i = 0; i < kCandidateCount; ++i)
    {
        const float distance = std::fabs(kCandidates[i] - aspect);
        // A height of zero makes the distance infinite or not a number, and neither is below
        // infinity, so nearest stays -1. On a tie the earlier candidate is kept.
        if (distance < best)
        {
            best = distance;
            nearest = i;
        }
    }
    return nearest < 0 ? AspectRatioKind::None : kCandidateKinds[nearest];
}

AspectRatioKind ScreenAspect::Classify()
{
    const int32_t width = ME::Screen::get_width();
    const int32_t height = ME::Screen::get_height();
    const AspectRatioKind kind = ClassifySize(width, height);
    // Only the logging happens once; the kind is worked out again on each call, so a changed
    // screen size is noticed.
    if (!logged)
    {
        logged = true;
        char line[96];
        std::snprintf(line, sizeof line, kSizeLine, int(width), int(height));
        ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(line)));
        LogLine(kAspectLine, double(float(width) / float(height)));
        LogLine(kKindLine, int(kind));
        LogLine(kRatioLine, double(RatioOf(kind)));
    }
    return kind;
}

// Gives the nominal ratio of the kind, not the measured one, and 0 for None, so check before
// dividing by it.
float ScreenAspect::RatioOf(AspectRatioKind kind)
{
    switch (kind)
    {
    case AspectRatioKind::Ratio3x2:
        return 1.5f;
    case AspectRatioKind::Ratio4x3:
        return 4.0f / 3.0f;
    case AspectRatioKind::Ratio5x3:
    case AspectRatioKind::Ratio25x15:
    case AspectRatioKind::Pixels800x480:
        return 5.0f / 3.0f;
    case AspectRatioKind::Ratio5x4:
        return 1.25f;
    case AspectRatioKind::Ratio16x9:
        return 16.0f / 9.0f;
    case AspectRatioKind::Ratio16x10:
        return 1.6f;
    case AspectRatioKind::Pixels1024x600:
        return 1024.0f / 600.0f;
    default:
        return 0.0f;
    }
}

void CameraAspectScaler::Start()
{
    // The scene must hold an object with this tag and a camera on it, as both are used directly.
    Ref<ME::GameObject> holder = ME::GameObject::FindGameObjectWithTag(System::String::New(kCameraTag));
    targetCamera = holder->GetComponent<ME::Camera>();
    Ref<ME::Transform> own = get_transform();
    // The original width is kept because Apply multiplies it afresh: base 2 at aspect 1.5 gives 3
    // however often Apply runs. Reading it after Apply would count the aspect twice.
    baseWidthScale = own->get_localScale().x;
    Apply();
    own->SetParent(targetCamera->get_transform(), true);
    // Local position and rotation are relative to the parent, so they are set after the camera has
    // become it.
    own->set_localPosition(localOffset);
    own->set_localRotation(ME::Quaternion{0.0f, 0.0f, 0.0f, 1.0f});
}

void CameraAspectScaler::Apply()
{
    Ref<ME::Transform> own = get_transform();
    const ME::Vector3 scale = own->get_localScale();
    own->set_localScale(ME::Vector3{baseWidthScale * targetCamera->get_aspect(), scale.y, scale.z});
}

} // namespace Game
