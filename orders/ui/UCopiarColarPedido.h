#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace kivaro {

// "Copiar/Colar Pedido": shows the source order and asks for the customer of
// the copy, by number or through the customer search (the one chosen last
// counts). OK makes the copy; the new order's number is FiCodPedidoNovo.
class TfrmCopiarColarPedido : public QDialog {
    Q_OBJECT
public:
    TfrmCopiarColarPedido(const QString& sTipoOrigem, const QString& sNomeCliente, qlonglong iCliente,
                          qlonglong iCodPedido, QWidget* parent = nullptr);

    // Leaving the customer number box.
    void SaiCliente();
    void PesquisarCliente();
    // "F8 - OK".
    void Confirmar();

    qlonglong FiCodPessoa = 0;
    QString FsTipoOrigem;
    qlonglong FiCodPedidoNovo = 0;
    qlonglong FiCodPedidoOrigem = 0;

    QLineEdit* edtCodigoOrigem = nullptr;
    QLineEdit* edtClienteOrigem = nullptr;
    QLineEdit* edtNomeOrigem = nullptr;
    QLineEdit* edtCliente = nullptr;
    QToolButton* spdbtnPesqCliente = nullptr;
    QLineEdit* edtNomeCliente = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancelar = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

} // namespace kivaro
