/*
 * HTTP transport of TTarvoHTTP over libcurl. HTTPMethodTarvo builds the header lines and sends the
 * request through enviar, which turns off curl's own redirect handling, so the loop can drop
 * credentials when a redirect leaves their origin. The answer is then decoded into RespHTTP, and
 * an ErroHTTP is thrown for any status other than 200, 201 or 404. Every transfer, including the
 * file upload, download and FTP listing, runs through executar, which drives curl's multi
 * interface in 50 ms steps so that cancellation and thread interruption are seen quickly. A
 * Transferencia records why this side stopped a transfer, and textoFalhaTransporte uses that
 * reason to pick a Portuguese failure text before falling back to the curl code.
 */
#include "server/TarvoHTTP.h"

#include "platform/ValoresImplantacao.h"
#include "server/FuncSistema.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <functional>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace kivaro {

namespace {

void iniciarCurl() {
    // curl_global_init must run once per process before any handle is created. call_once makes
    // concurrent first calls from several threads wait for that one initialisation.
    static std::once_flag uma;
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// mutexIndicador guards only the replacement and copying of indicadorOcupado, not the call to it.
QMutex mutexIndicador;
IndicadorOcupado indicadorOcupado;

// Shows the busy pointer for the lifetime of the object, whatever happens.
class PonteiroOcupado {
public:
    PonteiroOcupado() { chamar(true); }
    ~PonteiroOcupado() { chamar(false); }
    PonteiroOcupado(const PonteiroOcupado&) = delete;
    PonteiroOcupado& operator=(const PonteiroOcupado&) = delete;

private:
    static void chamar(bool b) {
        IndicadorOcupado f;
        {
            QMutexLocker trava(&mutexIndicador);
            // The callback is copied under the lock and called after the lock is released. It
            // therefore never runs with the mutex held and may call definirIndicadorOcupado itself
            // without deadlocking.
            f = indicadorOcupado;
        }
        if (f) f(b);
    }
};

// Why a transfer was stopped by this side.
enum class Parada { nenhuma, ocioso, total, tamanho, interrompida };

// Per-transfer state that the curl callbacks share through their user-data pointer. corpo,
// cabecalhos and razao point at the caller's buffers, and ligarTransferencia must set them before
// the transfer starts.
struct Transferencia {
    QByteArray* corpo = nullptr;
    QStringList* cabecalhos = nullptr;
    QString* razao = nullptr;
    std::chrono::steady_clock::time_point inicio;
    std::chrono::steady_clock::time_point ultimaAtividade;
    // This starts at -1, so the first progress report always counts as activity.
    curl_off_t ultimoTotal = -1;
    // A limit of 0 means no limit for the idle time, the total time and the answer size.
    int limiteOciosoMs = 0;
    qint64 limiteTotalMs = 0;
    qint64 limiteBytes = 0;
    // estourou is sticky: once set, it stays set for the rest of the transfer. parada holds the
    // reason; the idle time is checked first, then the total time, then the thread's interruption.
    bool estourou = false;
    Parada parada = Parada::nenhuma;

    // Whether the transfer must stop now: idle too long, running too long in
    // all (a server trickling bytes), or its thread asked to end.
    bool deveParar() {
        const auto agora = std::chrono::steady_clock::now();
        using std::chrono::duration_cast;
        using std::chrono::milliseconds;
        if (limiteOciosoMs > 0 && duration_cast<milliseconds>(agora - ultimaAtividade).count() > limiteOciosoMs)
            parada = Parada::ocioso;
        else if (limiteTotalMs > 0 && duration_cast<milliseconds>(agora - inicio).count() > limiteTotalMs)
            parada = Parada::total;
        else if (QThread* th = QThread::currentThread(); th && th->isInterruptionRequested())
            parada = Parada::interrompida;
        if (parada != Parada::nenhuma) estourou = true;
        return estourou;
    }
};

size_t aoReceberCorpo(char* dados, size_t tam, size_t n, void* ud) {
    auto* t = static_cast<Transferencia*>(ud);
    // An answer past the limit is refused before it fills the memory.
    if (t->limiteBytes > 0 && t->corpo->size() + static_cast<qint64>(tam * n) > t->limiteBytes) {
        t->parada = Parada::tamanho;
        t->estourou = true;
        return 0;
    }
    t->corpo->append(dados, static_cast<qsizetype>(tam * n));
    return tam * n;
}

size_t aoReceberCabecalho(char* dados, size_t tam, size_t n, void* ud) {
    auto* t = static_cast<Transferencia*>(ud);
    // Each call brings one header line, ending in CRLF, which is stripped here.
    QString linha = QString::fromLatin1(dados, static_cast<qsizetype>(tam * n));
    while (linha.endsWith(QLatin1Char('\n')) || linha.endsWith(QLatin1Char('\r'))) linha.chop(1);
    if (linha.startsWith(QStringLiteral("HTTP/"))) {
        // A new answer (an interim 100 or the final one) starts over.
        t->cabecalhos->clear();
        // The reason phrase is everything after the status code. "HTTP/1.1 404 Not Found" gives
        // "Not Found", and a status line without a phrase gives an empty text.
        const QStringList partes = linha.split(QLatin1Char(' '));
        *t->razao = partes.size() > 2 ? partes.mid(2).join(QLatin1Char(' ')) : QString();
        return tam * n;
    }
    // The blank line that ends a header block is not stored.
    if (!linha.isEmpty()) {
        // A declared length past the limit is refused before the body comes.
        if (t->limiteBytes > 0 && linha.startsWith(QStringLiteral("Content-Length:"), Qt::CaseInsensitive)) {
            bool ok = false;
            // 15 is the length of "Content-Length:". A value that does not parse as a number is
            // kept as an ordinary header.
            const qint64 n = linha.mid(15).trimmed().toLongLong(&ok);
            if (ok && n > t->limiteBytes) {
                t->parada = Parada::tamanho;
                t->estourou = true;
                return 0;
            }
        }
        // Only the headers of the last answer remain, because each status line clears the list.
        t->cabecalhos->append(linha);
    }
    return tam * n;
}

// Read time-out: the transfer is abandoned when no byte moved for the limit;
// the overall limit and the thread's interruption stop it too.
int aoProgredir(void* ud, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* t = static_cast<Transferencia*>(ud);
    // Progress counts as activity only when the sum of bytes received and sent changes. Calls
    // where nothing moved leave ultimaAtividade alone, so the idle time keeps growing.
    if (dlnow + ulnow != t->ultimoTotal) {
        t->ultimoTotal = dlnow + ulnow;
        t->ultimaAtividade = std::chrono::steady_clock::now();
    }
    // A non-zero return makes curl abort the transfer with CURLE_ABORTED_BY_CALLBACK.
    return t->deveParar() ? 1 : 0;
}

// Points a transfer's callbacks at `t`, which collects the answer into the
// given buffers and watches the read time-out.
void ligarTransferencia(CURL* c, Transferencia& t, QByteArray& corpo, QStringList& cabecalhos, QString& razao,
                        int timeOutMs, qint64 tempoTotalMs = 0, qint64 limiteBytes = 0) {
    t.corpo = &corpo;
    t.cabecalhos = &cabecalhos;
    t.razao = &razao;
    t.inicio = t.ultimaAtividade = std::chrono::steady_clock::now();
    // Negative limits are stored as 0, which means no limit.
    t.limiteOciosoMs = timeOutMs > 0 ? timeOutMs : 0;
    t.limiteTotalMs = tempoTotalMs > 0 ? tempoTotalMs : 0;
    t.limiteBytes = limiteBytes > 0 ? limiteBytes : 0;
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, aoReceberCorpo);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, aoReceberCabecalho);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, aoProgredir);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // Progress reports are off in curl by default and must be turned on for aoProgredir to be
    // called.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    // The same time-out also bounds the connection phase. With no time-out, curl's default connect
    // time-out applies.
    if (timeOutMs > 0) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeOutMs));
}

