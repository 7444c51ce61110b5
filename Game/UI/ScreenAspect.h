#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// ScreenAspect tells which of a handful of common shapes the screen has; CameraAspectScaler keeps
// a backdrop as wide as its camera shows. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Each value reads as its ratio (169 is 16:9) or, for the two screens known by their size, as its
// pixels (800480 is 800 x 480), so that a logged number needs no lookup.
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

    // An aspect this close to a ratio that has a kind takes that kind at once.
    static constexpr float kBand = 0.03f;
    static constexpr int32_t kCandidateCount = 7;
    // The ratios a screen outside every band is compared with: the six that have a kind, then 2:1,
    // so that a very wide screen gets no kind rather than 16:9.
    static constexpr float kCandidates[kCandidateCount] = {4.0f / 3.0f, 1.25f, 5.0f / 3.0f, 16.0f / 9.0f,
                                                           1.6f,        1.5f,  2.0f};
    // Written once a run, the first time the screen is classified.
    static constexpr const char* kSizeLine = "Screen size: %d x %d";
    static constexpr const char* kAspectLine = "Screen aspect: %g";
    static constexpr const char* kKindLine = "Screen aspect kind: %d";
    static constexpr const char* kRatioLine = "Screen aspect ratio: %g";

    MIREL_STATIC_FIELD(bool, logged);

    // The kind of the present screen; logged the first time in a run.
    static AspectRatioKind Classify();
    // The kind of a screen of that size, without logging.
    static AspectRatioKind ClassifySize(int32_t width, int32_t height);
    // The ratio of a kind; 0 for none (and for a value no kind has).
    static float RatioOf(AspectRatioKind kind);
    MIREL_METHOD(Classify)
    MIREL_METHOD(ClassifySize)
    MIREL_METHOD(RatioOf)
};

// Rides along with the camera tagged kCameraTag, localOffset ahead of it, and keeps its x scale
// proportional to that camera's aspect. Start sizes it once; code that changes the camera's aspect
// afterwards calls Apply. A scene without that camera throws in Start and the object stays put.
class CameraAspectScaler : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(CameraAspectScaler, MirelEngine::MonoBehaviour, "Game", "CameraAspectScaler")

    static constexpr const char* kCameraTag = "MainCamera";

    MIREL_FIELD(Ref<MirelEngine::Camera>, targetCamera);
    MIREL_FIELD(MirelEngine::Vector3, localOffset){0.0f, 0.0f, 315.0f};
    // The x scale the object was authored with; Apply multiplies it by the aspect.
    MIREL_FIELD(float, baseWidthScale) = 1.0f;

    void Start();
    void Apply();
    MIREL_METHOD(Apply)
};

} // namespace Game
