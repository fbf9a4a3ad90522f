// The import of the download files: one file per table, each in one
// transaction, each record upserted by its CadastraAtualiza routine.
#include "sync/ComandosImportacao.h"
#include "sync/TabelasTrabalho.h"
#include "sync/UDMSincronizar.h"

#include "common/UFuncoes.h"
#include "db/UBD.h"
#include "platform/dialogs/Dialogs.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kivaro {

namespace {

const QString NULO = QStringLiteral("NULL");

bool branco(const QString& s) { return s.trimmed().isEmpty(); }
// Blanks or the files' word for no value.
bool semValor(const QString& s) {
    return branco(s) || s.trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0;
}
// A character StringXML replaces.
bool trocado(char16_t c) {
    switch (c) {
    case u'&': case u'<': case u'>': case u'"': case u'\'': case u'`': case u',': case u'{': case u'}': case u'[':
    case u']': case u'\u00B4': case u'\u00BA': case u'\u00A8': case u'\u00AA': case u'\u00E6': case u'\u00C6':
    case u'\u00F8': case u'\u00A3': case u'\u00D8': case u'\u0192': case u'\u00BF': case u'\u00AE': case u'\u00BD':
    case u'\u00BC': case u'\u00DF': case u'\u00B5': case u'\u00FE': case u'\u00FD': case u'\u00DD': return true;
    default: return false;
    }
}
// StringXML(s, 0). Most texts hold none of the characters it replaces; those
// are given back as they are, without its thirty passes over the text.
QString limpo(const QString& s) {
    for (QChar c : s)
        if (trocado(c.unicode())) return StringXML(s, 0);
    return branco(s) ? NULO : s;
}
// FloatNullXML(s); a text without a comma is given back as it is.
QString numero(const QString& s) {
    if (!s.isEmpty() && !s.contains(QLatin1Char(','))) return s;
    return FloatNullXML(s);
}
// A date; no date for an empty text, blanks or the files' "NULL".
QVariant data(const QString& s) {
    if (semValor(s)) return QVariant();
    const QDateTime d = DataXML(s);
    return d.isValid() ? QVariant(d) : QVariant();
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
    existe_.clear();
    cidades_.clear();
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
            leitor = std::make_unique<LeitorXML>(caminho, leituraArquivos);
            leitor->aoAvancar([this, &permil](qint64 lidos, qint64 total) {
                const int p = total > 0 ? static_cast<int>(std::min<qint64>(1000, lidos * 1000 / total)) : 1000;
                if (p == permil || permil < 0) return;
                permil = p;
                emit progressoPosicao(p);
            });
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
            if (!tabelasTrabalho.isEmpty()) cmd->confirmarEmLotes(&td, FiLinhasPorTransacao, aoConfirmarLote);
            bool achou = false;
            while (leitor->proximoFilho()) {
                if (!achou) {
                    if (leitor->nome() != sElemento) {
                        leitor->pular();
                        continue;
                    }
                    achou = true;
                    // The bar follows the file's bytes, in thousandths.
                    maximo_ = 1000;
                    passo_ = 1;
                    permil = 0;
                    emit progressoMaximo(1000);
                    emit progressoPosicao(0);
                    emit memo(sLinhaMemo);
                    if (antes) antes();
                } else if (bSoPrimeiro) {
                    leitor->pular();
                    continue;
                }
                registro(*leitor);
            }
            leitor->terminar();
            if (achou && permil != 1000) emit progressoPosicao(1000);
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
    return [f](LeitorXML& l) { f(l.lerElemento()); };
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
    const QStringList campos{QStringLiteral("DATA"), QStringLiteral("STATUS"), QStringLiteral("CODPEDPARCIAL"),
                             QStringLiteral("VLRFATURADO")};
    const QVariantList valores{data(no.valor(u"data")), limpo(no.valor(u"codstatus")), limpo(no.valor(u"codpedparcial")),
                               numero(no.valor(u"vlrfaturado"))};
    const TiposCampos tipos{tpDate, tpNumeric, tpNumeric, tpNumeric};
    const QVariant achado =
        c.valor(QStringLiteral("SELECT CODPEDIDO FROM CAD0125 WHERE CODPEDIDO = ?"), {codigo});
    if (achado.isNull()) {
        const qlonglong novo =
            c.valor(QStringLiteral(" SELECT COALESCE(MAX( CODIGO), 0 ) AS MAXIMO FROM CAD0125"), {}).toLongLong() + 1;
        c.inserir(QStringLiteral("CAD0125"), QStringList{QStringLiteral("CODIGO"), QStringLiteral("CODPEDIDO")} + campos,
                  QVariantList{novo, codigo} + valores, TiposCampos{tpNumeric, tpNumeric, tpDate, tpNumeric, tpNumeric, tpNumeric});
    } else {
        c.atualizar(QStringLiteral("CAD0125"), campos, valores, tipos, {QStringLiteral("CODPEDIDO")}, {codigo});
    }
    return resultado(codigo);
}

// ---- Customers ------------------------------------------------------------------

QString TDMSincronizar::CadastraAtualizaCliente(const NoXML& no) {
    const QString cnpj = no.valor(u"cnpjcpf");
    if (branco(cnpj)) return NULO;
    ComandosImportacao& c = *cmd_;
    // Payment term: only one that exists.
    QString prazo = NULO;
    if (const qlonglong iPrazo = inteiro(no.valor(u"codprazo")); iPrazo != 0) {
        const QString chave = QStringLiteral("CAD0038|") + QString::number(iPrazo);
        auto it = existe_.find(chave);
        if (it == existe_.end())
            it = existe_.insert(chave, !c.valor(QStringLiteral("SELECT CODIGO FROM CAD0038 WHERE CODIGO = ?"), {iPrazo}).isNull());
        if (*it) prazo = QString::number(iPrazo);
    }
    // Price table: the one whose code is the customer's code.
    const QString tabela = CadastraAtualizaTabPreco(true, no);
    // Customers are matched by their tax number in the form in which it is
    // stored: without punctuation, letters (lettered CNPJs) in upper case.
    const QString digitos = TiraMask(cnpj).toUpper();
    const qlonglong atual =
        c.valor(QStringLiteral("SELECT COALESCE(CODIGO, 0) FROM CAD0011 WHERE CNPJ_CPF = ?"), {digitos}).toLongLong();
    const QStringList campos{QStringLiteral("CLIENTE"),      QStringLiteral("NOME"),      QStringLiteral("NOMEFANTASIA"),
                             QStringLiteral("DTNASCFUND"),   QStringLiteral("CNPJ_CPF"),  QStringLiteral("IE_RG"),
                             QStringLiteral("TIPOPESSOA"),   QStringLiteral("EMAIL"),     QStringLiteral("PGINTERNET"),
                             QStringLiteral("LIBCREDITO"),   QStringLiteral("LIMITECREDITO"), QStringLiteral("REPRESCLI"),
                             QStringLiteral("CODPRAZO"),     QStringLiteral("CODTABPRECO"), QStringLiteral("OBS"),
                             QStringLiteral("ATIVO"),        QStringLiteral("BLOQUEADO")};
    const TiposCampos tipos{tpNumeric, tpString, tpString, tpDate,    tpString, tpString, tpString, tpString, tpString,
                            tpString,  tpNumeric, tpNumeric, tpNumeric, tpString, tpString, tpString, tpString};
    QVariantList valores{QString(),
                         limpo(no.valor(u"nome")),
                         limpo(no.valor(u"nomefantasia")),
                         data(no.valor(u"dtnascfund")),
                         digitos,
                         TiraMask(no.valor(u"rgie")),
                         limpo(no.valor(u"tipopessoa")),
                         limpo(no.valor(u"email")),
                         limpo(no.valor(u"pginternet")),
                         limpo(no.valor(u"libcredito")),
                         numero(no.valor(u"limitecredito")),
                         limpo(no.valor(u"represcli")),
                         prazo,
                         tabela,
                         limpo(no.valor(u"obs")),
                         QStringLiteral("S"),
                         limpo(no.valor(u"bloqueado"))};
    qlonglong codigo = atual;
    if (atual == 0) {
        codigo = c.autoIncrement(QStringLiteral("AI_CAD0011_CODIGO"));
        valores[0] = texto(no.valor(u"codigo"));
        TiposCampos t{tpNumeric};
        t.insert(t.end(), tipos.begin(), tipos.end());
        c.inserir(QStringLiteral("CAD0011"), QStringList{QStringLiteral("CODIGO")} + campos, QVariantList{codigo} + valores, t);
    } else {
        valores[0] = numero(no.valor(u"codigo"));
        c.atualizar(QStringLiteral("CAD0011"), campos, valores, tipos, {QStringLiteral("CODIGO")}, {codigo});
    }

    // Detail lists: a kind present in the record replaces the customer's rows
    // of that kind; a kind absent keeps them.
    const NoXML* itens = no.filho(u"itens");
    if (!itens) return QString::number(codigo);
    const int iFone = itens->indice(u"telefones");
    const int iEnd = itens->indice(u"enderecos");
    const int iRec = itens->indice(u"receber");
    const QString cond = QStringLiteral("CODPESSOA = ?");
    if (iFone >= 0) c.excluir(QStringLiteral("CAD0012"), cond, {codigo});
    if (iEnd >= 0) c.excluir(QStringLiteral("CAD0013"), cond, {codigo});
    if (iRec >= 0) c.excluir(QStringLiteral("FIN0001"), cond, {codigo});
    const auto& f = itens->filhos;
    if (iFone >= 0)
        for (size_t i = static_cast<size_t>(iFone); i < f.size(); ++i) {
            const NoXML& e = f[i];
            if (branco(e.valor(u"telefone"))) continue;
            c.inserir(QStringLiteral("CAD0012"),
                      {QStringLiteral("CODPESSOA"), QStringLiteral("CODINTERNO"), QStringLiteral("TIPO"), QStringLiteral("DDD"),
                       QStringLiteral("FONE")},
                      {codigo, c.autoIncrement(QStringLiteral("AI_CAD0012_CODINTERNO")), limpo(e.valor(u"tipo")),
                       limpo(e.valor(u"ddd")), texto(e.valor(u"telefone"))},
                      {tpNumeric, tpNumeric, tpString, tpString, tpString});
        }
    if (iEnd >= 0)
        for (size_t i = static_cast<size_t>(iEnd); i < f.size(); ++i) {
            const NoXML& e = f[i];
            if (branco(e.valor(u"endereco"))) continue;
            QString uf;
            const QString cidade = CadastraAtualizaCidade(e, uf);
            c.inserir(QStringLiteral("CAD0013"),
                      {QStringLiteral("CODPESSOA"), QStringLiteral("CODSEQ"), QStringLiteral("TIPO"), QStringLiteral("ENDERECO"),
                       QStringLiteral("NUMERO"), QStringLiteral("CEP"), QStringLiteral("CODCIDADE"), QStringLiteral("BAIRRO"),
                       QStringLiteral("COMPLEMENTO")},
                      {codigo, c.autoIncrement(QStringLiteral("AI_CAD0013_CODSEQ")), limpo(e.valor(u"tipo")),
                       limpo(e.valor(u"endereco")), limpo(e.valor(u"numero")), limpo(e.valor(u"cep")), cidade,
                       limpo(e.valor(u"bairro")), limpo(e.valor(u"complemento"))},
                      {tpNumeric, tpNumeric, tpString, tpString, tpString, tpString, tpNumeric, tpString, tpString});
        }
    if (iRec >= 0)
        for (size_t i = static_cast<size_t>(iRec); i < f.size(); ++i) {
            const NoXML& e = f[i];
            if (branco(e.valor(u"codigo"))) continue;
            c.inserir(QStringLiteral("FIN0001"),
                      {QStringLiteral("CODIGO"), QStringLiteral("PARCELA"), QStringLiteral("CODPESSOA"),
                       QStringLiteral("DUPLICATA"), QStringLiteral("DTEMISSAO"), QStringLiteral("DTVENCTO"),
                       QStringLiteral("VLRRECEBER")},
                      {numero(e.valor(u"codigo")), numero(e.valor(u"parcela")), codigo, limpo(e.valor(u"duplicata")),
                       data(e.valor(u"dtemissao")), data(e.valor(u"dtvencimento")), numero(e.valor(u"vlrreceber"))},
                      {tpNumeric, tpNumeric, tpNumeric, tpString, tpDate, tpDate, tpNumeric});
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
    const QString codigo = no.valor(u"codcor");
    if (branco(codigo)) return NULO;
    ComandosImportacao& c = *cmd_;
    const QString nome = no.valor(u"cornome");
    const QString chave = QStringLiteral("CAD0003|") + codigo + QChar(0x1f) + nome;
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
    const QString chave = QStringLiteral("CAD0004|") + codigo;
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
    const QVariant achado = c.valor(QStringLiteral("SELECT CODIGO FROM CAD0030 WHERE CODIGO = ?"), {codigo});
    if (achado.isNull()) {
        c.inserir(QStringLiteral("CAD0030"),
                  {QStringLiteral("CODIGO"), QStringLiteral("NOME"), QStringLiteral("COMPLEMENTO"), QStringLiteral("CODUNIDADE"),
                   QStringLiteral("CODCOLECAO"), QStringLiteral("ATIVO"), QStringLiteral("PCOVENDA"), QStringLiteral("PRODUTO"),
                   QStringLiteral("DESCONTO"), QStringLiteral("OBS"), QStringLiteral("ESTOQUE")},
                  {codigo, limpo(no.valor(u"nome")), limpo(no.valor(u"complemento")), unidade, colecao, QStringLiteral("S"),
                   numero(no.valor(u"pcovenda")), limpo(no.valor(u"produto")), numero(no.valor(u"desconto")),
                   limpo(no.valor(u"obs")), numero(no.valor(u"estoque"))},
                  {tpNumeric, tpString, tpString, tpString, tpNumeric, tpString, tpNumeric, tpString, tpNumeric, tpString,
                   tpNumeric});
    } else {
        c.atualizar(QStringLiteral("CAD0030"),
                    {QStringLiteral("NOME"), QStringLiteral("COMPLEMENTO"), QStringLiteral("CODUNIDADE"),
                     QStringLiteral("CODCOLECAO"), QStringLiteral("ATIVO"), QStringLiteral("PCOVENDA"),
                     QStringLiteral("DESCONTO"), QStringLiteral("OBS"), QStringLiteral("ESTOQUE")},
                    {limpo(no.valor(u"nome")), limpo(no.valor(u"complemento")), unidade, colecao, QStringLiteral("S"),
                     numero(no.valor(u"pcovenda")), numero(no.valor(u"desconto")), limpo(no.valor(u"obs")),
                     numero(no.valor(u"estoque"))},
                    {tpString, tpString, tpString, tpNumeric, tpString, tpNumeric, tpNumeric, tpString, tpNumeric},
                    {QStringLiteral("CODIGO")}, {achado});
    }
    const QVariant produto = ComandosImportacao::converter(achado.isNull() ? QVariant(codigo) : achado, tpNumeric, false);
    const NoXML* itens = no.filho(u"itens");
    // The list of a container: from its first element of that name on.
    auto lista = [itens](QStringView container, QStringView elemento) -> std::pair<const NoXML*, int> {
        const NoXML* k = itens ? itens->filho(container) : nullptr;
        return {k, k ? k->indice(elemento) : -1};
    };

    // Colours: all switched off, then those listed switched as sent.
    c.atualizar(QStringLiteral("CAD0031"), {QStringLiteral("ATIVO")}, {QStringLiteral("N")}, S1, {QStringLiteral("CODPRODUTO")},
                {produto});
    if (auto [cores, i0] = lista(u"cores", u"cor"); i0 >= 0) {
        for (size_t i = static_cast<size_t>(i0); i < cores->filhos.size(); ++i) {
            const NoXML& cor = cores->filhos[i];
            // A colour without a code is no colour of the product.
            if (CadastraAtualizaCor(cor) == NULO) continue;
            const QString codcor = cor.valor(u"codcor");
            const QVariant par = c.valor(QStringLiteral("SELECT CODCOR FROM CAD0031 WHERE CODPRODUTO = ? AND CODCOR = ?"),
                                         {produto, codcor});
            if (par.isNull())
                c.inserir(QStringLiteral("CAD0031"), {QStringLiteral("CODPRODUTO"), QStringLiteral("CODCOR"), QStringLiteral("ATIVO")},
                          {produto, codcor, limpo(cor.valor(u"ativo"))}, {tpNumeric, tpString, tpString});
            else
                c.atualizar(QStringLiteral("CAD0031"), {QStringLiteral("ATIVO")}, {limpo(cor.valor(u"ativo"))}, S1,
                            {QStringLiteral("CODPRODUTO"), QStringLiteral("CODCOR")}, {produto, codcor});
        }
    }
    // Sizes, in display order; those not listed keep their flag.
    if (auto [tams, i0] = lista(u"tamanhos", u"tamanho"); i0 >= 0) {
        for (size_t i = static_cast<size_t>(i0); i < tams->filhos.size(); ++i) {
            const NoXML& tam = tams->filhos[i];
            const int ordem = static_cast<int>(i) - i0;
            if (CadastraAtualizaTamanho(tam) == NULO) continue;
            const QString codtam = tam.valor(u"codtamanho");
            const QVariant par = c.valor(
                QStringLiteral("SELECT CODTAMANHO FROM CAD0007 WHERE CODTAMANHO = ? AND CODPRODUTO = ?"), {codtam, produto});
            if (par.isNull())
                c.inserir(QStringLiteral("CAD0007"),
                          {QStringLiteral("CODTAMANHO"), QStringLiteral("CODPRODUTO"), QStringLiteral("ATIVO"), QStringLiteral("ORDEM")},
                          {codtam, produto, limpo(tam.valor(u"ativo")), ordem}, {tpString, tpNumeric, tpString, tpNumeric});
            else
                c.atualizar(QStringLiteral("CAD0007"), {QStringLiteral("ATIVO"), QStringLiteral("ORDEM")},
                            {limpo(tam.valor(u"ativo")), ordem}, {tpString, tpNumeric},
                            {QStringLiteral("CODTAMANHO"), QStringLiteral("CODPRODUTO")}, {codtam, produto});
        }
    }
    // Colour/size combinations: replaced whole, present or not.
    c.excluir(QStringLiteral("CAD0049"), QStringLiteral("CODPRODUTO = ?"), {produto});
    if (auto [barras, i0] = lista(u"barras", u"barra"); i0 >= 0) {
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
            const QVariant tripla = c.valor(
                QStringLiteral("SELECT ATIVO FROM CAD0049 WHERE CODTAMANHO = ? AND CODPRODUTO = ? AND CODCOR = ?"),
                {codtam, produto, codcor});
            if (tripla.isNull())
                c.inserir(QStringLiteral("CAD0049"),
                          {QStringLiteral("CODTAMANHO"), QStringLiteral("CODPRODUTO"), QStringLiteral("ATIVO"), QStringLiteral("CODCOR")},
                          {codtam, produto, sAtivo, codcor}, {tpString, tpNumeric, tpString, tpString});
            else
                c.atualizar(QStringLiteral("CAD0049"), {QStringLiteral("ATIVO")}, {sAtivo}, S1,
                            {QStringLiteral("CODTAMANHO"), QStringLiteral("CODPRODUTO"), QStringLiteral("CODCOR")},
                            {codtam, produto, codcor});
        }
    }
    return resultado(produto);
}

// ---- Price tables ------------------------------------------------------------

QString TDMSincronizar::CadastraAtualizaTabPreco(bool bSomenteRetornaValor, const NoXML& no) {
    const QString codigo = no.valor(u"codigo");
    if (branco(codigo)) return NULO;
    ComandosImportacao& c = *cmd_;
    // (The customer file looks a table up per customer: its text is not built each time.)
    const QVariant achado = c.valor(sTabelasPreco_ == u"CAD0028"
                                        ? QStringLiteral("SELECT CODIGO FROM CAD0028 WHERE CODIGO = ?")
                                        : QStringLiteral("SELECT CODIGO FROM ") + sTabelasPreco_ + QStringLiteral(" WHERE CODIGO = ?"),
                                    {codigo});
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
        precosGravados_.clear();
        const int i0 = itens->indice(u"item");
        if (i0 >= 0)
            for (size_t i = static_cast<size_t>(i0); i < itens->filhos.size(); ++i) itemTabPreco(tabela, itens->filhos[i]);
    }
    return resultado(tabela);
}