// A worker thread asked to stop (the program is closing) abandons its
// transfer instead of waiting for a slow server.
bool threadInterrompida() {
    QThread* eu = QThread::currentThread();
    return eu && eu->isInterruptionRequested();
}

// Runs one transfer, checking the read time-out, the caller's cancel request
// and the thread's stop request every 50 ms (the easy interface would look
// only about once a second).
CURLcode executar(CURL* c, Transferencia* t, const std::function<bool()>& cancelar = {}) {
    // A multi handle is used for a single easy handle only so that the loop can wake every 50 ms.
    CURLM* m = curl_multi_init();
    if (!m) return CURLE_OUT_OF_MEMORY;
    curl_multi_add_handle(m, c);
    CURLcode res = CURLE_OK;
    bool abandonada = false;
    int rodando = 1;
    while (rodando) {
        // Cancellation is checked before each step, so a request made while waiting takes effect
        // within about 50 ms. An abandoned transfer keeps its abort code instead of curl's result.
        if (threadInterrompida() || (cancelar && cancelar())) {
            abandonada = true;
            res = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (curl_multi_perform(m, &rodando) != CURLM_OK) {
            res = CURLE_RECV_ERROR;
            break;
        }
        // When the last step finished the transfer, the loop ends without a needless wait.
        if (!rodando) break;
        curl_multi_poll(m, nullptr, 0, 50, nullptr);
        // This check runs only when a Transferencia is given. DownloadArquivo, ListarNomesFTP and
        // conexaoPossivel rely on curl's own options and the cancel function instead.
        if (t && t->deveParar()) {
            abandonada = true;
            res = CURLE_OPERATION_TIMEDOUT;
            break;
        }
    }
    // Curl's own result for the transfer is taken from its completion message. A transfer that
    // failed, for example when it could not connect, reports its code here.
    if (!abandonada) {
        int restantes = 0;
        while (CURLMsg* msg = curl_multi_info_read(m, &restantes))
            if (msg->msg == CURLMSG_DONE) res = msg->data.result;
    }
    // Stopped from a callback (size limit): a failure whatever curl reported.
    if (t && t->estourou && res == CURLE_OK) res = CURLE_ABORTED_BY_CALLBACK;
    // The easy handle is detached before the multi handle is freed, so the caller can still query
    // it (for example CURLINFO_RESPONSE_CODE) and free it later.
    curl_multi_remove_handle(m, c);
    curl_multi_cleanup(m);
    return res;
}

struct LiberaCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LiberaLista {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Splits a text into lines as a string list does: a final line break opens no
// empty line.
QStringList emLinhas(const QString& s) {
    // An empty text gives no lines at all. "a\r\nb\n" gives ["a","b"] and "a\n\n" gives ["a",""].
    if (s.isEmpty()) return {};
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    QStringList l = s.split(quebra);
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

// Rewraps a text to lines of at most `largura` characters, breaking at blanks
// where possible, and keeps the first `maxLinhas` lines.
QString reembrulhar(const QString& s, int largura, int maxLinhas) {
    QStringList saida;
    for (QString linha : emLinhas(s)) {
        while (linha.size() > largura) {
            // The search starts at index `largura` and goes backwards. With `largura` 80 and the
            // last blank at 75, the first line has 75 characters, and the rest, trimmed, goes on
            // the next pass.
            qsizetype corte = linha.lastIndexOf(QLatin1Char(' '), largura);
            // With no blank after the first character, the line is cut hard at `largura`.
            if (corte <= 0) corte = largura;
            saida.append(linha.left(corte));
            linha = linha.mid(corte).trimmed();
        }
        saida.append(linha);
        // This stops reading input once enough lines exist. The loop below then drops the wrapped
        // pieces beyond `maxLinhas`.
        if (saida.size() >= maxLinhas) break;
    }
    while (saida.size() > maxLinhas) saida.removeLast();
    return saida.join(QStringLiteral("\r\n"));
}

QString decodificarEntidades(const QString& s) {
    // Both numeric forms are decoded, along with the six names listed. The name lookup is
    // case-sensitive, so "&LT;" and unknown names are kept as written.
    static const QRegularExpression ent(QStringLiteral("&(#x[0-9a-fA-F]+|#[0-9]+|[a-zA-Z]+);"));
    static const QHash<QString, QChar> nomes{
        {QStringLiteral("lt"), QLatin1Char('<')},   {QStringLiteral("gt"), QLatin1Char('>')},
        {QStringLiteral("amp"), QLatin1Char('&')},  {QStringLiteral("quot"), QLatin1Char('"')},
        {QStringLiteral("apos"), QLatin1Char('\'')}, {QStringLiteral("nbsp"), QChar(0xA0)},
    };
    QString r;
    qsizetype pos = 0;
    auto it = ent.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        r.append(s.mid(pos, m.capturedStart() - pos));
        const QString nome = m.captured(1);
        QString troca = m.captured(0);
        bool ok = false;
        if (nome.startsWith(QStringLiteral("#x"), Qt::CaseInsensitive)) {
            const uint c = nome.mid(2).toUInt(&ok, 16);
            // Code 0, codes above 0x10FFFF and hexadecimal values too large to parse leave the
            // entity text as it was.
            if (ok && c > 0 && c <= 0x10FFFF) troca = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        } else if (nome.startsWith(QLatin1Char('#'))) {
            const uint c = nome.mid(1).toUInt(&ok, 10);
            if (ok && c > 0 && c <= 0x10FFFF) troca = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        } else if (nomes.contains(nome)) {
            troca = nomes.value(nome);
        }
        r.append(troca);
        pos = m.capturedEnd();
    }
    r.append(s.mid(pos));
    return r;
}

// "host:port" of a URL, for the texts that name the server.
QString servidorDe(const QString& url) {
    const QUrl u(url);
    const int porta = u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    return u.host() + QLatin1Char(':') + QString::number(porta);
}

// Whether the header line carries credentials (authorization or the token).
bool ehCredencial(const QString& linha) {
    // These lines are removed before a redirect that leaves the original origin.
    return linha.startsWith(QStringLiteral("authorization:"), Qt::CaseInsensitive) ||
           linha.startsWith(QStringLiteral("token:"), Qt::CaseInsensitive);
}

// Scheme, host and port of a URL, as credentials are bound to them.
QString origemDe(const QString& url) {
    const QUrl u(url);
    const QString esquema = u.scheme().toLower();
    return esquema + QStringLiteral("://") + u.host().toLower() + QLatin1Char(':') +
           QString::number(u.port(esquema == QLatin1String("https") ? 443 : 80));
}

QString cabecalho(const QStringList& linhas, const QString& nome) {
    // This returns the value of the first line whose name, followed directly by ":", matches in
    // any letter case, with blanks trimmed. A missing header gives an empty text.
    const QString prefixo = nome + QLatin1Char(':');
    for (const QString& l : linhas)
        if (l.startsWith(prefixo, Qt::CaseInsensitive)) return l.mid(prefixo.size()).trimmed();
    return QString();
}

} // namespace

QString nomeMetodo(TipoRequisicao t) {
    switch (t) {
    case TipoRequisicao::trGET: return QStringLiteral("GET");
    case TipoRequisicao::trPOST: return QStringLiteral("POST");
    case TipoRequisicao::trPUT: return QStringLiteral("PUT");
    case TipoRequisicao::trDEL: return QStringLiteral("DELETE");
    case TipoRequisicao::trPATCH: return QStringLiteral("PATCH");
    }
    // A value outside the enumeration is sent as GET.
    return QStringLiteral("GET");
}

void definirIndicadorOcupado(IndicadorOcupado f) {
    QMutexLocker trava(&mutexIndicador);
    // The new callback is used from the next PonteiroOcupado on. An empty function turns the
    // indicator off.
    indicadorOcupado = std::move(f);
}

TTarvoHTTP::TTarvoHTTP() { iniciarCurl(); }

QString TTarvoHTTP::textoResposta() const {
    QString r;
    // Every line, the last one included, ends with CRLF. An empty RespHTTP gives an empty text.
    for (const QString& l : RespHTTP) r += l + QStringLiteral("\r\n");
    return r;
}

void TTarvoHTTP::trace(const QString& linha) const {
    if (!FsNomeArqLog.isEmpty()) GravarTextoArquivo(linha, FsNomeArqLog, true);
}

QString TTarvoHTTP::BasicAuth(const QString& sLogin, const QString& sSenha) {
    return EncodeBase64(pelaPaginaCodigo(sLogin + QLatin1Char(':') + sSenha));
}

QString TTarvoHTTP::EncodeBase64(const QString& inStr) {
    QByteArray bytes;
    bytes.reserve(inStr.size());
    // Only the low eight bits of each character are kept, so characters beyond U+00FF do not
    // survive as they were.
    for (const QChar c : inStr) bytes.append(static_cast<char>(c.unicode() & 0xFF));
    return EncodeBase64Bytes(bytes);
}

QStringList TTarvoHTTP::montarCabecalhos(const QString& sLogin, const QString& sPassWord,
                                         const QStringList& sHeaders, bool bJsonUTF8) const {
    QStringList l;
    // The JSON content type comes first, then the caller's non-empty lines in their order.
    // Authorization is added last, and only when both the login and the password are non-empty.
    if (bJsonUTF8) {
        l << QStringLiteral("Content-Type: application/json")
          << QStringLiteral("Accept-Charset: utf-8;q=*;q=0.7");
    }
    for (const QString& h : sHeaders)
        if (!h.isEmpty()) l << h;
    if (!sLogin.isEmpty() && !sPassWord.isEmpty())
        l << QStringLiteral("authorization: Basic ") + BasicAuth(sLogin, sPassWord);
    return l;
}

void TTarvoHTTP::enviar(const QString& metodo, const QString& url, const QStringList& linhasCabecalho,
                        bool comCorpo) {
    // All response state is reset first, so an early return or a transport failure never leaves
    // data from an earlier request.
    ResponseCode = 0;
    ResponseText.clear();
    RawHeaders.clear();
    corpoResposta.clear();
    urlFinal = url;

    std::unique_ptr<CURL, LiberaCurl> c(curl_easy_init());
    if (!c) {
        ResponseCode = 500;
        ResponseText = QStringLiteral("Falha ao iniciar o cliente HTTP");
        return;
    }
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray metodoBytes = metodo.toLatin1();
    curl_easy_setopt(c.get(), CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    // Redirects are followed by HTTPMethodTarvo, not by curl, so that credentials can be dropped
    // when the origin changes.
    curl_easy_setopt(c.get(), CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c.get(), CURLOPT_CUSTOMREQUEST, metodoBytes.constData());

    bool temContentType = false;
    std::unique_ptr<curl_slist, LiberaLista> lista;
    auto acrescentar = [&](const QByteArray& linha) {
        lista.reset(curl_slist_append(lista.release(), linha.constData()));
    };
    for (const QString& h : linhasCabecalho) {
        if (h.startsWith(QStringLiteral("Content-Type:"), Qt::CaseInsensitive)) temContentType = true;
        acrescentar(h.toUtf8());
    }
    // The transport adds no content type and no "Expect" of its own.
    if (!temContentType) acrescentar("Content-Type:");
    acrescentar("Expect:");
    curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, lista.get());

    const bool metodoComCorpo = metodo == QLatin1String("POST") || metodo == QLatin1String("PUT") ||
                                metodo == QLatin1String("PATCH");
    // A redirected request is sent with comCorpo false, so it never carries corpo_. POST, PUT and
    // PATCH then send an empty body of size zero.
    if (comCorpo && !corpo_.isEmpty()) {
        curl_easy_setopt(c.get(), CURLOPT_POSTFIELDS, corpo_.constData());
        curl_easy_setopt(c.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo_.size()));
    } else if (metodoComCorpo) {
        curl_easy_setopt(c.get(), CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(c.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    } else if (metodo == QLatin1String("GET")) {
        curl_easy_setopt(c.get(), CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(c.get(), CURLOPT_CUSTOMREQUEST, nullptr);
    }

    Transferencia t;
    // ResponseText receives the reason phrase of the status line as the headers arrive.
    ligarTransferencia(c.get(), t, corpoResposta, RawHeaders, ResponseText, TimeOut, TempoMaximoTotal,
                       TamanhoMaximoResposta);

    char erroCurl[CURL_ERROR_SIZE] = {};
    // The error buffer holds curl's detailed text for the trace. It must stay alive until executar
    // returns.
    curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, erroCurl);
    const CURLcode res = executar(c.get(), &t);
    if (res != CURLE_OK) {
        // A transport failure is reported as status 500 with no headers or body, so
        // HTTPMethodTarvo treats it as an HTTP error and throws.
        ResponseCode = 500;
        RawHeaders.clear();
        corpoResposta.clear();
        // The transport's own text goes to the trace; the representative reads
        // it in Portuguese.
        trace(QStringLiteral("Falha de transporte: ") + QString::fromUtf8(erroCurl[0] ? erroCurl : curl_easy_strerror(res)));
        ResponseText = textoFalhaTransporte(res, &t, url);
        return;
    }
    long status = 0;
    curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &status);
    ResponseCode = static_cast<int>(status);
}

QString TTarvoHTTP::textoFalhaTransporte(int codigo, const void* transferencia, const QString& url) const {
    const auto& t = *static_cast<const Transferencia*>(transferencia);
    // The reason this side stopped the transfer takes precedence over the curl code. For example,
    // a size stop reports a limit of 10485760 as "10 MB", and a total limit of 60000 ms as "60 s".
    switch (t.parada) {
    case Parada::ocioso: return QStringLiteral("Tempo de espera esgotado (%1 ms)").arg(TimeOut);
    case Parada::total:
        return QStringLiteral("Tempo máximo da transferência esgotado (%1 s)").arg(TempoMaximoTotal / 1000);
    case Parada::tamanho:
        return QStringLiteral("Resposta do servidor maior que o limite (%1 MB)").arg(TamanhoMaximoResposta >> 20);
    case Parada::interrompida: return QStringLiteral("Transferência cancelada");
    case Parada::nenhuma: break;
    }
    return textoFalhaCurl(codigo, url);
}

QString textoFalhaCurl(int codigo, const QString& url) {
    switch (static_cast<CURLcode>(codigo)) {
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Não foi possível conectar ao servidor (") + servidorDe(url) + QLatin1Char(')');
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Servidor não encontrado (") + QUrl(url).host() + QLatin1Char(')');
    case CURLE_COULDNT_RESOLVE_PROXY: return QStringLiteral("Servidor proxy não encontrado");
    case CURLE_OPERATION_TIMEDOUT: return QStringLiteral("Tempo de espera esgotado");
    case CURLE_GOT_NOTHING: return QStringLiteral("O servidor não enviou resposta (") + servidorDe(url) + QLatin1Char(')');
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
        return QStringLiteral("Resposta do servidor incompleta ou inválida (") + servidorDe(url) + QLatin1Char(')');
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return QStringLiteral("Falha na conexão segura com o servidor (certificado inválido ou não aceito)");
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return QStringLiteral("Endereço do servidor inválido (") + url + QLatin1Char(')');
    case CURLE_OUT_OF_MEMORY: return QStringLiteral("Memória insuficiente para a resposta do servidor");
    case CURLE_ABORTED_BY_CALLBACK: return QStringLiteral("Transferência interrompida");
    default: break;
    }
    // Any other curl code gives a generic text with its number.
    return QStringLiteral("Falha na comunicação com o servidor (código %1)").arg(codigo);
}

void TTarvoHTTP::HTTPMethodTarvo(const QString& Method, QString AURL, const QString& sLogin,
                                 const QString& sPassWord, const QStringList& sHeaders, bool bJsonUTF8) {
    // The destructors of these two objects run on every way out, including the ErroHTTP thrown
    // below. The busy pointer is therefore always switched off and the closing trace always
    // written.
    PonteiroOcupado ponteiro;
    struct AoFim {
        const TTarvoHTTP* h;
        ~AoFim() { h->trace(QStringLiteral("Chegou no final da TTarvoHTTP.HTTPMethodTarvo")); }
    } aoFim{this};

    RespHTTP.clear();
    const QStringList linhas = montarCabecalhos(sLogin, sPassWord, sHeaders, bJsonUTF8);
    // Credentials go only to the scheme, host and port they were given for.
    const QString origem = origemDe(AURL);
    QStringList semCredenciais;
    for (const QString& l : linhas)
        if (!ehCredencial(l)) semCredenciais << l;
    trace(QStringLiteral("Antes de chamar o método: ") + Method + QStringLiteral(" na url: ") + AURL);
    enviar(Method, AURL, linhas, true);

    // At most 11 redirects are followed. Only 301, 302, 303 and 307 are followed; any other
    // status, 308 included, ends the loop and is judged below.
    for (int contador = 1; contador <= 11; ++contador) {
        const int st = ResponseCode;
        if (st != 301 && st != 302 && st != 303 && st != 307) break;
        const QString linhaContador = QStringLiteral("Contador: %1 - Código do resultado: %2").arg(contador).arg(st);
        trace(linhaContador);
        QString location = cabecalho(RawHeaders, QStringLiteral("Location"));
        const qsizetype pv = location.indexOf(QLatin1Char(';'));
        // Anything after a ";" in the Location value is dropped.
        if (pv >= 0) location = location.left(pv).trimmed();
        AURL = resolverLocation(AURL, location);
        trace(linhaContador);
        // A 303 always continues as GET, and a 301 or 302 turns a POST into GET. A 307 keeps the
        // method but, like every hop, is sent without the body.
        const bool paraGET = st == 303 || ((st == 301 || st == 302) && Method == QLatin1String("POST"));
        enviar(paraGET ? QStringLiteral("GET") : Method, AURL, origemDe(AURL) == origem ? linhas : semCredenciais,
               false);
    }

    // A 404 is neither success nor an error here: RespHTTP holds its body, and no exception is
    // thrown.
    const bool sucesso = ResponseCode == 200 || ResponseCode == 201;
    // The body is read as UTF-8 when IsUTF8 is set or the Content-Type or the document declares
    // UTF-8. Otherwise it is read through dePaginaCodigo.
    const bool utf8 = IsUTF8 || respostaEhUTF8(cabecalho(RawHeaders, QStringLiteral("Content-Type")), corpoResposta);
    QString texto = utf8 ? QString::fromUtf8(corpoResposta) : dePaginaCodigo(corpoResposta);
    if (ParseText) texto = decodificarEntidades(texto);
    RespHTTP = emLinhas(texto);
    trace(QStringLiteral("Código da resposta: %1 - Resposta: (").arg(ResponseCode) + textoResposta() +
          QLatin1Char(')'));

    if (!sucesso && ResponseCode != 404) {
        const QString msg = QStringLiteral("Erro HTTP: %1 ").arg(ResponseCode) + ResponseText +
                            QStringLiteral("\r\nURL: ") + AURL + QStringLiteral("\r\nResposta HTTP:") +
                            reembrulhar(textoResposta(), 80, 20);
        trace(QStringLiteral("Resposta não é OK e teve algum erro: ") + msg);
        throw ErroHTTP(ResponseCode, msg);
    }
}

QString TTarvoHTTP::Requisitar(TipoRequisicao tiporequisicao, const QString& url, const QString& sJson,
                               const QString& sLogin, const QString& sPassWord, const QStringList& sHeaders,
                               bool bConverterUTF8, bool bJsonUTF8, const QString& bodyParam) {
    corpo_.clear();
    RespHTTP.clear();
    // The JSON text becomes the body. For POST, a non-empty bodyParam replaces it.
    if (!sJson.isEmpty()) corpo_ = sJson.toUtf8();
    if (tiporequisicao == TipoRequisicao::trPOST && !bodyParam.isEmpty()) corpo_ = bodyParam.toUtf8();
    HTTPMethodTarvo(nomeMetodo(tiporequisicao), url, sLogin, sPassWord, sHeaders, bJsonUTF8);
    // The returned text has every "<…>" span removed by removerMarcacao. A 404 answer is returned
    // here like a successful one.
    QString r = removerMarcacao(pelaPaginaCodigo(textoResposta()));
    if (bConverterUTF8) r = QString::fromUtf8(paraPaginaCodigo(r));
    trace(QStringLiteral("Chegou no final da TTarvoHTTP.Requisitar"));
    return r;
}

QString TTarvoHTTP::SendFileTarvo(const QStringList& arquivos, const QString& url, const QString&,
                                  const QString&) {
    try {
        std::unique_ptr<CURL, LiberaCurl> c(curl_easy_init());
        if (!c) throw Erro(QStringLiteral("Falha ao iniciar o cliente HTTP"));
        curl_mime* mime = curl_mime_init(c.get());
        std::unique_ptr<curl_mime, void (*)(curl_mime*)> dono(mime, curl_mime_free);
        for (const QString& caminho : arquivos) {
            // A missing path, a folder, or a file that cannot be opened or read fully is skipped
            // without any error. With no usable file, the post is sent with no parts.
            if (!QFileInfo::exists(caminho)) continue;
            // The contents are read before the part is added: a file that
            // cannot be read is skipped instead of failing the whole post.
            QFile arquivo(caminho);
            if (QFileInfo(caminho).isDir() || !arquivo.open(QIODevice::ReadOnly)) continue;
            const QByteArray conteudo = arquivo.readAll();
            if (arquivo.error() != QFileDevice::NoError) continue;
            curl_mimepart* parte = curl_mime_addpart(mime);
            // Every file goes under the same form field "arquivo[]", with its name but not its
            // folder.
            curl_mime_name(parte, "arquivo[]");
            curl_mime_data(parte, conteudo.constData(), static_cast<size_t>(conteudo.size()));
            curl_mime_filename(parte, QFileInfo(caminho).fileName().toUtf8().constData());
            curl_mime_type(parte, "multipart/form-data");
        }
        const QByteArray urlBytes = url.toUtf8();
        // The token header is always sent, and no authorization header is sent.
        const QByteArray token = (QStringLiteral("token: ") + valoresImplantacao().tokenWS).toUtf8();
        std::unique_ptr<curl_slist, LiberaLista> lista(curl_slist_append(nullptr, token.constData()));
        lista.reset(curl_slist_append(lista.release(), "Expect:"));
        curl_easy_setopt(c.get(), CURLOPT_URL, urlBytes.constData());
        curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c.get(), CURLOPT_MIMEPOST, mime);
        curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, lista.get());
        Transferencia t;
        corpoResposta.clear();
        RawHeaders.clear();
        ligarTransferencia(c.get(), t, corpoResposta, RawHeaders, ResponseText, TimeOut, TempoMaximoTotal,
                           TamanhoMaximoResposta);
        const CURLcode res = executar(c.get(), &t);
        if (res != CURLE_OK) {
            trace(QStringLiteral("Falha de transporte: ") + QString::fromUtf8(curl_easy_strerror(res)));
            throw Erro(textoFalhaTransporte(res, &t, url));
        }
        long status = 0;
        curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &status);
        ResponseCode = static_cast<int>(status);
        const bool utf8 = IsUTF8 || respostaEhUTF8(cabecalho(RawHeaders, QStringLiteral("Content-Type")), corpoResposta);
        // RespHTTP is filled before the status check, so after a failed post it still holds the
        // server's body.
        RespHTTP = emLinhas(utf8 ? QString::fromUtf8(corpoResposta) : dePaginaCodigo(corpoResposta));
        if (status != 200 && status != 201)
            throw Erro(QStringLiteral("Erro HTTP: %1 ").arg(status) + ResponseText);
        return textoResposta();
    } catch (const std::exception& e) {
        return QStringLiteral("ERRO SendFileTarvo: ") + mensagemDe(e);
    }
}

