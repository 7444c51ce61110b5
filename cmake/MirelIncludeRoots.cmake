# Include roots per layer: a library's sources and its users see only the folders of its own layer
# and of the libraries it links, so a wrong include fails in the compiler ("No such file or
# directory") and not only in the IncludeRules test.
#
# The layer table of docs/architecture.md ("Include rules") says which folders each layer owns and
# which paths it alone may include. For each layer this file lays out a tree under the build folder
# that mirrors those paths with symbolic links into the source tree, so every `#include "Runtime/…"`
# keeps its spelling: a folder that no other layer owns a part of is one link to the folder; a folder
# with a part that another layer owns is a real folder of links to its entries, without that part.
# The layer's library exports its tree; the paths it alone may include are a second tree that only
# its own sources see. Layers that may include anything (the tests) see the whole source root.

set(MIREL_LAYER_TABLE_FILE ${PROJECT_SOURCE_DIR}/docs/architecture.md)
set(MIREL_INCLUDE_ROOTS_DIR ${PROJECT_BINARY_DIR}/IncludeRoots)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MIREL_LAYER_TABLE_FILE})

# Reads the table into MIREL_LAYERS (the layer names) and, per layer, MIREL_LAYER_<name>_FOLDERS,
# _MAY and _OWN: the backquoted items of its columns.
function(mirel_read_layer_table)
    file(STRINGS ${MIREL_LAYER_TABLE_FILE} lines)
    set(in_section FALSE)
    set(layers "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^## ")
            if(line STREQUAL "## Include rules")
                set(in_section TRUE)
            elseif(in_section)
                break()
            endif()
            continue()
        endif()
        if(NOT in_section OR NOT line MATCHES "^\\| `")
            continue()
        endif()
        # "| `name` | folders | may include | its own only |"
        string(REGEX REPLACE "^\\|(.*)\\|$" "\\1" row "${line}")
        string(REPLACE "|" ";" cells "${row}")
        list(LENGTH cells cell_count)
        if(NOT cell_count EQUAL 4)
            message(FATAL_ERROR "${MIREL_LAYER_TABLE_FILE}: a layer row needs four columns: ${line}")
        endif()
        set(columns NAME FOLDERS MAY OWN)
        foreach(index RANGE 3)
            list(GET cells ${index} cell)
            list(GET columns ${index} column)
            string(REGEX MATCHALL "`[^`]+`" items "${cell}")
            list(TRANSFORM items REPLACE "`" "")
            set(${column} "${items}")
        endforeach()
        list(APPEND layers ${NAME})
        set(MIREL_LAYER_${NAME}_FOLDERS "${FOLDERS}" PARENT_SCOPE)
        set(MIREL_LAYER_${NAME}_MAY "${MAY}" PARENT_SCOPE)
        set(MIREL_LAYER_${NAME}_OWN "${OWN}" PARENT_SCOPE)
    endforeach()
    if(NOT layers)
        message(FATAL_ERROR "${MIREL_LAYER_TABLE_FILE}: no layer table under \"## Include rules\"")
    endif()
    set(MIREL_LAYERS "${layers}" PARENT_SCOPE)
endfunction()

mirel_read_layer_table()

# Every path a layer owns, for the longest-prefix lookups below.
set(MIREL_OWNED_PATHS "")
foreach(layer IN LISTS MIREL_LAYERS)
    foreach(path IN LISTS MIREL_LAYER_${layer}_FOLDERS)
        list(APPEND MIREL_OWNED_PATHS ${path})
        set(MIREL_OWNER_OF_${path} ${layer})
    endforeach()
endforeach()

# The layer that owns a path: the one with the longest owned prefix; empty when none does.
function(mirel_layer_of path out)
    set(best "")
    set(best_length 0)
    foreach(owned IN LISTS MIREL_OWNED_PATHS)
        string(LENGTH "${owned}" length)
        if(length GREATER best_length AND (path STREQUAL owned OR path MATCHES "^${owned}/"))
            set(best ${MIREL_OWNER_OF_${owned}})
            set(best_length ${length})
        endif()
    endforeach()
    set(${out} "${best}" PARENT_SCOPE)
