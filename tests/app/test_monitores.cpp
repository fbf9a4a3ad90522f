// Background monitors of the main window: the timers and their guard, the
// connection check's end handler, the version walk against a real FTP server
// on loopback, the installer download against the demo company server, the
// data-freshness text, help, and the main window's own presentation fixes.
#include "app/UConfig.h"
#include "app/UDMConexao.h"
#include "app/UDMMensagem.h"
#include "app/UPrincipal.h"
#include "app/RegistroTelas.h"
#include "db/Recebimento.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "common/ui/UFuncTela.h"
#include "platform/ValoresImplantacao.h"
#include "platform/dialogs/DialogsQt.h"
#include "platform/os/AbrirNoSistema.h"
#include "platform/os/Conexao.h"
#include "platform/os/PastaPrograma.h"
#include "tests/server/ServidorEmpresa.h"
#include "tests/support/BancoDeTeste.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <condition_variable>
#include <mutex>

#ifndef KIVARO_SERVIDOR_VERSOES
#error "KIVARO_SERVIDOR_VERSOES must name the version server script"
#endif
#ifndef KIVARO_PYTHON3
#error "KIVARO_PYTHON3 must name the Python interpreter"
#endif

using namespace kivaro;

namespace {

// A connection checker that answers what the test says, optionally holding
// each check until released (to keep a run going).
class VerificadorTeste : public VerificadorConexao {
public:
    // Counts the call and wakes any waiter before blocking, so a test can see that a check has
    // started while it is still held. The wait returns at once unless segurar() was called, and
    // resposta is read only after the release, so a change to it made while the check is held
    // still takes effect.
    bool conectado() override {
        std::unique_lock<std::mutex> l(m_);
        ++chamadas;
        cv_.notify_all();
        cv_.wait(l, [this] { return !segurar_; });
        return resposta;
    }
    // Holds only checks that reach the wait after this call; a check already past the wait is not
    // stopped.
    void segurar() {
        std::lock_guard<std::mutex> l(m_);
        segurar_ = true;
    }
    // The flag is cleared under the lock and the notification is sent after the lock is released,
    // so every held check can take the mutex at once and return.
    void soltar() {
        {
            std::lock_guard<std::mutex> l(m_);
            segurar_ = false;
        }
        cv_.notify_all();
    }
    // Atomic because conectado() runs on the window's check thread while the test polls and sets
    // these from its own thread; the test waits for chamadas while a call is still blocked, which
    // only works across threads.
    std::atomic<int> chamadas{0};
    std::atomic<bool> resposta{true};

private:
    std::mutex m_;
    std::condition_variable cv_;
    // Guarded by m_ and used as the predicate of cv_'s wait.
    bool segurar_ = false;
};

// A configured, synchronised installation and the main window's collaborators
// replaced: connection checker, desktop open and the program's end.
class Monitores : public ::testing::Test {
protected:
    // The global data module is pointed at dm before dm is created and loaded. The checker, the
    // desktop open and the program end are replaced so no test reaches the real network check,
    // opens anything or exits. The deployment values are saved so a test can change them and
    // TearDown can put them back.
    void SetUp() override {
        DMPrincipal = &dm;
        dm.Criar();
        executarSQL(QStringLiteral("INSERT INTO CONFIG (CODDISPOSITIVO, AMBIENTEMOBILE) VALUES ('AB12', 'P')"));
        executarSQL(QStringLiteral("UPDATE SIS0001 SET NOME = 'Ana', CODREPRES = 4"));
        dm.CarregaDadosFilial();
        definirVerificadorConexao(&verificador);
        definirAberturaNoSistema([this](const QString& s) {
            abertos << s;
            return true;
        });
        TfrmPrincipal::encerrarPrograma = [this] { ++encerramentos; };
        anteriores = valoresImplantacao();
    }
    // Undoes SetUp: saved deployment values back, checker and open hook emptied, program end made
    // a no-op, and the global pointer cleared last.
    void TearDown() override {
        teste::definirValoresImplantacao(anteriores);
        definirVerificadorConexao(nullptr);
        definirAberturaNoSistema({});
        TfrmPrincipal::encerrarPrograma = [] {};
        DMPrincipal = nullptr;
    }
    // Waits up to 20 s for the window's background checks to end, then delivers posted events so
    // end handlers queued to the window's thread run before the test asserts or the window is
    // destroyed.
    void esperarFimDasVerificacoes(TfrmPrincipal& j) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !j.verificacoesEmAndamento(); }, 20000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Declared first, so the test database exists before dm is built and is destroyed only after
    // dm.
    teste::BancoDeTeste banco;
    TDMPrincipal dm;
    VerificadorTeste verificador;
    QStringList abertos;
    int encerramentos = 0;
    ValoresImplantacao anteriores;
};

