// Record sets: event order, edits and refusals, change log and apply through
// the SQLite provider, nested details, filters, ordering, locate, clone
// cursors and aggregates.
#include "common/AdaptadoresRecordSet.h"
#include "db/ProvedorSQL.h"
#include "db/UBD.h"
#include "platform/Erro.h"
#include "platform/dataset/RecordSet.h"
#include "platform/dataset/TextoExibido.h"
#include "platform/os/Conexao.h"
#include "platform/dialogs/Dialogs.h"
#include "tests/support/BancoDeTeste.h"

#include <QCollator>
#include <QLocale>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <limits>
#include <gtest/gtest.h>

using namespace kivaro;

namespace {

// Records every event of a record set (calculated fields apart) in order.
void gravarEventos(RecordSet& rs, QStringList& log) {
    // ev builds handler factories: each call returns a callback that appends the given name to
    // log; nome points to a string literal, which lasts for the whole program, so the callbacks
    // may keep it, while log is captured by reference and must outlive their use.
    auto ev = [&log](const char* nome) { return [&log, nome](RecordSet&) { log << QString::fromLatin1(nome); }; };
    rs.beforeOpen = ev("beforeOpen");
    rs.afterOpen = ev("afterOpen");
    rs.beforeInsert = ev("beforeInsert");
    rs.afterInsert = ev("afterInsert");
    rs.onNewRecord = ev("onNewRecord");
    rs.beforeEdit = ev("beforeEdit");
    rs.afterEdit = ev("afterEdit");
    rs.beforePost = ev("beforePost");
    rs.afterPost = ev("afterPost");
    rs.beforeCancel = ev("beforeCancel");
    rs.afterCancel = ev("afterCancel");
    rs.beforeDelete = ev("beforeDelete");
    rs.afterDelete = ev("afterDelete");
    rs.beforeScroll = ev("beforeScroll");
    rs.afterScroll = ev("afterScroll");
    rs.beforeRefresh = ev("beforeRefresh");
    rs.afterRefresh = ev("afterRefresh");
    // Only stored fields get validate and change entries, so calcDobro and agrVALOR never appear
    // in the logs the event scenarios expect.
    for (const QString& f : rs.fieldNames()) {
        if (rs.fieldDef(rs.fieldIndex(f)).kind != FieldKind::Stored) continue;
        rs.onValidate(f, [&log](Field c) { log << QStringLiteral("validate:") + c.name(); });
        rs.onChange(f, [&log](Field c) { log << QStringLiteral("change:") + c.name(); });
    }
}

// An in-memory set of people with a calculated and an aggregate field.
void definirPessoas(RecordSet& rs) {
    // CODIGO is the key, NOME holds at most 10 characters, calcDobro is filled by onCalcFields and
    // agrVALOR sums VALOR; every field is added before createDataSet.
    rs.addField(FieldDef::integer("CODIGO").withLabel("Código").asKey());
    rs.addField(FieldDef::text("NOME", 10).withLabel("Nome"));
    rs.addField(FieldDef::decimal("VALOR").withLabel("Valor"));
    rs.addField(FieldDef::decimal("calcDobro").calculated());
    rs.addField(FieldDef::sum("agrVALOR", "VALOR"));
    // A null VALOR leaves calcDobro null, as the row with no value shows; otherwise calcDobro is
    // twice VALOR, so 10 gives 20.
    rs.onCalcFields = [](RecordSet& r) {
        if (!r.field("VALOR").isNull()) r.setValue("calcDobro", r.field("VALOR").asFloat() * 2);
    };
    rs.createDataSet();
}

// Appends one row and posts it, so each row goes through the full insert path, events and
// validations included.
void incluir(RecordSet& rs, const QVariant& codigo, const QVariant& nome, const QVariant& valor) {
    rs.append();
    rs.setValue("CODIGO", codigo);
    rs.setValue("NOME", nome);
    rs.setValue("VALOR", valor);
    rs.post();
}

// Reads a column by row index through valueAt, so the list follows the current order and filter; a
// null value comes out as an empty string.
QStringList coluna(RecordSet& rs, const QString& campo) {
    QStringList out;
    for (int i = 0; i < rs.recordCount(); ++i) out << rs.valueAt(i, rs.fieldIndex(campo)).toString();
    return out;
}

class Pessoas : public ::testing::Test {
protected:
    // Three rows, the third with a null VALOR; mergeChangeLog makes them count as read, so
    // changeCount starts at 0 with the rows Unmodified, and first puts the cursor on CODIGO 1.
    void SetUp() override {
        definirPessoas(rs);
        incluir(rs, 1, "ana", 10.0);
        incluir(rs, 2, "Bruno", 20.5);
        incluir(rs, 3, "Carlos", QVariant());
        rs.mergeChangeLog();
        rs.first();
    }
    // Dialog calls such as MensagemAtencao are recorded in banco.dialogos() instead of being
    // shown, so tests can check their texts.
    teste::BancoDeTeste banco{false};  // scripted dialogs
    RecordSet rs{QStringLiteral("cdsPessoas")};
};

} // namespace

// ---- Event order -------------------------------------------------------------------

struct CenarioEventos {
    // One event scenario: a name for SCOPED_TRACE, the action on the set and the exact list of
    // events it must log.
    const char* nome;
    std::function<void(RecordSet&)> acao;
    QStringList esperado;
};

TEST_F(Pessoas, EventosSeguemAOrdemDaPlataforma) {
    // The scenarios fix these rules: an insert and the cancel of an insert both fire scroll events
    // around the change; edit and cancel do not scroll; moving or appending while editing posts
    // first when a value changed and cancels when none did; a locate that finds nothing fires
    // nothing; a second edit while editing fires nothing new.
    const std::vector<CenarioEventos> cenarios = {
        {"inserir e gravar",
         [](RecordSet& r) { r.insert(); r.setValue("NOME", "novo"); r.post(); },
         {"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll", "validate:NOME", "change:NOME",
          "beforePost", "afterPost"}},
        {"inserir e cancelar",
         [](RecordSet& r) { r.insert(); r.cancel(); },
         {"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll", "beforeCancel", "beforeScroll",
          "afterCancel", "afterScroll"}},
        {"editar e cancelar", [](RecordSet& r) { r.edit(); r.cancel(); },
         {"beforeEdit", "afterEdit", "beforeCancel", "afterCancel"}},
        {"editar e andar grava antes",
         [](RecordSet& r) { r.edit(); r.setValue("VALOR", 5); r.next(); },
         {"beforeEdit", "afterEdit", "validate:VALOR", "change:VALOR", "beforePost", "afterPost", "beforeScroll",
          "afterScroll"}},
        {"editar sem mudar e andar cancela",
         [](RecordSet& r) { r.edit(); r.next(); },
         {"beforeEdit", "afterEdit", "beforeCancel", "afterCancel", "beforeScroll", "afterScroll"}},
        {"excluir", [](RecordSet& r) { r.deleteRecord(); }, {"beforeDelete", "beforeScroll", "afterDelete", "afterScroll"}},
        {"inserir com outro em edição",
         [](RecordSet& r) { r.edit(); r.setValue("NOME", "x"); r.append(); },
         {"beforeEdit", "afterEdit", "validate:NOME", "change:NOME", "beforePost", "afterPost", "beforeInsert",
          "beforeScroll", "onNewRecord", "afterInsert", "afterScroll"}},
        {"localizar", [](RecordSet& r) { r.locate("NOME", {"Bruno"}); }, {"beforeScroll", "afterScroll"}},
        {"localizar sem achar", [](RecordSet& r) { r.locate("NOME", {"Zeca"}); }, {}},
        {"editar vazio não faz nada de novo", [](RecordSet& r) { r.edit(); r.edit(); r.cancel(); },
         {"beforeEdit", "afterEdit", "beforeCancel", "afterCancel"}},
    };
    // Each scenario gets a fresh set with two posted rows and the cursor on the first; the logger
    // is attached only after the rows are in, so their own events stay out of the log.
    for (const auto& c : cenarios) {
        SCOPED_TRACE(c.nome);
        RecordSet r(QStringLiteral("cds"));
        definirPessoas(r);
        incluir(r, 1, "ana", 10.0);
        incluir(r, 2, "Bruno", 20.5);
        r.first();
        QStringList log;
        gravarEventos(r, log);
        c.acao(r);
        EXPECT_EQ(log, c.esperado);
    }
}

TEST_F(Pessoas, CamposCalculadosEAgregadosAcompanhamAsEdicoes) {
    // The cursor is on CODIGO 1: calcDobro is 10 × 2 = 20, and agrVALOR is 10 + 20.5 = 30.5, the
    // null VALOR of CODIGO 3 adding nothing.
    EXPECT_DOUBLE_EQ(rs.value("calcDobro").toDouble(), 20.0);
    EXPECT_TRUE(rs.locate("CODIGO", {3}));
    EXPECT_TRUE(rs.field("calcDobro").isNull());
    EXPECT_DOUBLE_EQ(rs.value("agrVALOR").toDouble(), 30.5);

    // While editing, calcDobro is recomputed at once (4 × 2 = 8) but agrVALOR waits for the post:
    // 30.5 before, 10 + 20.5 + 4 = 34.5 after.
    rs.edit();
    rs.setValue("VALOR", 4);
    EXPECT_DOUBLE_EQ(rs.value("calcDobro").toDouble(), 8.0);  // while typing
    EXPECT_DOUBLE_EQ(rs.value("agrVALOR").toDouble(), 30.5);  // aggregates count posted rows
    rs.post();
    EXPECT_DOUBLE_EQ(rs.value("agrVALOR").toDouble(), 34.5);

    // Cancel brings back both the calculation of the posted value and the aggregate.
    rs.edit();
    rs.setValue("VALOR", 100);
    rs.cancel();
    EXPECT_DOUBLE_EQ(rs.value("calcDobro").toDouble(), 8.0);
    EXPECT_DOUBLE_EQ(rs.value("agrVALOR").toDouble(), 34.5);

    // Deleting CODIGO 1 takes 10 off the sum, 34.5 − 10 = 24.5; the aggregate counts only rows
    // passing the filter, 20.5 for Bruno alone, and is null, not zero, when no row passes.
    rs.first();
    rs.deleteRecord();
    EXPECT_DOUBLE_EQ(rs.value("agrVALOR").toDouble(), 24.5);
    rs.setFilter([](RecordSet& r) { return r.value("NOME").toString() == QStringLiteral("Bruno"); });
    EXPECT_DOUBLE_EQ(rs.value("agrVALOR").toDouble(), 20.5);
    rs.setFilter([](RecordSet&) { return false; });
    EXPECT_TRUE(rs.value("agrVALOR").isNull());
    EXPECT_THROW(rs.field("calcDobro").setValue(1), Erro);  // only inside the calculation
}

// ---- Refusals ----------------------------------------------------------------------

