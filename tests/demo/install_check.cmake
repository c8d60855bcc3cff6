# Installs the build into a new prefix, moves the installed tree elsewhere
# and runs the program from another folder with a bare environment: it must
# find its libraries and its plug-in folder relative to itself, and hold no
# run path into the build.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -P install_check.cmake
foreach(var BUILD_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "install_check.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()
file(RENAME "${WORK_DIR}/prefix" "${WORK_DIR}/moved")
set(root "${WORK_DIR}/moved")
foreach(file bin/vop-demo lib/vop-demo/2EAD7434-29D5-4CA1-9700-B6A770FBD7F7.so
             lib/vop-demo/9D045960-EAC2-4C40-9BBF-10F32F7FA305.so lib/vop-demo/KelFramework.so
             share/vop-demo/examples/picking.toml share/doc/vop-demo/codes.md)
  if(NOT EXISTS "${root}/${file}")
    message(FATAL_ERROR "the install lacks ${file}")
  endif()
endforeach()

# Run paths relative to each file only.
find_program(READELF readelf)
if(READELF)
  foreach(file bin/vop-demo lib/vop-demo/2EAD7434-29D5-4CA1-9700-B6A770FBD7F7.so
               lib/vop-demo/9D045960-EAC2-4C40-9BBF-10F32F7FA305.so lib/vop-demo/KelFramework.so)
    execute_process(COMMAND "${READELF}" -d "${root}/${file}" OUTPUT_VARIABLE dynamic)
    string(REGEX MATCHALL "(RPATH|RUNPATH)[^\n]*\\[[^]]*\\]" paths "${dynamic}")
    foreach(p ${paths})
      if(p MATCHES "${BUILD_DIR}" OR NOT p MATCHES "\\[\\$ORIGIN")
        message(FATAL_ERROR "${file} has a run path that is not relative to it: ${p}")
      endif()
    endforeach()
  endforeach()
endif()

# From another folder, with nothing in the environment that points at the
# build: the codes, the plug-in folder, and a run of an installed example.
function(run_installed out)
  execute_process(COMMAND env -i PATH=/usr/bin:/bin "${root}/bin/vop-demo" ${ARGN}
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vop-demo ${ARGN} exited ${rc}:\n${stdout}\n${stderr}")
  endif()
  set(${out} "${stdout}" PARENT_SCOPE)
endfunction()
run_installed(codes codes)
if(NOT codes MATCHES "19  CursorPlanePick")
  message(FATAL_ERROR "vop-demo codes printed:\n${codes}")
endif()
# The files the codes name are in the installed tree.
# (CMAKE_MATCH_1 is read once the match has run: a second if.)
string(REGEX MATCH "; ([^ ]*codes\\.md) tells them all" named "${codes}")
if(NOT named OR NOT EXISTS "${CMAKE_MATCH_1}")
  message(FATAL_ERROR "vop-demo codes names a reference that the installed tree does not have:\n${codes}")
endif()
run_installed(code19 codes 19)
string(REGEX MATCH "example: +([^\n]*picking\\.toml)" named "${code19}")
if(NOT named OR NOT EXISTS "${CMAKE_MATCH_1}")
  message(FATAL_ERROR "vop-demo codes 19 names an example that the installed tree does not have:\n${code19}")
endif()
# Every link of the installed reference leads to a file of the installed
# tree.
file(READ "${root}/share/doc/vop-demo/codes.md" reference)
string(REGEX MATCHALL "\\]\\([^)#:]+\\)" links "${reference}")
if(NOT links)
  message(FATAL_ERROR "the installed codes.md has no links to check")
endif()
# (A list element with a bracket would not split at its semicolons.)
string(REPLACE "](" "(" links "${links}")
foreach(link ${links})
  string(REGEX REPLACE "^\\((.*)\\)$" "\\1" target "${link}")
  if(NOT EXISTS "${root}/share/doc/vop-demo/${target}")
    message(FATAL_ERROR "the installed codes.md links ${target}, which the installed tree does not have")
  endif()
endforeach()
run_installed(plugins plugins)
if(NOT plugins MATCHES "plug-in folder ${root}/lib/vop-demo\n" OR NOT plugins MATCHES "is ready")
  message(FATAL_ERROR "vop-demo plugins printed:\n${plugins}")
endif()
run_installed(table run "${root}/share/vop-demo/examples/picking.toml" --frames 3 --csv picks.csv)
if(NOT EXISTS "${WORK_DIR}/picks.csv" OR NOT table MATCHES "pick.x")
  message(FATAL_ERROR "vop-demo run printed:\n${table}")
endif()
# A tree of bin/ and lib/ alone names no file it lacks, wherever it runs
# from (the current folder holds an examples/ and a docs/ of its own).
file(REMOVE_RECURSE "${root}/share")
file(MAKE_DIRECTORY "${WORK_DIR}/examples" "${WORK_DIR}/docs")
file(WRITE "${WORK_DIR}/examples/picking.toml" "")
file(WRITE "${WORK_DIR}/docs/codes.md" "")
run_installed(codes codes)
run_installed(code19 codes 19)
if(codes MATCHES "codes\\.md tells" OR NOT codes MATCHES "'vop-demo codes --markdown' tells them all")
  message(FATAL_ERROR "without share/, vop-demo codes names a reference that is not there:\n${codes}")
endif()
if(NOT code19 MATCHES "example: +picking\\.toml \\(not installed with this program\\)")
  message(FATAL_ERROR "without share/, vop-demo codes 19 names an example that is not there:\n${code19}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "the installed tree runs from ${root}")
