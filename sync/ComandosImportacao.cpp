#include "sync/ComandosImportacao.h"

#include "db/UBD.h"
#include "platform/dialogs/Dialogs.h"

#include <QDate>
#include <QDateTime>

namespace kivaro {

ComandosImportacao::ComandosImportacao() = default;
ComandosImportacao::~ComandosImportacao() = default;

QVariant ComandosImportacao::converter(const QVariant& v, TDataType tipo, bool bNullQualquerCaixa) {
    return gravacao::valor(v, tipo, bNullQualquerCaixa ? gravacao::Nulo::QualquerCaixa : gravacao::Nulo::SoMaiusculo);
}

ComandoPreparado& ComandosImportacao::comando(bool bAtualizar, const QString& sTabela, const QStringList& campos,
                                               const QStringList& chaves) {
    for (size_t i = 0; i < comandos_.size(); ++i) {
        Comando& c = comandos_[i];
        if (c.atualizar != bAtualizar || c.tabela != sTabela || c.campos != campos || c.chaves != chaves) continue;
        // The last ones used are found first.
        if (i > 0) std::swap(comandos_[i], comandos_[i - 1]);
        return *comandos_[i > 0 ? i - 1 : 0].cmd;
    }
    QString sql;
    if (!bAtualizar) {
        sql += u" INSERT INTO ";
        sql += sTabela;
        sql += u" ( ";
        sql += campos.join(QStringLiteral(" , "));
        sql += u" ) VALUES ( ";
        for (qsizetype i = 0; i < campos.size(); ++i) sql += i == 0 ? u"?" : u" , ?";
        sql += u" ) ";
    } else {
        sql += u" UPDATE ";
        sql += sTabela;
        sql += u" SET ";
        for (qsizetype i = 0; i < campos.size(); ++i) {
            if (i > 0) sql += u" , ";
            sql += campos[i];
            sql += u" = ?";
        }
        for (qsizetype j = 0; j < chaves.size(); ++j) {
            sql += j == 0 ? u" WHERE " : u" AND ";
            sql += chaves[j];
            sql += u" = ?";
        }
    }
    comandos_.push_back({bAtualizar, sTabela, campos, chaves, std::make_unique<ComandoPreparado>(sql)});
    return *comandos_.back().cmd;
}

void ComandosImportacao::inserir(const QString& sTabela, const QStringList& campos, const QVariantList& valores,
                                 const TiposCampos& tipos) {
    try {
        if (campos.size() != valores.size() || campos.size() != static_cast<qsizetype>(tipos.size()))
            throw ErroBanco(QStringLiteral("Listas de campos, valores e tipos de tamanhos diferentes"));
        ComandoPreparado& cmd = comando(false, sTabela, campos, {});
        valores_.clear();
        for (qsizetype i = 0; i < campos.size(); ++i)
            valores_.append(converter(valores[i], tipos[static_cast<size_t>(i)], false));
        cmd.executar(valores_);
    } catch (const std::exception& e) {
        MensagemErro(QStringLiteral("Erro:  ") + mensagemDe(e));
        throw;
    }
}

void ComandosImportacao::atualizar(const QString& sTabela, const QStringList& campos, const QVariantList& valores,
                                   const TiposCampos& tipos, const QStringList& chaves,
                                   const QVariantList& valoresChave) {
    try {
        if (campos.size() != valores.size() || campos.size() != static_cast<qsizetype>(tipos.size()) ||
            chaves.size() != valoresChave.size())
            throw ErroBanco(QStringLiteral("Listas de campos e valores de tamanhos diferentes"));
        ComandoPreparado& cmd = comando(true, sTabela, campos, chaves);
        valores_.clear();
        for (qsizetype i = 0; i < campos.size(); ++i)
            valores_.append(converter(valores[i], tipos[static_cast<size_t>(i)], true));
        valores_.append(valoresChave);
        cmd.executar(valores_);
    } catch (const std::exception&) {
        MensagemErro(QStringLiteral("Erro ao atualizar tabela"));
        throw;
    }
}

void ComandosImportacao::excluir(const QString& sTabela, const QString& sCondicao, const QVariantList& valores) {
    try {
        QString& sql = sql_;
        sql.resize(0);
        sql += u" DELETE FROM ";
        sql += sTabela;
        sql += u" WHERE       ";
        sql += sCondicao;
        executar(sql, valores);
    } catch (const std::exception&) {
        MensagemErro(QStringLiteral("Erro ao deletar"));
        throw;
    }
}

QVariant ComandosImportacao::valor(const QString& sSql, const QVariantList& valores) {
    return valorUnico(sSql, valores);
}

void ComandosImportacao::executar(const QString& sSql, const QVariantList& valores) {
    executarPreparado(sSql, valores);
}

void ComandosImportacao::marco() {
    if (!td_ || ++feitas_ < lote_) return;
    feitas_ = 0;
    if (!CommitTransacao(*td_)) throw ErroBanco(QStringLiteral("Falha ao confirmar a transação"));
    if (depois_) depois_();
    cederEscrita();
    IniciaTransacao(*td_, 1);
}

int ComandosImportacao::autoIncrement(const QString& sGerador) {
    auto it = geradores_.find(sGerador);
    if (it == geradores_.end()) {
        const QVariant v = valor(QStringLiteral("SELECT COALESCE(VALOR, 0) FROM CAD0000 WHERE CODIGO = ?"), {sGerador});
        it = geradores_.insert(sGerador, v.isNull() ? 0 : v.toInt());
    }
    *it = *it > 0 ? *it + 1 : 1;
    return *it;
}

void ComandosImportacao::gravarGeradores() {
    for (auto it = geradores_.cbegin(); it != geradores_.cend(); ++it)
        executar(QStringLiteral("INSERT INTO CAD0000 (CODIGO, VALOR) VALUES (?, ?) "
                                "ON CONFLICT (CODIGO) DO UPDATE SET VALOR = excluded.VALOR"),
                 {it.key(), it.value()});
    geradores_.clear();
}

} // namespace kivaro
