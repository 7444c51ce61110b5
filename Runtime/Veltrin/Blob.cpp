#include "Runtime/Veltrin/Blob.h"

#include "Runtime/Core/Diagnostics/Log.h"

#include <cstdlib>

namespace veltrin
{
void FailBlobAllocation()
{
    MIREL_LOG_ERROR("A blob record could not be allocated: the transfer has no allocator, or it is exhausted.");
    std::abort();
}
} // namespace veltrin

#include <cmath>

namespace veltrin::detail
{
const float* ReciprocalSqrtSeeds()
{
    // Filled once from correctly rounded double arithmetic: the same table on every machine.
    static const struct Table
    {
        float seeds[256];
        Table()
        {
            for (int odd = 0; odd < 2; ++odd)
                for (int step = 0; step < 128; ++step)
                    seeds[(odd << 7) | step] = float(1.0 / std::sqrt((1.0 + (step + 0.5) / 128.0) * (odd ? 2.0 : 1.0)));
        }
    } table;
    return table.seeds;
}
} // namespace veltrin::detail