// The version folder on a real FTP server (pyftpdlib) on an ephemeral port.
class ServidorVersoes {
public:
    explicit ServidorVersoes(const QStringList& versoes, const QString& senha = QStringLiteral("segredo14digit")) {
        // One empty file per version name; the server's listing exposes only the names.
        QDir(tmp_.path()).mkpath(QStringLiteral("raiz/kivaro"));
        for (const QString& v : versoes) {
            QFile f(tmp_.filePath(QStringLiteral("raiz/kivaro/") + v));
            f.open(QIODevice::WriteOnly);
        }
        const QString arqPorta = tmp_.filePath(QStringLiteral("porta"));
        // Port 0 lets the script pick a free port, which it writes to arqPorta.
        proc_.setProgram(QStringLiteral(KIVARO_PYTHON3));
        proc_.setArguments({QStringLiteral(KIVARO_SERVIDOR_VERSOES), QStringLiteral("--pasta"),
                            tmp_.filePath(QStringLiteral("raiz")), QStringLiteral("--usuario"), QStringLiteral("versa"),
                            QStringLiteral("--senha"), senha, QStringLiteral("--porta"), QStringLiteral("0"),
                            QStringLiteral("--arquivo-porta"), arqPorta});
        // Merged so the script's error output also ends up in erro_.
        proc_.setProcessChannelMode(QProcess::MergedChannels);
        proc_.start();
        // Polls at most 1000 times. waitForFinished(10) acts as a 10 ms pause that ends early if
        // the script exits, and the state check then stops the loop, so the worst case is about 10
        // s.
        for (int i = 0; i < 1000 && porta_ == 0 && proc_.state() != QProcess::NotRunning; ++i) {
            QFile f(arqPorta);
            // A port file that is still empty or partly written reads as 0 through toInt, so
            // polling goes on.
            if (f.open(QIODevice::ReadOnly)) porta_ = f.readAll().trimmed().toInt();
            if (porta_ == 0) proc_.waitForFinished(10);
        }
        // A port of 0 marks a failed start; tests skip with this output.
        if (porta_ == 0) erro_ = QString::fromUtf8(proc_.readAll());
    }
    // The child is killed and awaited so it does not outlive the object or keep the temporary
    // folder in use.
    ~ServidorVersoes() {
        proc_.kill();
        proc_.waitForFinished(5000);
    }
    int porta() const { return porta_; }
    QString erro() const { return erro_; }

private:
    QTemporaryDir tmp_;
    QProcess proc_;
    int porta_ = 0;
    QString erro_;
};

// Points the deployment's FTP settings at loopback on the given port, with the user and folder
// ServidorVersoes serves. The password defaults to the server's own, so passing any other value
// makes the login fail.
void apontarFTP(int porta, const QString& senha = QStringLiteral("segredo14digit")) {
    ValoresImplantacao v = valoresImplantacao();
    v.ftpHost = QStringLiteral("127.0.0.1:%1").arg(porta);
    v.ftpUsuario = QStringLiteral("versa");
    v.ftpSenha = senha;
    v.ftpPasta = QStringLiteral("kivaro");
    teste::definirValoresImplantacao(v);
}

// A port on loopback where nothing listens.
int portaFechada() {
    // The listener closes when s goes out of scope on return, so the port was just free and
    // nothing listens on it afterwards.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

} // namespace

// ---- Timers -------------------------------------------------------------------------

