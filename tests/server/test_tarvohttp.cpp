// The HTTP client against real servers on loopback: the demo company server
// with its diagnostic routes, and a one-shot socket that records the raw
// request to check the header lines as sent.

#include "platform/os/PastaPrograma.h"
#include "server/TarvoHTTP.h"
#include "server/api.h"
#include "tests/server/ServidorEmpresa.h"

#include <QDir>
#include <QThread>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace kivaro;
using kivaro::teste::ServidorEmpresa;

namespace {

// Accepts one connection, keeps the raw request and answers 200 "ok".
class CapturaRequisicao {
public:
    // Leaves port 0 in the address so the kernel picks a free one, and reads the chosen port back
    // with getsockname.
    CapturaRequisicao() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 1);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        porta_ = ntohs(a.sin_port);
        // Serves exactly one connection on its own thread.
        t_ = std::thread([this] {
            const int c = ::accept(fd_, nullptr, nullptr);
            // accept fails when the destructor shuts the socket down before any client came, so
            // the thread ends without a request.
            if (c < 0) return;
            std::string r;
            char buf[4096];
            // Reads only until the blank line after the headers. Body bytes are kept only if they
            // arrived in the same reads.
            while (r.find("\r\n\r\n") == std::string::npos) {
                const ssize_t k = ::recv(c, buf, sizeof buf, 0);
                if (k <= 0) break;
                r.append(buf, static_cast<size_t>(k));
            }
            requisicao_ = QString::fromStdString(r);
            // The exact Content-Length and "Connection: close" let the client finish at once.
            // sizeof − 1 drops the terminating NUL, and MSG_NOSIGNAL avoids SIGPIPE if the client
            // has already gone.
            const char resp[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            ::send(c, resp, sizeof resp - 1, MSG_NOSIGNAL);
            ::close(c);
        });
    }
    // shutdown before close makes a thread still blocked in accept return, so the join does not
    // hang.
    ~CapturaRequisicao() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        if (t_.joinable()) t_.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/api/r").arg(porta_); }
    // The header lines as sent, after the request line.
    QStringList cabecalhos() {
        // Joining first guarantees requisicao_ is complete. A second call skips the join because
        // the thread is no longer joinable.
        if (t_.joinable()) t_.join();
        // SkipEmptyParts drops the blank separator line. A body that arrived with the headers
        // stays as the last entry.
        QStringList l = requisicao_.split("\r\n", Qt::SkipEmptyParts);
        if (!l.isEmpty()) l.removeFirst();
        return l;
    }

private:
    int fd_ = -1;
    int porta_ = 0;
    std::thread t_;
    QString requisicao_;
};

class TarvoHTTPTest : public ::testing::Test {
protected:
    // One company server serves the whole suite and is started once, before the first test.
    static void SetUpTestSuite() { servidor = new ServidorEmpresa({"--rotas-teste"}); }
    static void TearDownTestSuite() {
        delete servidor;
        servidor = nullptr;
    }
    void SetUp() override { definirPastaPrograma(dir.path()); }

    // The echo of a request: method, path, body and headers as the server saw them.
    static JsonOrdenado eco(const QString& texto) { return JsonOrdenado::parse(texto.toStdString()); }
    QString url(const QString& caminho) const { return servidor->url() + caminho; }
    // Uses the caller's client when given, so a test can preset fields such as TimeOut or IsUTF8.
    // It sends no login, no password and no extra headers.
    QString get(const QString& caminho, TTarvoHTTP* h = nullptr) {
        TTarvoHTTP local;
        TTarvoHTTP& http = h ? *h : local;
        return http.Requisitar(TipoRequisicao::trGET, url(caminho), "", "", "", {}, false, true);
    }

    static ServidorEmpresa* servidor;
    QTemporaryDir dir;
};
// The static member needs one definition outside the class.
ServidorEmpresa* TarvoHTTPTest::servidor = nullptr;

} // namespace

