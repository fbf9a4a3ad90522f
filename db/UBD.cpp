#include "db/UBD.h"

#include "platform/dialogs/Dialogs.h"
#include "db/Identidade.h"

#include <QAtomicInteger>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QThreadStorage>
#include <QUrl>
#include <sqlite3.h>

namespace kivaro {

namespace {

QMutex mutexCaminho;
QString caminhoAtual;
QAtomicInteger<int> geracao{1};
QAtomicInteger<quint64> sequenciaConexao{0};

// One thread's connection; removed when the thread ends.
struct ConexaoDaThread {
    QString nome;
    int geracao = 0;
    // Single-value statements kept prepared: lookups run them over and over.
    QHash<QString, QSqlQuery> preparadas;
    ~ConexaoDaThread() { fechar(); }
    void fechar() {
        preparadas.clear();
        if (nome.isEmpty()) return;
        {
            QSqlDatabase db = QSqlDatabase::database(nome, false);
            if (db.isOpen()) db.close();
        }
        QSqlDatabase::removeDatabase(nome);
        nome.clear();
    }
};

QThreadStorage<ConexaoDaThread*>& conexoes() {
    static QThreadStorage<ConexaoDaThread*> c;
    return c;
}

QString textoErro(const QSqlError& e) {
    QString t = e.databaseText();
    if (t.isEmpty()) t = e.driverText();
    if (t.isEmpty()) t = e.text();
    return t;
}

// Opens a new connection for this thread; throws ErroBanco on failure.
void abrir(ConexaoDaThread& c) {
    c.fechar();
    QString caminho;
    {
        QMutexLocker trava(&mutexCaminho);
        caminho = caminhoAtual;
    }
    c.geracao = geracao.loadAcquire();
    c.nome = QStringLiteral("kivaro_%1").arg(sequenciaConexao.fetchAndAddOrdered(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c.nome);
    // The URI form with mode=rw opens an existing file only: a missing file or
    // folder is an error, never a new empty database.
    QUrl url = QUrl::fromLocalFile(caminho);
    db.setDatabaseName(url.toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw"));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=30000"));
    if (caminho.isEmpty() || !db.open()) {
        QString msg = caminho.isEmpty() ? QStringLiteral("unable to open database file") : textoErro(db.lastError());
        db = QSqlDatabase();
        c.fechar();
        throw ErroBanco(msg);
    }
    // A file that is not a database, or one that is locked, fails here.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next()) {
        QString msg = textoErro(q.lastError());
        q = QSqlQuery();
        db = QSqlDatabase();
        c.fechar();
        throw ErroBanco(msg);
    }
    q.finish();
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
}

ConexaoDaThread& daThread() {
    auto& s = conexoes();
    if (!s.hasLocalData()) s.setLocalData(new ConexaoDaThread);
    return *s.localData();
}

sqlite3* handle(const QSqlDatabase& db) {
    QVariant v = db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

} // namespace

void definirCaminhoBanco(const QString& caminho) {
    QMutexLocker trava(&mutexCaminho);
    caminhoAtual = caminho;
    geracao.fetchAndAddOrdered(1);
}

QString caminhoBanco() {
    QMutexLocker trava(&mutexCaminho);
    return caminhoAtual;
}

QSqlDatabase conexao() {
    ConexaoDaThread& c = daThread();
    if (c.nome.isEmpty() || c.geracao != geracao.loadAcquire()) abrir(c);
    return QSqlDatabase::database(c.nome, false);
}

bool Conectar() {
    ConexaoDaThread& c = daThread();
    c.fechar();
    try {
        abrir(c);
        return true;
    } catch (const ErroBanco& e) {
        dialogs().mensagem(QStringLiteral("Ao iniciar a conexão com o banco de dados. Erro (") + e.mensagem() +
                               QStringLiteral(")"),
                           QStringLiteral("Erro - ") + NomeSistemaKivaro, Icone::Erro, BotaoOk);
        return false;
    }
}

void Desconectar() {
    auto& s = conexoes();
    if (s.hasLocalData()) s.localData()->fechar();
}

bool conectado() {
    auto& s = conexoes();
    if (!s.hasLocalData() || s.localData()->nome.isEmpty()) return false;
    return QSqlDatabase::database(s.localData()->nome, false).isOpen();
}

QString mensagemErro(const QSqlQuery& q) { return textoErro(q.lastError()); }

QSqlQuery executarSQL(const QString& sql, const QVariantList& valores) {
    QSqlQuery q(conexao());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw ErroBanco(mensagemErro(q));
    for (const QVariant& v : valores) q.addBindValue(v);
    if (!q.exec()) throw ErroBanco(mensagemErro(q));
    return q;
}

QSqlQuery executarSQLNomeado(const QString& sql, const std::vector<std::pair<QString, QVariant>>& valores) {
    QSqlQuery q(conexao());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw ErroBanco(mensagemErro(q));
    for (const auto& [nome, v] : valores) q.bindValue(QLatin1Char(':') + nome, v);
    if (!q.exec()) throw ErroBanco(mensagemErro(q));
    return q;
}

QVariant valorUnico(const QString& sql, const QVariantList& valores) {
    const QSqlDatabase db = conexao();
    ConexaoDaThread& c = daThread();
    auto it = c.preparadas.find(sql);
    if (it == c.preparadas.end()) {
        if (c.preparadas.size() >= 256) c.preparadas.clear();
        QSqlQuery nova(db);
        nova.setForwardOnly(true);
        if (!nova.prepare(sql)) throw ErroBanco(mensagemErro(nova));
        it = c.preparadas.insert(sql, nova);
    }
    QSqlQuery& q = *it;
    for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
    if (!q.exec()) {
        const QString msg = mensagemErro(q);
        q.finish();
        throw ErroBanco(msg);
    }
    QVariant r;
    if (q.next()) r = q.value(0);
    // Reset at once: an unfinished statement would keep its read snapshot open.
    q.finish();
    return r;
}

bool emTransacao() {
    sqlite3* h = handle(conexao());
    return h && sqlite3_get_autocommit(h) == 0;
}

void IniciaTransacao(TTransactionDesc& td, int TransactionID) {
    if (TransactionID == 0) {
        dialogs().mensagem(QStringLiteral("Número de Transação inválido. Não pode ser zero."),
                           QStringLiteral("Erro - ") + NomeSistemaKivaro, Icone::Erro, BotaoOk);
        Abort();
    }
    if (emTransacao()) {
        td.TransactionID = 0;
        return;
    }
    td.TransactionID = static_cast<quint32>(TransactionID);
    td.IsolationLevel = xilReadCommitted;
    // IMMEDIATE takes the write lock at once (waiting up to the busy timeout), so
    // two threads writing never meet a "database is locked" halfway through.
    executarSQL(QStringLiteral("BEGIN IMMEDIATE"));
}

namespace {
bool terminar(TTransactionDesc& td, const char* comando) {
    if (td.TransactionID == 0) return true;
    try {
        executarSQL(QString::fromLatin1(comando));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
} // namespace

bool CommitTransacao(TTransactionDesc& td) { return terminar(td, "COMMIT"); }
bool RollbackTransacao(TTransactionDesc& td) { return terminar(td, "ROLLBACK"); }

Transacao::Transacao() { IniciaTransacao(td_, 1); }

Transacao::~Transacao() {
    if (!terminada_) RollbackTransacao(td_);
}

void Transacao::commit() {
    if (!CommitTransacao(td_)) {
        QString msg = QStringLiteral("Falha ao confirmar a transação");
        RollbackTransacao(td_);
        terminada_ = true;
        throw ErroBanco(msg);
    }
    terminada_ = true;
}

} // namespace kivaro
