#pragma once

#include "common/UPadrao001DM.h"

#include <QStringList>

namespace kivaro {

// Type codes of the customer's phones and addresses as "code=name" pairs, the
// form the combo boxes and drop-down columns take: the name is shown, its
// first letter stored.
const QStringList& TiposTelefone();   // T Telefone, C Celular, F Fax
const QStringList& TiposEndereco();   // P Principal, E Entrega, C Cobrança

// The customer register: one customer at a time (cdsTABM1 over CAD0011) with
// its phones (cdsTABD1, CAD0012), addresses (cdsTABD2, CAD0013) and open
// receivables (cdsTABD3, FIN0001, read-only) nested in it, so that one save
// writes the customer and every detail change in one transaction.
//
// Customers that came from the company (CLIENTE other than 0) cannot be
// saved here. A customer registered here gets CLIENTE 0 and ATIVO "S".
// Every refusal shows its message and is the silent abort: the record stays
// in editing with what was typed. The fields the module fills itself (CLIENTE
// and the names of the term, price table and city) are read-only for the user;
// the receivables set is read-only.
class TDMCAD0014 : public TDMPADRAO002 {
    Q_OBJECT
public:
    explicit TDMCAD0014(QObject* parent = nullptr);
    ~TDMCAD0014() override;

    RecordSet& cdsTelefones() { return cdsTABD1; }
    RecordSet cdsTABD2{QStringLiteral("cdsTABD2")};  // addresses
    RecordSet cdsTABD3{QStringLiteral("cdsTABD3")};  // receivables (read-only)

    // Address type before the current edit of an address.
    QString sTipoEnd;

    // Loads the customer with that CODIGO whose ATIVO is "S" or `sAtivo`
    // (phones, addresses and receivables with it); "Código do cliente não
    // cadastrado ou inativo." when none came back.
    void PesquisaRapida(qlonglong iCodigo, const QString& sAtivo = QStringLiteral("S"));
    // The same without a message: true when the customer was loaded. For
    // callers that read a customer by its code ("N" takes inactive ones too).
    // A pending edit is saved first.
    bool AbrirCliente(qlonglong iCodigo, const QString& sAtivo = QStringLiteral("S"));
    // The CODIGO of the customer with this company customer number (the quick
    // search box's text, trimmed); 0 when there is none or the text is not a
    // number other than 0.
    static qlonglong CodigoPorNumeroCliente(const QString& sTexto);
    // Whether any receivable is stored (the "Financeiro" page is shown only then).
    static bool ExisteFinanceiro();

    // The data checks of a save, stopping at the first failure (its message
    // shown): name, state registration by the principal address's state,
    // CPF/CNPJ, e-mail.
    bool ChecaDadosCAD0011();

protected:
    void cdsTABM1BeforePost(RecordSet& rs) override;
    void cdsTABM1AfterPost(RecordSet& rs) override;
    void cdsTABM1BeforeDelete(RecordSet& rs) override;

private:
    void definirCliente();
    void definirTelefones();
    void definirEnderecos();
    void definirFinanceiro();

    void validaTabelaPreco(Field f);
    void validaCEP(Field f);
    void validaCidade(Field f);
    void antesGravarTelefone(RecordSet& rs);
    void antesGravarEndereco(RecordSet& rs);

    // The TIPO of each address of the current customer, in row order.
    QStringList tiposEndereco() const;
    // The state (UF) of the current customer's principal address; empty when none.
    QString ufEnderecoPrincipal() const;
    QString descricaoLog(const QString& sPrefixo);
};

} // namespace kivaro