// 1 s then 15 min; 9 s then 15 min; 10 s once.
TEST_F(Monitores, IntervalosDosTimers) {
    // A false answer clears the connected flag, and the version check asks nothing without a
    // connection (see LinkDeNovaVersao), so the version tick below contacts no server.
    verificador.resposta = false;
    TfrmPrincipal j;
    ASSERT_TRUE(j.FormCreate());
    EXPECT_EQ(j.TimerConexao->interval(), 1000);
    EXPECT_EQ(j.TimerMensagens->interval(), 9000);
    EXPECT_EQ(j.TimerAtualizacaoSistema->interval(), 9999);
    for (QTimer* t : {j.TimerConexao, j.TimerMensagens, j.TimerAtualizacaoSistema}) EXPECT_TRUE(t->isActive());
    // Each tick called by hand. The connection and notice timers then move to 900000 ms and stay
    // active, while the version tick stops its own timer.
    j.TimerConexaoTimer();
    j.TimerMensagensTimer();
    j.TimerAtualizacaoSistemaTimer();
    EXPECT_EQ(j.TimerConexao->interval(), 900000);
    EXPECT_EQ(j.TimerMensagens->interval(), 900000);
    EXPECT_TRUE(j.TimerConexao->isActive());
    EXPECT_TRUE(j.TimerMensagens->isActive());
    EXPECT_FALSE(j.TimerAtualizacaoSistema->isActive()) << "the version check runs once";
    // The ticks started background checks; waiting keeps the window from being destroyed while
    // they run.
    esperarFimDasVerificacoes(j);
}

// The connection status shows about a second after start, without calling the
// tick by hand.
TEST_F(Monitores, StatusDaConexaoAposUmSegundo) {
    TfrmPrincipal j;
    ASSERT_TRUE(j.FormCreate());
    // No tick is called here: the 1000 ms timer fires on its own, and a single call shows the
    // 900000 ms interval has taken over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return j.lblStatus->text() == TextoConectado; }, 5000));
    EXPECT_EQ(verificador.chamadas, 1);
    EXPECT_TRUE(dm.FbConectadoInternet);
    esperarFimDasVerificacoes(j);
}

// A tick while the previous check still runs starts nothing; the next tick
// after it ended starts a new one.
TEST_F(Monitores, SemSegundaVerificacaoEnquantoUmaRoda) {
    TfrmPrincipal j;
    ASSERT_TRUE(j.FormCreate());
    // All timers are stopped so only the manual ticks start checks and chamadas counts only those.
    for (QTimer* t : {j.TimerConexao, j.TimerMensagens, j.TimerAtualizacaoSistema}) t->stop();
    verificador.segurar();
    j.TimerConexaoTimer();
    // Waits until the held check is inside conectado(); from here it blocks until soltar().
    ASSERT_TRUE(QTest::qWaitFor([&] { return verificador.chamadas == 1; }, 5000));
    j.TimerConexaoTimer();
    j.TimerConexaoTimer();
    // 50 ms gives a wrongly started second check time to reach the checker and raise the count.
    QTest::qWait(50);
    EXPECT_EQ(verificador.chamadas, 1);
    EXPECT_TRUE(j.verificacoesEmAndamento());
    verificador.soltar();
    esperarFimDasVerificacoes(j);
    // The text is written by the end handler, which ran only after the release.
    EXPECT_EQ(j.lblStatus->text(), TextoConectado) << "the end handler ran on the window's thread";
    j.TimerConexaoTimer();
    esperarFimDasVerificacoes(j);
    // A second call shows that the guard was released when the first check ended.
    EXPECT_EQ(verificador.chamadas, 2);
}

