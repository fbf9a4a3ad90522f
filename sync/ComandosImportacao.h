#pragma once

#include "common/UFuncoesSQL.h"
#include "db/Gravacao.h"
#include "db/UBD.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kivaro {

// The statements of one file import on the calling thread's connection. The
// values are stored by the builders' own storing rules (gravacao::valor: the
// text "NULL" of a text column in upper case on insert, in any case on update)
// and the statements run through the connection's prepared-statement cache:
// an import runs the same few statements hundreds of thousands of times. What
// is kept here is only what is the import's own: its messages and the key
// generators it draws from inside its transaction.
class ComandosImportacao;

// An INSERT or UPDATE of fixed columns of one table, prepared once per file and
// kept by the caller's number for it: a row binds its values straight to the
// statement by the storing rules of each column's kind (no QVariant, no
// look-up of the statement). Errors show the import's boxes, as inserir and
// atualizar do, and are raised.
//
// An insert may write its rows several to a statement ("INSERT … VALUES
// (…), (…), …"): SQLite then opens the table and its indexes once for all
// of them, which halves the cost of a short row. The rows are written in
// the order given, as the same number of single inserts would write them;
// until a statement's worth of them is there, they are held (see
// ComandosImportacao::descarregar).
class EscritaImportacao {
public:
    // Column `i` (from 0) of the columns given at its creation.
    void texto(int i, QStringView v);
    void valor(int i, const QVariant& v);
    void inteiro(int i, qint64 v);
    // Key column `j` (from 0) of an update, bound as it is.
    void chave(int j, const QVariant& v);
    void chaveTexto(int j, QStringView v);
    // The row is complete: written now, or held with the others.
    void executar();

private:
    friend class ComandosImportacao;
    // Runs `f`; an error shows the import's box and is raised again.
    template <class F>
    void protegido(F f);
    // Column `i` of the row being given, as the rules made it.
    void guardar(int i, const gravacao::Gravavel& g);
    // Writes the rows held, one single insert each.
    void descarregar();
    void limparLinha(int linha);
    void recomecar();
    // Starts the rows held again as it goes: when a statement of them has
    // run, or failed (an error ends the import, but leaves nothing half-held).
    struct Recomeco {
        EscritaImportacao& e;
        ~Recomeco() { e.recomecar(); }
    };
    std::unique_ptr<ComandoPreparado> cmd_;
    TiposCampos tipos_;
    gravacao::Nulo nulo_ = gravacao::Nulo::SoMaiusculo;
    bool atualizar_ = false;
    gravacao::Gravavel g_;
    // Several rows to a statement (linhas_ > 1): the values of the rows held,
    // row after row, their texts' UTF-8 in bytes_; cmd_ takes linhas_ rows,
    // umaLinha_ one.
    struct Guardado {
        gravacao::Gravavel::Forma forma = gravacao::Gravavel::Nulo;
        qint64 inteiro = 0;
        double real = 0;
        size_t inicio = 0, tamanho = 0;
    };
    int linhas_ = 1;
    int linha_ = 0;
    std::vector<Guardado> guardados_;
    std::string bytes_;
    std::unique_ptr<ComandoPreparado> umaLinha_;
    void vincularGuardados(ComandoPreparado& cmd, int linha, int parametro);
};

class ComandosImportacao {
public:
    ComandosImportacao();
    ~ComandosImportacao();
    ComandosImportacao(const ComandosImportacao&) = delete;
    ComandosImportacao& operator=(const ComandosImportacao&) = delete;

    // INSERT of one row. Errors: box "Erro:  " + message, then raised.
    void inserir(const QString& sTabela, const QStringList& campos, const QVariantList& valores,
                 const TiposCampos& tipos);
    // UPDATE of the rows whose key columns equal the key values. Errors: box
    // "Erro ao atualizar tabela", then raised.
    void atualizar(const QString& sTabela, const QStringList& campos, const QVariantList& valores,
                   const TiposCampos& tipos, const QStringList& chaves, const QVariantList& valoresChave);
    // DELETE with our own condition and bound values. Errors: box "Erro ao deletar", then raised.
    void excluir(const QString& sTabela, const QString& sCondicao, const QVariantList& valores);
    // First column of the first row of a SELECT with bound values (null when none).
    QVariant valor(const QString& sSql, const QVariantList& valores);
    // Any other statement.
    void executar(const QString& sSql, const QVariantList& valores = {});

