#pragma once

namespace kivaro {

// Brings the database up to the current schema: every numbered migration (1 to
// 12) not yet recorded in SIS0000 is applied, in ascending order, each in its
// own transaction. A failing migration is rolled back whole and its error
// raised (later migrations are not tried). A failed rename at the start of the
// FAT0002 rebuild aborts silently; a failure later in that rebuild is undone
// and the run goes on with the next migration.
void AtualizaBanco();

} // namespace kivaro
