// The receive run against hostile or broken company servers, one table of
// cases: the demo company server's fault modes, hostile files published on it,
// and small loopback servers answering what no real server should. For each
// case the run must end with a red line in Portuguese naming what failed,
// write nothing outside the program's folders, leave no table half-imported,
// and the next run against a sound server must work. Each case's line is
// printed.
#include "ImportacaoTeste.h"

#include "app/UDMMensagem.h"
#include "common/UFuncoes.h"
#include "platform/os/PastaPrograma.h"
#include "server/VendasDispositivoDM.h"
#include "server/api.h"
#include "tests/server/ServidorEmpresa.h"
#include "tests/support/ServidorBruto.h"
#include "tests/support/Zip.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

using namespace kivaro;
using kivaro::teste::EntradaZip;
using kivaro::teste::ServidorBruto;
using kivaro::teste::ServidorEmpresa;
using kivaro::teste::zipar;

namespace {

const QByteArray kCab = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const QByteArray kStatus = kCab + "<raiz><statu><codigo>3</codigo><nome>Faturado</nome></statu></raiz>";

// A customer file: a sound record, then `registro` (the hostile part).
QByteArray clientes(const QByteArray& registro) {
    return kCab + "<raiz><cliente><cnpjcpf>11222333000181</cnpjcpf><cliente>501</cliente><nome>Loja Boa</nome></cliente>" +
           registro + "</raiz>";
}
QByteArray aninhado(int niveis) {
    return clientes("<cliente><cnpjcpf>1</cnpjcpf><nome>" + QByteArray("<a>").repeated(niveis) + "x" +
                    QByteArray("</a>").repeated(niveis) + "</nome></cliente>");
}
QByteArray limite(const char* valor) {
    return clientes(QByteArray("<cliente><cnpjcpf>2</cnpjcpf><cliente>502</cliente><limitecredito>") + valor +
                    "</limitecredito></cliente>");
}

// A listing answer naming one file (content Base64 of `conteudo`).
std::string listagem(const std::string& nome, const std::string& conteudo = "<raiz/>") {
    const nlohmann::json j = {{"vendasdispositivo",
                               {{{"dispositivo", "DEMO"},
                                 {"arquivos", {{{"subpasta", "UP"}, {"nomearquivo", nome},
                                                {"arquivo", QByteArray::fromStdString(conteudo).toBase64().toStdString()},
                                                {"processado", "N"}}}}}}}};
    return j.dump();
}
std::string http200(const std::string& corpo, const std::string& tipo = "application/json; charset=utf-8") {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + tipo + "\r\nContent-Length: " + std::to_string(corpo.size()) + "\r\n\r\n" + corpo;
}

// What a case serves: a demo company server (fault options, files published
// on its store) or a loopback server answering every request with `bruto`.
struct Caso {
    const char* nome;
    QStringList opcoes;                                // of the demo server
    std::vector<std::pair<QString, QByteArray>> arquivos;  // published for DEMO before the run
    std::function<void(int, const std::string&, const std::atomic<bool>&)> bruto;  // a loopback server instead
    const char* trecho;                                // expected in the red line
    bool avisos = false;  // also run the notice fetch (names on the listing)
    bool aceito = false;  // a sound file after all: imported whole, blue line
    int tempoLimiteMs = 20000;
};

// Files in the program's folder outside the places the program writes to.
QStringList foraDasPastas(const QString& programa) {
    static const QStringList permitidas{QStringLiteral("data/"), QStringLiteral("XML/DOWN/"), QStringLiteral("XML/UP/"),
                                        QStringLiteral("IMAGEM/")};
    static const QStringList registros{QStringLiteral("tarvokivaro.log"), QStringLiteral("LogAPI.txt")};
    QStringList r;
    QDirIterator it(programa, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = QDir(programa).relativeFilePath(it.next());
        if (registros.contains(rel)) continue;
        if (std::none_of(permitidas.begin(), permitidas.end(), [&](const QString& p) { return rel.startsWith(p); })) r << rel;
        // Nothing below the download folder's own level either.
        if (rel.startsWith(QStringLiteral("XML/DOWN/")) && rel.count(QLatin1Char('/')) > 2) r << rel;
    }
    return r;
}

class RecebimentoHostil : public teste::ComSincronizacao {
protected:
    void SetUp() override {
        ComSincronizacao::SetUp();
        executarSQL("INSERT INTO CONFIG (CODDISPOSITIVO, REPRES, AMBIENTEMOBILE) VALUES ('DEMO', '7', 'P')");
        DMVendasDispositivo = &vendas;
    }
    void TearDown() override {
        teste::definirTempoLimiteWS(90000);
        DMVendasDispositivo = nullptr;
        ComSincronizacao::TearDown();
    }
    // Hash of every table's rows but the log, the installation's settings
    // and the transient record of committed files.
    static QMap<QString, QByteArray> estado() {
        QMap<QString, QByteArray> r;
        for (const QString& t : linhas("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
            if (t == "SIS0005" || t == "CONFIG" || t == "ARQUIVOIMPORTADO") continue;
            QStringList l = linhas("SELECT * FROM " + t);
            l.sort();
            r[t] = QCryptographicHash::hash(l.join('\n').toUtf8(), QCryptographicHash::Sha1);
        }
        return r;
    }
    // One receive run as the window starts it (a fresh data module); its line.
    std::pair<QString, bool> receber() {
        dm = std::make_unique<TDMSincronizar>();
        dm->AtualizarXMLDOWN();
        return dm->ThAtualizarXMLDOWNTerminated();
    }
    void publicar(const QString& loja, const std::vector<std::pair<QString, QByteArray>>& arquivos) {
        if (arquivos.empty()) return;
        QStringList args{QStringLiteral("publicar"), QStringLiteral("--dispositivo"), QStringLiteral("DEMO")};
        for (const auto& [nome, conteudo] : arquivos) {
            QFile f(tmp.filePath(nome));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(conteudo);
            args << f.fileName();
        }
        int codigo = -1;
        ServidorEmpresa::administrar(loja, args, &codigo);
        ASSERT_EQ(codigo, 0);
    }

    QTemporaryDir tmp;
    TDMVendasDispositivo vendas;
};

} // namespace

TEST_F(RecebimentoHostil, CadaFalhaDoServidorNumaLinhaVermelhaSemEstragos) {
    // Where an absolute entry or name would land if it were followed.
    QTemporaryDir fora;
    const QByteArray absoluto = QDir(fora.path()).filePath("CAD0011.XML").toUtf8();
    const QByteArray zipBom = zipar({{"CAD0011.XML", clientes("")}});
    QByteArray entradas;
    {
        std::vector<EntradaZip> e{{"CAD0011.XML", clientes("")}};
        for (int i = 0; i < 150; ++i) e.push_back({"LIXO" + QByteArray::number(i) + ".XML", "x"});
        entradas = zipar(e);
    }
    auto mudo = [](int, const std::string&, const std::atomic<bool>& parar) {
        while (!parar) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    auto responder = [](std::string resposta) {
        return [resposta](int fd, const std::string&, const std::atomic<bool>&) { ServidorBruto::enviar(fd, resposta); };
    };
    const std::string fundo(10000, '[');
    const Caso casos[] = {
        // The server's answers.
        {"erro 500", {"--falha", "500"}, {}, {}, "Erro HTTP: 500 Internal Server Error"},
        {"resposta lenta além do tempo limite", {"--falha", "lento", "--atraso-ms", "4000"}, {}, {},
         "Erro HTTP: 500 Tempo de espera esgotado (1000 ms)", false, false, 1000},
        {"resposta que nunca chega", {}, {}, mudo, "Erro HTTP: 500 Tempo de espera esgotado (1000 ms)", false, false, 1000},
        {"HTML com 200", {"--falha", "html"}, {}, {}, "Resposta inválida do servidor: a resposta não é JSON"},
        {"lixo com 200", {"--falha", "lixo"}, {}, {}, "Resposta inválida do servidor: a resposta não é JSON"},
        {"JSON cortado com 200", {}, {}, responder(http200("{\"vendasdispositivo\":[{\"arquivos\":[")),
         "Resposta inválida do servidor: JSON malformado (posição"},
        {"redirecionamentos em laço", {"--falha", "redirecionar", "--redirecionamentos", "50"}, {}, {}, "Erro HTTP: 302"},
        {"conexão fechada no meio do corpo", {"--falha", "fechar"}, {}, {}, "Resposta do servidor incompleta"},
        {"JSON aninhado 10.000 níveis", {}, {}, responder(http200("{\"vendasdispositivo\":[],\"x\":" + fundo + "}")),
         "estrutura aninhada demais"},
        // Archives.
        {"zip truncado com 200", {}, {{"CAD0011.ZIP", zipBom.left(zipBom.size() / 2)}}, {}, "CAD0011.ZIP: Arquivo compactado inválido (CAD0011.ZIP): "},
        {"entrada \"../\"", {}, {{"CAD0011.ZIP", zipar({{"../CAD0011.XML", clientes("")}})}}, {}, "entrada recusada (../CAD0011.XML)"},
        {"entrada com caminho absoluto", {}, {{"CAD0011.ZIP", zipar({{absoluto, clientes("")}})}}, {}, "entrada recusada"},
        {"entrada que é link simbólico", {}, {{"CAD0011.ZIP", zipar({{"CAD0011.XML", "/etc/passwd", true}})}}, {},
         "CAD0011.ZIP: Arquivo compactado com entrada recusada (CAD0011.XML: link simbólico)"},
        {"tamanho declarado de gigabytes", {}, {{"CAD0011.ZIP", teste::declararTamanho(zipBom, 0xF0000000u)}}, {},
         "CAD0011.ZIP: Arquivo compactado com conteúdo maior que o limite (CAD0011.XML, mais de "},
        {"150 entradas de lixo", {}, {{"CAD0011.ZIP", entradas}}, {}, "CAD0011.ZIP: Arquivo compactado com entradas demais"},
        // Download files.
        {"DOCTYPE com expansão de entidades", {},
         {{"CAD0011.XML", kCab + "<!DOCTYPE raiz [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                                 "<raiz><cliente><cnpjcpf>1</cnpjcpf><nome>&b;&b;&b;</nome></cliente></raiz>"}},
         {}, "CAD0011.XML: Declaração DOCTYPE não aceita"},
        {"entidade externa", {},
         {{"CAD0011.XML", kCab + "<!DOCTYPE raiz [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                                 "<raiz><cliente><cnpjcpf>1</cnpjcpf><nome>&e;</nome></cliente></raiz>"}},
         {}, "CAD0011.XML: Declaração DOCTYPE não aceita"},
        {"UTF-8 inválido", {}, {{"CAD0011.XML", clientes("<cliente><cnpjcpf>1</cnpjcpf><nome>Jos\xe9</nome></cliente>")}}, {},
         "CAD0011.XML: XML malformado: "},
        {"codificação declarada errada", {},
         {{"CAD0011.XML", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><raiz><cliente><cnpjcpf>1</cnpjcpf></cliente></raiz>"}}, {},
         "CAD0011.XML: XML malformado: "},
        {"um valor de 10 MB", {}, {{"CAD0011.XML", clientes("<cliente><cnpjcpf>1</cnpjcpf><nome>" + QByteArray(10 << 20, 'x') +
                                                            "</nome></cliente>")}},
         {}, "CAD0011.XML: Registro com texto grande demais"},
        {"10.000 níveis de aninhamento", {}, {{"CAD0011.XML", aninhado(10000)}}, {}, "CAD0011.XML: Elementos aninhados demais"},
        {"número \"1.234,56\"", {}, {{"CAD0011.XML", limite("1.234,56")}}, {}, "CAD0011.XML: Valor numérico inválido: "},
        {"número NaN", {}, {{"CAD0011.XML", limite("NaN")}}, {}, "CAD0011.XML: Valor numérico inválido: NaN"},
        {"número 1e309", {}, {{"CAD0011.XML", limite("1e309")}}, {}, "CAD0011.XML: Valor numérico inválido: 1e309"},
        // Large or odd but sound numbers: the file imports whole.
        {"número 1e308", {}, {{"CAD0011.XML", limite("1e308")}}, {}, "Dados sincronizados com sucesso!", false, true},
        {"número \"-0\"", {}, {{"CAD0011.XML", limite("-0")}}, {}, "Dados sincronizados com sucesso!", false, true},
        // Names on the listing: the run takes none of them, the notice fetch
        // refuses and reports each.
        {"nome com \"/\"", {}, {}, responder(http200(listagem("MSG1/CAD0011.XML"))), "MSG1/CAD0011.XML", true},
        {"nome com \"..\"", {}, {}, responder(http200(listagem("../MSG1.xml"))), "../MSG1.xml", true},
        {"nome com \"%2e%2e\"", {}, {}, responder(http200(listagem("%2e%2e/MSG1.xml"))), "%2e%2e/MSG1.xml", true},
        {"nome absoluto", {}, {}, responder(http200(listagem(QDir(fora.path()).filePath("MSG1.xml").toStdString()))),
         "MSG1.xml): nome", true},
        {"nome de 10.000 caracteres", {}, {}, responder(http200(listagem("MSG" + std::string(10000, 'x') + ".xml"))), "MSGxxx",
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        banco.dialogos().limpar();
        teste::definirTempoLimiteWS(c.tempoLimiteMs);
        const QMap<QString, QByteArray> antes = estado();
        std::pair<QString, bool> linha;
        QString avisos;
        {
            QTemporaryDir loja;
            std::unique_ptr<ServidorEmpresa> empresa;
            std::unique_ptr<ServidorBruto> bruto;
            if (c.bruto) {
                bruto = std::make_unique<ServidorBruto>(c.bruto);
                ValoresImplantacao v = valoresImplantacao();
                v.urlSiteWS = QStringLiteral("http://127.0.0.1:%1/").arg(bruto->porta());
                teste::definirValoresImplantacao(v);
            } else {
                publicar(loja.path(), c.arquivos);
                empresa = std::make_unique<ServidorEmpresa>(c.opcoes, loja.path());
            }
            linha = receber();
            if (c.avisos) {
                QFile::remove(caminhoNoPrograma(ArquivoLog()));
                BuscaMensagensWS("DEMO", pastaDown());
                PercorreArquivosMensagens(pastaDown());
                QFile log(caminhoNoPrograma(ArquivoLog()));
                if (log.open(QIODevice::ReadOnly)) avisos = QString::fromUtf8(log.readAll()).trimmed();
            }
        }
        teste::definirTempoLimiteWS(90000);
        std::printf("%-40s | %s%s\n", c.nome, linha.second ? "vermelha: " : "azul: ",
                    qPrintable(linha.first.left(240).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        if (c.avisos) std::printf("%-40s | avisos: %s\n", "", qPrintable(avisos.section('\n', -1).left(240)));
        if (c.avisos) {
            // Not one of the run's files: left on the server, nothing fetched;
            // the notice fetch names the refused name.
            EXPECT_EQ(linha.first, "Dados sincronizados com sucesso!");
            EXPECT_TRUE(avisos.contains(QString::fromUtf8(c.trecho).left(40))) << avisos.toStdString();
            EXPECT_TRUE(avisos.contains("nome de arquivo inválido")) << avisos.toStdString();
        } else {
            EXPECT_EQ(linha.second, !c.aceito) << linha.first.toStdString();
            EXPECT_TRUE(linha.first.contains(QString::fromUtf8(c.trecho))) << linha.first.toStdString();
        }
        // In Portuguese: no library's English text (the closing "Operation
        // aborted" of a failed import is the program's own cancellation text,
        // and an HTTP status comes with the server's own reason phrase).
        const QString semCancelamento = QString(linha.first).remove(QStringLiteral("Operation aborted"));
        for (const char* ingles : {"Couldn't", "timed out", "Failure when", "Timeout was", "parse", "archive",
                                   "exception", "Not a", "Start tag", "encoded"})
            EXPECT_FALSE(semCancelamento.contains(QLatin1String(ingles), Qt::CaseInsensitive)) << linha.first.toStdString();
        EXPECT_EQ(foraDasPastas(banco.pasta()), QStringList{});
        EXPECT_EQ(QDir(fora.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
        EXPECT_FALSE(QFile::exists(QDir(banco.pasta()).filePath("../MSG1.xml")));
        if (c.aceito)
            EXPECT_EQ(um("SELECT COUNT(*) FROM CAD0011 WHERE CNPJ_CPF IN ('11222333000181', '2')"), "2") << "imported whole";
        else
            EXPECT_TRUE(estado() == antes) << "nothing half-imported";
        EXPECT_FALSE(principal.FbSincronizando);

        // The next run, against a sound server with a corrected file, works
        // and leaves nothing to fail again.
        QTemporaryDir loja;
        publicar(loja.path(), {{"CAD0011.XML", clientes("")}, {"CAD0124.XML", kStatus}});
        ServidorEmpresa empresa({}, loja.path());
        const auto depois = receber();
        EXPECT_EQ(depois.first, "Dados sincronizados com sucesso!");
        EXPECT_EQ(um("SELECT NOME FROM CAD0011 WHERE CNPJ_CPF = '11222333000181'"), "Loja Boa");
        EXPECT_EQ(um("SELECT NOME FROM CAD0124 WHERE CODIGO = 3"), "Faturado");
        // A refused archive may stay beside (it is no import's file); no XML
        // waits to fail again.
        EXPECT_EQ(QDir(pastaDown()).entryList({"*.XML", "*.xml"}, QDir::Files), QStringList{});
        executarSQL("DELETE FROM CAD0124");
    }
}
