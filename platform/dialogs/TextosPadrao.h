#pragma once

#include <QString>
#include <QTranslator>

namespace kivaro {

// The program's Portuguese replacements of the toolkit's standard texts: dialog
// buttons and captions, record navigator hints and data-field errors.
enum class TextoPadrao {
    Sim, Ok, Cancelar, Nao, Aviso, Erro, Informacao, Confirme, AjudaBotao, SemAjuda, Ajuda,
    Abortar, Repetir, Ignorar, Todos, NaoParaTodos, SimParaTodos, ApagarRegistro,
    PrimeiroRegistro, RegistroAnterior, ProximoRegistro, UltimoRegistro,
    InserirRegistro, ApagarRegistroHint, EditarRegistro, SalvarAlteracoes, CancelarAlteracoes, AtualizarDados,
    DeletarTodos, EstouroNumerico, NumeroInvalido, FormatacaoNumericaInvalida, DataHoraSQLInvalida,
    RegistroNaoEncontrado, InteiroInvalido, BooleanoInvalido, DecimalInvalido, CampoDeveTerValor,
    CampoNaoPodeSerAlterado, Visualizar, FiltrarTodos, Fechar, Cancelar2, Sim2, Nao2, Ajuda2, Fechar2,
    Ignorar2, Repetir2, Abortar2, Todos2, ImpressoraNaoImprimindo, ImpressaoEmAndamento,
    ImpressoraInvalida, ImagemInvalida, DataInvalida, DataHoraInvalida, DivisaoPorZero,
    ConexaoFechada, ServidorDesconectado,
};

QString textoPadrao(TextoPadrao t);

// Translates the toolkit's own English texts (button boxes, input dialogs) into
// the program's standard texts. Installed on the application before any window.
class TradutorTextosPadrao : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* contexto, const char* texto, const char* desambiguacao = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

} // namespace kivaro
