// Main window, settings screen and the exception log, under the offscreen platform.
#include "app/Aplicacao.h"
#include "app/RegistroTelas.h"
#include "app/UConfig.h"
#include "app/UPrincipal.h"
#include "common/UFuncoesLog.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "platform/ValoresImplantacao.h"
#include "tests/support/BancoDeTeste.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

using namespace kivaro;

namespace {

// A fresh installation, the main data module created on it.
class ComPrograma : public ::testing::Test {
protected:
    // The global DMPrincipal is pointed at this fixture's module before Criar, so code under test
    // that reaches the global finds it.
    void SetUp() override {
        DMPrincipal = &dm;
        dm.Criar();
    }
    // Both the global and the exception handler are reset, so one test's wiring does not leak into
    // the next.
    void TearDown() override {
        DMPrincipal = nullptr;
        definirTratadorExcecao(nullptr);
    }
    // CarregaDadosFilial runs again after each change so the module sees the rows just written.
    void configurar(const char* sql) {
        executarSQL(QString::fromUtf8(sql));
        dm.CarregaDadosFilial();
    }
    // Runs `acao` on the settings dialog as soon as it is shown modally.
    template <class F>
    void quandoModalAbrir(F acao) {
        // FormCreate and similar calls block in the dialog's own modal loop, so the action has to
        // come from a timer. It polls every 10 ms, up to 300 tries (about 3 s), for a TfrmConfig
        // as the active modal widget.
        auto* t = new QTimer;
        t->setInterval(10);
        // The counter is shared because the lambda is copied into the connection and must keep its
        // count across timeouts.
        auto tentativas = std::make_shared<int>(0);
        QObject::connect(t, &QTimer::timeout, [t, acao, tentativas] {
            auto* d = qobject_cast<TfrmConfig*>(QApplication::activeModalWidget());
            if (!d && ++*tentativas < 300) return;
            t->stop();
            t->deleteLater();
            // ASSERT_NE inside a lambda only returns from the lambda; the test then fails without
            // acao running.
            ASSERT_NE(d, nullptr) << "the settings dialog did not open";
            acao(d);
            // Never leave a test hanging on a dialog that stayed open.
            if (d->isVisible()) {
                ADD_FAILURE() << "the settings dialog stayed open";
                d->reject();
            }
        });
        t->start();
    }

    teste::BancoDeTeste banco;
    TDMPrincipal dm;
};

// Reads one column of the CONFIG row as text, with the column name placed into the query.
QString configuracao(const char* coluna) {
    return valorUnico(QStringLiteral("SELECT %1 FROM CONFIG").arg(QLatin1String(coluna))).toString();
}

// A registered screen for the CriarForm tests.
int telasCriadas = 0;
// Registered as the factory for TfrmCAD0014. The counter shows how many times the main window
// really built the screen.
QWidget* novaTelaTeste(QWidget*) {
    ++telasCriadas;
    auto* w = new QWidget;
    // The tests compare the global frmCAD0014 with the window made here.
    w->setObjectName(QStringLiteral("frmCAD0014"));
    w->setWindowTitle(QStringLiteral("Clientes"));
    w->resize(300, 200);
    return w;
}

} // namespace

// First run: the settings screen opens without its password, the first save
// writes AMBIENTEMOBILE = "P", and the program ends with the message.
TEST_F(ComPrograma, PrimeiraExecucaoAbreConfiguracoesEEncerra) {
    TfrmPrincipal janela;
    quandoModalAbrir([](TfrmConfig* c) {
        // With no CONFIG row the password panel is skipped and the settings are shown at once.
        EXPECT_FALSE(c->pnlSenha->isVisible());
        EXPECT_TRUE(c->pnlConfig->isVisible());
        EXPECT_FALSE(c->cmbAmbiente->isVisible()) << "no CONFIG row: the environment list is hidden";
        c->lblCodDispositivo->setText(QStringLiteral("ab12"));
        c->lblCodRepres->setText(QStringLiteral("7"));
        c->spSalvar->click();
    });
    // FormCreate returns false on a first run so the program ends, whether or not the save
    // happened (see the next test).
    EXPECT_FALSE(janela.FormCreate());
    // The device code typed as "ab12" is stored upper-cased.
    EXPECT_EQ(configuracao("CODDISPOSITIVO"), QStringLiteral("AB12"));
    EXPECT_EQ(configuracao("REPRES"), QStringLiteral("7"));
    EXPECT_EQ(configuracao("AMBIENTEMOBILE"), QStringLiteral("P"));
    const QStringList textos = banco.dialogos().textos();
    // Two dialogs appear in order: the save confirmation, then the closing notice titled "Aviso".
    ASSERT_EQ(textos.size(), 2);
    EXPECT_TRUE(textos[0].startsWith(QStringLiteral("Configurações salva com sucesso! \r\nPara que as alterações")));
    EXPECT_EQ(textos[1], QStringLiteral("O sistema será encerrado para efetivar as configurações. Abra-o novamente!"));
    EXPECT_EQ(banco.dialogos().mensagens()[1].titulo, QStringLiteral("Aviso"));
}

