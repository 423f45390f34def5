# The Windows zip: its files, the licence, dice.exe (64-bit, Windows' own DLLs, the version
# resource and the icon) played under Wine.
# shellcheck shell=bash

# check_windows_zip WORK ZIP VERSION COMMIT: the zip file ZIP, of VERSION built from COMMIT,
# unpacked in the folder WORK, and its dice.exe played under the Wine of WINEPREFIX.
check_windows_zip() {
    local work=$1 zip=$2 version=$3 commit=$4 name folder listed expected windows text
    name=$(basename "$zip")
    folder="dice-$version-win64"
    mkdir -p "$work"
    listed=$(unzip -Z1 "$zip" | tr '\n' ' ')
    expected="$folder/LICENSE.txt $folder/MANUAL.txt $folder/README.txt $folder/dice.exe "
    [ "$listed" = "$expected" ] || fail "$name holds '$listed', expected '$expected'"
    rm -rf "$work/zip"
    unzip -q "$zip" -d "$work/zip"
    windows="$work/zip/$folder"
    for text in README.txt LICENSE.txt MANUAL.txt; do
        only_crlf "$windows/$text" || fail "$text has line ends without CR"
    done
    git show "$commit:LICENSE" >"$work/LICENSE"
    sed 's/$/\r/' "$work/LICENSE" | cmp -s - "$windows/LICENSE.txt" || fail "LICENSE.txt is not LICENSE"

    # The program itself: 64-bit, nothing but Windows' own DLLs, and the version resource.
    /usr/bin/python3 - "$windows/dice.exe" "$version" "$(grep -m 1 '^Copyright ' "$work/LICENSE")" <<'PYTHON' ||
import sys
import pefile

path, version, copyright_line = sys.argv[1:]
pe = pefile.PE(path)
faults = []
if pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]:
    faults.append("not a 64-bit x86 program")
windows_dlls = {"kernel32.dll", "msvcrt.dll", "advapi32.dll", "user32.dll", "ucrtbase.dll"}
imports = {entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT}
if not imports <= windows_dlls and not all(name.startswith("api-ms-win-") for name in imports - windows_dlls):
    faults.append(f"imports DLLs beyond Windows' own: {sorted(imports - windows_dlls)}")
strings = {}
for info in pe.FileInfo[0]:
    if info.Key == b"StringFileInfo":
        for table in info.StringTable:
            strings.update({key.decode(): value.decode() for key, value in table.entries.items()})
expected = {"FileVersion": version, "ProductVersion": version, "ProductName": "dice",
            "LegalCopyright": copyright_line}
for key, value in expected.items():
    if strings.get(key) != value:
        faults.append(f"{key} is {strings.get(key)!r}, expected {value!r}")
if not strings.get("FileDescription"):
    faults.append("no FileDescription")
fixed = pe.VS_FIXEDFILEINFO[0]
numbers = [fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
           fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF]
if numbers != [int(part) for part in version.split(".")] + [0]:
    faults.append(f"the fixed file version is {numbers}")
if faults:
    print("dice.exe: " + "; ".join(faults), file=sys.stderr)
    sys.exit(1)
print(f"dice.exe: 64-bit, imports {', '.join(sorted(imports))}; version {version}, {copyright_line}")
PYTHON
        fail "dice.exe in $name is not as it should be"

    check_windows_icon "$work" "$windows/dice.exe" "$commit"

    wine_first_start "$windows/dice.exe" 300 2>/dev/null || fail "dice.exe does not start under Wine"
    LINE_END=crlf play "$windows/dice.exe" wine
}
