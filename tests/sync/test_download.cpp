// Fetching the server's files and the company's notices, against the demo
// company server on an ephemeral port.
#include "ImportacaoTeste.h"

#include "app/UDMMensagem.h"
#include "server/VendasDispositivoDM.h"
#include "tests/server/ServidorEmpresa.h"

#include <QTemporaryDir>
#include <zip.h>

using namespace kivaro;
using kivaro::teste::ServidorEmpresa;

namespace {

// A zip archive with the given entries (name → content).
QByteArray zipar(const std::vector<std::pair<QByteArray, QByteArray>>& entradas) {
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t* fonte = zip_source_buffer_create(nullptr, 0, 0, &erro);
    zip_t* z = zip_open_from_source(fonte, ZIP_TRUNCATE, &erro);
    zip_source_keep(fonte);
    for (const auto& [nome, conteudo] : entradas) {
        zip_source_t* dados = zip_source_buffer(z, conteudo.constData(), static_cast<zip_uint64_t>(conteudo.size()), 0);
        zip_file_add(z, nome.constData(), dados, ZIP_FL_ENC_UTF_8);
    }
    zip_close(z);
    QByteArray r;
    zip_stat_t st;
    zip_source_open(fonte);
    zip_source_stat(fonte, &st);
    r.resize(static_cast<qsizetype>(st.size));
    zip_source_read(fonte, r.data(), st.size);
    zip_source_close(fonte);
    zip_source_free(fonte);
    return r;
}

class Download : public teste::ComSincronizacao {
protected:
    void SetUp() override {
        ComSincronizacao::SetUp();
        executarSQL("INSERT INTO CONFIG (CODDISPOSITIVO, REPRES, AMBIENTEMOBILE) VALUES ('DEMO', '7', 'P')");
        dm = std::make_unique<TDMSincronizar>();
        DMVendasDispositivo = &vendas;
    }
    void TearDown() override {
        DMVendasDispositivo = nullptr;
        ComSincronizacao::TearDown();
    }
    // Publishes files for DEMO on the server's store (`zip`: compressed by the server).
    void publicar(const std::vector<std::pair<QString, QByteArray>>& arquivos, bool zip = false) {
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

const QByteArray kStatus = "<?xml version=\"1.0\"?><raiz><statu><codigo>3</codigo><nome>Faturado</nome></statu></raiz>";

} // namespace

TEST_F(Download, BuscaDescompactaEMarcaOsArquivosAceitos) {
    publicar({{"CAD0124.XML", kStatus}, {"CAD9999.XML", kStatus}});
    publicar({{"CAD0006.XML", "<?xml version=\"1.0\"?><raiz/>"}}, true);
    publicar({{"cad0038.zip", zipar({{"CAD0038.XML", "<raiz/>"}})},
              {"CAD0011.ZIP", "isto não é um zip"},
              {"CAD0030.ZIP", zipar({{"sub/CAD0030.XML", "<raiz/>"}, {"CAD0031.XML", "<raiz/>"}})},
              {"CAD0028.ZIP", zipar({{"OUTRO.XML", "<raiz/>"}})}});
    ServidorEmpresa servidor({}, loja());
    QStringList memo;
    QObject::connect(dm.get(), &TDMSincronizar::memo, [&](const QString& l) { memo << l; });

    ASSERT_TRUE(dm->DownloadArquivosWS()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(naPasta(), (QStringList{"CAD0006.XML", "CAD0011.ZIP", "CAD0030.ZIP", "CAD0038.XML", "CAD0124.XML", "OUTRO.XML"}))
        << "archives unpacked and deleted; the broken and refused ones stay";
    EXPECT_EQ(noServidor(), (QStringList{"CAD0006.ZIP=S", "CAD0011.ZIP=N", "CAD0028.ZIP=N", "CAD0030.ZIP=N", "CAD0124.XML=S",
                                         "CAD9999.XML=N", "cad0038.zip=S"}));
    EXPECT_TRUE(memo.contains("Downloading.. CAD0124.XML"));
    EXPECT_FALSE(memo.contains("Downloading.. CAD9999.XML"));
    const QString erro = dm->FsMsgErro;
    EXPECT_TRUE(erro.contains("CAD0011.ZIP: Arquivo compactado inválido")) << erro.toStdString();
    EXPECT_TRUE(erro.contains("CAD0030.ZIP: Arquivo compactado com entrada recusada (sub/CAD0030.XML)")) << erro.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(pastaDown()).filePath("CAD0031.XML"))) << "nothing of a refused archive is written";
    EXPECT_TRUE(banco.dialogos().textos().isEmpty());

