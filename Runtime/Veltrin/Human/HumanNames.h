#pragma once

// The names of the human catalogue: fingers, phalanges, finger muscles, human bones and body
// muscles, in their fixed orders. The indices are not checked: callers pass valid ones.

#include <cstdint>

namespace veltrin::human
{
constexpr int32_t kFingerCount = 5;
constexpr int32_t kPhalangeCount = 3;
constexpr int32_t kFingerMuscleCount = 4;
constexpr int32_t kHumanBoneCount = 24;
constexpr int32_t kMuscleCount = 52;

const char* GetFingerName(int32_t finger);
const char* GetPhalangeName(int32_t phalange);
const char* GetFingerMuscleName(int32_t muscle);
const char* GetBoneName(int32_t bone);
const char* GetMuscleName(int32_t muscle);
} // namespace veltrin::human
