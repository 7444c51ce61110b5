#pragma once

// Generic animation baked in code, as the content builder stores it and the benchmarks play it:
// clips that hold constant local positions or scales of transforms below the animator, and
// controllers of one layer whose one state plays a 1D blend tree of such clips over one float
// parameter. Also the content's wheel-spin animation, the one description both use. Main thread.

#include "Tools/AnimationBaker/StoredController.h"

#include <cstdint>
#include <string>
#include <vector>

class AnimatorController;

namespace animationbaker
{
// One constant transform value of a clip: the transform's path below the animator ("Spin",
// "Arm/Hand") and the local position (attribute 1) or scale (attribute 3) it holds.
struct TransformCurveSource
{
    std::string path;
    uint32_t attribute = 3;
    float value[3] = {1.0f, 1.0f, 1.0f};
};

struct GenericClipSource
{
    std::string name;
    // Seconds; the clip loops over it.
    float length = 1.0f;
    std::vector<TransformCurveSource> curves;
};

// A child of the blend tree: the clip it plays, by name, at its threshold (ascending).
struct BlendMotionSource
{
    std::string clip;
    float threshold = 0.0f;
};

struct BlendTreeControllerSource
{
    std::string name;
    std::string parameter;
    std::string layer = "Base Layer";
    std::string state;
    std::vector<BlendMotionSource> motions;
};

// The clip's curves, bindings and muscle clip (in its own runtime allocator), replacing what it held.
// False with a message for a curve that is neither a position nor a scale, or a length that is not
// above 0.
bool FillGenericClip(AnimationClip& clip, const GenericClipSource& source, std::string& error);

// The distinct clips the blend tree names, in the order they first appear: the controller's clip
// list, which the tree's leaves index.
std::vector<std::string> BlendTreeClipNames(const BlendTreeControllerSource& source);

// The controller read from its stored fields around the constant built from the source, with the
// texts of its ids and the clips (one per BlendTreeClipNames entry, in that order); its clips are
// bound when it is next initialised after load. False with a message for a source without motions,
// with thresholds out of order, with a clip count other than the names', or a constant the asset
// refuses.
bool FillBlendTreeController(AnimatorController& controller, const BlendTreeControllerSource& source,
                             const std::vector<PPtr<AnimationClip>>& clips, std::string& error);

// The content's wheels: the controller "WheelSpinController" blends, by the float "speed" (the
// wheel's speed over the vehicle's top drive speed, times the parameter script's scale), the local
// scale of the wheel's child "Spin", a dark spoke across the wheel face: "WheelRest" a narrow
// spoke at 0, "WheelSpin" wider at 1 and -1 (reversing), "WheelBlur" almost the full disc at 3.
struct WheelSpinAnimation
{
    std::vector<GenericClipSource> clips;
    BlendTreeControllerSource controller;
};
const WheelSpinAnimation& GetWheelSpinAnimation();
} // namespace animationbaker
