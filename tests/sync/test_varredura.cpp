// The quick reading of download files: on the company's common form it hands
// on exactly what the full XML reader reads; anywhere else it gives up at a
// tag, having handed on only a prefix of what the full reader reads, so that
// the full reader can go on from there.
#include "sync/LeitorXML.h"
#include "sync/UDMSincronizar.h"
#include "sync/VarreduraXML.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace kivaro;

namespace {

// Events as text: "S:name", "T:text" (texts between two tags joined), "E".
class Registro : public EventosXML {
public:
    void inicio(QStringView nome) override {
        juntar();
        eventos << QStringLiteral("S:") + nome.toString();
    }
    void texto(QStringView t) override { texto_ += t; }
    void fim() override {
        juntar();
        eventos << QStringLiteral("E");
    }
    QStringList eventos;

private:
    void juntar() {
        if (!texto_.isEmpty()) eventos << QStringLiteral("T:") + texto_;
        texto_.clear();
    }
    QString texto_;
};

// What the full reader reads, in the same form, up to its end or its fault.
QStringList completo(const QByteArray& doc, bool* bemFormado = nullptr) {
    QXmlStreamReader xml(doc);
    Registro r;
    int profundidade = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++profundidade;
            r.inicio(xml.name());
            break;
        case QXmlStreamReader::EndElement:
            --profundidade;
            r.fim();
            break;
        case QXmlStreamReader::Characters:
            if (profundidade > 0) r.texto(xml.text());
            break;
        default: break;
        }
    }
    if (bemFormado) *bemFormado = !xml.hasError();
    return r.eventos;
}

Varredura varrer(const QByteArray& doc, Registro& r, int maxima = 64) {
    QBuffer b;
    b.setData(doc);
    b.open(QIODevice::ReadOnly);
    return VarrerXML(b, r, maxima);
}

qint64 marcas(const QStringList& eventos) {
    qint64 n = 0;
    for (const QString& e : eventos) n += e.startsWith(QLatin1String("T:")) ? 0 : 1;
    return n;
}

} // namespace

TEST(VarreduraXML, FormaComumLidaComoOLeitorCompleto) {
    const QByteArray casos[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cad0011><cliente><codigo>1</codigo><nome>Zé</nome></cliente></cad0011>",
        "<?xml version='1.0' encoding='utf-8' standalone='yes' ?><r><a>x</a></r>",
        "<?xml version=\"1.0\"?><r><a/><b /><c></c></r>",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><a>bom</a></r>",
        "\xEF\xBB\xBF<r><a>bom sem declaração</a></r>",
        "  \r\n<r>\r\n  <a>linha 1\r\nlinha 2\rlinha 3</a>\r\n</r>\r\n  ",
        "<r><a>A &amp; B &lt;c&gt; &quot;d&quot; &apos;e&apos;</a></r>",
        "<r><a>&#65;&#x42;&#x00043;&#233;&#x20AC;&#x1F600;&#13;&#9;</a></r>",
        "<r><a>ção – “aspas” € 𝄞 \xC2\x85 \x7F</a></r>",
        "<r><a>um > dois ]] três ]></a></r>",
        "<r\t><a\n>espaços nas marcas</a\r\n ></r >",
        "<r>texto na raiz<a>1</a>mais<b>2</b></r>",
        "<r><a>texto<b>filho</b>depois</a></r>",
        "<R_1><a.b-c_D9>nomes</a.b-c_D9><xmlx>x</xmlx></R_1>",
        "<r/>",
        "<r></r>",
    };
    for (const QByteArray& doc : casos) {
        SCOPED_TRACE(doc.toStdString());
        bool bemFormado = false;
        const QStringList esperado = completo(doc, &bemFormado);
        ASSERT_TRUE(bemFormado);
        Registro r;
        const Varredura v = varrer(doc, r);
        EXPECT_TRUE(v.completa);
        EXPECT_EQ(r.eventos, esperado);
        EXPECT_EQ(v.marcas, marcas(esperado));
    }
}

