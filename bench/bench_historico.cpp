// The sales history over 100,000 orders: "Buscar..." for "Todos" over a year
// and one search keystroke, next to the raw SELECT of the same rows read in
// the same run.
#include "bench/Medida.h"
#include "bench/BancoBench.h"
#include "common/AdaptadoresRecordSet.h"
#include "db/Esquema.h"
#include "db/Migracoes.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "orders/UDMHistoricoVenda.h"
#include "platform/dialogs/DialogsRoteirizados.h"
#include "platform/os/PastaPrograma.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>

using namespace kivaro;

namespace {
using bench::ms;
} // namespace

// Seeds 2000 customers and the orders in one transaction, then times three things against the same
// data: the raw joined SELECT, one ObtemDados call, and four search keystrokes. It prints each
// time and its ratio to the raw read.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The order count comes from the first argument and defaults to 100000.
    const int pedidos = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    bench::instalarBanco(dir);
    ligarFormatosRecordSet();
    DialogsRoteirizados dialogos;
    definirDialogs(&dialogos);
    // Customer i is named nomes[i % 10] followed by i. For example, 1999 % 10 = 9 gives "BRUNO
    // 1999", the last key typed below.
    static const char* nomes[] = {"MARIA", "JOSE", "ANA", "JOAO", "CARLA", "PEDRO", "LUCIA", "PAULO", "RITA", "BRUNO"};
    {
        // All seeding runs in one transaction, committed once after both loops rather than once
        // per row.
        Transacao t;
        QSqlQuery c(conexao());
        c.prepare(QStringLiteral("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, CNPJ_CPF, ATIVO) VALUES (?, ?, ?, ?, 'S')"));
        for (int i = 1; i <= 2000; ++i) {
            c.addBindValue(i);
            c.addBindValue(i);
            c.addBindValue(QStringLiteral("%1 %2").arg(QString::fromLatin1(nomes[i % 10])).arg(i));
            // The document is an 11-digit string, 10000000000 + i. For example, customer 7 gets
            // 10000000007.
            c.addBindValue(QString::number(10000000000LL + i));
            c.exec();
        }
        QSqlQuery p(conexao());
        p.prepare(QStringLiteral("INSERT INTO FAT0001 (CODIGO, CODPESSOA, DATA, ENVIADOEMPRESA, RASCUNHO, TIPO, VLRBRUTO, "
                                 "VLRLIQUIDO, VLRFATURADO, NUMTALAO, CODEMPRESA) VALUES (?, ?, ?, ?, 'N', 'P', ?, ?, 0, ?, 1)"));
        const QDateTime inicio(QDate(2024, 1, 1), QTime(8, 0));
        // Orders are spread evenly over 366 days from 2024-01-01 08:00. The qint64 cast keeps i *
        // 366 * 86400 from overflowing int. With 100000 orders, i = 50000 gives 15811200 s (183
        // days, 2024-07-02 08:00). The last order lands on 2025-01-01 08:00, outside the year read
        // below.
        for (int i = 1; i <= pedidos; ++i) {
            p.addBindValue(i);
            // Orders cycle through customers 1..2000, so each customer gets pedidos / 2000 orders.
            p.addBindValue(1 + i % 2000);
            p.addBindValue(inicio.addSecs(static_cast<qint64>(i) * 366 * 86400 / pedidos).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            // Every third order is marked 'N' in ENVIADOEMPRESA and the rest 'S'.
            p.addBindValue(i % 3 == 0 ? QStringLiteral("N") : QStringLiteral("S"));
            p.addBindValue(100.0 + i % 900);
            p.addBindValue(95.0 + i % 900);
            p.addBindValue(QString::number(i));
            p.exec();
        }
        t.commit();
    }
    TDMPrincipal principal;
    // DMPrincipal is set before Criar and cleared before return, while principal is still alive.
    DMPrincipal = &principal;
    principal.Criar();
    const QDate ini(2024, 1, 1), fim(2024, 12, 31);

    // Raw: the same rows, every column read.
    QElapsedTimer r;
    r.start();
    qint64 linhas = 0;
    {
        QSqlQuery q(conexao());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT A.CODIGO, B.CLIENTE, B.CNPJ_CPF, B.NOME, A.VLRBRUTO, A.VLRLIQUIDO, A.VLRFATURADO, A.DATA, "
                              "A.NUMTALAO, A.ENVIADOEMPRESA, A.CODEMPRESA FROM FAT0001 A INNER JOIN CAD0011 B ON "
                              "B.CODIGO = A.CODPESSOA WHERE 1=1 AND A.DATA >= '2024-01-01' AND A.DATA < '2025-01-01'"));
        // Every column is read on every row, so the raw time includes value conversion as well as
        // stepping.
        const int n = q.record().count();
        while (q.next()) {
            for (int c = 0; c < n; ++c) (void)q.value(c);
            ++linhas;
        }
    }
    const double msBruto = ms(r.nsecsElapsed());

    TDMHistoricoVenda dm;
    r.restart();
    // Only this call is timed. The listed count is read from cdsHistorico afterwards.
    dm.ObtemDados(QStringLiteral("Todos"), fim, ini);
    const double msBuscar = ms(r.nsecsElapsed());
    const int listadas = dm.cdsHistorico.recordCount();

    // A keystroke: the search by name moves to the first match (the last
    // customer names are typed so that most rows are passed over).
    dm.FsCampoPesquisa = QStringLiteral("NOME");
    dm.cdsHistorico.setOrder(QStringLiteral("NOME"));
    // The keys grow as prefixes of one name. The time is divided by the four keys to give the cost
    // of one keystroke.
    const QStringList teclas{QStringLiteral("B"), QStringLiteral("BR"), QStringLiteral("BRU"), QStringLiteral("BRUNO 1999")};
    r.restart();
    for (const QString& t : teclas) dm.Pesquisar(t);
    const double msTecla = ms(r.nsecsElapsed()) / teclas.size();

    std::printf("Histórico de vendas: %d pedidos num ano, %d listados (bruto: %lld linhas)\n", pedidos, listadas,
                static_cast<long long>(linhas));
    std::printf("  SELECT bruto das mesmas linhas:    %9.1f ms\n", msBruto);
    std::printf("  \"Buscar...\" (Todos, um ano):       %9.1f ms  (razão %.2f)\n", msBuscar, msBuscar / msBruto);
    std::printf("  tecla na pesquisa por nome:        %9.2f ms  (razão à leitura bruta %.4f)\n", msTecla, msTecla / msBruto);
    // Both globals are cleared before principal and dialogos go out of scope.
    DMPrincipal = nullptr;
    definirDialogs(nullptr);
    return 0;
}