TEST_F(Pessoas, ValidacaoQueRecusaMantemOValorAntigoEAEdicao) {
    // The check shows a warning and calls Abort: setValue then throws AbortSilencioso, the field
    // returns to 10 with calcDobro back to 20, the record stays in Edit and exactly one dialog
    // text is recorded; a valid value afterwards posts normally.
    rs.onValidate("VALOR", [](Field f) {
        if (f.asFloat() < 0) {
            MensagemAtencao(QStringLiteral("Valor negativo"));
            Abort();
        }
    });
    rs.edit();
    EXPECT_THROW(rs.setValue("VALOR", -1), AbortSilencioso);
    EXPECT_EQ(rs.state(), RecordState::Edit);
    EXPECT_DOUBLE_EQ(rs.value("VALOR").toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(rs.value("calcDobro").toDouble(), 20.0);
    EXPECT_EQ(banco.dialogos().textos(), QStringList{QStringLiteral("Valor negativo")});
    rs.setValue("VALOR", 3);
    rs.post();
    EXPECT_DOUBLE_EQ(rs.value("VALOR").toDouble(), 3.0);
}

TEST_F(Pessoas, ValidacaoQueLimpaOCampoOuCancelaORegistroPrevalece) {
    // A code check that clears its own field before refusing leaves it cleared.
    rs.onValidate("NOME", [](Field f) {
        if (f.asString() == QStringLiteral("xx")) {
            f.clear();
            Abort();
        }
        if (f.asString() == QStringLiteral("cancela")) {
            f.recordSet().cancel();
            Abort();
        }
    });
    // Here the field is cleared inside the check before Abort, and that clear stays instead of the
    // old value coming back.
    rs.edit();
    EXPECT_THROW(rs.setValue("NOME", "xx"), AbortSilencioso);
    EXPECT_TRUE(rs.field("NOME").isNull());
    rs.cancel();

    // A check that cancels the inserted record before aborting leaves the set in Browse with the
    // row count unchanged and nothing in the change log.
    const int antes = rs.recordCount();
    rs.append();
    EXPECT_THROW(rs.setValue("NOME", "cancela"), AbortSilencioso);
    EXPECT_EQ(rs.state(), RecordState::Browse);
    EXPECT_EQ(rs.recordCount(), antes);
    EXPECT_EQ(rs.changeCount(), 0);
}

TEST_F(Pessoas, GravacaoRecusadaDeixaORegistroEmEdicao) {
    // A refused post keeps the record in Insert with the typed values, so it can be corrected and
    // posted again; the row is then Inserted, since the fixture's merge came before it.
    rs.beforePost = [](RecordSet& r) {
        if (r.field("NOME").asString().isEmpty()) Abort();
    };
    rs.fieldDef(0);
    rs.append();
    rs.setValue("VALOR", 1);
    EXPECT_THROW(rs.post(), AbortSilencioso);
    EXPECT_EQ(rs.state(), RecordState::Insert);
    EXPECT_DOUBLE_EQ(rs.value("VALOR").toDouble(), 1.0);
    rs.setValue("NOME", "ok");
    rs.post();
    EXPECT_EQ(rs.rowStatus(), RowStatus::Inserted);
}

// Every refusal below throws Erro and leaves the stored value as it was.
TEST(RecordSetCampos, ObrigatorioConversaoESomenteLeitura) {
    teste::BancoDeTeste banco{false};
    RecordSet rs;
    rs.addField(FieldDef::integer("CODIGO").withLabel("Código").asRequired());
    rs.addField(FieldDef::text("SIGLA", 3));
    rs.addField(FieldDef::date("DATA"));
    rs.addField(FieldDef::decimal("PRECO").withLabel("Preço"));
    rs.addField(FieldDef::text("FIXO").asReadOnly());
    rs.createDataSet();
    rs.append();
    // The required message uses the label, not the field name, and the record stays in Insert
    // after it.
    try {
        rs.post();
        FAIL() << "required field accepted empty";
    } catch (const Erro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Campo Código deve ter um valor"));
    }
    EXPECT_EQ(rs.state(), RecordState::Insert);

    // SIGLA has size 3, so "ABCDE" is cut to "ABC"; dates are read day first, "05/01/2024" being 5
    // January, and "1.234,56" uses dot grouping and comma decimals, giving 1234.56, which editText
    // shows without grouping.
    rs.setValue("SIGLA", "ABCDE");
    EXPECT_EQ(rs.value("SIGLA").toString(), QStringLiteral("ABC"));
    rs.field("DATA").setText("05/01/2024");
    EXPECT_EQ(rs.value("DATA").toDate(), QDate(2024, 1, 5));
    rs.field("PRECO").setText("1.234,56");
    EXPECT_DOUBLE_EQ(rs.value("PRECO").toDouble(), 1234.56);
    EXPECT_EQ(rs.field("PRECO").editText(), QStringLiteral("1234,56"));
    EXPECT_THROW(rs.field("PRECO").setText("12abc"), Erro);
    EXPECT_DOUBLE_EQ(rs.value("PRECO").toDouble(), 1234.56);
    EXPECT_THROW(rs.field("CODIGO").setText("x"), Erro);
    EXPECT_THROW(rs.setValue("FIXO", "y"), Erro);
    EXPECT_THROW(rs.setValue("NAOEXISTE", 1), Erro);
    // A numeric text is accepted by an integer field and stored as 7; after the post the set is no
    // longer editing, so setValue throws.
    rs.setValue("CODIGO", "7");
    rs.post();
    EXPECT_EQ(rs.value("CODIGO").toLongLong(), 7);
    EXPECT_THROW(rs.setValue("SIGLA", "Z"), Erro);  // not editing
}

// Screens keep the references addField gives and change display properties
// after opening (labels by settings, read-only by permission).
TEST(RecordSetCampos, PropriedadesMudamDepoisDeAbertoEReferenciasFicamValidas) {
    teste::BancoDeTeste banco{false};
    RecordSet rs;
    // References returned by addField stay valid as more fields are added: forty more leave CODIGO
    // at the same address, and C7 sits at index 8 because CODIGO takes index 0; a label set
    // through the reference before createDataSet is the one displayed.
    FieldDef& codigo = rs.addField(FieldDef::integer("CODIGO"));
    std::vector<FieldDef*> outros;
    for (int i = 0; i < 40; ++i) outros.push_back(&rs.addField(FieldDef::text(QStringLiteral("C%1").arg(i), 5)));
    FieldDef& vlr = rs.addField(FieldDef::decimal("VLRUNIT").withLabel("Vlr. Unit"));
    EXPECT_EQ(&codigo, &rs.fieldDef(0));  // later fields did not move it
    EXPECT_EQ(outros[7], &rs.fieldDef(8));
    codigo.label = QStringLiteral("Código");
    rs.createDataSet();
    EXPECT_EQ(rs.field("CODIGO").displayLabel(), QStringLiteral("Código"));

    // The clone shares the field definitions: each of the three setters changes the shared
    // definition and emits fieldDefsChanged once on the original and once on the clone, with the
    // field index as the first argument.
    RecordSet clone;
    clone.cloneCursor(rs);
    QSignalSpy avisos(&rs, &RecordSet::fieldDefsChanged), avisosClone(&clone, &RecordSet::fieldDefsChanged);
    Field f = rs.field("VLRUNIT");
    f.setDisplayLabel(QStringLiteral("Preço"));
    f.setDisplayFormat(QStringLiteral("###,##0.00"));
    f.setVisible(false);
    EXPECT_EQ(vlr.label, QStringLiteral("Preço"));
    EXPECT_EQ(clone.fieldDef(clone.fieldIndex("VLRUNIT")).displayFormat, QStringLiteral("###,##0.00"));
    EXPECT_FALSE(vlr.visible);
    EXPECT_EQ(avisos.count(), 3);
    EXPECT_EQ(avisosClone.count(), 3);
    EXPECT_EQ(avisos.at(0).at(0).toInt(), rs.fieldIndex("VLRUNIT"));

    // Read-only for the user: code still writes it. Read-only: nobody does.
    f.setUserReadOnly(true);
    // With user read-only set, editableByUser is false but setValue from code still writes;
    // setReadOnly blocks code too, throwing Erro and keeping 12.5.
    EXPECT_FALSE(vlr.editableByUser());
    rs.append();
    rs.setValue("VLRUNIT", 12.5);
    EXPECT_DOUBLE_EQ(rs.value("VLRUNIT").toDouble(), 12.5);
    f.setUserReadOnly(false);
    f.setReadOnly(true);
    EXPECT_THROW(rs.setValue("VLRUNIT", 1), Erro);
    EXPECT_DOUBLE_EQ(rs.value("VLRUNIT").toDouble(), 12.5);
    f.setReadOnly(false);
    EXPECT_TRUE(vlr.editableByUser());
    rs.post();
}

// ---- Change log ----------------------------------------------------------------------

TEST_F(Pessoas, LogDeAlteracoesPorLinhaECancelarTudo) {
    // rowStatus compares with the value as read: a change makes the row Modified with oldValue
    // holding the read text, setting it back makes it Unmodified again, and a cancelled edit never
    // reaches the log.
    EXPECT_EQ(rs.changeCount(), 0);
    rs.edit();
    rs.setValue("NOME", "Ana");
    rs.post();
    EXPECT_EQ(rs.rowStatus(), RowStatus::Modified);
    EXPECT_EQ(rs.field("NOME").oldValue().toString(), QStringLiteral("ana"));

    rs.edit();
    rs.setValue("NOME", "ana");  // back to the value as read
    rs.post();
    EXPECT_EQ(rs.rowStatus(), RowStatus::Unmodified);

    rs.edit();
    rs.setValue("VALOR", 99);
    rs.cancel();
    EXPECT_EQ(rs.rowStatus(), RowStatus::Unmodified);
    EXPECT_EQ(rs.changeCount(), 0);

    // One delete, one insert and one modification give three changes; cancelUpdates undoes them
    // all, bringing back the deleted row and the read values, and recomputes the aggregate (30.5)
    // and calcDobro (20) from them.
    rs.next();
    rs.deleteRecord();                    // Bruno
    incluir(rs, 4, "Dora", 1.0);
    rs.first();
    rs.edit();
    rs.setValue("VALOR", 11);
    rs.post();
    EXPECT_EQ(rs.changeCount(), 3);
    EXPECT_EQ(coluna(rs, "NOME"), (QStringList{"ana", "Carlos", "Dora"}));

    rs.cancelUpdates();
    EXPECT_EQ(rs.changeCount(), 0);
    EXPECT_EQ(coluna(rs, "NOME"), (QStringList{"ana", "Bruno", "Carlos"}));
    EXPECT_EQ(coluna(rs, "VALOR"), (QStringList{"10", "20.5", ""}));
    EXPECT_DOUBLE_EQ(rs.value("agrVALOR").toDouble(), 30.5);
    EXPECT_DOUBLE_EQ(rs.valueAt(0, rs.fieldIndex("calcDobro")).toDouble(), 20.0);
}

// ---- Cursor, order, locate, filter, clone ----------------------------------------------

TEST_F(Pessoas, CursorEMarcadores) {
    // recNo counts from 1 and first leaves bof true; walking past the last row sets eof while
    // recNo stays 3, and prior clears eof and lands on the second row.
    EXPECT_TRUE(rs.bof());
    EXPECT_EQ(rs.recNo(), 1);
    int vistos = 0;
    for (rs.first(); !rs.eof(); rs.next()) ++vistos;
    EXPECT_EQ(vistos, 3);
    EXPECT_EQ(rs.recNo(), 3);
    rs.prior();
    EXPECT_FALSE(rs.eof());
    EXPECT_EQ(rs.value("NOME").toString(), QStringLiteral("Bruno"));
    // setOrder("NOME", true) sorts descending, giving Carlos, Bruno, ana; the cursor keeps its row
    // through the reordering and a bookmark taken before it still finds CODIGO 2.
    const Bookmark b = rs.bookmark();
    rs.setOrder("NOME", true);
    EXPECT_EQ(rs.value("NOME").toString(), QStringLiteral("Bruno"));  // the cursor stays on its row
    rs.first();
    EXPECT_TRUE(rs.gotoBookmark(b));
    EXPECT_EQ(rs.value("CODIGO").toInt(), 2);
    // moveBy returns how many rows it actually moved: from the second of three rows a request of 5
    // moves 1 and sets eof.
    EXPECT_EQ(rs.moveBy(5), 1);
    EXPECT_TRUE(rs.eof());
    rs.deleteRecord();
    EXPECT_FALSE(rs.bookmarkValid(rs.bookmarkAt(5)));

    // An empty set is at bof and eof together with recNo 0; deleting throws, while reading a field
    // yields null.
    RecordSet vazio;
    vazio.addField(FieldDef::integer("X"));
    vazio.createDataSet();
    EXPECT_TRUE(vazio.isEmpty());
    EXPECT_TRUE(vazio.bof() && vazio.eof());
    EXPECT_EQ(vazio.recNo(), 0);
    EXPECT_THROW(vazio.deleteRecord(), Erro);
    EXPECT_TRUE(vazio.field("X").isNull());
}

TEST_F(Pessoas, OrdenacaoPorListaDeCampos) {
    // Two rows are added, an accented name and a null name. A SortKey holds the field, a
    // descending flag and a case-insensitive flag; nulls come first ascending and last descending,
    // and the collation puts álvaro before ana and ana before Bruno regardless of case.
    incluir(rs, 5, "álvaro", 20.5);
    incluir(rs, 6, QVariant(), 1.0);
    struct Caso {
        std::vector<SortKey> chaves;
        QStringList nomes;
    };
    // With VALOR descending and NOME next, the two 20.5 rows go by name (álvaro, Bruno), then 10,
    // then 1.0, with the null VALOR last; an empty key list returns to arrival order.
    const std::vector<Caso> casos = {
        {{{"NOME", false, false}}, {"", "álvaro", "ana", "Bruno", "Carlos"}},
        {{{"NOME", true, false}}, {"Carlos", "Bruno", "ana", "álvaro", ""}},
        {{{"VALOR", true, false}, {"NOME", false, false}}, {"álvaro", "Bruno", "ana", "", "Carlos"}},
        {{{"VALOR", true, false}, {"NOME", true, false}}, {"Bruno", "álvaro", "ana", "", "Carlos"}},
        {{}, {"ana", "Bruno", "Carlos", "álvaro", ""}},
    };
    for (const auto& c : casos) {
        rs.setOrder(c.chaves);
        EXPECT_EQ(coluna(rs, "NOME"), c.nomes) << rs.orderFieldNames().toStdString();
    }
    // A posted edit moves the row to its place in the current order: "zé" sorts after the other
    // four names, so the cursor ends on row 5.
    rs.setOrder("NOME");
    rs.locate("CODIGO", {1});
    rs.edit();
    rs.setValue("NOME", "zé");
    rs.post();
    EXPECT_EQ(rs.recNo(), 5);  // the posted row moves to its place, the cursor with it
    EXPECT_THROW(rs.setOrder("NAOEXISTE"), Erro);
}

TEST_F(Pessoas, LocalizarComOpcoes) {
    // codigo is the CODIGO the cursor must land on; when nothing is found the cursor must stay on
    // CODIGO 1, where each case starts.
    struct Caso {
        const char* campos;
        QVariantList valores;
        LocateOptions opcoes;
        int codigo;  // 0: not found
    };
    // Matching is exact and case-sensitive by default; LocatePartialKey matches a prefix and
    // LocateCaseInsensitive ignores case. A null value finds the null VALOR, the text "20.5" is
    // converted to the decimal, and several fields are given separated by ";" with their values in
    // the same order.
    const std::vector<Caso> casos = {
        {"NOME", {"Bruno"}, 0, 2},
        {"NOME", {"bruno"}, 0, 0},
        {"NOME", {"bruno"}, LocateCaseInsensitive, 2},
        {"NOME", {"Bru"}, 0, 0},
        {"NOME", {"Bru"}, LocatePartialKey, 2},
        {"NOME", {"bru"}, LocatePartialKey, 0},
        {"NOME", {"BRU"}, LocatePartialKey | LocateCaseInsensitive, 2},
        {"VALOR", {QVariant()}, 0, 3},
        {"VALOR", {"20.5"}, 0, 2},
        {"CODIGO;NOME", {3, "Carlos"}, 0, 3},
        {"CODIGO;NOME", {3, "Ana"}, LocateCaseInsensitive, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campos);
        rs.first();
        const bool achou = rs.locate(QString::fromLatin1(c.campos), c.valores, c.opcoes);
        EXPECT_EQ(achou, c.codigo != 0);
        EXPECT_EQ(rs.value("CODIGO").toInt(), c.codigo ? c.codigo : 1);  // not found: the cursor stays
    }
    // lookup returns a field of the matching row without moving the cursor; a value that does not
    // convert to the field's type, or a value count that differs from the field count, throws.
    EXPECT_EQ(rs.lookup("CODIGO", {2}, "NOME").toString(), QStringLiteral("Bruno"));
    EXPECT_EQ(rs.value("CODIGO").toInt(), 1);
    EXPECT_THROW(rs.locate("CODIGO", {"abc"}), Erro);
    EXPECT_THROW(rs.locate("CODIGO;NOME", {1}), Erro);
}

TEST_F(Pessoas, FiltrosEClonesCompartilhamAsLinhas) {
    // Only Bruno passes VALOR > 15. A clone made with false keeps the source's filter, while the
    // default clone sees all three rows.
    rs.setFilter([](RecordSet& r) { return r.field("VALOR").asFloat() > 15; });
    EXPECT_EQ(coluna(rs, "NOME"), QStringList{"Bruno"});

    RecordSet livre, filtrado;
    livre.cloneCursor(rs);
    filtrado.cloneCursor(rs, false);
    EXPECT_EQ(livre.recordCount(), 3);
    EXPECT_EQ(filtrado.recordCount(), 1);

    // A change through the clone reaches the original and the other clone.
    ASSERT_TRUE(livre.locate("NOME", {"ana"}));
    // Raising CODIGO 1 to 50 through the unfiltered clone brings it into the original's view and
    // the filtered clone's; the aggregate follows the filtered view, 50 + 20.5 = 70.5, and the
    // change lands in the shared log.
    livre.edit();
    livre.setValue("VALOR", 50);
    livre.post();
    EXPECT_EQ(coluna(rs, "NOME"), (QStringList{"ana", "Bruno"}));
    EXPECT_EQ(filtrado.recordCount(), 2);
    EXPECT_DOUBLE_EQ(rs.value("agrVALOR").toDouble(), 70.5);
    EXPECT_EQ(rs.changeCount(), 1);

    // An insertion not yet posted is seen only by its own cursor.
    livre.append();
    // The appended row stays invisible to rs until it is posted; 70 passes the filter, so rs then
    // counts 3.
    livre.setValue("VALOR", 70);
    EXPECT_EQ(rs.recordCount(), 2);
    livre.post();
    EXPECT_EQ(rs.recordCount(), 3);

    // A row that no longer passes the filter leaves the view.
    rs.first();
    // Lowering CODIGO 1 to 1 takes it out of rs's view, leaving 2, while the unfiltered clone
    // counts all 4 rows; clearFilter shows the 4.
    rs.edit();
    rs.setValue("VALOR", 1);
    rs.post();
    EXPECT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(livre.recordCount(), 4);
    rs.clearFilter();
    EXPECT_EQ(rs.recordCount(), 4);
}

TEST_F(Pessoas, ControlesDesligadosRecebemUmAvisoAoReligar) {
    // disableControls nests: the first enableControls only undoes the second disable and emits
    // nothing, and the outermost one emits dataSetChanged and currentChanged once each, none
    // during the loop.
    QSignalSpy mudou(&rs, &RecordSet::dataSetChanged);
    QSignalSpy andou(&rs, &RecordSet::currentChanged);
    rs.disableControls();
    rs.disableControls();
    for (rs.first(); !rs.eof(); rs.next()) {
        rs.edit();
        rs.setValue("VALOR", rs.field("VALOR").asFloat() + 1);
        rs.post();
    }
    rs.enableControls();
    EXPECT_EQ(mudou.count(), 0);
    rs.enableControls();
    EXPECT_EQ(mudou.count(), 1);
    EXPECT_EQ(andou.count(), 1);
    // Each VALOR goes up by 1, the null read as 0 by asFloat: 11 + 21.5 + 1 = 33.5.
    EXPECT_DOUBLE_EQ(rs.value("agrVALOR").toDouble(), 33.5);
}

// ---- Provider and apply ----------------------------------------------------------------

namespace {

// Seeds two products, one customer, two orders and four items; the item of product 99 has no
// product row, so the INNER JOIN of the items statement leaves it out while it stays in FAT0002.
class ComPedidos : public teste::ComBanco {
protected:
    void SetUp() override {
        executarSQL("INSERT INTO CAD0030 (CODIGO, PRODUTO, NOME, ATIVO) VALUES (1, 'P1', 'Camisa', 'S')");
        executarSQL("INSERT INTO CAD0030 (CODIGO, PRODUTO, NOME, ATIVO) VALUES (2, 'P2', 'Calça', 'S')");
        executarSQL("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME) VALUES (10, 10, 'Loja A')");
        executarSQL("INSERT INTO FAT0001 (CODIGO, DATA, CODPESSOA, VLRBRUTO, TIPO, ENVIADOEMPRESA) "
                    "VALUES (1, '2024-01-05 00:00:00', 10, 100, 'P', 'N')");
        executarSQL("INSERT INTO FAT0001 (CODIGO, DATA, CODPESSOA, VLRBRUTO, TIPO, ENVIADOEMPRESA) "
                    "VALUES (2, '2024-02-10 00:00:00', 10, 50, 'P', 'N')");
        item(1, 1, 1, 2, 30);
        item(1, 2, 2, 1, 40);
        item(1, 3, 99, 1, 5);  // product no longer in the catalogue: not shown
        item(2, 4, 1, 5, 10);

        // A null PARCODIGO selects every order, a value selects one. NOMEPESSOA comes from the
        // join and is declared joined, so changes to it are not written, as the apply test shows.
        pedido.setProvider(ProvedorSQL::padrao());
        pedido.setCommandText(
            "SELECT A.CODIGO, A.DATA, A.CODPESSOA, A.VLRBRUTO, A.TIPO, A.ENVIADOEMPRESA, C.NOME AS NOMEPESSOA "
            "FROM FAT0001 A LEFT JOIN CAD0011 C ON C.CODIGO = A.CODPESSOA "
            "WHERE A.TIPO = 'P' AND (A.CODIGO = :PARCODIGO OR :PARCODIGO IS NULL) ORDER BY A.CODIGO");
        pedido.addField(FieldDef::integer("CODIGO").asKey().asRequired().withFormat("000000000"));
        pedido.addField(FieldDef::dateTime("DATA").withLabel("Data"));
        pedido.addField(FieldDef::integer("CODPESSOA"));
        pedido.addField(FieldDef::decimal("VLRBRUTO"));
        pedido.addField(FieldDef::text("TIPO", 1));
        pedido.addField(FieldDef::text("ENVIADOEMPRESA", 1));
        pedido.addField(FieldDef::text("NOMEPESSOA", 150).joined());

        // The items statement reads :CODIGO from the master; addDetail links CODPEDIDO to the
        // master's CODIGO, which also fills CODPEDIDO on new items. Each row's calcTotal is QTDE ×
        // VLRUNIT, summed in agrTotal.
        itens.setCommandText(
            "SELECT A.CODPEDIDO, A.CODITEM, A.CODPRODUTO, A.QTDE, A.VLRUNIT, A.UNIDADE, B.PRODUTO "
            "FROM FAT0002 A INNER JOIN CAD0030 B ON B.CODIGO = A.CODPRODUTO WHERE A.CODPEDIDO = :CODIGO "
            "ORDER BY A.CODITEM");
        itens.addField(FieldDef::integer("CODPEDIDO").asKey());
        itens.addField(FieldDef::integer("CODITEM").asKey());
        itens.addField(FieldDef::integer("CODPRODUTO"));
        itens.addField(FieldDef::decimal("QTDE"));
        itens.addField(FieldDef::decimal("VLRUNIT"));
        itens.addField(FieldDef::text("UNIDADE", 10));
        itens.addField(FieldDef::text("PRODUTO", 15).joined());
        itens.addField(FieldDef::decimal("calcTotal").calculated());
        itens.addField(FieldDef::sum("agrTotal", "calcTotal"));
        itens.onCalcFields = [](RecordSet& r) {
            r.setValue("calcTotal", r.field("QTDE").asFloat() * r.field("VLRUNIT").asFloat());
        };
        pedido.addDetail(itens, {{"CODPEDIDO", "CODIGO"}});
        // Every refused row is recorded with its error text and kind, and the handler answers with
        // acao, Skip unless a test changes it.
        pedido.onReconcileError = [this](RecordSet&, const QString& erro, UpdateKind tipo) {
            recusas << erro;
            tipos.push_back(tipo);
            return acao;
        };
    }

    // Inserts one item straight into the table; the values bind to the "?" placeholders in order.
    static void item(int pedido, int coditem, int produto, double qtde, double vlr) {
        executarSQL("INSERT INTO FAT0002 (CODPEDIDO, CODITEM, CODPRODUTO, QTDE, VLRUNIT, UNIDADE) VALUES (?, ?, ?, ?, ?, 'UN')",
                    {pedido, coditem, produto, qtde, vlr});
    }
    static int contar(const QString& sql) { return valorUnico(sql).toInt(); }
    static QString texto(const QString& sql) { return valorUnico(sql).toString(); }

    // Appends and posts an item without setting CODPEDIDO; the master link supplies it.
    void novoItem(int coditem, int produto, double qtde, double vlr) {
        itens.append();
        itens.setValue("CODITEM", coditem);
        itens.setValue("CODPRODUTO", produto);
        itens.setValue("QTDE", qtde);
        itens.setValue("VLRUNIT", vlr);
        itens.setValue("UNIDADE", "UN");
        itens.post();
    }

    RecordSet pedido{QStringLiteral("cdsTABM1")};
    RecordSet itens{QStringLiteral("cdsTABD1")};
    QStringList recusas;
    std::vector<UpdateKind> tipos;
    ReconcileAction acao = ReconcileAction::Skip;
};

} // namespace

// Opening the master logs only beforeOpen, afterOpen and afterScroll and opens the detail with it:
// order 1 shows items 1 and 2, totalling 2 × 30 + 1 × 40 = 100.
TEST_F(ComPedidos, AbreComParametroPorNomeComCamposUnidosEDetalhesAninhados) {
    pedido.setParam("PARCODIGO", 1);
    QStringList log;
    gravarEventos(pedido, log);
    pedido.open();
    EXPECT_EQ(log, (QStringList{"beforeOpen", "afterOpen", "afterScroll"}));
    ASSERT_EQ(pedido.recordCount(), 1);
    EXPECT_EQ(pedido.value("NOMEPESSOA").toString(), QStringLiteral("Loja A"));
    EXPECT_EQ(pedido.value("DATA").toDateTime(), QDateTime(QDate(2024, 1, 5), QTime(0, 0)));
    EXPECT_TRUE(itens.active());
    EXPECT_EQ(coluna(itens, "CODITEM"), (QStringList{"1", "2"}));
    EXPECT_DOUBLE_EQ(itens.value("agrTotal").toDouble(), 100.0);

    // Closing the master closes the detail; with a null parameter both orders are read, and each
    // move of the master reloads the items for its key.
    pedido.close();
    EXPECT_FALSE(itens.active());
    pedido.setParam("PARCODIGO", QVariant());
    pedido.open();
    EXPECT_EQ(pedido.recordCount(), 2);
    pedido.next();
    EXPECT_EQ(coluna(itens, "CODITEM"), QStringList{"4"});
    pedido.first();
    EXPECT_EQ(coluna(itens, "CODITEM"), (QStringList{"1", "2"}));

    // With no declared fields the fields come from the statement's columns, CODIGO typed as
    // Integer; a statement naming a missing column throws on open and leaves the set inactive.
    RecordSet semCampos;
    semCampos.setProvider(ProvedorSQL::padrao());
    semCampos.setCommandText("SELECT CODIGO, NOME FROM CAD0030 WHERE NOME LIKE 'Ca%' AND ATIVO = :ATIVO ORDER BY CODIGO");
    semCampos.setParam("ATIVO", "S");
    semCampos.open();
    EXPECT_EQ(semCampos.fieldNames(), (QStringList{"CODIGO", "NOME"}));
    EXPECT_EQ(semCampos.fieldDef(0).type, FieldType::Integer);
    EXPECT_EQ(coluna(semCampos, "NOME"), (QStringList{"Camisa", "Calça"}));

    RecordSet ruim;
    ruim.setProvider(ProvedorSQL::padrao());
    ruim.setCommandText("SELECT NAOEXISTE FROM CAD0030");
    EXPECT_THROW(ruim.open(), Erro);
    EXPECT_FALSE(ruim.active());
}

TEST_F(ComPedidos, AplicaInclusaoAlteracaoEExclusaoPorChave) {
    // Three changes, a modify that also touches the joined NOMEPESSOA, an insert and a delete, are
    // applied with applyUpdates(0), which returns the number of refused rows, here 0, and empties
    // the log.
    pedido.open();
    pedido.edit();
    pedido.setValue("VLRBRUTO", 123.5);
    pedido.setValue("NOMEPESSOA", "não gravado");
    pedido.post();
    pedido.append();
    pedido.setValue("CODIGO", 3);
    pedido.setValue("DATA", QDate(2024, 3, 1));
    pedido.setValue("TIPO", "P");
    pedido.post();
    pedido.locate("CODIGO", {2});
    pedido.deleteRecord();
    EXPECT_EQ(pedido.changeCount(), 3);

    EXPECT_EQ(pedido.applyUpdates(0), 0);
    EXPECT_EQ(pedido.changeCount(), 0);
    EXPECT_TRUE(recusas.isEmpty());
    // Only VLRBRUTO changes in order 1 while CODPESSOA keeps 10, and the QDate is stored as
    // "2024-03-01 00:00:00".
    EXPECT_EQ(texto("SELECT VLRBRUTO FROM FAT0001 WHERE CODIGO = 1"), QStringLiteral("123.5"));
    EXPECT_EQ(texto("SELECT CODPESSOA FROM FAT0001 WHERE CODIGO = 1"), QStringLiteral("10"));
    EXPECT_EQ(texto("SELECT DATA FROM FAT0001 WHERE CODIGO = 3"), QStringLiteral("2024-03-01 00:00:00"));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM FAT0001 WHERE CODIGO = 2"), 0);
    // Items go with their order, the one hidden by the statement's join too.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM FAT0002 WHERE CODPEDIDO = 2"), 0);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM FAT0002 WHERE CODPEDIDO = 1"), 3);

    pedido.refresh();
    EXPECT_EQ(coluna(pedido, "CODIGO"), (QStringList{"1", "3"}));
    EXPECT_EQ(pedido.value("CODIGO").toInt(), 3);  // refresh keeps the current key
}

TEST_F(ComPedidos, MestreEDetalhesNumaTransacao) {
    // A detail change puts the master in Edit. Item 1 becomes 3 × 30 = 90, item 2 (40) is deleted
    // and item 10 adds 1 × 7, so agrTotal is 97; the master's changeCount of 3 counts these detail
    // changes, one apply writes them all, and the item hidden by the join keeps its row, 3:1.
    pedido.setParam("PARCODIGO", 1);
    pedido.open();
    itens.first();
    itens.edit();
    itens.setValue("QTDE", 3);
    EXPECT_EQ(pedido.state(), RecordState::Edit);  // a nested change puts the master in edit
    itens.post();
    itens.last();
    itens.deleteRecord();
    novoItem(10, 1, 1, 7);
    EXPECT_DOUBLE_EQ(itens.value("agrTotal").toDouble(), 97.0);
    EXPECT_EQ(itens.value("CODPEDIDO").toInt(), 1);  // linked to the master
    pedido.post();
    EXPECT_EQ(pedido.changeCount(), 3);

    EXPECT_EQ(pedido.applyUpdates(0), 0);
    EXPECT_EQ(pedido.changeCount(), 0);
    EXPECT_EQ(texto("SELECT GROUP_CONCAT(CODITEM || ':' || QTDE, ',') FROM (SELECT * FROM FAT0002 WHERE CODPEDIDO = 1 ORDER BY CODITEM)"),
              QStringLiteral("1:3,3:1,10:1"));
}

// A history read with its master, without a key: declared read-only it is
// never written, refuses changes, and its rows go when the master is deleted.
TEST_F(ComPedidos, DetalheSomenteLeituraSaiComOMestreSemComandosProprios) {
    // The history has no key field; setUpdateTable names its table and setReadOnly makes append,
    // edit and delete throw Erro, leaving the detail in Browse with its 2 rows and the master out
    // of editing.
    executarSQL("INSERT INTO CAD0124 (CODIGO, NOME) VALUES (1, 'RECEBIDO')");
    executarSQL("INSERT INTO CAD0125 (CODIGO, CODPEDIDO, DATA, STATUS) VALUES "
                "(1, 1, '2024-03-01 10:00:00', 1), (2, 1, '2024-03-02 10:00:00', 1), (3, 2, NULL, 1)");
    RecordSet historico{QStringLiteral("cdsTABD2")};
    historico.setCommandText("SELECT A.CODPEDIDO, A.DATA, B.NOME STATUS FROM CAD0125 A "
                             "INNER JOIN CAD0124 B ON B.CODIGO = A.STATUS WHERE A.CODPEDIDO = :CODIGO");
    historico.addField(FieldDef::integer("CODPEDIDO"));
    historico.addField(FieldDef::dateTime("DATA"));
    historico.addField(FieldDef::text("STATUS", 50).joined());
    historico.setUpdateTable("CAD0125");
    historico.setReadOnly(true);
    pedido.addDetail(historico, {{"CODPEDIDO", "CODIGO"}});
    pedido.setParam("PARCODIGO", 1);
    pedido.open();
    ASSERT_EQ(historico.recordCount(), 2);

    for (auto& [nome, acao] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"insert", [&] { historico.append(); }},
             {"edit", [&] { historico.edit(); }},
             {"delete", [&] { historico.deleteRecord(); }}}) {
        SCOPED_TRACE(nome);
        EXPECT_THROW(acao(), Erro);
        EXPECT_EQ(historico.state(), RecordState::Browse);
        EXPECT_EQ(historico.recordCount(), 2);
    }
    EXPECT_FALSE(pedido.editing());

    // Master and items change and are written; the history is left alone.
    itens.first();
    itens.edit();
    itens.setValue("QTDE", 9);
    itens.post();
    pedido.post();
    EXPECT_EQ(pedido.applyUpdates(0), 0);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM CAD0125 WHERE CODPEDIDO = 1"), 2);

    // Deleting the master removes its items and its history rows 1 and 2; only row 3, of order 2,
    // is left.
    pedido.deleteRecord();
    EXPECT_EQ(pedido.applyUpdates(0), 0);
    EXPECT_TRUE(recusas.isEmpty());
    EXPECT_EQ(contar("SELECT COUNT(*) FROM FAT0001 WHERE CODIGO = 1"), 0);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM FAT0002 WHERE CODPEDIDO = 1"), 0);
    EXPECT_EQ(texto("SELECT GROUP_CONCAT(CODIGO) FROM CAD0125"), QStringLiteral("3"));
}

