#!/usr/bin/env bash
# The layer check on a small tree of its own: a file not yet added to git is checked as much as a
# committed one, and platform/'s folders have an order of their own. Each case adds one file,
# runs the check and looks at its verdict and at the line it names.
set -uo pipefail
script=$(cd "$(dirname "$0")/../../tools" && pwd)/check-layers.sh
tree=$(mktemp -d /tmp/check-layers-test.XXXXXX)
trap 'rm -rf "$tree"' EXIT
cd "$tree"
git init -q . && git config user.email test@localhost && git config user.name test
mkdir -p tools platform/rtl platform/db session ui app
cp "$script" tools/check-layers.sh
printf '#include <string>\n' > platform/rtl/Str.h
printf '#include "platform/rtl/Str.h"\n' > platform/db/Conn.h
printf '#include "platform/db/Conn.h"\n#include <vector>\n' > session/Item.h
printf '#include <QWidget>\n#include "session/Item.h"\n' > ui/Form.h
git add -A && git commit -qm tree

failed=0
# file | its include | expected exit code | what the check must print ('' when it passes)
while IFS='|' read -r file include want says; do
  mkdir -p "$(dirname "$file")"
  printf '#include %s\n' "$include" > "$file"
  out=$(bash tools/check-layers.sh 2>&1)
  rc=$?
  rm -f "$file"
  if [ "$rc" != "$want" ] || { [ -n "$says" ] && ! grep -qF -- "$says" <<<"$out"; }; then
    echo "FAIL: $file with $include: exit $rc (want $want), printed:"
    echo "$out"
    failed=1
  fi
done <<'CASES'
session/NewThing.cpp|"ui/Form.h"|1|session/NewThing.cpp: #include "ui/Form.h"
session/NewThing.cpp|<QObject>|1|session/NewThing.cpp: #include <QObject>   (Qt outside ui/
session/NewThing.cpp|"platform/db/Conn.h"|0|no include runs upwards
platform/rtl/NewRtl.cpp|"platform/db/Conn.h"|1|platform/rtl/NewRtl.cpp: #include "platform/db/Conn.h"
platform/db/NewDb.cpp|"platform/rtl/Str.h"|0|no include runs upwards
platform/xml/NewXml.cpp|"platform/encoding/Enc.h"|0|no include runs upwards
platform/encoding/NewEnc.cpp|"platform/xml/Node.h"|1|platform/encoding/NewEnc.cpp: #include "platform/xml/Node.h"
platform/rtl/NewRtl.cpp|"core/Log.h"|1|platform/rtl/NewRtl.cpp: #include "core/Log.h"
platform/gadget/New.cpp|"platform/rtl/Str.h"|1|platform/gadget has no place in the layer order
CASES

# The committed tree alone passes.
bash tools/check-layers.sh >/dev/null || { echo "FAIL: the committed tree does not pass"; failed=1; }
[ "$failed" = 0 ] && echo "every case as expected"
exit "$failed"
