// Data-aware widgets under the offscreen platform: the grid model's display
// texts, colours, ticks, sort marks and footers; edits going through the
// record set's validation; masked typing; combo, check box, date edit; the
// record navigator.
#include "common/FormatoExibicao.h"
#include "common/Mascara.h"
#include "platform/dataset/RecordSet.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/TextosPadrao.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordNavigator.h"
#include "tests/support/BancoDeTeste.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivaro;

namespace {

// Binds the program's number formatter and mask engine, as the program does at start.
void ligarFormatos() {
    // Installs the number formatter globally, with ',' as the decimal and '.' as the thousands
    // separator in the grid's output, which is why 1234.5 shows as "1.234,50" below.
    definirFormatadorNumero([](double v, const QString& f) { return FormatFloat(f, v, SeparadoresNumero{u',', u'.'}); });
    // Each hook builds a fresh MascaraEdicao from the mask text on every call, so the engine keeps
    // no state between calls; text and cursor are passed by reference where typing or deleting
    // changes them.
    MotorMascara m;
    m.formatar = [](const QString& mascara, const QString& v) { return MascaraEdicao(mascara).formatar(v); };
    m.remover = [](const QString& mascara, const QString& t) { return MascaraEdicao(mascara).removerMascara(t); };
    m.digitar = [](const QString& mascara, QString& t, int& pos, QChar c) { return MascaraEdicao(mascara).digitar(t, pos, c); };
    m.apagar = [](const QString& mascara, QString& t, int pos) { MascaraEdicao(mascara).apagar(t, pos); };
    // The installed engine stays global until TearDown clears it with an empty one.
    definirMotorMascara(m);
}

// Gives each test one record set with six visible fields and one hidden field, holding three
// committed rows: Ana, Bruno and Carla.
class Widgets : public ::testing::Test {
protected:
    void SetUp() override {
        ligarFormatos();
        // The "000000" format pads the code, so 12 shows as "000012" and the Max footer of 45 as
        // "000045".
        rs.addField(FieldDef::integer("CODIGO").withLabel("Código").withFormat("000000"));
        rs.addField(FieldDef::text("NOME", 20).withLabel("Nome"));
        rs.addField(FieldDef::decimal("VALOR").withLabel("Valor").withFormat("###,###,##0.00"));
        rs.addField(FieldDef::date("DATA").withLabel("Data").withFormat("dd/mm/yyyy"));
        rs.addField(FieldDef::text("ATIVO", 1).withLabel("Ativo"));
        // The tests expect the stored "88010001" to show as "88010-001", and an empty value as
        // "_____-___", with the dash kept out of the stored text.
        rs.addField(FieldDef::text("CEP", 8).withMask("00000\\-000;0;_"));
        // Hidden fields are left out of the grid model, so OCULTO is absent from the column list
        // the first test checks.
        rs.addField(FieldDef::text("OCULTO").hidden());
        // Anything but "S" shows as "Não", a null included.
        rs.onGetText("ATIVO", [](Field f, bool) { return f.asString() == QStringLiteral("S") ? QStringLiteral("Sim") : QStringLiteral("Não"); });
        // This check runs for grid cells, bound edits and posts alike: it shows its message
        // through the dialogs that banco records, then aborts, so the value is refused.
        rs.onValidate("VALOR", [](Field f) {
            if (f.asFloat() < 0) {
                MensagemAtencao(QStringLiteral("Valor não pode ser negativo."));
                Abort();
            }
        });
        // Fields must all be added before the data set is created; rows are appended only after.
        rs.createDataSet();
        linha(12, "Ana", 1234.5, QDate(2024, 1, 5), "S", "88010001");
        linha(3, "Bruno", 7, QDate(2023, 12, 31), "N", QVariant());
        // Carla's date is left null, so her DATA cell shows empty and the Count footer on DATA
        // gives 2, not 3.
        linha(45, "Carla", 100, QDate(), "S", QVariant());
        // Merging the change log makes the setup rows count as committed, so a later changeCount
        // of 1 reflects only the test's own edit.
        rs.mergeChangeLog();
        // The tests start on the first row, Ana.
        rs.first();
    }
    // Clears the global formatter and mask engine so one test's hooks never reach the next.
    void TearDown() override {
        definirFormatadorNumero(nullptr);
        definirMotorMascara({});
    }
    // Appends and posts one full row; each setValue goes through the field checks, so every value
    // passed here must be valid, VALOR non-negative.
    void linha(int c, const char* n, double v, QDate d, const char* a, const QVariant& cep) {
        rs.append();
        rs.setValue("CODIGO", c);
        rs.setValue("NOME", n);
        rs.setValue("VALOR", v);
        rs.setValue("DATA", d);
        rs.setValue("ATIVO", a);
        rs.setValue("CEP", cep);
        rs.post();
    }
    // Reads a cell's display text by field name, so tests do not depend on column positions.
    QString celula(RecordSetModel& m, int r, const char* campo) {
        return m.data(m.index(r, m.columnOf(QString::fromLatin1(campo)))).toString();
    }