// The end handler: texts of the status label and the sixth panel, colour and flag.
TEST_F(Monitores, FimDaVerificacaoDeConexao) {
    TfrmPrincipal j;
    ASSERT_TRUE(j.FormCreate());
    // Each text with the colour word its stylesheet must contain and the flag it must leave; any
    // text other than TextoConectado counts as disconnected.
    const struct {
        QString texto;
        const char* cor;
        bool conectado;
    } casos[] = {
        {TextoConectado, "green", true},
        {TextoDesconectado, "red", false},
        {QStringLiteral("qualquer outro"), "red", false},
    };
    for (const auto& c : casos) {
        // The flag is preset to the opposite value so the assertion proves the handler wrote it.
        dm.FbConectadoInternet = !c.conectado;
        j.TrVerificaConexaoTerminated(c.texto);
        EXPECT_EQ(j.lblStatus->text(), c.texto);
        // Index 5 is the sixth status panel.
        EXPECT_EQ(j.paineisStatus.at(5)->text(), c.texto);
        EXPECT_TRUE(j.lblStatus->styleSheet().contains(QLatin1String(c.cor))) << qPrintable(c.texto);
        EXPECT_EQ(dm.FbConectadoInternet.load(), c.conectado) << qPrintable(c.texto);
    }
    // The check itself sets the flag and the text from the system's answer.
    for (bool resposta : {true, false}) {
        verificador.resposta = resposta;
        QString texto;
        // Called directly on this thread; it asks the replaced checker and writes the result into
        // texto.
        ThVerificaConexao::VerificarConexao(texto);
        EXPECT_EQ(texto, resposta ? TextoConectado : TextoDesconectado);
        EXPECT_EQ(dm.FbConectadoInternet.load(), resposta);
    }
    esperarFimDasVerificacoes(j);
}

// ---- Version check ------------------------------------------------------------------

TEST(VersaoSistema, CaminhadaPelaLista) {
    // Running build 23. In these cases "." and ".." are skipped, any list containing 23 itself
    // answers false wherever it stands, and an empty list answers false.
    const struct {
        QStringList nomes;
        bool esperado;
    } casos[] = {
        {{}, false},
        {{".", ".."}, false},
        {{"22", "23"}, false},
        {{"23"}, false},
        {{"24"}, true},
        {{".", "..", "24"}, true},
        {{"24", "23"}, false},  // the running build further down still means up to date
        {{"23", "24"}, false},  // the first match stops the walk
        {{"230"}, true},
    };
    for (const auto& c : casos) EXPECT_EQ(AvaliaListaVersoes(c.nomes, 23), c.esperado) << c.nomes.join(',').toStdString();
}

TEST(VersaoSistema, ContraServidorFTP) {
    // The first server is started alone so a missing interpreter or script skips the test before
    // more servers start. The values are saved here because apontarFTP overwrites them and this
    // plain test has no fixture to restore them.
    ServidorVersoes atual({QStringLiteral("22"), QStringLiteral("23")});
    if (atual.porta() == 0) GTEST_SKIP() << "FTP server did not start: " << atual.erro().toStdString();
    const ValoresImplantacao anteriores = valoresImplantacao();
    ServidorVersoes nova({QStringLiteral("24")});
    ServidorVersoes vazia({});
    const struct {
        int porta;
        QString senha;
        bool esperado;
        const char* caso;
    } casos[] = {
        {atual.porta(), QStringLiteral("segredo14digit"), false, "22 and 23 listed"},
        {nova.porta(), QStringLiteral("segredo14digit"), true, "only 24 listed"},
        {vazia.porta(), QStringLiteral("segredo14digit"), false, "empty folder"},
        {nova.porta(), QStringLiteral("errada"), false, "login refused"},
        {portaFechada(), QStringLiteral("segredo14digit"), false, "unreachable"},
    };
    // Each case rewrites the FTP settings before asking; a refused login and a port with no
    // listener both answer false.
    for (const auto& c : casos) {
        apontarFTP(c.porta, c.senha);
        EXPECT_EQ(TemNovaVersao(23), c.esperado) << c.caso;
    }
    // A listing of another folder fails: no link.
    apontarFTP(nova.porta());
    // Same server and login, only the folder changed, so the false answer comes from the failed
    // listing alone.
    ValoresImplantacao v = valoresImplantacao();
    v.ftpPasta = QStringLiteral("nao_existe");
    teste::definirValoresImplantacao(v);
    EXPECT_FALSE(TemNovaVersao(23));
    teste::definirValoresImplantacao(anteriores);
}

