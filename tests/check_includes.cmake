cmake_minimum_required(VERSION 3.25)
# Fails when a source file includes a folder that stands above its own or beside it.
# Layers, from the top: app; the feature folders (media, books, discs, tools, reports); output (printing
# and exports, which every feature uses); common; data. The disc catalogue has layers of its own inside:
# discs/ui over discs/store over discs/scan. The command line (cli) stands beside app, with the
# same rights. main.cpp and the small programs beside it (files straight in src/) may include anything.
#
# Every file below SOURCE_DIR is read, in subfolders too, and every form of include is resolved to the
# file it names: "x/y.h" from src/, "y.h" or "../x/y.h" from the including file's folder, <x/y.h> from
# src/. An include that names no file of src/ (Qt, the system) is not ours and passes, except the database
# engines' headers (sqlite3.h, libpq-fe.h), which only the data layer includes.
set(allowed_app      app media books discs tools reports output common data)
set(allowed_cli      cli media books discs tools reports output common data)
set(allowed_media    media output common data)
set(allowed_books    books output common data)
# The disc catalogue in three layers of its own: reading discs (scan), the catalogue's disc rows, their
# comparisons and exports (store), and the windows (ui).
set(allowed_discs_scan  discs_scan common data)
set(allowed_discs_store discs_store discs_scan output common data)
set(allowed_discs_ui    discs_ui discs_store discs_scan output common data)
set(allowed_tools    tools output common data)
set(allowed_reports  reports output common data)
set(allowed_output   output common data)
set(allowed_common   common data)
set(allowed_data     data)
set(layers app cli media books discs_scan discs_store discs_ui tools reports output common data)

cmake_path(NORMAL_PATH SOURCE_DIR OUTPUT_VARIABLE root)
string(REGEX REPLACE "/$" "" root "${root}")

# The top folder of src/ that holds path, or "" for a file straight in src/ or outside it.
function(layer_of path result)
  cmake_path(NORMAL_PATH path OUTPUT_VARIABLE normal)
  string(LENGTH "${root}/" prefix_length)
  string(SUBSTRING "${normal}/" 0 ${prefix_length} head)
  if(NOT head STREQUAL "${root}/")
    set(${result} "<outside>" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${normal}" ${prefix_length} -1 inside)
  if(inside MATCHES "^discs/([^/]+)/")
    set(${result} "discs_${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(inside MATCHES "^([^/]+)/")
    set(${result} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${result} "" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE sources LIST_DIRECTORIES false
     ${root}/*.cpp ${root}/*.cc ${root}/*.cxx ${root}/*.h ${root}/*.hpp ${root}/*.hh ${root}/*.inc ${root}/*.ipp)
set(violations "")
set(checked 0)
foreach(source ${sources})
  layer_of("${source}" folder)
  if(folder STREQUAL "")
    continue()  # main.cpp and the small programs
  endif()
  file(RELATIVE_PATH rel ${root} ${source})
  if(NOT folder IN_LIST layers)
    string(APPEND violations "  ${rel}: the folder \"${folder}\" is no layer (add it to tests/check_includes.cmake)\n")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  get_filename_component(own_dir "${source}" DIRECTORY)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"].*" "\\1;\\2" parts "${line}")
    list(GET parts 0 quote)
    list(GET parts 1 name)
    # The engines' own headers, and the data layer's headers over them, belong to the data layer alone.
    if(NOT folder STREQUAL "data" AND (name MATCHES "^(sqlite3|sqlcipher/sqlite3|libpq-fe|postgresql/libpq-fe)\\.h$"
                                       OR name MATCHES "(^|/)data/(pgengine|pglibrary|sqlitelibrary)\\.h$"))
      string(APPEND violations "  ${rel}: ${line} (an engine's header outside the data layer)\n")
      continue()
    endif()
    set(target "")
    if(quote STREQUAL "\"" AND EXISTS "${own_dir}/${name}")
      set(target "${own_dir}/${name}")
    elseif(EXISTS "${root}/${name}")
      set(target "${root}/${name}")
    endif()
    if(target STREQUAL "")
      continue()  # not a file of ours
    endif()
    layer_of("${target}" to)
    # A folder allowed the disc catalogue may use any of its layers.
    set(allowed ${allowed_${folder}})
    if(to MATCHES "^discs_" AND "discs" IN_LIST allowed)
      list(APPEND allowed ${to})
    endif()
    if(to STREQUAL "<outside>" OR to STREQUAL "" OR NOT to IN_LIST allowed)
      string(APPEND violations "  ${rel}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no source file found below ${root}")
endif()
if(violations)
  message(FATAL_ERROR "Includes against the layering (app -> features -> output -> common -> data):\n${violations}")
endif()
message(STATUS "include direction: ${checked} files, every one includes only folders below its own")
