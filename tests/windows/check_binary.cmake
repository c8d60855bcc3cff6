# Checks the import and export tables of a 32-bit Windows binary with
# objdump -p, on the build machine:
#
#   cmake -DOBJDUMP=<i686-w64-mingw32-objdump> -DBINARY=<file.dll|file.exe>
#         [-DIMPORTS=a.dll;b.dll]          exactly these DLLs are imported
#         [-DALLOWED_IMPORTS=a.dll;b.dll]  nothing else is imported
#         [-DEXPORTS=GetType;InitDLL]      these plain names are exported ...
#         [-DEXPORT_CLASS=Vop_VectorOperator]  ... and, besides them, only
#                                          members of this class
#         [-DCLASS_MEMBERS=GetVector;...]  members that must be among them
#         -P check_binary.cmake
#
# Always: nothing of the mingw-w64 runtime (libstdc++, libgcc, winpthread)
# is imported; the toolchain links it statically. DLL names compare
# without regard to case, as the Windows loader does.

cmake_policy(VERSION 3.20)

execute_process(COMMAND "${OBJDUMP}" -p "${BINARY}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${BINARY} failed (${rc})")
endif()
get_filename_component(file_name "${BINARY}" NAME)
set(failures)

# Imports: "\tDLL Name: KERNEL32.dll" lines.
string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${dump}")
set(imports)
foreach(line IN LISTS import_lines)
  string(REGEX REPLACE "^DLL Name: *" "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" dll)
  list(APPEND imports "${dll}")
endforeach()
list(REMOVE_DUPLICATES imports)
list(SORT imports)
string(REPLACE ";" ", " imports_text "${imports}")
message(STATUS "${file_name} imports: ${imports_text}")

foreach(dll IN LISTS imports)
  if(dll MATCHES "^(libstdc\\+\\+|libgcc|libwinpthread|libgomp|libssp|libatomic)")
    list(APPEND failures "imports the mingw-w64 runtime DLL ${dll}, which must be linked in statically")
  endif()
endforeach()

macro(lower_sorted out in)
  set(${out})
  foreach(item IN LISTS ${in})
    string(TOLOWER "${item}" item)
    list(APPEND ${out} "${item}")
  endforeach()
  list(SORT ${out})
endmacro()

if(DEFINED IMPORTS)
  lower_sorted(expected IMPORTS)
  if(NOT imports STREQUAL expected)
    string(REPLACE ";" ", " have "${imports}")
    string(REPLACE ";" ", " want "${expected}")
    list(APPEND failures "imports [${have}], expected exactly [${want}]")
  endif()
endif()
if(DEFINED ALLOWED_IMPORTS)
  lower_sorted(allowed ALLOWED_IMPORTS)
  string(REPLACE ";" ", " allowed_text "${allowed}")
  foreach(dll IN LISTS imports)
    if(NOT dll IN_LIST allowed)
      list(APPEND failures "imports ${dll}, which is not among [${allowed_text}]")
    endif()
  endforeach()
endif()

# Exports: the lines after "[Ordinal/Name Pointer] Table", "\t[   0] GetType".
if(DEFINED EXPORTS OR DEFINED EXPORT_CLASS)
  set(names)
  string(FIND "${dump}" "[Ordinal/Name Pointer] Table" at)
  if(at GREATER_EQUAL 0)
    string(SUBSTRING "${dump}" ${at} -1 table)
    string(FIND "${table}" "\n\n" end)
    if(end GREATER 0)
      string(SUBSTRING "${table}" 0 ${end} table)
    endif()
    string(REGEX MATCHALL "\n\t\\[ *[0-9]+\\] [^\n]+" entries "${table}")
    foreach(entry IN LISTS entries)
      string(REGEX REPLACE "^\n\t\\[ *[0-9]+\\] " "" name "${entry}")
      string(STRIP "${name}" name)
      list(APPEND names "${name}")
    endforeach()
  endif()
  list(LENGTH names count)
  message(STATUS "${file_name} exports ${count} names")

  # Itanium-ABI names of the class: members (const or not), vtable,
  # typeinfo and typeinfo name.
  set(class_pattern "^$")
  if(DEFINED EXPORT_CLASS)
    string(LENGTH "${EXPORT_CLASS}" class_length)
    set(class_tag "${class_length}${EXPORT_CLASS}")
    set(class_pattern "^_Z(NK?${class_tag}|T[VIS]${class_tag}$)")
  endif()

  set(plain)
  foreach(name IN LISTS names)
    if(name MATCHES "${class_pattern}")
      continue()
    endif()
    if(name IN_LIST EXPORTS)
      list(APPEND plain "${name}")
    else()
      string(REPLACE ";" ", " plain_text "${EXPORTS}")
      list(APPEND failures "exports ${name}, which is neither one of [${plain_text}] nor a member of ${EXPORT_CLASS}")
    endif()
  endforeach()
  foreach(name IN LISTS EXPORTS)
    if(NOT name IN_LIST plain)
      list(APPEND failures "does not export ${name} under its plain name")
    endif()
  endforeach()

  if(DEFINED EXPORT_CLASS)
    # The special members and the vtable, then every named member.
    set(required
        "_ZN${class_tag}C1Ev" "_ZN${class_tag}C1ERKS_" "_ZN${class_tag}D0Ev" "_ZN${class_tag}D1Ev"
        "_ZN${class_tag}aSERKS_" "_ZTV${class_tag}")
    foreach(name IN LISTS required)
      if(NOT name IN_LIST names)
        list(APPEND failures "does not export ${name}")
      endif()
    endforeach()
    foreach(member IN LISTS CLASS_MEMBERS)
      string(LENGTH "${member}" member_length)
      set(found FALSE)
      foreach(name IN LISTS names)
        if(name MATCHES "^_ZNK?${class_tag}${member_length}${member}E")
          set(found TRUE)
          break()
        endif()
      endforeach()
      if(NOT found)
        list(APPEND failures "does not export ${EXPORT_CLASS}::${member}")
      endif()
    endforeach()
  endif()
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${file_name}:\n  ${text}")
endif()
message(STATUS "${file_name}: ok")
