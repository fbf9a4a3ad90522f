#pragma once

#include "platform/Erro.h"

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3_stmt;

namespace kivaro {

namespace gravacao {
struct Gravavel;
}

// A statement the database refused, with SQLite's own message.
class ErroBanco : public Erro {
public:
    using Erro::Erro;
};

// ---- Waiting for another writer -------------------------------------------
// A write that meets another connection's write lock waits for it. A worker
// thread waits up to its limit (30 s unless LimiteEsperaEscrita says otherwise)
// and then fails with the database's message. The user-interface thread never
// fails on it: after a short quiet wait it keeps retrying with the program's
// "Aguarde" wait (dialogs().aguardar, the windows keep painting) until the lock
// is free; only after kEsperaMaximaInterfaceMs does the error come through.
inline constexpr int kEsperaEscritaPadraoMs = 30000;
inline constexpr int kEsperaQuietaInterfaceMs = 200;
inline constexpr qint64 kEsperaMaximaInterfaceMs = 10 * 60 * 1000;
// The text of that wait.
QString textoAguardeEscrita();

// A long writer that works in a series of transactions (an import in lots)
// calls this between them: the lock is left free for a moment, and when
// another thread of the program has been waiting for it, until that writer has
// got through (at most `msMaximo`). Without this the next transaction would
// take the lock again before a sleeping waiter wakes.
void cederEscrita(int msMaximo = 1000);

// For its lifetime, the calling thread waits at most `ms` for another
// writer's lock and then fails, with no "Aguarde" (a background writer that
// would rather try again later).
class LimiteEsperaEscrita {
public:
    explicit LimiteEsperaEscrita(int ms);
    ~LimiteEsperaEscrita();
    LimiteEsperaEscrita(const LimiteEsperaEscrita&) = delete;
    LimiteEsperaEscrita& operator=(const LimiteEsperaEscrita&) = delete;

private:
    int anterior_;
};

// ---- Connection -----------------------------------------------------------
// Every thread uses its own connection to the one database file, opened on first
// use (WAL journal, 30 s busy timeout) and removed when the thread ends. The
// file is opened read-write without being created: a missing file is an error.

// Sets the database file (`FsDataBase`); connections opened on another file are
// reopened on their next use.
void definirCaminhoBanco(const QString& caminho);
QString caminhoBanco();

// The calling thread's connection; throws ErroBanco when it cannot be opened.
QSqlDatabase conexao();

// Opens (or reopens) the calling thread's connection. On failure shows
// "Ao iniciar a conexão com o banco de dados. Erro (...)" and returns false.
bool Conectar();
// Closes the calling thread's connection; nothing when it is not open.
void Desconectar();
// True when the calling thread's connection is open.
bool conectado();

// ---- Statements -----------------------------------------------------------
// Prepares and runs `sql` on the calling thread's connection, with positional
// values bound in order. Throws ErroBanco with the database's message.
QSqlQuery executarSQL(const QString& sql, const QVariantList& valores = {});
// The same with values bound by name (":Par0" …).
QSqlQuery executarSQLNomeado(const QString& sql, const std::vector<std::pair<QString, QVariant>>& valores);
// The first column of the first row (null QVariant when there is no row).
QVariant valorUnico(const QString& sql, const QVariantList& valores = {});
// The database's message of a failed query.
QString mensagemErro(const QSqlQuery& q);

// ---- Prepared statements ----------------------------------------------------
// Statements run over and over (builders, lookups, the import, prices) are
// prepared once per connection and per text, directly on the connection's
// SQLite handle, and given their values by position. Values are bound as Qt's
// SQLite driver binds them (a null variant is NULL, numbers as numbers, a date
// as "yyyy-MM-dd"); column values come back as the driver gives them.

// One run of a prepared statement on the calling thread's connection; the
// statement is reset (read snapshot released) when the object goes away.
class Consulta {
public:
    // Binds `valores` in order and runs up to the first row; throws ErroBanco.
    explicit Consulta(const QString& sql, const QVariantList& valores = {});
    // Binds each ":NOME" of the statement to the value of that name (case
    // ignored; NULL when none is given) and runs up to the first row.
    struct PorNome {};
    Consulta(PorNome, const QString& sql, const std::vector<std::pair<QString, QVariant>>& nomeados);
    ~Consulta();
    Consulta(const Consulta&) = delete;
    Consulta& operator=(const Consulta&) = delete;

