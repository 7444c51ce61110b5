#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <cstdint>

// The project's four quality levels, lowest first; each value's name is the engine level's name,
// and its value is the quality tier the level gives.
namespace Game
{

enum class QualityLevel : int32_t
{
    Fastest = 0,
    Fast = 1,
    Simple = 2,
    Good = 3,
};
MIREL_ENUM(QualityLevel, "Game", "QualityLevel")
MIREL_ENUM_VALUES(QualityLevel, {"Fastest", QualityLevel::Fastest}, {"Fast", QualityLevel::Fast},
                  {"Simple", QualityLevel::Simple}, {"Good", QualityLevel::Good})

inline constexpr int32_t kQualityLevelCount = 4;
inline constexpr const char* kQualityLevelNames[kQualityLevelCount] = {"Fastest", "Fast", "Simple", "Good"};

} // namespace Game
