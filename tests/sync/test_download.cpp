// Fetching the server's files and the company's notices, against the demo
// company server on an ephemeral port.
#include "ImportacaoTeste.h"

#include "app/UDMMensagem.h"
#include "platform/os/PastaPrograma.h"
#include "server/api.h"
#include "server/VendasDispositivoDM.h"
#include "tests/server/ServidorEmpresa.h"
#include "tests/support/Zip.h"

#include <QTemporaryDir>
#include <atomic>
#include <thread>

using namespace kivaro;
using kivaro::teste::ServidorEmpresa;
using kivaro::teste::zipar;

namespace {

// Fixture for fetch runs: a device row for DEMO with representative 7, a sales data module
// published through the global pointer, and a temporary folder holding both the server's store and
// files staged for publishing.
class Download : public teste::ComSincronizacao {
protected:
    void SetUp() override {
        ComSincronizacao::SetUp();
        executarSQL("INSERT INTO CONFIG (CODDISPOSITIVO, REPRES, AMBIENTEMOBILE) VALUES ('DEMO', '7', 'P')");
        // Replaces the base fixture's data module with one constructed after the CONFIG row
        // exists.
        dm = std::make_unique<TDMSincronizar>();
        DMVendasDispositivo = &vendas;
    }
    void TearDown() override {
        // Cleared before the base TearDown so the global does not keep pointing at the member once
        // the fixture goes away.
        DMVendasDispositivo = nullptr;
        ComSincronizacao::TearDown();
    }
    // Publishes files for DEMO on the server's store (`zip`: compressed by the server).
    void publicar(const std::vector<std::pair<QString, QByteArray>>& arquivos, bool zip = false) {
        // Each file is first written into tmp under its own name and its path passed to the
        // command; ASSERT_EQ here returns only from this helper, not from the calling test.
        QStringList args{QStringLiteral("publicar"), QStringLiteral("--dispositivo"), QStringLiteral("DEMO")};
        if (zip) args << QStringLiteral("--zip");
        for (const auto& [nome, conteudo] : arquivos) {
            QFile f(tmp.filePath(nome));
            f.open(QIODevice::WriteOnly);
            f.write(conteudo);
            args << f.fileName();
        }
        int codigo = -1;
        ServidorEmpresa::administrar(loja(), args, &codigo);
        ASSERT_EQ(codigo, 0);
    }
    QString loja() const { return tmp.filePath(QStringLiteral("loja")); }
    // "nome=flag" of the server files of DEMO in "UP".
    QStringList noServidor() const {
        // Keeps only lines with exactly four tab-separated columns: a line whose columns are a, S,
        // b and CAD0124.XML gives CAD0124.XML=S. Sorting makes the result independent of listing
        // order.
        const QByteArray saida = ServidorEmpresa::administrar(
            loja(), {QStringLiteral("listar"), QStringLiteral("--dispositivo"), QStringLiteral("DEMO")});
        QStringList r;
        for (const QByteArray& l : saida.split('\n')) {
            const QList<QByteArray> c = l.split('\t');
            if (c.size() == 4) r << QString::fromUtf8(c[3] + "=" + c[1]);
        }
        r.sort();
        return r;
    }
    QStringList naPasta() const {
        QStringList l = QDir(pastaDown()).entryList(QDir::Files);
        l.sort();
        return l;
    }

    QTemporaryDir tmp;
    TDMVendasDispositivo vendas;
};

// One status record, code 3 named Faturado, which the status import is expected to store in
// CAD0124.
const QByteArray kStatus = "<?xml version=\"1.0\"?><raiz><statu><codigo>3</codigo><nome>Faturado</nome></statu></raiz>";

} // namespace

