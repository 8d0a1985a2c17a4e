#!/usr/bin/env bash
# Whether `figurarium serve` would gain by moving onto libmicrohttpd: requests per second for a
# small asset (10 KB) and a small POST /invoke (get_root_folder) against the current host,
# libmicrohttpd's own floor (bench/mhd_floor.cpp: epoll, a thread per core, sendfile, no
# checks at all) and nginx (sendfile, static files only), one after the other in one run with
# wrk -t2 -c16. Writes its section of bench/README.md.
#   FIGURARIUM_BINARY  the binary to measure (default build/figurarium)
#   BENCH_DURATION     wrk's -d (default 10s)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
binary=${FIGURARIUM_BINARY:-$top/build/figurarium}
floor_binary=$top/build/mhd_floor
duration=${BENCH_DURATION:-10s}
for tool in nginx wrk curl node; do
  command -v "$tool" >/dev/null || { echo "http floors: $tool is missing" >&2; exit 1; }
done
[ -x "$floor_binary" ] || cmake --build build --target mhd_floor >/dev/null

work=$(mktemp -d /tmp/figurarium-http-floors.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

library=$work/library
image=$library/Characters/Bench/Foundation/icon.png
mkdir -p "$(dirname "$image")" "$work/data/MorvalethFigurarium" "$work/home" "$work/nginx"
head -c $((10 * 1024)) /dev/urandom >"$image"
printf '{"rootFolder":"%s"}' "$library" >"$work/data/MorvalethFigurarium/config.json"
chmod -R a+rX "$work"
free_port() { node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close();});'; }
encoded=$(node -e 'process.stdout.write(Array.from(Buffer.from(process.argv[1])).map((b)=>/[A-Za-z0-9._~-]/.test(String.fromCharCode(b))?String.fromCharCode(b):"%"+b.toString(16).toUpperCase().padStart(2,"0")).join(""))' "$image")

env -i PATH="$PATH" HOME="$work/home" XDG_DATA_HOME="$work/data" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
  "$binary" serve --port 0 >"$work/serve.out" 2>"$work/serve.err" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/serve.out" ] && break; sleep 0.1; done
line=$(head -n 1 "$work/serve.out")
[[ $line =~ ^Serving\ Morvaleth\ Figurarium\ at\ http://127\.0\.0\.1:([0-9]+)/\?token=([A-Za-z0-9_-]+)$ ]] ||
  { echo "figurarium serve did not start: $line" >&2; exit 1; }
port=${BASH_REMATCH[1]}
cookie="Cookie: figurarium_token_$port=${BASH_REMATCH[2]}"

floor_port=$(free_port)
"$floor_binary" "$floor_port" "$image" &
pids+=($!)

nginx_port=$(free_port)
cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off; sendfile on; tcp_nopush on; keepalive_requests 100000;
  client_body_temp_path $work/nginx/body; proxy_temp_path $work/nginx/proxy; fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi; scgi_temp_path $work/nginx/scgi;
  types { image/png png; }
  server { listen 127.0.0.1:$nginx_port; root $library; }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2>"$work/nginx/start.err" &
pids+=($!)
for url in "http://127.0.0.1:$floor_port/" "http://127.0.0.1:$nginx_port/Characters/Bench/Foundation/icon.png"; do
  for _ in $(seq 100); do curl -s -o /dev/null "$url" && break; sleep 0.1; done
done

cat >"$work/post.lua" <<'LUA'
wrk.method = "POST"
wrk.body = '{"name":"get_root_folder","args":{}}'
wrk.headers["Content-Type"] = "application/json"
LUA

rps() {  # url [wrk args...]
  local url=$1
  shift
  local output
  output=$(wrk -t2 -c16 -d"$duration" "$@" "$url")
  if grep -q "Non-2xx or 3xx responses" <<<"$output"; then echo "failed answers from $url" >&2; echo "$output" >&2; exit 1; fi
  awk '/^Requests\/sec:/ { printf "%.0f", $2 }' <<<"$output"
}

load_before=$(cut -d' ' -f1 /proc/loadavg)
asset_ours=$(rps "http://127.0.0.1:$port/asset/$encoded" -H "$cookie")
asset_floor=$(rps "http://127.0.0.1:$floor_port/icon.png")
asset_nginx=$(rps "http://127.0.0.1:$nginx_port/Characters/Bench/Foundation/icon.png")
invoke_ours=$(rps "http://127.0.0.1:$port/invoke" -H "$cookie" -H "Origin: http://127.0.0.1:$port" -s "$work/post.lua")
invoke_floor=$(rps "http://127.0.0.1:$floor_port/invoke" -s "$work/post.lua")
load_after=$(cut -d' ' -f1 /proc/loadavg)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

section=$(cat <<EOF
## The HTTP host against libmicrohttpd and nginx

Requests per second with \`wrk -t2 -c16 -d$duration\` on 127.0.0.1, one after the other in one run: \`figurarium serve\` as it is (connection front, httplib's request handling, token, Host and root checks), libmicrohttpd's own floor (\`bench/mhd_floor.cpp\`: epoll, two threads, sendfile, no checks and no routing at all, so an upper bound for a host built on it) and nginx (sendfile, static files only). Load average $load_before before, $load_after after; measured $(date +%Y-%m-%d) on this machine ($(nproc) cores, shared with other builds).

| case | figurarium serve | libmicrohttpd floor | nginx | serve / libmicrohttpd | serve / nginx |
|---|---|---|---|---|---|
| 10 KB asset, whole | $asset_ours | $asset_floor | $asset_nginx | $(ratio "$asset_ours" "$asset_floor")x | $(ratio "$asset_ours" "$asset_nginx")x |
| small POST /invoke (get_root_folder) | $invoke_ours | $invoke_floor (fixed answer) | — | $(ratio "$invoke_ours" "$invoke_floor")x | — |

Reproduce: \`bench/run floors\` (needs libmicrohttpd-dev for the floor; \`BENCH_DURATION\`).
EOF
)
echo "$section"
SECTION="$section" node --input-type=module -e "import { writeSection } from '$top/bench/report.mjs'; writeSection('http-floors', process.env.SECTION);"
