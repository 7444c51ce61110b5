// A GI system's stored data as the solver reads them: an input workspace, a visibility data file
// and a system core, then optionally a probe-set core, one after the other in the input. Whatever
// the readers take, the solver either refuses to set the system up or sets it up, steps it under a
// light and an environment and releases it cleanly; likewise the probe set.
#include "Fuzz/Runtime/GI/GIFileFuzzTarget.h"
#include "Platform/GIKit/PrecomputedData.h"
#include "Platform/GIKit/UpdateManager.h"

#include <vector>

namespace
{
namespace Geo = GIKit::Geo;
namespace Kit = GIKit::Enlighten;

struct Read
{
    Kit::InputWorkspace* workspace = nullptr;
    Kit::PrecomputedVisibilityData* visibility = nullptr;
    Kit::RadSystemCore* core = nullptr;
    Kit::RadProbeSetCore* probes = nullptr;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    gi_fuzz::Start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Read read = gi_fuzz::ReadFromMemoryFile(data, size, [](MirelGeoStream& stream) {
        Read r;
        r.workspace = Kit::ReadInputWorkspace(stream);
        r.visibility = r.workspace ? Kit::ReadPrecomputedVisibilityData(stream) : nullptr;
        r.core = r.visibility ? Kit::ReadRadSystemCore(stream) : nullptr;
        r.probes = r.core ? Kit::ReadRadProbeSetCore(stream) : nullptr;
        return r;
    });
    if (read.core)
    {
        Kit::UpdateManagerProperties properties;
        auto* manager = Geo::GeoNew<Kit::MultithreadCpuUpdateManager>(properties, nullptr);
        fuzz::Require(manager != nullptr);
        if (Kit::BaseSystem* system = manager->AllocateSystem(read.core, read.workspace, read.visibility, 1))
            fuzz::Require(manager->EnqueueAddSystem(system));
        std::vector<float> records;
        std::vector<float> positions;
        if (read.probes)
        {
            records.resize(size_t(read.probes->probeCount) * 27 + 1);
            positions.resize(size_t(read.probes->probeCount) * 4 + 4);
            if (Kit::BaseProbeSet* probeSet =
                    manager->AllocateProbeSet(read.probes, 0, positions.data(), 9, records.data()))
                fuzz::Require(manager->EnqueueAddProbeSet(probeSet));
        }
        Kit::DirectionalLight light;
        light.direction[1] = -1.0f;
        light.colour[0] = 1.0f;
        Kit::EnqueueUpdateLight(*manager, {1, 1}, light);
        std::vector<float> faces(6 * 4, 1.0f);
        manager->EnqueueSetEnvironment({0, 8}, 1, faces.data());
        manager->EnqueueSetSystemEnvironment(read.core->guid, {0, 8});
        manager->Update();
        manager->Update();
        manager->Release();
    }
    Kit::ReleaseRadProbeSetCore(read.probes);
    Kit::ReleaseRadSystemCore(read.core);
    Kit::ReleasePrecomputedVisibilityData(read.visibility);
    Kit::ReleaseInputWorkspace(read.workspace);
    return 0;
}