TEST_F(TarvoHTTPTest, CabecalhosNaOrdemEAutorizacao) {
    {
        CapturaRequisicao cap;
        TTarvoHTTP http;
        // The list includes an empty entry between the two caller headers.
        http.Requisitar(TipoRequisicao::trPOST, cap.url(), "{\"a\":1}", "usu", "senha",
                        {"accept: application/json", "", "token: T0K"}, false, true);
        const QStringList l = cap.cabecalhos();
        auto pos = [&](const QString& inicio) {
            for (int i = 0; i < l.size(); ++i)
                if (l[i].startsWith(inicio)) return i;
            return -1;
        };
        // Each position is the index of the first line starting with that text, or −1 when absent.
        const int ct = pos("Content-Type: application/json"), ac = pos("Accept-Charset: utf-8;q=*;q=0.7"),
                  ap = pos("accept: application/json"), tk = pos("token: T0K"),
                  au = pos("authorization: Basic " + TTarvoHTTP::BasicAuth("usu", "senha"));
        ASSERT_GE(ct, 0) << l.join("|").toStdString();
        // Expected order: Content-Type, Accept-Charset, the caller's headers in their given order,
        // and authorization last.
        EXPECT_LT(ct, ac);
        EXPECT_LT(ac, ap);
        EXPECT_LT(ap, tk);
        EXPECT_LT(tk, au);
        EXPECT_EQ(l.filter("Content-Type", Qt::CaseInsensitive).size(), 1);
        // "Accept:" with its colon does not match "Accept-Charset". The only Accept line must be
        // the caller's lowercase one, so the client adds none of its own.
        EXPECT_EQ(l.filter("Accept:", Qt::CaseInsensitive), QStringList{"accept: application/json"}) << "só o accept que mandamos";
    }
    // Empty login or empty password: no authorization line at all.
    for (const auto& [login, senha] : {std::pair<QString, QString>{"", "s"}, {"u", ""}}) {
        CapturaRequisicao cap;
        TTarvoHTTP http;
        // The last flag is false here, which is why no Content-Type line is expected.
        http.Requisitar(TipoRequisicao::trGET, cap.url(), "", login, senha, {}, false, false);
        const QStringList l = cap.cabecalhos();
        EXPECT_TRUE(l.filter("authorization", Qt::CaseInsensitive).isEmpty()) << l.join("|").toStdString();
        EXPECT_TRUE(l.filter("Content-Type", Qt::CaseInsensitive).isEmpty()) << "sem JSON, sem tipo";
    }
}

TEST_F(TarvoHTTPTest, CorpoVaiEmTodoMetodo) {
    for (auto t : {TipoRequisicao::trPOST, TipoRequisicao::trPUT, TipoRequisicao::trPATCH, TipoRequisicao::trDEL}) {
        TTarvoHTTP http;
        // The body, including the non-ASCII 'ç', must reach the server unchanged for every method,
        // DELETE included.
        const auto e = eco(http.Requisitar(t, url("teste/eco"), "{\"v\":\"ç\"}", "", "", {}, false, true));
        EXPECT_EQ(e["metodo"], nomeMetodo(t).toStdString());
        EXPECT_EQ(e["corpo"], "{\"v\":\"ç\"}");
    }
    // bodyParam replaces the JSON body, for POST only.
    TTarvoHTTP http;
    // The ninth argument replaces the JSON body on POST. On PUT it is ignored and "{}" is sent.
    auto e = eco(http.Requisitar(TipoRequisicao::trPOST, url("teste/eco"), "{}", "", "", {}, false, true, "x=1"));
    EXPECT_EQ(e["corpo"], "x=1");
    e = eco(http.Requisitar(TipoRequisicao::trPUT, url("teste/eco"), "{}", "", "", {}, false, true, "x=1"));
    EXPECT_EQ(e["corpo"], "{}");
}

