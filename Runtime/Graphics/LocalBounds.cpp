/*
 * Passes bounds requests on to one installed query.
 */
#include "Runtime/Graphics/LocalBounds.h"

namespace
{
LocalBoundsQuery s_Query = nullptr;
}

LocalBoundsQuery SetLocalBoundsQuery(LocalBoundsQuery query)
{
    const LocalBoundsQuery previous = s_Query;
    s_Query = query;
    return previous;
}

bool CalculateLocalBounds(const GameObject& gameObject, LocalBounds& bounds)
{
    bounds = LocalBounds();
    if (s_Query != nullptr && s_Query(gameObject, bounds))
        return true;
    // A query that fails may have written to the box already, so it is reset again.
    bounds = LocalBounds();
    return false;
}