TEST_F(Download, BuscaDescompactaEMarcaOsArquivosAceitos) {
    // CAD0124 is an expected download name and CAD9999 is not, so only the first is fetched and
    // marked; CAD0006 is compressed by the server, so its stored name becomes CAD0006.ZIP.
    publicar({{"CAD0124.XML", kStatus}, {"CAD9999.XML", kStatus}});
    publicar({{"CAD0006.XML", "<?xml version=\"1.0\"?><raiz/>"}}, true);
    // Archives the device must unpack: a lowercase one with its entry, bytes that are no zip, one
    // whose expected entry sits in a subfolder, and one without the expected entry.
    publicar({{"cad0038.zip", zipar({{"CAD0038.XML", "<raiz/>"}})},
              {"CAD0011.ZIP", "isto não é um zip"},
              {"CAD0030.ZIP", zipar({{"sub/CAD0030.XML", "<raiz/>"}, {"CAD0031.XML", "<raiz/>"}})},
              {"CAD0028.ZIP", zipar({{"OUTRO.XML", "<raiz/>"}})}});
    ServidorEmpresa servidor({}, loja());
    QStringList memo;
    QObject::connect(dm.get(), &TDMSincronizar::memo, [&](const QString& l) { memo << l; });

    ASSERT_TRUE(dm->DownloadArquivosWS()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(naPasta(), (QStringList{"CAD0006.XML", "CAD0011.ZIP", "CAD0028.ZIP", "CAD0030.ZIP", "CAD0038.XML", "CAD0124.XML"}))
        << "archives unpacked and deleted; the broken and refused ones stay; only the expected entry is written";
    // Accepted downloads are marked S even when they were unpacked; the broken and refused
    // archives stay N.
    EXPECT_EQ(noServidor(), (QStringList{"CAD0006.ZIP=S", "CAD0011.ZIP=N", "CAD0028.ZIP=N", "CAD0030.ZIP=N", "CAD0124.XML=S",
                                         "CAD9999.XML=N", "cad0038.zip=S"}));
    // The progress text names a file only when it is actually downloaded.
    EXPECT_TRUE(memo.contains("Downloading.. CAD0124.XML"));
    EXPECT_FALSE(memo.contains("Downloading.. CAD9999.XML"));
    const QString erro = dm->FsMsgErro;
    EXPECT_TRUE(erro.contains("CAD0011.ZIP: Arquivo compactado inválido")) << erro.toStdString();
    EXPECT_TRUE(erro.contains("CAD0030.ZIP: Arquivo compactado com entrada recusada (sub/CAD0030.XML)")) << erro.toStdString();
    EXPECT_TRUE(erro.contains("CAD0028.ZIP: Arquivo compactado sem o arquivo CAD0028.XML")) << erro.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(pastaDown()).filePath("CAD0031.XML"))) << "nothing of a refused archive is written";
    EXPECT_TRUE(banco.dialogos().textos().isEmpty());

    // The statuses import; the run's other files are there for the next run.
    EXPECT_TRUE(dm->XMLDOWNStatusPedido());
    EXPECT_EQ(um("SELECT NOME FROM CAD0124 WHERE CODIGO = 3"), "Faturado");
}

// With nothing published the run still succeeds and leaves only a notice in FsMsgAvisos, not an
// error.
TEST_F(Download, ListagemVaziaAvisa) {
    ServidorEmpresa servidor({}, loja());
    EXPECT_TRUE(dm->DownloadArquivosWS());
    EXPECT_EQ(dm->FsMsgAvisos.trimmed(), "Não há atualizações disponíveis para download.");
    EXPECT_TRUE(dm->FsMsgErro.isEmpty());
}

TEST_F(Download, ServidorQueFalhaAoListarOuMarcarParaAExecucao) {
    publicar({{"CAD0124.XML", kStatus}});
    {
        // Every request fails with status 500: the run fails, one Atenção dialog is shown, and
        // nothing reaches the download folder.
        ServidorEmpresa servidor({QStringLiteral("--falha"), QStringLiteral("500")}, loja());
        EXPECT_FALSE(dm->DownloadArquivosWS());
        EXPECT_TRUE(dm->FsMsgErro.trimmed().startsWith("Não foi possível acessar os dispositivos, tente mais tarde. ("))
            << dm->FsMsgErro.toStdString();
        ASSERT_EQ(banco.dialogos().mensagens().size(), 1u);
        EXPECT_EQ(banco.dialogos().mensagens()[0].titulo, "Atenção");
        EXPECT_EQ(naPasta(), QStringList{});
    }
    // Message text and recorded dialogs accumulate across runs, so both are reset before the
    // second server is tried.
    dm->FsMsgErro.clear();
    banco.dialogos().limpar();
    {
        // The server takes the listing but refuses the mark.
        ServidorEmpresa servidor({QStringLiteral("--resposta-ok"), QStringLiteral("RECUSADO")}, loja());
        EXPECT_FALSE(dm->DownloadArquivosWS());
        const QStringList textos = banco.dialogos().textos();
        // Two dialogs, in order: the failed mark of the one listed file, then the general access
        // message whose detail shows the request was aborted.
        ASSERT_EQ(textos.size(), 2);
        EXPECT_TRUE(textos[0].startsWith("Erro ao marcar processado o arquivo [CAD0124.XML] do servidor, tente mais tarde. ("));
        EXPECT_EQ(textos[1], "Não foi possível acessar os dispositivos, tente mais tarde. (Operation aborted)");
    }
}

