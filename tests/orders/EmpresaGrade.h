#pragma once
// A small company that sells in colours and sizes, for the entry grids, the
// automatic entry, the copy of an order and the order window.
//
//  Product X (10): colours A, B (and C inactive); sizes P, M, G in ORDEM 1–3
//    (stored out of order); (B, G) suspended. Table T1 prices by colour and
//    size: (B, P) 75,15, (A, any size) 50, any other 40.
//  Product Y (11): colours A and Z (Z active for Y but missing from the
//    colour register), size P.
//  Product W (12): no active colour.     Product D (13): a product discount of 20 %.
//  Customers: 101 (person 1, term 2 "30 DIAS", table T1), 102 (person 2, blocked),
//  103 (person 3, term 1), 104 (person 4, no defaults).

#include "common/AdaptadoresRecordSet.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "orders/FAT0001DM.h"
#include "tests/support/BancoDeTeste.h"

#include <QLocale>
#include <ostream>

QT_BEGIN_NAMESPACE
// Readable texts in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace kivaro::teste {

inline void sql(const QString& s, const QVariantList& v = {}) { executarSQL(s, v); }

inline void parametro(const QString& nome, const QString& valor) {
    sql(QStringLiteral("UPDATE SIS0054 SET VALOR = ? WHERE CONFIG = ?"), {valor, nome});
    if (valorUnico(QStringLiteral("SELECT COUNT(*) FROM SIS0054 WHERE CONFIG = ?"), {nome}).toInt() == 0)
        sql(QStringLiteral("INSERT INTO SIS0054 (CONFIG, VALOR, TIPOVALOR) VALUES (?, ?, 'E')"), {nome, valor});
}

inline void empresaGrade(bool usaCor = true, bool usaTam = true) {
    sql(QStringLiteral("INSERT INTO CONFIG (CODDISPOSITIVO) VALUES ('AB12')"));
    sql(QStringLiteral("UPDATE SIS0001 SET CODREPRES = 7, DESCMAX = 10, ALTERAFORMAPGTO = 'N'"));
    parametro(QStringLiteral("USACOR"), usaCor ? QStringLiteral("S") : QStringLiteral("N"));
    parametro(QStringLiteral("USATAMANHO"), usaTam ? QStringLiteral("S") : QStringLiteral("N"));
    parametro(QStringLiteral("PRECODIFCOR"), QStringLiteral("S"));
    parametro(QStringLiteral("PRECODIFTAM"), QStringLiteral("S"));
    for (const char* p : {"ARREDONDAAUTFAT", "TABPRECOITEM"}) parametro(QString::fromLatin1(p), QStringLiteral("N"));
    parametro(QStringLiteral("CASASDECVLRUNIT"), QStringLiteral("2"));

    sql(QStringLiteral("INSERT INTO CAD0038 (CODIGO, NOME, ATIVO, DESCMAXIMO) VALUES "
                       "(1, 'A VISTA', 'S', NULL), (2, '30 DIAS', 'S', NULL), (3, '60 DIAS', 'S', NULL)"));
    sql(QStringLiteral("INSERT INTO CAD0028 (CODIGO, NOME, FATOR, DESCONTO, ATIVO) VALUES ('T1', 'TABELA 1', NULL, 0, 'S')"));
    sql(QStringLiteral("INSERT INTO CAD0011 (CODIGO, CLIENTE, NOME, NOMEFANTASIA, CODPRAZO, CODTABPRECO, BLOQUEADO, ATIVO) VALUES "
                       "(1, 101, 'CLIENTE UM', 'UM', 2, 'T1', 'N', 'S'), (2, 102, 'CLIENTE BLOQUEADO', 'DOIS', 1, NULL, 'S', 'S'), "
                       "(3, 103, 'CLIENTE TRES', 'TRES', 1, NULL, 'N', 'S'), (4, 104, 'CLIENTE QUATRO', 'QUATRO', NULL, NULL, 'N', 'S')"));
    sql(QStringLiteral("INSERT INTO CAD0002 (CODIGO, NOME) VALUES ('UN', 'UNIDADE')"));
    sql(QStringLiteral("INSERT INTO CAD0003 (CODIGO, NOME) VALUES ('A', 'AZUL'), ('B', 'BRANCO'), ('C', 'CINZA')"));
    sql(QStringLiteral("INSERT INTO CAD0030 (CODIGO, PRODUTO, NOME, CODUNIDADE, PCOVENDA, DESCONTO, ATIVO) VALUES "
                       "(10, 'X', 'CAMISA X', 'UN', 30, 0, 'S'), (11, 'Y', 'CALCA Y', 'UN', 20, 0, 'S'), "
                       "(12, 'W', 'SEM COR', 'UN', 10, 0, 'S'), (13, 'D', 'COM DESCONTO', 'UN', 10, 20, 'S')"));
    sql(QStringLiteral("INSERT INTO CAD0031 (CODPRODUTO, CODCOR, ATIVO) VALUES (10, 'A', 'S'), (10, 'B', 'S'), "
                       "(10, 'C', 'N'), (11, 'A', 'S'), (11, 'Z', 'S'), (12, 'A', 'N'), (13, 'A', 'S')"));
    sql(QStringLiteral("INSERT INTO CAD0007 (CODPRODUTO, CODTAMANHO, ATIVO, ORDEM) VALUES (10, 'G', 'S', 3), "
                       "(10, 'P', 'S', 1), (10, 'M', 'S', 2), (10, 'GG', 'N', 4), (11, 'P', 'S', 1), (13, 'P', 'S', 1)"));
    sql(QStringLiteral("INSERT INTO CAD0049 (CODPRODUTO, CODCOR, CODTAMANHO, ATIVO) VALUES (10, 'B', 'G', 'N'), (10, 'A', 'G', 'S')"));
    sql(QStringLiteral("INSERT INTO CAD0088 (CODTABPRECO, CODPRODUTO, CODSEQ, CODCOR, CODTAMANHO, PRECO) VALUES "
                       "('T1', 10, 1, 'B', 'P', 75.15), ('T1', 10, 2, 'A', NULL, 50), ('T1', 10, 3, NULL, NULL, 40)"));
}

