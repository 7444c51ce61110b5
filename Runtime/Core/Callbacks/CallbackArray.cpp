#include "Runtime/Core/Callbacks/CallbackArray.h"

void ReportCallbackArrayFull()
{
    LogMessage("Callback registration failed. Increase kMaxCallback.", 0, __FILE__, __LINE__, kLogError | kLogFatal,
               0, 0, 0);
}
