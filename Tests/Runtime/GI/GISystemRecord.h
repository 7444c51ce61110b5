#pragma once

// A GI system's record as the data store would hold it, made in memory for the albedo and emission
// suites: the kit's input workspace, core and material data written and read back through the
// kit's own stream code (so that the kit's allocator owns them), and a cluster image of the
// output's size. The record releases everything with Release.
#include "Platform/GIKit/PrecomputedData.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Tests/Platform/GIKit/GIKitTestSupport.h"

#include <cstdint>

namespace gi_test
{
// The one material of the record's material data.
inline constexpr GIKit::Geo::GeoGuid kMaterialId{0x1234, 0x5678};

inline void MakeSystemRecord(RadiosityData& record, int32_t outputWidth, int32_t outputHeight)
{
    namespace Kit = GIKit::Enlighten;
    // One sample of each cluster: the solver takes no cluster without one.
    static Kit::InputPoint points[] = {{0, 0, 0, 0}, {0, 0, 0, 1}};
    static Kit::MaterialEntry materials[] = {{kMaterialId, 1, 0}};
    {
        Kit::InputWorkspace workspace;
        workspace.clusterCount = 2;
        workspace.pointCount = 2;
        workspace.points = points;
        gikit_test::MemoryStream stream;
        Kit::WriteInputWorkspace(stream, workspace);
        stream.Rewind();
        record.inputWorkspace = Kit::ReadInputWorkspace(stream);
    }
    {
        Kit::RadSystemCore core;
        core.outputWidth = outputWidth;
        core.outputHeight = outputHeight;
        core.outputCount = 1;
        gikit_test::MemoryStream stream;
        Kit::WriteRadSystemCore(stream, core);
        stream.Rewind();
        record.radSystemCore = Kit::ReadRadSystemCore(stream);
    }
    {
        Kit::ClusterAlbedoWorkspaceMaterialData data;
        data.materialCount = 1;
        data.materials = materials;
        gikit_test::MemoryStream stream;
        Kit::WriteClusterAlbedoWorkspaceMaterialData(stream, data);
        stream.Rewind();
        record.materialData = Kit::ReadClusterAlbedoWorkspaceMaterialData(stream);
    }
    record.clusterImage = CreateRGBXImage(outputWidth, outputHeight);
}
} // namespace gi_test
