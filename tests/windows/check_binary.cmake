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
#         [-DDEMANGLER=<c++filt>]          no export names a C++ library type
#         [-DNO_THROW=ON -DNM=<nm>]        no exception can leave it: its
#                                          symbol table holds none of the
#                                          entry points that raise one
#         -P check_binary.cmake
#
# Always: nothing of the mingw-w64 runtime (libstdc++, libgcc, winpthread)
# is imported; the toolchain links it statically. DLL names compare
# without regard to case, as the Windows loader does.

cmake_policy(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../support/binary_tables.cmake)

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
binary_tables_show_imports(imports)

foreach(dll IN LISTS imports)
  if(dll MATCHES "^(libstdc\\+\\+|libgcc|libwinpthread|libgomp|libssp|libatomic)")
    list(APPEND failures "imports the mingw-w64 runtime DLL ${dll}, which must be linked in statically")
  endif()
endforeach()

binary_tables_check_imports("${imports}")

# Exports: the lines after "[Ordinal/Name Pointer] Table", "\t[   0] GetType".
if(DEFINED EXPORTS OR DEFINED EXPORT_CLASS OR DEFINED DEMANGLER)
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
  if(DEFINED DEMANGLER)
    # -n: the names carry no extra leading underscore. A name of the GCC
    # C++ ABI spells no return type (but a std::string's ABI tag); the
    # check of the leg in the Microsoft C++ ABI, whose names do, covers
    # those.
    binary_tables_check_no_library_types(names "${DEMANGLER}" -n)
  endif()
endif()

if(DEFINED EXPORTS OR DEFINED EXPORT_CLASS)
  # Itanium-ABI names of the class: members (const or not), vtable,
  # typeinfo and typeinfo name.
  set(class_pattern "^$")
  if(DEFINED EXPORT_CLASS)
    string(LENGTH "${EXPORT_CLASS}" class_length)
    set(class_tag "${class_length}${EXPORT_CLASS}")
    set(class_pattern "^_Z(NK?${class_tag}|T[VIS]${class_tag}$)")
  endif()

  string(REPLACE ";" ", " plain_text "${EXPORTS}")
  binary_tables_check_plain_exports(names EXPORTS "${class_pattern}" "one of [${plain_text}]")

  if(DEFINED EXPORT_CLASS)
    # The special members and the vtable, then every named member.
    binary_tables_check_required(names
        "_ZN${class_tag}C1Ev" "_ZN${class_tag}C1ERKS_" "_ZN${class_tag}D0Ev" "_ZN${class_tag}D1Ev"
        "_ZN${class_tag}aSERKS_" "_ZTV${class_tag}")
    foreach(member IN LISTS CLASS_MEMBERS)
      string(LENGTH "${member}" member_length)
      binary_tables_find(found names "^_ZNK?${class_tag}${member_length}${member}E")
      if(NOT found)
        list(APPEND failures "does not export ${EXPORT_CLASS}::${member}")
      endif()
    endforeach()
  endif()
endif()

# The exception machinery: mingw-w64 links the C++ library statically, so
# what a DLL holds of it is in its own symbol table (nm), not among its
# imports.
if(NO_THROW)
  execute_process(COMMAND "${NM}" "${BINARY}" OUTPUT_VARIABLE symbol_dump ERROR_VARIABLE nm_error RESULT_VARIABLE rc)
  string(REGEX MATCHALL "\n[0-9a-fA-F]+ [A-Za-z] [^\n]+" symbol_lines "\n${symbol_dump}")
  set(symbols)
  foreach(line IN LISTS symbol_lines)
    string(REGEX REPLACE "^\n[0-9a-fA-F]+ [A-Za-z] " "" symbol "${line}")
    list(APPEND symbols "${symbol}")
  endforeach()
  list(LENGTH symbols symbol_count)
  if(NOT rc EQUAL 0 OR symbol_count EQUAL 0)
    list(APPEND failures "has no symbol table to tell whether an exception can leave it (${nm_error})")
  endif()
  message(STATUS "${file_name} holds ${symbol_count} symbols")
  binary_tables_check_no_throw(symbols "it holds")
  binary_tables_check_no_throw(imports "it imports")
endif()

binary_tables_report()
