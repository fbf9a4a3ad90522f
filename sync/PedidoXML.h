#pragma once

// The order file sent to the company: the header, the items and the full
// customer with phones and addresses, one element per line, lines ended by
// CR LF, written in ISO-8859-1.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace kivaro {

class TDMCAD0014;
class TDMFAT0001;

struct TelefoneXML {
    QString DDD, TIPO, FONE, CONTATO;
};

struct EnderecoXML {
    QString TIPO, ENDERECO, NUMERO, CEP, CODCIDADE, UF, BAIRRO, COMPLEMENTO;
};

// The customer's values as the customer record sets give them (texts; empty
// for no value).
struct ClienteXML {
    QString CODIGO, NOME, NOMEFANTASIA, CNPJ_CPF, IE_RG, TIPOPESSOA, EMAIL, OBS;
    std::vector<TelefoneXML> telefones;
    std::vector<EnderecoXML> enderecos;
};

// The company parameters that change the file.
struct ParametrosXMLPedido {
    bool bUsaCor = false;       // USACOR: item colour line
    bool bUsaTamanho = false;   // USATAMANHO: item size line
    bool bNumTalaoPed = false;  // NUMTALAOPED: numtalao holds NUMTALAO (else the order code)
};

// StringXML with a cut that never leaves half an entity at the end ("&am"),
// which would make the whole file unreadable.
QString StringXMLInteira(const QString& sTexto, int CopyAte);
// The five XML special characters escaped, nothing else changed.
QString EscaparXML(const QString& sTexto);
// One byte per character; characters outside ISO-8859-1 become "?".
QByteArray ParaISO88591(const QString& sTexto);

// Appends the customer block (`AdicionarXMLCliente`).
void AdicionarXMLCliente(QStringList& linhas, const ClienteXML& cliente);
// The lines of the order open in `pedido` (header set on the order, items
// nested) with its customer.
QStringList LinhasXMLPedido(TDMFAT0001& pedido, const ClienteXML& cliente, const ParametrosXMLPedido& parametros);
// The file's bytes: each line followed by CR LF, in ISO-8859-1.
QByteArray ConteudoArquivoXML(const QStringList& linhas);

// The customer with that local code, inactive ones too, loaded through the
// customer data module with its phones and addresses; false when there is none.
bool CarregarClienteXML(TDMCAD0014& dm, qlonglong iCodigo, ClienteXML& cliente);

} // namespace kivaro
