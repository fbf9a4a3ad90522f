// Pure helpers of the server layer: Base64, the text clean-up of received
// contents, code page, markup removal, redirect resolution, charset decision,
// dates, JSON helpers, query strings and payloads.

#include "platform/os/PastaPrograma.h"
#include "server/API_CatalogoImagens.h"
#include "server/API_VendasDispositivo.h"
#include "server/FuncSistema.h"
#include "server/TarvoHTTP.h"
#include "server/api.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using namespace kivaro;

namespace {
// Each int is narrowed to char, so a table can hold raw bytes such as 0xFF or NUL. A string
// literal would end at the first NUL.
QByteArray bytes(std::initializer_list<int> l) {
    QByteArray b;
    for (int v : l) b.append(static_cast<char>(v));
    return b;
}
} // namespace

TEST(Base64, CodificaComoOPadrao) {
    const struct {
        QString entrada, esperado;
    } casos[] = {
        {"abc", "YWJj"}, {"a", "YQ=="}, {"ab", "YWI="}, {"", ""},
        {"kivar:SENHA", "a2l2YXI6U0VOSEE="},
    };
    // Base64 pads to whole groups of four: "a" gives one '=' pair and "ab" gives one '='. The
    // empty input encodes to an empty text.
    for (const auto& c : casos) EXPECT_EQ(TTarvoHTTP::EncodeBase64(c.entrada), c.esperado) << c.entrada.toStdString();
    // BasicAuth gives the same text as EncodeBase64 of "kivar:SENHA", so it joins user and
    // password with a colon before encoding.
    EXPECT_EQ(TTarvoHTTP::BasicAuth("kivar", "SENHA"), "a2l2YXI6U0VOSEE=");
}

TEST(Base64, IdaEVoltaDeTodosOsBytesEmUmaLinha) {
    QByteArray todos;
    for (int i = 0; i < 256; ++i) todos.append(static_cast<char>(i));
    // All 256 byte values must survive the round trip, and the encoded text must hold no line
    // break at any length.
    const QString b64 = CodificarString(todos);
    EXPECT_FALSE(b64.contains('\n'));
    EXPECT_EQ(DecodeBase64Bytes(b64), todos);
    // Line breaks and blanks inside the text are skipped.
    EXPECT_EQ(DecodeBase64Bytes("YW\r\nJj"), "abc");
    // A text of 100 characters travels as one line of 136.
    EXPECT_EQ(CodificarString(QString(100, 'x')).size(), 136);
}

TEST(DecodificarString, LimpaTextosEPreservaBinarios) {
    // Unlike the text cases below, each of these buffers holds CR, LF or NUL bytes, yet must come
    // back byte for byte.
    const QByteArray zip = bytes({'P', 'K', 3, 4, 0x14, 0, 0, 0, 0x0D, 0x0A, 0, 'x'});
    const QByteArray jpeg = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 0x0D, 0x0A, 0x00, 0x0A});
    const QByteArray png = bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D});
    const QByteArray gif = QByteArray("GIF89a\r\n\0z", 10);
    const QByteArray webp = QByteArray("RIFF\x10\0\0\0WEBPVP8 \r\n", 18);
    QByteArray bmp = QByteArray("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\r\n", 16);
    bmp.append(QByteArray(12, '\0'));
    const struct {
        const char* nome;
        QByteArray entrada, esperado;
    } casos[] = {
        {"quebra real some", "A\r\nB", "AB"},
        {"LF sozinho some", "A\nB\rC", "ABC"},
        {"\\r\\n literal vira quebra", "A\\r\\nB", "A\r\nB"},
        {"\\R\\N em maiúsculas também", "A\\R\\nB", "A\r\nB"},
        {"corta no primeiro NUL", QByteArray("AB\0CD", 5), "AB"},
        {"acentos ISO mantidos", "a\xE7\xE3o", "a\xE7\xE3o"},
        {"texto que começa com BM", "BMW\r\nX", "BMWX"},
        {"zip intacto", zip, zip},
        {"jpeg intacto", jpeg, jpeg},
        {"png intacto", png, png},
        {"gif intacto", gif, gif},
        {"webp intacto", webp, webp},
        {"bmp intacto", bmp, bmp},
    };
    // Each case is encoded first and then decoded, so the clean-up runs only on the decoding side.
    // Worked case: "A\r\nB" loses its real break and gives "AB". Escaped "\\r\\n", in either
    // letter case, becomes a real CR LF. A NUL ends the text.
    for (const auto& c : casos) EXPECT_EQ(DecodificarString(CodificarString(c.entrada)), c.esperado) << c.nome;
}

