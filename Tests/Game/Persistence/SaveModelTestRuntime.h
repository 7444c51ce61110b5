#pragma once

#include <cstdint>
#include <vector>

// The script runtime without an engine, for the save model's tests, benchmark and fuzz targets.

namespace Mirel::ProtoWire
{
class ProtoWriter;
}

// The script runtime with "MirelEngine.dll" and "MirelGame.dll" open, no engine: what the save
// model's tests, benchmark and fuzz targets need. Call once per process, after the memory manager
// is up.
namespace save_model_test
{
void StartSaveModelRuntime();

// The bytes a writer holds.
std::vector<uint8_t> BytesOf(const Mirel::ProtoWire::ProtoWriter& writer);
} // namespace save_model_test
