/*
 * Builds the order file sent to the company as a list of text lines, then turns it into ISO-8859-1
 * bytes. LinhasXMLPedido reads the order's header row and walks every item row, then appends the
 * customer block through AdicionarXMLCliente. CarregarClienteXML must fill that ClienteXML first,
 * from the customer data module. Each value is prepared before it reaches a line: cut by
 * StringXMLInteira, escaped by EscaparXML, or written as it is. ConteudoArquivoXML then joins the
 * lines with CR LF and encodes them in one pass, so the lines must already hold exactly the
 * characters the file should carry.
 */
#include "sync/PedidoXML.h"

#include "common/UFuncoesTexto.h"
#include "common/UFuncoesXML.h"
#include "db/UBD.h"
#include "orders/FAT0001DM.h"
#include "registers/CAD0014DM.h"


namespace kivaro {

namespace {

// The line end that ConteudoArquivoXML puts after every line, the last one included.
const QString crlf = QStringLiteral("\r\n");

// One element on one line: the indent, the open tag, the value and the close tag. The value is not
// escaped here, so callers pass it already prepared. For example, elemento("\t", "uf", "SP") gives
// "\t<uf>SP</uf>".
QString elemento(const QString& indent, const char* nome, const QString& valor) {
    const QString n = QLatin1String(nome);
    return indent + QLatin1Char('<') + n + QLatin1Char('>') + valor + QStringLiteral("</") + n + QLatin1Char('>');
}

// The named field of the record set's current row, as text.
QString texto(RecordSet& rs, const char* campo) { return rs.field(QLatin1String(campo)).asString(); }

} // namespace

// A CopyAte of 0 or less keeps the whole text. The cut counts characters of the text returned by
// StringXML, so an entity takes up its full length against the limit.
QString StringXMLInteira(const QString& sTexto, int CopyAte) {
    QString r = StringXML(sTexto, 0);
    if (CopyAte > 0 && r.size() > CopyAte) {
        r.truncate(CopyAte);
        // An entity is at most "&quot;" long: look back that far for an "&"
        // whose ";" was cut off.
        const qsizetype amp = r.lastIndexOf(QLatin1Char('&'));
        // Example: "AB&amp;CD" with CopyAte 4 is cut to "AB&a". The last "&" is at index 2, which
        // is within the last five characters, and no ";" follows it, so the text is cut back to
        // "AB".
        if (amp >= 0 && amp >= r.size() - 5 && !r.mid(amp).contains(QLatin1Char(';'))) r.truncate(amp);
    }
    // An empty or all-blank value becomes the literal word NULL. For example, an empty email gives
    // "<email>NULL</email>".
    if (r.trimmed().isEmpty()) return QStringLiteral("NULL");
    return r;
}

// Every other character is copied unchanged. The reserve is only the unescaped size, and the
// string grows when an escape lengthens it.
QString EscaparXML(const QString& sTexto) {
    QString r;
    r.reserve(sTexto.size());
    for (const QChar c : sTexto) {
        switch (c.unicode()) {
        case '&': r += QStringLiteral("&amp;"); break;
        case '<': r += QStringLiteral("&lt;"); break;
        case '>': r += QStringLiteral("&gt;"); break;
        case '"': r += QStringLiteral("&quot;"); break;
        case '\'': r += QStringLiteral("&apos;"); break;
        default: r += c;
        }
    }
    return r;
}

// Each code point below 0x100 becomes its own byte: "é" (U+00E9) becomes byte 0xE9, while "€"
// (U+20AC) becomes "?".
QByteArray ParaISO88591(const QString& sTexto) {
    QByteArray r;
    r.reserve(sTexto.size());
    // By code point, so that a character outside the basic plane is one "?".
    for (const char32_t c : sTexto.toUcs4()) r += c < 0x100 ? static_cast<char>(c) : '?';
    return r;
}

// The plain fields are indented by one space, followed by itenscli. The telefones and enderecos
// groups inside itenscli are written only when they have entries, but itenscli itself is always
// written, left empty when both groups are. CODIGO and CODCIDADE go into the file as they are,
// neither escaped nor cut.
void AdicionarXMLCliente(QStringList& l, const ClienteXML& c) {
    const QString um = QStringLiteral(" ");
    const QString t1 = QStringLiteral("\t"), t2 = QStringLiteral("\t\t"), t3 = QStringLiteral("\t\t\t");
    l << QStringLiteral("<clientes>");
    l << elemento(um, "codigo", c.CODIGO);
    l << elemento(um, "nome", StringXMLInteira(c.NOME, 150));
    l << elemento(um, "nomefantasia", StringXMLInteira(c.NOMEFANTASIA, 150));
    l << elemento(um, "cnpjcpf", TiraMask(c.CNPJ_CPF));
    l << elemento(um, "rgie", TiraMask(c.IE_RG));
    l << elemento(um, "tipopessoa", StringXMLInteira(c.TIPOPESSOA, 1));
    l << elemento(um, "email", StringXMLInteira(c.EMAIL, 70));
    l << elemento(um, "obs", StringXMLInteira(c.OBS, 10000));
    l << t1 + QStringLiteral("<itenscli>");
    if (!c.telefones.empty()) {
        l << t1 + QStringLiteral("<telefones>");
        for (const TelefoneXML& f : c.telefones) {
            l << t2 + QStringLiteral("<telefone>");
            l << elemento(t3, "ddd", StringXMLInteira(f.DDD, 2));
            l << elemento(t3, "tipo", StringXMLInteira(f.TIPO, 1));
            l << elemento(t3, "fone", StringXMLInteira(f.FONE, 30));
            l << elemento(t3, "contato", StringXMLInteira(f.CONTATO, 30));
            l << t2 + QStringLiteral("</telefone>");
        }
        l << t1 + QStringLiteral("</telefones>");
    }
    if (!c.enderecos.empty()) {
        l << t1 + QStringLiteral("<enderecos>");
        for (const EnderecoXML& e : c.enderecos) {
            l << t1 + QStringLiteral("<endereco>");
            l << elemento(t2, "tipo", StringXMLInteira(e.TIPO, 1));
            l << elemento(t2, "endereco", StringXMLInteira(e.ENDERECO, 75));
            l << elemento(t2, "numero", StringXMLInteira(e.NUMERO, 10));
            // TiraMask runs first, so the 8-character cut applies to the value with its mask
            // already removed.
            l << elemento(t2, "cep", StringXMLInteira(TiraMask(e.CEP), 8));
            l << elemento(t2, "codcidade", e.CODCIDADE);
            l << elemento(t2, "uf", StringXMLInteira(e.UF, 2));
            l << elemento(t2, "bairro", StringXMLInteira(e.BAIRRO, 75));
            l << elemento(t2, "complemento", StringXMLInteira(e.COMPLEMENTO, 50));
            l << t1 + QStringLiteral("</endereco>");
        }
        l << t1 + QStringLiteral("</enderecos>");
    }
    l << t1 + QStringLiteral("</itenscli>");
    l << QStringLiteral("</clientes>");
}

// Reads the header from the current row of dm's header record set, and the items from every row of
// its detail record set, starting at the first row. That walk leaves the detail cursor at its end.
// A numeric value that CoalesceXML finds empty is written as "0". The size and colour lines appear
// only when the parameters ask for them.
QStringList LinhasXMLPedido(TDMFAT0001& dm, const ClienteXML& cliente, const ParametrosXMLPedido& p) {
    RecordSet& m = dm.cdsTABM1;
    RecordSet& d = dm.cdsTABD1;
    const QString nada;
    const QString zero = QStringLiteral("0");
    QStringList l;
    l << QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    l << QStringLiteral("<fat0001 xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                        "xsi:noNamespaceSchemaLocation=\"./WEBFAT0001.xsd\">");
    l << QStringLiteral("<pedido>");
    l << elemento(nada, "codigo", texto(m, "CODIGO"));
    l << elemento(nada, "data", FormatDataXML(m.field(QStringLiteral("DATA")).asDateTime()));
    l << elemento(nada, "codpessoa", CoalesceXML(texto(m, "CODPESSOA"), zero));
    l << elemento(nada, "codrepres", CoalesceXML(texto(m, "CODREPRES"), zero));
    l << elemento(nada, "codprazo", CoalesceXML(texto(m, "CODPRAZO"), zero));
    l << elemento(nada, "codtabpreco", texto(m, "CODTABPRECO"));
    l << elemento(nada, "desconto", CoalesceXML(texto(m, "DESCONTO"), zero));
    l << elemento(nada, "vlrbruto", CoalesceXML(texto(m, "VLRBRUTO"), zero));
    l << elemento(nada, "vlrliquido", CoalesceXML(texto(m, "VLRLIQUIDO"), zero));
    // With bNumTalaoPed, numtalao holds the order's NUMTALAO. Without it, numtalao holds the
    // order's CODIGO again. Either way the value is cut to 15 characters.
    l << elemento(nada, "numtalao", StringXMLInteira(texto(m, p.bNumTalaoPed ? "NUMTALAO" : "CODIGO"), 15));
    l << elemento(nada, "dataentrega", FormatDataXML(m.field(QStringLiteral("DTENTREGA")).asDateTime()));
    const QString obs = texto(m, "OBS");
    // An empty observation is written as an empty element, not as the word NULL that
    // StringXMLInteira would give it.
    l << (obs.isEmpty() ? QStringLiteral("<obs></obs>") : elemento(nada, "obs", StringXMLInteira(obs, 3000)));
    l << elemento(nada, "atualizacao", zero);
    l << QStringLiteral("\t<itens>");
    const QString t3 = QStringLiteral("\t\t\t");
    // first() comes before the walk, so every item is written even when the cursor was left
    // elsewhere.
    for (d.first(); !d.eof(); d.next()) {
        l << QStringLiteral("\t\t<venda>");
        l << elemento(t3, "codproduto", texto(d, "CODPRODUTO"));
        // The reference was stored already cleaned by the download: written
        // as it is, it gives the company back its own code.
        l << elemento(t3, "produto", texto(d, "PRODUTO"));
        l << elemento(t3, "qtde", CoalesceXML(texto(d, "QTDE"), zero));
        if (p.bUsaTamanho) l << elemento(t3, "codtamanho", texto(d, "CODTAMANHO"));
        l << elemento(t3, "vlrunit", CoalesceXML(texto(d, "VLRUNIT"), zero));
        l << elemento(t3, "desconto", CoalesceXML(texto(d, "DESCONTO"), zero));
        if (p.bUsaCor) l << elemento(t3, "codcor", texto(d, "CODCOR"));
        l << elemento(t3, "devolveu", texto(d, "DEVOLVEU"));
        l << elemento(t3, "codtabpreco", texto(d, "CODTABPRECO"));
        // Typed by the representative: escaped so that "&" or "<" cannot break the file.
        l << elemento(t3, "descricao", EscaparXML(texto(d, "DESCRICAO")));
        l << QStringLiteral("\t\t</venda>");
    }
    l << QStringLiteral("</itens>");
    AdicionarXMLCliente(l, cliente);
    l << QStringLiteral("</pedido>");
    l << QStringLiteral("</fat0001>");
    return l;
}

// The whole length is summed first, each line plus its two line-end characters, so the text is
// built in one allocation and encoded once. For example, the lines "a" and "bc" give the 7
// characters "a\r\nbc\r\n".
QByteArray ConteudoArquivoXML(const QStringList& linhas) {
    QString s;
    qsizetype n = 0;
    for (const QString& l : linhas) n += l.size() + 2;
    s.reserve(n);
    for (const QString& l : linhas) {
        s += l;
        s += crlf;
    }
    return ParaISO88591(s);
}

// `c` is reset only after the customer has been found, so on false it keeps whatever it held
// before. Phones and addresses come in the order of their record sets' rows. Each brace list fills
// the struct's members in the order they are declared.
bool CarregarClienteXML(TDMCAD0014& dm, qlonglong iCodigo, ClienteXML& c) {
    if (!dm.AbrirCliente(iCodigo, QStringLiteral("N"))) return false;
    RecordSet& m = dm.cdsTABM1;
    c = ClienteXML{};
    c.CODIGO = texto(m, "CODIGO");
    c.NOME = texto(m, "NOME");
    c.NOMEFANTASIA = texto(m, "NOMEFANTASIA");
    c.CNPJ_CPF = texto(m, "CNPJ_CPF");
    c.IE_RG = texto(m, "IE_RG");
    c.TIPOPESSOA = texto(m, "TIPOPESSOA");
    c.EMAIL = texto(m, "EMAIL");
    c.OBS = texto(m, "OBS");
    RecordSet& f = dm.cdsTelefones();
    for (f.first(); !f.eof(); f.next())
        c.telefones.push_back({texto(f, "DDD"), texto(f, "TIPO"), texto(f, "FONE"), texto(f, "CONTATO")});
    RecordSet& e = dm.cdsTABD2;
    for (e.first(); !e.eof(); e.next())
        c.enderecos.push_back({texto(e, "TIPO"), texto(e, "ENDERECO"), texto(e, "NUMERO"), texto(e, "CEP"), texto(e, "CODCIDADE"),
                               texto(e, "UF"), texto(e, "BAIRRO"), texto(e, "COMPLEMENTO")});
    return true;
}

} // namespace kivaro