TEST_F(ComPedidos, NovoMestreLevaSuaChaveAosDetalhes) {
    // PARCODIGO -1 matches no order, so the master is empty and an item cannot be appended. The
    // key set on the new master after its items were added still reaches them, both showing
    // CODPEDIDO 7.
    pedido.setParam("PARCODIGO", -1);
    pedido.open();
    EXPECT_TRUE(pedido.isEmpty());
    EXPECT_THROW(itens.append(), Erro);  // no master record
    pedido.append();
    pedido.setValue("TIPO", "P");
    novoItem(20, 1, 2, 3);
    novoItem(21, 2, 1, 4);
    pedido.setValue("CODIGO", 7);  // numbered when saved
    EXPECT_EQ(coluna(itens, "CODPEDIDO"), (QStringList{"7", "7"}));
    pedido.post();
    EXPECT_EQ(pedido.applyUpdates(0), 0);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM FAT0002 WHERE CODPEDIDO = 7"), 2);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM FAT0001 WHERE CODIGO = 7"), 1);
}

// Item changes put the master in Edit, and cancelling the master undoes them: item 1 comes back,
// item 30 goes, and nothing remains in the log.
TEST_F(ComPedidos, CancelarOMestreDesfazOsDetalhes) {
    pedido.setParam("PARCODIGO", 1);
    pedido.open();
    itens.first();
    itens.deleteRecord();
    novoItem(30, 1, 1, 1);
    EXPECT_EQ(coluna(itens, "CODITEM"), (QStringList{"2", "30"}));
    pedido.cancel();
    EXPECT_EQ(coluna(itens, "CODITEM"), (QStringList{"1", "2"}));
    EXPECT_EQ(pedido.changeCount(), 0);
}

