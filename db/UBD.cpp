/*
 * Gives each thread its own SQLite connection, opened through Qt's QSQLITE driver on the path set
 * by definirCaminhoBanco and reopened after that path changes. Statements run either through
 * QSqlQuery (executarSQL) or straight on the connection's sqlite3 handle: Consulta borrows a
 * statement from the thread's cache, steps it and resets it when destroyed, while ComandoPreparado
 * owns one for repeated execution. Another writer's lock is waited out by the busy handler and, on
 * the user-interface thread outside a transaction, by retries under the "Aguarde" dialog.
 * IniciaTransacao, Transacao and the commit and rollback helpers act only for the outermost
 * transaction.
 */
#include "db/UBD.h"

#include "platform/dialogs/Dialogs.h"
#include "db/Gravacao.h"
#include "db/Identidade.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <limits>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringEncoder>
#include <QThread>
#include <QThreadStorage>
#include <QUrl>
#include <sqlite3.h>
#include <unordered_map>

namespace kivaro {

namespace {

// Guards caminhoAtual; geracao rises on every path change, and a connection opened under an older
// value is reopened before its next use.
QMutex mutexCaminho;
QString caminhoAtual;
QAtomicInteger<int> geracao{1};
// Numbers the Qt connection names so that no two connections, of any thread, share one.
QAtomicInteger<quint64> sequenciaConexao{0};

// A statement kept prepared on the connection's handle.
struct Preparada {
    sqlite3_stmt* st = nullptr;
    // Set while a Consulta holds st; such an entry is neither handed to another Consulta nor
    // finalized by limparPreparadas(true).
    bool emUso = false;
};

// One thread's connection; removed when the thread ends.
struct ConexaoDaThread {
    QString nome;
    // The value of geracao when this connection was opened.
    int geracao = 0;
    sqlite3* db = nullptr;
    // Another writer's lock: how long this thread waits (-1: as its kind says)
    // and since when the current wait runs.
    int limiteEspera = -1;
    QElapsedTimer relogioEspera;
    // Statements kept prepared per text (std::unordered_map keeps each entry
    // at its address while others are added).
    std::unordered_map<QString, Preparada> preparadas;
    ~ConexaoDaThread() { fechar(); }
    // With soLivres, entries held by a live Consulta survive, since that Consulta keeps pointers
    // to their statement and flag.
    void limparPreparadas(bool soLivres) {
        for (auto it = preparadas.begin(); it != preparadas.end();) {
            if (soLivres && it->second.emUso) {
                ++it;
                continue;
            }
            sqlite3_finalize(it->second.st);
            it = preparadas.erase(it);
        }
    }
    void fechar() {
        // Statements must be finalized before the handle can close.
        limparPreparadas(false);
        db = nullptr;
        if (nome.isEmpty()) return;
        {
            // The scoped handle is released before removeDatabase, which otherwise warns that the
            // connection is still in use.
            QSqlDatabase db = QSqlDatabase::database(nome, false);
            if (db.isOpen()) db.close();
        }
        QSqlDatabase::removeDatabase(nome);
        nome.clear();
    }
};

// QThreadStorage deletes each thread's ConexaoDaThread when the thread ends, which closes its
// connection.
QThreadStorage<ConexaoDaThread*>& conexoes() {
    static QThreadStorage<ConexaoDaThread*> c;
    return c;
}

// Prefers the database's own message, then the driver's, then Qt's combined text.
QString textoErro(const QSqlError& e) {
    QString t = e.databaseText();
    if (t.isEmpty()) t = e.driverText();
    if (t.isEmpty()) t = e.text();
    return t;
}

sqlite3* handle(const QSqlDatabase& db);

// When a thread of the program last met another writer's lock, and which.
QMutex mutexEspera;
qint64 ultimaEsperaNs = -1;
Qt::HANDLE threadEspera = nullptr;
// Nanoseconds on one monotonic clock shared by all threads, so marks made by different threads
// compare.
qint64 agoraNs() {
    static const QElapsedTimer relogio = [] {
        QElapsedTimer r;
        r.start();
        return r;
    }();
    return relogio.nsecsElapsed();
}
void marcarEspera() {
    QMutexLocker trava(&mutexEspera);
    ultimaEsperaNs = agoraNs();
    threadEspera = QThread::currentThreadId();
}
// True only when a thread other than the caller met a lock within the last janelaNs; the caller's
// own marks never count.
bool outroEsperando(qint64 janelaNs) {
    QMutexLocker trava(&mutexEspera);
    return ultimaEsperaNs >= 0 && threadEspera != QThread::currentThreadId() && agoraNs() - ultimaEsperaNs < janelaNs;
}

bool naThreadDaInterface() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// SQLite's busy handler of every connection: sleeps a little and tries again
// until the thread's limit. The user-interface thread waits only a moment
// here; its statements then wait with the "Aguarde" (EsperaAguarde below),
// outside SQLite's call.
int aoEncontrarTrava(void* p, int vez) {
    // vez is SQLite's count of calls for the current lock; 0 on the first call restarts this
    // thread's wait clock.
    auto* c = static_cast<ConexaoDaThread*>(p);
    if (vez == 0) c->relogioEspera.start();
    marcarEspera();
    // A LimiteEsperaEscrita in force wins; otherwise the thread's kind picks the constant.
    const qint64 limite = c->limiteEspera >= 0 ? c->limiteEspera
                          : naThreadDaInterface() ? kEsperaQuietaInterfaceMs
                                                  : kEsperaEscritaPadraoMs;
    const qint64 decorrido = c->relogioEspera.elapsed();
    // Returning 0 makes SQLite give up with SQLITE_BUSY.
    if (decorrido >= limite) return 0;
    static constexpr int passos[] = {1, 2, 5, 10, 15, 20};
    // Sleeps 1, 2, 5, 10, 15, 20 ms, then 25 ms per call, never past the limit: with a 30 ms limit
    // the fifth sleep is cut to about 12 ms and the sixth call gives up.
    const int ms = vez < 6 ? passos[vez] : 25;
    sqlite3_sleep(static_cast<int>(std::min<qint64>(ms, limite - decorrido)));
    return 1;
}

// Opens a new connection for this thread; throws ErroBanco on failure.
void abrir(ConexaoDaThread& c) {
    // Any earlier connection of this thread is closed first, so a reopen never keeps the old one.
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
    // An empty path fails without trying to open.
    if (caminho.isEmpty() || !db.open()) {
        QString msg = caminho.isEmpty() ? QStringLiteral("unable to open database file") : textoErro(db.lastError());
        // Handles are dropped before fechar so removeDatabase sees no live copy.
        db = QSqlDatabase();
        c.fechar();
        throw ErroBanco(msg);
    }
    // A file that is not a database, or one that is locked, fails here.
    QSqlQuery q(db);
    // Switching to WAL returns one row with the resulting mode; getting no row counts as failure
    // too.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next()) {
        QString msg = textoErro(q.lastError());
        q = QSqlQuery();
        db = QSqlDatabase();
        c.fechar();
        throw ErroBanco(msg);
    }
    q.finish();
    // Its result is not checked.
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    c.db = handle(db);
    // Installing this handler replaces the busy timeout given in the connect options, so lock
    // waits follow aoEncontrarTrava; &c stays valid because the ConexaoDaThread lives on the heap
    // until its thread ends. Without a raw handle no handler is set, and Consulta refuses to run.
    if (c.db) sqlite3_busy_handler(c.db, aoEncontrarTrava, &c);
}

ConexaoDaThread& daThread() {
    auto& s = conexoes();
    // Created on the thread's first use.
    if (!s.hasLocalData()) s.setLocalData(new ConexaoDaThread);
    return *s.localData();
}

sqlite3* handle(const QSqlDatabase& db) {
    QVariant v = db.driver()->handle();
    // Qt's SQLite driver gives its handle as a QVariant of type "sqlite3*"; any other type yields
    // nullptr.
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

// The user-interface thread's wait for another writer's lock: the statement
// is tried again and again, with the "Aguarde" shown between tries, until it
// gets through or the wait passes kEsperaMaximaInterfaceMs.
class EsperaAguarde {
public:
    ~EsperaAguarde() {
        if (mostrou_) dialogs().fimAguardar();
    }
    // Whether the calling thread waits this way now (outside a transaction:
    // a statement met the lock before doing anything and may simply run again).
    static bool cabe(const ConexaoDaThread& c) {
        // A limit set by LimiteEsperaEscrita (0 or more) turns this wait off.
        return c.limiteEspera < 0 && c.db && sqlite3_get_autocommit(c.db) != 0 && naThreadDaInterface();
    }
    // One moment of the wait; false when it has lasted too long.
    bool continuar() {
        if (!relogio_.isValid()) relogio_.start();
        // The dialog is given the total wait so far, counting the busy handler's quiet moment;
        // once that reaches kEsperaMaximaInterfaceMs the wait ends.
        const qint64 ms = relogio_.elapsed() + kEsperaQuietaInterfaceMs;
        if (ms >= kEsperaMaximaInterfaceMs) return false;
        mostrou_ = true;
        // Marked before and after the dialog so that cederEscrita in other threads sees this
        // thread still waiting across the pause.
        marcarEspera();
        dialogs().aguardar(textoAguardeEscrita(), ms);
        marcarEspera();
        return true;
    }

private:
    QElapsedTimer relogio_;
    bool mostrou_ = false;
};

// The one loop of that wait, for a statement of either kind that met the lock:
// while `ocupado()` says the last try met another writer, `liberar()` lets go
// of what the try holds (its read snapshot), the "Aguarde" waits a moment and
// `tentar()` runs the statement again (true when it got through). False when
// the statement still failed (then its own error stands).
template <class Ocupado, class Liberar, class Tentar>
bool repetirComAguarde(Ocupado ocupado, Liberar liberar, Tentar tentar) {
    // Nothing is retried unless the first try met another writer and this thread may wait this
    // way.
    if (!ocupado() || !EsperaAguarde::cabe(daThread())) return false;
    EsperaAguarde espera;
    while (ocupado()) {
        // Runs before each pause so this statement holds no snapshot while the other writer
        // finishes.
        liberar();
        if (!espera.continuar()) break;
        if (tentar()) return true;
    }
    return false;
}

// The lock of another writer, worth waiting for (not a read snapshot of this
// connection that went stale, which no wait cures).
bool soOcupado(sqlite3* db) { return db && sqlite3_extended_errcode(db) == SQLITE_BUSY; }

bool ocupado(const QSqlQuery& q) {
    // Qt gives SQLite's code as text; the handle's extended code then rules out the busy variants.
    return q.lastError().nativeErrorCode() == QString::number(SQLITE_BUSY) && soOcupado(daThread().db);
}

} // namespace

QString textoAguardeEscrita() {
    return QStringLiteral("Aguarde... O banco de dados está ocupado com outra gravação.");
}

void cederEscrita(int msMaximo) {
    // A moment for writers of other processes, whose waits are not seen here;
    // then as long as one of ours keeps trying (its sleeps and the "Aguarde"
    // pauses between its tries are shorter than the window).
    QThread::msleep(2);
    // Example with msMaximo 1000: after the 2 ms pause, the loop sleeps in 5 ms steps while
    // another thread marked a wait within the last 250 ms, and stops after 1000 ms at most.
    constexpr qint64 janelaNs = 250'000'000;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < msMaximo && outroEsperando(janelaNs)) QThread::msleep(5);
}

