// The import of the download files: one file per table, each in one
// transaction, each record upserted by its CadastraAtualiza routine.
#include "sync/ComandosImportacao.h"
#include "sync/TabelasTrabalho.h"
#include "sync/UDMSincronizar.h"

#include "common/UFuncoes.h"
#include "db/Gravacao.h"
#include "db/UBD.h"
#include "platform/dialogs/Dialogs.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace kivaro {

namespace {

const QString NULO = QStringLiteral("NULL");

bool branco(QStringView s) { return s.trimmed().isEmpty(); }
// Blanks or the files' word for no value.
bool semValor(const QString& s) {
    return branco(s) || s.trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0;
}
// What StringXML puts in place of a character it replaces; nullptr for any other.
const char16_t* trocaDe(char16_t c) {
    switch (c) {
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    case u'"': return u"&quot;";
    case u'\'': return u"&apos;";
    case u',': case u'\u00BA': case u'\u00A8': case u'\u00AA': return u".";
    case u'{': case u'[': return u"(";
    case u'}': case u']': return u")";
    case u'`': case u'\u00B4': case u'\u00E6': case u'\u00C6': case u'\u00F8': case u'\u00A3': case u'\u00D8':
    case u'\u0192': case u'\u00BF': case u'\u00AE': case u'\u00BD': case u'\u00BC': case u'\u00DF': case u'\u00B5':
    case u'\u00FE': case u'\u00FD': case u'\u00DD': return u" ";
    default: return nullptr;
    }
}
// A character StringXML replaces.
bool trocadoLento(char16_t c) { return trocaDe(c) != nullptr; }
// The same, by a table for the first 256 characters (every text of a file
// goes through it).
bool trocado(char16_t c) {
    static const auto tabela = [] {
        std::array<bool, 256> t{};
        for (char16_t i = 0; i < 256; ++i) t[i] = trocadoLento(i);
        return t;
    }();
    return c < 256 ? tabela[c] : trocadoLento(c);
}
// StringXML(s, 0). Most texts hold none of the characters it replaces; those
// are given back as they are. The others are written in one pass instead of
// its thirty: its replacements are of single characters, and none of them
// holds a character replaced after it, so each character maps on its own.
QString limpo(const QString& s) {
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && !trocado(s[i].unicode())) ++i;
    if (i == n) return branco(s) ? NULO : s;
    QString r;
    r.reserve(n + 16);
    r.append(s.constData(), i);
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (const char16_t* t = trocado(c) ? trocaDe(c) : nullptr) r.append(QStringView(t));
        else r.append(QChar(c));
    }
    return branco(r) ? NULO : r;
}
// TiraMask(s) ("." "-" "/" removed) in one pass; a text without them is
// given back as it is.
QString semMascara(const QString& s) {
    auto mascara = [](QChar c) { return c == u'.' || c == u'-' || c == u'/'; };
    if (std::none_of(s.cbegin(), s.cend(), mascara)) return s;
    QString r;
    r.reserve(s.size());
    for (QChar c : s)
        if (!mascara(c)) r.append(c);
    return r;
}
// FloatNullXML(s); a text without a comma is given back as it is.
QString numero(const QString& s) {
    if (!s.isEmpty() && !s.contains(QLatin1Char(','))) return s;
    return FloatNullXML(s);
}
// The same bound to a column of a kept statement, without a copy of the text.
void numero(EscritaImportacao& e, int i, const QString& s) {
    if (!s.isEmpty() && !s.contains(QLatin1Char(','))) e.texto(i, s);
    else e.texto(i, FloatNullXML(s));
}
// A text as UTF-8 bytes, as a statement is given it, written into `buf`.
std::string_view utf8(QStringView s, std::string& buf) {
    buf.clear();
    acrescentarUtf8(buf, s);
    return buf;
}
// A product's codes in a catalogue table (its colours or its sizes) as the
// database stores them, sorted; empty until read.
using CodigosDoProduto = std::optional<std::vector<std::string>>;
// Whether `codigo` is one of the product's codes: they are read at the first
// question by the file's statement number `consulta` (`sql`, bound to
// `produto` as it is given), and a code is one of them exactly when the table
// holds the same bytes, as the column compares a bound text with its texts.
template <class Produto>
bool entreOsCodigos(CodigosDoProduto& codigos, ComandosImportacao& c, int consulta, const QString& sql,
                    const Produto& produto, QStringView codigo, std::string& buf) {
    if (!codigos) {
        ComandoPreparado& q = c.consulta(consulta, sql);
        if constexpr (std::is_same_v<Produto, QVariant>) q.vincular(1, produto);
        else q.vincularTexto(1, produto);
        codigos = q.textos();
        std::sort(codigos->begin(), codigos->end());
    }
    return std::binary_search(codigos->begin(), codigos->end(), utf8(codigo, buf));
}
// A code inserted for the product since its codes were read.
void incluirCodigo(CodigosDoProduto& codigos, QStringView codigo, std::string& buf) {
    const std::string_view u = utf8(codigo, buf);
    codigos->insert(std::lower_bound(codigos->begin(), codigos->end(), u), std::string(u));
}
// The texts of a record's first children of the given names (a null text for
// a name it lacks, as NoXML::valor gives), found in one pass over its
// children. The fields of a file's records come in the same order every
// time: each child is compared first with the name after the last one found.
template <size_t N>
class Campos {
public:
    Campos(const NoXML& no, const std::array<QStringView, N>& nomes) {
        size_t achados = 0, proximo = 0;
        for (const NoXML& f : no.filhos) {
            size_t j = proximo < N && mesmoTexto(f.nome, nomes[proximo]) ? proximo : N;
            for (size_t k = 0; j == N && k < N; ++k)
                if (mesmoTexto(f.nome, nomes[k])) j = k;
            if (j == N || textos_[j]) continue;
            textos_[j] = &f.texto;
            proximo = j + 1;
            if (++achados == N) break;
        }
    }
    const QString& operator[](size_t j) const { return textos_[j] ? *textos_[j] : nenhum(); }
    bool tem(size_t j) const { return textos_[j] != nullptr; }

private:
    static const QString& nenhum() {
        static const QString s;
        return s;
    }
    std::array<const QString*, N> textos_{};
};
// A date; no date for an empty text, blanks or the files' "NULL".
QVariant data(const QString& s) {
    if (semValor(s)) return QVariant();
    const QDateTime d = DataXML(s);
    return d.isValid() ? QVariant(d) : QVariant();
}
// The same bound to a date column of a kept statement; a date written as the
// column stores it goes as it is.
void data(EscritaImportacao& e, int i, const QString& s) {
    if (gravacao::dataGravavel(s)) e.texto(i, s);
    else e.valor(i, data(s));
}
QString resultado(const QVariant& v) {
    const QString s = v.isNull() ? QString() : v.toString();
    return s.isEmpty() ? NULO : s;
}
// A whole number of a file; 0 when the text is not one.
qlonglong inteiro(const QString& s) {
    bool ok = false;
    const qlonglong n = s.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}
QString texto(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }
// A look-up kept by number: true when its first column holds a value (goes
// to `achado` when given).
bool buscar(ComandosImportacao& c, int n, const QString& sql, std::initializer_list<QVariant> valores,
            QVariant* achado = nullptr) {
    ComandoPreparado& q = c.consulta(n, sql);
    int i = 0;
    for (const QVariant& v : valores) q.vincular(++i, v);
    QVariant v;
    q.consultar(&v);
    if (achado) *achado = v;
    return !v.isNull();
}

// One run of a kept insert or update: the columns' values, then the keys.
void gravar(EscritaImportacao& e, std::initializer_list<QVariant> valores, std::initializer_list<QVariant> chaves = {}) {
    int i = 0;
    for (const QVariant& v : valores) e.valor(i++, v);
    int j = 0;
    for (const QVariant& v : chaves) e.chave(j++, v);
    e.executar();
}

// Price items written to one statement (the rest of a file's items, and
// those before an item's delete or a commit, one by one).
constexpr int kPrecosPorComando = 128;

// The statements a file keeps by number (ComandosImportacao::insercao, consulta).
enum Comando : int {
    kPrecoProduto,
    kPrecoCor,
    kPrecoTamanho,
    kPrecoExcluir,
    kPrecoInserir,
    kTabPrecoBusca,
    kClientePrazo,
    kClienteCnpj,
    kClienteInserir,
    kClienteAtualizar,
    kClienteExcluirFones,
    kClienteExcluirEnderecos,
    kClienteExcluirReceber,
    kClienteFone,
    kClienteEndereco,
    kClienteReceber,
    kProdutoBusca,
    kProdutoInserir,
    kHistoricoBusca,
    kHistoricoMaximo,
    kHistoricoInserir,
    kHistoricoAtualizar,
    kProdutoAtualizar,
    kProdutoCoresDesligar,
    kProdutoCorBusca,
    kProdutoCorInserir,
    kProdutoCorAtualizar,
    kProdutoTamBusca,
    kProdutoTamInserir,
    kProdutoTamAtualizar,
    kProdutoBarrasExcluir,
    kProdutoBarraBusca,
    kProdutoBarraInserir,
    kProdutoBarraAtualizar,
};


