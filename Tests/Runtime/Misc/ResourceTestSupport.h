#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/PPtr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The stored fields of the test assets below.
class ResourceTestFields : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(ResourceTestFields, NamedObject, 312)

public:
    explicit ResourceTestFields(MemoryLabel label) : NamedObject(label) {}

    int32_t m_Value = 0;
};

// An asset that answers as one of the test classes, each registered under an engine asset class
// (shader, texture, font, ...), and records when it has been loaded.
class ResourceTestAsset : public ResourceTestFields
{
public:
    explicit ResourceTestAsset(MemoryLabel label);
    ~ResourceTestAsset() override;

    ClassID GetDynamicClassID() const override { return m_AnswerClassID; }
    void InitializeAfterLoad(int awakeMode) override;

    ClassID m_AnswerClassID = kClassID;
};

// The test classes: stored id and the engine class each derives from.
constexpr ClassID kTestShaderClass = 312;   // Shader 48
constexpr ClassID kTestTextureClass = 313;  // Texture2D 28
constexpr ClassID kTestFontClass = 314;     // Font 128
constexpr ClassID kTestMaterialClass = 315; // Material 21
constexpr ClassID kTestScriptClass = 316;   // MonoScript 115
constexpr ClassID kTestMeshClass = 317;     // Mesh 43

// The stored value of a test asset; -1 for none.
inline int32_t ValueOf(Object* object)
{
    return object != nullptr ? static_cast<ResourceTestAsset*>(object)->m_Value : -1;
}

// Adds the test classes to the registry once per process.
void RegisterResourceTestClasses();

// m_Value of every test asset set up after a load, in order.
std::vector<int32_t>& LoadedAssetValues();
// The live test assets.
std::vector<ResourceTestAsset*> LiveTestAssets();

struct StoredAsset
{
    int64_t pathID;
    ClassID classID;
    int32_t value;
};

// A serialized file of test assets.
dynamic_array<uint8_t> TestAssetFile(const std::vector<StoredAsset>& assets);

// A fresh persistent manager singleton and a folder for files named through its remaps; every
// test asset and every object the test registers is destroyed afterwards.
class ResourceFileTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterResourceTestClasses(); }
    void SetUp() override;
    void TearDown() override;

    // Writes the file and maps name to it.
    void WriteFile(const std::string& name, const dynamic_array<uint8_t>& bytes);
    // Destroyed in TearDown before the test assets.
    void Own(Object* object) { m_Owned.push_back(object); }

    std::string m_Folder;
    std::vector<Object*> m_Owned;
};
