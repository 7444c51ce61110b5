// The GI data store and the readers of the GI data files.
#include "Runtime/GI/Enlighten/GIDataStore.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/MirelGeoStream.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

namespace Kit = GIKit::Enlighten;

namespace
{

// Builds a two-part extension such as "iws.<tag>" for the workspace, system core and probe core
// files, which are stored per platform. The other kinds pass their plain extension.
core::string PlatformExtension(const char* kind)
{
    core::string extension(kind);
    extension += ".";
    extension += kGIPlatformTag;
    return extension;
}

// The one pattern of every reader: open, read through a stream, report an object that did not
// come. The accessor is closed and the stream gone in every case.
template <class Object, class ReadFunction>
bool ReadGIFile(const core::string& folder, const Hash128& hash, const core::string& extension, Object*& out,
                ReadFunction read)
{
    // Cleared before anything can fail, so callers may test the pointer after a false return;
    // LoadSystemCore relies on this for its texture and image.
    out = nullptr;
    const core::string name = MakeGIFileName(hash, extension.c_str());
    FileAccessor accessor;
    // Not quiet, so OpenGIFile has already logged a failed open and nothing more is reported here.
    if (!OpenGIFile(accessor, folder, name, false))
        return false;
    {
        // The inner scope ends the stream before the accessor it was built on is closed.
        MirelGeoStream stream(accessor);
        out = read(stream);
    }
    accessor.Close();
    // A null object is the only failure sign a read function has, so each one must free a partly
    // read object itself and return null.
    if (!out)
    {
        LogFormatted(kLogError, __FILE__, __LINE__, "Failed reading from: '%s'.\n", name.c_str());
        return false;
    }
    return true;
}

} // namespace

bool ReadInputWorkspaceFile(const core::string& folder, const Hash128& hash, Kit::InputWorkspace*& out)
{
    return ReadGIFile(folder, hash, PlatformExtension("iws"), out,
                      [](MirelGeoStream& stream) { return Kit::ReadInputWorkspace(stream); });
}

bool ReadVisibilityDataFile(const core::string& folder, const Hash128& hash, Kit::PrecomputedVisibilityData*& out)
{
    return ReadGIFile(folder, hash, "vis", out,
                      [](MirelGeoStream& stream) { return Kit::ReadPrecomputedVisibilityData(stream); });
}

bool ReadMaterialDataFile(const core::string& folder, const Hash128& hash,
                          Kit::ClusterAlbedoWorkspaceMaterialData*& out)
{
    return ReadGIFile(folder, hash, "caw", out,
                      [](MirelGeoStream& stream) { return Kit::ReadClusterAlbedoWorkspaceMaterialData(stream); });
}

bool ReadSystemCoreFile(const core::string& folder, const Hash128& hash, Kit::RadSystemCore*& out)
{
    return ReadGIFile(folder, hash, PlatformExtension("rsc"), out,
                      [](MirelGeoStream& stream) { return Kit::ReadRadSystemCore(stream); });
}

bool ReadRGBXTextureFile(const core::string& folder, const Hash128& hash, GIKit::Geo::GeoRGBXTexture*& out)
{
    return ReadGIFile(folder, hash, "rgb", out, [](MirelGeoStream& stream) -> GIKit::Geo::GeoRGBXTexture* {
        GIKit::Geo::GeoRGBXTexture* texture = GIKit::Geo::GeoRGBXTexture::Create();
        // A texture that fails to load is released here, because ReadGIFile sees only the null. A
        // failed Create passes through as null and is reported the same way.
        if (texture && !texture->Load(stream, -1))
        {
            texture->Release();
            return nullptr;
        }
        return texture;
    });
}

bool ReadRGBXImageFile(const core::string& folder, const Hash128& hash, RGBXImage*& out)
{
    return ReadGIFile(folder, hash, "ecm", out, [](MirelGeoStream& stream) -> RGBXImage* {
        // Starts as an empty 0 x 0 image; ReadRGBXImage allocates the texels once it knows the
        // stored size.
        RGBXImage* image = CreateRGBXImage(0, 0);
        if (image && !ReadRGBXImage(*image, stream))
        {
            DestroyRGBXImage(image);
            return nullptr;
        }
        return image;
    });
}

