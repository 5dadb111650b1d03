#!/usr/bin/env bash
# Times stayline-ftp against curl on loopback: download and upload of one file (256 MiB by
# default) from pyftpdlib and, when running as root, from a stock vsftpd, in passive and active
# mode, and over explicit TLS from a vsftpd that demands it (passive mode; curl with
# --ssl-reqd --cacert, stayline-ftp with ftps:// and --cafile). Prints throughput, the ratio to curl measured in the same run, and stayline-ftp's peak
# resident memory; every copy is compared byte for byte. BENCH_RUNS sets the runs per
# measure (5).
# Usage: scripts/bench-ftp.sh [path/to/stayline-ftp] [size in MiB]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build/bin/stayline-ftp}
mib=${2:-256}
[ -x "$bin" ] || { echo "bench-ftp: no stayline-ftp at $bin (build it first)" >&2; exit 1; }

# In memory when the system has a tmpfs: the disk's write-back would otherwise be measured too.
shm=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && shm=/dev/shm
work=$(mktemp -d "$shm/stayline-bench-XXXXXX")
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

# once SECS RSS COMMAND...: runs COMMAND once; lowers the variable named SECS to its time when
# shorter and raises the variable named RSS to its peak resident memory (KiB) when larger.
once() {
  local -n best=$1 peak=$2
  shift 2
  local start end
  start=$(now)
  /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  end=$(now)
  best=$(awk -v a="$best" -v s="$start" -v e="$end" 'BEGIN { t = e - s; print (t < a) ? t : a }')
  peak=$(awk -v a="$peak" -v b="$(tail -n1 "$work/rss")" 'BEGIN { print (b > a) ? b : a }')
}

# The machine is shared, so curl and stayline-ftp take turns, $runs times each, and the
# shortest time of each is the measure.
runs=${BENCH_RUNS:-5}

same() { cmp -s "$1" "$2" || { echo "bench-ftp: $1 and $2 differ" >&2; exit 1; }; }

# What bench runs: the modes, and the options that make each client use TLS.
modes=(passive active)
curltls=()
owntls=()

bench() {  # bench LABEL URL ROOT(on disk) [URL for stayline-ftp]
  local label=$1 url=$2 root=$3 ownurl=${4:-$2} mode curlmode
  cp "$work/src.bin" "$root/down.bin"
  chmod 644 "$root/down.bin"
  for mode in "${modes[@]}"; do
    curlmode=()
    [ $mode = active ] && curlmode=(--ftp-port 127.0.0.1)
    rm -f "$work/c.bin" "$work/s.bin" "$root/up_c.bin" "$root/up_s.bin"
    local cd=999999 sd=999999 cu=999999 su=999999 cdr=0 sdr=0 cur=0 sur=0 i
    # Each copy goes to a new file (truncating the last one costs the file system time at
    # random), and who goes first changes from run to run.
    for ((i = 0; i < runs; i++)); do
      rm -f "$work/c.bin" "$work/s.bin"
      local curlget=(once cd cdr curl -s "${curlmode[@]}" "${curltls[@]}" -o "$work/c.bin" "$url/down.bin")
      local ownget=(once sd sdr "$bin" --$mode "${owntls[@]}" "$ownurl/" get down.bin "$work/s.bin")
      if ((i % 2)); then "${ownget[@]}"; "${curlget[@]}"; else "${curlget[@]}"; "${ownget[@]}"; fi
    done
    same "$work/src.bin" "$work/c.bin"; same "$work/src.bin" "$work/s.bin"
    for ((i = 0; i < runs; i++)); do
      rm -f "$root/up_c.bin" "$root/up_s.bin"
      local curlput=(once cu cur curl -s "${curlmode[@]}" "${curltls[@]}" -T "$work/src.bin" "$url/up_c.bin")
      local ownput=(once su sur "$bin" --$mode "${owntls[@]}" "$ownurl/" put "$work/src.bin" up_s.bin)
      if ((i % 2)); then "${ownput[@]}"; "${curlput[@]}"; else "${curlput[@]}"; "${ownput[@]}"; fi
    done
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
disown  # killed at the end without the shell reporting it
for _ in $(seq 100); do grep -q PORT "$work/py.port" && break; sleep 0.05; done
pyport=$(sed -n 's/^PORT //p' "$work/py.port")
bench pyftpdlib "ftp://user:secret@127.0.0.1:$pyport" "$work/py"

if [ "$(id -u)" = 0 ] && [ -x /usr/sbin/vsftpd ]; then
  vport=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  chmod 755 "$work"
  "$here/tests/servers/ftp_vsftpd_server.sh" "$work/anon" "$vport" &
  pids+=($!)
  disown
  for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/$vport) 2>/dev/null && break; sleep 0.05; done
  # vsftpd's anonymous user writes new files; the folder belongs to it.
  bench vsftpd "ftp://anonymous:x@127.0.0.1:$vport/pub" "$work/anon/pub"

  # The same server demanding explicit TLS for the login and the data (data connections resume
  # the control connection's session). Passive only: curl (7.88) fails active-mode transfers
  # over TLS against vsftpd.
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/tls.key" -out "$work/tls.pem" -days 1 \
    -subj /CN=localhost -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" 2>/dev/null
  tport=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  "$here/tests/servers/ftp_vsftpd_server.sh" "$work/tanon" "$tport" "$work/tls.pem" "$work/tls.key" &
  pids+=($!)
  disown
  for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/$tport) 2>/dev/null && break; sleep 0.05; done
  modes=(passive)
  curltls=(--ssl-reqd --cacert "$work/tls.pem")
  owntls=(--cafile "$work/tls.pem")
  bench vsftpd-tls "ftp://anonymous:x@127.0.0.1:$tport/pub" "$work/tanon/pub" \
    "ftps://anonymous:x@127.0.0.1:$tport/pub"
fi
