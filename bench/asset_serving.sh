#!/usr/bin/env bash
# Asset serving of `figurarium serve` against nginx (sendfile on, access log off) serving
# the same files on 127.0.0.1, side by side in one run, with wrk -t2 -c16 -d10s:
#   image  a 200 KB image, whole
#   slice  a 1 MB Range slice from the middle of a 50 MB video (both checked first to
#          answer 206 with exactly the right bytes)
# Prints the figures and writes them into bench/README.md between the assets markers.
#   FIGURARIUM_BINARY  the binary to measure (default build/figurarium)
#   BENCH_DURATION     wrk's -d (default 10s)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
binary=${FIGURARIUM_BINARY:-$top/build/figurarium}
duration=${BENCH_DURATION:-10s}

for tool in nginx wrk curl node; do
  command -v "$tool" >/dev/null || { echo "asset benchmark: $tool is missing (./dev bench installs it)" >&2; exit 1; }
done
[ -x "$binary" ] || { echo "asset benchmark: $binary is missing; build first" >&2; exit 1; }

work=$(mktemp -d /tmp/figurarium-asset-bench.XXXXXX)
figurarium_pid=""
nginx_pid=""
cleanup() {
  [ -n "$figurarium_pid" ] && kill "$figurarium_pid" 2>/dev/null && wait "$figurarium_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# --- the files -------------------------------------------------------------------------
library=$work/library
image=$library/Characters/Bench/Foundation/portrait.png
video=$library/Projects/Bench/Videos/long.mp4
mkdir -p "$(dirname "$image")" "$(dirname "$video")" "$work/data/MorvalethFigurarium" "$work/home"
head -c $((200 * 1024)) /dev/urandom >"$image"
head -c $((50 * 1024 * 1024)) /dev/urandom >"$video"
slice_first=$((20 * 1024 * 1024))
slice_last=$((slice_first + 1024 * 1024 - 1))
slice_range="bytes=$slice_first-$slice_last"
printf '{"rootFolder":"%s"}' "$library" >"$work/data/MorvalethFigurarium/config.json"
# nginx's workers may run as another user: let them read the files.
chmod -R a+rX "$work"

free_port() {
  node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close();});'
}

percent_encode() {
  node -e 'process.stdout.write(Array.from(Buffer.from(process.argv[1])).map((b)=>/[A-Za-z0-9._~-]/.test(String.fromCharCode(b))?String.fromCharCode(b):"%"+b.toString(16).toUpperCase().padStart(2,"0")).join(""))' "$1"
}

# --- figurarium serve ------------------------------------------------------------------
env -i PATH="$PATH" HOME="$work/home" XDG_DATA_HOME="$work/data" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
  "$binary" serve --port 0 >"$work/serve.out" 2>"$work/serve.err" &
figurarium_pid=$!
for _ in $(seq 100); do
  [ -s "$work/serve.out" ] && break
  sleep 0.1
done
line=$(head -n 1 "$work/serve.out")
[[ $line =~ ^Serving\ Morvaleth\ Figurarium\ at\ http://127\.0\.0\.1:([0-9]+)/\?token=([A-Za-z0-9_-]+)$ ]] ||
  { echo "figurarium serve did not start: $line $(cat "$work/serve.err")" >&2; exit 1; }
figurarium_port=${BASH_REMATCH[1]}
cookie="Cookie: figurarium_token_$figurarium_port=${BASH_REMATCH[2]}"
figurarium_image="http://127.0.0.1:$figurarium_port/asset/$(percent_encode "$image")"
figurarium_video="http://127.0.0.1:$figurarium_port/asset/$(percent_encode "$video")"

# --- nginx -----------------------------------------------------------------------------
nginx_port=$(free_port)
mkdir -p "$work/nginx"
cat >"$work/nginx/nginx.conf" <<EOF
daemon off;
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  types { image/png png; video/mp4 mp4; }
  server {
    listen 127.0.0.1:$nginx_port;
    root $library;
  }
}
EOF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2>"$work/nginx/start.err" &
nginx_pid=$!
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:$nginx_port/" && break
  sleep 0.1
done
nginx_image="http://127.0.0.1:$nginx_port/Characters/Bench/Foundation/portrait.png"
nginx_video="http://127.0.0.1:$nginx_port/Projects/Bench/Videos/long.mp4"

# --- both answer correctly ---------------------------------------------------------------
dd if="$video" of="$work/expected-slice" bs=1M skip=20 count=1 status=none
check() {  # name url status expected-file [curl header args...]
  local name=$1 url=$2 status=$3 expected=$4
  shift 4
  local got
  got=$(curl -s -o "$work/answer" -w '%{http_code}' "$@" "$url")
  [ "$got" = "$status" ] || { echo "$name answered $got, not $status" >&2; exit 1; }
  cmp -s "$work/answer" "$expected" || { echo "$name answered the wrong bytes" >&2; exit 1; }
}
check "figurarium image" "$figurarium_image" 200 "$image" -H "$cookie"
check "figurarium slice" "$figurarium_video" 206 "$work/expected-slice" -H "$cookie" -H "Range: $slice_range"
check "nginx image" "$nginx_image" 200 "$image"
check "nginx slice" "$nginx_video" 206 "$work/expected-slice" -H "Range: $slice_range"

# --- measure ---------------------------------------------------------------------------
# "12.34ms" / "850.00us" / "1.20s" -> milliseconds
to_ms() {
  awk -v value="$1" 'BEGIN {
    n = value + 0
    if (value ~ /us$/) n /= 1000; else if (value ~ /ms$/) n += 0; else if (value ~ /s$/) n *= 1000
    printf "%.2f", n }'
}

