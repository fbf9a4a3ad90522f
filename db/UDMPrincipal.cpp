/*
 * Starts the main data module and fills its settings record. Criar hands the database path to the
 * connection layer, opens the connection, runs AtualizaBanco, loads the settings and runs
 * AtualizaGenerator. CarregaDadosFilial reads on/off parameters through ObterConfiguracao and
 * single values from SIS0001 and CONFIG through SelectFrom, then creates the working folders.
 */
#include "db/UDMPrincipal.h"

#include "db/Consultas.h"
#include "db/Geradores.h"
#include "db/Identidade.h"
#include "db/Migracoes.h"
#include "db/UBD.h"
#include "platform/os/PastaPrograma.h"

#include <QDir>
#include <QLocale>

namespace kivaro {

TDMPrincipal* DMPrincipal = nullptr;

namespace {

// Only the exact text "S" turns a parameter on; "s", " S" or an empty value leave it off.
bool parametroLigado(const char* nome) { return ObterConfiguracao(QString::fromLatin1(nome)) == QLatin1String("S"); }

QString texto(const char* sql) { return SelectFrom(QString::fromLatin1(sql)).toString(); }

// Integer conversion as the record's loaders do it: blanks around allowed, no
// other text; an empty or malformed text is an error.
int inteiro(const QVariant& v) {
    bool ok = false;
    // For example " 12 " gives 12, while "", "abc" or "1.5" throw, which stops the settings load
    // at that field.
    const int i = v.toString().trimmed().toInt(&ok);
    if (!ok) throw ErroBanco(QStringLiteral("'%1' não é um valor inteiro válido").arg(v.toString()));
    return i;
}

void criarPasta(const QString& caminho) {
    // mkpath also creates every missing parent folder of the path.
    if (!QDir(caminho).exists()) QDir().mkpath(caminho);
}

} // namespace

void TDMPrincipal::Criar() {
    FsDataBase = caminhoNoPrograma(QStringLiteral("data/NAVELIS"));
    // The path must be set before Conectar, because the connection opens the file named here.
    definirCaminhoBanco(FsDataBase);
    FbSincronizando = false;
    Conectar();
    // AtualizaBanco runs before CarregaDadosFilial, so the settings are read from the updated
    // tables.
    AtualizaBanco();
    CarregaDadosFilial();
    AtualizaGenerator();
}

void TDMPrincipal::CarregaDadosFilial() {
    FiVersaoSistema = VersaoSistema;
    sUsuario = QStringLiteral("LOGIN");
    FbUsaCor = parametroLigado("USACOR");
    FbUsaTam = parametroLigado("USATAMANHO");
    FbPrecoDifCor = parametroLigado("PRECODIFCOR");
    FbPrecoDifTam = parametroLigado("PRECODIFTAM");
    fbNumTalaoPed = parametroLigado("NUMTALAOPED");
    FbDevolverItem = parametroLigado("DEVOLVERITEM");
    FbExibeDescontoItem = parametroLigado("DESCONTOITENS");
    // A null ALTERARVLRUNIT counts as off, but a null or empty ALTERAFORMAPGTO counts as on.
    FbAlterarVlrUnit = texto("SELECT COALESCE(ALTERARVLRUNIT, 'N') FROM SIS0001") == QLatin1String("S");
    FbAlteraFormaPag = texto("SELECT COALESCE(NULLIF(ALTERAFORMAPGTO, ''), 'S') FROM SIS0001") == QLatin1String("S");
    FbUsaArredondamentoFinanceiroNaFatura = parametroLigado("ARREDONDAAUTFAT");
    FbExibeEstoque = parametroLigado("ESTOQUE");
    {
        // The value goes through the user's number format and back: numbers
        // keep 15 significant digits, a text that is not a number gives 0.
        const QVariant v = SelectFrom(QStringLiteral("SELECT COALESCE(DESCMAX, 0) FROM SIS0001"));
        bool ok = false;
        double d = 0;
        // A stored number is rounded to 15 significant digits, so 0.1 stays 0.1. A stored text is
        // parsed in the user's locale, so "10,5" gives 10.5 under a Brazilian locale, and "abc"
        // gives 0.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
            d = QString::number(v.toDouble(), 'g', 15).toDouble(&ok);
        } else {
            d = QLocale().toDouble(v.toString().trimmed(), &ok);
        }
        FeDescMax = ok ? d : 0;
    }
    {
        bool ok = false;
        const int c = ObterConfiguracao(QStringLiteral("CASASDECVALOR")).trimmed().toInt(&ok);
        // A missing or non-numeric setting falls back to 2 decimal places.
        FiCasasDecValor = ok ? c : 2;
    }
    FiCodRepres = inteiro(SelectFrom(QStringLiteral("SELECT COALESCE(CODREPRES, 0) FROM SIS0001")));
    FsCodDispositivo = texto("SELECT COALESCE(CODDISPOSITIVO, '') FROM CONFIG");
    FsCodRepres = texto("SELECT COALESCE(REPRES, '') FROM CONFIG");
    FsCaminhoImagensWS = texto("SELECT COALESCE(FTPIMAGEM, '') FROM CONFIG");
    // A null or empty value counts as production.
    FbAmbienteProducao = texto("SELECT COALESCE(NULLIF(AMBIENTEMOBILE, ''), 'P') FROM CONFIG") == QLatin1String("P");
    FsNomeUsuario = texto("SELECT COALESCE(NOME, '') FROM SIS0001");
    FsFantasiaEmpresa = texto("SELECT COALESCE(NOMEFANTASIAEMPRESA, '') FROM SIS0001");
    FsDiretorioDown = caminhoNoPrograma(QStringLiteral("XML/DOWN/"));
    FsDiretorioUP = caminhoNoPrograma(QStringLiteral("XML/UP/"));
    FsCaminhoImagemLocal = caminhoNoPrograma(QStringLiteral("IMAGEM"));
    FbTabPrecoItem = parametroLigado("TABPRECOITEM");
    FbDescricaoManualItem = parametroLigado("DESCRVENDA");
    criarPasta(FsDiretorioUP);
    criarPasta(FsDiretorioDown);
    criarPasta(FsCaminhoImagemLocal);
}

} // namespace kivaro
