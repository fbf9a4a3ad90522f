/*
 * Creates a new SQLite installation database from the script kept in the program's resources. The
 * whole script runs as one transaction, and the file is deleted when any step fails.
 */
#include "db/Esquema.h"

#include "platform/Erro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace kivaro {

QString scriptBancoInstalacao() {
    QFile f(QStringLiteral(":/sql/base.sql"));
    if (!f.open(QIODevice::ReadOnly)) throw Erro(QStringLiteral("Script do banco de dados não encontrado"));
    return QString::fromUtf8(f.readAll());
}

void criarBancoInstalacao(const QString& caminho) {
    QFileInfo info(caminho);
    if (info.exists()) throw Erro(QStringLiteral("O banco de dados já existe: ") + caminho);
    QDir().mkpath(info.absolutePath());
    const QByteArray script = scriptBancoInstalacao().toUtf8();

    sqlite3* db = nullptr;
    // SQLITE_OPEN_CREATE makes the file; the existence check above keeps an old database from
    // being reused.
    int rc = sqlite3_open_v2(QFile::encodeName(caminho).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString erro;
    if (rc != SQLITE_OK) {
        erro = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
    } else {
        char* msg = nullptr;
        // Wrapping the script in BEGIN and COMMIT makes it apply all or nothing; SQLite stops at
        // the first failing statement.
        rc = sqlite3_exec(db, ("BEGIN;" + script + "\nCOMMIT;").constData(), nullptr, nullptr, &msg);
        if (rc != SQLITE_OK) {
            erro = QString::fromUtf8(msg ? msg : sqlite3_errstr(rc));
            sqlite3_free(msg);
        }
    }
    sqlite3_close(db);
    if (!erro.isEmpty()) {
        QFile::remove(caminho);
        throw Erro(QStringLiteral("Erro ao criar o banco de dados: ") + erro);
    }
}

} // namespace kivaro
