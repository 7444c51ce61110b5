#pragma once

// The part of a procedural material that a generation job copies into its snapshot: ids, the linked
// data and package it refers to, flags, inputs, image-input buffers, the hash and the loading
// behaviour; with the package's shared data that linking reads.
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Graphics/Substance/ProceduralTexture.h"
#include "Runtime/Graphics/Substance/SubstanceInput.h"
#include "Runtime/Utilities/Hash128.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct LinkedSubstanceData;

// The shared data of a package asset: its assembly bytes, the state of the linking pass running
// now, and the linked data kept per prototype name. Reference-counted by the materials and
// snapshots that use it; freed with the last reference.
struct SubstancePackageData
{
    std::atomic<int32_t> references{1};
    std::vector<uint8_t> assembly;
    // This pass: whether the assembly was pushed, and the prototype names pushed.
    bool pushed = false;
    std::set<std::string> pushedNames;
    std::map<std::string, std::vector<uint8_t>> linkedStore;

    void AddReference() { references.fetch_add(1); }
    // Frees the data with the last reference.
    static void Release(SubstancePackageData* data);
};

// One image input's buffer: the texture it reads and the copy the engine gets.
struct SubstanceImageInputBuffer
{
    int32_t textureID = 0;
    std::vector<uint8_t> texels;
    int32_t width = 0;
    int32_t height = 0;
};

// Flag bits of a procedural material.
enum ProceduralMaterialFlags : uint32_t
{
    kProceduralGenerateAtLoad = 0x1,
    kProceduralAnimated = 0x4,
    kProceduralCloneNeedsOwnTextures = 0x8,
    kProceduralConstantSizeAndSeed = 0x20,
    kProceduralForceGenerate = 0x40,
    kProceduralSharedLinkedData = 0x80,
    kProceduralUnusable = 0x800,
    kProceduralReadable = 0x1000,
    kProceduralHoldsFirstResults = 0x8000,
    kProceduralOutputsCached = 0x10000,
    kProceduralInputsChangedSinceLoad = 0x20000,
    kProceduralFrozen = 0x40000,
    kProceduralAllInputsDirty = 0x80000,
};

// Loading behaviours: 1 and 4 generate at load; 4 and 5 use the output cache; 3 bakes and
// discards the package.
enum ProceduralLoadingBehavior : int32_t
{
    kProceduralDoNothing = 0,
    kProceduralGenerate = 1,
    kProceduralBakeAndKeep = 2,
    kProceduralBakeAndDiscard = 3,
    kProceduralCache = 4,
    kProceduralDoNothingAndCache = 5,
};

// Owned by its material (main thread) or, as a snapshot, by whichever thread holds the command
// that carries it.
struct ProceduralMaterialData
{
    int32_t instanceID = 0;
    LinkedSubstanceData* holder = nullptr;
    SubstancePackageData* packageData = nullptr;
    core::string m_PrototypeName;
    uint32_t m_Flags = 0;
    std::vector<SubstanceInput> m_Inputs;
    std::vector<SubstanceImageInputBuffer> imageInputs;
    // One per output texture.
    std::vector<SubstanceOutputDesc> outputs;
    Hash128 m_Hash;
    int32_t m_LoadingBehavior = kProceduralGenerate;

    bool HasFlag(uint32_t flag) const { return (m_Flags & flag) != 0; }
    // Every input pushed at the next computation, and every output requested.
    void MarkAllInputsDirty();
};

// Drops the material's link: its id from the handle's users, its references to the linked data and
// the package's data; every input dirty. Main thread.
void UnlinkMaterialData(ProceduralMaterialData& material);
