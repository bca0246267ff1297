#!/usr/bin/env bash
# Installs what is missing, builds (Release), starts lumaro-service with its
# demo data on 127.0.0.1 and opens Lumaro against it. Closing the window
# stops the service.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/ensure-packages.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -Wno-dev --log-level=WARNING
cmake --build "$root/build/release" --target lumaro lumaro-service

data_dir=${LUMARO_DEMO_DATA:-"$root/build/demo-data"}
mkdir -p "$data_dir"
service_log="$data_dir/service.log"
service="$root/build/release/server/lumaro-service"
"$service" --listen 127.0.0.1:0 --data "$data_dir" --demo >"$service_log" 2>&1 &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true' EXIT INT TERM

address=""
for _ in $(seq 100); do
  address=$(sed -n '1s/^listening on //p' "$service_log")
  [ -n "$address" ] && break
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.1
done

program_args=("$@")
if [ -n "$address" ]; then
  echo "lumaro-service listening on $address (log: $service_log)"
  program_args=(--api-base "http://$address/api" "${program_args[@]}")
else
  echo "lumaro-service did not start; opening Lumaro without it (log: $service_log)" >&2
fi
"$root/build/release/app/lumaro" "${program_args[@]}"
