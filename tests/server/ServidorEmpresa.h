#pragma once

// Starts the demo company server on an ephemeral loopback port for one test
// (or a test suite) and points the deployment values at it.

#include "platform/ValoresImplantacao.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#ifndef KIVARO_COMPANY_SERVER
#error "KIVARO_COMPANY_SERVER must name the company server executable"
#endif

namespace kivaro::teste {

class ServidorEmpresa {
public:
    // `pasta`: the store (a fresh temporary one when empty); `opcoes`: extra
    // options of "servir" (fault modes, credentials…).
    explicit ServidorEmpresa(QStringList opcoes = {}, QString pasta = QString()) {
        pasta_ = pasta.isEmpty() ? tmp_.filePath(QStringLiteral("loja")) : pasta;
        const QString arqPorta = tmp_.filePath(QStringLiteral("porta"));
        QStringList args{QStringLiteral("servir"), QStringLiteral("--pasta"), pasta_, QStringLiteral("--porta"),
                         QStringLiteral("0"), QStringLiteral("--arquivo-porta"), arqPorta};
        args += opcoes;
        proc_.setProgram(executavel());
        proc_.setArguments(args);
        proc_.setStandardOutputFile(QProcess::nullDevice());
        proc_.setStandardErrorFile(tmp_.filePath(QStringLiteral("erros")));
        proc_.start();
        if (!proc_.waitForStarted(10000)) {
            ADD_FAILURE() << "o servidor da empresa não iniciou";
            return;
        }
        for (int i = 0; i < 500 && porta_ == 0; ++i) {
            QFile f(arqPorta);
            if (f.open(QIODevice::ReadOnly)) porta_ = f.readAll().trimmed().toInt();
            if (porta_ == 0) QThread::msleep(10);
        }
        if (porta_ == 0) ADD_FAILURE() << "o servidor da empresa não informou a porta";
        anteriores_ = valoresImplantacao();
        ValoresImplantacao v = anteriores_;
        v.urlSiteWS = url();
        definirValoresImplantacao(v);
    }
    ~ServidorEmpresa() {
        parar();
        definirValoresImplantacao(anteriores_);
    }
    ServidorEmpresa(const ServidorEmpresa&) = delete;
    ServidorEmpresa& operator=(const ServidorEmpresa&) = delete;

    void parar() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }

    int porta() const { return porta_; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(porta_); }
    QString pasta() const { return pasta_; }

    // Runs an administration command on this server's store; returns stdout.
    QByteArray admin(QStringList args, int* codigo = nullptr) const { return administrar(pasta_, std::move(args), codigo); }

    // The server program; the environment may point at a copy (long rounds run
    // from copies while the tree is rebuilt).
    static QString executavel() {
        return qEnvironmentVariableIsSet("KIVARO_COMPANY_SERVER")
                   ? qEnvironmentVariable("KIVARO_COMPANY_SERVER")
                   : QStringLiteral(KIVARO_COMPANY_SERVER);
    }

    static QByteArray administrar(const QString& pasta, QStringList args, int* codigo = nullptr) {
        QProcess p;
        args.insert(1, QStringLiteral("--pasta"));
        args.insert(2, pasta);
        p.start(executavel(), args);
        p.waitForFinished(30000);
        if (codigo) *codigo = p.exitCode();
        return p.readAllStandardOutput();
    }

private:
    QTemporaryDir tmp_;
    QString pasta_;
    QProcess proc_;
    int porta_ = 0;
    ValoresImplantacao anteriores_;
};

} // namespace kivaro::teste
