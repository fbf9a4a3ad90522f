#pragma once

#include "common/UPadrao001DM.h"

#include <QHash>

namespace kivaro {

// The active sizes of a product in display order, joined by " - "; empty for code 0.
QString TamanhosDoProduto(qlonglong iCodproduto);

// The picture file of a product line in the picture folder: the reference and
// colour ("0542_01…") when colours are used, else any file of the reference
// ("0542_…" with colours, "0542.…" without); "SEMFOTO.JPG" when none is found.
QString ArquivoImagemProduto(const QString& sPasta, const QString& sProduto, const QString& sCodCor, bool bUsaCor);

// The product list: one line per active product and active colour, with the
// product's active sizes, sale price and stock. For reading only.
class TDMCAD0030 : public TDMPADRAO001 {
    Q_OBJECT
public:
    explicit TDMCAD0030(QObject* parent = nullptr);
    // The list's statement, as the list reads it.
    static QString ComandoLista();

private:
    QHash<qlonglong, QString> tamanhos_;   // sizes by product, read once per list
};

} // namespace kivaro