    // True while positioned on a row; proxima() moves to the next one.
    bool temLinha() const { return linha_; }
    bool proxima();
    int colunas() const;
    bool nulo(int coluna) const;
    QVariant valor(int coluna) const;
    double real(int coluna) const;
    qint64 inteiro(int coluna) const;
    QString texto(int coluna) const;
    // A text value as stored (UTF-8), valid until the next row; a null view
    // when the value is no text.
    QByteArrayView textoArmazenado(int coluna) const;
    // Name of a result column, and its QMetaType id as Qt's SQLite driver
    // reports it (from the declared type, else from the current row's value).
    QString nomeColuna(int coluna) const;
    int tipoColuna(int coluna) const;
    // Rows changed by the last INSERT/UPDATE/DELETE of the connection.
    int alteradas() const;

private:
    void preparar(const QString& sql);
    void liberar();
    void passo();
    sqlite3_stmt* st_ = nullptr;
    bool proprio_ = false;  // prepared for this run only (the kept one is busy)
    bool* emUso_ = nullptr;
    bool linha_ = false;
};

// Runs a statement through the prepared-statement cache; throws ErroBanco.
void executarPreparado(const QString& sql, const QVariantList& valores = {});

// Appends the UTF-8 bytes of `t` to `destino` (most texts are ASCII: copied
// byte for byte; any other goes through Qt's encoder).
void acrescentarUtf8(std::string& destino, QStringView t);

// A writing statement prepared once and run many times by its owner (an
// import's inserts and updates, hundreds of thousands of times), on the
// calling thread's connection, without looking it up by its text each time;
// finalized with the object, which must go before the connection does.
class ComandoPreparado {
public:
    explicit ComandoPreparado(const QString& sql);
    ~ComandoPreparado();
    ComandoPreparado(const ComandoPreparado&) = delete;
    ComandoPreparado& operator=(const ComandoPreparado&) = delete;
    // Binds the values in order (as Consulta does) and runs it; throws ErroBanco.
    void executar(const QVariantList& valores);

    // Typed binding, parameter `i` from 1, for the hottest statements: no
    // QVariant, texts written once as UTF-8 into buffers kept by the object
    // (bound in place until the next run). Throws ErroBanco.
    void vincularNulo(int i);
    void vincularInteiro(int i, qint64 n);
    void vincularReal(int i, double d);
    void vincularTexto(int i, QStringView t);
    // A text already in UTF-8, bound in place: the bytes must stay as they
    // are until the statement has run.
    void vincularUtf8(int i, std::string_view bytes);
    void vincular(int i, const gravacao::Gravavel& g);
    void vincular(int i, const QVariant& v);
    int parametros() const;
    // Runs what was bound; the bindings are cleared. Throws ErroBanco.
    void executar();
    // Runs what was bound up to its first row: true when there is one, whose
    // first column goes to `primeira` (as Consulta::valor gives it) when given.
    // The statement is reset at once. Throws ErroBanco.
    bool consultar(QVariant* primeira = nullptr);
    // Runs what was bound to its end: the first column of every row that holds
    // a text, as the database stores it (UTF-8 bytes), in the order of the
    // rows. The statement is reset at once. Throws ErroBanco.
    std::vector<std::string> textos();

private:
    void terminarPasso(int r);
    sqlite3_stmt* st_ = nullptr;
    std::vector<std::string> textos_;  // UTF-8 of the bound texts, by parameter
};

// ---- Transactions ---------------------------------------------------------
struct TTransactionDesc {
    quint32 TransactionID = 0;    // 0: this caller owns no transaction
    quint32 GlobalID = 0;
    int IsolationLevel = 0;
    quint32 CustomIsolation = 0;
};
inline constexpr int xilReadCommitted = 1;

// Starts a transaction unless the connection is already inside one (then the
// descriptor is left with 0 and its commit and rollback do nothing). A zero
// TransactionID shows an error and aborts silently.
void IniciaTransacao(TTransactionDesc& td, int TransactionID);
bool CommitTransacao(TTransactionDesc& td);
bool RollbackTransacao(TTransactionDesc& td);
// True when the calling thread's connection is inside a transaction.
bool emTransacao();

// Scoped unit of work for our own code: rolls back unless committed. Nested
// scopes join the outer transaction.
class Transacao {
public:
    Transacao();
    ~Transacao();
    Transacao(const Transacao&) = delete;
    Transacao& operator=(const Transacao&) = delete;
    // Commits (a no-op inside an outer transaction); throws ErroBanco on failure.
    void commit();

private:
    TTransactionDesc td_;
    bool terminada_ = false;
};

} // namespace kivaro
