#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a picture protected with a passphrase costs tintscribe-cli decode, against what it holds:
#   hostile 2^10, 2^20   a small PNG of a 250 MiB armour whose header asks for that work factor
#                        and whose payload is zeros, decoded with a passphrase (which is wrong:
#                        no passphrase opens it)
#   protected 2^18       a real protected text of the same armour's length (age's work factor),
#                        decoded with its passphrase
# Each row prints the wall time and the peak memory (/usr/bin/time), and the bound: scrypt's
# own cost (128 x 8 x 2^N bytes; its time measured alone, by Python's hashlib) plus twice
# reading the picture (the time and peak of `info` on it). The hostile 2^20 row must also stay
# within 1.3 GB.
#
#   bench/passphrase_bench.sh [path/to/tintscribe-cli] [armour bytes]
# Needs python3 and time (apt-get install -y python3 time).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/test/src/cli/tintscribe-cli}
armour_bytes=${2:-262144000}
for tool in python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "passphrase_bench.sh: $tool is missing" >&2; exit 2; }
done
[ -x "$cli" ] || { echo "passphrase_bench.sh: no tintscribe-cli at $cli (build it first)" >&2; exit 2; }
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")

work=$(mktemp -d "${TMPDIR:-/tmp}/tintscribe-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
echo "the passphrase" > passphrase

# An armour of about `size` bytes: an age header with one scrypt stanza at work factor `logN`
# (its salt, sealed key and MAC made up), then a nonce and zeros.
hostile_armour() {
    python3 - "$1" "$2" > "$3" <<'EOF'
import base64, sys
log_n, size = int(sys.argv[1]), int(sys.argv[2])
b64 = lambda b: base64.b64encode(b).decode().rstrip("=")
header = ("age-encryption.org/v1\n-> scrypt %s %d\n%s\n--- %s\n"
          % (b64(bytes(range(16))), log_n, b64(bytes(32)), b64(bytes(32)))).encode()
payload = size * 48 // 65 - len(header)
out = sys.stdout
out.write("-----BEGIN AGE ENCRYPTED FILE-----\n")
first = base64.b64encode(header + bytes(48 - len(header) % 48)).decode()
out.write("\n".join(first[i:i + 64] for i in range(0, len(first), 64)) + "\n")
line = base64.b64encode(bytes(48)).decode() + "\n"
out.write(line * (payload // 48))
out.write("-----END AGE ENCRYPTED FILE-----\n")
EOF
}

# Peak memory in MB and wall seconds of a command, as "seconds peak".
measure() {
    /usr/bin/time -f '%e %M' -o measured "$@" >/dev/null 2>stderr || true
    # time prints "Command exited with non-zero status" first when the command fails.
    tail -n 1 measured | awk '{ printf "%.2f %d\n", $1, $2 / 1000 }'
}

scrypt_seconds() {
    python3 -c "
import hashlib, sys, time
n = 1 << int(sys.argv[1])
start = time.perf_counter()
hashlib.scrypt(b'x', salt=b'y', n=n, r=8, p=1, maxmem=min(2 * 128 * 8 * n, 2**31 - 2), dklen=32)
print('%.2f' % (time.perf_counter() - start))" "$1"
}

row() {
    local name=$1 picture=$2 log_n=$3 limit=${4:-}
    read -r info_s info_mb < <(measure "$cli" info "$picture")
    read -r s mb < <(measure "$cli" decode --passphrase-file passphrase -o out.txt "$picture")
    local scrypt_mb=$(((128 * 8 << log_n) / 1000000)) scrypt_s
    scrypt_s=$(scrypt_seconds "$log_n")
    local bound_mb=$((scrypt_mb + 2 * info_mb))
    local bound_s
    bound_s=$(awk -v a="$scrypt_s" -v b="$info_s" 'BEGIN { printf "%.2f", a + 2 * b }')
    local verdict=ok
    awk -v m="$mb" -v b="$bound_mb" 'BEGIN { exit !(m > b) }' && verdict="OVER the bound"
    [ -n "$limit" ] && [ "$mb" -gt "$limit" ] && verdict="OVER $limit MB"
    printf '%-18s %7.2f s %6d MB   bound %7.2f s %6d MB   %s\n' "$name" "$s" "$mb" "$bound_s" \
        "$bound_mb" "$verdict"
    printf '    %s\n' "$(tail -n 1 stderr)"
}

for log_n in 10 20; do
    hostile_armour "$log_n" "$armour_bytes" "hostile-$log_n.txt"
    "$cli" encode -o "hostile-$log_n.png" "hostile-$log_n.txt"
    rm "hostile-$log_n.txt"
done
# A real text whose armour has about the same length.
head -c $((armour_bytes * 48 / 65)) < <(base64 -w 76 /dev/urandom) > text.txt
"$cli" encode --passphrase-file passphrase -o protected.png text.txt

echo "picture sizes: $(stat -c '%n %s' hostile-20.png protected.png | tr '\n' ' ')"
row "hostile 2^10" hostile-10.png 10
row "hostile 2^20" hostile-20.png 20 1300
row "protected 2^18" protected.png 18
cmp -s text.txt out.txt && echo "protected 2^18: the text came back whole" \
    || echo "protected 2^18: the text did NOT come back"
