#include "Runtime/Camera/Renderers/WindZone.h"

#include <algorithm>

namespace
{
std::vector<WindZone*>& WindSourceList()
{
    static std::vector<WindZone*> list;
    return list;
}
} // namespace

void WindZone::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    std::vector<WindZone*>& list = WindSourceList();
    if (enabled)
        list.push_back(this);
    else
        list.erase(std::find(list.begin(), list.end(), this));
    m_Enabled = enabled;
}

const std::vector<WindZone*>& GetWindSources()
{
    return WindSourceList();
}
