#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <string>
#include <string_view>

// The class library's text forms of values, in the invariant culture: the standard numeric
// formats of the primitive types ("D4", "X8", "F2", "N0", "E3", "G", "P1", "C", "R") and
// composite formatting, String.Format's "{index[,alignment][:format]}" items with "{{" and "}}"
// for literal braces. Floats carry 7 significant digits and doubles 15 unless "R" asks for the
// digits that read back to the same value. Any thread that may touch managed objects.
namespace Mirel::ScriptRuntime
{
using ObjectArray = ManagedArray<Ref<System::Object>>;

// The text of a boxed primitive or enumeration value in the format, which may be empty (the
// type's own text form); false, with out untouched, for any other object. A format that is not a
// standard numeric one gives the type's own text form: the runtime has no custom numeric formats.
bool FormatBoxedValue(System::Object* value, std::string_view format, std::string& out);

// String.Format(format, arguments). A null format or argument array raises ArgumentNullException;
// a malformed item, or one that names an argument past the array's end, raises FormatException. A
// null argument formats as the empty text, a primitive or enumeration value with the item's
// format, any other object as its ToString.
Ref<System::String> FormatComposite(const System::String* format, ObjectArray* arguments);

} // namespace Mirel::ScriptRuntime
