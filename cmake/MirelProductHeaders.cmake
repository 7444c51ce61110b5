# The precompiled headers of the product libraries: per library, the headers of the layers below it
# that (nearly) all of its units include, and that change rarely, since a change to one rebuilds the
# whole library. Named through the include roots, not as paths of ours, for the same reason as the
# test header (Tests/CMakeLists.txt): a fresh clone elsewhere must still hit the compiler cache. A
# precompiled header would hide a unit's missing include, so the check build (MIREL_BUILD_CHECK)
# compiles the libraries without them.

# The standard headers that the script runtime's headers and most units over them pull in.
set(MIREL_PCH_STANDARD_HEADERS
    <algorithm>
    <array>
    <atomic>
    <cmath>
    <coroutine>
    <cstddef>
    <cstdint>
    <cstring>
    <functional>
    <limits>
    <memory>
    <optional>
    <span>
    <string>
    <string_view>
    <tuple>
    <type_traits>
    <unordered_map>
    <utility>
    <vector>
)

# The engine core's headers that nearly every engine unit includes: the memory manager and its
# labels, asserts, the mutex, the dynamic array and the string.
set(MIREL_PCH_RUNTIME_CORE_HEADERS
    ${MIREL_PCH_STANDARD_HEADERS}
    <Runtime/Core/Memory/MemoryManager.h>
    <Runtime/Core/Diagnostics/Assert.h>
    <Runtime/Core/Threads/Mutex.h>
    <Runtime/Core/Containers/DynamicArray.h>
    <Runtime/Core/Containers/String.h>
)

# With the objects over them: the base object, its references and the spatial math most engine
# classes store.
set(MIREL_PCH_RUNTIME_OBJECT_HEADERS
    ${MIREL_PCH_RUNTIME_CORE_HEADERS}
    <Runtime/Math/Vector3.h>
    <Runtime/Math/Quaternion.h>
    <Runtime/Math/Matrix4x4.h>
    <Runtime/Serialize/PPtr.h>
    <Runtime/BaseClasses/Object.h>
)

# The script runtime as every script class sees it: objects, strings, arrays, the managed
# collections, delegates and coroutines, and the class declaration macros.
set(MIREL_PCH_SCRIPT_RUNTIME_HEADERS
    ${MIREL_PCH_STANDARD_HEADERS}
    <Platform/ScriptRuntime/RuntimeTypes.h>
    <Platform/ScriptRuntime/RuntimeApi.h>
    <Platform/ScriptRuntime/ManagedObject.h>
    <Platform/ScriptRuntime/ClassDeclaration.h>
    <Platform/ScriptRuntime/CoreClasses.h>
    <Platform/ScriptRuntime/InlineInvocation.h>
    <Platform/ScriptRuntime/ManagedString.h>
    <Platform/ScriptRuntime/ManagedArray.h>
    <Platform/ScriptRuntime/ManagedException.h>
    <Platform/ScriptRuntime/ManagedList.h>
    <Platform/ScriptRuntime/ManagedDictionary.h>
    <Platform/ScriptRuntime/ManagedDelegate.h>
    <Platform/ScriptRuntime/ManagedCoroutine.h>
    <Platform/ScriptRuntime/ManagedEnumeration.h>
    <Platform/ScriptRuntime/GenericClasses.h>
    <Platform/ScriptRuntime/CoreLibrary.h>
    <Platform/ScriptRuntime/InternalCalls.h>
    <Platform/ScriptRuntime/Bindings/BindingValueTypes.h>
    <Platform/ScriptRuntime/Collections/ManagedCollections.h>
    <Platform/ScriptRuntime/Collections/ManagedGenericCollections.h>
    <Platform/ScriptRuntime/Collections/ManagedHashSet.h>
    <Platform/ScriptRuntime/Collections/ManagedStack.h>
    <Platform/ScriptRuntime/Text/ManagedStringComparer.h>
    <Platform/ScriptRuntime/Text/TextFormatting.h>
)

# The script API's core and value types, over the script runtime: what the game's and the kits'
# script classes derive from and compute with.
set(MIREL_PCH_SCRIPT_API_CORE_HEADERS
    ${MIREL_PCH_SCRIPT_RUNTIME_HEADERS}
    <ScriptAPI/Core/Interop/BoundMember.h>
    <ScriptAPI/Core/Interop/StaticEvent.h>
    <ScriptAPI/Core/Object.h>
    <ScriptAPI/Core/Component.h>
    <ScriptAPI/Core/GameObject.h>
    <ScriptAPI/Core/Transform.h>
    <ScriptAPI/Core/Time.h>
    <ScriptAPI/Core/Debug.h>
    <ScriptAPI/Core/Attributes/AttributeArguments.h>
    <ScriptAPI/Core/Attributes/ComponentAttributes.h>
    <ScriptAPI/Math/ValueTypeSupport.h>
    <ScriptAPI/Math/Mathf.h>
    <ScriptAPI/Math/Vector2.h>
    <ScriptAPI/Math/Vector3.h>
    <ScriptAPI/Math/Vector4.h>
    <ScriptAPI/Math/Quaternion.h>
    <ScriptAPI/Math/Matrix4x4.h>
    <ScriptAPI/Math/Color.h>
    <ScriptAPI/Math/Rect.h>
    <ScriptAPI/Math/Ray.h>
    <ScriptAPI/Math/Bounds.h>
)

# Gives a product library its precompiled header of HEADERS, outside the check build. The options
# are the test header's (MIREL_TEST_PCH_OPTIONS), for ccache.
function(mirel_product_pch target)
    if(MIREL_BUILD_CHECK)
        return()
    endif()
    target_compile_options(${target} PRIVATE ${MIREL_TEST_PCH_OPTIONS})
    target_precompile_headers(${target} PRIVATE ${ARGN})
endfunction()
