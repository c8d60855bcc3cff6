# Checks the dynamic symbol table of the built module on the build machine:
# GetType and InitDLL under their plain names, and otherwise only the
# members, virtual table and type information of Vop_VectorOperator.
#
#   cmake -DNM=<nm> -DCXXFILT=<c++filt> -DMODULE=<file.so> -P check_exports.cmake

cmake_policy(VERSION 3.20)

execute_process(COMMAND "${NM}" -D --defined-only "${MODULE}" OUTPUT_VARIABLE raw RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -D ${MODULE} failed (${rc})")
endif()
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/module_symbols.txt" "${raw}")
execute_process(COMMAND "${CXXFILT}" INPUT_FILE "${CMAKE_CURRENT_BINARY_DIR}/module_symbols.txt"
                OUTPUT_VARIABLE names RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${CXXFILT} failed (${rc})")
endif()

string(REPLACE "\n" ";" lines "${names}")
set(plain)
set(unexpected)
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  # "<address> <kind> <name>"
  string(REGEX REPLACE "^[0-9a-fA-F]+ [A-Za-z] " "" name "${line}")
  if(name STREQUAL "GetType" OR name STREQUAL "InitDLL")
    list(APPEND plain "${name}")
  elseif(name MATCHES "^Vop_VectorOperator::" OR name MATCHES "^(vtable|typeinfo|typeinfo name) for Vop_VectorOperator$")
  else()
    list(APPEND unexpected "${name}")
  endif()
endforeach()

list(SORT plain)
if(NOT plain STREQUAL "GetType;InitDLL")
  message(FATAL_ERROR "GetType and InitDLL must be exported under their plain names; found: ${plain}")
endif()
if(unexpected)
  string(REPLACE ";" "\n  " text "${unexpected}")
  message(FATAL_ERROR "the module exports more than its entry points and its class:\n  ${text}")
endif()
foreach(member GetVector SetVector CalculateVector SetOperationType GetOperationType SaveChannel LoadChannel
               DoDependencyInit GetTransformVector GetAddVectors GetCrossProduct GetVectorNormalize
               GetVectorMultiply GetVectorValueMultiply SetStoreCurrentValue GetStoreCurrentValue)
  if(NOT names MATCHES "Vop_VectorOperator::${member}\\(")
    message(FATAL_ERROR "Vop_VectorOperator::${member} is not exported")
  endif()
endforeach()
message(STATUS "exports: GetType, InitDLL and the members of Vop_VectorOperator")
