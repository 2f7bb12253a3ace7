# Runs every benchmark program of a build (build/bench/*/bench_*) and prints its figures.
# Benchmarks measure; they do not decide whether a run passes: a program that misses one
# of its limits is reported, never fatal. Needs the servers' environment for the
# benchmarks that read a database.
# The rows "| figure | ours | reference | ratio | goal |" that the programs print are
# gathered and printed again together once they have all run.
ombrix_run_benches() {
    local build=$1 b name rc figuras
    figuras=$(mktemp)
    for b in "$build"/bench/*/bench_* "$build"/bench/*/*bench; do
        [ -x "$b" ] && [ -f "$b" ] || continue
        name=$(basename "$b")
        echo ">> benchmark $name"
        # The callers run with errexit and pipefail: a missed limit must not end the run.
        rc=0
        timeout 600 "$b" | tee -a "$figuras" || rc=${PIPESTATUS[0]}
        [ "$rc" = 0 ] || echo ">> benchmark $name: terminou com código $rc (limite não atingido ou erro)"
    done
    echo ">> figuras de desempenho (nosso tempo, referência, razão e meta)"
    echo "| figure | ours | reference | ratio | goal |"
    echo "|---|---:|---:|---:|---|"
    grep -E '^\| .* \| .*× \| ' "$figuras" | grep -v '^| figure |' || true
    rm -f "$figuras"
    # The cube engine and the evaluator beside DuckDB; skipped without Node.
    local here
    here=$(dirname "${BASH_SOURCE[0]}")/../../bench
    echo ">> benchmark cube vs DuckDB"
    timeout 1800 "$here/cube/compare-duckdb.sh" "$build" || true
    echo ">> benchmark evaluator vs DuckDB"
    timeout 600 "$here/query/compare-duckdb.sh" "$build" || true
}
