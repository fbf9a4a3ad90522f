// The HTTP client against hostile or broken servers on loopback: answers that
// trickle, never end, are cut, are too large, redirect elsewhere; and the
// texts a representative reads for each transport failure.

#include "platform/os/PastaPrograma.h"
#include "server/TarvoHTTP.h"
#include "server/api.h"
#include "tests/server/ServidorEmpresa.h"
#include "tests/support/ServidorBruto.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <gtest/gtest.h>

using namespace kivaro;
using kivaro::teste::ServidorBruto;
using kivaro::teste::ServidorEmpresa;

namespace {

// Sends a GET with login "usu", password "senha" and two extra header lines. The flags are false
// and then true, the same pair the other suite uses for a JSON request.
QString get(TTarvoHTTP& http, const std::string& url) {
    return http.Requisitar(TipoRequisicao::trGET, QString::fromStdString(url), "", "usu", "senha",
                           {"accept: application/json", "token: T0K"}, false, true);
}

// The message of the ErroHTTP a request raises; empty when it succeeded.
QString falha(TTarvoHTTP& http, const std::string& url, int* status = nullptr) {
    // Only ErroHTTP is caught; any other exception reaches the test. The status is written only on
    // failure, so a caller passing a pointer should initialise it.
    try {
        get(http, url);
    } catch (const ErroHTTP& e) {
        if (status) *status = e.status();
        return e.mensagem();
    }
    return QString();
}

// The markup removal as it first was (quadratic), the reference for the
// one-pass version.
QString removerMarcacaoReferencia(const QString& s) {
    // Works on a copy. Each round takes the first '<' from pos and the first '>' after it. It then
    // moves the start to the last '<' before that '>', so the innermost pair goes first.
    QString r = s;
    qsizetype pos = 0;
    while (true) {
        qsizetype ini = r.indexOf(QLatin1Char('<'), pos);
        if (ini < 0) break;
        const qsizetype fim = r.indexOf(QLatin1Char('>'), ini);
        // A '<' with no later '>' ends the scan and leaves the rest as it is, as in "a<b".
        if (fim < 0) break;
        // For "<a<b>c>" this picks the '<' at index 2, removes "<b>" and leaves "<ac>".
        const qsizetype ultimo = r.lastIndexOf(QLatin1Char('<'), fim);
        if (ultimo > ini) ini = ultimo;
        r.remove(ini, fim - ini + 1);
        // The search resumes at ini, so a '<' left before it is never paired again; "<ac>" keeps
        // its outer signs. Each remove shifts the whole tail, which makes the work quadratic.
        pos = ini;
    }
    return r;
}

// Each test gets a fresh temporary program folder, so relative log names such as "trace.txt" are
// written there and read back from dir.
class HttpHostilTest : public ::testing::Test {
protected:
    void SetUp() override { definirPastaPrograma(dir.path()); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(HttpHostilTest, RemocaoDeMarcacaoIgualAAnteriorEmUmaPassagem) {
    const struct {
        const char* entrada;
        const char* esperado;
    } casos[] = {
        {"a<b>c", "ac"}, {"a<b", "a<b"}, {"a>b", "a>b"}, {"<a<b>c>", "<ac>"}, {"<<>>", "<>"},
        {"x<y>z<w>", "xz"}, {">><<", ">><<"}, {"<p>um</p> <b>dois</b>", "um dois"}, {"", ""},
    };
    // The fixed cases cover unmatched signs, nesting, reversed order and the empty string.
    for (const auto& c : casos) EXPECT_EQ(removerMarcacao(c.entrada), QString(c.esperado)) << c.entrada;
    // Random texts over a small alphabet agree with the reference.
    QRandomGenerator gerador(1234);
    // The seed is fixed, so a failing random text repeats on every run. Lengths are 0 to 29
    // characters drawn from four symbols.
    const char alfabeto[] = "<>ab";
    for (int i = 0; i < 2000; ++i) {
        QString s;
        const int n = gerador.bounded(30);
        for (int k = 0; k < n; ++k) s += QLatin1Char(alfabeto[gerador.bounded(4)]);
        // ASSERT stops at the first disagreement and prints the input that caused it.
        ASSERT_EQ(removerMarcacao(s), removerMarcacaoReferencia(s)) << s.toStdString();
    }
    // Many pairs in a large answer (quadratic work would take minutes here).
    QString grande;
    // 8000 copies of "<b>" plus 2500 'x'. With every tag removed, exactly 8000 × 2500 = 20,000,000
    // characters must remain.
    for (int i = 0; i < 8000; ++i) grande += QStringLiteral("<b>") + QString(2500, QLatin1Char('x'));
    EXPECT_EQ(removerMarcacao(grande).size(), 8000 * 2500);
}

TEST_F(HttpHostilTest, FalhasDeTransporteEmPortugues) {
    // Closes at once, answers half a body, answers nothing at all.
    ServidorBruto cortado([](int fd, const std::string&, const std::atomic<bool>&) {
        // The header promises 100 bytes, but only 10 are sent.
        ServidorBruto::enviar(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
    });
    // Accepts the connection and sends nothing at all.
    ServidorBruto mudo([](int, const std::string&, const std::atomic<bool>&) {});
    // A reply with no status line; only the generic "Erro HTTP: 500 " prefix is checked for it.
    ServidorBruto lixo([](int fd, const std::string&, const std::atomic<bool>&) {
        ServidorBruto::enviar(fd, "isto nao e HTTP\r\n\r\n");
    });
    const struct {
        std::string url;
        QString inicio;
    } casos[] = {
        {"http://127.0.0.1:1/nada", "Erro HTTP: 500 Não foi possível conectar ao servidor (127.0.0.1:1)"},
        {cortado.url(), "Erro HTTP: 500 Resposta do servidor incompleta ou inválida (127.0.0.1:"},
        {mudo.url(), "Erro HTTP: 500 O servidor não enviou resposta (127.0.0.1:"},
        {lixo.url(), "Erro HTTP: 500 "},
        {"http://servidor-inexistente.invalid/api", "Erro HTTP: 500 Servidor não encontrado (servidor-inexistente.invalid)"},
    };
    for (const auto& c : casos) {
        TTarvoHTTP http;
        // A 3000 ms time-out bounds the wait on the silent server.
        http.TimeOut = 3000;
        http.FsNomeArqLog = QStringLiteral("trace.txt");
        // Starts at 0, so a request that does not throw fails the 500 check.
        int status = 0;
        const QString m = falha(http, c.url, &status);
        EXPECT_EQ(status, 500) << c.url;
        EXPECT_TRUE(m.startsWith(c.inicio)) << c.url << ": " << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("URL: ") + QString::fromStdString(c.url))) << m.toStdString();
        // The user-facing message carries no English library text; that text goes to the trace
        // instead, as checked below.
        EXPECT_FALSE(m.contains(QStringLiteral("Couldn't"))) << m.toStdString();
    }
    // The library's own English text stays in the trace log.
    QFile trace(QDir(dir.path()).filePath("trace.txt"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    EXPECT_TRUE(trace.readAll().contains("Falha de transporte: "));
}

TEST_F(HttpHostilTest, ServidorQueGotejaParaNoLimiteTotal) {
    // One byte every 50 ms: the idle time-out never fires.
    ServidorBruto gotejando([](int fd, const std::string&, const std::atomic<bool>& parar) {
        // Promises 100000 bytes and then sends them one by one. The loop also watches parar, so
        // the handler ends when the server stops.
        ServidorBruto::enviar(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        for (int i = 0; i < 100000 && !parar; ++i) {
            ServidorBruto::enviar(fd, "x");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    TTarvoHTTP http;
    // A byte arrives every 50 ms, so the 1000 ms idle limit never fires. Only the 1500 ms overall
    // limit can end the transfer, and it shows as "1 s".
    http.TimeOut = 1000;
    http.TempoMaximoTotal = 1500;
    const auto ini = std::chrono::steady_clock::now();
    const QString m = falha(http, gotejando.url());
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ini).count();
    EXPECT_TRUE(m.startsWith("Erro HTTP: 500 Tempo máximo da transferência esgotado (1 s)")) << m.toStdString();
    // The full body would take about 5000 s at this pace; 20 s is ample room for the overall
    // limit.
    EXPECT_LT(ms, 20000) << "bounded by the overall limit, not by the server";
}

TEST_F(HttpHostilTest, TransferenciaParaQuandoAThreadEPedidaParaTerminar) {
    ServidorBruto pendurado([](int fd, const std::string&, const std::atomic<bool>& parar) {
        // Promises 10 bytes, sends none and holds the connection until the server stops.
        ServidorBruto::enviar(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n");
        while (!parar) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    QString m;
    QThread* t = QThread::create([&] {
        TTarvoHTTP http;
        // The 60 s idle limit is far beyond the 10 s wait below, so only the interruption can end
        // the request in time.
        http.TimeOut = 60000;
        m = falha(http, pendurado.url());
    });
    t->start();
    // Gives the worker time to start the request before the interruption is asked.
    QThread::msleep(300);
    t->requestInterruption();
    // wait returns false if the worker is still running after 10 s. m is read only after the
    // worker has ended.
    EXPECT_TRUE(t->wait(10000));
    delete t;
    EXPECT_TRUE(m.startsWith("Erro HTTP: 500 Transferência cancelada")) << m.toStdString();
}

TEST_F(HttpHostilTest, RespostaGrandeDemaisRecusada) {
    // Declared length, and a chunked answer with no length at all.
    ServidorBruto declarado([](int fd, const std::string&, const std::atomic<bool>&) {
        // Declares 5,000,000,000 bytes, beyond the 32-bit int range and far above the limit. The
        // refusal can come from the header alone.
        ServidorBruto::enviar(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5000000000\r\n\r\nabc");
    });
    ServidorBruto emPedacos([](int fd, const std::string&, const std::atomic<bool>& parar) {
        ServidorBruto::enviar(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        // "400" is hex for 1024, matching the chunk data. 100000 chunks are about 100 MB, well
        // past the limit.
        const std::string pedaco = "400\r\n" + std::string(1024, 'a') + "\r\n";
        for (int i = 0; i < 100000 && !parar; ++i) ServidorBruto::enviar(fd, pedaco);
    });
    for (const ServidorBruto* s : {&declarado, &emPedacos}) {
        TTarvoHTTP http;
        // 1 << 20 = 1,048,576 bytes, which the message shows as "1 MB".
        http.TamanhoMaximoResposta = 1 << 20;
        const QString m = falha(http, s->url());
        EXPECT_TRUE(m.startsWith("Erro HTTP: 500 Resposta do servidor maior que o limite (1 MB)")) << m.toStdString();
        // Whatever part of the body was kept never passes the limit.
        EXPECT_LE(http.corpoResposta.size(), 1 << 20);
    }
}

TEST_F(HttpHostilTest, CredenciaisSoParaOServidorDeOrigem) {
    ServidorEmpresa empresa({"--rotas-teste"});
    ServidorBruto outro([](int fd, const std::string&, const std::atomic<bool>&) {
        ServidorBruto::enviar(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    // The request is lowercased, and each match is anchored after "\r\n", so only header names at
    // the start of a line count.
    auto temCredencial = [](const std::string& req) {
        const QString r = QString::fromStdString(req).toLower();
        return r.contains("\r\nauthorization:") || r.contains("\r\ntoken:");
    };
    for (int status : {301, 302, 303, 307}) {
        TTarvoHTTP http;
        // The target is on a different port, and so a different origin, from the company server.
        const QString destino = QString::fromStdString(outro.url("recebe"));
        get(http, (empresa.url() + QStringLiteral("teste/api/x?status=%1&location=").arg(status) +
                   QUrl::toPercentEncoding(destino)).toStdString());
        EXPECT_FALSE(temCredencial(outro.ultimaRequisicao())) << status << "\n" << outro.ultimaRequisicao();
        // urlFinal records where the redirect led.
        EXPECT_EQ(http.urlFinal, destino);
    }
    // The same host and port keep them.
    TTarvoHTTP http;
    const QString r = get(http, (empresa.url() + "teste/api/x").toStdString());
    // Without a redirect, the echo route reports the headers it received. Both spellings of
    // Authorization are accepted, since the client sends it in lowercase.
    const auto eco = JsonOrdenado::parse(r.toStdString());
    EXPECT_TRUE(eco["cabecalhos"].contains("Authorization") || eco["cabecalhos"].contains("authorization")) << r.toStdString();
    EXPECT_TRUE(eco["cabecalhos"].contains("token")) << r.toStdString();
}

TEST_F(HttpHostilTest, JsonAninhadoDemaisRecusadoAntesDeSerLido) {
    const std::string fundo(100000, '[');
    const struct {
        std::string texto;
        int profundidade;
    } casos[] = {
        {R"([{"a":1},{"b":[2]}])", 3},
        {R"({"s":"[[[[{{{{\"]]"})", 1},
        {"[{\"ignorado\":" + fundo + "}]", 100002},
    };
    for (const auto& c : casos) EXPECT_EQ(profundidadeJson(c.texto), c.profundidade) << c.texto.substr(0, 40);
    try {
        // The depth is far past the 64-level limit, so analisarJson must throw before parsing.
        analisarJson(QString::fromStdString(casos[2].texto));
        FAIL();
    } catch (const Erro& e) {
        EXPECT_EQ(e.mensagem(), "Resposta inválida do servidor: estrutura aninhada demais (mais de 64 níveis)");
    }
    TabelaMemoria tabela;
    // JsonTxtToDataSet reports the deep text as false instead of throwing, and still accepts the
    // shallow one in the same table.
    EXPECT_FALSE(JsonTxtToDataSet(QString::fromStdString(casos[2].texto), tabela));
    EXPECT_TRUE(JsonTxtToDataSet(QString::fromStdString(casos[0].texto), tabela));
}
