#!/bin/sh
# Installs the Debian packages listed in scripts/deps.txt (or in the lists
# given, e.g. scripts/deps-web.txt as well) that are missing.
# As root it installs them; otherwise it prints the one command to run.
set -eu
here=$(dirname "$0")
[ $# -gt 0 ] || set -- "$here/deps.txt"
missing=""
for pkg in $(cat "$@" | grep -v '^#'); do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $pkg"
    fi
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = "0" ]; then
    echo "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing
else
    echo "Missing packages. Run:"
    echo "  sudo apt-get install -y$missing"
    exit 1
fi
