/*
 * Copies an order to a customer chosen in a modal dialog. The source order's fields are
 * display-only. The destination customer comes either from a typed number, checked against CAD0011
 * when the box is left, or from the customer search, which sets FiCodPessoa. A non-zero
 * FiCodPessoa marks a customer chosen by the search, and typing in the box resets it to zero.
 * Confirmar requires a customer name to be shown, calls CopiarColarPedido and accepts the dialog
 * only when that call returns a new order number.
 */
#include "orders/ui/UCopiarColarPedido.h"

#include "common/UFuncoesSQL.h"
#include "common/ui/UFuncPesquisa.h"
#include "common/ui/UFuncTela.h"
#include "orders/UCopiarColarPedido.h"
#include "platform/dialogs/Dialogs.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kivaro {

namespace {

// Builds a display-only line edit: it cannot be typed in, Tab skips it, and it is tinted with the
// read-only field colour.
QLineEdit* somenteLeitura(QWidget* pai, const QString& texto) {
    auto* e = new QLineEdit(texto, pai);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setStyleSheet(QStringLiteral("background: %1;").arg(CorCampoReadOnly().name()));
    return e;
}

// Left-pads with zeros to the given width; for example, zeros(42, 6) gives "000042". A number with
// more digits is not cut.
QString zeros(qlonglong n, int digitos) { return QStringLiteral("%1").arg(n, digitos, 10, QLatin1Char('0')); }

} // namespace

