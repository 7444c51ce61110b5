#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// The least of the two progress figures that the result texts show: one progress total and the
// number of completed levels, each kept by whoever computes it. Main thread only.
namespace Game
{

class ProgressTotals : public System::Object
{
    MIREL_CLASS(ProgressTotals, System::Object, "Game", "ProgressTotals")

    MIREL_FIELD(int32_t, total) = 0;

    int32_t GetTotal() { return total; }
    MIREL_METHOD(GetTotal)
};

class LevelProgress : public System::Object
{
    MIREL_CLASS(LevelProgress, System::Object, "Game", "LevelProgress")

    MIREL_FIELD(int32_t, completedLevels) = 0;

    int32_t SumCompleted() { return completedLevels; }
    MIREL_METHOD(SumCompleted)
};

} // namespace Game
