#!/bin/bash
# Stress run for mirvane-cli's copy list: kills jobs at random moments, runs two at once and
# (with --swap) changes sources while they are copied, runs a second collection with its own
# list on the same INI (killed too, so its journal must stay with its own list), and keeps a
# window-like holder (loads the list, waits while command lines copy and save, then saves) over
# each round. After each round it compares each copy list with its destination tree by content:
# no entry without its copy, no copy without its entry, no content copied twice. Runs keep
# source hints (SourceHints=1) unless --no-hints is given; after each round every hint whose
# facts still match its file must hold that file's CRC-32 and size (a hint that a kill or a swap
# left stale must never match). Not part of the test run; it takes minutes.
#
#   tests/stress/copier_stress.sh [--rounds N] [--files N] [--swap] [--no-hints] [--cli PATH]
#                                 [--holder PATH]
#
# Prints one line per round and the totals; exits 1 at the first round whose list and tree
# disagree, leaving its folder behind for a look.
set -u

rounds=20
files=1500
swap=0
hints=1
cli="$(dirname "$0")/../../build-dev/copier/cli/mirvane-cli"
holder="$(dirname "$0")/../../build-dev/tests/copier/mirvane-list-holder"
while [ $# -gt 0 ]; do
    case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    --swap) swap=1; shift ;;
    --no-hints) hints=0; shift ;;
    --cli) cli=$2; shift 2 ;;
    --holder) holder=$2; shift 2 ;;
    *) echo "usage: $0 [--rounds N] [--files N] [--swap] [--no-hints] [--cli PATH] [--holder PATH]" >&2; exit 2 ;;
    esac
done
[ -x "$cli" ] || { echo "no mirvane-cli at $cli" >&2; exit 2; }
[ -x "$holder" ] || { echo "no mirvane-list-holder at $holder" >&2; exit 2; }

work=$(mktemp -d)
kills=0 refused=0 checked=0 swaps=0 holds=0

# The list against the tree, by CRC-32 and size of every copy.
check() {
    python3 - "$1" "$2" <<'PY'
import os, sys, zlib, collections
listPath, dest = sys.argv[1], sys.argv[2]
entries = collections.Counter()
if os.path.exists(listPath):
    for line in open(listPath, 'rb').read().split(b'\r\n'):
        if line:
            f = line.split(b',')
            entries[(int(f[0]), int(f[1]))] += 1
copies = collections.defaultdict(list)
for root, _, names in os.walk(dest):
    for n in names:
        p = os.path.join(root, n)
        b = open(p, 'rb').read()
        copies[(zlib.crc32(b) & 0xffffffff, len(b) & 0xffffffff)].append(p)
faults = []
faults += ['copied twice: %s' % v[:2] for v in copies.values() if len(v) > 1]
faults += ['copy without entry: %s' % v[0] for k, v in copies.items() if k not in entries]
faults += ['entry without copy: %s' % (k,) for k in entries if k not in copies]
faults += ['entry listed twice: %s' % (k,) for k, c in entries.items() if c > 1]
for f in faults[:10]:
    print(f)
print('%d copies, %d entries, %d faults' % (len(copies), sum(entries.values()), len(faults)))
sys.exit(1 if faults else 0)
PY
}

# Every hint whose facts match its file as it is now holds that file's CRC-32 and size.
check_hints() {
    [ -f "$1" ] || { echo "no hint file"; return 0; }
    python3 - "$1" <<'PY'
import os, sys, zlib
data = open(sys.argv[1], 'rb').read()
lines = data.split(b'\n')
if not lines[0].startswith(b'MirvaneHints '):
    print('not a hint file'); sys.exit(1)
def unescape(text):
    out, i = bytearray(), 0
    while i < len(text):
        c = text[i:i + 1]
        if c == b'%':
            out.append(int(text[i + 1:i + 3], 16))
            i += 3
        else:
            out += c
            i += 1
    return bytes(out)
matched = stale = faults = 0
folder = b''
for line in lines[1:]:
    if not line or line.startswith(b'End '):
        continue
    if line.startswith(b'D\t'):
        folder = unescape(line[2:])
        continue
    fields, name = line.split(b'\t', 1)
    path = folder + unescape(name)
    dev, ino, size, mns, cns, probe, more, w, h, digested, crc, csize = map(int, fields.split())
    try:
        st = os.stat(path)
    except OSError:
        stale += 1; continue
    if (st.st_dev, st.st_ino, st.st_size, st.st_mtime_ns, st.st_ctime_ns) != (dev, ino, size, mns, cns):
        stale += 1; continue
    matched += 1
    if digested:
        b = open(path, 'rb').read()
        if (zlib.crc32(b) & 0xffffffff, len(b) & 0xffffffff) != (crc, csize):
            faults += 1
            print('hint with a wrong key: %s' % path.decode(errors='replace'))
print('hints: %d matching, %d stale, %d wrong' % (matched, stale, faults))
sys.exit(1 if faults else 0)
PY
}