TfrmCopiarColarPedido::TfrmCopiarColarPedido(const QString& sTipoOrigem, const QString& sNomeCliente, qlonglong iCliente,
                                             qlonglong iCodPedido, QWidget* parent)
    : QDialog(parent), FsTipoOrigem(sTipoOrigem), FiCodPedidoOrigem(iCodPedido) {
    setObjectName(QStringLiteral("frmCopiarColarPedido"));
    setWindowTitle(QStringLiteral("Copiar/Colar Pedido"));
    auto* geral = new QVBoxLayout(this);

    auto* gbOrigem = new QGroupBox(QStringLiteral("Origem"), this);
    auto* fo = new QFormLayout(gbOrigem);
    edtCodigoOrigem = somenteLeitura(gbOrigem, zeros(iCodPedido, 10));
    edtClienteOrigem = somenteLeitura(gbOrigem, zeros(iCliente, 6));
    edtNomeOrigem = somenteLeitura(gbOrigem, sNomeCliente);
    fo->addRow(QStringLiteral("Código"), edtCodigoOrigem);
    fo->addRow(QStringLiteral("Cliente"), edtClienteOrigem);
    fo->addRow(QStringLiteral("Nome"), edtNomeOrigem);
    geral->addWidget(gbOrigem);

    auto* gbDestino = new QGroupBox(QStringLiteral("Destino"), this);
    auto* fd = new QFormLayout(gbDestino);
    auto* linha = new QHBoxLayout;
    edtCliente = new QLineEdit(gbDestino);
    edtCliente->setObjectName(QStringLiteral("edtCliente"));
    // Limits typing to whole numbers from 0 to 999999999.
    edtCliente->setValidator(new QIntValidator(0, 999999999, edtCliente));
    spdbtnPesqCliente = new QToolButton(gbDestino);
    spdbtnPesqCliente->setText(QStringLiteral("..."));
    spdbtnPesqCliente->setFocusPolicy(Qt::NoFocus);
    linha->addWidget(edtCliente);
    linha->addWidget(spdbtnPesqCliente);
    fd->addRow(QStringLiteral("Cliente"), linha);
    edtNomeCliente = somenteLeitura(gbDestino, QString());
    fd->addRow(QStringLiteral("Nome cliente"), edtNomeCliente);
    geral->addWidget(gbDestino);

    auto* botoes = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("F8 - OK"), this);
    btnOK->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("ESC - Cancelar"), this);
    btnCancelar->setAutoDefault(false);
    botoes->addStretch();
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancelar);
    geral->addLayout(botoes);
    resize(480, 300);

    connect(btnOK, &QPushButton::clicked, this, [this] { protegido([this] { Confirmar(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(spdbtnPesqCliente, &QToolButton::clicked, this, [this] { protegido([this] { PesquisarCliente(); }); });
    // Typing a number makes the typed customer the chosen one.
    connect(edtCliente, &QLineEdit::textEdited, this, [this] {
        FiCodPessoa = 0;
        edtNomeCliente->clear();
    });
    connect(edtCliente, &QLineEdit::editingFinished, this, [this] { protegido([this] { SaiCliente(); }); });
    edtCliente->setFocus();
}

void TfrmCopiarColarPedido::SaiCliente() {
    if (FiCodPessoa != 0) return;  // shown by the search
    // Checks the typed number as CLIENTE in CAD0011, with NOME going to edtNomeCliente. Text that
    // is empty or not a number reaches the lookup as 0 through toLongLong.
    ValidaCampoExit(edtCliente, edtNomeCliente, QStringLiteral("CAD0011"), QStringLiteral("NOME"),
                    {QStringLiteral("CLIENTE")}, {edtCliente->text().trimmed().toLongLong()}, {tpNumeric});
}

void TfrmCopiarColarPedido::PesquisarCliente() {
    const qlonglong pessoa = PesquisaCliente(QStringLiteral("frmCopiarColarPedido"), QStringLiteral("PesquisaCliente"));
    // A search that returns 0 clears the name but leaves FiCodPessoa and the typed number as they
    // were, so Confirmar then asks for a customer.
    if (pessoa == 0) {
        edtNomeCliente->clear();
        return;
    }
    FiCodPessoa = pessoa;
    // The search yields the person's CODIGO. The box shows that person's CLIENTE number instead (0
    // when it is null, because of the COALESCE), while FiCodPessoa keeps the CODIGO.
    const qlonglong cliente = Lookup(QStringLiteral("CAD0011"), QStringLiteral("COALESCE(CLIENTE,0)"),
                                     {QStringLiteral("CODIGO")}, {pessoa}, {tpNumeric})
                                  .toLongLong();
    edtCliente->setText(QString::number(cliente));
    edtNomeCliente->setText(
        Lookup(QStringLiteral("CAD0011"), QStringLiteral("NOME"), {QStringLiteral("CODIGO")}, {pessoa}, {tpNumeric}).toString());
}

void TfrmCopiarColarPedido::Confirmar() {
    // F8 pressed while still in the number box does not fire editingFinished, so the typed number
    // is validated here first.
    if (FiCodPessoa == 0 && edtCliente->hasFocus()) SaiCliente();
    // The shown name is the only check that a valid customer was chosen; it is empty when neither
    // the lookup nor the search found one.
    if (edtNomeCliente->text().trimmed().isEmpty()) {
        MensagemAtencao(QStringLiteral("Informe um código do cliente"));
        edtCliente->setFocus();
        return;
    }
    // The customer number comes from the box and the person code from FiCodPessoa, which stays 0
    // when the number was typed rather than searched.
    FiCodPedidoNovo =
        CopiarColarPedido(FiCodPedidoOrigem, edtCliente->text().trimmed().toLongLong(), FsTipoOrigem, FiCodPessoa);
    // A result of 0 closes the dialog as rejected, with no message given here.
    if (FiCodPedidoNovo == 0) {
        reject();
        return;
    }
    dialogs().mensagem(QStringLiteral("Cópia realizada com sucesso."), QStringLiteral("Atenção"), Icone::Informacao, BotaoOk);
    accept();
}

void TfrmCopiarColarPedido::keyPressEvent(QKeyEvent* e) {
    // F8 confirms from anywhere in the dialog. Other keys, Esc included, keep QDialog's handling.
    if (e->key() == Qt::Key_F8) {
        protegido([this] { Confirmar(); });
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace kivaro
