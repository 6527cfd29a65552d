#!/usr/bin/env bash
# Sample shell script for comparing highlighters.
set -euo pipefail
IFS=$'\n\t'

readonly SCRIPT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
VERSION="1.0"
declare -a items=(one two "three four")
declare -A colors=([red]="#f00" [green]="#0f0")
count=0

log() {
  local level="$1"; shift
  printf '[%s] %s: %s\n' "$(date +%H:%M:%S)" "$level" "$*" >&2
}

usage() {
  cat <<EOF_USAGE
Usage: $(basename "$0") [-v] [-o output] file...
  -v  verbose
EOF_USAGE
  exit 1
}

function cleanup {
  rm -rf -- "${TMPDIR:-/tmp}/sample.$$"
}
trap cleanup EXIT INT TERM

verbose=false
output=""
while getopts ":vo:h" opt; do
  case "$opt" in
    v) verbose=true ;;
    o) output="$OPTARG" ;;
    h|*) usage ;;
  esac
done
shift $((OPTIND - 1))

if [[ $# -eq 0 ]]; then
  log WARN "no files given"
elif [ -n "$output" ] && [ ! -d "$(dirname "$output")" ]; then
  log ERROR "bad output: $output"
  exit 2
fi

for file in "$@"; do
  if [[ -f "$file" && "$file" == *.txt ]]; then
    lines=$(wc -l < "$file")
    count=$((count + lines))
    $verbose && echo "file: ${file##*/} (${lines} lines)"
  fi
done

for ((i = 0; i < ${#items[@]}; i++)); do
  echo "item $i: ${items[$i]}"
done

for key in "${!colors[@]}"; do
  echo "$key -> ${colors[$key]}"
done

grep -rn --include='*.sh' "TODO" "$SCRIPT_DIR" | sort -u | head -n 5 || true
find . -type f -name '*.log' -mtime +7 -print0 | xargs -0 rm -f
export PATH="$HOME/.local/bin:$PATH"
name=${USER:-nobody}
upper=${name^^}
echo "Hello, ${upper}! Count: $count" | tee -a "${output:-/dev/null}"
result=$(curl -fsSL "https://example.com/api?x=1" 2>/dev/null | jq -r '.value // empty')
[[ -z "$result" ]] && echo "empty result"
until [ "$count" -le 0 ]; do
  count=$((count - 10))
done
select choice in yes no; do
  break
done
echo $(( 2 ** 10 )) "$VERSION" ${#name} $? $! $@
exit 0
