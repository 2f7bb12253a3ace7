/*
 * Provides the widgets of a query source's filter page. TEditorDataNula is a masked line edit for
 * a date, date-time or time that treats text with no digit as empty and converts between its text
 * and QVariant values. TFichaFiltros builds, for one source of the assistant's model, a scroll box
 * of filter rows placed by absolute geometry on a 30-pixel row grid, with an optional
 * unique-search block when the table has a lookup column. Linhas[i] holds the widgets of
 * Fonte().Filtros[i]; widget signals write into that TLinhaFiltro, and MostreLinhas copies the row
 * state back into the widgets under the m_mostrando guard. A refused value text is kept on its
 * editor as a dynamic property until it is mended.
 */
#include "query/qvffiltros.h"

#include "core/qvfimage.h"
#include "core/qvufnger_geral.h"
#include "platform/xml/valores.h"
#include "query/qvuassistente.h"
#include "query/qvufiltros.h"

#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------
// TEditorDataNula

TEditorDataNula::TEditorDataNula(TTipo Tipo, QWidget *parent) : QLineEdit(parent), m_tipo(Tipo)
{
    // The masks use '_' as the blank character; Texto below judges emptiness by digits, whatever
    // separators the mask leaves.
    switch (Tipo) {
    case TTipo::Data: setInputMask(QStringLiteral("99/99/9999;_")); break;
    case TTipo::DataHora: setInputMask(QStringLiteral("99/99/9999 99:99;_")); break;
    case TTipo::Hora: setInputMask(QStringLiteral("99:99;_")); break;
    }
}

QString TEditorDataNula::Texto() const
{
    // Any digit makes the text count, and it is returned trimmed; text without digits is empty.
    const QString t = text();
    for (QChar c : t)
        if (c.isDigit())
            return t.trimmed();
    return {};
}

QVariant TEditorDataNula::Valor() const
{
    const QString t = Texto();
    QDate d;
    QTime h(0, 0);
    switch (m_tipo) {
    // Each kind returns an invalid value of its own type when LeDataHora rejects the text.
    case TTipo::Data: return LeDataHora(t, &d) ? d : QDate();
    case TTipo::DataHora:
        // A time typed is the moment (midnight included); a date alone, the day.
        if (!LeDataHora(t, &d, &h))
            return QDateTime();
        return t.contains(u':') ? QVariant(QDateTime(d, h)) : QVariant(d);
    // A time alone is parsed by putting a fixed day in front of it, so LeDataHora sees a full
    // date-time; empty text yields an invalid QTime.
    case TTipo::Hora: return LeDataHora(QStringLiteral("30/12/1899 ") + t, &d, &h) && !t.isEmpty() ? h : QTime();
    }
    return {};
}

void TEditorDataNula::DefineValor(const QVariant &Valor)
{
    QString t;
    // For a date-time the format follows precision: a Data editor shows the day only, and
    // otherwise milliseconds add ".zzz", seconds add ":ss", and the rest show HH:mm; 10:15:30
    // gives "dd/MM/yyyy HH:mm:ss".
    if (Valor.typeId() == QMetaType::QDateTime && Valor.toDateTime().isValid()) {
        const QTime h = Valor.toDateTime().time();
        t = Valor.toDateTime().toString(m_tipo == TTipo::Data                  ? QStringLiteral("dd/MM/yyyy")
                                        : h.msec() != 0                        ? QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz")
                                        : h.second() != 0                      ? QStringLiteral("dd/MM/yyyy HH:mm:ss")
                                                                               : QStringLiteral("dd/MM/yyyy HH:mm"));
    } else if (Valor.typeId() == QMetaType::QDate && Valor.toDate().isValid()) {
        t = Valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));  // a day, no time
    }
    else if (Valor.typeId() == QMetaType::QTime && Valor.toTime().isValid())
        t = Valor.toTime().toString(QStringLiteral("HH:mm"));
    // Any other type, or an invalid value, leaves the editor blank.
    setText(t);
}

