// The product list (lines per colour, sizes, visibility by the company's
// settings) and the picture viewer's choice of file, on a fresh database.
#include "common/AdaptadoresRecordSet.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "platform/widgets/DataGrid.h"
#include "registers/CAD0030DM.h"
#include "registers/ui/CAD0030.h"
#include "registers/ui/UImagem.h"
#include "tests/support/BancoDeTeste.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QImage>
#include <QLabel>
#include <QTableView>
#include <gtest/gtest.h>

using namespace kivaro;

namespace {

class Produtos : public teste::ComBanco {
protected:
    void SetUp() override {
        ligarFormatosRecordSet();
        DMPrincipal = &dm;
        executarSQL(QStringLiteral(
            "INSERT INTO CAD0003 (CODIGO, NOME) VALUES ('01', 'Azul'), ('02', 'Verde'), ('03', 'Preto')"));
        executarSQL(QStringLiteral(
            "INSERT INTO CAD0030 (CODIGO, PRODUTO, NOME, PCOVENDA, ATIVO) VALUES (1, '0542', 'Camisa', 10, 'S'),"
            " (2, '0600', 'Boné', 5, 'S'), (3, '0700', 'Velho', 1, 'N'), (4, NULL, 'Sem ref', 1, 'S')"));
        executarSQL(QStringLiteral(
            "INSERT INTO CAD0031 (CODPRODUTO, CODCOR, ATIVO) VALUES (1, '01', 'S'), (1, '02', 'S'), (1, '03', 'N')"));
        executarSQL(QStringLiteral(
            "INSERT INTO CAD0007 (CODPRODUTO, CODTAMANHO, ATIVO, ORDEM) VALUES (1, 'G', 'S', 3), (1, 'P', 'S', 1),"
            " (1, 'M', 'S', 2), (1, 'GG', 'N', 4)"));
    }
    void TearDown() override { DMPrincipal = nullptr; }
    void parametro(const char* nome, const char* valor) {
        executarSQL(QStringLiteral("DELETE FROM SIS0054 WHERE CONFIG = ?"), {QString::fromLatin1(nome)});
        executarSQL(QStringLiteral("INSERT INTO SIS0054 (CONFIG, VALOR) VALUES (?, ?)"), {QString::fromLatin1(nome), QString::fromLatin1(valor)});
    }
    TDMPrincipal dm;
};

TEST_F(Produtos, LinhasPorCorETamanhos) {
    TDMCAD0030 cad;
    RecordSet& rs = cad.cdsTABM1;
    QStringList linhas;
    for (rs.first(); !rs.eof(); rs.next())
        linhas << rs.value(QStringLiteral("PRODUTO")).toString() + QLatin1Char('/') + rs.value(QStringLiteral("NOMECOR")).toString() +
                      QLatin1Char('/') + rs.value(QStringLiteral("calcTamanhos")).toString();
    // Two active colours give two lines; the inactive colour, the inactive
    // product and the product without reference are not listed.
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("0542/Azul/P - M - G"), QStringLiteral("0542/Verde/P - M - G"),
                                   QStringLiteral("0600//")}));
    EXPECT_EQ(TamanhosDoProduto(0), QString());
    // A list for reading only.
    EXPECT_THROW(rs.edit(), AbortSilencioso);
}