// ---- Notices -------------------------------------------------------------------

namespace {
// Builds a notice file with code, date and text inside a MENSAGEM root; an empty numero yields an
// empty CODIGO element.
QByteArray aviso(const char* numero, const char* data, const char* texto) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><MENSAGEM><CODIGO>") + numero + "</CODIGO><DATA>" + data +
           "</DATA><MSG>" + texto + "</MSG></MENSAGEM>";
}
} // namespace

TEST_F(Download, AvisosBuscadosEImportados) {
    // Only msg_0001.XML and MSG2.xml match the notice file names, so AVISO.xml stays on the server
    // unmarked; MSG2.xml has no code, so the import deletes it without adding a row.
    publicar({{"msg_0001.XML", aviso("1", "2024-05-01", "Primeiro")},
              {"AVISO.xml", aviso("9", "2024-05-01", "Não é aviso")},
              {"MSG2.xml", aviso("", "2024-05-01", "Sem número")}});
    ServidorEmpresa servidor({}, loja());
    int refrescos = 0;
    // Tied to this test's scope: the notice hub outlives it, and a later
    // test's notices must not count into a counter that is gone.
    QObject escopo;
    QObject::connect(&avisosMensagens(), &AvisosMensagens::alteradas, &escopo, [&] { ++refrescos; });
    BuscaMensagensWS("DEMO", pastaDown());
    EXPECT_FALSE(principal.FbSincronizando);
    EXPECT_EQ(naPasta(), (QStringList{"MSG2.xml", "msg_0001.XML"}));
    EXPECT_EQ(noServidor(), (QStringList{"AVISO.xml=N", "MSG2.xml=S", "msg_0001.XML=S"}));
    PercorreArquivosMensagens(pastaDown());
    EXPECT_EQ(naPasta(), QStringList{}) << "an empty first element: deleted without a row";
    EXPECT_EQ(linhas("SELECT CODIGO, DATA, MSG, LIDA FROM MSG"), QStringList{"1|2024-05-01|Primeiro|N"});
    // One change signal for this pass, which read two files and stored one row.
    EXPECT_EQ(refrescos, 1);
    EXPECT_EQ(TemMensagensNaoLida(), 1);

    // The same number again, once read: one row, the second file's values, unread.
    executarSQL("UPDATE MSG SET LIDA = 'S'");
    // The date arrives as day/month/year and is stored as 2024-06-02, the same form as the first
    // file's date.
    arquivo("MSG1.xml", aviso("1", "02/06/2024", "Segundo"));
    PercorreArquivosMensagens(pastaDown());
    EXPECT_EQ(linhas("SELECT CODIGO, DATA, MSG, LIDA FROM MSG"), QStringList{"1|2024-06-02|Segundo|N"});
}

// A truncated notice is neither deleted nor stored, and each pass shows one error dialog again.
TEST_F(Download, AvisoInvalidoFicaEAvisaACadaVez) {
    arquivo("MSG7.xml", "<MENSAGEM><CODIGO>7</CODIGO><MSG>sem fim");
    for (int i = 0; i < 2; ++i) {
        banco.dialogos().limpar();
        PercorreArquivosMensagens(pastaDown());
        EXPECT_TRUE(existe("MSG7.xml"));
        ASSERT_EQ(banco.dialogos().mensagens().size(), 1u);
        EXPECT_EQ(banco.dialogos().mensagens()[0].titulo, "Erro");
        EXPECT_EQ(banco.dialogos().mensagens()[0].icone, Icone::Erro);
    }
    EXPECT_EQ(um("SELECT COUNT(*) FROM MSG"), "0");
}

TEST_F(Download, BuscaDeAvisosNaoCorreDuranteUmaSincronizacao) {
    publicar({{"MSG1.xml", aviso("1", "2024-05-01", "Primeiro")}});
    ServidorEmpresa servidor({}, loja());
    // A run in progress is simulated by raising the flag by hand; the fetch then downloads nothing
    // and must not lower it.
    principal.FbSincronizando = true;
    BuscaMensagensWS("DEMO", pastaDown());
    EXPECT_TRUE(principal.FbSincronizando) << "the run's guard is not released by the fetch";
    EXPECT_EQ(naPasta(), QStringList{});
    principal.FbSincronizando = false;
}

