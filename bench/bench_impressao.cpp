// The order printout of a 500-item order: laying the pages out and writing the
// PDF, next to a raw QPdfWriter that draws the same texts at the same places
// with no report engine, measured in the same run.
//
//   bench_impressao [repetições, padrão 5]
#include "common/AdaptadoresRecordSet.h"
#include "db/Esquema.h"
#include "db/Migracoes.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "orders/FAT0001DM.h"
#include "orders/FAT0001REL.h"
#include "platform/report/Export.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace kivaro;

namespace {

// The order printed has 500 items.
constexpr int kItens = 500;

// Seeds, in one transaction, the rows the order printout reads: a device config, one payment term,
// one customer, a unit, a color, 50 products, order 1 and its kItens items.
void gerarPedido() {
    Transacao t;
    executarSQL(QStringLiteral("INSERT INTO CONFIG (CODDISPOSITIVO) VALUES ('BNCH')"));
    executarSQL(QStringLiteral("INSERT INTO CAD0038 (CODIGO, NOME, ATIVO, DESCMAXIMO) VALUES (1, 'A VISTA', 'S', 0)"));
    executarSQL(QStringLiteral("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, NOMEFANTASIA, BLOQUEADO) VALUES "
                               "(1, 1, 'CLIENTE', 'Guimarães &amp; Filhos', 'N')"));
    executarSQL(QStringLiteral("INSERT INTO CAD0002 (CODIGO, NOME) VALUES ('UN', 'UNIDADE')"));
    executarSQL(QStringLiteral("INSERT INTO CAD0003 (CODIGO, NOME) VALUES ('01', 'AZUL')"));
    // Product p gets code p, PRODUTO "P" followed by p, and price 10.
    for (int p = 1; p <= 50; ++p)
        executarSQL(QStringLiteral("INSERT INTO CAD0030 (CODIGO, PRODUTO, NOME, CODUNIDADE, PCOVENDA, DESCONTO, ATIVO) "
                                   "VALUES (?, ?, ?, 'UN', 10, 0, 'S')"),
                    {p, QStringLiteral("P%1").arg(p), QStringLiteral("PRODUTO DE TESTE NÚMERO %1").arg(p)});
    executarSQL(QStringLiteral("INSERT INTO FAT0001 (CODIGO, DATA, CODPESSOA, CODPRAZO, DESCONTO, VLRBRUTO, VLRLIQUIDO, "
                               "TIPO, OBS, ENVIADOEMPRESA, RASCUNHO) VALUES (1, '2026-03-02', 1, 1, 0, 5000, 5000, 'P', "
                               "'Observações do pedido.', 'N', 'N')"));
    // Item i uses product 1 + i % 50 and quantity 1 + i % 7. For example, item 10 gets product 11
    // and quantity 4. Every tenth item also gets a long manual description, so its product cell
    // takes two lines.
    for (int i = 1; i <= kItens; ++i)
        executarSQL(QStringLiteral("INSERT INTO FAT0002 (CODPEDIDO, CODITEM, CODPRODUTO, QTDE, VLRUNIT, DESCONTO, UNIDADE, "
                                   "CODCOR, CODTAMANHO, DEVOLVEU, VLRUNITORIGINAL, DESCRICAO) VALUES "
                                   "(1, ?, ?, ?, 10, 0, 'UN', '01', 'M', 'N', 10, ?)"),
                    {i, 1 + i % 50, 1 + i % 7, i % 10 == 0 ? QVariant(QStringLiteral(
                                                                 "descrição manual mais comprida que quebra a linha "
                                                                 "da coluna de produtos em duas"))
                                                           : QVariant()});
    t.commit();
}

// Takes the vector by value so sorting leaves the caller's samples alone. It returns the element
// at size / 2, which is the upper middle for an even count; with 4 samples that is index 2.
double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The same texts at the same places, drawn straight on a QPdfWriter.
void pdfCru(const report::PreparedReport& r, const QString& caminho) {
    QFile f(caminho);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QPdfWriter w(&f);
    w.setPageSize(QPageSize(QPageSize::Letter));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 600 dpi, scaling by 600/96 lets the report's 96-per-inch coordinates be drawn unchanged.
    // For example, a rect 96 units wide covers one inch.
    w.setResolution(600);
    QPainter p(&w);
    p.scale(600.0 / 96.0, 600.0 / 96.0);
    std::vector<QFont> fontes;
    for (int pagina = 0; pagina < r.pageCount(); ++pagina) {
        if (pagina > 0) w.newPage();
        for (const report::PreparedText& t : r.pages[static_cast<size_t>(pagina)].texts) {
            // A font is built for each text from its pixel size and bold flag.
            QFont fonte(QStringLiteral("Arial"));
            fonte.setPixelSize(t.font.pixelSize);
            fonte.setBold(t.font.bold);
            p.setFont(fonte);
            // Right and Center map to Qt flags, and any other alignment is drawn left-aligned.
            const int alinha = t.align == report::Align::Right    ? Qt::AlignRight
                               : t.align == report::Align::Center ? Qt::AlignHCenter
                                                                  : Qt::AlignLeft;
            // Memo texts are drawn one stored line at a time, each in a 14-unit-high band below
            // the previous one.
            if (t.isMemo()) {
                for (int l = 0; l < t.lines.size(); ++l)
                    p.drawText(QRectF(t.rect.left(), t.rect.top() + l * 14, t.rect.width(), 14), alinha, t.lines[l]);
            } else {
                p.drawText(t.rect, alinha, t.text);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Falls back to the offscreen platform so the run needs no display, unless QT_QPA_PLATFORM is
    // already set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // At least one repetition is kept, so the medians below always have a sample.
    const int repeticoes = std::max(1, argc > 1 ? std::atoi(argv[1]) : 5);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ligarFormatosRecordSet();

    QTemporaryDir pasta;
    const QString caminho = QDir(pasta.path()).filePath(QStringLiteral("data/NAVELIS"));
    criarBancoInstalacao(caminho);
    definirCaminhoBanco(caminho);
    AtualizaBanco();
    gerarPedido();
    TDMPrincipal dm;
    DMPrincipal = &dm;
    dm.CarregaDadosFilial();
    // Color and size are switched on so the printout includes those columns.
    dm.FbUsaCor = dm.FbUsaTam = true;

    TDMFAT0001 pedido;
    // Loads order 1, the one gerarPedido inserted.
    pedido.PesquisaRapida(1);
    TfrmFAT0001_REL rel(pedido);
    const QString pdf = QDir(pasta.path()).filePath(QStringLiteral("motor.pdf"));
    const QString cru = QDir(pasta.path()).filePath(QStringLiteral("cru.pdf"));

    std::vector<double> tPreparo, tMotor, tCru;
    report::PreparedReport paginas;
    // Runs one extra pass, and the first pass is discarded.
    for (int i = 0; i < repeticoes + 1; ++i) {
        QElapsedTimer t;
        t.start();
        paginas = rel.Preparar();
        const double preparo = static_cast<double>(t.nsecsElapsed()) / 1e6;
        report::exportPdf(paginas, pdf, 1, paginas.pageCount());
        // The timer is not restarted after preparation, so this figure covers preparation plus PDF
        // export.
        const double motor = static_cast<double>(t.nsecsElapsed()) / 1e6;
        t.restart();
        pdfCru(paginas, cru);
        const double base = static_cast<double>(t.nsecsElapsed()) / 1e6;
        if (i == 0) continue;  // warm-up: fonts and caches
        tPreparo.push_back(preparo);
        tMotor.push_back(motor);
        tCru.push_back(base);
    }
    // Page count and file sizes come from the last pass.
    std::printf("pedido de %d itens: %d páginas, PDF %lld bytes (cru %lld bytes)\n", kItens, paginas.pageCount(),
                static_cast<long long>(QFileInfo(pdf).size()), static_cast<long long>(QFileInfo(cru).size()));
    std::printf("preparar páginas          : %8.1f ms (mediana de %d)\n", mediana(tPreparo), repeticoes);
    std::printf("preparar + exportar PDF   : %8.1f ms\n", mediana(tMotor));
    std::printf("QPdfWriter cru, mesmos textos: %5.1f ms\n", mediana(tCru));
    // The ratio is taken between medians, not as a median of per-pass ratios.
    std::printf("razão motor / cru         : %8.2fx\n", mediana(tMotor) / mediana(tCru));
    DMPrincipal = nullptr;
    return 0;
}