void TDMSincronizar::itemTabPreco(const QString& sCodTabela, const NoXML& item) {
    ComandosImportacao& c = *cmd_;
    const QString produto = item.valor(u"codproduto");
    const QString cor = item.valor(u"codcor");
    const QString tamanho = item.valor(u"codtamanho");
    // The catalogue does not change during this file: its look-ups are kept.
    // The key is written into a kept buffer; it is copied only when new.
    QString& chaveE = chaveExiste_;
    auto existe = [&](const QString& sql, const QVariantList& valores) {
        auto it = existe_.constFind(chaveE);
        if (it == existe_.cend()) it = existe_.insert(chaveE, !c.valor(sql, valores).isNull());
        return *it;
    };
    const QChar sep(0x1f);
    chaveE.resize(0);
    chaveE += u'P';
    chaveE += produto;
    if (!existe(QStringLiteral("SELECT CODIGO FROM CAD0030 WHERE CODIGO = ?"), {produto})) return;
    bool valido = true;
    if (!cor.isEmpty()) {
        chaveE.resize(0);
        chaveE += u'C';
        chaveE += produto;
        chaveE += sep;
        chaveE += cor;
        if (!existe(QStringLiteral("SELECT CODCOR FROM CAD0031 WHERE CODPRODUTO = ? AND CODCOR = ?"), {produto, cor}))
            valido = false;
    }
    if (valido && !tamanho.isEmpty()) {
        chaveE.resize(0);
        chaveE += u'T';
        chaveE += produto;
        chaveE += sep;
        chaveE += tamanho;
        if (!existe(QStringLiteral("SELECT CODTAMANHO FROM CAD0007 WHERE CODPRODUTO = ? AND CODTAMANHO = ?"),
                    {produto, tamanho}))
            valido = false;
    }
    const QVariant vProduto = ComandosImportacao::converter(produto, tpNumeric, false);
    const QVariant vSeq = ComandosImportacao::converter(item.valor(u"codseq"), tpNumeric, false);
    // The table's prices were all deleted before its items: only a row this
    // table wrote in this file can be there to delete.
    const bool chavesInteiras = vProduto.typeId() == QMetaType::LongLong && vSeq.typeId() == QMetaType::LongLong;
    const QPair<qlonglong, qlonglong> chave{vProduto.toLongLong(), vSeq.toLongLong()};
    if (!chavesInteiras || precosGravados_.contains(chave))
        c.excluir(sPrecos_, QStringLiteral(" CODTABPRECO = ? AND CODPRODUTO = ? AND CODSEQ = ?"),
                  {sCodTabela, vProduto, vSeq});
    if (!valido) {
        precosGravados_.remove(chave);
        return;
    }
    c.inserir(sPrecos_,
              {QStringLiteral("CODTABPRECO"), QStringLiteral("CODPRODUTO"), QStringLiteral("PRECO"), QStringLiteral("CODCOR"),
               QStringLiteral("CODTAMANHO"), QStringLiteral("CODSEQ")},
              {sCodTabela, vProduto, numero(item.valor(u"preco")), cor.isEmpty() ? NULO : cor,
               tamanho.isEmpty() ? NULO : tamanho, vSeq},
              {tpString, tpNumeric, tpNumeric, tpString, tpString, tpNumeric});
    if (chavesInteiras) precosGravados_.insert(chave);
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
                precosGravados_.clear();
                bool achou = false;
                while (leitor.proximoFilho()) {
                    if (!achou && leitor.nome() != u"item") {
                        leitor.pular();
                        continue;
                    }
                    achou = true;
                    itemTabPreco(tabela, leitor.lerElemento());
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