TEST(StringReplaceFast, LinhasNULEMaiusculas) {
    const struct {
        QString s, antigo, novo, esperado;
    } casos[] = {
        {"a\r\nb\nc\rd", "x", "y", "abcd"},
        {"axbXc", "x", "-", "a-b-c"},
        {QString("ab") + QChar(0) + "cd", "b", "B", "aB"},
        {"a\\\\b\r\nc", "\\\\", "//", "a//bc"},
        {"", "a", "b", ""},
        {"x\\r\\ny", "\\r\\n", "\r\n", "x\r\ny"},
    };
    // Besides replacing, the function drops real CR and LF and stops at a NUL. The match ignores
    // case ("axbXc" gives "a-b-c"). A CR LF that the replacement itself inserts is kept, so line
    // breaks are removed before replacing.
    for (const auto& c : casos) EXPECT_EQ(StringReplaceFast(c.s, c.antigo, c.novo), c.esperado) << c.s.toStdString();
    // Doubled backslashes become "//" and the trailing CR LF is dropped.
    EXPECT_EQ(FormataJsonCaracteresEspeciais("{\"c\":\"C:\\\\x\"}\r\n"), "{\"c\":\"C://x\"}");
}

TEST(PaginaCodigo, ForaDaPaginaViraInterrogacao) {
    EXPECT_EQ(pelaPaginaCodigo(QString::fromUtf8("ação €‰")), QString::fromUtf8("ação €‰"));
    EXPECT_EQ(pelaPaginaCodigo(QString::fromUtf8("日本")), "??");
    // The emoji takes two UTF-16 units but yields a single '?', so the conversion works per code
    // point.
    EXPECT_EQ(pelaPaginaCodigo(QString::fromUtf8("a😀b")), "a?b");
    EXPECT_EQ(paraPaginaCodigo(QString::fromUtf8("€")), QByteArray("\x80"));
    // Byte 0x80 maps to the euro sign, but 0x81 has no mapping and decodes to U+0081.
    EXPECT_EQ(dePaginaCodigo("\x80\x81\xE9"), QString::fromUtf8("€\u0081é"));
}

TEST(Marcacao, RemoveDoUltimoAbreAteOFecha) {
    const struct {
        QString entrada, esperado;
    } casos[] = {
        {"{\"v\":\"a<b>c\"}", "{\"v\":\"ac\"}"},
        {"{\"v\":\"a<b\"}", "{\"v\":\"a<b\"}"},
        {"x<<y>z", "x<z"},
        {"<a><b>t</b></a>", "t"},
        {"a>b<", "a>b<"},
        {"<p>um</p> <p>dois", "um dois"},
    };
    // Removal runs from the last '<' before a '>' up to that '>'. In "x<<y>z" only "<y>" goes,
    // leaving "x<z". A '<' with no later '>' stays, and so does a '>' that comes before any '<'.
    for (const auto& c : casos) EXPECT_EQ(removerMarcacao(c.entrada), c.esperado) << c.entrada.toStdString();
}