TEST_F(ComPrograma, PrimeiraExecucaoEncerraMesmoSemSalvar) {
    TfrmPrincipal janela;
    quandoModalAbrir([](TfrmConfig* c) { c->spFechar->click(); });
    EXPECT_FALSE(janela.FormCreate());
    // Closing without saving writes no CONFIG row but still ends the program with the notice.
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT COUNT(*) FROM CONFIG")).toInt(), 0);
    EXPECT_EQ(banco.dialogos().textos(),
              QStringList{QStringLiteral("O sistema será encerrado para efetivar as configurações. Abra-o novamente!")});
}

TEST_F(ComPrograma, SenhaDoPainel) {
    TfrmConfig c(false);
    c.show();
    struct Caso {
        const char* digitado;
        const char* mensagem;
        bool libera;
    };
    const QString senha = valoresImplantacao().senhaConfig;
    // Blanks alone count as empty, and any other wrong text is invalid. In both cases the
    // configuration panel stays hidden and the message is titled "Atenção".
    const Caso casos[] = {{"   ", "Informe a senha!", false}, {"errada", "Senha inválida!", false}};
    for (const Caso& k : casos) {
        banco.dialogos().limpar();
        c.lblSenha->setText(QString::fromUtf8(k.digitado));
        c.spLogin->click();
        EXPECT_EQ(banco.dialogos().textos(), QStringList{QString::fromUtf8(k.mensagem)});
        EXPECT_EQ(banco.dialogos().mensagens().front().titulo, QStringLiteral("Atenção"));
        EXPECT_FALSE(c.pnlConfig->isVisible());
    }
    // After the loop the last attempt was "errada", which the screen cleared.
    EXPECT_TRUE(c.lblSenha->text().isEmpty()) << "a wrong password is cleared";
    // Blanks around it and lower case are accepted.
    banco.dialogos().limpar();
    // The password is compared trimmed and regardless of case; no dialog appears when it matches.
    c.lblSenha->setText(QStringLiteral("  ") + senha.toLower() + QStringLiteral(" "));
    c.spLogin->click();
    EXPECT_TRUE(banco.dialogos().textos().isEmpty());
    EXPECT_TRUE(c.pnlConfig->isVisible());
    EXPECT_FALSE(c.pnlSenha->isVisible());
}

TEST_F(ComPrograma, SalvarComHomologacaoPedeASenhaDoAmbiente) {
    configurar("INSERT INTO CONFIG (CODDISPOSITIVO, REPRES, AMBIENTEMOBILE) VALUES ('AB12', '1', 'H')");
    TfrmConfig c(true);
    // 'H' in AMBIENTEMOBILE selects the second entry of the environment list.
    EXPECT_EQ(c.cmbAmbiente->currentIndex(), 1);
    EXPECT_EQ(c.lblCodDispositivo->text(), QStringLiteral("AB12"));

    // The test dialogs answer the next password prompt with this text.
    banco.dialogos().responderSenha(QStringLiteral("errada"));
    c.lblCodRepres->setText(QStringLiteral("9"));
    c.spSalvar->click();
    EXPECT_EQ(banco.dialogos().textos(), QStringList{QStringLiteral("Senha inválida!")});
    // Prompts are recorded as title|label.
    EXPECT_EQ(banco.dialogos().promptsSenha(), QStringList{QStringLiteral("Senha|Informe a senha para mudar o ambiente")});
    // A wrong environment password stops the whole save, so REPRES keeps 1.
    EXPECT_EQ(configuracao("REPRES"), QStringLiteral("1")) << "nothing saved";

    banco.dialogos().limpar();
    banco.dialogos().responderSenha(valoresImplantacao().senhaAmbiente);
    c.spSalvar->click();
    EXPECT_EQ(configuracao("REPRES"), QStringLiteral("9"));
    EXPECT_EQ(configuracao("AMBIENTEMOBILE"), QStringLiteral("H"));
    // The list was cleared just before, so this single prompt belongs to the second save.
    EXPECT_EQ(banco.dialogos().promptsSenha().size(), 1) << "asked at every save while Homologação is chosen";

    // Production is saved without the environment password.
    banco.dialogos().limpar();
    // A new dialog loads the saved 'H'. Choosing index 0 saves 'P' with no prompt.
    TfrmConfig c2(true);
    c2.cmbAmbiente->setCurrentIndex(0);
    c2.spSalvar->click();
    EXPECT_TRUE(banco.dialogos().promptsSenha().isEmpty());
    EXPECT_EQ(configuracao("AMBIENTEMOBILE"), QStringLiteral("P"));
}