// Saves the previous limit and restores it on destruction, so nested limits unwind in order.
LimiteEsperaEscrita::LimiteEsperaEscrita(int ms) : anterior_(daThread().limiteEspera) { daThread().limiteEspera = ms; }
LimiteEsperaEscrita::~LimiteEsperaEscrita() { daThread().limiteEspera = anterior_; }

void definirCaminhoBanco(const QString& caminho) {
    QMutexLocker trava(&mutexCaminho);
    caminhoAtual = caminho;
    // Every thread's connection reopens on its next use.
    geracao.fetchAndAddOrdered(1);
}

QString caminhoBanco() {
    QMutexLocker trava(&mutexCaminho);
    return caminhoAtual;
}

QSqlDatabase conexao() {
    ConexaoDaThread& c = daThread();
    // Opens on first use or after a path change, letting ErroBanco propagate; the named connection
    // is then fetched without opening it again.
    if (c.nome.isEmpty() || c.geracao != geracao.loadAcquire()) abrir(c);
    return QSqlDatabase::database(c.nome, false);
}

bool Conectar() {
    ConexaoDaThread& c = daThread();
    // Closes first so the connection is always rebuilt, even when it is current.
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
    // Only this thread's connection; the next conexao() reopens it because its name is now empty.
    if (s.hasLocalData()) s.localData()->fechar();
}