// Every product's sizes are read at once for the list: each line shows what
// TamanhosDoProduto gives for its product, with many products, sizes listed in
// any code order, equal display orders, display orders null or not a number,
// inactive sizes and none at all.
TEST_F(Produtos, TamanhosDaListaIguaisAosDoProduto) {
    for (int p = 10; p < 60; ++p) {
        executarSQL(QStringLiteral("INSERT INTO CAD0030 (CODIGO, PRODUTO, NOME, ATIVO) VALUES (?, ?, ?, 'S')"),
                    {p, QStringLiteral("R%1").arg(p), QStringLiteral("Produto %1").arg(p)});
        for (int t = 0; t < p % 6; ++t)
            executarSQL(QStringLiteral("INSERT INTO CAD0007 (CODPRODUTO, CODTAMANHO, ATIVO, ORDEM) VALUES (?, ?, ?, ?)"),
                        {p, QStringLiteral("T%1").arg((t * 7 + p) % 10), t % 4 == 3 ? QStringLiteral("N") : QStringLiteral("S"),
                         p % 7 == 0 && t == 1 ? QVariant()
                         : p % 11 == 0 && t == 2 ? QVariant(QStringLiteral("x"))
                         : p % 5 == 0 ? QVariant(1) : QVariant(5 - t)});
    }
    TDMCAD0030 cad;
    RecordSet& rs = cad.cdsTABM1;
    int linhas = 0;
    for (rs.first(); !rs.eof(); rs.next(), ++linhas) {
        const qlonglong codigo = rs.value(QStringLiteral("CODIGO")).toLongLong();
        EXPECT_EQ(rs.value(QStringLiteral("calcTamanhos")).toString(), TamanhosDoProduto(codigo)) << codigo;
    }
    EXPECT_EQ(linhas, 53);
}

// The list is read in code order and kept in name order: whatever order the
// colours' codes and names have, the window opens on its first line.
TEST_F(Produtos, AbreNaPrimeiraLinha) {
    executarSQL(QStringLiteral("UPDATE CAD0003 SET NOME = CASE CODIGO WHEN '01' THEN 'Verde' ELSE 'Azul' END"));
    parametro("USACOR", "S");
    TfrmCAD0030 tela;
    tela.show();
    RecordSet& rs = tela.DM()->cdsTABM1;
    EXPECT_EQ(rs.recNo(), 1);
    EXPECT_EQ(rs.value(QStringLiteral("NOMECOR")).toString(), QStringLiteral("Azul"));
    EXPECT_EQ(tela.smdbGrid_ds1->view()->currentIndex().row(), 0);
}

TEST_F(Produtos, VisibilidadeDasColunas) {
    struct Caso { const char* cor; const char* tam; const char* estoque; bool vCor, vTam, vEstoque; };
    const Caso casos[] = {{"N", "N", "N", false, false, false}, {"S", "S", "S", true, true, true}, {"S", "N", "N", true, false, false}};
    for (const Caso& c : casos) {
        parametro("USACOR", c.cor);
        parametro("USATAMANHO", c.tam);
        parametro("ESTOQUE", c.estoque);
        TfrmCAD0030 tela;
        QTableView* v = tela.smdbGrid_ds1->view();
        RecordSetModel* m = tela.smdbGrid_ds1->model();
        EXPECT_EQ(!v->isColumnHidden(m->columnOf(QStringLiteral("NOMECOR"))), c.vCor) << c.cor;
        EXPECT_EQ(!v->isColumnHidden(m->columnOf(QStringLiteral("calcTamanhos"))), c.vTam) << c.tam;
        EXPECT_EQ(!v->isColumnHidden(m->columnOf(QStringLiteral("ESTOQUE"))), c.vEstoque) << c.estoque;
        EXPECT_TRUE(tela.spImprimir->isHidden());
        EXPECT_EQ(m->columns().first(), QStringLiteral("PRODUTO"));
    }
}

