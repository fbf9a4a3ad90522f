// The rich-text and spreadsheet exports of the printout opened by LibreOffice
// (headless conversion to text) and checked for the printout's values.

#include "orders/FAT0001REL.h"
#include "platform/report/Export.h"
#include "tests/orders/PedidoImpressao.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <gtest/gtest.h>

using namespace kivaro;
using namespace kivaro::teste;

namespace {

// Builds order 1's printout once per test and keeps the prepared pages, which each test exports to
// RTF or XLSX through the platform report exporters. LibreOffice, run headless, converts the
// export to plain text or CSV, and the test looks for the printout's values in the result. The
// spreadsheet test also reads the sheet XML straight out of the file with unzip, so it can check
// the cell types. SetUp skips the whole test when soffice is not on the PATH, and it does so
// before the base fixture is set up. converter writes under banco.pasta(), so it can only run
// after PedidoImpressao::SetUp.
class ExportacaoOffice : public PedidoImpressao {
protected:
    // Converts `arquivo` with LibreOffice to `filtro` in the same folder and
    // returns the result's text (UTF-8).
    QString converter(const QString& arquivo, const QString& extensao, const QString& filtro) {
        // SetUp has already skipped the test when this lookup comes back empty, so by this point a
        // program path is known.
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        // The LibreOffice profile lives in the test's own folder and is passed as a file URL, so
        // the conversion does not touch a user's profile.
        const QString perfil = QUrl::fromLocalFile(banco.pasta() + QStringLiteral("/perfil-office")).toString();
        QProcess p;
        // The --convert-to argument takes the form "extension:filter". The output goes to a
        // "convertido" subfolder, so the converted file never overwrites its source.
        p.start(soffice, {QStringLiteral("-env:UserInstallation=") + perfil, QStringLiteral("--headless"),
                          QStringLiteral("--convert-to"), extensao + QLatin1Char(':') + filtro, QStringLiteral("--outdir"),
                          banco.pasta() + QStringLiteral("/convertido"), arquivo});
        // The wait lasts up to 240 000 ms, four minutes. On a timeout the process is killed, a
        // non-fatal failure is recorded and an empty string comes back, so the caller's contains
        // checks fail as well.
        if (!p.waitForFinished(240000)) {
            p.kill();
            ADD_FAILURE() << "soffice did not finish";
            return QString();
        }
        // LibreOffice names its output after the input's complete base name with the new
        // extension: pedido.rtf becomes convertido/pedido.txt, and pedido.xlsx becomes
        // convertido/pedido.csv.
        QFile f(banco.pasta() + QStringLiteral("/convertido/") + QFileInfo(arquivo).completeBaseName() +
                QLatin1Char('.') + extensao);
        if (!f.open(QIODevice::ReadOnly)) {
            // soffice's error and standard output are attached to the failure, since a missing
            // file is all that shows when a conversion fails.
            ADD_FAILURE() << "no converted file: " << p.readAllStandardError().toStdString()
                          << p.readAllStandardOutput().toStdString();
            return QString();
        }
        return QString::fromUtf8(f.readAll());
    }

    // The skip comes first, so nothing of the base fixture is built on a machine without
    // LibreOffice.
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
            GTEST_SKIP() << "soffice (LibreOffice) is not installed: run scripts/deps.sh";
        PedidoImpressao::SetUp();
        TfrmFAT0001_REL rel(abrir(1));
        // Only the prepared pages are kept. Both tests export every page, from 1 to pageCount().
        paginas_ = rel.Preparar();
    }

    report::PreparedReport paginas_;
};

} // namespace

