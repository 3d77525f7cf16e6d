#!/usr/bin/env bash
# libqel.so must export exactly its four entry points, nothing else.
set -euo pipefail
lib=$1
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TtWwDdBbVv]$/ {print $3}' | sort)
expected=$(printf '%s\n' GetQelObject QelModuleFinish QelModuleInit on_norvel_dll_unload | sort)
if [ "$actual" != "$expected" ]; then
  echo "exported symbols differ:"; diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "exports: 1 passed, 0 failed"
