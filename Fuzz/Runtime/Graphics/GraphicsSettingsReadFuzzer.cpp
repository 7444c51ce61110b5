// Reads the input as the stored data of the project's graphics settings in the kind its first byte
// picks (native, byte-swapped, or converting through the settings' own tree); what was read must
// write and read back to the same bytes. Whatever the references name, every kind selects its
// settings, preparing a material from them does not fail, and the warm-up walks the collections.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Graphics/GraphicsSettings.h"

#include <cstdint>

namespace
{
fuzz::StoredObjectReader<GraphicsSettings>* s_Reader = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Reader = new fuzz::StoredObjectReader<GraphicsSettings>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GraphicsSettings* read = s_Reader->Read(data, size);
    if (read == nullptr)
        return 0;
    s_Reader->RequireRewritesSame();
    for (int kind = 0; kind < 3; ++kind)
    {
        Mirel::Material* material = nullptr;
        read->GetBuiltinShaderSettings(kind).PrepareMaterial(material, 2);
        // Stored ids name no live shader here, so nothing is made.
        fuzz::Require(material == nullptr);
    }
    read->WarmUpPreloadedShaders();
    return 0;
}