TEST_F(TarvoHTTPTest, RedirecionamentosTrocamMetodoConformeOStatus) {
    const struct {
        TipoRequisicao tipo;
        int status;
        const char* metodoFinal;
    } casos[] = {
        {TipoRequisicao::trPOST, 302, "GET"}, {TipoRequisicao::trPOST, 301, "GET"},
        {TipoRequisicao::trPUT, 302, "PUT"},  {TipoRequisicao::trPUT, 303, "GET"},
        {TipoRequisicao::trPOST, 307, "POST"}, {TipoRequisicao::trDEL, 301, "DELETE"},
    };
    for (const auto& c : casos) {
        TTarvoHTTP http;
        const auto e = eco(http.Requisitar(c.tipo, url(QStringLiteral("teste/api/x?status=%1").arg(c.status)),
                                           "{\"corpo\":1}", "", "", {}, false, true));
        EXPECT_EQ(e["metodo"], c.metodoFinal) << c.status;
        // The route answers with a relative location "novo", resolved against the folder of
        // /teste/api/x.
        EXPECT_EQ(e["caminho"], "/teste/api/novo") << "relativo à pasta de /teste/api/x";
        // In every case the redirected request carries no body, even POST under 307.
        EXPECT_EQ(e["corpo"], "") << "o corpo não é reenviado";
        EXPECT_EQ(http.urlFinal, url("teste/api/novo"));
    }
}

TEST_F(TarvoHTTPTest, NoMaximoOnzeRedirecionamentos) {
    TTarvoHTTP http;
    // 11 hops take redir/11 down to redir/0, which answers normally.
    const auto e = eco(http.Requisitar(TipoRequisicao::trGET, url("teste/redir/11"), "", "", "", {}, false, true));
    EXPECT_EQ(e["caminho"], "/teste/redir/0");
    try {
        get("teste/redir/12");
        FAIL() << "uma cadeia de 12 deveria falhar";
    } catch (const ErroHTTP& err) {
        EXPECT_EQ(err.status(), 302);
        EXPECT_TRUE(err.mensagem().startsWith("Erro HTTP: 302 Found\r\nURL: " + url("teste/redir/1") + "\r\n"))
            << err.mensagem().toStdString();
    }
}

TEST_F(TarvoHTTPTest, StatusDecidemSucessoOuErro) {
    // A successful body comes back with "\r\n" appended.
    EXPECT_EQ(get("teste/bruto?status=201&texto=criado"), "criado\r\n");
    // 404 is an answer, not an error.
    EXPECT_EQ(get("teste/bruto?status=404&texto=" + QUrl::toPercentEncoding("não achei")), QString::fromUtf8("nÃ£o achei\r\n"))
        << "sem charset o corpo é lido na página de código";
    EXPECT_EQ(get("teste/bruto?status=404&ct=text/plain;charset=utf-8&texto=" + QUrl::toPercentEncoding("não achei")),
              QString::fromUtf8("não achei\r\n"));
    // The test expects 204 to raise an error like 400, 401 and 500, even though it is 2xx.
    for (int st : {500, 400, 204, 401}) {
        try {
            get(QStringLiteral("teste/bruto?status=%1&texto=falhou").arg(st));
            FAIL() << st;
        } catch (const ErroHTTP& e) {
            EXPECT_EQ(e.status(), st);
            EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Erro HTTP: %1 ").arg(st))) << e.mensagem().toStdString();
        }
    }
    try {
        get("teste/bruto?status=500&texto=falhou");
    } catch (const ErroHTTP& e) {
        // Format: status and reason phrase, then the URL, then "Resposta HTTP:" followed directly
        // by the body.
        EXPECT_EQ(e.mensagem(), "Erro HTTP: 500 Internal Server Error\r\nURL: " + url("teste/bruto?status=500&texto=falhou") +
                                    "\r\nResposta HTTP:falhou");
    }
}

