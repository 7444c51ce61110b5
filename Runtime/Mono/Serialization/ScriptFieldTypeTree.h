#pragma once

#include "Runtime/Mono/Serialization/ScriptFieldCommandBuilder.h"

// The type-tree description of a script class's stored fields.

class TypeTreeBuildTransfer;
struct MonoScriptCache;

// The type-tree kind of script fields (key 6): every command appends the nodes of its field, in
// command order, under the node that is open, with the type names, byte sizes, versions, meta
// flags and alignment marks of the stored form that the binary write produces. Files with type
// trees store this description, and the converting read finds stored fields by walking it, so
// every detail is part of the stored format. No data moves: the only change to the object is that
// a null class-typed nested field of an existing owner gets a new constructed object, as the reads
// give it; arrays and lists are never made, strings and references are not read, and no
// serialization callback runs. Curves, gradients, offsets and styles are described from a default
// native value, never from the field's. Runs on the thread that asks for the tree.
const ScriptFieldKindFunctions& GetScriptFieldTypeTreeFunctions();

// The type-tree transfer of a script object's fields. With the class's record, the nodes come from
// the class's kept fragment (built from the cached list on first use) and only the nested objects
// are looked at; without one, or when field offsets inside the instance are recorded, the list
// runs command by command.
void TransferScriptFieldsTypeTree(TypeTreeBuildTransfer& transfer, ManagedObject* instance, RuntimeClass* scriptClass,
                                  MonoScriptCache* scriptCache);

// A script field as the three builders below describe it: its name, the type name of its element
// (arrays) or the managed class name of the referenced type (references), and its meta flags.
struct ScriptTypeTreeField
{
    const char* name;
    const char* typeName;
    uint32_t metaFlags;
};

// An array field: the "Array" node of type "Array" with one element node "data" of the element's
// type, under the node that is open.
void TransferScriptArrayTypeTree(const ScriptTypeTreeField& field, TypeTreeBuildTransfer& transfer);
// A reference field: a node with the field's name, of type "PPtr<$" + class name + ">", holding the
// two stored fields of a reference.
void TransferScriptPPtrTypeTree(const ScriptTypeTreeField& field, TypeTreeBuildTransfer& transfer);
// A list of references: "vector" with the field's name and flags, "Array"/"Array" inside, and the
// element "data" of type "PPtr<$" + class name + ">" with no flags.
void TransferScriptPPtrVectorTypeTree(const ScriptTypeTreeField& field, TypeTreeBuildTransfer& transfer);
