#pragma once

#include "server/TabelaRegistros.h"
#include "server/TarvoHTTP.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

namespace kivaro {

using JsonOrdenado = nlohmann::ordered_json;

// The answer of a write: `resposta` "OK" (any letter case) is success; the
// client sets "erro" when the call itself failed.
struct TJsonResposta {
    QString resposta;
    QString mensagem;
    bool sucesso() const { return resposta.toUpper() == QLatin1String("OK"); }
};

// Base of the company's REST resources: environment, service address,
// credentials and header lines, and the call pattern every operation follows.
class TAPI {
public:
    explicit TAPI(bool bAmbienteProducao = true) : FbAmbienteProducao(bAmbienteProducao) {}
    virtual ~TAPI() = default;

    bool FbAmbienteProducao;

    // Service constants (deployment values).
    static QString FsUrlSiteWS();
    static QString FsUrlAPIWS();              // production base
    static QString FsUrlAPIWS_Homologacao();  // test base
    static QString FsUsuario();
    static QString FsSenha();
    static QString FsHeaderPadrao();
    static QString FsHeaderTokenWS();

    // The base of this object's environment.
    QString urlBase() const { return FbAmbienteProducao ? FsUrlAPIWS() : FsUrlAPIWS_Homologacao(); }

protected:
    // One call of the pattern: fresh client, fixed credentials and headers; the
    // answer's text normalised to CRLF lines. Raises on failure.
    QString chamar(TipoRequisicao tipo, const QString& url, const QString& sJson = QString()) const;
    // A write (POST, PUT, DELETE): fills `retorno` from the answer; any failure
    // gives "erro" and `prefixoErro` + the error's message, logged.
    void escrever(TipoRequisicao tipo, const QString& url, const QString& sJson, TJsonResposta& retorno,
                  const QString& prefixoErro) const;
};

// The deepest nesting accepted in an answer.
inline constexpr int kProfundidadeMaximaJson = 64;
// The deepest nesting of objects and lists in a JSON text (strings skipped).
int profundidadeJson(const std::string& texto);
// Parses an answer; raises Erro with a readable message when it is not JSON
// or nested deeper than kProfundidadeMaximaJson.
JsonOrdenado analisarJson(const QString& texto);

// ---- Contents inside JSON -----------------------------------------------------
// One-line Base64 of the bytes (a file held byte for byte).
QString CodificarString(const QByteArray& bytes);
// One-line Base64 of a text taken through the system code page.
QString CodificarString(const QString& sTexto);
// Base64-decoded bytes. A zip archive or a picture is returned exactly;
// anything else is cut at its first NUL, loses its line breaks and has every
// literal "\r\n" turned into a real line break.
QByteArray DecodificarString(const QString& sTexto);
// True when the bytes start as a zip archive or a JPEG, PNG, GIF, BMP or WEBP picture.
bool ehConteudoBinario(const QByteArray& bytes);
// Whether the bytes start with the signature of a picture (JPEG, PNG, GIF,
// BMP, WEBP).
bool ehImagem(const QByteArray& bytes);

// ---- API log -------------------------------------------------------------------
QString ArquivoLog();  // "LogAPI.txt"
// Appends one line, without time stamp, to a file in the program's folder.
void GravarTextoArquivo(const QString& s, const QString& sNomeArquivo);

// ---- Dates of the service --------------------------------------------------------
QString DataWsToStr(const QDateTime& d);       // "yyyy-mm-dd"; empty for no date
QString DataTimeWsToStr(const QDateTime& d);   // "yyyy-mm-dd hh:mm:ss"; empty for no date
QDate StrToDataWS(const QString& s);           // null date for zero or invalid
QDateTime StrToDataTimeWS(const QString& s);   // null date-time for zero or invalid

// ---- Small helpers ------------------------------------------------------------------
bool StringContemDizeres(const QString& sTextoCompleto, const QString& sPalavraLocalizar);
// The value's text; empty for null or a text "NULL" in any case.
QString GetJsonValueStr(const JsonOrdenado& v);
// Pairs of backslashes become "//" and line breaks are removed.
QString FormataJsonCaracteresEspeciais(const QString& sJson);
// Reads a JSON array of objects into `tabela`: one text field per member of the
// first object, one record per object. False on any error.
bool JsonTxtToDataSet(const QString& sJson, TabelaRegistros& tabela);

// True when the service's host accepts a connection and answers "ONLINE".
bool nossoWsEstaOnline();

// Time-out of the REST calls in ms (90 000 by default).
int tempoLimiteWS();
namespace teste {
void definirTempoLimiteWS(int ms);
}

} // namespace kivaro