    // The next number of a generator of CAD0000, as AutoIncrement hands it
    // out; the numbers are kept here and written by gravarGeradores (inside
    // the import's transaction, which holds the write lock, so no other
    // connection can draw from the generator meanwhile).
    int autoIncrement(const QString& sGerador);
    void gravarGeradores();

    // Working tables only: from here on, marco() commits the transaction
    // `td` and starts the next one once it holds at least `iLinhas` calls and
    // has lasted at least `iMs` milliseconds (`depois` runs in between, with
    // no write lock held). Each commit writes the pages the transaction
    // touched and may checkpoint the log, so a few short ones a second keep
    // both the lock's holds and the writing cheap.
    void confirmarEmLotes(TTransactionDesc* td, int iLinhas, int iMs, std::function<void()> depois) {
        td_ = td;
        lote_ = iLinhas;
        msLote_ = iMs;
        depois_ = std::move(depois);
        inicioLote_.start();
    }
    void marco();

    // The statement kept under the caller's number `n` (small numbers of the
    // caller's own), prepared at its first use in this file with the columns
    // given then; a later call with the same number gives it back as it is.
    // With `substituir`, a row of the same unique key is replaced (INSERT OR
    // REPLACE). With `linhasPorComando` > 1, rows are written that many to a
    // statement: the rows held meanwhile are written by descarregar(), which
    // every other statement of this object runs first, as does marco(); a
    // statement of the caller's own (consulta) that reads or changes the
    // table must be preceded by it.
    EscritaImportacao& insercao(int n, const QString& sTabela, const QStringList& campos, const TiposCampos& tipos,
                                bool substituir = false, int linhasPorComando = 1);
    // Writes the rows held by the inserts of several rows to a statement.
    void descarregar();
    EscritaImportacao& atualizacao(int n, const QString& sTabela, const QStringList& campos, const TiposCampos& tipos,
                                   const QStringList& chaves);
    // A look-up or other statement kept the same way, bound by the caller.
    ComandoPreparado& consulta(int n, const QString& sSql);

    // The page cache of an import (negative: in KiB, as SQLite takes it).
    static constexpr int kCacheImportacaoKB = -32768;

    // A value converted as its kind says; throws ErroBanco for a bad number.
    static QVariant converter(const QVariant& v, TDataType tipo, bool bNullQualquerCaixa);

private:
    // The statement of an insert or update of these columns, prepared the
    // first time (an import runs a handful of them over and over).
    ComandoPreparado& comando(bool bAtualizar, const QString& sTabela, const QStringList& campos,
                              const QStringList& chaves);
    struct Comando {
        bool atualizar;
        QString tabela;
        QStringList campos;
        QStringList chaves;
        std::unique_ptr<ComandoPreparado> cmd;
    };
    std::vector<Comando> comandos_;
    std::vector<std::unique_ptr<EscritaImportacao>> escritas_;
    std::vector<EscritaImportacao*> emLotes_;  // those that may hold rows
    std::unique_ptr<EscritaImportacao>& escrita(int n);  // the slot of number n
    std::vector<std::unique_ptr<ComandoPreparado>> consultas_;
    gravacao::Gravavel g_;
    int cacheAnterior_ = 0;
    // The text of the statement being run (excluir).
    QString sql_;
    QHash<QString, int> geradores_;
    TTransactionDesc* td_ = nullptr;
    int lote_ = 0;
    int msLote_ = 0;
    int feitas_ = 0;
    QElapsedTimer inicioLote_;
    std::function<void()> depois_;
};

} // namespace kivaro
