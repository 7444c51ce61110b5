#pragma once

// For the read-back suites that draw the engine's own components: every class of the engine
// registered and started, with the message tables built; `StopAllEngineClasses` runs the classes'
// clean-ups and drops the message tables again.
void StartAllEngineClasses();
void StopAllEngineClasses();
