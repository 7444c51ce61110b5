/*
 * Totals completed levels and stars over a list of level records, skipping null entries.
 */
#include "Game/Progress/ProgressFigures.h"

namespace Game
{

int32_t LevelProgress::SumCompleted(Ref<LevelList> levels)
{
    int32_t sum = 0;
    for (int32_t i = 0; !levels.IsNull() && i < levels->get_Count(); ++i)
    {
        Ref<LevelRecord> level = (*levels)[i];
        if (!level.IsNull() && level->get_Completed())
            ++sum;
    }
    return sum;
}

int32_t LevelProgress::SumStars(Ref<LevelList> levels)
{
    // Summed in 64 bits and clamped on return, so a total one above INT32_MAX gives INT32_MAX and
    // does not wrap negative.
    int64_t sum = 0;
    for (int32_t i = 0; !levels.IsNull() && i < levels->get_Count(); ++i)
    {
        Ref<LevelRecord> level = (*levels)[i];
        if (!level.IsNull())
            sum += level->get_Stars();
    }
    return static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
}

} // namespace Game
