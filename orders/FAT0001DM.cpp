/*
 * Data module for sales orders, built on the standard module TDMPADRAO002. It holds a header
 * record set (FAT0001 joined with client, payment term and price table), its items (FAT0002) and a
 * read-only status history (CAD0125). Field validations look up codes, fill the joined names and
 * reprice items, and each item post or delete refreshes the order's gross and net totals. A bulk
 * entry (iniciarLote, then terminarLote or cancelarLote) caches lookups and prices in a Lote and
 * defers the item counter write, calculated fields and totals to its end. totaisNoFim wraps walks
 * over all items so that the totals are summed once after the walk, not after each posted item.
 */
#include "orders/FAT0001DM.h"

#include "common/AdaptadoresRecordSet.h"
#include "common/FormatoExibicao.h"
#include "common/UFuncoesRecordSet.h"
#include "common/UFuncoesSQL.h"
#include "db/Consultas.h"
#include "db/Geradores.h"
#include "db/ProvedorSQL.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "orders/UFuncoesPedido.h"
#include "platform/dialogs/Dialogs.h"

#include <QHash>
#include <QSet>

namespace kivaro {

namespace {

// Reads one order of TIPO 'P' by :PARCODIGO. Aliases such as CODPESSOA_CLIENTE and
// DESCONTOTABPRECO match the joined fields defined in definirCabecalho.
const QString sqlCabecalho = QStringLiteral(
    "SELECT A.CODEMPRESA, A.CODIGO, A.DATA, A.CODPESSOA, A.CODREPRES, A.CODPRAZO, A.CODTABPRECO, A.DESCONTO, "
    "A.VLRBRUTO, A.VLRLIQUIDO, A.NUMTALAO, A.DTENTREGA, A.LOGIN, A.TIPO, A.OBS, A.ENVIADOEMPRESA, A.VLRFATURADO, "
    "A.RASCUNHO, C.CLIENTE CODPESSOA_CLIENTE, C.NOME NOMEPESSOA, C.NOMEFANTASIA, E.NOME NOMEPRAZO, "
    "E.DESCMAXIMO DESCONTOPRAZO, F.NOME NOMETABPRECO, F.DESCONTO DESCONTOTABPRECO "
    "FROM FAT0001 A "
    "LEFT JOIN CAD0011 C ON A.CODPESSOA = C.CODIGO "
    "LEFT JOIN CAD0038 E ON A.CODPRAZO = E.CODIGO "
    "LEFT JOIN CAD0028 F ON A.CODTABPRECO = F.CODIGO "
    "WHERE A.TIPO = 'P' AND A.CODIGO = :PARCODIGO");

// The INNER JOIN loads only items whose product row exists; items are ordered by item number.
const QString sqlItens = QStringLiteral(
    "SELECT A.CODPEDIDO, A.CODITEM, A.CODPRODUTO, B.PRODUTO, B.NOME NOMEPRODUTO, A.VLRUNIT, A.DESCONTO, A.CODCOR, "
    "C.NOME NOMECOR, A.UNIDADE, A.CODTAMANHO, A.CODTABPRECO, D.NOME NOMETABPRECO, A.DEVOLVEU, A.VLRUNITORIGINAL, "
    "A.DESCRICAO, A.QTDE "
    "FROM FAT0002 A "
    "INNER JOIN CAD0030 B ON B.CODIGO = A.CODPRODUTO "
    "LEFT JOIN CAD0003 C ON C.CODIGO = A.CODCOR "
    "LEFT JOIN CAD0028 D ON D.CODIGO = A.CODTABPRECO "
    "WHERE A.CODPEDIDO = :CODIGO ORDER BY A.CODITEM");

// Ordered by date, with the row code breaking ties between equal dates.
const QString sqlHistorico = QStringLiteral(
    "SELECT A.CODPEDIDO, A.DATA, B.NOME STATUS, A.CODPEDPARCIAL "
    "FROM CAD0125 A INNER JOIN CAD0124 B ON B.CODIGO = A.STATUS "
    "WHERE A.CODPEDIDO = :CODIGO ORDER BY A.DATA, A.CODIGO");

const QString msgEnviado = QStringLiteral("Pedido já enviado para a empresa.");

// Keeps the observers of a record set quiet while it is walked.
class SemAtualizar {
public:
    // Controls are disabled for the guard's lifetime and re-enabled on any exit from its scope,
    // exceptions and early returns included.
    explicit SemAtualizar(RecordSet& rs) : rs_(rs) { rs_.disableControls(); }
    ~SemAtualizar() { rs_.enableControls(); }
    SemAtualizar(const SemAtualizar&) = delete;
    SemAtualizar& operator=(const SemAtualizar&) = delete;

private:
    RecordSet& rs_;
};

// Without a main module, a default-constructed TDMPrincipal is returned, so the configuration
// reads below never dereference null.
const TDMPrincipal& config() {
    static const TDMPrincipal vazio;
    return DMPrincipal ? *DMPrincipal : vazio;
}

// Text typed into a price-table code: blanks only mean no table.
void tabelaDigitada(Field f, const QString& s) {
    // Whitespace-only text stores null rather than blanks.
    if (s.trimmed().isEmpty()) f.clear();
    else f.setValue(s);
}

// The order's price table is typed in upper case.
void tabelaDigitadaMaiuscula(Field f, const QString& s) { tabelaDigitada(f, s.toUpper()); }

} // namespace

// What the items of one bulk entry read, kept while it runs. Only what was
// found is kept: a code refused is looked up (and refused) again.
struct TDMFAT0001::Lote {
    // The columns kept for one product: its code, name, unit and discount.
    struct Produto {
        QVariant codigo, nome, unidade, desconto;
    };
    QHash<QString, Produto> produtos;     // active products by the code as typed
    QHash<QString, QVariant> nomesCor;    // colour names by code
    QHash<QString, QVariant> nomesTabela; // price-table names by code
    // Active colours and sizes per product, all read when it is first met.
    QHash<qlonglong, QSet<QString>> coresProduto, tamanhosProduto;
    // Item numbers: the first is drawn from the counter, the next ones follow
    // it and the counter is written once, when the entry ends (nothing else
    // can draw from it meanwhile: the entry holds the write lock).
    qint64 ultimoItem = 0;
    bool itensPendentes = false;
    QHash<QString, PrecosProduto> precos; // price table + product
    int casasVlrUnit = -1;
    bool totaisPendentes = false;

    // A separator character between the two parts keeps product 1 with table "23" apart from
    // product 12 with table "3".
    static QString chave(qlonglong a, const QString& b) { return QString::number(a) + QChar(0x1f) + b; }

    // The product's active colours, and the names of the colours it has.
    void lerCores(qlonglong iCodProduto) {
        // Only the product's active colour links go into the allowed set.
        coresProduto.insert(iCodProduto, textos(QStringLiteral("SELECT CODCOR, typeof(CODCOR) = 'text' FROM CAD0031 "
                                                               "WHERE CODPRODUTO = ? AND ATIVO = 'S'"),
                                                iCodProduto));
        // Names of every colour linked to the product, active or not. An inactive colour therefore
        // finds its name here and is refused later by the active set.
        for (Consulta q(QStringLiteral("SELECT C.CODIGO, typeof(C.CODIGO) = 'text', C.NOME FROM CAD0003 C "
                                       "WHERE C.CODIGO IN (SELECT CODCOR FROM CAD0031 WHERE CODPRODUTO = ?)"),
                        {iCodProduto});
             q.temLinha(); q.proxima())
            if (q.inteiro(1) != 0 && !nomesCor.contains(q.texto(0))) nomesCor.insert(q.texto(0), q.valor(2));
    }