QString resolverLocation(const QString& urlAtual, const QString& location) {
    static const QRegularExpression absoluta(QStringLiteral("^(https?|ftp)://"),
                                             QRegularExpression::CaseInsensitiveOption);
    const qsizetype fimEsquema = urlAtual.indexOf(QStringLiteral("://"));
    if (location.startsWith(QStringLiteral("//"))) {
        // Same scheme, other host.
        return (fimEsquema > 0 ? urlAtual.left(fimEsquema + 1) : QStringLiteral("http:")) + location;
    }
    if (absoluta.match(location).hasMatch()) return location;
    if (location.startsWith(QStringLiteral("www."), Qt::CaseInsensitive)) return QStringLiteral("http://") + location;
    if (location.startsWith(QLatin1Char('/')) && fimEsquema > 0) {
        // A path from the host's root.
        const qsizetype fimHost = urlAtual.indexOf(QLatin1Char('/'), fimEsquema + 3);
        return (fimHost < 0 ? urlAtual : urlAtual.left(fimHost)) + location;
    }
    QString semConsulta = urlAtual;
    const qsizetype q = semConsulta.indexOf(QLatin1Char('?'));
    if (q >= 0) semConsulta.truncate(q);
    return semConsulta.left(semConsulta.lastIndexOf(QLatin1Char('/')) + 1) + location;
}

