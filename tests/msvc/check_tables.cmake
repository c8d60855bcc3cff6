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
#         -P check_tables.cmake
#
# Lists are given with commas or semicolons between their items. DLL names
# compare without regard to case, as the loader does.

cmake_policy(VERSION 3.20)

foreach(var PLAIN_EXPORTS CLASS_MEMBERS IMPORTS ALLOWED_IMPORTS HOST_DLLS HOST_CALLS)
  if(DEFINED ${var})
    string(REPLACE "\\;" ";" ${var} "${${var}}")
    string(REPLACE "," ";" ${var} "${${var}}")
  endif()
endforeach()

get_filename_component(file_name "${BINARY}" NAME)
set(failures)

macro(lower_list out in)
  set(${out})
  foreach(item IN LISTS ${in})
    string(TOLOWER "${item}" item)
    list(APPEND ${out} "${item}")
  endforeach()
  list(SORT ${out})
endmacro()

# Exports: "  Name: ??0Vop_VectorOperator@@QAE@XZ" lines of "Export {" blocks.
if(DEFINED PLAIN_EXPORTS OR DEFINED EXPORT_CLASS)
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

  # Microsoft decoration: ?Member@Class@@..., ??0 constructor, ??1
  # destructor, ??2 and ??3 the class's operator new and delete, ??4
  # assignment, ??_7 virtual table.
  set(class_pattern "^$")
  if(DEFINED EXPORT_CLASS)
    set(class_pattern "^(\\?[A-Za-z_][A-Za-z_0-9]*@${EXPORT_CLASS}@@|\\?\\?[01234]${EXPORT_CLASS}@@|\\?\\?_7${EXPORT_CLASS}@@6B@$)")
  endif()
  set(plain)
  foreach(name IN LISTS names)
    if(name MATCHES "${class_pattern}")
      continue()
    endif()
    if(name IN_LIST PLAIN_EXPORTS)
      list(APPEND plain "${name}")
    else()
      list(APPEND failures "exports ${name}, which is neither a plain entry point nor a member of ${EXPORT_CLASS}")
    endif()
  endforeach()
  foreach(name IN LISTS PLAIN_EXPORTS)
    if(NOT name IN_LIST plain)
      list(APPEND failures "does not export ${name} under its plain name")
    endif()
  endforeach()

  if(DEFINED EXPORT_CLASS)
    # Default and copy constructor, destructor (public virtual), copy
    # assignment, virtual table; all members __thiscall (E).
    set(required
        "??0${EXPORT_CLASS}@@QAE@XZ" "??0${EXPORT_CLASS}@@QAE@ABV0@@Z" "??1${EXPORT_CLASS}@@UAE@XZ"
        "??4${EXPORT_CLASS}@@QAEAAV0@ABV0@@Z" "??_7${EXPORT_CLASS}@@6B@")
    foreach(name IN LISTS required)
      if(NOT name IN_LIST names)
        list(APPEND failures "does not export ${name}")
      endif()
    endforeach()
    foreach(member IN LISTS CLASS_MEMBERS)
      set(found FALSE)
      foreach(name IN LISTS names)
        if(name MATCHES "^\\?${member}@${EXPORT_CLASS}@@UAE")
          set(found TRUE)
          break()
        endif()
      endforeach()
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
lower_list(host_dlls HOST_DLLS)
foreach(block IN LISTS blocks)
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
list(REMOVE_DUPLICATES imports)
list(SORT imports)
string(REPLACE ";" ", " imports_text "${imports}")
message(STATUS "${file_name} imports: ${imports_text}")

if(DEFINED IMPORTS)
  lower_list(expected IMPORTS)
  if(NOT imports STREQUAL expected)
    string(REPLACE ";" ", " want "${expected}")
    list(APPEND failures "imports [${imports_text}], expected exactly [${want}]")
  endif()
endif()
if(DEFINED ALLOWED_IMPORTS)
  lower_list(allowed ALLOWED_IMPORTS)
  string(REPLACE ";" ", " allowed_text "${allowed}")
  foreach(dll IN LISTS imports)
    if(NOT dll IN_LIST allowed)
      list(APPEND failures "imports ${dll}, which is not among [${allowed_text}]")
    endif()
  endforeach()
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${file_name}:\n  ${text}")
endif()
message(STATUS "${file_name}: ok")
