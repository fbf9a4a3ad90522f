/*
 * Runs the statements of one file import on the current connection, keeping prepared statements by
 * the caller's number or by table and columns. ComandosImportacao raises the page cache for its
 * lifetime and hands out EscritaImportacao objects. Each of these binds a row's columns by the
 * storing rule of the column's kind and runs it; a multi-row insert instead stores the values in
 * guardados_ and bytes_ until a full statement's worth is there. Every other statement first calls
 * descarregar, so held rows are written before it and in their order. marco commits in batches,
 * and autoIncrement keeps generator numbers until gravarGeradores writes them.
 */
#include "sync/ComandosImportacao.h"

#include "db/UBD.h"
#include "platform/dialogs/Dialogs.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>

namespace kivaro {

ComandosImportacao::ComandosImportacao() {
    // A file writes a few hundred thousand rows into tables and their
    // indexes: with the default cache of 2 MB its pages would be written out
    // and read back many times over. The cache grows only as the file needs
    // it, up to this size, and goes back with the file.
    cacheAnterior_ = valorUnico(QStringLiteral("PRAGMA main.cache_size")).toInt();
    // A negative size is taken by SQLite in KiB, so -32768 sets a limit of 32 MiB.
    executarSQL(QStringLiteral("PRAGMA main.cache_size = %1").arg(kCacheImportacaoKB));
}

ComandosImportacao::~ComandosImportacao() {
    // The error is swallowed because an exception leaving a destructor during stack unwinding
    // would terminate the program.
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
    // A string is read in place from the variant into the caller's scratch Gravavel, which is
    // reused from row to row.
    if (v.typeId() == QMetaType::QString) {
        gravacao::deTexto(*static_cast<const QString*>(v.constData()), tipo, nulo, g);
        cmd.vincular(i, g);
    } else {
        cmd.vincular(i, gravacao::valor(v, tipo, nulo));
    }
}

// Placeholders are numbered row after row. With campos A, B and linhas 2 the text is INSERT INTO T
// ( A , B ) VALUES ( ? , ? ) , ( ? , ? ), so row r, column c is parameter r*2+c+1, which is how
// vincularGuardados binds them.
QString textoInsercao(const QString& sTabela, const QStringList& campos, bool substituir = false, int linhas = 1) {
    QString sql = (substituir ? QStringLiteral(" INSERT OR REPLACE INTO ") : QStringLiteral(" INSERT INTO ")) + sTabela +
                  QStringLiteral(" ( ") + campos.join(QStringLiteral(" , ")) + QStringLiteral(" ) VALUES ");
    for (int r = 0; r < linhas; ++r) {
        sql += r == 0 ? u"( " : u" , ( ";
        for (qsizetype i = 0; i < campos.size(); ++i) sql += i == 0 ? u"?" : u" , ?";
        sql += u" )";
    }
    return sql + u' ';
}

// The most parameters a statement takes in every SQLite build.
constexpr int kParametrosPorComando = 999;

// Key placeholders follow all SET placeholders: campos A, B with chaves K gives SET A = ? , B = ?
// WHERE K = ?, so K is parameter 3. With no keys there is no WHERE clause and every row is
// updated.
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
        // An update shows the fixed text alone; anything else shows "Erro:  " followed by the
        // message. The bare throw raises the same exception again with its type kept.
        MensagemErro(atualizar_ ? QStringLiteral("Erro ao atualizar tabela") : QStringLiteral("Erro:  ") + mensagemDe(e));
        throw;
    }
}

void EscritaImportacao::texto(int i, QStringView v) {
    protegido([&] {
        // Parameters count from 1 and columns from 0. With several rows to a statement, the value
        // is stored for the row being given instead of bound.
        gravacao::deTexto(v, tipos_[static_cast<size_t>(i)], nulo_, g_);
        if (linhas_ > 1) guardar(i, g_);
        else cmd_->vincular(i + 1, g_);
    });
}

