#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// Screen proportions: a classifier that names the screen's shape for logs and layout choices, and a
// backdrop that widens with its camera so no edge of the scene shows behind it. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The digits of a value are the shape itself (16:9 is 169, an 800 x 480 panel 800480): a log line
// with the number is readable as it stands.
enum class AspectRatioKind : int32_t
{
    None = 0,
    Ratio3x2 = 32,
    Ratio4x3 = 43,
    Ratio5x3 = 53,
    Ratio5x4 = 54,
    Ratio16x9 = 169,
    Ratio16x10 = 1610,
    Ratio25x15 = 2515,
    Pixels800x480 = 800480,
    Pixels1024x600 = 1024600,
};
MIREL_ENUM(AspectRatioKind, "Game", "AspectRatioKind")

class ScreenAspect final : public System::Object
{
    MIREL_CLASS(ScreenAspect, System::Object, "Game", "ScreenAspect")

    // How far a width/height quotient may stray from a named ratio and still count as it.
    static constexpr float kBand = 0.03f;
    static constexpr int32_t kCandidateCount = 7;
    // Fallback table for quotients between the tolerances: the named ratios plus 2:1, which has no
    // name, so an extra-wide phone ends up unnamed instead of passing for 16:9.
    static constexpr float kCandidates[kCandidateCount] = {4.0f / 3.0f, 1.25f, 5.0f / 3.0f, 16.0f / 9.0f,
                                                           1.6f,        1.5f,  2.0f};
    // Printed by the first Classify call of the process only.
    static constexpr const char* kSizeLine = "Screen size: %d x %d";
    static constexpr const char* kAspectLine = "Screen aspect: %g";
    static constexpr const char* kKindLine = "Screen aspect kind: %d";
    static constexpr const char* kRatioLine = "Screen aspect ratio: %g";

    MIREL_STATIC_FIELD(bool, logged);

    // The current screen's kind (prints the log lines above on the first call).
    static AspectRatioKind Classify();
    // The same decision for any size, silent.
    static AspectRatioKind ClassifySize(int32_t width, int32_t height);
    // Width over height for a kind; 0 for None and for numbers outside the enumeration.
    static float RatioOf(AspectRatioKind kind);
    MIREL_METHOD(Classify)
    MIREL_METHOD(ClassifySize)
    MIREL_METHOD(RatioOf)
};

// A backdrop that becomes a child of the kCameraTag camera at localOffset and multiplies its
// authored x scale by the camera's aspect. Start does this once; whoever changes the camera's aspect
// later calls Apply. With no such camera in the scene, Start raises NullReferenceException and the
// backdrop is not moved.
class CameraAspectScaler : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(CameraAspectScaler, MirelEngine::MonoBehaviour, "Game", "CameraAspectScaler")

    static constexpr const char* kCameraTag = "MainCamera";

    MIREL_FIELD(Ref<MirelEngine::Camera>, targetCamera);
    MIREL_FIELD(MirelEngine::Vector3, localOffset){0.0f, 0.0f, 315.0f};
    // The x scale from the scene, kept so repeated Apply calls do not compound.
    MIREL_FIELD(float, baseWidthScale) = 1.0f;

    void Start();
    void Apply();
    MIREL_METHOD(Apply)
};

} // namespace Game