// The window's version check: the link appears for a newer build; without a
// connection nothing is asked and no message is ever shown.
TEST_F(Monitores, LinkDeNovaVersao) {
    ServidorVersoes nova({QStringLiteral("24")});
    if (nova.porta() == 0) GTEST_SKIP() << "FTP server did not start: " << nova.erro().toStdString();
    apontarFTP(nova.porta());
    TfrmPrincipal j;
    ASSERT_TRUE(j.FormCreate());
    for (QTimer* t : {j.TimerConexao, j.TimerMensagens, j.TimerAtualizacaoSistema}) t->stop();

    // Timers are stopped, so no connection check overwrites this flag.
    dm.FbConectadoInternet = false;
    j.TimerAtualizacaoSistemaTimer();
    esperarFimDasVerificacoes(j);
    // isVisibleTo because the window is never shown; the label stays hidden after the run has
    // ended.
    EXPECT_FALSE(j.lblAtualizar->isVisibleTo(&j)) << "not connected: no check";

    dm.FbConectadoInternet = true;
    j.TimerAtualizacaoSistemaTimer();
    // The check runs in the background against the server holding only "24"; the link appears when
    // it ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return j.lblAtualizar->isVisibleTo(&j); }, 20000));
    EXPECT_EQ(j.lblAtualizar->text(), QStringLiteral("Nova versão do sistema disponível. Clique aqui para baixar!"));
    EXPECT_TRUE(banco.dialogos().textos().isEmpty());
    esperarFimDasVerificacoes(j);
}

// ---- Installer download ------------------------------------------------------------

// Success: the stand-in installer is saved under the deployment's name, opened
// with the desktop's open action, and the program ends a second later. A second
// click while the download runs does nothing.
TEST_F(Monitores, DownloadDoInstalador) {
    teste::ServidorEmpresa servidor;
    ASSERT_NE(servidor.porta(), 0);
    ValoresImplantacao v = valoresImplantacao();
    v.nomeInstalador = QStringLiteral("InstalarKivaro.exe");
    v.urlInstalador = servidor.url() + QStringLiteral("instalador/InstalarKivaro.exe");
    teste::definirValoresImplantacao(v);
    TfrmPrincipal j;
    ASSERT_TRUE(j.FormCreate());
    for (QTimer* t : {j.TimerConexao, j.TimerMensagens, j.TimerAtualizacaoSistema}) t->stop();
    // Shows the link so it can be clicked.
    j.MostraNovaVersao(true);
    // The spy is created before the click so a fast download's signal is not missed.
    QSignalSpy fim(&j, &TfrmPrincipal::downloadConcluido);
    QTest::mouseClick(j.lblAtualizar, Qt::LeftButton);
    // The link is disabled, but the direct call below ignores that, so only one signal proves the
    // handler itself refuses a second download.
    EXPECT_FALSE(j.lblAtualizar->isEnabled());
    j.lblAtualizarClick();  // second click during the download
    ASSERT_TRUE(fim.wait(30000));
    EXPECT_EQ(fim.size(), 1);
    EXPECT_TRUE(fim.at(0).at(0).toBool());
    EXPECT_TRUE(j.lblAtualizar->isEnabled());
    EXPECT_EQ(banco.dialogos().textos(),
              QStringList{QStringLiteral("Download concluido! O Sistema será fechado para atualização do sistema.")});
    EXPECT_EQ(banco.dialogos().mensagens().at(0).titulo, QStringLiteral("Aviso"));
    EXPECT_EQ(banco.dialogos().mensagens().at(0).icone, Icone::Informacao);
    // The file is saved in the program's folder under nomeInstalador, and that path is what the
    // open hook received.
    const QString destino = caminhoNoPrograma(QStringLiteral("InstalarKivaro.exe"));
    EXPECT_EQ(abertos, QStringList{destino});
    QFile f(destino);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("#!/bin/sh"));
    // Zero right now, then at most 5 s for the delayed end to run once.
    EXPECT_EQ(encerramentos, 0) << "the program ends a second after starting the installer";
    EXPECT_TRUE(QTest::qWaitFor([&] { return encerramentos == 1; }, 5000));
    // No file ending in .parcial remains in the test folder.
    EXPECT_EQ(QDir(banco.pasta()).entryList({QStringLiteral("*.parcial")}, QDir::Files), QStringList());
}

