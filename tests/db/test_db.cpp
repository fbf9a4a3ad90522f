// Connection, transactions, schema migrations, generators and the settings record.
#include "db/Consultas.h"
#include "db/Esquema.h"
#include "db/Geradores.h"
#include "db/Migracoes.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "platform/os/PastaPrograma.h"
#include "tests/support/BancoDeTeste.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QThread>
#include <atomic>
#include <functional>
#include <sqlite3.h>

using namespace kivaro;
using teste::BancoDeTeste;

namespace {

// Returns the migration numbers recorded in SIS0000, ordered by CODIGO.
QStringList migracoesRegistradas() {
    QStringList r;
    QSqlQuery q = executarSQL(QStringLiteral("SELECT CODIGO FROM SIS0000 ORDER BY CODIGO"));
    while (q.next()) r << q.value(0).toString();
    return r;
}

bool existeTabela(const QString& t) {
    // True only when exactly one table row with that name is in sqlite_master.
    return valorUnico(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name=?"), {t}).toInt() ==
           1;
}

QStringList colunas(const QString& t) {
    QStringList r;
    QSqlQuery q = executarSQL(QStringLiteral("PRAGMA table_info(%1)").arg(t));
    while (q.next()) r << q.value(1).toString();
    return r;
}

QString definicao(const QString& t) {
    return valorUnico(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=?"), {t}).toString();
}

// The whole schema as text, to show that a run changed nothing.
QString esquemaCompleto() {
    QString r;
    // Type, name and SQL of each schema object, sorted, so any object that is added, dropped or
    // altered changes the string.
    QSqlQuery q = executarSQL(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
    while (q.next()) r += q.value(0).toString() + q.value(1).toString() + q.value(2).toString() + QLatin1Char('\n');
    return r;
}

void registrar(std::initializer_list<int> numeros) {
    // Creating SIS0000 when it is missing lets this run on a database that has never migrated;
    // each number marks that migration as already done.
    executarSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS SIS0000(CODIGO INTEGER)"));
    for (int n : numeros) executarSQL(QStringLiteral("INSERT INTO SIS0000 VALUES (?)"), {n});
}

void inserirItem(int pedido, int item) {
    // Fixed values let a later table rebuild be checked against them, for example VLRUNIT 10.25.
    executarSQL(QStringLiteral("INSERT INTO FAT0002 (CODPEDIDO, CODITEM, CODPRODUTO, QTDE, VLRUNIT, UNIDADE) "
                               "VALUES (?, ?, 7, 2.5, 10.25, 'UN')"),
                {pedido, item});
}

} // namespace

// ---- Connection -----------------------------------------------------------

TEST(Conexao, PastaDataAusenteMostraACaixaDeErroSemCriarArquivo) {
    QTemporaryDir dir;
    DialogsDeTeste dialogos;
    // The path points into a "data" folder that does not exist.
    const QString caminho = QDir(dir.path()).filePath(QStringLiteral("data/NAVELIS"));
    definirCaminhoBanco(caminho);
    EXPECT_FALSE(Conectar());
    ASSERT_EQ(dialogos.mensagens().size(), 1u);
    const auto m = dialogos.mensagens().front();
    // The text is a prefix, "(", the error detail and ")"; the length check proves the detail is
    // not empty.
    EXPECT_TRUE(m.texto.startsWith(QStringLiteral("Ao iniciar a conexão com o banco de dados. Erro (")));
    EXPECT_TRUE(m.texto.endsWith(QStringLiteral(")")));
    EXPECT_GT(m.texto.size(), QStringLiteral("Ao iniciar a conexão com o banco de dados. Erro ()").size());
    EXPECT_EQ(m.titulo, QStringLiteral("Erro - Quorvel Kivaro"));
    EXPECT_EQ(m.icone, Icone::Erro);
    // The failed attempt creates neither the file nor the folder.
    EXPECT_FALSE(QFile::exists(caminho));
    EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/data")).exists());
    // Clearing the path keeps this test's location from reaching later tests.
    definirCaminhoBanco(QString());
}

TEST(Conexao, ArquivoQueNaoEBancoMostraACaixa) {
    QTemporaryDir dir;
    DialogsDeTeste dialogos;
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    const QString caminho = QDir(dir.path()).filePath(QStringLiteral("data/NAVELIS"));
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4096 bytes of "x" do not form an SQLite file, so opening fails with SQLite's "not a
        // database" text.
        f.write(QByteArray(4096, 'x'));
    }
    definirCaminhoBanco(caminho);
    EXPECT_FALSE(Conectar());
    ASSERT_EQ(dialogos.textos().size(), 1);
    EXPECT_TRUE(dialogos.textos().front().contains(QStringLiteral("not a database")));
    // The file is left as it was.
    EXPECT_EQ(QFileInfo(caminho).size(), 4096);
    definirCaminhoBanco(QString());
}

TEST(Conexao, ConectarEDesconectar) {
    BancoDeTeste b;
    EXPECT_TRUE(Conectar());
    EXPECT_TRUE(conectado());
    // The connection runs in WAL journal mode.
    EXPECT_EQ(valorUnico(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    Desconectar();
    EXPECT_FALSE(conectado());
    Desconectar();  // closing a closed connection does nothing
    EXPECT_TRUE(b.dialogos().textos().isEmpty());
}

// ---- Transactions ---------------------------------------------------------

TEST(Transacoes, AninhadaEAchatada) {
    BancoDeTeste b;
    TTransactionDesc externa, interna;
    // The first IniciaTransacao opens the transaction and keeps its number.
    IniciaTransacao(externa, 7);
    EXPECT_EQ(externa.TransactionID, 7u);
    EXPECT_TRUE(emTransacao());
    IniciaTransacao(interna, 8);
    // The nested call gets number 0, which marks it as joined to the outer transaction.
    EXPECT_EQ(interna.TransactionID, 0u);
    executarSQL(QStringLiteral("INSERT INTO CAD0002 (CODIGO, NOME) VALUES ('UN', 'Unidade')"));
    // Commit and rollback of a number-0 descriptor leave the database untouched, so the insert
    // survives until the outer rollback discards it.
    EXPECT_TRUE(CommitTransacao(interna));
    EXPECT_TRUE(emTransacao()) << "the inner commit must leave the outer transaction open";
    EXPECT_TRUE(RollbackTransacao(interna));
    EXPECT_TRUE(emTransacao());
    EXPECT_TRUE(RollbackTransacao(externa));
    EXPECT_FALSE(emTransacao());
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT COUNT(*) FROM CAD0002")).toInt(), 0);
}

TEST(Transacoes, NumeroZeroMostraErroEAbortaEmSilencio) {
    BancoDeTeste b;
    TTransactionDesc td;
    // Number zero shows one error box, then throws AbortSilencioso without opening anything.
    EXPECT_THROW(IniciaTransacao(td, 0), AbortSilencioso);
    ASSERT_EQ(b.dialogos().textos(), QStringList{QStringLiteral("Número de Transação inválido. Não pode ser zero.")});
    EXPECT_EQ(b.dialogos().mensagens().front().titulo, QStringLiteral("Erro - Quorvel Kivaro"));
    EXPECT_FALSE(emTransacao());
}

TEST(Transacoes, CommitSemTransacaoPropriaNaoTocaNoBanco) {
    BancoDeTeste b;
    TTransactionDesc td;
    // A descriptor that never began a transaction of its own reports success on commit and
    // rollback.
    EXPECT_TRUE(CommitTransacao(td));
    EXPECT_TRUE(RollbackTransacao(td));
}

TEST(Transacoes, EscopoDesfazSemCommitEJuntaSeAoExterno) {
    BancoDeTeste b;
    {
        // A Transacao that leaves its scope without commit rolls back.
        Transacao t;
        executarSQL(QStringLiteral("INSERT INTO CAD0002 (CODIGO) VALUES ('A')"));
    }
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT COUNT(*) FROM CAD0002")).toInt(), 0);
    {
        Transacao externa;
        {
            // The inner scope joins the outer one, so its commit does not end the outer
            // transaction.
            Transacao interna;
            executarSQL(QStringLiteral("INSERT INTO CAD0002 (CODIGO) VALUES ('B')"));
            interna.commit();
        }
        EXPECT_TRUE(emTransacao());
    }
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT COUNT(*) FROM CAD0002")).toInt(), 0)
        << "the outer scope rolled back, taking the inner work with it";
}

// Two threads writing at once: each waits for the other's write lock instead of
// failing with "database is locked", and every row arrives.
TEST(Transacoes, DuasThreadsGravandoAoMesmoTempo) {
    BancoDeTeste b;
    // Each thread makes 150 inserts. Every third one runs inside a Transacao and the rest run on
    // their own, each followed by a generator step. Bases 100000 and 200000 keep the codes of the
    // two threads apart. The generator must end at 300.
    constexpr int porThread = 150;
    std::atomic<int> falhas{0};
    QString primeiraFalha;
    auto trabalho = [&](int base) {
        try {
            for (int i = 0; i < porThread; ++i) {
                if (i % 3 == 0) {
                    Transacao t;
                    executarSQL(QStringLiteral("INSERT INTO CAD0003 (CODIGO, NOME) VALUES (?, 'cor')"), {base + i});
                    AutoIncrement(QStringLiteral("AI_CAD0011_CODIGO"));
                    t.commit();
                } else {
                    executarSQL(QStringLiteral("INSERT INTO CAD0003 (CODIGO, NOME) VALUES (?, 'cor')"), {base + i});
                    AutoIncrement(QStringLiteral("AI_CAD0011_CODIGO"));
                }
            }
        } catch (const std::exception& e) {
            // falhas counts failures from both threads; only the call that raises it from 0
            // records the message.
            if (falhas++ == 0) primeiraFalha = mensagemDe(e);
        }
        // Desconectar runs inside the worker after the loop, whether or not the loop threw.
        Desconectar();
    };
    QThread* t1 = QThread::create(trabalho, 100000);
    QThread* t2 = QThread::create(trabalho, 200000);
    t1->start();
    t2->start();
    t1->wait();
    t2->wait();
    delete t1;
    delete t2;
    EXPECT_EQ(falhas.load(), 0) << primeiraFalha.toStdString();
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT COUNT(*) FROM CAD0003")).toInt(), 2 * porThread);
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT VALOR FROM CAD0000 WHERE CODIGO='AI_CAD0011_CODIGO'")).toInt(),
              2 * porThread)
        << "every generator number handed out exactly once";
}

// ---- Another writer's lock ------------------------------------------------

namespace {
// A second connection to the same file that holds the write lock, as a long
// import of another thread or process does.
class OutroEscritor {
public:
    explicit OutroEscritor(const QString& banco) {
        // A separate connection opened read-write to the same file, without the create flag.
        sqlite3_open_v2(QFile::encodeName(banco).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~OutroEscritor() {
        liberar();
        sqlite3_close(db_);
    }
    void travar() {
        // BEGIN IMMEDIATE takes the write lock at once, so other writers must wait until liberar
        // commits.
        ASSERT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        travado_ = true;
    }
    void liberar() {
        // Commits only while the lock is held. The destructor calls liberar before closing, so a
        // test that ends with the lock held frees it.
        if (travado_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        travado_ = false;
    }

private:
    sqlite3* db_ = nullptr;
    bool travado_ = false;
};
} // namespace

// A save of the user-interface thread that meets another writer's lock waits
// with the "Aguarde" and gets through once the lock is free: the user never
// sees "database is locked", whatever path the save takes.
TEST(EsperaEscrita, GravacaoDaInterfaceAguardaEPassaQuandoATravaSeSolta) {
    BancoDeTeste b;
    struct Caso {
        const char* nome;
        std::function<void()> gravar;
        const char* conferir;
        const char* esperado;
    };
    // Five save paths: a plain statement, a prepared one, named parameters, a Transacao and a
    // generator step.
    const Caso casos[] = {
        {"avulso", [] { executarSQL(QStringLiteral("INSERT INTO CAD0003 (CODIGO, NOME) VALUES (1, 'a')")); },
         "SELECT NOME FROM CAD0003 WHERE CODIGO = 1", "a"},
        {"preparado", [] { executarPreparado(QStringLiteral("INSERT INTO CAD0003 (CODIGO, NOME) VALUES (?, 'b')"), {2}); },
         "SELECT NOME FROM CAD0003 WHERE CODIGO = 2", "b"},
        {"nomeado",
         [] { executarSQLNomeado(QStringLiteral("INSERT INTO CAD0003 (CODIGO, NOME) VALUES (:C, 'c')"), {{"C", 3}}); },
         "SELECT NOME FROM CAD0003 WHERE CODIGO = 3", "c"},
        {"transacao",
         [] {
             Transacao t;
             executarSQL(QStringLiteral("INSERT INTO CAD0003 (CODIGO, NOME) VALUES (4, 'd')"));
             t.commit();
         },
         "SELECT NOME FROM CAD0003 WHERE CODIGO = 4", "d"},
        {"gerador", [] { AutoIncrement(QStringLiteral("AI_CAD0011_CODIGO")); },
         "SELECT VALOR FROM CAD0000 WHERE CODIGO = 'AI_CAD0011_CODIGO'", "1"},
    };
    OutroEscritor outro(b.caminho());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        b.dialogos().limpar();
        // The lock is taken again for each case, since the previous case freed it at moment 2.
        outro.travar();
        int momentos = 0;
        // aoAguardar runs on each wait step with its moment number. Releasing at moment 2 forces
        // the save to keep waiting until then. momentos holds one more than the last moment seen,
        // so 3 shows no step came after the release.
        b.dialogos().aoAguardar = [&](int momento) {
            momentos = momento + 1;
            if (momento == 2) outro.liberar();
        };
        EXPECT_NO_THROW(c.gravar());
        b.dialogos().aoAguardar = nullptr;
        EXPECT_EQ(momentos, 3) << "the save waited until the lock was released, and no longer";
        // Exactly one wait box with textoAguardeEscrita's text, closed once.
        EXPECT_EQ(b.dialogos().esperas(), QStringList{textoAguardeEscrita()});
        EXPECT_EQ(b.dialogos().esperasTerminadas(), 1) << "the wait box is closed when the save gets through";
        EXPECT_EQ(b.dialogos().textos(), QStringList{}) << "no error box";
        EXPECT_EQ(valorUnico(QString::fromLatin1(c.conferir)).toString(), QString::fromLatin1(c.esperado));
    }
}

// A background writer that sets a limit gives up after it, with the
// database's error and no "Aguarde" (it tries again later, silently); the
// limit ends with its scope.
TEST(EsperaEscrita, EscritorDeFundoComLimiteDesisteSemAguarde) {
    BancoDeTeste b;
    OutroEscritor outro(b.caminho());
    outro.travar();
    QString erro;
    bool depoisDoLimite = false;
    QThread* t = QThread::create([&] {
        try {
            // With a 50 limit in a background thread, starting the Transacao gives up with
            // ErroBanco carrying the database's "locked" text.
            LimiteEsperaEscrita limite(50);
            Transacao tr;
        } catch (const ErroBanco& e) {
            erro = e.mensagem();
        }
        Desconectar();
    });
    t->start();
    t->wait();
    delete t;
    EXPECT_TRUE(erro.contains(QStringLiteral("locked"))) << erro.toStdString();
    // The background writer raises no wait box.
    EXPECT_EQ(b.dialogos().esperas(), QStringList{});
    // On the user-interface thread a limit works the same way.
    try {
        // A 20 limit on the calling thread fails the insert the same way, with no box.
        LimiteEsperaEscrita limite(20);
        executarSQL(QStringLiteral("INSERT INTO CAD0003 (CODIGO, NOME) VALUES (9, 'z')"));
    } catch (const ErroBanco&) {
        depoisDoLimite = true;
    }
    EXPECT_TRUE(depoisDoLimite);
    EXPECT_EQ(b.dialogos().esperas(), QStringList{});
    // Without the limit the usual wait is back.
    b.dialogos().aoAguardar = [&](int) { outro.liberar(); };
    EXPECT_NO_THROW(executarSQL(QStringLiteral("INSERT INTO CAD0003 (CODIGO, NOME) VALUES (9, 'z')")));
    b.dialogos().aoAguardar = nullptr;
    EXPECT_EQ(b.dialogos().esperas().size(), 1);
}

// ---- Migrations -----------------------------------------------------------

TEST(Migracoes, InstalacaoNovaRecebeTodasEmOrdem) {
    // b(false) starts with no migration recorded, so AtualizaBanco here records all 14.
    BancoDeTeste b(false);
    // One CONFIG row and one FAT0002 row give the migrations existing rows to change and copy.
    executarSQL(QStringLiteral("INSERT INTO CONFIG (CODDISPOSITIVO) VALUES ('AB12')"));
    inserirItem(1, 1);
    AtualizaBanco();
    EXPECT_EQ(migracoesRegistradas(), QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"}));
    EXPECT_TRUE(colunas(QStringLiteral("FAT0002")).contains(QStringLiteral("QTDE2")));
    EXPECT_TRUE(colunas(QStringLiteral("FAT0002")).contains(QStringLiteral("DESCRICAO")));
    EXPECT_TRUE(definicao(QStringLiteral("FAT0002")).contains(QStringLiteral("FK_FAT0002_CAD0031_01")));
    EXPECT_TRUE(existeTabela(QStringLiteral("FAT0002_OLD")));
    EXPECT_TRUE(existeTabela(QStringLiteral("FIN0001")));
    EXPECT_TRUE(existeTabela(QStringLiteral("CAD0049")));
    EXPECT_TRUE(colunas(QStringLiteral("CAD0030")).contains(QStringLiteral("ESTOQUE")));
    EXPECT_TRUE(colunas(QStringLiteral("SIS0001")).contains(QStringLiteral("ALTERAFORMAPGTO")));
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT AMBIENTEMOBILE FROM CONFIG")).toString(), QStringLiteral("P"));
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT COUNT(*) FROM FAT0002")).toInt(), 1);
    // The rebuilt FAT0002 keeps the row: the new QTDE2 is null and VLRUNIT is unchanged.
    EXPECT_TRUE(valorUnico(QStringLiteral("SELECT QTDE2 FROM FAT0002")).isNull());
    EXPECT_DOUBLE_EQ(valorUnico(QStringLiteral("SELECT VLRUNIT FROM FAT0002")).toDouble(), 10.25);
    // The installed values of the parameters the migrations add.
    for (auto [nome, valor] : std::initializer_list<std::pair<const char*, const char*>>{
             {"TABPRECOITEM", "N"}, {"DESCRVENDA", "N"}, {"CASASDECVLRUNIT", "2"}, {"ARREDONDAAUTFAT", "S"},
             {"ESTOQUE", "N"}, {"PRECODIFTAM", "S"}, {"PRECODIFCOR", "S"}})
        EXPECT_EQ(ObterConfiguracao(QString::fromLatin1(nome)), QString::fromLatin1(valor)) << nome;
}

TEST(Migracoes, BancoAtualizadoNaoMuda) {
    // b(true) is fully migrated. Another run must leave every schema object and the SIS0054 row
    // count as they were.
    BancoDeTeste b(true);
    const QString antes = esquemaCompleto();
    const int parametros = valorUnico(QStringLiteral("SELECT COUNT(*) FROM SIS0054")).toInt();
    AtualizaBanco();
    EXPECT_EQ(esquemaCompleto(), antes);
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT COUNT(*) FROM SIS0054")).toInt(), parametros);
    EXPECT_EQ(migracoesRegistradas().size(), 14);
}

// A database installed with rows 1 to 8 and 11 (and their changes) gets exactly
// 9, 10 and 12.
TEST(Migracoes, SoAsQueFaltamEmOrdem) {
    BancoDeTeste b(false);
    // The columns the recorded migrations would have added are added by hand, since those
    // migrations are skipped and the rebuild's copy needs them.
    for (const char* s : {"ALTER TABLE FAT0002 ADD DESCRICAO VARCHAR(300)", "ALTER TABLE CONFIG ADD AMBIENTEMOBILE CHAR(1)"})
        executarSQL(QString::fromLatin1(s));
    registrar({1, 2, 3, 4, 5, 6, 7, 8, 11});
    // Two rows to carry through the rebuild.
    inserirItem(5, 1);
    inserirItem(5, 2);
    AtualizaBanco();
    EXPECT_EQ(migracoesRegistradas(), QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"}));
    EXPECT_TRUE(colunas(QStringLiteral("FAT0002")).contains(QStringLiteral("QTDE2")));
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT COUNT(*) FROM FAT0002")).toInt(), 2);
    EXPECT_TRUE(existeTabela(QStringLiteral("CAD0049")));
    // Migrations 1, 7 and others were not run again.
    EXPECT_FALSE(existeTabela(QStringLiteral("FIN0001")));
    // TABPRECOITEM stays empty, so the migration that adds it is among those counted as done.
    EXPECT_EQ(ObterConfiguracao(QStringLiteral("TABPRECOITEM")), QString());
}

// The copy of the FAT0002 rebuild fails (no DESCRICAO column): FAT0002 keeps its
// definition and rows, 9 is not recorded, and the run goes on with 10 to 13.
TEST(Migracoes, CopiaDaReconstrucaoFalhaEDesfaz) {
    BancoDeTeste b(false);
    registrar({1, 2, 3, 4, 5, 6, 7, 8});
    executarSQL(QStringLiteral("ALTER TABLE CONFIG ADD AMBIENTEMOBILE_X CHAR(1)"));
    inserirItem(3, 1);
    const QString antes = definicao(QStringLiteral("FAT0002"));
    // The failed copy inside migration 9 is handled within AtualizaBanco: no exception and no box.
    EXPECT_NO_THROW(AtualizaBanco());
    EXPECT_EQ(definicao(QStringLiteral("FAT0002")), antes);
    // The rename to FAT0002_OLD is undone along with the rest of migration 9.
    EXPECT_FALSE(existeTabela(QStringLiteral("FAT0002_OLD")));
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT COUNT(*) FROM FAT0002")).toInt(), 1);
    // 9 is missing and 10 to 14 are recorded after it.
    EXPECT_EQ(migracoesRegistradas(), QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "10", "11", "12", "13", "14"}));
    EXPECT_TRUE(b.dialogos().textos().isEmpty());
}

// The rename at the start of the rebuild fails: silent abort, nothing after it runs.
TEST(Migracoes, RenomeacaoFalhaAbortaEmSilencio) {
    BancoDeTeste b(false);
    registrar({1, 2, 3, 4, 5, 6, 7, 8});
    // A table already named FAT0002_OLD makes the rebuild's rename fail.
    executarSQL(QStringLiteral("CREATE TABLE FAT0002_OLD (X INTEGER)"));
    EXPECT_THROW(AtualizaBanco(), AbortSilencioso);
    // Nothing after the failed rename is recorded or created, and no transaction is left open.
    EXPECT_EQ(migracoesRegistradas().size(), 8);
    EXPECT_FALSE(existeTabela(QStringLiteral("CAD0049")));
    EXPECT_FALSE(emTransacao());
}

// A statement failing halfway through a migration leaves the database exactly as
// before that migration, the error reaches the caller, and later migrations wait.
TEST(Migracoes, FalhaNoMeioDesfazAMigracaoInteira) {
    BancoDeTeste b(false);
    // A preexisting ESTOQUE parameter row makes the migration that inserts it fail; by the record
    // list, that migration is 7.
    executarSQL(QStringLiteral("INSERT INTO SIS0054 VALUES ('ESTOQUE', 'x', 'S', '', 'E')"));
    EXPECT_THROW(AtualizaBanco(), ErroBanco);
    EXPECT_EQ(migracoesRegistradas(), QStringList({"1", "2", "3", "4", "5", "6"}));
    // Migration 7 is undone as a whole: its earlier statements go too.
    EXPECT_FALSE(existeTabela(QStringLiteral("FIN0001"))) << "the first statement of the failed migration is undone";
    EXPECT_FALSE(colunas(QStringLiteral("CAD0030")).contains(QStringLiteral("ESTOQUE")));
    EXPECT_FALSE(emTransacao());
    // Once the cause is gone the next start completes it.
    executarSQL(QStringLiteral("DELETE FROM SIS0054 WHERE CONFIG = 'ESTOQUE'"));
    // Once the row is deleted, the next run completes the remaining migrations.
    AtualizaBanco();
    EXPECT_EQ(migracoesRegistradas().size(), 14);
    EXPECT_TRUE(existeTabela(QStringLiteral("FIN0001")));
}

// ---- Generators -----------------------------------------------------------

TEST(Geradores, AutoIncrement) {
    BancoDeTeste b;
    // AutoIncrement adds one to the stored VALOR, saves it and returns it; this generator starts
    // from 0, so the first call gives 1.
    EXPECT_EQ(AutoIncrement(QStringLiteral("AI_FAT0001_CODIGO")), 1);
    executarSQL(QStringLiteral("UPDATE CAD0000 SET VALOR = 41 WHERE CODIGO = 'AI_CAD0011_CODIGO'"));
    EXPECT_EQ(AutoIncrement(QStringLiteral("AI_CAD0011_CODIGO")), 42);
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT VALOR FROM CAD0000 WHERE CODIGO='AI_CAD0011_CODIGO'")).toInt(), 42);
    // A missing generator row is created instead of handing out 1 forever.
    EXPECT_EQ(AutoIncrement(QStringLiteral("AI_X_Y")), 1);
    EXPECT_EQ(AutoIncrement(QStringLiteral("AI_X_Y")), 2);
}

TEST(Geradores, AutoIncEAtualizaGenerator) {
    BancoDeTeste b;
    // AutoInc returns MAX of the column plus one (1 on an empty table) and inserts nothing.
    EXPECT_EQ(AutoInc(QStringLiteral("CODIGO"), QStringLiteral("CAD0125")), 1);
    executarSQL(QStringLiteral("INSERT INTO CAD0125 (CODIGO) VALUES (9)"));
    EXPECT_EQ(AutoInc(QStringLiteral("CODIGO"), QStringLiteral("CAD0125")), 10);
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT COUNT(*) FROM CAD0125")).toInt(), 1);
    // A column text that is not a plain name ends in ErroBanco.
    EXPECT_THROW(AutoInc(QStringLiteral("CODIGO); DROP TABLE X; --"), QStringLiteral("CAD0125")), ErroBanco);

    executarSQL(QStringLiteral("INSERT INTO FAT0001 (CODIGO) VALUES (250)"));
    executarSQL(QStringLiteral("UPDATE CAD0000 SET VALOR = 100 WHERE CODIGO = 'AI_FAT0001_CODIGO'"));
    // AtualizaGenerator raises a generator that is behind to the table's largest code: 100 becomes
    // 250, so the next number is 251.
    AtualizaGenerator();
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT VALOR FROM CAD0000 WHERE CODIGO='AI_FAT0001_CODIGO'")).toInt(), 250);
    EXPECT_EQ(AutoIncrement(QStringLiteral("AI_FAT0001_CODIGO")), 251);
    // A generator ahead of the table is left alone.
    executarSQL(QStringLiteral("UPDATE CAD0000 SET VALOR = 900 WHERE CODIGO = 'AI_FAT0001_CODIGO'"));
    AtualizaGenerator();
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT VALOR FROM CAD0000 WHERE CODIGO='AI_FAT0001_CODIGO'")).toInt(), 900);
}

// ---- Parameters and the settings record -----------------------------------

TEST(Parametros, ObterConfiguracao) {
    BancoDeTeste b;
    // In SIS0054 the name is the first column, the value the third and the type the fifth (N
    // numeric, E text).
    executarSQL(QStringLiteral("INSERT INTO SIS0054 VALUES ('VAZIONUM', '', '', '', 'N')"));
    executarSQL(QStringLiteral("INSERT INTO SIS0054 VALUES ('VAZIOTXT', '', '', '', 'E')"));
    executarSQL(QStringLiteral("INSERT INTO SIS0054 VALUES ('O''BRIEN', '', 'x', '', 'E')"));
    // An empty numeric value reads as "0", an empty text or a missing name as "", and a quote in
    // the name is matched as written.
    EXPECT_EQ(ObterConfiguracao(QStringLiteral("VAZIONUM")), QStringLiteral("0"));
    EXPECT_EQ(ObterConfiguracao(QStringLiteral("VAZIOTXT")), QString());
    EXPECT_EQ(ObterConfiguracao(QStringLiteral("NAOEXISTE")), QString());
    EXPECT_EQ(ObterConfiguracao(QStringLiteral("O'BRIEN")), QStringLiteral("x"));
}

// One table row: nome becomes the test suffix, preparo is SQL run before loading, and confere
// checks the loaded fields.
struct CasoConfiguracao {
    const char* nome;
    std::vector<const char*> preparo;
    std::function<void(const TDMPrincipal&)> confere;
};

class Configuracoes : public ::testing::TestWithParam<CasoConfiguracao> {};

TEST_P(Configuracoes, CarregaDadosFilial) {
    BancoDeTeste b;
    // preparo runs on the ready database before TDMPrincipal loads anything.
    for (const char* s : GetParam().preparo) executarSQL(QString::fromUtf8(s));
    TDMPrincipal dm;
    dm.CarregaDadosFilial();
    GetParam().confere(dm);
}

// The last argument names each case after nome, so a case shows up as
// Tabela/Configuracoes.CarregaDadosFilial/<nome>.
INSTANTIATE_TEST_SUITE_P(
    Tabela, Configuracoes,
    ::testing::Values(
        CasoConfiguracao{"Instalacao",
                         {},
                         [](const TDMPrincipal& d) {
                             // A freshly installed database: the parameter defaults apply, and the
                             // CONFIG table has no row.
                             EXPECT_EQ(d.FiVersaoSistema, 23);
                             EXPECT_EQ(d.sUsuario, QStringLiteral("LOGIN"));
                             EXPECT_EQ(d.FiCasasDecValor, 2);
                             EXPECT_EQ(d.FiCodRepres, 0);
                             EXPECT_TRUE(d.FbPrecoDifCor);
                             EXPECT_TRUE(d.FbPrecoDifTam);
                             EXPECT_TRUE(d.FbUsaArredondamentoFinanceiroNaFatura);
                             EXPECT_FALSE(d.FbTabPrecoItem);
                             EXPECT_FALSE(d.FbAlterarVlrUnit) << "empty ALTERARVLRUNIT counts as N";
                             EXPECT_TRUE(d.FbAlteraFormaPag) << "the added column's default S reaches the existing row";
                             // No CONFIG row: every CONFIG value reads empty, environment not production.
                             EXPECT_EQ(d.FsCodDispositivo, QString());
                             EXPECT_FALSE(d.FbAmbienteProducao);
                             EXPECT_DOUBLE_EQ(d.FeDescMax, 0);
                         }},
        CasoConfiguracao{"SemCasasDecValor",
                         {"DELETE FROM SIS0054 WHERE CONFIG = 'CASASDECVALOR'"},
                         [](const TDMPrincipal& d) { EXPECT_EQ(d.FiCasasDecValor, 2); }},
        CasoConfiguracao{"CasasDecValorVazioNumerico",
                         {"UPDATE SIS0054 SET VALOR = '', TIPOVALOR = 'N' WHERE CONFIG = 'CASASDECVALOR'"},
                         [](const TDMPrincipal& d) { EXPECT_EQ(d.FiCasasDecValor, 0); }},
        CasoConfiguracao{"CasasDecValorTexto",
                         {"UPDATE SIS0054 SET VALOR = 'dois', TIPOVALOR = 'E' WHERE CONFIG = 'CASASDECVALOR'"},
                         [](const TDMPrincipal& d) { EXPECT_EQ(d.FiCasasDecValor, 2); }},
        CasoConfiguracao{"ParametroMinusculoEFalso",
                         {"UPDATE SIS0054 SET VALOR = 's' WHERE CONFIG = 'USACOR'",
                          "UPDATE SIS0054 SET VALOR = 'S' WHERE CONFIG = 'USATAMANHO'"},
                         [](const TDMPrincipal& d) {
                             // Lower-case "s" reads as false, so only "S" turns a flag on.
                             EXPECT_FALSE(d.FbUsaCor);
                             EXPECT_TRUE(d.FbUsaTam);
                         }},
        CasoConfiguracao{"ConfigEAmbiente",
                         {"INSERT INTO CONFIG (CODDISPOSITIVO, REPRES, FTPIMAGEM, AMBIENTEMOBILE) "
                          "VALUES ('AB12', '7', '12345678000199', NULL)"},
                         [](const TDMPrincipal& d) {
                             // CONFIG fields are copied as text; a NULL environment counts as
                             // production.
                             EXPECT_EQ(d.FsCodDispositivo, QStringLiteral("AB12"));
                             EXPECT_EQ(d.FsCodRepres, QStringLiteral("7"));
                             EXPECT_EQ(d.FsCaminhoImagensWS, QStringLiteral("12345678000199"));
                             EXPECT_TRUE(d.FbAmbienteProducao) << "empty environment counts as production";
                         }},
        CasoConfiguracao{"TextosVaziosContamComoPadrao",
                         {"INSERT INTO CONFIG (CODDISPOSITIVO, AMBIENTEMOBILE) VALUES ('AB12', '')",
                          "UPDATE SIS0001 SET ALTERAFORMAPGTO = '', ALTERARVLRUNIT = ''"},
                         [](const TDMPrincipal& d) {
                             EXPECT_TRUE(d.FbAmbienteProducao) << "'' environment counts as production";
                             EXPECT_TRUE(d.FbAlteraFormaPag) << "'' ALTERAFORMAPGTO counts as S";
                             EXPECT_FALSE(d.FbAlterarVlrUnit) << "'' ALTERARVLRUNIT counts as N";
                         }},
        CasoConfiguracao{"AmbienteHomologacao",
                         {"INSERT INTO CONFIG (CODDISPOSITIVO, AMBIENTEMOBILE) VALUES ('AB12', 'H')"},
                         [](const TDMPrincipal& d) { EXPECT_FALSE(d.FbAmbienteProducao); }},
        CasoConfiguracao{"Login",
                         {"UPDATE SIS0001 SET NOME = 'Ana', NOMEFANTASIAEMPRESA = 'Malhas Sul', CODREPRES = 15, "
                          "DESCMAX = 12.5, ALTERARVLRUNIT = 'S', ALTERAFORMAPGTO = NULL"},
                         [](const TDMPrincipal& d) {
                             // The login fields come from the single SIS0001 row.
                             EXPECT_EQ(d.FsNomeUsuario, QStringLiteral("Ana"));
                             EXPECT_EQ(d.FsFantasiaEmpresa, QStringLiteral("Malhas Sul"));
                             EXPECT_EQ(d.FiCodRepres, 15);
                             EXPECT_DOUBLE_EQ(d.FeDescMax, 12.5);
                             EXPECT_TRUE(d.FbAlterarVlrUnit);
                             EXPECT_TRUE(d.FbAlteraFormaPag) << "empty ALTERAFORMAPGTO counts as S";
                         }},
        CasoConfiguracao{"DescMaxTexto",
                         {"UPDATE SIS0001 SET DESCMAX = 'abc'"},
                         [](const TDMPrincipal& d) { EXPECT_DOUBLE_EQ(d.FeDescMax, 0); }}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(Configuracoes, CriaAsPastasDeTrabalho) {
    BancoDeTeste b;
    TDMPrincipal dm;
    dm.CarregaDadosFilial();
    // CarregaDadosFilial creates the working folders under b.pasta() when they are missing.
    for (const QString& p : {dm.FsDiretorioDown, dm.FsDiretorioUP, dm.FsCaminhoImagemLocal})
        EXPECT_TRUE(QDir(p).exists()) << p.toStdString();
    // The DOWN path ends with a separator and the image path does not, both in native form.
    EXPECT_EQ(dm.FsDiretorioDown, QDir::toNativeSeparators(b.pasta() + QStringLiteral("/XML/DOWN/")));
    EXPECT_EQ(dm.FsCaminhoImagemLocal, QDir::toNativeSeparators(b.pasta() + QStringLiteral("/IMAGEM")));
}

// Without the SIS0001 row the load stops at the representative's code: fields
// before it are loaded, those after it keep their values.
TEST(Configuracoes, SemLinhaDeLoginParaNoCodigoDoRepresentante) {
    BancoDeTeste b;
    executarSQL(QStringLiteral("INSERT INTO CONFIG (CODDISPOSITIVO) VALUES ('AB12')"));
    executarSQL(QStringLiteral("DELETE FROM SIS0001"));
    TDMPrincipal dm;
    // With no SIS0001 row the load throws.
    EXPECT_ANY_THROW(dm.CarregaDadosFilial());
    // CasasDecValor is loaded before the failure, while the CONFIG device code, loaded after it,
    // stays empty.
    EXPECT_EQ(dm.FiCasasDecValor, 2);
    EXPECT_EQ(dm.FsCodDispositivo, QString());
}

TEST(Inicio, CriarSegueASequencia) {
    BancoDeTeste b(false);
    executarSQL(QStringLiteral("INSERT INTO FAT0001 (CODIGO) VALUES (77)"));
    // Disconnecting first makes Criar open the connection itself, finding the same file
    // (FsDataBase).
    Desconectar();
    TDMPrincipal dm;
    dm.FbSincronizando = true;
    dm.Criar();
    // Criar clears FbSincronizando, runs the migrations, creates the folders and brings the
    // FAT0001 generator up to the table's 77.
    EXPECT_FALSE(dm.FbSincronizando);
    EXPECT_EQ(dm.FsDataBase, b.caminho());
    EXPECT_EQ(migracoesRegistradas().size(), 14);
    EXPECT_TRUE(QDir(dm.FsDiretorioUP).exists());
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT VALOR FROM CAD0000 WHERE CODIGO='AI_FAT0001_CODIGO'")).toInt(), 77);
}

TEST(Esquema, InstalacaoRecusaSobrescrever) {
    BancoDeTeste b(false);
    // criarBancoInstalacao refuses an existing file with Erro, and the installed login row is
    // still there.
    EXPECT_THROW(criarBancoInstalacao(b.caminho()), Erro);
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT COUNT(*) FROM SIS0001 WHERE LOGIN='LOGIN' AND CODREPRES=0")).toInt(), 1);
    executarSQL(QStringLiteral("INSERT INTO CAD0011 (CODIGO, NOME) VALUES (1, 'X')"));
    // A CAD0011 row inserted without ATIVO gets "S".
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT ATIVO FROM CAD0011")).toString(), QStringLiteral("S"));
}