    // The statuses import; the run's other files are there for the next run.
    EXPECT_TRUE(dm->XMLDOWNStatusPedido());
    EXPECT_EQ(um("SELECT NOME FROM CAD0124 WHERE CODIGO = 3"), "Faturado");
}

TEST_F(Download, ListagemVaziaAvisa) {
    ServidorEmpresa servidor({}, loja());
    EXPECT_TRUE(dm->DownloadArquivosWS());
    EXPECT_EQ(dm->FsMsgAvisos.trimmed(), "Não há atualizações disponíveis para download.");
    EXPECT_TRUE(dm->FsMsgErro.isEmpty());
}

TEST_F(Download, ServidorQueFalhaAoListarOuMarcarParaAExecucao) {
    publicar({{"CAD0124.XML", kStatus}});
    {
        ServidorEmpresa servidor({QStringLiteral("--falha"), QStringLiteral("500")}, loja());
        EXPECT_FALSE(dm->DownloadArquivosWS());
        EXPECT_TRUE(dm->FsMsgErro.trimmed().startsWith("Não foi possível acessar os dispositivos, tente mais tarde. ("))
            << dm->FsMsgErro.toStdString();
        ASSERT_EQ(banco.dialogos().mensagens().size(), 1u);
        EXPECT_EQ(banco.dialogos().mensagens()[0].titulo, "Atenção");
        EXPECT_EQ(naPasta(), QStringList{});
    }
    dm->FsMsgErro.clear();
    banco.dialogos().limpar();
    {
        // The server takes the listing but refuses the mark.
        ServidorEmpresa servidor({QStringLiteral("--resposta-ok"), QStringLiteral("RECUSADO")}, loja());
        EXPECT_FALSE(dm->DownloadArquivosWS());
        const QStringList textos = banco.dialogos().textos();
        ASSERT_EQ(textos.size(), 2);
        EXPECT_TRUE(textos[0].startsWith("Erro ao marcar processado o arquivo [CAD0124.XML] do servidor, tente mais tarde. ("));
        EXPECT_EQ(textos[1], "Não foi possível acessar os dispositivos, tente mais tarde. (Operation aborted)");
    }
}

// ---- Notices -------------------------------------------------------------------

namespace {
QByteArray aviso(const char* numero, const char* data, const char* texto) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><MENSAGEM><CODIGO>") + numero + "</CODIGO><DATA>" + data +
           "</DATA><MSG>" + texto + "</MSG></MENSAGEM>";
}
} // namespace

TEST_F(Download, AvisosBuscadosEImportados) {
    publicar({{"msg_0001.XML", aviso("1", "2024-05-01", "Primeiro")},
              {"AVISO.xml", aviso("9", "2024-05-01", "Não é aviso")},
              {"MSG2.xml", aviso("", "2024-05-01", "Sem número")}});
    ServidorEmpresa servidor({}, loja());
    int refrescos = 0;
    QObject::connect(&avisosMensagens(), &AvisosMensagens::alteradas, [&] { ++refrescos; });
    BuscaMensagensWS("DEMO", pastaDown());
    EXPECT_FALSE(principal.FbSincronizando);
    EXPECT_EQ(naPasta(), (QStringList{"MSG2.xml", "msg_0001.XML"}));
    EXPECT_EQ(noServidor(), (QStringList{"AVISO.xml=N", "MSG2.xml=S", "msg_0001.XML=S"}));
    PercorreArquivosMensagens(pastaDown());
    EXPECT_EQ(naPasta(), QStringList{}) << "an empty first element: deleted without a row";
    EXPECT_EQ(linhas("SELECT CODIGO, DATA, MSG, LIDA FROM MSG"), QStringList{"1|2024-05-01|Primeiro|N"});
    EXPECT_EQ(refrescos, 1);
    EXPECT_EQ(TemMensagensNaoLida(), 1);

    // The same number again, once read: one row, the second file's values, unread.
    executarSQL("UPDATE MSG SET LIDA = 'S'");
    arquivo("MSG1.xml", aviso("1", "02/06/2024", "Segundo"));
    PercorreArquivosMensagens(pastaDown());
    EXPECT_EQ(linhas("SELECT CODIGO, DATA, MSG, LIDA FROM MSG"), QStringList{"1|2024-06-02|Segundo|N"});
}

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
    principal.FbSincronizando = true;
    BuscaMensagensWS("DEMO", pastaDown());
    EXPECT_TRUE(principal.FbSincronizando) << "the run's guard is not released by the fetch";
    EXPECT_EQ(naPasta(), QStringList{});
    principal.FbSincronizando = false;
}