// Outside the common form, well formed or not: it gives up at the tag after
// the last one it could read whole, and has handed on exactly the full
// reader's first starts and ends, with the texts before them.
TEST(VarreduraXML, DesisteNaMarcaCertaForaDaFormaComum) {
    struct Caso {
        QByteArray doc;
        qint64 marcas;
    };
    const Caso casos[] = {
        // Well formed, outside the subset.
        {"<r><a>1</a><!-- comentário --><a>2</a></r>", 3},
        {"<r><a>1</a><?pi dados?><a>2</a></r>", 3},
        {"<r><a>1</a><a><![CDATA[x]]></a></r>", 4},
        {"<r><a>1</a><a x=\"1\">2</a></r>", 3},
        {"<r xmlns:p=\"u\"><p:a>1</p:a></r>", 0},
        {"<r><a>1</a></r><!-- depois -->", 4},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>", 0},
        {"<?xml version=\"1.1\"?><r/>", 0},
        {"<!DOCTYPE r><r/>", 0},
        {"<r><a>1</a><b>\xEF\xBF\xBD ok</b><c>\xC3</c></r>", 6},
        // Not well formed.
        {"<r><a>1</a><b>&nbsp;</b></r>", 4},
        {"<r><a>1</a><b>x]]>y</b></r>", 4},
        {"<r><a>1</a><b>\x01</b></r>", 4},
        {"<r><a>1</a><b>\xC0\xAF</b></r>", 4},
        {"<r><a>1</a><b>\xED\xA0\x80</b></r>", 4},
        {"<r><a>1</a><b>\xEF\xBF\xBE</b></r>", 4},
        {"<r><a>1</a><b>&#0;</b></r>", 4},
        {"<r><a>1</a><b>&#xD800;</b></r>", 4},
        {"<r><a>1</a><b>2</c></r>", 4},
        {"<r><a>1</a></r><r/>", 4},
        {"<r><a>1</a></r>texto", 4},
        {"<r><a>1</a><b>2", 4},
        {"<r><a>1</a><b", 3},
        {"", 0},
        {"   ", 0},
        {" <?xml version=\"1.0\"?><r/>", 0},
        {"<r><1a>x</1a></r>", 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.doc.toStdString());
        bool bemFormado = false;
        const QStringList referencia = completo(c.doc, &bemFormado);
        Registro r;
        const Varredura v = varrer(c.doc, r);
        EXPECT_FALSE(v.completa);
        EXPECT_EQ(v.marcas, c.marcas);
        EXPECT_EQ(marcas(r.eventos), v.marcas);
        // (Of a malformed file the full reader may stop sooner: it decodes
        // ahead, and its refusal is what counts then.)
        if (!bemFormado) continue;
        ASSERT_LE(r.eventos.size(), referencia.size());
        EXPECT_EQ(r.eventos, referencia.mid(0, r.eventos.size()));
    }
}

TEST(VarreduraXML, ProfundidadeAlemDoLimiteDesiste) {
    for (const int niveis : {3, 4}) {
        QByteArray doc;
        for (int i = 0; i < niveis; ++i) doc += "<n>";
        for (int i = 0; i < niveis; ++i) doc += "</n>";
        Registro r;
        const Varredura v = varrer(doc, r, 3);
        EXPECT_EQ(v.completa, niveis <= 3) << niveis;
        EXPECT_EQ(v.marcas, niveis <= 3 ? 2 * niveis : 3) << niveis;
    }
}

// A document that leaves the common form after thousands of records is read
// on by the full reader from where the quick reading gave up: the records,
// the hash and the refusals are those of the file read by the full reader.
TEST(VarreduraXML, LeituraParalelaContinuaComOLeitorCompleto) {
    QByteArray registros;
    for (int i = 0; i < 3000; ++i)
        registros += "<cliente><codigo>" + QByteArray::number(i) + "</codigo><nome>Loja " + QByteArray::number(i) +
                     " &amp; Cia</nome></cliente>";
    const QByteArray depois = "<cliente><codigo>x</codigo><nome>Último</nome></cliente>";
    const QByteArray casos[] = {
        registros + "<!-- meio -->" + depois,
        registros + "<cliente tipo=\"J\"><codigo>a</codigo></cliente>" + depois,
        registros + "<cliente><nome><![CDATA[<b>]]> e mais</nome></cliente>" + depois,
        registros + "<cliente><nome>partido" + QByteArray(8, ' ') + "</nome><?pi?><codigo>1</codigo></cliente>",
        registros + depois,
    };
    QTemporaryDir dir;
    const QString caminho = QDir(dir.path()).filePath("CAD0011.XML");
    for (const QByteArray& corpo : casos) {
        SCOPED_TRACE(corpo.mid(registros.size(), 60).toStdString());
        {
            QFile f(caminho);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<cad0011>" + corpo + "</cad0011>\r\n<!-- fim -->");
        }
        auto ler = [](LeitorXML& l) {
            QStringList r;
            while (l.proximoFilho()) {
                const NoXML no = l.lerElemento();
                QString s = no.nome + QLatin1Char('[') + no.texto + QLatin1Char(']');
                for (const NoXML& f : no.filhos) s += f.nome + QLatin1Char('=') + f.texto + QLatin1Char(';');
                r << s;
            }
            l.terminar();
            return r;
        };
        LeitorXML direto(caminho);
        const QStringList esperado = ler(direto);
        for (const LeituraParalela& p : {LeituraParalela{}, LeituraParalela{64, 1, true}}) {
            LeitorXML paralelo(caminho, p);
            EXPECT_EQ(ler(paralelo), esperado);
            EXPECT_EQ(paralelo.hash(), HashArquivo(caminho));
        }
    }
}
