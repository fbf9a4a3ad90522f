/*
 * Wraps the REST service for the client side: the deployment constants, one HTTP request per call,
 * and reading of the JSON answers. TAPI::chamar builds a fresh client with the shared time-out,
 * the credentials and the two header lines, then rewrites the answer with CRLF line ends. escrever
 * passes that text through analisarJson, which refuses nesting deeper than kProfundidadeMaximaJson
 * before parsing, and turns any failure into an "erro" answer that is also logged. Around these
 * sit Base64 content helpers that detect binary data, the service's date formats, loading of JSON
 * into a table, and an online probe.
 */
#include "server/api.h"

#include "platform/ValoresImplantacao.h"
#include "server/FuncSistema.h"

#include <QRegularExpression>
#include <atomic>

namespace kivaro {

namespace {

// Each request reads this value when it is made. It is atomic so that the test setter and readers
// on other threads do not race.
std::atomic<int> tempoLimite{90000};

// Splits into lines and joins them again with CRLF, a final one included.
QString normalizarLinhas(const QString& s) {
    if (s.isEmpty()) return s;
    // The alternation tries \r\n before the single characters, so a CRLF pair counts as one break
    // and not two.
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    QStringList l = s.split(quebra);
    // Dropping the empty piece after a final break stops it from adding a second CRLF: "a\nb\r\n"
    // splits into a, b and an empty piece and comes back as "a\r\nb\r\n"; "a" becomes "a\r\n".
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    QString r;
    for (const QString& linha : l) r += linha + QStringLiteral("\r\n");
    return r;
}

// Gives -1 when the piece is not a number, and also when `de` lies past the end and the piece is
// empty; callers treat any negative value as invalid.
int numeroEm(const QString& s, int de, int tam) {
    bool ok = false;
    const int v = s.mid(de, tam).toInt(&ok);
    return ok ? v : -1;
}

} // namespace

int tempoLimiteWS() { return tempoLimite.load(); }
void teste::definirTempoLimiteWS(int ms) { tempoLimite.store(ms); }

// ---- TAPI ----------------------------------------------------------------------

QString TAPI::FsUrlSiteWS() { return valoresImplantacao().urlSiteWS; }
QString TAPI::FsUrlAPIWS() { return FsUrlSiteWS() + QStringLiteral("webserver/api/"); }
QString TAPI::FsUrlAPIWS_Homologacao() { return FsUrlSiteWS() + QStringLiteral("ambiente_teste/api/"); }
QString TAPI::FsUsuario() { return valoresImplantacao().usuarioWS; }
QString TAPI::FsSenha() { return valoresImplantacao().senhaWS; }
QString TAPI::FsHeaderPadrao() { return QStringLiteral("accept: application/json"); }
QString TAPI::FsHeaderTokenWS() { return QStringLiteral("token: ") + valoresImplantacao().tokenWS; }

QString TAPI::chamar(TipoRequisicao tipo, const QString& url, const QString& sJson) const {
    TTarvoHTTP http;
    http.TimeOut = tempoLimiteWS();
    const QString r = http.Requisitar(tipo, url, sJson, FsUsuario(), FsSenha(),
                                      {FsHeaderPadrao(), FsHeaderTokenWS()}, false, true);
    return normalizarLinhas(r);
}

void TAPI::escrever(TipoRequisicao tipo, const QString& url, const QString& sJson, TJsonResposta& retorno,
                    const QString& prefixoErro) const {
    try {
        const JsonOrdenado j = analisarJson(chamar(tipo, url, sJson));
        if (!j.is_object()) throw Erro(QStringLiteral("A resposta do servidor não é um objeto JSON."));
        // Both members are checked before either is read. Any std::exception raised by the
        // request, the parse or these checks is caught below, so nothing reaches the caller.
        for (const char* membro : {"resposta", "mensagem"})
            if (!j.contains(membro))
                throw Erro(QStringLiteral("A resposta do servidor não tem o membro \"%1\".")
                               .arg(QLatin1String(membro)));
        retorno.resposta = GetJsonValueStr(j["resposta"]);
        retorno.mensagem = GetJsonValueStr(j["mensagem"]);
    } catch (const std::exception& e) {
        retorno.resposta = QStringLiteral("erro");
        retorno.mensagem = prefixoErro + mensagemDe(e);
        GravarTextoArquivo(retorno.mensagem, ArquivoLog());
    }
}

// Makes one pass, counting opening brackets and braces outside strings and keeping the highest
// count. Inside a string a backslash skips the next character, so an escaped quote does not end
// the string. Example: {"a":[1,{"b":"]"}]} reaches 3, and the "]" inside the text is ignored.
int profundidadeJson(const std::string& texto) {
    int atual = 0, maxima = 0;
    bool emTexto = false;
    for (size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (emTexto) {
            if (c == '\\') ++i;
            else if (c == '"') emTexto = false;
        } else if (c == '"') {
            emTexto = true;
        } else if (c == '[' || c == '{') {
            maxima = std::max(maxima, ++atual);
        } else if (c == ']' || c == '}') {
            --atual;
        }
    }
    return maxima;
}

JsonOrdenado analisarJson(const QString& texto) {
    const std::string bytes = texto.toUtf8().toStdString();
    // Answers are an object or a list of objects; a deeper nesting is refused
    // before it is read (walking it would exhaust the stack).
    if (profundidadeJson(bytes) > kProfundidadeMaximaJson)
        throw Erro(QStringLiteral("Resposta inválida do servidor: estrutura aninhada demais (mais de %1 níveis)")
                       .arg(kProfundidadeMaximaJson));
    try {
        // e.byte is where the parser stopped. A value of 1 or less means the first character
        // already failed, for example an HTML page, so the message says the answer is not JSON
        // rather than malformed.
        return JsonOrdenado::parse(bytes);
    } catch (const nlohmann::json::parse_error& e) {
        // Said in the representative's words, with where the answer went wrong
        // (the parser's own text is in English).
        throw Erro(e.byte <= 1 ? QStringLiteral("Resposta inválida do servidor: a resposta não é JSON")
                               : QStringLiteral("Resposta inválida do servidor: JSON malformado (posição %1)").arg(e.byte));
    } catch (const nlohmann::json::exception&) {
        // Other library errors, such as type errors, get a generic message. The depth error raised
        // above is outside this try.
        throw Erro(QStringLiteral("Resposta inválida do servidor: JSON ilegível"));
    }
}

// ---- Contents ----------------------------------------------------------------------

QString CodificarString(const QByteArray& bytes) { return EncodeBase64Bytes(bytes); }
QString CodificarString(const QString& sTexto) { return EncodeBase64Bytes(paraPaginaCodigo(sTexto)); }

bool ehConteudoBinario(const QByteArray& b) {
    auto comeca = [&](const char* assinatura, qsizetype n) { return b.size() >= n && memcmp(b.constData(), assinatura, n) == 0; };
    // PK\x03\x04 starts a zip's first entry. PK\x05\x06 is the end record, which is where an
    // archive with no entries begins.
    if (comeca("PK\x03\x04", 4) || comeca("PK\x05\x06", 4)) return true;   // zip (an empty one too)
    return ehImagem(b);
}

bool ehImagem(const QByteArray& b) {
    auto comeca = [&](const char* assinatura, qsizetype n) { return b.size() >= n && memcmp(b.constData(), assinatura, n) == 0; };
    if (comeca("\xFF\xD8\xFF", 3)) return true;                             // JPEG
    if (comeca("\x89PNG\r\n\x1A\n", 8)) return true;                        // PNG
    if (comeca("GIF87a", 6) || comeca("GIF89a", 6)) return true;            // GIF
    // RIFF must be at offset 0 and WEBP at offset 8, with the chunk size in between, so at least
    // 12 bytes are needed.
    if (b.size() >= 12 && comeca("RIFF", 4) && memcmp(b.constData() + 8, "WEBP", 4) == 0) return true;
    // BMP: "BM" with its two reserved words zero, so that a text starting "BM" is not taken.
    if (b.size() >= 26 && comeca("BM", 2) && memcmp(b.constData() + 6, "\0\0\0\0", 4) == 0) return true;
    return false;
}

QByteArray DecodificarString(const QString& sTexto) {
    const QByteArray bytes = DecodeBase64Bytes(sTexto);
    // Binary content is returned exactly as decoded. Other content is read through Latin-1 so that
    // the four literal characters backslash, r, backslash, n can be replaced with a real CR LF.
    if (ehConteudoBinario(bytes)) return bytes;
    // Latin-1 maps bytes to characters one to one, so the text clean-up keeps
    // every other byte as it was.
    return StringReplaceFast(QString::fromLatin1(bytes), QStringLiteral("\\r\\n"), QStringLiteral("\r\n")).toLatin1();
}

// ---- Log -------------------------------------------------------------------------------

QString ArquivoLog() { return QStringLiteral("LogAPI.txt"); }

void GravarTextoArquivo(const QString& s, const QString& sNomeArquivo) { GravarTextoArquivo(s, sNomeArquivo, false); }

// ---- Dates -----------------------------------------------------------------------------

QString DataWsToStr(const QDateTime& d) {
    return d.isValid() ? d.date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString DataTimeWsToStr(const QDateTime& d) {
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QDate StrToDataWS(const QString& s) {
    // Each part is read at a fixed position and the separators are not checked. A zero part, as in
    // "0000-00-00", or a missing or non-numeric part gives a null date before QDate is built. An
    // impossible value such as month 13 fails isValid.
    const int a = numeroEm(s, 0, 4), m = numeroEm(s, 5, 2), d = numeroEm(s, 8, 2);
    if (a <= 0 || m <= 0 || d <= 0) return QDate();
    const QDate data(a, m, d);
    return data.isValid() ? data : QDate();
}

QDateTime StrToDataTimeWS(const QString& s) {
    const QDate data = StrToDataWS(s);
    if (!data.isValid()) return QDateTime();
    // A text that holds only a date reads -1 at these positions, so it gives a null date-time, not
    // midnight.
    const int h = numeroEm(s, 11, 2), mi = numeroEm(s, 14, 2), se = numeroEm(s, 17, 2);
    const QTime hora(h, mi, se);
    if (h < 0 || mi < 0 || se < 0 || !hora.isValid()) return QDateTime();
    return QDateTime(data, hora);
}

// ---- Helpers --------------------------------------------------------------------------

bool StringContemDizeres(const QString& sTextoCompleto, const QString& sPalavraLocalizar) {
    return sTextoCompleto.toUpper().contains(sPalavraLocalizar.toUpper());
}

// A string is taken as its characters without quotes. Any other value is taken as its compact
// JSON, so 12 gives "12" and true gives "true".
QString GetJsonValueStr(const JsonOrdenado& v) {
    QString s;
    if (v.is_null()) return s;
    if (v.is_string()) s = QString::fromUtf8(v.get_ref<const std::string&>());
    else s = QString::fromUtf8(v.dump());
    if (s.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) return QString();
    return s;
}

QString FormataJsonCaracteresEspeciais(const QString& sJson) {
    return StringReplaceFast(sJson, QStringLiteral("\\\\"), QStringLiteral("//"));
}

bool JsonTxtToDataSet(const QString& sJson, TabelaRegistros& tabela) {
    try {
        const JsonOrdenado j = analisarJson(sJson);
        if (!j.is_array()) return false;
        QStringList campos;
        if (!j.empty()) {
            if (!j.front().is_object()) return false;
            // Field names come from the first object, in its member order, which ordered_json
            // keeps. An empty array leaves the field list empty; the table is then redefined with
            // no fields and the function returns true.
            for (const auto& [nome, _] : j.front().items()) campos << QString::fromStdString(nome);
        }
        // All records are built before the table is touched, so an element that is not an object
        // returns false and leaves the table as it was.
        std::vector<TabelaRegistros::Registro> registros;
        for (const auto& obj : j) {
            if (!obj.is_object()) return false;
            TabelaRegistros::Registro r;
            for (const auto& [nome, valor] : obj.items()) {
                const QString campo = QString::fromStdString(nome);
                // A member missing from the first object is skipped. A string is stored as its
                // text, null as empty, and any other value as its JSON text.
                if (campos.contains(campo)) r.emplace_back(campo, valor.is_string()
                        ? QString::fromStdString(valor.get<std::string>()) : (valor.is_null() ? QString() : QString::fromStdString(valor.dump())));
            }
            registros.push_back(std::move(r));
        }
        tabela.redefinirCampos(campos);
        for (const auto& r : registros) tabela.acrescentar(r);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool nossoWsEstaOnline() {
    try {
        // The SERVIDORONLINE request is made only after the connection test passes. It uses the
        // same credentials and headers as TAPI::chamar. The answer is upper-cased, so ONLINE
        // matches in any letter case, and any exception counts as offline.
        if (!conexaoPossivel(TAPI::FsUrlSiteWS(), tempoLimiteWS())) return false;
        TTarvoHTTP http;
        http.TimeOut = tempoLimiteWS();
        const QString r = http.Requisitar(TipoRequisicao::trGET,
                                          TAPI::FsUrlAPIWS() + QStringLiteral("utils/?nomefuncao=SERVIDORONLINE"),
                                          QString(), TAPI::FsUsuario(), TAPI::FsSenha(),
                                          {TAPI::FsHeaderPadrao(), TAPI::FsHeaderTokenWS()}, false, true);
        return r.trimmed().toUpper().contains(QStringLiteral("ONLINE"));
    } catch (...) {
        return false;
    }
}

} // namespace kivaro