bool ReadProbeSetCoreFile(const core::string& folder, const Hash128& hash, Kit::RadProbeSetCore*& out)
{
    return ReadGIFile(folder, hash, PlatformExtension("rpc"), out,
                      [](MirelGeoStream& stream) { return Kit::ReadRadProbeSetCore(stream); });
}

bool ReadProbeSetPositionsFile(const core::string& folder, const Hash128& hash, ProbeSetPositions*& out)
{
    return ReadGIFile(folder, hash, "pos", out, [](MirelGeoStream& stream) -> ProbeSetPositions* {
        ProbeSetPositions* positions = ProbeSetPositions::Create();
        // Same ownership rule as the texture and image readers: a half-read object is destroyed
        // here and reported as null.
        if (positions && !positions->Read(stream))
        {
            ProbeSetPositions::Destroy(positions);
            return nullptr;
        }
        return positions;
    });
}

// The records hold raw pointers that are freed through an explicit Release, here as in
// RemoveSystemData and RemoveProbeSetData.
GIDataStore::~GIDataStore()
{
    for (auto& [hash, record] : m_SystemData)
        record.Release();
    for (auto& [hash, record] : m_ProbeSetData)
        record.Release();
}

// Reads first and touches the store only on success: a failed read keeps any earlier workspace and
// creates no record. The system is not marked pending here; only LoadSystemCore does that.
bool GIDataStore::LoadInputWorkspace(const core::string& folder, const Hash128& hash)
{
    Kit::InputWorkspace* workspace = nullptr;
    if (!ReadInputWorkspaceFile(folder, hash, workspace))
        return false;
    RadiosityData& record = m_SystemData[hash];
    Kit::ReleaseInputWorkspace(record.inputWorkspace);
    record.inputWorkspace = workspace;
    return true;
}

bool GIDataStore::LoadVisibilityData(const core::string& folder, const Hash128& hash)
{
    Kit::PrecomputedVisibilityData* data = nullptr;
    if (!ReadVisibilityDataFile(folder, hash, data))
        return false;
    // The subscript creates the record if the hash has none, so the parts of a system can arrive
    // in any order.
    RadiosityData& record = m_SystemData[hash];
    Kit::ReleasePrecomputedVisibilityData(record.visibilityData);
    record.visibilityData = data;
    return true;
}

// LoadSystemData runs this after the core. If the core's texture or image failed, the record was
// removed, and this makes a new one that holds material data alone.
bool GIDataStore::LoadMaterialData(const core::string& folder, const Hash128& hash)
{
    Kit::ClusterAlbedoWorkspaceMaterialData* data = nullptr;
    if (!ReadMaterialDataFile(folder, hash, data))
        return false;
    RadiosityData& record = m_SystemData[hash];
    Kit::ReleaseClusterAlbedoWorkspaceMaterialData(record.materialData);
    record.materialData = data;
    return true;
}

// Loads three files that count as one unit: core, directionality texture and cluster image. If the
// core itself cannot be read, the record stays as it was. If one of the other two fails, the whole
// record goes, including a workspace and visibility data loaded before.
bool GIDataStore::LoadSystemCore(const core::string& folder, const Hash128& hash)
{
    Kit::RadSystemCore* core = nullptr;
    if (!ReadSystemCoreFile(folder, hash, core))
        return false;
    {
        // The core is handed to the record before the other files are read, so the removal below
        // also frees it.
        RadiosityData& record = m_SystemData[hash];
        Kit::ReleaseRadSystemCore(record.radSystemCore);
        record.radSystemCore = core;
    }
    GIKit::Geo::GeoRGBXTexture* texture = nullptr;
    RGBXImage* image = nullptr;
    // The image is not tried when the texture fails; its pointer then stays null and is skipped
    // below.
    const bool ok = ReadRGBXTextureFile(folder, hash, texture) && ReadRGBXImageFile(folder, hash, image);
    {
        // Whatever did arrive is stored even when ok is false. With a good texture and a failed
        // image, the record takes the texture and RemoveSystemData then releases it, so no
        // separate cleanup is needed.
        RadiosityData& record = m_SystemData[hash];
        if (texture)
        {
            if (record.directionalityTexture)
                record.directionalityTexture->Release();
            record.directionalityTexture = texture;
        }
        if (image)
        {
            DestroyRGBXImage(record.clusterImage);
            record.clusterImage = image;
        }
    }
    if (!ok)
    {
        RemoveSystemData(hash);
        return false;
    }
    // Reached only with all three parts in place; the hash waits here until CommitPendingData
    // moves it to the loaded list.
    m_PendingSystems.Add(hash);
    return true;
}

