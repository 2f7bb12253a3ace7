# Throwaway database servers for the tests and the demo.
# Sourced by scripts/test and scripts/demo:
#
#   source scripts/lib/servers.sh
#   trap ombrix_stop_servers EXIT
#   ombrix_start_servers <rundir> [pg] [my] [fb] [smtp]
#
# Starts PostgreSQL 15, MariaDB 10.11, Firebird 3 and an SMTP sink on free
# ports of 127.0.0.1, owned by this shell (no systemd), loads the sample
# database (sample/) into each server and exports the environment that
# tests/common/testdb.h reads. Each server holds the sample twice: the newer
# password generation (OX_USU.CSENHA) in OMBRIX_{PG,MY,FB}_DB and the older
# one (OX_USU.SENHA) in OMBRIX_{PG,MY,FB}_DB_A. <rundir>/env.sh repeats the
# exports for another shell. Without server names (or with
# OMBRIX_SERVERS="pg my fb smtp") everything starts; the demo passes "pg".
# ombrix_stop_servers stops what was started, by the process ids recorded in
# <rundir>/*.pid.
#
# Accounts (the same on every server; see sample/README.md):
#   OMBRIX / ombrix     owner of the sample schema (OMBRIX_DB_USER)
#   SYSDBA / masterkey  administrator (OMBRIX_DBA_USER)
# Override the passwords with OMBRIX_DB_PASSWORD / OMBRIX_DBA_PASSWORD.
#
# As root, PostgreSQL runs as user postgres and MariaDB as user mysql (their
# data folders belong to them); as another user every server runs as that user.

OMBRIX_SERVERS_LIB_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
OMBRIX_ROOT_DIR="$(cd "$OMBRIX_SERVERS_LIB_DIR/../.." && pwd)"
OMBRIX_PG_BIN="${OMBRIX_PG_BIN:-/usr/lib/postgresql/15/bin}"
OMBRIX_FB_LIB="${OMBRIX_FB_LIB:-/usr/lib/x86_64-linux-gnu/firebird/3.0}"
OMBRIX_PY="${OMBRIX_PY:-/usr/bin/python3}"

_ombrix_say() { echo ">> $*"; }
_ombrix_err() { echo "ERRO: $*" >&2; }

# Free TCP ports on 127.0.0.1, all different, one per line.
_ombrix_free_ports() {
    "$OMBRIX_PY" - "$1" <<'EOF'
import socket, sys
socks = []
for _ in range(int(sys.argv[1])):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    socks.append(s)
for s in socks:
    print(s.getsockname()[1])
    s.close()
EOF
}

# Runs a command as the service user when we are root, else as ourselves.
_ombrix_as() {
    local user=$1; shift
    if [ "$(id -u)" = 0 ]; then
        runuser -u "$user" -- "$@"
    else
        "$@"
    fi
}

# Waits (at most 30 s) until "$@" succeeds while the process of <pidfile>
# lives; otherwise shows <log> and fails.
_ombrix_wait_ready() {
    local pidfile=$1 what=$2 log=$3 i
    shift 3
    for i in $(seq 300); do
        "$@" >/dev/null 2>&1 && return 0
        _ombrix_pid_live "$(cat "$pidfile")" || break
        sleep 0.1
    done
    _ombrix_err "$what não respondeu:"
    cat "$log" >&2
    return 1
}

_ombrix_port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# True when the process <pid> itself listens on TCP port <port>: not merely some program
# (another test's server may have taken the port between its choice and the bind).
_ombrix_pid_listens() {
    local pid=$1 inode
    inode=$(awk -v p=":$(printf '%04X' "$2")" '$2 ~ p"$" && $4 == "0A" { print $10; exit }' /proc/net/tcp)
    [ -n "$inode" ] && [ "$inode" != 0 ] && ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF "socket:[$inode]"
}

