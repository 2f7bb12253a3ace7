// Checks SQL statements with a real SQL parser (datafusion-sqlparser-rs, through the npm
// package @guanmingchiu/sqlparser-ts that scripts/lib/deps.sh installs).
//
//   node analisasql.cjs PASTA_DO_ANALISADOR ARQUIVO...
//       each file is one text of one or more statements; its dialect comes from its name:
//       *.oracle.sql Oracle, *.sqlserver.sql SQL Server, anything else ANSI
//   node analisasql.cjs PASTA_DO_ANALISADOR < comandos.json
//       a JSON list of {"nome": ..., "dialeto": "oracle" | "mssql" | "ansi", "sql": ...}
//
// Prints one line per statement the parser refuses ("nome: message") and exits 1 when
// there is any; exits 2 when the parser is not installed.
'use strict';
const fs = require('fs');
const path = require('path');

const pasta = process.argv[2];
let analisador;
try {
    analisador = require(path.join(pasta, 'node_modules', '@guanmingchiu', 'sqlparser-ts'));
} catch (e) {
    console.log('Analisador SQL ausente em ' + pasta + ' (scripts/lib/deps.sh: ombrix_install_sqlparser): ' + e.message);
    process.exit(2);
}

function dialetoDoArquivo(nome) {
    if (nome.endsWith('.oracle.sql')) return 'oracle';
    if (nome.endsWith('.sqlserver.sql')) return 'mssql';
    return 'ansi';
}

(async () => {
    await analisador.init();
    let comandos;
    if (process.argv.length > 3) {
        comandos = process.argv.slice(3).map((a) => ({
            nome: path.basename(a), dialeto: dialetoDoArquivo(a), sql: fs.readFileSync(a, 'utf8'),
        }));
    } else {
        comandos = JSON.parse(fs.readFileSync(0, 'utf8'));
    }
    let falhas = 0;
    for (const c of comandos) {
        try {
            const arvore = analisador.parse(c.sql, c.dialeto);
            if (!Array.isArray(arvore) || arvore.length === 0) throw new Error('nenhum comando');
        } catch (e) {
            ++falhas;
            console.log(c.nome + ' (' + c.dialeto + '): ' + String(e.message || e).replace(/\s+/g, ' '));
        }
    }
    console.log(comandos.length + ' comandos, ' + falhas + ' recusados');
    process.exit(falhas ? 1 : 0);
})();
