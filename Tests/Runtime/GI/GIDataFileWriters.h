#pragma once

// Writers of a GI system's and a probe set's data files into a folder of the memory file system,
// each through the kit's own writers, for the suites that load them back; and what those suites
// set up alike: the file system (with its memory files) for the whole program, hashes of two
// words, lightmap settings of the test's own and a folder named after the running test.
#include "Platform/GIKit/GeoCore.h"
#include "Platform/GIKit/PrecomputedData.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/MirelGeoStream.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Utilities/Hash128.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace gi_test
{
namespace Geo = GIKit::Geo;
namespace Kit = GIKit::Enlighten;

inline Hash128 MakeHash(uint64_t low, uint64_t high)
{
    Hash128 hash;
    hash.u64[0] = low;
    hash.u64[1] = high;
    return hash;
}

// The file system (with its memory files) for the whole program; one it did not make it leaves.
class MemoryFileSystemEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        if (GetFileSystemPtr() == nullptr)
        {
            CreateFileSystem();
            m_Made = true;
        }
        GetFileSystem().AcquireMemoryFileSystem();
    }
    void TearDown() override
    {
        if (m_Made)
            DestroyFileSystem();
    }

private:
    bool m_Made = false;
};

// Lightmap settings made for the test and installed as the scene's; the ones they replace in
// previous, for the test to put back.
inline LightmapSettings* InstallOwnLightmapSettings(LightmapSettings*& previous)
{
    auto* settings = static_cast<LightmapSettings*>(
        ProduceObject(LightmapSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    previous = GetLightmapSettings();
    SetGlobalManager(kManagerLightmapSettings, settings);
    return settings;
}

// root + the running test's name, as a folder name.
inline core::string RunningTestFolder(const std::string& root)
{
    return core::string((root + testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
}

// Writes folder/MakeGIFileName(hash, extension) through a stream.
inline void WriteGIFile(const core::string& folder, const Hash128& hash, const char* extension,
                 const std::function<bool(Geo::IGeoStream&)>& write)
{
    GetFileSystem().AcquireMemoryFileSystem();
    const std::string path = std::string(folder.c_str()) + "/" + MakeGIFileName(hash, extension).c_str();
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath(path.c_str(), kFileModeWrite)) << path.c_str();
    {
        MirelGeoStream stream(file);
        ASSERT_TRUE(write(stream));
    }
    file.Close();
}

// All six files of a system, each of its own kind; "skip" leaves one out.
inline void WriteSystemFiles(const core::string& folder, const Hash128& hash, const std::string& skip = "")
{
    // One sample of each cluster (the solver takes no cluster without one).
    static Kit::InputPoint points[] = {{0, 0, 0, 0}, {0, 0, 0, 1}};
    // Two samples, no visibility directions, their (empty) bits.
    static uint8_t block[] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    static Kit::MaterialEntry materials[] = {{{1, 1}, 1, 0}};
    if (skip != "iws")
        WriteGIFile(folder, hash, "iws.neo", [](Geo::IGeoStream& s) {
            Kit::InputWorkspace w;
            w.clusterCount = 2;
            w.pointCount = 2;
            w.points = points;
            return Kit::WriteInputWorkspace(s, w);
        });
    if (skip != "vis")
        WriteGIFile(folder, hash, "vis", [](Geo::IGeoStream& s) {
            Kit::PrecomputedVisibilityData v;
            v.length = sizeof(block);
            v.block = block;
            return Kit::WritePrecomputedVisibilityData(s, v);
        });
    if (skip != "rsc")
        WriteGIFile(folder, hash, "rsc.neo", [&](Geo::IGeoStream& s) {
            Kit::RadSystemCore c;
            c.guid = {hash.u64[0], hash.u64[1]};
            c.outputWidth = 4;
            c.outputHeight = 2;
            c.outputCount = 1;
            return Kit::WriteRadSystemCore(s, c);
        });
    if (skip != "rgb")
        WriteGIFile(folder, hash, "rgb", [](Geo::IGeoStream& s) {
            Geo::GeoRGBXTexture* t = Geo::GeoRGBXTexture::Create();
            const bool ok = t->Resize(2, 2) && t->Save(s);
            t->Release();
            return ok;
        });
    if (skip != "ecm")
        WriteGIFile(folder, hash, "ecm", [](Geo::IGeoStream& s) {
            uint32_t texels[6] = {1, 2, 3, 4, 5, 6};
            RGBXImage image{texels, 3, 2};
            return WriteRGBXImage(image, s);
        });
    if (skip != "caw")
        WriteGIFile(folder, hash, "caw", [](Geo::IGeoStream& s) {
            Kit::ClusterAlbedoWorkspaceMaterialData m;
            m.materialCount = 1;
            m.materials = materials;
            return Kit::WriteClusterAlbedoWorkspaceMaterialData(s, m);
        });
}

inline void WriteProbeSetFiles(const core::string& folder, const Hash128& hash)
{
    WriteGIFile(folder, hash, "rpc.neo", [&](Geo::IGeoStream& s) {
        Kit::RadProbeSetCore c;
        c.guid = {hash.u64[0], hash.u64[1]};
        c.probeCount = 3;
        c.coefficientCount = 9;
        return Kit::WriteRadProbeSetCore(s, c);
    });
    WriteGIFile(folder, hash, "pos", [](Geo::IGeoStream& s) {
        ProbeSetPositions positions;
        positions.GetPositions().resize_uninitialized(3);
        for (size_t i = 0; i < 3; ++i)
            positions.GetPositions()[i] = {float(i), 0, 0, 1};
        return positions.Write(s);
    });
}
} // namespace gi_test
