#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

// The stored forms of a type tree inside a serialized file.

class TypeTree;

// The two stored forms of a type tree inside a serialized file. The blob form (format versions 10
// and from 12 on) is the node records and the string buffer as they lie in memory; the nested
// form (the other versions) is one record per node with its texts, children following their
// parent. Numbers are in the file's byte order, reversed when the file is byte-swapped. Reading
// is TypeTree::ReadStored; any thread, one tree at a time.

bool IsTypeTreeBlobFormat(int formatVersion);

// Appends the tree in the stored form of the version. Used by the content builder and tests; a
// tree the readers refuse (a nested one deeper than they accept) is still written.
void WriteStoredTypeTree(const TypeTree& tree, int formatVersion, bool swapped, dynamic_array<uint8_t>& out);
