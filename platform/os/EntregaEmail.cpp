#include "platform/os/EntregaEmail.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace kivaro {

#ifdef Q_OS_WIN
// Simple MAPI (EntregaEmailMapi.cpp).
EntregaEmail& entregaEmailMapi();
#else

namespace {

// xdg-email: "--subject S [--body B] --attach FILE address ...". It hands the
// message to the desktop's mail program and ends; its exit codes become the
// nearest Simple MAPI codes.
class EntregaXdgEmail : public EntregaEmail {
public:
    int entregar(const MensagemEmail& m) override {
        const QString programa = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
        if (programa.isEmpty()) return EmailSemPrograma;
        QStringList args{QStringLiteral("--utf8")};
        if (!m.assunto.isEmpty()) args << QStringLiteral("--subject") << m.assunto;
        if (!m.texto.isEmpty()) args << QStringLiteral("--body") << m.texto;
        for (const QString& a : m.anexos) args << QStringLiteral("--attach") << QDir::toNativeSeparators(a);
        for (const QString& d : m.destinatarios) args << d;

        auto* p = new QProcess;
        p->setProgram(programa);
        p->setArguments(args);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start();
        if (!p->waitForStarted(10000)) {
            delete p;
            return EmailSemPrograma;
        }
        if (!p->waitForFinished(60000)) {
            // Still busy with the mail program: count it as handed over and let
            // it finish on its own.
            QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
            return 0;
        }
        const bool caiu = p->exitStatus() != QProcess::NormalExit;
        const int saida = p->exitCode();
        delete p;
        if (caiu) return 2;
        switch (saida) {
        case 0: return 0;
        case 2: return 11;                 // a file does not exist
        case 3: return EmailSemPrograma;   // no mail program configured
        case 5: return 12;                 // a file cannot be read
        default: return 2;                 // syntax error, action failed
        }
    }
};

} // namespace

#endif

namespace {
EntregaEmail* atual = nullptr;
}

EntregaEmail& entregaEmail() {
    if (atual) return *atual;
#ifdef Q_OS_WIN
    return entregaEmailMapi();
#else
    static EntregaXdgEmail padrao;
    return padrao;
#endif
}

void definirEntregaEmail(EntregaEmail* e) { atual = e; }

bool AbrirPastaNoSistema(const QString& pasta) {
#ifdef Q_OS_WIN
    return QProcess::startDetached(QStringLiteral("explorer.exe"), {QDir::toNativeSeparators(pasta)});
#else
    const QString programa = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    return !programa.isEmpty() && QProcess::startDetached(programa, {pasta});
#endif
}

} // namespace kivaro
