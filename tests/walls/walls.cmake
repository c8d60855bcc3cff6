# The walls of the build, tried. Each case compiles a one-line source that
# includes a header, with the include directories and definitions of the
# target it stands for (as that target's own sources see them), and passes
# when the compiler finds the header or, for a wall, when it cannot. Only
# the compiler runs (-fsyntax-only), never the build tool, so the cases run
# beside any other; on a Windows leg it is the leg's compiler with its
# target and flags, run on the build machine.
#
# The walls: the module sees src/ and sdk/ alone (no stand-in, host
# library, demo or viewer header); a host (the host library, the demo, the
# viewer and their tests) sees the SDK and the module's public face, never
# src/; the host library sees neither program above it. Included at the
# end of the top CMakeLists.txt, once every target it names is defined; a
# case whose target this build does not make is left out.
#
# Not tried here: the scene reader's library (scene_reader/), made only in a
# build of its own under the leg in the Microsoft C++ ABI, which builds no
# tests. It is a host on the host library: its one source sees what vop_host
# sees (the host library's cases below) and links the module's static
# library LINK_ONLY, without its usage requirements, so src/ is on none of
# its compile lines; a source of it that included src/ would not compile.
if(NOT VOP_BUILD_TESTS)
  return()
endif()

set(vop_wall_flags)
if(CMAKE_CXX_COMPILER_TARGET)
  list(APPEND vop_wall_flags --target=${CMAKE_CXX_COMPILER_TARGET})
endif()
separate_arguments(vop_wall_build_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
list(APPEND vop_wall_flags ${vop_wall_build_flags})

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
           COMMAND ${CMAKE_CXX_COMPILER} ${vop_wall_flags} -std=c++17 -fsyntax-only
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
vop_wall(module_sees_no_host_library vop_module frame_step.h SHUT)
vop_wall(module_test_sees_no_module_header module_tests operator/vector_operator.h SHUT)
# The host library: a host on the SDK and the framework, under the two
# programs and seeing neither.
vop_wall(host_library_sees_the_public_face vop_host vop/vector_operator.h OPEN)
vop_wall(host_library_sees_the_codes vop_host vop/operation_list.h OPEN)
vop_wall(host_library_sees_the_framework vop_host framework/kel_framework.h OPEN)
vop_wall(host_library_sees_no_module_header vop_host operator/vector_operator.h SHUT)
vop_wall(host_library_sees_no_math vop_host math/vector_math.h SHUT)
vop_wall(host_library_sees_no_demo vop_host command_line.h SHUT)
vop_wall(host_library_sees_no_viewer vop_host display.h SHUT)
vop_wall(host_library_test_sees_no_module_header host_library_tests operator/vector_operator.h SHUT)
# The demo host, in its two parts, and its tests: the host library, never src/.
vop_wall(demo_outputs_see_the_host_library vop_demo_outputs frame_step.h OPEN)
vop_wall(demo_outputs_see_no_module_header vop_demo_outputs operator/vector_operator.h SHUT)
vop_wall(demo_outputs_see_no_math vop_demo_outputs math/vector_math.h SHUT)
vop_wall(demo_sees_the_host_library vop_demo_core frame_step.h OPEN)
vop_wall(demo_sees_no_module_header vop_demo_core operator/vector_operator.h SHUT)
vop_wall(demo_sees_no_math vop_demo_core math/vector_math.h SHUT)
vop_wall(demo_test_sees_no_module_header demo_tests operator/vector_operator.h SHUT)
# The viewer, on the Windows legs.
vop_wall(viewer_sees_the_host_library vop-view frame_step.h OPEN)
vop_wall(viewer_sees_the_codes vop-view vop/operation_list.h OPEN)
vop_wall(viewer_sees_no_module_header vop-view operator/vector_operator.h SHUT)
vop_wall(viewer_sees_no_math vop-view math/vector_math.h SHUT)
vop_wall(viewer_sees_no_demo vop-view command_line.h SHUT)
