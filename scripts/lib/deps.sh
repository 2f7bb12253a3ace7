#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Sourced by scripts/test and scripts/demo.
OMBRIX_PACKAGES="cmake g++ make pkg-config ninja-build qt6-base-dev qt6-charts-dev libqt6opengl6-dev \
libxkbcommon-dev libqt6sql6-psql libqt6sql6-mysql libqt6sql6-ibase libqt6sql6-sqlite libqt6sql6-odbc \
qt6-translations-l10n postgresql mariadb-server mariadb-client firebird3.0-server firebird3.0-utils \
libcurl4-openssl-dev libssl-dev libpq-dev libmariadb-dev firebird-dev libxlsxwriter-dev libgmp-dev zlib1g-dev libjpeg-dev libgif-dev unixodbc tdsodbc \
fonts-dejavu-core fonts-liberation xvfb xauth poppler-utils python3-aiosmtpd python3-dbfread \
python3-openpyxl unrtf openssl tzdata sqlite3 libsqlite3-dev locales clang libclang-rt-14-dev python3-xlrd libwmf-bin emf2svg cups-daemon cups-client cups-filters printer-driver-cups-pdf libcups2-dev nodejs libreoffice-calc libreoffice-writer"

ombrix_missing_packages() {
    local missing=()
    for p in $OMBRIX_PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    echo "${missing[@]}"
}

ombrix_install_deps() {
    _ombrix_install_packages
    ombrix_install_sqlparser
}

# The SQL parser that the tests check the Oracle, SQL Server and "other" statements with
# (tests/common/analisasql.cjs): an npm package, kept in .deps/sqlparser of the checkout
# (OMBRIX_SQLPARSER_DIR elsewhere; CMake takes the same variable).
OMBRIX_SQLPARSER_PACKAGE="@guanmingchiu/sqlparser-ts@0.62.0"
ombrix_install_sqlparser() {
    local root dir
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
    dir="${OMBRIX_SQLPARSER_DIR:-$root/.deps/sqlparser}"
    [ -f "$dir/node_modules/@guanmingchiu/sqlparser-ts/package.json" ] && return 0
    if ! command -v npm >/dev/null 2>&1; then
        ${SUDO:-} apt-get install -y -qq --no-install-recommends npm
    fi
    echo ">> instalando o analisador SQL dos testes em $dir"
    mkdir -p "$dir"
    (cd "$dir" && npm install --no-audit --no-fund --no-save --prefix "$dir" "$OMBRIX_SQLPARSER_PACKAGE" >/dev/null)
}

_ombrix_install_packages() {
    local missing
    missing=$(ombrix_missing_packages)
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" != 0 ]; then
        if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
            SUDO=sudo
        else
            echo "Faltam pacotes e este script não está rodando como root." >&2
            echo "Rode como root, ou instale antes (sudo apt-get install $missing)." >&2
            exit 2
        fi
    fi
    echo ">> instalando pacotes: $missing"
    export DEBIAN_FRONTEND=noninteractive
    # Keep apt from starting the distribution's own server instances.
    if [ ! -e /usr/sbin/policy-rc.d ]; then
        printf '#!/bin/sh\nexit 101\n' | ${SUDO:-} tee /usr/sbin/policy-rc.d >/dev/null
        ${SUDO:-} chmod +x /usr/sbin/policy-rc.d
        OMBRIX_REMOVE_POLICY=1
    fi
    ${SUDO:-} apt-get update -qq
    # shellcheck disable=SC2086
    ${SUDO:-} apt-get install -y -qq --no-install-recommends $missing
    [ -n "${OMBRIX_REMOVE_POLICY:-}" ] && ${SUDO:-} rm -f /usr/sbin/policy-rc.d
    return 0
}