// Reports without opening anything.
bool conectado() {
    auto& s = conexoes();
    if (!s.hasLocalData() || s.localData()->nome.isEmpty()) return false;
    return QSqlDatabase::database(s.localData()->nome, false).isOpen();
}

QString mensagemErro(const QSqlQuery& q) { return textoErro(q.lastError()); }

namespace {
void executarComEspera(QSqlQuery& q) {
    // Tries once, then retries under the wait when allowed; the error thrown is the last try's.
    if (q.exec()) return;
    if (repetirComAguarde([&] { return ocupado(q); }, [] {}, [&] { return q.exec(); })) return;
    throw ErroBanco(mensagemErro(q));
}
} // namespace

QSqlQuery executarSQL(const QString& sql, const QVariantList& valores) {
    QSqlQuery q(conexao());
    // Forward-only: the returned query walks its rows once.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw ErroBanco(mensagemErro(q));
    for (const QVariant& v : valores) q.addBindValue(v);
    executarComEspera(q);
    return q;
}

QSqlQuery executarSQLNomeado(const QString& sql, const std::vector<std::pair<QString, QVariant>>& valores) {
    QSqlQuery q(conexao());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw ErroBanco(mensagemErro(q));
    // Names are given without the colon, which is added here.
    for (const auto& [nome, v] : valores) q.bindValue(QLatin1Char(':') + nome, v);
    executarComEspera(q);
    return q;
}