QString removerMarcacao(const QString& s) {
    // One pass: each ">" removes from the last "<" still open after the point
    // where the previous removal ended; what no pair encloses stays.
    QString r;
    r.reserve(s.size());
    qsizetype abertura = -1;  // position in r of the last "<" after that point
    for (const QChar c : s) {
        if (c == QLatin1Char('<')) {
            abertura = r.size();
        } else if (c == QLatin1Char('>') && abertura >= 0) {
            // This removes the "<" kept at `abertura` and all that followed it. "a<b>c" gives
            // "ac", "a<b<c>d" gives "a<bd", and a ">" with no open "<" is kept.
            r.truncate(abertura);
            abertura = -1;
            continue;
        }
        r.append(c);
    }
    return r;
}

bool respostaEhUTF8(const QString& contentType, const QByteArray& corpo) {
    const QString ct = contentType.toLower();
    // A charset named in the Content-Type settles the question, as in "text/html; charset=utf-8".
    if (ct.contains(QStringLiteral("utf-8"))) return true;
    if (ct.contains(QStringLiteral("xhtml+xml"))) {
        static const QRegularExpression decl(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']utf-8[\"']"),
                                             QRegularExpression::CaseInsensitiveOption);
        // For XHTML, only an XML declaration at the very start, within the first 512 bytes, that
        // names utf-8 counts.
        return decl.match(QString::fromLatin1(corpo.left(512))).hasMatch();
    }
    if (ct.contains(QStringLiteral("html"))) {
        const QString corpoMin = QString::fromLatin1(corpo).toLower();
        const qsizetype ini = corpoMin.indexOf(QStringLiteral("<head>"));
        if (ini < 0) return false;
        qsizetype fim = corpoMin.indexOf(QStringLiteral("</head>"), ini);
        if (fim < 0) fim = corpoMin.size();
        // For HTML, only the exact lowercase text <meta charset="utf-8"> between the exact tag
        // "<head>" and "</head>" counts. A head tag with attributes is not found, so the answer is
        // false.
        return corpoMin.mid(ini, fim - ini).contains(QStringLiteral("<meta charset=\"utf-8\">"));
    }
    return false;
}

