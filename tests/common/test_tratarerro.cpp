// Messages for rows the database refused while a record set was applied.
#include "common/TratarErro.h"
#include "platform/dialogs/DialogsRoteirizados.h"

#include <gtest/gtest.h>

using namespace kivaro;

namespace {
// A record set reduced to what the handler touches.
struct CdsFalso : AlvoReconcile {
    // editando is what editandoOuInserindo reports. alteracoes starts above zero so there are
    // pending changes to cancel. edicoes counts the calls to editar.
    bool editando = false;
    int alteracoes = 2;
    int edicoes = 0;
    bool editandoOuInserindo() const override { return editando; }
    void editar() override {
        editando = true;
        ++edicoes;
    }
    bool temAlteracoes() const override { return alteracoes > 0; }
    void cancelarAlteracoes() override { alteracoes = 0; }
};
} // namespace

TEST(TratarErro, TabelaDeMensagens) {
    struct {
        QString erro;
        QStringList mensagens;
    } casos[] = {
        {"violation of IN_FAT0001_CODOS", {"Ordem de serviço já faturada."}},
        {"FK_FIN0063_FIN0011_01 PK", {"Desconto/Acréscimo foi utilizado em quitação anterior."}},
        {"lock conflict on no wait transaction",
         {"Registro(s) relacionado(s) com este módulo, está sendo utilizado por outro usuário tente mais tarde."}},
        {"violation of FK and PK", {"Código já cadastrado."}},
        {"UNIQUE constraint IN_CAD0011", {"Código já cadastrado."}},
        {"FK_CAD0011_CAD0006",
         {"Erro de integridade relacional de dados (chave-estrangeira) FK_CAD0011_CAD0006. Não foi possível "
          "atualizar os dados."}},
        {"UNIQUE constraint failed: CAD0011.CODIGO",
         {"Ocorreu um problema durante a gravação.", "UNIQUE constraint failed: CAD0011.CODIGO"}},
        {"pk in lower case", {"Ocorreu um problema durante a gravação.", "pk in lower case"}},
    };
    // Both update kinds give the same result for each text: Abortar, the listed boxes titled
    // "Erro" with the error icon, the record back in edit and its changes cancelled. An unmatched
    // text, including a lower-case "pk", gives the generic save message followed by the raw error.
    // A named FK or IN_ constraint wins over "PK" in the same text.
    for (auto tipo : {TipoAtualizacao::Alteracao, TipoAtualizacao::Insercao}) {
        for (const auto& c : casos) {
            // A new dlg and cds for each case keep boxes and edit counts from carrying over
            // between cases.
            DialogsDeTeste dlg;
            CdsFalso cds;
            EXPECT_EQ(TratarErro(cds, c.erro, tipo), AcaoReconcile::Abortar);
            EXPECT_EQ(dlg.textos(), c.mensagens) << qPrintable(c.erro);
            for (const auto& m : dlg.mensagens()) {
                EXPECT_EQ(m.titulo, "Erro");
                EXPECT_EQ(m.icone, Icone::Erro);
            }
            EXPECT_TRUE(cds.editando);
            EXPECT_FALSE(cds.temAlteracoes());
        }
    }
}

TEST(TratarErro, ExclusaoNaoVoltaParaEdicao) {
    DialogsDeTeste dlg;
    CdsFalso cds;
    // For a deletion the generic message speaks of deletion, editar is not called, and pending
    // changes are still cancelled.
    EXPECT_EQ(TratarErro(cds, "PK violated", TipoAtualizacao::Exclusao), AcaoReconcile::Abortar);
    EXPECT_EQ(dlg.textos(), (QStringList{"Ocorreu um problema durante a deleção.", "PK violated"}));
    EXPECT_EQ(cds.edicoes, 0);
    EXPECT_FALSE(cds.temAlteracoes());
}

TEST(TratarErro, RegistroJaEmEdicaoNaoEntraDeNovo) {
    DialogsDeTeste dlg;
    CdsFalso cds;
    cds.editando = true;
    cds.alteracoes = 0;
    // A record already in edit or insert mode is not put into edit again.
    TratarErro(cds, "x", TipoAtualizacao::Alteracao);
    EXPECT_EQ(cds.edicoes, 0);
}