QVariant valorUnico(const QString& sql, const QVariantList& valores) {
    // First column of the first row; an invalid QVariant when no row comes back.
    Consulta q(sql, valores);
    return q.temLinha() ? q.valor(0) : QVariant();
}

// ---- Prepared statements ------------------------------------------------------

namespace {

QString erroSqlite(sqlite3* db) {
    return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db)));
}

// Binds one value by its Qt type; a null QVariant of any type binds NULL. Texts are passed as
// UTF-16 with their length in bytes (units times 2) and copied by SQLite (SQLITE_TRANSIENT).
void vincular(sqlite3_stmt* st, int i, const QVariant& v) {
    int r = SQLITE_OK;
    if (v.isNull()) {
        r = sqlite3_bind_null(st, i);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Long: r = sqlite3_bind_int64(st, i, v.toLongLong()); break;
        case QMetaType::ULongLong:
        // An unsigned value above the largest qint64 does not fit a SQLite integer and is bound as
        // a double.
        case QMetaType::ULong: {
            const qulonglong u = v.toULongLong();
            r = u > static_cast<qulonglong>(std::numeric_limits<qint64>::max())
                    ? sqlite3_bind_double(st, i, static_cast<double>(u))
                    : sqlite3_bind_int64(st, i, static_cast<qint64>(u));
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float: r = sqlite3_bind_double(st, i, v.toDouble()); break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            r = sqlite3_bind_blob64(st, i, b.constData(), static_cast<sqlite3_uint64>(b.size()), SQLITE_TRANSIENT);
            break;
        }
        // Dates and times are bound as ISO text with milliseconds.
        case QMetaType::QDateTime: {
            const QString t = v.toDateTime().toString(Qt::ISODateWithMs);
            r = sqlite3_bind_text16(st, i, t.utf16(), static_cast<int>(t.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QTime: {
            const QString t = v.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
            r = sqlite3_bind_text16(st, i, t.utf16(), static_cast<int>(t.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QString: {
            const QString& t = *static_cast<const QString*>(v.constData());
            r = sqlite3_bind_text16(st, i, t.utf16(), static_cast<int>(t.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        // A QDate becomes ISO date text; any other type goes through QVariant::toString.
        default: {
            const QString t = v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString();
            r = sqlite3_bind_text16(st, i, t.utf16(), static_cast<int>(t.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    // A failed bind throws with the connection's message.
    if (r != SQLITE_OK) throw ErroBanco(erroSqlite(sqlite3_db_handle(st)));
}

} // namespace

namespace {
// A column's text, read as stored (UTF-8) and decoded once, without SQLite's
// own UTF-16 copy.
QString textoDaColuna(sqlite3_stmt* st, int coluna) {
    const unsigned char* p = sqlite3_column_text(st, coluna);
    // A null pointer stands for a NULL column.
    if (!p) return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(p), sqlite3_column_bytes(st, coluna));
}

// A column's value as Qt's SQLite driver gives it.
QVariant valorDaColuna(sqlite3_stmt* st, int coluna) {
    switch (sqlite3_column_type(st, coluna)) {
    case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st, coluna)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, coluna));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, coluna)),
                                   sqlite3_column_bytes(st, coluna)));
    // NULL comes back as a null QVariant of type QString.
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    default: return QVariant(textoDaColuna(st, coluna));
    }
}
} // namespace

// Takes the cached statement for this text when it is free. When the text is cached but held by
// another live Consulta (a nested query), a separate statement is prepared for this one only and
// finalized in liberar. A new text is cached, after clearing the free entries once 512 are kept.
// Only the first statement of the text is compiled; text with none throws "Comando vazio".
void Consulta::preparar(const QString& sql) {
    // The thread's connection as conexao() gives it, without its handle copy.
    ConexaoDaThread& c = daThread();
    if (c.nome.isEmpty() || c.geracao != geracao.loadAcquire()) abrir(c);
    if (!c.db) throw ErroBanco(QStringLiteral("Conexão sem acesso ao banco de dados"));
    auto it = c.preparadas.find(sql);
    if (it != c.preparadas.end() && !it->second.emUso) {
        st_ = it->second.st;
        emUso_ = &it->second.emUso;
    } else {
        sqlite3_stmt* novo = nullptr;
        if (sqlite3_prepare16_v3(c.db, sql.utf16(), static_cast<int>(sql.size() * 2), SQLITE_PREPARE_PERSISTENT,
                                 &novo, nullptr) != SQLITE_OK) {
            const QString msg = erroSqlite(c.db);
            sqlite3_finalize(novo);
            throw ErroBanco(msg);
        }
        if (!novo) throw ErroBanco(QStringLiteral("Comando vazio"));
        if (it == c.preparadas.end()) {
            if (c.preparadas.size() >= 512) c.limparPreparadas(true);
            auto [novoIt, ok] = c.preparadas.emplace(sql, Preparada{novo, false});
            (void)ok;
            st_ = novo;
            emUso_ = &novoIt->second.emUso;
        } else {
            st_ = novo;
            proprio_ = true;
        }
    }
    // Marks the cached entry held until liberar.
    if (emUso_) *emUso_ = true;
}

// Bindings survive a reset, so they are cleared to hand the cached statement back with no values
// left over for its next user.
void Consulta::liberar() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    if (proprio_) sqlite3_finalize(st_);
    if (emUso_) *emUso_ = false;
}

// Binds 1-based positions and steps once, so the first row is ready when construction ends. Fewer
// values than parameters leave the rest NULL; more throw.
Consulta::Consulta(const QString& sql, const QVariantList& valores) {
    preparar(sql);
    try {
        const int n = sqlite3_bind_parameter_count(st_);
        if (valores.size() > n) throw ErroBanco(QStringLiteral("Valores demais para o comando"));
        for (int i = 0; i < valores.size(); ++i) vincular(st_, i + 1, valores[i]);
        passo();
    } catch (...) {
        liberar();
        throw;
    }
}

// Each parameter's name loses its prefix character and is matched case-insensitively; the last
// matching entry wins, and an unmatched or nameless ("?") parameter binds NULL. Example: ":COD"
// with entries {cod=1, Cod=2} binds 2.
Consulta::Consulta(PorNome, const QString& sql, const std::vector<std::pair<QString, QVariant>>& nomeados) {
    preparar(sql);
    try {
        const int n = sqlite3_bind_parameter_count(st_);
        for (int i = 1; i <= n; ++i) {
            const char* marca = sqlite3_bind_parameter_name(st_, i);
            const QString nome = marca ? QString::fromUtf8(marca + 1) : QString();
            QVariant v;
            for (const auto& [n2, x] : nomeados)
                if (!nome.isEmpty() && n2.compare(nome, Qt::CaseInsensitive) == 0) v = x;
            vincular(st_, i, v);
        }
        passo();
    } catch (...) {
        liberar();
        throw;
    }
}

Consulta::~Consulta() {
    // Reset at once: an unfinished statement would keep its read snapshot open.
    liberar();
}

void Consulta::passo() {
    int r = sqlite3_step(st_);
    sqlite3* h = sqlite3_db_handle(st_);
    // On a plain busy result the statement is reset and stepped again under the "Aguarde" wait; r
    // ends as the last step's result.
    repetirComAguarde([&] { return r == SQLITE_BUSY && soOcupado(h); }, [&] { sqlite3_reset(st_); },
                      [&] {
                          r = sqlite3_step(st_);
                          return r != SQLITE_BUSY;
                      });
    if (r == SQLITE_ROW) {
        linha_ = true;
    } else if (r == SQLITE_DONE) {
        linha_ = false;
    } else {
        // Any other result resets the statement and throws the connection's message.
        linha_ = false;
        sqlite3* db = sqlite3_db_handle(st_);
        sqlite3_reset(st_);
        throw ErroBanco(erroSqlite(db));
    }
}

bool Consulta::proxima() {
    // Once the rows have ended, further calls do not step again.
    if (linha_) passo();
    return linha_;
}

int Consulta::colunas() const { return sqlite3_column_count(st_); }
bool Consulta::nulo(int coluna) const { return sqlite3_column_type(st_, coluna) == SQLITE_NULL; }
double Consulta::real(int coluna) const { return sqlite3_column_double(st_, coluna); }
qint64 Consulta::inteiro(int coluna) const { return sqlite3_column_int64(st_, coluna); }
// Counts the rows of the connection's most recently completed INSERT, UPDATE or DELETE, not of
// this statement alone.
int Consulta::alteradas() const { return sqlite3_changes(sqlite3_db_handle(st_)); }

QString Consulta::texto(int coluna) const { return textoDaColuna(st_, coluna); }

QByteArrayView Consulta::textoArmazenado(int coluna) const {
    // Only TEXT values are returned, since sqlite3_column_text on another type would convert the
    // value. The view points into SQLite's memory and lasts until the next step or reset.
    if (sqlite3_column_type(st_, coluna) != SQLITE_TEXT) return {};
    const unsigned char* p = sqlite3_column_text(st_, coluna);
    if (!p) return {};
    return QByteArrayView(reinterpret_cast<const char*>(p), sqlite3_column_bytes(st_, coluna));
}

QString Consulta::nomeColuna(int coluna) const {
    const void* p = sqlite3_column_name16(st_, coluna);
    return p ? QString::fromUtf16(static_cast<const char16_t*>(p)) : QString();
}

// A declared type decides when present, by exact lowercase name except the numeric prefix:
// "NUMERIC(10,2)" gives Double, "VARCHAR(20)" gives QString. Without one (an expression), the
// current row's storage class decides; before any row the type is unknown.
int Consulta::tipoColuna(int coluna) const {
    const void* p = sqlite3_column_decltype16(st_, coluna);
    const QString declarado = p ? QString::fromUtf16(static_cast<const char16_t*>(p)).toLower() : QString();
    if (!declarado.isEmpty()) {
        if (declarado == QLatin1String("integer") || declarado == QLatin1String("int")) return QMetaType::LongLong;
        if (declarado == QLatin1String("double") || declarado == QLatin1String("float") ||
            declarado == QLatin1String("real") || declarado.startsWith(QLatin1String("numeric")))
            return QMetaType::Double;
        if (declarado == QLatin1String("blob")) return QMetaType::QByteArray;
        if (declarado == QLatin1String("boolean") || declarado == QLatin1String("bool")) return QMetaType::Bool;
        return QMetaType::QString;
    }
    if (!linha_) return QMetaType::UnknownType;
    switch (sqlite3_column_type(st_, coluna)) {
    case SQLITE_INTEGER: return QMetaType::Int;
    case SQLITE_FLOAT: return QMetaType::Double;
    case SQLITE_BLOB: return QMetaType::QByteArray;
    case SQLITE_TEXT: return QMetaType::QString;
    default: return QMetaType::UnknownType;
    }
}

QVariant Consulta::valor(int coluna) const { return valorDaColuna(st_, coluna); }

// Steps once: a statement that returns rows reads at most the first before it is reset.
void executarPreparado(const QString& sql, const QVariantList& valores) { Consulta q(sql, valores); }

// Owns a statement outside the thread's cache, prepared on the raw handle after conexao() has
// opened it if needed, and finalized with the object.
ComandoPreparado::ComandoPreparado(const QString& sql) {
    conexao();
    ConexaoDaThread& c = daThread();
    if (!c.db) throw ErroBanco(QStringLiteral("Conexão sem acesso ao banco de dados"));
    if (sqlite3_prepare16_v3(c.db, sql.utf16(), static_cast<int>(sql.size() * 2), SQLITE_PREPARE_PERSISTENT, &st_,
                             nullptr) != SQLITE_OK) {
        const QString msg = erroSqlite(c.db);
        sqlite3_finalize(st_);
        st_ = nullptr;
        throw ErroBanco(msg);
    }
    if (!st_) throw ErroBanco(QStringLiteral("Comando vazio"));
}

ComandoPreparado::~ComandoPreparado() { sqlite3_finalize(st_); }

void ComandoPreparado::executar(const QVariantList& valores) {
    // Too many values throw before any bind; a failed bind clears all bindings before rethrowing.
    if (valores.size() > sqlite3_bind_parameter_count(st_))
        throw ErroBanco(QStringLiteral("Valores demais para o comando"));
    try {
        for (int i = 0; i < valores.size(); ++i) vincular(i + 1, valores[i]);
    } catch (...) {
        sqlite3_clear_bindings(st_);
        throw;
    }
    executar();
}

int ComandoPreparado::parametros() const { return sqlite3_bind_parameter_count(st_); }

void ComandoPreparado::vincularNulo(int i) {
    if (sqlite3_bind_null(st_, i) != SQLITE_OK) throw ErroBanco(erroSqlite(sqlite3_db_handle(st_)));
}

void ComandoPreparado::vincularInteiro(int i, qint64 n) {
    if (sqlite3_bind_int64(st_, i, n) != SQLITE_OK) throw ErroBanco(erroSqlite(sqlite3_db_handle(st_)));
}

void ComandoPreparado::vincularReal(int i, double d) {
    if (sqlite3_bind_double(st_, i, d) != SQLITE_OK) throw ErroBanco(erroSqlite(sqlite3_db_handle(st_)));
}

// Appends t as UTF-8. Room for 3 bytes per UTF-16 unit covers the worst case (a surrogate pair,
// two units, takes 4 bytes); the leading ASCII run is copied byte by byte, the rest encoded, and
// the string shrunk to the written size. Example: "Ação" reserves 12 bytes, copies "A", encodes
// "ção" as 5 bytes and ends at 6.
void acrescentarUtf8(std::string& destino, QStringView t) {
    const size_t inicio = destino.size();
    const qsizetype n = t.size();
    destino.resize(inicio + static_cast<size_t>(n) * 3);
    char* p = destino.data() + inicio;
    const char16_t* u = t.utf16();
    qsizetype k = 0;
    while (k < n && u[k] < 0x80) {
        p[k] = static_cast<char>(u[k]);
        ++k;
    }
    qsizetype tam = k;
    if (k < n) {
        QStringEncoder utf8(QStringEncoder::Utf8);
        tam = utf8.appendToBuffer(p + k, t.mid(k)) - p;
    }
    destino.resize(inicio + static_cast<size_t>(tam));
}

void ComandoPreparado::vincularTexto(int i, QStringView t) {
    if (i < 1 || i > sqlite3_bind_parameter_count(st_)) throw ErroBanco(QStringLiteral("Parâmetro inexistente no comando"));
    // One buffer per parameter, sized to the parameter count on first need; the bytes must outlive
    // the step because vincularUtf8 binds them without a copy.
    if (textos_.size() < static_cast<size_t>(i)) textos_.resize(static_cast<size_t>(sqlite3_bind_parameter_count(st_)));
    std::string& b = textos_[static_cast<size_t>(i - 1)];
    b.clear();
    acrescentarUtf8(b, t);
    // A null view still binds the empty text, never NULL.
    vincularUtf8(i, b);
}

// SQLITE_STATIC: the caller keeps the bytes alive and unchanged until the statement is stepped or
// rebound.
void ComandoPreparado::vincularUtf8(int i, std::string_view bytes) {
    // A null pointer would bind NULL: the empty text is bound as such.
    if (sqlite3_bind_text(st_, i, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC) !=
        SQLITE_OK)
        throw ErroBanco(erroSqlite(sqlite3_db_handle(st_)));
}

void ComandoPreparado::vincular(int i, const gravacao::Gravavel& g) {
    switch (g.forma) {
    case gravacao::Gravavel::Nulo: vincularNulo(i); break;
    case gravacao::Gravavel::Inteiro: vincularInteiro(i, g.inteiro); break;
    case gravacao::Gravavel::Real: vincularReal(i, g.real); break;
    case gravacao::Gravavel::Texto: vincularTexto(i, g.texto); break;
    }
}

void ComandoPreparado::vincular(int i, const QVariant& v) {
    // Strings go through the per-parameter UTF-8 buffer; other types through the file's copying
    // binder.
    if (v.typeId() == QMetaType::QString) vincularTexto(i, *static_cast<const QString*>(v.constData()));
    else ::kivaro::vincular(st_, i, v);
}

void ComandoPreparado::terminarPasso(int r) {
    // The message is read before the reset, and the statement is reset and unbound even on failure
    // so it stays usable for the next execution.
    const QString erro = r != SQLITE_DONE && r != SQLITE_ROW ? erroSqlite(sqlite3_db_handle(st_)) : QString();
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    if (!erro.isNull()) throw ErroBanco(erro);
}

void ComandoPreparado::executar() { terminarPasso(sqlite3_step(st_)); }

bool ComandoPreparado::consultar(QVariant* primeira) {
    const int r = sqlite3_step(st_);
    const bool linha = r == SQLITE_ROW;
    // Only the first row is read; its first column is stored when asked for.
    if (linha && primeira) *primeira = valorDaColuna(st_, 0);
    terminarPasso(r);
    return linha;
}

// Collects column 0 of every row whose value is TEXT, skipping others; a failure midway throws and
// the texts gathered so far are lost.
std::vector<std::string> ComandoPreparado::textos() {
    std::vector<std::string> r;
    int passo = SQLITE_ROW;
    while ((passo = sqlite3_step(st_)) == SQLITE_ROW) {
        if (sqlite3_column_type(st_, 0) != SQLITE_TEXT) continue;
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, 0));
        r.emplace_back(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st_, 0)));
    }
    terminarPasso(passo);
    return r;
}

