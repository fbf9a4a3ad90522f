#pragma once

#include <QString>
#include <QStringList>

namespace kivaro {

class RecordSet;

// Copies one record of `cdsOrigem` into `cdsDestino` (appending a record
// unless it is being entered or edited): every stored field whose name is not
// a key, company, sent flag, status or slip number is set from the source's
// field of the same name when the source value is not null and differs, in
// the order of `campos` (the destination's field order when empty), so each
// field's own checks run. The destination record is then stored.
void AtualizaRegistro(RecordSet& cdsOrigem, RecordSet& cdsDestino, const QStringList& campos = {});

// Makes a new order for another customer from order `iCodPedidoOrigem`: the
// same term (the source's wins over the customer's), price table, discount,
// remarks and items, with the prices the tables give now and a new number.
// The customer is `iCodPessoa` when not 0 (chosen through the search), else
// the one whose number (CLIENTE) is `iCodCliente`.
//
// All in one transaction; inside an already open one it works in a savepoint
// of its own, so a failure leaves nothing behind and consumes no counter
// either way. A failure shows the failing check's message and then "Erro ao
// copiar/colar pedido". Gives the new order's number, 0 on failure.
qlonglong CopiarColarPedido(qlonglong iCodPedidoOrigem, qlonglong iCodCliente, const QString& sTipoOrigem,
                            qlonglong iCodPessoa);

} // namespace kivaro
