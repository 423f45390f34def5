# Hardening: what the README claims, as the program shows it.
# shellcheck shell=bash

ensure_packages binutils devscripts

# check_hardening WORK PROGRAM ARCHITECTURE: hardening-check must say yes to the four features
# it can confirm in this program; its findings go in the folder WORK. Where the program is
# compiled with -fcf-protection (amd64 and i386), most of its functions must begin with the
# landing pad that the flag puts there; none does without it. The rest of what the flags do
# cannot show in this program on Debian 12, and is reported, not required: no function has a
# frame large enough for the stack clash probes (hardening-check: "unknown"); the link drops
# the CET marking, since glibc's start-up files carry none ("Control flow integrity: no"); and
# the compiler knows the buffer size of none of the calls that _FORTIFY_SOURCE would check
# ("Fortify Source functions: no, only unprotected functions found").
check_hardening() {
    local work=$1 program=$2 architecture=$3 landing_pad functions padded feature
    mkdir -p "$work"
    hardening-check "$program" >"$work/hardening" 2>&1 || true
    for feature in 'Position Independent Executable' 'Stack protected' 'Read-only relocations' \
        'Immediate binding'; do
        grep -q "^ $feature: yes" "$work/hardening" ||
            fail "hardening-check does not say yes to '$feature' for $program:$(printf '\n'; cat "$work/hardening")"
    done
    echo "hardening-check, $program: PIE, stack protector, read-only relocations and immediate binding"
    case "$architecture" in
        amd64) landing_pad=endbr64 ;;
        i386) landing_pad=endbr32 ;;
        *) landing_pad= ;;
    esac
    if [ -n "$landing_pad" ]; then
        # Every function has its start in the unwind table, which stripping keeps.
        readelf --debug-dump=frames "$program" | grep -o 'pc=[0-9a-f]*' | cut -d= -f2 |
            sed 's/^0*//' | sort -u >"$work/function-starts"
        objdump -d --no-show-raw-insn "$program" |
            awk '/^ *[0-9a-f]+:/ { address = $1; sub(":", "", address); print address, $2 }' \
                >"$work/instructions"
        functions=$(wc -l <"$work/function-starts")
        padded=$(awk -v pad="$landing_pad" 'NR == FNR { start[$1] = 1; next }
            ($1 in start) && $2 == pad' "$work/function-starts" "$work/instructions" | wc -l)
        if [ "$functions" -eq 0 ] || [ $((2 * padded)) -lt "$functions" ]; then
            fail "$program: $padded of its $functions functions begin with $landing_pad; is it compiled with -fcf-protection?"
        fi
        echo "compiled with -fcf-protection: $padded of $functions functions begin with $landing_pad"
    fi
    grep -E '^ (Fortify Source functions|Stack clash protection|Control flow integrity):' \
        "$work/hardening" | sed 's/^ /hardening-check also says: /'
}
