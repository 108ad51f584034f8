#!/bin/sh
# Checks the Windows zip as a player gets it:
#   check_windows_zip.sh ZIP
# its files, a program that needs no DLL but Windows' own, and the program
# unpacked into a folder whose name is no plain ASCII, run under Wine
# (WINEPREFIX) once headless to the play screen.
set -eu
zip=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "windows zip: $*" >&2; exit 1; }

folder="$work/Zoë's games"
mkdir -p "$folder"
(cd "$folder" && unzip -q "$zip")
top=$(cd "$folder" && ls)
[ "$(echo "$top" | wc -l)" -eq 1 ] || fail "the zip holds more than one folder: $top"
game="$folder/$top"
for file in marlovex.exe README.txt LICENSE.txt consolefonts/default8x16.psf.gz \
            consolefonts/cp865-8x8.psf.gz consolefonts/iso01.f08.psf.gz consolefonts/README.txt \
            licenses/GPL-2.txt licenses/console-data.txt licenses/libsdl2.txt \
            licenses/libpng1.6.txt licenses/zlib.txt licenses/libvterm.txt \
            licenses/mingw-w64-runtime.txt licenses/gcc-runtime.txt; do
    [ -s "$game/$file" ] || fail "no $file in the zip"
done
# Notepad's line ends.
grep -q "$(printf '\r')\$" "$game/README.txt" || fail "README.txt has no CR LF line ends"

# Only the DLLs every Windows has: nothing of the compiler's or of SDL's.
dlls=$(x86_64-w64-mingw32-objdump -p "$game/marlovex.exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
for dll in $dlls; do
    case $dll in
        advapi32.dll|gdi32.dll|imm32.dll|kernel32.dll|oleaut32.dll|setupapi.dll|shell32.dll|\
        user32.dll|version.dll|winmm.dll|msvcrt.dll|ole32.dll) ;;
        *) fail "marlovex.exe needs $dll, which is not part of Windows" ;;
    esac
done

# Its icon and version, for Explorer and the window's title bar.
x86_64-w64-mingw32-objdump -h "$game/marlovex.exe" | grep -q '\.rsrc' ||
    fail "marlovex.exe has no resources (its icon)"

# Run from the folder it was unpacked to, as a double click would, but in a
# console: the table goes into the current folder.
cd "$game"
printf '55000 tap Space\n' > keys.txt
# Wine keeps Windows' names in the Linux file system in the locale's
# encoding: a UTF-8 one holds the folder's name.
LC_ALL=C.UTF-8 WINEDEBUG=-all wine ./marlovex.exe --no-config --headless --seed 1 --clock 12:00:00 \
    --script keys.txt --until 65000 --dump-state state.json --snapshot 65000:play.png \
    >out.txt 2>err.txt || { cat err.txt >&2; fail "marlovex.exe failed"; }
for field in '"screenMode": 12' '"level": 1' '"demoRunning": 0' '"exitReason": "until"'; do
    grep -q "$field" state.json || { cat state.json >&2; fail "marlovex.exe did not reach the play screen (no $field)"; }
done
[ -s play.png ] || fail "no snapshot of the play screen"
echo "windows zip: $(basename "$zip") ($(wc -c < "$zip") bytes) unpacked and played to the play screen"
