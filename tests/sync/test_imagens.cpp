// The picture run: the catalogue replaces the local pictures only when it has
// arrived whole; kept files, refused names and bytes, server failures.
#include "ImportacaoTeste.h"

#include "tests/server/ServidorEmpresa.h"

#include <QTemporaryDir>

using namespace kivaro;
using kivaro::teste::ServidorEmpresa;

namespace {

// Only the leading bytes are real file signatures: the JPEG start marker and the PNG header. Files
// meant to be taken as pictures use these, while plain text is refused.
const QByteArray kJpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + "JFIF-demo";
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1A\n", 8) + "png-demo";

class Imagens : public teste::ComSincronizacao {
protected:
    void SetUp() override {
        ComSincronizacao::SetUp();
        // FTPIMAGEM holds the same number that publicar passes with --cnpj, tying the device to
        // the catalogue published in the store.
        executarSQL("INSERT INTO CONFIG (CODDISPOSITIVO, REPRES, AMBIENTEMOBILE, FTPIMAGEM) VALUES ('DEMO', '7', 'P', "
                    "'12345678000195')");
        principal.CarregaDadosFilial();
        dm = std::make_unique<TDMSincronizar>();
        // pasta is read from the module after it is built, and the data module is built only after
        // the branch data is loaded.
        pasta = dm->FsCaminhoImagemLocal;
        QDir().mkpath(pasta);
        // What the representative has: old pictures, the no-picture file, archives.
        for (const char* n : {"0001_01.jpg", "0002.jpg", "SEMFOTO.JPG", "fotos.ZIP", "antigas.rar"}) local(n, kJpeg);
    }
    void local(const QString& nome, const QByteArray& bytes) {
        QFile f(QDir(pasta).filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Only files, not folders, sorted case-sensitively, so names starting with digits or capitals
    // come before lower-case ones, as in antigas.
    QStringList naPasta() const {
        QStringList l = QDir(pasta).entryList(QDir::Files);
        l.sort();
        return l;
    }
    QByteArray conteudo(const QString& nome) const {
        QFile f(QDir(pasta).filePath(nome));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Folder served by ServidorEmpresa and written by publicar through the admin tool.
    QString loja() const { return tmp.filePath(QStringLiteral("loja")); }
    void publicar(const std::vector<std::pair<QString, QByteArray>>& imagens) {
        QStringList args{"publicar-imagem", "--cnpj", "12345678000195"};
        QDir().mkpath(tmp.filePath("origem"));
        for (const auto& [nome, bytes] : imagens) {
            QFile f(tmp.filePath("origem/" + nome));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            args << f.fileName();
        }
        int codigo = -1;
        ServidorEmpresa::administrar(loja(), args, &codigo);
        ASSERT_EQ(codigo, 0);
    }

    QTemporaryDir tmp;
    QString pasta;
    // The SetUp files in naPasta's order; the failing cases must leave exactly this.
    const QStringList antigas{"0001_01.jpg", "0002.jpg", "SEMFOTO.JPG", "antigas.rar", "fotos.ZIP"};
};

} // namespace

// Kept: both no-picture files (any case, any extension), the zip/rar archives including
// album.Zip.bak, and the folder. Deleted: the ordinary pictures and the hidden file.
TEST_F(Imagens, DeletarImagensLocalPoupaSemFotoEArquivos) {
    local("semfoto_velha.png", kPng);
    local("album.Zip.bak", kPng);
    local(".oculta.jpg", kPng);
    QDir().mkpath(QDir(pasta).filePath("subpasta"));
    EXPECT_TRUE(TDMSincronizar::DeletarImagensLocal(pasta));
    EXPECT_EQ(naPasta(), (QStringList{"SEMFOTO.JPG", "album.Zip.bak", "antigas.rar", "fotos.ZIP", "semfoto_velha.png"}));
    EXPECT_TRUE(QDir(pasta).exists("subpasta")) << "folders are not files";
    EXPECT_TRUE(banco.dialogos().textos().isEmpty());
}

// A whole catalogue deletes 0002.jpg, replaces 0001_01.jpg and adds 0003_02.png, and emits one
// memo line.
TEST_F(Imagens, CatalogoSubstituiAsImagensLocais) {
    publicar({{"0001_01.jpg", kPng}, {"0003_02.png", kPng}});
    ServidorEmpresa servidor({}, loja());
    QStringList memo;
    QObject::connect(dm.get(), &TDMSincronizar::memo, [&](const QString& l) { memo << l; });
    EXPECT_TRUE(dm->DOWNImagensWS()) << dm->FsMsgErro.toStdString();
    EXPECT_TRUE(dm->FsMsgErro.isEmpty()) << dm->FsMsgErro.toStdString();
    EXPECT_EQ(memo, QStringList{"Buscando imagens.. Aguarde!"});
    EXPECT_EQ(naPasta(), (QStringList{"0001_01.jpg", "0003_02.png", "SEMFOTO.JPG", "antigas.rar", "fotos.ZIP"}));
    EXPECT_EQ(conteudo("0001_01.jpg"), kPng) << "the catalogue's copy replaced the old one";
    EXPECT_FALSE(QDir(pasta + ".recebendo").exists()) << "the staging folder is removed";
}

// Each case uses a fresh server, stopped before the call in the last case. All three fail while
// listing and leave the folder untouched.
TEST_F(Imagens, ExecucaoQueFalhaMantemAsImagens) {
    publicar({{"0009.jpg", kJpeg}});
    struct {
        const char* nome;
        QStringList opcoes;
        bool parar;
        QString erro;
    } casos[] = {
        {"server error", {"--falha", "500"}, false, "Erro ao listar: "},
        {"connection dropped", {"--falha", "fechar"}, false, "Erro ao listar: "},
        {"server down", {}, true, "Erro ao listar: "},
    };
    for (const auto& c : casos) {
        dm->FsMsgErro.clear();
        ServidorEmpresa servidor(c.opcoes, loja());
        if (c.parar) servidor.parar();
        EXPECT_FALSE(dm->DOWNImagensWS()) << c.nome;
        EXPECT_TRUE(dm->FsMsgErro.trimmed().startsWith(c.erro)) << c.nome << ": " << dm->FsMsgErro.toStdString();
        EXPECT_EQ(naPasta(), antigas) << c.nome;
    }
}

// An empty store gives one message, shown once as a dialog, and the thread's result pairs that
// message with true.
TEST_F(Imagens, CatalogoVazioMantemAsImagens) {
    ServidorEmpresa servidor({}, loja());
    const QString msg = "Imagens não localizadas no servidor. Verifique se o caminho na configuração está correto.";
    EXPECT_FALSE(dm->DOWNImagensWS());
    EXPECT_EQ(dm->FsMsgErro.trimmed(), msg);
    EXPECT_EQ(banco.dialogos().textos(), QStringList{msg});
    EXPECT_EQ(naPasta(), antigas);
    EXPECT_EQ(dm->ThDownImagensTerminated(), std::make_pair(msg, true));
}

// Even with refusals, the valid picture is written and the old pictures are removed; the call
// still returns false and FsMsgErro names each refused entry with its reason.
TEST_F(Imagens, NomesRepetidosRecusadosENaoImagens) {
    TabelaMemoria cds = tabelaImagens();
    auto img = [&](const QString& nome, const QByteArray& b) {
        cds.acrescentar({{"cnpj", QVariant(QString("1"))}, {"nome", QVariant(nome)}, {"imagem", QVariant(b)}});
    };
    img("0005.jpg", kJpeg);
    img("0005.jpg", kPng);            // repeated: the later copy stays
    img("../fora.jpg", kJpeg);        // would leave the folder
    img("sub/dentro.jpg", kJpeg);
    img("C:\\fora.jpg", kJpeg);
    img("texto.jpg", "não é uma imagem");
    EXPECT_FALSE(dm->GravarImagensLocal(cds, pasta));
    EXPECT_EQ(naPasta(), (QStringList{"0005.jpg", "SEMFOTO.JPG", "antigas.rar", "fotos.ZIP"}));
    EXPECT_EQ(conteudo("0005.jpg"), kPng);
    EXPECT_FALSE(QFile::exists(QFileInfo(pasta).dir().filePath("fora.jpg")));
    for (const char* recusa : {"../fora.jpg (nome inválido)", "sub/dentro.jpg (nome inválido)", "texto.jpg (não é uma imagem)"})
        EXPECT_TRUE(dm->FsMsgErro.contains(recusa)) << recusa << " in " << dm->FsMsgErro.toStdString();

    // A catalogue of nothing but refused pictures changes nothing.
    dm->FsMsgErro.clear();
    // This row has no cnpj and invalid bytes, so nothing is accepted and the folder stays as the
    // first catalogue left it.
    TabelaMemoria ruins = tabelaImagens();
    ruins.acrescentar({{"nome", QVariant(QString("x.jpg"))}, {"imagem", QVariant(QByteArray("<html>"))}});
    EXPECT_FALSE(dm->GravarImagensLocal(ruins, pasta));
    EXPECT_EQ(naPasta(), (QStringList{"0005.jpg", "SEMFOTO.JPG", "antigas.rar", "fotos.ZIP"}));
    EXPECT_TRUE(dm->FsMsgErro.contains("As imagens do computador foram mantidas.")) << dm->FsMsgErro.toStdString();
}
