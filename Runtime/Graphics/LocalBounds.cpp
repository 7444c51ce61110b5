#include "Runtime/Graphics/LocalBounds.h"

namespace
{
LocalBoundsQuery s_Query = nullptr;
}

void SetLocalBoundsQuery(LocalBoundsQuery query)
{
    s_Query = query;
}

bool CalculateLocalBounds(const GameObject& gameObject, LocalBounds& bounds)
{
    bounds = LocalBounds();
    if (s_Query != nullptr && s_Query(gameObject, bounds))
        return true;
    bounds = LocalBounds();
    return false;
}
