#pragma once

#include "Runtime/Persistence/SerializedFileWriter.h"
#include "Tools/ContentBuilder/Audio/AudioClipContent.h"
#include "Tools/ContentBuilder/ContentSourceReader.h"
#include "Tools/ContentBuilder/StoredValue.h"
#include "Tools/ContentBuilder/TextureContent.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The content builder's second step: one object's stored form, made from its class's defaults and
// the "fields" of its source, checked by the class's own read and added to its file's writer. The
// fields are walked along the class's type tree (StoredValue.h); references resolve to objects of
// the build by name, within the file or through its externals. Throws ContentError naming the
// file, object and field. Private to the content builder; main thread, for the time of one build,
// with the build's reference mapping installed.
class ObjectBuilder
{
public:
    // Every file of the build, for references by name into other files; they outlive the builder.
    explicit ObjectBuilder(const std::vector<std::unique_ptr<FileSource>>& files) : m_Files(files) {}

    // The source's object must be produced and hold its class's defaults; it keeps the values set
    // until RestoreStoredDefaults.
    void Build(const FileSource& file, ObjectSource& source, SerializedFileWriter& writer);

    // Sets a script asset's fields and links it to its class among the script assemblies the
    // running script manager opened, so that script components of any file can bind to it before
    // it is built in its own file.
    void LinkScript(const FileSource& file, ObjectSource& source);

    // Whether a script manager was built, and the assemblies it names.
    bool HasScriptManager() const { return m_HasScriptManager; }
    // The streamed pixels of the textures built so far, one stream file per serialized file.
    const std::vector<TextureStreamFile>& GetStreamFiles() const { return m_StreamFiles; }
    // The encoded audio of the clips built so far, one resource file per serialized file.
    const std::vector<AudioResourceFile>& GetAudioResourceFiles() const { return m_AudioResourceFiles; }
    const std::set<std::string>& GetManagedAssemblies() const { return m_ManagedAssemblies; }

private:
    void BuildObject(const FileSource& file, ObjectSource& source, SerializedFileWriter& writer);
    // The object's stored bytes with the source's fields set, checked by the class's own read;
    // tree receives the layout they follow.
    std::vector<uint8_t> SetFields(ObjectSource& source, TypeTree& tree);
    // A shader's stored bytes with its baked sub-programs set in, checked by its own read.
    std::vector<uint8_t> SetBakedSubPrograms(ObjectSource& source, const TypeTree& tree,
                                             const std::vector<uint8_t>& bytes);
    // A shader's described sub-programs with the Metal ones derived from them, read once per
    // object: its text names the Metal records, its blob holds them.
    struct ShaderPrograms
    {
        ContentJson records;
        std::map<int32_t, int32_t> metalIndices;
    };
    const ShaderPrograms& ReadShaderPrograms(ObjectSource& source);
    // A script component's "m_Script" is set and read first: the script's fields are part of the
    // layout only once the component holds an instance of its class.
    void BindScript(ObjectSource& source);
    // The layout of a script component whose "storedFields" describe an earlier form of its script:
    // the component's own fields as engineFields has them, then the described ones as script fields
    // of those kinds are stored.
    void BuildStoredScriptLayout(const TypeTree& engineFields, const ContentJson& described, TypeTree& layout);
    // The bytes set in such a layout, checked by the class's converting read through it; current
    // is the component's stored value in its script's layout.
    std::vector<uint8_t> SetStoredLayoutFields(ObjectSource& source, const StoredValue& current,
                                               const TypeTree& engineFields, TypeTree& layout);
    // Within one file every object of a class (from format 17 on: of a script) is described by one
    // type tree: a second object of another layout is refused.
    void CheckOneLayoutPerType(ClassID classID, int16_t scriptType, const TypeTree& tree,
                               const SerializedFileWriter& writer);
    // The file's script type entry of a script component's stored script.
    int16_t ScriptTypeIndexOf(const std::vector<uint8_t>& bytes, const TypeTree& tree, SerializedFileWriter& writer);

    // The walk of the JSON over the stored value; path is the field path so far.
    void Apply(StoredValue& value, const ContentJson& json, const std::string& path);
    void ApplyArray(StoredValue& array, const ContentJson& json, const std::string& path);
    void ApplyLeaf(StoredValue& value, const ContentJson& json, const std::string& path);
    void SortMapByReferenceKeys(StoredValue& array) const;
    void ApplyString(StoredValue& value, const ContentJson& json, const std::string& path);
    void ApplyReference(StoredValue& value, const ContentJson& json, const std::string& path);
    [[noreturn]] void FailAt(const std::string& path, const std::string& message) const;

    const std::vector<std::unique_ptr<FileSource>>& m_Files;
    std::set<std::string> m_ManagedAssemblies;
    std::vector<TextureStreamFile> m_StreamFiles;
    std::vector<AudioResourceFile> m_AudioResourceFiles;
    bool m_HasScriptManager = false;
    // The script types of the file being written, in the order its writer holds them.
    const SerializedFileWriter* m_ScriptTypesWriter = nullptr;
    std::vector<ScriptTypeReference> m_ScriptTypes;
    // The layouts of the file being written, by class and script type.
    const SerializedFileWriter* m_LayoutsWriter = nullptr;
    std::vector<std::pair<std::pair<ClassID, int16_t>, std::shared_ptr<const TypeTree>>> m_Layouts;
    // What is being built, for messages.
    const FileSource* m_File = nullptr;
    const ObjectSource* m_Object = nullptr;
    const ObjectSource* m_ProgramsOf = nullptr;
    ShaderPrograms m_Programs;
};

// Reads the object's stored defaults back into it once it was built, so that it holds no links to
// other objects of the build when they are deleted. Nothing for an object that was not built.
void RestoreStoredDefaults(ObjectSource& source);

// Reads the bytes stored for the object back into it, so that its references lead to the live
// objects of the build again; its own file must be current in the build's reference mapping.
// Nothing for an object that was not built. RestoreStoredDefaults undoes it.
void ReadBuiltState(ObjectSource& source);
