// The device file exchange and the image catalogue end to end against the
// demo company server: result and error texts, byte-exact contents, fault
// modes, authentication, environments, the API log and the support upload.

#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "platform/os/PastaPrograma.h"
#include "server/API_VendasDispositivo.h"
#include "server/CatalogoImagensDM.h"
#include "server/VendasDispositivoDM.h"
#include "server/api.h"
#include "tests/server/ServidorEmpresa.h"
#include "tests/support/BancoDeTeste.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kivaro;
using kivaro::teste::ServidorEmpresa;

namespace {

// Returns an empty array when the file cannot be opened, so a log file that was never written
// reads as no entries at all in logAPI.
QByteArray lerArq(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE inside this void helper only returns from the helper on failure; the calling test
// keeps running but is marked failed.
void gravarArq(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A picture-like content that the text clean-up would destroy.
QByteArray jpegComBytesPerigosos() {
    // The explicit length of 11 keeps the embedded zero bytes, which a plain C-string constructor
    // would stop at.
    QByteArray b("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
    // Because 37 and 256 share no factor, every run of 256 steps yields each byte value once, so
    // the 3000 bytes hold every value from 0 to 255.
    for (int i = 0; i < 3000; ++i) b.append(static_cast<char>((i * 37) % 256));
    // Nine bytes: a real CR LF, the four characters of an escaped \r\n, a zero byte and two more,
    // all things a text clean-up would alter.
    b.append("\r\n\\r\\n\x00\xFF\xD9", 9);
    return b;
}

// Each test gets its own temporary folder as the program folder, so the API log and local files
// never leak between tests.
class Empresa : public ::testing::Test {
protected:
    // A 5 s web-service limit keeps a stuck request from holding the test for long; TearDown puts
    // back the 90 s value other tests expect.
    void SetUp() override {
        definirPastaPrograma(dir.path());
        kivaro::teste::definirTempoLimiteWS(5000);
    }
    void TearDown() override { kivaro::teste::definirTempoLimiteWS(90000); }

    // Writes the bytes under the test's folder and returns the full path, ready to pass as the
    // local file of an upload.
    QString arquivoLocal(const QString& nome, const QByteArray& bytes) {
        const QString c = dir.filePath(nome);
        gravarArq(c, bytes);
        return c;
    }
    // The API log separates entries with CR LF; empty pieces are dropped so a missing or empty log
    // gives an empty list.
    QStringList logAPI() const {
        return QString::fromUtf8(lerArq(dir.filePath("LogAPI.txt"))).split("\r\n", Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    TDMVendasDispositivo dm;
    TDMCatalogoImagens dmImg;
};

TEST_F(Empresa, ArquivosDoDispositivoIdaEVolta) {
    ServidorEmpresa srv;
    const QByteArray pedido = "<PEDIDO>\r\n<ITEM>a&b</ITEM>\r\n</PEDIDO>";
    const QString local = arquivoLocal("P1_DEMO.XML", pedido);
    // Arguments are device, local path, name on the server, subfolder and processed flag; an empty
    // result means success.
    EXPECT_EQ(dm.UploadArquivosDispositivo("DEMO", local, "P1_DEMO.XML", "DOWN", "N"), "");

    TabelaMemoria t = tabelaArquivosDispositivo();
    // An empty name lists every file of the subfolder whose processed flag is N.
    EXPECT_EQ(dm.ListarArquivos(t, "DEMO", "DOWN", "", "N"), "");
    ASSERT_EQ(t.quantidade(), 1);
    EXPECT_EQ(t.texto(0, "dispositivo"), "DEMO");
    EXPECT_EQ(t.texto(0, "subpasta"), "DOWN");
    EXPECT_EQ(t.texto(0, "nomearquivo"), "P1_DEMO.XML");
    EXPECT_EQ(t.texto(0, "processado"), "N");
    EXPECT_EQ(t.bytes(0, "arquivo"), pedido) << "fora de .ZIP o conteúdo vem exato";

    // Marking as taken: no local file, the content stays on the server.
    EXPECT_EQ(dm.AtualizaArquivosDispositivo("DEMO", "", "P1_DEMO.XML", "DOWN", "S"), "");
    // After the flag became S, a filter on N finds nothing, and the no-files text is returned
    // instead of an empty string.
    EXPECT_EQ(dm.ListarArquivos(t, "DEMO", "DOWN", "", "N"), "Nenhum arquivo localizado para este dispositivo DEMO");
    // The table is cleared before the call, even when the server finds nothing.
    EXPECT_EQ(t.quantidade(), 0) << "a listagem anterior é descartada";
    EXPECT_EQ(dm.ListarArquivos(t, "DEMO", "DOWN", "P1_DEMO.XML", "S"), "");
    ASSERT_EQ(t.quantidade(), 1);
    EXPECT_EQ(t.bytes(0, "arquivo"), pedido);
    EXPECT_EQ(t.texto(0, "processado"), "S");
    // The administration command reads the server's store directly, confirming that the content
    // survived the flag change untouched.
    EXPECT_EQ(srv.admin({"buscar", "--dispositivo", "DEMO", "--subpasta", "DOWN", "--nome", "P1_DEMO.XML"}), pedido);

    // Updating with a local file replaces the content.
    const QString novo = arquivoLocal("novo.xml", "<NOVO/>");
    // With a local path the update also replaces the stored bytes, and here sets the flag back to
    // N so the plain listing finds it.
    EXPECT_EQ(dm.AtualizaArquivosDispositivo("DEMO", novo, "P1_DEMO.XML", "DOWN", "N"), "");
    dm.ListarArquivos(t, "DEMO", "DOWN", "", "N");
    ASSERT_EQ(t.quantidade(), 1);
    EXPECT_EQ(t.bytes(0, "arquivo"), "<NOVO/>");

    // After deleting, a listing with empty subfolder and flag filters still finds nothing for the
    // device.
    EXPECT_EQ(dm.DeletarArquivos("DEMO", "DOWN", "P1_DEMO.XML", ""), "");
    EXPECT_EQ(dm.ListarArquivos(t, "DEMO", "", "", ""), "Nenhum arquivo localizado para este dispositivo DEMO");
    // Successful calls write nothing to the API log.
    EXPECT_TRUE(logAPI().isEmpty()) << logAPI().join("\n").toStdString();
}

TEST_F(Empresa, TextosDeRecusaEDeEntradaVazia) {
    ServidorEmpresa srv;
    TabelaMemoria t = tabelaArquivosDispositivo();
    const QString local = arquivoLocal("x.xml", "x");
    // A device made only of spaces counts as not given.
    EXPECT_EQ(dm.ListarArquivos(t, " ", "UP", "", "N"), "Dispositivo não informado.");
    EXPECT_EQ(dm.UploadArquivosDispositivo("", local, "x.xml", "DOWN", "N"), "Dispositivo não informado.");
    EXPECT_EQ(dm.AtualizaArquivosDispositivo("", "", "x.xml", "UP", "S"), "Dispositivo não informado.");
    // Deleting has no such check: an empty device gets the generic delete error, ending in
    // "dispositivo ." with nothing between.
    EXPECT_EQ(dm.DeletarArquivos("", "UP", "", ""), "Erro ao deletar os arquivos do dispositivo .");
    // A local file that does not exist is not reported; the call still returns an empty string.
    EXPECT_EQ(dm.UploadArquivosDispositivo("DEMO", dir.filePath("nao-existe.xml"), "x.xml", "DOWN", "N"), "");
    EXPECT_EQ(dm.AtualizaArquivosDispositivo("DEMO", "", "SUMIU.XML", "UP", "S"),
              "Erro ao atualizar o arquivo SUMIU.XML. Arquivo SUMIU.XML não encontrado para o dispositivo DEMO.");
    // A name that would leave the device's folder is refused by the server.
    EXPECT_EQ(dm.UploadArquivosDispositivo("DEMO", local, "../fora.xml", "DOWN", "N"),
              "Erro ao fazer o upload do arquivo ../fora.xml. Nome de arquivo inválido: \"../fora.xml\"");
    // Beyond the refusal text, nothing may have been written one level above the device folder.
    EXPECT_FALSE(QFile::exists(srv.pasta() + "/producao/dispositivos/DEMO/fora.xml"));
    // The image catalogue refuses to list or upload without a CNPJ, blank or not.
    EXPECT_EQ(dmImg.Listar(dmImg.cdsListar, "", ""), "CNPJ não informado.");
    EXPECT_EQ(dmImg.UploadImagem(" ", local), "CNPJ não informado.");
    EXPECT_EQ(dmImg.UploadImagem("123", dir.filePath("nao-existe.jpg")), "");
}

TEST_F(Empresa, NomesComAspasEEComercialSobrevivem) {
    ServidorEmpresa srv;
    const QString nome = QString::fromUtf8("O'Neil & \"Cia\" ação.XML");
    const QString local = arquivoLocal("qualquer.xml", "conteudo");
    // The second upload gives the name filter something else to wrongly match.
    EXPECT_EQ(dm.UploadArquivosDispositivo("DEMO", local, nome, "DOWN", "N"), "");
    EXPECT_EQ(dm.UploadArquivosDispositivo("DEMO", local, "outro.XML", "DOWN", "N"), "");
    TabelaMemoria t = tabelaArquivosDispositivo();
    EXPECT_EQ(dm.ListarArquivos(t, "DEMO", "DOWN", nome, ""), "");
    // Only one row comes back, so the whole name, quotes, ampersand and accents included, reached
    // the server as a single filter value.
    ASSERT_EQ(t.quantidade(), 1) << "o & do nome não vira outro parâmetro";
    EXPECT_EQ(t.texto(0, "nomearquivo"), nome);
    EXPECT_EQ(dm.DeletarArquivos("DEMO", "DOWN", nome, ""), "");
    dm.ListarArquivos(t, "DEMO", "DOWN", "", "");
    ASSERT_EQ(t.quantidade(), 1);
    EXPECT_EQ(t.texto(0, "nomearquivo"), "outro.XML");
}

TEST_F(Empresa, ZipEImagemChegamByteAByte) {
    ServidorEmpresa srv;
    // A zip made by the administration command, with bytes the text clean-up drops.
    QByteArray dados;
    // 7919 and 251 share no factor, so the 20000 bytes cycle through every value from 0 to 250,
    // zero, LF and CR among them.
    for (int i = 0; i < 20000; ++i) dados.append(static_cast<char>((i * 7919) % 251));
    const QString original = arquivoLocal("CAD0030.XML", dados);
    int codigo = -1;
    // With --zip the command stores the file compressed under the same base name with a .ZIP
    // extension; the exit code comes back through codigo.
    srv.admin({"publicar", "--dispositivo", "DEMO", "--zip", original}, &codigo);
    ASSERT_EQ(codigo, 0);
    const QByteArray zip = srv.admin({"buscar", "--dispositivo", "DEMO", "--subpasta", "UP", "--nome", "CAD0030.ZIP"});
    // A real zip starts with the local-file signature; this proves the publish step compressed the
    // data.
    ASSERT_TRUE(zip.startsWith("PK\x03\x04"));
    // Without zero, CR or LF bytes in the zip, the byte-exact check below would prove nothing.
    ASSERT_TRUE(zip.contains('\0') && (zip.contains('\r') || zip.contains('\n'))) << "o caso precisa dos bytes perigosos";

    // A ".ZIP" that is really text gets the text clean-up.
    const QString falso = arquivoLocal("CAD0011.ZIP", "L1\\r\\nL2\r\nL3");
    // Without --zip the text file is stored as is, despite its .ZIP name.
    srv.admin({"publicar", "--dispositivo", "DEMO", falso});

    TabelaMemoria t = tabelaArquivosDispositivo();
    EXPECT_EQ(dm.ListarArquivos(t, "DEMO", "UP", "", "N"), "");
    ASSERT_EQ(t.quantidade(), 2);
    EXPECT_EQ(t.texto(0, "nomearquivo"), "CAD0011.ZIP");
    // Traced: the escaped \r\n between L1 and L2 becomes a real CR LF, and the real CR LF between
    // L2 and L3 is removed, giving "L1\r\nL2L3".
    EXPECT_EQ(t.bytes(0, "arquivo"), "L1\r\nL2L3");
    EXPECT_EQ(t.texto(1, "nomearquivo"), "CAD0030.ZIP");
    // The true zip comes back byte for byte, with no clean-up applied.
    EXPECT_EQ(t.bytes(1, "arquivo"), zip);

    const QByteArray jpeg = jpegComBytesPerigosos();
    // A space and an ampersand in the file name must survive as the catalogue name.
    const QString foto = arquivoLocal("P 10&A.jpg", jpeg);
    EXPECT_EQ(dmImg.UploadImagem("12345678000199", foto), "");
    EXPECT_EQ(dmImg.Listar(dmImg.cdsListar, "12345678000199", ""), "");
    ASSERT_EQ(dmImg.cdsListar.quantidade(), 1);
    EXPECT_EQ(dmImg.cdsListar.texto(0, "cnpj"), "12345678000199");
    EXPECT_EQ(dmImg.cdsListar.texto(0, "nome"), "P 10&A.jpg");
    EXPECT_EQ(dmImg.cdsListar.bytes(0, "imagem"), jpeg);
    // Filtering by that name still finds the one picture.
    EXPECT_EQ(dmImg.Listar(dmImg.cdsListar, "12345678000199", "P 10&A.jpg"), "");
    EXPECT_EQ(dmImg.cdsListar.quantidade(), 1);
    EXPECT_EQ(dmImg.Deletar("12345678000199", "P 10&A.jpg"), "");
    // Unlike the device listing, an empty catalogue gives an empty string with zero rows, not a
    // no-files text.
    EXPECT_EQ(dmImg.Listar(dmImg.cdsListar, "12345678000199", ""), "");
    EXPECT_EQ(dmImg.cdsListar.quantidade(), 0);
}

TEST_F(Empresa, VereditoOkEmMinusculas) {
    // The server answers its success verdict in lower case; both clients must still take it as
    // success.
    ServidorEmpresa srv({"--resposta-ok", "ok"});
    EXPECT_EQ(dm.UploadArquivosDispositivo("DEMO", arquivoLocal("a.xml", "a"), "a.xml", "DOWN", "N"), "");
    EXPECT_EQ(dmImg.UploadImagem("1", arquivoLocal("a.jpg", "\xFF\xD8\xFF")), "");
}

TEST_F(Empresa, FalhasDoServidorViramTextoELog) {
    const QString local = arquivoLocal("P2_DEMO.XML", "<P/>");
    const struct {
        const char* falha;
        const char* trechoErro;
    } casos[] = {
        {"500", "Erro HTTP: 500 Internal Server Error"},
        {"html", "Resposta inválida do servidor"},
        {"lixo", "Resposta inválida do servidor"},
        {"fechar", "Erro HTTP: 500 "},
        {"lento", "Erro HTTP: 500 Tempo de espera esgotado (300 ms)"},
    };
    // Requests time out at 300 ms while the server is told to delay 2000 ms, which is what makes
    // the slow case end with the timeout text.
    kivaro::teste::definirTempoLimiteWS(300);
    // The log file lives in the fixture folder for the whole loop, so entries from earlier cases
    // stay and are counted again.
    int linhasLog = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.falha);
        // A new server for each fault mode, stopped when the iteration ends.
        ServidorEmpresa srv({"--falha", c.falha, "--atraso-ms", "2000"});
        TabelaMemoria t = tabelaArquivosDispositivo();
        // A stale row checks that a failed listing still empties the table.
        t.acrescentar({{"nomearquivo", QString("velho")}});
        const QString lista = dm.ListarArquivos(t, "DEMO", "UP", "", "N");
        EXPECT_TRUE(lista.startsWith("Erro ao listar os arquivos do dispositivo DEMO: ")) << lista.toStdString();
        EXPECT_TRUE(lista.contains(c.trechoErro)) << lista.toStdString();
        EXPECT_EQ(t.quantidade(), 0);

        const QString up = dm.UploadArquivosDispositivo("DEMO", local, "P2_DEMO.XML", "DOWN", "N");
        EXPECT_TRUE(up.startsWith("Erro ao fazer o upload do arquivo P2_DEMO.XML. Erro ao cadastrar arquivos no dispositivo: "))
            << up.toStdString();
        EXPECT_TRUE(up.contains(c.trechoErro)) << up.toStdString();
        // No local file, so only the flag update is sent, and it fails the same way.
        const QString at = dm.AtualizaArquivosDispositivo("DEMO", "", "P2_DEMO.XML", "UP", "S");
        EXPECT_TRUE(at.startsWith("Erro ao atualizar o arquivo P2_DEMO.XML. Erro ao atualizado arquivos no dispositivo: "))
            << at.toStdString();
        const QString del = dm.DeletarArquivos("DEMO", "UP", "", "");
        // The delete error runs its two texts together with no space after the period.
        EXPECT_TRUE(del.startsWith("Erro ao deletar os arquivos do dispositivo DEMO.Erro ao atualizado arquivos no dispositivo: "))
            << del.toStdString();
        const QString img = dmImg.Listar(dmImg.cdsListar, "1", "");
        EXPECT_TRUE(img.startsWith("Erro ao listar: ")) << img.toStdString();
        const QString upImg = dmImg.UploadImagem("1", local);
        EXPECT_TRUE(upImg.startsWith("Erro ao fazer o upload " + local + ". Erro ao cadastrar: ")) << upImg.toStdString();
        const QString delImg = dmImg.Deletar("1", "x.jpg");
        EXPECT_TRUE(delImg.startsWith("Erro ao deletar Erro ao deletar: ")) << delImg.toStdString();
        // Any failed call leaves the web service marked as not online.
        EXPECT_FALSE(nossoWsEstaOnline());

        // Every failure is one more entry of the API log, appended (an HTTP
        // error's message spans a few lines of its own).
        const QString log = QString::fromUtf8(lerArq(dir.filePath("LogAPI.txt")));
        int entradas = 0;
        for (const char* prefixo : {"Erro ao listar os arquivos do dispositivo DEMO: ", "Erro ao cadastrar arquivos no dispositivo: ",
                                    "Erro ao atualizado arquivos no dispositivo: ", "Erro ao listar: ", "Erro ao cadastrar: ",
                                    "Erro ao deletar: "})
            entradas += static_cast<int>(log.count(QString("\r\n") + prefixo) + (log.startsWith(prefixo) ? 1 : 0));
        // Seven failing calls per case, each one entry: 7 after the first case, 14 after the
        // second, 35 after the fifth.
        EXPECT_EQ(entradas, linhasLog + 7);
        // The listing's entry is exactly the text returned to the caller, closed by CR LF.
        EXPECT_TRUE(log.contains(lista + "\r\n"));
        linhasLog = entradas;
    }
}

TEST_F(Empresa, RespostaArrayVazio) {
    ServidorEmpresa srv({"--falha", "array"});
    TabelaMemoria t = tabelaArquivosDispositivo();
    // A bare empty array is a valid empty listing for device files.
    EXPECT_EQ(dm.ListarArquivos(t, "DEMO", "UP", "", "N"), "Nenhum arquivo localizado para este dispositivo DEMO");
    EXPECT_EQ(t.quantidade(), 0);
    const QString img = dmImg.Listar(dmImg.cdsListar, "1", "");
    // The catalogue expects another shape, so the same array is an error there.
    EXPECT_TRUE(img.startsWith("Erro ao listar: ")) << "um array solto não é o catálogo";
}

TEST_F(Empresa, CadeiaDeRedirecionamentos) {
    TabelaMemoria t = tabelaArquivosDispositivo();
    {
        // With three redirects the listing follows them to the real answer; the block stops this
        // server before the next one starts.
        ServidorEmpresa srv({"--falha", "redirecionar", "--redirecionamentos", "3"});
        srv.admin({"publicar", "--dispositivo", "DEMO", arquivoLocal("SIS0001.XML", "<S/>")});
        EXPECT_EQ(dm.ListarArquivos(t, "DEMO", "UP", "", "N"), "");
        EXPECT_EQ(t.quantidade(), 1);
    }
    // Twelve redirects are not all followed, and the last 302 is reported as an HTTP error.
    ServidorEmpresa srv({"--falha", "redirecionar", "--redirecionamentos", "12"});
    const QString r = dm.ListarArquivos(t, "DEMO", "UP", "", "N");
    EXPECT_TRUE(r.startsWith("Erro ao listar os arquivos do dispositivo DEMO: Erro HTTP: 302 ")) << r.toStdString();
}

TEST_F(Empresa, AutenticacaoRecusada) {
    // The correct settings, kept to restore each altered field.
    const ValoresImplantacao certos = valoresImplantacao();
    ServidorEmpresa srv;
    const struct {
        const char* caso;
        // A pointer to member selects which settings field each case breaks.
        QString ValoresImplantacao::*campo;
        QString valor;
    } casos[] = {
        {"token errado", &ValoresImplantacao::tokenWS, "outro"},
        {"senha errada", &ValoresImplantacao::senhaWS, "outra"},
        {"sem senha, sem autorização", &ValoresImplantacao::senhaWS, ""},
    };
    for (const auto& c : casos) {
        ValoresImplantacao v = valoresImplantacao();
        v.*c.campo = c.valor;
        kivaro::teste::definirValoresImplantacao(v);
        TabelaMemoria t = tabelaArquivosDispositivo();
        const QString r = dm.ListarArquivos(t, "DEMO", "UP", "", "N");
        // Every case must fail with 401 Unauthorized on the first call.
        EXPECT_TRUE(r.startsWith("Erro ao listar os arquivos do dispositivo DEMO: Erro HTTP: 401 Unauthorized")) << c.caso;
        EXPECT_FALSE(nossoWsEstaOnline()) << c.caso;
        v.*c.campo = (certos.*c.campo);
        // Restores the broken field and points the settings at this server, so the next case
        // changes only its own field.
        v.urlSiteWS = srv.url();
        kivaro::teste::definirValoresImplantacao(v);
    }
    // With every field restored, the web service is online again.
    EXPECT_TRUE(nossoWsEstaOnline());
}

TEST_F(Empresa, AmbienteDeTesteTemSeusProprosArquivos) {
    ServidorEmpresa srv;
    // Turning production off sends the uploads to the test environment's own store.
    dm.FbAmbienteProducao = false;
    EXPECT_EQ(dm.UploadArquivosDispositivo("DEMO", arquivoLocal("h.xml", "h"), "h.xml", "DOWN", "N"), "");
    EXPECT_TRUE(srv.admin({"listar", "--ambiente", "teste", "--dispositivo", "DEMO"}).contains("h.xml"));
    // The production store of the same device stays empty.
    EXPECT_TRUE(srv.admin({"listar", "--dispositivo", "DEMO"}).isEmpty());
    TabelaMemoria t = tabelaArquivosDispositivo();
    EXPECT_EQ(dm.ListarArquivos(t, "DEMO", "DOWN", "", ""), "");
    dm.FbAmbienteProducao = true;
    // Back in production, the file uploaded in test is not visible.
    EXPECT_EQ(dm.ListarArquivos(t, "DEMO", "DOWN", "", ""), "Nenhum arquivo localizado para este dispositivo DEMO");
}

TEST_F(Empresa, ArquivosSobrevivemAoReinicioDoServidor) {
    QTemporaryDir loja;
    {
        // Both servers share the same store folder; the block stops the first one before the
        // second starts.
        ServidorEmpresa srv({}, loja.path());
        EXPECT_EQ(dm.UploadArquivosDispositivo("DEMO", arquivoLocal("r.xml", "r"), "r.xml", "DOWN", "N"), "");
        EXPECT_EQ(dm.AtualizaArquivosDispositivo("DEMO", "", "r.xml", "DOWN", "S"), "");
    }
    ServidorEmpresa srv({}, loja.path());
    TabelaMemoria t = tabelaArquivosDispositivo();
    // Content and the S flag set before the restart are both found.
    EXPECT_EQ(dm.ListarArquivos(t, "DEMO", "DOWN", "", "S"), "");
    ASSERT_EQ(t.quantidade(), 1);
    EXPECT_EQ(t.bytes(0, "arquivo"), "r");
}

TEST_F(Empresa, ServidorForaDoAr) {
    ServidorEmpresa srv;
    srv.parar();
    TabelaMemoria t = tabelaArquivosDispositivo();
    // With no server listening, the failure still comes back as an HTTP 500 text.
    EXPECT_TRUE(dm.ListarArquivos(t, "DEMO", "UP", "", "N").startsWith("Erro ao listar os arquivos do dispositivo DEMO: Erro HTTP: 500 "));
    EXPECT_FALSE(nossoWsEstaOnline());
}

// ---- Database copy for support --------------------------------------------------------

class Suporte : public kivaro::teste::ComBanco {
protected:
    // Same 5 s limit as the other fixture, restored to 90 s afterwards.
    void SetUp() override { kivaro::teste::definirTempoLimiteWS(5000); }
    void TearDown() override { kivaro::teste::definirTempoLimiteWS(90000); }
    TDMVendasDispositivo dm;
};

TEST_F(Suporte, CopiaConsistenteComWalEEnvio) {
    ServidorEmpresa srv;
    executarSQL("CREATE TABLE TESTE_SUPORTE (X INTEGER)");
    executarSQL("INSERT INTO TESTE_SUPORTE VALUES (42)");
    // The row is still only in the WAL file beside the database: the copy must have it.
    ASSERT_TRUE(QFile::exists(banco.caminho() + "-wal"));
    // Makes a copy beside the database and uploads it; an empty string means success.
    EXPECT_EQ(CopiarEEnviarBancoSuporte(dm, banco.caminho(), "DEMO"), "");
    const QString baixado = banco.pasta() + "/baixado.db";
    // Writes the stored copy to a file instead of standard output.
    srv.admin({"buscar", "--dispositivo", "DEMO", "--subpasta", "DATABASE", "--nome", "database.db", "--saida", baixado});
    // The copy sits in the device's DATABASE subfolder as database.db, flagged unprocessed.
    EXPECT_TRUE(srv.admin({"listar", "--dispositivo", "DEMO", "--subpasta", "DATABASE", "--processado", "N"}).contains("database.db"));
    // The server holds exactly the bytes of the local copy, the database path with _copia
    // appended.
    EXPECT_EQ(lerArq(baixado), lerArq(banco.caminho() + "_copia"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(baixado).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT X FROM TESTE_SUPORTE", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The value 42 read from the downloaded copy proves the WAL contents went into it.
    EXPECT_EQ(sqlite3_column_int(st, 0), 42);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(Suporte, PerguntaEMensagens) {
    ServidorEmpresa srv;
    TDMPrincipal principal;
    principal.FsDataBase = banco.caminho();
    principal.FsCodDispositivo = "DEMO";
    auto& dlg = banco.dialogos();

    // Answering No returns false, shows only the question and uploads nothing.
    dlg.responder(BotaoNao);
    EXPECT_FALSE(EnviarBancoDeDadosSuporte(dm, principal));
    EXPECT_EQ(dlg.textos(), QStringList{"Tem certeza que deseja enviar o banco de dados para Quorvel Sistemas?"});
    EXPECT_TRUE(srv.admin({"listar", "--dispositivo", "DEMO"}).isEmpty());

    dlg.limpar();
    dlg.responder(BotaoSim);
    EXPECT_TRUE(EnviarBancoDeDadosSuporte(dm, principal));
    // Yes gives two messages: the question, then the success notice.
    ASSERT_EQ(dlg.mensagens().size(), 2u);
    EXPECT_EQ(dlg.mensagens()[1].texto, "Banco de dados enviado com sucesso.");
    EXPECT_EQ(dlg.mensagens()[1].titulo, "Aviso");

    srv.parar();
    dlg.limpar();
    dlg.responder(BotaoSim);
    // With the server stopped, the second message is an error with the error icon.
    EXPECT_FALSE(EnviarBancoDeDadosSuporte(dm, principal));
    ASSERT_EQ(dlg.mensagens().size(), 2u);
    EXPECT_EQ(dlg.mensagens()[1].texto, "Erro ao enviar o banco de dados.. Tente novamente mais tarde.");
    EXPECT_EQ(dlg.mensagens()[1].titulo, "Erro");
    EXPECT_EQ(dlg.mensagens()[1].icone, Icone::Erro);
}

} // namespace
