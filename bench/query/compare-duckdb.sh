#!/usr/bin/env bash
# The evaluator beside DuckDB (one thread): the benchmark's expression over the same
# million rows, record by record and in batches, median of several rounds on both
# sides, ratio = ours / DuckDB. Skips cleanly when Node or the comparison tool is missing.
#   compare-duckdb.sh BUILD_DIR [rounds]
set -uo pipefail
build=${1:?build folder}
rounds=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../duckdb-tool.sh"
if ! duckdb_tool "$here"; then
    echo "evaluator vs DuckDB: skipped (node or the duckdb-compare tool is missing)"
    exit 0
fi
bench=$build/bench/query/bench_evaluator
[ -x "$bench" ] || { echo "evaluator vs DuckDB: skipped (bench_evaluator not built)"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/q.sql" <<'SQL'
-- name: EV
SELECT count(*) FILTER (WHERE round(quant * preco + 3) - length(nome) * 2 + quant / 4 - (preco - 1) * 3 > 100) FROM f;
SQL
"$bench" --csv "$work/rows.csv" >/dev/null
for r in $(seq 1 "$rounds"); do
    "$bench" >"$work/ours"
    rec=$(sed -n 's/^avaliacao: \([0-9]*\) ms.*/\1/p' "$work/ours")
    bat=$(sed -n 's/^avaliacao em lotes: \([0-9]*\) ms.*/\1/p' "$work/ours")
    duck=$("$tool" "$work/rows.csv" "$work/q.sql" 3 2>/dev/null |
        sed -n 's/.*"EV":{"min_ms":[0-9.]*,"median_ms":\([0-9.]*\).*/\1/p')
    echo "record $rec $duck" >>"$work/figures"
    echo "batch $bat $duck" >>"$work/figures"
done
[ "${OMBRIX_BENCH_RAW:-0}" = 1 ] && cat "$work/figures"
echo "evaluator vs DuckDB (1 thread), 1000000 records, 10 operators and 2 calls, median of $rounds rounds"
for id in record batch; do
    awk -v id="$id" '
        $1 == id { a[n] = $2; b[n] = $3; n++ }
        function median(v, n,   i, j, t) {
            for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
            return v[int(n / 2)]
        }
        END {
            if (!n) exit
            x = median(a, n); y = median(b, n)
            printf "| %-6s | ours %8.1f ms | DuckDB %8.1f ms | ratio %5.2f | %s |\n", id, x, y, (y > 0 ? x / y : 0),
                (id == "batch" ? "goal <=1.5" : "goal <=2")
        }' "$work/figures"
done
