#include "orders/LancamentoItens.h"

#include "db/UBD.h"
#include "orders/FAT0001DM.h"
#include "platform/dialogs/Dialogs.h"

#include <exception>

namespace kivaro {

bool LancamentoItens::iniciar() {
    RecordSet& cab = pedido_.cdsTABM1;
    if (!cab.active() || (cab.isEmpty() && !cab.editing())) {
        MensagemAtencao(QStringLiteral("Registro mestre não informado."));
        return false;
    }
    // An untouched blank item (entering the empty item grid starts one) would
    // be saved with the header and refused for want of the order's number.
    RecordSet& pendente = pedido_.cdsTABD1;
    if (pendente.state() == RecordState::Insert && !pendente.modified()) pendente.cancel();
    if (cab.state() == RecordState::Insert) {
        try {
            cab.post();
        } catch (const AbortSilencioso&) {
            return false;
        }
    }
    RecordSet& itens = pedido_.cdsTABD1;
    existentes_.clear();
    const int fProduto = itens.fieldIndex(QStringLiteral("PRODUTO"));
    const int fCor = itens.fieldIndex(QStringLiteral("CODCOR"));
    const int fTam = itens.fieldIndex(QStringLiteral("CODTAMANHO"));
    for (int i = 0; i < itens.recordCount(); ++i) {
        const QString k = chave(itens.valueAt(i, fProduto).toString(), itens.valueAt(i, fCor).toString(),
                                itens.valueAt(i, fTam).toString());
        if (!existentes_.contains(k)) existentes_.insert(k, itens.bookmarkAt(i));
    }
    return true;
}

bool LancamentoItens::executar(const std::function<void()>& entrada) {
    RecordSet& itens = pedido_.cdsTABD1;
    // One transaction for the counters of all items: they stay drawn even
    // when an item is refused, since the items stored before keep them. It
    // also holds the write lock, so what the items read stays as it is.
    Transacao t;
    itens.disableControls();
    struct Religar {
        RecordSet& rs;
        ~Religar() { rs.enableControls(); }
    } religar{itens};
    struct FimLote {
        TDMFAT0001& pedido;
        ~FimLote() {
            // Only when the totals below could not run: nothing kept.
            if (pedido.emLote()) pedido.cancelarLote();
        }
    } fimLote{pedido_};
    pedido_.iniciarLote();
    bool ok = true;
    std::exception_ptr erro;
    try {
        entrada();
    } catch (const AbortSilencioso&) {
        ok = false;
    } catch (...) {
        erro = std::current_exception();
    }
    // The refused item is not left half-entered.
    if (!ok || erro)
        if (itens.state() == RecordState::Insert || itens.state() == RecordState::Edit) itens.cancel();
    // The totals once, over every item stored (also those before a refusal).
    try {
        pedido_.terminarLote();
    } catch (const AbortSilencioso&) {
        ok = false;
    } catch (...) {
        if (!erro) erro = std::current_exception();
    }
    t.commit();
    if (erro) std::rethrow_exception(erro);
    return ok;
}

void LancamentoItens::quantidade(const QString& sProduto, const QString& sCor, const QString& sTamanho, double eQtde,
                                 bool bNovo) {
    RecordSet& itens = pedido_.cdsTABD1;
    const QString k = chave(sProduto, sCor, sTamanho);
    auto it = bNovo ? existentes_.constEnd() : existentes_.constFind(k);
    if (it != existentes_.constEnd() && itens.gotoBookmark(*it)) {
        // Nothing to write when the quantity is already the cell's (a price
        // typed on the item stays).
        if (itens.value(QStringLiteral("QTDE")).toDouble() == eQtde) return;
        itens.edit();
        itens.setValue(QStringLiteral("QTDE"), eQtde);
    } else if (eQtde > 0) {
        itens.append();
        itens.setValue(QStringLiteral("PRODUTO"), sProduto);
        if (!sCor.isEmpty()) itens.setValue(QStringLiteral("CODCOR"), sCor);
        if (!sTamanho.isEmpty()) itens.setValue(QStringLiteral("CODTAMANHO"), sTamanho);
        itens.setValue(QStringLiteral("QTDE"), eQtde);
    } else {
        return;
    }
    if (itens.editing()) itens.post();
    if (!bNovo && !existentes_.contains(k)) existentes_.insert(k, itens.bookmark());
}

} // namespace kivaro