// A 404 or a refused connection: the failure message, no installer, no partial
// file, nothing started, the program goes on and the link works again.
TEST_F(Monitores, DownloadDoInstaladorFalha) {
    teste::ServidorEmpresa servidor;
    ASSERT_NE(servidor.porta(), 0);
    // A path the server does not publish, and a port with no listener.
    const QString enderecos[] = {servidor.url() + QStringLiteral("instalador/NaoPublicado.exe"),
                                 QStringLiteral("http://127.0.0.1:%1/instalador/InstalarKivaro.exe").arg(portaFechada())};
    TfrmPrincipal j;
    ASSERT_TRUE(j.FormCreate());
    for (QTimer* t : {j.TimerConexao, j.TimerMensagens, j.TimerAtualizacaoSistema}) t->stop();
    j.MostraNovaVersao(true);
    // The same window serves both passes, so the second also shows the link was re-enabled after
    // the first failure.
    for (const QString& endereco : enderecos) {
        ValoresImplantacao v = valoresImplantacao();
        v.nomeInstalador = QStringLiteral("InstalarKivaro.exe");
        v.urlInstalador = endereco;
        teste::definirValoresImplantacao(v);
        banco.dialogos().limpar();
        // A new spy per pass, so at(0) is this pass's signal.
        QSignalSpy fim(&j, &TfrmPrincipal::downloadConcluido);
        j.lblAtualizarClick();
        ASSERT_TRUE(fim.wait(30000)) << endereco.toStdString();
        EXPECT_FALSE(fim.at(0).at(0).toBool());
        EXPECT_EQ(banco.dialogos().textos(),
                  QStringList{QStringLiteral("Erro ao fazer o download do instalador do Quorvel Kivaro.")});
        EXPECT_EQ(banco.dialogos().mensagens().at(0).titulo, QStringLiteral("Aviso"));
        EXPECT_EQ(banco.dialogos().mensagens().at(0).icone, Icone::Erro);
        EXPECT_TRUE(j.lblAtualizar->isEnabled());
        // No file starting with the installer's name is left, whole or partial.
        EXPECT_EQ(QDir(banco.pasta()).entryList({QStringLiteral("InstalarKivaro*")}, QDir::Files), QStringList());
    }
    // Waits past the one-second delay after which the success path ends the program, so a wrongly
    // scheduled end would be counted.
    QTest::qWait(1100);
    EXPECT_TRUE(abertos.isEmpty());
    EXPECT_EQ(encerramentos, 0);
}

// ---- Data freshness ----------------------------------------------------------------

