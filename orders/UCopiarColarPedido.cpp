/*
 * Copies an order into a new one inside a single unit of work. UnidadeCopia opens a transaction,
 * or a savepoint when one is already open. The source order is loaded, its header is copied into a
 * fresh data module with AtualizaRegistro, and then the customer, term and type are set. Each item
 * is appended and copied in the ordemItens order. The header is then posted and the stored item
 * count checked before the unit is confirmed. Any failure leaves the unit unconfirmed, so its
 * destructor undoes everything, and CopiarColarPedido returns 0 after an error box.
 */
#include "orders/UCopiarColarPedido.h"

#include "db/UBD.h"
#include "orders/FAT0001DM.h"
#include "platform/dialogs/Dialogs.h"

#include <memory>

namespace kivaro {

namespace {

// Matched case-insensitively, so the new order gets its own key, number, company, sent flag and
// status rather than the source's.
const QStringList camposNaoCopiados{QStringLiteral("CODIGO"),         QStringLiteral("CODITEM"),
                                    QStringLiteral("CODEMPRESA"),     QStringLiteral("ENVIADOEMPRESA"),
                                    QStringLiteral("STATUS"),         QStringLiteral("NUMTALAO"),
                                    QStringLiteral("CODPEDIDO")};

// The item's price table goes ahead of its unit price, so that the price
// steps that follow read the copied table.
const QStringList ordemItens{QStringLiteral("CODPRODUTO"),      QStringLiteral("CODTABPRECO"),
                             QStringLiteral("VLRUNIT"),         QStringLiteral("DESCONTO"),
                             QStringLiteral("CODCOR"),          QStringLiteral("UNIDADE"),
                             QStringLiteral("CODTAMANHO"),      QStringLiteral("DEVOLVEU"),
                             QStringLiteral("VLRUNITORIGINAL"), QStringLiteral("DESCRICAO"),
                             QStringLiteral("QTDE")};

// A null and a non-null value never count as equal, even when QVariant's == would match them; two
// nulls fall through to ==.
bool iguais(const QVariant& a, const QVariant& b) {
    if (a.isNull() != b.isNull()) return false;
    return a == b;
}

// The copy's own unit of work: a transaction, or a savepoint inside one
// already open, undone as a whole unless confirmed.
class UnidadeCopia {
public:
    // Whether this is a savepoint or a transaction is decided once here from emTransacao().
    UnidadeCopia() : aninhada_(emTransacao()) {
        if (aninhada_) executarSQL(QStringLiteral("SAVEPOINT kivaro_copia"));
        else td_ = std::make_unique<Transacao>();
    }
    // An unconfirmed savepoint is rolled back and released; errors are swallowed so the destructor
    // never throws while an exception is already unwinding.
    ~UnidadeCopia() {
        if (concluida_) return;
        if (aninhada_) {
            try {
                executarSQL(QStringLiteral("ROLLBACK TO kivaro_copia"));
                executarSQL(QStringLiteral("RELEASE kivaro_copia"));
            } catch (...) {
            }
        }
        // A Transacao rolls back by itself when not committed.
    }
    // concluida_ is set only after the release or commit succeeds, so a failing commit still
    // leaves the destructor to undo the work.
    void confirmar() {
        if (aninhada_) executarSQL(QStringLiteral("RELEASE kivaro_copia"));
        else td_->commit();
        concluida_ = true;
    }

private:
    bool aninhada_;
    bool concluida_ = false;
    std::unique_ptr<Transacao> td_;
};

} // namespace

// Appends a record unless the destination is already being edited; an empty list of names means
// all of the destination's fields.
void AtualizaRegistro(RecordSet& cdsOrigem, RecordSet& cdsDestino, const QStringList& campos) {
    if (!cdsDestino.editing()) cdsDestino.append();
    QStringList nomes = campos;
    if (nomes.isEmpty()) nomes = cdsDestino.fieldNames();
    for (const QString& nome : nomes) {
        const int i = cdsDestino.fieldIndex(nome);
        // Names missing from the destination or the source are skipped, as are read-only fields
        // and those in camposNaoCopiados.
        if (i < 0) continue;
        const FieldDef& def = cdsDestino.fieldDef(i);
        if (!def.isWritable() || camposNaoCopiados.contains(def.name, Qt::CaseInsensitive)) continue;
        const int j = cdsOrigem.fieldIndex(def.name);
        if (j < 0) continue;
        const QVariant v = cdsOrigem.valueOf(j);
        // A null source value never clears the destination, and an equal value is not reassigned,
        // so that field's checks do not run again.
        if (!v.isValid() || v.isNull() || iguais(v, cdsDestino.valueOf(i))) continue;
        cdsDestino.field(i).setValue(v);
    }
    // The destination is posted even when no field changed.
    cdsDestino.post();
}

qlonglong CopiarColarPedido(qlonglong iCodPedidoOrigem, qlonglong iCodCliente, const QString& sTipoOrigem,
                            qlonglong iCodPessoa) {
    qlonglong novo = 0;
    try {
        UnidadeCopia unidade;

        TDMFAT0001 origem;
        origem.PesquisaRapida(iCodPedidoOrigem);
        // A source order that is not found ends the copy with 0.
        if (origem.cdsTABM1.isEmpty()) Abort();

        TDMFAT0001 destino;
        destino.FsModulo = QStringLiteral("FAT0001");
        AtualizaRegistro(origem.cdsTABM1, destino.cdsTABM1);
        // The apply reports its own failure and drops the changes.
        if (destino.cdsTABM1.changeCount() > 0 || destino.cdsTABM1.value(QStringLiteral("CODIGO")).isNull()) Abort();

        qlonglong pessoa = iCodPessoa;
        // Without a chosen person, the person is looked up by the customer number in
        // CAD0011.CLIENTE.
        if (pessoa == 0)
            pessoa = valorUnico(QStringLiteral("SELECT CODIGO FROM CAD0011 WHERE CLIENTE = ?"), {iCodCliente}).toLongLong();
        destino.cdsTABM1.edit();
        destino.cdsTABM1.setValue(QStringLiteral("CODPESSOA"), pessoa);
        destino.cdsTABM1.setValue(QStringLiteral("CODPRAZO"), origem.cdsTABM1.value(QStringLiteral("CODPRAZO")));
        // An order copied from type "F" becomes type "P"; other types keep the copied value.
        if (sTipoOrigem == QLatin1String("F")) destino.cdsTABM1.setValue(QStringLiteral("TIPO"), QStringLiteral("P"));
        novo = destino.cdsTABM1.value(QStringLiteral("CODIGO")).toLongLong();

        RecordSet& itensOrigem = origem.cdsTABD1;
        for (int i = 0; i < itensOrigem.recordCount(); ++i) {
            // setRecNo counts from 1, so row i is record i + 1.
            itensOrigem.setRecNo(i + 1);
            destino.cdsTABD1.append();
            AtualizaRegistro(itensOrigem, destino.cdsTABD1, ordemItens);
        }
        destino.cdsTABM1.post();
        // Everything must have reached the database.
        const qlonglong itensGravados =
            valorUnico(QStringLiteral("SELECT COUNT(*) FROM FAT0002 WHERE CODPEDIDO = ?"), {novo}).toLongLong();
        // Checks that the header was applied and that the FAT0002 rows stored under the new number
        // match the source's item count.
        if (destino.cdsTABM1.changeCount() > 0 || itensGravados != itensOrigem.recordCount()) Abort();
        unidade.confirmar();
    } catch (const AbortSilencioso&) {
        novo = 0;
    } catch (const std::exception& e) {
        // An Erro's own message is preferred; other exceptions show what().
        const auto* erro = dynamic_cast<const Erro*>(&e);
        MensagemAtencao(erro ? erro->mensagem() : QString::fromLocal8Bit(e.what()));
        novo = 0;
    }
    // Both catch paths set novo to 0, so every failure ends in the same error box.
    if (novo == 0) {
        MensagemErro(QStringLiteral("Erro ao copiar/colar pedido"), QStringLiteral("Atenção"));
        return 0;
    }
    return novo;
}

} // namespace kivaro
