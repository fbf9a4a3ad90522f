#pragma once

#include "platform/Erro.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace kivaro {

// A failed HTTP answer (any status but 200, 201 and 404); the transport's own
// failures (no connection, time-out) come as status 500.
class ErroHTTP : public Erro {
public:
    ErroHTTP(int status, const QString& mensagem) : Erro(mensagem), status_(status) {}
    int status() const noexcept { return status_; }

private:
    int status_;
};

enum class TipoRequisicao { trGET, trPOST, trPUT, trDEL, trPATCH };
QString nomeMetodo(TipoRequisicao t);

// The busy pointer shown while a call runs. The user interface installs a
// function that switches the application's pointer on its own thread; without
// one (headless, tests) nothing is shown.
using IndicadorOcupado = std::function<void(bool ocupado)>;
void definirIndicadorOcupado(IndicadorOcupado f);

// The HTTP client of every call to the company's web service: one instance per
// request, used by one thread. It follows redirects itself, decides success by
// status, decodes the answer by its character set and raises ErroHTTP with the
// status, the URL and the start of the answer.
class TTarvoHTTP {
public:
    TTarvoHTTP();

    // Sends one request and returns the answer's text with markup removed.
    QString Requisitar(TipoRequisicao tiporequisicao, const QString& url, const QString& sJson,
                       const QString& sLogin, const QString& sPassWord, const QStringList& sHeaders,
                       bool bConverterUTF8, bool bJsonUTF8, const QString& bodyParam = QString());

    // Sends `Method` to `AURL` with the body set beforehand (`definirCorpo`),
    // follows redirects and fills RespHTTP.
    void HTTPMethodTarvo(const QString& Method, QString AURL, const QString& sLogin,
                         const QString& sPassWord, const QStringList& sHeaders, bool bJsonUTF8);

    // Multipart upload of existing files under the field "arquivo[]"; never raises.
    QString SendFileTarvo(const QStringList& arquivos, const QString& url, const QString& sLogin,
                          const QString& sPassWord);

    static QString BasicAuth(const QString& sLogin, const QString& sSenha);
    // Base64 of the text, each character counting as its low eight bits.
    static QString EncodeBase64(const QString& inStr);

    // Outgoing body of the next request.
    void definirCorpo(const QByteArray& corpo) { corpo_ = corpo; }

    // ---- Settings ----
    bool IsUTF8 = false;
    bool ParseText = false;
    int TimeOut = 90000;   // ms; connection and read time-out when > 0
    // ms; the longest a whole transfer may take, however slowly bytes keep
    // coming (0: no limit).
    qint64 TempoMaximoTotal = 30LL * 60 * 1000;
    // Bytes; a larger answer is refused before it fills the memory (0: no limit).
    qint64 TamanhoMaximoResposta = 512LL << 20;
    QString FsNomeArqLog;  // trace log in the program's folder; empty: no trace

    // ---- The last answer ----
    QStringList RespHTTP;       // decoded answer, as lines
    int ResponseCode = 0;
    QString ResponseText;       // the status line's reason
    QStringList RawHeaders;     // the answer's header lines
    QByteArray corpoResposta;   // the answer's bytes
    QString urlFinal;           // the URL of the last request (after redirects)

    // RespHTTP joined back into one text (every line ends with CRLF).
    QString textoResposta() const;

private:
    void enviar(const QString& metodo, const QString& url, const QStringList& linhasCabecalho,
                bool comCorpo);
    QStringList montarCabecalhos(const QString& sLogin, const QString& sPassWord,
                                 const QStringList& sHeaders, bool bJsonUTF8) const;
    void trace(const QString& linha) const;
    QString textoFalhaTransporte(int codigo, const void* transferencia, const QString& url) const;

    QByteArray corpo_;
};

// The Portuguese text of a transport failure (a libcurl code) for the URL.
QString textoFalhaCurl(int codigo, const QString& url);

// Resolves a redirect's Location against the URL that was answered.
QString resolverLocation(const QString& urlAtual, const QString& location);
// Removes markup from an answer: "<...>" sequences, innermost start.
QString removerMarcacao(const QString& s);
// Decides whether an answer is UTF-8 from its Content-Type and body.
bool respostaEhUTF8(const QString& contentType, const QByteArray& corpo);

// Plain download of a URL into a file; true only when the server answered 2xx
// and the whole body was written. A file that cannot be written raises Erro.
// `cancelar`, when given, is asked during the transfer; true stops it (false,
// no file left).
bool DownloadArquivo(const QString& Origem, const QString& Destino, int iTimeOutMs = 90000,
                     const std::function<bool()>& cancelar = {});

// Name-only listing of a folder of an FTP server (passive mode, IPv4). `host`
// may carry a port ("host:2121"). False when the server cannot be reached, the
// login is refused or the listing fails; `nomes` then stays empty.
bool ListarNomesFTP(const QString& host, const QString& usuario, const QString& senha, const QString& pasta,
                    QStringList& nomes, int iTimeOutMs = 20000, const std::function<bool()>& cancelar = {});

// True when a connection to the URL's host can be made now.
bool conexaoPossivel(const QString& url, int iTimeOutMs);

} // namespace kivaro
