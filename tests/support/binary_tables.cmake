# Helpers of the checks of a 32-bit Windows binary's import and export
# tables, run with cmake -P on the build machine (tests/windows/check_binary.cmake
# reads them with objdump, tests/msvc/check_tables.cmake with llvm-readobj).
# The checks add what they find wrong to the list `failures` of the caller
# and name the binary `file_name`; binary_tables_report() ends the run.

# <out>: the items of the list variable <in>, lower case (DLL names compare
# without regard to case, as the Windows loader does) and sorted.
function(binary_tables_lower_sorted out in)
  set(result)
  foreach(item IN LISTS ${in})
    string(TOLOWER "${item}" item)
    list(APPEND result "${item}")
  endforeach()
  list(SORT result)
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Sorts the imported DLLs of the list variable <var>, each once, shows them
# and sets <var>_text to them with commas between.
function(binary_tables_show_imports var)
  set(imports "${${var}}")
  list(REMOVE_DUPLICATES imports)
  list(SORT imports)
  string(REPLACE ";" ", " text "${imports}")
  message(STATUS "${file_name} imports: ${text}")
  set(${var} "${imports}" PARENT_SCOPE)
  set(${var}_text "${text}" PARENT_SCOPE)
endfunction()

# The imported DLLs <imports> (lower case, sorted) against the caller's
# IMPORTS (exactly these) and ALLOWED_IMPORTS (nothing else).
function(binary_tables_check_imports imports)
  if(DEFINED IMPORTS)
    binary_tables_lower_sorted(expected IMPORTS)
    if(NOT "${imports}" STREQUAL "${expected}")
      string(REPLACE ";" ", " have "${imports}")
      string(REPLACE ";" ", " want "${expected}")
      list(APPEND failures "imports [${have}], expected exactly [${want}]")
    endif()
  endif()
  if(DEFINED ALLOWED_IMPORTS)
    binary_tables_lower_sorted(allowed ALLOWED_IMPORTS)
    string(REPLACE ";" ", " allowed_text "${allowed}")
    foreach(dll IN LISTS imports)
      if(NOT dll IN_LIST allowed)
        list(APPEND failures "imports ${dll}, which is not among [${allowed_text}]")
      endif()
    endforeach()
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The exported names of the list variable <names_var>: each that does not
# match <class_pattern> (a member of the caller's EXPORT_CLASS) must be one
# of the list variable <plain_var>, described as <plain_what> when it is
# not, and each of those must be exported.
function(binary_tables_check_plain_exports names_var plain_var class_pattern plain_what)
  set(plain)
  foreach(name IN LISTS ${names_var})
    if(name MATCHES "${class_pattern}")
      continue()
    endif()
    if(name IN_LIST ${plain_var})
      list(APPEND plain "${name}")
    else()
      list(APPEND failures "exports ${name}, which is neither ${plain_what} nor a member of ${EXPORT_CLASS}")
    endif()
  endforeach()
  foreach(name IN LISTS ${plain_var})
    if(NOT name IN_LIST plain)
      list(APPEND failures "does not export ${name} under its plain name")
    endif()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# Each of the names after <names_var> must be among the list variable
# <names_var>.
function(binary_tables_check_required names_var)
  foreach(name IN LISTS ARGN)
    if(NOT name IN_LIST ${names_var})
      list(APPEND failures "does not export ${name}")
    endif()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# <found>: TRUE when a name of the list variable <names_var> matches <regex>.
function(binary_tables_find found names_var regex)
  set(result FALSE)
  foreach(name IN LISTS ${names_var})
    if(name MATCHES "${regex}")
      set(result TRUE)
      break()
    endif()
  endforeach()
  set(${found} ${result} PARENT_SCOPE)
endfunction()

# No export of the list variable <names_var> may name a type of the C++
# library, whose names and layouts differ from one library to another: a
# host built with another C++ library could not link it. Each name is
# undecorated by the command after <names_var> (which reads one name a line
# on its standard input: llvm-undname, c++filt -n) and fails when its text holds "std::" or an ABI
# tag ("[abi:cxx11]", which the GCC C++ ABI adds to a function that returns
# a std::string, whose return type its names do not spell). A Microsoft
# decoration that names the namespace std ("@std@@") fails too, in case the
# demangler could not read it.
function(binary_tables_check_no_library_types names_var)
  set(names "${${names_var}}")
  if(NOT names)
    return()
  endif()
  list(JOIN names "\n" text)
  set(input "${CMAKE_CURRENT_BINARY_DIR}/${file_name}.exports.txt")
  file(WRITE "${input}" "${text}\n")
  # llvm-undname ends with 1 when it could not read a name (a plain one
  # among them); only a demangler that did not run fails the check here.
  execute_process(COMMAND ${ARGN} INPUT_FILE "${input}" OUTPUT_VARIABLE readable ERROR_QUIET RESULT_VARIABLE rc)
  file(REMOVE "${input}")
  if(NOT rc MATCHES "^[0-9]+$")
    message(FATAL_ERROR "${ARGN} did not run: ${rc}")
  endif()
  string(REPLACE ";" "\\;" readable "${readable}")
  string(REPLACE "\n" ";" lines "${readable}")
  set(found)
  foreach(line IN LISTS lines)
    if(line MATCHES "std::|\\[abi:")
      list(APPEND found "${line}")
    endif()
  endforeach()
  if(NOT found)
    foreach(name IN LISTS names)
      if(name MATCHES "@std@@")
        list(APPEND found "${name}")
      endif()
    endforeach()
  endif()
  foreach(line IN LISTS found)
    list(APPEND failures "exports a name with a C++ library type: ${line}")
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# No exception can leave the binary: none of the names of the list variable
# <names_var> (the symbols it holds or the calls it imports, without the
# leading underscore a 32-bit C name carries) is an entry point that raises
# one. The GCC C++ ABI throws through __cxa_throw, after
# __cxa_allocate_exception, and the unwinder's _Unwind_RaiseException; the
# Microsoft one through _CxxThrowException, which its C++ runtime
# (vcruntime140.dll) exports. <where> tells where the names were found.
function(binary_tables_check_no_throw names_var where)
  set(raising __cxa_throw __cxa_allocate_exception _Unwind_RaiseException _CxxThrowException)
  foreach(name IN LISTS ${names_var})
    string(REGEX REPLACE "@[0-9]+$" "" bare "${name}")
    # One underscore off the front (a REGEX REPLACE of "^_" would take them
    # all).
    string(SUBSTRING "${bare}" 1 -1 stripped)
    if(bare IN_LIST raising OR stripped IN_LIST raising)
      list(APPEND failures "can throw out of its exports: ${where} ${name}")
    endif()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# Fails with every failure found, or says the binary is ok.
function(binary_tables_report)
  if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "${file_name}:\n  ${text}")
  endif()
  message(STATUS "${file_name}: ok")
endfunction()
