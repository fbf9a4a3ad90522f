#pragma once

#include <QHash>
#include <QString>
#include <functional>

namespace kivaro {

class TDMFAT0001;

// Bulk entry of items into the open order (the colour × size grid, the
// automatic entry, the multi-product search): every item goes through the
// order's item set and its rules, the counters drawn are kept in one short
// transaction, and a refused item is not left half-entered in the grid.
class LancamentoItens {
public:
    explicit LancamentoItens(TDMFAT0001& pedido) : pedido_(pedido) {}

    // An order never saved has no number for its items: it is saved first
    // (its own checks may refuse it). False when there is no order or the
    // save was refused.
    bool iniciar();

    // Runs the entry. A refused check (its message already shown) ends it
    // with false; the items stored before stay. Other errors are passed on
    // after the half-entered item was dropped.
    bool executar(const std::function<void()>& entrada);

    // The item (product, colour, size) takes the quantity; one is created for
    // a quantity above 0 when the order has none. `bNovo`: always a new item.
    void quantidade(const QString& sProduto, const QString& sCor, const QString& sTamanho, double eQtde, bool bNovo);

private:
    QString chave(const QString& p, const QString& c, const QString& t) const {
        return p + QChar(0x1f) + c + QChar(0x1f) + t;
    }

    TDMFAT0001& pedido_;
    QHash<QString, quint64> existentes_;
};

} // namespace kivaro
