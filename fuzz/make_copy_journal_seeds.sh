#!/usr/bin/env bash
# Writes the seed journals of copy_journal_fuzzer (fuzz/regressions/copy_journal_fuzzer/), in
# the format the copier writes: "Crc,Size,Width,Height<TAB>folder<TAB>rename<TAB>path<CR LF>",
# "#synced" lines and "-path" cancel lines, plus the damage a killed job or a disk can leave.
set -euo pipefail
out="$(cd "$(dirname "$0")" && pwd)/regressions/copy_journal_fuzzer"
mkdir -p "$out"
cd "$out"
# A job's journal: synced lines, then lines whose copies must be confirmed, one in list mode
# (no path), one cancelled, one path with escaped bytes.
printf '%s\r\n' \
    $'3735928559,1024,640,480\t0\t1\t/dst/00000/00000000.jpg' \
    $'305419896,2048,0,0\t0\t2\t/dst/00000/a%25b%0Ac.dat' \
    '#synced' \
    $'1,10,1,1\t1\t3\t/dst/00001/00000002.jpg' \
    $'2,20,2,2\t1\t4\t' \
    $'3,30,3,3\t1\t5\t/dst/00001/00000004.jpg' \
    '-/dst/00001/00000004.jpg' >written-lines
# A copy named "x#synced" is not a #synced line: its own line must still be confirmed.
printf '%s\r\n' $'7,70,7,7\t0\t1\t/dst/00000/x#synced' >path-ending-in-synced
# Cut short and damaged: numbers out of range or signed, bad escapes, LF without CR, a last
# line without its end.
{
    printf '%s\r\n' $'4294967296,1,1,1\t0\t0\t/a' $'+1,1,1,1\t0\t0\t/b' $'1,-1,1,1\t0\t0\t/c' \
        $'1,1,1,1\t2147483648\t0\t/d' $'1,1,1,1\t0\t0\t/e%4' $'1,1,1,1\t0\t0\t/f%zz'
    printf '%s\n' $'5,5,5,5\t0\t0\t/g'
    printf '%s' $'6,6,6,6\t9\t9\t/h'
} >damaged-lines
