// The Qt side of the Windows hot keys and mail hand-over: what the Windows
// units receive from the program's key sequences and messages; the wait box.
#include "platform/dialogs/DialogsQt.h"
#include "platform/os/EntregaEmailMapi.h"
#include "platform/os/TeclasGlobais.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>

#include <gtest/gtest.h>

using namespace kivaro;

TEST(TeclasWindows, CombinacoesViramCodigosVirtuais) {
    struct Caso {
        QKeyCombination tecla;
        bool ctrl, shift, alt, logotipo;
        unsigned codigo;
    };
    const Caso casos[] = {
        {Qt::CTRL | Qt::Key_F2, true, false, false, false, 0x71},
        {Qt::CTRL | Qt::Key_F6, true, false, false, false, 0x75},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_F1, true, true, false, false, 0x70},
        {Qt::ALT | Qt::META | Qt::Key_F24, false, false, true, true, 0x87},
        {Qt::CTRL | Qt::Key_K, true, false, false, false, 'K'},
        {Qt::ALT | Qt::Key_7, false, false, true, false, '7'},
        {Qt::CTRL | Qt::Key_F25, true, false, false, false, 0},     // Windows has no F25
        {Qt::CTRL | Qt::Key_Escape, true, false, false, false, 0},  // not offered as a hot key
    };
    for (const Caso& c : casos) {
        const win::TeclaSistema t = teclaSistemaWindows(c.tecla);
        SCOPED_TRACE(QKeySequence(c.tecla).toString().toStdString());
        EXPECT_EQ(t.ctrl, c.ctrl);
        EXPECT_EQ(t.shift, c.shift);
        EXPECT_EQ(t.alt, c.alt);
        EXPECT_EQ(t.logotipo, c.logotipo);
        EXPECT_EQ(t.codigoVirtual, c.codigo);
    }
}

TEST(EntregaMapi, MensagemLevaCadaEnderecoEOPrimeiroAnexo) {
    MensagemEmail m;
    m.assunto = QStringLiteral("Pedido 123");
    m.destinatarios = {QStringLiteral("a@b.com"), QStringLiteral("c@d.com")};
    m.anexos = {QStringLiteral("/tmp/Pedido 123.pdf"), QStringLiteral("/tmp/outro.pdf")};
    m.remetenteNome = QStringLiteral("ignorado sem endereço");
    m.janelaPai = 77;
    const win::MensagemMapi r = mensagemMapi(m);
    EXPECT_EQ(r.assunto, "Pedido 123");
    EXPECT_EQ(r.texto, "");
    EXPECT_EQ(r.destinatarios, (std::vector<std::string>{"a@b.com", "c@d.com"}));
    EXPECT_EQ(r.anexo, QDir::toNativeSeparators(QStringLiteral("/tmp/Pedido 123.pdf")).toStdString());
    EXPECT_TRUE(r.remetenteNome.empty());
    EXPECT_TRUE(r.remetenteEndereco.empty());
    EXPECT_EQ(r.janelaPai, 77u);

    m.anexos.clear();
    m.destinatarios.clear();
    m.remetenteEndereco = QStringLiteral("rep@empresa.com");
    const win::MensagemMapi s = mensagemMapi(m);
    EXPECT_TRUE(s.anexo.empty());
    EXPECT_TRUE(s.destinatarios.empty());
    EXPECT_EQ(s.remetenteEndereco, "rep@empresa.com");
    EXPECT_EQ(s.remetenteNome, "ignorado sem endereço");
}

// The wait of a save behind another writer: nothing shows for a short wait; a
// longer one shows a modal "Aguarde" box with the text, which the end closes.
TEST(CaixaAguarde, AparecePassadoUmMomentoESomeNoFim) {
    auto caixas = [] {
        QList<QProgressDialog*> r;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible()) r << p;
        return r;
    };
    kivaro::DialogsQt d;
    const QString texto = QStringLiteral("Aguarde... teste");
    d.aguardar(texto, 0);
    EXPECT_TRUE(caixas().isEmpty());
    d.aguardar(texto, 500);
    d.aguardar(texto, 600);
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_EQ(caixas().first()->labelText(), texto);
    EXPECT_EQ(caixas().first()->windowModality(), Qt::ApplicationModal);
    d.fimAguardar();
    EXPECT_TRUE(caixas().isEmpty());
}
