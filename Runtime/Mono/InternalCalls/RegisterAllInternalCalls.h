#pragma once

// Enters every internal call in the registry by name. Runs once when the script runtime starts,
// before the runtime is given its command line and folders and before its root domain exists.
void RegisterAllInternalCalls();
