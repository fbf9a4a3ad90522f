/*
 * Shows the picture of cdsTABM1's current line, read from the picture folder, with the product
 * code and name and the colour and sizes above it. The constructor builds the widgets and shows
 * the current line. The step buttons move the dataset's cursor and refresh through AtualizaTela,
 * which calls CarregaImagem. The picture read is kept unscaled in original_, and mostrar scales a
 * copy into the label on each resize. dm_ is a QPointer, so once the data module is deleted it
 * reads as null, and every method then behaves as if there were no line.
 */
#include "registers/ui/UImagem.h"

#include "common/ui/ImagensBotoes.h"
#include "common/ui/UFuncTela.h"
#include "db/UDMPrincipal.h"
#include "platform/Erro.h"
#include "platform/dataset/TextoExibido.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/PastaPrograma.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace kivaro {

namespace {

QToolButton* botao(QWidget* pai, const QString& nome, const QString& dica, const QString& imagem) {
    auto* b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setToolTip(dica);
    b->setIcon(ImagemBotao(imagem));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    return b;
}

QString pastaImagens() {
    // A non-empty configured local path wins; otherwise the IMAGEM folder under the program is
    // used.
    if (DMPrincipal && !DMPrincipal->FsCaminhoImagemLocal.isEmpty()) return DMPrincipal->FsCaminhoImagemLocal;
    return caminhoNoPrograma(QStringLiteral("IMAGEM"));
}

} // namespace

TfrmImagem::TfrmImagem(QWidget* parent, TDMCAD0030* dm) : QWidget(parent), dm_(dm) {
    setObjectName(QStringLiteral("frmImagem"));
    setWindowTitle(QStringLiteral("Visualização de imagens"));
    // The window deletes itself on close, so pointers to it held elsewhere dangle after closing
    // unless they are guarded, as QPointer does.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(560, 520);
    auto* geral = new QVBoxLayout(this);
    lblProduto = new QLabel(this);
    lblProduto->setObjectName(QStringLiteral("lblProduto"));
    QFont negrito = lblProduto->font();
    negrito.setBold(true);
    negrito.setPointSizeF(negrito.pointSizeF() * 1.2);
    lblProduto->setFont(negrito);
    lblCorTamanho = new QLabel(this);
    lblCorTamanho->setObjectName(QStringLiteral("lblCorTamanho"));
    imgProduto = new QLabel(this);
    imgProduto->setObjectName(QStringLiteral("imgProduto"));
    imgProduto->setAlignment(Qt::AlignCenter);
    imgProduto->setMinimumSize(120, 120);
    // The Ignored policy stops a large pixmap from growing the label and the window; the minimum
    // keeps a 120x120 area for the picture.
    imgProduto->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    geral->addWidget(lblProduto);
    geral->addWidget(lblCorTamanho);
    geral->addWidget(imgProduto, 1);
    auto* botoes = new QHBoxLayout;
    spAnterior = botao(this, QStringLiteral("spAnterior"), QStringLiteral("Visualizar imagem anterior"), QStringLiteral("Spd_Prior"));
    spProxima = botao(this, QStringLiteral("spProxima"), QStringLiteral("Visualizar próxima imagem"), QStringLiteral("Spd_Next"));
    spFechar = botao(this, QStringLiteral("spFechar"), QStringLiteral("Fechar tela"), QStringLiteral("Spd_Sair"));
    botoes->addStretch();
    botoes->addWidget(spAnterior);
    botoes->addWidget(spProxima);
    botoes->addStretch();
    botoes->addWidget(spFechar);
    geral->addLayout(botoes);
    connect(spAnterior, &QToolButton::clicked, this, [this] { protegido([this] { Anterior(); }); });
    connect(spProxima, &QToolButton::clicked, this, [this] { protegido([this] { Proxima(); }); });
    connect(spFechar, &QToolButton::clicked, this, &QWidget::close);

    CarregaGlyphs(this);
    CarregaConfiguracaoForm(this);
    // Hidden unless colour or size is in use.
    lblCorTamanho->setVisible(DMPrincipal && (DMPrincipal->FbUsaCor || DMPrincipal->FbUsaTam));
    // The first picture is loaded here. CarregaImagem throws on an unreadable file, so the call
    // goes through protegido, as the button handlers do.
    protegido([this] { AtualizaTela(); });
}

