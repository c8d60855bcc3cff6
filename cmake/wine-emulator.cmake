# Included by the toolchain files of both Windows legs: target executables
# (tests, try_run) run with Wine, through wine-run.sh next to this file. The
# prefix defaults to one shared 32-bit prefix in $HOME (created on first
# use); set the cache variable (or the WINE_RUN_PREFIX environment variable
# at test time) to use another one, e.g. -DWINE_RUN_PREFIX=${build}/wineprefix.
set(WINE_RUN_PREFIX "" CACHE PATH "WINEPREFIX for running test executables (empty: wine-run.sh default)")
if(WINE_RUN_PREFIX)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;--prefix=${WINE_RUN_PREFIX}")
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
endif()
