// The preview window and the e-mail options window (offscreen).

#include "orders/FAT0001REL.h"
#include "orders/ui/ImpressaoPedido.h"
#include "orders/ui/SendMailOptions.h"
#include "platform/os/EntregaEmail.h"
#include "platform/report/ReportPreview.h"
#include "tests/orders/PedidoImpressao.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kivaro;
using namespace kivaro::teste;

namespace {

// Fixture over PedidoImpressao, which supplies abrir, pedidoGrande, arquivo and banco; the helpers
// below find preview widgets by their visible text, so they depend on the captions the preview
// shows.
class Visualizacao : public PedidoImpressao {
protected:
    // Prepares the printed pages of one order: abrir opens it and TfrmFAT0001_REL::Preparar
    // renders it, and the report returned is used after rel has gone out of scope.
    report::PreparedReport paginas(int pedido) {
        TfrmFAT0001_REL rel(abrir(pedido));
        return rel.Preparar();
    }
    // Returns the text of the first label starting with "Página", the position indicator, or an
    // empty string when there is none, so a missing indicator fails the comparison instead of
    // matching.
    static QString textoPosicao(report::ReportPreview& p) {
        for (QLabel* l : p.findChildren<QLabel*>())
            if (l->text().startsWith(QStringLiteral("Página"))) return l->text();
        return QString();
    }
    // First tool button whose caption is exactly texto, or nullptr; the navigation buttons are
    // told apart only by captions such as "<", ">" and ">|".
    static QToolButton* botao(QWidget& w, const QString& texto) {
        for (QToolButton* b : w.findChildren<QToolButton*>())
            if (b->text() == texto) return b;
        return nullptr;
    }
};

// Keeps the message instead of handing it to a mail program.
class EntregaGravada : public EntregaEmail {
public:
    // Registering here and clearing in the destructor keeps the hook set only while this object
    // lives, so code run after the test does not reach a destroyed instance.
    EntregaGravada() { definirEntregaEmail(this); }
    ~EntregaGravada() override { definirEntregaEmail(nullptr); }
    // Keeps each message in arrival order for the test to inspect and returns 0 without sending
    // anything.
    int entregar(const MensagemEmail& m) override {
        mensagens.push_back(m);
        return 0;
    }
    std::vector<MensagemEmail> mensagens;
};

} // namespace

TEST_F(Visualizacao, NavegaEntreAsPaginasEMudaOZoom) {
    // Order 2 built here prints as three pages, as the position label shows; currentPage is
    // zero-based while the label counts from one, so index 1 reads "Página 2 de 3".
    pedidoGrande(2, 60, true);
    report::ReportPreview preview(paginas(2));
    preview.resize(1000, 800);
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Visualizar"));
    EXPECT_EQ(textoPosicao(preview), QStringLiteral("Página 1 de 3"));
    EXPECT_FALSE(botao(preview, QStringLiteral("<"))->isEnabled());

    botao(preview, QStringLiteral(">"))->click();
    EXPECT_EQ(preview.currentPage(), 1);
    EXPECT_EQ(textoPosicao(preview), QStringLiteral("Página 2 de 3"));
    botao(preview, QStringLiteral(">|"))->click();
    EXPECT_EQ(preview.currentPage(), 2);
    EXPECT_FALSE(botao(preview, QStringLiteral(">"))->isEnabled());
    // goToPage clamps its argument to the valid range: 99 lands on the last index, 2, and -5 on
    // the first, 0.
    preview.goToPage(99);
    EXPECT_EQ(preview.currentPage(), 2);
    preview.goToPage(-5);
    EXPECT_EQ(preview.currentPage(), 0);

    // The page label scales with the zoom, about 816 pixels wide at 1.0, so 1632 at 2.0 and 408 at
    // 0.5, with 2 pixels allowed for rounding; fitPage then keeps its height under the 800 set by
    // resize.
    preview.setZoom(2.0);
    auto* pagina = preview.findChild<QLabel*>(QStringLiteral("pagina"));
    ASSERT_TRUE(pagina);
    EXPECT_NEAR(pagina->width(), 816 * 2, 2);
    preview.setZoom(0.5);
    EXPECT_NEAR(pagina->width(), 408, 2);
    preview.fitPage();
    EXPECT_LT(pagina->height(), 800);

    // Runs only when KIVARO_CAPTURA_PREVIEW names a file: the first page, fitted to the width and
    // shown, is saved there as an image and exported as PDF to the same path plus ".pdf".
    if (const QByteArray captura = qgetenv("KIVARO_CAPTURA_PREVIEW"); !captura.isEmpty()) {
        preview.goToPage(0);
        preview.fitWidth();
        preview.show();
        preview.grab().save(QString::fromLocal8Bit(captura));
        preview.exportTo(QString::fromLocal8Bit(captura) + QStringLiteral(".pdf"));
    }
}

