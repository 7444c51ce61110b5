#pragma once

// Linking on the worker: the prototypes of the snapshots waiting to be linked are merged by the
// texture kit's linker into one block of linked data, with each output formatted and shuffled and
// constant size and seed inputs folded in, and one engine handle is built on it that every
// successfully linked snapshot shares. A failure marks only the snapshots it concerns unusable.
#include <cstddef>
#include <cstdint>
#include <vector>

class SubstanceSystem;
struct ProceduralMaterialData;
struct SubstancePackageData;

namespace Mirel::TextureKit
{
struct LinkerHandle;
}

// Worker thread.
void PackSubstances(SubstanceSystem& system, const std::vector<ProceduralMaterialData*>& list);
// Formats every output of the snapshot; 0 or the failing call's code.
uint32_t ShuffleOutputs(SubstanceSystem& system, Mirel::TextureKit::LinkerHandle* handle,
                        ProceduralMaterialData& snapshot);
// Keeps a copy of linked data under the prototype name; false (with its warning) when the name is
// taken or the copy cannot be allocated.
bool SaveLinkedData(SubstancePackageData& package, const char* name, const void* bytes, size_t size);