const TiposCampos S1{tpString};

} // namespace

// ---- One file ---------------------------------------------------------------

QString HashArquivo(const QString& sCaminho) {
    QFile f(sCaminho);
    if (!f.open(QIODevice::ReadOnly))
        throw Erro(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(sCaminho, f.errorString()));
    QCryptographicHash h(kHashArquivos);
    if (!h.addData(&f)) throw Erro(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(sCaminho, f.errorString()));
    return QString::fromLatin1(h.result().toHex());
}

void LimparRegistrosImportados(const QString& sPasta) {
    QSqlQuery q = executarSQL(QStringLiteral("SELECT NOME FROM ARQUIVOIMPORTADO"));
    QStringList sobras;
    while (q.next())
        if (localizarArquivo(sPasta, q.value(0).toString()).isEmpty()) sobras << q.value(0).toString();
    for (const QString& nome : sobras) executarSQL(QStringLiteral("DELETE FROM ARQUIVOIMPORTADO WHERE NOME = ?"), {nome});
}

void TDMSincronizar::progresso(int iPosicao) {
    if (iPosicao == maximo_ || iPosicao % passo_ == 0) emit progressoPosicao(iPosicao);
}

bool TDMSincronizar::importar(const QString& sArquivo, const QString& sElemento, const QString& sLinhaMemo,
                              bool bSoPrimeiro, const std::function<void()>& antes,
                              const std::function<void(LeitorXML&)>& registro, const QStringList& tabelasTrabalho) {
    const QString caminho = localizarArquivo(FsDiretorioDown, sArquivo);
    if (caminho.isEmpty()) return true;
    // The price tables' names go back to the tables themselves at the end.
    struct NomesPreco {
        TDMSincronizar* dm;
        ~NomesPreco() {
            dm->sTabelasPreco_ = QStringLiteral("CAD0028");
            dm->sPrecos_ = QStringLiteral("CAD0088");
        }
    } nomesPreco{this};
    bool trabalhoCriado = false;
    TTransactionDesc td;
    std::unique_ptr<ComandosImportacao> cmd;
    feitos_.clear();
    cidades_.clear();
    catalogoPreco_.clear();
    produtoPreco_ = QString();
    catalogoAtual_ = nullptr;
    prazosExistem_.clear();
    const QString prefixo = QLatin1Char(' ') + sArquivo + QStringLiteral(": ");
    const QString nomeRegistro = sArquivo.toUpper();
    QString hash;
    std::unique_ptr<LeitorXML> leitor;
    int permil = -1;  // the bar's position, in thousandths of the file's bytes
    try {
        if (QFile f(caminho); !f.open(QIODevice::ReadOnly))
            throw Erro(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(caminho, f.errorString()));
        // Committed by a run that ended before deleting it: not imported again.
        // (Only then is the file hashed beforehand; otherwise its hash is taken
        // as it is read.)
        if (valorUnico(QStringLiteral("SELECT COUNT(*) FROM ARQUIVOIMPORTADO WHERE NOME = ?"), {nomeRegistro}).toInt() > 0) {
            hash = HashArquivo(caminho);
            if (valorUnico(QStringLiteral("SELECT COUNT(*) FROM ARQUIVOIMPORTADO WHERE NOME = ? AND HASH = ?"),
                           {nomeRegistro, hash})
                    .toInt() > 0) {
                if (QFile::remove(caminho))
                    executarSQL(QStringLiteral("DELETE FROM ARQUIVOIMPORTADO WHERE NOME = ?"), {nomeRegistro});
                return true;
            }
        }
        // The file is checked and decoded on a thread of its own while its
        // records are written: a fault found in it ends the import as if it
        // had been found before (see below), and the rows written by then are
        // rolled back.
        try {
            // The bar's maximum is the number of records, counted from the
            // file's bytes before it is read; a file that cannot be counted
            // so (UTF-16) has the bar follow its bytes instead.
            const int qtde = ContarFilhosRaiz(caminho);
            leitor = std::make_unique<LeitorXML>(caminho, leituraArquivos);
            if (qtde < 0)
                leitor->aoAvancar([this, &permil](qint64 lidos, qint64 total) {
                    const int p = total > 0 ? static_cast<int>(std::min<qint64>(1000, lidos * 1000 / total)) : 1000;
                    if (p == permil || permil < 0) return;
                    permil = p;
                    emit progressoPosicao(p);
                });
            int pos = 0;
            // A file that rewrites large tables does so on working copies, in
            // short transactions; they take the tables' places at the commit.
            if (!tabelasTrabalho.isEmpty()) {
                trabalhoCriado = true;
                for (const QString& t : tabelasTrabalho) criarTabelaTrabalho(t, FiLinhasPorTransacao);
                if (tabelasTrabalho.contains(QStringLiteral("CAD0028")))
                    sTabelasPreco_ = nomeTabelaTrabalho(QStringLiteral("CAD0028"));
                if (tabelasTrabalho.contains(QStringLiteral("CAD0088"))) sPrecos_ = nomeTabelaTrabalho(QStringLiteral("CAD0088"));
            }
            IniciaTransacao(td, 1);
            cmd = std::make_unique<ComandosImportacao>();
            cmd_ = cmd.get();
            if (!tabelasTrabalho.isEmpty()) cmd->confirmarEmLotes(&td, FiLinhasPorTransacao, FiMsPorTransacao, aoConfirmarLote);
            bool achou = false;
            while (leitor->proximoFilho()) {
                if (!achou) {
                    if (leitor->nome() != sElemento) {
                        leitor->pular();
                        continue;
                    }
                    achou = true;
                    maximo_ = qtde >= 0 ? qtde : 1000;
                    passo_ = qtde >= 0 ? std::max(1, qtde / 200) : 1;
                    permil = 0;
                    emit progressoMaximo(maximo_);
                    emit progressoPosicao(0);
                    emit memo(sLinhaMemo);
                    if (antes) antes();
                } else if (bSoPrimeiro) {
                    leitor->pular();
                    continue;
                }
                registro(*leitor);
                if (qtde >= 0) progresso(++pos);
            }
            leitor->terminar();
            if (achou && qtde < 0 && permil != 1000) emit progressoPosicao(1000);
        } catch (const ErroArquivoXML& e) {
            FsMsgErro += prefixo + e.mensagem();
            Abort();
        } catch (...) {
            // The file is checked whole before its fault is told: a malformed
            // file reports its own fault, whatever its records did before.
            const QString erroXML = leitor ? leitor->erroDoArquivo() : QString();
            if (!erroXML.isEmpty()) {
                FsMsgErro += prefixo + erroXML;
                Abort();
            }
            throw;
        }
        if (hash.isEmpty()) hash = leitor->hash();
        leitor.reset();
        if (hash.isEmpty()) hash = HashArquivo(caminho);  // a reading told not to hash
        cmd->descarregar();
        cmd->gravarGeradores();
        cmd_ = nullptr;
        cmd.reset();  // its statements name the working tables
        for (const QString& t : tabelasTrabalho) trocarPelaTabelaTrabalho(t);
        trabalhoCriado = false;
        executarSQL(QStringLiteral("INSERT OR REPLACE INTO ARQUIVOIMPORTADO (NOME, HASH, DATA) VALUES (?, ?, ?)"),
                      {nomeRegistro, hash, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
        if (!CommitTransacao(td)) throw ErroBanco(QStringLiteral("Falha ao confirmar a transação"));
        if (QFile::remove(caminho)) {
            try {
                executarSQL(QStringLiteral("DELETE FROM ARQUIVOIMPORTADO WHERE NOME = ?"), {nomeRegistro});
            } catch (const std::exception&) {
                // Left for the start of the next run, which clears it.
            }
        }
        return true;
    } catch (const AbortSilencioso& e) {
        FsMsgErro += QLatin1Char(' ') + QString::fromLatin1(e.what());
    } catch (const std::exception& e) {
        FsMsgErro += prefixo + mensagemDe(e);
    }
    leitor.reset();
    cmd_ = nullptr;
    cmd.reset();
    RollbackTransacao(td);
    if (trabalhoCriado) {
        try {
            descartarTabelasTrabalho(tabelasTrabalho);
        } catch (const std::exception&) {
            // Left for the next run, which discards it before anything else.
        }
    }
    return false;
}

namespace {
// A routine that reads the record whole.
template <class F>
std::function<void(LeitorXML&)> inteira(F f) {
    return [f](LeitorXML& l) {
        NoXML no = l.lerElemento();
        f(no);
        l.devolver(std::move(no));
    };
}
} // namespace

bool TDMSincronizar::XMLDOWNLogin() {
    return importar(QStringLiteral("SIS0001.XML"), QStringLiteral("sis0001"), QStringLiteral("Atualizando login (SIS0001)..."),
                    true, {}, inteira([this](const NoXML& n) { CadastraAtualizaLogin(n); }));
}

bool TDMSincronizar::XMLDOWNConfig() {
    return importar(QStringLiteral("SIS0054.XML"), QStringLiteral("sis0054"),
                    QStringLiteral("Atualizando configurações (SIS0054)..."), true, {},
                    inteira([this](const NoXML& n) { CadastraAtualizaConfiguracoes(n); }));
}

bool TDMSincronizar::XMLDOWNPrazo() {
    return importar(QStringLiteral("CAD0038.XML"), QStringLiteral("mestre"),
                    QStringLiteral("Atualizando formas de pagamento (CAD0038)..."), false,
                    [this] { cmd_->executar(QStringLiteral(" UPDATE CAD0038 SET ATIVO = 'N' ")); },
                    inteira([this](const NoXML& n) { CadastraAtualizaPrazo(false, n); }));
}

bool TDMSincronizar::XMLDOWNCidades() {
    return importar(QStringLiteral("CAD0006.XML"), QStringLiteral("cidade"),
                    QStringLiteral("Atualizando cadastro de cidades (CAD0006)..."), false, {},
                    inteira([this](const NoXML& n) { CadastraAtualizaTODASCidades(n); }));
}

bool TDMSincronizar::XMLDOWNProdutos() {
    return importar(QStringLiteral("CAD0030.XML"), QStringLiteral("produtos"),
                    QStringLiteral("Atualizando produtos (CAD0030)..."), false,
                    [this] {
                        cmd_->atualizar(QStringLiteral("CAD0029"), {QStringLiteral("ATIVO")}, {QStringLiteral("N")}, S1,
                                        {QStringLiteral("1")}, {1});
                        cmd_->atualizar(QStringLiteral("CAD0030"), {QStringLiteral("ATIVO")}, {QStringLiteral("N")}, S1,
                                        {QStringLiteral("1")}, {1});
                    },
                    inteira([this](const NoXML& n) { CadastraAtualizaProduto(n); }));
}

bool TDMSincronizar::XMLDOWNClientes() {
    return importar(QStringLiteral("CAD0011.XML"), QStringLiteral("cliente"),
                    QStringLiteral("Atualizando clientes (CAD0011)..."), false,
                    [this] { cmd_->executar(QStringLiteral(" UPDATE CAD0011 SET ATIVO = 'N' WHERE CLIENTE <> 0 ")); },
                    inteira([this](const NoXML& n) { CadastraAtualizaCliente(n); }));
}

bool TDMSincronizar::XMLDOWNTabPreco() {
    return importar(QStringLiteral("CAD0028.XML"), QStringLiteral("mestre"),
                    QStringLiteral("Atualizando tabelas de preço (CAD0028)..."), false,
                    [this] {
                        cmd_->atualizar(sTabelasPreco_, {QStringLiteral("ATIVO")}, {QStringLiteral("N")}, S1,
                                        {QStringLiteral("1")}, {1});
                    },
                    [this](LeitorXML& l) { registroTabPreco(l); },
                    {QStringLiteral("CAD0028"), QStringLiteral("CAD0088")});
}

bool TDMSincronizar::XMLDOWNStatusPedido() {
    return importar(QStringLiteral("CAD0124.XML"), QStringLiteral("statu"),
                    QStringLiteral("Atualizando status do pedido (CAD0124)..."), false, {},
                    inteira([this](const NoXML& n) { CadastraAtualizaStatusPedido(n); }));
}

bool TDMSincronizar::XMLDOWNHistoricoPedido() {
    return importar(QStringLiteral("CAD0125.XML"), QStringLiteral("pedido"),
                    QStringLiteral("Atualizando histórico do pedido (CAD0125)..."), false, {},
                    inteira([this](const NoXML& n) { CadastraAtualizaHistoricoPedido(n); }));
}

// ---- Login and settings -------------------------------------------------------

QString TDMSincronizar::CadastraAtualizaLogin(const NoXML& no) {
    if (branco(no.valor(u"nome"))) return QString();
    ComandosImportacao& c = *cmd_;
    // An empty child counts as the setting's default, like a missing one: the
    // representative keeps the right to change the payment term.
    const QString alteraForma =
        no.tem(u"alteraformapgto") && !branco(no.valor(u"alteraformapgto")) ? texto(no.valor(u"alteraformapgto"))
                                                                             : QStringLiteral("S");
    const QVariant existe = c.valor(QStringLiteral("SELECT LOGIN FROM SIS0001 WHERE LOGIN = ?"), {QStringLiteral("LOGIN")});
    if (existe.isNull()) {
        c.inserir(QStringLiteral("SIS0001"),
                  {QStringLiteral("LOGIN"), QStringLiteral("NOME"), QStringLiteral("CODREPRES"), QStringLiteral("REPRES"),
                   QStringLiteral("DESCMAX"), QStringLiteral("RAZAOSOCIALEMPRESA"), QStringLiteral("NOMEFANTASIAEMPRESA"),
                   QStringLiteral("ALTERARVLRUNIT"), QStringLiteral("ALTERAFORMAPGTO")},
                  {QStringLiteral("LOGIN"), limpo(no.valor(u"nome")), texto(no.valor(u"codrepres")),
                   texto(no.valor(u"repres")), numero(no.valor(u"descmax")), limpo(no.valor(u"razaosocialempresa")),
                   limpo(no.valor(u"nomefantasiaempresa")), limpo(no.valor(u"alterarvlrunit")), alteraForma},
                  {tpString, tpString, tpNumeric, tpString, tpNumeric, tpString, tpString, tpString, tpString});
    } else {
        c.atualizar(QStringLiteral("SIS0001"),
                    {QStringLiteral("NOME"), QStringLiteral("CODREPRES"), QStringLiteral("REPRES"), QStringLiteral("DESCMAX"),
                     QStringLiteral("RAZAOSOCIALEMPRESA"), QStringLiteral("NOMEFANTASIAEMPRESA"),
                     QStringLiteral("ALTERARVLRUNIT"), QStringLiteral("ALTERAFORMAPGTO")},
                    {limpo(no.valor(u"nome")), limpo(no.valor(u"codrepres")), limpo(no.valor(u"repres")),
                     numero(no.valor(u"descmax")), limpo(no.valor(u"razaosocialempresa")),
                     limpo(no.valor(u"nomefantasiaempresa")), limpo(no.valor(u"alterarvlrunit")), alteraForma},
                    {tpString, tpNumeric, tpString, tpNumeric, tpString, tpString, tpString, tpString},
                    {QStringLiteral("LOGIN")}, {existe});
    }
    // New orders never reuse a number the company already knows. A missing
    // generator row is created rather than left behind.
    const QString gerador = QStringLiteral("AI_FAT0001_CODIGO");
    const qlonglong atual = c.valor(QStringLiteral("SELECT VALOR FROM CAD0000 WHERE CODIGO = ?"), {gerador}).toLongLong();
    const qlonglong ultimo = inteiro(no.valor(u"ultimopedido"));
    if (ultimo > atual)
        c.executar(QStringLiteral("INSERT INTO CAD0000 (CODIGO, VALOR) VALUES (?, ?) "
                                  "ON CONFLICT (CODIGO) DO UPDATE SET VALOR = excluded.VALOR"),
                   {gerador, ultimo});
    return QStringLiteral("LOGIN");
}

QString TDMSincronizar::CadastraAtualizaConfiguracoes(const NoXML& no) {
    ComandosImportacao& c = *cmd_;
    // The decimal places are numbers written into the statement: only a number
    // is taken; anything else (an empty text too) fails the whole file.
    auto casas = [](const QString& valor, const QString& config) -> QVariant {
        const QString t = valor.trimmed();
        bool ok = !t.isEmpty() && !t.contains(QLatin1Char(','));
        QVariant v;
        if (ok) {
            try {
                v = ComandosImportacao::converter(t, tpNumeric, false);
            } catch (const std::exception&) {
                ok = false;
            }
        }
        if (!ok || v.isNull())
            throw ErroBanco(QStringLiteral("Valor inválido para ") + config + QStringLiteral(": '") + valor +
                            QStringLiteral("'"));
        return v;
    };
    struct Item {
        const char16_t* filho;
        const char* config;
        int forma;  // 0 quoted text, 1 decimal places, 2 decimal places with "2" for blank
    };
    static const Item itens[] = {
        {u"casasdecvalor", "CASASDECVALOR", 1},
        {u"casasdecqtde", "CASASDECQTDE", 1},
        {u"usacor", "USACOR", 0},
        {u"usatamanho", "USATAMANHO", 0},
        {u"dadosbancarios", "DADOSBANCARIOS", 0},
        {u"referenciacli", "REFERENCIACLI", 0},
        {u"devolveritem", "DEVOLVERITEM", 0},
        {u"numtalaoped", "NUMTALAOPED", 0},
        {u"exibedescontoitem", "DESCONTOITENS", 0},
        {u"urlws", "URLWS", 0},
        {u"portaws", "PORTAWS", 0},
        {u"filialws", "FILIALWS", 0},
        {u"estoquews", "ESTOQUEWS", 0},
        {u"funcestoquews", "FUNCESTOQUEWS", 0},
        {u"emailpedidoenviadows", "EMAILPEDIDOENVIADOWS", 0},
        {u"tabprecoitem", "TABPRECOITEM", 0},
        {u"descrvenda", "DESCRVENDA", 0},
        {u"casasdecvlrunit", "CASASDECVLRUNIT", 2},
        {u"arredondafinanceiro", "ARREDONDAAUTFAT", 0},
        {u"estoque", "ESTOQUE", 0},
        {u"precodiftam", "PRECODIFTAM", 0},
        {u"precodifcor", "PRECODIFCOR", 0},
    };
    for (const Item& i : itens) {
        const QString config = QString::fromLatin1(i.config);
        QString valor = no.valor(i.filho);
        QVariant v;
        if (i.forma == 0) {
            v = texto(valor);
        } else {
            if (i.forma == 2 && branco(valor)) valor = QStringLiteral("2");
            v = casas(valor, config);
        }
        c.executar(QStringLiteral("UPDATE SIS0054 SET VALOR = ? WHERE CONFIG = ?"), {v, config});
    }
    c.executar(QStringLiteral("UPDATE CONFIG SET FTPIMAGEM = ?"), {texto(no.valor(u"urlsincimagem"))});
    return QString();
}

// ---- Payment terms, cities, statuses, history ----------------------------------

QString TDMSincronizar::CadastraAtualizaPrazo(bool bSomenteRetornaValor, const NoXML& no) {
    const QString codigo = no.valor(u"codigo");
    if (branco(codigo)) return NULO;
    ComandosImportacao& c = *cmd_;
    const QVariant achado = c.valor(QStringLiteral("SELECT CODIGO FROM CAD0038 WHERE CODIGO = ?"), {codigo});
    if (bSomenteRetornaValor) return resultado(achado);
    const QStringList campos{QStringLiteral("NOME"), QStringLiteral("TIPO"), QStringLiteral("DIA"), QStringLiteral("ATIVO"),
                             QStringLiteral("DESCMAXIMO")};
    const QVariantList valores{limpo(no.valor(u"nome")), limpo(no.valor(u"tipo")), numero(no.valor(u"dia")),
                               limpo(no.valor(u"ativo")), numero(no.valor(u"descmax"))};
    const TiposCampos tipos{tpString, tpString, tpNumeric, tpString, tpNumeric};
    QString sCodigo;
    if (achado.isNull()) {
        c.inserir(QStringLiteral("CAD0038"), QStringList{QStringLiteral("CODIGO")} + campos, QVariantList{codigo} + valores,
                  TiposCampos{tpNumeric, tpString, tpString, tpNumeric, tpString, tpNumeric});
        sCodigo = codigo;
    } else {
        c.atualizar(QStringLiteral("CAD0038"), campos, valores, tipos, {QStringLiteral("CODIGO")}, {achado});
        sCodigo = achado.toString();
    }
    if (const NoXML* itens = no.filho(u"itens")) {
        const QVariant cod = ComandosImportacao::converter(sCodigo, tpNumeric, false);
        c.excluir(QStringLiteral("CAD0039"), QStringLiteral("CODPRAZO = ?"), {cod});
        for (const NoXML& parcela : itens->filhos)
            c.inserir(QStringLiteral("CAD0039"), {QStringLiteral("CODPRAZO"), QStringLiteral("QTDEDIAS")},
                      {cod, numero(parcela.texto)}, {tpNumeric, tpNumeric});
    }
    return resultado(sCodigo);
}

QString TDMSincronizar::CadastraAtualizaTODASCidades(const NoXML& no) {
    const QString codigo = no.valor(u"codigo");
    if (branco(codigo)) return NULO;
    ComandosImportacao& c = *cmd_;
    const QString uf = no.valor(u"uf");
    if (!uf.isEmpty()) {
        const QVariant achado = c.valor(QStringLiteral("SELECT UF FROM CAD0005 WHERE UF = ?"), {uf});
        if (achado.isNull())
            c.inserir(QStringLiteral("CAD0005"), {QStringLiteral("UF"), QStringLiteral("NOME")},
                      {uf, texto(no.valor(u"nomeuf"))}, {tpString, tpString});
        else
            c.atualizar(QStringLiteral("CAD0005"), {QStringLiteral("NOME")}, {texto(no.valor(u"nomeuf"))}, S1,
                        {QStringLiteral("UF")}, {uf});
    }
    const QVariant achado = c.valor(QStringLiteral("SELECT CODIGO FROM CAD0006 WHERE CODIGO = ?"), {codigo});
    const QStringList campos{QStringLiteral("NOME"), QStringLiteral("UF"), QStringLiteral("CEP")};
    const QVariantList valores{limpo(no.valor(u"nome")), limpo(uf), limpo(no.valor(u"cep"))};
    if (achado.isNull()) {
        c.inserir(QStringLiteral("CAD0006"), QStringList{QStringLiteral("CODIGO")} + campos, QVariantList{codigo} + valores,
                  {tpNumeric, tpString, tpString, tpString});
        return resultado(codigo);
    }
    c.atualizar(QStringLiteral("CAD0006"), campos, valores, {tpString, tpString, tpString}, {QStringLiteral("CODIGO")},
                {achado});
    return resultado(achado);
}

QString TDMSincronizar::CadastraAtualizaCidade(const NoXML& no, QString& UF) {
    const QString codcidade = no.valor(u"codcidade");
    // No city: nothing to write (a city row without a code would get one made up).
    if (semValor(codcidade)) return QString();
    const QString uf = no.valor(u"uf");
    const QString chave = codcidade + QChar(0x1f) + uf + QChar(0x1f) + no.valor(u"ufnome") + QChar(0x1f) +
                          no.valor(u"nomecidade") + QChar(0x1f) + no.valor(u"cep");
    // The same city again in this file: its upserts would write what is there.
    if (auto it = cidades_.constFind(chave); it != cidades_.constEnd()) {
        UF = it->second;
        return it->first;
    }
    ComandosImportacao& c = *cmd_;
    const QVariant achadoUF = c.valor(QStringLiteral("SELECT UF FROM CAD0005 WHERE UF = ?"), {uf});
    if (achadoUF.isNull() && !branco(uf)) {
        c.inserir(QStringLiteral("CAD0005"), {QStringLiteral("UF"), QStringLiteral("NOME")},
                  {uf, limpo(no.valor(u"ufnome"))}, {tpString, tpString});
        UF = uf;
    } else {
        c.atualizar(QStringLiteral("CAD0005"), {QStringLiteral("NOME")}, {limpo(no.valor(u"ufnome"))}, S1,
                    {QStringLiteral("UF")}, {uf});
        UF = achadoUF.isNull() ? QString() : achadoUF.toString();
    }
    if (UF.isEmpty()) UF = NULO;
    const QVariant achado = c.valor(QStringLiteral("SELECT CODIGO FROM CAD0006 WHERE CODIGO = ?"), {codcidade});
    const QStringList campos{QStringLiteral("NOME"), QStringLiteral("UF"), QStringLiteral("CEP")};
    const QString cep = no.valor(u"cep");
    const QVariantList valores{limpo(no.valor(u"nomecidade")), uf.isEmpty() ? NULO : uf, cep.isEmpty() ? NULO : cep};
    QString r;
    if (achado.isNull()) {
        c.inserir(QStringLiteral("CAD0006"), QStringList{QStringLiteral("CODIGO")} + campos,
                  QVariantList{codcidade} + valores, {tpNumeric, tpString, tpString, tpString});
        r = resultado(codcidade);
    } else {
        c.atualizar(QStringLiteral("CAD0006"), campos, valores, {tpString, tpString, tpString}, {QStringLiteral("CODIGO")},
                    {achado});
        r = resultado(achado);
    }
    cidades_.insert(chave, {r, UF});
    return r;
}

QString TDMSincronizar::CadastraAtualizaStatusPedido(const NoXML& no) {
    const QString codigo = no.valor(u"codigo");
    if (branco(codigo)) return NULO;
    ComandosImportacao& c = *cmd_;
    const QVariant achado = c.valor(QStringLiteral("SELECT CODIGO FROM CAD0124 WHERE CODIGO = ?"), {codigo});
    if (achado.isNull()) {
        c.inserir(QStringLiteral("CAD0124"), {QStringLiteral("CODIGO"), QStringLiteral("NOME")},
                  {limpo(codigo), limpo(no.valor(u"nome"))}, {tpNumeric, tpString});
        return resultado(codigo);
    }
    c.atualizar(QStringLiteral("CAD0124"), {QStringLiteral("NOME")}, {limpo(no.valor(u"nome"))}, S1,
                {QStringLiteral("CODIGO")}, {codigo});
    return resultado(achado);
}

QString TDMSincronizar::CadastraAtualizaHistoricoPedido(const NoXML& no) {
    const QString codigo = no.valor(u"codigo");
    if (branco(codigo)) return NULO;
    ComandosImportacao& c = *cmd_;
    // (Statements kept for the file: it holds a row per order of the
    // representative's history.)
    static const QStringList campos{QStringLiteral("DATA"), QStringLiteral("STATUS"), QStringLiteral("CODPEDPARCIAL"),
                                    QStringLiteral("VLRFATURADO")};
    static const TiposCampos tipos{tpDate, tpNumeric, tpNumeric, tpNumeric};
    // The row's fields from column `i` on: date, status, partial order, amount.
    auto campos4 = [&no](EscritaImportacao& e, int i) {
        data(e, i, no.valor(u"data"));
        e.texto(i + 1, limpo(no.valor(u"codstatus")));
        e.texto(i + 2, limpo(no.valor(u"codpedparcial")));
        e.texto(i + 3, numero(no.valor(u"vlrfaturado")));
    };
    if (!buscar(c, kHistoricoBusca, QStringLiteral("SELECT CODPEDIDO FROM CAD0125 WHERE CODPEDIDO = ?"), {codigo})) {
        QVariant maximo;
        buscar(c, kHistoricoMaximo, QStringLiteral(" SELECT COALESCE(MAX( CODIGO), 0 ) AS MAXIMO FROM CAD0125"), {},
               &maximo);
        static const QStringList todos = QStringList{QStringLiteral("CODIGO"), QStringLiteral("CODPEDIDO")} + campos;
        static const TiposCampos tiposTodos{tpNumeric, tpNumeric, tpDate, tpNumeric, tpNumeric, tpNumeric};
        EscritaImportacao& e = c.insercao(kHistoricoInserir, QStringLiteral("CAD0125"), todos, tiposTodos);
        e.valor(0, maximo.toLongLong() + 1);
        e.texto(1, codigo);
        campos4(e, 2);
        e.executar();
    } else {
        EscritaImportacao& e =
            c.atualizacao(kHistoricoAtualizar, QStringLiteral("CAD0125"), campos, tipos, {QStringLiteral("CODPEDIDO")});
        campos4(e, 0);
        e.chave(0, codigo);
        e.executar();
    }
    return resultado(codigo);
}

// ---- Customers ------------------------------------------------------------------

QString TDMSincronizar::CadastraAtualizaCliente(const NoXML& no) {
    // The record's fields, in the order the files write them.
    enum {
        kCodigo, kNome, kFantasia, kNascimento, kCnpj, kRgIe, kTipoPessoa, kEmail, kPgInternet, kLibCredito,
        kLimiteCredito, kRepresCli, kPrazo, kObs, kBloqueado
    };
    static constexpr std::array<QStringView, 15> nomes{
        u"codigo", u"nome", u"nomefantasia", u"dtnascfund", u"cnpjcpf", u"rgie", u"tipopessoa", u"email",
        u"pginternet", u"libcredito", u"limitecredito", u"represcli", u"codprazo", u"obs", u"bloqueado"};
    const Campos<15> campo(no, nomes);
    const QString& cnpj = campo[kCnpj];
    if (branco(cnpj)) return NULO;
    ComandosImportacao& c = *cmd_;
    // Payment term: only one that exists.
    QString prazo = NULO;
    if (const qlonglong iPrazo = inteiro(campo[kPrazo]); iPrazo != 0) {
        auto it = prazosExistem_.find(iPrazo);
        if (it == prazosExistem_.end()) {
            ComandoPreparado& q = c.consulta(kClientePrazo, QStringLiteral("SELECT CODIGO FROM CAD0038 WHERE CODIGO = ?"));
            q.vincularInteiro(1, iPrazo);
            QVariant v;
            q.consultar(&v);
            it = prazosExistem_.insert(iPrazo, !v.isNull());
        }
        if (*it) prazo = QString::number(iPrazo);
    }
    // Price table: the one whose code is the customer's code.
    const QString tabela = CadastraAtualizaTabPreco(true, no);
    // Customers are matched by their tax number in the form in which it is
    // stored: without punctuation, letters (lettered CNPJs) in upper case.
    const QString digitos = semMascara(cnpj).toUpper();
    qlonglong atual = 0;
    {
        ComandoPreparado& q =
            c.consulta(kClienteCnpj, QStringLiteral("SELECT COALESCE(CODIGO, 0) FROM CAD0011 WHERE CNPJ_CPF = ?"));
        q.vincularTexto(1, digitos);
        QVariant v;
        if (q.consultar(&v)) atual = v.toLongLong();
    }
    // The columns after CLIENTE, in the order of both statements.
    static const QStringList campos{QStringLiteral("CLIENTE"),      QStringLiteral("NOME"),      QStringLiteral("NOMEFANTASIA"),
                                    QStringLiteral("DTNASCFUND"),   QStringLiteral("CNPJ_CPF"),  QStringLiteral("IE_RG"),
                                    QStringLiteral("TIPOPESSOA"),   QStringLiteral("EMAIL"),     QStringLiteral("PGINTERNET"),
                                    QStringLiteral("LIBCREDITO"),   QStringLiteral("LIMITECREDITO"), QStringLiteral("REPRESCLI"),
                                    QStringLiteral("CODPRAZO"),     QStringLiteral("CODTABPRECO"), QStringLiteral("OBS"),
                                    QStringLiteral("ATIVO"),        QStringLiteral("BLOQUEADO")};
    static const TiposCampos tipos{tpNumeric, tpString, tpString, tpDate,    tpString, tpString, tpString, tpString, tpString,
                                   tpString,  tpNumeric, tpNumeric, tpNumeric, tpString, tpString, tpString, tpString};
    static const QStringList camposInsercao = QStringList{QStringLiteral("CODIGO")} + campos;
    static const TiposCampos tiposInsercao = [] {
        TiposCampos t{tpNumeric};
        t.insert(t.end(), tipos.begin(), tipos.end());
        return t;
    }();
    qlonglong codigo = atual;
    EscritaImportacao* e = nullptr;
    int k = 0;  // the column of CLIENTE
    if (atual == 0) {
        codigo = c.autoIncrement(QStringLiteral("AI_CAD0011_CODIGO"));
        e = &c.insercao(kClienteInserir, QStringLiteral("CAD0011"), camposInsercao, tiposInsercao);
        e->inteiro(0, codigo);
        k = 1;
        e->texto(k, texto(campo[kCodigo]));
    } else {
        e = &c.atualizacao(kClienteAtualizar, QStringLiteral("CAD0011"), campos, tipos, {QStringLiteral("CODIGO")});
        numero(*e, k, campo[kCodigo]);
        e->chave(0, codigo);
    }
    e->texto(k + 1, limpo(campo[kNome]));
    e->texto(k + 2, limpo(campo[kFantasia]));
    data(*e, k + 3, campo[kNascimento]);
    e->texto(k + 4, digitos);
    e->texto(k + 5, semMascara(campo[kRgIe]));
    e->texto(k + 6, limpo(campo[kTipoPessoa]));
    e->texto(k + 7, limpo(campo[kEmail]));
    e->texto(k + 8, limpo(campo[kPgInternet]));
    e->texto(k + 9, limpo(campo[kLibCredito]));
    numero(*e, k + 10, campo[kLimiteCredito]);
    e->texto(k + 11, limpo(campo[kRepresCli]));
    e->texto(k + 12, prazo);
    e->texto(k + 13, tabela);
    e->texto(k + 14, limpo(campo[kObs]));
    e->texto(k + 15, u"S");
    e->texto(k + 16, limpo(campo[kBloqueado]));
    e->executar();

    // Detail lists: a kind present in the record replaces the customer's rows
    // of that kind; a kind absent keeps them.
    const NoXML* itens = no.filho(u"itens");
    if (!itens) return QString::number(codigo);
    const int iFone = itens->indice(u"telefones");
    const int iEnd = itens->indice(u"enderecos");
    const int iRec = itens->indice(u"receber");
    auto excluir = [&](int n, const char* tabela) {
        ComandoPreparado& d = c.consulta(n, QStringLiteral(" DELETE FROM ") + QLatin1String(tabela) +
                                                QStringLiteral(" WHERE       CODPESSOA = ?"));
        try {
            d.vincularInteiro(1, codigo);
            d.executar();
        } catch (const std::exception&) {
            MensagemErro(QStringLiteral("Erro ao deletar"));
            throw;
        }
    };
    if (iFone >= 0) excluir(kClienteExcluirFones, "CAD0012");
    if (iEnd >= 0) excluir(kClienteExcluirEnderecos, "CAD0013");
    if (iRec >= 0) excluir(kClienteExcluirReceber, "FIN0001");
    const auto& f = itens->filhos;
    if (iFone >= 0)
        for (size_t i = static_cast<size_t>(iFone); i < f.size(); ++i) {
            const NoXML& el = f[i];
            if (branco(el.valor(u"telefone"))) continue;
            static const QStringList cf{QStringLiteral("CODPESSOA"), QStringLiteral("CODINTERNO"), QStringLiteral("TIPO"),
                                        QStringLiteral("DDD"), QStringLiteral("FONE")};
            static const TiposCampos tf{tpNumeric, tpNumeric, tpString, tpString, tpString};
            EscritaImportacao& w =
                c.insercao(kClienteFone, QStringLiteral("CAD0012"), cf, tf);
            w.inteiro(0, codigo);
            w.inteiro(1, c.autoIncrement(QStringLiteral("AI_CAD0012_CODINTERNO")));
            w.texto(2, limpo(el.valor(u"tipo")));
            w.texto(3, limpo(el.valor(u"ddd")));
            w.texto(4, texto(el.valor(u"telefone")));
            w.executar();
        }
    if (iEnd >= 0)
        for (size_t i = static_cast<size_t>(iEnd); i < f.size(); ++i) {
            const NoXML& el = f[i];
            if (branco(el.valor(u"endereco"))) continue;
            QString uf;
            const QString cidade = CadastraAtualizaCidade(el, uf);
            static const QStringList ce{QStringLiteral("CODPESSOA"), QStringLiteral("CODSEQ"),   QStringLiteral("TIPO"),
                                        QStringLiteral("ENDERECO"),  QStringLiteral("NUMERO"),   QStringLiteral("CEP"),
                                        QStringLiteral("CODCIDADE"), QStringLiteral("BAIRRO"),   QStringLiteral("COMPLEMENTO")};
            static const TiposCampos te{tpNumeric, tpNumeric, tpString, tpString, tpString,
                                        tpString,  tpNumeric, tpString, tpString};
            EscritaImportacao& w =
                c.insercao(kClienteEndereco, QStringLiteral("CAD0013"), ce, te);
            w.inteiro(0, codigo);
            w.inteiro(1, c.autoIncrement(QStringLiteral("AI_CAD0013_CODSEQ")));
            w.texto(2, limpo(el.valor(u"tipo")));
            w.texto(3, limpo(el.valor(u"endereco")));
            w.texto(4, limpo(el.valor(u"numero")));
            w.texto(5, limpo(el.valor(u"cep")));
            w.texto(6, cidade);
            w.texto(7, limpo(el.valor(u"bairro")));
            w.texto(8, limpo(el.valor(u"complemento")));
            w.executar();
        }
    if (iRec >= 0)
        for (size_t i = static_cast<size_t>(iRec); i < f.size(); ++i) {
            const NoXML& el = f[i];
            if (branco(el.valor(u"codigo"))) continue;
            static const QStringList cr{QStringLiteral("CODIGO"),   QStringLiteral("PARCELA"),  QStringLiteral("CODPESSOA"),
                                        QStringLiteral("DUPLICATA"), QStringLiteral("DTEMISSAO"), QStringLiteral("DTVENCTO"),
                                        QStringLiteral("VLRRECEBER")};
            static const TiposCampos tr{tpNumeric, tpNumeric, tpNumeric, tpString, tpDate, tpDate, tpNumeric};
            EscritaImportacao& w = c.insercao(kClienteReceber, QStringLiteral("FIN0001"), cr, tr);
            w.texto(0, numero(el.valor(u"codigo")));
            w.texto(1, numero(el.valor(u"parcela")));
            w.inteiro(2, codigo);
            w.texto(3, limpo(el.valor(u"duplicata")));
            data(w, 4, el.valor(u"dtemissao"));
            data(w, 5, el.valor(u"dtvencimento"));
            w.texto(6, numero(el.valor(u"vlrreceber")));
            w.executar();
        }
    return QString::number(codigo);
}

// ---- Products -----------------------------------------------------------------

QString TDMSincronizar::CadastraAtualizaUnidade(const NoXML& no) {
    const QString unidade = no.valor(u"unidade");
    if (semValor(unidade)) return NULO;
    QString nome = no.valor(u"unidadenome");
    if (branco(nome)) nome = unidade;
    ComandosImportacao& c = *cmd_;
    const QString chave = QStringLiteral("CAD0002|") + unidade + QChar(0x1f) + nome;
    // Upserting the same values a second time writes nothing new.
    if (feitos_.value(chave) >= 2)
        return resultado(c.valor(QStringLiteral("SELECT CODIGO FROM CAD0002 WHERE CODIGO = ?"), {limpo(unidade)}));
    ++feitos_[chave];
    // The code is stored cleaned: it is looked for in that form.
    const QString codigo = limpo(unidade);
    const QVariant achado = c.valor(QStringLiteral("SELECT CODIGO FROM CAD0002 WHERE CODIGO = ?"), {codigo});
    if (achado.isNull()) {
        c.inserir(QStringLiteral("CAD0002"), {QStringLiteral("CODIGO"), QStringLiteral("NOME")}, {codigo, limpo(nome)},
                  {tpString, tpString});
        return resultado(codigo);
    }
    c.atualizar(QStringLiteral("CAD0002"), {QStringLiteral("NOME")}, {limpo(nome)}, S1, {QStringLiteral("CODIGO")},
                {achado});
    return resultado(achado);
}

QString TDMSincronizar::CadastraAtualizaColecao(const NoXML& no) {
    const QString codigo = no.valor(u"codcolecao");
    // No collection: a row without a code would get one made up.
    if (semValor(codigo)) return NULO;
    ComandosImportacao& c = *cmd_;
    const QString nome = no.valor(u"colecaonome");
    const QString ativo = no.valor(u"colecaoativo");
    const QString chave = QStringLiteral("CAD0029|") + codigo + QChar(0x1f) + nome + QChar(0x1f) + ativo;
    // A new collection is written with its name cleaned, an existing one with
    // its name as sent: only from the second repetition on is it a no-op.
    if (feitos_.value(chave) >= 2) return resultado(codigo);
    ++feitos_[chave];
    const QVariant cod = ComandosImportacao::converter(codigo, tpNumeric, false);
    const QVariant achado = c.valor(QStringLiteral("SELECT CODIGO FROM CAD0029 WHERE CODIGO = ?"), {cod});
    if (achado.isNull()) {
        c.inserir(QStringLiteral("CAD0029"), {QStringLiteral("CODIGO"), QStringLiteral("NOME"), QStringLiteral("ATIVO")},
                  {codigo, limpo(nome), texto(ativo)}, {tpNumeric, tpString, tpString});
    } else {
        c.atualizar(QStringLiteral("CAD0029"), {QStringLiteral("NOME"), QStringLiteral("ATIVO")}, {texto(nome), limpo(ativo)},
                    {tpString, tpString}, {QStringLiteral("CODIGO")}, {cod});
    }
    return resultado(codigo);
}

QString TDMSincronizar::CadastraAtualizaCor(const NoXML& no) {
    static constexpr std::array<QStringView, 2> nomes{u"codcor", u"cornome"};
    const Campos<2> campo(no, nomes);
    const QString& codigo = campo[0];
    if (branco(codigo)) return NULO;
    ComandosImportacao& c = *cmd_;
    const QString& nome = campo[1];
    // The key in a buffer kept between calls: a product file lists the same
    // colours for every product.
    QString& chave = chaveFeito_;
    chave.resize(0);
    chave += u"CAD0003|";
    chave += codigo;
    chave += QChar(0x1f);
    chave += nome;
    if (feitos_.value(chave) >= 2) return resultado(codigo);
    ++feitos_[chave];
    const QVariant achado = c.valor(QStringLiteral("SELECT CODIGO FROM CAD0003 WHERE CODIGO = ?"), {codigo});
    if (achado.isNull()) {
        c.inserir(QStringLiteral("CAD0003"), {QStringLiteral("CODIGO"), QStringLiteral("NOME")}, {codigo, limpo(nome)},
                  {tpString, tpString});
        return resultado(codigo);
    }
    c.atualizar(QStringLiteral("CAD0003"), {QStringLiteral("NOME")}, {limpo(nome)}, S1, {QStringLiteral("CODIGO")}, {achado});
    return resultado(achado);
}

QString TDMSincronizar::CadastraAtualizaTamanho(const NoXML& no) {
    const QString codigo = no.valor(u"codtamanho");
    if (branco(codigo)) return NULO;
    ComandosImportacao& c = *cmd_;
    QString& chave = chaveFeito_;
    chave.resize(0);
    chave += u"CAD0004|";
    chave += codigo;
    if (feitos_.value(chave) >= 2) return resultado(codigo);
    ++feitos_[chave];
    const QVariant achado = c.valor(QStringLiteral("SELECT CODIGO FROM CAD0004 WHERE CODIGO = ?"), {codigo});
    if (achado.isNull()) {
        c.inserir(QStringLiteral("CAD0004"), {QStringLiteral("CODIGO"), QStringLiteral("NOME")}, {codigo, codigo},
                  {tpString, tpString});
        return resultado(codigo);
    }
    c.atualizar(QStringLiteral("CAD0004"), {QStringLiteral("NOME")}, {codigo}, S1, {QStringLiteral("CODIGO")}, {achado});
    return resultado(achado);
}

QString TDMSincronizar::CadastraAtualizaProduto(const NoXML& no) {
    const QString codigo = no.valor(u"codigo");
    // A product without a code has no row to go to (the database would make
    // one up): it is passed over.
    if (branco(codigo)) return NULO;
    ComandosImportacao& c = *cmd_;
    const QString unidade = CadastraAtualizaUnidade(no);
    const QString colecao = CadastraAtualizaColecao(no);
    static const QStringList campos{QStringLiteral("NOME"),     QStringLiteral("COMPLEMENTO"), QStringLiteral("CODUNIDADE"),
                                    QStringLiteral("CODCOLECAO"), QStringLiteral("ATIVO"),       QStringLiteral("PCOVENDA"),
                                    QStringLiteral("DESCONTO"),  QStringLiteral("OBS"),         QStringLiteral("ESTOQUE")};
    static const QStringList camposInsercao{
        QStringLiteral("CODIGO"),  QStringLiteral("NOME"),  QStringLiteral("COMPLEMENTO"), QStringLiteral("CODUNIDADE"),
        QStringLiteral("CODCOLECAO"), QStringLiteral("ATIVO"), QStringLiteral("PCOVENDA"), QStringLiteral("PRODUTO"),
        QStringLiteral("DESCONTO"), QStringLiteral("OBS"), QStringLiteral("ESTOQUE")};
    static const TiposCampos tipos{tpString, tpString, tpString, tpNumeric, tpString, tpNumeric, tpNumeric, tpString, tpNumeric};
    static const TiposCampos tiposInsercao{tpNumeric, tpString, tpString,  tpString, tpNumeric, tpString,
                                           tpNumeric, tpString, tpNumeric, tpString, tpNumeric};
    static const QStringList cAtivo{QStringLiteral("ATIVO")};
    QVariant achado;
    buscar(c, kProdutoBusca, QStringLiteral("SELECT CODIGO FROM CAD0030 WHERE CODIGO = ?"), {codigo}, &achado);
    if (achado.isNull()) {
        gravar(c.insercao(kProdutoInserir, QStringLiteral("CAD0030"), camposInsercao, tiposInsercao),
               {codigo, limpo(no.valor(u"nome")), limpo(no.valor(u"complemento")), unidade, colecao, QStringLiteral("S"),
                numero(no.valor(u"pcovenda")), limpo(no.valor(u"produto")), numero(no.valor(u"desconto")),
                limpo(no.valor(u"obs")), numero(no.valor(u"estoque"))});
    } else {
        gravar(c.atualizacao(kProdutoAtualizar, QStringLiteral("CAD0030"), campos, tipos, {QStringLiteral("CODIGO")}),
               {limpo(no.valor(u"nome")), limpo(no.valor(u"complemento")), unidade, colecao, QStringLiteral("S"),
                numero(no.valor(u"pcovenda")), numero(no.valor(u"desconto")), limpo(no.valor(u"obs")),
                numero(no.valor(u"estoque"))},
               {achado});
    }
    const QVariant produto = ComandosImportacao::converter(achado.isNull() ? QVariant(codigo) : achado, tpNumeric, false);
    const NoXML* itens = no.filho(u"itens");
    // The list of a container: from its first element of that name on.
    auto lista = [itens](QStringView container, QStringView elemento) -> std::pair<const NoXML*, int> {
        const NoXML* k = itens ? itens->filho(container) : nullptr;
        return {k, k ? k->indice(elemento) : -1};
    };

    // Colours: all switched off, then those listed switched as sent.
    gravar(c.atualizacao(kProdutoCoresDesligar, QStringLiteral("CAD0031"), cAtivo, S1, {QStringLiteral("CODPRODUTO")}),
           {QStringLiteral("N")}, {produto});
    // Whether the product has a row of that code in its colours or sizes (a
    // list has a handful), those inserted meanwhile added.
    auto temCodigo = [&](CodigosDoProduto& codigos, int consulta, const QString& sql, const QString& codigo) {
        return entreOsCodigos(codigos, c, consulta, sql, produto, codigo, codigoUtf8_);
    };
    if (auto [cores, i0] = lista(u"cores", u"cor"); i0 >= 0) {
        static const QStringList cc{QStringLiteral("CODPRODUTO"), QStringLiteral("CODCOR"), QStringLiteral("ATIVO")};
        static const TiposCampos tc{tpNumeric, tpString, tpString};
        CodigosDoProduto codigos;
        for (size_t i = static_cast<size_t>(i0); i < cores->filhos.size(); ++i) {
            const NoXML& cor = cores->filhos[i];
            // A colour without a code is no colour of the product.
            if (CadastraAtualizaCor(cor) == NULO) continue;
            const QString codcor = cor.valor(u"codcor");
            if (!temCodigo(codigos, kProdutoCorBusca, QStringLiteral("SELECT CODCOR FROM CAD0031 WHERE CODPRODUTO = ?"),
                           codcor)) {
                EscritaImportacao& w = c.insercao(kProdutoCorInserir, QStringLiteral("CAD0031"), cc, tc);
                w.valor(0, produto);
                w.texto(1, codcor);
                w.texto(2, limpo(cor.valor(u"ativo")));
                w.executar();
                incluirCodigo(codigos, codcor, codigoUtf8_);
            } else {
                gravar(c.atualizacao(kProdutoCorAtualizar, QStringLiteral("CAD0031"), cAtivo, S1,
                                     {QStringLiteral("CODPRODUTO"), QStringLiteral("CODCOR")}),
                       {limpo(cor.valor(u"ativo"))}, {produto, codcor});
            }
        }
    }
    // Sizes, in display order; those not listed keep their flag.
    if (auto [tams, i0] = lista(u"tamanhos", u"tamanho"); i0 >= 0) {
        static const QStringList ct{QStringLiteral("CODTAMANHO"), QStringLiteral("CODPRODUTO"), QStringLiteral("ATIVO"),
                                    QStringLiteral("ORDEM")};
        static const TiposCampos tt{tpString, tpNumeric, tpString, tpNumeric};
        static const QStringList ctA{QStringLiteral("ATIVO"), QStringLiteral("ORDEM")};
        static const TiposCampos ttA{tpString, tpNumeric};
        CodigosDoProduto codigos;
        for (size_t i = static_cast<size_t>(i0); i < tams->filhos.size(); ++i) {
            const NoXML& tam = tams->filhos[i];
            const int ordem = static_cast<int>(i) - i0;
            if (CadastraAtualizaTamanho(tam) == NULO) continue;
            const QString codtam = tam.valor(u"codtamanho");
            if (!temCodigo(codigos, kProdutoTamBusca, QStringLiteral("SELECT CODTAMANHO FROM CAD0007 WHERE CODPRODUTO = ?"),
                           codtam)) {
                EscritaImportacao& w = c.insercao(kProdutoTamInserir, QStringLiteral("CAD0007"), ct, tt);
                w.texto(0, codtam);
                w.valor(1, produto);
                w.texto(2, limpo(tam.valor(u"ativo")));
                w.inteiro(3, ordem);
                w.executar();
                incluirCodigo(codigos, codtam, codigoUtf8_);
            } else {
                gravar(c.atualizacao(kProdutoTamAtualizar, QStringLiteral("CAD0007"), ctA, ttA,
                                     {QStringLiteral("CODTAMANHO"), QStringLiteral("CODPRODUTO")}),
                       {limpo(tam.valor(u"ativo")), ordem}, {codtam, produto});
            }
        }
    }
    // Colour/size combinations: replaced whole, present or not.
    {
        ComandoPreparado& d =
            c.consulta(kProdutoBarrasExcluir, QStringLiteral(" DELETE FROM CAD0049 WHERE       CODPRODUTO = ?"));
        try {
            d.vincular(1, produto);
            d.executar();
        } catch (const std::exception&) {
            MensagemErro(QStringLiteral("Erro ao deletar"));
            throw;
        }
    }
    if (auto [barras, i0] = lista(u"barras", u"barra"); i0 >= 0) {
        static const QStringList cb{QStringLiteral("CODTAMANHO"), QStringLiteral("CODPRODUTO"), QStringLiteral("ATIVO"),
                                    QStringLiteral("CODCOR")};
        static const TiposCampos tb{tpString, tpNumeric, tpString, tpString};
        for (size_t i = static_cast<size_t>(i0); i < barras->filhos.size(); ++i) {
            const NoXML& b = barras->filhos[i];
            // A combination needs a size and a colour; the codes are stored
            // cleaned and looked for in that form.
            if (branco(b.valor(u"codtamanho")) || branco(b.valor(u"codcor"))) continue;
            const QString codtam = limpo(b.valor(u"codtamanho"));
            const QString codcor = limpo(b.valor(u"codcor"));
            const QString ativo = b.valor(u"ativo");
            // No flag: suspended.
            const QString sAtivo = branco(ativo) ? QStringLiteral("N") : limpo(ativo);
            if (!buscar(c, kProdutoBarraBusca,
                        QStringLiteral("SELECT ATIVO FROM CAD0049 WHERE CODTAMANHO = ? AND CODPRODUTO = ? AND CODCOR = ?"),
                        {codtam, produto, codcor}))
                gravar(c.insercao(kProdutoBarraInserir, QStringLiteral("CAD0049"), cb, tb), {codtam, produto, sAtivo, codcor});
            else
                gravar(c.atualizacao(kProdutoBarraAtualizar, QStringLiteral("CAD0049"), cAtivo, S1,
                                     {QStringLiteral("CODTAMANHO"), QStringLiteral("CODPRODUTO"), QStringLiteral("CODCOR")}),
                       {sAtivo}, {codtam, produto, codcor});
        }
    }
    return resultado(produto);
}

// ---- Price tables ------------------------------------------------------------

QString TDMSincronizar::CadastraAtualizaTabPreco(bool bSomenteRetornaValor, const NoXML& no) {
    const QString codigo = no.valor(u"codigo");
    if (branco(codigo)) return NULO;
    ComandosImportacao& c = *cmd_;
    ComandoPreparado& q =
        c.consulta(kTabPrecoBusca, QStringLiteral("SELECT CODIGO FROM ") + sTabelasPreco_ + QStringLiteral(" WHERE CODIGO = ?"));
    q.vincularTexto(1, codigo);
    QVariant achado;
    q.consultar(&achado);
    if (bSomenteRetornaValor) return resultado(achado);
    const QStringList campos{QStringLiteral("NOME"), QStringLiteral("FATOR"), QStringLiteral("ATIVO")};
    const QVariantList valores{limpo(no.valor(u"nome")), numero(no.valor(u"fator")), limpo(no.valor(u"ativo"))};
    if (achado.isNull())
        c.inserir(sTabelasPreco_, QStringList{QStringLiteral("CODIGO")} + campos, QVariantList{codigo} + valores,
                  {tpString, tpString, tpNumeric, tpString});
    else
        c.atualizar(sTabelasPreco_, campos, valores, {tpString, tpNumeric, tpString}, {QStringLiteral("CODIGO")},
                    {codigo});
    const QString tabela = achado.isNull() ? codigo : achado.toString();
    if (const NoXML* itens = no.filho(u"itens")) {
        c.excluir(sPrecos_, QStringLiteral("CODTABPRECO = ?"), {tabela});
        const int i0 = itens->indice(u"item");
        if (i0 >= 0)
            for (size_t i = static_cast<size_t>(i0); i < itens->filhos.size(); ++i) itemTabPreco(tabela, itens->filhos[i]);
    }
    return resultado(tabela);
}

void TDMSincronizar::itemTabPreco(const QString& sCodTabela, const NoXML& item) {
    ComandosImportacao& c = *cmd_;
    enum { kProduto, kCor, kTamanho, kPreco, kSeq };
    static constexpr std::array<QStringView, 5> nomes{u"codproduto", u"codcor", u"codtamanho", u"preco", u"codseq"};
    const Campos<5> campo(item, nomes);
    const QString& produto = campo[kProduto];
    const QString& cor = campo[kCor];
    const QString& tamanho = campo[kTamanho];
    // The catalogue does not change during this file: its answers are kept
    // by product, those of the last product at hand.
    if (!catalogoAtual_ || !mesmoTexto(produto, produtoPreco_)) {
        auto [it, novo] = catalogoPreco_.try_emplace(produto);
        if (novo) {
            ComandoPreparado& q = c.consulta(kPrecoProduto, QStringLiteral("SELECT CODIGO FROM CAD0030 WHERE CODIGO = ?"));
            q.vincularTexto(1, produto);
            it->second.existe = q.consultar();
        }
        produtoPreco_ = produto;
        catalogoAtual_ = &it->second;
    }
    CatalogoPreco& catalogo = *catalogoAtual_;
    if (!catalogo.existe) return;
    // Whether `codigo` is one of the product's own (its codes read at the
    // first item that asks).
    auto proprio = [&](CodigosDoProduto& codigos, int consulta, const QString& sql, const QString& codigo) {
        return entreOsCodigos(codigos, c, consulta, sql, QStringView(produto), codigo, codigoUtf8_);
    };
    bool valido = true;
    if (!cor.isEmpty())
        valido = proprio(catalogo.cores, kPrecoCor, QStringLiteral("SELECT CODCOR FROM CAD0031 WHERE CODPRODUTO = ?"), cor);
    if (valido && !tamanho.isEmpty())
        valido = proprio(catalogo.tamanhos, kPrecoTamanho,
                         QStringLiteral("SELECT CODTAMANHO FROM CAD0007 WHERE CODPRODUTO = ?"), tamanho);
    const QString& seq = campo[kSeq];
    // The table's prices were all deleted before its items: a row of the same
    // key can only be one this table wrote earlier in this file, which a later
    // item replaces (the insert replaces it) or, when not valid, removes.
    if (!valido) {
        c.descarregar();
        gravacao::Gravavel vProduto, vSeq;
        gravacao::deTexto(produto, tpNumeric, gravacao::Nulo::SoMaiusculo, vProduto);
        gravacao::deTexto(seq, tpNumeric, gravacao::Nulo::SoMaiusculo, vSeq);
        ComandoPreparado& d = c.consulta(
            kPrecoExcluir, QStringLiteral(" DELETE FROM ") + sPrecos_ +
                               QStringLiteral(" WHERE        CODTABPRECO = ? AND CODPRODUTO = ? AND CODSEQ = ?"));
        try {
            d.vincularTexto(1, sCodTabela);
            d.vincular(2, vProduto);
            d.vincular(3, vSeq);
            d.executar();
        } catch (const std::exception&) {
            MensagemErro(QStringLiteral("Erro ao deletar"));
            throw;
        }
        return;
    }
    static const QStringList campos{QStringLiteral("CODTABPRECO"), QStringLiteral("CODPRODUTO"), QStringLiteral("PRECO"),
                                    QStringLiteral("CODCOR"), QStringLiteral("CODTAMANHO"), QStringLiteral("CODSEQ")};
    static const TiposCampos tipos{tpString, tpNumeric, tpNumeric, tpString, tpString, tpNumeric};
    // The key is the table's only unique one and no column has a default, so
    // replacing is exactly deleting the earlier row of the key and inserting.
    // A file holds up to a million of them: written many to a statement.
    EscritaImportacao& ins = c.insercao(kPrecoInserir, sPrecos_, campos, tipos, true, kPrecosPorComando);
    ins.texto(0, sCodTabela);
    ins.texto(1, produto);
    numero(ins, 2, campo[kPreco]);
    ins.texto(3, cor.isEmpty() ? NULO : cor);
    ins.texto(4, tamanho.isEmpty() ? NULO : tamanho);
    ins.texto(5, seq);
    ins.executar();
}

void TDMSincronizar::registroTabPreco(LeitorXML& leitor) {
    // A price table may hold a million prices: once its own fields have been
    // read, its items are imported as they are read, never held together.
    NoXML reg;
    reg.nome = leitor.nome().toString();
    bool itensVistos = false, itensFeitos = false;
    while (leitor.proximoFilho()) {
        if (!itensVistos && leitor.nome() == u"itens") {
            itensVistos = true;
            if (reg.tem(u"codigo") && reg.tem(u"nome") && reg.tem(u"fator") && reg.tem(u"ativo")) {
                itensFeitos = true;
                const QString tabela = CadastraAtualizaTabPreco(false, reg);
                if (tabela == NULO) {
                    leitor.pular();
                    continue;
                }
                cmd_->excluir(sPrecos_, QStringLiteral("CODTABPRECO = ?"), {tabela});
                        bool achou = false;
                while (leitor.proximoFilho()) {
                    if (!achou && leitor.nome() != u"item") {
                        leitor.pular();
                        continue;
                    }
                    achou = true;
                    NoXML item = leitor.lerElemento();
                    itemTabPreco(tabela, item);
                    leitor.devolver(std::move(item));
                    cmd_->marco();
                }
                continue;
            }
        }
        reg.filhos.push_back(leitor.lerElemento());
    }
    if (!itensFeitos) CadastraAtualizaTabPreco(false, reg);
}

} // namespace kivaro