bool emTransacao() {
    // Opens the connection if needed; autocommit off means a transaction is open.
    sqlite3* h = handle(conexao());
    return h && sqlite3_get_autocommit(h) == 0;
}

void IniciaTransacao(TTransactionDesc& td, int TransactionID) {
    // ID 0 marks a descriptor that owns no transaction, so it is refused from a caller.
    if (TransactionID == 0) {
        dialogs().mensagem(QStringLiteral("Número de Transação inválido. Não pode ser zero."),
                           QStringLiteral("Erro - ") + NomeSistemaKivaro, Icone::Erro, BotaoOk);
        Abort();
    }
    // Inside an open transaction the descriptor gets ID 0, so its commit and rollback do nothing
    // and the outermost owner decides.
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
// Failures come back as false, never thrown.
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

// Begins with ID 1, or joins an open transaction without owning it.
Transacao::Transacao() { IniciaTransacao(td_, 1); }

Transacao::~Transacao() {
    // Leaving the scope without commit rolls back, including while an exception unwinds.
    if (!terminada_) RollbackTransacao(td_);
}

void Transacao::commit() {
    // A failed COMMIT is followed by a rollback and the error thrown; the destructor then does
    // nothing.
    if (!CommitTransacao(td_)) {
        QString msg = QStringLiteral("Falha ao confirmar a transação");
        RollbackTransacao(td_);
        terminada_ = true;
        throw ErroBanco(msg);
    }
    terminada_ = true;
}

} // namespace kivaro