# A folder the service user owns (mode 0700), holding the server's data and
# socket. It goes under /tmp, with a symbolic link in its place, when the
# service user cannot traverse the parents (root running the server as
# postgres or mysql), or when the path is too long for a socket name or holds
# blanks (the servers' command lines take it unquoted).
_ombrix_service_dir() {
    local user=$1 dir=$2 away=0
    mkdir -p "$(dirname "$dir")"
    if [ ${#dir} -gt 80 ] || [[ $dir =~ [[:space:]] ]]; then
        away=1
    elif [ "$(id -u)" = 0 ] && ! runuser -u "$user" -- test -x "$(dirname "$dir")"; then
        away=1
    fi
    if [ $away = 1 ]; then
        local tmp
        tmp=$(mktemp -d "/tmp/ombrix-$user.XXXXXX") || return 1
        ln -sfn "$tmp" "$dir"
        dir=$tmp
    else
        mkdir -p "$dir"
    fi
    if [ "$(id -u)" = 0 ]; then
        chown "$user:" "$dir"
    fi
    chmod 700 "$dir"
}

_ombrix_check_tools() {
    local missing=() want=" $* "
    [[ $want == *" pg "* ]] && { [ -x "$OMBRIX_PG_BIN/initdb" ] && command -v psql >/dev/null || missing+=(postgresql); }
    [[ $want == *" my "* ]] && { command -v mariadbd >/dev/null && command -v mariadb-install-db >/dev/null || missing+=(mariadb-server); }
    [[ $want == *" my "* ]] && { command -v mariadb >/dev/null || missing+=(mariadb-client); }
    [[ $want == *" fb "* ]] && { [ -x /usr/sbin/firebird ] && [ -d "$OMBRIX_FB_LIB/plugins" ] || missing+=(firebird3.0-server); }
    [[ $want == *" fb "* ]] && { command -v isql-fb >/dev/null && command -v gfix >/dev/null || missing+=(firebird3.0-utils); }
    [[ $want == *" smtp "* ]] && { "$OMBRIX_PY" -c "import aiosmtpd" 2>/dev/null || missing+=(python3-aiosmtpd); }
    "$OMBRIX_PY" -c "pass" 2>/dev/null || missing+=(python3)
    if [ ${#missing[@]} -gt 0 ]; then
        _ombrix_err "faltam pacotes para os servidores de teste: ${missing[*]}"
        _ombrix_err "instale-os como root: apt-get install --no-install-recommends ${missing[*]}"
        return 1
    fi
    if [ "$(id -u)" = 0 ]; then
        [[ $want == *" pg "* ]] && ! id postgres >/dev/null 2>&1 && { _ombrix_err "usuário do sistema 'postgres' não existe (pacote postgresql)"; return 1; }
        [[ $want == *" my "* ]] && ! id mysql >/dev/null 2>&1 && { _ombrix_err "usuário do sistema 'mysql' não existe (pacote mariadb-server)"; return 1; }
    fi
    return 0
}

# True while the process <pid> runs. A process that has ended but that its parent
# has not reaped yet (a zombie, state Z) no longer runs: it holds no port, file or
# memory, although "kill -0" still finds it.
_ombrix_pid_live() {
    local stat
    { read -r stat < "/proc/$1/stat"; } 2>/dev/null || return 1
    stat=${stat##*) }
    [ -n "$stat" ] && [ "${stat:0:1}" != Z ] && [ "${stat:0:1}" != X ]
}

# Waits (at most <tenths> tenths of a second by the clock, however slowly the loop
# runs) while "<test> <pid>" holds for one of the given processes; false when some
# still does.
_ombrix_wait_pids() {
    local tenths=$1 test=$2 pid busy end
    shift 2
    end=$(( ${EPOCHREALTIME//[.,]/} / 100000 + tenths ))
    while :; do
        busy=0
        for pid in "$@"; do "$test" "$pid" && { busy=1; break; }; done
        [ $busy = 0 ] && return 0
        [ $(( ${EPOCHREALTIME//[.,]/} / 100000 )) -ge "$end" ] && return 1
        sleep 0.1
    done
}

_ombrix_pid_exists() { [ -e "/proc/$1" ]; }

# Stops the processes recorded in <dir>/*.pid: all are signalled first, then
# waited for until they have ended (at most 30 s, then killed and waited for
# again). A server whose starting shell is gone belongs to the system's first
# process, which may reap it only later: the stop gives that a few seconds, and
# an ended process that is still unreaped after them counts as stopped.
_ombrix_stop_recorded() {
    local dir=$1 f pid pids=()
    for f in "$dir"/*.pid; do
        [ -f "$f" ] || continue
        pid=$(head -n1 "$f" 2>/dev/null)
        rm -f "$f"
        [[ $pid =~ ^[0-9]+$ ]] && _ombrix_pid_live "$pid" || continue
        # A recorded id may have been reused since: only our own programs.
        local comm want
        comm=$(cat "/proc/$pid/comm" 2>/dev/null)
        case $(basename "$f") in
            pg.pid) want=postgres ;; my.pid) want=mariadbd ;; fb.pid) want=firebird ;; *) want=python3 ;;
        esac
        [ "$comm" = "$want" ] || continue
        # SIGINT is PostgreSQL's fast shutdown; the others end on SIGTERM.
        case $(basename "$f") in
            pg.pid) kill -INT "$pid" 2>/dev/null ;;
            *) kill -TERM "$pid" 2>/dev/null ;;
        esac
        pids+=("$pid")
    done
    [ ${#pids[@]} = 0 ] && return 0
    if ! _ombrix_wait_pids 300 _ombrix_pid_live "${pids[@]}"; then
        for pid in "${pids[@]}"; do _ombrix_pid_live "$pid" && kill -KILL "$pid" 2>/dev/null; done
        _ombrix_wait_pids 100 _ombrix_pid_live "${pids[@]}" ||
            _ombrix_err "processo que não terminou: ${pids[*]}"
    fi
    _ombrix_wait_pids 30 _ombrix_pid_exists "${pids[@]}"
    return 0
}

# ---------------------------------------------------------------- PostgreSQL
_ombrix_pg_start() {
    local run=$1 port=$2 dir="$1/pg"
    _ombrix_service_dir postgres "$dir" || return 1
    dir=$(readlink -f "$dir")
    local pw="$dir/pwfile"
    printf '%s\n' "$OMBRIX_DBA_PASSWORD" > "$pw"
    [ "$(id -u)" = 0 ] && chown postgres: "$pw"
    chmod 600 "$pw"
    # The bootstrap superuser is "postgres", reachable only through the
    # private socket folder; TCP logins need a password.
    _ombrix_as postgres "$OMBRIX_PG_BIN/initdb" -D "$dir/data" -U postgres --pwfile="$pw" \
        --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 --no-sync \
        >"$run/pg-initdb.log" 2>&1 || { cat "$run/pg-initdb.log" >&2; return 1; }
    rm -f "$pw"
    _ombrix_as postgres "$OMBRIX_PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
        start >"$run/pg-start.log" 2>&1 || { cat "$run/pg-start.log" "$dir/server.log" >&2; return 1; }
    head -n1 "$dir/data/postmaster.pid" > "$run/pg.pid"
    echo "$dir" > "$run/pg.sock"
}

_ombrix_psql() { # <run> <port> <db> <user> [psql args...]
    local run=$1 port=$2 db=$3 user=$4; shift 4
    _ombrix_as postgres psql -X -q -v ON_ERROR_STOP=1 -h "$(cat "$run/pg.sock")" -p "$port" -d "$db" -U "$user" "$@"
}

_ombrix_pg_load() {
    local run=$1 port=$2 u=$OMBRIX_DB_USER d=$OMBRIX_DBA_USER
    local esc_u=${OMBRIX_DB_PASSWORD//\'/\'\'} esc_d=${OMBRIX_DBA_PASSWORD//\'/\'\'}
    _ombrix_psql "$run" "$port" postgres postgres <<EOF || return 1
CREATE ROLE "$u" LOGIN PASSWORD '$esc_u';
CREATE ROLE "$d" LOGIN SUPERUSER PASSWORD '$esc_d';
CREATE DATABASE $OMBRIX_SAMPLE_DB OWNER "$u" ENCODING 'UTF8' TEMPLATE template0;
CREATE DATABASE ${OMBRIX_SAMPLE_DB}_a OWNER "$u" ENCODING 'UTF8' TEMPLATE template0;
EOF
    local db gen
    for db in "$OMBRIX_SAMPLE_DB:B" "${OMBRIX_SAMPLE_DB}_a:A"; do
        gen=${db#*:}; db=${db%:*}
        # The extension needs a superuser; the rest belongs to the schema owner.
        _ombrix_psql "$run" "$port" "$db" postgres <<EOF || return 1
CREATE EXTENSION IF NOT EXISTS tablefunc SCHEMA public;
CREATE SCHEMA $OMBRIX_SAMPLE_SCHEMA AUTHORIZATION "$u";
ALTER DATABASE $db SET search_path = $OMBRIX_SAMPLE_SCHEMA, public;
EOF
        _ombrix_sample_sql postgresql "$gen" > "$run/pg-$db.sql" || return 1
        # Through standard input: the run folder may be closed to user postgres.
        _ombrix_psql "$run" "$port" "$db" "$u" <"$run/pg-$db.sql" >"$run/pg-$db.log" 2>&1 \
            || { _ombrix_err "PostgreSQL: falha ao carregar o banco de exemplo $db:"; cat "$run/pg-$db.log" >&2; return 1; }
    done
}

# ------------------------------------------------------------------- MariaDB
_ombrix_my_start() {
    local run=$1 port=$2 dir="$1/my"
    _ombrix_service_dir mysql "$dir" || return 1
    dir=$(readlink -f "$dir")
    # As root the server runs as user mysql; otherwise as ourselves, and the
    # socket login as "root" is granted to our own user name.
    local user=(--user=mysql) auth=()
    if [ "$(id -u)" != 0 ]; then
        user=()
        auth=(--auth-root-socket-user="$(id -un)")
    fi
    # A temporary folder of its own: servers of several test runs on one machine never
    # share (and so never remove) each other's temporary tables.
    mkdir -p "$dir/tmp"
    [ "$(id -u)" = 0 ] && chown mysql: "$dir/tmp"
    mariadb-install-db --no-defaults "${user[@]}" --datadir="$dir/data" --tmpdir="$dir/tmp" \
        --auth-root-authentication-method=socket "${auth[@]}" --skip-test-db \
        --lower-case-table-names=1 >"$run/my-install.log" 2>&1 \
        || { cat "$run/my-install.log" >&2; return 1; }
    mariadbd --no-defaults "${user[@]}" --datadir="$dir/data" --tmpdir="$dir/tmp" --socket="$dir/my.sock" \
        --port="$port" --bind-address=127.0.0.1 --lower-case-table-names=1 \
        --pid-file="$dir/my.pid" --log-error="$dir/error.log" --skip-name-resolve \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
        --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 --skip-log-bin \
        </dev/null >"$run/my-server.log" 2>&1 &
    echo $! > "$run/my.pid"
    echo "$dir/my.sock" > "$run/my.sock"
    _ombrix_wait_ready "$run/my.pid" MariaDB "$dir/error.log" \
        mariadb --no-defaults -S "$dir/my.sock" -u"$(_ombrix_my_admin)" -e "SELECT 1"
}

# The administrator reached through the socket: root, or our own user name
# when we are not root (see --auth-root-socket-user above).
_ombrix_my_admin() { if [ "$(id -u)" = 0 ]; then echo root; else id -un; fi; }
_ombrix_mysql_root() { mariadb --no-defaults -S "$(cat "$1/my.sock")" -u"$(_ombrix_my_admin)" "${@:2}"; }

_ombrix_my_load() {
    local run=$1 port=$2 u=$OMBRIX_DB_USER d=$OMBRIX_DBA_USER
    local esc_u=${OMBRIX_DB_PASSWORD//\\/\\\\} esc_d=${OMBRIX_DBA_PASSWORD//\\/\\\\}
    esc_u=${esc_u//\'/\'\'}; esc_d=${esc_d//\'/\'\'}
    _ombrix_mysql_root "$run" <<EOF || return 1
CREATE DATABASE $OMBRIX_SAMPLE_DB CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
CREATE DATABASE ${OMBRIX_SAMPLE_DB}_a CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
CREATE USER '$u'@'127.0.0.1' IDENTIFIED BY '$esc_u';
CREATE USER '$u'@'localhost' IDENTIFIED BY '$esc_u';
GRANT ALL PRIVILEGES ON \`${OMBRIX_SAMPLE_DB}%\`.* TO '$u'@'127.0.0.1';
GRANT ALL PRIVILEGES ON \`${OMBRIX_SAMPLE_DB}%\`.* TO '$u'@'localhost';
CREATE USER '$d'@'127.0.0.1' IDENTIFIED BY '$esc_d';
CREATE USER '$d'@'localhost' IDENTIFIED BY '$esc_d';
GRANT ALL PRIVILEGES ON *.* TO '$d'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO '$d'@'localhost' WITH GRANT OPTION;
EOF
    local db gen
    for db in "$OMBRIX_SAMPLE_DB:B" "${OMBRIX_SAMPLE_DB}_a:A"; do
        gen=${db#*:}; db=${db%:*}
        _ombrix_sample_sql mariadb "$gen" > "$run/my-$db.sql" || return 1
        MYSQL_PWD="$OMBRIX_DB_PASSWORD" mariadb --no-defaults -h 127.0.0.1 -P "$port" -u "$u" \
            --default-character-set=utf8mb4 "$db" < "$run/my-$db.sql" >"$run/my-$db.log" 2>&1 \
            || { _ombrix_err "MariaDB: falha ao carregar o banco de exemplo $db:"; cat "$run/my-$db.log" >&2; return 1; }
    done
}

# ------------------------------------------------------------------ Firebird
# The server gets a private root folder: its own firebird.conf (port, security
# database, IPC name) beside links to the installed plugins and messages.
_ombrix_fb_env() {
    local dir=$1
    export FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock" FIREBIRD_TMP="$dir/tmp"
}

_ombrix_fb_start() {
    local run=$1 port=$2 dir="$1/fb"
    mkdir -p "$dir/root" "$dir/lock" "$dir/tmp"
    chmod 700 "$dir"
    dir=$(readlink -f "$dir")
    local f
    for f in plugins intl UDF firebird.msg plugins.conf fbtrace.conf; do
        [ -e "$OMBRIX_FB_LIB/$f" ] && ln -sfn "$OMBRIX_FB_LIB/$f" "$dir/root/$f"
    done
    : > "$dir/root/databases.conf"
    cat > "$dir/root/firebird.conf" <<EOF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security3.fdb
IpcName = ombrix_fb_$port
ServerMode = Super
AuthServer = Srp
AuthClient = Srp
UserManager = Srp
WireCrypt = Enabled
DefaultDbCachePages = 256
EOF
    local esc_u=${OMBRIX_DB_PASSWORD//\'/\'\'} esc_d=${OMBRIX_DBA_PASSWORD//\'/\'\'}
    (
        _ombrix_fb_env "$dir"
        isql-fb -q -b -user SYSDBA >"$run/fb-security.log" 2>&1 <<EOF
CREATE DATABASE '$dir/security3.fdb';
CREATE USER SYSDBA PASSWORD '$esc_d' USING PLUGIN Srp;
CREATE USER $OMBRIX_DB_USER PASSWORD '$esc_u' USING PLUGIN Srp;
GRANT CREATE DATABASE TO USER $OMBRIX_DB_USER;
COMMIT;
EOF
    ) || { cat "$run/fb-security.log" >&2; return 1; }
    (
        _ombrix_fb_env "$dir"
        exec /usr/sbin/firebird </dev/null >"$run/fb-server.log" 2>&1
    ) &
    echo $! > "$run/fb.pid"
    echo "$dir" > "$run/fb.dir"
    _ombrix_wait_ready "$run/fb.pid" Firebird "$run/fb-server.log" _ombrix_pid_listens "$(cat "$run/fb.pid")" "$port"
}

_ombrix_fb_load() {
    local run=$1 port=$2 dir
    dir=$(cat "$run/fb.dir")
    local esc_u=${OMBRIX_DB_PASSWORD//\'/\'\'}
    local db gen path
    for db in "$OMBRIX_SAMPLE_DB:B" "${OMBRIX_SAMPLE_DB}_a:A"; do
        gen=${db#*:}; db=${db%:*}
        path="$dir/$db.fdb"
        _ombrix_sample_sql firebird "$gen" > "$run/fb-$db.sql" || return 1
        # Only the client library's default settings are needed here. Writes
        # are not forced to disk: a throwaway database, loaded ten times faster.
        (
            unset FIREBIRD FIREBIRD_LOCK FIREBIRD_TMP
            echo "CREATE DATABASE '127.0.0.1/$port:$path' USER '$OMBRIX_DB_USER' PASSWORD '$esc_u' PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8;" \
                | isql-fb -q -b &&
            gfix -write async -user "$OMBRIX_DB_USER" -password "$OMBRIX_DB_PASSWORD" "127.0.0.1/$port:$path" &&
            isql-fb -q -b -ch UTF8 -user "$OMBRIX_DB_USER" -password "$OMBRIX_DB_PASSWORD" \
                -i "$run/fb-$db.sql" "127.0.0.1/$port:$path"
        ) >"$run/fb-$db.log" 2>&1 \
            || { _ombrix_err "Firebird: falha ao carregar o banco de exemplo $db:"; cat "$run/fb-$db.log" >&2; return 1; }
        echo "$path" > "$run/fb-$db.path"
    done
}

# ---------------------------------------------------------------- SMTP sink
# The one SMTP sink, for the test servers and the demo (scripts/lib/demo-smtp.sh):
# aiosmtpd's Maildir handler on 127.0.0.1:<port>, each message a file in <run>/smtp/Maildir.
# The Maildir gets its cur, new and tmp first: without them the handler drops the
# connection. Started in the background; its pid is in $! on return.
ombrix_smtp_sink() {
    local run=$1 port=$2
    mkdir -p "$run/smtp/Maildir/cur" "$run/smtp/Maildir/new" "$run/smtp/Maildir/tmp"
    "${OMBRIX_PY:-/usr/bin/python3}" -m aiosmtpd -n -l "127.0.0.1:$port" -c aiosmtpd.handlers.Mailbox \
        "$run/smtp/Maildir" </dev/null >"$run/smtp.log" 2>&1 &
}

_ombrix_smtp_start() {
    local run=$1 port=$2
    ombrix_smtp_sink "$run" "$port"
    echo $! > "$run/smtp.pid"
    _ombrix_wait_ready "$run/smtp.pid" "O receptor SMTP" "$run/smtp.log" _ombrix_pid_listens "$(cat "$run/smtp.pid")" "$port"
}

# The sample database for one server and one password generation (A: SENHA,
# B: CSENHA), schema and data, on standard output.
_ombrix_sample_sql() {
    "$OMBRIX_PY" "$OMBRIX_ROOT_DIR/sample/build_sql.py" --server "$1" --generation "$2"
}

# Undoes a start that failed: its process stopped, its folder gone.
_ombrix_undo_start() {
    local name=$1 run=$2 aside
    aside=$(mktemp -d "$run/.parada.XXXXXX") || return 1
    [ -f "$run/$name.pid" ] && mv "$run/$name.pid" "$aside/"
    _ombrix_stop_recorded "$aside"
    rm -rf "$aside"
    if [ -L "$run/$name" ]; then
        local target
        target=$(readlink -f "$run/$name")
        case $target in /tmp/ombrix-postgres.*|/tmp/ombrix-mysql.*) rm -rf "$target" ;; esac
        rm -f "$run/$name"
    elif [ "$name" != smtp ]; then
        rm -rf "${run:?}/$name"
    fi
}

# One server: start and load; the outcome goes to <run>/<name>.status, the port it
# listens on to <run>/<name>.port. A port chosen free can be taken by another program
# before the server binds it: the start is then undone and tried on another port.
_ombrix_bring_up() {
    local name=$1 run=$2 port=$3 t0=$SECONDS rc=1 try
    for try in 1 2 3 4 5; do
        # Inside "if" the caller's errexit stays off: each step reports itself.
        if case $name in
                pg) _ombrix_pg_start "$run" "$port" ;;
                my) _ombrix_my_start "$run" "$port" ;;
                fb) _ombrix_fb_start "$run" "$port" ;;
                smtp) _ombrix_smtp_start "$run" "$port" ;;
            esac >"$run/$name.out" 2>&1
        then
            rc=0
            break
        fi
        grep -qiE 'address already in use|errno = 98|error: 98' "$run/$name.out" || break
        _ombrix_undo_start "$name" "$run"
        port=$(_ombrix_free_ports 1)
    done
    if [ $rc = 0 ] && ! case $name in
            pg) _ombrix_pg_load "$run" "$port" ;;
            my) _ombrix_my_load "$run" "$port" ;;
            fb) _ombrix_fb_load "$run" "$port" ;;
        esac >>"$run/$name.out" 2>&1
    then
        rc=1
    fi
    echo "$port" > "$run/$name.port"
    echo "$rc $((SECONDS - t0))" > "$run/$name.status"
    return $rc
}

# Removes the data folders that had to live under /tmp (see
# _ombrix_service_dir) and the links that stood for them.
_ombrix_remove_moved() {
    local run=$1 sub target
    for sub in pg my; do
        [ -L "$run/$sub" ] || continue
        target=$(readlink -f "$run/$sub")
        case $target in /tmp/ombrix-postgres.*|/tmp/ombrix-mysql.*) rm -rf "$target" ;; esac
        rm -f "$run/$sub"
    done
}

ombrix_start_servers() {
    local run=${1:?uso: ombrix_start_servers <pasta> [pg] [my] [fb] [smtp]}
    shift
    local want=("$@")
    [ ${#want[@]} -eq 0 ] && read -r -a want <<< "${OMBRIX_SERVERS:-pg my fb smtp}"
    local s
    for s in "${want[@]}"; do
        case $s in pg|my|fb|smtp) ;; *) _ombrix_err "servidor desconhecido: $s (use pg, my, fb, smtp)"; return 2 ;; esac
    done
    _ombrix_check_tools "${want[@]}" || return 2

    : "${OMBRIX_DB_USER:=OMBRIX}" "${OMBRIX_DB_PASSWORD:=ombrix}"
    : "${OMBRIX_DBA_USER:=SYSDBA}" "${OMBRIX_DBA_PASSWORD:=masterkey}"
    : "${OMBRIX_SAMPLE_DB:=ombrix}" "${OMBRIX_SAMPLE_SCHEMA:=ombrix}"
    export OMBRIX_DB_USER OMBRIX_DB_PASSWORD OMBRIX_DBA_USER OMBRIX_DBA_PASSWORD

    mkdir -p "$run" || return 1
    run=$(cd "$run" && pwd)
    # Leftovers of an earlier run in the same folder.
    _ombrix_stop_recorded "$run"
    _ombrix_remove_moved "$run"
    local sub
    for sub in pg my fb smtp; do
        rm -rf "${run:?}/$sub"
    done
    rm -f "$run"/*.status "$run"/*.port "$run"/*.out "$run"/*.log "$run"/*.sql "$run"/*.sock "$run"/*.dir "$run"/*.path
    chmod 755 "$run"
    OMBRIX_RUN_DIR=$run
    export OMBRIX_RUN_DIR

    local ports
    mapfile -t ports < <(_ombrix_free_ports 4)
    local -A port=([pg]=${ports[0]} [my]=${ports[1]} [fb]=${ports[2]} [smtp]=${ports[3]})

    _ombrix_say "iniciando servidores de teste em $run: ${want[*]}"
    local pids=() t0=$SECONDS
    for s in "${want[@]}"; do
        _ombrix_bring_up "$s" "$run" "${port[$s]}" &
        pids+=($!)
    done
    local failed=0 p
    for p in "${pids[@]}"; do wait "$p" || failed=1; done

    for s in "${want[@]}"; do
        local st
        st=$(cat "$run/$s.status" 2>/dev/null || echo "1 ?")
        if [ "${st%% *}" != 0 ]; then
            _ombrix_err "servidor '$s' não iniciou ou o banco de exemplo não carregou:"
            cat "$run/$s.out" >&2
        fi
    done
    if [ $failed != 0 ]; then
        return 1
    fi

    # The ports the servers got (another one where the first choice was taken meanwhile).
    for s in "${want[@]}"; do
        port[$s]=$(cat "$run/$s.port")
    done
    for s in "${want[@]}"; do
        case $s in
            pg) export OMBRIX_PG_PORT=${port[pg]} OMBRIX_PG_DB=$OMBRIX_SAMPLE_DB OMBRIX_PG_DB_A=${OMBRIX_SAMPLE_DB}_a ;;
            my) export OMBRIX_MY_PORT=${port[my]} OMBRIX_MY_DB=$OMBRIX_SAMPLE_DB OMBRIX_MY_DB_A=${OMBRIX_SAMPLE_DB}_a ;;
            fb) export OMBRIX_FB_PORT=${port[fb]} OMBRIX_FB_DB="$(cat "$run/fb-$OMBRIX_SAMPLE_DB.path")" \
                       OMBRIX_FB_DB_A="$(cat "$run/fb-${OMBRIX_SAMPLE_DB}_a.path")" ;;
            smtp) export OMBRIX_SMTP_PORT=${port[smtp]} OMBRIX_SMTP_MAILDIR="$run/smtp/Maildir" ;;
        esac
    done
    # Everything a shell needs to reach the servers again.
    env | grep -E '^OMBRIX_(PG|MY|FB|SMTP|DB|DBA|RUN)_' | sed 's/^/export /' > "$run/env.sh"
    chmod 600 "$run/env.sh"
    _ombrix_say "servidores prontos em $((SECONDS - t0)) s:$(for s in "${want[@]}"; do printf ' %s=%s' "$s" "${port[$s]}"; done)"
    return 0
}

# Sets the company's public file folder (OX_CFG.PATH_ARQUIVOS, blank in the sample) in
# both sample databases of each running server named (default: those started), e.g.
#   ombrix_set_public_folder "$PWD/Publico" my
# Needs the environment of ombrix_start_servers (or its env.sh).
ombrix_set_public_folder() {
    local folder=${1:?uso: ombrix_set_public_folder <pasta> [pg] [my] [fb]}
    shift
    local want=("$@") s db failed=0
    [ ${#want[@]} -eq 0 ] && want=(pg my fb)
    local esc=${folder//\'/\'\'}
    for s in "${want[@]}"; do
        case $s in
            pg) [ -n "${OMBRIX_PG_PORT:-}" ] || continue
                for db in "$OMBRIX_PG_DB" "$OMBRIX_PG_DB_A"; do
                    psql -q -h "$OMBRIX_RUN_DIR/pg" -p "$OMBRIX_PG_PORT" -U postgres -d "$db" \
                        -c "UPDATE ${OMBRIX_SAMPLE_SCHEMA:-ombrix}.OX_CFG SET PATH_ARQUIVOS = '$esc'" >/dev/null || failed=1
                done ;;
            my) [ -n "${OMBRIX_MY_PORT:-}" ] || continue
                local escmy=${esc//\\/\\\\}
                for db in "$OMBRIX_MY_DB" "$OMBRIX_MY_DB_A"; do
                    MYSQL_PWD="$OMBRIX_DB_PASSWORD" mariadb --no-defaults -h 127.0.0.1 -P "$OMBRIX_MY_PORT" \
                        -u "$OMBRIX_DB_USER" "$db" -e "UPDATE OX_CFG SET PATH_ARQUIVOS = '$escmy'" || failed=1
                done ;;
            fb) [ -n "${OMBRIX_FB_PORT:-}" ] || continue
                for db in "$OMBRIX_FB_DB" "$OMBRIX_FB_DB_A"; do
                    ( unset FIREBIRD FIREBIRD_LOCK FIREBIRD_TMP
                      printf "UPDATE OX_CFG SET PATH_ARQUIVOS = '%s';\nCOMMIT;\n" "$esc" |
                          isql-fb -q -b -ch UTF8 -user "$OMBRIX_DB_USER" -password "$OMBRIX_DB_PASSWORD" \
                              "127.0.0.1/$OMBRIX_FB_PORT:$db" ) >/dev/null || failed=1
                done ;;
        esac
    done
    return $failed
}

ombrix_stop_servers() {
    local run=${1:-${OMBRIX_RUN_DIR:-}}
    [ -n "$run" ] && [ -d "$run" ] || return 0
    _ombrix_stop_recorded "$run"
    _ombrix_remove_moved "$run"
    unset OMBRIX_PG_PORT OMBRIX_MY_PORT OMBRIX_FB_PORT OMBRIX_SMTP_PORT
    return 0
}