TEST_F(TarvoHTTPTest, MensagemDeErroLimitaLinhas) {
    const QString longo = QString("palavra ").repeated(400);  // 3200 characters
    try {
        get("teste/bruto?status=500&texto=" + QUrl::toPercentEncoding(longo));
        FAIL();
    } catch (const ErroHTTP& e) {
        const QString resp = e.mensagem().section("Resposta HTTP:", 1);
        const QStringList linhas = resp.split("\r\n");
        // 3200 characters would need at least 40 lines of 80, so the 20-line cap must cut the body
        // short.
        EXPECT_EQ(linhas.size(), 20);
        for (const QString& l : linhas) EXPECT_LE(l.size(), 80);
    }
}

TEST_F(TarvoHTTPTest, CharsetDaResposta) {
    const QByteArray eAgudoUtf8 = "c3a9";  // "é" in UTF-8
    // The route sends the given hex bytes as the body under the given Content-Type.
    auto bruto = [&](const QString& ct, const QByteArray& hex) {
        return get("teste/bruto?ct=" + QUrl::toPercentEncoding(ct) + "&hex=" + hex);
    };
    // The meta tag inside the HTML selects UTF-8 when the header names no charset.
    const QByteArray htmlMeta = QByteArray("<html><head><meta charset=\"utf-8\"></head><body>").toHex() + eAgudoUtf8 +
                                QByteArray("</body></html>").toHex();
    EXPECT_EQ(bruto("text/html", htmlMeta), QString::fromUtf8("é\r\n"));
    EXPECT_EQ(bruto("application/json; charset=UTF-8", eAgudoUtf8), QString::fromUtf8("é\r\n"));
    // No charset: the two UTF-8 bytes become two code-page characters.
    EXPECT_EQ(bruto("application/json", eAgudoUtf8), QString::fromUtf8("Ã©\r\n"));
    // The single byte e9 read through the code page gives "é".
    EXPECT_EQ(bruto("text/plain", "e9"), QString::fromUtf8("é\r\n"));
    // Outside the code page comes back as "?" after the markup pass.
    EXPECT_EQ(bruto("text/plain; charset=utf-8", "e697a5"), "?\r\n");
    // The client may take every answer as UTF-8.
    TTarvoHTTP http;
    // IsUTF8 makes the client read this answer as UTF-8 even though no charset is sent.
    http.IsUTF8 = true;
    EXPECT_EQ(get("teste/bruto?ct=text/plain&hex=" + eAgudoUtf8, &http), QString::fromUtf8("é\r\n"));
    // bConverterUTF8 decodes a UTF-8 text read through the code page.
    TTarvoHTTP conv;
    // The seventh argument, true here, is the UTF-8 conversion flag.
    EXPECT_EQ(conv.Requisitar(TipoRequisicao::trGET, url("teste/bruto?ct=text/plain&hex=" + eAgudoUtf8), "", "", "", {}, true, true),
              QString::fromUtf8("é\r\n"));
}

TEST_F(TarvoHTTPTest, MarcacaoRemovidaDaResposta) {
    auto texto = [&](const QString& t) { return get("teste/bruto?ct=application/json&texto=" + QUrl::toPercentEncoding(t)); };
    // The tag pair is removed even inside a JSON string value.
    EXPECT_EQ(texto(R"({"v":"a<b>c"})"), "{\"v\":\"ac\"}\r\n");
    EXPECT_EQ(texto(R"({"v":"a<b"})"), "{\"v\":\"a<b\"}\r\n");
    TTarvoHTTP http;
    // ParseText also decodes entities, both named (&amp;) and numeric (&#233;).
    http.ParseText = true;
    EXPECT_EQ(get("teste/bruto?texto=" + QUrl::toPercentEncoding("x &amp; y &#233;"), &http), QString::fromUtf8("x & y é\r\n"));
}

