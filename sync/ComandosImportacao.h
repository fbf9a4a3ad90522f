#pragma once

#include "common/UFuncoesSQL.h"
#include "db/UBD.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace kivaro {

// The statements of one file import on the calling thread's connection. The
// values are stored by the builders' own storing rules (gravacao::valor: the
// text "NULL" of a text column in upper case on insert, in any case on update)
// and the statements run through the connection's prepared-statement cache:
// an import runs the same few statements hundreds of thousands of times. What
// is kept here is only what is the import's own: its messages and the key
// generators it draws from inside its transaction.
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
    // `td` and starts the next one every `iLinhas` calls (`depois` runs in
    // between, with no write lock held).
    void confirmarEmLotes(TTransactionDesc* td, int iLinhas, std::function<void()> depois) {
        td_ = td;
        lote_ = iLinhas;
        depois_ = std::move(depois);
    }
    void marco();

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
    QVariantList valores_;  // kept from call to call
    // The text of the statement being run (excluir).
    QString sql_;
    QHash<QString, int> geradores_;
    TTransactionDesc* td_ = nullptr;
    int lote_ = 0;
    int feitas_ = 0;
    std::function<void()> depois_;
};

} // namespace kivaro