TEST(FrescorDados, TextoECorPelaIdade) {
    // A fixed clock keeps the expected text independent of the run's time.
    const QDateTime agora(QDate(2026, 12, 12), QTime(9, 15));
    const struct {
        qint64 idadeSegundos;
        FrescorDados::Nivel nivel;
    } casos[] = {
        {0, FrescorDados::Recente},
        {7 * 86400, FrescorDados::Recente},
        {7 * 86400 + 60, FrescorDados::Antigo},
        {30 * 86400, FrescorDados::Antigo},
        {30 * 86400 + 60, FrescorDados::MuitoAntigo},
        {400 * 86400, FrescorDados::MuitoAntigo},
    };
    for (const auto& c : casos) {
        const QDateTime ultimo = agora.addSecs(-c.idadeSegundos);
        const FrescorDados f = AvaliaFrescor(ultimo, agora, false);
        EXPECT_EQ(f.nivel, c.nivel) << c.idadeSegundos;
        // The text always shows the last receive time as dd/MM/yyyy HH:mm, whatever the level.
        EXPECT_EQ(f.texto, QStringLiteral("Dados recebidos em ") + ultimo.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    }
    EXPECT_EQ(AvaliaFrescor(agora, agora, false).texto, QStringLiteral("Dados recebidos em 12/12/2026 09:15"));
    // With no last time, a true third argument gives MuitoAntigo and the not-yet-received text;
    // false gives Antigo.
    EXPECT_EQ(AvaliaFrescor({}, agora, true).nivel, FrescorDados::MuitoAntigo);
    EXPECT_EQ(AvaliaFrescor({}, agora, true).texto, QStringLiteral("Dados ainda não recebidos"));
    EXPECT_EQ(AvaliaFrescor({}, agora, false).nivel, FrescorDados::Antigo);
}

// The time of the last receive is stored and the status bar follows it.
TEST_F(Monitores, FrescorNaBarraDeStatus) {
    TfrmPrincipal j;
    ASSERT_TRUE(j.FormCreate());
    for (QTimer* t : {j.TimerConexao, j.TimerMensagens, j.TimerAtualizacaoSistema}) t->stop();
    // Before any receive is recorded.
    EXPECT_EQ(j.lblFrescor->text(), QStringLiteral("Data do último recebimento de dados desconhecida"));
    const QDateTime agora = QDateTime::currentDateTime();
    const struct {
        int dias;
        const char* cor;
    } casos[] = {{40, "#D00000"}, {10, "#FFBF00"}, {0, ""}};
    for (const auto& c : casos) {
        const QDateTime quando = agora.addDays(-c.dias);
        // The stored time reads back equal to the second, as the ISO text drops milliseconds.
        RegistraRecebimento(quando);
        EXPECT_EQ(UltimoRecebimento().toString(Qt::ISODate), quando.toString(Qt::ISODate));
        // The window learns of the new time through a posted event, so the label changes only once
        // it is delivered.
        QCoreApplication::sendPostedEvents();  // the notice reaches the window
        EXPECT_EQ(j.lblFrescor->text(),
                  QStringLiteral("Dados recebidos em ") + quando.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        if (*c.cor)
            EXPECT_TRUE(j.lblFrescor->styleSheet().contains(QLatin1String(c.cor))) << c.dias;
        else
            EXPECT_TRUE(j.lblFrescor->styleSheet().isEmpty()) << c.dias;
    }
}

// ---- Help ---------------------------------------------------------------------------

TEST_F(Monitores, AjudaAbreAPaginaOuAvisaQueNaoHa) {
    ValoresImplantacao v = valoresImplantacao();
    // Port 1 on loopback is never reached, because the replaced open hook only records the
    // address.
    v.urlAjuda = QStringLiteral("http://127.0.0.1:1/ajuda/");
    teste::definirValoresImplantacao(v);
    TfrmPrincipal j;
    ASSERT_TRUE(j.FormCreate());
    // The window must be shown, exposed and active for the F1 key to reach it.
    j.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&j));
    j.activateWindow();
    QTest::keyClick(&j, Qt::Key_F1);
    EXPECT_EQ(abertos, QStringList{QStringLiteral("http://127.0.0.1:1/ajuda/")});
    v.urlAjuda.clear();
    teste::definirValoresImplantacao(v);
    // An empty help address makes Ajuda show a message instead of opening anything.
    Ajuda(QStringLiteral("frmInfo"));
    EXPECT_EQ(banco.dialogos().textos(), QStringList{QStringLiteral("Não há arquivo de ajuda")});
    esperarFimDasVerificacoes(j);
}

// ---- Presentation -------------------------------------------------------------------

