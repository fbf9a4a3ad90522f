/*
 * Brings an existing database up to the current schema by running numbered migrations in order,
 * each recorded as a row of SIS0000 so that it runs once. A migration's statements and its record
 * commit in one transaction, so a failure leaves the number unrecorded for the next start.
 * Migration 9 rebuilds FAT0002 by renaming, recreating and copying it, and is handled apart from
 * the list. After the list, indexes for tables the migrations created are made, and their errors
 * are ignored.
 */
#include "db/Migracoes.h"

#include "db/UBD.h"
#include "platform/dialogs/Dialogs.h"

#include <QStringList>
#include <vector>

namespace kivaro {

namespace {

// Created by migration 7; deleting a person deletes that person's rows here through the cascade.
const char* const sqlFIN0001 =
    "CREATE TABLE FIN0001 ( CODIGO INTEGER NOT NULL, PARCELA INTEGER NOT NULL, "
    "CODPESSOA INTEGER NOT NULL CONSTRAINT FK_FIN0001_CAD0011_01 REFERENCES CAD0011 (CODIGO) ON DELETE CASCADE, "
    "DUPLICATA VARCHAR(50), DTEMISSAO TIMESTAMP, DTVENCTO TIMESTAMP, VLRRECEBER NUMERIC(18, 6), "
    "CONSTRAINT PK_FIN0001 PRIMARY KEY (CODIGO, PARCELA))";

// Created by migration 12: one row per product, colour and size, removed with the product, colour
// or size it references.
const char* const sqlCAD0049 =
    "CREATE TABLE CAD0049 ( CODPRODUTO INTEGER NOT NULL, CODCOR VARCHAR(10) NOT NULL, "
    "CODTAMANHO VARCHAR(10) NOT NULL, ATIVO CHAR(1) NOT NULL, "
    "PRIMARY KEY (CODPRODUTO, CODCOR, CODTAMANHO), "
    "FOREIGN KEY (CODPRODUTO) REFERENCES CAD0030 (CODIGO) ON DELETE CASCADE, "
    "FOREIGN KEY (CODPRODUTO, CODCOR) REFERENCES CAD0031 (CODPRODUTO, CODCOR) ON DELETE CASCADE, "
    "FOREIGN KEY (CODPRODUTO, CODTAMANHO) REFERENCES CAD0007 (CODPRODUTO, CODTAMANHO) ON DELETE CASCADE)";

const char* const sqlRenomeiaFAT0002 = "ALTER TABLE FAT0002 RENAME TO FAT0002_OLD;";

// The rebuilt table has the thirteen columns copied below plus QTDE2, which the copied rows leave
// NULL.
const char* const sqlCriaFAT0002 =
    "CREATE TABLE [FAT0002]( [CODPEDIDO] INTEGER NOT NULL CONSTRAINT [FK_FAT0002_FAT0001_01] REFERENCES "
    "[FAT0001]([CODIGO]) ON DELETE CASCADE, [CODITEM] INTEGER NOT NULL, [CODPRODUTO] INTEGER NOT NULL CONSTRAINT "
    "[FK_FAT0002_CAD0030_01] REFERENCES [CAD0030]([CODIGO]), [QTDE] NUMERIC(18, 6) NOT NULL, [VLRUNIT] NUMERIC(18, "
    "6) NOT NULL, [DESCONTO] NUMERIC(18, 6), [UNIDADE] VARCHAR(10) NOT NULL CONSTRAINT [FK_FAT0002_CAD0002_01] "
    "REFERENCES [CAD0002]([CODIGO]), [CODCOR] VARCHAR(10), [CODTABPRECO] VARCHAR(4) CONSTRAINT "
    "[FK_FAT0002_CAD0028_01] REFERENCES [CAD0028]([CODIGO]), [CODTAMANHO] VARCHAR(10), [DEVOLVEU] CHAR(1), "
    "[VLRUNITORIGINAL] NUMERIC(18, 6), [DESCRICAO] VARCHAR(300), QTDE2 NUMERIC(18,6), CONSTRAINT "
    "[sqlite_autoindex_FAT0002_1] PRIMARY KEY([CODPEDIDO], [CODITEM]), CONSTRAINT [FK_FAT0002_CAD0007_01] FOREIGN "
    "KEY([CODTAMANHO], [CODPRODUTO]) REFERENCES [CAD0007]([CODTAMANHO], [CODPRODUTO]), CONSTRAINT "
    "[FK_FAT0002_CAD0031_01] FOREIGN KEY([CODPRODUTO], [CODCOR]) REFERENCES [CAD0031]([CODPRODUTO], [CODCOR]));";

const char* const sqlCopiaFAT0002 =
    "INSERT INTO FAT0002 (CODPEDIDO, CODITEM, CODPRODUTO, QTDE, VLRUNIT, DESCONTO, UNIDADE, CODCOR, CODTABPRECO, "
    "CODTAMANHO, DEVOLVEU, VLRUNITORIGINAL, DESCRICAO) SELECT CODPEDIDO, CODITEM, CODPRODUTO, QTDE, VLRUNIT, "
    "DESCONTO, UNIDADE, CODCOR, CODTABPRECO, CODTAMANHO, DEVOLVEU, VLRUNITORIGINAL, DESCRICAO FROM FAT0002_OLD";

// The statements of each migration, before its recording statement.
const std::vector<std::vector<const char*>>& migracoes() {
    // Entry k is migration k+1, and numbers are matched against SIS0000 records. Entries may
    // therefore only be appended, never reordered or removed. The empty entry for 10 only records
    // its number.
    static const std::vector<std::vector<const char*>> m{
        /* 1 */ {"INSERT INTO SIS0054 VALUES ('TABPRECOITEM', 'Tabela de preço por ítem no faturamento', 'N', "
                 "'S=Sim|N=Não', 'E')"},
        /* 2 */ {"INSERT INTO SIS0054 VALUES ('DESCRVENDA', 'Exibir a descrição manual do ítem da venda', 'N', "
                 "'S=Sim|N=Não', 'E')"},
        /* 3 */ {"ALTER TABLE FAT0002 ADD DESCRICAO VARCHAR(300)"},
        /* 4 */ {"ALTER TABLE SIS0001 ADD ALTERAFORMAPGTO CHAR(1) DEFAULT 'S' "},
        /* 5 */ {"INSERT INTO SIS0054 VALUES ('CASASDECVLRUNIT', 'Casas decimais do valor unitário', '2', '', 'N')"},
        /* 6 */ {"INSERT INTO SIS0054 VALUES ('ARREDONDAAUTFAT', 'Faz arredondamento financeiro no faturamento', "
                 "'S', 'S=Sim|N=Não', 'E')"},
        /* 7 */ {sqlFIN0001,
                 "INSERT INTO SIS0054 VALUES ('ESTOQUE', 'Exibe o estoque ao vender o item', 'N', 'S=Sim|N=Não', "
                 "'E')",
                 "ALTER TABLE CAD0030 ADD ESTOQUE NUMERIC(18,6)"},
        /* 8 */ {"INSERT INTO SIS0054 VALUES ('PRECODIFTAM', 'Preço diferenciado por tamanho', 'S', 'S=Sim|N=Não', "
                 "'E')",
                 "INSERT INTO SIS0054 VALUES ('PRECODIFCOR', 'Preço diferenciado por cor', 'S', 'S=Sim|N=Não', "
                 "'E')"},
        /* 9 */ {},  // the FAT0002 rebuild, below
        /* 10 */ {},
        /* 11 */ {"ALTER TABLE CONFIG ADD AMBIENTEMOBILE CHAR(1)", "UPDATE CONFIG SET AMBIENTEMOBILE = 'P' "},
        /* 12 */ {sqlCAD0049},
        /* 13 */ {"ALTER TABLE CONFIG ADD DTRECEBIMENTO TIMESTAMP"},  // last receive run that ended well
        // Download files committed but not yet deleted (name and content hash):
        // a run cut short between the two does not import them again.
        /* 14 */ {"CREATE TABLE ARQUIVOIMPORTADO ( NOME VARCHAR(100) NOT NULL PRIMARY KEY, HASH VARCHAR(64) NOT NULL, "
                  "DATA TIMESTAMP )"},
    };
    return m;
}

// Indexes for the tables that migrations create or rebuild. Indexes change no
// result, so they are made after the numbered migrations, idempotently.
const char* const indicesPosMigracao[] = {
    "CREATE INDEX IF NOT EXISTS IN_FIN0001_CODPESSOA ON FIN0001 (CODPESSOA)",
};

QString sql(const char* s) { return QString::fromUtf8(s); }

// A migration counts as applied when SIS0000 holds its number.
bool aplicada(int n) {
    return executarSQL(QStringLiteral("SELECT CODIGO FROM SIS0000 WHERE CODIGO = ") + QString::number(n)).next();
}

void registrar(int n) { executarSQL(QStringLiteral("INSERT INTO SIS0000 VALUES (%1)").arg(n)); }

// Migration 9. Returns normally when the rebuild was applied or undone.
void reconstroiFAT0002() {
    // Migration 9 manages its own transaction through TTransactionDesc instead of Transacao, so
    // that a failed rebuild is rolled back and retried at a later start.
    TTransactionDesc td;
    IniciaTransacao(td, 9);
    try {
        // A failed rename rolls back and calls Abort(), unlike the later steps, which return
        // quietly.
        executarSQL(sql(sqlRenomeiaFAT0002));
    } catch (const ErroBanco&) {
        RollbackTransacao(td);
        Abort();
    }
    try {
        executarSQL(sql(sqlCriaFAT0002));
        executarSQL(sql(sqlCopiaFAT0002));
        // Recording 9 in the same transaction ties the record to the rebuild: both commit or
        // neither does.
        registrar(9);
    } catch (const ErroBanco&) {
        // Not reported: the rename is undone with the rest and number 9 is
        // tried again at the next start.
        RollbackTransacao(td);
        return;
    }
    // A failed commit is rolled back and reported, unlike a failed statement.
    if (!CommitTransacao(td)) {
        RollbackTransacao(td);
        throw ErroBanco(QStringLiteral("Falha ao gravar a atualização 9 do banco de dados"));
    }
}

void aplicar(int n, const std::vector<const char*>& comandos) {
    Transacao t;
    // An exception from any statement or from registrar leaves before t.commit(). The number then
    // stays unrecorded, and the exception reaches AtualizaBanco's caller.
    for (const char* c : comandos) executarSQL(sql(c));
    registrar(n);
    t.commit();
}

} // namespace

void AtualizaBanco() {
    try {
        // Makes SIS0000 on a database that has never been migrated; an error here is ignored.
        executarSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS SIS0000(CODIGO INTEGER)"));
    } catch (const ErroBanco&) {
    }
    const auto& lista = migracoes();
    // Migrations run in ascending order, so each can rely on the schema the earlier ones left;
    // recorded numbers are skipped.
    for (int n = 1; n <= static_cast<int>(lista.size()); ++n) {
        if (aplicada(n)) continue;
        if (n == 9)
            reconstroiFAT0002();
        else
            aplicar(n, lista[static_cast<size_t>(n - 1)]);
    }
    // Runs after every migration so that FIN0001, made by migration 7, exists; IF NOT EXISTS lets
    // it run at each start.
    for (const char* c : indicesPosMigracao) {
        try {
            executarSQL(sql(c));
        } catch (const ErroBanco&) {
            // An index only speeds queries up; its absence changes no result.
        }
    }
}

} // namespace kivaro
