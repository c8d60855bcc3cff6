# Toolchain file: cross compile 32-bit Windows binaries with Debian's
# mingw-w64 (i686, POSIX thread model) and run them under Wine.
#
#   cmake -G Ninja -S . -B build-win32 \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
#
# Every executable and DLL is linked fully static (libgcc, libstdc++,
# winpthread), so nothing from the mingw runtime has to be shipped or found
# at run time: the only imports are system DLLs (KERNEL32, msvcrt, USER32...).
#
# add_test() / gtest_discover_tests() run the .exe files through
# CMAKE_CROSSCOMPILING_EMULATOR, which is wine-run.sh next to this file.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(MINGW_TRIPLET i686-w64-mingw32)

# The -posix compilers use the winpthreads thread model, which gives
# std::thread, std::mutex and std::condition_variable.
set(CMAKE_C_COMPILER   ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${MINGW_TRIPLET}-windres)
# Headers, libraries and CMake packages come only from the mingw sysroot;
# programs (code generators, python, ...) come only from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2 scalar floating point instead of x87, and no fused multiply-add, so
# results match a 64-bit build bit for bit.
set(_mingw_fp_flags "-msse2 -mfpmath=sse -ffp-contract=off")
set(CMAKE_C_FLAGS_INIT   "${_mingw_fp_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_mingw_fp_flags}")
unset(_mingw_fp_flags)

# Static runtime. g++ adds -lpthread (-> libwinpthread.dll.a) at the end of
# every link line; pulling the whole static archive in first resolves every
# pthread symbol before that, so no libwinpthread-1.dll import is left.
set(_mingw_static_link
    "-static-libgcc -static-libstdc++ -Wl,-Bstatic,--whole-archive -lwinpthread -Wl,--no-whole-archive,-Bdynamic")
set(CMAKE_EXE_LINKER_FLAGS_INIT    "${_mingw_static_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_mingw_static_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_mingw_static_link}")
unset(_mingw_static_link)

# Run target executables (tests, try_run) with Wine.
include(${CMAKE_CURRENT_LIST_DIR}/wine-emulator.cmake)
