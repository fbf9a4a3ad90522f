/*
 * Keeps a read-only list of orders with their customers for a date range and a send status. The
 * constructor defines the fields and their sums and blocks every edit. ObtemDados checks the
 * period, builds the query and opens it, remembering the criteria so Reler can refresh while
 * keeping the current order. Pesquisar and FiltrarData work on the loaded rows through the column
 * in FsCampoPesquisa. MarcarParaReenviar clears an order's sent flag together with a log entry,
 * then rereads the list.
 */
#include "orders/UDMHistoricoVenda.h"

#include "common/UFuncoesNumeros.h"
#include "common/UFuncoesSQL.h"
#include "common/UFuncoesTexto.h"
#include "db/ProvedorSQL.h"
#include "db/UBD.h"
#include "platform/dialogs/Dialogs.h"

namespace kivaro {

namespace {

// "WHERE 1=1" lets every condition be appended with " AND ".
const QString sqlHistorico = QStringLiteral(
    "SELECT A.CODIGO, B.CLIENTE, B.CNPJ_CPF, B.NOME, A.VLRBRUTO, A.VLRLIQUIDO, A.VLRFATURADO, A.DATA, A.NUMTALAO, "
    "A.ENVIADOEMPRESA, A.CODEMPRESA "
    "FROM FAT0001 A "
    "INNER JOIN CAD0011 B ON B.CODIGO = A.CODPESSOA "
    "WHERE 1=1 ");

} // namespace

const QStringList& TDMHistoricoVenda::StatusPedido() {
    static const QStringList s{QStringLiteral("Todos"), QStringLiteral("Não enviados"), QStringLiteral("Enviados"),
                               QStringLiteral("Rascunho")};
    return s;
}

TDMHistoricoVenda::TDMHistoricoVenda(QObject* parent) : QObject(parent) {
    RecordSet& h = cdsHistorico;
    h.setProvider(ProvedorSQL::padrao());
    h.setCommandText(sqlHistorico);
    h.setUpdateTable(QStringLiteral("FAT0001"));
    const QString mask = MaskValor();
    h.addField(FieldDef::integer(QStringLiteral("CODIGO")).asKey().withLabel(QStringLiteral("Código")).withFormat(QStringLiteral("000000000")));
    h.addField(FieldDef::text(QStringLiteral("NUMTALAO"), 15).withLabel(QStringLiteral("Nº Talão")));
    // The joined fields come from the customer table CAD0011 rather than from FAT0001.
    h.addField(FieldDef::integer(QStringLiteral("CLIENTE")).joined().withLabel(QStringLiteral("Cliente")).withFormat(QStringLiteral("000000")));
    h.addField(FieldDef::text(QStringLiteral("CNPJ_CPF"), 18).joined().withLabel(QStringLiteral("CNPJ / CPF")));
    h.addField(FieldDef::text(QStringLiteral("NOME"), 150).joined().withLabel(QStringLiteral("Nome do cliente")));
    h.addField(FieldDef::decimal(QStringLiteral("VLRBRUTO")).withLabel(QStringLiteral("Vlr. Bruto")).withFormat(mask));
    h.addField(FieldDef::decimal(QStringLiteral("VLRLIQUIDO")).withLabel(QStringLiteral("Vlr. Líquido")).withFormat(mask));
    h.addField(FieldDef::decimal(QStringLiteral("VLRFATURADO")).withLabel(QStringLiteral("Vlr. Faturado")).withFormat(mask).hidden());
    h.addField(FieldDef::dateTime(QStringLiteral("DATA")).withLabel(QStringLiteral("Data")).withFormat(QStringLiteral("dd/mm/yyyy")));
    h.addField(FieldDef::text(QStringLiteral("ENVIADOEMPRESA"), 1).withLabel(QStringLiteral("Enviado")));
    h.addField(FieldDef::integer(QStringLiteral("CODEMPRESA")).withLabel(QStringLiteral("Cód. Empresa")).hidden());
    // Adds sum fields named agrVLRBRUTO, agrVLRLIQUIDO and agrVLRFATURADO, formatted with the
    // value mask.
    for (const char* campo : {"VLRBRUTO", "VLRLIQUIDO", "VLRFATURADO"})
        h.addField(FieldDef::aggregateField(QStringLiteral("agr") + QLatin1String(campo), AggregateFunction::Sum,
                                            QLatin1String(campo))
                       .withFormat(mask));
    // For display, "S" shows as "Sim" and any other value, empty included, as "Não"; the raw value
    // is returned otherwise.
    h.onGetText(QStringLiteral("ENVIADOEMPRESA"), [](Field f, bool paraExibir) {
        if (!paraExibir) return f.asString();
        return f.asString() == QLatin1String("S") ? QStringLiteral("Sim") : QStringLiteral("Não");
    });
    // A list for reading only.
    h.beforeEdit = [](RecordSet&) { Abort(); };
    // Inserts and deletes are refused the same way as edits.
    h.beforeInsert = [](RecordSet&) { Abort(); };
    h.beforeDelete = [](RecordSet&) { Abort(); };
    h.createDataSet();
}

bool TDMHistoricoVenda::ObtemDados(const QString& sStatusPedido, const QDate& dDataFim, const QDate& dDataIni) {
    // An invalid period returns false and leaves the current list and criteria untouched.
    if (!VerificaPeriodo(dDataIni, dDataFim)) return false;
    QString sql = sqlHistorico;
    QString condicao;
    const QStringList& status = StatusPedido();
    // Any text other than entries 1 to 3 leaves the condition empty, so all orders are listed.
    if (sStatusPedido == status[1]) condicao = QStringLiteral("ENVIADOEMPRESA = 'N' ");
    else if (sStatusPedido == status[2]) condicao = QStringLiteral("ENVIADOEMPRESA = 'S' ");
    else if (sStatusPedido == status[3]) condicao = QStringLiteral("RASCUNHO = 'S' ");
    if (!condicao.isEmpty()) sql += QStringLiteral(" AND ") + condicao;
    // The whole end day is included, fractions of its last second too.
    sql += QStringLiteral(" AND A.DATA >= :DATAINI AND A.DATA < :DATAFIM ");
    // The criteria are stored before opening; lido_ lets Reler work from now on.
    FsStatus_ = sStatusPedido;
    dIni_ = dDataIni;
    dFim_ = dDataFim;
    lido_ = true;

    RecordSet& h = cdsHistorico;
    h.close();
    h.clearFilter();
    h.setCommandText(sql);
    h.setParam(QStringLiteral("DATAINI"), DataSQL(dDataIni));
    // The upper bound is the day after the end date with "<". For 01/03 to 05/03 the query takes
    // DATA from 01/03 00:00 up to, but not including, 06/03 00:00, so 05/03 23:59:59.5 is
    // included.
    h.setParam(QStringLiteral("DATAFIM"), DataSQL(dDataFim.addDays(1)));
    h.open();
    // An empty result still returns true, after a notice.
    if (h.isEmpty()) MensagemAtencao(QStringLiteral("Não há dados para exibir"));
    return true;
}

void TDMHistoricoVenda::Reler() {
    // Before the first ObtemDados there is nothing to refresh.
    if (!lido_) return;
    // The current order is taken before the refresh so the cursor can return to it; 0 means there
    // was no row, so no locate is done.
    const qlonglong codigo = CodigoAtual();
    RecordSet& h = cdsHistorico;
    h.disableControls();
    struct Libera {
        RecordSet& h;
        ~Libera() { h.enableControls(); }
    } libera{h};
    h.refresh();
    if (codigo != 0) h.locate(QStringLiteral("CODIGO"), {codigo});
}

qlonglong TDMHistoricoVenda::CodigoAtual() const {
    if (!cdsHistorico.active() || cdsHistorico.isEmpty()) return 0;
    return cdsHistorico.value(QStringLiteral("CODIGO")).toLongLong();
}

bool TDMHistoricoVenda::Pesquisar(const QString& sTexto) {
    // False when there is no search column or the list has no such column; true when the list is
    // closed, since there is nothing to search.
    if (FsCampoPesquisa.isEmpty() || cdsHistorico.fieldIndex(FsCampoPesquisa) < 0) return false;
    if (!cdsHistorico.active()) return true;
    try {
        // Partial, case-insensitive match on the search column.
        cdsHistorico.locate(FsCampoPesquisa, {sTexto}, LocateCaseInsensitive | LocatePartialKey);
        return true;
    } catch (const std::exception&) {
        // A text that is no value of the column (letters in a number column).
        return false;
    }
}

void TDMHistoricoVenda::FiltrarData(const QDate& dData) {
    RecordSet& h = cdsHistorico;
    if (!h.active()) return;
    // An invalid date or no search column clears any filter.
    if (!dData.isValid() || FsCampoPesquisa.isEmpty()) {
        h.clearFilter();
        return;
    }
    const QString campo = FsCampoPesquisa;
    // Column and date are captured by value; each row matches when the date part of its column
    // equals dData.
    h.setFilter([campo, dData](RecordSet& rs) {
        // The whole day, fractions of its last second too.
        return rs.field(campo).asDateTime().date() == dData;
    });
}

bool TDMHistoricoVenda::MarcarParaReenviar() {
    const qlonglong codigo = CodigoAtual();
    // 0 means no current row.
    if (codigo == 0) return false;
    // Only orders whose flag is not "N" can be marked.
    if (cdsHistorico.value(QStringLiteral("ENVIADOEMPRESA")).toString() == QLatin1String("N")) {
        MensagemAviso(QStringLiteral("Esse pedido não foi enviado para a empresa!"));
        return false;
    }
    if (!Pergunta(QStringLiteral("Tem certeza que deseja marcar o pedido como não enviado?"))) return false;
    try {
        // The mark and its log entry together: a failure leaves the order as it was.
        Transacao t;
        executarSQL(QStringLiteral(" UPDATE FAT0001 SET ENVIADOEMPRESA = 'N'  WHERE CODIGO = ?"), {codigo});
        GravaLog(QStringLiteral("FAT0001"), QString(), QStringLiteral("A"),
                 QStringLiteral("Marcou o pedido para ser reenviado em: ") +
                     QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")),
                 QStringLiteral("FAT0001"));
        t.commit();
    } catch (const std::exception& e) {
        MensagemErro(QStringLiteral("Erro ao setar o arquivo como não enviado. ") + mensagemDe(e), QStringLiteral("Atenção"));
        return false;
    }
    // The mark is already committed, so a failing reread is reported but the method still returns
    // true.
    try {
        Reler();
    } catch (const std::exception& e) {
        MensagemErro(QStringLiteral("Erro ao setar o arquivo como não enviado. ") + mensagemDe(e), QStringLiteral("Atenção"));
    }
    MensagemAviso(QStringLiteral("Pedido pronto para reenviar. Clique no menu Sincronizar"));
    return true;
}

} // namespace kivaro
