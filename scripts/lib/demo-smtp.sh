#!/usr/bin/env bash
# A local SMTP sink for the demo: the e-mail form offers it as its server (through
# OMBRIX_SMTP_PADRAO) and the messages land as files in <rundir>/smtp/Maildir.
# When the sink cannot start the demo goes on without it (the form then starts empty).
# The sink is servers.sh's (ombrix_smtp_sink). Sourced by scripts/demo, after
# scripts/lib/servers.sh:
#   ombrix_demo_smtp_start <rundir> ; ombrix_demo_smtp_stop

OMBRIX_DEMO_SMTP_PID=""

ombrix_demo_smtp_start() {
    local run=${1:?uso: ombrix_demo_smtp_start <pasta>} py=${OMBRIX_PY:-/usr/bin/python3} porta
    "$py" -c "import aiosmtpd" 2>/dev/null || { echo ">> receptor SMTP indisponível (python3-aiosmtpd); seguindo sem ele"; return 0; }
    # A port chosen free may be taken by another program before the sink binds it: the
    # sink then ends, and another port is tried. Ready once the sink itself listens.
    local tentativa i
    for tentativa in 1 2 3 4 5; do
        porta=$(_ombrix_free_ports 1) || return 0
        OMBRIX_PY=$py ombrix_smtp_sink "$run" "$porta"
        OMBRIX_DEMO_SMTP_PID=$!
        for i in $(seq 1 300); do
            if _ombrix_pid_listens "$OMBRIX_DEMO_SMTP_PID" "$porta"; then
                export OMBRIX_SMTP_PADRAO="127.0.0.1:$porta"
                echo ">> receptor SMTP em 127.0.0.1:$porta; mensagens em $run/smtp/Maildir"
                return 0
            fi
            _ombrix_pid_live "$OMBRIX_DEMO_SMTP_PID" || break
            sleep 0.1
        done
        grep -qi 'address already in use' "$run/smtp.log" || break
        ombrix_demo_smtp_stop
    done
    echo ">> o receptor SMTP não subiu (veja $run/smtp.log); seguindo sem ele"
    ombrix_demo_smtp_stop
    return 0
}

ombrix_demo_smtp_stop() {
    if [ -n "$OMBRIX_DEMO_SMTP_PID" ]; then
        kill "$OMBRIX_DEMO_SMTP_PID" 2>/dev/null
        wait "$OMBRIX_DEMO_SMTP_PID" 2>/dev/null || true  # ended by the kill: not a failure of the demo
        OMBRIX_DEMO_SMTP_PID=""
    fi
    unset OMBRIX_SMTP_PADRAO
}
