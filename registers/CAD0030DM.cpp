#include "registers/CAD0030DM.h"

#include "common/UFuncoesNumeros.h"
#include "common/UFuncoesRecordSet.h"
#include "db/ProvedorSQL.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <algorithm>
#include <vector>

namespace kivaro {

QString TamanhosDoProduto(qlonglong iCodproduto) {
    if (iCodproduto == 0) return QString();
    RecordSet rs(QStringLiteral("cdsTamanhos"));
    rs.setProvider(ProvedorSQL::padrao());
    rs.setCommandText(QStringLiteral(" SELECT CODTAMANHO FROM CAD0007  WHERE CODPRODUTO = :CODPRODUTO   AND ATIVO = 'S' "
                                     " ORDER BY ORDEM "));
    rs.setParam(QStringLiteral("CODPRODUTO"), iCodproduto);
    rs.open();
    QStringList tamanhos;
    for (rs.first(); !rs.eof(); rs.next()) tamanhos << rs.value(QStringLiteral("CODTAMANHO")).toString();
    return tamanhos.join(QStringLiteral(" - "));
}

QString ArquivoImagemProduto(const QString& sPasta, const QString& sProduto, const QString& sCodCor, bool bUsaCor) {
    const QString produto = sProduto.toUpper();
    QString nome;
    if (bUsaCor) nome = ExisteArquivo(sPasta, produto + QLatin1Char('_') + sCodCor.toUpper());
    if (nome.isEmpty()) nome = ExisteArquivo(sPasta, bUsaCor ? produto + QLatin1Char('_') : produto + QLatin1Char('.'));
    // The fallback picture, whatever the case of its name on disk.
    if (nome.isEmpty()) {
        const QStringList achados = QDir(sPasta).entryList({QStringLiteral("SEMFOTO.JPG")}, QDir::Files | QDir::Hidden);
        nome = achados.isEmpty() ? QStringLiteral("SEMFOTO.JPG") : achados.first();
    }
    return QDir(sPasta).filePath(nome);
}

QString TDMCAD0030::ComandoLista() {
    return QStringLiteral(
        "SELECT DISTINCT A.CODIGO, A.PRODUTO, A.NOME, A.COMPLEMENTO, B.CODCOR, BB.NOME AS NOMECOR, "
        "       A.PCOVENDA, A.ESTOQUE "
        "  FROM CAD0030 A "
        "  LEFT JOIN CAD0031 B ON B.CODPRODUTO = A.CODIGO AND B.ATIVO = 'S' "
        "  LEFT JOIN CAD0003 BB ON BB.CODIGO = B.CODCOR "
        " WHERE A.PRODUTO IS NOT NULL AND A.ATIVO = 'S' "
        " ORDER BY A.PRODUTO, A.NOME, B.CODCOR");
}

TDMCAD0030::TDMCAD0030(QObject* parent) : TDMPADRAO001(parent) {
    // The settings record first: the price and quantity formats follow the
    // company's decimal places.
    if (DMPrincipal) DMPrincipal->CarregaDadosFilial();
    FsNomeTabela = QStringLiteral("CAD0030");
    FsModulo = QStringLiteral("CAD0030");
    FsCampoChave = QStringLiteral("CODIGO");
    cdsTABM1.setCommandText(ComandoLista());
    cdsTABM1.setUpdateTable(QStringLiteral("CAD0030"));
    cdsTABM1.addField(FieldDef::integer("CODIGO").asKey().hidden());
    cdsTABM1.addField(FieldDef::text("PRODUTO", 15).withLabel(QStringLiteral("Produto")));
    cdsTABM1.addField(FieldDef::text("NOME", 200).withLabel(QStringLiteral("Descrição do produto")));
    cdsTABM1.addField(FieldDef::text("COMPLEMENTO", 50).withLabel(QStringLiteral("Complemento")));
    cdsTABM1.addField(FieldDef::text("CODCOR", 10).joined().hidden());
    cdsTABM1.addField(FieldDef::text("NOMECOR", 50).joined().withLabel(QStringLiteral("Cor")));
    cdsTABM1.addField(FieldDef::decimal("PCOVENDA").withLabel(QStringLiteral("Valor")).withFormat(MaskValorUnit()));
    cdsTABM1.addField(FieldDef::decimal("ESTOQUE").withLabel(QStringLiteral("Estoque")).withFormat(MaskQtde()));
    cdsTABM1.addField(FieldDef::text("calcTamanhos", 300).calculated().withLabel(QStringLiteral("Tamanhos")));
    const int iCodigo = cdsTABM1.fieldIndex(QStringLiteral("CODIGO"));
    const int iTamanhos = cdsTABM1.fieldIndex(QStringLiteral("calcTamanhos"));
    cdsTABM1.onCalcFields = [this, iCodigo, iTamanhos](RecordSet& rs) {
        // Products without active sizes are not in the map: an empty text.
        rs.setValueOf(iTamanhos, tamanhos_.value(rs.valueOf(iCodigo).toLongLong()));
    };
    // A list for reading only: nothing is inserted, edited or deleted here.
    cdsTABM1.beforeEdit = [](RecordSet&) { Abort(); };
    cdsTABM1.beforeInsert = [](RecordSet&) { Abort(); };
    cdsTABM1.beforeDelete = [](RecordSet&) { Abort(); };
    // Every product's sizes, in the order TamanhosDoProduto reads them one
    // product at a time (by ORDEM, nulls first, numbers before texts; ties by
    // size code, the key's order). Read in the table's own order and put in
    // order here: walking the key and ordering each product's sizes in the
    // database costs several times as much.
    {
        struct Tamanho {
            qlonglong produto;
            int classe;          // 0 null, 1 number, 2 text: how the database orders ORDEM
            double ordem;
            QString ordemTexto;
            QString codigo;
        };
        std::vector<Tamanho> lidos;
        Consulta q(QStringLiteral("SELECT CODPRODUTO, ORDEM, CODTAMANHO FROM CAD0007 WHERE ATIVO = 'S' "));
        for (; q.temLinha(); q.proxima()) {
            Tamanho t{q.inteiro(0), 0, 0.0, QString(), q.texto(2)};
            const QVariant ordem = q.valor(1);
            if (ordem.isNull()) t.classe = 0;
            else if (ordem.typeId() == QMetaType::QString || ordem.typeId() == QMetaType::QByteArray) {
                t.classe = 2;
                t.ordemTexto = ordem.toString();
            } else {
                t.classe = 1;
                t.ordem = ordem.toDouble();
            }
            lidos.push_back(std::move(t));
        }
        std::sort(lidos.begin(), lidos.end(), [](const Tamanho& a, const Tamanho& b) {
            if (a.produto != b.produto) return a.produto < b.produto;
            if (a.classe != b.classe) return a.classe < b.classe;
            if (a.classe == 1 && a.ordem != b.ordem) return a.ordem < b.ordem;
            if (a.classe == 2 && a.ordemTexto != b.ordemTexto) return a.ordemTexto.toUtf8() < b.ordemTexto.toUtf8();
            return a.codigo.toUtf8() < b.codigo.toUtf8();
        });
        tamanhos_.reserve(static_cast<qsizetype>(lidos.size() / 4 + 1));
        for (size_t i = 0; i < lidos.size();) {
            const qlonglong produto = lidos[i].produto;
            QString texto = lidos[i].codigo.isNull() ? QLatin1String("") : lidos[i].codigo;
            for (++i; i < lidos.size() && lidos[i].produto == produto; ++i) texto += QLatin1String(" - ") + lidos[i].codigo;
            if (produto != 0) tamanhos_.insert(produto, texto);
        }
    }
    // Ordered as it is read (one ordering of the rows); the list opens on its
    // own first line.
    cdsTABM1.setOrder(QStringLiteral("PRODUTO;NOME;NOMECOR"));
    Criar();
    cdsTABM1.first();
}

} // namespace kivaro