// Core and positions stand or fall together: a record that outlives this call after a successful
// core read has both, which lets LoadProbeSetData treat a found record as complete.
bool GIDataStore::LoadProbeSet(const core::string& folder, const Hash128& hash)
{
    Kit::RadProbeSetCore* core = nullptr;
    if (!ReadProbeSetCoreFile(folder, hash, core))
        return false;
    {
        ProbeSetData& record = m_ProbeSetData[hash];
        Kit::ReleaseRadProbeSetCore(record.probeSetCore);
        record.probeSetCore = core;
    }
    ProbeSetPositions* positions = nullptr;
    if (!ReadProbeSetPositionsFile(folder, hash, positions))
    {
        // Frees the core stored above along with the record, and takes the hash out of both lists
        // in case an earlier load had put it there.
        RemoveProbeSetData(hash);
        return false;
    }
    ProbeSetData& record = m_ProbeSetData[hash];
    ProbeSetPositions::Destroy(record.positions);
    record.positions = positions;
    m_PendingProbeSets.Add(hash);
    return true;
}

// Looks up without creating a record, unlike the subscript used by the loaders. The pointer leads
// into the map and must not be used after the hash is removed. Systems still pending are found
// too.
RadiosityData* GIDataStore::FindSystemData(const Hash128& hash)
{
    auto it = m_SystemData.find(hash);
    return it == m_SystemData.end() ? nullptr : &it->second;
}

ProbeSetData* GIDataStore::FindProbeSetData(const Hash128& hash)
{
    auto it = m_ProbeSetData.find(hash);
    return it == m_ProbeSetData.end() ? nullptr : &it->second;
}

// Each pending list is appended before it is cleared, or its hashes would be lost. Until this
// runs, new data can be found by hash but is not in the loaded lists that the Drop methods
// compare.
void GIDataStore::CommitPendingData()
{
    m_LoadedSystems.Append(m_PendingSystems);
    m_PendingSystems.Clear();
    m_LoadedProbeSets.Append(m_PendingProbeSets);
    m_PendingProbeSets.Clear();
}

// Compares the loaded list only, so systems still pending are not dropped. The additions are
// computed as well but not used.
void GIDataStore::DropSystemsNotIn(SortedHashSet& list)
{
    SortedHashSet::List toAdd(kMemTempAlloc);
    SortedHashSet::List toRemove(kMemTempAlloc);
    m_LoadedSystems.Diff(list, toAdd, toRemove);
    // The loop runs over the separate toRemove list, since RemoveSystemData changes
    // m_LoadedSystems as it goes.
    for (const Hash128& hash : toRemove)
        RemoveSystemData(hash);
}

void GIDataStore::DropProbeSetsNotIn(SortedHashSet& list)
{
    SortedHashSet::List toAdd(kMemTempAlloc);
    SortedHashSet::List toRemove(kMemTempAlloc);
    m_LoadedProbeSets.Diff(list, toAdd, toRemove);
    for (const Hash128& hash : toRemove)
        RemoveProbeSetData(hash);
}

// Works for a hash in any state: without a record the map step is skipped, but both lists are
// still cleared of it. The hash is read again after the erase, so it must not be a reference to
// the map's own key.
void GIDataStore::RemoveSystemData(const Hash128& hash)
{
    auto it = m_SystemData.find(hash);
    if (it != m_SystemData.end())
    {
        it->second.Release();
        m_SystemData.erase(it);
    }
    m_LoadedSystems.Remove(hash);
    m_PendingSystems.Remove(hash);
}

void GIDataStore::RemoveProbeSetData(const Hash128& hash)
{
    auto it = m_ProbeSetData.find(hash);
    if (it != m_ProbeSetData.end())
    {
        // Release must come before the erase, while the record and its pointers still exist.
        it->second.Release();
        m_ProbeSetData.erase(it);
    }
    m_LoadedProbeSets.Remove(hash);
    m_PendingProbeSets.Remove(hash);
}
