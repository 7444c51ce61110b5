#pragma once

// The converting read's conversions of a stored field type into another, and their registry.

class RuntimeCallbackRegistry;
class TypeTreeConvertingRead;

// Converts a stored field of one type into a field of another during a converting read: reads the
// stored value at the data position of the read's current stored node (byte-swapped when the read
// says so) and stores the converted value into data, the destination field. Always succeeds.
using ConversionFunction = bool (*)(void* data, TypeTreeConvertingRead& transfer);

// The conversion registry: (stored type name, requested type name) to a conversion function, keys
// ordered by byte comparison of the stored then the requested name. Created on first use under
// kMemSerialization; filled while the persistent manager is created and cleared when it is
// destroyed, read without a lock in between. Registering a key again replaces its function.
void RegisterConversion(const char* storedType, const char* requestedType, ConversionFunction function);
// Null when there is none.
ConversionFunction FindConversion(const char* storedType, const char* requestedType);
void ClearConversions();

// Fills the registry with the built-in numeric conversions between the stored primitive types.
void RegisterPrimitiveConversions();

// The conversion registry's runtime module: made on first use, destroyed at clean-up (order 0).
void RegisterConversionFunctionsModule(RuntimeCallbackRegistry& registry);
