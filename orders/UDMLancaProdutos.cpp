/*
 * Builds and runs the colour × size matrix of one product for the open order. CarregaGrid reads
 * the product's active colours, active sizes and suspended pairs, rebuilds the matrix fields from
 * those sizes, appends one zeroed row per colour and then copies in the quantities the order
 * already holds. FsTamanhos, suspensos_, precos_ and primeiroQtde_ are shared state: the field
 * layout, the cell checks and the price cache all depend on them, so they are reset together on
 * each load. AdicionaItenAoPedido walks every cell and hands it to LancamentoItens. The display
 * helpers read cells by row position and field index.
 */
#include "orders/UDMLancaProdutos.h"

#include "common/FormatoExibicao.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "orders/FAT0001DM.h"
#include "orders/LancamentoItens.h"
#include "orders/UFuncoesPedido.h"
#include "platform/dialogs/Dialogs.h"

#include <QHash>

namespace kivaro {

namespace {

// Gives one row per active colour of the product typed. The code reads column 0 as the product's
// code and columns 3 and 4 as the colour code and name.
const QString sqlCores = QStringLiteral(
    " SELECT  A.CODIGO, A.PRODUTO,            A.NOME,                         C.CODIGO AS CODCOR,             "
    "C.NOME AS NOMECOR        FROM CAD0030 A                  LEFT JOIN CAD0031 B ON               "
    "B.CODPRODUTO = A.CODIGO    LEFT JOIN CAD0003 C ON               C.CODIGO = B.CODCOR        "
    "WHERE A.PRODUTO = ?    AND B.ATIVO = 'S'");

const QString sqlTamanhos =
    QStringLiteral("SELECT CODTAMANHO FROM CAD0007 WHERE CODPRODUTO = ? AND ATIVO = 'S' ORDER BY ORDEM");

// Every suspended pair of the product at once (the same rule as
// ProdutoSuspensoVenda, which asks for one pair).
const QString sqlSuspensos = QStringLiteral(
    "SELECT SUSP.CODCOR, SUSP.CODTAMANHO FROM CAD0049 SUSP WHERE SUSP.CODPRODUTO = ? "
    "AND COALESCE(SUSP.ATIVO, 'S') = 'N' ");

// Falls back to a default-constructed TDMPrincipal when DMPrincipal is null, so the price lookup
// can still read FbUsaCor and FbUsaTam.
const TDMPrincipal& config() {
    static const TDMPrincipal vazio;
    return DMPrincipal ? *DMPrincipal : vazio;
}

} // namespace

// At construction FsTamanhos is empty, so the matrix holds only the four fixed fields and no rows
// until CarregaGrid runs.
TdmLancaProdutos::TdmLancaProdutos(TDMFAT0001& pedido, QObject* parent) : QObject(parent), pedido_(pedido) {
    definirMatriz();
    cdsTELA.createDataSet();
}

TdmLancaProdutos::~TdmLancaProdutos() {
    if (cdsTELA.active()) cdsTELA.close();
}

// The layout comes from FsTamanhos, so this must run again after the sizes change. Otherwise the
// QTDE_ columns would not match primeiroQtde_ + i.
void TdmLancaProdutos::definirMatriz() {
    cdsTELA.clearFields();
    cdsTELA.addField(FieldDef::decimal(QStringLiteral("CODPRODUTO")).hidden());
    cdsTELA.addField(FieldDef::text(QStringLiteral("PRODUTO"), 60).hidden());
    cdsTELA.addField(FieldDef::text(QStringLiteral("CODCOR"), 20).hidden());
    cdsTELA.addField(FieldDef::text(QStringLiteral("NOMECOR"), 100).withLabel(QStringLiteral("Cor")));
    // The quantity fields start right after the four fixed ones, so this is 4.
    primeiroQtde_ = cdsTELA.fieldCount();
    for (const QString& tam : FsTamanhos) {
        cdsTELA.addField(FieldDef::decimal(sPrefixoQtde + tam).withLabel(tam).withFormat(MaskQtde()));
        // A negative quantity has no meaning in an order.
        cdsTELA.onValidate(sPrefixoQtde + tam, [](Field f) {
            // Abort stops the assignment, so a negative value never reaches the record.
            if (!f.isNull() && f.asFloat() < 0) {
                MensagemAtencao(QStringLiteral("Informe uma quantidade maior ou igual a zero."));
                Abort();
            }
        });
    }
    // Storing a row empties its suspended cells again.
    cdsTELA.beforePost = [this](RecordSet& rs) {
        // The size is looked up when the row is posted. A cell is blanked only if it is suspended
        // at that moment, whatever was typed or copied into it.
        const QString cor = rs.value(QStringLiteral("CODCOR")).toString();
        for (int i = 0; i < FsTamanhos.size(); ++i)
            if (suspensos_.contains(chave(cor, FsTamanhos[i]))) rs.setValueOf(primeiroQtde_ + i, QVariant());
    };
}

// A CAD0049 row whose ATIVO is null counts as active here (COALESCE to 'S'), so it does not
// suspend the pair.
bool TdmLancaProdutos::ProdutoSuspensoVenda(qlonglong iCodProduto, const QString& sCodCor, const QString& sCodTamanho) {
    return valorUnico(QStringLiteral("SELECT SUSP.ATIVO  FROM CAD0049 SUSP  WHERE SUSP.CODPRODUTO = ?  AND SUSP.CODCOR = ?"
                                     "  AND SUSP.CODTAMANHO = ?  AND COALESCE(SUSP.ATIVO, 'S') = 'N' "),
                      {iCodProduto, sCodCor, sCodTamanho})
        .isValid();
}

bool TdmLancaProdutos::CarregaGrid(const QString& sProduto) {
    const QString produto = sProduto.trimmed();
    if (produto.isEmpty()) return false;

    // Cancelling a pending edit before closing drops the half-typed values of the previous product
    // instead of posting them.
    if (cdsTELA.active()) {
        if (cdsTELA.editing()) cdsTELA.cancel();
        cdsTELA.close();
    }
    // Everything from the previous product is cleared before any query runs. This also empties the
    // price cache, so prices are read again for the new product and order header.
    FsProduto.clear();
    FiCodProduto = 0;
    FsTamanhos.clear();
    suspensos_.clear();
    precos_.clear();

    struct Cor {
        QString codigo, nome;
    };
    std::vector<Cor> cores;
    {
        QSqlQuery q = executarSQL(sqlCores, {produto});
        while (q.next()) {
            // Every row carries the same product code, so the first row's value is kept.
            if (FiCodProduto == 0) FiCodProduto = q.value(0).toLongLong();
            cores.push_back({q.value(3).toString(), q.value(4).toString()});
        }
    }
    // Nothing was found, so FsTamanhos is still empty. The matrix is rebuilt with only its four
    // fixed fields, and FsProduto stays empty, so carregado() is false.
    if (cores.empty()) {
        // An empty matrix that still takes no input, and a word on why.
        definirMatriz();
        cdsTELA.createDataSet();
        MensagemAtencao(QStringLiteral("O produto ") + produto + QStringLiteral(" não possui cores ativas."));
        return false;
    }
    FsProduto = produto;
    {
        QSqlQuery q = executarSQL(sqlTamanhos, {FiCodProduto});
        while (q.next()) FsTamanhos << q.value(0).toString();
    }
    {
        QSqlQuery q = executarSQL(sqlSuspensos, {FiCodProduto});
        while (q.next()) suspensos_.insert(chave(q.value(0).toString(), q.value(1).toString()));
    }

    // The fields are rebuilt only after the sizes are known.
    definirMatriz();
    cdsTELA.createDataSet();
    cdsTELA.disableControls();
    // The destructor re-enables the controls on every way out of this scope, including an
    // exception thrown by a post.
    struct Religar {
        RecordSet& rs;
        ~Religar() { rs.enableControls(); }
    } religar{cdsTELA};
    for (const Cor& cor : cores) {
        cdsTELA.append();
        cdsTELA.setValueOf(0, static_cast<double>(FiCodProduto));
        cdsTELA.setValueOf(1, FsProduto);
        cdsTELA.setValueOf(2, cor.codigo);
        cdsTELA.setValueOf(3, cor.nome);
        // Every quantity starts at 0. The post below then blanks the suspended cells through
        // beforePost.
        for (int i = 0; i < FsTamanhos.size(); ++i) cdsTELA.setValueOf(primeiroQtde_ + i, 0.0);
        cdsTELA.post();
    }
    CarregaQtdesInformadas(FsProduto);
    cdsTELA.first();
    return true;
}

void TdmLancaProdutos::CarregaQtdesInformadas(const QString& sProduto) {
    RecordSet& itens = pedido_.cdsTABD1;
    // If the order has no items or the matrix has no rows, there is nothing to match, so the
    // matrix keeps its zeros.
    if (!itens.active() || itens.isEmpty() || !cdsTELA.active() || cdsTELA.isEmpty()) return;
    const int fProduto = itens.fieldIndex(QStringLiteral("PRODUTO"));
    const int fCor = itens.fieldIndex(QStringLiteral("CODCOR"));
    const int fTam = itens.fieldIndex(QStringLiteral("CODTAMANHO"));
    const int fQtde = itens.fieldIndex(QStringLiteral("QTDE"));

    QHash<QString, int> linhaDaCor;
    // Maps each colour code to its 1-based record number for setRecNo, so 0 can mean "colour not
    // in the matrix". With three colours, row 0 is stored as 1 and row 2 as 3. If a colour code
    // repeats, its last row wins.
    for (int r = 0; r < cdsTELA.recordCount(); ++r) linhaDaCor.insert(cdsTELA.valueAt(r, 2).toString(), r + 1);

    // Read by position: the order's item grid keeps its cursor and filter.
    for (int i = 0; i < itens.recordCount(); ++i) {
        if (itens.valueAt(i, fProduto).toString() != sProduto) continue;
        // An item whose colour is not in the matrix gets 0 and is skipped. An item whose size has
        // no column gets -1 and is skipped as well.
        const int linha = linhaDaCor.value(itens.valueAt(i, fCor).toString(), 0);
        const int campo = cdsTELA.fieldIndex(sPrefixoQtde + itens.valueAt(i, fTam).toString());
        if (linha == 0 || campo < 0) continue;
        // Items repeating a product, colour and size overwrite each other, so the last one read
        // stays. The post passes through beforePost, which blanks suspended cells even when the
        // order holds a quantity for them.
        cdsTELA.setRecNo(linha);
        cdsTELA.edit();
        cdsTELA.setValueOf(campo, itens.valueAt(i, fQtde).toDouble());
        cdsTELA.post();
    }
}

// A blank cell reads as 0, so adding gives 1. Taking from 2 gives 1, and 0 stays 0.
void TdmLancaProdutos::AddDelQtde(bool bAdd) {
    if (!cdsTELA.active() || cdsTELA.isEmpty()) return;
    cdsTELA.edit();
    const QString cor = cdsTELA.value(QStringLiteral("CODCOR")).toString();
    for (int i = 0; i < FsTamanhos.size(); ++i) {
        if (suspensos_.contains(chave(cor, FsTamanhos[i]))) continue;
        const int f = primeiroQtde_ + i;
        const double q = cdsTELA.valueOf(f).toDouble();
        if (bAdd) cdsTELA.setValueOf(f, q + 1);
        else if (q > 0) cdsTELA.setValueOf(f, q - 1);
    }
    cdsTELA.post();
}

bool TdmLancaProdutos::AdicionaItenAoPedido() {
    if (!cdsTELA.active() || cdsTELA.isEmpty()) return false;
    // Posts a cell still being edited, so the value typed last is included in the walk.
    cdsTELA.checkBrowseMode();

    LancamentoItens lancamento(pedido_);
    if (!lancamento.iniciar()) return false;

    cdsTELA.disableControls();
    struct Religar {
        RecordSet& rs;
        ~Religar() { rs.enableControls(); }
    } religar{cdsTELA};

    return lancamento.executar([&] {
        for (int r = 0; r < cdsTELA.recordCount(); ++r) {
            const QString produto = cdsTELA.valueAt(r, 1).toString();
            // The walk stops at the first row without a product code.
            if (produto.isEmpty()) break;
            const QString cor = cdsTELA.valueAt(r, 2).toString();
            for (int i = 0; i < FsTamanhos.size(); ++i) {
                const QString tam = tamanhoDoCampo(primeiroQtde_ + i);
                const double qtde = cdsTELA.valueAt(r, primeiroQtde_ + i).toDouble();
                lancamento.quantidade(produto, cor, tam, qtde, false);
            }
        }
    });
}

// ---- What the window shows --------------------------------------------------

int TdmLancaProdutos::campoTamanho(int iTamanho) const {
    // With primeiroQtde_ 4 and sizes P, M, G: 0 → 4, 2 → 6, 3 → -1.
    return iTamanho >= 0 && iTamanho < FsTamanhos.size() ? primeiroQtde_ + iTamanho : -1;
}

bool TdmLancaProdutos::campoQuantidade(int iCampo) const {
    return iCampo >= primeiroQtde_ && iCampo < primeiroQtde_ + FsTamanhos.size();
}

// Given "QTDE_P" this returns "P", and "QTDE_6_8" returns "6_8". A name without "_" comes back
// whole, because indexOf gives -1 and -1 + 1 = 0.
QString TdmLancaProdutos::tamanhoDoCampo(int iCampo) const {
    // The size is the text after the first "_" of the field name.
    const QString nome = cdsTELA.fieldDef(iCampo).name;
    return nome.mid(nome.indexOf(QLatin1Char('_')) + 1);
}

bool TdmLancaProdutos::CelulaSuspensa(int iLinha, int iCampo) const {
    if (!campoQuantidade(iCampo) || iLinha < 0 || iLinha >= cdsTELA.recordCount()) return false;
    return suspensos_.contains(chave(cdsTELA.valueAt(iLinha, 2).toString(), tamanhoDoCampo(iCampo)));
}

Extended TdmLancaProdutos::PrecoCelula(int iLinha, int iCampo) {
    if (!campoQuantidade(iCampo) || iLinha < 0 || iLinha >= cdsTELA.recordCount()) return 0;
    const QString cor = cdsTELA.valueAt(iLinha, 2).toString();
    const QString tam = tamanhoDoCampo(iCampo);
    const QString k = chave(cor, tam);
    // The cache key is the colour and size, so every row of the same colour shares the prices of
    // its sizes.
    auto it = precos_.constFind(k);
    if (it != precos_.constEnd()) return *it;
    RecordSet& cab = pedido_.cdsTABM1;
    // The price depends on the order header's price table, person and term code, read from the
    // header's current record.
    const Extended preco = ValorUnitario(config().FbUsaCor, config().FbUsaTam, cab.field(QStringLiteral("CODTABPRECO")).asString(),
                                         FiCodProduto, cab.field(QStringLiteral("CODPESSOA")).asInteger(), cor, tam,
                                         cab.field(QStringLiteral("CODPRAZO")).asInteger());
    precos_.insert(k, preco);
    return preco;
}

QString TdmLancaProdutos::TextoPreco(int iLinha, int iCampo) {
    if (!campoQuantidade(iCampo) || iLinha < 0 || iLinha >= cdsTELA.recordCount()) return QString();
    return QStringLiteral("Preço: ") + FormatFloat(MaskValorUnit(), PrecoCelula(iLinha, iCampo));
}

Extended TdmLancaProdutos::QtdeLinha(int iLinha) const {
    Extended total = 0;
    // There is no range check on iLinha. Blank cells count as 0.
    for (int i = 0; i < FsTamanhos.size(); ++i) total += cdsTELA.valueAt(iLinha, primeiroQtde_ + i).toDouble();
    return total;
}

Extended TdmLancaProdutos::ValorLinha(int iLinha) {
    Extended total = 0;
    for (int i = 0; i < FsTamanhos.size(); ++i) {
        const Extended q = cdsTELA.valueAt(iLinha, primeiroQtde_ + i).toDouble();
        // Zero cells are skipped, so prices are looked up and cached only for cells that hold a
        // quantity.
        if (q != 0) total += ValorTotalItem(q, PrecoCelula(iLinha, primeiroQtde_ + i), 0, CasasDecValor());
    }
    return total;
}

Extended TdmLancaProdutos::QtdeTotal() const {
    Extended total = 0;
    for (int r = 0; r < cdsTELA.recordCount(); ++r) total += QtdeLinha(r);
    return total;
}

Extended TdmLancaProdutos::ValorTotal() {
    Extended total = 0;
    for (int r = 0; r < cdsTELA.recordCount(); ++r) total += ValorLinha(r);
    return total;
}

} // namespace kivaro
