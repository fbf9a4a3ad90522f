#include "app/Aplicacao.h"

#include "app/RegistroTelas.h"
#include "app/UConfig.h"
#include "app/UDMMensagem.h"
#include "app/UMensagem.h"
#include "app/UPrincipal.h"
#include "common/AdaptadoresRecordSet.h"
#include "common/UFuncoesLog.h"
#include "db/Identidade.h"
#include "db/UDMPrincipal.h"
#include "orders/EnvioRelatorio.h"
#include "orders/ui/ImpressaoPedido.h"
#include "platform/os/HoraLocal.h"
#include "platform/report/ReportPreview.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/TextosPadrao.h"
#include "sync/UDMSincronizar.h"
#include "sync/USincronizar.h"
#include "registers/ui/CAD0014.h"
#include "orders/ui/FAT0001.h"
#include "orders/ui/UHistoricoVenda.h"
#include "registers/ui/CAD0030.h"
#include "registers/ui/UImagem.h"
#include "server/TarvoHTTP.h"
#include "server/VendasDispositivoDM.h"

#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QScreen>
#include <QToolButton>
#include <QMdiSubWindow>

namespace kivaro {

AplicacaoKivaro::AplicacaoKivaro(int& argc, char** argv) : QApplication(argc, argv) {}

bool AplicacaoKivaro::notify(QObject* receptor, QEvent* evento) {
    bool r = false;
    protegido([&] { r = QApplication::notify(receptor, evento); });
    return r;
}

void RegistrarTelas() {
    // Screens are registered here as they come into being; a screen that is not
    // registered keeps its command button disabled.
    RegisterClass(QStringLiteral("TfrmSincronizar"), [](QWidget* dono) -> QWidget* { return new TfrmSincronizar(dono); });
    TfrmSincronizar::telaPedidosAberta = [] { return !frmFAT0001.isNull(); };
    TDMSincronizar::importarMensagens = [](const QString& pasta) { PercorreArquivosMensagens(pasta); };
    RegisterClass(QStringLiteral("TfrmMensagem"), [](QWidget* dono) -> QWidget* { return new TfrmMensagem(dono); });
    RegisterClass(QStringLiteral("TfrmCAD0014"), [](QWidget* dono) -> QWidget* { return new TfrmCAD0014(dono); });
    RegisterClass(QStringLiteral("TfrmCAD0030"), [](QWidget* dono) -> QWidget* { return new TfrmCAD0030(dono); });
    RegisterClass(QStringLiteral("TfrmFAT0001"), [](QWidget* dono) -> QWidget* { return new TfrmFAT0001(dono); });
    // The picture viewer shows the open product list's current line.
    RegisterClass(QStringLiteral("TfrmImagem"), [](QWidget* dono) -> QWidget* {
        auto* lista = qobject_cast<TfrmCAD0030*>(frmCAD0030.data());
        return lista ? new TfrmImagem(dono, lista->DM()) : nullptr;
    });
    RegisterClass(QStringLiteral("TfrmHistoricoVenda"), [](QWidget* dono) -> QWidget* { return new TfrmHistoricoVenda(dono); });
    // The history opens an order in the order window (brought forward, restored
    // when minimised, or created) through its quick search.
    // Printing shows the order's preview; e-mailing opens the e-mail options
    // with the same pages once the preview is closed.
    TfrmHistoricoVenda::AbrirPedidoJanela = [](qlonglong iCodigo, bool bImprimir, bool bEnviaEmail) {
        if (!frmPrincipal) return;
        frmPrincipal->CriarForm(QStringLiteral("TfrmFAT0001"), frmFAT0001, true);
        auto* pedido = qobject_cast<TfrmFAT0001*>(frmFAT0001.data());
        if (!pedido) return;
        pedido->mePesquisa->setText(QString::number(iCodigo));
        pedido->spPesquisaRapida->click();
        if (bImprimir && pedido->DM().cdsTABM1.value(QStringLiteral("CODIGO")).toLongLong() == iCodigo)
            ImprimirPedido(pedido->DM(), pedido, bEnviaEmail);
    };
    TfrmHistoricoVenda::ImpressaoDisponivel = true;
    TfrmCAD0030::AbrirImagem = [] {
        if (frmPrincipal) frmPrincipal->CriarForm(QStringLiteral("TfrmImagem"), frmImagem, true);
    };
}

void InstalarTextosPadrao(QCoreApplication& app) {
    static TradutorTextosPadrao tradutor;
    app.installTranslator(&tradutor);
}

void JvAppEventsException(const std::exception*, const QString& mensagem) {
    if (!frmPrincipal) {
        dialogs().mensagem(mensagem, QStringLiteral("Erro"), Icone::Erro, BotaoOk);
        return;
    }
    // The active window: a child screen when one is active, else the top window.
    QString nome, titulo;
    QWidget* ativa = QApplication::activeWindow();
    if (ativa == frmPrincipal.data()) {
        if (QMdiSubWindow* sub = frmPrincipal->mdiArea->activeSubWindow(); sub && sub->widget()) {
            nome = sub->widget()->objectName();
            titulo = sub->widget()->windowTitle();
        } else {
            nome = ativa->objectName();
            titulo = ativa->windowTitle();
        }
    } else if (ativa) {
        nome = ativa->objectName();
        titulo = ativa->windowTitle();
    }
    GravarLogErro(mensagem, QString(), ArquivoLogExcecoes, nome, titulo);
}

int ExecutarPrograma(AplicacaoKivaro& app) {
    prepararHoraLocal();
    RegistrarTelas();
    InstalarTextosPadrao(app);
    app.setApplicationName(NomeSistemaKivaro);
    app.setProperty("arquivoAjuda", ArquivoAjuda);
    // Numbers and dates follow the user's locale; a system without one (the
    // "C" locale) gets the program's own, Brazilian Portuguese.
    if (QLocale::system().language() == QLocale::C) QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    definirTratadorExcecao(JvAppEventsException);
    ligarFormatosRecordSet();
    // Every report preview sends its pages through the e-mail options; files
    // left for the mail program by earlier runs go once a day old.
    report::ReportPreview::setDefaultSendHandler(RLPreviewSetupSend);
    protegido([] { LimparArquivosEmailAntigos(); });

    // Main data module: an error of its creation is shown and the start goes on
    // (the settings record then reads as not configured).
    static TDMPrincipal dm;
    DMPrincipal = &dm;
    protegido([] { DMPrincipal->Criar(); });

    // Device file exchange module, on the environment of the settings record.
    static TDMVendasDispositivo dmVendas;
    dmVendas.FbAmbienteProducao = DMPrincipal->FbAmbienteProducao;
    DMVendasDispositivo = &dmVendas;
    TfrmConfig::definirEnvioBanco([] { EnviarBancoDeDadosSuporte(*DMVendasDispositivo, *DMPrincipal); });
    // Busy pointer while a web-service call runs (calls may come from workers).
    definirIndicadorOcupado([](bool ocupado) {
        QMetaObject::invokeMethod(qApp, [ocupado] {
            if (ocupado)
                QApplication::setOverrideCursor(Qt::WaitCursor);
            else
                QApplication::restoreOverrideCursor();
        }, Qt::QueuedConnection);
    });

    auto* principal = new TfrmPrincipal;
    bool seguir = false;
    protegido([&] { seguir = principal->FormCreate(); });
    if (!seguir) {
        delete principal;
        return 0;
    }
    // Maximised on the desktop (set explicitly too, for window systems without
    // a window manager).
    if (QScreen* tela = QGuiApplication::primaryScreen()) principal->setGeometry(tela->availableGeometry());
    principal->showMaximized();
    const int r = app.exec();
    DMVendasDispositivo = nullptr;
    DMPrincipal = nullptr;
    return r;
}

} // namespace kivaro