TEST_F(ComPedidos, LinhaRecusadaDesfazTudoEVaiAoReconcile) {
    // CODITEM 2 already exists for order 1, so SQLite refuses the insert with a UNIQUE error; with
    // no errors tolerated the whole unit is rolled back, leaving VLRBRUTO 100, item 40 unwritten,
    // all 3 changes pending and no open transaction.
    pedido.setParam("PARCODIGO", 1);
    pedido.open();
    pedido.edit();
    pedido.setValue("VLRBRUTO", 1);
    novoItem(40, 1, 1, 1);
    novoItem(2, 1, 1, 1);  // the key of an existing item: refused
    pedido.post();

    EXPECT_EQ(pedido.applyUpdates(0), 1);
    ASSERT_EQ(recusas.size(), 1);
    EXPECT_TRUE(recusas[0].contains(QStringLiteral("UNIQUE"))) << recusas[0].toStdString();
    EXPECT_EQ(tipos[0], UpdateKind::Insert);
    // Nothing of the unit was written and everything is still pending.
    EXPECT_EQ(texto("SELECT VLRBRUTO FROM FAT0001 WHERE CODIGO = 1"), QStringLiteral("100"));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM FAT0002 WHERE CODITEM = 40"), 0);
    EXPECT_EQ(pedido.changeCount(), 3);
    EXPECT_FALSE(emTransacao());

    // The handler cancels the refused row; the rest then goes through.
    acao = ReconcileAction::Cancel;
    // The last item is set to key 2 and the handler now answers Cancel: the refused row is dropped
    // from the log, so this apply reports 1 error and leaves 2 changes, and a second apply writes
    // them, item 40 included.
    itens.last();
    itens.edit();
    itens.setValue("CODITEM", 2);
    itens.post();
    recusas.clear();
    EXPECT_EQ(pedido.applyUpdates(0), 1);
    EXPECT_EQ(pedido.changeCount(), 2);
    EXPECT_EQ(pedido.applyUpdates(0), 0);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM FAT0002 WHERE CODITEM = 40"), 1);
}