TEST_F(ExportacaoOffice, RtfAbreNoWriterComOsMesmosTextos) {
    const QString rtf = arquivo(QStringLiteral("pedido.rtf"));
    report::exportRtf(paginas_, rtf, 1, paginas_.pageCount());
    const QString texto = compacto(converter(rtf, QStringLiteral("txt"), QStringLiteral("Text (encoded):UTF8")));
    // Among the expected texts are characters such as &, ', < and >, and accented letters. They
    // must come through the RTF round trip literally.
    for (const char* esperado :
         {"Página : 1 de 1", "Pedido:", "000000001", "02/03/2026", "Cliente:", "000101", "Guimarães & Filhos",
          "Forma Pag.:", "30 DIAS", "Produto", "Qtde", "Vlr Total", "P10 - CAMISA D'ÁGUA", "BERMUDA <PROMO>",
          "FIMDADESCRICAO", "180,00", "37,50", "Total Qtdes:", "6,5", "Vlr. Total Bruto:", "214,50",
          "Vlr. Total Líquido:", "203,78", "Ass...", "Entregar pela manhã."})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
}

TEST_F(ExportacaoOffice, PlanilhaTemUmaLinhaPorItemComNumerosDeVerdade) {
    const QString xlsx = arquivo(QStringLiteral("pedido.xlsx"));
    report::exportXlsx(paginas_, xlsx, 1, paginas_.pageCount());

    // Numbers are stored as numbers: the sheet's cells without a string type.
    QProcess unzip;
    // With -p, unzip writes the named member to its standard output and extracts no files.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
    // This assertion ends the test if unzip takes more than a minute.
    ASSERT_TRUE(unzip.waitForFinished(60000));
    const QString folha = QString::fromUtf8(unzip.readAllStandardOutput());
    // The pattern matches only cells with an optional style and a <v> value and no t= attribute.
    // Cells stored as strings therefore never match. The value text is captured.
    static const QRegularExpression numero(QStringLiteral("<c r=\"[A-Z]+\\d+\"(?: s=\"\\d+\")?><v>([-0-9.E]+)</v></c>"));
    QStringList numeros;
    for (auto it = numero.globalMatch(folha); it.hasNext();) numeros << it.next().captured(1);
    // The XML holds plain numbers with a dot and no trailing zeros, so the printout's 37,50
    // appears here as "37.5" and 214,50 as "214.5".
    for (const char* v : {"2", "1.5", "3", "100", "180", "45", "37.5", "6.5", "214.5", "203.78"})
        EXPECT_TRUE(numeros.contains(QLatin1String(v))) << v << " in " << numeros.join(QLatin1Char(' ')).toStdString();

    const QString csv = converter(xlsx, QStringLiteral("csv"), QStringLiteral("Text - txt - csv (StarCalc):44,34,76"));
    QStringList linhas = csv.split(QLatin1Char('\n'));
    // One row per item, the values in the columns of the item lines.
    const auto linhaCom = [&](const QString& s) {
        for (const QString& l : linhas)
            if (l.contains(s)) return l;
        return QString();
    };
    const QString item1 = linhaCom(QStringLiteral("P10 - CAMISA D'ÁGUA"));
    // Either decimal separator is accepted, since the converted numbers may use a dot or a comma.
    const QRegularExpression preco(QStringLiteral("100[.,]00")), total(QStringLiteral("180[.,]00"));
    EXPECT_TRUE(item1.contains(preco)) << item1.toStdString();
    EXPECT_TRUE(item1.contains(total)) << item1.toStdString();
    // The unit UN sits between two commas, which shows it landed in a cell of its own.
    EXPECT_TRUE(item1.contains(QStringLiteral(",UN,"))) << item1.toStdString();
    EXPECT_FALSE(linhaCom(QStringLiteral("BERMUDA <PROMO>")).isEmpty());
    EXPECT_FALSE(linhaCom(QStringLiteral("P12 - MEIA")).isEmpty());
    const QString titulos = linhaCom(QStringLiteral("Vlr Unit"));
    // The header row of the items starts in the first column, with Produto.
    EXPECT_TRUE(titulos.startsWith(QStringLiteral("Produto,"))) << titulos.toStdString();
    EXPECT_TRUE(linhaCom(QStringLiteral("Guimarães & Filhos")).contains(QStringLiteral("Cliente:")));
    EXPECT_TRUE(linhaCom(QStringLiteral("Total Qtdes:")).contains(QRegularExpression(QStringLiteral("6[.,]5"))));
    EXPECT_TRUE(linhaCom(QStringLiteral("Vlr. Total Líquido:")).contains(QRegularExpression(QStringLiteral("203[.,]78"))));
}
