# What every fixture script starts with (sourced by tools/make-*-fixtures.sh): the repository
# (ROOT), the fixtures' folder (OUT), a work folder (WORK, kept when given), LibreOffice with a
# private profile (LO), and check, since LibreOffice exits 0 even when it wrote nothing.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WORK=${WORK:-$(mktemp -d)}
OUT=$ROOT/tests/data/source
mkdir -p "$WORK" "$OUT"
LO="soffice --headless -env:UserInstallation=file://$WORK/lo"
check() { [ -s "$1" ] || { echo "conversion failed: $1" >&2; exit 1; }; }