QDate TEditorDataNula::DataPeriodo() const
{
    // Gives the day whether the value is a moment or a day; an empty editor gives an invalid date.
    const QVariant v = Valor();
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}

void TEditorDataNula::DefineDataPeriodo(const QDate &Data)
{
    if (m_tipo == TTipo::DataHora) {
        // A moment keeps its time on the new day; a day stays a day.
        const QVariant v = Valor();
        if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid())
            DefineValor(Data.isValid() ? QVariant(QDateTime(Data, v.toDateTime().time())) : QVariant(QDateTime()));
        else
            DefineValor(Data);
    } else {
        DefineValor(Data);
    }
}

// ---------------------------------------------------------------------------------------
// TFichaFiltros

namespace {
constexpr int LarguraGrupo = 740;

QString semTil(QString Texto) { return Texto.replace(u'~', u' '); }
} // namespace

TFichaFiltros::TFichaFiltros(TAssistenteConsulta &Assistente, int IndiceFonte,
                             std::function<void(const QString &, TTipoMensagem)> Mensagem, QWidget *parent)
    : QWidget(parent), m_assistente(Assistente), m_fonte(IndiceFonte), m_mensagem(std::move(Mensagem))
{
    // Each name takes the model's next component number, so every call to nome consumes one and
    // names stay distinct across the model.
    setObjectName(nome(QStringLiteral("FilSHEET")));
    Box = new QScrollArea(this);
    Box->setObjectName(nome(QStringLiteral("FilBOX")));
    // The content keeps the size set explicitly below, so the scroll bars follow the rows laid
    // out.
    Box->setWidgetResizable(false);
    Box->setFrameShape(QFrame::NoFrame);
    auto *conteudo = new QWidget;
    Box->setWidget(conteudo);

    const TFonteConsulta &f = Fonte();
    // Counts 30-pixel rows; a row's top is linhaFiltro * 30.
    int linhaFiltro = 1;
    // Unique search, for a table with a lookup column.
    for (const TColunaDicionario *c : m_assistente.Dicionario.Colunas(f.Codigo))
        if (c->TIPFIL == u"L") {
            criaBuscaUnica(conteudo, linhaFiltro);
            break;
        }

    QGroupBox *grupo = nullptr;
    QString codGrupo = QStringLiteral("??");
    QHash<QString, QGroupBox *> gruposFuncao;
    QHash<QGroupBox *, int> linhasNoGrupo;
    for (int i = 0; i < f.Filtros.size(); ++i) {
        const TLinhaFiltro &l = f.Filtros.at(i);
        if (l.CodGrupo != codGrupo) {
            codGrupo = l.CodGrupo;
            grupo = nullptr;
            if (!l.Grupo.isEmpty()) {
                // The rows of the functions share one group across the table.
                grupo = l.Grupo == u"Funcões" ? gruposFuncao.value(l.Grupo) : nullptr;
                if (!grupo) {
                    // A new group box leaves two blank rows before it, except at the top.
                    if (linhaFiltro > 1)
                        linhaFiltro += 2;
                    grupo = new QGroupBox(l.Grupo, conteudo);
                    grupo->setObjectName(nome(QStringLiteral("GROUPFIL")));
                    grupo->setGeometry(10, linhaFiltro * 30 + 10, LarguraGrupo, 40);
                    Grupos << grupo;
                    if (l.Grupo == u"Funcões")
                        gruposFuncao.insert(l.Grupo, grupo);
                }
            } else {
                // A run without a group name is set off by three blank rows, even at the top.
                linhaFiltro += 3;
            }
        }
        if (grupo) {
            // The n-th row of a group sits n * 30 inside it, and the box grows to n * 30 + 40.
            const int n = ++linhasNoGrupo[grupo];
            criaLinha(i, grupo, 0, n * 30);
            grupo->resize(LarguraGrupo, n * 30 + 40);
            // Keeps the next row below the group: a box made at row 3 (y 100) holding 2 rows gives
            // (100 - 10) / 30 + 2 + 1 = 6. The max keeps a reused box placed higher up from
            // pulling the position back.
            linhaFiltro = std::max(linhaFiltro, (grupo->y() - 10) / 30 + n + 1);
        } else {
            criaLinha(i, conteudo, 10, linhaFiltro * 30);
            ++linhaFiltro;
        }
    }
    // Width adds a 30-pixel margin to the groups; height adds 60 below the last row.
    conteudo->resize(LarguraGrupo + 30, linhaFiltro * 30 + 60);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(Box);
    // Puts the model's current row state into the new widgets.
    MostreLinhas();
}

