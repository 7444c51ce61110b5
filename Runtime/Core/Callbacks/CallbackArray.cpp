#include "Runtime/Core/Callbacks/CallbackArray.h"

namespace
{
// The line this refusal has always been reported with, whichever array refused; tools match on it.
constexpr int kCallbackArrayFullLine = 25;
}

void ReportCallbackArrayFull()
{
    LogMessage("Callback registration failed. Increase kMaxCallback.", 0, __FILE__, kCallbackArrayFullLine,
               kLogError | kLogFatal, 0, 0, 0);
}
