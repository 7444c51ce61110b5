#include "Game/Presentation/VectorUtility.h"

#include <cmath>

namespace Game::Presentation
{

float VectorUtility::RoundToStep(float value, float step)
{
    // nearbyint rounds in the default mode, to nearest with halves to even.
    return std::nearbyint(value / step) * step;
}

} // namespace Game::Presentation
