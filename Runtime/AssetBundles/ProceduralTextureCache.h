#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Graphics/ProceduralMaterial.h"

#include <cstdint>
#include <set>
#include <vector>

// The generated textures of procedural materials, kept in the bundle cache.

class Cache;

// The generated textures of procedural materials kept in the bundle cache: one entry folder per
// material (its package hash as 16 decimal bytes), one "%u.cache" file per texture uid:
//
//   offset 0  magic 0xF0000D01       offset 12  compressed size C
//   offset 4  the 8-byte description  offset 16  uncompressed size U
//   offset 20 one LZ4 block of C bytes; the file is exactly C + 20 bytes long
//
// Files are read only as far as their own sizes agree with each other and with the description;
// anything else is deleted and the texture generated again. Only paths inside the material's own
// folder are ever deleted or registered, whatever the entry record lists. Main thread.
namespace ProceduralTextureCache
{
constexpr uint32_t kMagic = 0xF0000D01;
constexpr uint64_t kHeaderSize = 20;

// Hands LoadCachedTextures and SaveCachedTextures to the procedural materials' generation jobs, and
// takes them back.
void InstallOutputCache();
void RemoveOutputCache();

// The material's entry folder name.
core::string GetFolderName(const Hash128& hash);
// False unless every texture with a texture object was read back; the uids read go to loaded.
bool LoadCachedTextures(ProceduralMaterial& material, std::set<uint32_t>& loaded);
void SaveCachedTextures(ProceduralMaterial& material, const std::vector<ProceduralGeneratedOutput>& outputs,
                        const std::set<uint32_t>& loaded);

// One texture file. The read checks the file's layout, that U is the size of the described chain in
// the slot's format and that C bytes of LZ4 can hold U, before it allocates anything for the data.
bool ReadTextureFile(const core::string& path, const ProceduralTextureSlot& slot, ProceduralCachedImage& image);
bool WriteTextureFile(Cache& cache, const core::string& path, const ProceduralTextureSlot& slot,
                      const ProceduralGeneratedOutput& output);
} // namespace ProceduralTextureCache
