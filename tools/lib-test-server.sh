# Shared by the private test-server scripts (sourced, not run).

# Prints a random TCP port on 127.0.0.1 that nothing listens on.
free_port() {
  local p
  for _ in $(seq 1 100); do
    p=$((20000 + RANDOM % 40000))
    if ! port_open "$p"; then echo "$p"; return; fi
  done
  echo "no free port found" >&2; return 1
}

# True when something accepts connections on 127.0.0.1:<port>.
port_open() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Creates <dir> if needed and prints its absolute path.
server_dir() {
  mkdir -p "$1"
  (cd "$1" && pwd)
}