# New source files for a round: some new, some equal in content to earlier ones.
make_sources() {
    local src=$1 round=$2
    python3 - "$src" "$round" "$files" <<'PY'
import os, sys, random
src, rnd, n = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for i in range(n):
    d = os.path.join(src, 'r%d' % rnd, 'd%d' % (i % 9))
    os.makedirs(d, exist_ok=True)
    # One in ten repeats content of an earlier round: a duplicate to skip.
    key = '%d-%d' % (random.randrange(rnd) if rnd and i % 10 == 0 else rnd, i)
    open(os.path.join(d, '%d.dat' % i), 'wb').write((key * 300).encode())
PY
}

run() { # ini list [dest]: one run with that INI and list, its exit status
    "$cli" copy --ini "$1" --load "$2" --save "$2" "$work/src" "${3:-$work/dst}" >/dev/null 2>>"$work/err"
}
start() { # the same in the background; $! is mirvane-cli itself
    "$cli" copy --ini "$1" --load "$2" --save "$2" "$work/src" "${3:-$work/dst}" >/dev/null 2>>"$work/err" &
}

mkdir -p "$work/dst" "$work/dst2" "$work/src"
printf '[Parameters]\r\nImageCopy=0\r\nSearchExtension0=dat\r\nCopyFilesInFolder=97\r\nSourceHints=%d\r\n' "$hints" >"$work/m.INI"
# Every copy is read back before the list takes it, as in a new setup.
printf 'VerifyCopies=1\r\n' >>"$work/m.INI"
: >"$work/l.FLS"
: >"$work/k.FLS" # a second collection: the same sources into dst2, on the same INI
for ((round = 0; round < rounds; round++)); do
    make_sources "$work/src" "$round"
    # A window holds l.FLS over the whole round: loaded now, saved after the command lines.
    rm -f "$work/go"
    "$holder" "$work/m.INI" "$work/l.FLS" "$work/go" 2>>"$work/err" &
    held=$!
    # The second collection's run is killed first: its journal must go into no run on l.FLS.
    start "$work/m.INI" "$work/k.FLS" "$work/dst2"
    pid=$!
    sleep "0.$(printf '%03d' $((RANDOM % 300 + 5)))"
    kill -9 $pid 2>/dev/null
    wait $pid 2>/dev/null
    [ $? = 137 ] && kills=$((kills + 1))
    # Kill: a run killed after a random moment, then the same command line to its end.
    start "$work/m.INI" "$work/l.FLS"
    pid=$!
    sleep "0.$(printf '%03d' $((RANDOM % 400 + 5)))"
    kill -9 $pid 2>/dev/null
    wait $pid 2>/dev/null
    [ $? = 137 ] && kills=$((kills + 1))
    # Swap: each source file flips between two contents while the job copies it.
    swapper=
    if [ $swap = 1 ]; then
        (while :; do
            for f in "$work/src/r$round"/d0/*.dat; do printf 'swapped %s' "$f" >"$f.new" && mv "$f.new" "$f"; done
            for f in "$work/src/r$round"/d0/*.dat; do printf 'back %s' "$f" >"$f.new" && mv "$f.new" "$f"; done
        done) &
        swapper=$!
        swaps=$((swaps + 1))
    fi
    # Concurrency: two runs at once on the same INI and list; one of them must be refused.
    start "$work/m.INI" "$work/l.FLS"
    a=$!
    run "$work/m.INI" "$work/l.FLS"
    b=$?
    wait $a
    a=$?
    [ -n "$swapper" ] && { kill $swapper; wait $swapper 2>/dev/null; }
    if [ $a = 2 ] || [ $b = 2 ]; then refused=$((refused + 1)); fi
    if [ $a = 2 ] && [ $b = 2 ]; then echo "round $round: both runs refused" >&2; exit 1; fi
    # One more plain run: nothing left to copy unless the swap changed files.
    run "$work/m.INI" "$work/l.FLS"
    # The window saves what it holds over the list the command lines saved meanwhile.
    touch "$work/go"
    wait $held && holds=$((holds + 1))
    result=$(check "$work/l.FLS" "$work/dst") || {
        echo "round $round: list and tree disagree in $work:"; echo "$result"; exit 1
    }
    # The second collection finishes from its own journal.
    run "$work/m.INI" "$work/k.FLS" "$work/dst2"
    second=$(check "$work/k.FLS" "$work/dst2") || {
        echo "round $round: second list and tree disagree in $work:"; echo "$second"; exit 1
    }
    hinted=
    if [ $hints = 1 ]; then
        hinted=$(check_hints "$work/l.FLS.hints") || {
            echo "round $round: a hint gives a wrong key in $work:"; echo "$hinted"; exit 1
        }
        hinted="; $hinted"
    fi
    checked=$((checked + 1))
    echo "round $round: $result; second list: $second$hinted (kill/concurrent exits: a=$a b=$b)"
done
echo "rounds=$checked kills=$kills concurrent-refusals=$refused swap-rounds=$swaps holder-saves=$holds faults=0"
rm -rf "$work"
