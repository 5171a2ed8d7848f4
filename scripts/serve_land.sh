#!/usr/bin/env bash
# Serves a folder of land over HTTP with nginx, as the user running it, on
# a loopback port, in the foreground (stop it with a signal):
#   scripts/serve_land.sh FOLDER PORT STATE_DIR
# STATE_DIR receives the configuration, the pid, the temporary folders and
# the logs; access.log has a line per request: METHOD URI "RANGE" STATUS
# BYTES. nginx answers range requests with 206, as GDAL's network reads
# need; any static web server that does serves land as well.
set -euo pipefail
folder=$(realpath "$1") port=$2 state=$(realpath "$3")
nginx=/usr/sbin/nginx
[ -x "$nginx" ] || { echo "serve_land.sh: $nginx is missing (scripts/setup.sh installs nginx-light)" >&2; exit 1; }
mkdir -p "$state"
cat >"$state/nginx.conf" <<CONF
daemon off;
master_process off;
pid $state/nginx.pid;
error_log $state/error.log;
events { worker_connections 256; }
http {
  client_body_temp_path $state/body;
  proxy_temp_path $state/proxy;
  fastcgi_temp_path $state/fastcgi;
  uwsgi_temp_path $state/uwsgi;
  scgi_temp_path $state/scgi;
  log_format ranges '\$request_method \$uri "\$http_range" \$status \$body_bytes_sent';
  access_log $state/access.log ranges;
  server { listen 127.0.0.1:$port; root $folder; }
}
CONF
exec "$nginx" -e "$state/error.log" -p "$state" -c "$state/nginx.conf"
