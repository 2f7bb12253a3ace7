# Sourced by the benchmarks' DuckDB comparisons: sets `tool` to the duckdb-compare tool
# (DUCKDB_COMPARE, or shared/tools/duckdb-compare/run beside the checkout) and returns 1
# when it or Node is missing. $1 is the folder of the calling script.
duckdb_tool() {
    tool=${DUCKDB_COMPARE:-}
    if [ -z "$tool" ]; then
        local d
        for d in "$1/../../.." "$1/../../../.."; do
            [ -x "$d/shared/tools/duckdb-compare/run" ] && tool=$(cd "$d/shared/tools/duckdb-compare" && pwd)/run && break
        done
    fi
    command -v node >/dev/null 2>&1 && [ -n "$tool" ] && [ -x "$tool" ]
}
