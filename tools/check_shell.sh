#!/usr/bin/env bash
# No warning or error from shellcheck in the shell scripts (.shellcheckrc
# lets it follow what they source).
#   tools/check_shell.sh SOURCE_DIR
set -euo pipefail
cd "${1:?usage: check_shell.sh SOURCE_DIR}"
shellcheck --severity=warning scripts/* .ci/* tools/*.sh tests/e2e/*.sh tests/e2e/*.bash tests/make/*.sh
