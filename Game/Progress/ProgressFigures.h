#pragma once

#include "Game/Progress/LevelRecord.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"

// The least of the two progress figures that the result texts show: one progress total and the
// number of completed levels, each kept by whoever computes it; and the sums over level records
// that the achievement checks and the leaderboard read. Main thread only.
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

    using LevelList = System::Collections::Generic::List<Ref<LevelRecord>>;

    int32_t SumCompleted() { return completedLevels; }
    MIREL_METHOD_SIG(SumCompleted, int32_t (LevelProgress::*)())

    // Over a list of level records (none counts 0): the completed levels, and the stars earned.
    static int32_t SumCompleted(Ref<LevelList> levels);
    static int32_t SumStars(Ref<LevelList> levels);
    MIREL_METHOD_SIG(SumCompleted, int32_t (*)(Ref<LevelList>))
    MIREL_METHOD(SumStars)
};

} // namespace Game
