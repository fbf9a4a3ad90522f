#pragma once

// A fresh installation with the main data module and a synchronisation data
// module on it; helpers to drop download files and read tables back.
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "sync/UDMSincronizar.h"
#include "tests/support/BancoDeTeste.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <memory>

namespace kivaro::teste {

class ComSincronizacao : public ::testing::Test {
protected:
    void SetUp() override {
        DMPrincipal = &principal;
        principal.Criar();
        dm = std::make_unique<TDMSincronizar>();
    }
    void TearDown() override {
        dm.reset();
        DMPrincipal = nullptr;
    }

    QString pastaDown() const { return dm->FsDiretorioDown; }
    void arquivo(const QString& nome, const QByteArray& conteudo) {
        QFile f(QDir(pastaDown()).filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    // A download file: the XML declaration and a root around the records.
    void xml(const QString& nome, const QString& registros) {
        arquivo(nome, (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<raiz>") + registros +
                       QStringLiteral("</raiz>\n"))
                          .toUtf8());
    }
    bool existe(const QString& nome) const { return QFile::exists(QDir(pastaDown()).filePath(nome)); }

    // The rows of a query, each as its values joined by "|" (SQL NULL as "~").
    static QStringList linhas(const QString& sql) {
        QSqlQuery q = executarSQL(sql);
        QStringList r;
        while (q.next()) {
            QStringList v;
            for (int i = 0; i < q.record().count(); ++i) v << (q.isNull(i) ? QStringLiteral("~") : q.value(i).toString());
            r << v.join(QLatin1Char('|'));
        }
        return r;
    }
    static QString um(const QString& sql) {
        const QStringList l = linhas(sql);
        return l.isEmpty() ? QString() : l.first();
    }

    BancoDeTeste banco;
    TDMPrincipal principal;
    std::unique_ptr<TDMSincronizar> dm;
};

} // namespace kivaro::teste
