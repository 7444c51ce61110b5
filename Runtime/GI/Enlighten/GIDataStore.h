#pragma once

// The GI data store: the precomputed data the runtime loaded per system hash and per probe-set
// hash, with the sets of hashes it holds (loaded since the last commit: pending; committed:
// loaded), and the readers of the eight file kinds. Main thread.
//
//   store.LoadSystemCore(folder, hash);   // "rsc", then "rgb", then "ecm"
//   store.CommitPendingData();
//   store.DropSystemsNotIn(mappedSystems);
#include "Runtime/Core/Containers/String.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GI/Enlighten/SortedHashSet.h"

#include <map>

class ProbeSetPositions;
struct RGBXImage;

// The solver's name for this platform's instruction set, the tag of the platform-specific files.
constexpr const char* kGIPlatformTag = "neo";

// The readers: each opens folder/MakeGIFileName(hash, extension) (not quiet) and reads one object;
// "Failed reading from: '<name>'." when the file opened but held no object. False and no object on
// any failure.
bool ReadInputWorkspaceFile(const core::string& folder, const Hash128& hash, GIKit::Enlighten::InputWorkspace*& out);
bool ReadVisibilityDataFile(const core::string& folder, const Hash128& hash,
                            GIKit::Enlighten::PrecomputedVisibilityData*& out);
bool ReadMaterialDataFile(const core::string& folder, const Hash128& hash,
                          GIKit::Enlighten::ClusterAlbedoWorkspaceMaterialData*& out);
bool ReadSystemCoreFile(const core::string& folder, const Hash128& hash, GIKit::Enlighten::RadSystemCore*& out);
bool ReadRGBXTextureFile(const core::string& folder, const Hash128& hash, GIKit::Geo::GeoRGBXTexture*& out);
bool ReadRGBXImageFile(const core::string& folder, const Hash128& hash, RGBXImage*& out);
bool ReadProbeSetCoreFile(const core::string& folder, const Hash128& hash, GIKit::Enlighten::RadProbeSetCore*& out);
bool ReadProbeSetPositionsFile(const core::string& folder, const Hash128& hash, ProbeSetPositions*& out);

class GIDataStore
{
public:
    GIDataStore() = default;
    // Releases the records still held (the runtime removes all data first, while the solver may
    // still read it; a store that goes with data would otherwise leak it).
    ~GIDataStore();
    GIDataStore(const GIDataStore&) = delete;
    GIDataStore& operator=(const GIDataStore&) = delete;

    // Each runs its reader and on success stores the object in the hash's record (made when
    // absent), releasing one it replaces.
    bool LoadInputWorkspace(const core::string& folder, const Hash128& hash);
    bool LoadVisibilityData(const core::string& folder, const Hash128& hash);
    bool LoadMaterialData(const core::string& folder, const Hash128& hash);
    // "rsc", then "rgb", and "ecm" only after "rgb" succeeded; a failure of either of the last
    // two removes the whole record. Success makes the hash pending.
    bool LoadSystemCore(const core::string& folder, const Hash128& hash);
    // "rpc", then "pos"; a failed "pos" removes the whole record. Success makes the hash pending.
    bool LoadProbeSet(const core::string& folder, const Hash128& hash);

    RadiosityData* FindSystemData(const Hash128& hash);
    ProbeSetData* FindProbeSetData(const Hash128& hash);

    // The pending hashes join the loaded ones.
    void CommitPendingData();
    // Removes the data of every loaded hash that the list does not hold.
    void DropSystemsNotIn(SortedHashSet& list);
    void DropProbeSetsNotIn(SortedHashSet& list);
    void RemoveSystemData(const Hash128& hash);
    void RemoveProbeSetData(const Hash128& hash);

    SortedHashSet& GetLoadedSystems() { return m_LoadedSystems; }
    SortedHashSet& GetPendingSystems() { return m_PendingSystems; }
    SortedHashSet& GetLoadedProbeSets() { return m_LoadedProbeSets; }
    SortedHashSet& GetPendingProbeSets() { return m_PendingProbeSets; }
    size_t GetSystemDataCount() const { return m_SystemData.size(); }
    size_t GetProbeSetDataCount() const { return m_ProbeSetData.size(); }

private:
    SortedHashSet m_LoadedSystems;
    SortedHashSet m_PendingSystems;
    std::map<Hash128, RadiosityData, Hash128Order> m_SystemData;
    SortedHashSet m_LoadedProbeSets;
    SortedHashSet m_PendingProbeSets;
    std::map<Hash128, ProbeSetData, Hash128Order> m_ProbeSetData;
};