QString TFichaFiltros::nome(const QString &Prefixo)
{
    return Prefixo + QString::number(m_assistente.Modelo.ProximoNumeroComponente());
}

// Resolved through m_fonte on each call, so the lambdas reach the model's source each time rather
// than a stored reference.
TFonteConsulta &TFichaFiltros::Fonte() const { return m_assistente.Modelo.Fontes()[m_fonte]; }

void TFichaFiltros::criaLinha(int Indice, QWidget *Pai, int X, int Top)
{
    const TLinhaFiltro &l = Fonte().Filtros.at(Indice);
    TLinhaWidgets w;
    w.Label = new QLabel(l.Label, Pai);
    w.Label->setObjectName(nome(QStringLiteral("FILLABEL")));
    // Columns of a row: label at X + 10, operator at X + 190, value editors from X + 325.
    w.Label->setGeometry(X + 10, Top, 180, 20);

    auto *combo = new TMaisComboBox(Pai);
    w.Combo = combo;
    combo->setObjectName(nome(QStringLiteral("FILCOMBO")));
    combo->setGeometry(X + 190, Top - 5, 125, 24);
    combo->SetMapList(false);
    combo->addItems(TextosOperadores(l.Operadores));
    // Copies the row's filter properties into the combo's TPropriedadesFiltro base.
    static_cast<TPropriedadesFiltro &>(*combo) = l;
    combo->setToolTip(l.Hint);
    // activated fires only on user choice, so MostreLinhas setting the index does not reach
    // EscolhaOperador.
    connect(combo, &QComboBox::activated, this, [this, Indice](int i) { EscolhaOperador(Indice, i); });

    const QString tipo = l.TipoFiltro.left(1);
    const auto editor = [&](QWidget *e, int Left, int Largura) {
        e->setObjectName(nome(QStringLiteral("SELOBJ")));
        e->setParent(Pai);
        e->setGeometry(X + Left, Top - 5, Largura, 24);
        w.Editores << e;
    };
    if (tipo == u"D" || tipo == u"V") {
        auto *c = new TComboMultiplaEscolha;
        for (const QString &item : l.Itens)
            c->addItem(item);
        // The multiple-choice dialog stores its selection in the row and clears the row's fault.
        c->AoDialogoPersonalizado = [this, Indice](TComboMultiplaEscolha *Combo) {
            Combo->MostraSelecao();
            Fonte().Filtros[Indice].Selecionados = Combo->Selecionados();
            Fonte().Filtros[Indice].ErroValor.clear();
        };
        // A single choice stores the item's index as the row's chosen item.
        connect(c, &QComboBox::activated, this, [this, Indice](int i) {
            Fonte().Filtros[Indice].ItemEscolhido = i;
            Fonte().Filtros[Indice].ErroValor.clear();
        });
        editor(c, 325, 375);
    } else if (tipo == u"I") {
        w.De = new QLabel(QStringLiteral("De"), Pai);
        w.Ate = new QLabel(QStringLiteral("Até"), Pai);
        w.De->setObjectName(nome(QStringLiteral("SELLABEL")));
        w.Ate->setObjectName(nome(QStringLiteral("SELLABEL")));
        w.De->setGeometry(X + 325, Top, 25, 20);
        w.Ate->setGeometry(X + 525, Top, 25, 20);
        // k 0 is "De" at 350 and k 1 is "Até" at 550; Editores[1] is always the ValorAte side.
        for (int k = 0; k < 2; ++k) {
            QWidget *e;
            int largura = 100;
            if (l.Filtro == u"D" || l.Filtro == u"@" || l.Filtro == u"H") {
                const auto t = l.Filtro == u"D"   ? TEditorDataNula::TTipo::Data
                               : l.Filtro == u"@" ? TEditorDataNula::TTipo::DataHora
                                                  : TEditorDataNula::TTipo::Hora;
                auto *d = new TEditorDataNula(t);
                // Date editors are read only when editing finishes, never on each keystroke.
                connect(d, &QLineEdit::editingFinished, this, [this, Indice, d, k] { editorMudou(Indice, k == 1, d, true); });
                e = d;
                if (l.Filtro == u"@")
                    largura = 150;
            } else {
                auto *m = new QLineEdit;
                // A number also takes the form the grid shows it in: sign, thousands
                // groups and decimal comma beside its digits.
                const bool numero = l.Filtro != u"A" && l.TipoCampo.size() == 1
                                    && QStringLiteral("SNGF").contains(l.TipoCampo);
                // Room for signs and grouping: TamCpo 9 allows 9 + 3 + 2 = 14 characters, and
                // never fewer than 1.
                m->setMaxLength(std::max(1, numero ? l.TamCpo + l.TamCpo / 3 + 2 : l.TamCpo));
                connect(m, &QLineEdit::textEdited, this, [this, Indice, m, k] { editorMudou(Indice, k == 1, m, false); });
                connect(m, &QLineEdit::editingFinished, this, [this, Indice, m, k] { editorMudou(Indice, k == 1, m, true); });
                e = m;
            }
            editor(e, k == 0 ? 350 : 550, largura);
        }
    } else if (tipo == u"A" || tipo == u"L") {
        auto *m = new QLineEdit;
        // Filters 9, 0 and N get one digit position per TamCpo (at least one), with space as the
        // blank: TamCpo 5 gives "99999; ".
        if (l.Filtro == u"9" || l.Filtro == u"0" || l.Filtro == u"N")
            m->setInputMask(QString(std::max(1, l.TamCpo), u'9') + QStringLiteral("; "));
        else if (l.TamCpo > 0)
            m->setMaxLength(l.TamCpo);
        connect(m, &QLineEdit::textEdited, this, [this, Indice, m] { editorMudou(Indice, false, m, false); });
        connect(m, &QLineEdit::editingFinished, this, [this, Indice, m] { editorMudou(Indice, false, m, true); });
        editor(m, 325, 375);
    }
    // The editors were reparented after construction, and setParent leaves a widget hidden, so
    // each one is shown explicitly.
    for (QWidget *e : w.Editores)
        e->show();
    Linhas << w;
}

