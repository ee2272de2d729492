# Sourced by scripts that run Windows programs: a private X server and Wine prefix under the
# build directory, started with wine_start and ended, by process id, with wine_stop.
# Needs BUILD_DIR.

. "$(dirname "${BASH_SOURCE[0]}")/wine-paths.sh"
WINE_DIR="$BUILD_DIR/wine"
export HOME="$WINE_DIR/home"
export WINEPREFIX="$WINE_DIR/prefix"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# Without this override Wine writes menu entries and file associations into the real home.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"

xvfb_pid=

wine_start() {
  mkdir -p "$HOME"
  local display_file="$WINE_DIR/display"
  : > "$display_file"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
  done
  [ -s "$display_file" ] || { echo "wine-env: Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n 1 "$display_file")"

  local fresh=
  [ -f "$WINEPREFIX/system.reg" ] || fresh=1
  mkdir -p "$WINEPREFIX"
  "$WINESERVER" -p
  if [ -n "$fresh" ]; then
    echo "wine-env: preparing the Wine prefix (once)" >&2
    "$WINE" wineboot -i >/dev/null 2>&1
    # Measured: with the server that prepared the prefix, every later Wine program starts about
    # a second slower (the end-to-end tests took 310 s instead of 80 s); a fresh server does not.
    "$WINESERVER" -k
    "$WINESERVER" -p
  fi
  # A virtual desktop: windows live inside one X window, so no window manager is waited for
  # (without one, hiding a window would stall for two seconds) and the desktop has a fixed size.
  "$WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  "$WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
  # A program that crashes ends there, instead of waiting in a debugger's dialog for a user.
  "$WINE" reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f >/dev/null 2>&1 || true
  # The first Wine program starts Wine's own services, which keep the descriptors that they
  # inherit: they must not hold a test runner's output pipe open.
  "$WINE" cmd /c exit </dev/null >/dev/null 2>&1
  # Drive T: is a plain folder, for installations to a second drive.
  mkdir -p "$WINE_DIR/drive-t"
  ln -sfn "$WINE_DIR/drive-t" "$WINEPREFIX/dosdevices/t:"
}

wine_stop() {
  "$WINESERVER" -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
