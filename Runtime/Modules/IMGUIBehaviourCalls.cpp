#include "Runtime/Modules/IMGUIBehaviourCalls.h"

namespace
{
IIMGUIBehaviourCalls* g_IMGUIBehaviourCalls = nullptr;
}

IIMGUIBehaviourCalls* GetIMGUIBehaviourCalls()
{
    return g_IMGUIBehaviourCalls;
}

void SetIMGUIBehaviourCalls(IIMGUIBehaviourCalls* calls)
{
    g_IMGUIBehaviourCalls = calls;
}
