#pragma once

#include "platform/dataset/RecordSet.h"

#include <QObject>
#include <QString>

namespace kivaro {

class TDMFAT0001;

// Data of the automatic entry: one product in one colour and several sizes,
// entered as steps (product, colour, sizes) and added to the open order as one
// item per size with a quantity.
//
// Steps follow the company's settings: colours and sizes: product → colour →
// sizes; sizes only: product → sizes; colours only: product → colour, and F8
// adds one item of quantity 1; neither: the product alone, added as one item
// of quantity 1.
class TDMLancaProdutosAuto : public QObject {
    Q_OBJECT
public:
    enum class Etapa { Produto, Cor, Tamanhos };

    // `pedido` is the order the items go into; it must outlive this module.
    explicit TDMLancaProdutosAuto(TDMFAT0001& pedido, QObject* parent = nullptr);
    ~TDMLancaProdutosAuto() override;

    RecordSet cdsItens{QStringLiteral("cdsItens")};  // the product being entered (one row)
    RecordSet cdsTam{QStringLiteral("cdsTam")};      // sizes offered, with the quantities typed

    qlonglong FiCodProduto = 0;
    bool bUsaCor = false;
    bool bUsaTam = false;

    static inline const QString sSemTamanho = QStringLiteral("ATENÇÃO: Nenhum tamanho ativo para este produto e cor!");

    Etapa etapa() const { return etapa_; }
    QString nomeProduto() const { return nomeProduto_; }
    QString nomeCor() const { return nomeCor_; }

    // Product step: an active product code moves on to the next step. A blank
    // code does nothing (true); an unknown one says "Código não cadastrado ou
    // inativo." and gives false.
    bool InformaProduto(const QString& sProduto);
    // Colour step: a colour of CAD0003 moves on to the sizes. A blank code does
    // nothing (true); an unknown one says "Código não cadastrado." (false).
    bool InformaCor(const QString& sCodCor);

    void AdicionaProduto(qlonglong iCodProduto, const QString& sProduto);
    void AdicionaCor(const QString& sCodCor);
    // Active sizes of the product in ORDEM, without the ones suspended for the
    // colour (a suspension whose ATIVO is null counts as suspended).
    void AbreTamanhos(qlonglong iCodProduto, const QString& sCodCor);
    bool SemTamanhos() const { return cdsTam.active() && cdsTam.isEmpty(); }

    // F8: the items of the work row go into the order. False when there was
    // nothing to add or a check refused an item (items stored before stay).
    bool AdicionaItenAoPedido();
    // Back to the product step with an empty work set.
    void Reiniciar();

private:
    TDMFAT0001& pedido_;
    Etapa etapa_ = Etapa::Produto;
    QString nomeProduto_, nomeCor_;
};

} // namespace kivaro