TEST_F(TarvoHTTPTest, TempoEsgotadoEConexaoRecusadaSaoStatus500) {
    TTarvoHTTP http;
    // The 300 ms idle limit against a 3000 ms server delay; the message shows the limit in
    // milliseconds.
    http.TimeOut = 300;
    try {
        get("teste/lento?ms=3000", &http);
        FAIL();
    } catch (const ErroHTTP& e) {
        EXPECT_EQ(e.status(), 500);
        EXPECT_TRUE(e.mensagem().startsWith("Erro HTTP: 500 Tempo de espera esgotado (300 ms)")) << e.mensagem().toStdString();
    }
    TTarvoHTTP semServidor;
    semServidor.TimeOut = 2000;
    try {
        semServidor.Requisitar(TipoRequisicao::trGET, "http://127.0.0.1:1/nada", "", "", "", {}, false, true);
        FAIL();
    } catch (const ErroHTTP& e) {
        EXPECT_EQ(e.status(), 500);
        EXPECT_TRUE(e.mensagem().contains("URL: http://127.0.0.1:1/nada")) << e.mensagem().toStdString();
    }
}

// A worker asked to stop (the program is closing) gives up its request
// instead of waiting for a slow server's answer.
TEST_F(TarvoHTTPTest, ThreadInterrompidaAbandonaRequisicao) {
    QString resposta;
    int status = 0;
    const QString endereco = url("teste/lento?ms=3000");
    QThread* t = QThread::create([&] {
        TTarvoHTTP http;
        http.TimeOut = 20000;
        try {
            resposta = http.Requisitar(TipoRequisicao::trGET, endereco, "", "", "", {}, false, true);
        } catch (const ErroHTTP& e) {
            status = e.status();
        }
    });
    t->start();
    // The interruption is requested right after start, possibly before the request begins. Either
    // way, the 20 s time-out must not be reached.
    t->requestInterruption();
    t->wait();
    delete t;
    EXPECT_EQ(status, 500);
    EXPECT_TRUE(resposta.isEmpty()) << resposta.toStdString();
    // The same request on a thread that goes on gets its answer.
    TTarvoHTTP http;
    // The main thread is never interrupted, so the short request succeeds.
    EXPECT_NO_THROW(http.Requisitar(TipoRequisicao::trGET, url("teste/lento?ms=50"), "", "", "", {}, false, true));
}

