// Sending the printout by e-mail: the file written for the mail program, the
// hand-over to a stand-in xdg-email that records what it received, the result
// texts, the file names and the temporary folder.

#include "orders/EnvioRelatorio.h"
#include "orders/FAT0001REL.h"
#include "orders/SendMail.h"
#include "platform/os/EntregaEmail.h"
#include "platform/report/Export.h"
#include "tests/orders/PedidoImpressao.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace kivaro;
using namespace kivaro::teste;

namespace {

// A stand-in xdg-email: writes each argument on a line, then for each attached
// file whether it existed when handed over, and ends with XDG_EMAIL_SAIDA.
const char* const roteiroXdgEmail =
    "#!/bin/sh\n"
    ": > \"$XDG_EMAIL_LOG\"\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$XDG_EMAIL_LOG\"; done\n"
    "anterior=\n"
    "for a in \"$@\"; do\n"
    "  if [ \"$anterior\" = --attach ]; then if [ -f \"$a\" ]; then echo ANEXO-EXISTE >> \"$XDG_EMAIL_LOG\"; "
    "else echo ANEXO-FALTA >> \"$XDG_EMAIL_LOG\"; fi; fi\n"
    "  anterior=\"$a\"\n"
    "done\n"
    "exit ${XDG_EMAIL_SAIDA:-0}\n";

// Fixture for sending order 1 by e-mail. SetUp prepares the report pages, then narrows PATH to a
// private bin folder, so only programs put there by instalarXdgEmail can be found. TearDown
// restores PATH before the base class cleans up.
class EnvioEmail : public PedidoImpressao {
protected:
    void SetUp() override {
        PedidoImpressao::SetUp();
        // The old PATH is saved. TearDown puts it back, and so does any test that needs pdftotext.
        caminhoAntigo_ = qgetenv("PATH");
        bin_ = arquivo(QStringLiteral("bin"));
        QDir().mkpath(bin_);
        log_ = arquivo(QStringLiteral("xdg-email.log"));
        // XDG_EMAIL_LOG tells the script where to write. XDG_EMAIL_SAIDA is cleared so that an
        // exit code set earlier does not carry over.
        qputenv("XDG_EMAIL_LOG", log_.toLocal8Bit());
        qunsetenv("XDG_EMAIL_SAIDA");
        // Only the stand-ins are found: no real mail program or file manager starts.
        qputenv("PATH", bin_.toLocal8Bit());
        // The report module is temporary. Only its prepared pages are kept, and each test sends
        // pages prepared from order 1.
        TfrmFAT0001_REL rel(abrir(1));
        paginas_ = rel.Preparar();
    }
    void TearDown() override {
        qputenv("PATH", caminhoAntigo_);
        PedidoImpressao::TearDown();
    }