namespace {
// Progress callback that stops a transfer when its caller asks.
int progressoCancelavel(void* ud, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancelar = static_cast<const std::function<bool()>*>(ud);
    // A non-zero return makes curl abort with CURLE_ABORTED_BY_CALLBACK.
    return (*cancelar && (*cancelar)()) ? 1 : 0;
}
void ligarCancelamento(CURL* c, const std::function<bool()>& cancelar) {
    // Without a cancel function, progress reports stay off. The function object is referenced, not
    // copied, so it must outlive the transfer, as it does within DownloadArquivo and
    // ListarNomesFTP.
    if (!cancelar) return;
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progressoCancelavel);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::function<bool()>*>(&cancelar));
}
} // namespace

bool DownloadArquivo(const QString& Origem, const QString& Destino, int iTimeOutMs,
                     const std::function<bool()>& cancelar) {
    iniciarCurl();
    // The data goes to "<Destino>.parcial" and replaces Destino only after a complete 2xx answer.
    // A failed download therefore never destroys an existing file.
    const QString parcial = Destino + QStringLiteral(".parcial");
    QFile arq(parcial);
    if (!arq.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Erro(QStringLiteral("Não foi possível criar o arquivo ") + Destino + QStringLiteral(": ") +
                   arq.errorString());
    struct Escrita {
        QFile* f;
        bool falhou = false;
    } escrita{&arq};
    auto escrever = +[](char* dados, size_t tam, size_t n, void* ud) -> size_t {
        auto* e = static_cast<Escrita*>(ud);
        const auto total = static_cast<qint64>(tam * n);
        // A short write stops the transfer and is reported below as an exception, not as a false
        // result.
        if (e->f->write(dados, total) != total) {
            e->falhou = true;
            return 0;
        }
        return tam * n;
    };
    std::unique_ptr<CURL, LiberaCurl> c(curl_easy_init());
    const QByteArray url = Origem.toUtf8();
    const QByteArray agente = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
    curl_easy_setopt(c.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c.get(), CURLOPT_USERAGENT, agente.constData());
    // Unlike the TTarvoHTTP requests, downloads let curl follow up to 10 redirects.
    curl_easy_setopt(c.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c.get(), CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, escrever);
    curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &escrita);
    ligarCancelamento(c.get(), cancelar);
    if (iTimeOutMs > 0) {
        curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(iTimeOutMs));
        // Read time-out: less than one byte per second for that long.
        curl_easy_setopt(c.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
        // The low-speed window is given in whole seconds. For example, 2500 ms gives 2 s, and
        // anything under 2000 ms gives 1 s.
        curl_easy_setopt(c.get(), CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1, iTimeOutMs / 1000)));
    }
    // There is no Transferencia here: only the cancel function, the thread's interruption and the
    // curl options above can stop the download.
    const CURLcode res = executar(c.get(), nullptr, cancelar);
    long status = 0;
    curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &status);
    // The file is closed, which writes out any buffered data, before it is renamed.
    arq.close();
    if (escrita.falhou) {
        QFile::remove(parcial);
        throw Erro(QStringLiteral("Erro ao gravar o arquivo ") + Destino);
    }
    // A transport failure or a status outside 200–299 removes the partial file and returns false
    // without an exception.
    if (res != CURLE_OK || status < 200 || status > 299) {
        QFile::remove(parcial);
        return false;
    }
    // Any existing Destino is removed first so the rename can take its place. If the rename then
    // fails, neither the old nor the new file remains.
    QFile::remove(Destino);
    if (!QFile::rename(parcial, Destino)) {
        QFile::remove(parcial);
        throw Erro(QStringLiteral("Erro ao gravar o arquivo ") + Destino);
    }
    return true;
}