void EscritaImportacao::valor(int i, const QVariant& v) {
    const TDataType tipo = tipos_[static_cast<size_t>(i)];
    if (linhas_ == 1) {
        protegido([&] { vincularComRegras(*cmd_, i + 1, v, tipo, nulo_, g_); });
        return;
    }
    // Held rows keep no QVariant. A text goes through texto; anything else is converted by the
    // rules and then sorted into a null, text, real or integer form that guardar can store.
    if (v.typeId() == QMetaType::QString) {
        texto(i, *static_cast<const QString*>(v.constData()));
        return;
    }
    protegido([&] {
        const QVariant w = gravacao::valor(v, tipo, nulo_);
        gravacao::Gravavel g;
        if (w.isNull()) {
            g.forma = gravacao::Gravavel::Nulo;
        } else if (w.typeId() == QMetaType::QString) {
            g.forma = gravacao::Gravavel::Texto;
            g.proprio = w.toString();
            g.texto = g.proprio;
        } else if (w.typeId() == QMetaType::Double || w.typeId() == QMetaType::Float) {
            g.forma = gravacao::Gravavel::Real;
            g.real = w.toDouble();
        } else {
            bool ok = false;
            g.forma = gravacao::Gravavel::Inteiro;
            g.inteiro = w.toLongLong(&ok);
            // A converted value that is neither null, text nor real, and does not read as an
            // integer, raises ErroBanco.
            if (!ok) throw ErroBanco(QStringLiteral("Valor sem forma gravável: ") + w.toString());
        }
        guardar(i, g);
    });
}

void EscritaImportacao::inteiro(int i, qint64 v) {
    // An integer is stored as itself by every kind but text, which stores its digits.
    const TDataType tipo = tipos_[static_cast<size_t>(i)];
    // Only tpNumeric columns bind the integer directly and skip conversion; every other kind is
    // routed through valor so that its own rule decides the stored form.
    if (tipo != tpNumeric) {
        valor(i, QVariant(static_cast<qlonglong>(v)));
        return;
    }
    protegido([&] {
        if (linhas_ == 1) {
            cmd_->vincularInteiro(i + 1, v);
            return;
        }
        gravacao::Gravavel g;
        g.forma = gravacao::Gravavel::Inteiro;
        g.inteiro = v;
        guardar(i, g);
    });
}

void EscritaImportacao::guardar(int i, const gravacao::Gravavel& g) {
    Guardado& d = guardados_[static_cast<size_t>(linha_) * tipos_.size() + static_cast<size_t>(i)];
    d.forma = g.forma;
    d.inteiro = g.inteiro;
    d.real = g.real;
    if (g.forma == gravacao::Gravavel::Texto) {
        // A text is stored as an offset and length into bytes_, not as a pointer, because
        // appending later texts may reallocate bytes_. Views are made only when binding.
        d.inicio = bytes_.size();
        acrescentarUtf8(bytes_, g.texto);
        d.tamanho = bytes_.size() - d.inicio;
    }
}

void EscritaImportacao::vincularGuardados(ComandoPreparado& cmd, int linha, int parametro) {
    const size_t colunas = tipos_.size();
    for (size_t c = 0; c < colunas; ++c) {
        const Guardado& d = guardados_[static_cast<size_t>(linha) * colunas + c];
        // parametro is this row's first placeholder, and the columns follow it in order.
        const int p = parametro + static_cast<int>(c);
        switch (d.forma) {
        case gravacao::Gravavel::Nulo: cmd.vincularNulo(p); break;
        case gravacao::Gravavel::Inteiro: cmd.vincularInteiro(p, d.inteiro); break;
        case gravacao::Gravavel::Real: cmd.vincularReal(p, d.real); break;
        case gravacao::Gravavel::Texto: cmd.vincularUtf8(p, std::string_view(bytes_).substr(d.inicio, d.tamanho)); break;
        }
    }
}

void EscritaImportacao::chave(int j, const QVariant& v) {
    protegido([&] { cmd_->vincular(static_cast<int>(tipos_.size()) + j + 1, v); });
}

void EscritaImportacao::chaveTexto(int j, QStringView v) {
    protegido([&] { cmd_->vincularTexto(static_cast<int>(tipos_.size()) + j + 1, v); });
}

void EscritaImportacao::limparLinha(int linha) {
    const auto l = guardados_.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(linha) * tipos_.size());
    std::fill(l, l + static_cast<std::ptrdiff_t>(tipos_.size()), Guardado{});
}

void EscritaImportacao::executar() {
    if (linhas_ == 1) {
        protegido([&] { cmd_->executar(); });
        return;
    }
    // A column the next row leaves unset is NULL, as in a statement of its own.
    if (++linha_ < linhas_) {
        limparLinha(linha_);
        return;
    }
    // When this scope ends, Recomeco's destructor resets linha_, bytes_ and row 0, whether the
    // statement ran or raised, so a failed batch is not bound again with the next rows.
    const Recomeco recomeco{*this};
    const int colunas = static_cast<int>(tipos_.size());
    protegido([&] {
        for (int r = 0; r < linhas_; ++r) vincularGuardados(*cmd_, r, r * colunas + 1);
        cmd_->executar();
    });
}

