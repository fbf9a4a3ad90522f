#include "orders/UFuncoesPedido.h"

#include "common/UFuncoesSQL.h"
#include "db/UBD.h"
#include "db/UDMPrincipal.h"

#include <array>

namespace kivaro {

namespace {

// How one dimension (colour or size) takes part in a step of the precedence.
enum class Dimensao { Qualquer, Igual, Nulo };

// One price row as the steps see it: whether its size and colour are null or
// equal the keys asked for, and its price (a null price is 0).
struct Candidata {
    bool tamanhoNulo, corNulo, tamanhoIgual, corIgual;
    double preco;
};

// The table-price steps: the exact price, then for any colour, for any size
// of this colour, for any size and colour. Each step takes the first row that
// fits it (0 when none, or when its price is null or 0) and the first step
// with a price other than 0 wins. Rows are given in CODSEQ order; the answer
// is known as soon as every step before the winning one has found its row.
class Passos {
public:
    Passos(bool porCor, bool porTamanho, bool bPrecoDifCor) {
        const Dimensao tam = porTamanho ? Dimensao::Igual : Dimensao::Qualquer;
        const Dimensao cor = porCor ? Dimensao::Igual : Dimensao::Qualquer;
        passos_[0] = {true, tam, cor};
        passos_[1] = {porCor, tam, Dimensao::Nulo};
        passos_[2] = {porTamanho, Dimensao::Nulo, cor};
        passos_[3] = {porTamanho && bPrecoDifCor, Dimensao::Nulo, Dimensao::Nulo};
    }

    // Takes the next row; true once the answer is known.
    bool considerar(const Candidata& c) {
        for (Passo& p : passos_)
            if (p.ativo && !p.achou && cabe(p.tamanho, c.tamanhoNulo, c.tamanhoIgual) && cabe(p.cor, c.corNulo, c.corIgual)) {
                p.achou = true;
                p.preco = c.preco;
            }
        return decidido();
    }

    // The table's price (0: none, the base price stays).
    Extended preco() const {
        for (const Passo& p : passos_)
            if (p.ativo && p.achou && p.preco != 0) return static_cast<Extended>(p.preco);
        return 0;
    }

private:
    struct Passo {
        bool ativo = false;
        Dimensao tamanho = Dimensao::Qualquer, cor = Dimensao::Qualquer;
        bool achou = false;
        double preco = 0;
    };

    static bool cabe(Dimensao d, bool nulo, bool igual) {
        switch (d) {
        case Dimensao::Qualquer: return true;
        case Dimensao::Nulo: return nulo;
        case Dimensao::Igual: return igual;
        }
        return false;
    }

    bool decidido() const {
        for (const Passo& p : passos_) {
            if (!p.ativo) continue;
            if (!p.achou) return false;
            if (p.preco != 0) return true;
        }
        return true;
    }