TEST_F(Visualizacao, ExportaEmCadaFormatoEAvisaQuandoNaoConsegue) {
    report::ReportPreview preview(paginas(1));
    // Each extension must produce a file over 100 bytes with no dialog raised; a path in a folder
    // that does not exist then makes exportTo return false and raise exactly one message titled
    // "Erro".
    for (const char* ext : {".pdf", ".xlsx", ".rtf", ".htm"}) {
        const QString caminho = arquivo(QStringLiteral("pedido") + QLatin1String(ext));
        EXPECT_TRUE(preview.exportTo(caminho)) << ext;
        EXPECT_GT(QFileInfo(caminho).size(), 100) << ext;
    }
    EXPECT_TRUE(banco.dialogos().mensagens().empty());
    EXPECT_FALSE(preview.exportTo(arquivo(QStringLiteral("nao/ha/pasta.pdf"))));
    ASSERT_EQ(banco.dialogos().mensagens().size(), 1u);
    EXPECT_EQ(banco.dialogos().mensagens()[0].titulo, QStringLiteral("Erro"));
}

TEST_F(Visualizacao, EnviarSoApareceComQuemEnvia) {
    // The default handler is static and applies to previews built afterwards; with none the
    // "Enviar" button is hidden, and a handler set on one preview shows it and receives the
    // prepared report on click.
    report::ReportPreview::setDefaultSendHandler(nullptr);
    report::ReportPreview semEnvio(paginas(1));
    EXPECT_TRUE(botao(semEnvio, QStringLiteral("Enviar"))->isHidden());

    int paginasRecebidas = 0;
    report::ReportPreview preview(paginas(1));
    preview.setSendHandler([&](const report::PreparedReport& p, QWidget*) { paginasRecebidas = p.pageCount(); });
    EXPECT_FALSE(botao(preview, QStringLiteral("Enviar"))->isHidden());
    botao(preview, QStringLiteral("Enviar"))->click();
    EXPECT_EQ(paginasRecebidas, 1);
}

TEST_F(Visualizacao, OpcoesDeEmailComecamPeloPrimeiroFormatoDisponivel) {
    const report::PreparedReport p = paginas(1);
    // The window starts with the given recipient, an empty subject and the send button as default;
    // the self-printing option is disabled here, so PDF is the first format selected.
    TFormSendMailOptions janela(p, QStringLiteral("ana@empresa.com.br"));
    EXPECT_EQ(janela.windowTitle(), QStringLiteral("Enviar relatório via E-mail"));
    EXPECT_EQ(janela.edtDestinatarios->text(), QStringLiteral("ana@empresa.com.br"));
    EXPECT_TRUE(janela.edtAssunto->text().isEmpty());
    // No viewer program here: self-printing is off and PDF comes first.
    EXPECT_FALSE(janela.rbAutoImprimivel->isEnabled());
    EXPECT_TRUE(janela.rbPDF->isChecked());
    EXPECT_TRUE(janela.btnEnviar->isDefault());

    // Must exist before Enviar so the message is captured here; recipients separated by ";" arrive
    // as a list, and the single attachment is named after the subject with the chosen format's
    // extension, the same path returned in ResultadoEnvio.
    EntregaGravada entrega;
    janela.edtDestinatarios->setText(QStringLiteral("ana@empresa.com.br;joao@cliente.com"));
    janela.edtAssunto->setText(QStringLiteral("Pedido 1"));
    janela.rbRTF->setChecked(true);
    const ResultadoEnvio r = janela.Enviar();
    ASSERT_EQ(entrega.mensagens.size(), 1u);
    const MensagemEmail& m = entrega.mensagens[0];
    EXPECT_EQ(m.assunto, QStringLiteral("Pedido 1"));
    EXPECT_EQ(m.destinatarios, (QStringList{QStringLiteral("ana@empresa.com.br"), QStringLiteral("joao@cliente.com")}));
    ASSERT_EQ(m.anexos.size(), 1);
    EXPECT_EQ(QFileInfo(m.anexos[0]).fileName(), QStringLiteral("Pedido 1.rtf"));
    EXPECT_EQ(r.arquivo, m.anexos[0]);
    EXPECT_TRUE(m.texto.isEmpty());
    EXPECT_TRUE(m.abrirMensagem);
}
