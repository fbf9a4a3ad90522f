#pragma once

#include "common/UFuncoesRecordSet.h"
#include "db/Identidade.h"
#include "platform/dataset/RecordSet.h"

#include <QColor>
#include <QList>
#include <QString>
#include <functional>

class QLineEdit;
class QWidget;

namespace kivaro {

class DataGrid;

// What every window needs besides its own logic: the shared colours, the
// standard button pictures, binding data controls by name, saved layouts per
// user, grid footers, the password prompt and help. The system and company
// names are NomeSistemaKivaro and NomeEmpresa (db/Identidade.h).

QColor CorGrid();              // even grid rows
QColor CorGridContaVencida();  // overdue receivables
QColor CorCampoReadOnly();     // read-only fields
QColor CorCampoOnFocus();      // the field that has the focus

// True while the key (Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt) is held down.
bool TeclaPressionada(int iTecla);

// Copies the standard pictures onto the window's tool buttons (by name) and
// onto its record navigators' buttons (by kind).
void CarregaGlyphs(QWidget* form);

// Binds every component whose name holds "_ds<N>" to the N-th record set of
// the list (from 1). A name without a valid number stops the binding with
// "Erro ao carregar o data source: <name> do form: <window>". False then.
bool CarregaDataSourceForm(QWidget* form, const QList<RecordSet*>& fontes);

// Saves / restores the window's size, its grids' columns and its group boxes'
// sizes for the current user. Restoring never fails visibly.
void GravaConfiguracaoForm(QWidget* form);
void CarregaConfiguracaoForm(QWidget* form);

// Footers of sum, minimum and maximum columns from the aggregate fields named
// "agr" + field; 0 when the record set is empty.
void CalculaFooter(DataGrid* grid);

// Masked password prompt; an empty text when cancelled.
QString PasswordInputBox(const QString& ACaption, const QString& APrompt);

// Opens the help file at the window's topic. The opener may be replaced (tests).
void Ajuda(const QString& sNomeForm, int iWidth = 0, int iHeight = 0);
using AbridorAjuda = std::function<void(const QString& arquivo, const QString& topico)>;
void definirAbridorAjuda(AbridorAjuda a);

// Title click on a grid: ticks, selection and sort marks are cleared and the
// rows are ordered by the column (then `sOrdem`): ascending first, then
// flipping on each further click of the same column.
void OrdenaGrid(DataGrid* grid, int coluna, const QString& sOrdem = QString());

// Grid row colouring of the program: even rows that are not selected on CorGrid.
void PintarLinhasPares(DataGrid* grid);

// The exit check of a code box (UFuncoesRecordSet's ValidaCampoExit) on two
// edit boxes of a window: called when the focus leaves `CampoValor`.
bool ValidaCampoExit(QLineEdit* CampoValor, QLineEdit* CampoRetorno, const QString& sTabela, const QString& sCampo,
                     const QStringList& sKeyFields, const QVariantList& vKeyValues, const TiposCampos& FieldType);

} // namespace kivaro