TEST_F(TarvoHTTPTest, TraceAcrescentaSoQuandoTemNome) {
    TTarvoHTTP http;
    get("teste/eco", &http);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    // A relative name, resolved in the program folder where the check below reads it.
    http.FsNomeArqLog = "trace.log";
    get("teste/redir/1", &http);
    try {
        get("teste/bruto?status=500&texto=x", &http);
    } catch (const ErroHTTP&) {
    }
    QFile f(dir.filePath("trace.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString t = QString::fromUtf8(f.readAll());
    for (const QString& esperado :
         {QString("Antes de chamar o método: GET na url: " + url("teste/redir/1")), QString("Contador: 1 - Código do resultado: 302"),
          QString("Código da resposta: 200 - Resposta: ("), QString("Chegou no final da TTarvoHTTP.HTTPMethodTarvo"),
          QString("Chegou no final da TTarvoHTTP.Requisitar"), QString("Resposta não é OK e teve algum erro: Erro HTTP: 500")})
        EXPECT_TRUE(t.contains(esperado)) << esperado.toStdString();
    // The single redirect of redir/1 is expected to log this line twice.
    EXPECT_EQ(t.count("Contador: 1 - Código do resultado: 302"), 2);
    // Only the two requests made after naming the log appear, and earlier lines stay, so the file
    // is appended to.
    EXPECT_EQ(t.count("Antes de chamar o método"), 2) << "o arquivo é acrescentado, não reescrito";
}

TEST_F(TarvoHTTPTest, PonteiroOcupadoVoltaMesmoComErro) {
    std::vector<bool> chamadas;
    // Records every on/off call of the busy indicator.
    definirIndicadorOcupado([&](bool b) { chamadas.push_back(b); });
    get("teste/eco");
    try {
        get("teste/bruto?status=500");
    } catch (const ErroHTTP&) {
    }
    // Cleared so later tests do not write to the local vector after it is gone.
    definirIndicadorOcupado(nullptr);
    // One true/false pair per request, including the one that failed.
    EXPECT_EQ(chamadas, (std::vector<bool>{true, false, true, false}));
}

TEST_F(TarvoHTTPTest, DownloadSoComRespostaDoisXX) {
    QDir(servidor->pasta()).mkpath("instalador");
    QByteArray binario;
    // i * 7 wraps when cast to char, giving bytes across the whole range, including zero. Any
    // text-mode change or cut would show.
    for (int i = 0; i < 5000; ++i) binario.append(static_cast<char>(i * 7));
    {
        QFile f(servidor->pasta() + "/instalador/InstalarKivaro.exe");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(binario);
    }
    const QString destino = dir.filePath("InstalarKivaro.exe");
    ASSERT_TRUE(DownloadArquivo(url("instalador/InstalarKivaro.exe"), destino));
    QFile lido(destino);
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.readAll(), binario);
    lido.close();
    // A 404 page is not a download: the earlier file stays as it was.
    EXPECT_FALSE(DownloadArquivo(url("instalador/NaoExiste.exe"), destino));
    EXPECT_FALSE(DownloadArquivo(url("teste/bruto?status=500&texto=x"), destino));
    EXPECT_FALSE(DownloadArquivo("http://127.0.0.1:1/x", destino, 2000));
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.readAll(), binario);
    // After these failures, no file named destino plus ".parcial" is left.
    EXPECT_FALSE(QFile::exists(destino + ".parcial"));
    // A destination folder that does not exist raises Erro instead of returning false.
    EXPECT_THROW(DownloadArquivo(url("instalador/InstalarKivaro.exe"), dir.filePath("nao/existe/x.exe")), Erro);
}

TEST_F(TarvoHTTPTest, EnvioMultipart) {
    const QString a = dir.filePath("a.txt");
    {
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("conteudo-a");
    }
    TTarvoHTTP http;
    // A missing file and one that cannot be read (a folder) are skipped; the others still go.
    ASSERT_TRUE(QDir(dir.path()).mkdir("pasta.xml"));
    const auto e = eco(http.SendFileTarvo({a, dir.filePath("nao-existe.txt"), dir.filePath("pasta.xml")},
                                          url("teste/eco"), "", ""));
    EXPECT_EQ(e["metodo"], "POST");
    // Only a.txt arrives; the missing file and the folder are skipped.
    ASSERT_EQ(e["arquivos"].size(), 1u) << e.dump();
    EXPECT_EQ(e["arquivos"][0]["campo"], "arquivo[]");
    EXPECT_EQ(e["arquivos"][0]["nome"], "a.txt");
    EXPECT_EQ(e["arquivos"][0]["tipo"], "multipart/form-data");
    EXPECT_EQ(e["arquivos"][0]["conteudo"], "conteudo-a");
    // The token header carries the deployment's tokenWS value.
    EXPECT_EQ(e["cabecalhos"]["token"], valoresImplantacao().tokenWS.toStdString());
    // Failures come back as a string starting with "ERRO SendFileTarvo: " instead of an exception;
    // for an HTTP error the string includes the ErroHTTP text.
    EXPECT_TRUE(http.SendFileTarvo({a}, "http://127.0.0.1:1/x", "", "").startsWith("ERRO SendFileTarvo: "));
    EXPECT_TRUE(http.SendFileTarvo({a}, url("teste/bruto?status=500"), "", "").startsWith("ERRO SendFileTarvo: Erro HTTP: 500"));
}