endfunction()

# True when some path below `path` belongs to a layer other than `layer`.
function(mirel_has_foreign_part path layer out)
    set(result FALSE)
    foreach(owned IN LISTS MIREL_OWNED_PATHS)
        if(owned MATCHES "^${path}/" AND NOT MIREL_OWNER_OF_${owned} STREQUAL layer)
            set(result TRUE)
            break()
        endif()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# Adds to `links` (in the caller) the links that mirror `path` for `layer` under `tree`.
function(mirel_mirror_path tree path layer)
    set(collected ${links})
    mirel_has_foreign_part(${path} ${layer} mixed)
    if(NOT mixed)
        list(APPEND collected ${path})
    else()
        # A new entry of a mixed folder needs a fresh mirror: the glob reruns at every build.
        file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
            ${PROJECT_SOURCE_DIR}/${path}/*)
        foreach(entry IN LISTS entries)
            mirel_layer_of(${entry} owner)
            if(NOT owner STREQUAL layer)
                continue()
            endif()
            if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${entry})
                set(links ${collected})
                mirel_mirror_path(${tree} ${entry} ${layer})
                set(collected ${links})
            else()
                list(APPEND collected ${entry})
            endif()
        endforeach()
    endif()
    set(links ${collected} PARENT_SCOPE)
endfunction()

# Lays out `tree` anew as links to `paths` (each a folder or file of the source tree, as `layer`
# owns them). Removing the old tree never reaches the source tree: links are removed, not followed.
function(mirel_lay_out_tree tree layer paths)
    set(links "")
    foreach(path IN LISTS paths)
        if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
            message(FATAL_ERROR "${MIREL_LAYER_TABLE_FILE}: layer ${layer} names ${path}, which does not exist")
        endif()
        if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${path})
            mirel_mirror_path(${tree} ${path} ${layer})
        else()
            list(APPEND links ${path})
        endif()
    endforeach()
    file(REMOVE_RECURSE ${tree})
    foreach(link IN LISTS links)
        get_filename_component(parent ${tree}/${link} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${link} ${tree}/${link} SYMBOLIC)
    endforeach()
endfunction()

# Gives `target` the include roots of `layer`: its tree (PUBLIC, so its users inherit it) and the
# tree of the paths it alone may include (PRIVATE). Each tree is laid out once per configure.
function(mirel_use_layer_roots target layer)
    if("*" IN_LIST MIREL_LAYER_${layer}_MAY)
        target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
        return()
    endif()
    set(tree ${MIREL_INCLUDE_ROOTS_DIR}/${layer})
    get_property(laid GLOBAL PROPERTY MIREL_ROOTS_LAID_${layer})
    if(NOT laid)
        mirel_lay_out_tree(${tree} ${layer} "${MIREL_LAYER_${layer}_FOLDERS}")
        if(MIREL_LAYER_${layer}_OWN)
            mirel_lay_out_tree(${tree}-own ${layer} "${MIREL_LAYER_${layer}_OWN}")
        endif()
        set_property(GLOBAL PROPERTY MIREL_ROOTS_LAID_${layer} TRUE)
    endif()
    target_include_directories(${target} PUBLIC ${tree})
    if(MIREL_LAYER_${layer}_OWN)
        target_include_directories(${target} PRIVATE ${tree}-own)
    endif()
endfunction()

# The layer a target of ours belongs to: the layer of its name when the table has one, else the
# layer that owns the folder whose CMakeLists.txt makes it. Empty when neither.
function(mirel_layer_of_target target out)
    if(target IN_LIST MIREL_LAYERS)
        set(${out} ${target} PARENT_SCOPE)
        return()
    endif()
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    mirel_layer_of("${folder}" layer)
    set(${out} "${layer}" PARENT_SCOPE)
endfunction()
