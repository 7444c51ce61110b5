#include "Runtime/Core/Memory/DynamicHeapAllocator.h"

template class DynamicHeapAllocator<LowLevelAllocator>;