void EscritaImportacao::descarregar() {
    // There is nothing to write when the writer is single-row or no row is complete.
    if (linhas_ == 1 || linha_ == 0) return;
    const Recomeco recomeco{*this};
    protegido([&] {
        // Rows 0 to linha_-1 are complete and are written one by one, in order, through the
        // one-row statement. Values already given for row linha_, whose executar has not come, are
        // dropped by the restart.
        for (int r = 0; r < linha_; ++r) {
            vincularGuardados(*umaLinha_, r, 1);
            umaLinha_->executar();
        }
    });
}

void EscritaImportacao::recomecar() {
    linha_ = 0;
    bytes_.clear();
    limparLinha(0);
}

std::unique_ptr<EscritaImportacao>& ComandosImportacao::escrita(int n) {
    if (escritas_.size() <= static_cast<size_t>(n)) escritas_.resize(static_cast<size_t>(n) + 1);
    return escritas_[static_cast<size_t>(n)];
}

EscritaImportacao& ComandosImportacao::insercao(int n, const QString& sTabela, const QStringList& campos,
                                                const TiposCampos& tipos, bool substituir, int linhasPorComando) {
    // Only the first call for n builds the writer; later calls return it and ignore every other
    // argument.
    auto& e = escrita(n);
    if (!e) {
        e = std::make_unique<EscritaImportacao>();
        e->tipos_ = tipos;
        // Rows per statement are capped so that rows times columns stays within 999. For example,
        // 7 columns asking for 500 rows get 142, which is 994 parameters. The max with 1 avoids
        // dividing by zero when there are no columns.
        const int linhas =
            std::clamp(linhasPorComando, 1, kParametrosPorComando / std::max<int>(1, static_cast<int>(campos.size())));
        e->cmd_ = std::make_unique<ComandoPreparado>(textoInsercao(sTabela, campos, substituir, linhas));
        if (linhas > 1) {
            e->linhas_ = linhas;
            e->umaLinha_ = std::make_unique<ComandoPreparado>(textoInsercao(sTabela, campos, substituir));
            e->guardados_.resize(static_cast<size_t>(linhas) * tipos.size());
            // The pointer stays valid while escritas_ grows, because the writer lives on the heap
            // behind its unique_ptr.
            emLotes_.push_back(e.get());
        }
    }
    return *e;
}

void ComandosImportacao::descarregar() {
    for (EscritaImportacao* e : emLotes_) e->descarregar();
}

EscritaImportacao& ComandosImportacao::atualizacao(int n, const QString& sTabela, const QStringList& campos,
                                                   const TiposCampos& tipos, const QStringList& chaves) {
    auto& e = escrita(n);
    // An update writes each row at once because linhas_ stays 1, so it is never held and is not
    // listed in emLotes_.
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
    // The statement is prepared from sSql only on the first use of n; later calls return it
    // whatever text they pass.
    if (!c) c = std::make_unique<ComandoPreparado>(sSql);
    return *c;
}

ComandoPreparado& ComandosImportacao::comando(bool bAtualizar, const QString& sTabela, const QStringList& campos,
                                               const QStringList& chaves) {
    // Searches in order, matching kind, table, columns and keys. A hit moves one place toward the
    // front: a hit at 3 swaps with 2, and comandos_[2] is returned.
    for (size_t i = 0; i < comandos_.size(); ++i) {
        Comando& c = comandos_[i];
        if (c.atualizar != bAtualizar || c.tabela != sTabela || c.campos != campos || c.chaves != chaves) continue;
        // The last ones used are found first.
        if (i > 0) std::swap(comandos_[i], comandos_[i - 1]);
        return *comandos_[i > 0 ? i - 1 : 0].cmd;
    }
    const QString sql = bAtualizar ? textoAtualizacao(sTabela, campos, chaves) : textoInsercao(sTabela, campos);
    // Each ComandoPreparado sits behind a unique_ptr, so swaps and growth of comandos_ leave
    // references returned earlier valid.
    comandos_.push_back({bAtualizar, sTabela, campos, chaves, std::make_unique<ComandoPreparado>(sql)});
    return *comandos_.back().cmd;
}