    // Declared before rs, so by C++ member order it is built first and destroyed last, outliving
    // the record set.
    teste::BancoDeTeste banco{false};
    RecordSet rs{QStringLiteral("cdsTeste")};
};

} // namespace

TEST_F(Widgets, ModeloMostraValoresFormatados) {
    RecordSetModel m(&rs);
    // The hidden OCULTO is the only field not offered as a column.
    EXPECT_EQ(m.columns(), (QStringList{"CODIGO", "NOME", "VALOR", "DATA", "ATIVO", "CEP"}));
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
    EXPECT_EQ(celula(m, 0, "CODIGO"), QStringLiteral("000012"));
    EXPECT_EQ(celula(m, 0, "VALOR"), QStringLiteral("1.234,50"));
    EXPECT_EQ(celula(m, 0, "DATA"), QStringLiteral("05/01/2024"));
    EXPECT_EQ(celula(m, 1, "ATIVO"), QStringLiteral("Não"));
    EXPECT_EQ(celula(m, 0, "CEP"), QStringLiteral("88010-001"));
    EXPECT_EQ(celula(m, 2, "DATA"), QString());
    // The edit role gives the raw value with a decimal comma and no thousands mark or fixed
    // decimals, the text an editor starts from, unlike the display role's "1.234,50".
    EXPECT_EQ(m.data(m.index(0, m.columnOf("VALOR")), Qt::EditRole).toString(), QStringLiteral("1234,5"));
    // Column 2 is VALOR; numeric cells are right-aligned and vertically centred.
    EXPECT_EQ(m.data(m.index(0, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));

    // The model follows the record set.
    rs.last();
    // An unposted edit already shows in the model; cancel brings back the stored 100, and a
    // deletion drops the row from rowCount.
    rs.edit();
    rs.setValue("VALOR", 2);
    EXPECT_EQ(celula(m, 2, "VALOR"), QStringLiteral("2,00"));
    rs.cancel();
    EXPECT_EQ(celula(m, 2, "VALOR"), QStringLiteral("100,00"));
    rs.deleteRecord();
    EXPECT_EQ(m.rowCount(), 2);
}

TEST_F(Widgets, EditarCelulaPassaPelaValidacao) {
    RecordSetModel m(&rs);
    const int valor = m.columnOf("VALOR");
    struct Caso {
        const char* digitado;
        bool aceito;
        QString mostrado;
        QString mensagem;
    };
    // Cases in turn: the field check refuses a negative value, a text that is not a number is
    // refused with a conversion message naming the field's label, a dotted thousands value is
    // parsed, and an empty text is accepted as null.
    const std::vector<Caso> casos = {
        {"-5", false, "7,00", "Valor não pode ser negativo."},
        {"abc", false, "7,00", "'abc' não é um decimal válido para o campo Valor"},
        {"1.000,25", true, "1.000,25", ""},
        {"", true, "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        banco.dialogos().limpar();
        // Cancelling before each case drops the previous case's edit, so every attempt starts from
        // Bruno's stored 7.
        rs.cancel();
        // Row 1 of the model is Bruno; editing it is expected to move the record cursor there,
        // which is record number 2 as recNo counts from one.
        const bool aceito = m.setData(m.index(1, valor), QString::fromUtf8(c.digitado));
        EXPECT_EQ(aceito, c.aceito);
        EXPECT_EQ(celula(m, 1, "VALOR"), c.mostrado);
        EXPECT_EQ(rs.recNo(), 2);
        EXPECT_EQ(banco.dialogos().textos(), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
    }
    // Posting keeps the last case's empty text, so VALOR ends null and it is the only change since
    // the merge in SetUp.
    rs.post();
    EXPECT_TRUE(rs.field("VALOR").isNull());
    EXPECT_EQ(rs.changeCount(), 1);
    // Read-only, calculated or hidden fields are not offered for editing.
    EXPECT_TRUE(m.flags(m.index(0, valor)) & Qt::ItemIsEditable);
    // Making the whole model read-only removes the editable flag from every cell.
    m.setReadOnly(true);
    EXPECT_FALSE(m.flags(m.index(0, valor)) & Qt::ItemIsEditable);
}

TEST_F(Widgets, CoresMarcasDeOrdemMarcacaoERodapes) {
    DataGrid grade(&rs);
    RecordSetModel& m = *grade.model();
    // Odd rows get a grey background; returning nullopt leaves the role invalid, as row 0 shows.
    m.setRowBackground([](int r) -> std::optional<QColor> {
        if (r % 2 == 1) return QColor(Qt::lightGray);
        return std::nullopt;
    });
    // Only Ana's 1234.5 exceeds 1000, so only her VALOR cell turns red.
    m.setCellForeground([&](int r, int c) -> std::optional<QColor> {
        if (c == m.columnOf("VALOR") && rs.valueAt(r, rs.fieldIndex("VALOR")).toDouble() > 1000) return QColor(Qt::red);
        return std::nullopt;
    });
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::BackgroundRole).isValid());
    EXPECT_EQ(m.data(m.index(1, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::lightGray));
    EXPECT_EQ(m.data(m.index(0, 2), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));

    // Three clicks on a title: ascending, descending, ascending; another title starts ascending.
    auto* titulos = grade.view()->horizontalHeader();
    const int nome = m.columnOf("NOME");
    // Clicking the same title toggles the order; a click on another title, column 0 (CODIGO),
    // starts ascending by code: 3 Bruno, 12 Ana, 45 Carla.
    const std::vector<std::pair<int, std::pair<Qt::SortOrder, QStringList>>> cliques = {
        {nome, {Qt::AscendingOrder, {"Ana", "Bruno", "Carla"}}},
        {nome, {Qt::DescendingOrder, {"Carla", "Bruno", "Ana"}}},
        {nome, {Qt::AscendingOrder, {"Ana", "Bruno", "Carla"}}},
        {0, {Qt::AscendingOrder, {"Bruno", "Ana", "Carla"}}},
    };
    for (const auto& [coluna, esperado] : cliques) {
        emit titulos->sectionClicked(coluna);
        EXPECT_EQ(m.sortMark(coluna), esperado.first);
        EXPECT_TRUE(titulos->isSortIndicatorShown());
        EXPECT_EQ(titulos->sortIndicatorSection(), coluna);
        QStringList nomes;
        for (int r = 0; r < m.rowCount(); ++r) nomes << celula(m, r, "NOME");
        EXPECT_EQ(nomes, esperado.second);
    }
    // Once another column is sorted, the previous one loses its sort mark.
    EXPECT_FALSE(m.sortMark(nome).has_value());

    // Ticks belong to the rows: kept across sorting and filtering, listed in
    // the current order, forgotten when their row is gone.
    m.setTickBoxes(true);
    EXPECT_TRUE(m.flags(m.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(m.tickedBookmarks().isEmpty());
    // In the CODIGO ascending order row 1 is Ana and row 2 is Carla; bookmarks let the test follow
    // them as rows move.
    const Bookmark ana = rs.bookmarkAt(1), carla = rs.bookmarkAt(2);
    m.setData(m.index(1, 0), Qt::Checked, Qt::CheckStateRole);  // Ana
    m.setData(m.index(2, 0), Qt::Checked, Qt::CheckStateRole);  // Carla
    // A second click on CODIGO sorts descending, 45 Carla, 12 Ana, 3 Bruno, and the ticked list
    // follows the new row order.
    emit titulos->sectionClicked(0);  // descending: Carla, Ana, Bruno
    EXPECT_EQ(m.tickedBookmarks(), (QList<Bookmark>{carla, ana}));
    EXPECT_EQ(m.data(m.index(rs.rowOf(ana), 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // The row after Ana in that order is Bruno, who was never ticked.
    EXPECT_EQ(m.data(m.index(rs.rowOf(ana) + 1, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // With Ana filtered out only two rows show, yet her tick is still listed; reordering by NOME
    // then lists Ana before Carla.
    rs.setFilter([](RecordSet& r) { return r.value("NOME").toString() != QStringLiteral("Ana"); });
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.tickedBookmarks(), (QList<Bookmark>{carla, ana}));  // a hidden row keeps its tick
    rs.setOrder("NOME");
    EXPECT_EQ(m.tickedBookmarks(), (QList<Bookmark>{ana, carla}));
    rs.clearFilter();
    EXPECT_EQ(m.data(m.index(rs.rowOf(ana), 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Deleting Ana's record forgets her tick; cancelling the updates brings the row back, which
    // the footer sums below rely on.
    rs.gotoBookmark(ana);
    rs.deleteRecord();
    EXPECT_EQ(m.tickedBookmarks(), QList<Bookmark>{carla});
    rs.cancelUpdates();
    m.clearTicks();

    // Footers follow the edits.
    EXPECT_FALSE(grade.footerView()->isVisibleTo(&grade));
    const int valor = m.columnOf("VALOR");
    m.setFooter(valor, FooterKind::Sum);
    m.setFooter(0, FooterKind::Max);
    m.setFooter(m.columnOf("DATA"), FooterKind::Count);
    EXPECT_TRUE(grade.footerView()->isVisibleTo(&grade));
    // The sum is 1234.5 + 7 + 100 = 1341.5, shown with the field's format.
    EXPECT_EQ(grade.footerText(valor), QStringLiteral("1.341,50"));
    EXPECT_EQ(grade.footerText(0), QStringLiteral("000045"));
    EXPECT_EQ(grade.footerText(m.columnOf("DATA")), QStringLiteral("2"));
    // In the NOME order the first row is Ana; her 1234.5 becomes 0.5, so the sum turns into 0.5 +
    // 7 + 100 = 107.5 once the post lands.
    rs.first();
    rs.edit();
    rs.setValue("VALOR", 0.5);
    rs.post();
    EXPECT_EQ(grade.footerText(valor), QStringLiteral("107,50"));
    // A fixed footer text replaces the computed one in the footer view's model.
    m.setFooterText(valor, QStringLiteral("0"));
    EXPECT_EQ(grade.footerView()->model()->index(0, valor).data().toString(), QStringLiteral("0"));
}

TEST_F(Widgets, GradeSegueECaminhaOCursor) {
    DataGrid grade(&rs);
    // The link runs both ways: moving the record set moves the view's current row, and choosing a
    // view row moves the record cursor.
    rs.last();
    EXPECT_EQ(grade.view()->currentIndex().row(), 2);
    grade.view()->setCurrentIndex(grade.model()->index(1, 1));
    EXPECT_EQ(rs.recNo(), 2);
}

TEST_F(Widgets, EdicaoLigadaGravaAoSairERecusaMantemOValor) {
    QWidget janela;
    auto* nome = new DBEdit(&rs, "NOME", &janela);
    auto* valor = new DBNumberEdit(&rs, "VALOR", &janela);
    auto* outro = new QLineEdit(&janela);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    EXPECT_EQ(nome->text(), QStringLiteral("Ana"));
    // The edit's length limit comes from the field's size of 20.
    EXPECT_EQ(nome->maxLength(), 20);
    EXPECT_EQ(valor->text(), QStringLiteral("1.234,50"));

    // Typing puts the record into edit at once, but the field is written only when focus leaves
    // the edit.
    nome->setFocus();
    nome->selectAll();
    QTest::keyClicks(nome, "Ane");
    EXPECT_EQ(rs.state(), RecordState::Edit);  // typing puts the record into edit
    EXPECT_EQ(rs.value("NOME").toString(), QStringLiteral("Ana"));
    outro->setFocus();
    EXPECT_EQ(rs.value("NOME").toString(), QStringLiteral("Ane"));

    valor->setFocus();
    // On focus the number edit switches from the display form to the editable form "1234,5".
    EXPECT_EQ(valor->text(), QStringLiteral("1234,5"));
    valor->selectAll();
    // Leaving with -3 runs the field check: its message shows, the stored value stays 1234.5 and
    // the edit shows the stored value again.
    QTest::keyClicks(valor, "-3");
    outro->setFocus();
    EXPECT_EQ(banco.dialogos().textos(), QStringList{QStringLiteral("Valor não pode ser negativo.")});
    EXPECT_DOUBLE_EQ(rs.value("VALOR").toDouble(), 1234.5);
    EXPECT_EQ(valor->text(), QStringLiteral("1.234,50"));

    // A post takes what an edit still holds; a refusal there abandons the post.
    valor->setFocus();
    valor->selectAll();
    QTest::keyClicks(valor, "-1");
    EXPECT_THROW(rs.post(), AbortSilencioso);
    EXPECT_EQ(rs.state(), RecordState::Edit);
    valor->selectAll();
    QTest::keyClicks(valor, "10");
    rs.post();
    EXPECT_DOUBLE_EQ(rs.value("VALOR").toDouble(), 10.0);

    // Moving to the next record refreshes the bound edit.
    rs.next();
    EXPECT_EQ(nome->text(), QStringLiteral("Bruno"));
}

TEST_F(Widgets, EdicaoComMascaraDigitaPelasPosicoes) {
    QWidget janela;
    auto* cep = new DBEdit(&rs, "CEP", &janela);
    auto* outro = new QLineEdit(&janela);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    EXPECT_EQ(cep->text(), QStringLiteral("88010-001"));
    rs.next();
    // A null masked value shows the mask's blank characters and literal.
    EXPECT_EQ(cep->text(), QStringLiteral("_____-___"));
    cep->setFocus();
    cep->setCursorPosition(0);
    // Typing goes through the mask engine one position at a time, so the letter is dropped and the
    // dash position is passed over.
    QTest::keyClicks(cep, "12a345678");  // the letter is refused, the literal skipped
    EXPECT_EQ(cep->text(), QStringLiteral("12345-678"));
    outro->setFocus();
    // The stored value has no literal, only the eight digits.
    EXPECT_EQ(rs.value("CEP").toString(), QStringLiteral("12345678"));
}

TEST_F(Widgets, ComboCaixaDeMarcarEData) {
    QWidget janela;
    auto* combo = new DBComboBox(&rs, "ATIVO", &janela);
    // Items are "code=text": the code is stored, the text shown.
    combo->setItems({"S=Sim", "N=Não"});
    auto* marca = new DBCheckBox(&rs, "ATIVO", "Ativo", &janela);
    auto* data = new DBDateEdit(&rs, "DATA", &janela);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Sim"));
    EXPECT_TRUE(marca->isChecked());
    EXPECT_EQ(data->date(), QDate(2024, 1, 5));

    // The check box writes "N" when cleared, and the combo bound to the same field follows.
    marca->click();
    EXPECT_EQ(rs.value("ATIVO").toString(), QStringLiteral("N"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Não"));  // every control shows the change
    // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand to
    // make the combo write "S".
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    EXPECT_EQ(rs.value("ATIVO").toString(), QStringLiteral("S"));
    EXPECT_TRUE(marca->isChecked());

    // Carla's null date leaves the date edit null with blank text.
    rs.last();
    EXPECT_TRUE(data->isNull());
    EXPECT_EQ(data->text().trimmed(), QString());
    rs.first();
    data->setFocus();
    // Delete clears the date, and finishing the edit writes a null to the field.
    QTest::keyClick(data, Qt::Key_Delete);
    emit data->editingFinished();
    EXPECT_TRUE(rs.field("DATA").isNull());
}

TEST_F(Widgets, NavegadorHabilitaPeloEstadoEConfirmaExclusao) {
    RecordNavigator nav(&rs);
    // Tooltips come from the standard texts, with the Post button's set to its own text.
    EXPECT_EQ(nav.button(NavButton::First)->toolTip(), textoPadrao(TextoPadrao::PrimeiroRegistro));
    EXPECT_EQ(nav.button(NavButton::Post)->toolTip(), QStringLiteral("Salvar alterações"));
    // On the first record in browse state, First is off, Next is on, Post is off; click returns
    // false for a disabled button and does nothing.
    EXPECT_FALSE(nav.isEnabled(NavButton::First));
    EXPECT_TRUE(nav.isEnabled(NavButton::Next));
    EXPECT_FALSE(nav.isEnabled(NavButton::Post));
    EXPECT_FALSE(nav.click(NavButton::Cancel));  // disabled while browsing

    EXPECT_TRUE(nav.click(NavButton::Last));
    EXPECT_FALSE(nav.isEnabled(NavButton::Next));
    EXPECT_TRUE(nav.click(NavButton::Edit));
    EXPECT_TRUE(nav.isEnabled(NavButton::Post) && nav.isEnabled(NavButton::Cancel));
    // In edit state moving is off even away from the first record, so Prior is disabled.
    EXPECT_FALSE(nav.isEnabled(NavButton::Prior));

    // A check before the action refuses it.
    nav.beforeAction = [](NavButton b) {
        if (b == NavButton::Cancel && !Pergunta(QStringLiteral("Tem certeza que deseja cancelar?"))) Abort();
    };
    // The queued No answers the first confirmation, so that Cancel is refused and the record stays
    // in edit; the test expects the second click to go through.
    banco.dialogos().responder(BotaoNao);
    EXPECT_FALSE(nav.click(NavButton::Cancel));
    EXPECT_EQ(rs.state(), RecordState::Edit);
    EXPECT_TRUE(nav.click(NavButton::Cancel));
    EXPECT_EQ(rs.state(), RecordState::Browse);
    // Clearing the hook keeps it from asking on the Delete clicks below.
    nav.beforeAction = nullptr;

    banco.dialogos().limpar();
    // Delete asks its own confirmation; answering Cancel keeps all three records, answering Ok
    // deletes one.
    banco.dialogos().responder(BotaoCancelar);
    EXPECT_FALSE(nav.click(NavButton::Delete));
    EXPECT_EQ(rs.recordCount(), 3);
    ASSERT_EQ(banco.dialogos().mensagens().size(), 1u);
    EXPECT_EQ(banco.dialogos().mensagens()[0].texto, QStringLiteral("Apagar registo?"));
    banco.dialogos().responder(BotaoOk);
    EXPECT_TRUE(nav.click(NavButton::Delete));
    EXPECT_EQ(rs.recordCount(), 2);

    // Rebinding to an empty record set disables Delete, while Insert still works and leaves that
    // set in insert state.
    RecordSet vazio;
    vazio.addField(FieldDef::integer("X"));
    vazio.createDataSet();
    nav.setRecordSet(&vazio);
    EXPECT_FALSE(nav.isEnabled(NavButton::Delete));
    EXPECT_TRUE(nav.click(NavButton::Insert));
    EXPECT_EQ(vazio.state(), RecordState::Insert);
}

// ---- Grid entry by keys ------------------------------------------------------

namespace {

// A small entry screen over an item list, as the order and customer windows
// build theirs: a product typed or searched (F3 / the cell button) that fills
// its name, a name only code writes, a drop-down type, a quantity that a
// suspended product may not take, a returned-item tick box, and a unit only
// the search sets.
class TelaItens : public ::testing::Test {
protected:
    void TearDown() override {
        definirFormatadorNumero(nullptr);
        definirMotorMascara({});
    }
    void SetUp() override {
        ligarFormatos();
        rs.addField(FieldDef::text("PRODUTO", 10).withLabel("Produto"));
        // User-read-only: the product check writes this field from code, but neither grid nor
        // edits take typing into it.
        rs.addField(FieldDef::text("NOMEPRODUTO", 30).withLabel("Descrição").asUserReadOnly());
        rs.addField(FieldDef::text("TIPO", 1).withLabel("Tipo"));
        rs.addField(FieldDef::decimal("QTDE").withLabel("Qtde"));
        rs.addField(FieldDef::text("DEVOLVEU", 1).withLabel("Devolveu"));
        rs.addField(FieldDef::text("UNIDADE", 5).withLabel("Unidade").asUserReadOnly());
        // A non-null code outside the map is refused with a message; otherwise the name is filled
        // from the map, an empty string for a null code.
        rs.onValidate("PRODUTO", [this](Field f) {
            const QMap<QString, QString> nomes{{"P1", "Camisa"}, {"P2", "Calça"}, {"SUSP", "Suspenso"}};
            if (!f.isNull() && !nomes.contains(f.asString())) {
                MensagemAtencao(QStringLiteral("Produto não cadastrado ou inativo."));
                Abort();
            }
            rs.setValue("NOMEPRODUTO", nomes.value(f.asString()));
        });
        rs.createDataSet();
        // Row 0 holds P1, row 1 the suspended product, which the editable-cell rule below targets.
        for (auto [p, t, q] : {std::tuple{"P1", "T", 1.0}, std::tuple{"SUSP", "C", 0.0}}) {
            rs.append();
            rs.setValue("PRODUTO", p);
            rs.setValue("TIPO", t);
            rs.setValue("QTDE", q);
            rs.setValue("DEVOLVEU", "N");
            rs.setValue("UNIDADE", "UN");
            rs.post();
        }
        rs.first();

        // The grid is a child of janela, which Qt deletes with its window; janela is declared
        // after rs, so it and the grid go before the record set.
        grade = new DataGrid(&rs, &janela);
        RecordSetModel* m = grade->model();
        // Codes are stored, names shown, and a typed letter picks an entry.
        m->setPickListColumn("TIPO", {"T=Telefone", "C=Celular", "F=Fax"});
        m->setCheckBoxColumn("DEVOLVEU");
        // The rule is asked per cell: only the QTDE cell of a SUSP row is refused.
        m->setCellEditable([this, m](int row, int col) {
            return !(col == m->columnOf("QTDE") && rs.valueAt(row, rs.fieldIndex("PRODUTO")).toString() == "SUSP");
        });
        // Rows with an even 1-based number, indexes 1, 3 and on, get grey; the returned-item
        // colour below takes precedence over this one.
        m->setAlternateRowBackground([](int row) -> std::optional<QColor> {
            if ((row + 1) % 2 == 0) return QColor(Qt::lightGray);
            return std::nullopt;
        });
        m->setRowBackground([this](int row) -> std::optional<QColor> {
            if (rs.valueAt(row, rs.fieldIndex("DEVOLVEU")).toString() == "S") return QColor(255, 176, 176);
            return std::nullopt;
        });
        // F3 or the cell button on these two columns calls the handler with the field name;
        // UNIDADE is set only this way.
        grade->setSearchColumn("PRODUTO");
        grade->setSearchColumn("UNIDADE");
        // The handler logs each call, enters edit and sets P1 for a product or CX for a unit, so
        // product choices still pass the product check.
        grade->setSearchHandler([this](const QString& campo) {
            pesquisas << campo;
            rs.edit();
            rs.setValue(campo, campo == "PRODUTO" ? "P1" : "CX");
        });
        QObject::connect(grade, &DataGrid::enterPastEnd, [this] { ++fimDaGrade; });
        janela.resize(900, 300);
        grade->resize(900, 300);
        janela.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
        // The window is made active so focusWidget gives the grid, where the key helpers send
        // their keys.
        QApplication::setActiveWindow(&janela);
        grade->view()->setFocus();
        grade->view()->setCurrentIndex(m->index(0, col("PRODUTO")));
    }

    int col(const char* campo) const { return grade->model()->columnOf(QString::fromLatin1(campo)); }
    QModelIndex atual() const { return grade->view()->currentIndex(); }
    // Keys go where a user's would: to the widget that has the focus.
    void tecla(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    // Sends each character as its own key click, so an editor opened by the first key receives the
    // following ones.
    void digitar(const char* texto) {
        for (const QChar c : QString::fromUtf8(texto)) QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    QString valor(int row, const char* campo) { return rs.valueAt(row, rs.fieldIndex(QString::fromLatin1(campo))).toString(); }

    teste::BancoDeTeste banco{false};
    RecordSet rs{QStringLiteral("cdsItens")};
    QWidget janela;
    // Owned by janela; the pointer is set in SetUp.
    DataGrid* grade = nullptr;
    QStringList pesquisas;
    int fimDaGrade = 0;
};

} // namespace

TEST_F(TelaItens, DigitacaoPorTeclasPulaCelulasSomenteLeitura) {
    RecordSetModel* m = grade->model();
    // Product typed: its name filled; Enter skips the name (read-only for the user).
    digitar("P2");
    // Enter commits the cell and moves right, passing over NOMEPRODUTO because it is
    // user-read-only.
    tecla(Qt::Key_Return);
    EXPECT_EQ(valor(0, "PRODUTO"), "P2");
    EXPECT_EQ(valor(0, "NOMEPRODUTO"), QStringLiteral("Calça"));
    EXPECT_EQ(atual().column(), col("TIPO"));

    // Drop-down: a letter picks the name, the code is stored, the name shown.
    digitar("F");
    tecla(Qt::Key_Return);
    EXPECT_EQ(valor(0, "TIPO"), "F");
    EXPECT_EQ(m->data(m->index(0, col("TIPO"))).toString(), "Fax");
    EXPECT_EQ(atual().column(), col("QTDE"));

    digitar("3");
    tecla(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(rs.valueAt(0, rs.fieldIndex("QTDE")).toDouble(), 3.0);
    EXPECT_EQ(atual().column(), col("DEVOLVEU"));

    // Tick box: Space ticks ("S"), and the row takes its colour over the even-row one.
    tecla(Qt::Key_Space);
    EXPECT_EQ(valor(0, "DEVOLVEU"), "S");
    EXPECT_EQ(m->data(m->index(0, col("DEVOLVEU")), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(m->data(m->index(0, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 176, 176));
    EXPECT_EQ(m->data(m->index(1, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::lightGray));

    // Enter after the last editable cell (UNIDADE is searched, not typed) goes to
    // the next row, which posts the one left.
    tecla(Qt::Key_Return);
    EXPECT_EQ(atual(), m->index(1, col("PRODUTO")));
    EXPECT_EQ(rs.recNo(), 2);
    EXPECT_EQ(rs.state(), RecordState::Browse);
    EXPECT_EQ(banco.dialogos().textos(), QStringList());

    // The suspended product's quantity: skipped by Enter, not typed into.
    tecla(Qt::Key_Return);
    EXPECT_EQ(atual().column(), col("TIPO"));
    tecla(Qt::Key_Return);
    EXPECT_EQ(atual().column(), col("DEVOLVEU"));
    tecla(Qt::Key_Left);
    EXPECT_EQ(atual().column(), col("QTDE"));
    EXPECT_FALSE(m->flags(atual()) & Qt::ItemIsEditable);
    digitar("7");
    EXPECT_DOUBLE_EQ(rs.valueAt(1, rs.fieldIndex("QTDE")).toDouble(), 0.0);
    EXPECT_EQ(rs.state(), RecordState::Browse);

    // Enter on the last cell of the last row: the screen is told.
    tecla(Qt::Key_Right);
    tecla(Qt::Key_Return);
    EXPECT_EQ(fimDaGrade, 1);
}

TEST_F(TelaItens, PesquisaNaCelulaPorF3EPeloBotao) {
    RecordSetModel* m = grade->model();
    // F3 on a column only the search sets.
    grade->view()->setCurrentIndex(m->index(0, col("UNIDADE")));
    EXPECT_FALSE(m->flags(atual()) & Qt::ItemIsEditable);
    tecla(Qt::Key_F3);
    EXPECT_EQ(pesquisas, QStringList{"UNIDADE"});
    EXPECT_EQ(valor(0, "UNIDADE"), "CX");
    // F3 on a column without a search does nothing.
    tecla(Qt::Key_Left);
    tecla(Qt::Key_F3);
    EXPECT_EQ(pesquisas.size(), 1);

    // F3 while typing a product: the search's choice wins over the text typed.
    grade->view()->setCurrentIndex(m->index(0, col("PRODUTO")));
    // F3 while typing discards the typed "ZZ": the search sets P1, the product check fills
    // "Camisa", and no message appears.
    digitar("ZZ");
    tecla(Qt::Key_F3);
    EXPECT_EQ(pesquisas.last(), "PRODUTO");
    EXPECT_EQ(valor(0, "PRODUTO"), "P1");
    EXPECT_EQ(valor(0, "NOMEPRODUTO"), "Camisa");
    EXPECT_TRUE(banco.dialogos().textos().isEmpty());

    // An unknown product typed: refused with its message, the cell stays.
    digitar("ZZ");
    tecla(Qt::Key_Return);
    EXPECT_EQ(banco.dialogos().textos(), QStringList{QStringLiteral("Produto não cadastrado ou inativo.")});
    EXPECT_EQ(valor(0, "PRODUTO"), "P1");
    EXPECT_EQ(atual().column(), col("PRODUTO"));

    // The cell's button, on the current row only.
    const QRect botao = grade->searchButtonRect(atual());
    ASSERT_FALSE(botao.isNull());
    EXPECT_TRUE(grade->searchButtonRect(m->index(1, col("PRODUTO"))).isNull());
    QTest::mouseClick(grade->view()->viewport(), Qt::LeftButton, {}, botao.center());
    EXPECT_EQ(pesquisas.size(), 3);
}

TEST_F(TelaItens, PropriedadesDosCamposSeguemAGradeEOsControles) {
    RecordSetModel* m = grade->model();
    auto* edicao = new DBEdit(&rs, "QTDE", &janela);
    EXPECT_FALSE(edicao->isReadOnly());
    // Label and format changes on the field reach the grid at once: the header reads "Quantidade"
    // and 1 shows as "1,000".
    rs.field("QTDE").setDisplayLabel("Quantidade");
    EXPECT_EQ(m->headerData(col("QTDE"), Qt::Horizontal).toString(), "Quantidade");
    rs.field("QTDE").setDisplayFormat("0.000");
    EXPECT_EQ(m->data(m->index(0, col("QTDE"))).toString(), "1,000");

    // Read-only for the user: neither grid nor edit take typing.
    rs.field("QTDE").setUserReadOnly(true);
    EXPECT_TRUE(edicao->isReadOnly());
    EXPECT_FALSE(m->isCellEditable(0, col("QTDE")));
    EXPECT_FALSE(m->setData(m->index(0, col("QTDE")), "9"));
    rs.field("QTDE").setUserReadOnly(false);
    EXPECT_TRUE(m->isCellEditable(0, col("QTDE")));
    // Column editability is the grid's own switch, apart from the field's read-only state.
    m->setColumnEditable("QTDE", false);
    EXPECT_FALSE(m->isCellEditable(0, col("QTDE")));

    // A field hidden leaves the grid; the other columns keep their widths.
    grade->view()->setColumnWidth(col("UNIDADE"), 77);
    rs.field("TIPO").setVisible(false);
    EXPECT_EQ(col("TIPO"), -1);
    EXPECT_EQ(grade->view()->columnWidth(col("UNIDADE")), 77);
    rs.field("TIPO").setVisible(true);
    EXPECT_GE(col("TIPO"), 0);
}

// Names are received with XML escapes and stored so; a box the user cannot type
// into shows them decoded, while an editable one keeps the stored text, so that
// passing through it writes nothing back.
TEST_F(Widgets, CaixaSomenteLeituraMostraNomeRecebidoDecodificado) {
    RecordSet nomes{QStringLiteral("cdsNomes")};
    nomes.addField(FieldDef::text("NOME", 60));
    nomes.addField(FieldDef::text("NOMEFIXO", 60));
    nomes.createDataSet();
    nomes.append();
    // Both fields store the same escaped text; only NOMEFIXO is made user-read-only.
    nomes.setValue("NOME", "Guimarães &amp; Filhos");
    nomes.setValue("NOMEFIXO", "Guimarães &amp; Filhos");
    nomes.post();
    nomes.mergeChangeLog();
    nomes.field("NOMEFIXO").setUserReadOnly(true);
    QWidget janela;
    auto* editavel = new DBEdit(&nomes, "NOME", &janela);
    auto* fixo = new DBEdit(&nomes, "NOMEFIXO", &janela);
    auto* outro = new QLineEdit(&janela);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    EXPECT_EQ(fixo->text(), QStringLiteral("Guimarães & Filhos"));
    EXPECT_EQ(editavel->text(), QStringLiteral("Guimarães &amp; Filhos"));
    // Entering and leaving the editable box without typing leaves the record in browse state with
    // the stored escaped text.
    editavel->setFocus();
    outro->setFocus();
    EXPECT_EQ(nomes.state(), RecordState::Browse);
    EXPECT_EQ(nomes.value("NOME").toString(), QStringLiteral("Guimarães &amp; Filhos"));
}
