#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

namespace
{
// Constant-initialised: usable by code that runs before or during static initialisation.
constinit GlobalCallbacks g_GlobalCallbacks;
}

GlobalCallbacks& GetGlobalCallbacks()
{
    return g_GlobalCallbacks;
}
