#pragma once

#include "platform/report/Report.h"

#include <QString>

class QWidget;

namespace kivaro {

class TDMFAT0001;

// The order printout for the order window and the sales history: prepares the
// order held by `dm` (saved or not) and shows it in the preview (print, export,
// send). With `bEnviaEmail`, once the preview is closed the e-mail options open
// with the same pages and the recipients `sEmail`.
void ImprimirPedido(TDMFAT0001& dm, QWidget* parent, bool bEnviaEmail = false, const QString& sEmail = QString());
// The same for a stored order, read by its number (a missing order says so).
void ImprimirPedido(qlonglong iCodPedido, QWidget* parent, bool bEnviaEmail = false, const QString& sEmail = QString());
// Shorthand for the e-mail command: print preview, then the e-mail options.
void EnviarPedidoEmail(qlonglong iCodPedido, QWidget* parent, const QString& sEmail = QString());

// The send command of every report preview: the e-mail options with the
// previewed pages and no recipient.
void RLPreviewSetupSend(const report::PreparedReport& pages, QWidget* parent);

} // namespace kivaro