    // The texts of the first column of a statement's rows (a value that is not
    // a text never equals a typed code).
    static QSet<QString> textos(const QString& sql, qlonglong iCodProduto) {
        QSet<QString> r;
        // Column 1 is the typeof test, so only rows whose code is stored as text are kept.
        for (Consulta q(sql, {iCodProduto}); q.temLinha(); q.proxima())
            if (q.inteiro(1) != 0) r.insert(q.texto(0));
        return r;
    }
};

TDMFAT0001::TDMFAT0001(QObject* parent) : TDMPADRAO002(parent) {
    FsNomeTabela = QStringLiteral("FAT0001");
    FsModulo = QStringLiteral("FAT0001");
    FsCampoChave = QStringLiteral("CODIGO");
    iCasasDecValor = CasasDecValor();
    iCasasDecQtde = CasasDecQtde();
    // Whether any active price table exists is read once, at construction.
    FbTemTabPreco = SelectFrom(QStringLiteral("SELECT COUNT(*) FROM CAD0028 WHERE ATIVO = 'S' ")).toLongLong() > 0;

    // The masks are loaded before the definitions because the field formats read them.
    CarregaMascara();
    definirCabecalho();
    definirItens();
    definirHistorico();
    ligarEventosCabecalho();
    ligarEventosItens();

    // PARCODIGO starts null; cdsTABM1AfterPost sets it to the posted code.
    cdsTABM1.setParam(QStringLiteral("PARCODIGO"), QVariant());
    Criar();
}

TDMFAT0001::~TDMFAT0001() {
    // The history set dies before the standard module closes the master.
    cdsTABM1.afterCancel = nullptr;
    if (cdsTABM1.active()) cdsTABM1.close();
}

// The caches start empty; each lookup made while lote_ is set fills them.
void TDMFAT0001::iniciarLote() { lote_ = std::make_unique<Lote>(); }

void TDMFAT0001::cancelarLote() noexcept {
    // Numbers drawn after the first in this entry are not written back to the counter.
    lote_.reset();
    try {
        // Refreshes the calculated fields skipped while lote_ was set; being noexcept, any error
        // is dropped.
        cdsTABD1.recalculate();
    } catch (...) {
        // Abandoned entry: the calculated fields refresh at the next change.
    }
}

void TDMFAT0001::terminarLote() {
    if (!lote_) return;
    // lote_ is cleared before the steps below, so the recalculation and the totals run on the
    // normal, non-bulk path (onCalcFields skips its work while lote_ is set).
    const std::unique_ptr<Lote> lote = std::move(lote_);
    // Written only when numbers past the first were handed out. For example, 41 drawn first, then
    // 42 and 43 follow, and 43 is stored.
    if (lote->itensPendentes)
        executarPreparado(QStringLiteral("UPDATE CAD0000 SET VALOR = ? WHERE CODIGO = ?"),
                          {lote->ultimoItem, QStringLiteral("AI_FAT0002_CODITEM")});
    cdsTABD1.recalculate();
    // Totals run only when an item was posted or deleted during the entry.
    if (lote->totaisPendentes) CalculaTotalPedido();
}

qint64 TDMFAT0001::numeroItem() {
    // Outside a bulk entry, each item draws its number from the counter.
    if (!lote_) return AutoIncrement(QStringLiteral("AI_FAT0002_CODITEM"));
    // 0 means that nothing has been drawn yet in this entry.
    if (lote_->ultimoItem == 0) {
        lote_->ultimoItem = AutoIncrement(QStringLiteral("AI_FAT0002_CODITEM"));
    } else {
        ++lote_->ultimoItem;
        lote_->itensPendentes = true;
    }
    return lote_->ultimoItem;
}

Extended TDMFAT0001::valorUnitario(const QString& sCodTabela, qlonglong iCodProduto, const QString& sCodCor,
                                   const QString& sCodTamanho) {
    // The non-bulk path applies the full price rules, with the order's client and payment term and
    // the items set.
    if (!lote_)
        return ValorUnitario(config().FbUsaCor, config().FbUsaTam, sCodTabela, iCodProduto,
                             cdsTABM1.field(QStringLiteral("CODPESSOA")).asInteger(), sCodCor, sCodTamanho,
                             cdsTABM1.field(QStringLiteral("CODPRAZO")).asInteger(), &cdsTABD1);
    const QString k = Lote::chave(iCodProduto, sCodTabela);
    auto it = lote_->precos.find(k);
    // Price data is read once per product and table pair; colour and size are applied to the
    // cached data.
    if (it == lote_->precos.end()) it = lote_->precos.insert(k, PrecosProduto::ler(sCodTabela, iCodProduto));
    // The unit-price decimals are read once per entry; -1 marks them as not read yet.
    if (lote_->casasVlrUnit < 0) lote_->casasVlrUnit = CasasDecVlrUnit();
    return ArredondaValor(it->preco(sCodCor, sCodTamanho, config().FbPrecoDifCor, config().FbPrecoDifTam),
                          lote_->casasVlrUnit);
}

void TDMFAT0001::CarregaMascara() {
    maskValor_ = MaskValor();
    maskValorUnit_ = MaskValorUnit();
    maskQtde_ = MaskQtde();
}

// Read from the configuration at every call.
int TDMFAT0001::iCasasDecValorEmpresa() const { return config().FiCasasDecValor; }

Extended TDMFAT0001::numero(RecordSet& rs, const QString& campo) const {
    // A null value reads as 0.
    return static_cast<Extended>(rs.value(campo).toDouble());
}

QString TDMFAT0001::texto(RecordSet& rs, const QString& campo) const { return rs.field(campo).asString(); }

// ---- Definitions ------------------------------------------------------------

void TDMFAT0001::definirCabecalho() {
    RecordSet& m = cdsTABM1;
    m.setCommandText(sqlCabecalho);
    m.setUpdateTable(QStringLiteral("FAT0001"));

    const QString nove = QStringLiteral("000000000");
    m.addField(FieldDef::integer(QStringLiteral("CODEMPRESA")).withLabel(QStringLiteral("Empresa")).withFormat(nove));
    // A new order's CODIGO is set only in cdsTABM1BeforePost.
    m.addField(FieldDef::integer(QStringLiteral("CODIGO")).asKey().withLabel(QStringLiteral("Código")).withFormat(nove));
    m.addField(FieldDef::dateTime(QStringLiteral("DATA")).withLabel(QStringLiteral("Data")).asRequired());
    m.addField(FieldDef::integer(QStringLiteral("CODPESSOA")).withLabel(QStringLiteral("Cód. Cliente")).asRequired());
    m.addField(FieldDef::integer(QStringLiteral("CODREPRES")).withLabel(QStringLiteral("Cód. Repres")));
    m.addField(FieldDef::integer(QStringLiteral("CODPRAZO"))
                   .withLabel(QStringLiteral("Prazo"))
                   .withFormat(QStringLiteral("000000"))
                   .asRequired());
    // Four characters, upper-cased on typing by the handler set at the end of this method.
    m.addField(FieldDef::text(QStringLiteral("CODTABPRECO"), 4).withLabel(QStringLiteral("Tab. Preço")));
    m.addField(FieldDef::decimal(QStringLiteral("DESCONTO")).withLabel(QStringLiteral("Desconto (Vlr / %)")).withFormat(maskValor_));
    m.addField(FieldDef::decimal(QStringLiteral("VLRBRUTO")).withLabel(QStringLiteral("Vlr. Bruto")).withFormat(maskValor_));
    m.addField(FieldDef::decimal(QStringLiteral("VLRLIQUIDO")).withLabel(QStringLiteral("Vlr. Líquido")).withFormat(maskValor_));
    m.addField(FieldDef::fixedText(QStringLiteral("NUMTALAO"), 15).withLabel(QStringLiteral("Nº Talão")));
    m.addField(FieldDef::dateTime(QStringLiteral("DTENTREGA")).withLabel(QStringLiteral("Dt. Entrega")));
    m.addField(FieldDef::text(QStringLiteral("LOGIN"), 20).withLabel(QStringLiteral("Login")));
    m.addField(FieldDef::text(QStringLiteral("TIPO"), 1).withLabel(QStringLiteral("Tipo")).asRequired());
    m.addField(FieldDef::text(QStringLiteral("OBS"), 3000));
    m.addField(FieldDef::text(QStringLiteral("ENVIADOEMPRESA"), 1).withLabel(QStringLiteral("Enviado empresa")));
    m.addField(FieldDef::decimal(QStringLiteral("VLRFATURADO")).withLabel(QStringLiteral("Vlr. Faturado")).withFormat(maskValor_));
    m.addField(FieldDef::text(QStringLiteral("RASCUNHO"), 1).withLabel(QStringLiteral("Rascunho")));

    // From the joins: read with the order, never written.
    m.addField(FieldDef::integer(QStringLiteral("CODPESSOA_CLIENTE"))
                   .joined()
                   .withLabel(QStringLiteral("Cliente"))
                   .withFormat(QStringLiteral("000000")));
    m.addField(FieldDef::text(QStringLiteral("NOMEPESSOA"), 150).joined().withLabel(QStringLiteral("Nome do cliente")));
    m.addField(FieldDef::text(QStringLiteral("NOMEFANTASIA"), 150).joined().withLabel(QStringLiteral("Nome fantasia")));
    m.addField(FieldDef::text(QStringLiteral("NOMEPRAZO"), 50)
                   .joined()
                   .withLabel(QStringLiteral("Descrição da forma de pagamento")));
    m.addField(FieldDef::decimal(QStringLiteral("DESCONTOPRAZO")).joined());
    m.addField(FieldDef::text(QStringLiteral("NOMETABPRECO"), 50).joined().withLabel(QStringLiteral("Descrição tab. preço")));
    m.addField(FieldDef::decimal(QStringLiteral("DESCONTOTABPRECO")).joined());

    // The two calculated fields are filled by onCalcFields in ligarEventosCabecalho.
    m.addField(FieldDef::decimal(QStringLiteral("calcVlrDesconto"))
                   .calculated()
                   .withLabel(QStringLiteral("Desconto (Vlr / %)"))
                   .withFormat(maskValor_));
    m.addField(FieldDef::text(QStringLiteral("calcTabPreco"), 500).calculated());

    // For editing, the raw flag is shown. For display, "S" shows as "Sim" and anything else, null
    // included, as "Não".
    m.onGetText(QStringLiteral("ENVIADOEMPRESA"), [](Field f, bool paraExibir) {
        if (!paraExibir) return f.asString();
        return f.asString() == QLatin1String("S") ? QStringLiteral("Sim") : QStringLiteral("Não");
    });
    // Header table codes are upper-cased; item table codes (definirItens) are stored as typed.
    m.onSetText(QStringLiteral("CODTABPRECO"), tabelaDigitadaMaiuscula);
}

void TDMFAT0001::definirItens() {
    RecordSet& d = cdsTABD1;
    d.setCommandText(sqlItens);
    d.setUpdateTable(QStringLiteral("FAT0002"));

    // The composite key is order plus item number.
    d.addField(FieldDef::integer(QStringLiteral("CODPEDIDO")).asKey());
    d.addField(FieldDef::integer(QStringLiteral("CODITEM")).asKey());
    d.addField(FieldDef::integer(QStringLiteral("CODPRODUTO")));
    d.addField(FieldDef::text(QStringLiteral("PRODUTO"), 15).joined().withLabel(QStringLiteral("Produto")));
    d.addField(FieldDef::text(QStringLiteral("NOMEPRODUTO"), 200).joined().withLabel(QStringLiteral("Nome do produto")));
    d.addField(FieldDef::decimal(QStringLiteral("VLRUNIT")).withLabel(QStringLiteral("Vlr. Unitário")).withFormat(maskValorUnit_));
    d.addField(FieldDef::decimal(QStringLiteral("DESCONTO")).withLabel(QStringLiteral("% Desconto")).withFormat(maskValor_));
    d.addField(FieldDef::text(QStringLiteral("CODCOR"), 10).withLabel(QStringLiteral("Cód. Cor")));
    d.addField(FieldDef::text(QStringLiteral("NOMECOR"), 50).joined().withLabel(QStringLiteral("Nome da cor")));
    d.addField(FieldDef::text(QStringLiteral("UNIDADE"), 10).withLabel(QStringLiteral("Unidade")));
    d.addField(FieldDef::text(QStringLiteral("CODTAMANHO"), 10).withLabel(QStringLiteral("Tamanho")));
    d.addField(FieldDef::text(QStringLiteral("CODTABPRECO"), 4).withLabel(QStringLiteral("Tab. Preço")));
    d.addField(FieldDef::text(QStringLiteral("NOMETABPRECO"), 50).joined().withLabel(QStringLiteral("Descrição Tab. Preço")));
    d.addField(FieldDef::text(QStringLiteral("DEVOLVEU"), 1).withLabel(QStringLiteral("Devolveu")));
    d.addField(FieldDef::decimal(QStringLiteral("VLRUNITORIGINAL")));
    d.addField(FieldDef::text(QStringLiteral("DESCRICAO"), 300).withLabel(QStringLiteral("Descrição manual")));
    d.addField(FieldDef::decimal(QStringLiteral("QTDE")).withLabel(QStringLiteral("Qtde")).withFormat(maskQtde_));

    d.addField(FieldDef::decimal(QStringLiteral("calcTotalItem"))
                   .calculated()
                   .withLabel(QStringLiteral("Total"))
                   .withFormat(maskValor_));
    d.addField(FieldDef::decimal(QStringLiteral("calcVlrDescTotal"))
                   .calculated()
                   .withLabel(QStringLiteral("Vlr. Desc"))
                   .withFormat(maskValor_));
    d.addField(FieldDef::text(QStringLiteral("calcProduto"), 200).calculated());

    d.onSetText(QStringLiteral("CODTABPRECO"), tabelaDigitada);
    // Items follow the order through CODPEDIDO, linked to the header's CODIGO.
    LigarDetalhe({{QStringLiteral("CODPEDIDO"), QStringLiteral("CODIGO")}});
}

void TDMFAT0001::definirHistorico() {
    RecordSet& h = cdsTABD2;
    h.setProvider(ProvedorSQL::padrao());
    h.setCommandText(sqlHistorico);
    h.setUpdateTable(QStringLiteral("CAD0125"));
    // Never written from here; its rows go with a deleted order.
    h.setReadOnly(true);
    h.addField(FieldDef::integer(QStringLiteral("CODPEDIDO")).hidden().asReadOnly());
    h.addField(FieldDef::dateTime(QStringLiteral("DATA"))
                   .withLabel(QStringLiteral("Data"))
                   .withFormat(QStringLiteral("dd/mm/yyyy hh:mm"))
                   .asReadOnly());
    h.addField(FieldDef::text(QStringLiteral("STATUS"), 50)
                   .joined()
                   .withLabel(QStringLiteral("Status do pedido"))
                   .asReadOnly());
    h.addField(FieldDef::integer(QStringLiteral("CODPEDPARCIAL"))
                   .withLabel(QStringLiteral("Fat. Parcial"))
                   .withFormat(QStringLiteral("000000"))
                   .asReadOnly());
    // The history comes from the company: nothing here changes it.
    const auto recusa = [](RecordSet&) { Abort(); };
    h.beforeInsert = recusa;
    h.beforeEdit = recusa;
    h.beforeDelete = recusa;
    // Linked to the header by CODPEDIDO and CODIGO, the same way as the items.
    cdsTABM1.addDetail(h, {{QStringLiteral("CODPEDIDO"), QStringLiteral("CODIGO")}});
}

// ---- Header events ----------------------------------------------------------

void TDMFAT0001::ligarEventosCabecalho() {
    RecordSet& m = cdsTABM1;
    // A new order gets today at midnight, the user, the type, "not sent" and "not draft", plus the
    // configured representative when it is not 0.
    m.onNewRecord = [this](RecordSet& rs) {
        rs.setValue(QStringLiteral("DATA"), QDateTime(QDate::currentDate(), QTime(0, 0)));
        if (!config().sUsuario.isEmpty()) rs.setValue(QStringLiteral("LOGIN"), config().sUsuario);
        // sqlCabecalho reads back only orders of TIPO 'P'.
        rs.setValue(QStringLiteral("TIPO"), FsTipo);
        rs.setValue(QStringLiteral("ENVIADOEMPRESA"), QStringLiteral("N"));
        rs.setValue(QStringLiteral("RASCUNHO"), QStringLiteral("N"));
        if (config().FiCodRepres != 0) rs.setValue(QStringLiteral("CODREPRES"), config().FiCodRepres);
    };
    m.onValidate(QStringLiteral("CODPESSOA"), [this](Field f) { validaCliente(f); });
    m.onValidate(QStringLiteral("CODPRAZO"), [this](Field f) { validaPrazo(f); });
    m.onValidate(QStringLiteral("CODTABPRECO"), [this](Field f) { validaTabelaPreco(f); });
    m.onValidate(QStringLiteral("DESCONTO"), [this](Field f) { validaDescontoGeral(f); });

    m.beforeEdit = [this](RecordSet&) {
        FsDescricaoLog = DescricaoLog();
        // Any value other than "N", null included, counts as sent and refuses editing.
        if (texto(cdsTABM1, QStringLiteral("ENVIADOEMPRESA")) != QLatin1String("N")) {
            MensagemAtencao(msgEnviado);
            Abort();
        }
    };
    m.onCalcFields = [this](RecordSet& rs) {
        // DESCONTO percent of VLRBRUTO, rounded to iCasasDecValor. For example, 10 and 250.00 give
        // 25.00.
        rs.setValue(QStringLiteral("calcVlrDesconto"),
                    static_cast<double>(ArredondaValor(numero(rs, QStringLiteral("DESCONTO")) / 100 *
                                                           numero(rs, QStringLiteral("VLRBRUTO")),
                                                       iCasasDecValor)));
        // Shown as "code - name"; with no table it is just " - ".
        rs.setValue(QStringLiteral("calcTabPreco"),
                    texto(rs, QStringLiteral("CODTABPRECO")) + QStringLiteral(" - ") + texto(rs, QStringLiteral("NOMETABPRECO")));
    };
}

void TDMFAT0001::VerificaLiberacao(qlonglong iCodPessoa) {
    // Only a BLOQUEADO of "S" blocks the client.
    const QVariant bloqueado = Lookup(QStringLiteral("CAD0011"), QStringLiteral("BLOQUEADO"), {QStringLiteral("CODIGO")},
                                      {iCodPessoa}, {tpNumeric});
    if (bloqueado.toString() != QLatin1String("S")) return;
    MensagemAtencao(QStringLiteral("Este cliente está bloqueado. Não é possível executar a operação"));
    // Pending header edits are cancelled before the abort.
    if (cdsTABM1.editing()) cdsTABM1.cancel();
    Abort();
}

void TDMFAT0001::validaCliente(Field f) {
    // A code of 0 skips the blocked check.
    const qlonglong codigo = f.asInteger();
    if (codigo != 0) VerificaLiberacao(codigo);
    // A cleared client stops here, with no lookup and no message.
    if (f.isNull()) return;

    RecordSet cliente;
    LocateRecordSet alvoCliente(cliente);
    // The table name is empty because the full statement is given.
    if (!LocateSQL(QString(), alvoCliente, {QStringLiteral("CODIGO")}, {codigo}, {tpNumeric},
                   QStringLiteral("SELECT A.CODIGO, A.CLIENTE, A.NOME, A.NOMEFANTASIA, A.CODPRAZO, A.CODTABPRECO  "
                                  "FROM CAD0011 A "))) {
        MensagemAtencao(QStringLiteral("Cliente não cadastrado."));
        // CODPESSOA itself is cleared too, so the unknown code does not stay in the field.
        LimpaCampos(cdsTABM1, {QStringLiteral("NOMEPESSOA"), QStringLiteral("NOMEFANTASIA"), QStringLiteral("CODPESSOA"),
                               QStringLiteral("CODPESSOA_CLIENTE")});
        Abort();
    }
    cdsTABM1.setValue(QStringLiteral("NOMEPESSOA"), cliente.value(QStringLiteral("NOME")));
    cdsTABM1.setValue(QStringLiteral("NOMEFANTASIA"), cliente.value(QStringLiteral("NOMEFANTASIA")));
    cdsTABM1.setValue(QStringLiteral("CODPESSOA_CLIENTE"), cliente.value(QStringLiteral("CLIENTE")));

    const qlonglong prazo = cliente.value(QStringLiteral("CODPRAZO")).toLongLong();
    if (!config().FbAlteraFormaPag && prazo != 0) cdsTABM1.setValue(QStringLiteral("CODPRAZO"), prazo);
    const QString tabela = cliente.value(QStringLiteral("CODTABPRECO")).toString();
    // A client's price table replaces the order's; a client without one leaves the order's table
    // as it is.
    if (!tabela.isEmpty()) cdsTABM1.setValue(QStringLiteral("CODTABPRECO"), tabela);
}

void TDMFAT0001::validaPrazo(Field f) {
    // A blank term ends here with its name cleared; an unknown term aborts inside ValidaCampo.
    if (!ValidaCampo(cdsTABM1, QStringLiteral("CODPRAZO"), {QStringLiteral("CODIGO")}, {f.value()}, {tpNumeric},
                     {QStringLiteral("NOMEPRAZO")}, {QStringLiteral("NOME")}, QStringLiteral("CAD0038")))
        return;
    // The term's maximum discount (0 when null) becomes the order discount, unless it is 0.
    const Extended descontoPrazo = static_cast<Extended>(
        Lookup(QStringLiteral("CAD0038"), QStringLiteral("COALESCE(DESCMAXIMO,0)"), {QStringLiteral("CODIGO")},
               {f.asInteger()}, {tpNumeric})
            .toDouble());
    AplicarDescontoGeral(descontoPrazo);
    // Then every item is repriced with the order's table, client and term.
    TrocaTabelaPreco(texto(cdsTABM1, QStringLiteral("CODTABPRECO")), numero(cdsTABM1, QStringLiteral("DESCONTOTABPRECO")),
                     cdsTABD1, config().FbUsaCor, config().FbUsaTam, cdsTABM1.field(QStringLiteral("CODPESSOA")).asInteger(),
                     cdsTABM1.field(QStringLiteral("CODPRAZO")).asInteger());
}

void TDMFAT0001::validaTabelaPreco(Field f) {
    if (!f.isNull() && f.asString().trimmed().isEmpty()) {
        f.clear();  // the step runs again with no table
        return;
    }
    // An unknown code aborts inside ValidaCampo, so repricing runs only for a known or an empty
    // table.
    ValidaCampo(cdsTABM1, QStringLiteral("CODTABPRECO"), {QStringLiteral("CODIGO")}, {f.value()}, {tpString},
                {QStringLiteral("NOMETABPRECO")}, {QStringLiteral("NOME")}, QStringLiteral("CAD0028"));
    // Also when the table was emptied: the items go back to base prices.
    TrocaTabelaPreco(f.asString(), numero(cdsTABM1, QStringLiteral("DESCONTOTABPRECO")), cdsTABD1, config().FbUsaCor,
                     config().FbUsaTam, cdsTABM1.field(QStringLiteral("CODPESSOA")).asInteger(),
                     cdsTABM1.field(QStringLiteral("CODPRAZO")).asInteger());
}

void TDMFAT0001::validaDescontoGeral(Field) {
    // Every item is rechecked against the new order discount before the totals are summed again.
    if (!PercorreItensValidandoDescontos()) Abort();
    CalculaTotalPedido();
}

void TDMFAT0001::AplicarDescontoGeral(Extended eDesconto) {
    // Zero leaves the current order discount in place.
    if (eDesconto == 0) return;
    EditarCds(cdsTABM1);
    cdsTABM1.setValue(QStringLiteral("DESCONTO"), static_cast<double>(eDesconto));
}

QString TDMFAT0001::DescricaoLog() {
    // Built from the current header values, so it describes the order at the moment of the call.
    return QStringLiteral("Pedido de venda - Código: ") + texto(cdsTABM1, QStringLiteral("CODIGO")) +
           QStringLiteral("Cód. Cliente: ") + texto(cdsTABM1, QStringLiteral("CODPESSOA_CLIENTE")) +
           QStringLiteral("Data Pedido: ") + texto(cdsTABM1, QStringLiteral("DATA")) + QStringLiteral("Total Liq.: ") +
           texto(cdsTABM1, QStringLiteral("VLRLIQUIDO"));
}

void TDMFAT0001::cdsTABM1BeforePost(RecordSet& rs) {
    // Checked again at post: any value other than "N" refuses the write.
    if (texto(cdsTABM1, QStringLiteral("ENVIADOEMPRESA")) != QLatin1String("N")) {
        MensagemAtencao(msgEnviado);
        Abort();
    }
    if (!ChecaDados(cdsTABM1, {QStringLiteral("CODPESSOA"), QStringLiteral("DATA"), QStringLiteral("CODPRAZO"),
                               QStringLiteral("TIPO")}))
        Abort();
    // Every item must have a positive quantity and a discount within the limits.
    if (!PercorreItensValidando(true, true)) Abort();

    const bool novo = cdsTABM1.state() == RecordState::Insert;
    // A new order takes its number only at post, so an abandoned insert draws none.
    if (novo) cdsTABM1.setValue(QStringLiteral("CODIGO"), AutoIncrement(QStringLiteral("AI_FAT0001_CODIGO")));
    // Rebuilt at each post from the code, " - " and the device code, cut to 15 characters; for
    // example "123 - TAB01".
    cdsTABM1.setValue(QStringLiteral("NUMTALAO"), (texto(cdsTABM1, QStringLiteral("CODIGO")) + QStringLiteral(" - ") +
                                                   config().FsCodDispositivo)
                                                      .left(15));
    // A change is logged with the order as it was when editing began; a new
    // order with its new number.
    if (novo) FsDescricaoLog = DescricaoLog();
    // The standard step runs last, after CODIGO and the log text are set.
    TDMPADRAO002::cdsTABM1BeforePost(rs);
}

void TDMFAT0001::cdsTABM1AfterPost(RecordSet& rs) {
    TDMPADRAO002::cdsTABM1AfterPost(rs);
    // The query parameter follows the posted code, so the next open reads this order.
    cdsTABM1.setParam(QStringLiteral("PARCODIGO"), cdsTABM1.value(QStringLiteral("CODIGO")));
}

void TDMFAT0001::cdsTABM1BeforeDelete(RecordSet& rs) {
    if (texto(cdsTABM1, QStringLiteral("ENVIADOEMPRESA")) != QLatin1String("N")) {
        MensagemAtencao(QStringLiteral("Pedido já enviado para a empresa. Não é permitido excluir."));
        Abort();
    }
    // One "E" row, written by the standard step once the deletion went through.
    FsDescricaoLog = DescricaoLog();
    TDMPADRAO002::cdsTABM1BeforeDelete(rs);
}

// ---- Discounts and totals ---------------------------------------------------

Extended TDMFAT0001::DescontoMaximoPermitido() {
    // The larger of the configured maximum and the table discount wins, and 0 for both means 100.
    // For example, 5 and 8 give 8.
    const Extended descMax = static_cast<Extended>(config().FeDescMax);
    const Extended descTabela = numero(cdsTABM1, QStringLiteral("DESCONTOTABPRECO"));
    const Extended limite = descMax >= descTabela ? descMax : descTabela;
    return limite == 0 ? 100 : limite;
}

bool TDMFAT0001::ValidaDesconto() {
    const Extended limite = DescontoMaximoPermitido();
    const Extended descPedido = numero(cdsTABM1, QStringLiteral("DESCONTO"));
    const Extended descItem = numero(cdsTABD1, QStringLiteral("DESCONTO"));
    // The order discount is tested before the item's.
    if (descPedido > limite) {
        MensagemAtencao(QStringLiteral("Desconto não permitido. Ultrapassou o limite de ") + FloatToStr(limite));
        return false;
    }
    if (descItem > limite) {
        MensagemAtencao(QStringLiteral("Desconto não permitido. Máximo permitido: ") + FloatToStr(limite));
        return false;
    }
    // A unit price typed below the table's counts as discount too: the item's
    // net value after both discounts may not fall below the table price less
    // the limit.
    const int casas = iCasasDecValorEmpresa();
    const Extended qtde = numero(cdsTABD1, QStringLiteral("QTDE"));
    const Extended bruto = qtde * numero(cdsTABD1, QStringLiteral("VLRUNITORIGINAL"));
    const Extended liquidoItem = ValorTotalItem(qtde, numero(cdsTABD1, QStringLiteral("VLRUNIT")), descItem, casas);
    // The floor is the table value of the quantity less the limit. For example, a limit of 10 and
    // 2 × 50.00 give 90.00.
    const Extended piso = (100 - limite) / 100 * bruto;
    // The order discount is applied to the item's net, kept to 6 places.
    const Extended liquido = ArredondaValor((100 - descPedido) / 100 * liquidoItem, 6);
    // The item's net is cut or rounded to the money decimals, so a discount
    // exactly at the limit may leave it a fraction of the last place below
    // the exact floor: only a shortfall of a whole unit of that place counts.
    Extended unidade = 1;
    // unidade becomes 10^-casas; for example, 2 places give 0.01.
    for (int i = 0; i < casas; ++i) unidade *= 10;
    unidade = 1 / unidade;
    // With 2 places and a floor of 90.00, a net of 89.995 falls short by 0.005 and passes, while
    // 89.99 falls short by 0.01 and is refused.
    if (ArredondaValor(ArredondaValor(piso, 6) - liquido, 6) >= unidade) {
        MensagemAtencao(QStringLiteral("Desconto não permitido. Ultrapassou o limite permitido no produto: ") +
                        texto(cdsTABD1, QStringLiteral("PRODUTO")));
        return false;
    }
    return true;
}

bool TDMFAT0001::PercorreItensValidando(bool bValidaDesconto, bool bValidaQtdeZerada) {
    // With no items there is nothing to check, so the result is true.
    if (cdsTABD1.isEmpty()) return true;
    SemAtualizar quieto(cdsTABD1);
    // The cursor is left on the failing item, or past the last one.
    cdsTABD1.first();
    while (!cdsTABD1.eof()) {
        // A zero, negative or null quantity fails the check.
        if (bValidaQtdeZerada && !(numero(cdsTABD1, QStringLiteral("QTDE")) > 0)) {
            MensagemAtencao(QStringLiteral("Quantidade não informada no produto ") + texto(cdsTABD1, QStringLiteral("PRODUTO")));
            return false;
        }
        if (bValidaDesconto && !ValidaDesconto()) return false;
        cdsTABD1.next();
    }
    return true;
}

bool TDMFAT0001::PercorreItensValidandoDescontos() {
    if (cdsTABD1.isEmpty()) return true;
    SemAtualizar quieto(cdsTABD1);
    cdsTABD1.first();
    while (!cdsTABD1.eof()) {
        if (!ValidaDesconto()) return false;
        cdsTABD1.next();
    }
    return true;
}

void TDMFAT0001::CalculaTotalPedido() {
    // A call made while a sum runs returns at once. Fim resets the flag on every exit, exceptions
    // included.
    if (calculandoTotal_) return;
    calculandoTotal_ = true;
    struct Fim {
        bool& b;
        ~Fim() { b = false; }
    } fim{calculandoTotal_};

    // An item still being entered is stored first, as walking the items would.
    cdsTABD1.checkBrowseMode();
    somarTotais();
}

void TDMFAT0001::somarTotais(bool bComoGravados) {
    if (cdsTABD1.isEmpty()) {
        // An order left without items shows zero totals.
        const bool temValor = numero(cdsTABM1, QStringLiteral("VLRBRUTO")) != 0 ||
                              numero(cdsTABM1, QStringLiteral("VLRLIQUIDO")) != 0;
        // With totals already 0 and the header not editing, no edit is started just to write
        // zeros.
        if (!temValor && !cdsTABM1.editing()) return;
        EditarCds(cdsTABM1);
        cdsTABM1.setValue(QStringLiteral("VLRBRUTO"), 0.0);
        cdsTABM1.setValue(QStringLiteral("VLRLIQUIDO"), 0.0);
        return;
    }
    // The header is put in edit to receive the totals.
    EditarCds(cdsTABM1);
    const int casas = iCasasDecValorEmpresa();
    const int fQtde = cdsTABD1.fieldIndex(QStringLiteral("QTDE"));
    const int fVlrUnit = cdsTABD1.fieldIndex(QStringLiteral("VLRUNIT"));
    const int fDesconto = cdsTABD1.fieldIndex(QStringLiteral("DESCONTO"));
    const int fDevolveu = cdsTABD1.fieldIndex(QStringLiteral("DEVOLVEU"));
    // Read by position: the current item stays where it is.
    // The item being edited counts as it was stored, when asked.
    const int editada = bComoGravados && cdsTABD1.editing() ? itemEditado_.linha : -1;
    Extended total = 0;
    for (int i = 0; i < cdsTABD1.recordCount(); ++i) {
        // valueAt reads by row index without moving the cursor.
        const auto valor = [&](int f, const QVariant& gravado) { return i == editada ? gravado : cdsTABD1.valueAt(i, f); };
        const Extended v = ValorTotalItem(valor(fQtde, itemEditado_.qtde).toDouble(),
                                          valor(fVlrUnit, itemEditado_.vlrUnit).toDouble(),
                                          valor(fDesconto, itemEditado_.desconto).toDouble(), casas);
        // Returned items (DEVOLVEU "S") subtract; for example, 100 and a returned 30 give 70.
        if (valor(fDevolveu, itemEditado_.devolveu).toString() == QLatin1String("S")) total -= v;
        else total += v;
    }
    cdsTABM1.setValue(QStringLiteral("VLRBRUTO"), static_cast<double>(total));
    // Net is gross less the order discount, computed through ValorTotalItem with a quantity of 1.
    cdsTABM1.setValue(QStringLiteral("VLRLIQUIDO"),
                      static_cast<double>(ValorTotalItem(1, numero(cdsTABM1, QStringLiteral("VLRBRUTO")),
                                                         numero(cdsTABM1, QStringLiteral("DESCONTO")), iCasasDecValor)));
}

// ---- Item events --------------------------------------------------------------

void TDMFAT0001::ligarEventosItens() {
    // No item without an order, and deleting an item changes the order (so a
    // sent order refuses it): the standard detail handlers.
    RecordSet& d = cdsTABD1;
    // A new item gets the order's code, zero quantity and price, "not returned", and the header's
    // table discount and table when they are set.
    d.onNewRecord = [this](RecordSet& rs) {
        rs.setValue(QStringLiteral("CODPEDIDO"), cdsTABM1.value(QStringLiteral("CODIGO")));
        rs.setValue(QStringLiteral("QTDE"), 0.0);
        rs.setValue(QStringLiteral("VLRUNIT"), 0.0);
        rs.setValue(QStringLiteral("DEVOLVEU"), QStringLiteral("N"));
        const Extended descTabela = numero(cdsTABM1, QStringLiteral("DESCONTOTABPRECO"));
        if (descTabela > 0) rs.setValue(QStringLiteral("DESCONTO"), static_cast<double>(descTabela));
        const QString tabela = texto(cdsTABM1, QStringLiteral("CODTABPRECO"));
        if (!tabela.isEmpty()) rs.setValue(QStringLiteral("CODTABPRECO"), tabela);
    };
    d.onValidate(QStringLiteral("PRODUTO"), [this](Field f) { validaProduto(f); });
    d.onValidate(QStringLiteral("CODCOR"), [this](Field f) { validaCor(f); });
    d.onValidate(QStringLiteral("CODTAMANHO"), [this](Field f) { validaTamanho(f); });
    d.onValidate(QStringLiteral("CODTABPRECO"), [this](Field f) { validaTabelaPrecoItem(f); });
    d.onValidate(QStringLiteral("QTDE"), [this](Field f) { validaQtde(f); });
    d.onValidate(QStringLiteral("DESCONTO"), [this](Field f) { validaDescontoItem(f); });

    // totalAposItem decides whether the totals are summed now or marked for later.
    d.beforePost = [this](RecordSet&) { antesGravarItem(); };
    d.afterPost = [this](RecordSet&) { totalAposItem(); };
    d.afterDelete = [this](RecordSet&) { totalAposItem(); };

    // Run at every field written: the fields by position.
    struct {
        // Field positions are looked up once; the lambda keeps a copy of them.
        int qtde, vlrUnit, desconto, produto, nomeProduto, descricao, total, descTotal, calcProduto;
    } const c{d.fieldIndex(QStringLiteral("QTDE")),          d.fieldIndex(QStringLiteral("VLRUNIT")),
              d.fieldIndex(QStringLiteral("DESCONTO")),      d.fieldIndex(QStringLiteral("PRODUTO")),
              d.fieldIndex(QStringLiteral("NOMEPRODUTO")),   d.fieldIndex(QStringLiteral("DESCRICAO")),
              d.fieldIndex(QStringLiteral("calcTotalItem")), d.fieldIndex(QStringLiteral("calcVlrDescTotal")),
              d.fieldIndex(QStringLiteral("calcProduto"))};
    d.onCalcFields = [this, c](RecordSet& rs) {
        // A bulk entry calculates every item once, at its end.
        if (lote_) return;
        const Extended qtde = static_cast<Extended>(rs.valueOf(c.qtde).toDouble());
        const Extended vlrUnit = static_cast<Extended>(rs.valueOf(c.vlrUnit).toDouble());
        const Extended total =
            ValorTotalItem(qtde, vlrUnit, static_cast<Extended>(rs.valueOf(c.desconto).toDouble()), iCasasDecValor);
        rs.setValueOf(c.total, static_cast<double>(total));
        // The discount value is gross minus total; for example, 2 × 10.00 with a total of 18.00
        // gives 2.00.
        rs.setValueOf(c.descTotal, static_cast<double>(vlrUnit * qtde - total));
        QString produto = Field(&rs, c.produto).asString() + QStringLiteral(" - ") + Field(&rs, c.nomeProduto).asString();
        const QString descricao = Field(&rs, c.descricao).asString();
        // The manual description is appended only when the configuration allows it and the field
        // is filled.
        if (config().FbDescricaoManualItem && !descricao.isEmpty()) produto += QStringLiteral(" - ") + descricao;
        rs.setValueOf(c.calcProduto, produto);
    };
}

void TDMFAT0001::validaProduto(Field f) {
    // A blank product fills nothing and checks nothing.
    const QString codigo = f.asString().trimmed();
    if (codigo.isEmpty()) return;
    Lote::Produto produto;
    // In bulk, a product found before is reused under its code as typed (untrimmed). Misses, and
    // every call outside bulk, go to the database.
    if (const auto lido = lote_ ? lote_->produtos.constFind(f.asString()) : QHash<QString, Lote::Produto>::const_iterator();
        lote_ && lido != lote_->produtos.constEnd()) {
        produto = *lido;
    } else {
        RecordSet linha;
        LocateRecordSet alvoProduto(linha);
        // Only active products match; the query reads code, name, unit, sale price and discount.
        if (!LocateSQL(QString(), alvoProduto, {QStringLiteral("PRODUTO"), QStringLiteral("ATIVO")},
                       {f.asString(), QStringLiteral("S")}, {tpString, tpString},
                       QStringLiteral(" SELECT CODIGO, NOME, CODUNIDADE, PCOVENDA, DESCONTO FROM CAD0030"))) {
            MensagemAtencao(QStringLiteral("Produto não cadastrado."));
            LimpaCampos(cdsTABD1, {QStringLiteral("NOMEPRODUTO"), QStringLiteral("CODPRODUTO"), QStringLiteral("UNIDADE"),
                                   QStringLiteral("VLRUNIT"), QStringLiteral("VLRUNITORIGINAL"), QStringLiteral("PRODUTO")});
            // The whole item is cancelled, not just the product field.
            cdsTABD1.cancel();
            Abort();
        }
        produto = {linha.value(QStringLiteral("CODIGO")), linha.value(QStringLiteral("NOME")),
                   linha.value(QStringLiteral("CODUNIDADE")), linha.value(QStringLiteral("DESCONTO"))};
        if (lote_) lote_->produtos.insert(f.asString(), produto);
    }
    // The product discount is added to the item's current DESCONTO; for example, a table discount
    // of 5 and a product discount of 3 give 8.
    const Extended descProduto = static_cast<Extended>(produto.desconto.toDouble());
    // A product discount adds to the price-table discount of the new item.
    if (descProduto != 0)
        cdsTABD1.setValue(QStringLiteral("DESCONTO"),
                          static_cast<double>(numero(cdsTABD1, QStringLiteral("DESCONTO")) + descProduto));
    cdsTABD1.setValue(QStringLiteral("NOMEPRODUTO"), produto.nome);
    cdsTABD1.setValue(QStringLiteral("CODPRODUTO"), produto.codigo);
    // The price is read after CODPRODUTO is set, because it needs that code. VLRUNITORIGINAL keeps
    // the price for the discount floor in ValidaDesconto.
    cdsTABD1.setValue(QStringLiteral("VLRUNIT"), static_cast<double>(BuscaValorUnitarioItem()));
    cdsTABD1.setValue(QStringLiteral("VLRUNITORIGINAL"), cdsTABD1.value(QStringLiteral("VLRUNIT")));
    cdsTABD1.setValue(QStringLiteral("UNIDADE"), produto.unidade);
}

void TDMFAT0001::validaCor(Field f) {
    const QString cor = f.asString();
    const qlonglong codProduto = cdsTABD1.field(QStringLiteral("CODPRODUTO")).asInteger();
    // The first colour check of a product in bulk reads its active colours and linked colour
    // names.
    if (lote_ && !lote_->coresProduto.contains(codProduto)) lote_->lerCores(codProduto);
    // A blank code is ValidaCampo's to clear.
    const bool branco = cor.trimmed().isEmpty();
    // In bulk, a cached name for a non-blank code skips ValidaCampo.
    if (const auto nome = lote_ && !branco ? lote_->nomesCor.constFind(cor) : QHash<QString, QVariant>::const_iterator();
        lote_ && !branco && nome != lote_->nomesCor.constEnd()) {
        cdsTABD1.setValue(QStringLiteral("NOMECOR"), *nome);
    } else {
        // For a blank colour, ValidaCampo clears the name and returns false, which ends the check.
        if (!ValidaCampo(cdsTABD1, QStringLiteral("CODCOR"), {QStringLiteral("CODIGO")}, {f.value()}, {tpString},
                         {QStringLiteral("NOMECOR")}, {QStringLiteral("NOME")}, QStringLiteral("CAD0003")))
            return;
        // The name is cached under the code as typed.
        if (lote_) lote_->nomesCor.insert(cor, cdsTABD1.value(QStringLiteral("NOMECOR")));
    }
    bool permitida = false;
    if (lote_) {
        // A code stored as a number is not in the active set, so it never matches here.
        permitida = lote_->coresProduto.value(codProduto).contains(cor);
    } else {
        RecordSet corProduto;
        LocateRecordSet alvoCorProduto(corProduto);
        // The link table must hold this product and colour marked active.
        permitida = LocateSQL(QStringLiteral("CAD0031"), alvoCorProduto,
                              {QStringLiteral("CODPRODUTO"), QStringLiteral("CODCOR"), QStringLiteral("ATIVO")},
                              {codProduto, cor, QStringLiteral("S")}, {tpNumeric, tpString, tpString});
    }
    if (permitida) {
        // An allowed colour reprices the item.
        TrocaTabelaPrecoItem();
        return;
    }
    MensagemAtencao(QStringLiteral("Cor não cadastrada ou inativa para este produto."));
    // A refused colour clears both fields without an abort. antesGravarItem then requires CODCOR
    // when colours are in use.
    LimpaCampos(cdsTABD1, {QStringLiteral("CODCOR"), QStringLiteral("NOMECOR")});
}

void TDMFAT0001::validaTamanho(Field f) {
    // A blank size is accepted here; antesGravarItem requires it when sizes are in use.
    if (f.asString().trimmed().isEmpty()) return;
    const qlonglong codProduto = cdsTABD1.field(QStringLiteral("CODPRODUTO")).asInteger();
    bool permitido = false;
    if (lote_) {
        // In bulk, active sizes are read once per product.
        auto it = lote_->tamanhosProduto.constFind(codProduto);
        if (it == lote_->tamanhosProduto.constEnd())
            it = lote_->tamanhosProduto.insert(
                codProduto, Lote::textos(QStringLiteral("SELECT CODTAMANHO, typeof(CODTAMANHO) = 'text' FROM CAD0007 "
                                                        "WHERE CODPRODUTO = ? AND ATIVO = 'S'"),
                                         codProduto));
        permitido = it->contains(f.asString());
    } else {
        RecordSet tamanhoProduto;
        LocateRecordSet alvoTamanhoProduto(tamanhoProduto);
        permitido = LocateSQL(QStringLiteral("CAD0007"), alvoTamanhoProduto,
                              {QStringLiteral("CODPRODUTO"), QStringLiteral("CODTAMANHO"), QStringLiteral("ATIVO")},
                              {codProduto, f.asString(), QStringLiteral("S")}, {tpNumeric, tpString, tpString});
    }
    if (permitido) {
        TrocaTabelaPrecoItem();
        return;
    }
    MensagemAtencao(QStringLiteral("Tamanho não cadastrado ou inativo para este produto."));
    // A refused size is cleared, without an abort.
    f.clear();
}

void TDMFAT0001::validaTabelaPrecoItem(Field f) {
    // Blank but non-null becomes null, as for the header table.
    if (!f.isNull() && f.asString().trimmed().isEmpty()) {
        f.clear();
        return;
    }
    const QString tabela = f.asString();
    // In bulk, a cached table name skips ValidaCampo; a name is cached only after ValidaCampo
    // finds it.
    if (const auto nome = lote_ ? lote_->nomesTabela.constFind(tabela) : QHash<QString, QVariant>::const_iterator();
        lote_ && nome != lote_->nomesTabela.constEnd()) {
        cdsTABD1.setValue(QStringLiteral("NOMETABPRECO"), *nome);
    } else if (ValidaCampo(cdsTABD1, QStringLiteral("CODTABPRECO"), {QStringLiteral("CODIGO")}, {f.value()}, {tpString},
                           {QStringLiteral("NOMETABPRECO")}, {QStringLiteral("NOME")}, QStringLiteral("CAD0028")) &&
               lote_) {
        lote_->nomesTabela.insert(tabela, cdsTABD1.value(QStringLiteral("NOMETABPRECO")));
    }
    // The item table reprices only when items carry their own table.
    if (config().FbTabPrecoItem) TrocaTabelaPrecoItem();
}

void TDMFAT0001::validaQtde(Field f) {
    // A zero quantity keeps the current price.
    if (f.asFloat() == 0) return;
    // A new quantity reads the price again, replacing a typed one.
    cdsTABD1.setValue(QStringLiteral("VLRUNIT"), static_cast<double>(BuscaValorUnitarioItem()));
    cdsTABD1.setValue(QStringLiteral("VLRUNITORIGINAL"), cdsTABD1.value(QStringLiteral("VLRUNIT")));
}

void TDMFAT0001::validaDescontoItem(Field) {
    if (!ValidaDesconto()) Abort();
}

void TDMFAT0001::antesGravarItem() {
    // These fields are always required; colour and size are added only when the configuration uses
    // them.
    QStringList obrigatorios{QStringLiteral("CODPEDIDO"), QStringLiteral("CODPRODUTO"), QStringLiteral("QTDE"),
                             QStringLiteral("UNIDADE"), QStringLiteral("VLRUNIT")};
    if (config().FbUsaCor) obrigatorios << QStringLiteral("CODCOR");
    if (config().FbUsaTam) obrigatorios << QStringLiteral("CODTAMANHO");
    if (!ChecaDados(cdsTABD1, obrigatorios)) Abort();
    if (!ValidaDesconto()) Abort();
    // A table code that reads empty but is not null is stored as null.
    if (!cdsTABD1.field(QStringLiteral("CODTABPRECO")).isNull() &&
        texto(cdsTABD1, QStringLiteral("CODTABPRECO")).isEmpty())
        cdsTABD1.setValue(QStringLiteral("CODTABPRECO"), QVariant());
    // Suspension is looked up only when colour and size are both in use.
    if (ChecaSeProdutoSuspensoVenda()) {
        const QChar aspas = QLatin1Char('"');
        MensagemAtencao(QStringLiteral("O produto ") + texto(cdsTABD1, QStringLiteral("PRODUTO")) + QStringLiteral(" de cor ") +
                        aspas + texto(cdsTABD1, QStringLiteral("CODCOR")) + aspas + QStringLiteral(" e tamanho ") + aspas +
                        texto(cdsTABD1, QStringLiteral("CODTAMANHO")) + aspas +
                        QStringLiteral(" está inativo para vendas.\r\nNão é possível vender este item."));
        Abort();
    }
    // The item number is drawn last, after all checks, so a refused item uses none.
    if (cdsTABD1.state() == RecordState::Insert)
        cdsTABD1.setValue(QStringLiteral("CODITEM"), numeroItem());
}

// ---- Item prices ----------------------------------------------------------------

Extended TDMFAT0001::BuscaValorUnitarioItem() {
    // The item's table is used when items carry their own, else the order's table.
    const QString tabela = config().FbTabPrecoItem ? texto(cdsTABD1, QStringLiteral("CODTABPRECO"))
                                                   : texto(cdsTABM1, QStringLiteral("CODTABPRECO"));
    return valorUnitario(tabela, cdsTABD1.field(QStringLiteral("CODPRODUTO")).asInteger(),
                         texto(cdsTABD1, QStringLiteral("CODCOR")), texto(cdsTABD1, QStringLiteral("CODTAMANHO")));
}

void TDMFAT0001::TrocaTabelaPrecoItem() {
    // With no items there is nothing to reprice.
    if (cdsTABD1.isEmpty()) return;
    EditarCds(cdsTABD1);
    const Extended preco = valorUnitario(texto(cdsTABD1, QStringLiteral("CODTABPRECO")),
                                         cdsTABD1.field(QStringLiteral("CODPRODUTO")).asInteger(),
                                         texto(cdsTABD1, QStringLiteral("CODCOR")), texto(cdsTABD1, QStringLiteral("CODTAMANHO")));
    cdsTABD1.setValue(QStringLiteral("VLRUNIT"), static_cast<double>(preco));
    cdsTABD1.setValue(QStringLiteral("VLRUNITORIGINAL"), static_cast<double>(preco));
}

void TDMFAT0001::totalAposItem() {
    // Bulk marks totals for terminarLote, a totaisNoFim walk marks them for its end, and otherwise
    // they are summed now.
    if (lote_) lote_->totaisPendentes = true;
    else if (totaisNoFim_) totaisPendentes_ = true;
    else CalculaTotalPedido();
}

void TDMFAT0001::guardarItemAtual() {
    // recNo is 1-based and valueAt is 0-based, hence the minus one; the values are read before the
    // item's edit.
    const int i = cdsTABD1.recNo() - 1;
    itemEditado_ = {i, cdsTABD1.valueAt(i, cdsTABD1.fieldIndex(QStringLiteral("QTDE"))),
                    cdsTABD1.valueAt(i, cdsTABD1.fieldIndex(QStringLiteral("VLRUNIT"))),
                    cdsTABD1.valueAt(i, cdsTABD1.fieldIndex(QStringLiteral("DESCONTO"))),
                    cdsTABD1.valueAt(i, cdsTABD1.fieldIndex(QStringLiteral("DEVOLVEU")))};
}

void TDMFAT0001::totaisNoFim(const std::function<void()>& passeio) {
    // Nested or bulk calls only run the walk; the outer level handles the totals.
    if (lote_ || totaisNoFim_) {
        passeio();
        return;
    }
    totaisNoFim_ = true;
    totaisPendentes_ = false;
    // Clears the saved row of an earlier walk.
    itemEditado_ = {};
    try {
        passeio();
    } catch (...) {
        totaisNoFim_ = false;
        // What the items stored before the one that stopped the walk make
        // (that one keeps its stored values).
        if (totaisPendentes_) {
            try {
                // Errors of this partial sum are dropped, so the walk's own exception is the one
                // rethrown.
                somarTotais(true);
            } catch (...) {
            }
        }
        throw;
    }
    totaisNoFim_ = false;
    // One sum for the whole walk, and only if an item was posted.
    if (totaisPendentes_) CalculaTotalPedido();
}

void TDMFAT0001::TrocaTabelaPreco(const QString& sCodTabela, Extended, RecordSet& cdsItem, bool bUsaCor, bool bUsaTam,
                                  qlonglong iCodPessoa, qlonglong iCodPrazo) {
    if (cdsItem.isEmpty()) return;
    totaisNoFim([&] {
        // For each item: save its stored values, edit, reprice with the full rules, post. The
        // post's afterPost only marks the totals pending.
        cdsItem.first();
        while (!cdsItem.eof()) {
            guardarItemAtual();
            cdsItem.edit();
            const Extended preco = ValorUnitario(bUsaCor, bUsaTam, sCodTabela,
                                                 cdsItem.field(QStringLiteral("CODPRODUTO")).asInteger(), iCodPessoa,
                                                 texto(cdsItem, QStringLiteral("CODCOR")),
                                                 texto(cdsItem, QStringLiteral("CODTAMANHO")), iCodPrazo, &cdsItem);
            cdsItem.setValue(QStringLiteral("VLRUNIT"), static_cast<double>(preco));
            cdsItem.setValue(QStringLiteral("VLRUNITORIGINAL"), static_cast<double>(preco));
            cdsItem.post();
            cdsItem.next();
        }
    });
}

bool TDMFAT0001::ChecaSeProdutoSuspensoVenda() {
    // A suspension row needs both colour and size to match.
    if (!config().FbUsaCor || !config().FbUsaTam) return false;
    // Counts the CAD0049 rows that mark this product, colour and size with ATIVO 'N'.
    const QVariant n = valorUnico(
        QStringLiteral(" SELECT COUNT(*) INATIVO    FROM CAD0049 SUSP               WHERE SUSP.CODPRODUTO = ?"
                       "   AND SUSP.CODCOR = ?   AND SUSP.CODTAMANHO = ?   AND SUSP.ATIVO = 'N'"),
        {cdsTABD1.field(QStringLiteral("CODPRODUTO")).asInteger(), texto(cdsTABD1, QStringLiteral("CODCOR")),
         texto(cdsTABD1, QStringLiteral("CODTAMANHO"))});
    return n.toLongLong() > 0;
}

void TDMFAT0001::AdicionaQtde(Extended iQtde) {
    if (cdsTABD1.isEmpty()) return;
    // Controls stay off for the whole walk, and the totals are summed once at its end.
    SemAtualizar quieto(cdsTABD1);
    totaisNoFim([&] {
        cdsTABD1.first();
        while (!cdsTABD1.eof()) {
            guardarItemAtual();
            cdsTABD1.edit();
            // iQtde is added to each item's quantity (3 + 2 gives 5); a negative value subtracts.
            cdsTABD1.setValue(QStringLiteral("QTDE"),
                              static_cast<double>(numero(cdsTABD1, QStringLiteral("QTDE")) + iQtde));
            cdsTABD1.post();
            cdsTABD1.next();
        }
    });
}

} // namespace kivaro
