#!/usr/bin/env bash
# The cube engine beside DuckDB (one thread) on the same generated rows: for each
# figure the median of several rounds on both sides and the ratio ours / DuckDB
# (below 1: we are faster). Skips cleanly when Node or the comparison tool is missing.
#   compare-duckdb.sh BUILD_DIR [rows] [rounds]
# DUCKDB_COMPARE names the tool (default: shared/tools/duckdb-compare/run beside the checkout).
set -uo pipefail
build=${1:?build folder}
rows=${2:-1000000}
rounds=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../duckdb-tool.sh"
if ! duckdb_tool "$here"; then
    echo "cube vs DuckDB: skipped (node or the duckdb-compare tool is missing)"
    exit 0
fi
cubebench=$build/bench/cube/cubebench
cubecli=$build/bench/cube/cubecli
[ -x "$cubebench" ] && [ -x "$cubecli" ] || { echo "cube vs DuckDB: skipped (cubebench/cubecli not built)"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT   # OMBRIX_BENCH_RAW=1 prints the raw figures first

cat >"$work/q.sql" <<'EOF'
-- name: G3
SELECT count(*), sum(s) FROM (SELECT month, region, state, product, customer, item, day, seller,
  sum(S0) + sum(S1) + sum(S2) + sum(S3) s, count(*) c FROM f GROUP BY ALL);
-- name: B2
SELECT count(*), sum(a) FROM (SELECT state, month, sum(S0) a, sum(S1) b, sum(S2) c, sum(S3) d FROM f
  GROUP BY GROUPING SETS ((state, month), (state), (month), ()));
-- name: B2x
SELECT count(*), sum(a) FROM (SELECT state, product, month, sum(S0) a, sum(S1) b, sum(S2) c, sum(S3) d FROM f
  GROUP BY GROUPING SETS ((state, product, month), (state, product), (state, month), (state), (month), ()));
-- name: B4
SELECT count(*), sum(v), sum(m) FROM (SELECT var_samp(S0) v, median(S0) m FROM f
  GROUP BY GROUPING SETS ((state, product, month), (state, product), (state, month), (state), (month), ()));
EOF
cat >"$work/w.sql" <<'EOF'
-- name: B7
SELECT count(*), sum(s) FROM (SELECT lower(wide) k, sum(S0) s FROM f GROUP BY 1);
EOF
cat >"$work/cli.sql" <<'EOF'
-- name: CLI
SELECT count(*), sum(a) FROM (SELECT state, product, month, sum(S0) a, sum(S1) b, sum(S2) c, sum(S3) d FROM f
  GROUP BY GROUPING SETS ((state, product, month), (state, product), (state, month), (state), (month), ()));
EOF

"$cubebench" --rows "$rows" --repeat 1 --no-dataset --csv "$work/data.csv" --wide-csv "$work/wide.csv" >/dev/null
ours() {   # figure id -> ms of one cubebench run's table
    awk -F'|' -v id="$1" '{ gsub(/ /, "", $2) } $2 == id { gsub(/ /, "", $5); print $5 }' "$2"
}
duck() {   # query name -> median ms of a tool run's JSON line
    sed -n "s/.*\"$1\":{\"min_ms\":[0-9.]*,\"median_ms\":\([0-9.]*\).*/\1/p" "$2"
}
for r in $(seq 1 "$rounds"); do
    "$cubebench" --rows "$rows" --repeat 1 --no-dataset >"$work/ours.$r" 2>&1
    # The codes "01".."12" of month and day stay texts, as the engine holds them.
    DUCKDB_COMPARE_TYPES="month:VARCHAR,day:VARCHAR" "$tool" "$work/data.csv" "$work/q.sql" 3 >"$work/duck.$r" 2>/dev/null
    "$tool" "$work/wide.csv" "$work/w.sql" 3 >"$work/duckw.$r" 2>/dev/null
    /usr/bin/time -f "%e %M" -o "$work/cli.$r" "$cubecli" "$work/data.csv" --rows state,product --cols month \
        --sums S0,S1,S2,S3 --expand state --limit 5 >/dev/null 2>&1
    DUCKDB_COMPARE_TYPES="month:VARCHAR,day:VARCHAR" /usr/bin/time -f "%e %M" -o "$work/duckcli.$r" \
        "$tool" "$work/data.csv" "$work/cli.sql" 1 >/dev/null 2>&1
    for id in G3 B2 B2x B4 B7; do
        o=$(ours "$id" "$work/ours.$r")
        [ "$id" = B2x ] && o=$(awk -v a="$(ours B2 "$work/ours.$r")" -v b="$o" 'BEGIN { print a + b }')
        [ "$id" = B4 ] && o=$(awk -v a="$(ours B2 "$work/ours.$r")" -v b="$(ours B2x "$work/ours.$r")" -v c="$o" 'BEGIN { print a + b + c }')
        f="$work/duck.$r"; [ "$id" = B7 ] && f="$work/duckw.$r"
        echo "$id $o $(duck "$id" "$f")" >>"$work/figures"
    done
    read -r t m <"$work/cli.$r"; read -r dt dm <"$work/duckcli.$r"
    echo "CLI-time $t $dt" >>"$work/figures"
    echo "CLI-memory $m $dm" >>"$work/figures"
done
# Group by all 8 dimensions again at four times the rows (OMBRIX_BENCH_BIG_ROWS=0 skips it).
big=${OMBRIX_BENCH_BIG_ROWS:-$((rows * 4))}
if [ "$big" -gt 0 ]; then
    "$cubebench" --rows "$big" --repeat 1 --g3-only --csv "$work/big.csv" >/dev/null 2>&1
    head -3 "$work/q.sql" >"$work/big.sql"
    for r in $(seq 1 "$rounds"); do
        "$cubebench" --rows "$big" --repeat 1 --g3-only >"$work/big.$r" 2>&1
        DUCKDB_COMPARE_TYPES="month:VARCHAR,day:VARCHAR" "$tool" "$work/big.csv" "$work/big.sql" 1 >"$work/duckbig.$r" 2>/dev/null
        echo "G3-big $(ours G3 "$work/big.$r") $(duck G3 "$work/duckbig.$r")" >>"$work/figures"
    done
    rm -f "$work/big.csv"
fi
# Information beside B2 (a first, cold run): the pivot repeated in one process.
"$cubebench" --rows "$rows" --repeat 5 --no-dataset --pivot-only >"$work/warm" 2>&1
[ "${OMBRIX_BENCH_RAW:-0}" = 1 ] && cat "$work/figures"
echo "cube vs DuckDB (1 thread), $rows rows, median of $rounds rounds; ratio = ours / DuckDB"
printf '| %-10s | %-56s | %12s | %12s | %6s | %5s |\n' id what ours DuckDB ratio goal
printf '|%s|%s|%s|%s|%s|%s|\n' ------------ ---------------------------------------------------------- -------------- -------------- -------- -------
for id in G3 G3-big B2 B2x B4 B7 CLI-time CLI-memory; do
    case $id in
        G3) what="group by all 8 dimensions (ms)"; goal=0.7 ;;
        G3-big) what="group by all 8 dimensions, $big rows (ms)"; goal=0.7 ;;
        B2) what="pivot, 4 grouping sets (ms)"; goal=0.7 ;;
        B2x) what="expanded pivot, 6 grouping sets (ms, B2 + expansion)"; goal=1.0 ;;
        B4) what="variance + median on the expanded pivot (ms, cumulative)"; goal=1.0 ;;
        B7) what="text dimension of 262,144 members (ms)"; goal=1.0 ;;
        CLI-time) what="CSV to expanded pivot, whole process (s)"; goal=0.7 ;;
        CLI-memory) what="CSV to expanded pivot, peak memory (KiB)"; goal=1.0 ;;
    esac
    awk -v id="$id" -v what="$what" -v goal="$goal" '
        BEGIN { n = 0 }
        $1 == id { a[n] = $2; b[n] = $3; n++ }
        function median(v, n,   i, j, t) {
            for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
            return v[int(n / 2)]
        }
        END {
            if (!n) exit
            x = median(a, n); y = median(b, n); ratio = 0
            if (y > 0) ratio = x / y
            printf "| %-10s | %-56s | %12.1f | %12.1f | %6.2f | <=%s |\n", id, what, x, y, ratio, goal
        }' "$work/figures"
done
awk -F'|' '{ gsub(/ /, "", $2) } $2 == "B2" { gsub(/ /, "", $5); ms[n++] = $5 + 0 }
    END {
        if (n < 2) exit
        for (i = 1; i < n; i++) for (j = i + 1; j < n; j++) if (ms[j] < ms[i]) { t = ms[i]; ms[i] = ms[j]; ms[j] = t }
        printf "B2 in one process: first run %.1f ms, the %d runs after it %.1f ms (median)\n", first, n - 1, ms[1 + int((n - 1) / 2)]
    }
    $2 == "B2" && n == 1 { first = $5 + 0 }' "$work/warm"