// Fixture: the company above loaded into the settings record.
class ComEmpresaGrade : public ComBanco {
protected:
    void carregar(bool usaCor = true, bool usaTam = true) {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        ligarFormatosRecordSet();
        empresaGrade(usaCor, usaTam);
        DMPrincipal = &dm;
        dm.CarregaDadosFilial();
    }
    void SetUp() override { carregar(); }
    void TearDown() override { DMPrincipal = nullptr; }

    DialogsDeTeste& dialogos() { return banco.dialogos(); }
    QStringList textos() { return dialogos().textos(); }

    // A saved order with the header only.
    static void novoPedido(TDMFAT0001& m, int pessoa = 1) {
        m.cdsTABM1.insert();
        m.cdsTABM1.setValue(QStringLiteral("CODPESSOA"), pessoa);
        m.cdsTABM1.post();
    }
    static void item(TDMFAT0001& m, const QString& produto, double qtde, const QString& cor, const QString& tamanho) {
        m.cdsTABD1.append();
        m.cdsTABD1.setValue(QStringLiteral("PRODUTO"), produto);
        if (!cor.isEmpty()) m.cdsTABD1.setValue(QStringLiteral("CODCOR"), cor);
        if (!tamanho.isEmpty()) m.cdsTABD1.setValue(QStringLiteral("CODTAMANHO"), tamanho);
        m.cdsTABD1.setValue(QStringLiteral("QTDE"), qtde);
        m.cdsTABD1.post();
    }
    // The items of an order in the database: "product/colour/size=qty@price" in item order.
    static QStringList itensGravados(qlonglong pedido) {
        QStringList r;
        QSqlQuery q = executarSQL(QStringLiteral("SELECT B.PRODUTO, A.CODCOR, A.CODTAMANHO, A.QTDE, A.VLRUNIT FROM FAT0002 A "
                                                 "JOIN CAD0030 B ON B.CODIGO = A.CODPRODUTO WHERE A.CODPEDIDO = ? ORDER BY A.CODITEM"),
                                  {pedido});
        while (q.next())
            r << QStringLiteral("%1/%2/%3=%4@%5")
                     .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString())
                     .arg(q.value(3).toDouble())
                     .arg(q.value(4).toDouble());
        return r;
    }
    static qlonglong contador(const QString& nome) {
        return valorUnico(QStringLiteral("SELECT COALESCE(MAX(VALOR), 0) FROM CAD0000 WHERE CODIGO = ?"), {nome}).toLongLong();
    }

    TDMPrincipal dm;
};

} // namespace kivaro::teste