    // The file is written, then made executable by its owner, because PATH lookup needs the
    // execute bit. saida reaches the script's exit status through XDG_EMAIL_SAIDA.
    void instalarXdgEmail(int saida = 0) {
        QFile f(bin_ + QStringLiteral("/xdg-email"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(roteiroXdgEmail);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_EMAIL_SAIDA", QByteArray::number(saida));
    }
    // Returns the log lines: one per argument, then ANEXO-EXISTE or ANEXO-FALTA for each
    // attachment. The list is empty when the script never ran. The final newline would leave an
    // empty last element, which is dropped.
    QStringList argumentos() const {
        QFile f(log_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList l = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
        return l;
    }
    std::vector<DialogsRoteirizados::Registro> mensagens() { return banco.dialogos().mensagens(); }

    QByteArray caminhoAntigo_;
    QString bin_, log_;
    report::PreparedReport paginas_;
};

} // namespace

// The recipient text has three ';'-separated pieces. They are trimmed and the empty one is
// dropped, leaving exactly two addresses after the attachment arguments.
TEST_F(EnvioEmail, EntregaAssuntoUmDestinatarioPorEnderecoEOAnexoExistente) {
    instalarXdgEmail();
    const ResultadoEnvio r =
        EnviarRelatorioPorEmail(paginas_, QStringLiteral(" ana@empresa.com.br; joao@cliente.com ;"),
                                QStringLiteral("Pedido 1"), FormatoEnvio::PDF);
    EXPECT_TRUE(r.entregue);
    EXPECT_EQ(r.codigo, 0);
    // The attachment is named from the subject plus the format's extension, inside
    // PastaArquivosEmail.
    const QString anexo = QDir(PastaArquivosEmail()).absoluteFilePath(QStringLiteral("Pedido 1.pdf"));
    EXPECT_EQ(r.arquivo, anexo);
    EXPECT_EQ(argumentos(), (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Pedido 1"),
                                         QStringLiteral("--attach"), anexo, QStringLiteral("ana@empresa.com.br"),
                                         QStringLiteral("joao@cliente.com"), QStringLiteral("ANEXO-EXISTE")}));
    // The mail program may still read it: the file stays.
    EXPECT_TRUE(QFileInfo::exists(anexo));
    // PATH is restored here so that textoPdf can find pdftotext.
    qputenv("PATH", caminhoAntigo_);
    EXPECT_TRUE(textoPdf(anexo).contains(QStringLiteral("Total Qtdes:")));
    // A successful hand-over shows exactly one information message.
    ASSERT_EQ(mensagens().size(), 1u);
    EXPECT_EQ(mensagens()[0].texto, QStringLiteral("Mensagem enviada para o gerenciador de email"));
    EXPECT_EQ(mensagens()[0].titulo, QStringLiteral("Aviso"));
    EXPECT_EQ(mensagens()[0].icone, Icone::Informacao);
}

TEST_F(EnvioEmail, SemDestinatarioNemAssuntoEntregaSoOAnexo) {
    instalarXdgEmail();
    // With no subject, no --subject argument is passed and the file name falls back to Pedido.
    // With no recipients, nothing follows the attachment.
    const ResultadoEnvio r = EnviarRelatorioPorEmail(paginas_, QString(), QString(), FormatoEnvio::HTML);
    EXPECT_EQ(r.codigo, 0);
    // HTML is written with the .htm extension.
    EXPECT_EQ(QFileInfo(r.arquivo).fileName(), QStringLiteral("Pedido.htm"));
    EXPECT_EQ(argumentos(), (QStringList{QStringLiteral("--utf8"), QStringLiteral("--attach"), r.arquivo,
                                         QStringLiteral("ANEXO-EXISTE")}));
}

// The script's exit code is mapped to a result code: 1 and 4 both give 2, 2 gives 11 and 5 gives
// 12. The message matches TSendMail::MAPIErrorDescription for the mapped code, as listed in the
// TextosDosResultados test.
TEST_F(EnvioEmail, CodigosDeSaidaViramOsTextosDoResultado) {
    const struct {
        int saida;
        int codigo;
        const char* texto;
    } casos[] = {{0, 0, "Mensagem enviada para o gerenciador de email"},
                 {1, 2, "Falha geral de MAPI"},
                 {2, 11, "Anexo não encontrado"},
                 {4, 2, "Falha geral de MAPI"},
                 {5, 12, "Falha ao abrir o anexo"}};
    for (const auto& c : casos) {
        // Messages from the previous case are cleared, so each case expects exactly one.
        banco.dialogos().limpar();
        // Reinstalling rewrites the script and sets the new exit code.
        instalarXdgEmail(c.saida);
        const ResultadoEnvio r =
            EnviarRelatorioPorEmail(paginas_, QStringLiteral("a@b.com"), QStringLiteral("Pedido"), FormatoEnvio::RTF);
        EXPECT_EQ(r.codigo, c.codigo) << c.saida;
        ASSERT_EQ(mensagens().size(), 1u) << c.saida;
        EXPECT_EQ(mensagens()[0].texto, QString::fromUtf8(c.texto)) << c.saida;
    }
}

// The first pass has no xdg-email in the empty bin folder, and the second gets exit code 3. Both
// give EmailSemPrograma, keep the written file and show one message naming its path.
TEST_F(EnvioEmail, SemProgramaDeEmailDizOndeFicouOArquivo) {
    for (const bool semConfigurar : {false, true}) {
        banco.dialogos().limpar();
        if (semConfigurar) instalarXdgEmail(3);  // xdg-email present, no mail program configured
        const ResultadoEnvio r =
            EnviarRelatorioPorEmail(paginas_, QStringLiteral("a@b.com"), QStringLiteral("Pedido 1"), FormatoEnvio::PDF);
        EXPECT_EQ(r.codigo, EmailSemPrograma);
        EXPECT_TRUE(QFileInfo::exists(r.arquivo));
        ASSERT_EQ(mensagens().size(), 1u);
        EXPECT_TRUE(mensagens()[0].texto.startsWith(QStringLiteral("Nenhum programa de e-mail")));
        EXPECT_TRUE(mensagens()[0].texto.contains(r.arquivo));
    }
}

// A plain file occupies the folder's path, so the attachment cannot be written. Nothing is handed
// over: the log never appears, and one message titled Erro is shown.
TEST_F(EnvioEmail, ArquivoQueNaoPodeSerGravadoNaoEEntregue) {
    instalarXdgEmail();
    // A file where the folder should be.
    QFile bloqueio(PastaArquivosEmail());
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    const ResultadoEnvio r =
        EnviarRelatorioPorEmail(paginas_, QStringLiteral("a@b.com"), QStringLiteral("Pedido 1"), FormatoEnvio::PDF);
    EXPECT_FALSE(r.entregue);
    EXPECT_FALSE(QFileInfo::exists(log_));
    ASSERT_EQ(mensagens().size(), 1u);
    EXPECT_EQ(mensagens()[0].titulo, QStringLiteral("Erro"));
}

// Only files modified more than a day ago are removed. antigo is set two days back, while recente
// keeps the current time.
TEST_F(EnvioEmail, ArquivosComMaisDeUmDiaSaemDaPastaTemporaria) {
    QDir().mkpath(PastaArquivosEmail());
    const QString antigo = QDir(PastaArquivosEmail()).absoluteFilePath(QStringLiteral("antigo.pdf"));
    const QString recente = QDir(PastaArquivosEmail()).absoluteFilePath(QStringLiteral("recente.pdf"));
    for (const QString& c : {antigo, recente}) {
        QFile f(c);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    {
        // This inner scope closes antigo again before the cleanup runs.
        QFile f(antigo);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    }
    LimparArquivosEmailAntigos();
    EXPECT_FALSE(QFileInfo::exists(antigo));
    EXPECT_TRUE(QFileInfo::exists(recente));
}

// Before Preview.exe exists, the self-printing format is unavailable and PDF is the initial
// choice. Writing that file into the test folder makes the format available and the initial one.
TEST_F(EnvioEmail, AutoImprimivelSoComOVisualizadorEComOTrailer) {
    EXPECT_FALSE(FormatoDisponivel(FormatoEnvio::AutoImprimivel));
    EXPECT_EQ(FormatoInicial(), FormatoEnvio::PDF);

    const QByteArray programa("MZ-visualizador-de-teste");
    QFile v(arquivo(QStringLiteral("Preview.exe")));
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write(programa);
    v.close();
    EXPECT_TRUE(FormatoDisponivel(FormatoEnvio::AutoImprimivel));
    EXPECT_EQ(FormatoInicial(), FormatoEnvio::AutoImprimivel);

    const QString destino = arquivo(QStringLiteral("pedido.exe"));
    // The output is the viewer's bytes, then the pages, then a 15-byte trailer: 10 marker bytes, a
    // zero byte and the viewer's size as four little-endian bytes.
    MakeSelfPrint(CaminhoVisualizador(), destino, paginas_);
    QFile f(destino);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray tudo = f.readAll();
    // The file must be larger than viewer plus trailer, so that at least one byte of pages lies
    // between them.
    ASSERT_GT(tudo.size(), programa.size() + 15);
    EXPECT_TRUE(tudo.startsWith(programa));
    const QByteArray fim = tudo.right(15);
    EXPECT_EQ(fim.left(10), QByteArray("@\0S\0E\0L\0F\0", 10));
    EXPECT_EQ(fim.at(10), '\0');
    EXPECT_EQ(fim.mid(11), QByteArray("\x18\0\0\0", 4));  // 24 = the viewer's size
    // The pages that follow the viewer read back whole.
    QByteArray meio = tudo.mid(programa.size(), tudo.size() - programa.size() - 15);
    QBuffer b(&meio);
    b.open(QIODevice::ReadOnly);
    const report::PreparedReport lidas = report::readPages(b);
    ASSERT_EQ(lidas.pageCount(), paginas_.pageCount());
    EXPECT_EQ(lidas.pageTexts(0), paginas_.pageTexts(0));
}

TEST(NomeArquivoEmail, VemDoAssuntoSemCaracteresProibidos) {
    const struct {
        const char* assunto;
        const char* arquivo;
    } casos[] = {{"Pedido 123", "Pedido 123.pdf"},
                 {"", "Pedido.pdf"},
                 {"   ", "Pedido.pdf"},
                 {"???", "Pedido.pdf"},
                 {"Pedido 1.5", "Pedido 1.5.pdf"},
                 {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j.pdf"},
                 {"../../etc/passwd", ".._.._etc_passwd.pdf"},
                 {"Pedido. ", "Pedido.pdf"},
                 {"CON", "_CON.pdf"},
                 {"lpt1", "_lpt1.pdf"},
                 {"Orçamento Guimarães", "Orçamento Guimarães.pdf"}};
    for (const auto& c : casos)
        EXPECT_EQ(NomeArquivoEmail(QString::fromUtf8(c.assunto), QStringLiteral(".pdf")), QString::fromUtf8(c.arquivo))
            << c.assunto;
}

// Codes 0 to 26, except 7, have their own texts. Codes 7, 27 and -1 fall back to "Erro
// desconhecido: " followed by the number.
TEST(SendMail, TextosDosResultados) {
    const struct {
        int codigo;
        const char* texto;
    } casos[] = {{0, "Mensagem enviada para o gerenciador de email"},
                 {1, "Cancelado pelo usuário"},
                 {2, "Falha geral de MAPI"},
                 {3, "Falha de login"},
                 {4, "Disco cheio"},
                 {5, "Memória insuficiente"},
                 {6, "Acesso Negado"},
                 {7, "Erro desconhecido: 7"},
                 {8, "Muitas sessões"},
                 {9, "Muitos arquivos abertos"},
                 {10, "Muitos destinatários"},
                 {11, "Anexo não encontrado"},
                 {12, "Falha ao abrir o anexo"},
                 {13, "Falha ao escrever o anexo"},
                 {14, "Destinatário desconhecido"},
                 {15, "Tipo do destinatário inválido"},
                 {16, "Nenhuma mensagem"},
                 {17, "Mensagem inválida"},
                 {18, "Mensagem muito grande."},
                 {19, "Sessão inválida"},
                 {20, "Tipo não suportado"},
                 {21, "Destinatário ambíguo"},
                 {22, "Mensagem está sendo utilizada"},
                 {23, "Sem acesso a internet"},
                 {24, "Campo editado não é válido"},
                 {25, "Destinatário inválido"},
                 {26, "Não suportado"},
                 {27, "Erro desconhecido: 27"},
                 {-1, "Erro desconhecido: -1"}};
    for (const auto& c : casos) EXPECT_EQ(TSendMail::MAPIErrorDescription(c.codigo), QString::fromUtf8(c.texto)) << c.codigo;
}

// Blanks around each address and empty pieces are dropped, so both ";;" and the empty text give an
// empty list.
TEST(SendMail, DestinatariosSeparadosPorPontoEVirgula) {
    const struct {
        const char* texto;
        QStringList lista;
    } casos[] = {{"", {}},
                 {"a@b.com", {QStringLiteral("a@b.com")}},
                 {"a@b.com;c@d.com", {QStringLiteral("a@b.com"), QStringLiteral("c@d.com")}},
                 {" a@b.com ; ; c@d.com ;", {QStringLiteral("a@b.com"), QStringLiteral("c@d.com")}},
                 {";;", {}}};
    for (const auto& c : casos) EXPECT_EQ(TSendMail::SeparaDestinatarios(QString::fromUtf8(c.texto)), c.lista) << c.texto;
}