void TFichaFiltros::criaBuscaUnica(QWidget *Pai, int &LinhaFiltro)
{
    // Two blank rows precede the block unless it is at the top, and it takes four rows in all.
    if (LinhaFiltro > 1)
        LinhaFiltro += 2;
    const int top = LinhaFiltro * 30;
    Unico = new TMaisCheckBox(Pai);
    Unico->setObjectName(nome(QStringLiteral("UNICO")));
    Unico->setText(QStringLiteral("Único"));
    Unico->setToolTip(QStringLiteral("Fixa busca para somente 1 registro"));
    Unico->Item.Arquivo = Fonte().Codigo;
    Unico->setGeometry(32, top + 7, 60, 20);
    ComboUnico = new TMaisComboBox(Pai);
    ComboUnico->setObjectName(nome(QStringLiteral("COMBOUNICO")));
    ComboUnico->SetMapList(false);
    ComboUnico->addItems({QStringLiteral("Somente: ") + Unico->text(), QStringLiteral("Exceto: ") + Unico->text()});
    ComboUnico->setGeometry(48 + 60, top + 5, 154, 24);
    BuscaUnico = new QToolButton(Pai);
    BuscaUnico->setObjectName(nome(QStringLiteral("BUSCAUNICO")));
    BuscaUnico->setToolTip(QStringLiteral("Busca único(a)"));
    BuscaUnico->setAutoRaise(true);
    BuscaUnico->setIcon(TfrmImage::Instancia().Botao(QStringLiteral("BINOCULOS")));
    BuscaUnico->setGeometry(10, top + 31, 22, 22);
    NovaBusca = new QToolButton(Pai);
    NovaBusca->setObjectName(nome(QStringLiteral("NOVABUSCA")));
    NovaBusca->setToolTip(QStringLiteral("Remover buscas"));
    NovaBusca->setAutoRaise(true);
    NovaBusca->setIcon(TfrmImage::Instancia().il_ImagensAtivas.value(ImagemAtiva::RemoveBuscas));
    NovaBusca->setGeometry(10, top + 57, 22, 22);
    MemoUnico = new TMaisMemo(Pai);
    MemoUnico->setObjectName(nome(QStringLiteral("MEMOUNICO")));
    MemoUnico->setReadOnly(true);
    MemoUnico->setGeometry(30 + 10, top + 31, 574, 60);
    LinhaFiltro += 2 + 2;

    // A user click drops the earlier search; the initial call below passes false so a saved search
    // stays.
    connect(Unico, &QCheckBox::clicked, this, [this] { unicoClicado(true); });
    connect(ComboUnico, &QComboBox::activated, this, [this](int i) {
        // Index 1 is Exceto, and any other index Somente.
        Fonte().BuscaUnica.Modo = i == 1 ? TBuscaUnica::TModo::Exceto : TBuscaUnica::TModo::Somente;
    });
    connect(BuscaUnico, &QToolButton::clicked, this, [this] {
        TBuscaUnica &b = Fonte().BuscaUnica;
        // With no fragment, the count of records chosen is reset before searching.
        if (b.Fragmento.isEmpty())
            b.Quantidade = 0;
        if (!BuscaRegistros) {
            m_mensagem(QStringLiteral("A busca de registros ainda não está disponível nesta versão."),
                       TTipoMensagem::Informacao);
            return;
        }
        // The memo shows the new search only when the search callback reports success.
        if (BuscaRegistros(Fonte())) {
            MemoUnico->setPlainText(b.Descricao);
            MemoUnico->SQL = b.Fragmento;
        }
    });
    // Removes the search completely: fragment, condition, description and count.
    connect(NovaBusca, &QToolButton::clicked, this, [this] {
        TBuscaUnica &b = Fonte().BuscaUnica;
        b.Fragmento.clear();
        b.Condicao = {};
        b.Descricao.clear();
        b.Quantidade = 0;
        MemoUnico->clear();
        MemoUnico->SQL.clear();
    });
    // The search as the source has it: off for a new table; on, with the records chosen so
    // far, for a saved analysis run (its records are chosen again here).
    const TBuscaUnica &b = Fonte().BuscaUnica;
    Unico->setChecked(b.Checked);
    ComboUnico->setCurrentIndex(b.Modo == TBuscaUnica::TModo::Exceto ? 1 : 0);
    unicoClicado(false);
}