TEST_F(ComPrograma, SalvarSemCodigoDoDispositivoNaoFazNada) {
    TfrmConfig c(true);
    c.show();
    // A device code of blanks only counts as empty: nothing is saved, no message is shown and the
    // dialog stays open.
    c.lblCodDispositivo->setText(QStringLiteral("   "));
    c.spSalvar->click();
    EXPECT_TRUE(banco.dialogos().textos().isEmpty());
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT COUNT(*) FROM CONFIG")).toInt(), 0);
}

TEST_F(ComPrograma, ErroAoGravarMantemATela) {
    // CONFIG is replaced by a table without the expected columns, so the save fails.
    executarSQL(QStringLiteral("DROP TABLE CONFIG"));
    executarSQL(QStringLiteral("CREATE TABLE CONFIG (X INTEGER)"));
    TfrmConfig c(true);
    c.show();
    c.lblCodDispositivo->setText(QStringLiteral("AB12"));
    c.spSalvar->click();
    // The error message is the last dialog, titled "Erro", and the dialog stays open for another
    // try.
    EXPECT_EQ(banco.dialogos().textos().last(), QStringLiteral("Erro ao gravar as configurações!"));
    EXPECT_EQ(banco.dialogos().mensagens().back().titulo, QStringLiteral("Erro"));
    EXPECT_TRUE(c.isVisible());
}

TEST_F(ComPrograma, TituloRotulosEAvisos) {
    configurar("INSERT INTO CONFIG (CODDISPOSITIVO, AMBIENTEMOBILE) VALUES ('AB12', 'H')");
    configurar("UPDATE SIS0001 SET NOME = 'Ana', NOMEFANTASIAEMPRESA = 'Malhas Sul', CODREPRES = 4");
    // Three unread messages, bound by CODIGO. The rows marked 'S' or NULL below are not counted,
    // which gives "Avisos (+3)".
    for (int i = 1; i <= 3; ++i)
        executarSQL(QStringLiteral("INSERT INTO MSG (CODIGO, DATA, MSG, LIDA) VALUES (?, '01/01/2024', 'x', 'N')"), {i});
    executarSQL(QStringLiteral("INSERT INTO MSG (CODIGO, LIDA) VALUES (4, 'S'), (5, NULL)"));
    TfrmPrincipal janela;
    ASSERT_TRUE(janela.FormCreate());
    EXPECT_EQ(janela.windowTitle(), QStringLiteral("Quorvel Sistemas - Quorvel Kivaro - Ambiente Homologação"));
    EXPECT_EQ(janela.lblInfo->text(), QStringLiteral("Malhas Sul"));
    EXPECT_EQ(janela.lblDispositivo->text(), QStringLiteral("Ana (AB12)"));
    EXPECT_EQ(janela.lblNAtualizacao->text(), QStringLiteral("Nº Atualização: 23"));
    // isVisibleTo is used because the window itself is never shown in this test.
    EXPECT_FALSE(janela.lblAtualizar->isVisibleTo(&janela));
    EXPECT_EQ(janela.btnMensagem->text(), QStringLiteral("Avisos (+3)"));
    EXPECT_TRUE(janela.btnMensagem->font().bold());
    EXPECT_EQ(janela.btnMensagem->palette().color(QPalette::ButtonText), QColor(Qt::red));
    // FormataBotaoAviso recounts; with all messages read the button loses the count, the bold and
    // the red.
    executarSQL(QStringLiteral("UPDATE MSG SET LIDA = 'S'"));
    janela.FormataBotaoAviso();
    EXPECT_EQ(janela.btnMensagem->text(), QStringLiteral("Avisos"));
    EXPECT_FALSE(janela.btnMensagem->font().bold());
    EXPECT_EQ(janela.btnMensagem->palette().color(QPalette::ButtonText), QColor(Qt::black));

    QStringList paineis;
    // The status bar panels in order: the hot key hints first, "Status:" last.
    for (QLabel* p : janela.paineisStatus) paineis << p->text();
    EXPECT_EQ(paineis, QStringList({"Ctrl+F2- Cliente", "Ctrl+F3- Produto", "Ctrl+F4- Pedido", "Ctrl+F5- Histórico",
                                    "Ctrl+F6- Sincronizar", "Status:"}));
    EXPECT_TRUE(banco.dialogos().textos().isEmpty());

    // Production ('P') drops the environment suffix from the title.
    configurar("UPDATE CONFIG SET AMBIENTEMOBILE = 'P'");
    janela.AcertarCaption();
    EXPECT_EQ(janela.windowTitle(), QStringLiteral("Quorvel Sistemas - Quorvel Kivaro"));
}