measure() {  # url [header args...] -> "requests_per_second p99_ms"
  local url=$1
  shift
  local output
  output=$(wrk -t2 -c16 -d"$duration" --latency "$@" "$url")
  if grep -q "Non-2xx or 3xx responses" <<<"$output"; then
    echo "wrk saw failed answers from $url:" >&2
    echo "$output" >&2
    exit 1
  fi
  local rps p99
  rps=$(awk '/^Requests\/sec:/ { printf "%.0f", $2 }' <<<"$output")
  p99=$(awk '$1 == "99%" { print $2 }' <<<"$output")
  echo "$rps $(to_ms "$p99")"
}

load_before=$(cut -d' ' -f1 /proc/loadavg)
echo "measuring (wrk -t2 -c16 -d$duration on 127.0.0.1), nginx and figurarium side by side"
result=$(measure "$nginx_image")
read -r nginx_image_rps nginx_image_p99 <<<"$result"
result=$(measure "$figurarium_image" -H "$cookie")
read -r figurarium_image_rps figurarium_image_p99 <<<"$result"
result=$(measure "$nginx_video" -H "Range: $slice_range")
read -r nginx_slice_rps nginx_slice_p99 <<<"$result"
result=$(measure "$figurarium_video" -H "$cookie" -H "Range: $slice_range")
read -r figurarium_slice_rps figurarium_slice_p99 <<<"$result"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
verdict() {  # rps_ratio p99_ratio
  awk -v r="$1" -v l="$2" 'BEGIN { print (r >= 0.5 && l <= 2.0) ? "met" : "missed" }'
}
row() {  # label nginx_rps nginx_p99 our_rps our_p99
  local rps_ratio p99_ratio
  rps_ratio=$(ratio "$4" "$2")
  p99_ratio=$(ratio "$5" "$3")
  echo "| $1 | $2 | $3 | $4 | $5 | ${rps_ratio}x | ${p99_ratio}x | $(verdict "$rps_ratio" "$p99_ratio") |"
}

section=$(cat <<EOF
## Asset serving

\`figurarium serve\`'s asset route (token cookie, Host check, root check with links resolved, Range) against nginx serving the same files (sendfile on, access log off, \`worker_processes auto\`), both on 127.0.0.1, measured one after the other in one run with \`wrk -t2 -c16 -d$duration --latency\`. Before measuring, both were checked to answer the slice with 206 and exactly its bytes. Goal: at least half of nginx's requests per second, p99 latency within 2x. Measured $(date +%Y-%m-%d) on this machine ($(nproc) cores, load average $load_before before the run).

| case | nginx req/s | nginx p99 (ms) | figurarium req/s | figurarium p99 (ms) | req/s ratio | p99 ratio | goal |
|---|---|---|---|---|---|---|---|
$(row "200 KB image, whole" "$nginx_image_rps" "$nginx_image_p99" "$figurarium_image_rps" "$figurarium_image_p99")
$(row "1 MB Range slice of a 50 MB file (206)" "$nginx_slice_rps" "$nginx_slice_p99" "$figurarium_slice_rps" "$figurarium_slice_p99")

Reproduce: \`./dev bench assets\` (or \`bench/asset_serving.sh\`; \`FIGURARIUM_BINARY\` and \`BENCH_DURATION\` override the binary and wrk's duration).
EOF
)
echo "$section"

# Only this section of the README is replaced; the other benchmarks keep theirs.
SECTION="$section" node - "$top/bench/README.md" <<'EOF'
const fs = require('node:fs');
const file = process.argv[2];
const begin = '<!-- assets:begin -->';
const end = '<!-- assets:end -->';
const block = `${begin}\n${process.env.SECTION}\n${end}`;
let text = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '# Benchmarks\n';
const from = text.indexOf(begin);
const to = text.indexOf(end);
if (from >= 0 && to > from) {
  text = text.slice(0, from) + block + text.slice(to + end.length);
} else {
  text = `${text.replace(/\n*$/, '\n\n')}${block}\n`;
}
fs.writeFileSync(file, text);
EOF
