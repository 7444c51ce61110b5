#pragma once

#include "Runtime/Mono/Serialization/ScriptFieldCommandBuilder.h"

// The byte-swapped read of script fields (key 2): the binary read's stream from a file of the
// other byte order, each number of more than one byte reversed as it is read, arrays element by
// element. Everything done with a value once read is the binary read's. Its list is never cached:
// it is built for every object read. Runs on the thread that reads the object.
const ScriptFieldKindFunctions& GetScriptFieldSwappedReadFunctions();
