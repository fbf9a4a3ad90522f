#include "sync/ComandosImportacao.h"

#include "db/UBD.h"
#include "platform/dialogs/Dialogs.h"

#include <QDate>
#include <QDateTime>

namespace kivaro {

ComandosImportacao::ComandosImportacao() {
    // A file writes a few hundred thousand rows into tables and their
    // indexes: with the default cache of 2 MB its pages would be written out
    // and read back many times over. The cache grows only as the file needs
    // it, up to this size, and goes back with the file.
    cacheAnterior_ = valorUnico(QStringLiteral("PRAGMA main.cache_size")).toInt();
    executarSQL(QStringLiteral("PRAGMA main.cache_size = %1").arg(kCacheImportacaoKB));
}

ComandosImportacao::~ComandosImportacao() {
    try {
        executarSQL(QStringLiteral("PRAGMA main.cache_size = %1").arg(cacheAnterior_));
    } catch (const std::exception&) {
        // The connection is gone: nothing to give back.
    }
}

QVariant ComandosImportacao::converter(const QVariant& v, TDataType tipo, bool bNullQualquerCaixa) {
    return gravacao::valor(v, tipo, bNullQualquerCaixa ? gravacao::Nulo::QualquerCaixa : gravacao::Nulo::SoMaiusculo);
}

namespace {

// One value bound by the storing rules of its kind: a text straight from its
// characters, anything else through gravacao::valor.
void vincularComRegras(ComandoPreparado& cmd, int i, const QVariant& v, TDataType tipo, gravacao::Nulo nulo,
                       gravacao::Gravavel& g) {
    if (v.typeId() == QMetaType::QString) {
        gravacao::deTexto(*static_cast<const QString*>(v.constData()), tipo, nulo, g);
        cmd.vincular(i, g);
    } else {
        cmd.vincular(i, gravacao::valor(v, tipo, nulo));
    }
}

QString textoInsercao(const QString& sTabela, const QStringList& campos, bool substituir = false) {
    QString sql = (substituir ? QStringLiteral(" INSERT OR REPLACE INTO ") : QStringLiteral(" INSERT INTO ")) + sTabela +
                  QStringLiteral(" ( ") + campos.join(QStringLiteral(" , ")) + QStringLiteral(" ) VALUES ( ");
    for (qsizetype i = 0; i < campos.size(); ++i) sql += i == 0 ? u"?" : u" , ?";
    return sql + QStringLiteral(" ) ");
}

QString textoAtualizacao(const QString& sTabela, const QStringList& campos, const QStringList& chaves) {
    QString sql = QStringLiteral(" UPDATE ") + sTabela + QStringLiteral(" SET ");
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
    return sql;
}

} // namespace

template <class F>
void EscritaImportacao::protegido(F f) {
    try {
        f();
    } catch (const std::exception& e) {
        MensagemErro(atualizar_ ? QStringLiteral("Erro ao atualizar tabela") : QStringLiteral("Erro:  ") + mensagemDe(e));
        throw;
    }
}

void EscritaImportacao::texto(int i, QStringView v) {
    protegido([&] {
        gravacao::deTexto(v, tipos_[static_cast<size_t>(i)], nulo_, g_);
        cmd_->vincular(i + 1, g_);
    });
}

void EscritaImportacao::valor(int i, const QVariant& v) {
    protegido([&] { vincularComRegras(*cmd_, i + 1, v, tipos_[static_cast<size_t>(i)], nulo_, g_); });
}

void EscritaImportacao::inteiro(int i, qint64 v) {
    // An integer is stored as itself by every kind but text, which stores its digits.
    const TDataType tipo = tipos_[static_cast<size_t>(i)];
    protegido([&] {
        if (tipo == tpNumeric) cmd_->vincularInteiro(i + 1, v);
        else vincularComRegras(*cmd_, i + 1, QVariant(static_cast<qlonglong>(v)), tipo, nulo_, g_);
    });
}

void EscritaImportacao::chave(int j, const QVariant& v) {
    protegido([&] { cmd_->vincular(static_cast<int>(tipos_.size()) + j + 1, v); });
}

void EscritaImportacao::chaveTexto(int j, QStringView v) {
    protegido([&] { cmd_->vincularTexto(static_cast<int>(tipos_.size()) + j + 1, v); });
}

void EscritaImportacao::executar() {
    protegido([&] { cmd_->executar(); });
}

std::unique_ptr<EscritaImportacao>& ComandosImportacao::escrita(int n) {
    if (escritas_.size() <= static_cast<size_t>(n)) escritas_.resize(static_cast<size_t>(n) + 1);
    return escritas_[static_cast<size_t>(n)];
}

EscritaImportacao& ComandosImportacao::insercao(int n, const QString& sTabela, const QStringList& campos,
                                                const TiposCampos& tipos, bool substituir) {
    auto& e = escrita(n);
    if (!e) {
        e = std::make_unique<EscritaImportacao>();
        e->cmd_ = std::make_unique<ComandoPreparado>(textoInsercao(sTabela, campos, substituir));
        e->tipos_ = tipos;
    }
    return *e;
}

EscritaImportacao& ComandosImportacao::atualizacao(int n, const QString& sTabela, const QStringList& campos,
                                                   const TiposCampos& tipos, const QStringList& chaves) {
    auto& e = escrita(n);
    if (!e) {
        e = std::make_unique<EscritaImportacao>();
        e->cmd_ = std::make_unique<ComandoPreparado>(textoAtualizacao(sTabela, campos, chaves));
        e->tipos_ = tipos;
        e->nulo_ = gravacao::Nulo::QualquerCaixa;
        e->atualizar_ = true;
    }
    return *e;
}

ComandoPreparado& ComandosImportacao::consulta(int n, const QString& sSql) {
    if (consultas_.size() <= static_cast<size_t>(n)) consultas_.resize(static_cast<size_t>(n) + 1);
    auto& c = consultas_[static_cast<size_t>(n)];
    if (!c) c = std::make_unique<ComandoPreparado>(sSql);
    return *c;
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
    const QString sql = bAtualizar ? textoAtualizacao(sTabela, campos, chaves) : textoInsercao(sTabela, campos);
    comandos_.push_back({bAtualizar, sTabela, campos, chaves, std::make_unique<ComandoPreparado>(sql)});
    return *comandos_.back().cmd;
}

void ComandosImportacao::inserir(const QString& sTabela, const QStringList& campos, const QVariantList& valores,
                                 const TiposCampos& tipos) {
    try {
        if (campos.size() != valores.size() || campos.size() != static_cast<qsizetype>(tipos.size()))
            throw ErroBanco(QStringLiteral("Listas de campos, valores e tipos de tamanhos diferentes"));
        ComandoPreparado& cmd = comando(false, sTabela, campos, {});
        for (qsizetype i = 0; i < campos.size(); ++i)
            vincularComRegras(cmd, static_cast<int>(i) + 1, valores[i], tipos[static_cast<size_t>(i)],
                              gravacao::Nulo::SoMaiusculo, g_);
        cmd.executar();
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
        for (qsizetype i = 0; i < campos.size(); ++i)
            vincularComRegras(cmd, static_cast<int>(i) + 1, valores[i], tipos[static_cast<size_t>(i)],
                              gravacao::Nulo::QualquerCaixa, g_);
        for (qsizetype j = 0; j < valoresChave.size(); ++j)
            cmd.vincular(static_cast<int>(campos.size() + j) + 1, valoresChave[j]);
        cmd.executar();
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
