#!/bin/sh
# Writes the package's installer: the launcher text with its table of programs, followed by the
# programs. Usage: assemble-launcher.sh TEMPLATE OUTPUT ARCH=PROGRAM...
# Each table row has the same width whatever its numbers, so the text's length is known before
# the offsets are.
set -eu
template=$1
output=$2
shift 2

row() { # architecture offset size crc sum
    printf '%-6s %-10s %-10s %-10s %s' "$1" "$2" "$3" "$4" "$5"
}

table_of() { # first offset; rows for "$@" follow on from it
    offset=$1
    shift
    for entry in "$@"; do
        program=${entry#*=}
        size=$(wc -c <"$program" | tr -d ' ')
        crc=$(cksum <"$program" | cut -d ' ' -f 1)
        sum=$(sha256sum "$program" | cut -d ' ' -f 1)
        row "${entry%%=*}" "$offset" "$size" "$crc" "$sum"
        echo
        offset=$((offset + size))
    done
}

text_with() { # table
    awk -v table="$1" '$0 == "@PROGRAM_TABLE@" { print table; next } { print }' "$template"
}

rows=$(table_of 0 "$@")
length=$(text_with "$rows" | wc -c | tr -d ' ')
rows=$(table_of "$length" "$@")
partial=$output.partial
rm -f "$partial"
{
    text_with "$rows"
    for entry in "$@"; do cat "${entry#*=}"; done
} >"$partial"
[ "$(text_with "$rows" | wc -c | tr -d ' ')" = "$length" ]
chmod 755 "$partial"
mv -f "$partial" "$output"