void TFichaFiltros::unicoClicado(bool Limpa)
{
    TFonteConsulta &f = Fonte();
    // The model's Checked follows the box, and the search controls are enabled only while it is
    // on.
    f.BuscaUnica.Checked = Unico->isChecked();
    ComboUnico->setEnabled(f.BuscaUnica.Checked);
    BuscaUnico->setEnabled(f.BuscaUnica.Checked);
    NovaBusca->setEnabled(f.BuscaUnica.Checked);
    if (Limpa) {
        f.BuscaUnica.Fragmento.clear();
        f.BuscaUnica.Condicao = {};
        f.BuscaUnica.Descricao.clear();
    }
    MemoUnico->setPlainText(f.BuscaUnica.Descricao);
    MemoUnico->SQL = f.BuscaUnica.Fragmento;
    // The table's rows are locked while the unique search is on; they keep their
    // operator, and get their editors back when it goes off.
    for (int i = 0; i < f.Filtros.size(); ++i) {
        TLinhaFiltro &l = f.Filtros[i];
        if (f.BuscaUnica.Checked) {
            l.Enabled = false;
            // ComboBoxFiltroCloseUp runs with operator 0, and the saved operator is then put back
            // so the locked row still shows it.
            if (l.Operador > 0) {
                l.SalvaIndex = l.Operador;
                l.Operador = 0;
                ComboBoxFiltroCloseUp(f, i);
                f.Filtros[i].Operador = f.Filtros.at(i).SalvaIndex;
            }
        } else {
            l.Enabled = true;
            if (l.Operador > 0)
                ComboBoxFiltroCloseUp(f, i);
        }
    }
    // During construction criaBuscaUnica runs before any row exists, so MostreLinhas waits for the
    // constructor's own call.
    if (!Linhas.isEmpty())
        MostreLinhas();
}

