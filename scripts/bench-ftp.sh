#!/usr/bin/env bash
# Times stayline-ftp against curl on loopback: download and upload of one file (256 MiB by
# default) from pyftpdlib and, when running as root, from a stock vsftpd, in passive and active
# mode. Prints throughput, the ratio to curl measured in the same run, and stayline-ftp's peak
# resident memory; every copy is compared byte for byte.
# Usage: scripts/bench-ftp.sh [path/to/stayline-ftp] [size in MiB]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build/bin/stayline-ftp}
mib=${2:-256}
[ -x "$bin" ] || { echo "bench-ftp: no stayline-ftp at $bin (build it first)" >&2; exit 1; }

work=$(mktemp -d /tmp/stayline-bench-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do pkill -KILL -P "$p" 2>/dev/null || true; kill -KILL "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true  # reaps the servers quietly
  rm -rf "$work"
}
trap cleanup EXIT

export STAYLINE_HOME=$work/home
head -c $((mib * 1024 * 1024)) /dev/urandom >"$work/src.bin"

now() { date +%s.%N; }
rate() { awk -v s="$mib" -v t="$1" 'BEGIN { printf "%.1f", s / t }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b / a }'; }

# run COMMAND...: runs it three times (the machine is shared, so the best run is the measure);
# sets $secs to the shortest time and $rss (KiB) to the largest peak resident memory.
run() {
  local start end t i
  secs=999999
  rss=0
  for i in 1 2 3; do
    start=$(now)
    /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    end=$(now)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    secs=$(awk -v a="$secs" -v b="$t" 'BEGIN { print (b < a) ? b : a }')
    rss=$(awk -v a="$rss" -v b="$(tail -n1 "$work/rss")" 'BEGIN { print (b > a) ? b : a }')
  done
}

same() { cmp -s "$1" "$2" || { echo "bench-ftp: $1 and $2 differ" >&2; exit 1; }; }

bench() {  # bench LABEL URL ROOT(on disk)
  local label=$1 url=$2 root=$3 mode curlmode
  cp "$work/src.bin" "$root/down.bin"
  chmod 644 "$root/down.bin"
  for mode in passive active; do
    curlmode=()
    [ $mode = active ] && curlmode=(--ftp-port 127.0.0.1)
    rm -f "$work/c.bin" "$work/s.bin" "$root/up_c.bin" "$root/up_s.bin"
    run curl -s "${curlmode[@]}" -o "$work/c.bin" "$url/down.bin"; local cd=$secs
    run "$bin" --$mode "$url/" get down.bin "$work/s.bin" --overwrite; local sd=$secs sdr=$rss
    same "$work/src.bin" "$work/c.bin"; same "$work/src.bin" "$work/s.bin"
    run curl -s "${curlmode[@]}" -T "$work/src.bin" "$url/up_c.bin"; local cu=$secs
    run "$bin" --$mode "$url/" put "$work/src.bin" up_s.bin --overwrite; local su=$secs sur=$rss
    same "$work/src.bin" "$root/up_c.bin"; same "$work/src.bin" "$root/up_s.bin"
    printf "%-10s %-7s download  curl %7s MiB/s  stayline-ftp %7s MiB/s  ratio %s  peak RSS %6s KiB\n" \
      "$label" "$mode" "$(rate "$cd")" "$(rate "$sd")" "$(ratio "$sd" "$cd")" "$sdr"
    printf "%-10s %-7s upload    curl %7s MiB/s  stayline-ftp %7s MiB/s  ratio %s  peak RSS %6s KiB\n" \
      "$label" "$mode" "$(rate "$cu")" "$(rate "$su")" "$(ratio "$su" "$cu")" "$sur"
  done
  rm -f "$root/down.bin" "$root/up_c.bin" "$root/up_s.bin"
}

echo "file: $mib MiB; ratio = stayline-ftp throughput / curl throughput"

mkdir -p "$work/py"
/usr/bin/python3 "$here/tests/servers/ftp_pyftpd_server.py" --root "$work/py" >"$work/py.port" &
pids+=($!)
for _ in $(seq 100); do grep -q PORT "$work/py.port" && break; sleep 0.05; done
pyport=$(sed -n 's/^PORT //p' "$work/py.port")
bench pyftpdlib "ftp://user:secret@127.0.0.1:$pyport" "$work/py"

if [ "$(id -u)" = 0 ] && [ -x /usr/sbin/vsftpd ]; then
  vport=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  chmod 755 "$work"
  "$here/tests/servers/ftp_vsftpd_server.sh" "$work/anon" "$vport" &
  pids+=($!)
  for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/$vport) 2>/dev/null && break; sleep 0.05; done
  # vsftpd's anonymous user writes new files; the folder belongs to it.
  bench vsftpd "ftp://anonymous:x@127.0.0.1:$vport/pub" "$work/anon/pub"
fi
