/*
 * Customer registration data module. It builds one master set of customers and three detail sets:
 * phones, addresses and read-only receivables. Each set is defined in its own method, all called
 * from the constructor before Criar(). Get-text, set-text, validate and new-record handlers make
 * type codes show as names, normalise documents and codes, and fill joined names from the codes
 * typed. The master's before-post handler checks the company number, the principal address, the
 * document rules and document uniqueness before passing on to the base class. After a clean save,
 * the saved code becomes the query parameter.
 */
#include "registers/CAD0014DM.h"

#include "common/AdaptadoresRecordSet.h"
#include "common/UFuncoesNumeros.h"
#include "common/UFuncoesRecordSet.h"
#include "common/UFuncoesSQL.h"
#include "common/UFuncoesTexto.h"
#include "db/Consultas.h"
#include "db/Geradores.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "platform/dialogs/Dialogs.h"

namespace kivaro {

namespace {

// Loads one customer by code, limited to rows whose ATIVO equals either parameter. Passing "S"
// twice loads only active customers; another value in the second parameter also lets that status
// through. The left joins fill the payment-term and price-table names.
const QString sqlCliente = QStringLiteral(
    "SELECT A.CODIGO, A.CLIENTE, A.NOME, A.NOMEFANTASIA, A.DTNASCFUND, A.CNPJ_CPF, A.IE_RG, A.TIPOPESSOA, "
    "A.EMAIL, A.PGINTERNET, A.OBS, A.LIBCREDITO, A.LIMITECREDITO, A.CODPRAZO, B.NOME NOMEPRAZO, "
    "A.CODTABPRECO, C.NOME NOMETABPRECO, A.REPRESCLI, A.ATIVO "
    "FROM CAD0011 A "
    "LEFT JOIN CAD0038 B ON B.CODIGO = A.CODPRAZO "
    "LEFT JOIN CAD0028 C ON C.CODIGO = A.CODTABPRECO "
    "WHERE A.CODIGO = :PARCODIGO AND (A.ATIVO = :PARATIVO1 OR A.ATIVO = :PARATIVO2)");

// Phones of the customer bound to :CODIGO, in order of their internal code.
const QString sqlTelefones = QStringLiteral(
    "SELECT CODPESSOA, CODINTERNO, TIPO, DDD, FONE, CONTATO FROM CAD0012 WHERE CODPESSOA = :CODIGO "
    "ORDER BY CODINTERNO");

const QString sqlEnderecos = QStringLiteral(
    "SELECT A.CODPESSOA, A.CODSEQ, A.TIPO, A.ENDERECO, A.NUMERO, A.CEP, A.CODCIDADE, A.BAIRRO, A.COMPLEMENTO, "
    "B.NOME NOMECIDADE, B.UF "
    "FROM CAD0013 A LEFT JOIN CAD0006 B ON B.CODIGO = A.CODCIDADE "
    "WHERE A.CODPESSOA = :CODIGO ORDER BY A.CODSEQ");

// Receivables of the customer, earliest due date first; duplicata and parcela break ties.
const QString sqlFinanceiro = QStringLiteral(
    "SELECT CODIGO, PARCELA, CODPESSOA, DUPLICATA, DTEMISSAO, DTVENCTO, VLRRECEBER FROM FIN0001 "
    "WHERE CODPESSOA = :CODIGO ORDER BY DTVENCTO, DUPLICATA, PARCELA");

// City name and state. validaCidade passes the condition on A.CODIGO to LocateSQL separately.
const QString sqlCidade = QStringLiteral(
    " SELECT A.NOME, A.UF  FROM CAD0006 A                           LEFT JOIN CAD0005 E ON                   "
    "A.UF = E.UF                             ");

// Falls back to a default-constructed configuration when DMPrincipal is absent, so reading a
// setting needs no null check.
const TDMPrincipal& config() {
    static const TDMPrincipal vazio;
    return DMPrincipal ? *DMPrincipal : vazio;
}

// The name of a code in "code=name" pairs; the code itself when unknown.
QString nomeDoTipo(const QStringList& pares, const QString& codigo) {
    // Compares the part before the first '=' exactly, case included. For example, code "C" in
    // {"T=Telefone","C=Celular"} gives "Celular".
    for (const QString& p : pares)
        if (p.section(QLatin1Char('='), 0, 0) == codigo) return p.section(QLatin1Char('='), 1);
    return codigo;
}

// A type typed or chosen: its name or its code, in any case, gives the code;
// blanks give none; anything else is refused with `sMensagem`.
void tipoDigitado(Field f, const QString& texto, const QStringList& pares, const QString& sMensagem) {
    const QString t = texto.trimmed();
    if (t.isEmpty()) {
        f.clear();
        return;
    }
    // Matches the code or the name case-insensitively, and the first matching pair wins. For
    // example, "celular" and "c" both store "C".
    for (const QString& p : pares) {
        const QString codigo = p.section(QLatin1Char('='), 0, 0);
        if (t.compare(codigo, Qt::CaseInsensitive) == 0 ||
            t.compare(p.section(QLatin1Char('='), 1), Qt::CaseInsensitive) == 0) {
            f.setValue(codigo);
            return;
        }
    }
    // Text that matches no pair shows the message and then calls Abort.
    MensagemAtencao(sMensagem);
    Abort();
}

void ligarTipo(RecordSet& rs, const QStringList& pares, const QString& sMensagem) {
    // Both handlers capture their own copy of the pairs. The name is returned whether or not the
    // text is for display.
    rs.onGetText(QStringLiteral("TIPO"), [pares](Field f, bool) { return nomeDoTipo(pares, f.asString()); });
    rs.onSetText(QStringLiteral("TIPO"),
                 [pares, sMensagem](Field f, const QString& s) { tipoDigitado(f, s, pares, sMensagem); });
}

// A text typed into a field: blanks only mean no value.
void textoOuNulo(Field f, const QString& s) {
    // Text with content is stored untrimmed; only all-blank text becomes null.
    if (s.trimmed().isEmpty()) f.clear();
    else f.setValue(s);
}

} // namespace

// Phone types as code=name pairs, in the order they are offered.
const QStringList& TiposTelefone() {
    static const QStringList t{QStringLiteral("T=Telefone"), QStringLiteral("C=Celular"), QStringLiteral("F=Fax")};
    return t;
}

// Address types in the same code=name form; "P" is the principal type that cdsTABM1BeforePost
// requires.
const QStringList& TiposEndereco() {
    static const QStringList t{QStringLiteral("P=Principal"), QStringLiteral("E=Entrega"), QStringLiteral("C=Cobrança")};
    return t;
}

// PARCODIGO starts null and both status parameters are "S", so no customer matches until
// AbrirCliente sets a code.
TDMCAD0014::TDMCAD0014(QObject* parent) : TDMPADRAO002(parent) {
    FsNomeTabela = QStringLiteral("CAD0011");
    FsModulo = QStringLiteral("CAD0014");
    FsCampoChave = QStringLiteral("CODIGO");
    if (DMPrincipal) DMPrincipal->CarregaDadosFilial();
    definirCliente();
    definirTelefones();
    definirEnderecos();
    definirFinanceiro();
    cdsTABM1.setParam(QStringLiteral("PARCODIGO"), QVariant());
    cdsTABM1.setParam(QStringLiteral("PARATIVO1"), QStringLiteral("S"));
    cdsTABM1.setParam(QStringLiteral("PARATIVO2"), QStringLiteral("S"));
    Criar();
}

TDMCAD0014::~TDMCAD0014() {
    // The sets die with the module: no event may reach it while they close.
    for (RecordSet* rs : {&cdsTABM1, &cdsTABD1, &cdsTABD2, &cdsTABD3}) {
        rs->afterCancel = nullptr;
        rs->afterPost = nullptr;
    }
    if (cdsTABM1.active()) cdsTABM1.close();
}

// ---- Definitions ------------------------------------------------------------

void TDMCAD0014::definirCliente() {
    // The handlers below shape what is typed into the master and fill joined names.
    RecordSet& m = cdsTABM1;
    m.setCommandText(sqlCliente);
    m.setUpdateTable(QStringLiteral("CAD0011"));
    const QString seis = QStringLiteral("000000");
    // CODIGO is the hidden key; cdsTABM1BeforePost generates it for new customers.
    m.addField(FieldDef::integer(QStringLiteral("CODIGO")).asKey().hidden());
    // The company's customer number and the names below are filled here, never typed.
    m.addField(FieldDef::integer(QStringLiteral("CLIENTE")).withLabel(QStringLiteral("Cliente")).withFormat(seis).asUserReadOnly());
    m.addField(FieldDef::text(QStringLiteral("NOME"), 150).withLabel(QStringLiteral("Razão Social")));
    m.addField(FieldDef::text(QStringLiteral("NOMEFANTASIA"), 150).withLabel(QStringLiteral("Nome Fantasia")));
    m.addField(FieldDef::date(QStringLiteral("DTNASCFUND")).withLabel(QStringLiteral("Nascto/Fund.")).withFormat(QStringLiteral("dd/mm/yyyy")));
    m.addField(FieldDef::text(QStringLiteral("CNPJ_CPF"), 18).withLabel(QStringLiteral("CNPJ/CPF")));
    m.addField(FieldDef::text(QStringLiteral("IE_RG"), 15).withLabel(QStringLiteral("IE/RG")));
    m.addField(FieldDef::text(QStringLiteral("TIPOPESSOA"), 1).withLabel(QStringLiteral("Tipo Pessoa")));
    m.addField(FieldDef::text(QStringLiteral("EMAIL"), 70).withLabel(QStringLiteral("Email")));
    m.addField(FieldDef::text(QStringLiteral("PGINTERNET"), 70).withLabel(QStringLiteral("Site")));
    m.addField(FieldDef::text(QStringLiteral("OBS"), 10000).withLabel(QStringLiteral("Observações")));
    m.addField(FieldDef::fixedText(QStringLiteral("LIBCREDITO"), 1).withLabel(QStringLiteral("Lib. Crédito")));
    m.addField(FieldDef::decimal(QStringLiteral("LIMITECREDITO")).withLabel(QStringLiteral("Limite Crédito")).withFormat(MaskValor()));
    m.addField(FieldDef::integer(QStringLiteral("CODPRAZO")).withLabel(QStringLiteral("Prazo")).withFormat(seis));
    m.addField(FieldDef::text(QStringLiteral("NOMEPRAZO"), 50).joined().withLabel(QStringLiteral("Descrição da forma de pagto")).asUserReadOnly());
    m.addField(FieldDef::text(QStringLiteral("CODTABPRECO"), 4).withLabel(QStringLiteral("Tab. Preço")));
    m.addField(FieldDef::text(QStringLiteral("NOMETABPRECO"), 50).joined().withLabel(QStringLiteral("Descrição tabela de preço")).asUserReadOnly());
    m.addField(FieldDef::integer(QStringLiteral("REPRESCLI")).hidden());
    m.addField(FieldDef::fixedText(QStringLiteral("ATIVO"), 1).hidden());

    // Only display text is translated into a phrase; editing and unknown codes get the raw value.
    m.onGetText(QStringLiteral("LIBCREDITO"), [](Field f, bool paraExibir) {
        if (!paraExibir) return f.asString();
        if (f.asString() == QLatin1String("S")) return QStringLiteral("Liberado");
        if (f.asString() == QLatin1String("N")) return QStringLiteral("Sujeito a aprovação");
        return f.asString();
    });
    // Stored without punctuation; letters of a lettered CNPJ in upper case.
    m.onSetText(QStringLiteral("CNPJ_CPF"), [](Field f, const QString& s) { textoOuNulo(f, TiraMask(s).trimmed().toUpper()); });
    // A blank price-table code is stored as null.
    m.onSetText(QStringLiteral("CODTABPRECO"), textoOuNulo);

    // A new customer defaults to a legal person ("J"), and to the configured representative when
    // that setting is non-zero.
    m.onNewRecord = [](RecordSet& rs) {
        rs.setValue(QStringLiteral("TIPOPESSOA"), QStringLiteral("J"));
        if (config().FiCodRepres != 0) rs.setValue(QStringLiteral("REPRESCLI"), config().FiCodRepres);
    };
    // ValidaCampo checks the payment-term code against CAD0038 and copies its NOME into NOMEPRAZO.
    m.onValidate(QStringLiteral("CODPRAZO"), [this](Field f) {
        ValidaCampo(cdsTABM1, QStringLiteral("CODPRAZO"), {QStringLiteral("CODIGO")}, {f.value()}, {tpNumeric},
                    {QStringLiteral("NOMEPRAZO")}, {QStringLiteral("NOME")}, QStringLiteral("CAD0038"));
    });
    m.onValidate(QStringLiteral("CODTABPRECO"), [this](Field f) { validaTabelaPreco(f); });
    // The log description is captured before editing, so it carries the document as it was before
    // any change.
    m.beforeEdit = [this](RecordSet&) { FsDescricaoLog = descricaoLog(QStringLiteral("CPF/CNPJ:")); };
}

void TDMCAD0014::definirTelefones() {
    // The phone detail is linked by CODPESSOA to the master's CODIGO through LigarDetalhe, and its
    // type shows as a name through ligarTipo.
    RecordSet& d = cdsTABD1;
    d.setCommandText(sqlTelefones);
    d.setUpdateTable(QStringLiteral("CAD0012"));
    d.addField(FieldDef::integer(QStringLiteral("CODPESSOA")).asKey().hidden());
    d.addField(FieldDef::integer(QStringLiteral("CODINTERNO")).asKey().hidden());
    d.addField(FieldDef::text(QStringLiteral("TIPO"), 1).withLabel(QStringLiteral("Tipo")));
    d.addField(FieldDef::text(QStringLiteral("DDD"), 2).withLabel(QStringLiteral("DDD")));
    d.addField(FieldDef::text(QStringLiteral("FONE"), 30).withLabel(QStringLiteral("Telefone")));
    d.addField(FieldDef::text(QStringLiteral("CONTATO"), 50).withLabel(QStringLiteral("Contato")));
    ligarTipo(d, TiposTelefone(), QStringLiteral("Tipo de telefone inválido."));
    // New phones default to type "T".
    d.onNewRecord = [](RecordSet& rs) { rs.setValue(QStringLiteral("TIPO"), QStringLiteral("T")); };
    d.beforePost = [this](RecordSet& rs) { antesGravarTelefone(rs); };
    LigarDetalhe({{QStringLiteral("CODPESSOA"), QStringLiteral("CODIGO")}});
}

void TDMCAD0014::definirEnderecos() {
    // Addresses get the detail events first and are attached to the master with addDetail.
    // antesGravarEndereco keeps each type unique per customer.
    RecordSet& d = cdsTABD2;
    LigarEventosDetalhe(d);
    d.setCommandText(sqlEnderecos);
    d.setUpdateTable(QStringLiteral("CAD0013"));
    d.addField(FieldDef::integer(QStringLiteral("CODPESSOA")).hidden());
    d.addField(FieldDef::integer(QStringLiteral("CODSEQ")).asKey().hidden());
    d.addField(FieldDef::text(QStringLiteral("TIPO"), 1).withLabel(QStringLiteral("Tipo")));
    d.addField(FieldDef::text(QStringLiteral("CEP"), 8).withLabel(QStringLiteral("CEP")).withMask(QStringLiteral("00000\\-999;0; ")));
    d.addField(FieldDef::text(QStringLiteral("ENDERECO"), 75).withLabel(QStringLiteral("Endereço")));
    d.addField(FieldDef::text(QStringLiteral("NUMERO"), 10).withLabel(QStringLiteral("Número")));
    d.addField(FieldDef::text(QStringLiteral("COMPLEMENTO"), 50).withLabel(QStringLiteral("Complemento")));
    d.addField(FieldDef::text(QStringLiteral("BAIRRO"), 75).withLabel(QStringLiteral("Bairro")));
    d.addField(FieldDef::integer(QStringLiteral("CODCIDADE")).withLabel(QStringLiteral("Cód. Cidade")).withFormat(QStringLiteral("000000")));
    d.addField(FieldDef::text(QStringLiteral("NOMECIDADE"), 50).joined().withLabel(QStringLiteral("Nome Cidade")).asUserReadOnly());
    d.addField(FieldDef::text(QStringLiteral("UF"), 2).joined().withLabel(QStringLiteral("UF")).asUserReadOnly());
    ligarTipo(d, TiposEndereco(), QStringLiteral("Tipo de endereço inválido."));
    // Only surrounding blanks are removed, and an all-blank CEP becomes null.
    d.onSetText(QStringLiteral("CEP"), [](Field f, const QString& s) { textoOuNulo(f, s.trimmed()); });
    d.onNewRecord = [](RecordSet& rs) { rs.setValue(QStringLiteral("TIPO"), QStringLiteral("P")); };
    d.onValidate(QStringLiteral("CEP"), [this](Field f) { validaCEP(f); });
    d.onValidate(QStringLiteral("CODCIDADE"), [this](Field f) { validaCidade(f); });
    // Remembers the type before editing, so antesGravarEndereco checks for duplicates only when
    // the type has changed.
    d.beforeEdit = [this](RecordSet& rs) { sTipoEnd = rs.field(QStringLiteral("TIPO")).asString(); };
    d.beforePost = [this](RecordSet& rs) { antesGravarEndereco(rs); };
    cdsTABM1.addDetail(d, {{QStringLiteral("CODPESSOA"), QStringLiteral("CODIGO")}});
}

void TDMCAD0014::definirFinanceiro() {
    // Receivables share the phone set's provider and are attached to the master by customer code.
    RecordSet& d = cdsTABD3;
    d.setProvider(cdsTABD1.provider());
    d.setCommandText(sqlFinanceiro);
    d.setUpdateTable(QStringLiteral("FIN0001"));
    const QString data = QStringLiteral("dd/mm/yyyy");
    // Every field is marked read-only, so a RecordSetModel over this set offers no editable cell.
    d.addField(FieldDef::integer(QStringLiteral("CODIGO")).asKey().hidden().asReadOnly());
    d.addField(FieldDef::integer(QStringLiteral("PARCELA")).asKey().withLabel(QStringLiteral("Parcela")).asReadOnly());
    d.addField(FieldDef::integer(QStringLiteral("CODPESSOA")).hidden().asReadOnly());
    d.addField(FieldDef::text(QStringLiteral("DUPLICATA"), 50).withLabel(QStringLiteral("Duplicata")).asReadOnly());
    d.addField(FieldDef::date(QStringLiteral("DTEMISSAO")).withLabel(QStringLiteral("Dt. Emissão")).withFormat(data).asReadOnly());
    d.addField(FieldDef::date(QStringLiteral("DTVENCTO")).withLabel(QStringLiteral("Dt. Vencto")).withFormat(data).asReadOnly());
    d.addField(FieldDef::decimal(QStringLiteral("VLRRECEBER")).withLabel(QStringLiteral("Vlr. Receber")).withFormat(MaskValor()).asReadOnly());
    // The receivables come from the company: nothing here changes them.
    d.setReadOnly(true);
    cdsTABM1.addDetail(d, {{QStringLiteral("CODPESSOA"), QStringLiteral("CODIGO")}});
}

// ---- Loading ----------------------------------------------------------------

bool TDMCAD0014::AbrirCliente(qlonglong iCodigo, const QString& sAtivo) {
    // As before any re-read: a pending edit is saved first, nothing typed is lost.
    if (cdsTABM1.editing()) cdsTABM1.post();
    cdsTABM1.close();
    cdsTABM1.setParam(QStringLiteral("PARCODIGO"), iCodigo);
    cdsTABM1.setParam(QStringLiteral("PARATIVO1"), QStringLiteral("S"));
    // PARATIVO1 stays "S". sAtivo in PARATIVO2 decides whether a customer with another ATIVO value
    // is also found.
    cdsTABM1.setParam(QStringLiteral("PARATIVO2"), sAtivo);
    cdsTABM1.open();
    // True when the code matched a customer allowed by the status filter.
    return !cdsTABM1.isEmpty();
}

void TDMCAD0014::PesquisaRapida(qlonglong iCodigo, const QString& sAtivo) {
    // A miss only shows a message; the set stays open, and empty.
    if (!AbrirCliente(iCodigo, sAtivo)) MensagemAtencao(QStringLiteral("Código do cliente não cadastrado ou inativo."));
}

// Turns a company customer number into the internal CODIGO; for example, " 000123 " looks up
// CLIENTE 123. Non-numeric text or 0 returns 0 without querying. COALESCE turns a null CODIGO into
// 0.
qlonglong TDMCAD0014::CodigoPorNumeroCliente(const QString& sTexto) {
    bool ok = false;
    const qlonglong numero = sTexto.trimmed().toLongLong(&ok);
    // 0 is no company number: it marks the customers registered on this PC.
    if (!ok || numero == 0) return 0;
    return Lookup(QStringLiteral("CAD0011"), QStringLiteral("COALESCE(CODIGO,0)"), {QStringLiteral("CLIENTE")}, {numero},
                  {tpNumeric})
        .toLongLong();
}

// Counts every row of FIN0001, not only this customer's, so the result is true when any receivable
// exists.
bool TDMCAD0014::ExisteFinanceiro() { return SelectFrom(QStringLiteral("SELECT COUNT(*) FROM FIN0001")).toLongLong() > 0; }

// ---- Field checks -----------------------------------------------------------

void TDMCAD0014::validaTabelaPreco(Field f) {
    // A blank code clears the joined name instead of being looked up.
    if (f.asString().trimmed().isEmpty()) {
        cdsTABM1.field(QStringLiteral("NOMETABPRECO")).clear();
        return;
    }
    RecordSet tabela;
    LocateRecordSet alvo(tabela);
    // Looks the code up in CAD0028; when it is found, tabela holds the row with its NOME.
    if (!LocateSQL(QString(), alvo, {QStringLiteral("CAD0028.CODIGO")}, {f.value()}, {tpString},
                   QStringLiteral(" SELECT NOME FROM CAD0028"))) {
        MensagemAtencao(QStringLiteral("Tabela de Preço não cadastrada."));
        // Both the code and the name are cleared before aborting, so no stale name remains.
        LimpaCampos(cdsTABM1, {QStringLiteral("CODTABPRECO"), QStringLiteral("NOMETABPRECO")});
        Abort();
    }
    cdsTABM1.setValue(QStringLiteral("NOMETABPRECO"), tabela.value(QStringLiteral("NOME")));
}

// An empty CEP, or one that ValidaCEP rejects, leaves the address untouched. A known CEP fills the
// city code and the street only when they come back non-empty.
void TDMCAD0014::validaCEP(Field f) {
    const QString cep = f.asString();
    if (cep.isEmpty()) return;
    int iCidade = 0;
    QString sLogradouro;
    if (!ValidaCEP(cep, iCidade, sLogradouro)) return;
    if (iCidade != 0) cdsTABD2.setValue(QStringLiteral("CODCIDADE"), iCidade);
    if (!sLogradouro.isEmpty()) cdsTABD2.setValue(QStringLiteral("ENDERECO"), sLogradouro);
}

void TDMCAD0014::validaCidade(Field f) {
    // A cleared city code also clears the joined city name and state.
    if (f.isNull()) {
        LimpaCampos(cdsTABD2, {QStringLiteral("NOMECIDADE"), QStringLiteral("UF")});
        return;
    }
    RecordSet cidade;
    LocateRecordSet alvo(cidade);
    if (!LocateSQL(QString(), alvo, {QStringLiteral("A.CODIGO")}, {f.value()}, {tpNumeric}, sqlCidade)) {
        MensagemAtencao(QStringLiteral("Cidade não cadastrada."));
        LimpaCampos(cdsTABD2, {QStringLiteral("CODCIDADE"), QStringLiteral("NOMECIDADE"), QStringLiteral("UF")});
        Abort();
    }
    cdsTABD2.setValue(QStringLiteral("NOMECIDADE"), cidade.value(QStringLiteral("NOME")));
    cdsTABD2.setValue(QStringLiteral("UF"), cidade.value(QStringLiteral("UF")));
}

// ---- Saving details ---------------------------------------------------------

void TDMCAD0014::antesGravarTelefone(RecordSet& rs) {
    // TIPO must pass ChecaDados. A new phone takes CODINTERNO from its generator, while an edited
    // phone keeps its own.
    if (!ChecaDados(rs, {QStringLiteral("TIPO")})) Abort();
    if (rs.state() == RecordState::Insert)
        rs.setValue(QStringLiteral("CODINTERNO"), AutoIncrement(QStringLiteral("AI_CAD0012_CODINTERNO")));
}

void TDMCAD0014::antesGravarEndereco(RecordSet& rs) {
    if (!ChecaDados(rs, {QStringLiteral("TIPO")})) Abort();
    const QString tipo = rs.field(QStringLiteral("TIPO")).asString();
    const bool inserindo = rs.state() == RecordState::Insert;
    // The duplicate check runs for new addresses and for edits that changed the type. Re-saving an
    // address under its own type is therefore not flagged as a duplicate of itself.
    if (inserindo || tipo != sTipoEnd) {
        if (VerificaDuplicidadeClient(rs, {QStringLiteral("TIPO")}, {tipo})) {
            MensagemAtencao(QStringLiteral("Esse tipo de endereço já foi cadastrado."));
            // The type is cleared, so another one must be chosen.
            rs.field(QStringLiteral("TIPO")).clear();
            Abort();
        }
    }
    // A new address takes CODSEQ from its generator only after passing every check.
    if (inserindo) rs.setValue(QStringLiteral("CODSEQ"), AutoIncrement(QStringLiteral("AI_CAD0013_CODSEQ")));
}

// ---- Saving the customer ----------------------------------------------------

QStringList TDMCAD0014::tiposEndereco() const {
    // Types of all loaded address records; an empty list when the address set is closed.
    QStringList tipos;
    const int f = cdsTABD2.fieldIndex(QStringLiteral("TIPO"));
    if (!cdsTABD2.active()) return tipos;
    for (int i = 0; i < cdsTABD2.recordCount(); ++i) tipos << cdsTABD2.valueAt(i, f).toString();
    return tipos;
}

// The first address of type "P" wins, and its UF is returned trimmed. The result is empty when
// there is no such address or the set is closed.
QString TDMCAD0014::ufEnderecoPrincipal() const {
    const int fTipo = cdsTABD2.fieldIndex(QStringLiteral("TIPO"));
    const int fUF = cdsTABD2.fieldIndex(QStringLiteral("UF"));
    if (!cdsTABD2.active()) return QString();
    for (int i = 0; i < cdsTABD2.recordCount(); ++i)
        if (cdsTABD2.valueAt(i, fTipo).toString() == QLatin1String("P")) return cdsTABD2.valueAt(i, fUF).toString().trimmed();
    return QString();
}

// For example, prefix "CPF/CNPJ:" and document 12345678901 give "Cadastro de clientes -
// CPF/CNPJ:12345678901".
QString TDMCAD0014::descricaoLog(const QString& sPrefixo) {
    return QStringLiteral("Cadastro de clientes - ") + sPrefixo + cdsTABM1.field(QStringLiteral("CNPJ_CPF")).asString();
}

// The checks stop at the first failure, in this order: name, state registration for legal persons,
// document presence, document validity by person type, then e-mail format.
bool TDMCAD0014::ChecaDadosCAD0011() {
    RecordSet& m = cdsTABM1;
    const auto texto = [&m](const char* campo) { return m.field(QString::fromLatin1(campo)).asString(); };
    if (texto("NOME").trimmed().isEmpty()) {
        MensagemAtencao(QStringLiteral("Informe o Nome e Razão Social."));
        return false;
    }
    const bool juridica = texto("TIPOPESSOA") == QLatin1String("J");
    if (juridica && !texto("IE_RG").isEmpty()) {
        const QString uf = ufEnderecoPrincipal();
        // Without a principal address, or with no UF on it, the state registration is not checked.
        if (!uf.isEmpty() && !ValidaInscricaoEstatual(texto("IE_RG"), uf)) return false;
    }
    const QString documento = texto("CNPJ_CPF");
    if (documento.trimmed().isEmpty()) {
        MensagemAtencao(QStringLiteral("Informe o CNPJ/CPF."));
        return false;
    }
    // Person type "J" is validated as a CNPJ; any other type is validated as a CPF.
    if (!(juridica ? ValidaCNPJ(documento, true) : ValidaCPF(documento, true))) return false;
    const QString email = texto("EMAIL");
    if (!email.isEmpty() && !ValidaEmail(email)) {
        MensagemAtencao(QStringLiteral("O email informado não é válido."));
        return false;
    }
    return true;
}

// Runs in this order: refuse customers that carry a company number, fill defaults, apply the
// address rule, run the data checks, give new customers their keys, and check document uniqueness.
// The base class runs last.
void TDMCAD0014::cdsTABM1BeforePost(RecordSet& rs) {
    if (rs.field(QStringLiteral("CLIENTE")).asInteger() != 0) {
        MensagemAtencao(QStringLiteral("O cadastro não pode ser alterado."));
        Abort();
    }
    // An empty trade name takes a copy of the legal name.
    if (rs.field(QStringLiteral("NOMEFANTASIA")).asString().trimmed().isEmpty())
        rs.setValue(QStringLiteral("NOMEFANTASIA"), rs.value(QStringLiteral("NOME")));
    const QStringList tipos = tiposEndereco();
    // With no addresses loaded the rule does not apply; with any address loaded, one must be of
    // type "P".
    if (!tipos.isEmpty() && !tipos.contains(QStringLiteral("P"))) {
        MensagemAtencao(QStringLiteral("É obrigatório ter o endereço Principal."));
        Abort();
    }
    // The log description is refreshed with the document about to be saved.
    FsDescricaoLog = descricaoLog(QStringLiteral("CPF/CNPJ:"));
    if (!ChecaDadosCAD0011()) Abort();
    // A new customer gets CODIGO from the generator and CLIENTE 0, the value
    // CodigoPorNumeroCliente treats as having no company number.
    if (rs.state() == RecordState::Insert) {
        rs.setValue(QStringLiteral("CODIGO"), AutoIncrement(QStringLiteral("AI_CAD0011_CODIGO")));
        rs.setValue(QStringLiteral("CLIENTE"), 0);
        // Found by every search at once, before the company sends it back.
        rs.setValue(QStringLiteral("ATIVO"), QStringLiteral("S"));
    }
    // This runs after CODIGO is set, so the query's CODIGO <> ? excludes the record itself, new or
    // existing.
    const QString documento = rs.field(QStringLiteral("CNPJ_CPF")).asString();
    if (!documento.isEmpty()) {
        // Another customer that is not blocked (no BLOQUEADO counts as not blocked).
        const qlonglong outros =
            valorUnico(QStringLiteral("SELECT COUNT(*) AS TEM FROM CAD0011 WHERE CODIGO <> ? AND CNPJ_CPF = ? "
                                      "AND COALESCE(BLOQUEADO, 'N') = 'N'"),
                       {rs.value(QStringLiteral("CODIGO")), documento})
                .toLongLong();
        // When another unblocked customer has the document, the edit is cancelled before aborting,
        // so the typed customer is discarded.
        if (outros != 0) {
            MensagemAtencao(QStringLiteral("Cliente já cadastrado com esse CNPJ/CPF."));
            rs.cancel();
            Abort();
        }
    }
    // The base class's before-post handler is reached only after every check above has passed.
    TDMPADRAO002::cdsTABM1BeforePost(rs);
}

// GravaDados returns an error count. Only a clean save points PARCODIGO at the saved code, so the
// next open finds this customer.
void TDMCAD0014::cdsTABM1AfterPost(RecordSet& rs) {
    const QVariant codigo = rs.value(QStringLiteral("CODIGO"));
    const int erros = GravaDados(rs);
    if (erros == 0) rs.setParam(QStringLiteral("PARCODIGO"), codigo);
}

// Deletions are logged with the "DOC:" prefix before the base class's handler runs.
void TDMCAD0014::cdsTABM1BeforeDelete(RecordSet& rs) {
    FsDescricaoLog = descricaoLog(QStringLiteral("DOC:"));
    TDMPADRAO002::cdsTABM1BeforeDelete(rs);
}

} // namespace kivaro
