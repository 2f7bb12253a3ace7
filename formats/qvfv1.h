#pragma once
// The sequential version-1 format: a read-only text format of numbered records
// ("NN;field;field..."), lines ending in CR LF, record 00 first and record 99 (the file
// size) last. LeiaFormatoV1 checks its integrity and reads it into FormatoV1; applying it
// to the workstation is the caller's step. A refused or malformed file gives an error
// text and leaves the output untouched.
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

// The font of a font text "name;size;styles;colour" (record 73).
struct FonteFormato {
    QString nome;
    int tamanho = 0;
    bool negrito = false;
    bool italico = false;
    bool sublinhado = false;
    bool tachado = false;
    int cor = 0; // Windows colour value
    QFont fonte() const;
};

// Reads a font text. Size and colour are strict integers: raises ombrix::ErroConversao when
// they are not, or when the text has fewer than four fields.
FonteFormato ObtemFonteTexto(const QString &texto);

struct ColunaVirtualV1 {
    QString nome;
    QString descricao;
    QString expressao;
    int alinhamento = 1;
    int decimais = 0;
    QString linha; // the whole record
};

struct ColunaTabelaV1 {
    QString tabela;
    QString campo;
    bool descendente = false; // order columns only
};

struct FormatoV1 {
    QStringList linhas;   // the whole file; the panel builders read records 20 to 60 from it
    int versao = 0;       // record 00
    QStringList tabelas;  // record 10: query sources, in file order
    int paginaDestino = -1; // 2 (edit) or 14 (run) once a source was added
    QList<ColunaVirtualV1> virtuais;   // 21
    QStringList regras;                // 22: the rest of each line
    std::optional<QString> inicioBusca; // 35 (trimmed)
    std::optional<QString> chavesSAC;   // 37
    QList<ColunaTabelaV1> ordem;        // 40
    QList<ColunaTabelaV1> sinteze;      // 50
    std::optional<int> mostraProporcao; // 51
    std::optional<bool> buscaPorRegra;  // 55
    QList<ColunaTabelaV1> abc;          // 60
    // 61, 62, 63: the texts as written (a decimal comma); read as every door reads a band
    // (TAbcAnalise::Faixa).
    std::optional<QString> faixaA, faixaB, faixaC;
    std::optional<std::array<bool, 4>> filtrosABC; // 64: A, B, C, order by ABC
    std::optional<QString> colunaABC;   // 65
    std::optional<int> ranking;         // 66
    std::optional<int> valorRanking;    // 67
    std::optional<QString> orientacao, colunas, titulo, papel; // 70
    std::optional<QString> posicaoTitulo, posicaoTotal;        // 71
    std::optional<QString> totalizarAte;                       // 72
    std::optional<bool> percentual;                            // 72
    std::optional<FonteFormato> fonte;                         // 73
    std::optional<int> corQuebra;                              // 74
    QStringList ordemColunas;           // 81
    QStringList largurasColunas;        // 85
    QStringList sumariosVisiveis;       // 92 (version 1 and above)
    std::optional<QString> largurasCubo;       // 95
    std::optional<QString> colunasCuboAbertas; // 96
    std::optional<QString> linhasCuboAbertas;  // 97
    QStringList sumariosFormula;        // 98
};

struct OpcoesLeituraV1 {
    bool edicao = false;   // opened for editing (target page 2) or to run (14)
    bool doPacote = false; // the format comes from a viewer package
    // Answers whether a table code exists in the dictionary; unset: every table exists.
    std::function<bool(const QString &codigo)> tabelaExiste;
    // Receives the reader's log lines; unset: none.
    std::function<void(const QString &)> log;
};

enum class ResultadoV1 {
    Ok,
    Recusado,     // integrity, record type, version or table: the message says which
    ErroConversao // a strict integer was no integer (the message is the conversion error)
};

// Splits the bytes of a file (Windows-1252) into lines at CR LF, CR or LF; a final line
// break adds no empty line.
QStringList CarregueLinhasV1(const QByteArray &bytes);

// The end record ("99;" + size) that closes these lines: every line, the end record
// included, counted with its CR LF.
QString RegistroFinalV1(const QStringList &linhas);

ResultadoV1 LeiaFormatoV1(const QStringList &linhas, const OpcoesLeituraV1 &opcoes, FormatoV1 &saida,
                          QString *mensagem = nullptr);

// The refusal texts.
QString TextoArquivoDanificado(const QString &motivo);
QString TextoVersaoMaisRecente();
QString TextoTabelaExcluida(const QString &codigo);
