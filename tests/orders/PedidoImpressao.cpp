/*
 * Sets up the test database for the printing and export tests. SetUp switches the default locale
 * to Brazilian Portuguese, turns the colour, size and per-item price switches off, and stores
 * order 1 with three items, using customer, table and product names that hold HTML entities such
 * as &amp;. SetUp ends by pointing DMPrincipal at the fixture's dm and loading its settings, so
 * later parametro calls only take effect after recarregar. abrir keeps the opened order module in
 * pedido, which recarregar and TearDown release before the settings are reloaded or DMPrincipal is
 * cleared. textoPdf reads PDFs back through the external pdftotext program.
 */
#include "tests/orders/PedidoImpressao.h"

#include "common/AdaptadoresRecordSet.h"
#include "db/UBD.h"

#include <QLocale>
#include <QProcess>
#include <QRegularExpression>

namespace kivaro::teste {

namespace {
// Throws away executarSQL's query result. The anonymous namespace gives it internal linkage, so it
// stays separate from any other sql with the same signature in other test files.
void sql(const QString& s, const QVariantList& v = {}) { executarSQL(s, v); }
} // namespace

// Turns every run of whitespace, including the newlines and column padding from pdftotext -layout,
// into one space and trims the ends, so "  a \n\t b " becomes "a b". The copy is needed because
// replace works in place and s is const. The static regex is compiled only once.
QString compacto(const QString& s) {
    static const QRegularExpression brancos(QStringLiteral("\\s+"));
    return QString(s).replace(brancos, QStringLiteral(" ")).trimmed();
}

// Works as an upsert. The UPDATE changes an existing row, and a row with TIPOVALOR 'E' is inserted
// only when the count shows that no row exists for the name.
void PedidoImpressao::parametro(const QString& nome, const QString& valor) {
    sql(QStringLiteral("UPDATE SIS0054 SET VALOR = ? WHERE CONFIG = ?"), {valor, nome});
    if (valorUnico(QStringLiteral("SELECT COUNT(*) FROM SIS0054 WHERE CONFIG = ?"), {nome}).toInt() == 0)
        sql(QStringLiteral("INSERT INTO SIS0054 (CONFIG, VALOR, TIPOVALOR) VALUES (?, ?, 'E')"), {nome, valor});
}

// The open order is released before the settings are reread, so the next abrir builds a new module
// against the reloaded settings.
void PedidoImpressao::recarregar() {
    pedido.reset();
    dm.CarregaDadosFilial();
}

void PedidoImpressao::SetUp() {
    // Locale and record-set formats are set before any data is loaded, so numbers read back by the
    // tests use the Brazilian decimal comma.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ligarFormatosRecordSet();
    sql(QStringLiteral("INSERT INTO CONFIG (CODDISPOSITIVO) VALUES ('AB12')"));
    // Representative 7 is the same CODREPRES that order 1 stores below.
    sql(QStringLiteral("UPDATE SIS0001 SET CODREPRES = 7, DESCMAX = 0, ALTERAFORMAPGTO = 'S'"));
    // All six switches start at 'N'. Tests turn single ones on with parametro and then call
    // recarregar.
    for (const char* p : {"USACOR", "USATAMANHO", "PRECODIFCOR", "PRECODIFTAM", "ARREDONDAAUTFAT", "TABPRECOITEM"})
        parametro(QString::fromLatin1(p), QStringLiteral("N"));
    parametro(QStringLiteral("DESCRVENDA"), QStringLiteral("S"));
    // Quantities show one decimal (1,5). Values and unit prices show two.
    parametro(QStringLiteral("CASASDECQTDE"), QStringLiteral("1"));
    parametro(QStringLiteral("CASASDECVALOR"), QStringLiteral("2"));
    parametro(QStringLiteral("CASASDECVLRUNIT"), QStringLiteral("2"));

    sql(QStringLiteral("INSERT INTO CAD0038 (CODIGO, NOME, ATIVO, DESCMAXIMO) VALUES (2, '30 DIAS', 'S', 5)"));
    // The table is stored inactive. ativarTabela activates it and assigns it to the order and its
    // items.
    sql(QStringLiteral("INSERT INTO CAD0028 (CODIGO, NOME, FATOR, DESCONTO, ATIVO) VALUES "
                       "('T1', 'TABELA &quot;A&quot;', NULL, 0, 'N')"));
    sql(QStringLiteral("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, NOMEFANTASIA, CODPRAZO, BLOQUEADO) VALUES "
                       "(1, 101, 'GUIMARAES E FILHOS LTDA', 'Guimarães &amp; Filhos', 2, 'N')"));
    sql(QStringLiteral("INSERT INTO CAD0002 (CODIGO, NOME) VALUES ('UN', 'UNIDADE'), ('CX', 'CAIXA')"));
    sql(QStringLiteral("INSERT INTO CAD0003 (CODIGO, NOME) VALUES ('01', 'AZUL'), ('02', 'VERDE')"));
    sql(QStringLiteral("INSERT INTO CAD0030 (CODIGO, PRODUTO, NOME, CODUNIDADE, PCOVENDA, DESCONTO, ATIVO) VALUES "
                       "(10, 'P10', 'CAMISA D&apos;ÁGUA', 'UN', 100, 0, 'S'), "
                       "(11, 'P11', 'BERMUDA &lt;PROMO&gt;', 'CX', 30, 0, 'S'), "
                       "(12, 'P12', 'MEIA', 'UN', 12.5, 0, 'S')"));
    // VLRLIQUIDO 203,78 is VLRBRUTO 214,5 less the 5 % DESCONTO (203,775 rounded to two places).
    // Both are stored values and are not computed here.
    sql(QStringLiteral("INSERT INTO FAT0001 (CODIGO, DATA, CODPESSOA, CODREPRES, CODPRAZO, DESCONTO, VLRBRUTO, "
                       "VLRLIQUIDO, NUMTALAO, DTENTREGA, TIPO, OBS, ENVIADOEMPRESA, RASCUNHO) VALUES "
                       "(1, '2026-03-02 00:00:00', 1, 7, 2, 5, 214.5, 203.78, '1 - AB12', '2026-03-20 00:00:00', "
                       "'P', 'Entregar pela manhã.', 'N', 'N')"));
    // Item 1 has a 10 % discount, colour '01' and size 'P'. Item 2 has unit CX, quantity 1,5 and a
    // long description whose last word, FIMDADESCRICAO, appears nowhere else. Item 3 is marked
    // DEVOLVEU 'S'.
    sql(QStringLiteral(
        "INSERT INTO FAT0002 (CODPEDIDO, CODITEM, CODPRODUTO, QTDE, VLRUNIT, DESCONTO, UNIDADE, CODCOR, "
        "CODTAMANHO, DEVOLVEU, VLRUNITORIGINAL, DESCRICAO) VALUES "
        "(1, 1, 10, 2, 100, 10, 'UN', '01', 'P', 'N', 100, NULL), "
        "(1, 2, 11, 1.5, 30, 0, 'CX', NULL, NULL, 'N', 30, "
        "'bordado especial com o logotipo do cliente na manga esquerda e etiqueta personalizada costurada na gola "
        "FIMDADESCRICAO'), "
        "(1, 3, 12, 3, 12.5, 0, 'UN', NULL, NULL, 'S', 12.5, NULL)"));

    // The settings are loaded only after all rows above exist, and DMPrincipal is set before they
    // are loaded. TearDown clears it again after releasing the order.
    DMPrincipal = &dm;
    dm.CarregaDadosFilial();
}

void PedidoImpressao::TearDown() {
    // The order module is released while dm and DMPrincipal are still in place.
    pedido.reset();
    DMPrincipal = nullptr;
}

void PedidoImpressao::ativarTabela() {
    sql(QStringLiteral("UPDATE CAD0028 SET ATIVO = 'S'"));
    sql(QStringLiteral("UPDATE FAT0001 SET CODTABPRECO = 'T1'"));
    sql(QStringLiteral("UPDATE FAT0002 SET CODTABPRECO = 'T1'"));
}

// Each item is 1 × 12,5 of product 12, so both totals are itens × 12,5: 40 items give 500. Item
// numbers are codigo × 1000 + i, so order 2 with 3 items gets 2001, 2002 and 2003, which keeps
// orders apart while itens stays below 1000.
void PedidoImpressao::pedidoGrande(int codigo, int itens, bool descricaoLonga) {
    sql(QStringLiteral("INSERT INTO FAT0001 (CODIGO, DATA, CODPESSOA, CODPRAZO, DESCONTO, VLRBRUTO, VLRLIQUIDO, "
                       "TIPO, OBS, ENVIADOEMPRESA, RASCUNHO) VALUES (?, '2026-03-02 00:00:00', 1, 2, 0, ?, ?, 'P', "
                       "'Pedido grande.', 'N', 'N')"),
        {codigo, itens * 12.5, itens * 12.5});
    const QString descricao =
        descricaoLonga ? QStringLiteral("descrição manual comprida que não cabe numa linha só da coluna de produtos "
                                        "e por isso ocupa duas linhas")
                       : QString();
    // The item inserts run between BEGIN and COMMIT, so they are written in a single commit.
    executarSQL(QStringLiteral("BEGIN"), {});
    for (int i = 1; i <= itens; ++i)
        sql(QStringLiteral("INSERT INTO FAT0002 (CODPEDIDO, CODITEM, CODPRODUTO, QTDE, VLRUNIT, DESCONTO, UNIDADE, "
                           "DEVOLVEU, VLRUNITORIGINAL, DESCRICAO) VALUES (?, ?, 12, 1, 12.5, 0, 'UN', 'N', 12.5, ?)"),
            {codigo, codigo * 1000 + i, descricao.isEmpty() ? QVariant() : QVariant(descricao)});
    executarSQL(QStringLiteral("COMMIT"), {});
}

TDMFAT0001& PedidoImpressao::abrir(int codigo) {
    // Assigning a new module destroys the previous one. The returned reference stays valid until
    // the next abrir, recarregar or TearDown.
    pedido = std::make_unique<TDMFAT0001>();
    pedido->PesquisaRapida(codigo);
    return *pedido;
}

QString PedidoImpressao::arquivo(const QString& nome) const { return banco.pasta() + QLatin1Char('/') + nome; }

QString PedidoImpressao::textoPdf(const QString& arquivo, int pagina) {
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // -f and -l with the same number limit the output to that single page, counted from 1. A value
    // of 0 or less converts the whole document.
    if (pagina > 0) args << QStringLiteral("-f") << QString::number(pagina) << QStringLiteral("-l") << QString::number(pagina);
    // "-" sends the text to standard output, which is read below.
    args << arquivo << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    // If the program is missing, takes longer than 60 s or exits non-zero, a non-fatal failure is
    // recorded with its stderr and an empty string is returned, so the caller's text checks fail
    // as well.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed: " << p.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace kivaro::teste