void TfrmImagem::AtualizaTela() {
    // With no data module, a closed dataset or no lines, both labels are cleared. CarregaImagem is
    // still called, and it then takes its blank-code branch.
    if (!dm_ || !dm_->cdsTABM1.active() || dm_->cdsTABM1.isEmpty()) {
        lblProduto->clear();
        lblCorTamanho->clear();
        CarregaImagem();
        return;
    }
    RecordSet& rs = dm_->cdsTABM1;
    QString sTamanhos;
    // Example: colour name "AZUL" and sizes text "P M G" give "AZUL (P M G)"; with sizes off the
    // line is just "AZUL".
    if (DMPrincipal && DMPrincipal->FbUsaTam)
        sTamanhos = QStringLiteral(" (") + TamanhosDoProduto(rs.value(QStringLiteral("CODIGO")).toLongLong()) + QLatin1Char(')');
    // Stored names keep the download's escapes; they are shown decoded.
    lblProduto->setText(TextoExibido(rs.value(QStringLiteral("PRODUTO")).toString() + QStringLiteral(" - ") +
                                     rs.value(QStringLiteral("NOME")).toString()));
    lblCorTamanho->setText(TextoExibido(rs.value(QStringLiteral("NOMECOR")).toString()) + sTamanhos);
    CarregaImagem();
}

void TfrmImagem::CarregaImagem() {
    const bool usaCor = DMPrincipal && DMPrincipal->FbUsaCor;
    QString produto, cor;
    if (dm_ && dm_->cdsTABM1.active() && !dm_->cdsTABM1.isEmpty()) {
        produto = dm_->cdsTABM1.value(QStringLiteral("PRODUTO")).toString();
        cor = dm_->cdsTABM1.value(QStringLiteral("CODCOR")).toString();
    }
    const QString pasta = pastaImagens();
    // A blank or missing product code still builds a file name, using the literal code passed
    // here, no colour and colour use off.
    arquivo_ = produto.trimmed().isEmpty() ? ArquivoImagemProduto(pasta, QStringLiteral("\x01"), QString(), false)
                                           : ArquivoImagemProduto(pasta, produto, cor, usaCor);
    // Cleared before reading, so a failed read leaves an empty picture rather than the previous
    // product's.
    original_ = QPixmap();
    imgProduto->clear();
    QImageReader leitor(arquivo_);
    // The format is taken from the file's bytes, not from its extension.
    leitor.setDecideFormatFromContent(true);
    const QImage imagem = leitor.read();
    if (imagem.isNull())
        throw Erro(QStringLiteral("Não foi possível carregar a imagem \"") + arquivo_ + QStringLiteral("\": ") + leitor.errorString());
    original_ = QPixmap::fromImage(imagem);
    mostrar();
}

void TfrmImagem::mostrar() {
    // If there is nothing loaded, or the label has not been laid out yet (empty area), it returns;
    // the next resizeEvent scales the picture.
    if (original_.isNull()) return;
    const QSize area = imgProduto->contentsRect().size();
    if (area.isEmpty()) return;
    // Always scaled from original_, so repeated resizes do not compound the quality loss.
    imgProduto->setPixmap(original_.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TfrmImagem::Proxima() {
    if (!dm_) return;
    // Moves cdsTABM1's cursor, then refreshes labels and picture from whichever line is now
    // current.
    dm_->cdsTABM1.next();
    AtualizaTela();
}

void TfrmImagem::Anterior() {
    if (!dm_) return;
    dm_->cdsTABM1.prior();
    AtualizaTela();
}

void TfrmImagem::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    mostrar();
}

void TfrmImagem::closeEvent(QCloseEvent* e) {
    // The form's configuration is written before the close is accepted and the window deletes
    // itself.
    GravaConfiguracaoForm(this);
    e->accept();
}

} // namespace kivaro
