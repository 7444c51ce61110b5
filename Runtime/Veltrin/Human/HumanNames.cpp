/*
 * Looks names up in one flat table, where each getter adds the start of its section to the
 * caller's index. The results point at string literals, so they stay valid for the whole program
 * and are not to be freed.
 */
#include "Runtime/Veltrin/Human/HumanNames.h"

namespace veltrin::human
{
namespace
{
// One array in the order fingers, phalanges, finger muscles, bones, body muscles.
constexpr int32_t kFirstPhalange = kFingerCount;
// Each start is the previous start plus that section's count, which gives 5, 8, 12 and 36. A
// changed count moves all later sections, so the table has to change with it.
constexpr int32_t kFirstFingerMuscle = kFirstPhalange + kPhalangeCount;
constexpr int32_t kFirstBone = kFirstFingerMuscle + kFingerMuscleCount;
constexpr int32_t kFirstMuscle = kFirstBone + kHumanBoneCount;

// Bone 7 is entry 12 + 7 = 19, "Spine". A missing string would shift all later names and leave a
// null pointer at the end, while one too many does not compile.
const char* const kNames[kFirstMuscle + kMuscleCount] = {
    "Thumb", "Index", "Middle", "Ring", "Little",
    "Proximal", "Intermediate", "Distal",
    "1 Stretched", "Spread", "2 Stretched", "3 Stretched",
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine",
    "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
    "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw",
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
    "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up",
    "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down",
    "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
    "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out",
};
} // namespace

const char* GetFingerName(int32_t finger)
{
    return kNames[finger];
}

const char* GetPhalangeName(int32_t phalange)
{
    return kNames[kFirstPhalange + phalange];
}

const char* GetFingerMuscleName(int32_t muscle)
{
    return kNames[kFirstFingerMuscle + muscle];
}

const char* GetBoneName(int32_t bone)
{
    return kNames[kFirstBone + bone];
}

// Muscle 18 is entry 36 + 18 = 54, "Left Upper Leg Front-Back"; the body muscle numbers used by
// the pose code follow this order.
const char* GetMuscleName(int32_t muscle)
{
    return kNames[kFirstMuscle + muscle];
}
} // namespace veltrin::human
