/*
 * Supplies the program's fixed Portuguese texts for buttons, captions, navigator hints and field
 * errors, keyed by TextoPadrao. TradutorTextosPadrao hooks these texts into Qt's translation
 * lookup: when the toolkit asks for one of its English button or caption texts, the matching
 * enumerator is looked up and its text returned. The message boxes in DialogsQt call textoPadrao
 * directly for their button labels.
 */
#include "platform/dialogs/TextosPadrao.h"

#include <QHash>

namespace kivaro {

// Each enumerator maps to one fixed text. In Qt a '&' in button or label text marks the following
// letter as its keyboard mnemonic, so "&Sim" is shown as "Sim" with Alt+S.
QString textoPadrao(TextoPadrao t) {
    switch (t) {
    case TextoPadrao::Sim: return QStringLiteral("&Sim");
    case TextoPadrao::Ok: return QStringLiteral("Ok");
    case TextoPadrao::Cancelar: return QStringLiteral("Cancelar");
    case TextoPadrao::Nao: return QStringLiteral("&Não");
    case TextoPadrao::Aviso: return QStringLiteral("Aviso");
    case TextoPadrao::Erro: return QStringLiteral("Erro");
    case TextoPadrao::Informacao: return QStringLiteral("Informação");
    case TextoPadrao::Confirme: return QStringLiteral("Confirme");
    case TextoPadrao::AjudaBotao: return QStringLiteral("&Ajuda");
    case TextoPadrao::SemAjuda: return QStringLiteral("Não há arquivo de ajuda");
    case TextoPadrao::Ajuda: return QStringLiteral("Ajuda");
    case TextoPadrao::Abortar: return QStringLiteral("&Abortar");
    case TextoPadrao::Repetir: return QStringLiteral("&Repetir");
    case TextoPadrao::Ignorar: return QStringLiteral("&Ignorar");
    case TextoPadrao::Todos: return QStringLiteral("&Todos");
    case TextoPadrao::NaoParaTodos: return QStringLiteral("N&ão para Todos");
    case TextoPadrao::SimParaTodos: return QStringLiteral("Sim pata &Todos");
    case TextoPadrao::ApagarRegistro: return QStringLiteral("Apagar registo?");
    case TextoPadrao::PrimeiroRegistro: return QStringLiteral("Primeiro registro");
    case TextoPadrao::RegistroAnterior: return QStringLiteral("Registro anterior");
    case TextoPadrao::ProximoRegistro: return QStringLiteral("Próximo registro");
    case TextoPadrao::UltimoRegistro: return QStringLiteral("Último registro");
    case TextoPadrao::InserirRegistro: return QStringLiteral("Inserir registro");
    case TextoPadrao::ApagarRegistroHint: return QStringLiteral("Apagar registro");
    case TextoPadrao::EditarRegistro: return QStringLiteral("Editar Registro");
    case TextoPadrao::SalvarAlteracoes: return QStringLiteral("Salvar alterações");
    case TextoPadrao::CancelarAlteracoes: return QStringLiteral("Cancelar alterações");
    case TextoPadrao::AtualizarDados: return QStringLiteral("Atualizar dados");
    case TextoPadrao::DeletarTodos: return QStringLiteral("Deletar todos os registros?");
    case TextoPadrao::EstouroNumerico: return QStringLiteral("Campo numérico estourou a capacidade");
    // %s marks a place for a value; the pattern is returned unfilled, and substitution is the
    // caller's concern.
    case TextoPadrao::NumeroInvalido: return QStringLiteral("%s não é um número válido");
    case TextoPadrao::FormatacaoNumericaInvalida: return QStringLiteral("Formatação inválida para tipo numérico");
    case TextoPadrao::DataHoraSQLInvalida: return QStringLiteral("Valor inválido para data/hora");
    case TextoPadrao::RegistroNaoEncontrado: return QStringLiteral("Registro não encontrado");
    case TextoPadrao::InteiroInvalido: return QStringLiteral("%s não é um inteiro válido para o campo %s");
    case TextoPadrao::BooleanoInvalido: return QStringLiteral("%s não é um boleano válido para o campo %s");
    case TextoPadrao::DecimalInvalido: return QStringLiteral("%s não é um decimal válido para o campo %s");
    case TextoPadrao::CampoDeveTerValor: return QStringLiteral("Campo %s deve ter um valor");
    case TextoPadrao::CampoNaoPodeSerAlterado: return QStringLiteral("Campo %s não pode ser alterado");
    case TextoPadrao::Visualizar: return QStringLiteral("Visualizar");
    case TextoPadrao::FiltrarTodos: return QStringLiteral("Filtrar todos");
    case TextoPadrao::Fechar: return QStringLiteral("Fechar");
    // The enumerators ending in 2 are separate entries. Some repeat their counterpart's text, and
    // others differ, such as Repetir2 ("&Tentar novamente") and Abortar2 (no mnemonic).
    case TextoPadrao::Cancelar2: return QStringLiteral("Cancelar");
    case TextoPadrao::Sim2: return QStringLiteral("&Sim");
    case TextoPadrao::Nao2: return QStringLiteral("&Não");
    case TextoPadrao::Ajuda2: return QStringLiteral("&Ajuda");
    case TextoPadrao::Fechar2: return QStringLiteral("&Fechar");
    case TextoPadrao::Ignorar2: return QStringLiteral("&Ignorar");
    case TextoPadrao::Repetir2: return QStringLiteral("&Tentar novamente");
    case TextoPadrao::Abortar2: return QStringLiteral("Abortar");
    case TextoPadrao::Todos2: return QStringLiteral("&Todos");
    case TextoPadrao::ImpressoraNaoImprimindo: return QStringLiteral("A impressora não está imprimindo");
    case TextoPadrao::ImpressaoEmAndamento: return QStringLiteral("Impressão em andamento");
    case TextoPadrao::ImpressoraInvalida: return QStringLiteral("Impressora selecionada não é válida");
    case TextoPadrao::ImagemInvalida: return QStringLiteral("Imagem inválida");
    case TextoPadrao::DataInvalida: return QStringLiteral("%s não é uma data válida");
    case TextoPadrao::DataHoraInvalida: return QStringLiteral("%s não é uma data/hora válida");
    case TextoPadrao::DivisaoPorZero: return QStringLiteral("Erro na divisão por 0");
    case TextoPadrao::ConexaoFechada: return QStringLiteral("Conexão com o servidor fechada.");
    case TextoPadrao::ServidorDesconectado: return QStringLiteral("O servidor foi desconectado.");
    }
    // Reached only for a value that is not one of the enumerators; the caller then gets an empty
    // text.
    return QString();
}

// Context, disambiguation and plural count are ignored, and the lookup uses only the exact English
// source text. "&Yes" and "Yes" both give "&Sim", while "Help" gives "Ajuda" and "&Help" gives
// "&Ajuda".
QString TradutorTextosPadrao::translate(const char*, const char* texto, const char*, int) const {
    // The toolkit's English button and caption texts, whatever their context.
    static const QHash<QByteArray, TextoPadrao> mapa{
        {"&Yes", TextoPadrao::Sim},           {"Yes", TextoPadrao::Sim},
        {"&No", TextoPadrao::Nao},            {"No", TextoPadrao::Nao},
        {"OK", TextoPadrao::Ok},              {"&OK", TextoPadrao::Ok},
        {"Cancel", TextoPadrao::Cancelar},    {"&Cancel", TextoPadrao::Cancelar},
        {"Help", TextoPadrao::Ajuda},         {"&Help", TextoPadrao::AjudaBotao},
        {"Abort", TextoPadrao::Abortar2},     {"&Abort", TextoPadrao::Abortar},
        {"Retry", TextoPadrao::Repetir},      {"&Retry", TextoPadrao::Repetir},
        {"Ignore", TextoPadrao::Ignorar},     {"&Ignore", TextoPadrao::Ignorar},
        {"Yes to &All", TextoPadrao::SimParaTodos}, {"N&o to All", TextoPadrao::NaoParaTodos},
        {"Close", TextoPadrao::Fechar},       {"&Close", TextoPadrao::Fechar2},
        {"Warning", TextoPadrao::Aviso},      {"Error", TextoPadrao::Erro},
        {"Information", TextoPadrao::Informacao}, {"Confirm", TextoPadrao::Confirme},
    };
    // With a null source text there is nothing to look up. The table above is built once, on the
    // first call.
    if (!texto) return QString();
    // Texts are compared byte for byte, so case and the position of '&' must match. "Yes to All"
    // written without its '&' is not found.
    auto it = mapa.constFind(QByteArray(texto));
    // A null result leaves the text untranslated by this translator, so Qt tries other translators
    // and otherwise keeps the English source.
    return it == mapa.constEnd() ? QString() : textoPadrao(*it);
}

} // namespace kivaro
