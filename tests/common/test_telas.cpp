// Record-set helpers, standard data modules and screens, saved layouts and the
// general search window, on a fresh database under the offscreen platform.
#include "common/AdaptadoresRecordSet.h"
#include "common/ConfiguracaoPesquisa.h"
#include "common/FormatoExibicao.h"
#include "common/UDMConfigForm.h"
#include "common/UFuncoesRecordSet.h"
#include "common/UPadrao001DM.h"
#include "common/ui/UFuncPesquisa.h"
#include "common/ui/UFuncTela.h"
#include "common/ui/UPadrao001.h"
#include "common/ui/UPesquisaGeral.h"
#include "db/ProvedorSQL.h"
#include "db/UBD.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "tests/support/BancoDeTeste.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTableView>
#include <gtest/gtest.h>

using namespace kivaro;

namespace {

// Shorthand for valorUnico: runs one query on the test database and returns its single value,
// which the tests use to read back what a screen or data module wrote.
QVariant um(const QString& sql) { return valorUnico(sql); }

// Fixture for the tests that need the database and the dialog recorder; the search-window tests
// derive from it too, so its formatting setup holds for them.
class Telas : public teste::ComBanco {
protected:
    void SetUp() override {
        // Installs the record-set display formats before any record set in a test is built, so
        // field formats such as "0.00" take effect.
        ligarFormatosRecordSet();
        // The number formatter gets a value and a format string and formats it with a comma as the
        // decimal separator and a dot for thousands; the footer expectation "3,75" for 1.5 plus
        // 2.25 under "0.00" depends on this.
        definirFormatadorNumero([](double v, const QString& f) { return FormatFloat(f, v, SeparadoresNumero{u',', u'.'}); });
    }
    // The recorder of the test database's dialogs: textos() lists the messages shown so far,
    // limpar() empties the list, and responder() queues the answer the next question gets.
    DialogsDeTeste& dlg() { return banco.dialogos(); }
};

// ---- Field helpers --------------------------------------------------------

TEST(FuncoesRecordSet, FormatarCampoELista) {
    // Each pair is an input and the name FormatarCampo should give: a table prefix before the dot
    // is dropped, and a trailing alias after a space wins, so "B.CODIGO COD" gives "COD" and an
    // expression with an alias gives just the alias.
    const std::pair<const char*, const char*> casos[] = {
        {"NOME", "NOME"}, {"A.NOME", "NOME"}, {"B.CODIGO COD", "COD"}, {"COALESCE(PCOVENDA,0) VLR", "VLR"}};
    // The case text is streamed into the failure message so a mismatch names its input.
    for (auto [entrada, esperado] : casos) EXPECT_EQ(FormatarCampo(QString::fromLatin1(entrada)), QString::fromLatin1(esperado)) << entrada;

    struct Caso { const char* texto; const char* parte; bool esperado; };
    // Containment ignores case ("polo" is found in "Camisa Polo"), while a part made only of a
    // space, an empty text and an absent part all give false.
    const Caso like[] = {{"Camisa Polo", "polo", true}, {"Camisa Polo", " ", false}, {"", "a", false}, {"abc", "x", false}};
    for (const Caso& c : like)
        EXPECT_EQ(PesquisaContemCampoLike(QString::fromUtf8(c.texto), QString::fromUtf8(c.parte)), c.esperado) << c.texto;
    // The list search ignores case and matches a whole entry, so "PRODUTO" answers "produto"; the
    // "a.x" entry does not match.
    EXPECT_TRUE(PesquisaContemCampo({QStringLiteral("a.x"), QStringLiteral("PRODUTO")}, QStringLiteral("produto")));
}

TEST(FuncoesRecordSet, ExisteArquivo) {
    // The temporary directory and the files made in it are removed when the test ends.
    QTemporaryDir dir;
    // Opening each file for writing creates it empty; the file is closed as f leaves scope on
    // every pass.
    for (const char* n : {"0542_01.jpg", "0542_02.png", "0543.jpg"}) {
        QFile f(QDir(dir.path()).filePath(QString::fromLatin1(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A reference is matched as a file-name prefix and the whole name, extension included, comes
    // back.
    EXPECT_EQ(ExisteArquivo(dir.path(), QStringLiteral("0542_01")), QStringLiteral("0542_01.jpg"));
    // "0542_" fits both 0542_01.jpg and 0542_02.png; the expected answer is the second, so which
    // of several matches is returned is part of what this checks.
    EXPECT_EQ(ExisteArquivo(dir.path(), QStringLiteral("0542_")), QStringLiteral("0542_02.png"));
    // No match, a missing directory and an empty reference each give an empty string; the empty
    // reference does not match every file.
    EXPECT_EQ(ExisteArquivo(dir.path(), QStringLiteral("0544")), QString());
    EXPECT_EQ(ExisteArquivo(dir.path() + QStringLiteral("/nao-existe"), QStringLiteral("0542")), QString());
    EXPECT_EQ(ExisteArquivo(dir.path(), QString()), QString());
    // Wildcard characters in a reference are matched as typed.
    EXPECT_EQ(ExisteArquivo(dir.path(), QStringLiteral("05*")), QString());
}

TEST_F(Telas, ChecaDadosDuplicidadeEGravaDados) {
    // An in-memory set with no provider: CODIGO is the key and carries the label "Código", which
    // the missing-field message quotes.
    RecordSet rs;
    rs.addField(FieldDef::text("CODIGO", 10).withLabel(QStringLiteral("Código")).asKey());
    rs.addField(FieldDef::text("NOME", 50).withLabel(QStringLiteral("Nome")));
    // createDataSet makes the set usable without opening it from a query.
    rs.createDataSet();
    // On an empty set no value can be a duplicate.
    EXPECT_FALSE(VerificaDuplicidadeClient(rs, {QStringLiteral("CODIGO")}, {QStringLiteral("abc")}));
    rs.append();
    // The appended row has neither CODIGO nor NOME, yet only one message is expected, so the check
    // stops at the first missing field in list order.
    EXPECT_FALSE(ChecaDados(rs, {QStringLiteral("CODIGO"), QStringLiteral("NOME")}));
    EXPECT_EQ(dlg().textos(), QStringList{QStringLiteral("Campo Código não informado")});
    rs.setValue(QStringLiteral("CODIGO"), QStringLiteral("ABCD"));
    rs.post();
    // The posted "ABCD" counts as a duplicate of "abc" but not of "abx", so the comparison looks
    // for a stored value that begins with the given one, case ignored.
    EXPECT_TRUE(VerificaDuplicidadeClient(rs, {QStringLiteral("CODIGO")}, {QStringLiteral("abc")}));
    EXPECT_FALSE(VerificaDuplicidadeClient(rs, {QStringLiteral("CODIGO")}, {QStringLiteral("abx")}));

    // A row the database refuses (no such table) counts as one error.
    RecordSet ruim;
    // This set reads from a real table but writes to a table that does not exist, so the row is
    // cached by post and only fails when GravaDados sends it to the database.
    ruim.setProvider(ProvedorSQL::padrao());
    ruim.setCommandText(QStringLiteral("SELECT CODIGO, NOME FROM CAD0002"));
    ruim.addField(FieldDef::text("CODIGO", 10).asKey());
    ruim.addField(FieldDef::text("NOME", 50));
    ruim.setUpdateTable(QStringLiteral("TABELA_QUE_NAO_EXISTE"));
    ruim.open();
    ruim.append();
    ruim.setValue(QStringLiteral("CODIGO"), QStringLiteral("UN"));
    ruim.post();
    // GravaDados returns the number of rows that failed to apply, here the single appended row.
    EXPECT_EQ(GravaDados(ruim), 1);
}

TEST_F(Telas, ValidaCampo) {
    // One active and one inactive product, so the lookup can tell "found" from "found but
    // inactive".
    executarSQL(QStringLiteral("INSERT INTO CAD0030 (CODIGO, PRODUTO, NOME, ATIVO) VALUES (1, 'A1', 'Ativo', 'S'), (2, 'I1', 'Inativo', 'N')"));
    RecordSet rs;
    rs.addField(FieldDef::text("PRODUTO", 15).withLabel(QStringLiteral("Produto")));
    rs.addField(FieldDef::integer("CODPRODUTO"));
    rs.addField(FieldDef::text("NOMEPRODUTO", 200));
    rs.createDataSet();
    rs.append();
    const QStringList destino{QStringLiteral("CODPRODUTO"), QStringLiteral("NOMEPRODUTO")};
    const QStringList origem{QStringLiteral("CODIGO"), QStringLiteral("NOME")};
    // The lambda reads PRODUTO on each call, so every validation sees the code set just before it.
    auto valida = [&] {
        return ValidaCampo(rs, QStringLiteral("PRODUTO"), {QStringLiteral("PRODUTO")}, {rs.value(QStringLiteral("PRODUTO"))},
                           {tpString}, destino, origem, QStringLiteral("CAD0030"));
    };
    // CODPRODUTO is given a value first so that its clearing by an empty code can be seen.
    rs.setValue(QStringLiteral("CODPRODUTO"), 9);
    EXPECT_FALSE(valida());  // empty code: destinations cleared, nothing shown
    EXPECT_TRUE(rs.field(QStringLiteral("CODPRODUTO")).isNull());
    EXPECT_TRUE(dlg().textos().isEmpty());

    rs.setValue(QStringLiteral("PRODUTO"), QStringLiteral("A1"));
    EXPECT_TRUE(valida());
    EXPECT_EQ(rs.value(QStringLiteral("CODPRODUTO")).toLongLong(), 1);
    EXPECT_EQ(rs.value(QStringLiteral("NOMEPRODUTO")).toString(), QStringLiteral("Ativo"));

    rs.setValue(QStringLiteral("PRODUTO"), QStringLiteral("I1"));
    // An inactive product shows the message and then throws AbortSilencioso; the typed code and
    // the destination fields are emptied before the throw.
    EXPECT_THROW(valida(), AbortSilencioso);
    EXPECT_EQ(dlg().textos(), QStringList{QStringLiteral("Produto não cadastrado ou inativo.")});
    EXPECT_TRUE(rs.field(QStringLiteral("PRODUTO")).isNull());
    EXPECT_TRUE(rs.field(QStringLiteral("NOMEPRODUTO")).isNull());
}

// A code box and a description box, as the exit check sees them.
struct Caixa : CaixaEdicao {
    // The fake box keeps the text in t and counts focar() calls, so the test can see whether the
    // exit check sent the focus back.
    QString t;
    int focos = 0;
    QString texto() const override { return t; }
    void definirTexto(const QString& s) override { t = s; }
    void focar() override { ++focos; }
};

TEST_F(Telas, ValidaCampoExit) {
    executarSQL(QStringLiteral("INSERT INTO CAD0030 (CODIGO, PRODUTO, NOME, ATIVO) VALUES (1, 'A1', 'Ativo', 'S'), (2, 'I1', 'Inativo', 'N')"));
    // One colour has a NULL name, to show that a row without a description counts as not
    // registered.
    executarSQL(QStringLiteral("INSERT INTO CAD0003 (CODIGO, NOME) VALUES ('01', 'AZUL'), ('02', NULL)"));
    struct Caso {
        const char* nome;
        const char* tabela;
        const char* campoChave;
        const char* codigo;
        bool resultado;
        const char* descricao;   // what the description box then holds
        const char* codigoFica;  // what the code box then holds
        const char* mensagem;
    };
    // The table name's case does not matter ("cad0030" works); the message adds "ou inativo" only
    // for the table checked for ATIVO; a blank code passes untouched and leaves the description
    // empty.
    const Caso casos[] = {
        {"blank code", "CAD0030", "PRODUTO", "   ", true, "", "   ", ""},
        {"active product", "CAD0030", "PRODUTO", "A1", true, "Ativo", "A1", ""},
        {"inactive product", "CAD0030", "PRODUTO", "I1", false, "", "", "Código não cadastrado ou inativo."},
        {"unknown product", "cad0030", "PRODUTO", "ZZ", false, "", "", "Código não cadastrado ou inativo."},
        {"colour", "CAD0003", "CODIGO", "01", true, "AZUL", "01", ""},
        {"unknown colour", "CAD0003", "CODIGO", "09", false, "", "", "Código não cadastrado."},
        {"colour without a name", "CAD0003", "CODIGO", "02", false, "", "", "Código não cadastrado."},
        // A quote in the typed code is a value, not SQL.
        {"quote", "CAD0003", "CODIGO", "0' OR '1'='1", false, "", "", "Código não cadastrado."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Messages from the previous case are dropped so each case sees only its own.
        dlg().limpar();
        Caixa codigo, descricao;
        codigo.t = QString::fromUtf8(c.codigo);
        // The description starts as "antes", so a cleared or replaced description can be told from
        // one left alone.
        descricao.t = QStringLiteral("antes");
        const bool r = ValidaCampoExit(codigo, descricao, QString::fromLatin1(c.tabela), QStringLiteral("NOME"),
                                       {QString::fromLatin1(c.campoChave)}, {codigo.t}, {tpString});
        EXPECT_EQ(r, c.resultado);
        EXPECT_EQ(descricao.t, QString::fromUtf8(c.descricao));
        EXPECT_EQ(codigo.t, QString::fromUtf8(c.codigoFica));
        // Focus is requested exactly once on a failed check and never on success.
        EXPECT_EQ(codigo.focos, c.resultado ? 0 : 1);
        const QString msg = QString::fromUtf8(c.mensagem);
        EXPECT_EQ(dlg().textos(), msg.isEmpty() ? QStringList() : QStringList{msg});
        if (!msg.isEmpty()) {
            // Every message the exit check shows carries the title "Atenção".
            EXPECT_EQ(dlg().mensagens()[0].titulo, QStringLiteral("Atenção"));
        }
    }

    // On a window's edit boxes: the code box is cleared and takes the focus back.
    QWidget janela;
    // Real edit boxes exercise the widget overload of the exit check.
    auto* codigo = new QLineEdit(&janela);
    auto* descricao = new QLineEdit(&janela);
    auto* outro = new QLineEdit(&janela);
    janela.show();
    // Focus only moves inside a shown, active window, so the test waits for it to be exposed and
    // activates it before checking hasFocus.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    QApplication::setActiveWindow(&janela);
    // Another box takes the focus first, so finding the code box focused afterwards proves the
    // failed check moved the focus there.
    outro->setFocus();
    codigo->setText(QStringLiteral("XX"));
    // "XX" is not a product, so the check fails, empties the code box and refocuses it.
    EXPECT_FALSE(ValidaCampoExit(codigo, descricao, QStringLiteral("CAD0030"), QStringLiteral("NOME"), {QStringLiteral("PRODUTO")},
                                 {codigo->text()}, {tpString}));
    EXPECT_EQ(codigo->text(), QString());
    EXPECT_TRUE(codigo->hasFocus());
    codigo->setText(QStringLiteral("A1"));
    // A valid code fills the description box with the product's NOME.
    EXPECT_TRUE(ValidaCampoExit(codigo, descricao, QStringLiteral("CAD0030"), QStringLiteral("NOME"), {QStringLiteral("PRODUTO")},
                                {codigo->text()}, {tpString}));
    EXPECT_EQ(descricao->text(), QStringLiteral("Ativo"));
}

// ---- Standard data modules ------------------------------------------------

class DMUnidade : public TDMPADRAO002 {
public:
    // Master on CAD0002 selected by the PARCODIGO parameter and detail on CAD0003 selected by
    // :CODIGO; table, module, key field and log description are set before Criar, which runs last
    // once fields and links exist.
    DMUnidade() {
        cdsTABM1.setCommandText(QStringLiteral("SELECT CODIGO, NOME FROM CAD0002 WHERE CODIGO = :PARCODIGO"));
        cdsTABM1.addField(FieldDef::text("CODIGO", 10).asKey().withLabel(QStringLiteral("Código")));
        cdsTABM1.addField(FieldDef::text("NOME", 50));
        cdsTABD1.setCommandText(QStringLiteral("SELECT CODIGO, NOME FROM CAD0003 WHERE CODIGO = :CODIGO"));
        cdsTABD1.addField(FieldDef::text("CODIGO", 10).asKey());
        cdsTABD1.addField(FieldDef::text("NOME", 50));
        // The detail's CODIGO parameter follows the master's CODIGO field.
        LigarDetalhe({{QStringLiteral("CODIGO"), QStringLiteral("CODIGO")}});
        FsNomeTabela = QStringLiteral("CAD0002");
        FsModulo = QStringLiteral("CAD0002");
        FsCampoChave = QStringLiteral("CODIGO");
        FsDescricaoLog = QStringLiteral("Unidade");
        // An empty parameter so the master starts with no rows.
        cdsTABM1.setParam(QStringLiteral("PARCODIGO"), QString());
        Criar();
    }
};

TEST_F(Telas, DataModuleLogaAntesDeAplicarEPesquisaRapida) {
    executarSQL(QStringLiteral("INSERT INTO CAD0002 (CODIGO, NOME) VALUES ('UN', 'Unidade')"));
    DMUnidade dm;
    // An unknown code shows the message and leaves the master empty.
    dm.PesquisaRapida(QStringLiteral("XX"));
    EXPECT_EQ(dlg().textos(), QStringList{QStringLiteral("Código não cadastrado")});
    EXPECT_TRUE(dm.cdsTABM1.isEmpty());

    // A detail row needs a master record: one message, insertion abandoned.
    dlg().limpar();
    // Appending a detail row with no master record shows one message and abandons the insertion by
    // throwing AbortSilencioso.
    EXPECT_THROW(dm.cdsTABD1.append(), AbortSilencioso);
    EXPECT_EQ(dlg().textos(), QStringList{QStringLiteral("Registro mestre não informado.")});

    // A save the database refuses (duplicate key) still leaves its "I" row.
    dlg().limpar();
    // "UN" already exists, so the database refuses this insertion.
    dm.cdsTABM1.append();
    dm.cdsTABM1.setValue(QStringLiteral("CODIGO"), QStringLiteral("UN"));
    dm.cdsTABM1.post();
    // The "I" log row is there although the insert failed, which shows the log is written before
    // the change is applied.
    EXPECT_EQ(um(QStringLiteral("SELECT COUNT(*) FROM SIS0005 WHERE OPERACAO = 'I' AND VALORCHAVE = 'UN'")).toInt(), 1);
    // The table still holds only the original row.
    EXPECT_EQ(um(QStringLiteral("SELECT COUNT(*) FROM CAD0002")).toInt(), 1);
    EXPECT_FALSE(dlg().textos().isEmpty());

    // Edit and delete are logged as "A" and "E" and written.
    dm.PesquisaRapida(QStringLiteral("UN"));
    dm.cdsTABM1.edit();
    dm.cdsTABM1.setValue(QStringLiteral("NOME"), QStringLiteral("Peça"));
    dm.cdsTABM1.post();
    EXPECT_EQ(um(QStringLiteral("SELECT NOME FROM CAD0002 WHERE CODIGO = 'UN'")).toString(), QStringLiteral("Peça"));
    dm.cdsTABM1.deleteRecord();
    EXPECT_EQ(um(QStringLiteral("SELECT COUNT(*) FROM CAD0002")).toInt(), 0);
    // Concatenating OPERACAO in ROWID order gives the logged operations in the order they
    // happened: insert, edit, delete.
    EXPECT_EQ(um(QStringLiteral("SELECT GROUP_CONCAT(OPERACAO, '') FROM (SELECT OPERACAO FROM SIS0005 ORDER BY ROWID)")).toString(),
              QStringLiteral("IAE"));
}

TEST_F(Telas, ExclusaoRecusadaPeloBancoNaoVaiAoLog) {
    executarSQL(QStringLiteral("INSERT INTO CAD0002 (CODIGO, NOME) VALUES ('UN', 'Unidade')"));
    // The trigger makes every delete on CAD0002 fail with an error.
    executarSQL(QStringLiteral("CREATE TRIGGER TRG_PROIBE BEFORE DELETE ON CAD0002 BEGIN SELECT RAISE(ABORT, 'proibido'); END"));
    DMUnidade dm;
    dm.PesquisaRapida(QStringLiteral("UN"));
    // Queues an Ok answer so a question asked during the delete is accepted and the delete goes on
    // to the database.
    dlg().responder(BotaoOk);
    dm.cdsTABM1.deleteRecord();
    EXPECT_FALSE(dlg().textos().isEmpty());  // the refusal was told
    EXPECT_EQ(um(QStringLiteral("SELECT COUNT(*) FROM CAD0002")).toInt(), 1);
    // A refused delete leaves nothing in the log, unlike the refused insert above, which logged
    // its row before applying.
    EXPECT_EQ(um(QStringLiteral("SELECT COUNT(*) FROM SIS0005")).toInt(), 0);
}

// ---- Standard record screen -----------------------------------------------

class TelaUnidade : public TfrmPadrao001 {
public:
    // The object name is the key the layout is saved under when the window closes; it appears as
    // both FORM and ACAO in SIS0021.
    TelaUnidade() {
        setObjectName(QStringLiteral("frmUnidade"));
        edtNome = new DBEdit(&dm.cdsTABM1, QStringLiteral("NOME"), pnlCorpo);
        // The "_ds1" suffix binds the edit to the first record set handed to CarregaDataSource;
        // the next line of the test fixture adds it to the body layout.
        edtNome->setObjectName(QStringLiteral("edtNome_ds1"));
        layoutCorpo->addWidget(edtNome);
        CarregaDataSource({&dm.cdsTABM1});
        // Inicializar runs after the data sources are loaded so it sees the bound edits.
        Inicializar();
    }
    // As a member, dm is built before the constructor body runs, so the body can bind widgets to
    // its record set.
    DMUnidade dm;
    // Owned by pnlCorpo through the Qt parent, not by this class.
    DBEdit* edtNome;
};

TEST_F(Telas, CarregaLabelDaOsNomesDosCamposEAsCores) {
    TelaUnidade t;
    // The display label changed after the screen was built, to show that CarregaLabel reads the
    // field's current label.
    t.dm.cdsTABM1.field(QStringLiteral("NOME")).setDisplayLabel(QStringLiteral("Descrição"));
    t.dm.cdsTABM1.field(QStringLiteral("CODIGO")).setUserReadOnly(true);
    auto* codigo = new DBEdit(&t.dm.cdsTABM1, QStringLiteral("CODIGO"), t.pnlCorpo);
    auto* lblNome = new QLabel(QStringLiteral("Label1"), t.pnlCorpo);
    auto* lblCodigo = new QLabel(QStringLiteral("Label2"), t.pnlCorpo);
    // Labels are matched to fields through their buddy edit, not by their own names.
    lblNome->setBuddy(t.edtNome);
    lblCodigo->setBuddy(codigo);
    // Each label takes its buddy field's display label; a read-only field gets the read-only
    // colour in its style sheet and an editable one the on-focus colour.
    t.CarregaLabel();
    EXPECT_EQ(lblNome->text(), QStringLiteral("Descrição"));
    EXPECT_EQ(lblCodigo->text(), QStringLiteral("Código"));
    EXPECT_TRUE(codigo->styleSheet().contains(CorCampoReadOnly().name()));
    EXPECT_TRUE(t.edtNome->styleSheet().contains(CorCampoOnFocus().name()));
}

TEST_F(Telas, TeclasDaTelaPadraoEPerguntas) {
    auto* tela = new TelaUnidade;
    tela->show();
    RecordSet& rs = tela->dm.cdsTABM1;
    // Browsing an empty set: F8, Esc and F6 do nothing.
    for (Qt::Key k : {Qt::Key_F8, Qt::Key_Escape, Qt::Key_F6}) QTest::keyClick(tela->mePesquisa, k);
    EXPECT_EQ(rs.state(), RecordState::Browse);
    EXPECT_TRUE(dlg().textos().isEmpty());

    // F5 starts an insertion.
    QTest::keyClick(tela->mePesquisa, Qt::Key_F5);
    EXPECT_EQ(rs.state(), RecordState::Insert);
    rs.setValue(QStringLiteral("CODIGO"), QStringLiteral("CX"));
    // Esc asks; No keeps the record in editing.
    dlg().responder(BotaoNao);
    QTest::keyClick(tela->edtNome, Qt::Key_Escape);
    EXPECT_EQ(dlg().textos(), QStringList{QStringLiteral("Tem certeza que deseja cancelar?")});
    EXPECT_EQ(rs.state(), RecordState::Insert);
    // F8 saves: the set returns to browsing and the row reaches the database.
    QTest::keyClick(tela->edtNome, Qt::Key_F8);
    EXPECT_EQ(rs.state(), RecordState::Browse);
    EXPECT_EQ(um(QStringLiteral("SELECT COUNT(*) FROM CAD0002 WHERE CODIGO = 'CX'")).toInt(), 1);

    // Closing with an unsaved insertion and answering No leaves no trace.
    QTest::keyClick(tela->mePesquisa, Qt::Key_F5);
    rs.setValue(QStringLiteral("CODIGO"), QStringLiteral("ZZ"));
    dlg().limpar();
    // The No answers the save question asked on closing, so the unsaved insertion is discarded.
    dlg().responder(BotaoNao);
    EXPECT_TRUE(tela->close());
    EXPECT_EQ(dlg().textos(), QStringList{QStringLiteral("Deseja salvar as alterações?")});
    EXPECT_EQ(um(QStringLiteral("SELECT COUNT(*) FROM CAD0002 WHERE CODIGO = 'ZZ'")).toInt(), 0);
    // A discarded insertion writes neither the row nor a log entry.
    EXPECT_EQ(um(QStringLiteral("SELECT COUNT(*) FROM SIS0005 WHERE VALORCHAVE = 'ZZ'")).toInt(), 0);
    // The window's layout was saved on closing.
    EXPECT_EQ(um(QStringLiteral("SELECT COUNT(*) FROM SIS0021 WHERE FORM = 'frmUnidade' AND ACAO = 'frmUnidade'")).toInt(), 1);
}

// ---- Screen helpers -------------------------------------------------------

TEST_F(Telas, LayoutDaJanelaDataSourceERodape) {
    {
        // A window of 800 by 600 is saved under its object name.
        QWidget janela;
        janela.setObjectName(QStringLiteral("frmLayout"));
        janela.resize(800, 600);
        GravaConfiguracaoForm(&janela);
    }
    {
        QWidget janela;
        janela.setObjectName(QStringLiteral("frmLayout"));
        janela.resize(300, 200);
        // A new window with the same name gets the saved size back once it is shown, replacing its
        // own 300 by 200.
        CarregaConfiguracaoForm(&janela);
        janela.show();
        EXPECT_EQ(janela.size(), QSize(800, 600));
        janela.showMaximized();
        // Saving a maximized window stores width and height as 0, as the data module read-back
        // below shows.
        GravaConfiguracaoForm(&janela);
    }
    TDMConfigForm dm;
    // Opens the saved layout by form and action, both the window name here.
    dm.AbreTabela(QStringLiteral("frmLayout"), QStringLiteral("frmLayout"));
    EXPECT_EQ(dm.Largura(), 0);
    EXPECT_EQ(dm.Altura(), 0);

    // A "_ds" name without a number stops the binding with the message.
    RecordSet rs;
    rs.addField(FieldDef::decimal("VALOR").withFormat(QStringLiteral("0.00")));
    // A sum aggregate over VALOR, so the set has an aggregate for the footer to use.
    rs.addField(FieldDef::sum("agrVALOR", QStringLiteral("VALOR")));
    rs.createDataSet();
    QWidget form;
    form.setObjectName(QStringLiteral("frmTeste"));
    auto* grid = new DataGrid(&rs, &form);
    grid->setObjectName(QStringLiteral("grid_ds1"));
    auto* semNumero = new QLineEdit(&form);
    // A "_ds" name with no number after it cannot be bound to any record set.
    semNumero->setObjectName(QStringLiteral("edt_ds"));
    EXPECT_FALSE(CarregaDataSourceForm(&form, {&rs}));
    // The message names both the widget and its form.
    EXPECT_EQ(dlg().textos(), QStringList{QStringLiteral("Erro ao carregar o data source: edt_ds do form: frmTeste")});
    // Deleting the widget removes it from the form's children, so the second binding finds only
    // valid names and succeeds.
    delete semNumero;
    EXPECT_TRUE(CarregaDataSourceForm(&form, {&rs}));

    // Footers: 0 on an empty set, the aggregate otherwise.
    grid->model()->setColumns({QStringLiteral("VALOR")});
    // The first grid column gets a sum footer.
    grid->model()->setFooter(0, FooterKind::Sum);
    CalculaFooter(grid);
    // With no rows the footer shows 0.
    EXPECT_EQ(grid->footerText(0), QStringLiteral("0"));
    for (double v : {1.5, 2.25}) {
        rs.append();
        rs.setValue(QStringLiteral("VALOR"), v);
        rs.post();
    }
    CalculaFooter(grid);
    // 1.5 plus 2.25 is 3.75, shown under "0.00" with the comma from the fixture's formatter.
    EXPECT_EQ(grid->footerText(0), QStringLiteral("3,75"));
}

// ---- General search window ------------------------------------------------

class Pesquisa : public Telas {
protected:
    // Six customers: one without CLIENTE and one inactive, which the customer search leaves out,
    // leaving four; two share a birth date and two names begin with "ana" in different case.
    void SetUp() override {
        Telas::SetUp();
        executarSQL(QStringLiteral(
            "INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, NOMEFANTASIA, DTNASCFUND, ATIVO) VALUES "
            "(1, 10, 'Bruno Lima', 'BL', '1980-05-02 00:00:00', 'S'), (2, 20, 'ana souza', 'AS', '1990-01-15 00:00:00', 'S'),"
            "(3, 30, 'Carla Dias', 'CD', '1990-01-15 00:00:00', 'S'), (4, 40, 'Ana Maria', 'AM', NULL, 'S'),"
            "(5, NULL, 'Sem codigo', 'X', NULL, 'S'), (6, 60, 'Inativa', 'I', NULL, 'N')"));
    }
    // Builds the search window from the configuration, applies it and shows it; the caller owns
    // the window.
    std::unique_ptr<TfrmPesquisaGeral> janela(const TConfigPesquisa& c) {
        auto j = std::make_unique<TfrmPesquisaGeral>(nullptr, c.sForm, c.sAcao, c.bMudarCampoPesquisa);
        j->Configurar(c);
        j->show();
        return j;
    }
    // Current row's field as text.
    static QString atual(TfrmPesquisaGeral& j, const char* campo) { return j.cdsPesquisa.value(QString::fromLatin1(campo)).toString(); }
};

TEST_F(Pesquisa, DigitarF3EOrdenarPeloTitulo) {
    auto j = janela(ConfigPesquisaCliente(QStringLiteral("frmX"), QStringLiteral("CLI"), QString(), QStringLiteral("CODIGO"), QString()));
    // Only rows with a CLIENTE that are active are listed.
    EXPECT_EQ(j->cdsPesquisa.recordCount(), 4);  // with CLIENTE, active
    // Before any title click the group title carries no column name.
    EXPECT_EQ(j->gbPesquisa->title(), QStringLiteral("Pesquisa por "));
    EXPECT_EQ(j->FsPesquisa, QStringLiteral("CLIENTE"));  // the first visible column

    // Clicking "Nome" three times: ascending, descending, ascending.
    const int nome = j->colunaDe(QStringLiteral("NOME"));
    // Descending puts the name starting with C first rather than the lower-case "ana" one, so the
    // ordering ignores case.
    const char* esperado[] = {"Ana Maria", "Carla Dias", "Ana Maria"};
    for (const char* e : esperado) {
        j->ClicarTitulo(nome, false);
        j->cdsPesquisa.first();
        EXPECT_EQ(atual(*j, "NOME"), QString::fromLatin1(e));
    }
    // After a title click the group title names the column by its label.
    EXPECT_EQ(j->gbPesquisa->title(), QStringLiteral("Pesquisa por Nome / Razão Social"));

    // Typing locates (case ignored); F3 filters by "contains".
    QTest::keyClicks(j->edtPesquisa, QStringLiteral("CAR"));
    EXPECT_EQ(atual(*j, "NOME"), QStringLiteral("Carla Dias"));
    j->edtPesquisa->setText(QStringLiteral("ANA"));
    // F3 keeps the rows containing the text, case ignored, so two names with "ana" remain.
    QTest::keyClick(j->edtPesquisa, Qt::Key_F3);
    EXPECT_EQ(j->cdsPesquisa.recordCount(), 2);
    j->edtPesquisa->clear();
    // F3 with an empty box brings all rows back.
    QTest::keyClick(j->edtPesquisa, Qt::Key_F3);
    EXPECT_EQ(j->cdsPesquisa.recordCount(), 4);

    // A number column refuses letters with the message.
    j->ClicarTitulo(j->colunaDe(QStringLiteral("CLIENTE")), false);
    dlg().limpar();
    j->edtPesquisa->setText(QStringLiteral("x"));
    // Letters typed for a number column show the message.
    EXPECT_EQ(dlg().textos(), QStringList{QStringLiteral("Valor de pesquisa inválido.")});

    // Ctrl adds columns to the order: DTNASCFUND then NOME.
    j->ClicarTitulo(j->colunaDe(QStringLiteral("DTNASCFUND")), false);
    // A date column swaps the text box for the date box.
    EXPECT_TRUE(j->dtPesquisa->isVisibleTo(j.get()));
    EXPECT_FALSE(j->edtPesquisa->isVisibleTo(j.get()));
    // A click with Ctrl adds the column to the order instead of replacing it.
    j->ClicarTitulo(nome, true);
    EXPECT_EQ(j->RetornaCamposOrdenar(), QStringLiteral("DTNASCFUND;NOME"));
    // F3 on the date box: the rows of that day; without a date, all again.
    j->dtPesquisa->setDate(QDate(1990, 1, 15));
    QTest::keyClick(j->dtPesquisa, Qt::Key_F3);
    EXPECT_EQ(j->cdsPesquisa.recordCount(), 2);
    j->cdsPesquisa.first();
    EXPECT_EQ(atual(*j, "NOME"), QStringLiteral("ana souza"));
    // The minimum date stands for "no date", so F3 removes the filter.
    j->dtPesquisa->setDate(j->dtPesquisa->minimumDate());
    QTest::keyClick(j->dtPesquisa, Qt::Key_F3);
    EXPECT_EQ(j->cdsPesquisa.recordCount(), 4);
}

// Names from the company are stored with XML escapes: the grid shows them
// decoded, typing "&" finds the row, F3 filters by what is shown, and the
// stored value stays as it came.
TEST_F(Pesquisa, NomesComEscapesAparecemDecodificados) {
    // The stored name and fantasy name carry XML escapes for "&" and quotes.
    executarSQL(QStringLiteral("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, NOMEFANTASIA, ATIVO) VALUES "
                               "(7, 70, 'Boutique Guimarães &amp; Filhos Ltda', 'B &quot;G&quot;', 'S')"));
    auto j = janela(ConfigPesquisaCliente(QStringLiteral("frmX"), QStringLiteral("CLI"), QString(), QStringLiteral("CODIGO"), QString()));
    const int nome = j->colunaDe(QStringLiteral("NOME"));
    j->ClicarTitulo(nome, false);
    // Typing a decoded "&" locates the row, so locating compares against the decoded text.
    j->edtPesquisa->setText(QStringLiteral("boutique guimarães & f"));
    EXPECT_EQ(atual(*j, "NOME"), QStringLiteral("Boutique Guimarães &amp; Filhos Ltda")) << "stored value unchanged";
    // recNo counts from 1 and model rows from 0.
    const QModelIndex i = j->grid->model()->index(j->cdsPesquisa.recNo() - 1, nome);
    EXPECT_EQ(j->grid->model()->data(i, Qt::DisplayRole).toString(), QStringLiteral("Boutique Guimarães & Filhos Ltda"));
    j->edtPesquisa->setText(QStringLiteral("& FILHOS"));
    QTest::keyClick(j->edtPesquisa, Qt::Key_F3);
    EXPECT_EQ(j->cdsPesquisa.recordCount(), 1);
    // The filter works on the decoded text, in which "amp;" does not occur.
    j->edtPesquisa->setText(QStringLiteral("amp;"));
    QTest::keyClick(j->edtPesquisa, Qt::Key_F3);
    EXPECT_EQ(j->cdsPesquisa.recordCount(), 0) << "the escape itself is not part of what is shown";
}

TEST_F(Pesquisa, TextoInicialConfirmarEMultiSelecao) {
    // Letters pick the first text column and locate in it.
    auto j = janela(ConfigPesquisaCliente(QStringLiteral("frmX"), QStringLiteral("A"), QString(), QStringLiteral("CODIGO"), QStringLiteral("ana m")));
    EXPECT_EQ(j->FsPesquisa, QStringLiteral("NOME"));
    EXPECT_EQ(atual(*j, "NOME"), QStringLiteral("Ana Maria"));
    // F8 confirms; the return value is the current row's CODIGO.
    QTest::keyClick(j->edtPesquisa, Qt::Key_F8);
    EXPECT_EQ(j->result(), QDialog::Accepted);
    EXPECT_EQ(j->FvValorRetorno.toLongLong(), 4);

    // Digits and no decimal column: the first column stays.
    auto d = janela(ConfigPesquisaCliente(QStringLiteral("frmX"), QStringLiteral("B"), QString(), QStringLiteral("CODIGO"), QStringLiteral("30")));
    EXPECT_EQ(d->FsPesquisa, QStringLiteral("CLIENTE"));
    EXPECT_EQ(atual(*d, "NOME"), QStringLiteral("Carla Dias"));

    // Multi-select with nothing ticked stays open with the message.
    TConfigPesquisa c = ConfigPesquisaCliente(QStringLiteral("frmX"), QStringLiteral("C"), QString(), QStringLiteral("A.CODIGO"), QString());
    c.FbCheckBoxSelect = true;
    auto m = janela(c);
    // With nothing ticked, Confirmar shows the message and keeps the window open.
    m->Confirmar();
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(dlg().textos(), QStringList{QStringLiteral("Nenhum ítem selecionado.")});
    // Ticks are set in reverse row order; the values below follow row order, codes 1 then 4, not
    // the order of ticking.
    m->grid->model()->setTicked(3, true);
    m->grid->model()->setTicked(0, true);
    m->Confirmar();
    EXPECT_FALSE(m->isVisible());
    ASSERT_EQ(m->FvValoresChecked.size(), 2);
    EXPECT_EQ(m->FvValoresChecked[0].toLongLong(), 1);
    EXPECT_EQ(m->FvValoresChecked[1].toLongLong(), 4);

    // The search functions: Esc gives 0, OK the value of the return field.
    definirExibidorPesquisa([](TfrmPesquisaGeral& w) {
        w.show();
        QTest::keyClick(w.edtPesquisa, Qt::Key_Escape);
        return w.result();
    });
    // A cancelled search returns 0.
    EXPECT_EQ(PesquisaCliente(QStringLiteral("frmX"), QStringLiteral("D")), 0);
    definirExibidorPesquisa([](TfrmPesquisaGeral& w) {
        w.show();
        QTest::keyClicks(w.edtPesquisa, QStringLiteral("20"));
        // Typing "20" locates CLIENTE 20 and Return accepts, so the call returns that row's
        // CLIENTE.
        QTest::keyClick(w.edtPesquisa, Qt::Key_Return);
        return w.result();
    });
    EXPECT_EQ(PesquisaCliente(QStringLiteral("frmX"), QStringLiteral("D"), QString(), QStringLiteral("CLIENTE")), 20);
    // Puts back the default display for later tests.
    definirExibidorPesquisa(nullptr);
}

// Ticks belong to the rows: a title click or an F3 filter keeps them, and the
// result carries every field of each ticked row.
TEST_F(Pesquisa, MarcasSeguemAsLinhasEVoltamComTodasAsColunas) {
    TConfigPesquisa c = ConfigPesquisaCliente(QStringLiteral("frmX"), QStringLiteral("V"), QString(), QStringLiteral("A.CODIGO"), QString());
    c.FbCheckBoxSelect = true;
    auto j = janela(c);
    RecordSetModel* m = j->grid->model();
    QTableView* v = j->grid->view();
    // CODIGO, the first column, is hidden: the boxes are in the first column shown.
    EXPECT_TRUE(v->isColumnHidden(0));
    EXPECT_EQ(m->tickColumn(), j->colunaDe(QStringLiteral("CLIENTE")));
    EXPECT_TRUE(m->flags(m->index(0, m->tickColumn())) & Qt::ItemIsUserCheckable);

    // Rows by CLIENTE: Bruno Lima, ana souza, Carla Dias, Ana Maria. Space ticks the current row.
    v->setCurrentIndex(m->index(0, m->tickColumn()));
    QTest::keyClick(v, Qt::Key_Space);
    m->setTicked(2, true);
    j->ClicarTitulo(j->colunaDe(QStringLiteral("NOME")), false);
    j->edtPesquisa->setText(QStringLiteral("ana"));
    QTest::keyClick(j->edtPesquisa, Qt::Key_F3);
    // The filter hides both ticked rows; their ticks are kept.
    ASSERT_EQ(j->cdsPesquisa.recordCount(), 2);  // the two ticked rows are hidden now
    m->setTicked(0, true);                       // Ana Maria
    // Enter in the grid confirms, as anywhere in the window.
    QTest::keyClick(v, Qt::Key_Return);
    EXPECT_EQ(j->result(), QDialog::Accepted);
    // The three ticked rows are returned in NOME order, hidden ones included, and not in the order
    // they were ticked.
    EXPECT_EQ(j->FvValoresChecked, (QVariantList{4, 1, 3}));  // in the order by NOME
    ASSERT_EQ(j->FvLinhasChecked.size(), 3);
    // Each returned row carries every field, not only the return field.
    EXPECT_EQ(j->FvLinhasChecked[1].value(QStringLiteral("NOME")).toString(), QStringLiteral("Bruno Lima"));
    EXPECT_EQ(j->FvLinhasChecked[1].value(QStringLiteral("CLIENTE")).toLongLong(), 10);
    EXPECT_EQ(j->FvLinhasChecked[2].value(QStringLiteral("NOMEFANTASIA")).toString(), QStringLiteral("CD"));

    // The search function hands the rows over; cancelled, nothing.
    definirExibidorPesquisa([](TfrmPesquisaGeral& w) {
        w.show();
        w.grid->model()->setTicked(1, true);
        QTest::keyClick(w.edtPesquisa, Qt::Key_F8);
        return w.result();
    });
    // With the flag off in the configuration, the function still returns the row ticked in its
    // window.
    c.FbCheckBoxSelect = false;
    const QList<QVariantMap> linhas = PesquisaVarios(c);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas[0].value(QStringLiteral("NOME")).toString(), QStringLiteral("ana souza"));
    definirExibidorPesquisa([](TfrmPesquisaGeral& w) {
        w.show();
        w.grid->model()->setTicked(1, true);
        QTest::keyClick(w.edtPesquisa, Qt::Key_Escape);
        return w.result();
    });
    // Escape returns no rows even with one ticked.
    EXPECT_TRUE(PesquisaVarios(c).isEmpty());
    definirExibidorPesquisa(nullptr);
}

// Many customers: typing finds the first row, in the order shown, whose name
// begins with the text (case ignored), whichever way the list is ordered or
// filtered, with ties, accents and stored escapes.
TEST_F(Pesquisa, DigitarNumaListaGrandeAchaAPrimeiraLinhaDaOrdem) {
    // Names mixing case, accents, a stored "&amp;" escape and near-duplicates, so locating must
    // choose among ties.
    static const char* const nomes[] = {"Ana", "ana", "ÁNA", "Ána Maria", "anã", "Bruno", "bruno", "Élio", "elio",
                                        "Ótica &amp; Cia", "Otica e Cia", "Zé", "zeca", "José", "JOSE"};
    {
        // One transaction around the 400 inserts, committed at the end.
        Transacao t;
        // Since 7 and 15 share no factor, (i * 7) % 15 runs through all fifteen names every
        // fifteen rows, e.g. rows 0, 1 and 2 get names 0, 7 and 14, and the suffix i % 9 makes
        // ties that differ only after the name.
        for (int i = 0; i < 400; ++i)
            executarSQL(QStringLiteral("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, NOMEFANTASIA, ATIVO) VALUES (?, ?, ?, ?, 'S')"),
                        {100 + i, 100 + i, QString::fromUtf8(nomes[(i * 7) % 15]) + QStringLiteral(" %1").arg(i % 9),
                         QStringLiteral("F%1").arg(i % 5)});
        t.commit();
    }
    auto j = janela(ConfigPesquisaCliente(QStringLiteral("frmX"), QStringLiteral("G"), QString(), QStringLiteral("CODIGO"), QString()));
    const int nome = j->colunaDe(QStringLiteral("NOME"));
    RecordSet& rs = j->cdsPesquisa;
    // Oracle for locating: scans rows in the order shown and returns the first, counted from 1,
    // whose stored name starts with the text, case ignored but accents kept apart by Qt's
    // comparison; 0 when none.
    auto primeira = [&](const QString& texto) {
        // The first row shown whose name, or its stored escaped form, begins with the text.
        const QString escapado = QString(texto).replace(QLatin1String("&"), QLatin1String("&amp;"));
        // The decoded text is tried before its escaped form, so a decoded match earlier in the
        // order wins.
        for (const QString& t : {texto, escapado})
            for (int r = 0; r < rs.recordCount(); ++r)
                if (rs.valueAt(r, nome).toString().startsWith(t, Qt::CaseInsensitive)) return r + 1;
        return 0;
    };
    const QStringList textos = {"a", "ANA", "ána", "ÁNA M", "anã", "b", "BRUNO 3", "é", "E", "ótica &", "otica",
                                "z", "jos", "JOSÉ", "josé 4"};
    auto conferir = [&](const char* situacao) {
        for (const QString& t : textos) {
            j->edtPesquisa->clear();
            // Each text starts from the first row, which is also where a text with no match must
            // leave the set.
            rs.first();
            // Setting each longer prefix in turn plays the part of typing, each change locating
            // again.
            for (int n = 1; n <= t.size(); ++n) j->edtPesquisa->setText(t.left(n));  // typed one letter at a time
            // A letter that finds nothing leaves the row the text before it found.
            int esperado = 0;
            // Takes the longest prefix of the text that finds a row; a text with no matching
            // prefix expects row 1.
            for (qsizetype n = t.size(); n > 0 && !esperado; --n) esperado = primeira(t.left(n));
            EXPECT_EQ(rs.recNo(), esperado ? esperado : 1) << situacao << " '" << t.toStdString() << "' "
                                                           << rs.value(QStringLiteral("NOME")).toString().toStdString();
        }
    };
    j->ClicarTitulo(nome, false);
    // Lets pending events run after the grid painted before typing.
    QApplication::processEvents();  // the window idles after the grid painted
    conferir("by name");
    // A second click on the same title orders descending.
    j->ClicarTitulo(nome, false);
    conferir("by name descending");
    j->edtPesquisa->setText(QStringLiteral("a"));
    QTest::keyClick(j->edtPesquisa, Qt::Key_F3);
    // The "contains a" filter removes names without an "a", leaving fewer than the 400 rows added.
    ASSERT_LT(rs.recordCount(), 400);
    conferir("filtered");
}

TEST_F(Pesquisa, LayoutSalvoRestauradoEColunasEstreitas) {
    {
        auto j = janela(ConfigPesquisaCliente(QStringLiteral("frmX"), QStringLiteral("L"), QString(), QStringLiteral("CODIGO"), QString()));
        // Size, order column, a moved column and one column width are changed before saving.
        j->resize(700, 500);
        QHeaderView* h = j->grid->view()->horizontalHeader();
        j->ClicarTitulo(j->colunaDe(QStringLiteral("NOME")), false);
        h->moveSection(h->visualIndex(j->colunaDe(QStringLiteral("IE_RG"))), 1);
        h->resizeSection(j->colunaDe(QStringLiteral("NOMEFANTASIA")), 133);
        j->SalvarConfiguracao();
        EXPECT_EQ(dlg().textos(), QStringList{QStringLiteral("Pesquisa configurada com sucesso.")});
    }
    // A saved column that no longer exists is passed over quietly.
    executarSQL(QStringLiteral("INSERT INTO SIS0026 (LOGIN, FORM, ACAO, CAMPO, LARGURA, POSICAO) VALUES ('LOGIN', 'frmX', 'L', 'SUMIU', 50, 0)"));
    dlg().limpar();
    {
        auto j = janela(ConfigPesquisaCliente(QStringLiteral("frmX"), QStringLiteral("L"), QString(), QStringLiteral("CODIGO"), QString()));
        QHeaderView* h = j->grid->view()->horizontalHeader();
        // The restored window takes the saved size, search column and column width.
        EXPECT_EQ(j->size(), QSize(700, 500));
        EXPECT_EQ(j->FsPesquisa, QStringLiteral("NOME"));
        EXPECT_EQ(h->logicalIndex(1), j->colunaDe(QStringLiteral("NOME")));
        EXPECT_EQ(h->sectionSize(j->colunaDe(QStringLiteral("NOMEFANTASIA"))), 133);
        // The restored order by NOME puts the "Ana Maria" row first.
        EXPECT_EQ(j->cdsPesquisa.value(QStringLiteral("NOME")).toString(), QStringLiteral("Ana Maria"));
        // The unknown saved column produces no message.
        EXPECT_TRUE(dlg().textos().isEmpty());
        j->ExcluirConfiguracao();
        EXPECT_EQ(dlg().textos(), QStringList{QStringLiteral("Configuração cancelada com sucesso.")});
        // Deleting the layout removes every saved row for the form, the unknown column's included.
        EXPECT_EQ(um(QStringLiteral("SELECT COUNT(*) FROM SIS0026 WHERE FORM = 'frmX'")).toInt(), 0);
    }

    // Two narrow columns: the last is widened until the visible total is 420.
    executarSQL(QStringLiteral("INSERT INTO CAD0002 (CODIGO, NOME) VALUES ('UN', 'Un')"));
    auto u = janela(ConfigPesquisaUnidade(QStringLiteral("frmX"), QStringLiteral("U"), QString()));
    QTableView* v = u->grid->view();
    // The two columns of the unit search are too narrow, so the last is widened until the visible
    // widths add up to 420.
    EXPECT_EQ(v->columnWidth(0) + v->columnWidth(1), 420);
}

} // namespace
