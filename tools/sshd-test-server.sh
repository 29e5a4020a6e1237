#!/usr/bin/env bash
# Starts or stops a private OpenSSH server for the tunnel tests (must run as root).
#   sshd-test-server.sh start <dir>   prints the environment to export
#   sshd-test-server.sh stop <dir>
# The server listens on 127.0.0.1 only, keeps its host key, configuration, pid and log under
# <dir>, allows password logons and local port forwarding, and serves one throwaway user
# with a random password that "stop" removes again.
set -euo pipefail
cmd=${1:?start|stop}
dir=${2:?directory}
# shellcheck source=tools/lib-test-server.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib-test-server.sh"
dir=$(server_dir "$dir")

case "$cmd" in
start)
  if [ "$(id -u)" != 0 ]; then echo "sshd-test-server.sh needs root" >&2; exit 1; fi
  mkdir -p /run/sshd
  chmod 0700 "$dir"
  port=$(free_port)
  user="tabssh$(od -An -N3 -tx1 /dev/urandom | tr -d ' \n')"
  password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
  rm -f "$dir/host_ed25519" "$dir/host_ed25519.pub"
  ssh-keygen -q -t ed25519 -N '' -f "$dir/host_ed25519"
  useradd --no-create-home --home-dir "$dir" --shell /bin/sh "$user"
  echo "$user" > "$dir/user"
  echo "$user:$password" | chpasswd
  cat > "$dir/sshd_config" <<CONF
Port $port
ListenAddress 127.0.0.1
HostKey $dir/host_ed25519
PidFile $dir/sshd.pid
UsePAM no
StrictModes no
AllowTcpForwarding local
PermitTTY no
X11Forwarding no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication no
PermitRootLogin no
AllowUsers $user
AuthorizedKeysFile none
MaxStartups 50:30:100
LogLevel VERBOSE
CONF
  /usr/sbin/sshd -f "$dir/sshd_config" -E "$dir/sshd.log"
  for _ in $(seq 1 100); do
    if port_open "$port"; then
      cat <<ENV
export TABULON_TEST_SSH_HOST=127.0.0.1
export TABULON_TEST_SSH_PORT=$port
export TABULON_TEST_SSH_USER=$user
export TABULON_TEST_SSH_PASSWORD=$password
ENV
      exit 0
    fi
    sleep 0.1
  done
  echo "sshd did not start; see $dir/sshd.log" >&2
  tail -20 "$dir/sshd.log" >&2 || true
  exit 1
  ;;
stop)
  if [ -f "$dir/sshd.pid" ]; then
    pid=$(cat "$dir/sshd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    rm -f "$dir/sshd.pid"
  fi
  if [ -f "$dir/user" ]; then
    user=$(cat "$dir/user")
    # A forwarding session of the user may still be closing: remove the account anyway.
    userdel -f "$user" 2>/dev/null || true
    rm -f "$dir/user"
  fi
  ;;
*) echo "usage: $0 start|stop <dir>" >&2; exit 2 ;;
esac
