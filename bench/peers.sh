#!/usr/bin/env bash
# Times tablebench and the peers of its figures in one run on the same file, so that they can
# be set side by side: DuckDB (read_csv, then ORDER BY each sorted column), sqlite3 .import,
# GNU sort, grep -ci for a word and for a word the file lacks, and dd writing the same bytes
# with fsync. Run it by hand on a quiet machine:
#
#   bench/peers.sh FILE [WORD [MISSING]]
#
# FILE is a table made by maketable (separator ';'); the words default to tablebench's. DuckDB
# is measured when DUCKDB_NODE names a folder where `npm install @duckdb/node-api` was run
# (outside the repository: it is a peer for measuring only). TABLEBENCH defaults to
# build/bench/tablebench. A peer that is not installed is left out with a note.
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: bench/peers.sh FILE [WORD [MISSING]]" >&2
    exit 2
fi
file=$(realpath "$1")
word=${2:-mar}
missing=${3:-qxjz}
here=$(dirname "$(realpath "$0")")
tablebench=${TABLEBENCH:-$here/../build/bench/tablebench}

# name command...: the wall time of the command, its output dropped (grep fails when it finds
# nothing).
timed() {
    local name=$1
    shift
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null || true
    end=$(date +%s.%N)
    awk -v name="$name" -v start="$start" -v end="$end" 'BEGIN { printf "%-26s %8.3f s\n", name, end - start }'
}

# name command...: as timed, but the output goes to a file and its first line is shown: grep
# stops at its first match when its output is /dev/null, since nobody reads its count.
counted() {
    local name=$1
    shift
    local output start end
    output=$(mktemp)
    start=$(date +%s.%N)
    "$@" > "$output" || true
    end=$(date +%s.%N)
    awk -v name="$name" -v start="$start" -v end="$end" -v shown="$(head -n 1 "$output")" \
        'BEGIN { printf "%-26s %8.3f s (%s)\n", name, end - start, shown }'
    rm -f "$output"
}

have() {
    command -v "$1" > /dev/null || { echo "($1 is not installed: left out)"; return 1; }
}

echo "file: $file ($(awk -v b="$(stat -c %s "$file")" 'BEGIN { printf "%.1f", b / 1e6 }') MB), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
cat "$file" > /dev/null # every tool reads it from the page cache

echo "== tablebench, every core"
"$tablebench" "$file" -s "$word" -m "$missing"
if have taskset; then
    echo "== tablebench, one core"
    taskset -c 0 "$tablebench" "$file" -s "$word" -m "$missing" -t 1
fi

echo "== peers"
if [ -n "${DUCKDB_NODE:-}" ] && [ -d "$DUCKDB_NODE/node_modules/@duckdb/node-api" ] && have node; then
    # The table is read with DuckDB's own detection of the column types, as its users read
    # it; each sort writes the sorted table, as a sort of ours gives the sorted list.
    NODE_PATH="$DUCKDB_NODE/node_modules" node - "$file" << 'EOF'
const { DuckDBInstance } = require('@duckdb/node-api');
(async () => {
    const connection = await (await DuckDBInstance.create(':memory:')).connect();
    const timed = async (name, sql) => {
        const start = process.hrtime.bigint();
        await connection.run(sql);
        console.log(name.padEnd(26), (Number(process.hrtime.bigint() - start) / 1e9).toFixed(3).padStart(8), 's');
    };
    const file = process.argv[2].replaceAll("'", "''");
    await timed('duckdb read_csv', `CREATE TABLE t AS SELECT * FROM read_csv('${file}', delim=';', header=false)`);
    const names = ['text', 'number', 'date'];
    for (let k = 0; k < 3; ++k)
        await timed(`duckdb order by ${names[k]}`, `CREATE OR REPLACE TABLE s AS SELECT * FROM t ORDER BY column${k}`);
})();
EOF
else
    echo "(DuckDB: set DUCKDB_NODE to a folder where @duckdb/node-api is installed: left out)"
fi

if have sqlite3; then
    timed "sqlite3 .import" sqlite3 :memory: \
        "CREATE TABLE t(c0, c1, c2, c3, c4, c5, c6, c7, c8, c9)" ".separator ;" ".import '$file' t"
fi
timed "GNU sort, text column" env LC_ALL=C sort -t ';' -k1,1 "$file"
timed "GNU sort, number column" env LC_ALL=C sort -t ';' -k2,2n "$file"
counted "grep -ci $word" grep -ci -- "$word" "$file"
counted "grep -ci $missing" grep -ci -- "$missing" "$file"
copy="$file.peers-dd"
timed "dd conv=fsync" dd if="$file" of="$copy" bs=1M conv=fsync status=none
rm -f "$copy"
