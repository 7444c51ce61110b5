#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// As the content builder reads its JSON (ContentSourceReader.h).
using ContentJson = nlohmann::ordered_json;

// The content builder's shader baker: a shader's compiled sub-programs, described in JSON, become
// the binary records the shader builder reads (Runtime/Shaders/Parser/BinarySubProgram.h), indexed
// in one blob that is stored LZ4-compressed with its decompressed size. Private to the content
// builder (its own library, over the engine's layers up to the managers, so that the device suites
// bake the built-in shaders as the build does); throws ContentError naming `where` and the record
// and key at fault.
//
// One record, every key but "type" optional:
//
//   { "type": 5,                                   program type (GLSL: 5, every OpenGL ES level)
//     "keywords": ["FOG_LINEAR"],
//     "code": ["#ifdef VERTEX", "...", "#endif"],  a text, or lines each ended by "\n"
//     "sourceChannels": 0,                         extra source-channel mask
//     "bindings": [[0, 0]],                        [source, target] vertex input bindings
//     "parameterGroups": [ { "name": "$Globals", "size": 0,
//                            "parameters": [ { "name": "_Color", "type": "float", "rows": 1,
//                                              "columns": 4, "matrix": false, "index": 0 } ] } ],
//     "resources": [ { "name": "_MainTex", "kind": "texture", "index": 0, "dimension": 2,
//                      "sampler": 0 },
//                    { "name": "PerDraw", "kind": "constantBuffer", "index": 0 } ] }
//
// The first parameter group holds the global parameters, every later one is a constant buffer.
// A GLSL program's code must hold its "VERTEX" and "FRAGMENT" stage blocks.

// A shader's sub-programs, ready for its stored fields.
struct BakedSubPrograms
{
    // The blob's size before compression; 0 (and no bytes) for a shader without sub-programs.
    uint32_t decompressedSize = 0;
    std::vector<uint8_t> compressed;
};

// The binary record of one described sub-program.
std::vector<uint8_t> EncodeSubProgramRecord(const ContentJson& record, const std::string& where);

// The blob index over the records (u32 count, then a u32 offset and length for each) followed by
// the records in order.
std::vector<uint8_t> BuildSubProgramBlob(const std::vector<std::vector<uint8_t>>& records, const std::string& where);

// The blob compressed with LZ4; empty for an empty blob.
BakedSubPrograms CompressSubProgramBlob(const std::vector<uint8_t>& blob, const std::string& where);

// The whole bake of a JSON array of described sub-programs.
BakedSubPrograms BakeSubPrograms(const ContentJson& records, const std::string& where);

// The Metal device's two records (type 23, the vertex stage, then 24, the fragment stage) derived
// from a GLSL program record of the OpenGL ES 2 level (type 5, no "#version" line): each stage's
// conditionals are resolved with the record's keywords defined, attributes and varyings become
// inputs and outputs at locations (attribute locations are the shader channels: vertex 0, normal
// 1, colour 2, texcoords 3-6, tangent 7; varyings in the vertex stage's order), loose uniforms
// are gathered into the stage's std140 block (set 0, binding 0 or 1), recorded as that block's
// parameters at their offsets, samplers bind in declaration order (set 1 or 2), the texture
// functions are the GLSL 450 ones, gl_FragColor an output at location 0, precision qualifiers are
// dropped and the entry is "xlatMtlMain". Keywords and vertex bindings are kept. Throws
// ContentError naming `where` for a source the translation has no form for (a uniform array, a
// matrix other than mat4, a bool uniform, gl_FragData, a declaration over several lines, an
// unknown conditional).
std::vector<ContentJson> TranslateGLSLRecordToMetal(const ContentJson& record, const std::string& where);

// The records with the Metal ones appended after them: for each GLSL program that translates, its
// vertex record and then its fragment record; *metalIndices maps the program's index to its vertex
// record's. A program that does not translate is left out of them with a log line naming it.
ContentJson AppendMetalRecords(const ContentJson& records, const std::string& where,
                               std::map<int32_t, int32_t>* metalIndices);

// The shader text with a "metal" sub-program added to each "vp" and "fp" program block for every
// record it names that has Metal records (the vertex record in "vp", the fragment one in "fp").
std::string AddMetalSubPrograms(const std::string& text, const std::map<int32_t, int32_t>& metalIndices);
