/*
 * Checks typed codes against their tables through LocateSQL and Lookup, copies the found row's
 * columns into the caller's record set, and offers small record-set chores: required fields,
 * applying the change log, edit state, ordering, duplicates and file search. ValidaCampo opens a
 * temporary record set wrapped in a LocateRecordSet, which LocateSQL fills; AlimentaCampos then
 * copies its columns by position. Select-list names pass through FormatarCampo before a record set
 * is asked for them.
 */
#include "common/UFuncoesRecordSet.h"

#include "common/AdaptadoresRecordSet.h"
#include "db/ProvedorSQL.h"
#include "db/UDMPrincipal.h"
#include "platform/Erro.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>

namespace kivaro {

namespace {

// Extra condition and message for the code searches that have their own rule.
struct RegraValidacao {
    const char* campo;
    const char* tabela;
    const char* condicao;
    const char* mensagem;
};
// A rule applies when the key list holds `campo` (case ignored) and the trimmed, upper-cased table
// equals `tabela`. The loop does not stop, so a later matching entry would win. A blank `condicao`
// (REPRES) changes only the message.
constexpr RegraValidacao regrasValidacao[] = {
    {"PRODUTO", "CAD0030", " ATIVO = 'S' ", "Produto não cadastrado ou inativo."},
    {"CODIGO", "CAD0038", "ATIVO = 'S' ", "Prazo não cadastrado ou não permitido ou Inativo."},
    {"CODPRODUTO", "CAD0007", "ATIVO = 'S' ", "Tamanho não cadastrado ou inativo para este produto."},
    {"REPRES", "CAD0011", "", "Representante não cadastrado ou inativo."},
};

} // namespace

// "LOGIN" is given both when the main data module does not exist and when its user is still empty.
QString UsuarioAtual() {
    return DMPrincipal && !DMPrincipal->sUsuario.isEmpty() ? DMPrincipal->sUsuario : QStringLiteral("LOGIN");
}

bool ValidaCampo(RecordSet& cds, const QString& sCampoValidate, const QStringList& CamposChave,
                 const QVariantList& ValoresChave, const TiposCampos& TipoChave, const QStringList& CamposRetorno,
                 const QStringList& CamposPesquisa, const QString& sTabela) {
    Field codigo = cds.field(FormatarCampo(sCampoValidate));
    // A blank code is not an error: the destination fields are emptied and false is returned with
    // no message.
    if (codigo.asString().trimmed().isEmpty()) {
        LimpaCampos(cds, CamposRetorno);
        return false;
    }
    QString sMensagem = codigo.displayLabel() + QStringLiteral(" não cadastrado(a).");
    QString sCondicao;
    const QString tabela = sTabela.trimmed().toUpper();
    for (const RegraValidacao& r : regrasValidacao) {
        if (PesquisaContemCampo(CamposChave, QString::fromUtf8(r.campo)) && tabela == QString::fromUtf8(r.tabela)) {
            sCondicao = QString::fromUtf8(r.condicao);
            sMensagem = QString::fromUtf8(r.mensagem);
        }
    }

    RecordSet temporario(QStringLiteral("cdsValidaCampo"));
    temporario.setProvider(ProvedorSQL::padrao());
    LocateRecordSet alvo(temporario);
    // The SELECT has no WHERE. LocateSQL appends " where " and the key conditions, plus sCondicao
    // when it is not blank.
    const QString sql = QStringLiteral(" SELECT ") + CamposSelect(CamposPesquisa) + QStringLiteral(" FROM ") + sTabela;
    if (!LocateSQL(QString(), alvo, CamposChave, ValoresChave, TipoChave, sql, sCondicao.trimmed().isEmpty() ? QString() : sCondicao)) {
        dialogs().mensagem(sMensagem, QStringLiteral("Atenção"), Icone::Aviso, BotaoOk);
        // The code is cleared too; its own validation then sees an empty code.
        try {
            // Each clear is guarded on its own, so a failure in one still lets the other run and
            // Abort be reached.
            codigo.clear();
        } catch (const std::exception&) {
        }
        try {
            LimpaCampos(cds, CamposRetorno);
        } catch (const std::exception&) {
        }
        // Abort leaves the caller here, so the copy below runs only when a row was found.
        Abort();
    }
    AlimentaCampos(cds, CamposRetorno, temporario, CamposPesquisa);
    return true;
}

bool ValidaCampoExit(CaixaEdicao& CampoValor, CaixaEdicao& CampoRetorno, const QString& sTabela, const QString& sCampo,
                     const QStringList& sKeyFields, const QVariantList& vKeyValues, const TiposCampos& FieldType) {
    if (CampoValor.texto().trimmed().isEmpty()) {
        CampoRetorno.definirTexto(QString());
        return true;
    }
    QString sMensagem = QStringLiteral("Código não cadastrado.");
    QString sCondicao;
    if (PesquisaContemCampo(sKeyFields, QStringLiteral("PRODUTO")) &&
        sTabela.trimmed().compare(QLatin1String("CAD0030"), Qt::CaseInsensitive) == 0) {
        sCondicao = QStringLiteral(" ATIVO = 'S' ");
        sMensagem = QStringLiteral("Código não cadastrado ou inativo.");
    }
    // A null or blank description counts as not found, so a row whose `sCampo` is blank is handled
    // like a missing code.
    const QString sResultado = Lookup(sTabela, sCampo, sKeyFields, vKeyValues, FieldType, sCondicao).toString();
    if (!sResultado.trimmed().isEmpty()) {
        CampoRetorno.definirTexto(sResultado);
        return true;
    }
    CampoRetorno.definirTexto(QString());
    dialogs().mensagem(sMensagem, QStringLiteral("Atenção"), Icone::Aviso, BotaoOk);
    // Unlike ValidaCampo there is no abort: the code box is emptied and refocused, and the caller
    // acts on the false result.
    CampoValor.definirTexto(QString());
    CampoValor.focar();
    return false;
}

void AlimentaCampos(RecordSet& cds, const QStringList& CamposRetorno, RecordSet& cdsPesq, const QStringList& CamposPesquisa) {
    // When the lists differ in length, only the first n pairs are copied.
    const qsizetype n = std::min(CamposRetorno.size(), CamposPesquisa.size());
    for (qsizetype i = 0; i < n; ++i) {
        Field destino = cds.field(FormatarCampo(CamposRetorno[i]));
        Field origem = cdsPesq.field(FormatarCampo(CamposPesquisa[i]));
        // Byte fields take the source bytes explicitly; a null source stays null.
        if (destino.def().type == FieldType::Bytes)
            destino.setValue(origem.isNull() ? QVariant() : QVariant(origem.asBytes()));
        else
            destino.setValue(origem.value());
    }
}

void LimpaCampos(RecordSet& cds, const QStringList& Campos) {
    for (const QString& c : Campos) cds.field(FormatarCampo(c)).clear();
}

QString FormatarCampo(const QString& sCampo) {
    QString s = sCampo;
    while (s.contains(QLatin1Char('.'))) s = s.mid(s.indexOf(QLatin1Char('.')) + 1);
    while (s.contains(QLatin1Char(' '))) s = s.mid(s.indexOf(QLatin1Char(' ')) + 1);
    return s;
}

bool ChecaDados(RecordSet& DataSet, const QStringList& sCampo) {
    for (const QString& nome : sCampo) {
        // Names are used as given, without FormatarCampo, so they must be bare field names.
        Field f = DataSet.field(nome);
        if (f.asString().trimmed().isEmpty()) {
            dialogs().mensagem(QStringLiteral("Campo ") + f.displayLabel() + QStringLiteral(" não informado"),
                               QStringLiteral("Atenção"), Icone::Aviso, BotaoOk);
            return false;
        }
    }
    return true;
}

int GravaDados(RecordSet& Cds) {
    try {
        return Cds.applyUpdates(0);
    } catch (const AbortSilencioso&) {
        throw;
    } catch (const std::exception& e) {
        try {
            // The pending changes are discarded. An error here is swallowed so that the message
            // below still appears.
            if (Cds.changeCount() > 0) Cds.cancelUpdates();
        } catch (const std::exception&) {
        }
        dialogs().mensagem(QStringLiteral("Erro ao gravar os dados. ") + mensagemDe(e), QStringLiteral("Atenção"),
                           Icone::Erro, BotaoOk);
        return 1;
    }
}

void EditarCds(RecordSet& Cds) {
    if (!Cds.editing()) Cds.edit();
}

void OrdenaRecordSet(RecordSet& cds, const QString& sCampo, bool bDescendente, const QString& sOrdem) {
    QString campos = sCampo;
    // Example: sCampo "NOME" and sOrdem " CODIGO " give "NOME;CODIGO".
    if (!sOrdem.trimmed().isEmpty()) campos += QLatin1Char(';') + sOrdem.trimmed();
    cds.setOrder(campos, bDescendente);
}

bool VerificaDuplicidadeClient(RecordSet& Cds, const QStringList& KeyFields, const QVariantList& FieldValues) {
    RecordSet copia(QStringLiteral("cdsDuplicidade"));
    copia.cloneCursor(Cds, true);
    if (copia.isEmpty()) return false;
    return copia.locate(KeyFields.join(QLatin1Char(';')), FieldValues, LocateCaseInsensitive | LocatePartialKey);
}

bool PesquisaContemCampo(const QStringList& CamposPesquisa, const QString& sCampo) {
    return CamposPesquisa.contains(sCampo, Qt::CaseInsensitive);
}

bool PesquisaContemCampoLike(const QString& sTexto, const QString& sCampoLocalizar) {
    if (sTexto.trimmed().isEmpty() || sCampoLocalizar.trimmed().isEmpty()) return false;
    return sTexto.contains(sCampoLocalizar, Qt::CaseInsensitive);
}

QString ExisteArquivo(const QString& sPasta, const QString& sNomeArquivo) {
    if (sPasta.trimmed().isEmpty() || sNomeArquivo.trimmed().isEmpty()) return QString();
    QDir pasta(sPasta);
    if (!pasta.exists()) return QString();
    // Listed without wildcards: a reference holding "*" or "?" is matched as typed.
    const QStringList nomes = pasta.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QString achado;
    for (const QString& n : nomes)
        if (n.startsWith(sNomeArquivo, Qt::CaseInsensitive)) achado = n;
    return achado;
}

} // namespace kivaro