bool conexaoPossivel(const QString& url, int iTimeOutMs) {
    iniciarCurl();
    std::unique_ptr<CURL, LiberaCurl> c(curl_easy_init());
    if (!c) return false;
    const QByteArray u = url.toUtf8();
    curl_easy_setopt(c.get(), CURLOPT_URL, u.constData());
    curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    // This only connects, without sending a request, and returns true when the connection was
    // made. It uses the easy interface, so it does not step every 50 ms like executar.
    curl_easy_setopt(c.get(), CURLOPT_CONNECT_ONLY, 1L);
    if (iTimeOutMs > 0) curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(iTimeOutMs));
    // The connect-only handle is released by LiberaCurl when the function returns.
    return curl_easy_perform(c.get()) == CURLE_OK;
}

bool ListarNomesFTP(const QString& host, const QString& usuario, const QString& senha, const QString& pasta,
                    QStringList& nomes, int iTimeOutMs, const std::function<bool()>& cancelar) {
    nomes.clear();
    iniciarCurl();
    std::unique_ptr<CURL, LiberaCurl> c(curl_easy_init());
    if (!c) return false;
    QString caminho = pasta;
    while (caminho.startsWith(QLatin1Char('/'))) caminho.remove(0, 1);
    if (!caminho.isEmpty() && !caminho.endsWith(QLatin1Char('/'))) caminho += QLatin1Char('/');
    const QByteArray url = (QStringLiteral("ftp://") + host + QLatin1Char('/') + caminho).toUtf8();
    const QByteArray u = usuario.toUtf8();
    const QByteArray p = senha.toUtf8();
    QByteArray corpo;
    auto juntar = +[](char* dados, size_t tam, size_t n, void* ud) -> size_t {
        static_cast<QByteArray*>(ud)->append(dados, static_cast<qsizetype>(tam * n));
        return tam * n;
    };
    curl_easy_setopt(c.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c.get(), CURLOPT_USERNAME, u.constData());
    curl_easy_setopt(c.get(), CURLOPT_PASSWORD, p.constData());
    curl_easy_setopt(c.get(), CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
    curl_easy_setopt(c.get(), CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(c.get(), CURLOPT_FTP_USE_EPSV, 0L);  // plain passive mode
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, juntar);
    curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &corpo);
    ligarCancelamento(c.get(), cancelar);
    if (iTimeOutMs > 0) {
        curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(iTimeOutMs));
        // With a time-out, the same value also bounds the whole listing, not only the connection.
        curl_easy_setopt(c.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(iTimeOutMs));
    }
    // On failure, `nomes` stays empty because it was cleared at the start.
    if (executar(c.get(), nullptr, cancelar) != CURLE_OK) return false;
    for (const QByteArray& linha : corpo.split('\n')) {
        // Trimming removes the CR of CRLF lines, and blank lines are skipped.
        const QString nome = QString::fromUtf8(linha).trimmed();
        if (!nome.isEmpty()) nomes << nome;
    }
    return true;
}

} // namespace kivaro
