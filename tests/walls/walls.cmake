# The walls of the build, tried. Each case compiles a one-line source that
# includes a header, with the include directories and definitions of the
# target it stands for (as that target's own sources see them), and passes
# when the compiler finds the header or, for a wall, when it cannot. Only
# the compiler runs (-fsyntax-only), never the build tool, so the cases run
# beside any other.
#
# The walls: the module sees src/ and sdk/ alone (no stand-in, demo or
# viewer header); a host sees the SDK and the module's public face, never
# src/. Included at the end of the top CMakeLists.txt, once every target
# it names is defined.
if(CMAKE_CROSSCOMPILING OR NOT VOP_BUILD_TESTS)
  return()
endif()

# vop_wall(<name> <target> <header> OPEN|SHUT)
function(vop_wall name target header state)
  if(NOT TARGET ${target})
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/tests/walls/${name}.cpp)
  file(WRITE ${source} "#include \"${header}\"\n")
  set(includes "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
  set(definitions "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
  add_test(NAME walls.${name}
           COMMAND ${CMAKE_CXX_COMPILER} -std=c++17 -fsyntax-only
                   "$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>"
                   "$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},;-D>>"
                   ${source}
           COMMAND_EXPAND_LISTS)
  if(state STREQUAL "SHUT")
    string(REPLACE "." "\\." pattern "${header}")
    # GCC: "h: No such file or directory"; clang: "'h' file not found".
    set_tests_properties(walls.${name} PROPERTIES
                         PASS_REGULAR_EXPRESSION "${pattern}'?:? (No such file or directory|file not found)")
  endif()
  set_tests_properties(walls.${name} PROPERTIES LABELS walls)
endfunction()

# The module, shared and static: its own headers and the SDK, nothing else.
vop_wall(module_sees_its_header vop_module operator/vector_operator.h OPEN)
vop_wall(module_sees_the_sdk vop_module kel/kel_channel.h OPEN)
vop_wall(module_sees_no_framework vop_module framework/kel_framework.h SHUT)
vop_wall(module_sees_no_software_device vop_module platform/software_device.h SHUT)
vop_wall(module_sees_no_tree vop_module standins/framework/kel_framework.h SHUT)
vop_wall(module_sees_no_camera_helpers vop_module camera_helpers/camera.h SHUT)
vop_wall(static_module_sees_no_framework vop_module_static framework/kel_framework.h SHUT)
vop_wall(math_sees_no_framework vop_math framework/kel_framework.h SHUT)
# A host: the public face, never src/.
vop_wall(host_sees_the_public_face sdk_host_test vop/vector_operator.h OPEN)
vop_wall(host_sees_the_codes sdk_host_test vop/operation_list.h OPEN)
vop_wall(host_sees_the_entry_points sdk_host_test vop/entry.h OPEN)
vop_wall(host_sees_the_link_kinds sdk_host_test kel/framework/link_kinds.h OPEN)
vop_wall(host_sees_no_module_header sdk_host_test operator/vector_operator.h SHUT)
vop_wall(host_sees_no_math sdk_host_test math/vector_math.h SHUT)
vop_wall(host_sees_no_framework_stand_in sdk_host_test framework/kel_framework.h SHUT)
vop_wall(demo_sees_no_module_header vop_demo_core operator/vector_operator.h SHUT)
vop_wall(demo_sees_no_math vop_demo_core math/vector_math.h SHUT)
vop_wall(module_test_sees_no_module_header module_tests operator/vector_operator.h SHUT)