// A screen opens once; clicking again, or its hot key, brings the same window
// forward, and a minimised one is restored.
TEST_F(ComPrograma, CriarFormAbreUmaJanelaPorTela) {
    configurar("INSERT INTO CONFIG (CODDISPOSITIVO) VALUES ('AB12')");
    // The factory is registered under the class name. btnPedido stays disabled because no screen
    // is registered for it.
    RegisterClass(QStringLiteral("TfrmCAD0014"), novaTelaTeste);
    telasCriadas = 0;
    {
        TfrmPrincipal janela;
        ASSERT_TRUE(janela.FormCreate());
        janela.show();
        EXPECT_TRUE(janela.btnCliente->isEnabled());
        EXPECT_FALSE(janela.btnPedido->isEnabled()) << "a screen that does not exist keeps its button disabled";
        janela.btnCliente->click();
        ASSERT_TRUE(frmCAD0014);
        QPointer<QWidget> primeira = frmCAD0014;
        janela.btnCliente->click();
        // Hot key 1 reaches the same screen as btnCliente, so nothing new is built.
        janela.WMHotkey(1);
        EXPECT_EQ(telasCriadas, 1);
        EXPECT_EQ(janela.mdiArea->subWindowList().size(), 1);
        EXPECT_EQ(frmCAD0014, primeira);
        auto* sub = qobject_cast<QMdiSubWindow*>(primeira->parentWidget());
        // A minimised sub-window is restored by the hot key without being created again.
        sub->showMinimized();
        janela.WMHotkey(1);
        EXPECT_FALSE(sub->isMinimized());
        EXPECT_EQ(telasCriadas, 1);
        janela.WMHotkey(9);  // unknown identifier: ignored
        // Closed: the reference clears and the next click creates it anew.
        sub->close();
        // Closing schedules deletion. Flushing DeferredDelete lets the window be destroyed, so
        // frmCAD0014 clears before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(frmCAD0014);
        janela.btnCliente->click();
        EXPECT_EQ(telasCriadas, 2);
        // DestroiJanelas also defers deletion, hence the second flush before counting sub-windows.
        janela.DestroiJanelas();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(janela.mdiArea->subWindowList().isEmpty());
    }
    // Unregistered after the window's scope so the factory does not reach later tests.
    UnRegisterClass(QStringLiteral("TfrmCAD0014"));
}

TEST_F(ComPrograma, NuncaSincronizadoPedeSincronizacao) {
    configurar("INSERT INTO CONFIG (CODDISPOSITIVO) VALUES ('AB12')");
    TfrmPrincipal janela;
    ASSERT_TRUE(janela.FormCreate());
    // The spy is attached before show, since the signal comes once the first showing is handled;
    // it waits up to 2 s.
    QSignalSpy tratada(&janela, &TfrmPrincipal::primeiraExibicaoTratada);
    janela.show();
    ASSERT_TRUE(tratada.wait(2000));
    EXPECT_EQ(banco.dialogos().textos(),
              QStringList{QStringLiteral("Sincronize os dados no botão [Receber Dados] para conseguir utilizar o sistema!")});
}