TEST_F(ComPedidos, ComToleranciaAsUnidadesBoasSaoGravadas) {
    // applyUpdates(-1) goes on past refused units: order 1's unit is written (11), while order 2's
    // unit, with an item repeating key 4, fails as a whole, keeps 50 and leaves its 2 changes in
    // the log.
    pedido.open();
    pedido.edit();
    pedido.setValue("VLRBRUTO", 11);
    pedido.post();
    pedido.next();
    pedido.edit();
    novoItem(4, 1, 1, 1);  // duplicate key of order 2's item
    pedido.setValue("VLRBRUTO", 22);
    pedido.post();
    acao = ReconcileAction::Skip;
    EXPECT_EQ(pedido.applyUpdates(-1), 1);
    EXPECT_EQ(texto("SELECT VLRBRUTO FROM FAT0001 WHERE CODIGO = 1"), QStringLiteral("11"));
    EXPECT_EQ(texto("SELECT VLRBRUTO FROM FAT0001 WHERE CODIGO = 2"), QStringLiteral("50"));  // its unit failed
    EXPECT_EQ(pedido.changeCount(), 2);  // order 2 and its item wait in the log
}

TEST_F(ComPedidos, AlteracaoDeLinhaQueSumiuERecusada) {
    // The row is deleted behind the set after it was read, so the modification finds nothing to
    // update and is refused as Modify, staying pending.
    pedido.setParam("PARCODIGO", 2);
    pedido.open();
    executarSQL("DELETE FROM FAT0001 WHERE CODIGO = 2");
    pedido.edit();
    pedido.setValue("VLRBRUTO", 5);
    pedido.post();
    EXPECT_EQ(pedido.applyUpdates(0), 1);
    ASSERT_EQ(recusas.size(), 1);
    EXPECT_EQ(tipos[0], UpdateKind::Modify);
    EXPECT_EQ(pedido.changeCount(), 1);
}

TEST_F(ComPedidos, AplicarDentroDeUmaTransacaoExternaRespeitaOSavepoint) {
    // Applied inside an outer Transacao, the refusal undoes only the apply's own work: the
    // transaction stays open, and the UPDATE made before it is kept by the outer commit.
    pedido.setParam("PARCODIGO", 1);
    pedido.open();
    novoItem(2, 1, 1, 1);  // refused
    pedido.post();
    {
        Transacao t;
        executarSQL("UPDATE CAD0030 SET NOME = 'fora' WHERE CODIGO = 1");
        EXPECT_EQ(pedido.applyUpdates(0), 1);
        EXPECT_TRUE(emTransacao());
        t.commit();
    }
    EXPECT_EQ(texto("SELECT NOME FROM CAD0030 WHERE CODIGO = 1"), QStringLiteral("fora"));
}

TEST_F(ComPedidos, AtualizarComAlteracoesPendentesERecusado) {
    // refresh refuses while changes are pending and works once cancelUpdates has emptied the log.
    pedido.open();
    pedido.edit();
    pedido.setValue("VLRBRUTO", 1);
    pedido.post();
    EXPECT_THROW(pedido.refresh(), Erro);
    pedido.cancelUpdates();
    EXPECT_NO_THROW(pedido.refresh());
}

// ---- The common functions over record sets ------------------------------------------

TEST_F(ComPedidos, LocateSQLAbreORecordSetComOsValores) {
    // LocateSQL opens the target on the given key values and reports whether a row was found. With
    // an empty table name it uses the statement and extra condition passed in; with a table name
    // the fields are that table's, so CLIENTE appears after the second call. A miss returns false
    // and leaves the target empty.
    RecordSet temp;
    LocateRecordSet alvo(temp);
    EXPECT_TRUE(LocateSQL("", alvo, {"CODIGO"}, {1}, {tpNumeric}, " SELECT CODIGO, NOME FROM CAD0030", "ATIVO = 'S' "));
    EXPECT_EQ(temp.value("NOME").toString(), QStringLiteral("Camisa"));
    // Opened again on other columns: the fields are those of the new statement.
    EXPECT_TRUE(LocateSQL("CAD0011", alvo, {"CODIGO"}, {10}, {tpNumeric}));
    EXPECT_EQ(temp.value("NOME").toString(), QStringLiteral("Loja A"));
    EXPECT_GE(temp.fieldIndex("CLIENTE"), 0);
    EXPECT_FALSE(LocateSQL("CAD0030", alvo, {"PRODUTO"}, {"nada"}, {tpString}));
    EXPECT_TRUE(alvo.vazio());
}

TEST_F(ComPedidos, LinhaRecusadaPassaPorTratarErro) {
    // reconcileTratarErro shows the refusal: the first recorded dialog text is
    // MensagemErroGravacao built from the second, when there is one. The pending changes are then
    // dropped, the set returns to Browse and the items go back to 1 and 2.
    pedido.onReconcileError = reconcileTratarErro();
    pedido.setParam("PARCODIGO", 1);
    pedido.open();
    novoItem(2, 1, 1, 1);  // key of an existing item
    pedido.post();
    EXPECT_EQ(pedido.applyUpdates(0), 1);
    const QStringList textos = banco.dialogos().textos();
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_EQ(textos[0], MensagemErroGravacao(textos.size() > 1 ? textos[1] : QString()));
    EXPECT_EQ(pedido.changeCount(), 0);  // the pending changes are dropped
    EXPECT_EQ(pedido.state(), RecordState::Browse);
    EXPECT_EQ(coluna(itens, "CODITEM"), (QStringList{"1", "2"}));
}