// A screen's own close command closes its frame too, whether the screen is
// deleted on close or only hidden; the next open creates it anew.
TEST_F(Monitores, FecharPelaPropriaTelaFechaAMoldura) {
    for (bool apagaAoFechar : {true, false}) {
        // Registers the class the client button opens, once deleted on close and once only hidden;
        // the 3000 px height is larger than the window's 700.
        RegisterClass(QStringLiteral("TfrmCAD0014"), [apagaAoFechar](QWidget*) -> QWidget* {
            auto* w = new QWidget;
            w->setWindowTitle(QStringLiteral("Clientes"));
            w->setAttribute(Qt::WA_DeleteOnClose, apagaAoFechar);
            w->resize(300, 3000);  // taller than any screen
            return w;
        });
        TfrmPrincipal j;
        ASSERT_TRUE(j.FormCreate());
        j.resize(1000, 700);
        j.show();
        j.btnCliente->click();
        ASSERT_TRUE(frmCAD0014);
        // The screen is placed inside an MDI subwindow, which is its parent.
        auto* sub = qobject_cast<QMdiSubWindow*>(frmCAD0014->parentWidget());
        ASSERT_TRUE(sub);
        // The frame's bottom fits in the viewport even though the screen asked for 3000 px.
        EXPECT_LE(sub->geometry().bottom(), j.mdiArea->viewport()->height()) << "whole screen in sight";
        QPointer<QWidget> primeira = frmCAD0014;
        frmCAD0014->close();  // the screen's exit button
        // Closing the frame can be deferred, so the test waits up to 2 s for the list to empty.
        EXPECT_TRUE(QTest::qWaitFor([&] { return j.mdiArea->subWindowList().isEmpty(); }, 2000)) << apagaAoFechar;
        j.btnCliente->click();
        EXPECT_EQ(j.mdiArea->subWindowList().size(), 1);
        EXPECT_TRUE(frmCAD0014 && frmCAD0014->isVisible());
        // Deferred deletes are delivered so nothing from this pass survives into the next one's
        // registration.
        j.DestroiJanelas();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        esperarFimDasVerificacoes(j);
    }
    // Removed after the loop so later tests do not get this factory.
    UnRegisterClass(QStringLiteral("TfrmCAD0014"));
}

// The "Avisos (+n)" caption is never cut; the settings password shows "*".
TEST_F(Monitores, BotaoDeAvisosESenhaComAsterisco) {
    // Twelve unread notices give the caption its count.
    for (int i = 1; i <= 12; ++i)
        executarSQL(QStringLiteral("INSERT INTO MSG (CODIGO, DATA, MSG, LIDA) VALUES (?, '2025-01-11', 'x', 'N')"), {i});
    TfrmPrincipal j;
    ASSERT_TRUE(j.FormCreate());
    EXPECT_EQ(j.btnMensagem->text(), QStringLiteral("Avisos (+12)"));
    // The button is at least as wide as its caption's text.
    EXPECT_GE(j.btnMensagem->width(), QFontMetrics(j.btnMensagem->font()).horizontalAdvance(j.btnMensagem->text()));
    // An ISO date becomes dd/MM/yyyy; a date already in that form is left as it is.
    EXPECT_EQ(DataMensagemExibida(QStringLiteral("2025-01-11")), QStringLiteral("11/01/2025"));
    EXPECT_EQ(DataMensagemExibida(QStringLiteral("01/01/2024")), QStringLiteral("01/01/2024"));

    TfrmConfig config(false, &j);
    // Typed into the settings password field; each character shows as an asterisk.
    QTest::keyClicks(config.lblSenha, QStringLiteral("abc"));
    EXPECT_EQ(config.lblSenha->displayText(), QStringLiteral("***"));

    QMessageBox caixa(QMessageBox::Information, QStringLiteral("Atenção - Quorvel Kivaro"), QStringLiteral("Ok"));
    const int antes = caixa.sizeHint().width();
    // Widens the box until its title text fits.
    larguraParaTitulo(caixa);
    EXPECT_GT(caixa.sizeHint().width(), antes);
    EXPECT_GE(caixa.sizeHint().width(), QFontMetrics(caixa.font()).horizontalAdvance(caixa.windowTitle()));
    esperarFimDasVerificacoes(j);
}

// Closing the main window stops the timers and asks running work to end.
TEST_F(Monitores, FecharAJanelaParaOsTrabalhos) {
    // Allocated on the heap because the window deletes itself on close; the QPointer turns null
    // once it is gone.
    auto* j = new TfrmPrincipal;
    ASSERT_TRUE(j->FormCreate());
    j->show();
    QPointer<TfrmPrincipal> ref(j);
    j->close();  // deleted on close; its destructor waits for what still runs
    // Delivering the deferred delete runs the destructor now; a null ref proves the window was
    // deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ref);
}