    Passo passos_[4];
};

// The rows of the product in the table that can fit a step, in CODSEQ order,
// each compared with the keys by the database itself. A dimension in use
// keeps the rows equal to the key or null; one not in use keeps every row.
const QString& sqlCandidatas(bool porCor, bool porTamanho) {
    static const auto textos = [] {
        std::array<QString, 4> t;
        for (int i = 0; i < 4; ++i)
            t[static_cast<size_t>(i)] =
                QStringLiteral("SELECT COALESCE(PRECO,0), CODTAMANHO IS NULL, CODCOR IS NULL, "
                               "COALESCE(CODTAMANHO = ?3, 0), COALESCE(CODCOR = ?4, 0) "
                               "FROM CAD0088 WHERE CODTABPRECO = ?1 AND CODPRODUTO = ?2") +
                ((i & 2) ? QStringLiteral(" AND (CODTAMANHO = ?3 OR CODTAMANHO IS NULL)") : QString()) +
                ((i & 1) ? QStringLiteral(" AND (CODCOR = ?4 OR CODCOR IS NULL)") : QString()) +
                QStringLiteral(" ORDER BY CODSEQ");
        return t;
    }();
    return textos[(porTamanho ? 2 : 0) + (porCor ? 1 : 0)];
}

// Every row of the product in the table, in CODSEQ order (kept to compare
// with any keys later). A size or colour equals a key only when it is a text
// equal to it, as the database compares a text column with a text value.
const QString sqlLinhas = QStringLiteral(
    "SELECT CODTAMANHO, CODCOR, COALESCE(PRECO,0), "
    "(typeof(CODTAMANHO) = 'text') + 2 * (typeof(CODCOR) = 'text') "
    "FROM CAD0088 WHERE CODTABPRECO = ? AND CODPRODUTO = ? ORDER BY CODSEQ");

// The product's base price (0 when missing or null).
Extended precoBase(qlonglong iCodProduto) {
    Consulta q(QStringLiteral("SELECT COALESCE(PCOVENDA,0) FROM CAD0030 WHERE CODIGO = ?"), {iCodProduto});
    return q.temLinha() ? static_cast<Extended>(q.real(0)) : 0;
}

// The base price times the table's factor, when the table has one.
Extended precoComFator(const QString& sCodTabela, Extended base) {
    Consulta q(QStringLiteral("SELECT COALESCE(FATOR,0) FROM CAD0028 WHERE CODIGO = ?"), {sCodTabela});
    const Extended fator = q.temLinha() ? static_cast<Extended>(q.real(0)) : 0;
    return fator != 0 ? base * fator : base;
}

} // namespace

Extended ValorUnitario(bool, bool, const QString& sCodTabela, qlonglong iCodProduto, qlonglong, const QString& sCodCor,
                       const QString& sCodTamanho, qlonglong, RecordSet*) {
    const bool bPrecoDifCor = DMPrincipal && DMPrincipal->FbPrecoDifCor;
    const bool bPrecoDifTam = DMPrincipal && DMPrincipal->FbPrecoDifTam;
    const bool porCor = bPrecoDifCor && !sCodCor.isEmpty();
    Extended preco = 0;
    if (!sCodTabela.isEmpty()) {
        // The rows are read only until the answer is known.
        Passos passos(porCor, bPrecoDifTam, bPrecoDifCor);
        {
            Consulta q(sqlCandidatas(porCor, bPrecoDifTam), {sCodTabela, iCodProduto, sCodTamanho, sCodCor});
            for (bool linha = q.temLinha(); linha; linha = q.proxima())
                if (passos.considerar({q.inteiro(1) != 0, q.inteiro(2) != 0, q.inteiro(3) != 0, q.inteiro(4) != 0, q.real(0)}))
                    break;
        }
        // A table price is never multiplied by the factor; only without one
        // are the base price and the factor read.
        preco = passos.preco();
        if (preco == 0) preco = precoComFator(sCodTabela, precoBase(iCodProduto));
    } else {
        preco = precoBase(iCodProduto);
    }
    return ArredondaValor(preco, CasasDecVlrUnit());
}

QString PrecosProduto::chave(int iTamanho, int iCor, const QString& sCodTamanho, const QString& sCodCor) {
    if (iTamanho == 1 && iCor == 1) return sCodTamanho + QChar(0x1f) + sCodCor;
    if (iTamanho == 1) return sCodTamanho;
    if (iCor == 1) return sCodCor;
    return QString();
}

PrecosProduto PrecosProduto::ler(const QString& sCodTabela, qlonglong iCodProduto) {
    PrecosProduto r;
    r.temTabela_ = !sCodTabela.isEmpty();
    r.base_ = precoBase(iCodProduto);
    r.comFator_ = r.base_;
    if (!r.temTabela_) return r;
    r.comFator_ = precoComFator(sCodTabela, r.base_);
    // One pass in CODSEQ order: each kind of row keeps its first one.
    for (Consulta q(sqlLinhas, {sCodTabela, iCodProduto}); q.temLinha(); q.proxima()) {
        const qint64 textos = q.inteiro(3);
        const bool cabeTam[3] = {true, (textos & 1) != 0, q.nulo(0)};
        const bool cabeCor[3] = {true, (textos & 2) != 0, q.nulo(1)};
        const QString tam = cabeTam[1] ? q.texto(0) : QString();
        const QString cor = cabeCor[1] ? q.texto(1) : QString();
        const double preco = q.real(2);
        for (int t = 0; t < 3; ++t)
            for (int c = 0; c < 3; ++c)
                if (cabeTam[t] && cabeCor[c]) {
                    QHash<QString, double>& h = r.primeiras_[t][c];
                    const QString k = chave(t, c, tam, cor);
                    if (!h.contains(k)) h.insert(k, preco);
                }
    }
    return r;
}

Extended PrecosProduto::preco(const QString& sCodCor, const QString& sCodTamanho, bool bPrecoDifCor,
                              bool bPrecoDifTam) const {
    if (!temTabela_) return base_;
    const bool porCor = bPrecoDifCor && !sCodCor.isEmpty();
    // The steps of ValorUnitario, each the first row of its kind.
    const auto passo = [&](int t, int c) { return primeiras_[t][c].value(chave(t, c, sCodTamanho, sCodCor), 0); };
    const int tam = bPrecoDifTam ? 1 : 0, cor = porCor ? 1 : 0;
    double p = passo(tam, cor);
    if (p == 0 && porCor) p = passo(tam, 2);
    if (p == 0 && bPrecoDifTam) p = passo(2, cor);
    if (p == 0 && bPrecoDifTam && bPrecoDifCor) p = passo(2, 2);
    return p != 0 ? static_cast<Extended>(p) : comFator_;
}

Extended ValorTotalItem(Extended eQtde, Extended eVlrUnit, Extended eDesconto, int iCasasDecimais) {
    const Extended bruto = eQtde * eVlrUnit;
    if (DMPrincipal && DMPrincipal->FbUsaArredondamentoFinanceiroNaFatura)
        return ArredondaValor(bruto * (100 - eDesconto) / 100, iCasasDecimais);
    const Extended desconto = TruncaValorDecimal(eDesconto * bruto / 100, iCasasDecimais);
    return TruncaValorDecimal(TruncaValorDecimal(bruto, iCasasDecimais) - desconto, iCasasDecimais);
}

} // namespace kivaro