TEST(Redirecionamento, ResolveLocation) {
    const QString base = "http://h:81/api/x";
    const struct {
        QString atual, location, esperado;
    } casos[] = {
        {base, "novo", "http://h:81/api/novo"},
        {base, "http://outro/p", "http://outro/p"},
        {base, "HTTPS://outro/p", "HTTPS://outro/p"},
        {base, "ftp://f/a", "ftp://f/a"},
        {base, "//outro/p", "http://outro/p"},
        {base, "www.outro.com/p", "http://www.outro.com/p"},
        {base, "/raiz/p", "http://h:81/raiz/p"},
        {"http://h/api/r/?a=1/2", "?b=2", "http://h/api/r/?b=2"},
        {"http://h/api/r/", "s", "http://h/api/r/s"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(resolverLocation(c.atual, c.location), c.esperado) << c.location.toStdString();
}

TEST(Charset, DecideUTF8PeloCabecalhoOuPeloCorpo) {
    const struct {
        QString ct;
        QByteArray corpo;
        bool utf8;
    } casos[] = {
        {"application/json; charset=utf-8", "{}", true},
        {"application/json; charset=UTF-8", "{}", true},
        {"application/json", "{}", false},
        {"text/html", "<html><head><meta charset=\"utf-8\"></head></html>", true},
        {"text/html", "<HTML><HEAD><META CHARSET=\"UTF-8\"></HEAD></HTML>", true},
        {"text/html", "<html><head><meta charset=utf-8></head></html>", false},
        {"text/html", "<html><body><meta charset=\"utf-8\"></body></html>", false},
        {"application/xhtml+xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html/>", true},
        {"application/xhtml+xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><html/>", false},
        {"", "qualquer", false},
    };
    // The header charset is matched without case. In HTML, a meta charset counts only when quoted
    // and inside head. XHTML follows the encoding of the XML declaration. Any other case is not
    // UTF-8.
    for (const auto& c : casos) EXPECT_EQ(respostaEhUTF8(c.ct, c.corpo), c.utf8) << c.ct.toStdString() << " " << c.corpo.toStdString();
}

TEST(Datas, ConversoesDoServico) {
    EXPECT_EQ(StrToDataWS("2024-02-29"), QDate(2024, 2, 29));
    // Zero dates, out-of-range months and Feb 29 of a non-leap year all give an invalid date, not
    // an error.
    for (const char* invalida : {"0000-00-00", "2023-02-29", "abc", "", "2024-13-01"})
        EXPECT_FALSE(StrToDataWS(invalida).isValid()) << invalida;
    EXPECT_EQ(StrToDataTimeWS("2024-01-02 03:04:05"), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    EXPECT_FALSE(StrToDataTimeWS("2024-01-02 25:00:00").isValid());
    EXPECT_FALSE(StrToDataTimeWS("0000-00-00 00:00:00").isValid());
    const QDateTime dt(QDate(2024, 3, 9), QTime(7, 8, 9));
    EXPECT_EQ(DataWsToStr(dt), "2024-03-09");
    EXPECT_EQ(DataTimeWsToStr(dt), "2024-03-09 07:08:09");
    // An invalid QDateTime formats to an empty string.
    EXPECT_EQ(DataWsToStr(QDateTime()), "");
}

TEST(Json, AuxiliaresDeValor) {
    EXPECT_TRUE(StringContemDizeres("Servidor OnLine", "online"));
    EXPECT_FALSE(StringContemDizeres("off", "online"));
    EXPECT_EQ(GetJsonValueStr(JsonOrdenado(nullptr)), "");
    // A JSON null and the text "NuLL" both read as empty, so the null text is matched without
    // case.
    EXPECT_EQ(GetJsonValueStr(JsonOrdenado("NuLL")), "");
    EXPECT_EQ(GetJsonValueStr(JsonOrdenado("ação")), QString::fromUtf8("ação"));
    EXPECT_EQ(GetJsonValueStr(JsonOrdenado(12)), "12");
    TJsonResposta r{"ok", ""};
    // In these two cases success follows the resposta field: "ok" succeeds and "erro" fails.
    EXPECT_TRUE(r.sucesso());
    r.resposta = "erro";
    EXPECT_FALSE(r.sucesso());
}

TEST(Json, JsonTxtToDataSetLeArrayDeObjetos) {
    TabelaMemoria t;
    // Columns come from the first object: later keys such as "c" are dropped, and the second
    // object's key order is ignored. A JSON null becomes empty text.
    ASSERT_TRUE(JsonTxtToDataSet(R"([{"a":"1","b":2},{"b":null,"a":"x","c":"ignorado"}])", t));
    EXPECT_EQ(t.campos(), (QStringList{"a", "b"}));
    ASSERT_EQ(t.quantidade(), 2);
    EXPECT_EQ(t.texto(0, "b"), "2");
    EXPECT_EQ(t.texto(1, "a"), "x");
    EXPECT_TRUE(t.texto(1, "b").isEmpty());
    TabelaMemoria intacta({"z"});
    intacta.acrescentar({{"z", QString("antes")}});
    for (const char* ruim : {"{}", "nao json", "[1,2]", "[{\"a\":1}, 3]"}) {
        // A failed parse must leave the target table as it was: one row, "antes".
        EXPECT_FALSE(JsonTxtToDataSet(ruim, intacta)) << ruim;
        EXPECT_EQ(intacta.quantidade(), 1) << ruim;
    }
}

TEST(Json, ListagemGuardaNomesLongosEConteudoBinarioIntactos) {
    TabelaMemoria t = tabelaArquivosDispositivo();
    const QString nome = QString(300, QLatin1Char('a')) + QStringLiteral(".zip");
    const QByteArray conteudo("PK\x03\x04\x00\xff\xfe\n\r", 9);
    // Field names match without case ("NOMEARQUIVO" fills "nomearquivo"), and unknown fields are
    // ignored. Binary content with NUL and 0xFF bytes and a 304-character name must survive.
    t.acrescentar({{"NOMEARQUIVO", nome}, {"arquivo", conteudo}, {"inexistente", QString("x")}});
    ASSERT_EQ(t.quantidade(), 1);
    EXPECT_EQ(t.texto(0, "nomearquivo"), nome);
    EXPECT_EQ(t.bytes(0, "arquivo"), conteudo);
    EXPECT_TRUE(t.valor(0, "subpasta").isNull());
    EXPECT_TRUE(t.valor(1, "nomearquivo").isNull());
    // The same rows through the record set, as a grid would read them.
    EXPECT_EQ(t.recordSet().value("nomearquivo").toString(), nome);
    // This drops the rows but keeps the five columns in their fixed order.
    t.descartarPendentes();
    EXPECT_EQ(t.quantidade(), 0);
    EXPECT_EQ(t.campos(), (QStringList{"dispositivo", "subpasta", "nomearquivo", "processado", "arquivo"}));
}

TEST(Consulta, OrdemEPercentEncoding) {
    // Parameters always come in the order dispositivo, subpasta, nomearquivo, processado. Empty or
    // blank values are left out.
    EXPECT_EQ(TVendasDispositivo::montarConsulta("AB12", "UP", " ", "N"), "?dispositivo=AB12&subpasta=UP&processado=N");
    EXPECT_EQ(TVendasDispositivo::montarConsulta("AB12", "", "P1.XML", ""), "?dispositivo=AB12&nomearquivo=P1.XML");
    // Reserved characters are percent-encoded, and a space becomes %20, not '+'.
    EXPECT_EQ(TVendasDispositivo::montarConsulta("A&B", "U P", "x=1#", "S"),
              "?dispositivo=A%26B&subpasta=U%20P&nomearquivo=x%3D1%23&processado=S");
    EXPECT_EQ(TCatalogoImagens::montarConsulta("123", ""), "?cnpj=123");
    EXPECT_EQ(TCatalogoImagens::montarConsulta("123", "a+b.jpg"), "?cnpj=123&nome=a%2Bb.jpg");
}

TEST(Payload, MembrosNaOrdemEValoresEscapados) {
    TJsonVendasDispositivo j;
    j.dispositivo = "D\"1";
    TJsonVendasDispositivoArquivos a;
    a.subpasta = "DOWN";
    a.nomearquivo = "O'Neil & \"Cia\"\\.XML";
    a.arquivo = "abc";
    a.processado = "N";
    j.ListArquivosDispositivo.push_back(a);
    const QString txt = j.GerarJson();
    // Members come out in declaration order. Binary fields go as Base64 ("abc" gives "YWJj").
    // Quotes and backslashes are JSON-escaped, while apostrophes and '&' stay literal.
    EXPECT_EQ(txt, R"({"dispositivo":"D\"1","arquivos":[{"subpasta":"DOWN","nomearquivo":"O'Neil & \"Cia\"\\.XML","arquivo":"YWJj","processado":"N"}]})");
    const auto lido = JsonOrdenado::parse(txt.toStdString());
    // Parsing the text again must give back the exact original file name.
    EXPECT_EQ(lido["arquivos"][0]["nomearquivo"], "O'Neil & \"Cia\"\\.XML");

    TJsonCatalogoImagens c;
    c.cnpj = "1";
    c.nome = "a\"b.jpg";
    c.imagem = "xy";
    EXPECT_EQ(c.GerarJson(), R"({"cnpj":"1","nome":"a\"b.jpg","imagem":"eHk="})");
}

TEST(Ambiente, UrlsDeProducaoEDeTeste) {
    // The constructor flag picks the path: true gives "webserver" and false gives
    // "ambiente_teste". Both sit under TAPI::FsUrlSiteWS().
    TVendasDispositivo p(true), t(false);
    EXPECT_TRUE(p.urlRecurso().endsWith("webserver/api/vendasdispositivo/"));
    EXPECT_TRUE(t.urlRecurso().endsWith("ambiente_teste/api/vendasdispositivo/"));
    EXPECT_TRUE(TCatalogoImagens(false).urlRecurso().endsWith("ambiente_teste/api/catalogoimagens/"));
    EXPECT_TRUE(t.urlRecurso().startsWith(TAPI::FsUrlSiteWS()));
}

TEST(LogTexto, AcrescentaDeVariasThreadsSemPerderLinhas) {
    QTemporaryDir dir;
    // Pointing the program folder at a temporary dir makes ArquivoLog resolve to LogAPI.txt there.
    definirPastaPrograma(dir.path());
    GravarTextoArquivo("primeira", ArquivoLog());
    std::vector<std::thread> ts;
    for (int t = 0; t < 8; ++t)
        ts.emplace_back([t] {
            // Eight threads append at once. Each line must arrive whole, since a line that starts
            // with "linha " but does not end with " fim" would show interleaving.
            for (int i = 0; i < 200; ++i) GravarTextoArquivo(QStringLiteral("linha %1-%2 fim").arg(t).arg(i), ArquivoLog());
        });
    for (auto& t : ts) t.join();
    QFile f(dir.filePath("LogAPI.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList linhas = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // 1 + 8 × 200 = 1601 lines, so no append may be lost.
    ASSERT_EQ(linhas.size(), 1 + 8 * 200);
    EXPECT_EQ(linhas.first(), "primeira");
    for (const QString& l : linhas.mid(1)) EXPECT_TRUE(l.startsWith("linha ") && l.endsWith(" fim")) << l.toStdString();
    // A trace line carries date and time; an empty file name writes nothing.
    GravarTextoArquivo("evento", "trace.txt", true);
    QFile tr(dir.filePath("trace.txt"));
    ASSERT_TRUE(tr.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(tr.readAll()).contains(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d: evento\r\n$")));
    // A blank file name writes nothing, so the folder holds only LogAPI.txt and trace.txt.
    GravarTextoArquivo("nada", "  ", true);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}