// With every column in use and many products, the last column ("Estoque")
// is whole at the window's opening size.
TEST_F(Produtos, UltimaColunaInteira) {
    for (const char* p : {"USACOR", "USATAMANHO", "ESTOQUE"}) parametro(p, "S");
    // Over a thousand lines: the row numbers take four digits.
    executarSQL(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 1100) "
                               "INSERT INTO CAD0030 (CODIGO, PRODUTO, NOME, PCOVENDA, ESTOQUE, ATIVO) "
                               "SELECT i, printf('%05d', i), 'Calça', 9, 12345.5, 'S' FROM n"));
    TfrmCAD0030 tela;
    tela.show();
    QApplication::processEvents();
    QTableView* v = tela.smdbGrid_ds1->view();
    QHeaderView* h = v->horizontalHeader();
    const int ultima = tela.smdbGrid_ds1->model()->columnOf(QStringLiteral("ESTOQUE"));
    ASSERT_FALSE(v->isColumnHidden(ultima));
    ASSERT_TRUE(v->verticalScrollBar()->isVisible());
    EXPECT_LE(h->sectionViewportPosition(ultima) + h->sectionSize(ultima), v->viewport()->width());
    EXPECT_EQ(v->horizontalScrollBar()->maximum(), 0);
}

TEST_F(Produtos, EscolhaDaImagem) {
    QTemporaryDir dir;
    auto criar = [&](const char* nome) {
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(QDir(dir.path()).filePath(QString::fromLatin1(nome)), QString::fromLatin1(nome).endsWith(QLatin1String(".png")) ? "PNG" : "JPG"));
    };
    criar("SEMFOTO.JPG");
    const QString pasta = dir.path();
    auto nome = [&](const char* produto, const char* cor, bool usaCor) {
        return QFileInfo(ArquivoImagemProduto(pasta, QString::fromLatin1(produto), QString::fromLatin1(cor), usaCor)).fileName();
    };
    EXPECT_EQ(nome("0542", "01", true), QStringLiteral("SEMFOTO.JPG"));
    criar("0542_02.png");
    EXPECT_EQ(nome("0542", "01", true), QStringLiteral("0542_02.png"));  // any file of the reference
    criar("0542_01.jpg");
    EXPECT_EQ(nome("0542", "01", true), QStringLiteral("0542_01.jpg"));
    EXPECT_EQ(nome("0542", "01", false), QStringLiteral("SEMFOTO.JPG"));  // without colours: "0542."
    criar("0542.jpg");
    EXPECT_EQ(nome("0542", "", false), QStringLiteral("0542.jpg"));

    // The viewer shows the current line's picture and steps through the list.
    parametro("USACOR", "S");
    // Names are stored with the download's escapes and shown decoded.
    executarSQL(QStringLiteral("UPDATE CAD0030 SET NOME = 'Boné &amp; Cia' WHERE CODIGO = 2"));
    executarSQL(QStringLiteral("UPDATE CAD0003 SET NOME = 'Azul &amp; Branco' WHERE CODIGO = '01'"));
    dm.FsCaminhoImagemLocal = pasta;
    TDMCAD0030 cad;
    dm.FsCaminhoImagemLocal = pasta;
    TfrmImagem viewer(nullptr, &cad);
    viewer.resize(400, 400);
    viewer.show();
    EXPECT_EQ(QFileInfo(viewer.arquivoAtual()).fileName(), QStringLiteral("0542_01.jpg"));
    EXPECT_EQ(viewer.lblProduto->text(), QStringLiteral("0542 - Camisa"));
    EXPECT_EQ(viewer.lblCorTamanho->text(), QStringLiteral("Azul & Branco"));
    viewer.Proxima();
    EXPECT_EQ(QFileInfo(viewer.arquivoAtual()).fileName(), QStringLiteral("0542_02.png"));
    viewer.Proxima();
    EXPECT_EQ(QFileInfo(viewer.arquivoAtual()).fileName(), QStringLiteral("SEMFOTO.JPG"));
    viewer.Proxima();  // the list's end stops it
    EXPECT_EQ(viewer.lblProduto->text(), QStringLiteral("0600 - Boné & Cia"));
    // A picture that cannot be read raises an error; the viewer stays.
    QFile::remove(QDir(pasta).filePath(QStringLiteral("SEMFOTO.JPG")));
    EXPECT_THROW(viewer.CarregaImagem(), std::exception);
}

} // namespace