void TFichaFiltros::EscolhaOperador(int Indice, int Operador)
{
    TFonteConsulta &f = Fonte();
    // The operator index is the combo's item index.
    f.Filtros[Indice].Operador = Operador;
    // The dates the user typed are the start of "Menor que data"/"Maior que data".
    ComboBoxFiltroCloseUp(f, Indice);
    // The row's fault was about its former operator: what its edits hold now is read for
    // the new one (an operator without value leaves nothing to refuse).
    leiaEditores(Indice);
    MostreLinhas();
}

namespace {
// The text of a value edit whose text was refused, kept in the box.
const char *const kRecusado = "textoRecusado";

QString textoDoEditor(QWidget *Editor)
{
    // A date editor's text counts as empty when it holds no digit.
    if (auto *d = qobject_cast<TEditorDataNula *>(Editor))
        return d->Texto();
    if (auto *e = qobject_cast<QLineEdit *>(Editor))
        return e->text();
    return {};
}
} // namespace

void TFichaFiltros::leiaEditores(int Indice, QWidget *Editor, QString *Erro)
{
    TLinhaFiltro &l = Fonte().Filtros[Indice];
    // The row's fault is rebuilt from its editors, keeping the first error found; an index with no
    // widgets only clears it.
    l.ErroValor.clear();
    if (Indice >= Linhas.size())
        return;
    const TLinhaWidgets &w = Linhas.at(Indice);
    for (int k = 0; k < w.Editores.size(); ++k) {
        QWidget *e = w.Editores.at(k);
        const bool ate = k == 1;
        const bool habilitado = l.Enabled && (ate ? l.AteHabilitado : l.EditoresHabilitados);
        // Disabled editors and pick lists drop any kept refused text and are not read.
        if (!habilitado || !qobject_cast<QLineEdit *>(e)) {
            e->setProperty(kRecusado, QVariant());
            continue;
        }
        // The edit typed in, and one whose text was refused, are read from their boxes; the
        // others hold what the row holds (a date stays the date it is).
        const QVariant recusado = e->property(kRecusado);
        const bool data = qobject_cast<TEditorDataNula *>(e) != nullptr;
        // A date editor that was neither typed in nor refused is left alone, so its value is not
        // rewritten from text.
        if (e != Editor && !recusado.isValid() && data)
            continue;
        // Text comes from the editor being typed in, then from a kept refused text, then from the
        // row's current value.
        const QString texto = e == Editor        ? textoDoEditor(e)
                              : recusado.isValid() ? recusado.toString()
                                                   : (ate ? l.ValorAte : l.ValorDe).toString();
        const QString erro = DefinaValorFiltro(l, ate, texto);
        // A refused text stays in its box (and, for the number and text edits, in the
        // row), which the page will not leave until it is mended.
        e->setProperty(kRecusado, erro.isEmpty() ? QVariant() : QVariant(texto));
        QVariant &valor = ate ? l.ValorAte : l.ValorDe;
        // A refused text replaces the value only when that value is a string or empty, and never
        // for a date editor.
        if (!erro.isEmpty() && (valor.typeId() == QMetaType::QString || !valor.isValid()) && !data)
            valor = texto;
        if (l.ErroValor.isEmpty())
            l.ErroValor = erro;
        // Only the error of the editor typed in goes back to the caller.
        if (e == Editor && Erro)
            *Erro = erro;
    }
}

