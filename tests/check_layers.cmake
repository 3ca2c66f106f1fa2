# Fails when a source or test file includes from a folder above its own (cmake/layers.cmake),
# or when code outside ui/ and widgets/ includes screen code.
# Run as: cmake -DSOURCE_DIR=<project root> -P check_layers.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: SOURCE_DIR is required")
endif()
include(${SOURCE_DIR}/cmake/layers.cmake)

set(faults "")
set(checked 0)

# rank(<folder>) -> OUT: position in the list, or -1.
function(layer_rank folder out)
  list(FIND KELDA_LAYERS "${folder}" r)
  set(${out} ${r} PARENT_SCOPE)
endfunction()

function(check_file file owner is_ui)
  layer_rank("${owner}" ownRank)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" inc "${line}")
    if(NOT inc MATCHES "^([a-z_]+)/")
      continue() # a header of the same folder or a test helper
    endif()
    set(target "${CMAKE_MATCH_1}")
    layer_rank("${target}" targetRank)
    if(targetRank EQUAL -1)
      continue() # not a folder of src/
    endif()
    file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
    if(targetRank GREATER ownRank)
      set(faults "${faults}\n  ${rel}: \"${inc}\" is above ${owner}/" PARENT_SCOPE)
    endif()
    if(NOT is_ui AND (inc MATCHES "/ui/" OR inc MATCHES "^widgets/"))
      set(faults "${faults}\n  ${rel}: \"${inc}\" is screen code, included outside ui/" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# Every file of <root>/<folder>/...: a folder missing from the order is a fault under src/ and
# ignored under tests/ (support/ and fixtures/ serve every folder); a test folder named after a
# source folder stands at that folder's place and may include screen code.
foreach(root IN ITEMS src tests)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${root}/*.h" "${SOURCE_DIR}/${root}/*.cpp")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel "${SOURCE_DIR}/${root}" "${file}")
    string(REGEX MATCH "^[^/]+" owner "${rel}")
    layer_rank("${owner}" rank)
    if(rank EQUAL -1)
      if(root STREQUAL "src")
        set(faults "${faults}\n  src/${rel}: folder ${owner}/ is not in cmake/layers.cmake")
      endif()
      continue()
    endif()
    set(is_ui FALSE)
    if(root STREQUAL "tests" OR rel MATCHES "/ui/" OR owner STREQUAL "widgets" OR rel STREQUAL "app/main.cpp")
      set(is_ui TRUE)
    endif()
    check_file("${file}" "${owner}" ${is_ui})
    math(EXPR checked "${checked} + 1")
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes against the layer order (cmake/layers.cmake):${faults}")
endif()
message(STATUS "layers: ${checked} files include only from their own folder or below")