void ComandosImportacao::inserir(const QString& sTabela, const QStringList& campos, const QVariantList& valores,
                                 const TiposCampos& tipos) {
    // Held multi-row inserts are written first so that rows reach the tables in the order they
    // were given.
    descarregar();
    try {
        // The sizes are checked before any binding, so mismatched lists run nothing.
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
    descarregar();
    try {
        if (campos.size() != valores.size() || campos.size() != static_cast<qsizetype>(tipos.size()) ||
            chaves.size() != valoresChave.size())
            throw ErroBanco(QStringLiteral("Listas de campos e valores de tamanhos diferentes"));
        ComandoPreparado& cmd = comando(true, sTabela, campos, chaves);
        for (qsizetype i = 0; i < campos.size(); ++i)
            vincularComRegras(cmd, static_cast<int>(i) + 1, valores[i], tipos[static_cast<size_t>(i)],
                              gravacao::Nulo::QualquerCaixa, g_);
        // Key values follow the columns and are bound as given, without the storing rules.
        for (qsizetype j = 0; j < valoresChave.size(); ++j)
            cmd.vincular(static_cast<int>(campos.size() + j) + 1, valoresChave[j]);
        cmd.executar();
    } catch (const std::exception&) {
        MensagemErro(QStringLiteral("Erro ao atualizar tabela"));
        throw;
    }
}

void ComandosImportacao::excluir(const QString& sTabela, const QString& sCondicao, const QVariantList& valores) {
    descarregar();
    try {
        // The text is built in the member sql_, whose capacity resize(0) keeps between calls. The
        // condition is inserted as it stands, and only its values are bound.
        QString& sql = sql_;
        sql.resize(0);
        sql += u" DELETE FROM ";
        sql += sTabela;
        sql += u" WHERE       ";
        sql += sCondicao;
        executarPreparado(sql, valores);
    } catch (const std::exception&) {
        MensagemErro(QStringLiteral("Erro ao deletar"));
        throw;
    }
}

QVariant ComandosImportacao::valor(const QString& sSql, const QVariantList& valores) {
    descarregar();
    return valorUnico(sSql, valores);
}

void ComandosImportacao::executar(const QString& sSql, const QVariantList& valores) {
    // As in valor, held rows are written first so the statement sees them.
    descarregar();
    executarPreparado(sSql, valores);
}

void ComandosImportacao::marco() {
    // Returns unless batching is on, this call brings feitas_ to lote_, and, when a time limit is
    // set, more than msLote_ ms have passed. Example with lote_ 1000 and msLote_ 200: the
    // thousandth call at 150 ms does not commit; feitas_ keeps counting, and the first call after
    // 200 ms does commit.
    if (!td_ || ++feitas_ < lote_ || (msLote_ > 0 && !inicioLote_.hasExpired(msLote_))) return;
    feitas_ = 0;
    // Held rows are written inside the transaction about to be committed.
    descarregar();
    if (!CommitTransacao(*td_)) throw ErroBanco(QStringLiteral("Falha ao confirmar a transação"));
    if (depois_) depois_();
    cederEscrita();
    IniciaTransacao(*td_, 1);
    // The clock restarts with the new transaction, just as feitas_ was reset.
    inicioLote_.start();
}

int ComandosImportacao::autoIncrement(const QString& sGerador) {
    auto it = geradores_.find(sGerador);
    if (it == geradores_.end()) {
        // On first use the stored value is read; a missing row or a null value gives 0.
        const QVariant v = valor(QStringLiteral("SELECT COALESCE(VALOR, 0) FROM CAD0000 WHERE CODIGO = ?"), {sGerador});
        it = geradores_.insert(sGerador, v.isNull() ? 0 : v.toInt());
    }
    *it = *it > 0 ? *it + 1 : 1;
    return *it;
}

void ComandosImportacao::gravarGeradores() {
    // Each generator's last number handed out is written, inserted or updated. The map is then
    // emptied, so the next autoIncrement reads the table again.
    for (auto it = geradores_.cbegin(); it != geradores_.cend(); ++it)
        executar(QStringLiteral("INSERT INTO CAD0000 (CODIGO, VALOR) VALUES (?, ?) "
                                "ON CONFLICT (CODIGO) DO UPDATE SET VALOR = excluded.VALOR"),
                 {it.key(), it.value()});
    geradores_.clear();
}

} // namespace kivaro
