# Toolchain file: 32-bit Windows binaries in the Microsoft C++ ABI, the ABI
# of a host built with the platform's own compiler, from Debian's packages
# only, run under Wine:
#
#   cmake -G Ninja -S . -B build/msvc -DCMAKE_TOOLCHAIN_FILE=cmake/clang-msvc-i686.cmake
#
# - Compiler: clang 14 for i686-pc-windows-msvc (thiscall members, the
#   Microsoft name decoration, virtual table and class layout); linker:
#   lld-link 14.
# - Headers: libc++'s C++ headers (header only), Wine's C runtime and Windows
#   headers, and two small headers of msvc_runtime/compat that fill gaps of
#   the former (long double maths, struct timespec).
# - Libraries: Wine's import libraries of the system DLLs; the C runtime is
#   the Universal C runtime (ucrtbase.dll). No C++ runtime library is linked
#   into the DLLs (the platform's, vcruntime140.dll, is no part of Windows
#   itself), so everything is built without exceptions and thread-safe
#   statics, and msvc_runtime/ supplies what the platform's static runtime
#   gives each module: the global operator new and delete on malloc and
#   free, start-up code that runs the C++ initialisers, a table of exit
#   functions per DLL, and type_info's virtual table. The project links it
#   into every DLL and program (VOP_MSVC_RUNTIME).
# - RTTI is on, as in the platform's own builds: every virtual table has the
#   class's type data before it, so a host's dynamic_cast and typeid work on
#   the channels the module makes. The casts are run by the host's C++
#   runtime; the DLLs make none and import nothing for them.
#
# add_test() runs the .exe files through CMAKE_CROSSCOMPILING_EMULATOR,
# cmake/wine-run.sh next to this file.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(VOP_MSVC_TARGET i686-pc-windows-msvc)
set(VOP_LLVM_BIN /usr/lib/llvm-14/bin)
set(VOP_LIBCXX_INCLUDE /usr/lib/llvm-14/include/c++/v1)
set(VOP_WINE_INCLUDE /usr/include/wine/wine)
set(VOP_WINE_IMPORT_LIBS /usr/lib/i386-linux-gnu/wine/i386-windows)

set(CMAKE_C_COMPILER ${VOP_LLVM_BIN}/clang)
set(CMAKE_CXX_COMPILER ${VOP_LLVM_BIN}/clang++)
set(CMAKE_C_COMPILER_TARGET ${VOP_MSVC_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${VOP_MSVC_TARGET})
set(CMAKE_RC_COMPILER ${VOP_LLVM_BIN}/llvm-rc)
set(CMAKE_AR ${VOP_LLVM_BIN}/llvm-ar CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${VOP_LLVM_BIN}/llvm-ranlib CACHE FILEPATH "Ranlib")
set(CMAKE_MT ${VOP_LLVM_BIN}/llvm-mt CACHE FILEPATH "Manifest tool")
# The export checks read the tables with this, and undecorate the names
# with llvm-undname.
set(VOP_READOBJ ${VOP_LLVM_BIN}/llvm-readobj)
set(VOP_UNDNAME ${VOP_LLVM_BIN}/llvm-undname)

# The project builds msvc_runtime/ and links it into every binary.
set(VOP_MSVC_RUNTIME ON)
# Compilers are checked by compiling only: a test program could not link
# before the project has built its runtime support.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH ${VOP_WINE_IMPORT_LIBS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine 8's winnt.h defines some _Interlocked* helpers inline under names
# that clang knows as builtins: they get names of their own. WCHAR is
# wchar_t, 16 bits wide in this ABI, as the platform's headers have it.
set(_vop_renamed "-DWINE_UNICODE_NATIVE")
foreach(name And64 CompareExchangePointer ExchangeAdd64 ExchangePointer Increment64 Decrement64 Or64 Xor64)
  string(APPEND _vop_renamed " -D_Interlocked${name}=__wine_Interlocked${name}")
endforeach()

# Include order: the C++ library, the compatibility headers (which include
# the C runtime's own with #include_next), the C runtime, Windows; clang's
# own headers (intrinsics, stddef.h, ...) come last, as always.
get_filename_component(_vop_compat ${CMAKE_CURRENT_LIST_DIR}/../msvc_runtime/compat ABSOLUTE)
set(_vop_flags
    "-fno-exceptions -frtti -fno-threadsafe-statics"
    "-msse2 -mfpmath=sse -ffp-contract=off"
    "-nostdinc++ -nostdlibinc -Wno-unused-command-line-argument"
    "-isystem ${VOP_LIBCXX_INCLUDE} -isystem ${_vop_compat}"
    "-isystem ${VOP_WINE_INCLUDE}/msvcrt -isystem ${VOP_WINE_INCLUDE}/windows"
    "-D_LIBCPP_NO_VCRUNTIME -D_LIBCPP_NO_AUTO_LINK -D_LIBCPP_DISABLE_VISIBILITY_ANNOTATIONS"
    "-D_LIBCPP_DISABLE_EXTERN_TEMPLATE"
    "${_vop_renamed}")
string(REPLACE ";" " " _vop_flags "${_vop_flags}")
set(CMAKE_C_FLAGS_INIT "${_vop_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_vop_flags}")
unset(_vop_flags)
unset(_vop_renamed)
unset(_vop_compat)

# CMake names libraries as user32.lib; Wine's import libraries are
# libuser32.a. A folder of links under the build folder gives them the
# names the linker looks for, so target_link_libraries(... user32) works.
# vcruntime140 is for host test programs only, as a host's C++ runtime.
set(_vop_libs ${CMAKE_BINARY_DIR}/msvc-import-libs)
file(MAKE_DIRECTORY ${_vop_libs})
foreach(lib kernel32 user32 gdi32 d3d8 ucrtbase ntdll vcruntime140)
  if(NOT EXISTS ${_vop_libs}/${lib}.lib)
    file(CREATE_LINK ${VOP_WINE_IMPORT_LIBS}/lib${lib}.a ${_vop_libs}/${lib}.lib SYMBOLIC)
  endif()
endforeach()

# The import libraries are not SafeSEH images. No library comes from the
# compiler's defaults (its objects ask for the platform's static runtime).
# Every binary may import kernel32 and the C runtime, and ntdll for the
# 64-bit division helpers (_alldiv, ...) that the static runtime would
# otherwise hold; the linker imports only what a binary uses.
set(_vop_link "-Wl,/safeseh:no -Wl,/nodefaultlib -L${_vop_libs}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_vop_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_vop_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_vop_link}")
set(CMAKE_CXX_STANDARD_LIBRARIES "-lkernel32 -lucrtbase -lntdll" CACHE STRING "Libraries linked into every binary" FORCE)
set(CMAKE_C_STANDARD_LIBRARIES "-lkernel32 -lucrtbase -lntdll" CACHE STRING "Libraries linked into every binary" FORCE)
unset(_vop_link)
unset(_vop_libs)

# Run target executables with Wine.
include(${CMAKE_CURRENT_LIST_DIR}/wine-emulator.cmake)
