#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

// Copies of an object's stored fields to and from bytes, and into another object of its class.

class Object;

// Round trips of an object's stored fields through a caller-owned byte array, and the copy of one
// object's stored state into another of the same class built on them. Main thread, or a thread
// that owns the objects involved; no lock.

// Replaces the array's content with the object's stored bytes (native order, the player's own
// target platform). False, with "Error while writing serialized data." logged, when the sink
// refuses completion or the array does not hold exactly the bytes written.
bool WriteObjectToBytes(Object& object, dynamic_array<uint8_t>& bytes, uint32_t options);

// Reads the object's stored fields from the whole array; allocations take the object's label.
// False, with "Error while reading serialized data." logged, when the routine needed more bytes
// than the array holds. Reading fewer is not a failure. What was read stays read.
bool ReadObjectFromBytes(Object& object, const dynamic_array<uint8_t>& bytes, uint32_t options);

// Copies the stored state of source into destination, then runs the destination's
// InitializeAfterLoad (mode 4). Objects of different classes, or of per-object layouts that
// differ, are refused with "Source and Destination Types do not match" and left unchanged.
bool CopyObjectData(Object& source, Object& destination);