// Unhandled exceptions with the main window open go to the log file, appended,
// with the active window; nothing is shown.
TEST_F(ComPrograma, ExcecaoNaoTratadaVaiParaOLog) {
    configurar("INSERT INTO CONFIG (CODDISPOSITIVO) VALUES ('AB12')");
    // With this handler, exceptions caught by protegido go to the log while the main window
    // exists.
    definirTratadorExcecao(JvAppEventsException);
    // The log lives in the test database's folder.
    const QString log = banco.pasta() + QStringLiteral("/tarvokivaro.log");
    {
        // The window lives only in this block. Once it is destroyed, exceptions go back to the
        // error box (see the end of the test).
        TfrmPrincipal janela;
        ASSERT_TRUE(janela.FormCreate());
        protegido([] { throw Erro(QStringLiteral("Falha de teste ç")); });
        protegido([] { throw std::runtime_error("segunda"); });
        protegido([] { Abort(); });  // a silent abort is never logged
    }
    // No dialog was shown for the logged exceptions.
    EXPECT_TRUE(banco.dialogos().textos().isEmpty());
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray conteudo = f.readAll();
    const QList<QByteArray> linhas = conteudo.split('\n');
    // Splitting on '\n' gives an entry, the blank line, an entry and the empty piece after the
    // final line end, so two entries give four pieces.
    ASSERT_EQ(linhas.size(), 4) << conteudo.toStdString();
    // 'ç' is written as the single byte 0xE7, and every line ends in CR LF.
    EXPECT_TRUE(linhas[0].endsWith(" - Falha de teste \xE7\r")) << "Windows-1252, CR LF";
    EXPECT_EQ(linhas[1], QByteArray("\r")) << "one empty line between entries";
    EXPECT_TRUE(linhas[2].endsWith(" - segunda\r"));
    EXPECT_TRUE(linhas[3].isEmpty());
    // Before the main window exists, the standard error box shows it instead.
    protegido([] { throw Erro(QStringLiteral("antes da janela")); });
    EXPECT_EQ(banco.dialogos().textos(), QStringList{QStringLiteral("antes da janela")});
}

TEST(LogErro, FormatoDaLinha) {
    // The time is formatted as day/month/year hour:minute:second:millisecond. The form name, with
    // its caption in parentheses, comes before the message.
    const QDateTime m(QDate(2024, 1, 5), QTime(14, 3, 9, 123));
    EXPECT_EQ(LinhaLogErro(m, QStringLiteral("msg"), QString(), QStringLiteral("frmFAT0001"), QStringLiteral("Pedidos")),
              QStringLiteral("05/01/2024 14:03:09:123 - frmFAT0001 (Pedidos) - msg"));
    // A blank extra text and an empty form name leave only the time and the message.
    EXPECT_EQ(LinhaLogErro(m, QStringLiteral("msg"), QStringLiteral("  "), QString(), QString()),
              QStringLiteral("05/01/2024 14:03:09:123 - msg"));
    // A non-blank extra text follows the message after " - ".
    EXPECT_EQ(LinhaLogErro(m, QStringLiteral("msg"), QStringLiteral("extra"), QString(), QString()),
              QStringLiteral("05/01/2024 14:03:09:123 - msg - extra"));
}

// The support upload button is live only when the program has wired the upload.
TEST_F(ComPrograma, BotaoDeEnvioDoBanco) {
    {
        // With no upload function wired, the button is disabled from construction.
        TfrmConfig semEnvio(false);
        EXPECT_FALSE(semEnvio.spEnviarBackup->isEnabled());
    }
    int envios = 0;
    // The upload function is static and shared by every TfrmConfig. The button state is settled
    // when a dialog is built, and the function is cleared at the end so later tests see none.
    TfrmConfig::definirEnvioBanco([&envios] { ++envios; });
    TfrmConfig c(false);
    EXPECT_TRUE(c.spEnviarBackup->isEnabled());
    c.spEnviarBackup->click();
    EXPECT_EQ(envios, 1);
    TfrmConfig::definirEnvioBanco(nullptr);
}
