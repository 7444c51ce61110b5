#pragma once

#include "Runtime/Mono/Serialization/ScriptFieldCommandBuilder.h"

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