void TFichaFiltros::editorMudou(int Indice, bool Ate, QWidget *Editor, bool Final)
{
    Q_UNUSED(Ate);
    // Ignores signals raised while MostreLinhas writes the widgets.
    if (m_mostrando)
        return;
    QString erro;
    leiaEditores(Indice, Editor, &erro);
    // Keystrokes are read silently; the error message and the refresh come only when editing
    // finishes.
    if (!erro.isEmpty() && Final) {
        m_mensagem(erro, TTipoMensagem::Erro);
        MostreLinhas();
    }
}

void TFichaFiltros::MostreLinhas()
{
    m_mostrando = true;
    const TFonteConsulta &f = Fonte();
    // Limited by both lists, in case they differ in size.
    for (int i = 0; i < Linhas.size() && i < f.Filtros.size(); ++i) {
        const TLinhaFiltro &l = f.Filtros.at(i);
        TLinhaWidgets &w = Linhas[i];
        {
            const QSignalBlocker b(w.Combo);
            w.Combo->setCurrentIndex(l.Operador);
        }
        // A parameter row follows its group's enablement; other rows count as enabled. The
        // operator also needs Enabled, which the unique search turns off.
        const bool grupo = !l.Parametro || l.GrupoHabilitado;
        w.Combo->setEnabled(l.Enabled && grupo);
        w.Label->setEnabled(grupo);
        for (int k = 0; k < w.Editores.size(); ++k) {
            QWidget *e = w.Editores.at(k);
            const bool ate = k == 1;
            e->setEnabled(grupo && (ate ? l.AteHabilitado : l.EditoresHabilitados));
            if (auto *c = qobject_cast<TComboMultiplaEscolha *>(e)) {
                const QSignalBlocker b(c);
                c->SetTipoCombo(l.MultiplaEscolha ? TQVTipoCombo::tcQVDialog : TQVTipoCombo::tcQVComboBox);
                c->Selecionados() = l.Selecionados;
                if (l.MultiplaEscolha)
                    c->setEditText(c->TextoSelecao());
                else
                    c->setCurrentIndex(l.ItemEscolhido);
            } else if (auto *d = qobject_cast<TEditorDataNula *>(e)) {
                // A date refused keeps its text until it is mended or the operator changes.
                if (!d->property(kRecusado).isValid() || l.ErroValor.isEmpty())
                    d->DefineValor(ate ? l.ValorAte : l.ValorDe);
            } else if (auto *m = qobject_cast<QLineEdit *>(e)) {
                // The text is set only when it differs, so an edit that already holds it keeps its
                // cursor.
                const QString t = (ate ? l.ValorAte : l.ValorDe).toString();
                if (m->text() != t)
                    m->setText(t);
            }
            // The "Até" editor and its label are shown only when the row's MostraAte is set.
            if (ate)
                e->setVisible(l.MostraAte);
        }
        if (w.Ate)
            w.Ate->setVisible(l.MostraAte);
    }
    m_mostrando = false;
}
