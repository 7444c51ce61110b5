/*
 * Passes the memory label to the thread-shared base; destruction adds nothing.
 */
#include "Runtime/Misc/WeakPtrSharedData.h"

WeakPtrSharedData::WeakPtrSharedData(MemoryLabel label) : ThreadSharedObject(label)
{
}

WeakPtrSharedData::~WeakPtrSharedData() = default;