// ---- Hostile archives and names ----------------------------------------------------

TEST_F(Download, ArquivoCompactadoSoDescompactaOQueSeraLido) {
    QTemporaryDir destino;
    auto gravarZip = [&](const QByteArray& bytes) {
        QFile f(tmp.filePath("X.ZIP"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return f.fileName();
    };
    // Returns the message of the exception DesZiparArquivo throws, or an empty string when it does
    // not throw.
    auto falha = [&](const QString& zip, const QString& entrada) {
        try {
            TDMSincronizar::DesZiparArquivo(zip, destino.path(), entrada);
        } catch (const std::exception& e) {
            return mensagemDe(e);
        }
        return QString();
    };
    // Only the expected entry is written; the others are named.
    QStringList ignoradas;
    const QString junto = gravarZip(zipar({{"LEIAME.TXT", "x"}, {"cad0038.xml", "<raiz/>"}, {"OUTRO.XML", "<raiz/>"}}));
    // The entry name is matched ignoring case: CAD0038.XML selects cad0038.xml, written under its
    // stored name, while the other two entries are only reported.
    ASSERT_TRUE(TDMSincronizar::DesZiparArquivo(junto, destino.path(), "CAD0038.XML", &ignoradas));
    EXPECT_EQ(QDir(destino.path()).entryList(QDir::Files), QStringList{"cad0038.xml"});
    EXPECT_EQ(ignoradas, (QStringList{"LEIAME.TXT", "OUTRO.XML"}));

    // Many junk entries, a bomb of zeros, a missing entry: refused, nothing left.
    std::vector<teste::EntradaZip> muitas;
    // Runs kMaximoEntradasZip + 1 times, one entry past the limit; the expected text reports 101
    // entries.
    for (int i = 0; i <= TDMSincronizar::kMaximoEntradasZip; ++i) muitas.push_back({"E" + QByteArray::number(i) + ".XML", "x"});
    // 80 MiB of zeros, over the 64 MB content limit, yet compressing far below the 1 MiB archive
    // size checked for every case.
    const QByteArray zeros(80 << 20, '\0');
    const struct {
        QByteArray zip;
        const char* trecho;
    } casos[] = {
        {zipar(muitas), "Arquivo compactado com entradas demais (101)"},
        {zipar({{"CAD0030.XML", zeros}}), "Arquivo compactado com conteúdo maior que o limite (CAD0030.XML, mais de 64 MB)"},
        {zipar({{"OUTRO.XML", "<raiz/>"}}), "Arquivo compactado sem o arquivo CAD0030.XML"},
        {zipar({{"../CAD0030.XML", "<raiz/>"}}), "Arquivo compactado com entrada recusada (../CAD0030.XML)"},
    };
    for (const auto& c : casos) {
        // The destination is emptied before each case so the final check sees only what that case
        // wrote.
        QDir(destino.path()).removeRecursively();
        QDir().mkpath(destino.path());
        const QString zip = gravarZip(c.zip);
        EXPECT_LT(QFileInfo(zip).size(), 1 << 20);
        EXPECT_EQ(falha(zip, "CAD0030.XML"), QString::fromUtf8(c.trecho));
        EXPECT_EQ(QDir(destino.path()).entryList(QDir::Files), QStringList{}) << c.trecho;
    }
    // The unpacked-size limit for a 1 MiB archive is 200 MiB, and for a 1 GiB archive 2 GiB.
    EXPECT_EQ(TDMSincronizar::LimiteDescompactado(1 << 20), 200LL << 20);
    EXPECT_EQ(TDMSincronizar::LimiteDescompactado(1LL << 30), 2LL << 30);
}

TEST_F(Download, EntradasIgnoradasSaoAvisadasNaExecucao) {
    // The extra entries are dropped but the archive is still accepted and marked; the skipped
    // names and their count go into the run's notices.
    publicar({{"CAD0038.ZIP", zipar({{"CAD0038.XML", "<raiz/>"}, {"LIXO1.XML", "x"}, {"LIXO2.XML", "y"}})}});
    ServidorEmpresa servidor({}, loja());
    ASSERT_TRUE(dm->DownloadArquivosWS()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(naPasta(), QStringList{"CAD0038.XML"});
    EXPECT_TRUE(dm->FsMsgAvisos.contains("CAD0038.ZIP: 2 entrada(s) ignorada(s) (LIXO1.XML, LIXO2.XML)"))
        << dm->FsMsgAvisos.toStdString();
    EXPECT_EQ(noServidor(), QStringList{"CAD0038.ZIP=S"});
}

TEST_F(Download, NomesDeAvisoComoAImportacaoOsLe) {
    // Names must start with MSG in either case and end in .xml; percent sequences stay literal, so
    // MSG%2e%2e.xml passes while MSG1%2exml lacks the extension. Separators, leading dots, colons,
    // NUL, trailing spaces, MSG..xml and very long names are refused.
    const struct {
        QString nome;
        bool aceito;
    } casos[] = {
        {"MSG1.xml", true}, {"msg_0001.XML", true}, {"MSG%2e%2e.xml", true},
        {".MSGhidden.xml", false}, {"AVISO_MSG.xml", false}, {"MSG1%2exml", false}, {"MSG1.xml.txt", false},
        {"MSG/../x.xml", false}, {"MSG..xml", false}, {"/tmp/MSG1.xml", false}, {"MSG\\1.xml", false},
        {QStringLiteral("MSG") + QChar(0) + QStringLiteral("x.xml"), false}, {"MSG:1.xml", false},
        {"MSG" + QString(200, 'x') + ".xml", false}, {"MSG1.xml ", false},
    };
    for (const auto& c : casos) EXPECT_EQ(NomeArquivoMensagemValido(c.nome), c.aceito) << c.nome.toStdString();
}

TEST_F(Download, AvisoQueNaoPodeSerGravadoNaoParaOsOutros) {
    // MSG1 to MSG3 match the notice names; AVISO_MSG4.xml does not and stays unmarked on the
    // server.
    publicar({{"MSG1.xml", aviso("1", "2024-05-01", "Primeiro")},
              {"MSG2.xml", aviso("2", "2024-05-01", "Segundo")},
              {"MSG3.xml", aviso("3", "2024-05-01", "Terceiro")},
              {"AVISO_MSG4.xml", aviso("4", "2024-05-01", "Fora do filtro")}});
    // A folder in the way of the second file: it cannot be written.
    ASSERT_TRUE(QDir(pastaDown()).mkdir("MSG2.xml"));
    ServidorEmpresa servidor({}, loja());
    BuscaMensagensWS("DEMO", pastaDown());
    // The unwritable MSG2.xml stays unmarked on the server while the files before and after it are
    // fetched and marked.
    EXPECT_EQ(noServidor(), (QStringList{"AVISO_MSG4.xml=N", "MSG1.xml=S", "MSG2.xml=N", "MSG3.xml=S"}));
    PercorreArquivosMensagens(pastaDown());
    EXPECT_EQ(linhas("SELECT CODIGO FROM MSG ORDER BY CODIGO"), (QStringList{"1", "3"}));
    // Both skipped notices are recorded in the program's log file with their reason.
    QFile log(caminhoNoPrograma(ArquivoLog()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(texto.contains("Aviso não recebido (MSG2.xml): não foi possível gravar o arquivo")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("Aviso não recebido (AVISO_MSG4.xml): nome de arquivo inválido")) << texto.toStdString();
}

TEST_F(Download, AvisosNaoEsperamPorOutraEscritaLonga) {
    arquivo("MSG1.xml", aviso("1", "2024-05-01", "Primeiro"));
    // Another connection holds the write lock, as a long import does.
    std::atomic<int> fase{0};
    // BEGIN IMMEDIATE plus an update holds SQLite's write lock on this thread's own connection
    // until fase reaches 2.
    std::thread outro([&] {
        executarSQL("BEGIN IMMEDIATE");
        executarSQL("UPDATE CAD0000 SET VALOR = VALOR");
        fase = 1;
        while (fase != 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        executarSQL("ROLLBACK");
        Desconectar();
    });
    while (fase != 1) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Importing against the held lock neither raises a dialog nor deletes the file.
    PercorreArquivosMensagens(pastaDown());
    EXPECT_TRUE(banco.dialogos().textos().isEmpty()) << "no \"database is locked\" reaches the user";
    EXPECT_TRUE(existe("MSG1.xml")) << "left for the next fetch";
    fase = 2;
    outro.join();
    // The rollback leaves no row; the notice is only stored by the next pass, once the lock is
    // free.
    EXPECT_EQ(um("SELECT COUNT(*) FROM MSG"), "0");
    PercorreArquivosMensagens(pastaDown());
    EXPECT_FALSE(existe("MSG1.xml"));
    EXPECT_EQ(um("SELECT COUNT(*) FROM MSG"), "1");
}
