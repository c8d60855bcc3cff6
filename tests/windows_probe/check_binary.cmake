# cmake -DOBJDUMP=... -DBINARY=file.dll|file.exe [-DEXPORTS=a;b;c] -P check_binary.cmake
#
# Fails unless BINARY imports nothing but Windows system DLLs (the mingw
# runtime is linked in statically) and, when EXPORTS is given, exports
# exactly those names, undecorated.

execute_process(COMMAND "${OBJDUMP}" -p "${BINARY}"
                OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${BINARY} failed (${rc})")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${dump}")
set(imports)
foreach(line IN LISTS import_lines)
  string(REGEX REPLACE "DLL Name: *" "" dll "${line}")
  string(STRIP "${dll}" dll)
  list(APPEND imports "${dll}")
endforeach()
message(STATUS "imports: ${imports}")
foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" lower)
  if(lower MATCHES "^(libstdc\\+\\+|libgcc|libwinpthread|libgomp|libssp)")
    message(FATAL_ERROR "${BINARY} needs the mingw runtime DLL ${dll}")
  endif()
endforeach()

if(DEFINED EXPORTS)
  # Lines after "[Ordinal/Name Pointer] Table" look like "\t[   0] GetType".
  string(FIND "${dump}" "[Ordinal/Name Pointer] Table" at)
  if(at LESS 0)
    message(FATAL_ERROR "${BINARY} has no export name table")
  endif()
  string(SUBSTRING "${dump}" ${at} -1 table)
  string(FIND "${table}" "\n\n" end)
  if(end GREATER 0)
    string(SUBSTRING "${table}" 0 ${end} table)
  endif()
  string(REGEX MATCHALL "\n\t\\[ *[0-9]+\\] [^\n]+" entries "${table}")
  set(names)
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^\n\t\\[ *[0-9]+\\] " "" name "${entry}")
    string(STRIP "${name}" name)
    list(APPEND names "${name}")
  endforeach()
  message(STATUS "exports: ${names}")
  set(expected ${EXPORTS})
  list(SORT names)
  list(SORT expected)
  if(NOT names STREQUAL expected)
    message(FATAL_ERROR "${BINARY} exports [${names}], expected [${expected}]")
  endif()
endif()
