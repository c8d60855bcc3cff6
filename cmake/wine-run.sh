#!/bin/sh
# Run a 32-bit Windows program under Wine, quietly, in a dedicated prefix.
#
#   wine-run.sh [--prefix=DIR] PROGRAM.exe [ARGS...]
#
# Used as CMAKE_CROSSCOMPILING_EMULATOR by mingw-w64-i686.cmake, so CTest
# runs test executables through it. The exit status is the program's.
#
# Prefix: $WINE_RUN_PREFIX if set, else --prefix=DIR, else
# $HOME/.cache/wine-run/win32. It is created on first use (32-bit, no
# Mono/Gecko, windows not handed to a window manager, so a bare Xvfb gives
# exact window geometry and no waits); concurrent first uses (ctest -j) wait
# for one another.
#
# Programs that open windows need an X display: run CTest under
# xvfb-run -a -s '-screen 0 1024x768x24'. Others need none.
#
# Environment:
#   WINE_RUN_PREFIX   prefix to use (overrides --prefix)
#   WINE_RUN_DEBUG    WINEDEBUG channels (default -all: no Wine chatter)
#   WINE_RUN_LINGER   seconds the Wine session outlives its last program
#                     (default 3), so consecutive tests share one session
set -eu

prefix=
case "${1-}" in
  --prefix=*) prefix=${1#--prefix=}; shift ;;
esac
if [ -n "${WINE_RUN_PREFIX-}" ]; then
  prefix=$WINE_RUN_PREFIX
fi
if [ -z "$prefix" ]; then
  if [ -n "${HOME-}" ] && [ -w "$HOME" ]; then
    prefix=$HOME/.cache/wine-run/win32
  else
    prefix=${TMPDIR:-/tmp}/wine-run-$(id -u)/win32
  fi
fi
if [ $# -eq 0 ]; then
  echo "usage: $0 [--prefix=DIR] PROGRAM.exe [ARGS...]" >&2
  exit 2
fi

WINEPREFIX=$prefix
WINEDEBUG=${WINE_RUN_DEBUG:--all}
# No Mono / Gecko install dialogs, no menu entries written to $HOME.
WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
unset WINEARCH

linger=${WINE_RUN_LINGER:-3}

mkdir -p "$(dirname "$prefix")"
ready=$prefix/.wine-run-ready
stamp=$prefix/.wine-run-session
lock=$prefix.lock
# The X display the Windows session of this prefix belongs to. A session
# (wineserver plus services.exe, explorer.exe, ...) lingers after its last
# program; one started for another display (or none) cannot open windows on
# this one, so a run for another display waits for it to end.
session="${DISPLAY-} ${XAUTHORITY-}"

# Everything started below gets 9>&- (the lock) and /dev/null as stdio: a
# long-lived Wine process holding the caller's stdout would make CTest, which
# reads a test's output until every writer has closed it, wait out the
# session's idle time after each test.
start_session() {
  # -pN: keep the session N seconds after its last program (the default, 0,
  # would start a new one, ~0.7 s, for nearly every test). Exit status 2: a
  # server is already running for this prefix.
  if wineserver -p"$linger" </dev/null >/dev/null 2>&1 9>&-; then
    printf '%s\n' "$session" >"$stamp"
    wine winepath.exe -w / </dev/null >/dev/null 2>&1 9>&- || true
    return 0
  fi
  return 1
}

(
  flock 9
  if [ ! -e "$ready" ]; then
    WINEARCH=win32 wineboot -i </dev/null >/dev/null 2>&1 9>&- || {
      echo "wine-run.sh: wineboot -i failed for $prefix" >&2
      exit 1
    }
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
      </dev/null >/dev/null 2>&1 9>&-
    # Let the server flush the new registry before declaring the prefix ready.
    wineserver -w
    touch "$ready"
  fi
  # Direct3D's commands run on the calling thread: with a thread of their
  # own (Wine's default) it spins for a while after every frame, a core's
  # worth for a viewer drawing 60 frames a second.
  if [ ! -e "$prefix/.wine-run-d3d" ]; then
    wine reg add 'HKCU\Software\Wine\Direct3D' /v csmt /t REG_DWORD /d 0 /f \
      </dev/null >/dev/null 2>&1 9>&-
    wineserver -w
    touch "$prefix/.wine-run-d3d"
  fi
  if ! start_session; then
    if [ "$(cat "$stamp" 2>/dev/null || true)" != "$session" ]; then
      wineserver -w
      start_session || true
    fi
  fi
) 9>"$lock"

exec wine "$@"