// Dates come back from the database as text in several stored forms; each is
// read as the same moment, and a text that is no date stays unreadable.
TEST_F(ComPedidos, DatasGravadasComoTextoSaoLidas) {
    // Each stored text is bound to the single "?", an empty parameter name, and read into a
    // dateTime field; for impossible dates either an Erro on open or an invalid value is accepted.
    struct Caso {
        const char* guardado;
        QDateTime esperado;
    };
    const Caso casos[] = {
        {"2024-01-05", QDateTime(QDate(2024, 1, 5), QTime(0, 0))},
        {"2024-01-05 14:03", QDateTime(QDate(2024, 1, 5), QTime(14, 3))},
        {"2024-01-05 14:03:09", QDateTime(QDate(2024, 1, 5), QTime(14, 3, 9))},
        {"2024-01-05T14:03:09", QDateTime(QDate(2024, 1, 5), QTime(14, 3, 9))},
        {"2024-01-05 00:00:00.000", QDateTime(QDate(2024, 1, 5), QTime(0, 0))},
        {"2024-01-05 14:03:09.123", QDateTime(QDate(2024, 1, 5), QTime(14, 3, 9, 123))},
        {"05/01/2024", QDateTime(QDate(2024, 1, 5), QTime(0, 0))},
        {"2024-02-30", QDateTime()},
        {"2024-01-05 25:00", QDateTime()},
    };
    for (const Caso& c : casos) {
        RecordSet rs;
        rs.setProvider(ProvedorSQL::padrao());
        rs.setCommandText("SELECT ? AS D");
        rs.addField(FieldDef::dateTime("D"));
        rs.setParam(QString(), QString::fromLatin1(c.guardado));
        if (!c.esperado.isValid()) {
            try {
                rs.open();
                EXPECT_FALSE(rs.field("D").value().toDateTime().isValid()) << c.guardado;
            } catch (const Erro&) {
            }
            continue;
        }
        rs.open();
        EXPECT_EQ(rs.field("D").value().toDateTime(), c.esperado) << c.guardado;
    }
}

// ---- Stored texts shown decoded ----------------------------------------------------

