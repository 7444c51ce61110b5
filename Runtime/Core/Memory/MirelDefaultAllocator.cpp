#include "Runtime/Core/Memory/MirelDefaultAllocator.h"

// The one instantiation the engine uses is compiled here once.
template class MirelDefaultAllocator<LowLevelAllocator>;
