# Checks the export and import tables of a DLL of the leg in the Microsoft
# C++ ABI with llvm-readobj, on the build machine:
#
#   cmake -DREADOBJ=<llvm-readobj> -DBINARY=<file.dll>
#         [-DPLAIN_EXPORTS=GetType,InitDLL]   exported under these plain names
#         [-DEXPORT_CLASS=Vop_VectorOperator] every other export a member of
#                                             this class, with its special
#                                             members and virtual table ...
#         [-DCLASS_MEMBERS=GetVector;...]     ... and these members
#         [-DIMPORTS=a.dll;b.dll]             exactly these DLLs are imported
#         [-DALLOWED_IMPORTS=a.dll;b.dll]     nothing else is imported
#         [-DHOST_DLLS=a.dll;b.dll]           from these, only names that begin
#         [-DHOST_CALLS=prefix;...]           with one of these (decorated)
#         [-DDEMANGLER=<llvm-undname>]        no export names a C++ library type
#         [-DNO_THROW=ON]                     no exception can leave it: it
#                                             imports no entry point that
#                                             raises one
#         -P check_tables.cmake
#
# Lists are given with commas or semicolons between their items. DLL names
# compare without regard to case, as the loader does.

cmake_policy(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../support/binary_tables.cmake)

foreach(var PLAIN_EXPORTS CLASS_MEMBERS IMPORTS ALLOWED_IMPORTS HOST_DLLS HOST_CALLS)
  if(DEFINED ${var})
    string(REPLACE "\\;" ";" ${var} "${${var}}")
    string(REPLACE "," ";" ${var} "${${var}}")
  endif()
endforeach()

get_filename_component(file_name "${BINARY}" NAME)
set(failures)

# Exports: "  Name: ??0Vop_VectorOperator@@QAE@XZ" lines of "Export {" blocks.
if(DEFINED PLAIN_EXPORTS OR DEFINED EXPORT_CLASS OR DEFINED DEMANGLER)
  execute_process(COMMAND "${READOBJ}" --coff-exports "${BINARY}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${READOBJ} --coff-exports ${BINARY} failed (${rc})")
  endif()
  string(REGEX MATCHALL "Export {\n  Ordinal: [0-9]+\n  Name: [^\n]*" blocks "${dump}")
  set(names)
  foreach(block IN LISTS blocks)
    string(REGEX REPLACE ".*Name: " "" name "${block}")
    string(STRIP "${name}" name)
    # Ordinal 0 of lld-link's table is the unnamed base entry.
    if(NOT name STREQUAL "")
      list(APPEND names "${name}")
    endif()
  endforeach()
  list(LENGTH names count)
  message(STATUS "${file_name} exports ${count} names")
  if(DEFINED DEMANGLER)
    binary_tables_check_no_library_types(names "${DEMANGLER}")
  endif()
endif()

if(DEFINED PLAIN_EXPORTS OR DEFINED EXPORT_CLASS)
  # Microsoft decoration: ?Member@Class@@..., ??0 constructor, ??1
  # destructor, ??2 and ??3 the class's operator new and delete, ??4
  # assignment, ??_7 virtual table.
  set(class_pattern "^$")
  if(DEFINED EXPORT_CLASS)
    set(class_pattern "^(\\?[A-Za-z_][A-Za-z_0-9]*@${EXPORT_CLASS}@@|\\?\\?[01234]${EXPORT_CLASS}@@|\\?\\?_7${EXPORT_CLASS}@@6B@$)")
  endif()
  binary_tables_check_plain_exports(names PLAIN_EXPORTS "${class_pattern}" "a plain entry point")

  if(DEFINED EXPORT_CLASS)
    # Default and copy constructor, destructor (public virtual), copy
    # assignment, virtual table; all members __thiscall (E).
    binary_tables_check_required(names
        "??0${EXPORT_CLASS}@@QAE@XZ" "??0${EXPORT_CLASS}@@QAE@ABV0@@Z" "??1${EXPORT_CLASS}@@UAE@XZ"
        "??4${EXPORT_CLASS}@@QAEAAV0@ABV0@@Z" "??_7${EXPORT_CLASS}@@6B@")
    foreach(member IN LISTS CLASS_MEMBERS)
      binary_tables_find(found names "^\\?${member}@${EXPORT_CLASS}@@UAE")
      if(NOT found)
        list(APPEND failures "does not export ${EXPORT_CLASS}::${member} as a public virtual __thiscall member")
      endif()
    endforeach()
  endif()
endif()

# Imports: "Import {" blocks with "  Name: x.dll" and "  Symbol: name (hint)".
execute_process(COMMAND "${READOBJ}" --coff-imports "${BINARY}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${READOBJ} --coff-imports ${BINARY} failed (${rc})")
endif()
string(REPLACE ";" "\\;" dump "${dump}")
string(REGEX MATCHALL "Import {[^}]*}" blocks "${dump}")
set(imports)
set(imported_symbols)
binary_tables_lower_sorted(host_dlls HOST_DLLS)
foreach(block IN LISTS blocks)
  string(REGEX MATCHALL "Symbol: [^ \n]+" block_symbols "${block}")
  foreach(symbol IN LISTS block_symbols)
    string(REGEX REPLACE "^Symbol: " "" symbol "${symbol}")
    list(APPEND imported_symbols "${symbol}")
  endforeach()
  string(REGEX MATCH "Name: [^\n]+" dll "${block}")
  string(REGEX REPLACE "^Name: *" "" dll "${dll}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" dll)
  list(APPEND imports "${dll}")
  if(dll IN_LIST host_dlls)
    string(REGEX MATCHALL "Symbol: [^\n]+" symbols "${block}")
    foreach(symbol IN LISTS symbols)
      string(REGEX REPLACE "^Symbol: ([^ ]+).*" "\\1" symbol "${symbol}")
      set(allowed FALSE)
      foreach(prefix IN LISTS HOST_CALLS)
        string(FIND "${symbol}" "${prefix}" at)
        if(at EQUAL 0)
          set(allowed TRUE)
          break()
        endif()
      endforeach()
      if(NOT allowed)
        list(APPEND failures "calls ${symbol} of ${dll}, which is not among the calls a host provides")
      endif()
    endforeach()
  endif()
endforeach()
binary_tables_show_imports(imports)
binary_tables_check_imports("${imports}")
# The leg links no C++ runtime into its DLLs and builds them without
# exceptions: a throw would import _CxxThrowException from the platform's.
if(NO_THROW)
  binary_tables_check_no_throw(imported_symbols "it imports")
endif()

binary_tables_report()