TEST(TextoExibido, DecodificaOsCincoEscapesNumaPassada) {
    // Only the five escapes are decoded, in a single pass, so "&amp;lt;" becomes "&lt;" and not
    // "<"; TextoArmazenadoEscapado encodes the same five, and decoding its output gives back the
    // input.
    const struct {
        const char* armazenado;
        const char* exibido;
    } casos[] = {
        {"Boutique Guimarães &amp; Filhos Ltda", "Boutique Guimarães & Filhos Ltda"},
        {"&lt;a&gt; &quot;b&quot; &apos;c&apos;", "<a> \"b\" 'c'"},
        {"&amp;lt;", "&lt;"},            // sent as "&lt;": shown as it was typed there
        {"A & B", "A & B"},              // a bare "&" stays
        {"&amp", "&amp"},                // incomplete escape
        {"&nbsp;&#38;", "&nbsp;&#38;"},  // only what the download files escape
        {"", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TextoExibido(QString::fromUtf8(c.armazenado)), QString::fromUtf8(c.exibido)) << c.armazenado;
    EXPECT_EQ(TextoArmazenadoEscapado(QStringLiteral("A & B <\"'>")), QStringLiteral("A &amp; B &lt;&quot;&apos;&gt;"));
    EXPECT_EQ(TextoExibido(TextoArmazenadoEscapado(QStringLiteral("x&amp;y"))), QStringLiteral("x&amp;y"));
}

// Text and memo fields show decoded; the value read and written stays as stored.
TEST(TextoExibido, CamposDeTextoDoRecordSet) {
    // displayText and displayTextAt(row, column) show the decoded text, column 1 being OBS, while
    // value keeps the text as stored.
    RecordSet rs(QStringLiteral("cds"));
    rs.addField(FieldDef::text(QStringLiteral("NOME"), 60));
    rs.addField(FieldDef::memo(QStringLiteral("OBS")));
    rs.createDataSet();
    rs.append();
    rs.setValue(QStringLiteral("NOME"), QStringLiteral("Casa &amp; Cia"));
    rs.setValue(QStringLiteral("OBS"), QStringLiteral("&quot;ok&quot;"));
    rs.post();
    EXPECT_EQ(rs.field(QStringLiteral("NOME")).displayText(), QStringLiteral("Casa & Cia"));
    EXPECT_EQ(rs.displayTextAt(0, 1), QStringLiteral("\"ok\""));
    EXPECT_EQ(rs.value(QStringLiteral("NOME")).toString(), QStringLiteral("Casa &amp; Cia"));
}

// ---- Connection check on Linux: default route through a live interface -----------

TEST(Conexao, RotaPadraoPorInterfaceAtiva) {
    // temRotaPadrao takes the IPv4 and IPv6 route tables as text plus the set of active
    // interfaces, and must answer true only when a default route is up and goes through an active
    // interface; an empty table counts as no route.
    const QString ipv4 = QStringLiteral(
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n");
    const QString soRede = QStringLiteral(
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n");
    const QString padraoDesligada = QStringLiteral(
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n");
    const QString ipv6 = QStringLiteral(
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fe800000000000000000000000000001 "
        "00000400 00000001 00000000 00450003 wlan0\n");
    const struct {
        QString v4, v6;
        QSet<QString> ativas;
        bool esperado;
        const char* caso;
    } casos[] = {
        {ipv4, {}, {QStringLiteral("eth0")}, true, "IPv4 default route"},
        {ipv4, {}, {}, false, "interface down"},
        {ipv4, {}, {QStringLiteral("wlan0")}, false, "route through another interface"},
        {soRede, {}, {QStringLiteral("eth0")}, false, "only the local network"},
        {padraoDesligada, {}, {QStringLiteral("eth0")}, false, "default route not up"},
        {{}, ipv6, {QStringLiteral("wlan0")}, true, "IPv6 default route"},
        {{}, {}, {QStringLiteral("eth0")}, false, "no table"},
    };
    for (const auto& c : casos) EXPECT_EQ(temRotaPadrao(c.v4, c.v6, c.ativas), c.esperado) << c.caso;
}

// ---- Large sets: ordering by rank and the locate index -----------------------------

namespace {

// Names chosen so that the collation, case folding and escapes matter: accents
// that sort among plain letters, case differences, repeated names (ties),
// escapes as stored by the import, and nulls.
QVariant nomeDaLinha(int i) {
    // The list has 32 names. Row 5 and every 37th row after it are null; otherwise the name is
    // entry (i × 7) mod 32, followed by a space and i mod 11 unless i is a multiple of 3: row 1
    // gives "alvaro 1", row 3 gives "Ǆ".
    static const char* const nomes[] = {"ana", "Ana", "ÁNA", "ána maria", "Ana Maria", "anã", "Álvaro", "alvaro",
                                        "Élio", "elio", "Êxito", "Zé", "zeca", "José", "JOSE", "jose maria",
                                        "Ótica &amp; Cia", "Otica e cia", "ßeta", "SSeta", "ǅemal", "Ǆ", "b", "B",
                                        "b ", "b-a", "ba", "Ba", "  espaço", "123", "12", "1a"};
    constexpr int n = sizeof(nomes) / sizeof(nomes[0]);
    if (i % 37 == 5) return QVariant();
    return QString::fromUtf8(nomes[(i * 7) % n]) + (i % 3 == 0 ? QString() : QStringLiteral(" %1").arg(i % 11));
}

// Rows handed over as a statement would read them.
class LinhasProntas : public Provider {
public:
    // Returns the same rows on every open, whatever the statement and parameters, and reports
    // every apply as successful.
    explicit LinhasProntas(ProviderRows r) : r_(std::move(r)) {}
    ProviderRows open(const QString&, const Parametros&) override { return r_; }
    ApplyResult apply(const std::vector<RowChange>&, int) override { return {true, {}}; }

private:
    ProviderRows r_;
};

// CODIGO is i + 1; VALOR is null on every 13th row from row 0 and otherwise ((i × 31) mod 17) /
// 2.0, so row 1 has 14 / 2.0 = 7.0.
void definirGrande(RecordSet& rs, int linhas) {
    rs.addField(FieldDef::integer("CODIGO").asKey());
    rs.addField(FieldDef::text("NOME", 40));
    rs.addField(FieldDef::decimal("VALOR"));
    ProviderRows r;
    r.columns = QStringList{"CODIGO", "NOME", "VALOR"};
    r.metaTypes = {QMetaType::LongLong, QMetaType::QString, QMetaType::Double};
    for (int i = 0; i < linhas; ++i)
        r.rows.push_back({qlonglong(i + 1), nomeDaLinha(i), i % 13 == 0 ? QVariant() : QVariant((i * 31) % 17 / 2.0)});
    rs.setProvider(std::make_shared<LinhasProntas>(std::move(r)));
    rs.open();
}

// The reference orders of the tests below, written out plainly: nulls first,
// texts by the Brazilian Portuguese collation.
bool nulo(const QVariant& v) { return !v.isValid() || v.isNull(); }
// Reference comparison: nulls before values, two nulls equal, texts by the Brazilian Portuguese
// collator with the requested case sensitivity.
int compararTexto(const QVariant& a, const QVariant& b, bool ci) {
    if (nulo(a) || nulo(b)) return nulo(a) == nulo(b) ? 0 : (nulo(a) ? -1 : 1);
    QCollator c(QLocale(QLocale::Portuguese, QLocale::Brazil));
    c.setCaseSensitivity(ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c.compare(a.toString(), b.toString());
}

} // namespace

// Ordering many rows compares texts by their collation rank: the rows must come
// in the same order as a stable sort with the collation itself.
TEST(RecordSetGrande, OrdenacaoIgualAComparacaoPelaCollation) {
    teste::BancoDeTeste banco{false};
    RecordSet rs(QStringLiteral("cdsGrande"));
    const int n = 1500;
    definirGrande(rs, n);
    struct Linha {
        int codigo;
        QVariant nome, valor;
    };
    std::vector<Linha> referencia;
    // The reference is taken in arrival order, before any setOrder, so the stable sort keeps ties
    // in the order the provider handed them over.
    for (int i = 0; i < n; ++i) referencia.push_back({i + 1, rs.valueAt(i, 1), rs.valueAt(i, 2)});
    auto compararValor = [&](const QVariant& a, const QVariant& b) {
        if (nulo(a) || nulo(b)) return nulo(a) == nulo(b) ? 0 : (nulo(a) ? -1 : 1);
        return a.toDouble() < b.toDouble() ? -1 : (b.toDouble() < a.toDouble() ? 1 : 0);
    };
    struct Caso {
        const char* nome;
        std::vector<SortKey> chaves;
    };
    const std::vector<Caso> casos = {
        {"NOME", {{"NOME", false, false}}},
        {"NOME desc", {{"NOME", true, false}}},
        {"NOME ignoring case", {{"NOME", false, true}}},
        {"VALOR desc, NOME", {{"VALOR", true, false}, {"NOME", false, false}}},
        {"NOME, VALOR desc", {{"NOME", false, false}, {"VALOR", true, false}}},
    };
    for (const Caso& c : casos) {
        std::vector<Linha> esperado = referencia;
        std::stable_sort(esperado.begin(), esperado.end(), [&](const Linha& a, const Linha& b) {
            for (const SortKey& k : c.chaves) {
                const int r = k.field == QLatin1String("NOME") ? compararTexto(a.nome, b.nome, k.caseInsensitive)
                                                              : compararValor(a.valor, b.valor);
                // The first key that differs decides, reversed when descending; rows tied on every
                // key return false, so stable_sort leaves them as they came.
                if (r != 0) return k.descending ? r > 0 : r < 0;
            }
            return false;
        });
        rs.setOrder(c.chaves);
        std::vector<int> obtido, codigos;
        for (int i = 0; i < n; ++i) obtido.push_back(rs.valueAt(i, 0).toInt());
        for (const Linha& l : esperado) codigos.push_back(l.codigo);
        EXPECT_EQ(obtido, codigos) << c.nome;
    }
}

// Product codes (digits and capitals, or digits and small letters) are ranked
// without the collation: the order must still be the collation's.
TEST(RecordSetGrande, CodigosOrdenadosComoPelaCollation) {
    teste::BancoDeTeste banco{false};
    // One case per list; row i gets code (i × 5) mod the list size, every 17th row from row 3 is
    // null, and the reference puts nulls first and the rest by collation.
    const QStringList maiusculas = {"0542", "A10", "0600B", "Z", "10", "1", "", "9Z", "A", "AB", "A0", "00", "0"};
    const QStringList minusculas = {"0542", "a10", "0600b", "z", "10", "1", "9z", "ab", "a0"};
    for (const QStringList& codigos : {maiusculas, minusculas}) {
        RecordSet rs(QStringLiteral("cdsCodigos"));
        rs.addField(FieldDef::integer("CODIGO"));
        rs.addField(FieldDef::text("PRODUTO", 15));
        ProviderRows r;
        r.columns = QStringList{"CODIGO", "PRODUTO"};
        r.metaTypes = {QMetaType::LongLong, QMetaType::QString};
        for (int i = 0; i < 300; ++i)
            r.rows.push_back({qlonglong(i), i % 17 == 3 ? QVariant() : QVariant(codigos[(i * 5) % codigos.size()])});
        std::vector<QVariantList> referencia = r.rows;
        rs.setProvider(std::make_shared<LinhasProntas>(std::move(r)));
        rs.open();
        QCollator c(QLocale(QLocale::Portuguese, QLocale::Brazil));
        std::stable_sort(referencia.begin(), referencia.end(), [&](const QVariantList& a, const QVariantList& b) {
            if (a[1].isNull() || b[1].isNull()) return a[1].isNull() && !b[1].isNull();
            return c.compare(a[1].toString(), b[1].toString()) < 0;
        });
        rs.setOrder("PRODUTO");
        for (int i = 0; i < 300; ++i) ASSERT_EQ(rs.valueAt(i, 0).toInt(), referencia[static_cast<size_t>(i)][0].toInt()) << i;
    }
}

// Rows often arrive already ordered, wholly or by the leading keys, and then
// only the runs they do not follow are sorted. Whatever order the rows arrive
// in (the order wanted, one that only the first key follows, the database's
// byte order, reversed, shuffled), the result must be the stable sort of that
// arrival order by the collation: ties keep their arrival order. A later
// order by other fields, and back, must come out the same way.
TEST(RecordSetGrande, LinhasQueChegamOrdenadasSaemComoAOrdenacaoCompleta) {
    teste::BancoDeTeste banco{false};
    // Codes of several kinds (only digits, capitals, small letters, accents,
    // case pairs) and a number column whose values come as text, numbers or null.
    const QStringList grupos = {"0542", "A10", "a10", "Á1", "B", "b", "10", "9Z", "ab", "AB", "", "1a", "é", "E", "Z"};
    const QStringList nomes = {"Blusa", "blusa", "Água", "Azul", "azul claro", "Égua", "Ótica", "ótica", "Zebra", "1x"};
    // Codes of both cases only: the database's byte order differs from the collation's only by case.
    const QStringList referencias = {"A10", "a10", "B", "b", "10", "AB", "ab", "9Z"};
    struct Linha {
        qlonglong codigo;
        QVariant grupo, nome, valor, referencia;
    };
    std::vector<Linha> base;
    // VALOR is null every 11th row from row 4, a text with a decimal comma on multiples of 3 (row
    // 0 gives "0,5"), and an integer otherwise (row 1 gives 7 mod 5 = 2).
    for (int i = 0; i < 600; ++i) {
        QVariant valor;
        if (i % 11 == 4) valor = QVariant();
        else if (i % 3 == 0) valor = QString::number((i * 7) % 5) + QStringLiteral(",5");  // stored as text
        else valor = qlonglong((i * 7) % 5);
        base.push_back({i + 1, i % 19 == 2 ? QVariant() : QVariant(grupos[(i * 7) % grupos.size()]),
                        i % 23 == 5 ? QVariant() : QVariant(nomes[(i * 3) % nomes.size()]), valor,
                        referencias[(i * 5) % referencias.size()]});
    }
    // numero reads the comma text as a number, "2,5" becoming 2.5, so the reference compares every
    // form of VALOR numerically.
    auto numero = [](const QVariant& v) { return v.toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(); };
    // Returns the first nonzero comparison over the keys, negated for a descending key, or 0 when
    // all keys tie.
    auto compararChaves = [&](const std::vector<SortKey>& chaves, const Linha& a, const Linha& b) {
        for (const SortKey& k : chaves) {
            int r;
            if (k.field == QLatin1String("VALOR")) {
                r = nulo(a.valor) || nulo(b.valor) ? (nulo(a.valor) == nulo(b.valor) ? 0 : (nulo(a.valor) ? -1 : 1))
                                                   : (numero(a.valor) < numero(b.valor) ? -1 : (numero(b.valor) < numero(a.valor) ? 1 : 0));
            } else {
                auto texto = [&](const Linha& l) {
                    return k.field == QLatin1String("GRUPO") ? l.grupo : (k.field == QLatin1String("NOME") ? l.nome : l.referencia);
                };
                r = compararTexto(texto(a), texto(b), k.caseInsensitive);
            }
            if (r != 0) return k.descending ? -r : r;
        }
        return 0;
    };
    auto ordenado = [&](std::vector<Linha> linhas, const std::vector<SortKey>& chaves) {
        std::stable_sort(linhas.begin(), linhas.end(),
                         [&](const Linha& a, const Linha& b) { return compararChaves(chaves, a, b) < 0; });
        return linhas;
    };
    auto codigos = [](const std::vector<Linha>& linhas) {
        std::vector<qlonglong> c;
        for (const Linha& l : linhas) c.push_back(l.codigo);
        return c;
    };
    auto lidos = [](RecordSet& rs) {
        std::vector<qlonglong> c;
        for (int i = 0; i < rs.recordCount(); ++i) c.push_back(rs.valueAt(i, 0).toLongLong());
        return c;
    };
    using Chaves = std::vector<SortKey>;
    const Chaves grupoNomeValor = {{"GRUPO", false, false}, {"NOME", false, false}, {"VALOR", false, false}};
    const Chaves grupoNomeDesc = {{"GRUPO", false, false}, {"NOME", true, true}};
    const Chaves valorDescGrupo = {{"VALOR", true, false}, {"GRUPO", false, true}};
    const Chaves nomeIgnorandoCaixa = {{"NOME", false, true}};
    // In UTF-8 bytes capitals come before small letters, which the collation does not do, so rows
    // arriving in this order still need sorting.
    auto porBytes = [&](std::vector<Linha> l, QVariant Linha::*campo) {  // as the database orders text: by its bytes, nulls first
        std::stable_sort(l.begin(), l.end(), [&](const Linha& a, const Linha& b) {
            if ((a.*campo).isNull() || (b.*campo).isNull()) return (a.*campo).isNull() && !(b.*campo).isNull();
            return (a.*campo).toString().toUtf8() < (b.*campo).toString().toUtf8();
        });
        return l;
    };
    std::vector<Linha> embaralhado = base;
    // A fixed shuffle: position i swaps with (i × 7919) mod (i + 1), so every run gets the same
    // arrival order.
    for (size_t i = embaralhado.size() - 1; i > 0; --i) std::swap(embaralhado[i], embaralhado[(i * 7919) % (i + 1)]);
    std::vector<Linha> invertido = ordenado(base, grupoNomeValor);
    std::reverse(invertido.begin(), invertido.end());
    struct Caso {
        const char* nome;
        Chaves chaves;
        std::vector<Linha> chegada;
    };
    // Each case pairs the keys with an arrival order: sorted fully, by the first key only, by
    // bytes, reversed, shuffled, or case-sensitively for a case-insensitive order.
    const std::vector<Caso> casos = {
        {"already in the order", grupoNomeValor, ordenado(embaralhado, grupoNomeValor)},
        {"in the order of the first key only", grupoNomeValor, ordenado(embaralhado, {grupoNomeValor[0]})},
        {"first two keys, then a descending one", grupoNomeDesc, ordenado(embaralhado, {grupoNomeDesc[0]})},
        {"in the database's byte order", grupoNomeValor, porBytes(embaralhado, &Linha::grupo)},
        {"codes of both cases in byte order", {{"REFERENCIA", false, false}}, porBytes(embaralhado, &Linha::referencia)},
        {"reversed", grupoNomeValor, invertido},
        {"shuffled", grupoNomeValor, embaralhado},
        {"descending number first, already in order", valorDescGrupo, ordenado(embaralhado, valorDescGrupo)},
        {"ignoring case, already in order", nomeIgnorandoCaixa, ordenado(embaralhado, nomeIgnorandoCaixa)},
        {"ignoring case, in case-sensitive order", nomeIgnorandoCaixa, ordenado(embaralhado, {{"NOME", false, false}})},
    };
    // Each set is rebuilt from its case's arrival order; after the requested order, a different
    // order and a return to the first must each match the stable sort of that same arrival order.
    for (const Caso& c : casos) {
        RecordSet rs(QStringLiteral("cdsChegada"));
        rs.addField(FieldDef::integer("CODIGO").asKey());
        rs.addField(FieldDef::text("GRUPO", 10));
        rs.addField(FieldDef::text("NOME", 20));
        rs.addField(FieldDef::decimal("VALOR"));
        rs.addField(FieldDef::text("REFERENCIA", 10));
        ProviderRows r;
        r.columns = QStringList{"CODIGO", "GRUPO", "NOME", "VALOR", "REFERENCIA"};
        r.metaTypes = {QMetaType::LongLong, QMetaType::QString, QMetaType::QString, QMetaType::Double, QMetaType::QString};
        for (const Linha& l : c.chegada) r.rows.push_back({l.codigo, l.grupo, l.nome, l.valor, l.referencia});
        rs.setProvider(std::make_shared<LinhasProntas>(std::move(r)));
        rs.setOrder(c.chaves);  // as a data module does before opening
        rs.open();
        EXPECT_EQ(lidos(rs), codigos(ordenado(c.chegada, c.chaves))) << c.nome;
        // A click on another title, and back: both sorted from the arrival order.
        rs.setOrder(Chaves{{"NOME", true, false}, {"VALOR", false, false}});
        EXPECT_EQ(lidos(rs), codigos(ordenado(c.chegada, {{"NOME", true, false}, {"VALOR", false, false}}))) << c.nome;
        rs.setOrder(c.chaves);
        EXPECT_EQ(lidos(rs), codigos(ordenado(c.chegada, c.chaves))) << c.nome << " (again)";
    }
}

// Locating with the index finds the very row that reading every row finds: on
// ties, accents, case, escapes, in any order, behind a filter, and after rows
// change under it.
TEST(RecordSetGrande, LocalizarPeloIndiceAchaAMesmaLinha) {
    teste::BancoDeTeste banco{false};
    RecordSet rs(QStringLiteral("cdsGrande"));
    definirGrande(rs, 1200);
    // rs searches NOME through the index while leitura is a clone without it, so both must agree
    // on found or not and on recNo for every text, option and state.
    rs.setLocateIndex(QStringLiteral("NOME"));
    RecordSet leitura(QStringLiteral("cdsLeitura"));  // a second cursor without the index
    const QStringList textos = {"a", "A", "á", "Á", "ana", "ANA M", "ána", "anã", "alv", "ÁLV", "e", "é", "Ê", "jos",
                                "JOSÉ", "josé m", "ótica &amp;", "Ótica &", "ss", "ß", "ǆ", "ǅ", "b", "b ", "b-", "BA",
                                "  ", "1", "12", "zz", "", "nada disso"};
    auto comparar = [&](const char* situacao) {
        // The clone is remade on each comparison so it sees the rows as rs currently does, with
        // its order and filter.
        leitura.cloneCursor(rs, false);
        for (LocateOptions o : {LocateOptions(LocateCaseInsensitive | LocatePartialKey), LocateOptions(LocatePartialKey)})
            for (const QString& t : textos) {
                rs.first();
                leitura.first();
                const bool a = rs.locate("NOME", {t}, o);
                const bool b = leitura.locate("NOME", {t}, o);
                EXPECT_EQ(a, b) << situacao << " '" << t.toStdString() << "'";
                EXPECT_EQ(rs.recNo(), leitura.recNo()) << situacao << " '" << t.toStdString() << "'";
            }
    };
    comparar("as read");
    rs.setOrder("NOME");
    comparar("by name");
    rs.setOrder("NOME", true);
    comparar("by name descending");
    rs.setOrder(std::vector<SortKey>{{"VALOR", false, false}, {"NOME", true, false}});
    comparar("by value then name descending");
    rs.setFilter([](RecordSet& r) { return r.field("VALOR").asFloat() > 3; });
    comparar("filtered");
    rs.clearFilter();
    // A row edited under the index: its new name is found, its old one no longer there.
    rs.setOrder("NOME");
    // After CODIGO 7 is renamed both cursors agree again, and the new name is found
    // case-insensitively by a prefix without its accent's capital.
    ASSERT_TRUE(rs.locate("CODIGO", {7}));
    rs.edit();
    rs.setValue("NOME", "Ümlaut novo");
    rs.post();
    comparar("after an edit");
    rs.first();
    EXPECT_TRUE(rs.locate("NOME", {"ümlaut"}, LocateCaseInsensitive | LocatePartialKey));
    EXPECT_EQ(rs.value("CODIGO").toInt(), 7);

    // A number field: equality, and a text that is no number is refused as before.
    rs.setLocateIndex(QStringLiteral("VALOR"));
    leitura.cloneCursor(rs, false);
    for (const char* v : {"0", "1.5", "8", "3,5", "99"}) {
        rs.first();
        leitura.first();
        EXPECT_EQ(rs.locate("VALOR", {QString::fromLatin1(v)}, LocatePartialKey),
                  leitura.locate("VALOR", {QString::fromLatin1(v)}, LocatePartialKey))
            << v;
        EXPECT_EQ(rs.recNo(), leitura.recNo()) << v;
    }
    EXPECT_THROW(rs.locate("VALOR", {"x"}, LocatePartialKey), Erro);
}

// Values read from the database already in the field's type are kept; the
// rules of the conversion still hold for them.
TEST(RecordSetCampos, ValoresNoTipoDoCampoSeguemAsRegras) {
    teste::BancoDeTeste banco{false};
    struct Caso {
        FieldDef campo;
        QVariant lido;
        QVariant esperado;  // invalid: refused
    };
    const double infinito = std::numeric_limits<double>::infinity();
    // Values already of the field's type still follow its rules: texts are cut to the size, a memo
    // and a text without size are kept whole, a number in a text field becomes its text and is
    // cut, 2.6 in an integer field rounds to 3, an integer in a decimal field becomes 7.0, and
    // infinity is refused; the resulting type is checked too.
    const std::vector<Caso> casos = {
        {FieldDef::text("T", 5), QString("abcdefgh"), QString("abcde")},
        {FieldDef::text("T", 5), QString("abc"), QString("abc")},
        {FieldDef::fixedText("T", 2), QString("abc"), QString("ab")},
        {FieldDef::memo("M"), QString("abcdefgh"), QString("abcdefgh")},
        {FieldDef::text("T"), QString("sem limite"), QString("sem limite")},
        {FieldDef::text("T", 5), qlonglong(123456), QString("12345")},
        {FieldDef::integer("I"), qlonglong(42), qlonglong(42)},
        {FieldDef::integer("I"), 2.6, qlonglong(3)},
        {FieldDef::decimal("D"), 2.5, 2.5},
        {FieldDef::decimal("D"), qlonglong(7), 7.0},
        {FieldDef::decimal("D"), infinito, QVariant()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo.name.toStdString() + " " + c.lido.toString().toStdString());
        if (!c.esperado.isValid()) {
            EXPECT_THROW(valores::converter(c.campo, c.lido), Erro);
            continue;
        }
        const QVariant v = valores::converter(c.campo, c.lido);
        EXPECT_EQ(v, c.esperado);
        EXPECT_EQ(v.typeId(), c.esperado.typeId());
    }
}

// The provider reads on the SQLite handle: the same columns, values, value
// types and column kinds as reading the statement through Qt SQL.
TEST_F(ComPedidos, ProvedorLeComoOQtSQL) {
    // TIPOS covers the declared types, a row of nulls and a row with an empty text, an impossible
    // date and an empty blob; REPETE mixes repeated texts with ones that only look alike.
    executarSQL("CREATE TABLE TIPOS (I INTEGER, N NUMERIC(18,6), V VARCHAR(20), C CHAR(1), T TIMESTAMP, "
                "B BLOB, R REAL, X TEXT, BO BOOL)");
    executarSQL("INSERT INTO TIPOS VALUES (1, 2.5, 'ação', 'S', '2024-01-05 00:00:00', x'00ff', 1.25, 'texto', 1)");
    executarSQL("INSERT INTO TIPOS VALUES (NULL, 3, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
    executarSQL("INSERT INTO TIPOS VALUES (-7, NULL, '', 'N', '2024-02-30', x'', 7, '&amp;', 0)");
    // Texts repeated from the row before (read once and shared), next to texts
    // that only look alike: other length, a number, a blob of the same bytes.
    executarSQL("CREATE TABLE REPETE (K INTEGER, V)");
    executarSQL("INSERT INTO REPETE VALUES (1, 'ab'), (2, 'ab'), (3, 'ab '), (4, 'ab'), (5, 1), (6, '1'), (7, '1'), "
                "(8, NULL), (9, '1'), (10, ''), (11, ''), (12, 'ação'), (13, 'ação'), (14, x'6162'), (15, 'ab'), (16, 'ab'), (17, 'ba')");
    struct Caso {
        const char* sql;
        Parametros params;
    };
    // The statements cover computed and null columns, a window function, named parameters matched
    // ignoring case, a name given no value, positional "?" values, a ":NAO" inside a quoted
    // literal that is no parameter, an empty result and a cross join.
    const std::vector<Caso> casos = {
        {"SELECT * FROM TIPOS", {}},
        {"SELECT I + 1 AS SOMA, V || '!' AS EXCL, NULL AS NADA, COUNT(*) OVER () AS TOTAL, N * 2 AS DOBRO FROM TIPOS", {}},
        {"SELECT NULL AS NADA, I FROM TIPOS ORDER BY I", {}},
        {"SELECT * FROM TIPOS WHERE I = :PARI OR :PARI IS NULL", {{"PARI", 1}}},
        {"SELECT * FROM TIPOS WHERE I = :pari", {{"PARI", -7}}},
        {"SELECT * FROM TIPOS WHERE I = :AUSENTE", {}},
        {"SELECT * FROM TIPOS WHERE V = ? OR I = ?", {{QString(), "ação"}, {QString(), -7}}},
        {"SELECT MAX(I), ':NAO' AS LITERAL FROM TIPOS WHERE X <> :X", {{"X", "y"}}},
        {"SELECT * FROM TIPOS WHERE 1 = 0", {}},
        {"SELECT V, K, V AS W FROM REPETE ORDER BY K", {}},
        {"SELECT A.V, A.X, B.I FROM TIPOS A, TIPOS B ORDER BY A.ROWID, B.ROWID", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sql);
        const ProviderRows lido = ProvedorSQL::padrao()->open(QString::fromUtf8(c.sql), c.params);
        // The same statement run through QSqlQuery on the same connection gives the expected
        // columns and rows; positional values are added in order and named ones bound with the
        // statement's own spelling.
        QSqlQuery q(conexao());
        q.setForwardOnly(true);
        ASSERT_TRUE(q.prepare(QString::fromUtf8(c.sql)));
        for (const auto& [nome, v] : c.params) {
            if (nome.isEmpty()) {
                q.addBindValue(v);
                continue;
            }
            // Names are matched ignoring case: bound here as the statement spells them.
            const QString sql = QString::fromUtf8(c.sql);
            const qsizetype k = sql.indexOf(QLatin1Char(':') + nome, 0, Qt::CaseInsensitive);
            q.bindValue(sql.mid(k, nome.size() + 1), v);
        }
        // A name given no value is NULL.
        if (QString::fromUtf8(c.sql).contains(QLatin1String(":AUSENTE"))) q.bindValue(QStringLiteral(":AUSENTE"), QVariant());
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        std::vector<QVariantList> esperadas;
        while (q.next()) {
            QVariantList l;
            for (int i = 0; i < q.record().count(); ++i) l << q.value(i);
            esperadas.push_back(l);
        }
        // Column names must match, and the field kind valores::tipoDe derives from the first
        // non-null value together with each side's column type must be the same.
        const QSqlRecord rec = q.record();
        ASSERT_EQ(lido.columns.size(), rec.count());
        for (int i = 0; i < rec.count(); ++i) {
            EXPECT_EQ(lido.columns[i], rec.fieldName(i));
            // The kind of field a record set makes of the column, as bindFields does.
            QVariant exemplo;
            for (const auto& l : esperadas)
                if (!l[i].isNull()) {
                    exemplo = l[i];
                    break;
                }
            EXPECT_EQ(valores::tipoDe(exemplo, lido.metaTypes[static_cast<size_t>(i)]),
                      valores::tipoDe(exemplo, rec.field(i).metaType().id()))
                << rec.fieldName(i).toStdString();
        }
        // Every value must match in value, type id and null flag; a statement on a missing table
        // throws Erro.
        ASSERT_EQ(lido.rows.size(), esperadas.size());
        for (size_t r = 0; r < esperadas.size(); ++r)
            for (int i = 0; i < rec.count(); ++i) {
                EXPECT_EQ(lido.rows[r][i], esperadas[r][i]) << r << ":" << i;
                EXPECT_EQ(lido.rows[r][i].typeId(), esperadas[r][i].typeId()) << r << ":" << i;
                EXPECT_EQ(lido.rows[r][i].isNull(), esperadas[r][i].isNull()) << r << ":" << i;
            }
    }
    EXPECT_THROW(ProvedorSQL::padrao()->open(QStringLiteral("SELECT * FROM NAOEXISTE"), {}), Erro);
}
